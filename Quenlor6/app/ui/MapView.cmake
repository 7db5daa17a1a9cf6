# The map view with its mouse tools and the project tree, in the program's wx library.
target_sources(quenlor6_app_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/MapTools.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MapView.cpp
    ${CMAKE_CURRENT_LIST_DIR}/QNL4View.cpp)
if(TARGET quenlor6_themes_ui)
    target_link_libraries(quenlor6_app_ui PUBLIC quenlor6_themes_ui)
endif()
