/*
 * Builds the theme, vector and wind-vector pages of the preferences sheet and writes their values
 * back to the records. A page stays empty until it is first shown; only then does it read its
 * record, create its controls and bind their events. User changes mark the page as modified, and
 * the record is touched only when the sheet calls TransferDataFromWindow, which does nothing on a
 * page that was never created. The grid theme and wind-vector pages share their legend-or-ramp
 * block through a template base, while the factory at the end picks the page class and the record
 * it edits.
 */
#include "Quenlor6/preferences/ui/PreferencesPages.h"

#include "Quenlor6/common/ui/NumSpinCtrl.h"
#include "Quenlor6/preferences/ui/PreferencesSheet.h"
#include "Quenlor6/settings/AppSettings.h"
#include "Quenlor6/themes/DashedLine.h"
#include "Quenlor6/themes/VectorStyleDialogRules.h"
#include "Quenlor6/themes/ui/ColorControls.h"

#include "platform/core/Ui.h"

#include <algorithm>

#include <wx/bookctrl.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

namespace {

// The pages share some ids: 1084 and 1085 are the contour style and width on the grid theme page
// and the line style and width on the vector page. This does not clash, because each control's
// events are bound on the control itself.
enum {
    IdClasses = 1025,
    IdUsePredefined = 1029,
    IdUseRamp = 1030,
    IdStyle = 1084,
    IdWidth = 1085,
    IdPolygonStyle = 1086,
    IdPolygonWidth = 1087,
    IdUnits = 1091,
    IdDecimals = 1101,
    IdRamp = 1111,
    IdContourColour = 1114,
    IdNoDataColour = 1115,
    IdClassSpin = 1116,
    IdPointShape = 1117,
    IdPointColour = 1118,
    IdPointWidth = 1119,
    IdLineColour = 1121,
    IdPolygonColour = 1122,
    IdLegend = 1130,
};

// The entries follow DashStyleNames, so the position chosen is itself the style value kept in the
// record.
wxChoice* StyleList(wxWindow* parent, int id) {
    auto* list = new wxChoice(parent, id);
    for (const char* name : DashStyleNames)
        list->Append(name);
    return list;
}

// Both ends are included and position p stands for the number first + p: with 4 to 12 there are
// nine entries, and position 4 is 8.
wxChoice* NumberList(wxWindow* parent, int id, int first, int last) {
    auto* list = new wxChoice(parent, id);
    for (int n = first; n <= last; ++n)
        list->Append(wxString::Format("%d", n));
    return list;
}

wxChoice* WidthList(wxWindow* parent, int id) {
    return NumberList(parent, id, 1, 10);
}

wxTextCtrl* DigitsEdit(wxWindow* parent, int id) {
    // The validator lets only digits be typed but sets no range; the limits are applied when the
    // text is read.
    return new wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxSize(60, -1), 0,
                          wxTextValidator(wxFILTER_DIGITS));
}

// Arrows for a whole-number edit: they step from its text.
wxSpinButton* Spin(wxWindow* parent, int id, wxTextCtrl* edit, int low, int high) {
    auto* spin =
        new wxSpinButton(parent, id, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL | wxSP_ARROW_KEYS);
    AttachNumberArrows(spin, edit, low, high);
    return spin;
}

// Fills the legend choice both theme pages share: predefined legends, ramps, units, decimals and
// the number of classes.
template <class State>
void ShowLegendChoice(const State& state, wxChoice* legends, CColorRampCombo* ramps, wxChoice* units,
                      wxChoice* decimals, wxSpinButton* classSpin, wxTextCtrl* classes) {
    // Entries are appended without clearing first, so this must run once only, on freshly made
    // controls. A selection of -1 leaves a list with nothing chosen.
    for (const std::string& name : state.legendNames)
        legends->Append(wxString::FromUTF8(name));
    legends->SetSelection(state.legendSelection);
    for (const CColorRamp* ramp : state.ramps)
        ramps->AddRamp(ramp);
    ramps->SetSelection(state.rampSelection);
    for (const std::string& name : state.unitNames)
        units->Append(wxString::FromUTF8(name));
    units->SetSelection(state.unitsSelection);
    decimals->SetSelection(state.decimals);
    // ChangeValue sends no text event, unlike SetValue, so filling the page does not count as an
    // edit. The arrows are brought into step by the call that follows.
    classes->ChangeValue(wxString::Format("%d", state.classCount));
    SyncArrows(classSpin);
}

