/*
 * Implements the burn-period grid and two pages that tie their controls to rules objects. On both
 * pages MakeControls creates the windows, and Build wires the events, attaches the page to its
 * rules and loads the run. The rules hold the values: user events are passed to them, and
 * ExchangeOut redraws the controls from them. Flags named filling and showing mark the times when
 * the code itself writes to controls, so that handlers do not take this for an edit. The
 * destructors detach the rules before the windows go.
 */
#include "Quenlor6/runsetup/ui/VantrelPages.h"

#include "Quenlor6/common/ui/NumSpinCtrl.h"
#include "Quenlor6/weather/WxGridRules.h"
#include "platform/core/CFormat.h"
#include "platform/wx/GridButtonCells.h"

#include <algorithm>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/control.h>
#include <wx/datectrl.h>
#include <wx/dateevt.h>
#include <wx/dcclient.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/timectrl.h>

namespace {

// Both ends are included, so HourList(0, 23) and HourList(1, 24) each give 24 entries.
wxArrayString HourList(int first, int last) {
    wxArrayString hours;
    for (int hour = first; hour <= last; ++hour)
        hours.Add(wxString::Format("%d", hour));
    return hours;
}

} // namespace

// ---- BpCUG

BpCUG::BpCUG(wxWindow* parent, int id) : wxGrid(parent, id, wxDefaultPosition, wxSize(440, 170)) {
    // The grid starts without rows; ShowRows adds them to match the rules.
    CreateGrid(0, 4, wxGridSelectCells);
    SetCornerLabelValue("BP#");
    const char* headings[4] = {"Month", "Day", "Start Hour", "End Hour"};
    for (int col = 0; col < 4; ++col)
        SetColLabelValue(col, headings[col]);
    // Typed hours are kept as typed, like any other cell.
    auto* startAttr = new wxGridCellAttr;
    // The true lets the user type text that is not in the list. Starts offer 0 to 23 and ends 1 to
    // 24, so a period can run to the end of the day as hour 24.
    startAttr->SetEditor(new wxGridCellChoiceEditor(HourList(0, 23), true));
    // The grid takes over the attribute, and the attribute its editor, so neither is deleted here.
    SetColAttr(BpColStart, startAttr);
    auto* endAttr = new wxGridCellAttr;
    endAttr->SetEditor(new wxGridCellChoiceEditor(HourList(1, 24), true));
    SetColAttr(BpColEnd, endAttr);
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    GetGridWindow()->SetBackgroundColour(face);
    SetBackgroundColour(face);
    SetFontHeight(platform::MeasureGridTextHeight(this));

    Bind(wxEVT_GRID_TABBING, &BpCUG::OnTabbing, this);
    // Every row takes the height the user drags one to, and the font follows it.
    Bind(wxEVT_GRID_ROW_SIZE, [this](wxGridSizeEvent& event) {
        // Rows are the text height plus 4, so this turns a dragged height back into a font height:
        // a row dragged to 24 gives 20. The lower bound of 1 keeps a row of 4 or less from giving
        // zero or a negative height.
        SetFontHeight(std::max(1, GetRowSize(event.GetRowOrCol()) - 4));
        ForceRefresh();
        event.Skip();
    });
    Bind(wxEVT_GRID_CELL_CHANGED, [this](wxGridEvent& event) {
        // The last argument is true for every edit in an hour column, even when the hour was typed
        // and not picked. Month and day edits pass false.
        if (!showing && onCellEdited)
            onCellEdited(event.GetRow(), event.GetCol(),
                         GetCellValue(event.GetRow(), event.GetCol()).utf8_string(),
                         event.GetCol() >= BpColStart);
        event.Skip();
    });
    Bind(wxEVT_GRID_SELECT_CELL, [this](wxGridEvent& event) {
        // Moving the cursor in ShowRows raises this event as well. Without the test, a redraw
        // would be reported as the user choosing a row.
        if (!showing && onCurrentRow)
            onCurrentRow(event.GetRow());
        event.Skip();
    });
}

void BpCUG::SetFontHeight(int height) {
    // The clamped height is kept because ReadLayout reports it when the layout is saved.
    fontHeight = std::max(1, height);
    platform::SetGridFontHeight(this, fontHeight);
}

