#pragma once
// The buttons that end the program's own dialogs.

#include <functional>

class wxDialog;
class wxSizer;

namespace platform {

// OK, Cancel and Help (helpId) in a row at the right of top, border pixels around it; Help pressed
// calls help (when given). With okDefault, Return presses OK.
void AddOkCancelHelp(wxDialog* dialog, wxSizer* top, int helpId, int border, std::function<void()> help,
                     bool okDefault = false);

// OK closes the dialog only when accept() agrees.
void BindOkWhen(wxDialog* dialog, std::function<bool()> accept);

} // namespace platform
