#include "Quenlor6/common/ui/NumSpinCtrl.h"

CNumSpinCtrl::CNumSpinCtrl() {
    settings.DecimalPoint = CurrentDecimalPoint();
}

CNumSpinCtrl::~CNumSpinCtrl() {
    Unbind();
}

void CNumSpinCtrl::Unbind() {
    if (spin) {
        spin->Unbind(wxEVT_SPIN_UP, &CNumSpinCtrl::OnDeltaPos, this);
        spin->Unbind(wxEVT_SPIN_DOWN, &CNumSpinCtrl::OnDeltaPos, this);
    }
    if (buddy)
        buddy->Unbind(wxEVT_TEXT, &CNumSpinCtrl::OnBuddyText, this);
}

void CNumSpinCtrl::SetBuddy(wxTextCtrl* buddyCtrl) {
    if (buddy)
        buddy->Unbind(wxEVT_TEXT, &CNumSpinCtrl::OnBuddyText, this);
    buddy = buddyCtrl;
    // A typed value moves the arrows' position too, or the toolkit would keep an arrow greyed
    // at the old end of the range.
    if (buddy)
        buddy->Bind(wxEVT_TEXT, &CNumSpinCtrl::OnBuddyText, this);
}

void CNumSpinCtrl::OnBuddyText(wxCommandEvent& event) {
    SetIntPos(GetValue());
    event.Skip();
}

bool CNumSpinCtrl::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                          long style) {
    auto* button = new wxSpinButton();
    if (!button->Create(parent, id, pos, size, style)) {
        delete button;
        return false;
    }
    return Attach(button);
}

bool CNumSpinCtrl::Attach(wxSpinButton* button) {
    if (!button)
        return false;
    Unbind();
    spin = button;
    // Handled here and skipped, so the parent still gets the notification.
    spin->Bind(wxEVT_SPIN_UP, &CNumSpinCtrl::OnDeltaPos, this);
    spin->Bind(wxEVT_SPIN_DOWN, &CNumSpinCtrl::OnDeltaPos, this);
    InitSpinCtrl();
    return true;
}

void CNumSpinCtrl::InitSpinCtrl() {
    SetValueRange(settings.MinValue, settings.MaxValue, settings.Step);
}

void CNumSpinCtrl::SetValueRange(double minValue, double maxValue, double step) {
    settings.MinValue = minValue;
    settings.MaxValue = maxValue;
    settings.Step = step;
    if (!ComputePositionCount(minValue, maxValue, step, settings.PositionCount))
        return;
    if (spin)
        spin->SetRange(0, settings.PositionCount);
    SetIntPos(GetValue());
}

void CNumSpinCtrl::GetValueRange(double& minValue, double& maxValue, double& step) const {
    minValue = settings.MinValue;
    maxValue = settings.MaxValue;
    step = settings.Step;
}

void CNumSpinCtrl::SetValue(double value) {
    SetBuddyValue(value);
    SetIntPos(value);
}

double CNumSpinCtrl::GetValue() const {
    if (!buddy)
        return 0.0;
    return ParseNumSpinText(buddy->GetValue().ToStdString());
}

void CNumSpinCtrl::SetIntPos(double value) {
    int position = 0;
    if (spin && IntPosOfValue(settings, value, position))
        spin->SetValue(position);
}

void CNumSpinCtrl::SetBuddyValue(double value) {
    if (buddy)
        buddy->ChangeValue(wxString::FromUTF8(BuddyTextOfValue(settings, value)));
}

std::string CNumSpinCtrl::FormatValue(double value) const {
    return FormatNumSpinValue(settings, value);
}

void CNumSpinCtrl::OnDeltaPos(wxSpinEvent& event) {
    const int delta = event.GetEventType() == wxEVT_SPIN_DOWN ? -1 : 1;
    const bool wrap = spin && spin->HasFlag(wxSP_WRAP);
    const double value = NumSpinValueAfterDelta(settings, GetValue(), delta, wrap);
    SetBuddyValue(value);
    SetIntPos(value);
    event.Skip();
}