void BpCUG::SetInitialWidths() {
    int width = GetClientSize().GetWidth();
    // A client width under 100 is taken as not laid out yet, and the width given in the
    // constructor is used instead: 440 / 5 - 5 makes each column 83 wide.
    if (width < 100)
        width = 440;
    // The floor of 20 matters for narrow grids: a width of 100 would otherwise give only 15.
    const int each = std::max(20, width / 5 - 5);
    SetRowLabelSize(each);
    for (int col = 0; col < 4; ++col)
        SetColSize(col, each);
}

// Applies just what the layout holds. A font height of zero or less leaves the font alone, and a
// short width list leaves the remaining columns as they are.
void BpCUG::ApplyLayout(const BpGridLayout& layout) {
    if (layout.fontHeight > 0)
        SetFontHeight(layout.fontHeight);
    if (!layout.widths.empty())
        SetRowLabelSize(layout.widths[0]);
    // Entry 0 is the side heading, so column 0 takes entry 1 and column 3 takes entry 4.
    // ReadLayout writes the same order, and the two must stay in step.
    for (int col = 0; col < 4 && static_cast<size_t>(col) + 1 < layout.widths.size(); ++col)
        SetColSize(col, layout.widths[static_cast<size_t>(col) + 1]);
    ForceRefresh();
}

void BpCUG::ReadLayout(BpGridLayout& layout) const {
    // The assignment drops old entries, so the list ends with five widths however often the same
    // layout is filled.
    layout.widths = {GetRowLabelSize()};
    for (int col = 0; col < 4; ++col)
        layout.widths.push_back(GetColSize(col));
    layout.fontHeight = fontHeight;
}

void BpCUG::ShowRows(const std::vector<BpRow>& rows, int currentRow) {
    showing = true;
    BeginBatch();
    const int want = static_cast<int>(rows.size());
    const int now = GetNumberRows();
    // Rows are added or removed only at the end, and the kept ones are overwritten below. With 5
    // rows shown and 3 wanted, DeleteRows(3, 2) takes off the last two.
    if (now < want)
        AppendRows(want - now);
    else if (now > want)
        DeleteRows(want, now - want);
    for (int row = 0; row < want; ++row) {
        SetRowLabelValue(row, wxString::Format("%d", row + 1));
        for (int col = 0; col < 4; ++col)
            SetCellValue(row, col,
                         wxString::FromUTF8(rows[static_cast<size_t>(row)][static_cast<size_t>(col)]));
    }
    EndBatch();
    // Runs after the rows are in place, so the row exists when the cursor moves to it. The cursor
    // column is -1 while the grid has no cursor, hence the floor of 0.
    if (currentRow >= 0 && currentRow < want && GetGridCursorRow() != currentRow)
        SetGridCursor(currentRow, std::max(0, GetGridCursorCol()));
    showing = false;
}

// Tab order comes from the weather grid rules. With no rows there is no target cell, so the event
// is skipped and the grid handles the key itself; otherwise it is not skipped, which stops the
// grid from making its own move as well.
void BpCUG::OnTabbing(wxGridEvent& event) {
    if (GetNumberRows() == 0) {
        event.Skip();
        return;
    }
    const auto [row, col] = WxCUGRules::TabTarget(GetGridCursorRow(), GetGridCursorCol(), GetNumberRows(),
                                                  GetNumberCols(), event.ShiftDown());
    SetGridCursor(row, col);
    MakeCellVisible(row, col);
}

// ---- Weather Stream and Burn Periods

CVantrelWxBpPage::CVantrelWxBpPage(wxWindow* parent, RunSheetFrame* owner, VantrelWxBpPageRules& pageRules)
    : RulesPage(parent, owner, pageRules) {
    // The sheet takes its size before this page is built.
    SetMinSize(wxSize(620, 460));
}

// The rules must outlive the page, since they are told here that the window is gone. The children
// are destroyed now, while this object is still whole, because their handlers capture it; the base
// destructor would do so only after this class's part had ended.
CVantrelWxBpPage::~CVantrelWxBpPage() {
    rules.AttachWindow(nullptr);
    DestroyChildren();
}

