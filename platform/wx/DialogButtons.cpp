/*
 * Lays out a dialog's closing row of buttons and lets a caller's check decide whether OK ends the
 * dialog.
 */
#include "platform/wx/DialogButtons.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>

namespace platform {

void AddOkCancelHelp(wxDialog* dialog, wxSizer* top, int helpId, int border, std::function<void()> help,
                     bool okDefault) {
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(dialog, wxID_OK, "OK");
    if (okDefault)
        ok->SetDefault();
    buttons->Add(ok, 0, wxALL, 4);
    buttons->Add(new wxButton(dialog, wxID_CANCEL, "Cancel"), 0, wxALL, 4);
    buttons->Add(new wxButton(dialog, helpId, "Help"), 0, wxALL, 4);
    if (help)
        dialog->Bind(
            wxEVT_BUTTON, [help = std::move(help)](wxCommandEvent&) { help(); }, helpId);
    top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, border);
}

// The handler does not skip the event, so when accept() refuses, wxDialog's own OK handling never
// runs and the dialog stays open. accept must not be empty, and the dialog must be shown modally
// for EndModal.
void BindOkWhen(wxDialog* dialog, std::function<bool()> accept) {
    dialog->Bind(
        wxEVT_BUTTON,
        [dialog, accept = std::move(accept)](wxCommandEvent&) {
            if (accept())
                dialog->EndModal(wxID_OK);
        },
        wxID_OK);
}

} // namespace platform
