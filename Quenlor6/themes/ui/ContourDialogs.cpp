/*
 * Asks how contours are to be made and, in a second dialog, how an existing contour theme is
 * titled and drawn. Both fill their controls in the constructor, and on OK they read them back,
 * let the rules check them and store the result if no message comes back; a message is shown and
 * keeps the dialog open. CContourDialog leaves its answers in public fields for the caller.
 * CContourPropertiesDialog writes to the theme it was given by reference, so that theme must
 * outlive it.
 */
#include "Quenlor6/themes/ui/ContourDialogs.h"

#include "Quenlor6/common/LayerTypes.h"
#include "Quenlor6/themes/ContourTheme.h"
#include "Quenlor6/themes/DashedLine.h"
#include "Quenlor6/themes/ThemeLegendData.h"
#include "Quenlor6/themes/ui/ColorControls.h"

#include "platform/core/Ui.h"
#include "platform/wx/DialogButtons.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

// Both dialogs use some of these ids. IdIntervalEdit, for instance, is a spin control in the first
// and a read-only text field in the second.
enum {
    IdTitle = 1001,
    IdIntervalEdit = 1025,
    IdOffsetEdit = 1026,
    IdEqualIntervals = 1029,
    IdLegendClasses = 1030,
    IdVisible = 1040,
    IdStyleList = 1084,
    IdWidthList = 1085,
    IdSwatch = 1086,
    IdSmallest = 1088,
    IdLargest = 1089,
    IdHelp = 1097,
    IdUnits = 1133,
    IdIntervalLabel = 1546,
    IdOffsetLabel = 1547,
    IdPolygons = 1548,
};

// Program strings are taken as UTF-8. ApplyOk goes the other way with utf8_string, so accented
// titles survive the round trip.
wxString Wx(const std::string& text) {
    return wxString::FromUTF8(text.c_str());
}

} // namespace