void CVantrelWxBpPage::MakeControls() {
    auto* top = new wxBoxSizer(wxVERTICAL);

    auto* streamRow = new wxBoxSizer(wxHORIZONTAL);
    wxsButton = new MenuButton(this, 1476, "WXS File",
                               {{CmdOpenWxs, "&Open WXS File..."},
                                {CmdCreateWxs, "&Create WXS File..."},
                                {CmdEditWxs, "&Edit WXS File"}});
    streamPath = PathEdit(this, 1049, 300);
    streamRow->Add(wxsButton, 0, wxRIGHT, 6);
    streamRow->Add(streamPath, 1, wxALIGN_CENTER_VERTICAL);
    top->Add(streamRow, 0, wxEXPAND | wxALL, 6);

    auto* conditioning = new wxStaticBoxSizer(wxHORIZONTAL, this, "Fuel Moisture Conditioning Start");
    wxWindow* cb = conditioning->GetStaticBox();
    datePicker = new wxDatePickerCtrl(cb, 1038, wxDefaultDateTime, wxDefaultPosition, wxDefaultSize,
                                      wxDP_DROPDOWN | wxDP_SHOWCENTURY);
    timePicker = new wxTimePickerCtrl(cb, 1425);
    CarryTimeFields(timePicker);
    conditioning->Add(datePicker, 0, wxALL, 3);
    conditioning->Add(timePicker, 0, wxALL, 3);
    top->Add(conditioning, 0, wxEXPAND | wxLEFT | wxRIGHT, 6);

    auto* periods = new wxStaticBoxSizer(wxVERTICAL, this, "Burn Periods");
    wxWindow* pb = periods->GetStaticBox();
    grid = new BpCUG(pb, 1378);
    periods->Add(grid, 1, wxEXPAND | wxALL, 3);
    addButton = new wxButton(pb, 1373, "Add Burn Period");
    deleteButton = new wxButton(pb, 1374, "Delete Burn Period");
    periods->Add(SideBySide(addButton, deleteButton, 8), 0, wxALL, 3);
    rangeText = new wxStaticText(pb, 1495, BpNoStreamText);
    periods->Add(rangeText, 0, wxEXPAND | wxALL, 3);
    top->Add(periods, 1, wxEXPAND | wxALL, 6);
    SetSizer(top);
}

void CVantrelWxBpPage::Build() {
    filling = true;

    // Opening is possible at any time, while edit and create follow the rules' flags. Any other id
    // is disabled.
    wxsButton->isEnabled = [this](int id) {
        return id == CmdOpenWxs || (id == CmdEditWxs && rules.enabling.editWxs) ||
               (id == CmdCreateWxs && rules.enabling.createWxs);
    };
    OnMenu([this](int id) {
        // Closing the editor saves its text, which reaches the rules through onCellEdited before
        // the command runs. Otherwise a half-typed hour would be missing from what the command
        // works on.
        grid->DisableCellEditControl();
        rules.OnCommand(id);
    });
    auto pickerChanged = [this] {
        // Changes made while the page loads or redraws are not edits by the user and must not mark
        // the page as edited.
        if (filling)
            return;
        rules.OnConditioningChange();
        PageEdited();
    };
    datePicker->Bind(wxEVT_DATE_CHANGED, [pickerChanged](wxDateEvent&) { pickerChanged(); });
    timePicker->Bind(wxEVT_TIME_CHANGED, [pickerChanged](wxDateEvent&) { pickerChanged(); });
    OnClick(addButton, [this] {
        grid->DisableCellEditControl();
        rules.OnAddBurnPeriod();
    });
    OnClick(deleteButton, [this] {
        // The open edit has to land while its row number still means the same row, that is, before
        // the deletion changes the list.
        grid->DisableCellEditControl();
        rules.OnDeleteBurnPeriod();
    });
    grid->onCellEdited = [this](int row, int col, const std::string& text, bool fromList) {
        rules.OnCellEdited(row, col, text, fromList);
        PageEdited();
    };
    // Keeps the rules' current row equal to the grid's, so that ExchangeOut hands the same row
    // back to ShowRows.
    grid->onCurrentRow = [this](int row) { rules.currentRow = row; };

    rules.AttachWindow(this);
    // The default widths go in first, so that a saved layout applied after the load can replace
    // them.
    grid->SetInitialWidths();
    rules.LoadFromRun();
    // The layout the last sheet left.
    if (GetBpGridLayout().saved)
        grid->ApplyLayout(GetBpGridLayout());
    filling = false;
}

