# Document commands of themes, runs, areas and the landscape, the weather-tool launch and the
# rules of the application's small dialogs and of the preferences sheet's application page.
target_sources(quenlor6_app PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/OverlayCommands.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RunCommands.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RunInputThemes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ThemeCommands.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WeatherToolLaunch.cpp)
target_sources(quenlor6_app PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/FileSelectRules.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PreferencesAppPage.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PreferencesSheetPages.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ProjectPropertyRules.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RasterFromVector.cpp)
target_link_libraries(quenlor6_app PRIVATE PkgConfig::SHAPELIB)
include(${CMAKE_CURRENT_LIST_DIR}/ui/Dialogs.cmake OPTIONAL)
