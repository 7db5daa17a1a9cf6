# Map view and project tree rules without the window: transform, view history, mouse-tool rules,
# tree items and synchronisation.
target_sources(quenlor6_app PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/MapToolRules.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MapTransform.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TreeModel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TreeOverlays.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ViewHistory.cpp)