bool CVantrelWxBpPage::ExchangeIn() {
    // Cell edits go to the rules as they finish and the pickers are read through ReadPickers, so
    // closing an open edit is all that is left to do. It never refuses.
    if (grid && grid->IsCellEditControlEnabled())
        grid->DisableCellEditControl();
    return true;
}

void CVantrelWxBpPage::ExchangeOut() {
    if (!grid)
        return;
    const Filling fill(*this);
    ShowShortenedPath(streamPath, rules.weatherStreamFile);
    const auto& e = rules.enabling;
    // The limits are set before the date is written below, so the new date meets the new range and
    // not the previous one. If either end is invalid, the range stays as it was.
    if (e.rangeLimited) {
        wxDateTime first = ToWxDateTime(e.rangeFirst), last = ToWxDateTime(e.rangeLast);
        // Limits are cut to midnight, so a range that starts at 13:00 still lets its first day be
        // picked.
        if (first.IsValid() && last.IsValid())
            datePicker->SetRange(first.ResetTime(), last.ResetTime());
    } else {
        // Invalid dates mean no limits, which clears a range set by an earlier redraw.
        datePicker->SetRange(wxDefaultDateTime, wxDefaultDateTime);
    }
    WriteDateAndTime(rules.conditioningStart, datePicker, timePicker);
    addButton->Enable(e.burnControls);
    deleteButton->Enable(e.burnControls);
    timePicker->Enable(e.burnControls);
    // The date has a flag of its own, so it can be enabled or disabled apart from the time and the
    // burn period buttons.
    datePicker->Enable(e.datePicker);
    rangeText->SetLabel(wxString::FromUTF8(rules.rangeText));
    grid->ShowRows(rules.rows, rules.currentRow);
}

platform::OleDateTime CVantrelWxBpPage::ReadPickers() {
    return ReadDateAndTime(datePicker, timePicker);
}

void CVantrelWxBpPage::ReadGridLayout(BpGridLayout& layout) {
    // Call this only once MakeControls has created the grid.
    grid->ReadLayout(layout);
}

// ---- Model Settings

CVantrelPage::CVantrelPage(wxWindow* parent, RunSheetFrame* owner, VantrelPageRules& pageRules)
    : RulesPage(parent, owner, pageRules) {
    SetMinSize(wxSize(620, 540));
}

CVantrelPage::~CVantrelPage() {
    // Detached first, so the rules cannot call a page that is being taken apart. The spinner goes
    // next, while the edit and arrows it works with still exist, and the windows last.
    rules.AttachWindow(nullptr);
    spotSpinner.reset();
    DestroyChildren();
}

