/*
 * Builds the weather inputs page and carries values between its controls and the rules object.
 * MakeControls creates the windows. Build then connects each control to a rules call and loads the
 * run. From there ExchangeIn copies the name and the custom fuels tick into the rules, and
 * ExchangeOut writes the rules' state back to the controls, ending with SyncStates for what is
 * enabled. The page also serves the rules as their source of dialogs, so the rules can ask the
 * user for moistures or wind options.
 */
#include "Quenlor6/runsetup/ui/VantrelFbInputsPage.h"

#include "Quenlor6/runsetup/ui/FuelMoisturesDialog.h"
#include "Quenlor6/runsetup/ui/VantrelZephyrionDialog.h"

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <optional>

void CVantrelFbInputsPage::MakeControls() {
    auto* top = new wxBoxSizer(wxVERTICAL);

    top->Add(RunNameRow(this, nameEdit), 0, wxEXPAND | wxALL, 6);

    top->Add(MakeFuelFileRows(this), 0, wxEXPAND | wxALL, 6);

    auto* wind = new wxStaticBoxSizer(wxVERTICAL, this, "Winds");
    wxWindow* windBox = wind->GetStaticBox();
    fromInputsRadio = GroupRadio(windBox, 1381, "Wind Direction From Weather Inputs");
    generatedRadio = new wxRadioButton(windBox, 1334, "Generate Gridded Wind From Weather Inputs");
    atmRadio = new wxRadioButton(windBox, 1029, "Gridded Winds From ATM File");
    zephyrionButton = new wxButton(windBox, 1341, "Zephyrion Options");
    wind->Add(fromInputsRadio, 0, wxALL, 2);
    auto* generatedRow = new wxBoxSizer(wxHORIZONTAL);
    generatedRow->Add(generatedRadio, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 12);
    generatedRow->Add(zephyrionButton);
    wind->Add(generatedRow, 0, wxALL, 2);
    wind->Add(atmRadio, 0, wxALL, 2);
    atmButton = new MenuButton(windBox, 1479, "Atmosphere Grid File",
                               {{ID_OPEN_ATM, "&Open Atmosphere Grid File..."},
                                {ID_NEW_ATM, "&New Atmosphere Grid File"},
                                {ID_EDIT_ATM, "&Edit Atmosphere Grid File"}});
    atmPath = PathEdit(windBox, 1410);
    wind->Add(FileRow(atmButton, atmPath), 0, wxEXPAND | wxALL, 2);
    top->Add(wind, 0, wxEXPAND | wxALL, 6);
    SetSizer(top);
}

void CVantrelFbInputsPage::Build() {
    filling = true;

    // The lambda asks the rules each time it is called, so the menu items follow rules.controls
    // without any step in SyncStates.
    for (MenuButton* button : {fmsButton, fmdButton, atmButton})
        button->isEnabled = [this](int id) { return IsMenuItemEnabled(id); };

    OnTyped({nameEdit}, [this] { rules.OnNameChanged(); });
    OnTick(customFuelsCheck, [this](bool) { rules.OnCustomFuelsClicked(); });
    OnClick(fromInputsRadio, [this] { rules.OnWindOption(VantrelWindFromInputs); });
    OnClick(generatedRadio, [this] { rules.OnWindOption(VantrelWindGenerated); });
    OnClick(atmRadio, [this] { rules.OnWindOption(VantrelWindAtmFile); });
    OnClick(zephyrionButton, [this] { rules.ZephyrionOptions(); });
    OnMenu([this](int id) {
        // Reading an atmosphere file loads its grids. The editor is a window of its own, used
        // with the normal cursor.
        std::optional<wxBusyCursor> wait;
        // The optional stays empty for the other commands. When filled, it holds the busy cursor
        // until the lambda returns, which covers the whole of OnCommand.
        if (id == ID_OPEN_ATM)
            wait.emplace();
        rules.OnCommand(id);
    });

    // Dialogs and window are attached before the load, so that LoadFromRun already has both to
    // work with.
    rules.SetDialogs(this);
    rules.AttachWindow(this);
    rules.LoadFromRun();
    filling = false;
}

bool CVantrelFbInputsPage::IsMenuItemEnabled(int id) const {
    switch (id) {
    case ID_EDIT_FMS:
        return rules.controls.editFmsEnabled;
    case ID_EDIT_FMD:
        return rules.controls.editFmdEnabled;
    case ID_EDIT_ATM:
        return rules.controls.editAtmEnabled;
    // The open and new items have no flag of their own and stay enabled whenever their button is.
    default:
        return true;
    }
}

bool CVantrelFbInputsPage::ExchangeIn() {
    if (!IsCreated())
        return true;
    // The wind option is not read here, because the radio handlers pass it to the rules at the
    // click.
    rules.name = nameEdit->GetValue().utf8_string();
    rules.useCustomFuels = customFuelsCheck->GetValue() ? 1 : 0;
    return true;
}

void CVantrelFbInputsPage::ExchangeOut() {
    if (!IsCreated() || !nameEdit)
        return;
    const Filling fill(*this);
    // Rewriting equal text would disturb the caret while the user types. ChangeValue, unlike
    // SetValue, sends no text event, so the name handler is not called again.
    if (nameEdit->GetValue().utf8_string() != rules.name)
        nameEdit->ChangeValue(wxString::FromUTF8(rules.name));
    ShowFuelFiles(rules.fuelMoistureFile, rules.customFuelsFile, rules.useCustomFuels != 0);
    ShowPathEnd(atmPath, rules.atmFile);
    fromInputsRadio->SetValue(rules.windOption == VantrelWindFromInputs);
    generatedRadio->SetValue(rules.windOption == VantrelWindGenerated);
    atmRadio->SetValue(rules.windOption == VantrelWindAtmFile);
    SyncStates();
}

// Covers whole buttons and the path box; single menu items are answered by IsMenuItemEnabled
// instead.
void CVantrelFbInputsPage::SyncStates() {
    const VantrelInputsControls& c = rules.controls;
    fmdButton->Enable(c.fuelModelFileEnabled);
    zephyrionButton->Enable(c.zephyrionEnabled);
    atmButton->Enable(c.atmEnabled);
    atmPath->Enable(c.atmEnabled);
}

std::optional<FuelMoistureColumns> CVantrelFbInputsPage::AskDefaultMoistures() {
    return AskFuelMoistures(this);
}

bool CVantrelFbInputsPage::ShowZephyrionOptions(CRun& run) {
    // The sheet's top-level window is the parent, so the modal dialog blocks the whole sheet and
    // not just this page. Closing it any way but OK returns false.
    CVantrelZephyrionDialog dialog(wxGetTopLevelParent(this), &run);
    return dialog.ShowModal() == wxID_OK;
}
