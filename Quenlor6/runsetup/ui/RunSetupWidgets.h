#pragma once
// Small controls shared by the run set-up pages: a button that drops down a menu, an edit with
// spin arrows, and date conversions for the date and time pickers.

#include "platform/core/OleDateTime.h"
#include "platform/wx/DateTimePickers.h"
#include "platform/wx/MenuButton.h"

#include <functional>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/datetime.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>

// An edit with spin arrows beside it; the arrows write their position into the edit.
class SpinEdit {
public:
    SpinEdit(wxWindow* parent, int editId, int spinId, int width = 60);
    wxTextCtrl* edit;
    wxSpinButton* spin;
    wxBoxSizer* sizer;
    void SetRange(int minimum, int maximum) { spin->SetRange(minimum, maximum); }
    void SetPosition(int position);
    void Enable(bool enable);
    // The edit's text without sending a change event.
    void SetText(const std::string& text) { edit->ChangeValue(wxString::FromUTF8(text)); }
    std::string GetText() const { return edit->GetValue().ToStdString(); }
};

// An integer typed into an edit, checked against a range with the standard messages; false after
// the message (the edit gets the focus back).
bool ExchangeInt(wxTextCtrl* edit, int& value, int minimum, int maximum);
bool ExchangeInt(wxTextCtrl* edit, int& value);
bool ExchangeDouble(wxTextCtrl* edit, double& value);
bool ExchangeDouble(wxTextCtrl* edit, double& value, double minimum, double maximum);
