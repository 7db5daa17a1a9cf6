#pragma once
// The fire-growth sheet's "Weather Inputs" page: binds its controls to VantrelFbInputsPageRules.

#include "Quenlor6/runsetup/VantrelFbInputsPageRules.h"
#include "Quenlor6/runsetup/ui/RunSetupWidgets.h"
#include "Quenlor6/runsetup/ui/RunSheetFrame.h"

class wxCheckBox;
class wxRadioButton;

class CVantrelFbInputsPage : public RunSheetPageWindow, public InputsPageDialogs {
public:
    CVantrelFbInputsPage(wxWindow* parent, RunSheetFrame* frame, VantrelFbInputsPageRules& rules);
    ~CVantrelFbInputsPage() override;

    bool ExchangeIn() override;
    void ExchangeOut() override;
    std::optional<FuelMoistureColumns> AskDefaultMoistures() override;
    // "Vantrel Zephyrion Options" (dialog 288).
    bool ShowZephyrionOptions(CRun& run) override;

    VantrelFbInputsPageRules& rules;
    wxTextCtrl* nameEdit = nullptr;           // 1055
    MenuButton* fmsButton = nullptr;          // 1477
    wxTextCtrl* fmsPath = nullptr;            // 1056
    wxCheckBox* customFuelsCheck = nullptr;   // 1045
    MenuButton* fmdButton = nullptr;          // 1478
    wxTextCtrl* fmdPath = nullptr;            // 1027
    wxRadioButton* fromInputsRadio = nullptr; // 1381
    wxRadioButton* generatedRadio = nullptr;  // 1334
    wxRadioButton* atmRadio = nullptr;        // 1029
    wxButton* zephyrionButton = nullptr;      // 1341
    MenuButton* atmButton = nullptr;          // 1479
    wxTextCtrl* atmPath = nullptr;            // 1410

protected:
    void Build() override;

private:
    void SyncStates();
    void AfterEdit();
    bool IsMenuItemEnabled(int id) const;

    bool filling = false;
};
