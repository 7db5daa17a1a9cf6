/*
 * Lets the user type default fuel moistures in a modal dialog and hands them back as columns. The
 * constructor fills one spin edit per field from the rules, OnOK gives the typed texts back to the
 * rules, and AskFuelMoistures takes the columns from them only after OK, while the dialog still
 * exists.
 */
#include "Quenlor6/runsetup/ui/FuelMoisturesDialog.h"

#include "platform/core/CFormat.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

CFuelMoisturesDialog::CFuelMoisturesDialog(wxWindow* owner)
    : wxDialog(owner, 264, "Set Default Fuel Moistures") {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2, 4, 8);
    const auto& info = GetFuelMoistureFields();
    for (size_t i = 0; i < info.size(); ++i) {
        fields[i] = std::make_unique<SpinEdit>(this, info[i].editId, info[i].spinId);
        fields[i]->SetRange(info[i].spinMinimum, info[i].spinMaximum);
        fields[i]->SetPosition(rules.values[i]);
        fields[i]->SetText(platform::Format("%d", rules.values[i]));
        grid->Add(new wxStaticText(this, wxID_ANY, info[i].label), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(fields[i]->sizer);
    }
    top->Add(grid, 0, wxALL, 10);
    top->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(top);
    // OnOK does not skip the event, so the default OK handling does not close the dialog: it stays
    // open, with the typed texts, until TakeTexts accepts them.
    Bind(wxEVT_BUTTON, &CFuelMoisturesDialog::OnOK, this, wxID_OK);
}

void CFuelMoisturesDialog::OnOK(wxCommandEvent&) {
    std::array<std::string, 6> texts;
    for (size_t i = 0; i < texts.size(); ++i)
        texts[i] = fields[i]->GetText();
    if (rules.TakeTexts(texts))
        EndModal(wxID_OK);
}

CFuelMoisturesDialog::~CFuelMoisturesDialog() {
    // The controls' handlers use members that go before the base class destroys the controls.
    DestroyChildren();
}

std::optional<FuelMoistureColumns> AskFuelMoistures(wxWindow* owner) {
    CFuelMoisturesDialog dialog(owner);
    if (dialog.ShowModal() != wxID_OK)
        return std::nullopt;
    return dialog.rules.Columns();
}
