/*
 * Declares a page that plays three parts at once: a sheet page exchanging values with its rules,
 * the provider of the dialogs those rules ask for, and the holder of the fuel file rows.
 * MakeControls must run before Build, which uses the control pointers.
 */
#pragma once
// The fire-growth sheet's "Weather Inputs" page: binds its controls to VantrelFbInputsPageRules.

#include "Quenlor6/runsetup/VantrelFbInputsPageRules.h"
#include "Quenlor6/runsetup/ui/RunSetupWidgets.h"
#include "Quenlor6/runsetup/ui/RunSheetFrame.h"

class wxCheckBox;
class wxRadioButton;

class CVantrelFbInputsPage : public RulesPage<VantrelFbInputsPageRules>,
                             public InputsPageDialogs,
                             public FuelFileRows {
public:
    using RulesPage::RulesPage;

    bool ExchangeIn() override;
    void ExchangeOut() override;
    std::optional<FuelMoistureColumns> AskDefaultMoistures() override;
    // "Vantrel Zephyrion Options" (dialog 288).
    bool ShowZephyrionOptions(CRun& run) override;

    // These pointers are null until MakeControls runs. The windows belong to their wx parent, so
    // the page never deletes them itself.
    wxTextCtrl* nameEdit = nullptr;           // 1055
    wxRadioButton* fromInputsRadio = nullptr; // 1381
    wxRadioButton* generatedRadio = nullptr;  // 1334
    wxRadioButton* atmRadio = nullptr;        // 1029
    wxButton* zephyrionButton = nullptr;      // 1341
    MenuButton* atmButton = nullptr;          // 1479
    wxTextCtrl* atmPath = nullptr;            // 1410

protected:
    void MakeControls() override;
    void Build() override;

private:
    void SyncStates();
    bool IsMenuItemEnabled(int id) const;
};
