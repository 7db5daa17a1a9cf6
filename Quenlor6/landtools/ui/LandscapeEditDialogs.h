#pragma once
// The landscape editor (dialog 294) with its rules grid, and the rule dialog (dialog 296) with its
// clause grid, over LandscapeEditRules and LcpRuleDialogRules.

#include "Quenlor6/landtools/LandscapeEditRules.h"
#include "Quenlor6/landtools/LcpRuleDialogRules.h"

#include <functional>
#include <wx/dialog.h>

#include <memory>

class CQNL4Doc;
class LcpRule;
struct GridWindowLayout;
class wxChoice;
class wxGrid;
class wxListBox;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;

// "Create/Edit Landscape Rule": every change goes into the rule at once.
class CLcpRuleDialog : public wxDialog {
public:
    CLcpRuleDialog(wxWindow* parent, CQNL4Doc& document, LcpRule& rule);
    LcpRuleDialogRules& Rules() { return *rules; }
    std::string GetTargetName() const { return rules->GetTargetName(); }
    wxGrid* ClauseGrid() const { return clauseGrid; }

private:
    void FillClauses();
    void ShowState(); // units texts, enabling and the description from the rules
    void MoveFuel(bool toFilter);

    std::unique_ptr<LcpRuleDialogRules> rules;
    wxChoice *target = nullptr, *expression = nullptr, *op = nullptr, *rasterTheme = nullptr,
             *vectorTheme = nullptr;
    wxRadioButton *constant = nullptr, *expressionRadio = nullptr;
    wxTextCtrl *constantValue = nullptr, *expressionValue = nullptr, *minimum = nullptr, *maximum = nullptr,
               *description = nullptr;
    wxStaticText *targetUnits = nullptr, *expressionUnits = nullptr, *rasterUnits = nullptr;
    wxListBox *available = nullptr, *filter = nullptr;
    wxGrid* clauseGrid = nullptr;
};

// "Landscape Editor": the working list of rules; Test, Apply and Delete in each row.
class CLandscapeEditDialog : public wxDialog {
public:
    CLandscapeEditDialog(wxWindow* parent, CQNL4Doc& document, GridWindowLayout& layout);
    LandscapeEditRules& Rules() { return rules; }
    wxGrid* RulesGrid() const { return grid; }
    // Stores the window's place, the column widths and the font height in the layout record.
    void SaveLayout();

private:
    void FillGrid();       // the rows from the working list, numbered from 1
    void FitRuleRows();    // each row tall enough for its whole wrapped description
    void Finish(int code); // stores the layout, then ends the dialog

    CQNL4Doc& doc;
    GridWindowLayout& layout;
    LandscapeEditRules rules;
    wxGrid* grid = nullptr;
};

// Makes command 32967 open the editor; OK hands its rules to the document.
// Also the help the landscape tools' Help buttons open (installed by the application).
void InstallLandscapeEditor(GridWindowLayout& layout, std::function<void(int topic)> showHelpTopic);
// The help topic through the installed opener; nothing before it is installed.
void ShowLandtoolsHelp(int topic);
