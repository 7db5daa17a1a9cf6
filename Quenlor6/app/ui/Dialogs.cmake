# The application's small dialogs and the preferences sheet on wx; their rules are in quenlor6_app.
add_library(quenlor6_app_dialogs STATIC
    ${CMAKE_CURRENT_LIST_DIR}/AppDialogs.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PreferencesSheet.cpp)
quenlor_target(quenlor6_app_dialogs)
quenlor_use_wx(quenlor6_app_dialogs)
target_link_libraries(quenlor6_app_dialogs PUBLIC quenlor6_app platform_wx)
