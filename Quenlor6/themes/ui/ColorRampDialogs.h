#pragma once
// "Manage Color Ramps" (dialog 178), "Select Ramp Colors" (179), "Set Color Ramp" (137) and
// "Set Relative Length Ramp" (242). Their rules live in ColorDialogRules; these classes bind the
// controls. Colours are picked through the Ui seam's colour chooser.

#include "Quenlor6/themes/ColorDialogRules.h"

#include <functional>

#include <wx/dialog.h>

class CColorListBox;
class CColorRampListBox;
class CColorStatic;
class wxSpinButton;
class wxTextCtrl;

class CColorRampsDialog : public wxDialog {
public:
    // Works on copies of the ramps; only OK writes them back into the list.
    CColorRampsDialog(wxWindow* parent, ColorRampList& ramps);

    std::function<void(int topic)> ShowHelp;

    void OnAddNew();
    void OnEdit();
    void OnDelete();
    // What OK does.
    void ApplyOk();
    CColorRampListBox* RampList() const { return list; }

private:
    ColorRampList& ramps;
    CColorRampListBox* list = nullptr;
};

class CRampColorsDialog : public wxDialog {
public:
    // The ramp receives the listed colours on OK; null leaves nothing to write back.
    CRampColorsDialog(wxWindow* parent, CColorRamp* ramp);

    void OnAddColour();
    void OnEditColour();
    void OnDeleteColour();
    void OnMove(platform::ReorderMove move);
    void Select(int index);
    void ApplyOk();
    const RampColorsRules& Rules() const { return rules; }
    CColorListBox* ColourList() const { return list; }

private:
    void ShowColours();

    CColorRamp* ramp;
    RampColorsRules rules;
    CColorListBox* list = nullptr;
};

class CRampDialog : public wxDialog {
public:
    CRampDialog(wxWindow* parent, uint32_t top, uint32_t bottom);

    // Set by OK.
    uint32_t TopColor;
    uint32_t BottomColor;

    // A double click on a swatch: the chooser at its colour; OK there sets the swatch.
    void PickTop();
    void PickBottom();
    void ApplyOk();
    CColorStatic* TopSwatch() const { return topSwatch; }
    CColorStatic* BottomSwatch() const { return bottomSwatch; }

private:
    CColorStatic* topSwatch = nullptr;    // 1021
    CColorStatic* bottomSwatch = nullptr; // 1020
};

class CRampRelLengthDialog : public wxDialog {
public:
    explicit CRampRelLengthDialog(wxWindow* parent);

    // Set by the caller before showing; OK replaces start and end.
    int StartValue = 1;
    int EndValue = 1;
    int CellCount = 1;

    bool TransferDataToWindow() override;
    // What OK does: true when the range is accepted (the values stored).
    bool ApplyOk();
    wxSpinButton* StartSpin() const { return startSpin; }
    wxSpinButton* EndSpin() const { return endSpin; }

private:
    wxTextCtrl* startEdit = nullptr;   // 1025
    wxTextCtrl* endEdit = nullptr;     // 1026
    wxSpinButton* startSpin = nullptr; // 1032
    wxSpinButton* endSpin = nullptr;   // 1033
};
