#pragma once
// The run sheet's "Fire Behavior Options" page: binds its controls to RunOutputsPageRules. The
// controls are built the first time the page is shown.

#include "Quenlor6/runsetup/RunOutputsPageRules.h"
#include "Quenlor6/runsetup/ui/RunSetupWidgets.h"
#include "Quenlor6/runsetup/ui/RunSheetFrame.h"

#include <memory>

class wxCheckBox;
class wxRadioButton;

class CRunOutputsPage : public RulesPage<RunOutputsPageRules> {
public:
    using RulesPage::RulesPage;
    ~CRunOutputsPage() override;

    // Leaving the page takes its values.
    bool OnKillActive() override;
    bool ExchangeIn() override;
    void ExchangeOut() override;

    wxCheckBox* boxes[RunOutputBoxCount] = {};
    std::unique_ptr<SpinEdit> processors;   // 1214, 1213
    std::unique_ptr<SpinEdit> degrees;      // 1025, 1032
    wxRadioButton* relativeRadio = nullptr; // 1029
    wxRadioButton* northRadio = nullptr;    // 1030
    wxButton* selectAllButton = nullptr;    // 1060
    wxButton* removeAllButton = nullptr;    // 1061

protected:
    void MakeControls() override;
    void Build() override;

private:
    void BindEvents();
    // Checks the degrees or processors edit the focus left.
    void CheckLeftEdit(bool isDegrees);
};
