#pragma once
// The main window's menu shortcuts (Ctrl+N, Ctrl+O, ...) in a window of its own, such as the
// legend window: a key that names an enabled menu item runs that item's command in the main
// window, as it would with the main window focused.

class wxWindow;

void ForwardMenuAccelerators(wxWindow& window);
