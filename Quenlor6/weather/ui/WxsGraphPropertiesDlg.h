#pragma once
// Dialog 323 "WXS Graph Properties": colours, widths and styles of the weather graph. Apply and
// OK store into the application's graph settings and repaint the graph window.

#include "Quenlor6/weather/GraphPropertiesRules.h"

#include <wx/dialog.h>

class ColourButton;
class wxComboBox;

inline constexpr int IDD_WXS_GRAPH_PROPERTIES = 323;

class CWxsGraphPropertiesDlg : public wxDialog {
public:
    CWxsGraphPropertiesDlg(wxWindow* parent, CWxGraphSettings& settings);

    ColourButton* varColour[5];
    ColourButton* hLineColour[5];
    ColourButton* vLineColour;
    wxComboBox* widthBox[4];
    wxComboBox* styleBox[5];
    wxComboBox* hatchBox;
    wxComboBox* vLineOptionBox;
    wxComboBox* vLineWidthBox;

    void OnApply();

private:
    CWxGraphSettings& settings;
    wxWindow* graphWindow;
};