CContourDialog::CContourDialog(wxWindow* parent, const CThemeLegendData* legend, double smallestValue,
                               double largestValue)
    : wxDialog(parent, wxID_ANY, "Contouring"), smallest(smallestValue), largest(largestValue) {
    const ContourDialogSetup setup = ContourDialogRules::Setup(smallest, largest);
    // The proposed interval is stored at once, so the field has a usable value before OK is
    // pressed.
    Interval = static_cast<float>(setup.interval);

    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* range = new wxFlexGridSizer(3, 4, 4);
    range->Add(new wxStaticText(this, wxID_ANY, "Min:"), 0, wxALIGN_CENTER_VERTICAL);
    range->Add(new wxTextCtrl(this, IdSmallest, Wx(setup.smallestText), wxDefaultPosition, wxDefaultSize,
                              wxTE_READONLY));
    // The legend may be null; the units text is then empty, but the label still fills its grid
    // cell.
    range->Add(new wxStaticText(this, IdUnits, legend ? Wx(legend->GetUnitsName()) : wxString()), 0,
               wxALIGN_CENTER_VERTICAL);
    range->Add(new wxStaticText(this, wxID_ANY, "Max:"), 0, wxALIGN_CENTER_VERTICAL);
    range->Add(new wxTextCtrl(this, IdLargest, Wx(setup.largestText), wxDefaultPosition, wxDefaultSize,
                              wxTE_READONLY));
    range->AddSpacer(1);
    top->Add(range, 0, wxALL, 8);

    // wxRB_GROUP starts a new group and the next radio button joins it, so these two must be
    // created one after the other in this order.
    equalIntervals = new wxRadioButton(this, IdEqualIntervals, "Equal Intervals", wxDefaultPosition,
                                       wxDefaultSize, wxRB_GROUP);
    legendClasses = new wxRadioButton(this, IdLegendClasses, "Use Legend Classes");
    top->Add(equalIntervals, 0, wxLEFT | wxRIGHT, 8);
    auto* values = new wxFlexGridSizer(2, 4, 4);
    intervalLabel = new wxStaticText(this, IdIntervalLabel, "Interval:");
    // The upper limit is raised to the proposed interval where needed, or the control could not
    // hold its starting value. With a maximum of 5 and an interval of 8 the limit becomes 8.
    intervalCtrl = new wxSpinCtrlDouble(
        this, IdIntervalEdit, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS,
        setup.intervalMin, std::max(setup.intervalMax, setup.interval), setup.interval, setup.intervalStep);
    intervalCtrl->SetDigits(static_cast<unsigned>(setup.intervalDecimals));
    intervalCtrl->SetValue(setup.interval);
    offsetLabel = new wxStaticText(this, IdOffsetLabel, "Offset from zero:");
    // The upper limit is at least 0, so that the starting offset of 0 does not lie above it.
    offsetCtrl = new wxSpinCtrlDouble(this, IdOffsetEdit, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                      wxSP_ARROW_KEYS, setup.offsetMin, std::max(setup.offsetMax, 0.0), 0,
                                      setup.offsetStep);
    offsetCtrl->SetDigits(2);
    values->Add(intervalLabel, 0, wxALIGN_CENTER_VERTICAL);
    values->Add(intervalCtrl);
    values->Add(offsetLabel, 0, wxALIGN_CENTER_VERTICAL);
    values->Add(offsetCtrl);
    top->Add(values, 0, wxLEFT | wxRIGHT | wxBOTTOM, 20);
    top->Add(legendClasses, 0, wxLEFT | wxRIGHT, 8);
    polygons = new wxCheckBox(this, IdPolygons, "Create Polygons");
    top->Add(polygons, 0, wxALL, 8);
    platform::AddOkCancelHelp(this, top, IdHelp, 4, [this] {
        if (ShowHelp)
            ShowHelp(7);
    });
    SetSizerAndFit(top);

    // Setting the button in code sends no event. The start state still agrees, because
    // UseLegendClasses is false by default and the interval controls are created enabled.
    equalIntervals->SetValue(true);
    equalIntervals->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { SelectLegendClasses(false); });
    legendClasses->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { SelectLegendClasses(true); });
    platform::BindOkWhen(this, [this] { return ApplyOk(); });
}

void CContourDialog::EnableIntervalControls(bool enable) {
    intervalLabel->Enable(enable);
    intervalCtrl->Enable(enable);
    offsetLabel->Enable(enable);
    offsetCtrl->Enable(enable);
}

// Callers can use this directly as well as the radio buttons, so it sets both buttons itself.
// SetValue raises no radio event, so the handlers do not call back into it.
void CContourDialog::SelectLegendClasses(bool useLegend) {
    UseLegendClasses = useLegend;
    equalIntervals->SetValue(!useLegend);
    legendClasses->SetValue(useLegend);
    EnableIntervalControls(!useLegend);
}

// Disabled spin controls still return their values, so the check runs with legend classes chosen
// too. It uses the full doubles; Interval and Offset are narrowed to float after it passes and
// keep their earlier values if it fails.
bool CContourDialog::ApplyOk() {
    const double interval = intervalCtrl->GetValue();
    const double offset = offsetCtrl->GetValue();
    CreatePolygons = polygons->GetValue();
    const std::string message = ContourDialogRules::Check(interval, offset, smallest, largest);
    if (!message.empty()) {
        platform::GetUi().Message(message);
        return false;
    }
    Interval = static_cast<float>(interval);
    Offset = static_cast<float>(offset);
    return true;
}

