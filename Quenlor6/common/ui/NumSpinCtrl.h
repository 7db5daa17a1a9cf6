#pragma once
// Up-down control for decimal values: keeps a real range and step, writes the value into its buddy
// text field and reads it back from there. wxSpinButton moves an integer position only, so the
// control is a helper attached to a spin button (or creating one), as a dialog subclasses one.
// Every number-and-arrows pair of the suite goes through it: an arrow steps from what the edit
// holds (typed or written), and the arrows' position only greys them at the ends of the range.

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
    // An arrow step writes the edit as typing does, with its change event, for pages that follow
    // their edits' text only.
    void SetAnnounceSteps(bool announce) { announceSteps = announce; }
    const NumSpinSettings& Settings() const { return settings; }
    // The arrows put where the edit's text says (after the text was set without an event).
    void SyncArrows();
    // The control attached to a spin button, or none.
    static CNumSpinCtrl* Of(const wxSpinButton* button);

private:
    void InitSpinCtrl();
    void SetIntPos(double value);
    void SetBuddyValue(double value, bool announce = false);
    std::string FormatValue(double value) const;
    void OnDeltaPos(wxSpinEvent& event);
    void OnBuddyText(wxCommandEvent& event);
    void Unbind();

    NumSpinSettings settings;
    bool announceSteps = false;
    bool stepping = false;
    wxWeakRef<wxSpinButton> spin;
    wxWeakRef<wxTextCtrl> buddy;
};

// Arrows for a pair a dialog builds from a plain spin button and its edit: numbers from minimum to
// maximum by step, steps written without a change event. The control lives as long as the button.
CNumSpinCtrl& AttachNumberArrows(wxSpinButton* button, wxTextCtrl* edit, double minimum, double maximum,
                                 double step = 1);
// The arrows of a pair put where its edit's text says, after the text was set without an event.
void SyncArrows(wxSpinButton* button);
// The whole number an edit holds when it lies in the range, else the value kept before (what a
// spin's position held while its edit was being typed).
int WholeNumberIn(const wxTextCtrl* edit, int low, int high, int kept);
