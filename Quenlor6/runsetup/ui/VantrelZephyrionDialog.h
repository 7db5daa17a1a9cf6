/*
 * Declares the dialog as a WindGridDialog over VantrelZephyrionRules, adding a note, a diurnal
 * check box and its own exchange of values between controls and rules.
 */
#pragma once
// "Vantrel Zephyrion Options" (dialog 288): a fire-growth run's generated-wind options; binds its
// controls to VantrelZephyrionRules.

#include "Quenlor6/runsetup/PageWindow.h"
#include "Quenlor6/runsetup/VantrelZephyrionRules.h"
#include "Quenlor6/runsetup/ui/RunSetupWidgets.h"
#include "Quenlor6/runsetup/ui/ZephyrionDialog.h"

#include <memory>

#include <wx/dialog.h>

class CRun;
class wxCheckBox;
class wxTextCtrl;

class CVantrelZephyrionDialog : public WindGridDialog<VantrelZephyrionRules> {
public:
    CVantrelZephyrionDialog(wxWindow* parent, CRun* run);
    ~CVantrelZephyrionDialog() override;

    bool ExchangeIn() override;
    void ExchangeOut() override;
    // Leaves the shown counts alone when ExchangeIn returns false.
    void UpdateGridSize();

    // Both controls are children of the dialog, which destroys them.
    wxTextCtrl* noteEdit = nullptr;     // 1354
    wxCheckBox* diurnalCheck = nullptr; // 1544
};
