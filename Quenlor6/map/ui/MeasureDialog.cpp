/*
 * Shows the length and area of the points the user has clicked, which the document stores; the
 * dialog itself holds only the mode and the chosen units. Each change of mode or points ends in
 * Recompute, which asks the map for its tool mode, so the map has to be switched before the texts
 * are computed. The map is looked up again for each use through GetMapModeTarget and may be
 * absent. ShowMeasureWindow creates or reopens the dialog, and MeasureWindow lets the document
 * refer to it without keeping it alive.
 */
#include "Quenlor6/map/ui/MeasureDialog.h"

#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/map/MapToolRules.h"
#include "Quenlor6/map/MeasureRules.h"
#include "Quenlor6/map/ui/MapView.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

// The map view's pointer mode and window, for the commands and the measure window.
class MapViewTarget : public MapModeTarget {
public:
    // Without a view the identify tool is reported, which Recompute treats as line mode.
    int GetToolMode() const override { return view ? view->ToolMode : toolmode::Identify; }
    void SetToolMode(int mode) override {
        if (view)
            view->ToolMode = mode;
    }
    void InvalidateMap(bool erase) override {
        if (view)
            view->Refresh(erase);
    }
    // Not owned; GetMapModeTarget sets it again at each successful lookup.
    CMapView* view = nullptr;
};

} // namespace

MapModeTarget* GetMapModeTarget(CQNL4Doc& document) {
    auto* view = dynamic_cast<CMapView*>(document.GetMapView());
    if (!view)
        return nullptr;
    // One target per thread of the user interface is enough: it only forwards to the view.
    static MapViewTarget target;
    // All documents share this one object, so a lookup for another document redirects pointers
    // handed out earlier. Use the result at once and do not store it.
    target.view = view;
    return &target;
}

CMeasureDialog::CMeasureDialog(wxWindow* parent, CQNL4Doc& document)
    : wxDialog(parent, measureid::Dialog, "Measure", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU),
      Document(&document) {
    using namespace measureid;
    auto* results = new wxFlexGridSizer(3, 5, 5);
    LengthLabel = new wxStaticText(this, measureid::LengthLabel, ::LengthLabel);
    // Room for "Perimeter:", which replaces "Length:" in polygon mode.
    LengthLabel->SetMinSize(wxSize(LengthLabel->GetTextExtent(PerimeterLabel).GetWidth() + 4, -1));
    LengthEdit = new wxTextCtrl(this, measureid::LengthEdit, "0.0", wxDefaultPosition, wxSize(120, -1),
                                wxTE_READONLY | wxTE_RIGHT);
    // The array sizes are repeated in the loops and in the two choices and must change together.
    // The order counts too, because Recompute passes on the selected index and not the text.
    wxString lengthUnits[4], areaUnits[6];
    for (int i = 0; i < 4; ++i)
        lengthUnits[i] = MeasureLengthUnits[i];
    for (int i = 0; i < 6; ++i)
        areaUnits[i] = MeasureAreaUnits[i];
    LengthUnits =
        new wxChoice(this, measureid::LengthUnits, wxDefaultPosition, wxDefaultSize, 4, lengthUnits);
    AreaLabel = new wxStaticText(this, measureid::AreaLabel, "Area:");
    AreaEdit = new wxTextCtrl(this, measureid::AreaEdit, "0.0", wxDefaultPosition, wxSize(120, -1),
                              wxTE_READONLY | wxTE_RIGHT);
    AreaUnits = new wxChoice(this, measureid::AreaUnits, wxDefaultPosition, wxDefaultSize, 6, areaUnits);
    results->Add(LengthLabel, 0, wxALIGN_CENTER_VERTICAL);
    results->Add(LengthEdit, 0, wxALIGN_CENTER_VERTICAL);
    results->Add(LengthUnits, 0, wxALIGN_CENTER_VERTICAL);
    results->Add(AreaLabel, 0, wxALIGN_CENTER_VERTICAL);
    results->Add(AreaEdit, 0, wxALIGN_CENTER_VERTICAL);
    results->Add(AreaUnits, 0, wxALIGN_CENTER_VERTICAL);

    auto* mode = new wxStaticBoxSizer(wxVERTICAL, this, "Mode");
    // The group style starts a new radio group, which the polygon button then joins, so that the
    // two exclude each other.
    LineRadio = new wxRadioButton(mode->GetStaticBox(), measureid::LineRadio, "Line", wxDefaultPosition,
                                  wxDefaultSize, wxRB_GROUP);
    PolygonRadio = new wxRadioButton(mode->GetStaticBox(), measureid::PolygonRadio, "Polygon");
    mode->Add(LineRadio, 0, wxALL, 3);
    mode->Add(PolygonRadio, 0, wxALL, 3);

    auto* buttons = new wxBoxSizer(wxVERTICAL);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Close"), 0, wxBOTTOM | wxEXPAND, 5);
    buttons->Add(new wxButton(this, measureid::ClearButton, "Clear"), 0, wxEXPAND);

    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(results, 0, wxALL, 8);
    top->Add(mode, 0, wxALL, 8);
    top->Add(buttons, 0, wxALL, 8);
    // Fitted while the area controls are still visible. ShowAreaControls only lays out again
    // without resizing, so the dialog needs this room from the start.
    SetSizerAndFit(top);
    // Escape acts as the button with this id and so reaches OnCancel.
    SetEscapeId(wxID_CANCEL);

    // The first entry of each list, line mode, the area hidden.
    LineRadio->SetValue(true);
    // A choice starts with nothing selected; Recompute needs a valid index in both lists, even
    // while the area list is hidden.
    LengthUnits->SetSelection(0);
    AreaUnits->SetSelection(0);
    AreaUnits->Enable(false);
    ShowAreaControls(false);

    LineRadio->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnLine(); });
    PolygonRadio->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnPolygon(); });
    LengthUnits->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { Recompute(); });
    AreaUnits->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { Recompute(); });
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnClear(); }, measureid::ClearButton);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); }, wxID_CANCEL);
    // The event is not skipped, so the toolkit's own close handling does not run and the dialog is
    // only hidden.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnCancel(); });
}

