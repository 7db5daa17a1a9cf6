#pragma once
// The document's command map on wx: menu and toolbar commands of a project reach the document,
// which runs them through the command table's routing and enables and ticks them by its rules;
// the project window gets the document menu, and the project tree its clicks, editing, Delete key,
// pop-ups and help.

#include <functional>

class wxMenu;
class wxMenuBar;
class CQNL4WxView;
class CQNL4Doc;

// Everything above for a new project window; called once the view's panes exist.
void InstallDocumentCommands(CQNL4WxView* view);

// The project window's menu: File, View, Landscape, Theme, Analysis Area, Options, Utilities,
// Help, with the document's commands by their table texts.
wxMenuBar* CreateDocumentMenuBar();

// Menus the main window's menu and the project window's menu share.
wxMenu* CreateRecentFilesMenu(); // follows the document manager's recent-file list
wxMenu* CreatePreferencesMenu(); // Edit Preferences, Save As..., Saved and Default Preferences
wxMenu* CreateHelpMenu();

// Where the tree's pop-ups go; tests answer them here instead of the toolkit's menu loop.
extern std::function<void(wxMenu& menu)> TreePopupHook;

// What the commands need of the application, which installs it; empty, help shows nothing and
// the 3-D window counts as unavailable.
struct DocCommandAppHooks {
    std::function<void(int topic)> ShowHelpTopic;
    std::function<int()> Enable3D;
};
DocCommandAppHooks& GetDocCommandAppHooks();
