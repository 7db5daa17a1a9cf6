/*
 * Keeps a project tree in step with the document by adding an item for each object that lacks one
 * and refreshing those already there. Each item carries a CTreeItem whose kind and object pointers
 * identify it, so lookups compare pointers, except for some run themes that are matched by name.
 * OnInitialUpdate must come first; OnUpdate then repeats the comparison and BuildRunSubtree does
 * it for one run. Neither takes away items of objects that have left the document, which is the
 * task of the Delete methods. MemoryTreeControl provides the same control interface in plain
 * memory, with a text dump.
 */
#include "Quenlor6/tree/TreeModel.h"

#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/themes/Theme.h"

#include <algorithm>
#include <utility>

namespace {

// Grids of this layer type are listed once under the shared grid group; the others are repeated
// under the themes group of each analysis area.
constexpr int GenericGridLayerType = 10;

} // namespace

// Control and document are held by reference and must outlive the tree.
ProjectTree::ProjectTree(TreeControl& treeControl, CQNL4Doc& document, OverlayInfo overlayInfo)
    : control(treeControl), doc(document), overlays(std::move(overlayInfo)) {}

// The caller's data is copied, so one CTreeItem can serve as a template. The raw pointer is taken
// before ownership moves to the control, because the item's handle exists only after insertion and
// has to be written back into the stored copy.
TreeItemHandle ProjectTree::Insert(TreeItemHandle parent, TreeItemHandle after, const std::string& text,
                                   int image, const CTreeItem& data) {
    auto owned = std::make_unique<CTreeItem>(data);
    CTreeItem* raw = owned.get();
    TreeItemHandle item = control.InsertItem(parent, after, text, image, std::move(owned));
    raw->Item = item;
    return item;
}

TreeItemHandle ProjectTree::FindChild(TreeItemHandle parent,
                                      const std::function<bool(const CTreeItem&)>& match) const {
    // The null test matters because a control may answer a null parent with its root items, as
    // MemoryTreeControl does. A search below a missing group must find nothing instead.
    if (!parent)
        return nullptr;
    // Looks at direct children only; an item inside a nested group, such as a run's
    // ideal-landscape themes, is not found from the run item.
    for (TreeItemHandle child : control.GetChildren(parent)) {
        const CTreeItem* data = control.GetData(child);
        if (data && match(*data))
            return child;
    }
    return nullptr;
}

