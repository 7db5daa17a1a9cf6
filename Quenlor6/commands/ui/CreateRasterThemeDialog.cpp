/*
 * Asks which attribute field to turn into a grid theme and what to name the result. Choosing a
 * field runs SelectField, which proposes a name; OK copies both texts into public members, which
 * the installed opener reads once the modal loop has ended. Cancelling gives the caller an empty
 * optional.
 */
#include "Quenlor6/commands/ui/CreateRasterThemeDialog.h"

#include "Quenlor6/commands/RasterFromVector.h"
#include "Quenlor6/document/DocDialogHooks.h"
#include "Quenlor6/themes/VectorTheme.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

constexpr int IdFieldList = 1349;
constexpr int IdNameEdit = 1350;

} // namespace

CCreateRasterThemeDlg::CCreateRasterThemeDlg(wxWindow* parent, const CVectorTheme* vectorTheme)
    : wxDialog(parent, wxID_ANY, "Create Raster Theme"), theme(vectorTheme) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2, 6, 6);
    grid->AddGrowableCol(1);
    fieldList = new wxChoice(this, IdFieldList);
    if (theme)
        for (const std::string& name : RasterFieldNames(*theme))
            fieldList->Append(wxString::FromUTF8(name));
    nameEdit = new wxTextCtrl(this, IdNameEdit, wxEmptyString, wxDefaultPosition, wxSize(240, -1));
    grid->Add(new wxStaticText(this, wxID_ANY, "Field:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(fieldList, 1, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, "Name:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(nameEdit, 1, wxEXPAND);
    top->Add(grid, 1, wxEXPAND | wxALL, 10);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(top);

    // Setting a wxChoice selection from code sends no wxEVT_CHOICE, so SelectField can set it
    // again here without calling itself in a loop.
    fieldList->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { SelectField(fieldList->GetSelection()); });
    // Field and Name are filled only on OK, before the modal loop ends. Nothing is checked: with
    // no field selected, Field is an empty string.
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            Field = fieldList->GetStringSelection().utf8_string();
            Name = nameEdit->GetValue().utf8_string();
            EndModal(wxID_OK);
        },
        wxID_OK);
}

// An index outside the list, such as the -1 of an empty selection, changes nothing. A valid one
// replaces whatever is in the name box, including a name the user has typed.
void CCreateRasterThemeDlg::SelectField(int index) {
    if (index < 0 || index >= static_cast<int>(fieldList->GetCount()))
        return;
    fieldList->SetSelection(index);
    const std::string field = fieldList->GetString(static_cast<unsigned>(index)).utf8_string();
    nameEdit->SetValue(wxString::FromUTF8(RasterThemeName(theme ? theme->Name : std::string(), field)));
}

void InstallCreateRasterThemeDialog() {
    GetDocDialogHooks().ChooseRasterField = [](CQNL4Doc&,
                                               CVectorTheme& theme) -> std::optional<RasterThemeChoice> {
        CCreateRasterThemeDlg dialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, &theme);
        if (dialog.ShowModal() != wxID_OK)
            return std::nullopt;
        return RasterThemeChoice{dialog.Field, dialog.Name};
    };
}