CContourPropertiesDialog::CContourPropertiesDialog(wxWindow* parent, CContourTheme& contour)
    : wxDialog(parent, wxID_ANY, "Contour Properties"), theme(contour), colour(contour.Color) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(3, 4, 4);
    grid->Add(new wxStaticText(this, wxID_ANY, "Title:"), 0, wxALIGN_CENTER_VERTICAL);
    title = new wxTextCtrl(this, IdTitle, Wx(theme.Name), wxDefaultPosition, wxSize(200, -1));
    grid->Add(title, 1, wxEXPAND);
    visible = new wxCheckBox(this, IdVisible, "Visible");
    visible->SetValue(theme.Visible != 0);
    grid->Add(visible, 0, wxALIGN_CENTER_VERTICAL);

    grid->Add(new wxStaticText(this, wxID_ANY, "Interval:"), 0, wxALIGN_CENTER_VERTICAL);
    interval = new wxTextCtrl(this, IdIntervalEdit, Wx(ContourPropertiesRules::IntervalText(theme.Interval)),
                              wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
    grid->Add(interval);
    units = new wxStaticText(this, IdUnits, Wx(GetUnitName(theme.UnitCode)));
    grid->Add(units, 0, wxALIGN_CENTER_VERTICAL);

    grid->Add(new wxStaticText(this, wxID_ANY, "Width:"), 0, wxALIGN_CENTER_VERTICAL);
    widths = new wxChoice(this, IdWidthList);
    // The widths are matched as text. A width outside 1 to 10, such as 12, matches no item and
    // leaves the choice without a selection, and ApplyOk then passes an empty text unless the user
    // picks one.
    for (int w = 1; w <= 10; ++w)
        widths->Append(wxString::Format("%d", w));
    widths->SetStringSelection(wxString::Format("%d", theme.LineWidth));
    grid->Add(widths);
    swatch = new CColorStatic(this, IdSwatch, colour);
    grid->Add(swatch, 0, wxALIGN_CENTER_VERTICAL);

    grid->Add(new wxStaticText(this, wxID_ANY, "Style:"), 0, wxALIGN_CENTER_VERTICAL);
    styles = new wxChoice(this, IdStyleList);
    for (const char* name : DashStyleNames)
        styles->Append(name);
    styles->SetStringSelection(Wx(DashStyleName(theme.LineStyle)));
    grid->Add(styles);
    // Fills the third column, which has no control in this row.
    grid->AddSpacer(1);
    top->Add(grid, 0, wxALL, 8);
    platform::AddOkCancelHelp(this, top, IdHelp, 4, [this] {
        if (ShowHelp)
            ShowHelp(8);
    });
    SetSizerAndFit(top);

    // A double click on the swatch (or on the dialog inside its rectangle) picks the colour.
    swatch->Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent&) { PickColour(); });
    // Mouse events do not travel from a child window to its parent, so this handler covers double
    // clicks that the dialog itself receives. GetRect is in the dialog's client coordinates, as is
    // the event position, so the two can be compared directly.
    Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent& event) {
        if (swatch->GetRect().Contains(event.GetPosition()))
            PickColour();
    });
    platform::BindOkWhen(this, [this] { return ApplyOk(); });
}

// The pending colour and the swatch change together. The theme keeps its own colour until OK, and
// an empty result from the chooser changes nothing.
void CContourPropertiesDialog::PickColour() {
    if (const auto chosen = platform::GetUi().ChooseColour(colour)) {
        colour = *chosen;
        swatch->SetColor(colour);
    }
}

// The title is read once, so the text that was checked is the text that is stored. A refused title
// returns before Store, which leaves the whole theme unchanged.
bool CContourPropertiesDialog::ApplyOk() {
    const std::string titleText = title->GetValue().utf8_string();
    const std::string message = ContourPropertiesRules::Check(titleText);
    if (!message.empty()) {
        platform::GetUi().Message(message);
        return false;
    }
    // Width and style are handed over as the texts shown in the lists, so turning them back into
    // theme values is left to the rules.
    ContourPropertiesRules::Store(theme, titleText, visible->GetValue(),
                                  widths->GetStringSelection().utf8_string(),
                                  styles->GetStringSelection().utf8_string(), colour);
    return true;
}
