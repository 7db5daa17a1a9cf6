/*
 * Shows a run's generated-wind options and keeps the controls in step with the rules object. When
 * the resolution edit loses focus, UpdateGridSize reads the controls through ExchangeIn, has the
 * rules work out the grid again and shows the result through ExchangeOut; the arrows skip the
 * reading step.
 */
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
    : WindGridDialog(parent, 288, "Vantrel Zephyrion Options", run) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    AddGridSizeControls(top);
    noteEdit = new wxTextCtrl(this, 1354, wxString::FromUTF8(rules.note), wxDefaultPosition, wxSize(360, 44),
                              wxTE_READONLY | wxTE_MULTILINE);
    top->Add(noteEdit, 0, wxEXPAND | wxALL, 8);
    diurnalCheck = new wxCheckBox(this, 1544, "Use Diurnal Simulation");
    top->Add(diurnalCheck, 0, wxLEFT | wxRIGHT, 8);

    FinishLayout(top, 18);

    rules.Init();
    // Init comes first because the range, the check box's enabled state and ExchangeOut all read
    // the rules.
    resolution->SetRange(rules.MinimumResolution(), ZephyrionMaximumResolution);
    diurnalCheck->Enable(rules.diurnalCheckEnabled);
    ExchangeOut();

    // The counts follow the resolution; a refused value leaves the last counts shown.
    resolution->edit->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        // The edit still needs the focus event for its own work, so it is passed on before
        // anything else. Focus can also leave while the dialog is being torn down, and then
        // nothing is updated.
        event.Skip();
        if (!IsBeingDeleted())
            UpdateGridSize();
    });
    OnResolutionArrows([this] {
        rules.UpdateGridSize();
        ExchangeOut();
    });
}

void CVantrelZephyrionDialog::UpdateGridSize() {
    if (!ExchangeIn())
        return;
    rules.UpdateGridSize();
    ExchangeOut();
}

bool CVantrelZephyrionDialog::ExchangeIn() {
    // The tick is stored before the resolution is judged, so it is kept even when the text is
    // refused and false is returned.
    rules.diurnal = diurnalCheck->GetValue() ? 1 : 0;
    return rules.TakeResolution(resolution->edit->GetValue().ToStdString());
}

void CVantrelZephyrionDialog::ExchangeOut() {
    PutInt(*resolution, rules.resolution);
    ShowGridSize();
    diurnalCheck->SetValue(rules.diurnal != 0);
}

CVantrelZephyrionDialog::~CVantrelZephyrionDialog() {
    // The controls' handlers use members that go before the base class destroys the controls.
    DestroyChildren();
}