void AddRow(wxWindow* parent, wxFlexGridSizer* grid, const char* label, wxWindow* control) {
    // Each call fills one row of a two-column grid, label first, so the grid must stand at the
    // start of a row when it is called.
    grid->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(control, 0, wxEXPAND);
}

bool PickInto(CColorStatic* swatch) {
    // A cancelled dialog gives no colour and leaves the swatch as it was. Confirming returns true
    // even when the same colour was picked again.
    if (const auto chosen = platform::GetUi().ChooseColour(swatch->GetColor())) {
        swatch->SetColor(*chosen);
        return true;
    }
    return false;
}

} // namespace

LazyPreferencesPage::LazyPreferencesPage(wxWindow* parent, wxWindowID id) : wxPanel(parent, id) {
    // Creation waits for the first show. It could not happen in this constructor anyway, since a
    // virtual call made here would not yet reach the derived page's CreateControls.
    Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
        if (event.IsShown())
            EnsureCreated();
        event.Skip();
    });
    // Notebook pages are not always sent a show event when their tab is chosen.
    if (auto* book = dynamic_cast<wxBookCtrlBase*>(parent))
        book->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this, book](wxBookCtrlEvent& event) {
            // Every page in the book binds its own handler to the same event, so each checks
            // whether it is the page now in front.
            if (book->GetCurrentPage() == this)
                EnsureCreated();
            // Without Skip the first handler called would end the event, and the other pages and
            // the notebook would not see it.
            event.Skip();
        });
}

void LazyPreferencesPage::EnsureCreated() {
    if (created)
        return;
    // Set before the controls are made, so that a call arriving while CreateControls runs returns
    // at once and does not build the page twice.
    created = true;
    CreateControls();
    // The page may already have its final size by now, and with no further size event nothing else
    // would arrange the new controls.
    Layout();
}

// Both theme pages ------------------------------------------------------------------------------

template <class PageState> wxStaticBoxSizer* LegendPreferencesPage<PageState>::CreateInitialDisplay() {
    // Makes the switch, the legend list and the ramp list inside one box. The ramp list is created
    // but not placed, because each page puts it as the first row of its own grid.
    auto* initial = new wxStaticBoxSizer(wxVERTICAL, this, "Initial Display");
    wxWindow* box = initial->GetStaticBox();
    // wxRB_GROUP starts a radio group and the button created next joins it, so the order of these
    // two matters.
    usePredefined = new wxRadioButton(box, IdUsePredefined, "Use Predefined Legend", wxDefaultPosition,
                                      wxDefaultSize, wxRB_GROUP);
    useRamp = new wxRadioButton(box, IdUseRamp, "Use Color Ramp");
    initial->Add(usePredefined, 0, wxALL, 3);
    legends = new wxChoice(box, IdLegend, wxDefaultPosition, wxSize(200, -1));
    auto* legendGrid = new wxFlexGridSizer(2, 4, 8);
    AddRow(box, legendGrid, "Legend:", legends);
    initial->Add(legendGrid, 0, wxLEFT, 20);
    initial->Add(useRamp, 0, wxALL, 3);
    ramps = new CColorRampCombo(box, IdRamp, wxSize(200, -1));
    return initial;
}

template <class PageState> void LegendPreferencesPage<PageState>::ShowInitialDisplay() {
    // The derived page must have set state, units, decimals, classSpin and classes before this
    // point, as they are filled here. The radio handlers come last, after the first values are
    // shown.
    ShowLegendChoice(state, legends, ramps, units, decimals, classSpin, classes);
    usePredefined->Enable(state.predefinedAvailable);
    Enable();
    usePredefined->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { SetUsePredefined(true); });
    useRamp->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { SetUsePredefined(false); });
}

template <class PageState> void LegendPreferencesPage<PageState>::SetUsePredefined(bool use) {
    // Creating the page loads its state from the record. Were this left until later, that load
    // would overwrite the choice made below.
    EnsureCreated();
    // A request for a predefined legend is ignored when there is none, in line with the disabled
    // radio button.
    if (use && !state.predefinedAvailable)
        return;
    state.usePredefined = use ? 1 : 0;
    MarkModified();
    Enable();
}

// The template's method bodies above are in this source file, so the versions for both page states
// are generated here for use elsewhere. A page with another state type needs its own line.
template class LegendPreferencesPage<ThemePageState>;
template class LegendPreferencesPage<WindVectorPageState>;

// Grid theme page ------------------------------------------------------------------------------

