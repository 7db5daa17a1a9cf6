# `cmake --install build --prefix PREFIX` lays the suite out as the build tree does: programs and
# runners in PREFIX/bin, the engine libraries in PREFIX/lib/quenlor6 (found through the programs'
# own RUNPATH), data in PREFIX/share/quenlor6, where the programs look for it beside themselves;
# plus a desktop entry and icon for each program and the MIME type of project files (.qnl).
# `cpack -G DEB` packs the same tree, with the dependencies dpkg-shlibdeps finds in the binaries.

set(QUENLOR_PROGRAMS Quenlor6 Terrafetch Skyfetch)
set(QUENLOR_RUNNERS quenlor-run trevasse-run vantrel-run spatialzelom-run)
set(QUENLOR_ENGINE_LIBRARIES Quenlor Trevasse Vantrel SpatialZelom)

foreach(program IN LISTS QUENLOR_PROGRAMS QUENLOR_RUNNERS)
    set_target_properties(${program} PROPERTIES INSTALL_RPATH "$ORIGIN/../lib/quenlor6")
endforeach()
foreach(library IN LISTS QUENLOR_ENGINE_LIBRARIES)
    set_target_properties(${library} PROPERTIES INSTALL_RPATH "$ORIGIN")
endforeach()

install(TARGETS ${QUENLOR_PROGRAMS} ${QUENLOR_RUNNERS} RUNTIME DESTINATION bin)
install(TARGETS ${QUENLOR_ENGINE_LIBRARIES} LIBRARY DESTINATION lib/quenlor6)
install(DIRECTORY ${QUENLOR_SHARE_DIR}/ DESTINATION share/quenlor6)

foreach(entry quenlor6 terrafetch skyfetch)
    install(FILES ${PROJECT_SOURCE_DIR}/data/desktop/${entry}.desktop DESTINATION share/applications)
    install(FILES ${PROJECT_SOURCE_DIR}/data/desktop/${entry}.svg DESTINATION share/icons/hicolor/scalable/apps)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/data/desktop/quenlor6-mime.xml DESTINATION share/mime/packages
        RENAME quenlor6.xml)

set(CPACK_PACKAGE_NAME quenlor6)
set(CPACK_PACKAGE_VENDOR "Quenlor6 developers")
set(CPACK_PACKAGE_CONTACT "Quenlor6 developers <quenlor6@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Mapping and analysing wildland-fire behaviour on a gridded landscape")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The engine libraries ship in the package itself.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gdal-data, proj-data, libjs-leaflet")
include(CPack)
