/*
 * Shows a rules object's legends in a list box and passes each user action back to it. Choosing a
 * type or a legend updates the rules first; the list and the buttons are then redrawn from them,
 * so the rules hold the true state and the controls only mirror it. Adding and editing go through
 * replaceable callbacks, which the constructor sets to modal dialogs.
 */
#include "Quenlor6/preferences/ui/PredefinedLegendsDialog.h"

#include "Quenlor6/document/DocPreferences.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

CPredefinedLegendsDialog::CPredefinedLegendsDialog(wxWindow* parent, DocumentSettings& settings,
                                                   LegendEditorLists editorLists)
    : wxDialog(parent, wxID_ANY, "Predefined Legends"), rules(settings), lists(std::move(editorLists)) {
    types = new wxChoice(this, 1125);
    // Each type number is stored at the same position as its text, so a list position can be
    // turned back into a type.
    for (const auto& [text, type] : PredefinedLegendsRules::ThemeTypes()) {
        types->Append(wxString::FromUTF8(text));
        typeOfItem.push_back(type);
    }
    legends = new wxListBox(this, 1124, wxDefaultPosition, wxSize(260, 200));
    addNew = new wxButton(this, 1106, "Add New");
    edit = new wxButton(this, 1107, "Edit");
    remove = new wxButton(this, 1105, "Delete");

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* typeRow = new wxBoxSizer(wxHORIZONTAL);
    typeRow->Add(new wxStaticText(this, wxID_ANY, "Theme Type:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    typeRow->Add(types, 1);
    sizer->Add(typeRow, 0, wxEXPAND | wxALL, 8);
    sizer->Add(new wxStaticText(this, wxID_ANY, "Legends:"), 0, wxLEFT, 8);
    auto* middle = new wxBoxSizer(wxHORIZONTAL);
    middle->Add(legends, 1, wxEXPAND | wxRIGHT, 6);
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    // The Help button needs no member: it is made here and answered through its id, as button
    // events travel up to the dialog.
    for (wxButton* button : {addNew, edit, remove, new wxButton(this, 1184, "Help")})
        buttons->Add(button, 0, wxEXPAND | wxBOTTOM, 4);
    middle->Add(buttons);
    sizer->Add(middle, 1, wxEXPAND | wxALL, 8);
    sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(sizer);

    Editors.EditGrid = [this](CTheme& theme, CThemeLegendData& legend) {
        CLegendCreatorDialog dialog(this, &theme, &legend, nullptr, lists);
        return dialog.ShowModal() == wxID_OK;
    };
    Editors.EditWind = [this](CWindVectorTheme& theme, CWVLegendData& legend) {
        CWVLegendCreatorDialog dialog(this, theme, legend, lists);
        return dialog.ShowModal() == wxID_OK;
    };
    // An empty optional means the prompt was cancelled, which differs from a name that was
    // entered.
    Editors.AskName = [this]() -> std::optional<std::string> {
        CGetLegendNameDialog prompt(this, lists.GridLegends);
        if (prompt.ShowModal() != wxID_OK)
            return std::nullopt;
        return prompt.Name;
    };

    types->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        const int item = types->GetSelection();
        // Without a selection the position is negative and must not index the vector, so -1 is
        // passed on as the type.
        rules.SelectType(item >= 0 ? typeOfItem[static_cast<size_t>(item)] : -1);
        ShowLegends();
    });
    legends->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) {
        rules.Selection = legends->GetSelection();
        UpdateButtons();
    });
    legends->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) {
        rules.Selection = legends->GetSelection();
        OnEdit();
    });
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnAddNew(); }, 1106);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnEdit(); }, 1107);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnDelete(); }, 1105);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            // The help callback may be unset, and calling an empty std::function would throw.
            if (lists.ShowHelp)
                lists.ShowHelp(47);
        },
        1184);
    UpdateButtons();
}

void CPredefinedLegendsDialog::SelectType(int type) {
    for (size_t i = 0; i < typeOfItem.size(); ++i)
        if (typeOfItem[i] == type)
            types->SetSelection(static_cast<int>(i));
    // Setting the choice from code sends no event, so the rules and the list are brought up to
    // date here by hand.
    rules.SelectType(type);
    ShowLegends();
}

void CPredefinedLegendsDialog::ShowLegends() {
    // The list is rebuilt in the order of the rules' items, so a position in the box is also the
    // index the rules use as their selection. A negative selection leaves nothing highlighted.
    legends->Clear();
    for (const PredefinedLegendItem& item : rules.Items)
        legends->Append(wxString::FromUTF8(item.Name));
    if (rules.Selection >= 0)
        legends->SetSelection(rules.Selection);
    UpdateButtons();
}

void CPredefinedLegendsDialog::UpdateButtons() {
    addNew->Enable(rules.AddNewEnabled());
    edit->Enable(rules.EditEnabled());
    // Delete follows the same condition as Edit.
    remove->Enable(rules.EditEnabled());
}

void CPredefinedLegendsDialog::OnAddNew() {
    // The list is redrawn whatever the outcome, as the rules may have changed both the items and
    // the selection.
    rules.AddNew(Editors);
    ShowLegends();
}

void CPredefinedLegendsDialog::OnEdit() {
    rules.Edit(Editors);
    ShowLegends();
}

void CPredefinedLegendsDialog::OnDelete() {
    rules.Delete();
    ShowLegends();
}