TreeItemHandle ProjectTree::FindItem(const std::function<bool(const CTreeItem&)>& match) const {
    // Depth-first search in display order. Children are pushed in reverse, so with children A and
    // B, A is popped first and its whole subtree is searched before B. Before the tree is built
    // there is no project item and the result is null.
    std::vector<TreeItemHandle> pending;
    if (ProjectItem)
        pending.push_back(ProjectItem);
    while (!pending.empty()) {
        TreeItemHandle item = pending.back();
        pending.pop_back();
        const CTreeItem* data = control.GetData(item);
        if (data && match(*data))
            return item;
        const auto children = control.GetChildren(item);
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return nullptr;
}

// A grid is listed under several areas, but it is marked visible only where both the area is
// active and the theme is the visible one.
int ProjectTree::GridThemeState(const CQuenlor2WorkArea* area, const CTheme* theme) const {
    return area == doc.ActiveArea && theme == doc.VisibleTheme ? treestate::Visible : treestate::NotVisible;
}

// Initial build ------------------------------------------------------------------------------

void ProjectTree::OnInitialUpdate() {
    // The project item comes first because the others hang below it and need its handle.
    ProjectItem = Insert(nullptr, nullptr, doc.GetTitle(), treeimage::Diamond, CTreeItem{treekind::Project});
    control.SetBold(ProjectItem, true);
    LandscapeItem = Insert(ProjectItem, nullptr, doc.LandscapeFile,
                           doc.IsLandscapeLoaded() ? treeimage::Diamond : treeimage::Question,
                           CTreeItem{treekind::Landscape});
    // Set before the early return, so OnUpdate also works on a tree that has no landscape yet and
    // can complete it later.
    built = true;
    if (!doc.IsLandscapeLoaded()) {
        control.Expand(ProjectItem);
        // Null group handles record that the groups do not exist. OnUpdate tests AnalysisAreasItem
        // to decide whether to create them.
        AuxiliaryThemesItem = GridThemesItem = VectorThemesItem = ContoursItem = WindVectorsItem = nullptr;
        AnalysisAreasItem = nullptr;
        return;
    }
    // The groups must exist before any theme or area is added, since those use the group handles
    // as parents.
    AddGroupItems();
    for (CTheme* theme : doc.GridThemes)
        if (theme->LayerType == GenericGridLayerType)
            AddGridThemeItem(theme);
    for (CVectorTheme* theme : doc.VectorThemes)
        AddVectorThemeItem(theme);
    for (CContourTheme* theme : doc.ContourThemes)
        AddContourItem(theme);
    // New wind-vector items would each be expanded and scrolled to otherwise.
    doc.LoadingProject = true;
    for (CWindVectorTheme* theme : doc.WindVectorThemes)
        AddWindVectorItem(theme);
    // The flag ends as false whatever it was before. It is lowered before the areas are added, so
    // wind-vector items created inside runs do expand their run and scroll into view.
    doc.LoadingProject = false;
    for (CQuenlor2WorkArea* area : doc.AnalysisAreas)
        AddAreaItem(area);
    // Expansion comes last, when the groups already have their children.
    for (TreeItemHandle item : {ProjectItem, GridThemesItem, VectorThemesItem, AuxiliaryThemesItem,
                                ContoursItem, WindVectorsItem, AnalysisAreasItem})
        control.Expand(item);
}

void ProjectTree::AddGroupItems() {
    // Inserts a bold group without looking for an existing one. Callers must make sure the groups
    // are absent, or the tree would show them twice and the old handles would be lost.
    const auto group = [this](TreeItemHandle parent, const char* text, int kind) {
        TreeItemHandle item = Insert(parent, nullptr, text, treeimage::Diamond, CTreeItem{kind});
        control.SetBold(item, true);
        return item;
    };
    // The auxiliary group is created first because the next four groups are placed inside it.
    AuxiliaryThemesItem = group(ProjectItem, AuxiliaryThemesText, treekind::AuxiliaryGroup);
    GridThemesItem = group(AuxiliaryThemesItem, GridThemesText, treekind::GridThemesGroup);
    VectorThemesItem = group(AuxiliaryThemesItem, VectorThemesText, treekind::VectorThemesGroup);
    ContoursItem = group(AuxiliaryThemesItem, ContoursText, treekind::ContoursGroup);
    WindVectorsItem = group(AuxiliaryThemesItem, WindVectorsText, treekind::WindVectorsGroup);
    AnalysisAreasItem = group(ProjectItem, AnalysisAreasText, treekind::AnalysisAreasGroup);
}

TreeItemHandle ProjectTree::AddGridThemeItem(CTheme* theme) {
    CTreeItem data{treekind::AuxiliaryGridTheme};
    data.GridTheme = theme;
    TreeItemHandle item = Insert(GridThemesItem, nullptr, theme->Name, treeimage::Theme, data);
    // Shared grids do not belong to an area, so the visible theme alone decides the state. Grids
    // use the Visible and NotVisible pair, while overlays use Shown and Hidden.
    control.SetStateImage(item, theme == doc.VisibleTheme ? treestate::Visible : treestate::NotVisible);
    return item;
}

TreeItemHandle ProjectTree::AddVectorThemeItem(CVectorTheme* theme) {
    CTreeItem data{treekind::VectorTheme};
    data.VectorTheme = theme;
    // The caption and the shown state of an overlay are asked for through the overlay callbacks,
    // so the tree needs no knowledge of the overlay class itself.
    TreeItemHandle item =
        Insert(VectorThemesItem, nullptr, overlays.vectorName(theme), treeimage::Theme, data);
    control.SetStateImage(item, overlays.vectorShown(theme) ? treestate::Shown : treestate::Hidden);
    return item;
}

TreeItemHandle ProjectTree::AddContourItem(CContourTheme* theme) {
    CTreeItem data{treekind::ContourTheme};
    data.ContourTheme = theme;
    TreeItemHandle item = Insert(ContoursItem, nullptr, overlays.contourName(theme), treeimage::Theme, data);
    control.SetStateImage(item, overlays.contourShown(theme) ? treestate::Shown : treestate::Hidden);
    return item;
}

TreeItemHandle ProjectTree::AddWindVectorItem(CWindVectorTheme* theme) {
    CTreeItem data{treekind::WindVectorTheme};
    data.WindVectorTheme = theme;
    TreeItemHandle item =
        Insert(WindVectorsItem, nullptr, overlays.windVectorName(theme), treeimage::Theme, data);
    control.SetStateImage(item, overlays.windVectorShown(theme) ? treestate::Shown : treestate::Hidden);
    // Outside loading, a new wind-vector item is brought into view: its ancestors are opened from
    // the top down and then the tree scrolls to it.
    if (!doc.LoadingProject) {
        control.Expand(ProjectItem);
        control.Expand(AuxiliaryThemesItem);
        control.Expand(WindVectorsItem);
        control.EnsureVisible(item);
    }
    return item;
}

// Areas --------------------------------------------------------------------------------------

void ProjectTree::SyncAreaThemes(CQuenlor2WorkArea* area, TreeItemHandle themesItem) {
    // Adds an item for each area-specific grid that lacks one and refreshes the state of them all.
    // With two areas and one visible grid, its item reads Visible under the active area and
    // NotVisible under the other. Captions of existing items stay as they are, and items of
    // removed grids go through DeleteAreaThemeItems.
    for (CTheme* theme : doc.GridThemes) {
        if (theme->LayerType == GenericGridLayerType)
            continue;
        TreeItemHandle item =
            FindChild(themesItem, [theme](const CTreeItem& d) { return d.GridTheme == theme; });
        if (!item) {
            CTreeItem data{treekind::AreaTheme};
            data.Area = area;
            data.GridTheme = theme;
            item = Insert(themesItem, nullptr, theme->Name, treeimage::Theme, data);
        }
        control.SetStateImage(item, GridThemeState(area, theme));
    }
}

TreeItemHandle ProjectTree::InsertRunItem(TreeItemHandle runsItem, CRun* run, CQuenlor2WorkArea* area) {
    CTreeItem data{treekind::Run};
    data.Area = area;
    data.Run = run;
    TreeItemHandle item = Insert(runsItem, nullptr, run->name, treeimage::Page, data);
    // The run remembers its item because AddIdealLandscapeTreeItem later inserts under that
    // handle.
    run->treeItem = item;
    return item;
}

// Builds a complete new area branch without checking for an existing one; OnUpdate searches first
// and calls UpdateAreaItem when the area is already listed.
TreeItemHandle ProjectTree::AddAreaItem(CQuenlor2WorkArea* area) {
    CTreeItem areaData{treekind::Area};
    areaData.Area = area;
    TreeItemHandle areaItem = Insert(AnalysisAreasItem, nullptr, area->Name, treeimage::Diamond, areaData);
    control.SetStateImage(areaItem, area == doc.ActiveArea ? treestate::ActiveArea : treestate::None);

    CTreeItem themesData{treekind::ThemesGroup};
    themesData.Area = area;
    TreeItemHandle themesItem = Insert(areaItem, nullptr, ThemesText, treeimage::Diamond, themesData);
    SyncAreaThemes(area, themesItem);

    CTreeItem runsData{treekind::RunsGroup};
    runsData.Area = area;
    TreeItemHandle runsItem = Insert(areaItem, nullptr, RunsText, treeimage::Diamond, runsData);
    // The run item must be inserted before its subtree is built, since the outputs are attached to
    // it.
    for (CRun* run : area->Runs)
        BuildRunSubtree(InsertRunItem(runsItem, run, area), run);

    control.Expand(runsItem);
    control.Expand(themesItem);
    control.Expand(areaItem);
    control.Expand(AnalysisAreasItem);
    return areaItem;
}

void ProjectTree::UpdateAreaItem(CQuenlor2WorkArea* area, TreeItemHandle item) {
    // The active area may have changed since the last update, so the mark is set again; the area's
    // caption is left alone.
    control.SetStateImage(item, area == doc.ActiveArea ? treestate::ActiveArea : treestate::None);
    TreeItemHandle themesItem =
        FindChild(item, [](const CTreeItem& d) { return d.Kind == treekind::ThemesGroup; });
    // A missing themes group is created anew, so an area item whose children were deleted is
    // filled again on the next update.
    if (!themesItem) {
        CTreeItem data{treekind::ThemesGroup};
        data.Area = area;
        themesItem = Insert(item, nullptr, ThemesText, treeimage::Diamond, data);
        control.SetBold(themesItem, true);
    }
    SyncAreaThemes(area, themesItem);
    TreeItemHandle runsItem =
        FindChild(item, [](const CTreeItem& d) { return d.Kind == treekind::RunsGroup; });
    if (!runsItem) {
        runsItem = Insert(item, nullptr, RunsText, treeimage::Diamond, CTreeItem{treekind::RunsGroup});
        control.SetBold(runsItem, true);
    }
    // Runs are recognised by pointer, so a renamed run keeps its item. BuildRunSubtree is called
    // for old and new runs alike, which is how new outputs and a changed name reach the tree.
    for (CRun* run : area->Runs) {
        TreeItemHandle runItem = FindChild(
            runsItem, [run](const CTreeItem& d) { return d.Kind == treekind::Run && d.Run == run; });
        if (!runItem)
            runItem = InsertRunItem(runsItem, run, area);
        BuildRunSubtree(runItem, run);
    }
}

// Runs ---------------------------------------------------------------------------------------

void ProjectTree::AddRunThemeByText(TreeItemHandle parent, CRun* run, CTheme* theme) {
    TreeItemHandle item = nullptr;
    // Matching goes by caption, not by pointer, so a theme object that was replaced by another of
    // the same name reuses its item. The first match wins, so two themes with equal names under
    // one parent share one item.
    for (TreeItemHandle child : control.GetChildren(parent))
        if (control.GetText(child) == theme->Name) {
            item = child;
            break;
        }
    if (item) {
        // The item may still point at an earlier theme object, so it is redirected to the current
        // one before the state is set.
        if (CTreeItem* data = control.GetData(item))
            data->GridTheme = theme;
    } else {
        CTreeItem data{treekind::RunGridTheme};
        data.Area = run->analysisArea;
        data.Run = run;
        data.GridTheme = theme;
        item = Insert(parent, nullptr, theme->Name, treeimage::Theme, data);
    }
    control.SetStateImage(item, GridThemeState(run->analysisArea, theme));
}

TreeItemHandle ProjectTree::RunOutputPosition(const CRun* run) const {
    // The ideal-landscape group serves as the sibling to insert after. With group G, adding A and
    // then B gives G, B, A, because each goes directly behind G. Without a group the handle is
    // null, and MemoryTreeControl then appends, giving A, B.
    return run->idealLandscapeTreeItem;
}

void ProjectTree::AddIdealLandscapeTreeItem(CRun* run) {
    // Needs a run that already has an item; otherwise there is no place for the group. An existing
    // group is not looked for, so a second call would add another one.
    if (!run || !run->treeItem)
        return;
    TreeItemHandle group = Insert(run->treeItem, nullptr, IdealLandscapeThemesText, treeimage::Diamond,
                                  CTreeItem{treekind::AuxiliaryGroup});
    control.SetBold(group, true);
    // The handle must be stored before BuildRunSubtree is called. That method calls back here when
    // the handle is null, so the two would otherwise call each other without end.
    run->idealLandscapeTreeItem = group;
    BuildRunSubtree(run->treeItem, run);
}

void ProjectTree::BuildRunSubtree(TreeItemHandle runItem, CRun* run) {
    if (!runItem || !run)
        return;
    // A group deleted with the run's children is gone.
    if (run->idealLandscapeTreeItem) {
        // The stored handle may refer to a deleted item, so it is only compared with the present
        // children and not passed to the control. If it is gone it is cleared, and step 2 makes a
        // new group when there is something to put in it.
        const auto children = control.GetChildren(runItem);
        if (std::find(children.begin(), children.end(), run->idealLandscapeTreeItem) == children.end())
            run->idealLandscapeTreeItem = nullptr;
    }

    // 1. Fire-effects inputs.
    if (run->isSpatialZelomRun) {
        // An input is listed when it has both a file name and a loaded theme; one without the
        // other is passed over.
        const std::pair<const std::string*, CTheme*> inputs[] = {
            {&run->zelom.fuelbedFile, run->zelom.fuelbedTheme},
            {&run->zelom.tenHourFile, run->zelom.tenHourTheme},
            {&run->zelom.thousandHourFile, run->zelom.thousandHourTheme},
            {&run->zelom.duffFile, run->zelom.duffTheme}};
        for (const auto& [file, theme] : inputs)
            if (!file->empty() && theme)
                AddRunThemeByText(runItem, run, theme);
    }

    // 2. Ideal-landscape themes of a treatment run, under their own group.
    if (!run->treat.idealLandscapeFile.empty()) {
        // Themes of both lists are gathered first, without the null entries, so that an empty
        // group is not created.
        std::vector<CTheme*> ideal;
        for (CTheme* theme : run->idealLandscapeThemes)
            if (theme)
                ideal.push_back(theme);
        for (CTheme* theme : run->storedGridThemes)
            if (theme)
                ideal.push_back(theme);
        if (!ideal.empty()) {
            if (!run->idealLandscapeTreeItem) {
                // AddIdealLandscapeTreeItem inserts below run->treeItem, so that is set to the
                // item now being built. It also runs this whole method again for the run; the
                // remaining steps here then find the items already present and add no duplicates.
                run->treeItem = runItem;
                AddIdealLandscapeTreeItem(run);
            }
            for (CTheme* theme : ideal)
                AddRunThemeByText(run->idealLandscapeTreeItem, run, theme);
        }
    }

    // 3. Wind-vector outputs.
    for (CWindVectorTheme* overlay :
         {run->windVectorTheme.get(), run->spreadVectorTheme.get(), run->maxSpotVectorTheme.get(),
          run->vantrelWindVectorTheme.get(), run->vantrelSpreadVectorTheme.get()}) {
        // An output that the run has not produced is a null pointer here.
        if (!overlay)
            continue;
        // The search covers the run's direct children by overlay pointer, so a recalculated output
        // held in a new object gets a new item. The old item has to be deleted separately.
        TreeItemHandle item =
            FindChild(runItem, [overlay](const CTreeItem& d) { return d.WindVectorTheme == overlay; });
        if (!item) {
            CTreeItem data{treekind::WindVectorTheme};
            data.WindVectorTheme = overlay;
            data.Run = run;
            item = Insert(runItem, RunOutputPosition(run), overlays.windVectorName(overlay), treeimage::Theme,
                          data);
            if (!doc.LoadingProject) {
                // The run is opened before scrolling, so a newly computed overlay is seen at once.
                // While a project loads this is skipped to avoid jumping from item to item.
                control.Expand(runItem);
                control.EnsureVisible(item);
            }
        }
        // Done for old and new items, because an overlay may have been shown or hidden since the
        // last build.
        control.SetStateImage(item, overlays.windVectorShown(overlay) ? treestate::Shown : treestate::Hidden);
    }

    // 4. Vector and contour outputs.
    struct VectorOutput {
        // Each row fills at most one of the two pointers. The flag says whether the item also
        // records its run; it is set for the two perimeter outputs, and the other vector items
        // carry a null Run.
        CVectorTheme* vector;
        CContourTheme* contour;
        bool withRun;
    };
    // The row order is the order of insertion. When an ideal-landscape group exists, each new item
    // goes right behind it, so the rows appear in reverse.
    const VectorOutput vectorOutputs[] = {{run->mttPerimeters.get(), nullptr, true},
                                          {run->mttIgnitionPoints.get(), nullptr, false},
                                          {run->mttFlowPaths.get(), nullptr, false},
                                          {run->mttMajorPaths.get(), nullptr, false},
                                          {nullptr, run->arrivalContour.get(), false},
                                          {run->mttIgnitionsTheme.get(), nullptr, false},
                                          {run->mttBarriersTheme.get(), nullptr, false},
                                          {run->treatIgnitionsTheme.get(), nullptr, false},
                                          {run->vantrelPerimeters.get(), nullptr, true},
                                          {run->spotLocations.get(), nullptr, false},
                                          {run->vantrelIgnitionsTheme.get(), nullptr, false},
                                          {run->vantrelBarriersTheme.get(), nullptr, false},
                                          {run->zelom.limitingShapeTheme.get(), nullptr, false}};
    // A row whose pointers are both null is an absent output and passes through without effect.
    for (const VectorOutput& output : vectorOutputs) {
        if (output.vector) {
            CVectorTheme* overlay = output.vector;
            TreeItemHandle item =
                FindChild(runItem, [overlay](const CTreeItem& d) { return d.VectorTheme == overlay; });
            if (!item) {
                CTreeItem data{treekind::VectorTheme};
                data.VectorTheme = overlay;
                data.Run = output.withRun ? run : nullptr;
                item = Insert(runItem, RunOutputPosition(run), overlays.vectorName(overlay), treeimage::Theme,
                              data);
            }
            control.SetStateImage(item, overlays.vectorShown(overlay) ? treestate::Shown : treestate::Hidden);
        } else if (output.contour) {
            CContourTheme* overlay = output.contour;
            TreeItemHandle item =
                FindChild(runItem, [overlay](const CTreeItem& d) { return d.ContourTheme == overlay; });
            if (!item) {
                CTreeItem data{treekind::ContourTheme};
                data.ContourTheme = overlay;
                item = Insert(runItem, RunOutputPosition(run), overlays.contourName(overlay),
                              treeimage::Theme, data);
            }
            control.SetStateImage(item,
                                  overlays.contourShown(overlay) ? treestate::Shown : treestate::Hidden);
        }
    }

    // 5. The run's name.
    control.SetText(runItem, run->name);

    // 6. Output grids.
    for (CTheme* theme : run->themes) {
        if (!theme)
            continue;
        // The search sees the items of step 1 too, so a grid already listed there as an input is
        // not listed a second time.
        TreeItemHandle item =
            FindChild(runItem, [theme](const CTreeItem& d) { return d.GridTheme == theme; });
        if (!item) {
            CTreeItem data{treekind::RunGridTheme};
            data.Area = run->analysisArea;
            data.Run = run;
            data.GridTheme = theme;
            // Output grids are appended at the end of the run, unlike the overlays, which follow
            // the ideal-landscape group.
            item = Insert(runItem, nullptr, theme->Name, treeimage::Theme, data);
        }
        control.SetStateImage(item, GridThemeState(run->analysisArea, theme));
    }

    // 7. Text outputs.
    for (const auto& log : run->runLogs) {
        platform::MemFile* file = log.get();
        if (!file)
            continue;
        // The text object is identified by address. Its path becomes the caption once, at
        // insertion, and the item has no state image.
        if (!FindChild(runItem, [file](const CTreeItem& d) { return d.TextOutput == file; })) {
            CTreeItem data{treekind::TextOutput};
            data.Area = run->analysisArea;
            data.Run = run;
            data.TextOutput = file;
            Insert(runItem, nullptr, file->GetFilePath(), treeimage::Page, data);
        }
    }
    // Forgets the remembered item after the rebuild, so a handle from before it is not used again.
    CurrentItem = nullptr;
}

// Synchronisation ----------------------------------------------------------------------------

void ProjectTree::OnUpdate() {
    // Before OnInitialUpdate there are no project and landscape items to write to, so an early
    // notification is ignored.
    if (!built)
        return;
    // The landscape can be loaded after the tree was built. The groups are then created here, and
    // the loops below fill them in the same pass.
    if (doc.IsLandscapeLoaded() && !AnalysisAreasItem)
        AddGroupItems();
    control.SetText(ProjectItem, doc.GetTitle());
    control.SetText(LandscapeItem, doc.LandscapeFile);
    control.SetImage(LandscapeItem, doc.IsLandscapeLoaded() ? treeimage::Diamond : treeimage::Question);

    // The four theme groups are created together, so testing one handle covers the others.
    if (GridThemesItem) {
        for (CTheme* theme : doc.GridThemes) {
            if (theme->LayerType != GenericGridLayerType)
                continue;
            TreeItemHandle item =
                FindChild(GridThemesItem, [theme](const CTreeItem& d) { return d.GridTheme == theme; });
            // The Add method has already set the caption and state of a new item, so the refresh
            // below is needed only for old ones. The other three theme loops follow the same
            // pattern.
            if (!item) {
                AddGridThemeItem(theme);
                continue;
            }
            control.SetText(item, theme->Name);
            control.SetStateImage(item,
                                  theme == doc.VisibleTheme ? treestate::Visible : treestate::NotVisible);
        }
        for (CVectorTheme* theme : doc.VectorThemes) {
            TreeItemHandle item =
                FindChild(VectorThemesItem, [theme](const CTreeItem& d) { return d.VectorTheme == theme; });
            if (!item) {
                AddVectorThemeItem(theme);
                continue;
            }
            control.SetText(item, overlays.vectorName(theme));
            control.SetStateImage(item, overlays.vectorShown(theme) ? treestate::Shown : treestate::Hidden);
        }
        for (CContourTheme* theme : doc.ContourThemes) {
            TreeItemHandle item =
                FindChild(ContoursItem, [theme](const CTreeItem& d) { return d.ContourTheme == theme; });
            if (!item) {
                AddContourItem(theme);
                continue;
            }
            control.SetText(item, overlays.contourName(theme));
            control.SetStateImage(item, overlays.contourShown(theme) ? treestate::Shown : treestate::Hidden);
        }
        for (CWindVectorTheme* theme : doc.WindVectorThemes) {
            TreeItemHandle item = FindChild(
                WindVectorsItem, [theme](const CTreeItem& d) { return d.WindVectorTheme == theme; });
            if (!item) {
                // Outside loading this also opens the branch and scrolls to the new overlay.
                AddWindVectorItem(theme);
                continue;
            }
            control.SetText(item, overlays.windVectorName(theme));
            control.SetStateImage(item,
                                  overlays.windVectorShown(theme) ? treestate::Shown : treestate::Hidden);
        }
    }
    if (AnalysisAreasItem) {
        for (CQuenlor2WorkArea* area : doc.AnalysisAreas) {
            // Areas are matched by kind and pointer; an area found here is refreshed, and an
            // unknown one gets its whole branch built.
            TreeItemHandle item = FindChild(AnalysisAreasItem, [area](const CTreeItem& d) {
                return d.Kind == treekind::Area && d.Area == area;
            });
            if (item)
                UpdateAreaItem(area, item);
            else
                AddAreaItem(area);
        }
    }
    CurrentItem = nullptr;
    control.RedrawAll();
}

// Removal ------------------------------------------------------------------------------------

void ProjectTree::DeleteItem(TreeItemHandle item) {
    // Accepts null, so the result of a failed FindChild can be passed straight in. The group and
    // run handles kept elsewhere are not reset, so deleting one of those items leaves its stored
    // handle pointing at nothing.
    if (item)
        control.Delete(item);
    CurrentItem = nullptr;
}

void ProjectTree::SetItemText(TreeItemHandle item, const std::string& text) {
    if (item)
        control.SetText(item, text);
}

void ProjectTree::DeleteAllChildItems(TreeItemHandle item) {
    // The loop runs over the list that GetChildren returned, not over the control's live list, so
    // deleting inside it does not disturb the iteration. The item itself stays.
    if (item)
        for (TreeItemHandle child : control.GetChildren(item))
            control.Delete(child);
    CurrentItem = nullptr;
}

void ProjectTree::DeleteWindVectorChildItem(TreeItemHandle item, const CWindVectorTheme* theme) {
    // Removes at most one item, the first direct child showing the overlay. If there is none,
    // DeleteItem receives null and only the remembered item is cleared.
    DeleteItem(FindChild(item, [theme](const CTreeItem& d) { return d.WindVectorTheme == theme; }));
}

void ProjectTree::DeleteVectorThemeChildItem(TreeItemHandle item, const CVectorTheme* theme) {
    DeleteItem(FindChild(item, [theme](const CTreeItem& d) { return d.VectorTheme == theme; }));
}

void ProjectTree::DeleteContourChildItem(TreeItemHandle item, const CContourTheme* theme) {
    DeleteItem(FindChild(item, [theme](const CTreeItem& d) { return d.ContourTheme == theme; }));
}

void ProjectTree::DeleteThemeChildItems(TreeItemHandle item, const CTheme* a, const CTheme* b) {
    if (item)
        for (TreeItemHandle child : control.GetChildren(item)) {
            const CTreeItem* data = control.GetData(child);
            // The test for a non-null grid comes first because a or b may be null. Without it, a
            // null argument would match the children that have no grid at all, such as overlays
            // and text outputs.
            if (data && data->GridTheme && (data->GridTheme == a || data->GridTheme == b))
                control.Delete(child);
        }
    CurrentItem = nullptr;
}

void ProjectTree::DeleteRunOutputChildItems(TreeItemHandle runItem) {
    if (runItem) {
        const CTreeItem* runData = control.GetData(runItem);
        // The run is taken from the item's data, and both may be missing; in that case the
        // exception for wind grids does not apply.
        const CRun* run = runData ? runData->Run : nullptr;
        const bool windGridInputs = run && run->inputs.windMode == 2;
        for (TreeItemHandle child : control.GetChildren(runItem)) {
            const CTreeItem* data = control.GetData(child);
            // Wind-vector overlays and the ideal-landscape group survive, as do children without
            // data. Vector, contour and text items and the other grids are deleted, and
            // BuildRunSubtree adds back those the run still holds.
            if (!data || data->WindVectorTheme || data->Kind == treekind::AuxiliaryGroup)
                continue;
            // In wind mode 2 the speed and direction grids are inputs of the run, so they stay.
            // The non-null test keeps an item without a grid from matching an unset wind grid
            // pointer.
            if (windGridInputs && data->GridTheme &&
                (data->GridTheme == run->windSpeedGridTheme ||
                 data->GridTheme == run->windDirectionGridTheme))
                continue;
            control.Delete(child);
        }
    }
    CurrentItem = nullptr;
}

void ProjectTree::DeleteOverlayChildItem(TreeItemHandle item, const void* overlay) {
    // A null overlay must stop here: most items leave at least one of the three pointers null, and
    // such an item would match and be deleted.
    if (!item || !overlay)
        return;
    DeleteItem(FindChild(item, [overlay](const CTreeItem& d) {
        // The address is compared with three different pointer types through void, so the caller
        // must pass a pointer of the overlay's own class; a pointer to a base class could hold
        // another address.
        return d.WindVectorTheme == overlay || d.VectorTheme == overlay || d.ContourTheme == overlay;
    }));
}

void ProjectTree::DeleteAreaThemeItems(const CTheme* theme) {
    // Takes the grid out of the themes group of each area; items of the same grid under runs are
    // not touched. An area that does not list it passes null to the control's Delete, which
    // MemoryTreeControl ignores.
    if (AnalysisAreasItem)
        for (TreeItemHandle areaItem : control.GetChildren(AnalysisAreasItem)) {
            TreeItemHandle themes =
                FindChild(areaItem, [](const CTreeItem& d) { return d.Kind == treekind::ThemesGroup; });
            control.Delete(FindChild(themes, [theme](const CTreeItem& d) { return d.GridTheme == theme; }));
        }
    CurrentItem = nullptr;
}

// Memory tree --------------------------------------------------------------------------------

TreeItemHandle MemoryTreeControl::InsertItem(TreeItemHandle parent, TreeItemHandle after,
                                             const std::string& text, int image,
                                             std::unique_ptr<CTreeItem> data) {
    auto node = std::make_unique<Node>();
    node->text = text;
    node->image = image;
    node->parent = parent;
    node->data = std::move(data);
    // Handles are numbers from a counter cast to the pointer type, so they must not be
    // dereferenced. The counter only goes up, so a deleted item's handle is not given to a later
    // one.
    TreeItemHandle handle = reinterpret_cast<TreeItemHandle>(next++);
    // A null parent means the top level. An unknown parent makes at() throw std::out_of_range
    // instead of creating a detached item.
    std::vector<TreeItemHandle>& siblings = parent ? nodes.at(parent)->children : roots;
    auto position = siblings.end();
    // With siblings 1, 2, 3, inserting 4 after 1 gives 1, 4, 2, 3. A null or unknown sibling
    // appends the item at the end.
    if (after) {
        auto it = std::find(siblings.begin(), siblings.end(), after);
        if (it != siblings.end())
            position = it + 1;
    }
    siblings.insert(position, handle);
    nodes[handle] = std::move(node);
    return handle;
}

CTreeItem* MemoryTreeControl::GetData(TreeItemHandle item) const {
    // An unknown or deleted handle gives null, which the searches in ProjectTree test for. The
    // pointer stays owned by the node and ends with it.
    auto it = nodes.find(item);
    return it == nodes.end() ? nullptr : it->second->data.get();
}

std::vector<TreeItemHandle> MemoryTreeControl::GetChildren(TreeItemHandle item) const {
    // Null stands for the invisible root. The list is returned by value, which is what lets
    // callers delete items while they loop over it.
    if (!item)
        return roots;
    auto it = nodes.find(item);
    return it == nodes.end() ? std::vector<TreeItemHandle>{} : it->second->children;
}

std::string MemoryTreeControl::GetText(TreeItemHandle item) const {
    // Unlike GetData, GetChildren and Delete, the text and image accessors need a live handle;
    // at() throws std::out_of_range for any other.
    return nodes.at(item)->text;
}
void MemoryTreeControl::SetText(TreeItemHandle item, const std::string& text) {
    nodes.at(item)->text = text;
}
void MemoryTreeControl::SetImage(TreeItemHandle item, int image) {
    nodes.at(item)->image = image;
}
void MemoryTreeControl::SetStateImage(TreeItemHandle item, int state) {
    nodes.at(item)->state = state;
}
void MemoryTreeControl::SetBold(TreeItemHandle item, bool bold) {
    nodes.at(item)->bold = bold;
}
void MemoryTreeControl::Expand(TreeItemHandle item) {
    // Null is ignored here, but an unknown handle still throws.
    if (item)
        nodes.at(item)->expanded = true;
}

void MemoryTreeControl::Delete(TreeItemHandle item) {
    auto it = nodes.find(item);
    if (it == nodes.end())
        return;
    // Deleting a child removes it from this node's own list, so the loop runs over a copy. The
    // children go first, while their parent can still be looked up by the step below.
    for (TreeItemHandle child : std::vector<TreeItemHandle>(it->second->children))
        Delete(child);
    // The sibling list is found before the node is erased, since the parent handle is stored in
    // the node. Erasing the node then frees its CTreeItem too.
    std::vector<TreeItemHandle>& siblings =
        it->second->parent ? nodes.at(it->second->parent)->children : roots;
    std::erase(siblings, item);
    nodes.erase(item);
}

std::string MemoryTreeControl::Dump() const {
    std::string out;
    // Walks the tree with a stack instead of recursion, pushing siblings in reverse so that they
    // come out in display order. Each level is indented by two spaces: a root P with child C gives
    // "P", then "  C". Image, state and bold are not part of the dump.
    std::vector<std::pair<TreeItemHandle, int>> pending;
    for (auto it = roots.rbegin(); it != roots.rend(); ++it)
        pending.emplace_back(*it, 0);
    while (!pending.empty()) {
        auto [item, depth] = pending.back();
        pending.pop_back();
        const Node& node = *nodes.at(item);
        out += std::string(static_cast<size_t>(depth) * 2, ' ') + node.text + "\n";
        for (auto it = node.children.rbegin(); it != node.children.rend(); ++it)
            pending.emplace_back(*it, depth + 1);
    }
    return out;
}
