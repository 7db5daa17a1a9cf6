#pragma once
// "Set Default Fuel Moistures": the six moistures written for every fuel model of a new moisture
// file.

#include "Quenlor6/runsetup/FuelMoisturesRules.h"
#include "Quenlor6/runsetup/ui/RunSetupWidgets.h"

#include <array>
#include <memory>
#include <optional>

#include <wx/dialog.h>

class CFuelMoisturesDialog : public wxDialog {
public:
    explicit CFuelMoisturesDialog(wxWindow* owner);
    ~CFuelMoisturesDialog() override;

    FuelMoisturesRules rules;
    std::array<std::unique_ptr<SpinEdit>, 6> fields;

private:
    void OnOK(wxCommandEvent& event);
};

// The dialog over owner, for an inputs page's new moisture file; nothing after Cancel.
std::optional<FuelMoistureColumns> AskFuelMoistures(wxWindow* owner);
