#pragma once
// Small controls shared by the run set-up pages: a button that drops down a menu, an edit with
// spin arrows, and date conversions for the date and time pickers.

#include "platform/core/OleDateTime.h"

#include <functional>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/datetime.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>

class wxDatePickerCtrl;
class wxTimePickerCtrl;

// A push button that drops down its menu; the chosen command goes to the button's parent as a
// menu event.
class MenuButton : public wxButton {
public:
    struct Item {
        int id;
        std::string text;
    };
    MenuButton(wxWindow* parent, int id, const std::string& label, std::vector<Item> items);
    // Asked for each item before the menu shows.
    std::function<bool(int id)> isEnabled;
    // The menu as it would drop down now (for tests).
    wxMenu* BuildMenu() const;

private:
    void OnClick(wxCommandEvent& event);
    std::vector<Item> items;
};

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

wxDateTime ToWxDateTime(const platform::OleDateTime& time);
platform::OleDateTime FromWxDateTime(const wxDateTime& time);

// The date of one picker and the time of another as one date-time (invalid when they do not
// make one).
platform::OleDateTime ReadDateAndTime(const wxDatePickerCtrl* datePicker, const wxTimePickerCtrl* timePicker);
// Shows a date in a date picker, widening its range when the date lies outside it.
void SetPickerDate(wxDatePickerCtrl* datePicker, const wxDateTime& date);
// Shows a date-time in the two pickers; an invalid one leaves them as they are.
void WriteDateAndTime(const platform::OleDateTime& value, wxDatePickerCtrl* datePicker,
                      wxTimePickerCtrl* timePicker);

// An integer typed into an edit, checked against a range with the standard messages; false after
// the message (the edit gets the focus back).
bool ExchangeInt(wxTextCtrl* edit, int& value, int minimum, int maximum);
bool ExchangeInt(wxTextCtrl* edit, int& value);
bool ExchangeDouble(wxTextCtrl* edit, double& value);
