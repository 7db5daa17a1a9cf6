# The document's command table and rules, user shapes and draw order, polygons and measuring.
target_sources(quenlor6_app PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/DocCommandRouter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DocCommandWiring.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DocCommands.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MeasureRules.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Polygon.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TreeActions.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UserShapes.cpp)
target_link_libraries(quenlor6_app PRIVATE PkgConfig::SHAPELIB)