void CMeasureDialog::ShowAreaControls(bool show) {
    AreaLabel->Show(show);
    AreaEdit->Show(show);
    AreaUnits->Show(show);
    Layout();
}

// The mode is set and the points are cleared before the repaint is requested, so the map is drawn
// once in its final state. The points are cleared even when there is no map view.
void CMeasureDialog::SetMapMode(int mode, bool clearPoints) {
    MapModeTarget* map = GetMapModeTarget(*Document);
    if (map)
        map->SetToolMode(mode);
    if (clearPoints)
        Document->ClearMeasurePoints();
    if (map)
        map->InvalidateMap(true);
}

// Switching the mode discards the current path. Setting the radio button from code sends no event,
// so this handler does not call itself.
void CMeasureDialog::OnLine() {
    PolygonMode = 0;
    SetMapMode(toolmode::MeasureLine, true);
    AreaUnits->Enable(false);
    ShowAreaControls(false);
    LengthLabel->SetLabel(::LengthLabel);
    LineRadio->SetValue(true);
    Recompute();
}

void CMeasureDialog::OnPolygon() {
    PolygonMode = 1;
    SetMapMode(toolmode::MeasurePolygon, true);
    AreaUnits->Enable(true);
    ShowAreaControls(true);
    LengthLabel->SetLabel(PerimeterLabel);
    PolygonRadio->SetValue(true);
    Recompute();
}

// Keeps the tool mode, so the next click starts a new path of the same kind.
void CMeasureDialog::OnClear() {
    Document->ClearMeasurePoints();
    if (MapModeTarget* map = GetMapModeTarget(*Document))
        map->InvalidateMap(true);
    Recompute();
}

// PolygonMode is left as it is, so ShowMeasureWindow can return to the last mode.
void CMeasureDialog::OnCancel() {
    // The map returns to identify and the measure line goes; the window stays for the next time.
    SetMapMode(toolmode::Identify, true);
    Hide();
}

void CMeasureDialog::Recompute() {
    MapModeTarget* map = GetMapModeTarget(*Document);
    // The map's mode decides here, not PolygonMode; without a map view the points are measured as
    // a line.
    const bool polygon = map && map->GetToolMode() == toolmode::MeasurePolygon;
    const MeasureTexts texts =
        ComputeMeasureTexts(Document->MeasurePoints, polygon, LengthUnits->GetSelection(),
                            AreaUnits->GetSelection(), Document->Header.LinearUnit);
    // ChangeValue, unlike SetValue, sends no text event.
    LengthEdit->ChangeValue(texts.Length);
    AreaEdit->ChangeValue(texts.Area);
}

MeasureWindow::~MeasureWindow() {
    DestroyWindow();
}

// Does nothing once the dialog is gone, because the weak reference then yields null.
void MeasureWindow::Refresh() {
    if (CMeasureDialog* dialog = window.get())
        dialog->Recompute();
}

// Can be called repeatedly, and the destructor relies on that. Destroy may delete the window
// later, once pending events are handled, so the reference is cleared at once and Dialog() returns
// null from here on.
void MeasureWindow::DestroyWindow() {
    if (CMeasureDialog* dialog = window.get())
        dialog->Destroy();
    window = nullptr;
}

void ShowMeasureWindow(CQNL4Doc& document) {
    if (!document.ActiveArea)
        return;
    auto* holder = dynamic_cast<MeasureWindow*>(document.MeasureDialog);
    // Null both when no dialog was ever made and when the toolkit has destroyed it with its
    // parent; either way a new one is built.
    CMeasureDialog* dialog = holder ? holder->Dialog() : nullptr;
    MapModeTarget* map = GetMapModeTarget(document);
    if (!dialog) {
        // Made once per document; a window the main frame took down with it is made anew.
        delete document.MeasureDialog;
        dialog = new CMeasureDialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, document);
        // The document keeps the holder by raw pointer, so the previous one is deleted above
        // before this assignment; deleting null on first use has no effect.
        document.MeasureDialog = new MeasureWindow(dialog);
        if (map)
            map->SetToolMode(toolmode::MeasureLine);
        dialog->PolygonMode = 0;
    } else {
        // Closing put the map back to identify, so the measure tool must be restored before
        // Recompute asks for the mode; otherwise a polygon would be measured as a line.
        if (map)
            map->SetToolMode(dialog->PolygonMode == 0 ? toolmode::MeasureLine : toolmode::MeasurePolygon);
        dialog->Recompute();
    }
    dialog->Show();
    dialog->Refresh(true);
    if (map)
        map->InvalidateMap(true);
}
