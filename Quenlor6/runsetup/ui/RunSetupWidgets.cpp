#include "Quenlor6/runsetup/ui/RunSetupWidgets.h"

#include "Quenlor6/runsetup/FuelMoisturesRules.h"
#include "Quenlor6/runsetup/PageWindow.h"
#include "platform/core/CFormat.h"
#include "platform/core/Ui.h"

#include <wx/datectrl.h>
#include <wx/menu.h>
#include <wx/timectrl.h>

#include <memory>

using platform::OleDateTime;

MenuButton::MenuButton(wxWindow* parent, int id, const std::string& label, std::vector<Item> menuItems)
    : wxButton(parent, id, wxString::FromUTF8(label + "  \u25be")), items(std::move(menuItems)) {
    Bind(wxEVT_BUTTON, &MenuButton::OnClick, this);
}

wxMenu* MenuButton::BuildMenu() const {
    auto* menu = new wxMenu;
    for (const Item& item : items) {
        menu->Append(item.id, wxString::FromUTF8(item.text));
        menu->Enable(item.id, !isEnabled || isEnabled(item.id));
    }
    return menu;
}

void MenuButton::OnClick(wxCommandEvent&) {
    std::unique_ptr<wxMenu> menu(BuildMenu());
    // The chosen item comes back here; pass it on to the page.
    const int chosen = GetPopupMenuSelectionFromUser(*menu, wxPoint(0, GetSize().GetHeight()));
    if (chosen == wxID_NONE)
        return;
    wxCommandEvent event(wxEVT_MENU, chosen);
    event.SetEventObject(this);
    GetParent()->GetEventHandler()->ProcessEvent(event);
}

SpinEdit::SpinEdit(wxWindow* parent, int editId, int spinId, int width) {
    edit = new wxTextCtrl(parent, editId, "", wxDefaultPosition, wxSize(width, -1));
    spin =
        new wxSpinButton(parent, spinId, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL | wxSP_ARROW_KEYS);
    sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(edit, 0, wxALIGN_CENTER_VERTICAL);
    sizer->Add(spin, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 2);
    // The arrows write into the edit as a buddy does; the edit's change event follows.
    spin->Bind(wxEVT_SPIN, [this](wxSpinEvent& event) {
        edit->SetValue(wxString::Format("%d", event.GetPosition()));
        event.Skip();
    });
}

void SpinEdit::SetPosition(int position) {
    if (position >= spin->GetMin() && position <= spin->GetMax())
        spin->SetValue(position);
}

void SpinEdit::Enable(bool enable) {
    edit->Enable(enable);
    spin->Enable(enable);
}

wxDateTime ToWxDateTime(const OleDateTime& time) {
    if (!time.IsValid())
        return wxInvalidDateTime;
    return wxDateTime(static_cast<wxDateTime::wxDateTime_t>(time.GetDay()),
                      static_cast<wxDateTime::Month>(time.GetMonth() - 1), time.GetYear(),
                      static_cast<wxDateTime::wxDateTime_t>(time.GetHour()),
                      static_cast<wxDateTime::wxDateTime_t>(time.GetMinute()),
                      static_cast<wxDateTime::wxDateTime_t>(time.GetSecond()));
}

OleDateTime FromWxDateTime(const wxDateTime& time) {
    if (!time.IsValid())
        return OleDateTime::MakeInvalid();
    return OleDateTime(time.GetYear(), static_cast<int>(time.GetMonth()) + 1, time.GetDay(), time.GetHour(),
                       time.GetMinute(), time.GetSecond());
}

OleDateTime ReadDateAndTime(const wxDatePickerCtrl* datePicker, const wxTimePickerCtrl* timePicker) {
    const wxDateTime date = datePicker->GetValue();
    const wxDateTime clock = timePicker->GetValue();
    if (!date.IsValid() || !clock.IsValid())
        return OleDateTime::MakeInvalid();
    return OleDateTime(date.GetYear(), static_cast<int>(date.GetMonth()) + 1, date.GetDay(), clock.GetHour(),
                       clock.GetMinute(), 0);
}

void SetPickerDate(wxDatePickerCtrl* datePicker, const wxDateTime& date) {
    if (!date.IsValid())
        return;
    wxDateTime low, high;
    // A date outside the picker's range would be refused: the range gives way.
    if (datePicker->GetRange(&low, &high) && ((low.IsValid() && date.GetDateOnly().IsEarlierThan(low)) ||
                                              (high.IsValid() && date.GetDateOnly().IsLaterThan(high))))
        datePicker->SetRange(wxInvalidDateTime, wxInvalidDateTime);
    datePicker->SetValue(date);
}

void WriteDateAndTime(const OleDateTime& value, wxDatePickerCtrl* datePicker, wxTimePickerCtrl* timePicker) {
    const wxDateTime converted = ToWxDateTime(value);
    if (!converted.IsValid())
        return;
    SetPickerDate(datePicker, converted);
    timePicker->SetValue(converted);
}

namespace {

void Refuse(wxTextCtrl* edit, const std::string& message) {
    platform::GetUi().Message(message);
    edit->SetFocus();
    edit->SelectAll();
}

} // namespace

bool ExchangeInt(wxTextCtrl* edit, int& value, int minimum, int maximum) {
    int typed = 0;
    if (!ParseTypedInteger(edit->GetValue().ToStdString(), typed)) {
        Refuse(edit, EnterIntegerText);
        return false;
    }
    if (typed < minimum || typed > maximum) {
        Refuse(edit, platform::Format(IntegerRangeFormat, minimum, maximum));
        return false;
    }
    value = typed;
    return true;
}

bool ExchangeInt(wxTextCtrl* edit, int& value) {
    int typed = 0;
    if (!ParseTypedInteger(edit->GetValue().ToStdString(), typed)) {
        Refuse(edit, EnterIntegerText);
        return false;
    }
    value = typed;
    return true;
}

bool ExchangeDouble(wxTextCtrl* edit, double& value) {
    double typed = 0;
    if (!platform::ToDouble(edit->GetValue().ToStdString(), typed)) {
        Refuse(edit, EnterNumberText);
        return false;
    }
    value = typed;
    return true;
}
