#pragma once
// "Contouring" (dialog 147) and "Contour Properties" (dialog 151). Their rules live in
// ContourDialogRules; these classes only bind the controls.

#include "Quenlor6/themes/ContourDialogRules.h"

#include <functional>
#include <string>
#include <wx/dialog.h>

class CColorStatic;
class CContourTheme;
class CThemeLegendData;
class wxChoice;
class wxCheckBox;
class wxRadioButton;
class wxSpinCtrlDouble;
class wxStaticText;
class wxTextCtrl;

class CContourDialog : public wxDialog {
public:
    // smallest and largest are the theme's values in display units; the legend gives the units.
    CContourDialog(wxWindow* parent, const CThemeLegendData* legend, double smallest, double largest);

    float Interval = 0;
    float Offset = 0;
    bool CreatePolygons = false;
    bool UseLegendClasses = false;
    std::function<void(int topic)> ShowHelp;

    // What OK does: true (and the values stored) when the dialog may close.
    bool ApplyOk();
    void SelectLegendClasses(bool legendClasses);
    wxSpinCtrlDouble* IntervalCtrl() const { return intervalCtrl; }
    wxSpinCtrlDouble* OffsetCtrl() const { return offsetCtrl; }

private:
    void EnableIntervalControls(bool enable);

    double smallest;
    double largest;
    wxSpinCtrlDouble* intervalCtrl = nullptr;
    wxSpinCtrlDouble* offsetCtrl = nullptr;
    wxRadioButton* equalIntervals = nullptr;
    wxRadioButton* legendClasses = nullptr;
    wxCheckBox* polygons = nullptr;
    wxStaticText* intervalLabel = nullptr;
    wxStaticText* offsetLabel = nullptr;
};

class CContourPropertiesDialog : public wxDialog {
public:
    CContourPropertiesDialog(wxWindow* parent, CContourTheme& theme);

    std::function<void(int topic)> ShowHelp;

    // What OK does: true (and the theme changed) when the dialog may close.
    bool ApplyOk();
    // Opens the colour chooser at the swatch's colour; OK there sets the swatch.
    void PickColour();
    uint32_t SwatchColour() const { return colour; }

    wxTextCtrl* TitleCtrl() const { return title; }
    wxChoice* WidthCtrl() const { return widths; }
    wxChoice* StyleCtrl() const { return styles; }
    wxCheckBox* VisibleCtrl() const { return visible; }
    wxTextCtrl* IntervalCtrl() const { return interval; }
    wxStaticText* UnitsCtrl() const { return units; }

private:
    CContourTheme& theme;
    uint32_t colour;
    wxTextCtrl* title = nullptr;
    wxCheckBox* visible = nullptr;
    wxTextCtrl* interval = nullptr;
    wxStaticText* units = nullptr;
    wxChoice* widths = nullptr;
    wxChoice* styles = nullptr;
    CColorStatic* swatch = nullptr;
};