void CVantrelPage::MakeControls() {
    auto* top = new wxBoxSizer(wxVERTICAL);

    auto* files = new wxStaticBoxSizer(wxVERTICAL, this, "Files");
    wxWindow* fb = files->GetStaticBox();
    // Three columns: button, path and an optional extra. Rows without an extra need a spacer in
    // the third cell, or the next row's button would slide into it.
    auto* fileGrid = new wxFlexGridSizer(3, 4, 6);
    fileGrid->AddGrowableCol(1);
    MakeIgnitionRow(fb, "Ignitions File");
    MakeBarrierRow(fb, 1481);
    rosButton = new MenuButton(fb, 1482, "ROS Adjust File",
                               {{CmdOpenRosAdjust, "&Open ROS Adjust File..."},
                                {CmdEditRosAdjust, "&Edit ROS Adjust File"},
                                {CmdClearRosAdjust, "&Clear ROS Adjust File"}});
    rosPath = PathEdit(fb, 1252, 300);
    fileGrid->Add(ignitionButton);
    fileGrid->Add(ignitionPath, 1, wxEXPAND | wxALIGN_CENTER_VERTICAL);
    fileGrid->AddSpacer(1);
    fileGrid->Add(barrierButton);
    fileGrid->Add(barrierPath, 1, wxEXPAND | wxALIGN_CENTER_VERTICAL);
    fileGrid->Add(fillBarriers, 0, wxALIGN_CENTER_VERTICAL);
    fileGrid->Add(rosButton);
    fileGrid->Add(rosPath, 1, wxEXPAND | wxALIGN_CENTER_VERTICAL);
    fileGrid->AddSpacer(1);
    files->Add(fileGrid, 0, wxEXPAND | wxALL, 3);
    top->Add(files, 0, wxEXPAND | wxALL, 6);

    // Two settings a row, so the page fits a small screen.
    auto* settings = new wxStaticBoxSizer(wxVERTICAL, this, "Settings");
    wxWindow* sb = settings->GetStaticBox();
    // Four columns hold two pairs of label and control. The acceleration box carries its own text,
    // so a spacer stands in its label cell beside the crown fire method.
    auto* grid = new wxFlexGridSizer(4, 3, 12);
    auto row = [&](const char* text, wxSizer* control) { LabelledRow(sb, grid, text, control); };
    perimeterResolution = std::make_unique<SpinEdit>(sb, 1368, 1369);
    distanceResolution = std::make_unique<SpinEdit>(sb, 1234, 1235);
    timeStep = std::make_unique<SpinEdit>(sb, 1236, 1237);
    wxBoxSizer* spotSizer = NumSpinRow(sb, 1238, 1239, spotProbability, spotSpinner);
    spotDelay = std::make_unique<SpinEdit>(sb, 1240, 1241);
    spotDistance = std::make_unique<SpinEdit>(sb, 1244, 1245);
    spotGrid = std::make_unique<SpinEdit>(sb, 1248, 1249);
    foliarMoisture = std::make_unique<SpinEdit>(sb, 1071, 1074);
    wxArrayString methods;
    // The position in this list is the value stored in rules.crownFireMethod, 0 for the first and
    // 1 for the second, so the order must not change.
    methods.Add("Finney(2004)");
    methods.Add("Scott/Reinhardt(2001)");
    crownMethod = new wxChoice(sb, 1380, wxDefaultPosition, wxDefaultSize, methods);
    auto* crownSizer = new wxBoxSizer(wxHORIZONTAL);
    crownSizer->Add(crownMethod);
    acceleration = new wxCheckBox(sb, 1364, "Use Acceleration");
    auto* accelerationSizer = new wxBoxSizer(wxHORIZONTAL);
    accelerationSizer->Add(acceleration);
    row("Perimeter Resolution (m):", perimeterResolution->sizer);
    row("Distance Resolution (m):", distanceResolution->sizer);
    row("Time Step (min):", timeStep->sizer);
    row("Ember Spot Probability:", spotSizer);
    row("Spot Delay (min):", spotDelay->sizer);
    row("Minimum Spot Distance (m):", spotDistance->sizer);
    row("Background Spotting Grid Resolution:", spotGrid->sizer);
    row("Foliar Moisture Content (%):", foliarMoisture->sizer);
    row("Crown Fire Calculation Method:", crownSizer);
    grid->AddSpacer(1);
    grid->Add(accelerationSizer);
    settings->Add(grid, 0, wxALL, 3);
    top->Add(settings, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
    SetSizer(top);
}

void CVantrelPage::Build() {
    filling = true;

    SetUpSpotProbability(*spotSpinner, spotProbability, 0.001);

    EnableOverlayMenus(rules.enabling);
    rosButton->isEnabled = [this](int id) {
        return id == CmdOpenRosAdjust || (id == CmdEditRosAdjust && rules.enabling.editRosAdjust) ||
               (id == CmdClearRosAdjust && rules.enabling.clearRosAdjust);
    };
    OnMenu([this](int id) { rules.OnCommand(id); });

    // Typing gives the light mark; stepping a spin the full one (the distance spin only through
    // its edit's text).
    auto light = [this] {
        if (filling)
            return;
        rules.OnLightChange();
        PageEdited();
    };
    auto full = [this] {
        if (filling)
            return;
        rules.OnFullChange();
        PageEdited();
    };
    // The foliar moisture edit is left out on purpose of this list, as its text handler below
    // makes the full mark instead of the light one.
    OnTyped({perimeterResolution->edit, distanceResolution->edit, timeStep->edit, spotProbability,
             spotDelay->edit, spotDistance->edit, spotGrid->edit},
            [this] { rules.OnLightChange(); });
    for (wxCheckBox* box : {fillBarriers, acceleration})
        box->Bind(wxEVT_CHECKBOX, [light](wxCommandEvent&) { light(); });
    // The distance resolution arrows are not in this list. Skipping the event lets the control's
    // other handlers still see the step.
    for (wxSpinButton* spin : {perimeterResolution->spin, timeStep->spin, spotSpinner->GetSpinButton(),
                               spotDelay->spin, spotDistance->spin, spotGrid->spin, foliarMoisture->spin})
        spin->Bind(wxEVT_SPIN, [full](wxSpinEvent& event) {
            full();
            event.Skip();
        });
    // The arrows beside the edit follow its text too.
    foliarMoisture->edit->Bind(wxEVT_TEXT, [full](wxCommandEvent& event) {
        full();
        event.Skip();
    });
    crownMethod->Bind(wxEVT_CHOICE, [this, full](wxCommandEvent&) {
        // Stored before the mark is made, so that OnFullChange already finds the new method in the
        // rules.
        rules.crownFireMethod = crownMethod->GetSelection();
        full();
    });

    rules.AttachWindow(this);
    rules.LoadFromRun();
    filling = false;
}

// Built afresh on each call, because the limits are copied from rules.ranges and would go stale if
// kept. The value pointers lead straight into the rules, so reading a field writes there.
// ExchangeIn splits the list after the third entry, so a field moved or added before that point
// changes when the spot probability is read.
std::vector<SpinField> CVantrelPage::SpinFields() {
    const VantrelSpinRanges& r = rules.ranges;
    // Only the spot delay is whole to the engine.
    return {
        {perimeterResolution.get(), nullptr, r.resolutionMin, r.resolutionMax, &rules.perimeterResolution},
        {distanceResolution.get(), nullptr, r.resolutionMin, r.resolutionMax, &rules.distanceResolution},
        {timeStep.get(), nullptr, r.timeStepMin, r.timeStepMax, &rules.timeStep},
        {spotDelay.get(), &rules.spotDelay, r.spotDelayMin, r.spotDelayMax},
        {spotDistance.get(), nullptr, r.spotDistanceMin, r.spotDistanceMax, &rules.minimumSpotDistance},
        {spotGrid.get(), nullptr, r.spotGridMin, r.spotGridMax, &rules.spotGridResolution},
        {foliarMoisture.get(), nullptr, r.foliarMin, r.foliarMax, &rules.foliarMoisture}};
}

bool CVantrelPage::ExchangeIn() {
    if (!crownMethod)
        return true;
    // The spot probability is read in its place on the page, after the time step.
    const std::vector<SpinField> fields = SpinFields();
    const std::span<const SpinField> all(fields);
    // Reads the first three fields, then the probability within 0 to 1, then the other four. The
    // chain stops at the first failure and returns false; the fields after it and the values below
    // are then not read, though earlier fields may already be in the rules.
    if (!ReadInts(all.first(3)) || !ExchangeDouble(spotProbability, rules.spotProbability, 0.0, 1.0) ||
        !ReadInts(all.subspan(3)))
        return false;
    rules.fillBarriers = fillBarriers->GetValue() ? 1 : 0;
    rules.acceleration = acceleration->GetValue() ? 1 : 0;
    const int selection = crownMethod->GetSelection();
    // No selection is kept as -1, which ExchangeOut turns back into an empty choice.
    rules.crownFireMethod = selection == wxNOT_FOUND ? -1 : selection;
    return true;
}

void CVantrelPage::ExchangeOut() {
    if (!crownMethod)
        return;
    // Writing to edits can raise their text events. While filling is up the light and full
    // handlers return at once, so a redraw does not mark the run as changed.
    const Filling fill(*this);
    const std::vector<SpinField> fields = SpinFields();
    // Limits go in before PutInts writes the values, so that these are held against the current
    // ranges.
    SetRanges(fields);
    ShowShortenedPath(ignitionPath, rules.ignitionFile);
    ShowShortenedPath(barrierPath, rules.barrierFile);
    ShowShortenedPath(rosPath, rules.rosAdjustFile);
    PutInts(fields);
    PutSpotProbability(*spotSpinner, rules.spotProbability);
    fillBarriers->SetValue(rules.fillBarriers != 0);
    acceleration->SetValue(rules.acceleration != 0);
    // Only 0 and 1 are entries in the list. Any other value, such as -1 or 2, shows no selection.
    crownMethod->SetSelection(rules.crownFireMethod == 0 || rules.crownFireMethod == 1 ? rules.crownFireMethod
                                                                                       : wxNOT_FOUND);
}
