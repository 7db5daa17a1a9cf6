#pragma once
// "Predefined Legends" (dialog 190): the application's named grid and wind-vector legends by theme
// type, with Add New, Edit and Delete. Its rules live in PredefinedLegendsRules; the editors are
// the legend creator and the wind-vector legend editor, the name prompt "Enter Legend Name".

#include "Quenlor6/document/ui/LegendEditors.h"
#include "Quenlor6/preferences/PredefinedLegendsRules.h"

#include <wx/dialog.h>

class wxButton;
class wxChoice;
class wxListBox;

class CPredefinedLegendsDialog : public wxDialog {
public:
    CPredefinedLegendsDialog(wxWindow* parent, DocumentSettings& settings, LegendEditorLists lists);

    PredefinedLegendsRules& Rules() { return rules; }
    wxChoice* TypeList() const { return types; }
    wxListBox* LegendList() const { return legends; }
    // Selects a theme type by its type number (as a choice in list 1125 does).
    void SelectType(int type);
    void OnAddNew();
    void OnEdit();
    void OnDelete();
    void UpdateButtons();
    // The editors and the prompt this dialog opens (tests replace them).
    PredefinedLegendsRules::Editors Editors;

private:
    void ShowLegends();

    PredefinedLegendsRules rules;
    LegendEditorLists lists;
    std::vector<int> typeOfItem;
    wxChoice* types = nullptr;    // 1125
    wxListBox* legends = nullptr; // 1124
    wxButton* addNew = nullptr;   // 1106
    wxButton* edit = nullptr;     // 1107
    wxButton* remove = nullptr;   // 1105
};
