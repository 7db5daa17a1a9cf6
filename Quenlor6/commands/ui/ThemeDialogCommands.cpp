/*
 * Opens the property, ordering and statistics dialogs for themes and applies what the user
 * confirms. The handlers take their theme or draw order from the command context, show a modal
 * dialog and, after a confirmed change, usually run the follow-up steps of the command's table
 * entry. Perimeter themes differ: they reselect the perimeters of their run and refresh the
 * document directly. InstallThemeDialogCommands connects the handlers and the statistics hook.
 */
#include "Quenlor6/commands/ui/ThemeDialogCommands.h"

#include "Quenlor6/commands/DocCommandRouter.h"
#include "Quenlor6/commands/DocCommands.h"
#include "Quenlor6/commands/ui/DocCommandHandler.h"
#include "Quenlor6/document/DocDialogHooks.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/document/ui/LegendDialog.h"
#include "Quenlor6/document/ui/PointDialog.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/themes/ContourTheme.h"
#include "Quenlor6/themes/VectorTheme.h"
#include "Quenlor6/themes/WindVectorTheme.h"
#include "Quenlor6/themes/ui/DrawPriorityDialog.h"
#include "Quenlor6/themes/ui/ThemeStatsSheet.h"
#include "Quenlor6/themes/ui/VectorStyleDialogs.h"
#include "Quenlor6/tree/TreeModel.h"

#include <memory>

#include <wx/app.h>

namespace {

wxWindow* TopWindow() {
    return wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
}

void ShowHelpTopic(int topic) {
    if (const auto& show = GetDocCommandAppHooks().ShowHelpTopic)
        show(topic);
}

void OnVectorThemeProperties(DocCommandContext& c) {
    CVectorTheme* theme = c.Caret ? c.Caret->VectorTheme : nullptr;
    if (!theme)
        return;
    // Perimeter themes have their own dialog and refresh, and return before the general style
    // path.
    if (StyleKindOfTheme(*theme) == VectorStyleKind::Perimeters) {
        CVantrelPerimetersPropertiesDlg dialog(TopWindow());
        dialog.SetTheme(theme);
        if (dialog.ShowModal() != wxID_OK)
            return;
        // The run that owns the theme comes first; the caret's run is the fallback. With neither,
        // the selection stays as it was, but the views and legend are still refreshed and the
        // document is marked modified.
        CRun* run = FindPerimeterRun(c.Doc, theme);
        if (!run)
            run = c.Caret->Run;
        if (run)
            SelectRunPerimeters(*theme, *run);
        // Comes after the selection, so the views redraw with the perimeters just chosen.
        c.Doc.UpdateAllViews(HintListsChanged);
        c.Doc.RebuildLegendWindow();
        c.Doc.SetModifiedFlag(true);
        return;
    }
    // The dialog is on the heap because its class depends on the theme. A null result means there
    // is no dialog for it, and the command ends without a change.
    std::unique_ptr<CVectorStyleDialog> dialog(MakeVectorStyleDialog(TopWindow(), *theme));
    if (!dialog)
        return;
    dialog->ShowHelp = ShowHelpTopic;
    if (dialog->ShowModal() == wxID_OK)
        RunAfterSteps(c.Doc, FindDocCommand(doccmd::VectorThemeProperties)->Steps);
}

void OnWindVectorProperties(DocCommandContext& c) {
    CWindVectorTheme* theme = c.Caret ? c.Caret->WindVectorTheme : nullptr;
    // A false result from the legend editor skips the follow-up steps.
    if (theme && EditWindVectorLegend(TopWindow(), c.Doc, *theme))
        RunAfterSteps(c.Doc, FindDocCommand(doccmd::WindVectorProperties)->Steps);
}

void OnArrangeVectorThemes(DocCommandContext& c) {
    if (c.Doc.DrawOrder.empty())
        return;
    CDrawPriorityDialog dialog(TopWindow(), DrawOrderNames(c.Doc));
    dialog.ShowHelp = ShowHelpTopic;
    if (dialog.ShowModal() != wxID_OK)
        return;
    // The dialog works on names, and its order is then applied to the document's list, so
    // DrawOrderNames must return one name per entry.
    c.Doc.DrawOrder = ReorderedList(c.Doc.DrawOrder, dialog.Order());
    RunAfterSteps(c.Doc, FindDocCommand(doccmd::ArrangeVectorThemes)->Steps);
}

} // namespace

// Names are matched to DrawOrder by position, so a null item or one without a theme gets an empty
// name instead of being left out. For a contour theme "A", a null and a vector theme "B", the
// result is "A", "", "B".
std::vector<std::string> DrawOrderNames(const CQNL4Doc& document) {
    std::vector<std::string> names;
    for (const CVectorThemeItem* item : document.DrawOrder) {
        if (!item)
            names.emplace_back();
        else if (item->ContourTheme)
            names.push_back(item->ContourTheme->Name);
        else if (item->VectorTheme)
            names.push_back(item->VectorTheme->Name);
        else if (item->WindVectorTheme)
            names.push_back(item->WindVectorTheme->Name);
        else
            names.emplace_back();
    }
    return names;
}

// Compares addresses, not names, so two themes with the same name are not confused. Null areas and
// runs are passed over, and the result is null when no run holds the theme.
CRun* FindPerimeterRun(const CQNL4Doc& document, const CVectorTheme* theme) {
    for (const CQuenlor2WorkArea* area : document.AnalysisAreas)
        if (area)
            for (CRun* run : area->Runs)
                if (run && run->vantrelPerimeters.get() == theme)
                    return run;
    return nullptr;
}

// Copies month, day, start hour and end hour of each burn period into the theme's own type, in the
// run's order. A run without burn periods passes an empty list.
void SelectRunPerimeters(CVectorTheme& theme, const CRun& run) {
    std::vector<VectorBurnPeriod> periods;
    for (const BurnPeriod& period : run.vantrel.burnPeriods)
        periods.push_back({period.month, period.day, period.startHour, period.endHour});
    theme.SelectPerimetersToDraw(run.vantrel.timeStep, periods);
}

void InstallThemeDialogCommands() {
    RegisterDocCommand(doccmd::VectorThemeProperties, OnVectorThemeProperties);
    RegisterDocCommand(doccmd::ArrangeVectorThemes, OnArrangeVectorThemes);
    RegisterDocCommand(doccmd::WindVectorProperties, OnWindVectorProperties);
    GetDocDialogHooks().ShowStatistics = [](CQNL4Doc&, CTheme& theme, CThemeLegendData& legend,
                                            const CThemeRect& rect, int linearUnit,
                                            const std::string& caption) {
        // The sheet lives on the stack and ShowModal blocks, so the theme and legend references
        // stay valid for as long as it is open.
        CpropSheetThemeStats sheet(theme, legend, rect, linearUnit, caption, nullptr);
        sheet.ShowHelp = ShowHelpTopic;
        sheet.ShowModal();
    };
    InstallPointWindow();
}
