#include "Quenlor6/runsetup/ui/VantrelZephyrionDialog.h"

#include "Quenlor6/runsetup/RunSetupHooks.h"
#include "Quenlor6/runsetup/ui/ZephyrionDialog.h"
#include "platform/core/CFormat.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

CVantrelZephyrionDialog::CVantrelZephyrionDialog(wxWindow* parent, CRun* run)
    : wxDialog(parent, 288, "Vantrel Zephyrion Options"), rules(run) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    AddWindGridSizeControls(this, top, resolution, rowsEdit, columnsEdit, cellsEdit);
    noteEdit = new wxTextCtrl(this, 1354, wxString::FromUTF8(rules.note), wxDefaultPosition, wxSize(360, 44),
                              wxTE_READONLY | wxTE_MULTILINE);
    top->Add(noteEdit, 0, wxEXPAND | wxALL, 8);
    diurnalCheck = new wxCheckBox(this, 1544, "Use Diurnal Simulation");
    top->Add(diurnalCheck, 0, wxLEFT | wxRIGHT, 8);

    auto* buttons = CreateButtonSizer(wxOK | wxCANCEL);
    auto* help = new wxButton(this, 1363, "Help");
    buttons->Add(help, 0, wxLEFT, 8);
    top->Add(buttons, 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(top);

    rules.Init();
    resolution->SetRange(rules.MinimumResolution(), ZephyrionMaximumResolution);
    diurnalCheck->Enable(rules.diurnalCheckEnabled);
    ExchangeOut();

    Bind(wxEVT_BUTTON, &CVantrelZephyrionDialog::OnOK, this, wxID_OK);
    help->Bind(wxEVT_BUTTON, [](wxCommandEvent&) { ShowRunSetupHelp(18); });
    // The counts follow the resolution; a refused value leaves the last counts shown.
    resolution->edit->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        event.Skip();
        if (!IsBeingDeleted())
            UpdateGridSize();
    });
    resolution->spin->Bind(wxEVT_SPIN, [this](wxSpinEvent& event) {
        rules.resolution = event.GetPosition();
        rules.UpdateGridSize();
        ExchangeOut();
        event.Skip();
    });
}

void CVantrelZephyrionDialog::UpdateGridSize() {
    if (!ExchangeIn())
        return;
    rules.UpdateGridSize();
    ExchangeOut();
}

bool CVantrelZephyrionDialog::ExchangeIn() {
    rules.diurnal = diurnalCheck->GetValue() ? 1 : 0;
    return rules.TakeResolution(resolution->edit->GetValue().ToStdString());
}

void CVantrelZephyrionDialog::ExchangeOut() {
    resolution->SetText(platform::Format("%d", rules.resolution));
    resolution->SetPosition(rules.resolution);
    ShowWindGridSize(rowsEdit, columnsEdit, cellsEdit, rules.rows, rules.columns, rules.cells);
    diurnalCheck->SetValue(rules.diurnal != 0);
}

void CVantrelZephyrionDialog::OnOK(wxCommandEvent&) {
    if (!ExchangeIn())
        return;
    rules.ApplyToRun();
    EndModal(wxID_OK);
}

CVantrelZephyrionDialog::~CVantrelZephyrionDialog() {
    // The controls' handlers use members that go before the base class destroys the controls.
    DestroyChildren();
}
