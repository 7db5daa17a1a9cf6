#pragma once
// The run sheet's "Fire Behavior Options" page: binds its controls to RunOutputsPageRules. The
// controls are built the first time the page is shown.

#include "Quenlor6/runsetup/RunOutputsPageRules.h"
#include "Quenlor6/runsetup/ui/RunSetupWidgets.h"

#include <memory>

#include <wx/panel.h>

class CRunSheet;
class wxCheckBox;
class wxRadioButton;

class CRunOutputsPage : public wxPanel, public PageWindow {
public:
    CRunOutputsPage(wxWindow* parent, CRunSheet* sheet, RunOutputsPageRules& rules);
    ~CRunOutputsPage() override;

    bool IsCreated() const { return created; }
    void EnsureCreated();
    void OnSetActive();

    bool ExchangeIn() override;
    void ExchangeOut() override;

    RunOutputsPageRules& rules;
    wxCheckBox* boxes[RunOutputBoxCount] = {};
    std::unique_ptr<SpinEdit> processors;   // 1214, 1213
    std::unique_ptr<SpinEdit> degrees;      // 1025, 1032
    wxRadioButton* relativeRadio = nullptr; // 1029
    wxRadioButton* northRadio = nullptr;    // 1030
    wxButton* selectAllButton = nullptr;    // 1060
    wxButton* removeAllButton = nullptr;    // 1061

private:
    void Build();
    void BindEvents();
    void AfterEdit();

    CRunSheet* sheet;
    bool created = false;
    bool filling = false;
};
