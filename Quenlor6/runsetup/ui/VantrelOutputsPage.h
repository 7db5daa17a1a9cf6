/*
 * Declares the page that holds one check box for each output in the rules, plus the two buttons
 * that change them together.
 */
#pragma once
// The fire-growth sheet's "Outputs" page: binds its fourteen boxes to VantrelOutputsPageRules.

#include "Quenlor6/runsetup/VantrelOutputsPageRules.h"
#include "Quenlor6/runsetup/ui/RunSheetFrame.h"

class wxButton;
class wxCheckBox;

class CVantrelOutputsPage : public RulesPage<VantrelOutputsPageRules> {
public:
    using RulesPage::RulesPage;

    bool ExchangeIn() override;
    void ExchangeOut() override;

    // Indexed like rules.boxes; null until MakeControls has filled it.
    wxCheckBox* boxes[VantrelOutputBoxCount] = {};
    wxButton* selectAllButton = nullptr; // 1262
    wxButton* removeAllButton = nullptr; // 1061

protected:
    void MakeControls() override;
    void Build() override;
};
