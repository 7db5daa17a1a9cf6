#pragma once
// "Vantrel Zephyrion Options" (dialog 288): a fire-growth run's generated-wind options; binds its
// controls to VantrelZephyrionRules.

#include "Quenlor6/runsetup/PageWindow.h"
#include "Quenlor6/runsetup/VantrelZephyrionRules.h"
#include "Quenlor6/runsetup/ui/RunSetupWidgets.h"

#include <memory>

#include <wx/dialog.h>

class CRun;
class wxCheckBox;
class wxTextCtrl;

class CVantrelZephyrionDialog : public wxDialog, public PageWindow {
public:
    CVantrelZephyrionDialog(wxWindow* parent, CRun* run);
    ~CVantrelZephyrionDialog() override;

    bool ExchangeIn() override;
    void ExchangeOut() override;
    void UpdateGridSize();

    VantrelZephyrionRules rules;
    std::unique_ptr<SpinEdit> resolution; // 1048, 1049
    wxTextCtrl* rowsEdit = nullptr;       // 1347
    wxTextCtrl* columnsEdit = nullptr;    // 1348
    wxTextCtrl* cellsEdit = nullptr;      // 1349
    wxTextCtrl* noteEdit = nullptr;       // 1354
    wxCheckBox* diurnalCheck = nullptr;   // 1544

private:
    void OnOK(wxCommandEvent& event);
};
