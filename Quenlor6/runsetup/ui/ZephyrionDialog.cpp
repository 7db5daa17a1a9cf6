/*
 * Builds the dialog for generated gridded winds, along with the helpers for the grid-size rows and
 * the foot buttons that its base template calls. The values live in the rules object: the
 * constructor lays out the controls, sets their ranges and starts the rules, ExchangeOut copies
 * rules to controls, and ExchangeIn copies them back and reports a refused number so that OK keeps
 * the dialog open. Handlers change the rules first and then call SyncStates or ShowGridSize, so
 * the controls follow the rules.
 */
#include "Quenlor6/runsetup/ui/ZephyrionDialog.h"

#include "Quenlor6/runsetup/RunSetupHooks.h"
#include "platform/core/CFormat.h"
#include "platform/wx/DateTimePickers.h"

#include <wx/checkbox.h>
#include <wx/datectrl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timectrl.h>

// Fills the caller's pointers as it builds the controls. The parent window owns the text boxes,
// while the SpinEdit object is owned through the caller's unique_ptr.
void AddWindGridSizeControls(wxWindow* parent, wxSizer* top, std::unique_ptr<SpinEdit>& resolution,
                             wxTextCtrl*& rowsEdit, wxTextCtrl*& columnsEdit, wxTextCtrl*& cellsEdit) {
    auto* resolutionRow = new wxBoxSizer(wxHORIZONTAL);
    resolution = std::make_unique<SpinEdit>(parent, 1048, 1049);
    resolutionRow->Add(new wxStaticText(parent, wxID_ANY, "Resolution:"), 0,
                       wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    resolutionRow->Add(resolution->sizer);
    top->Add(resolutionRow, 0, wxALL, 8);

    // Two columns with gaps of 4 down and 6 across. The sizer fills row by row, so each label must
    // be added just before its box.
    auto* size = new wxFlexGridSizer(2, 4, 6);
    auto readOnly = [parent](int id) {
        return new wxTextCtrl(parent, id, "", wxDefaultPosition, wxSize(90, -1), wxTE_READONLY);
    };
    rowsEdit = readOnly(1347);
    columnsEdit = readOnly(1348);
    cellsEdit = readOnly(1349);
    size->Add(new wxStaticText(parent, wxID_ANY, "Rows:"), 0, wxALIGN_CENTER_VERTICAL);
    size->Add(rowsEdit);
    size->Add(new wxStaticText(parent, wxID_ANY, "Columns:"), 0, wxALIGN_CENTER_VERTICAL);
    size->Add(columnsEdit);
    size->Add(new wxStaticText(parent, wxID_ANY, "Number of Zephyrion cells:"), 0, wxALIGN_CENTER_VERTICAL);
    size->Add(cellsEdit);
    top->Add(size, 0, wxLEFT | wxRIGHT, 8);
}

void ShowWindGridSize(wxTextCtrl* rowsEdit, wxTextCtrl* columnsEdit, wxTextCtrl* cellsEdit, int rows,
                      int columns, long long cells) {
    // ChangeValue sets the text without sending a text event, which SetValue would do. The cell
    // count is a long long and needs %lld; %d would misread it.
    rowsEdit->ChangeValue(wxString::Format("%d", rows));
    columnsEdit->ChangeValue(wxString::Format("%d", columns));
    cellsEdit->ChangeValue(wxString::Format("%lld", cells));
}

void AddDialogButtons(wxDialog* dialog, wxSizer* top, int helpTopic) {
    auto* buttons = dialog->CreateButtonSizer(wxOK | wxCANCEL);
    auto* help = new wxButton(dialog, 1363, "Help");
    buttons->Add(help, 0, wxLEFT, 8);
    top->Add(buttons, 0, wxEXPAND | wxALL, 8);
    // Fitting comes after the last row is added: it sizes the dialog to what the sizer holds at
    // that moment and makes that the minimum size.
    dialog->SetSizerAndFit(top);
    help->Bind(wxEVT_BUTTON, [helpTopic](wxCommandEvent&) { ShowRunSetupHelp(helpTopic); });
}

CZephyrionDialog::CZephyrionDialog(wxWindow* owner, CRun* run)
    : WindGridDialog(owner, 271, "Zephyrion Options", run) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    AddGridSizeControls(top);
    auto* warning = new wxTextCtrl(this, 1354, wxString::FromUTF8(ZephyrionWarningText), wxDefaultPosition,
                                   wxSize(360, 44), wxTE_READONLY | wxTE_MULTILINE);
    top->Add(warning, 0, wxEXPAND | wxALL, 8);

    auto* diurnal = new wxStaticBoxSizer(wxVERTICAL, this, "Diurnal Settings");
    wxWindow* diurnalBox = diurnal->GetStaticBox();
    diurnalCheck = new wxCheckBox(diurnalBox, 1338, "Use Diurnal Simulation");
    diurnal->Add(diurnalCheck, 0, wxALL, 4);
    auto* weather = new wxFlexGridSizer(2, 4, 6);
    temperature = std::make_unique<SpinEdit>(diurnalBox, 1339, 1340);
    cloudCover = std::make_unique<SpinEdit>(diurnalBox, 1341, 1342);
    weather->Add(new wxStaticText(diurnalBox, wxID_ANY, "Air Temp (F):"), 0, wxALIGN_CENTER_VERTICAL);
    weather->Add(temperature->sizer);
    weather->Add(new wxStaticText(diurnalBox, wxID_ANY, "Cloud Cover (% 0 - 100):"), 0,
                 wxALIGN_CENTER_VERTICAL);
    weather->Add(cloudCover->sizer);
    diurnal->Add(weather, 0, wxALL, 4);
    auto* when = new wxStaticBoxSizer(wxHORIZONTAL, diurnalBox, "Calculation Date/Time");
    wxWindow* whenBox = when->GetStaticBox();
    dayPicker = new wxDatePickerCtrl(whenBox, 1038, wxDefaultDateTime, wxDefaultPosition, wxDefaultSize,
                                     wxDP_DROPDOWN | wxDP_SHOWCENTURY);
    timePicker = new wxTimePickerCtrl(whenBox, 1039);
    CarryTimeFields(timePicker);
    when->Add(new wxStaticText(whenBox, wxID_ANY, "Day:"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
    when->Add(dayPicker, 0, wxALL, 4);
    when->Add(new wxStaticText(whenBox, wxID_ANY, "Time:"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
    when->Add(timePicker, 0, wxALL, 4);
    diurnal->Add(when, 0, wxALL, 4);
    useEndButton = new wxButton(diurnalBox, 1346, "Use Conditoning Period End");
    diurnal->Add(useEndButton, 0, wxALL, 4);
    top->Add(diurnal, 0, wxEXPAND | wxALL, 8);

    FinishLayout(top, 54);

    // The rules get the window once all its controls exist. The resolution's lower limit comes
    // from the rules, and the ranges are in place before Init. The handlers are bound further
    // down, so none of them runs during this set-up.
    rules.AttachWindow(this);
    const int minimum = rules.MinimumResolution();
    resolution->SetRange(minimum, ZephyrionMaximumResolution);
    temperature->SetRange(-100, 200);
    cloudCover->SetRange(0, 100);
    rules.Init();
    SyncStates();

    diurnalCheck->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        rules.diurnal = diurnalCheck->GetValue() ? 1 : 0;
        rules.UpdateDiurnalControls();
        SyncStates();
    });
    useEndButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        rules.UseConditioningPeriodEnd();
        SyncStates();
    });
    // The counts follow the resolution; a refused value leaves the last counts shown.
    resolution->edit->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        // Skip lets the text box do its own focus handling as well; without it the native control
        // would miss the event. While the dialog is being destroyed the value is no longer read.
        event.Skip();
        if (IsBeingDeleted())
            return;
        int value = 0;
        if (ExchangeInt(resolution->edit, value, rules.MinimumResolution(), ZephyrionMaximumResolution)) {
            rules.resolution = value;
            rules.ComputeGridSize();
            ShowGridSize();
        }
    });
    OnResolutionArrows([this] {
        rules.ComputeGridSize();
        ShowGridSize();
    });
}