CThemePreferencesPage::CThemePreferencesPage(wxWindow* parent, const AppSettings& settings,
                                             CThemePreference& record)
    : LegendPreferencesPage(parent, 181), rules(settings, record) {}

void CThemePreferencesPage::CreateControls() {
    // The state comes first because the swatches take their colours from it as they are built. The
    // controls are then made, filled and finally bound, so the change handlers see only edits made
    // after the page is filled.
    state = rules.Open();
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* initial = CreateInitialDisplay();
    wxWindow* box = initial->GetStaticBox();
    auto* grid = new wxFlexGridSizer(2, 4, 8);
    AddRow(box, grid, "Color Ramp:", ramps);
    noData = new CColorStatic(box, IdNoDataColour, state.noDataColour);
    AddRow(box, grid, "No Data Color:", noData);
    units = new wxChoice(box, IdUnits);
    AddRow(box, grid, "Units:", units);
    decimals = NumberList(box, IdDecimals, 0, 9);
    AddRow(box, grid, "Decimals:", decimals);
    auto* classRow = new wxBoxSizer(wxHORIZONTAL);
    classes = DigitsEdit(box, IdClasses);
    // The limits 2 and 100 match the range the rules clamp to on opening and the one used when the
    // text is read back.
    classSpin = Spin(box, IdClassSpin, classes, 2, 100);
    classRow->Add(classes);
    classRow->Add(classSpin, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(new wxStaticText(box, wxID_ANY, "Number of Classes:"), 0, wxALIGN_CENTER_VERTICAL);
    // This row is written out because AddRow takes a single window, while the edit and its arrows
    // are held in a sizer.
    grid->Add(classRow);
    initial->Add(grid, 0, wxLEFT | wxBOTTOM, 20);
    sizer->Add(initial, 0, wxEXPAND | wxALL, 6);

    auto* contours = new wxStaticBoxSizer(wxVERTICAL, this, "New Contours");
    wxWindow* cbox = contours->GetStaticBox();
    auto* cgrid = new wxFlexGridSizer(2, 4, 8);
    contourColour = new CColorStatic(cbox, IdContourColour, state.contourColour);
    AddRow(cbox, cgrid, "Color:", contourColour);
    styles = StyleList(cbox, IdStyle);
    AddRow(cbox, cgrid, "Style:", styles);
    widths = WidthList(cbox, IdWidth);
    AddRow(cbox, cgrid, "Width:", widths);
    contours->Add(cgrid, 0, wxALL, 4);
    sizer->Add(contours, 0, wxEXPAND | wxALL, 6);
    SetSizer(sizer);

    styles->SetSelection(state.contourStyle);
    // Position 0 is width 1, so a width of 3 selects position 2; ReadControls adds the 1 again.
    widths->SetSelection(state.contourWidth - 1);
    ShowInitialDisplay();

    noData->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent&) { PickNoDataColour(); });
    contourColour->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent&) { PickContourColour(); });
    for (wxChoice* list : {legends, units, decimals, styles, widths})
        list->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { MarkModified(); });
    ramps->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { MarkModified(); });
    classSpin->Bind(wxEVT_SPIN, [this](wxSpinEvent& event) {
        MarkModified();
        // The handler bound last is called first, and Skip passes the event on to those bound to
        // the arrows before it.
        event.Skip();
    });
    classes->Bind(wxEVT_TEXT, [this](wxCommandEvent& event) {
        MarkModified();
        event.Skip();
    });
}

void CThemePreferencesPage::Enable() {
    // The radio buttons are set from the state and not the other way round, so a change made
    // through SetUsePredefined in code shows as well.
    usePredefined->SetValue(state.usePredefined == 1);
    useRamp->SetValue(state.usePredefined != 1);
    const bool legend = CThemePreferencesRules::LegendEnabled(state);
    const bool ramp = CThemePreferencesRules::RampControlsEnabled(state);
    legends->Enable(legend);
    // Only the controls of the unused choice are switched off. The contour controls are not in
    // this list and stay usable in both cases.
    for (wxWindow* control :
         std::initializer_list<wxWindow*>{ramps, noData, units, decimals, classes, classSpin})
        control->Enable(ramp);
}

void CThemePreferencesPage::PickNoDataColour() {
    if (PickInto(noData))
        MarkModified();
}

void CThemePreferencesPage::PickContourColour() {
    if (PickInto(contourColour))
        MarkModified();
}

