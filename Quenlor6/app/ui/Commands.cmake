# The document's commands on wx: routing, menus, the measure window and the tree's actions. They
# need the map view and the project tree; without those the project window has no commands.
if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/MapView.cmake)
    target_sources(quenlor6_app_ui PRIVATE
        ${CMAKE_CURRENT_LIST_DIR}/ContourCommand.cpp
        ${CMAKE_CURRENT_LIST_DIR}/DocCommandHandler.cpp
        ${CMAKE_CURRENT_LIST_DIR}/MeasureDialog.cpp)
else()
    target_sources(quenlor6_app_ui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/DocCommandStub.cpp)
endif()
