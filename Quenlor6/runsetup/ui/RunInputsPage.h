#pragma once
// The run sheet's "Inputs" page: binds its controls to RunInputsPageRules. The controls are built
// the first time the page is shown.

#include "Quenlor6/runsetup/RunInputsPageRules.h"
#include "Quenlor6/runsetup/ui/RunSetupWidgets.h"
#include "Quenlor6/runsetup/ui/RunSheetFrame.h"

#include <memory>

class wxCheckBox;
class wxChoice;
class wxDatePickerCtrl;
class wxRadioButton;
class wxStaticText;
class wxTimePickerCtrl;

class CRunInputsPage : public RulesPage<RunInputsPageRules>, public InputsPageDialogs, public FuelFileRows {
public:
    using RulesPage::RulesPage;
    ~CRunInputsPage() override;

    // Leaving the page applies it; a refused typed value keeps it.
    bool OnKillActive() override;
    bool ExchangeIn() override;
    void ExchangeOut() override;
    std::optional<FuelMoistureColumns> AskDefaultMoistures() override;
    bool ShowZephyrionOptions(CRun& run) override;

    // Enabling, checks and labels from the rules, leaving typed values alone.
    void SyncStates();

    wxTextCtrl* nameEdit = nullptr;           // 1055
    wxRadioButton* windRadios[5] = {};        // by wind mode
    std::unique_ptr<SpinEdit> windSpeed;      // 1031, 1059
    std::unique_ptr<SpinEdit> azimuth;        // 1033, 1034
    wxStaticText* azimuthLabel = nullptr;     // 1358
    wxChoice* speedUnits = nullptr;           // 1505
    wxButton* zephyrionButton = nullptr;      // 1341
    MenuButton* directionButton = nullptr;    // 1483
    wxTextCtrl* directionPath = nullptr;      // 1060
    MenuButton* speedButton = nullptr;        // 1484
    wxTextCtrl* speedPath = nullptr;          // 1047
    std::unique_ptr<SpinEdit> foliarMoisture; // 1071, 1074
    wxChoice* crownFireMethod = nullptr;      // 1380
    wxRadioButton* fixedRadio = nullptr;      // 1035
    wxRadioButton* streamRadio = nullptr;     // 1048
    MenuButton* wxsButton = nullptr;          // 1476
    wxTextCtrl* wxsPath = nullptr;            // 1049
    wxDatePickerCtrl* startDate = nullptr;    // 1038
    wxTimePickerCtrl* startTime = nullptr;    // 1039
    wxDatePickerCtrl* endDate = nullptr;      // 1040
    wxTimePickerCtrl* endTime = nullptr;      // 1041

protected:
    void MakeControls() override;
    void Build() override;
    // The control states follow every edit.
    void PageEdited() override;

private:
    void BindEvents();
    bool IsMenuItemEnabled(int id) const;
};