void CThemePreferencesPage::ReadControls() {
    // An empty legend list gives -1, which is stored as an empty name. The predefined switch is
    // not read here, since SetUsePredefined keeps it current in the state.
    state.legendSelection = legends->GetCount() > 0 ? legends->GetSelection() : -1;
    state.rampSelection = ramps->GetSelection();
    state.noDataColour = noData->GetColor();
    state.unitsSelection = units->GetSelection();
    state.decimals = decimals->GetSelection();
    // The previous count is handed over with the limits, so there is a value to fall back on.
    state.classCount = WholeNumberIn(classes, 2, 100, state.classCount);
    state.contourColour = contourColour->GetColor();
    state.contourStyle = styles->GetSelection();
    state.contourWidth = widths->GetSelection() + 1;
}

bool CThemePreferencesPage::TransferDataFromWindow() {
    // A page that was never shown has no controls to read and nothing to save; true reports
    // success and leaves the record as it is.
    if (!IsCreated())
        return true;
    ReadControls();
    rules.Apply(state);
    return true;
}

// Vector page ----------------------------------------------------------------------------------

CVectorPreferencesPage::CVectorPreferencesPage(wxWindow* parent, CVectorPreferences& vectorPrefs)
    : LazyPreferencesPage(parent, 182), prefs(vectorPrefs) {}

void CVectorPreferencesPage::CreateControls() {
    const VectorPageState state = OpenVectorPage(prefs);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    const char* groups[3] = {"Points", "Lines", "Polygons"};
    const int swatchIds[3] = {IdPointColour, IdLineColour, IdPolygonColour};
    const uint32_t colours[3] = {state.pointColour, state.lineColour, state.polygonColour};
    const int styleIds[3] = {IdPointShape, IdStyle, IdPolygonStyle};
    const int widthIds[3] = {IdPointWidth, IdWidth, IdPolygonWidth};
    const int styleValues[3] = {state.pointShape, state.lineStyle, state.polygonStyle};
    const int widthValues[3] = {state.pointWidth, state.lineWidth, state.polygonWidth};
    // The arrays above are parallel: index 0 is points, 1 lines and 2 polygons, and each pass
    // builds one group from the entries at g.
    for (int g = 0; g < 3; ++g) {
        auto* group = new wxStaticBoxSizer(wxVERTICAL, this, groups[g]);
        wxWindow* box = group->GetStaticBox();
        auto* grid = new wxFlexGridSizer(2, 4, 8);
        wxChoice* style = nullptr;
        // Points offer shapes, while the other two groups offer dash styles.
        if (g == 0) {
            style = new wxChoice(box, IdPointShape);
            for (const char* name : PointShapeNames)
                style->Append(name);
        } else {
            style = StyleList(box, styleIds[g]);
        }
        AddRow(box, grid, g == 0 ? "Shape:" : "Style:", style);
        swatches[g] = new CColorStatic(box, swatchIds[g], colours[g]);
        AddRow(box, grid, "Color:", swatches[g]);
        wxChoice* width = WidthList(box, widthIds[g]);
        AddRow(box, grid, "Width:", width);
        group->Add(grid, 0, wxALL, 4);
        sizer->Add(group, 0, wxEXPAND | wxALL, 6);
        style->SetSelection(styleValues[g]);
        width->SetSelection(widthValues[g]);
        // Each group takes two places, style then width: lines (g = 1) use 2 and 3.
        // TransferDataFromWindow reads the lists by these fixed positions, so the two must change
        // together.
        lists[g * 2] = style;
        lists[g * 2 + 1] = width;
        // g is captured by value, so each swatch keeps its own group number after the loop has
        // moved on.
        swatches[g]->Bind(wxEVT_LEFT_DOWN, [this, g](wxMouseEvent&) { PickColour(g); });
    }
    SetSizer(sizer);
    // Bound after the selections are made, for all six lists at once.
    for (wxChoice* list : lists)
        list->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { MarkModified(); });
}

wxChoice* CVectorPreferencesPage::List(int id) const {
    // Gives nullptr for an id that none of the lists has; places not yet filled are passed over.
    for (wxChoice* list : lists)
        if (list && list->GetId() == id)
            return list;
    return nullptr;
}

void CVectorPreferencesPage::PickColour(int which) {
    // The swatches exist only once the page is created, so that comes first. A group number
    // outside 0 to 2 picks nothing.
    EnsureCreated();
    if (which >= 0 && which < 3 && PickInto(swatches[which]))
        MarkModified();
}

