#pragma once
// Up-down control for decimal values: keeps a real range and step, writes the value into its buddy
// text field and reads it back from there. wxSpinButton moves an integer position only, so the
// control is a helper attached to a spin button (or creating one), as a dialog subclasses one.

#include "Quenlor6/common/NumSpinRules.h"

#include <string>

#include <wx/event.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

class CNumSpinCtrl : public wxEvtHandler {
public:
    CNumSpinCtrl();
    ~CNumSpinCtrl() override;
    CNumSpinCtrl(const CNumSpinCtrl&) = delete;
    CNumSpinCtrl& operator=(const CNumSpinCtrl&) = delete;

    // Creates a vertical spin button and attaches to it.
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxSP_VERTICAL | wxSP_ARROW_KEYS);
    // Takes over an existing spin button; it gets the range of the members at once.
    bool Attach(wxSpinButton* button);
    wxSpinButton* GetSpinButton() const { return spin.get(); }

    void SetBuddy(wxTextCtrl* buddyCtrl);
    wxTextCtrl* GetBuddy() const { return buddy.get(); }

    void SetValueRange(double minValue, double maxValue, double step);
    void GetValueRange(double& minValue, double& maxValue, double& step) const;
    void SetValue(double value);
    double GetValue() const;
    void SetDecimals(int decimals) { settings.Decimals = decimals; }
    int GetDecimals() const { return settings.Decimals; }
    void SetFormat(const std::string& format) { settings.FormatText = format; }
    void SetTrimTrailingZeros(bool trim) { settings.TrimZeros = trim; }
    const NumSpinSettings& Settings() const { return settings; }

private:
    void InitSpinCtrl();
    void SetIntPos(double value);
    void SetBuddyValue(double value);
    std::string FormatValue(double value) const;
    void OnDeltaPos(wxSpinEvent& event);
    void OnBuddyText(wxCommandEvent& event);
    void Unbind();

    NumSpinSettings settings;
    wxWeakRef<wxSpinButton> spin;
    wxWeakRef<wxTextCtrl> buddy;
};
