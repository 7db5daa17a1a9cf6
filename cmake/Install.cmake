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

# The package's copyright and Debian changelog (gzipped at the highest level, without a time stamp).
set(QUENLOR_PACKAGE_MAINTAINER "Quenlor6 developers <quenlor6-devel@example.org>"
    CACHE STRING "Maintainer field of the Debian package, name <address>")
set(QUENLOR_PACKAGE_DOC_DIR ${CMAKE_BINARY_DIR}/package-doc)
configure_file(${PROJECT_SOURCE_DIR}/data/debian/copyright.in ${QUENLOR_PACKAGE_DOC_DIR}/copyright @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/data/debian/changelog.in ${QUENLOR_PACKAGE_DOC_DIR}/changelog @ONLY)
execute_process(COMMAND gzip -9 -n -c ${QUENLOR_PACKAGE_DOC_DIR}/changelog
                OUTPUT_FILE ${QUENLOR_PACKAGE_DOC_DIR}/changelog.gz COMMAND_ERROR_IS_FATAL ANY)
install(FILES ${QUENLOR_PACKAGE_DOC_DIR}/copyright ${QUENLOR_PACKAGE_DOC_DIR}/changelog.gz
        DESTINATION share/doc/quenlor6)

set(CPACK_PACKAGE_NAME quenlor6)
set(CPACK_PACKAGE_VENDOR "Quenlor6 developers")
set(CPACK_PACKAGE_CONTACT ${QUENLOR_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${QUENLOR_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "wildland-fire behaviour mapping and analysis on gridded landscapes")
# The extended description under the summary.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Quenlor6 maps the fire behaviour of every cell of a landscape (elevation,
slope, aspect, fuels and canopy) under chosen fuel moistures, winds and
weather: flame length, spread rate, intensity and crown fire. It finds the
travel times and major paths of fires from ignition points past barriers,
the burn probability of many random fires, the treatments that slow fires
most, the growth of fires over burn periods with spotting, and the fuel
consumed and smoke given off by a fire on a fuelbed layer.
.
The package holds the Quenlor6 program, the Terrafetch and Skyfetch tools
that fetch landscapes and weather, the engine libraries, a command-line
runner for each engine, and a sample landscape with inputs for every run.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# The dependencies come from the staged binaries (cmake/PackageDepends.cmake), not from CPack's own
# dpkg-shlibdeps run, which would add ldconfig scripts for the private library folder.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/PackageDepends.cmake)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gdal-data, proj-data, libjs-leaflet")
# Stripped binaries and no debugging-symbols package: the build tree's own binaries (build/bin and
# build/lib of a RelWithDebInfo build) keep their symbols for a debugger.
set(CPACK_STRIP_FILES ON)
include(CPack)
