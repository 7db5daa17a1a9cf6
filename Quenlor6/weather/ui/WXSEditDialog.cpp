/*
 * Shows a weather stream for editing and connects the controls to the rules object, which holds
 * the settings and takes the decisions. Control events call methods of the rules; the rules answer
 * through the window interface, where GridChanged refreshes the grid and ControlsChanged rewrites
 * the other controls. The updating flag keeps those rewrites from being taken for user input. The
 * constructor builds the controls, attaches the rules and binds the events; OnInit then sets up
 * the grid, starts the rules and restores the saved layout.
 */
#include "Quenlor6/weather/ui/WXSEditDialog.h"

#include "Quenlor6/common/ui/MenuPictures.h"
#include "Quenlor6/weather/ui/EditorPictures.h"
#include "Quenlor6/weather/ui/LayoutGrid.h"
#include "Quenlor6/weather/ui/RecordDateDlg.h"
#include "Quenlor6/weather/ui/WxCUG.h"
#include "platform/core/Ui.h"
#include "platform/wx/ColourButton.h"
#include "platform/wx/DateTimePickers.h"
#include "platform/wx/GridButtonCells.h"
#include "platform/wx/MenuButton.h"

#include <wx/choice.h>
#include <wx/datectrl.h>
#include <wx/dateevt.h>
#include <wx/display.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timectrl.h>
#include <wx/utils.h>

#include <cstdlib>

using platform::OleDateTime;

// One set shared by the whole program, created on first use. An opener installed while an editor
// is open enables its button only at the next ControlsChanged.
WxsEditorOpeners& GetWxsEditorOpeners() {
    static WxsEditorOpeners openers;
    return openers;
}

