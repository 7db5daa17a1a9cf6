# The project document: data model, analysis areas, landscape loading, services, rendering.
target_sources(quenlor6_app PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/DocEditRules.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DocOverlays.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DocPreferences.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DocRuns.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LandscapeLoader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MapRenderer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/QNL4Doc.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RgbImage.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WorkArea.cpp)
target_link_libraries(quenlor6_app PUBLIC quenlor6_common quenlor6_themes quenlor6_landscape platform_core
                      GDAL::GDAL quenlor6_runs PRIVATE OpenMP::OpenMP_CXX)
