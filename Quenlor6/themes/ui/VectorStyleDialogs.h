#pragma once
// The overlay style dialogs: "Properties" of point (186), line (153) and polygon (184) vector
// themes, "Vantrel Perimeters" (309) and the vector sample CVectorStatic. Their rules live in
// VectorStyleDialogRules; these classes bind the controls.

#include "Quenlor6/themes/VectorStyleDialogRules.h"

#include <functional>

#include <wx/control.h>
#include <wx/dialog.h>

class CColorStatic;
class CVectorTheme;
class wxCheckBox;
class wxChoice;
class wxRadioButton;
class wxSpinButton;
class wxTextCtrl;

// The three properties dialogs share their controls; the kind picks the lists and help topic.
class CVectorStyleDialog : public wxDialog {
public:
    std::function<void(int topic)> ShowHelp;

    // What OK does: true (and the theme changed) when the dialog may close.
    bool ApplyOk();
    // The colour chooser at the swatch's colour; OK there sets the swatch.
    void PickColour();

    VectorStyleKind Kind() const { return kind; }
    wxTextCtrl* TitleCtrl() const { return title; }
    wxTextCtrl* SourceCtrl() const { return source; }
    wxCheckBox* VisibleCtrl() const { return visible; }
    wxChoice* StyleCtrl() const { return styles; } // point shapes for the point dialog
    wxChoice* WidthCtrl() const { return widths; }
    CColorStatic* Swatch() const { return swatch; }

protected:
    // Without a theme the dialog opens empty and OK changes nothing.
    CVectorStyleDialog(wxWindow* parent, CVectorTheme* theme, VectorStyleKind kind);

private:
    CVectorTheme* theme;
    VectorStyleKind kind;
    wxTextCtrl* title = nullptr;    // 1025
    wxTextCtrl* source = nullptr;   // 1103
    wxCheckBox* visible = nullptr;  // 1040
    wxChoice* styles = nullptr;     // 1084, or 1117 for point shapes
    wxChoice* widths = nullptr;     // 1085
    CColorStatic* swatch = nullptr; // 1086
};

class CPointVectorPropertiesDialog : public CVectorStyleDialog {
public:
    CPointVectorPropertiesDialog(wxWindow* parent, CVectorTheme* theme);
};

class CVectorThemePropertiesDialog : public CVectorStyleDialog {
public:
    CVectorThemePropertiesDialog(wxWindow* parent, CVectorTheme* theme);
};

class CPolyThemePropertiesDialog : public CVectorStyleDialog {
public:
    CPolyThemePropertiesDialog(wxWindow* parent, CVectorTheme* theme);
};

// The properties dialog that fits the theme's shape type; null for other types and for
// perimeter themes (those open CVantrelPerimetersPropertiesDlg).
CVectorStyleDialog* MakeVectorStyleDialog(wxWindow* parent, CVectorTheme& theme);

class CVantrelPerimetersPropertiesDlg : public wxDialog {
public:
    explicit CVantrelPerimetersPropertiesDlg(wxWindow* parent);

    // Fills the controls from the theme; OK writes into it.
    void SetTheme(CVectorTheme* theme);
    void ApplyOk();
    void PickColour();
    // One of the four radio buttons: 0 all, 1 by time-step multiple, 2 by burn period, 3 final.
    void SelectMode(int mode);

    wxCheckBox* VisibleCtrl() const { return visible; }
    wxChoice* StyleCtrl() const { return styles; }
    wxChoice* WidthCtrl() const { return widths; }
    wxTextCtrl* StepEdit() const { return stepEdit; }
    wxSpinButton* StepSpin() const { return stepSpin; }
    wxRadioButton* ModeButton(int mode) const { return modes[mode]; }
    CColorStatic* Swatch() const { return swatch; }

private:
    int SelectedMode() const;

    CVectorTheme* theme = nullptr;
    wxCheckBox* visible = nullptr;    // 1040
    CColorStatic* swatch = nullptr;   // 1086
    wxChoice* styles = nullptr;       // 1084
    wxChoice* widths = nullptr;       // 1085
    wxRadioButton* modes[4] = {};     // 1029, 1030, 1418, 1421
    wxTextCtrl* stepEdit = nullptr;   // 1419
    wxSpinButton* stepSpin = nullptr; // 1420
};

// The vector sample: a right-pointing arrow in the control's colour and pen width.
class CVectorStatic : public wxControl {
public:
    CVectorStatic(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxSize(40, 16));

    uint32_t Color = 0;
    int Width = 1;

private:
    void OnPaint(wxPaintEvent& event);
    wxSize DoGetBestSize() const override { return wxSize(40, 16); }
};
