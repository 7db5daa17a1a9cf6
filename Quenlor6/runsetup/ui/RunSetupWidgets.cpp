#include "Quenlor6/runsetup/ui/RunSetupWidgets.h"

#include "Quenlor6/runsetup/FuelMoisturesRules.h"
#include "Quenlor6/runsetup/PageWindow.h"
#include "platform/core/CFormat.h"
#include "platform/core/Ui.h"

using platform::OleDateTime;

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

bool ExchangeDouble(wxTextCtrl* edit, double& value, double minimum, double maximum) {
    double typed = 0;
    if (!ExchangeDouble(edit, typed))
        return false;
    if (!(typed >= minimum && typed <= maximum)) {
        Refuse(edit, platform::Format(NumberRangeFormat, minimum, maximum));
        return false;
    }
    value = typed;
    return true;
}