// Stops at the first number ExchangeInt refuses. The check box and the pickers have been copied
// into the rules by then, but OnOK calls ApplyToRun only after a true result, so a refusal does
// not apply them to the run.
bool CZephyrionDialog::ExchangeIn() {
    rules.diurnal = diurnalCheck->GetValue() ? 1 : 0;
    const wxDateTime day = dayPicker->GetValue();
    const wxDateTime clock = timePicker->GetValue();
    rules.day = FromWxDateTime(day);
    rules.time = FromWxDateTime(clock);
    int value = 0;
    if (!ExchangeInt(resolution->edit, value, rules.MinimumResolution(), ZephyrionMaximumResolution))
        return false;
    rules.resolution = value;
    return ExchangeInt(temperature->edit, rules.airTemperature) &&
           ExchangeInt(cloudCover->edit, rules.cloudCover);
}

void CZephyrionDialog::ExchangeOut() {
    diurnalCheck->SetValue(rules.diurnal != 0);
    PutInt(*resolution, rules.resolution);
    PutInt(*temperature, rules.airTemperature);
    PutInt(*cloudCover, rules.cloudCover);
    SetPickerDate(dayPicker, ToWxDateTime(rules.day));
    // An invalid time leaves the picker at the time it already shows.
    if (const wxDateTime clock = ToWxDateTime(rules.time); clock.IsValid())
        timePicker->SetValue(clock);
    ShowGridSize();
}

// Shows the rules' flags on the controls and decides nothing itself. It has to be called after the
// rules have updated; called before, it would show the old state.
void CZephyrionDialog::SyncStates() {
    diurnalCheck->SetValue(rules.diurnal != 0);
    diurnalCheck->Enable(rules.diurnalCheckEnabled);
    temperature->Enable(rules.diurnalControlsEnabled);
    cloudCover->Enable(rules.diurnalControlsEnabled);
    dayPicker->Enable(rules.diurnalControlsEnabled);
    timePicker->Enable(rules.diurnalControlsEnabled);
    useEndButton->Enable(rules.useEndEnabled);
}

CZephyrionDialog::~CZephyrionDialog() {
    // The controls' handlers use members that go before the base class destroys the controls.
    DestroyChildren();
}