bool CVectorPreferencesPage::TransferDataFromWindow() {
    if (!IsCreated())
        return true;
    // This page keeps no state between calls: a fresh one is filled from the controls and written
    // straight to the record. Widths are list positions here, and ApplyVectorPage turns them into
    // widths.
    VectorPageState state;
    state.pointShape = lists[0]->GetSelection();
    state.pointWidth = lists[1]->GetSelection();
    state.lineStyle = lists[2]->GetSelection();
    state.lineWidth = lists[3]->GetSelection();
    state.polygonStyle = lists[4]->GetSelection();
    state.polygonWidth = lists[5]->GetSelection();
    state.pointColour = swatches[0]->GetColor();
    state.lineColour = swatches[1]->GetColor();
    state.polygonColour = swatches[2]->GetColor();
    ApplyVectorPage(state, prefs);
    return true;
}

// Factory --------------------------------------------------------------------------------------

// Wind-vector pages -----------------------------------------------------------------------------

CWindVectorThemePreferencesPage::CWindVectorThemePreferencesPage(wxWindow* parent,
                                                                 const AppSettings& settings,
                                                                 CWindVectorPreferences& record)
    : LegendPreferencesPage(parent, 277), rules(settings, record) {}

void CWindVectorThemePreferencesPage::CreateControls() {
    state = rules.Open();
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* initial = CreateInitialDisplay();
    wxWindow* box = initial->GetStaticBox();
    units = new wxChoice(box, IdUnits);
    classes = DigitsEdit(box, IdClasses);
    classSpin = Spin(box, IdClassSpin, classes, 2, 100);
    widths = WidthList(box, IdWidth);
    // A second wxRB_GROUP starts a new group, so choosing Manual or Auto does not clear the
    // legend-or-ramp pair made earlier in the same box.
    manualRadio = new wxRadioButton(box, 1031, "Manual", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    autoRadio = new wxRadioButton(box, 1227, "Auto");
    skip = DigitsEdit(box, 1221);
    skipSpin = Spin(box, 1222, skip, 0, 200);
    target = DigitsEdit(box, 1225);
    targetSpin = Spin(box, 1226, target, 10, 200);
    label = new wxCheckBox(box, 1040, "Output Speed");
    // Font sizes 4 to 12 match the position that the rules store as size - 4.
    fonts = NumberList(box, 1218, 4, 12);
    decimals = NumberList(box, IdDecimals, 0, 9);

    // Joins an edit and its arrows in one sizer, so that together they take a single grid cell.
    const auto pair = [](wxWindow* edit, wxWindow* spin) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(edit);
        row->Add(spin, 0, wxALIGN_CENTER_VERTICAL);
        return row;
    };
    auto* grid = new wxFlexGridSizer(2, 4, 8);
    AddRow(box, grid, "Color Ramp:", ramps);
    AddRow(box, grid, "Units:", units);
    grid->Add(new wxStaticText(box, wxID_ANY, "Number of Classes:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(pair(classes, classSpin));
    AddRow(box, grid, "Decimal Places:", decimals);
    initial->Add(grid, 0, wxLEFT | wxBOTTOM, 20);
    auto* display = new wxFlexGridSizer(2, 4, 8);
    AddRow(box, display, "Line Width:", widths);
    // The two radio buttons fill both cells of one row.
    display->Add(manualRadio);
    display->Add(autoRadio);
    display->Add(new wxStaticText(box, wxID_ANY, "Rows/Cols to Skip:"), 0, wxALIGN_CENTER_VERTICAL);
    display->Add(pair(skip, skipSpin));
    display->Add(new wxStaticText(box, wxID_ANY, "Target Size (Pixels):"), 0, wxALIGN_CENTER_VERTICAL);
    display->Add(pair(target, targetSpin));
    display->Add(label);
    // The check box has no partner, so an empty cell completes its row; otherwise the font label
    // would land in the second column and shift everything after it.
    display->AddSpacer(1);
    AddRow(box, display, "Font Point Size:", fonts);
    initial->Add(display, 0, wxLEFT | wxBOTTOM, 20);
    sizer->Add(initial, 0, wxEXPAND | wxALL, 6);
    SetSizer(sizer);

    widths->SetSelection(state.lineWidthIndex);
    fonts->SetSelection(state.fontIndex);
    label->SetValue(state.labelFlag != 0);
    // The two number edits are filled without an event, as in ShowLegendChoice, and each needs its
    // arrows synchronised afterwards.
    skip->ChangeValue(wxString::Format("%d", state.skip));
    SyncArrows(skipSpin);
    target->ChangeValue(wxString::Format("%d", state.targetSize));
    SyncArrows(targetSpin);
    autoRadio->SetValue(state.autoDensity == 1);
    manualRadio->SetValue(state.autoDensity != 1);
    // Set once for the life of the page, as the flag depends only on the record's kind. Enable()
    // leaves these six controls alone, so switching between legend and ramp does not turn them on
    // again.
    for (wxWindow* density :
         std::initializer_list<wxWindow*>{skip, skipSpin, manualRadio, autoRadio, target, targetSpin})
        density->Enable(state.densityEnabled);
    ShowInitialDisplay();

    for (wxChoice* list : {legends, units, decimals, widths, fonts})
        list->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { MarkModified(); });
    ramps->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { MarkModified(); });
    for (wxRadioButton* radio : {manualRadio, autoRadio})
        radio->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { MarkModified(); });
    label->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { MarkModified(); });
    // Typing and stepping both count as edits. Each handler skips its event so that handlers bound
    // earlier to the same control still run.
    const auto spinTo = [this](wxSpinButton* spin, wxTextCtrl* edit) {
        spin->Bind(wxEVT_SPIN, [this](wxSpinEvent& event) {
            MarkModified();
            event.Skip();
        });
        edit->Bind(wxEVT_TEXT, [this](wxCommandEvent& event) {
            MarkModified();
            event.Skip();
        });
    };
    spinTo(classSpin, classes);
    spinTo(skipSpin, skip);
    spinTo(targetSpin, target);
}

