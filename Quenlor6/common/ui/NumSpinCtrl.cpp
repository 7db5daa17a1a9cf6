#include "Quenlor6/common/ui/NumSpinCtrl.h"

#include <unordered_map>

namespace {

std::unordered_map<const wxSpinButton*, CNumSpinCtrl*>& Attached() {
    static std::unordered_map<const wxSpinButton*, CNumSpinCtrl*> attached;
    return attached;
}

} // namespace

CNumSpinCtrl::CNumSpinCtrl() {
    settings.DecimalPoint = CurrentDecimalPoint();
}

CNumSpinCtrl::~CNumSpinCtrl() {
    Unbind();
}

CNumSpinCtrl* CNumSpinCtrl::Of(const wxSpinButton* button) {
    const auto found = Attached().find(button);
    // A destroyed button's address may come back for another one.
    return found != Attached().end() && found->second->spin.get() == button ? found->second : nullptr;
}

void CNumSpinCtrl::Unbind() {
    if (spin) {
        spin->Unbind(wxEVT_SPIN_UP, &CNumSpinCtrl::OnDeltaPos, this);
        spin->Unbind(wxEVT_SPIN_DOWN, &CNumSpinCtrl::OnDeltaPos, this);
    }
    for (auto it = Attached().begin(); it != Attached().end();)
        it = it->second == this ? Attached().erase(it) : std::next(it);
    if (buddy)
        buddy->Unbind(wxEVT_TEXT, &CNumSpinCtrl::OnBuddyText, this);
}

void CNumSpinCtrl::SetBuddy(wxTextCtrl* buddyCtrl) {
    if (buddy)
        buddy->Unbind(wxEVT_TEXT, &CNumSpinCtrl::OnBuddyText, this);
    buddy = buddyCtrl;
    // A typed value moves the arrows too, or the toolkit would keep an arrow greyed at the old
    // end of the range.
    if (buddy)
        buddy->Bind(wxEVT_TEXT, &CNumSpinCtrl::OnBuddyText, this);
    SyncArrows();
}

void CNumSpinCtrl::OnBuddyText(wxCommandEvent& event) {
    SyncArrows();
    event.Skip();
}

void CNumSpinCtrl::SyncArrows() {
    SetIntPos(GetValue());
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
    if (buddy)
        buddy->Bind(wxEVT_TEXT, &CNumSpinCtrl::OnBuddyText, this);
    spin = button;
    Attached()[button] = this;
    // Handled here and skipped, so the parent still gets the notification.
    spin->Bind(wxEVT_SPIN_UP, &CNumSpinCtrl::OnDeltaPos, this);
    spin->Bind(wxEVT_SPIN_DOWN, &CNumSpinCtrl::OnDeltaPos, this);
    InitSpinCtrl();
    return true;
}

void CNumSpinCtrl::InitSpinCtrl() {
    spin->SetRange(0, ArrowPositionCount);
    SetValueRange(settings.MinValue, settings.MaxValue, settings.Step);
}

void CNumSpinCtrl::SetValueRange(double minValue, double maxValue, double step) {
    settings.MinValue = minValue;
    settings.MaxValue = maxValue;
    settings.Step = step;
    SyncArrows();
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
    // Inside an arrow step the toolkit would take a moved position for another step.
    if (spin && !stepping)
        spin->SetValue(ArrowPosition(settings, value, spin->HasFlag(wxSP_WRAP)));
}

void CNumSpinCtrl::SetBuddyValue(double value, bool announce) {
    if (!buddy)
        return;
    const wxString text = wxString::FromUTF8(BuddyTextOfValue(settings, value));
    if (announce)
        buddy->SetValue(text);
    else
        buddy->ChangeValue(text);
}

std::string CNumSpinCtrl::FormatValue(double value) const {
    return FormatNumSpinValue(settings, value);
}

void CNumSpinCtrl::OnDeltaPos(wxSpinEvent& event) {
    const int delta = event.GetEventType() == wxEVT_SPIN_DOWN ? -1 : 1;
    const bool wrap = spin && spin->HasFlag(wxSP_WRAP);
    // From the text as it stands, typed or written: the arrows' position holds no value.
    const double value = NumSpinValueAfterDelta(settings, GetValue(), delta, wrap);
    // The toolkit stores the position it moved to after this step's handlers (the parent's too),
    // and a position moved before then comes back as one more step: the arrows follow the new
    // value once the step is over.
    stepping = true;
    SetBuddyValue(value, announceSteps);
    CallAfter([this] {
        stepping = false;
        SyncArrows();
    });
    event.Skip();
}

CNumSpinCtrl& AttachNumberArrows(wxSpinButton* button, wxTextCtrl* edit, double minimum, double maximum,
                                 double step) {
    auto* arrows = new CNumSpinCtrl;
    arrows->Attach(button);
    arrows->SetFormat("%.15g");
    arrows->SetValueRange(minimum, maximum, step);
    arrows->SetBuddy(edit);
    // Freed while the button is still whole, before its children and handlers go.
    button->Bind(wxEVT_DESTROY, [button, arrows](wxWindowDestroyEvent& event) {
        event.Skip();
        if (event.GetEventObject() == button)
            delete arrows;
    });
    return *arrows;
}

void SyncArrows(wxSpinButton* button) {
    if (CNumSpinCtrl* arrows = CNumSpinCtrl::Of(button))
        arrows->SyncArrows();
}

int WholeNumberIn(const wxTextCtrl* edit, int low, int high, int kept) {
    long value = 0;
    return edit->GetValue().ToLong(&value) && value >= low && value <= high ? static_cast<int>(value) : kept;
}