namespace {

// Reads a whole decimal integer with optional blanks around it: " 12 " gives 12, while "", "12a"
// and "1.5" return false. On failure value is left untouched, which the elevation handler relies
// on.
bool ParseInteger(const std::string& text, int& value) {
    const char* begin = text.c_str();
    while (*begin == ' ' || *begin == '\t')
        ++begin;
    char* end = nullptr;
    const long parsed = std::strtol(begin, &end, 10);
    if (end == begin)
        return false;
    while (*end == ' ' || *end == '\t')
        ++end;
    if (*end != '\0' || parsed < -2147483647L || parsed > 2147483647L)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

// A command added here reaches the rules only if its id is covered by one of the two wxEVT_MENU
// bindings in the constructor.
std::vector<MenuButton::Item> RecordMenuItems() {
    return {
        {0,
         "Append Record",
         {{ID_APPEND_RECORD_BLANK, "Blank", {}}, {ID_APPEND_RECORD_COPY, "Copy Last", {}}}},
        {0, "Append Day", {{ID_APPEND_DAY_BLANK, "Blank", {}}, {ID_APPEND_DAY_COPY, "Copy Last Day", {}}}},
        {ID_INSERT_RECORD, "Insert Record", {}},
        {0, "", {}},
        {ID_DELETE_RECORD, "&Delete Record", {}},
    };
}

} // namespace

CWXSEditDialog::CWXSEditDialog(wxWindow* parent, bool burnMode, const std::array<uint32_t, 3>& recordColors,
                               const std::array<uint32_t, 3>& defaultRecordColors,
                               WxsEditorLayout* layoutRecord)
    : wxDialog(parent, IDD_WXS_EDIT, "Edit Weather Stream", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMAXIMIZE_BOX),
      layout(layoutRecord), defaults(defaultRecordColors) {
    // The mode and the colours go into the rules before the grid is made, because WxCUG is handed
    // rules.grid in its constructor.
    rules.burnMode = burnMode;
    rules.grid.burnMode = burnMode;
    rules.grid.notUsedColor = recordColors[0];
    rules.grid.conditioningColor = recordColors[1];
    rules.grid.burningColor = recordColors[2];

    // First row: file buttons, conditioning start, units, elevation.
    auto* row1 = new wxBoxSizer(wxHORIZONTAL);
    row1->Add(MakeEditorButton(this, IDC_WXS_OPEN, "OPEN", "Open File..."), 0, wxRIGHT, 2);
    row1->Add(MakeEditorButton(this, IDC_WXS_SAVEAS, "SAVEAS", "Save File As..."), 0, wxRIGHT, 2);
    row1->Add(MakeEditorButton(this, IDC_WXS_CHECKVALID, "CHECKVALID", "Validate Contents..."), 0, wxRIGHT,
              2);
    row1->Add(MakeEditorButton(this, IDC_WXS_HELP, "EDITORHELP", "Help"), 0, wxRIGHT, 12);
    row1->Add(new wxStaticText(this, wxID_ANY, "Conditioning Start Date:"), 0,
              wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    startDate = new wxDatePickerCtrl(this, IDC_WXS_START_DATE, wxDefaultDateTime, wxDefaultPosition,
                                     wxDefaultSize, wxDP_DROPDOWN | wxDP_SHOWCENTURY);
    row1->Add(startDate, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    row1->Add(new wxStaticText(this, wxID_ANY, "Time:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    startTime = new wxTimePickerCtrl(this, IDC_WXS_START_TIME);
    CarryTimeFields(startTime);
    row1->Add(startTime, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 12);
    row1->AddStretchSpacer();
    row1->Add(new wxStaticText(this, wxID_ANY, "Units:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    const wxString units[] = {"English", "Metric"};
    unitsList = new wxChoice(this, IDC_WXS_UNITS, wxDefaultPosition, wxDefaultSize, 2, units);
    row1->Add(unitsList, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    elevationLabel = new wxStaticText(this, IDC_WXS_ELEVATION_LABEL, "Elevation (ft):");
    row1->Add(elevationLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    elevationEdit = new wxTextCtrl(this, IDC_WXS_ELEVATION, "0", wxDefaultPosition, wxSize(90, -1));
    row1->Add(elevationEdit, 0, wxALIGN_CENTER_VERTICAL);

    // Second row: graph and bulk edit, conditioning end, record colours.
    auto* row2 = new wxBoxSizer(wxHORIZONTAL);
    graphButton =
        new wxButton(this, IDC_WXS_GRAPH, "Graph Wx", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    bulkEditButton =
        new wxButton(this, IDC_WXS_BULK_EDIT, "Edit Wx", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    row2->Add(graphButton, 0, wxRIGHT, 2);
    row2->Add(bulkEditButton, 0, wxRIGHT, 12);
    auto* endLabel = new wxStaticText(this, IDC_WXS_END_LABEL, "Conditioning End Date:");
    row2->Add(endLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    endDate = new wxDatePickerCtrl(this, IDC_WXS_END_DATE, wxDefaultDateTime, wxDefaultPosition,
                                   wxDefaultSize, wxDP_DROPDOWN | wxDP_SHOWCENTURY);
    row2->Add(endDate, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    auto* endTimeLabel = new wxStaticText(this, IDC_WXS_END_TIME_LABEL, "Time:");
    row2->Add(endTimeLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    endTime = new wxTimePickerCtrl(this, IDC_WXS_END_TIME);
    CarryTimeFields(endTime);
    row2->Add(endTime, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 12);
    row2->AddStretchSpacer();
    // Index 0 is not used, 1 conditioning and 2 burning. The ids, labels, record colours, defaults
    // and the targets in OnColour all follow this order, so they must be changed together.
    const int colourIds[3] = {IDC_WXS_NOT_USED_COLOUR, IDC_WXS_CONDITIONING_COLOUR, IDC_WXS_BURNING_COLOUR};
    const char* colourLabels[3] = {"Not Used:", "Conditioning:", "Burning:"};
    const char* automaticLabels[3] = {"Default Unused Record Color", "Default Conditioning Color",
                                      "Default Burning Color"};
    wxStaticText* burningLabel = nullptr;
    for (int i = 0; i < 3; ++i) {
        auto* label = new wxStaticText(this, i == 2 ? IDC_WXS_BURNING_LABEL : wxID_ANY, colourLabels[i]);
        if (i == 2)
            burningLabel = label;
        row2->Add(label, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
        colourButtons[static_cast<size_t>(i)] =
            new ColourButton(this, colourIds[i], recordColors[static_cast<size_t>(i)]);
        colourButtons[static_cast<size_t>(i)]->EnableAutomatic(automaticLabels[i],
                                                               defaults[static_cast<size_t>(i)]);
        row2->Add(colourButtons[static_cast<size_t>(i)], 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
        Bind(
            wxEVT_BUTTON, [this, i](wxCommandEvent&) { OnColour(i); }, colourIds[i]);
    }

    grid = new WxCUG(this, IDC_WXS_GRID, rules.grid);

    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    recordsButton = new MenuButton(this, IDC_WXS_RECORDS, "Records", RecordMenuItems());
    GiveMenuPictures(*recordsButton, 270);
    // The menu state is worked out again for each id asked about, so the answer reflects the rules
    // at that moment and not when the button was made.
    recordsButton->isEnabled = [this](int id) {
        rules.UpdateRecordMenu();
        return rules.recordMenu.IsEnabled(id);
    };
    bottom->Add(recordsButton, 0);
    bottom->AddStretchSpacer();
    bottom->Add(new wxButton(this, wxID_OK, "Save and Close"), 0, wxRIGHT, 8);
    bottom->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(row1, 0, wxEXPAND | wxALL, 4);
    top->Add(row2, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 4);
    top->Add(grid, 1, wxEXPAND | wxLEFT | wxRIGHT, 4);
    top->Add(bottom, 0, wxEXPAND | wxALL, 6);
    SetSizer(top);
    // The opening size is given in dialog units, so it scales with the dialog's font. It also
    // becomes the minimum size, which RestoreLayout reads back.
    SetSize(ConvertDialogToPixels(wxSize(545, 358)));
    SetMinSize(GetSize());

    // Standard mode: the end pickers; burn-period mode: the burning colour.
    for (wxWindow* window : std::initializer_list<wxWindow*>{endLabel, endDate, endTimeLabel, endTime}) {
        // Both sets of controls are created in either mode, so the end pickers and the third
        // colour button are valid pointers even while hidden.
        window->Show(!burnMode);
        window->Enable(!burnMode);
    }
    burningLabel->Show(burnMode);
    colourButtons[2]->Show(burnMode);
    colourButtons[2]->Enable(burnMode);

    // From here on the rules can call back into this window, so the controls those calls use must
    // already exist.
    rules.Attach(this);
    rules.askRecordDates = [this](bool appendDay) { return AskRecordDates(this, appendDay); };
    // The opener is looked up at each call instead of being copied, and without one the call does
    // nothing. The stream is dereferenced here, so the caller must have set it.
    rules.showGraph = [this] {
        if (const auto& show = GetWxsEditorOpeners().showGraph)
            show(this, *rules.stream, rules.GetBurnPeriods(), rules.conditioningStart, rules.conditioningEnd,
                 RecordColors());
    };
    // The bulk edit works on the editor's own stream, and the callback refills the grid after a
    // change. The callback captures this dialog and must not be called after the dialog is gone.
    rules.showBulkEdit = [this](std::vector<int> rows) {
        if (const auto& show = GetWxsEditorOpeners().showBulkEdit)
            show(this, std::move(rows), *rules.stream, [this] { rules.FillGrid(); });
    };
    grid->onBurnToggled = [this](int row, bool checked, const std::vector<int>& selected) {
        rules.OnBurnToggled(row, checked, selected);
    };
    grid->onCellEdited = [this] { rules.OnCellEdited(); };

    Bind(wxEVT_INIT_DIALOG, &CWXSEditDialog::OnInit, this);
    Bind(wxEVT_CLOSE_WINDOW, &CWXSEditDialog::OnCloseWindow, this);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { rules.OnOpen(); }, IDC_WXS_OPEN);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { rules.OnSaveAs(); }, IDC_WXS_SAVEAS);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { rules.OnCheckValid(); }, IDC_WXS_CHECKVALID);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { rules.OnHelp(); }, IDC_WXS_HELP);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { rules.OnGraph(); }, IDC_WXS_GRAPH);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { rules.OnBulkEdit(); }, IDC_WXS_BULK_EDIT);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            // When OnOK returns false the dialog stays open.
            if (rules.OnOK())
                EndModal(wxID_OK);
        },
        wxID_OK);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { Finish(rules.OnCancel()); }, wxID_CANCEL);
    // This binds every id from ID_APPEND_RECORD_BLANK to ID_INSERT_RECORD, so the other append ids
    // must lie numerically between them. Deleting has a binding of its own.
    Bind(
        wxEVT_MENU, [this](wxCommandEvent& event) { rules.OnCommand(event.GetId()); }, ID_APPEND_RECORD_BLANK,
        ID_INSERT_RECORD);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { rules.OnCommand(ID_DELETE_RECORD); }, ID_DELETE_RECORD);
    unitsList->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        rules.OnUnitsChanged(unitsList->GetSelection());
        elevationLabel->SetLabel(wxString::FromUTF8(rules.ElevationLabel()));
        Layout();
    });
    // Half-typed text, such as an empty box or a lone minus sign, leaves the last good elevation
    // in the rules, though OnElevationChanged still runs. ExchangeIn is the place that refuses
    // such text.
    elevationEdit->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        if (updating)
            return;
        int value = 0;
        if (ParseInteger(elevationEdit->GetValue().utf8_string(), value))
            rules.elevation = value;
        rules.OnElevationChanged();
    });
    // The date and the time picker together hold one moment, so a change in either one sends both
    // values.
    auto startChanged = [this](wxDateEvent&) {
        if (!updating)
            rules.OnStartPickersChanged(ReadDateAndTime(startDate, startTime));
    };
    auto endChanged = [this](wxDateEvent&) {
        if (!updating)
            rules.OnEndPickersChanged(ReadDateAndTime(endDate, endTime));
    };
    startDate->Bind(wxEVT_DATE_CHANGED, startChanged);
    startTime->Bind(wxEVT_TIME_CHANGED, startChanged);
    endDate->Bind(wxEVT_DATE_CHANGED, endChanged);
    endTime->Bind(wxEVT_TIME_CHANGED, endChanged);
}

// The rules were given a pointer to this window; clearing it keeps them from calling into a dialog
// that is being destroyed.
CWXSEditDialog::~CWXSEditDialog() {
    rules.Attach(nullptr);
}

std::array<uint32_t, 3> CWXSEditDialog::RecordColors() const {
    return {rules.grid.notUsedColor, rules.grid.conditioningColor, rules.grid.burningColor};
}

// RestoreGridColumns stops at the table's column count, so the grid is set up before the layout is
// restored. The sync and the control update come last, to show the state the rules have reached by
// then.
void CWXSEditDialog::OnInit(wxInitDialogEvent&) {
    grid->SetUpGrid();
    rules.OnInit();
    RestoreLayout();
    grid->Sync();
    ControlsChanged();
}

void CWXSEditDialog::RestoreLayout() {
    // Without a record, or with one never marked as loaded, the dialog keeps its opening size and
    // the grid's own columns.
    if (!layout || !layout->loaded)
        return;
    RestoreGridColumns(*grid, *layout);
    grid->SetDefaultRowSize(layout->fontSize + 4, true);
    // A stored rectangle is kept on the display the dialog is shown on.
    wxRect rect(wxPoint(layout->left, layout->top), wxPoint(layout->right - 1, layout->bottom - 1));
    // A window that lies on no display gives wxNOT_FOUND, and the first display is used instead.
    const int displayIndex = wxDisplay::GetFromWindow(this);
    const wxRect area =
        wxDisplay(displayIndex == wxNOT_FOUND ? 0u : static_cast<unsigned>(displayIndex)).GetClientArea();
    const wxSize minimum = GetMinSize();
    // The size is settled first because the position limits depend on it, and the screen area wins
    // over the minimum size. On an area from 0 to 1919, a window 800 wide stored at x 1500 moves
    // to 1919 - 800 + 1 = 1120.
    rect.width = std::min(std::max(rect.width, minimum.GetWidth()), area.width);
    rect.height = std::min(std::max(rect.height, minimum.GetHeight()), area.height);
    rect.x = std::max(area.x, std::min(rect.x, area.GetRight() - rect.width + 1));
    rect.y = std::max(area.y, std::min(rect.y, area.GetBottom() - rect.height + 1));
    SetSize(rect);
}

void CWXSEditDialog::SaveLayout() {
    if (!layout)
        return;
    const wxRect rect = GetScreenRect();
    // GetRight and GetBottom give the last pixel inside the window, while the record holds the
    // edge one past it. A window at x 100 that is 800 wide has GetRight 899 and stores 900;
    // RestoreLayout takes the one off again.
    layout->left = rect.GetLeft();
    layout->top = rect.GetTop();
    layout->right = rect.GetRight() + 1;
    layout->bottom = rect.GetBottom() + 1;
    // This also sets loaded, without which RestoreLayout would ignore the record.
    StoreGridColumns(*grid, *layout);
}

void CWXSEditDialog::GridChanged() {
    grid->Sync();
}

void CWXSEditDialog::ControlsChanged() {
    // While this is set, the elevation and picker handlers ignore their events. It must be cleared
    // again on every way out, or those controls would stop reaching the rules.
    updating = true;
    SetTitle(wxString::FromUTF8(rules.caption));
    unitsList->SetSelection(rules.units == WxUnitsMetric ? 1 : 0);
    elevationLabel->SetLabel(wxString::FromUTF8(rules.ElevationLabel()));
    int shown = 0;
    // The box is rewritten only when it does not already stand for the elevation, so "007" stays
    // as typed while the elevation is 7. ChangeValue, unlike SetValue, sends no text event.
    if (!ParseInteger(elevationEdit->GetValue().utf8_string(), shown) || shown != rules.elevation)
        elevationEdit->ChangeValue(wxString::Format("%d", rules.elevation));

    startDate->Enable(rules.startPickersEnabled);
    startTime->Enable(rules.startPickersEnabled);
    if (rules.startPickersEnabled) {
        // The range is set before the value so that the new value is not checked against the old
        // range. The bounds are cut to whole days, as the time of day belongs to the other picker.
        startDate->SetRange(ToWxDateTime(rules.startRangeLow).GetDateOnly(),
                            ToWxDateTime(rules.startRangeHigh).GetDateOnly());
        WriteDateAndTime(rules.pickerStart, startDate, startTime);
    }
    // In burn-period mode the end pickers stay hidden and disabled as the constructor left them.
    if (!rules.burnMode) {
        endDate->Enable(rules.endPickersEnabled);
        endTime->Enable(rules.endPickersEnabled);
        if (rules.endPickersEnabled) {
            endDate->SetRange(ToWxDateTime(rules.endRangeLow).GetDateOnly(),
                              ToWxDateTime(rules.endRangeHigh).GetDateOnly());
            WriteDateAndTime(rules.pickerEnd, endDate, endTime);
        }
    }
    graphButton->Enable(static_cast<bool>(GetWxsEditorOpeners().showGraph));
    bulkEditButton->Enable(static_cast<bool>(GetWxsEditorOpeners().showBulkEdit));
    updating = false;
    // The elevation label may have changed its width with the units, so the row is arranged again.
    Layout();
}

int CWXSEditDialog::CurrentRow() const {
    // An empty grid has no current row and reports -1.
    return grid->GetNumberRows() > 0 ? grid->GetGridCursorRow() : -1;
}

std::vector<int> CWXSEditDialog::SelectedRows() const {
    return grid->RowsWithSelection();
}

bool CWXSEditDialog::IsRowSelected(int row) const {
    // The first cell stands for the row: a row with only other cells selected does not count here.
    return grid->IsInSelection(row, 0);
}

void CWXSEditDialog::ClearSelection() {
    grid->ClearSelection();
}

// Brings the elevation box into the rules and refuses text that is no integer. On refusal the
// focus returns to the box and rules.elevation keeps its last good value.
bool CWXSEditDialog::ExchangeIn() {
    int value = 0;
    if (!ParseInteger(elevationEdit->GetValue().utf8_string(), value)) {
        platform::GetUi().Message("Please enter an integer.");
        elevationEdit->SetFocus();
        return false;
    }
    rules.elevation = value;
    return true;
}

void CWXSEditDialog::SetBusy(bool busy) {
    // Busy cursors nest in wxWidgets, so each call with true needs one with false. The wxIsBusy
    // test lets a false without a matching true pass without effect.
    if (busy)
        wxBeginBusyCursor();
    else if (wxIsBusy())
        wxEndBusyCursor();
}

void CWXSEditDialog::OnColour(int index) {
    ColourButton* button = colourButtons[static_cast<size_t>(index)];
    // An RGB colour fits in 24 bits, so a larger value marks the automatic choice; the button's
    // automatic colour is then stored, and the grid gets a real colour.
    const uint32_t colour =
        button->GetColour() > 0xFFFFFF ? button->GetAutomaticColour() : button->GetColour();
    uint32_t* target[3] = {&rules.grid.notUsedColor, &rules.grid.conditioningColor, &rules.grid.burningColor};
    *target[index] = colour;
    rules.RecolorRows();
}

// Any result other than Ok and Cancel ends nothing, so the dialog stays open.
void CWXSEditDialog::Finish(WxsCloseResult result) {
    if (result == WxsCloseResult::Ok)
        EndModal(wxID_OK);
    else if (result == WxsCloseResult::Cancel)
        EndModal(wxID_CANCEL);
}

void CWXSEditDialog::OnCloseWindow(wxCloseEvent& event) {
    // EndModal is only for a dialog shown modally, so otherwise the event is left to the default
    // handling. In the modal case closing the window counts as Cancel, and the rules can still
    // keep the dialog open.
    if (!IsModal()) {
        event.Skip();
        return;
    }
    Finish(rules.OnCancel());
}