void CWindVectorThemePreferencesPage::Enable() {
    usePredefined->SetValue(state.usePredefined == 1);
    useRamp->SetValue(state.usePredefined != 1);
    const bool legend = state.usePredefined == 1;
    legends->Enable(legend);
    // Line width, font, label and density controls are missing here on purpose of the layout: they
    // apply with a predefined legend as well as with a ramp.
    for (wxWindow* control : std::initializer_list<wxWindow*>{ramps, decimals, units, classes, classSpin})
        control->Enable(!legend);
}

bool CWindVectorThemePreferencesPage::TransferDataFromWindow() {
    if (!IsCreated())
        return true;
    state.legendSelection = legends->GetCount() > 0 ? legends->GetSelection() : -1;
    state.rampSelection = ramps->GetSelection();
    // A list with nothing chosen reports -1; the maximum stores position 0 in that case, and the
    // same goes for the lists below.
    state.unitsSelection = std::max(units->GetSelection(), 0);
    state.decimals = std::max(decimals->GetSelection(), 0);
    long value = 0;
    state.classCount = WholeNumberIn(classes, 2, 100, state.classCount);
    state.lineWidthIndex = std::max(widths->GetSelection(), 0);
    state.fontIndex = std::max(fonts->GetSelection(), 0);
    state.labelFlag = label->GetValue() ? 1 : 0;
    state.autoDensity = autoRadio->GetValue() ? 1 : 0;
    // Text that is not a number, such as an empty edit, keeps the value the page had. A number is
    // held to the range, so 500 becomes 200 here, and a target size of 5 becomes 10 below.
    state.skip = skip->GetValue().ToLong(&value) ? std::clamp(static_cast<int>(value), 0, 200) : state.skip;
    state.targetSize =
        target->GetValue().ToLong(&value) ? std::clamp(static_cast<int>(value), 10, 200) : state.targetSize;
    rules.Apply(state);
    return true;
}

// Each page edits its record inside the settings by reference, so the settings must outlive the
// book. The new page is a child of the book, which destroys it. nullptr means that no page is made
// here, as for the application page.
wxWindow* MakePreferencesPage(wxWindow* book, const PreferencesPageInfo& page, AppSettings& settings) {
    switch (page.Kind) {
    case PreferencesPageKind::Theme:
        // The record number is used directly as an array index, so one outside the layer types is
        // refused before the access.
        if (page.Record < 0 || page.Record > 50)
            return nullptr;
        return new CThemePreferencesPage(book, settings, settings.ThemePrefs[page.Record]);
    case PreferencesPageKind::Vector:
        return new CVectorPreferencesPage(book, settings.VectorPrefs);
    case PreferencesPageKind::WindVector:
        if (page.Record < 0 || page.Record >= WindVectorKindCount)
            return nullptr;
        return new CWindVectorThemePreferencesPage(book, settings, settings.WindVectorPrefs[page.Record]);
    default:
        return nullptr;
    }
}

void InstallPreferencesPages() {
    // The sheet gets its pages through this registered function, so this has to run before a sheet
    // is expected to show them.
    SetPreferencesPageFactory(MakePreferencesPage);
}
