/*
 * Builds the pages of the fire-effects sheet and their tick grids, and keeps controls and rules in
 * step. MakeControls creates and lays out the controls; Build binds the handlers and ends in
 * StartRules, which fills the rules and calls ExchangeOut. From then on edits write straight into
 * the page's rules, ExchangeIn reads the plain controls again in one go, and ExchangeOut shows the
 * rules. The grids keep no ticks themselves but draw from a model in the rules, so a changed model
 * needs RefreshTicks. Their widths and font height live in a remembered layout for each grid kind.
 */
#include "Quenlor6/runsetup/ui/ZelomPages.h"

#include "Quenlor6/common/EffectsTables.h"
#include "Quenlor6/runsetup/ui/RunSetupWidgets.h"
#include "platform/wx/MenuButton.h"

#include <algorithm>
#include <string>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

namespace {

// The page's rules take its window and fill their lists, which reads the run's files.
template <class Rules> void StartRules(RunSheetPageWindow& page, Rules& rules) {
    // The rules get their window before Create runs, and ExchangeOut comes last so that the page
    // shows what Create filled in.
    rules.AttachWindow(&page);
    wxBusyCursor wait;
    rules.Create();
    page.ExchangeOut();
}

// Brings a list in line with the rules. A selection outside the entries shows as none: with three
// entries, 2 picks the last, while 3 or -1 gives wxNOT_FOUND.
void ShowChoice(wxChoice* list, const std::vector<std::string>& entries, int selection) {
    wxArrayString items;
    for (const std::string& e : entries)
        items.Add(wxString::FromUTF8(e));
    // Set throws away the old items and the selection, so an unchanged list is not refilled. The
    // selection is put back afterwards in either case.
    if (list->GetStrings() != items)
        list->Set(items);
    list->SetSelection(selection >= 0 && selection < static_cast<int>(entries.size()) ? selection
                                                                                      : wxNOT_FOUND);
}

wxStaticText* StaticLabel(wxWindow* parent, const char* text, int id = wxID_ANY) {
    return new wxStaticText(parent, id, text);
}

// A submenu ticking or clearing one column of an output grid.
MenuButton::Item SelectColumn(const char* title, int select, int clear) {
    return MenuButton::Item(0, title, {{select, "&Select All"}, {clear, "&Clear All"}});
}

// The caption and "Select..." menu above an output grid, as one row of the page.
MenuButton* AddSelectRow(wxWindow* page, wxSizer* top, const char* caption, int id,
                         std::vector<MenuButton::Item> items) {
    // The row belongs to the page's sizer, while the label and button are children of the page
    // itself. The button is returned so that the page can keep a pointer to it.
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(StaticLabel(page, caption), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    auto* button = new MenuButton(page, id, "Select...", std::move(items));
    row->Add(button);
    top->Add(row, 0, wxALL, 4);
    return button;
}

// The table behind an output grid: the model's ticks as bool cells.
class TicksTable : public wxGridTableBase {
public:
    // Keeps a reference, not a copy: a tick set in the model by a menu command shows at the next
    // redraw, and the model must outlive any use of the table.
    explicit TicksTable(ZelomOutputGrid& m) : model(m) {}
    int GetNumberRows() override { return model.Rows(); }
    int GetNumberCols() override { return model.Columns(); }
    wxString GetValue(int row, int column) override {
        // Column 0 is the row's title and is not a tick, so it must not reach model.Get here.
        if (column == 0)
            return wxString::FromUTF8(model.RowTitle(row));
        // The text form of a tick is "1" or empty. SetValue takes the same form back and also
        // reads "0" as cleared.
        return model.Get(row, column) ? "1" : "";
    }
    void SetValue(int row, int column, const wxString& value) override {
        model.Set(row, column, !value.empty() && value != "0");
    }
    wxString GetTypeName(int, int column) override {
        return column == 0 ? wxGRID_VALUE_STRING : wxGRID_VALUE_BOOL;
    }
    // Answering yes for the bool type lets the grid's check box renderer ask GetValueAsBool
    // instead of parsing the text.
    bool CanGetValueAs(int, int column, const wxString& type) override {
        return type == (column == 0 ? wxGRID_VALUE_STRING : wxGRID_VALUE_BOOL);
    }
    bool GetValueAsBool(int row, int column) override { return model.Get(row, column); }
    void SetValueAsBool(int row, int column, bool value) override { model.Set(row, column, value); }
    // Column 0 names each row; the side heading is only a handle for resizing the rows.
    wxString GetRowLabelValue(int) override { return wxString(); }
    wxString GetColLabelValue(int column) override { return wxString::FromUTF8(model.Heading(column)); }

private:
    ZelomOutputGrid& model;
};

} // namespace

// Output grids.

ZelomOutputGridCtrl::ZelomOutputGridCtrl(wxWindow* parent, int id, ZelomOutputGrid& grid,
                                         std::function<void()> tick)
    : wxGrid(parent, id, wxDefaultPosition, wxSize(460, 200)), model(grid), onTick(std::move(tick)) {
    // The true hands the table to the grid, which deletes it; the model stays with the caller.
    SetTable(new TicksTable(model), true, wxGridSelectCells);
    SetGridFont(14);
    // With cell editors off, a tick changes through the click handler below and ToggleCell, which
    // also tells the page.
    EnableEditing(false);
    DisableDragRowSize();
    const int columns = model.Columns();
    const int width = GetClientSize().GetWidth();
    // The client width is shared out evenly, less one pixel a column: 460 pixels over 5 columns
    // gives 92 - 1 = 91 each. With no columns the loop does not run, so there is no division by
    // zero.
    for (int c = 0; c < columns; ++c)
        SetColSize(c, width / columns - 1);
    SetRowLabelSize(24);
    // The consumption grid fits its columns to their contents instead of the even share. The false
    // keeps those widths from becoming minimum widths.
    if (model.Kind() == ZelomGridKind::Consumption)
        AutoSizeColumns(false);
    Bind(wxEVT_GRID_CELL_LEFT_CLICK, [this](wxGridEvent& event) {
        // Column 0 holds titles, so a click there toggles nothing. The event is skipped either
        // way, so the grid still moves its cursor to the cell.
        if (event.GetCol() >= 1)
            ToggleCell(event.GetRow(), event.GetCol());
        event.Skip();
    });
    Bind(wxEVT_GRID_ROW_SIZE, [this](wxGridSizeEvent& event) {
        // Every row follows, with a font that fits.
        const int height = GetRowSize(event.GetRowOrCol());
        // The true resizes the rows that already exist, not just the default. The font is then 4
        // pixels less than the row, so a 20 pixel row gets 16; RestoreLayout adds the same 4 back,
        // and the two must agree.
        SetDefaultRowSize(height, true);
        SetGridFont(height - 4);
        event.Skip();
    });
}

void ZelomOutputGridCtrl::SetGridFont(int height) {
    // The height is in pixels and a width of 0 lets the font choose its own. The floor of 6
    // matters for very low rows: a row of 8 would ask for 4 and gets 6.
    wxFont font(wxFontInfo(wxSize(0, std::max(height, 6))).FaceName("Arial").Light());
    SetDefaultCellFont(font);
    ForceRefresh();
}

void ZelomOutputGridCtrl::ToggleCell(int row, int column) {
    // A cell whose code is negative cannot be ticked, so the model stays as it is and the page is
    // not told of an edit.
    if (model.CodeOf(row, column) < 0)
        return;
    // The model changes before onTick runs, so whatever the page does in answer already sees the
    // new tick.
    model.Set(row, column, !model.Get(row, column));
    RefreshTicks();
    if (onTick)
        onTick();
}

void ZelomOutputGridCtrl::RefreshTicks() {
    ForceRefresh();
}

void ZelomOutputGridCtrl::RestoreLayout() {
    // The layout is looked up by the grid's kind, so a later grid of the same kind picks up what
    // an earlier one saved. Until something has been saved, the constructor's sizes stand.
    const ZelomGridLayout& layout = RememberedGridLayout(model.Kind());
    if (!layout.saved)
        return;
    SetGridFont(layout.fontHeight);
    SetDefaultRowSize(layout.fontHeight + 4, true);
    // The first width is the row heading's and width i belongs to column i - 1: {24, 90, 60} means
    // a heading of 24, then columns 0 and 1 at 90 and 60.
    if (!layout.widths.empty())
        SetRowLabelSize(layout.widths[0]);
    // Stops at the shorter of the two, so surplus widths are ignored and columns without a saved
    // width keep the one they have.
    for (size_t i = 1; i < layout.widths.size() && static_cast<int>(i) - 1 < GetNumberCols(); ++i)
        SetColSize(static_cast<int>(i) - 1, layout.widths[i]);
}

void ZelomOutputGridCtrl::SaveLayout() {
    // Taken by reference, so the writes below go into the remembered layout itself. The widths are
    // cleared first, or a second save would append to the first.
    ZelomGridLayout& layout = RememberedGridLayout(model.Kind());
    layout.widths.clear();
    layout.widths.push_back(GetRowLabelSize());
    for (int c = 0; c < GetNumberCols(); ++c)
        layout.widths.push_back(GetColSize(c));
    // The font height is measured on a device context with the cell font selected, because the
    // context would otherwise report on a different font.
    wxClientDC dc(this);
    dc.SetFont(GetDefaultCellFont());
    layout.fontHeight = dc.GetCharHeight();
    layout.saved = true;
}

// Inputs page.

void CZELOMInputsPage::MakeControls() {
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(RunNameRow(this, nameEdit), 0, wxEXPAND | wxALL, 6);

    auto* required = new wxStaticBoxSizer(wxVERTICAL, this, "Required");
    // Controls inside a box are made children of the box, not of the page, as wxStaticBoxSizer
    // expects.
    wxWindow* req = required->GetStaticBox();
    auto* grid = new wxFlexGridSizer(2, 4, 6);
    grid->AddGrowableCol(1);
    fuelbedButton =
        new MenuButton(req, 1508, "Fuelbed File", {{IdOpenFuelbedFile, "Open Fuel Bed Identifier File"}});
    fuelbedPath = PathEdit(req, 1509, 300);
    grid->Add(fuelbedButton, 0, wxEXPAND);
    grid->Add(fuelbedPath, 1, wxEXPAND);
    bandList = new wxChoice(req, 1510);
    regionList = new wxChoice(req, 1511);
    seasonList = new wxChoice(req, 1512);
    // The entries are added in table order, so the list index is the same number that the rules
    // keep as region; the seasons work alike.
    for (const char* region : RegionNames)
        regionList->Append(region);
    for (const char* season : SeasonNames)
        seasonList->Append(season);
    foliageSpin = std::make_unique<SpinEdit>(req, 1513, 1514);
    foliageSpin->SetRange(0, 100);
    // Stands in the edit until ExchangeOut shows the rules' own percent; the 6.0 of the moistures
    // below is replaced in the same way.
    foliageSpin->SetText("75");
    const std::pair<wxWindow*, const char*> rows[] = {
        {bandList, "Fuelbed Band Number:"}, {regionList, "Region:"}, {seasonList, "Season:"}};
    for (const auto& [control, text] : rows) {
        grid->Add(StaticLabel(req, text), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(control, 0, wxEXPAND);
    }
    grid->Add(StaticLabel(req, "Foliage/Branch % Consumed:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(foliageSpin->sizer);
    required->Add(grid, 0, wxEXPAND | wxALL, 4);
    auto* moistureBox = new wxStaticBoxSizer(wxHORIZONTAL, req, "Default Moistures");
    const char* moistureLabels[3] = {"10 Hour (%):", "1000 Hour (%):", "Duff (%):"};
    const int moistureIds[3] = {1516, 1518, 1520};
    // Each moisture edit is paired with a spin control whose id is one higher: 1516 with 1517,
    // 1518 with 1519, 1520 with 1521. The order of 10 hour, 1000 hour and duff is relied on again
    // in Build and in both exchange methods.
    for (int i = 0; i < 3; ++i) {
        moistureBox->Add(StaticLabel(moistureBox->GetStaticBox(), moistureLabels[i]), 0,
                         wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 4);
        wxBoxSizer* row = NumSpinRow(moistureBox->GetStaticBox(), moistureIds[i], moistureIds[i] + 1,
                                     moistures[i], moistureSpins[i]);
        moistureSpins[i]->SetDecimals(2);
        moistureSpins[i]->SetTrimTrailingZeros(false);
        moistureSpins[i]->SetValueRange(2.0, 60.0, 1.0);
        moistureSpins[i]->SetBuddy(moistures[i]);
        moistureSpins[i]->SetValue(6.0);
        moistureBox->Add(row, 0, wxRIGHT, 6);
    }
    required->Add(moistureBox, 0, wxEXPAND | wxALL, 4);
    top->Add(required, 0, wxEXPAND | wxALL, 6);

    auto* optional = new wxStaticBoxSizer(wxVERTICAL, this, "Optional");
    wxWindow* opt = optional->GetStaticBox();
    auto* files = new wxFlexGridSizer(2, 4, 6);
    files->AddGrowableCol(1);
    definitionButton = new MenuButton(opt, 1530, "Fuelbed Definition File",
                                      {{IdOpenFuelbedDefinitionFile, "&Open Fuel Bed Definition File"},
                                       {IdClearFuelbedDefinitionFile, "&Clear Fuel Bed Definition File"}});
    definitionPath = PathEdit(opt, 1531, 300);
    files->Add(definitionButton, 0, wxEXPAND);
    files->Add(definitionPath, 1, wxEXPAND);
    equationsCheck = new wxCheckBox(opt, 1043, "Use Consumption Equations");
    legacyCheck = new wxCheckBox(opt, 1042, "Use Legacy Emissions");
    files->Add(equationsCheck);
    files->Add(legacyCheck);
    shapeButton = new MenuButton(opt, 1543, "Limiting Shapefile",
                                 {{IdOpenLimitingShapefile, "&Open Limiting Shapefile"},
                                  {IdClearLimitingShapefile, "&Clear Limiting Shapefile"}});
    shapePath = PathEdit(opt, 1544, 300);
    files->Add(shapeButton, 0, wxEXPAND);
    files->Add(shapePath, 1, wxEXPAND);
    optional->Add(files, 0, wxEXPAND | wxALL, 4);
    top->Add(optional, 0, wxEXPAND | wxALL, 6);
    SetSizer(top);
}

void CZELOMInputsPage::Build() {
    // Raised while the handlers are being attached and lowered before StartRules, whose
    // ExchangeOut sets up a Filling guard of its own.
    filling = true;

    nameEdit->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        rules.runName = nameEdit->GetValue().utf8_string();
        Edited();
    });
    // BindChoice is given the rules' field itself, so the field has to live as long as the list's
    // handler.
    BindChoice(bandList, rules.fuelbedBands.selection, [this] { Edited(); });
    BindChoice(regionList, rules.region, [this] { Edited(); });
    BindChoice(seasonList, rules.season, [this] { Edited(); });
    // The arrows write their edits as typing does: each edit's text is the value.
    foliageSpin->edit->Bind(wxEVT_TEXT, [this](wxCommandEvent& event) {
        event.Skip();
        rules.percentFoliageBranchConsumed = FoliageTyped();
        Edited();
    });
    // These point at members of the rules. The array is gone when Build returns, so each handler
    // copies its own pointer and index rather than referring to the array or the loop variable.
    double* values[3] = {&rules.tenHourMoisture, &rules.thousandHourMoisture, &rules.duffMoisture};
    for (int i = 0; i < 3; ++i) {
        moistureSpins[i]->SetAnnounceSteps(true);
        moistures[i]->Bind(wxEVT_TEXT, [this, i, value = values[i]](wxCommandEvent& event) {
            event.Skip();
            *value = moistureSpins[i]->GetValue();
            Edited();
        });
    }
    OnTick(equationsCheck, [this](bool checked) {
        rules.useConsumptionEquations = checked;
        rules.MarkChanged();
    });
    OnTick(legacyCheck, [this](bool checked) {
        rules.useLegacyEmissions = checked;
        rules.MarkChanged();
    });
    // One handler serves the page's three menu buttons and sorts the commands by id; an id that
    // matches none of them is ignored.
    OnMenu([this](int id) {
        if (id == IdOpenFuelbedFile)
            rules.OnFuelbedMenu(id);
        else if (id == IdOpenFuelbedDefinitionFile || id == IdClearFuelbedDefinitionFile)
            rules.OnFuelbedDefinitionMenu(id);
        else if (id == IdOpenLimitingShapefile || id == IdClearLimitingShapefile)
            rules.OnLimitingShapefileMenu(id);
    });

    filling = false;
    StartRules(*this, rules);
}

CZELOMInputsPage::~CZELOMInputsPage() {
    // The edits' handlers use members that go before the base class destroys the controls.
    DestroyChildren();
}

int CZELOMInputsPage::FoliageTyped() const {
    // The fallback is the percent already kept, so with 75 stored the text "abc" reads as 75.
    // ExchangeOut makes the same call with -1 instead, which differs from 75, so the bad text is
    // noticed and overwritten.
    return WholeNumberIn(foliageSpin->edit, 0, 100, rules.percentFoliageBranchConsumed);
}

bool CZELOMInputsPage::ExchangeIn() {
    // A page whose controls do not exist yet has nothing to read. It reports success and leaves
    // the rules untouched, so it cannot hold up the sheet.
    if (!IsCreated() || !nameEdit)
        return true;
    rules.runName = nameEdit->GetValue().utf8_string();
    // A list without a selection gives wxNOT_FOUND, which is -1. ExchangeOut turns negative values
    // back into no selection, so an unset choice survives the round trip.
    rules.fuelbedBands.selection = bandList->GetSelection();
    rules.region = regionList->GetSelection();
    rules.season = seasonList->GetSelection();
    rules.percentFoliageBranchConsumed = FoliageTyped();
    rules.tenHourMoisture = moistureSpins[0]->GetValue();
    rules.thousandHourMoisture = moistureSpins[1]->GetValue();
    rules.duffMoisture = moistureSpins[2]->GetValue();
    rules.useConsumptionEquations = equationsCheck->GetValue();
    rules.useLegacyEmissions = legacyCheck->GetValue();
    return true;
}

void CZELOMInputsPage::ExchangeOut() {
    if (!IsCreated() || !nameEdit)
        return;
    // The guard lives to the end of the method, so it covers the whole refill of the controls.
    const Filling fill(*this);
    // Writing equal text again would move the caret while the user types. ChangeValue, unlike
    // SetValue, sends no text event, so the name's handler is not called.
    if (nameEdit->GetValue().utf8_string() != rules.runName)
        nameEdit->ChangeValue(wxString::FromUTF8(rules.runName));
    ShowPathEnd(fuelbedPath, rules.fuelbedFile);
    ShowChoice(bandList, rules.fuelbedBands.entries, rules.fuelbedBands.selection);
    // Just the negative case is caught here, unlike in ShowChoice: a region or season must lie
    // below the number of entries in its fixed list.
    regionList->SetSelection(rules.region >= 0 ? rules.region : wxNOT_FOUND);
    seasonList->SetSelection(rules.season >= 0 ? rules.season : wxNOT_FOUND);
    // An edit that already holds the value keeps the text being typed.
    if (WholeNumberIn(foliageSpin->edit, 0, 100, -1) != rules.percentFoliageBranchConsumed)
        foliageSpin->SetText(std::to_string(std::clamp(rules.percentFoliageBranchConsumed, 0, 100)));
    // Two decimals as a rule, every digit of an imported 8.125 beyond them.
    const double values[3] = {rules.tenHourMoisture, rules.thousandHourMoisture, rules.duffMoisture};
    // A moisture's text is rewritten when its number differs or the edit is empty, so "8.0" typed
    // for a stored 8 stays as it is.
    for (int i = 0; i < 3; ++i)
        if (moistureSpins[i]->GetValue() != values[i] || moistures[i]->IsEmpty())
            PutExactDecimals(*moistureSpins[i], values[i], "%.2f");
    equationsCheck->SetValue(rules.useConsumptionEquations);
    equationsCheck->Enable(rules.consumptionEquationsEnabled);
    legacyCheck->SetValue(rules.useLegacyEmissions);
    ShowPathEnd(definitionPath, rules.fuelbedDefinitionFile);
    ShowPathEnd(shapePath, rules.limitingShapefile);
}

// Moisture page.

void CZELOMMoisturePage::MakeControls() {
    // The finished-run entries go into the menus, so they are known before the buttons.
    rules.FillSources();
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* precisionRow = new wxBoxSizer(wxHORIZONTAL);
    precisionRow->Add(StaticLabel(this, "FM File Precision (Dec Places):"), 0,
                      wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    precisionList = new wxChoice(this, 1532);
    // The entries run from 0 to 9 in order, so the selected index is the number of decimal places
    // itself and needs no conversion.
    for (int i = 0; i <= 9; ++i)
        precisionList->Append(wxString::Format("%d", i));
    precisionRow->Add(precisionList);
    top->Add(precisionRow, 0, wxALL, 6);

    auto entries = [](int open, const char* openText, int clear, const char* clearText,
                      const std::vector<FinishedRunEntry>& sources) {
        // Open and clear come first, followed by one entry for each finished run under that run's
        // own id, which the menu handler in Build later recognises by its range.
        std::vector<MenuButton::Item> items{{open, openText}, {clear, clearText}};
        for (const FinishedRunEntry& e : sources)
            items.push_back({e.id, e.text});
        return items;
    };
    auto* grid = new wxFlexGridSizer(2, 4, 6);
    grid->AddGrowableCol(1);
    tenHourButton =
        new MenuButton(this, 1515, "10 Hour FM File",
                       entries(IdOpenTenHourFile, "&Open 10 Hour Moisture File", IdClearTenHourFile,
                               "&Clear 10 Hour Moisture File", rules.tenHourSources));
    tenHourPath = PathEdit(this, 1522, 300);
    tenHourList = new wxChoice(this, 1523);
    thousandButton = new MenuButton(this, 1524, "1000 Hour FM File",
                                    entries(IdOpenThousandHourFile, "&Open 1000 Hour Moisture File",
                                            IdClearThousandHourFile, "&Clear 1000 Hour Moisture File",
                                            rules.thousandHourSources));
    thousandPath = PathEdit(this, 1525, 300);
    thousandList = new wxChoice(this, 1526);
    tenPercentCheck = new wxCheckBox(this, 1041, "Duff FM 10% Minimum");
    timesThreeCheck = new wxCheckBox(this, 1533, "Duff FM = 1000 Hour FM x 3");
    duffButton = new MenuButton(
        this, 1527, "Duff FM File",
        {{IdOpenDuffFile, "&Open Duff Moisture File"}, {IdClearDuffFile, "&Clear Duff Moisture File"}});
    duffPath = PathEdit(this, 1528, 300);
    duffLabel = StaticLabel(this, "Duff FM Layer Number:", 1543);
    duffList = new wxChoice(this, 1529);
    grid->Add(tenHourButton, 0, wxEXPAND);
    grid->Add(tenHourPath, 1, wxEXPAND);
    grid->Add(StaticLabel(this, "10 Hour FM Band Number:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(tenHourList, 0, wxEXPAND);
    grid->Add(thousandButton, 0, wxEXPAND);
    grid->Add(thousandPath, 1, wxEXPAND);
    grid->Add(StaticLabel(this, "1000 Hour FM Band Number:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(thousandList, 0, wxEXPAND);
    grid->Add(tenPercentCheck);
    grid->Add(timesThreeCheck);
    grid->Add(duffButton, 0, wxEXPAND);
    grid->Add(duffPath, 1, wxEXPAND);
    grid->Add(duffLabel, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(duffList, 0, wxEXPAND);
    top->Add(grid, 0, wxEXPAND | wxALL, 6);
    SetSizer(top);
}

void CZELOMMoisturePage::Build() {
    filling = true;

    BindChoice(precisionList, rules.precision, [this] { Edited(); });
    BindChoice(tenHourList, rules.tenHourBands.selection, [this] { Edited(); });
    BindChoice(thousandList, rules.thousandHourBands.selection, [this] { Edited(); });
    OnTick(tenPercentCheck, [this](bool checked) {
        rules.duffTenPercentMinimum = checked;
        rules.MarkChanged();
    });
    // This box and the duff layer list report through OnDuffChanged, whereas the 10% box above
    // just marks the page's data as changed.
    OnTick(timesThreeCheck, [this](bool checked) {
        rules.duffFromThousandHour = checked;
        rules.OnDuffChanged();
    });
    duffList->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        rules.duffBands.selection = duffList->GetSelection();
        rules.OnDuffChanged();
        PageEdited();
    });
    // Finished-run entries are told apart by half-open id ranges: 10 hour entries end just below
    // FirstThousandHourRunEntry, and 1000 hour entries end just below twice that value. Were it
    // 2000, id 1999 would go to the 10 hour menu and 2000 to 3999 to the other. New command ids
    // must stay out of both ranges.
    OnMenu([this](int id) {
        wxBusyCursor wait;
        if (id == IdOpenTenHourFile || id == IdClearTenHourFile ||
            (id >= FirstTenHourRunEntry && id < FirstThousandHourRunEntry))
            rules.OnTenHourMenu(id);
        else if (id == IdOpenThousandHourFile || id == IdClearThousandHourFile ||
                 (id >= FirstThousandHourRunEntry && id < 2 * FirstThousandHourRunEntry))
            rules.OnThousandHourMenu(id);
        if (id == IdOpenDuffFile || id == IdClearDuffFile)
            rules.OnDuffMenu(id);
    });

    filling = false;
    StartRules(*this, rules);
}

bool CZELOMMoisturePage::ExchangeIn() {
    if (!IsCreated() || !precisionList)
        return true;
    rules.precision = precisionList->GetSelection();
    rules.tenHourBands.selection = tenHourList->GetSelection();
    rules.thousandHourBands.selection = thousandList->GetSelection();
    // The duff layer is read whether or not its list is enabled, so greying the duff controls does
    // not lose the choice.
    rules.duffBands.selection = duffList->GetSelection();
    rules.duffTenPercentMinimum = tenPercentCheck->GetValue();
    rules.duffFromThousandHour = timesThreeCheck->GetValue();
    return true;
}

void CZELOMMoisturePage::ExchangeOut() {
    if (!IsCreated() || !precisionList)
        return;
    const Filling fill(*this);
    // The precision needs no upper check as long as it stays within the ten entries; a negative
    // value shows as no selection.
    precisionList->SetSelection(rules.precision >= 0 ? rules.precision : wxNOT_FOUND);
    ShowPathEnd(tenHourPath, rules.tenHourFile);
    ShowChoice(tenHourList, rules.tenHourBands.entries, rules.tenHourBands.selection);
    ShowPathEnd(thousandPath, rules.thousandHourFile);
    ShowChoice(thousandList, rules.thousandHourBands.entries, rules.thousandHourBands.selection);
    ShowPathEnd(duffPath, rules.duffFile);
    ShowChoice(duffList, rules.duffBands.entries, rules.duffBands.selection);
    tenPercentCheck->SetValue(rules.duffTenPercentMinimum);
    timesThreeCheck->SetValue(rules.duffFromThousandHour);
    // The duff file's button, path, layer list and label share one flag, so they are greyed
    // together. The "x 3" box follows a flag of its own.
    for (wxWindow* w : std::initializer_list<wxWindow*>{duffButton, duffPath, duffList, duffLabel})
        w->Enable(rules.duffControlsEnabled);
    timesThreeCheck->Enable(rules.duffCheckEnabled);
}

// Emissions and carbon page.

void CZELOMEmissionsPage::MakeControls() {
    auto* top = new wxBoxSizer(wxVERTICAL);
    // Captures just the page pointer, so both grids can hold a copy of it. It runs after
    // ToggleCell has changed the model.
    auto ticked = [this] {
        rules.MarkChanged();
        PageEdited();
    };
    // The numbers are command ids that reach the rules through OnMenu in Build, so they must match
    // the ids the rules' select methods expect.
    emissionsButton = AddSelectRow(this, top, "Fuel Emissions Outputs:", 1540,
                                   {SelectColumn("&Flaming", 33061, 33062),
                                    SelectColumn("&Smoldering", 33064, 33065),
                                    SelectColumn("&Total", 33067, 33068),
                                    {33097, "Select A&ll"},
                                    {33098, "&Clear All"}});
    // The grid is tied to rules.emissions by reference: clicks write there directly, and the menu
    // commands act on the page's rules too.
    emissionsGrid = new ZelomOutputGridCtrl(this, 1015, rules.emissions, ticked);
    top->Add(emissionsGrid, 1, wxEXPAND | wxLEFT | wxRIGHT, 4);
    carbonButton = AddSelectRow(this, top, "Carbon Loading Outputs:", 1541,
                                {SelectColumn("&Preburn", 33071, 33072),
                                 SelectColumn("Post&burn", 33073, 33074),
                                 {33099, "&Select All"},
                                 {33100, "&Clear All"}});
    carbonGrid = new ZelomOutputGridCtrl(this, 1016, rules.carbon, ticked);
    top->Add(carbonGrid, 1, wxEXPAND | wxLEFT | wxRIGHT, 4);
    statisticsCheck = new wxCheckBox(this, 1542, "Statistics CSV");
    warningsCheck = new wxCheckBox(this, 1041, "Warnings Log");
    top->Add(SideBySide(statisticsCheck, warningsCheck, 24), 0, wxALL, 6);
    SetSizer(top);
}

void CZELOMEmissionsPage::Build() {
    // The grids get their remembered widths and fonts before StartRules first shows the ticks.
    emissionsGrid->RestoreLayout();
    carbonGrid->RestoreLayout();

    OnTick(statisticsCheck, [this](bool checked) {
        rules.statisticsCsv = checked;
        rules.MarkChanged();
    });
    OnTick(warningsCheck, [this](bool checked) {
        rules.warningsLog = checked;
        rules.MarkChanged();
    });
    OnMenu([this](int id) {
        // Both methods are handed each command from either button, so each has to ignore the ids
        // of the other grid. An id used by both would change both grids.
        rules.OnSelectEmissions(id);
        rules.OnSelectCarbon(id);
    });

    StartRules(*this, rules);
}

bool CZELOMEmissionsPage::ExchangeIn() {
    if (!IsCreated() || !statisticsCheck)
        return true;
    // Just the two check boxes are read, since the grid ticks went into the rules at the moment
    // they were clicked.
    rules.statisticsCsv = statisticsCheck->GetValue();
    rules.warningsLog = warningsCheck->GetValue();
    return true;
}

void CZELOMEmissionsPage::ExchangeOut() {
    if (!IsCreated() || !statisticsCheck)
        return;
    statisticsCheck->SetValue(rules.statisticsCsv);
    warningsCheck->SetValue(rules.warningsLog);
    // The grids ask the model for their cells as they paint, so a redraw is enough to show ticks
    // changed by a menu command.
    emissionsGrid->RefreshTicks();
    carbonGrid->RefreshTicks();
}

void CZELOMEmissionsPage::SaveGridLayouts() {
    // Without its controls the page has no widths to offer, and the layout remembered earlier is
    // left alone.
    if (!IsCreated() || !emissionsGrid)
        return;
    emissionsGrid->SaveLayout();
    carbonGrid->SaveLayout();
}

// Consumption page.

void CZELOMConsumptionPage::MakeControls() {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto ticked = [this] {
        rules.MarkChanged();
        PageEdited();
    };
    selectButton = AddSelectRow(this, top, "Fuel Consumption Outputs:", 1541,
                                {SelectColumn("&Preburn", 33076, 33077),
                                 SelectColumn("Post&burn", 33079, 33080),
                                 SelectColumn("&Consumed", 33082, 33083),
                                 SelectColumn("Percent &Reduced", 33085, 33086),
                                 {33095, "&Select All"},
                                 {33096, "Clear &All"}});
    consumptionGrid = new ZelomOutputGridCtrl(this, 1534, rules.consumption, ticked);
    // Sets a floor for the sizer: the grid is never laid out smaller than this, and the proportion
    // of 1 below lets it grow with the page.
    consumptionGrid->SetMinSize(wxSize(560, 360));
    top->Add(consumptionGrid, 1, wxEXPAND | wxLEFT | wxRIGHT, 4);
    mineralSoilCheck = new wxCheckBox(this, 1536, "Mineral Soil Exposed");
    top->Add(mineralSoilCheck, 0, wxALL, 6);
    SetSizer(top);
}

void CZELOMConsumptionPage::Build() {
    // Replaces the automatic column widths from the grid's constructor when a layout was saved;
    // otherwise they stay.
    consumptionGrid->RestoreLayout();

    OnTick(mineralSoilCheck, [this](bool checked) {
        rules.mineralSoil = checked;
        rules.MarkChanged();
    });
    // This page has a single grid, so the commands of its one menu button all go to one method.
    OnMenu([this](int id) { rules.OnSelectConsumption(id); });

    StartRules(*this, rules);
}

bool CZELOMConsumptionPage::ExchangeIn() {
    // The page has one plain control to read; the consumption ticks are already in the rules. It
    // returns true in either case.
    if (IsCreated() && mineralSoilCheck)
        rules.mineralSoil = mineralSoilCheck->GetValue();
    return true;
}

void CZELOMConsumptionPage::ExchangeOut() {
    if (!IsCreated() || !mineralSoilCheck)
        return;
    // SetValue on a wxCheckBox sends no check box event, so showing the rules does not count as an
    // edit.
    mineralSoilCheck->SetValue(rules.mineralSoil);
    consumptionGrid->RefreshTicks();
}

void CZELOMConsumptionPage::SaveGridLayout() {
    // Has to run while the grid still exists, as the widths and the font are read from the live
    // control.
    if (IsCreated() && consumptionGrid)
        consumptionGrid->SaveLayout();
}
