#pragma once
// The fire-growth sheet's "Outputs" page: binds its fourteen boxes to VantrelOutputsPageRules.

#include "Quenlor6/runsetup/VantrelOutputsPageRules.h"
#include "Quenlor6/runsetup/ui/RunSheetFrame.h"

class wxButton;
class wxCheckBox;

class CVantrelOutputsPage : public RunSheetPageWindow {
public:
    CVantrelOutputsPage(wxWindow* parent, RunSheetFrame* frame, VantrelOutputsPageRules& rules);
    ~CVantrelOutputsPage() override;

    bool ExchangeIn() override;
    void ExchangeOut() override;

    VantrelOutputsPageRules& rules;
    wxCheckBox* boxes[VantrelOutputBoxCount] = {};
    wxButton* selectAllButton = nullptr; // 1262
    wxButton* removeAllButton = nullptr; // 1061

protected:
    void Build() override;
};
