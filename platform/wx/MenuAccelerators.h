#pragma once
// The main window's menu shortcuts (Ctrl+N, Ctrl+O, Ctrl+S, ...) in a window of its own, such as the
// legend window: a key that names an enabled item of the menus the main window shows (the active
// project's, when it has one) runs that item's command, as it would with the main window focused.

class wxWindow;

void ForwardMenuAccelerators(wxWindow& window);
