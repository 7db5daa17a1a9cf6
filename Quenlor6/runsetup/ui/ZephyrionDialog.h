#pragma once
// "Zephyrion Options": the generated gridded winds of a run; binds its controls to ZephyrionRules.

#include "Quenlor6/runsetup/ZephyrionRules.h"
#include "Quenlor6/runsetup/ui/RunSetupWidgets.h"

#include <memory>

#include <wx/dialog.h>

class CRun;
class wxCheckBox;
class wxDatePickerCtrl;
class wxTimePickerCtrl;
class wxSizer;
class wxTextCtrl;

// The resolution spin (1048, 1049) and the read-only rows, columns and cells (1347-1349) of a generated
// wind grid, as both wind-model dialogs show them.
void AddWindGridSizeControls(wxWindow* parent, wxSizer* top, std::unique_ptr<SpinEdit>& resolution,
                             wxTextCtrl*& rowsEdit, wxTextCtrl*& columnsEdit, wxTextCtrl*& cellsEdit);
void ShowWindGridSize(wxTextCtrl* rowsEdit, wxTextCtrl* columnsEdit, wxTextCtrl* cellsEdit, int rows,
                      int columns, long long cells);

class CZephyrionDialog : public wxDialog, public PageWindow {
public:
    CZephyrionDialog(wxWindow* owner, CRun* run);
    ~CZephyrionDialog() override;

    bool ExchangeIn() override;
    void ExchangeOut() override;
    void SyncStates();

    ZephyrionRules rules;
    wxCheckBox* diurnalCheck = nullptr;     // 1338
    std::unique_ptr<SpinEdit> resolution;   // 1048, 1049
    std::unique_ptr<SpinEdit> temperature;  // 1339, 1340
    std::unique_ptr<SpinEdit> cloudCover;   // 1341, 1342
    wxDatePickerCtrl* dayPicker = nullptr;  // 1038
    wxTimePickerCtrl* timePicker = nullptr; // 1039
    wxTextCtrl* rowsEdit = nullptr;         // 1347
    wxTextCtrl* columnsEdit = nullptr;      // 1348
    wxTextCtrl* cellsEdit = nullptr;        // 1349
    wxButton* useEndButton = nullptr;       // 1346

private:
    void ShowGridSize();
    void OnOK(wxCommandEvent& event);
};
