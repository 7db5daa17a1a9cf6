/*
 * Gives a copied run its own input overlays and switches off the overlays of other runs. For a
 * vector theme held by the source, a new theme is loaded from the file name in the copy's
 * settings, takes the source's visibility and style, enters the document's draw order and is then
 * handed to the copy. Ideal-landscape and fire-effects inputs are left to dialog hooks, which may
 * be unset. The copy's settings must therefore be complete before the themes are built.
 */
#include "Quenlor6/document/RunInputThemes.h"

#include "Quenlor6/document/DocDialogHooks.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/themes/ContourTheme.h"
#include "Quenlor6/themes/VectorTheme.h"
#include "Quenlor6/themes/WindVectorTheme.h"

namespace {

// The style values of the theme's shape kind: points for types 1 and 8, polygons for 5, lines
// for everything else.
void CopyStyle(const CVectorTheme& from, CVectorTheme& to) {
    switch (from.ShapeType) {
    case 1:
    case 8:
        to.PointShape = from.PointShape;
        to.PointColor = from.PointColor;
        to.PointWidth = from.PointWidth;
        break;
    case 5:
        to.PolygonStyle = from.PolygonStyle;
        to.PolygonColor = from.PolygonColor;
        to.PolygonWidth = from.PolygonWidth;
        break;
    default:
        to.LineStyle = from.LineStyle;
        to.LineColor = from.LineColor;
        to.LineWidth = from.LineWidth;
        break;
    }
}

void RebuildInputTheme(CQNL4Doc& document, const Owned<CVectorTheme>& from, const std::string& path,
                       const char* name, Owned<CVectorTheme>& to) {
    // An input the source does not show is not added to the copy, even when the copy's settings
    // name a file for it.
    if (!from)
        return;
    auto theme = std::make_unique<CVectorTheme>();
    // A file gone since the source read it gives the copy no theme; its sheet shows the file.
    if (!theme->LoadShapefile(path, document.Projection, true))
        return;
    theme->Name = name;
    theme->Visible = from->Visible;
    CopyStyle(*from.get(), *theme);
    // The draw-order item refers to the theme by plain pointer while the copied run owns it, so
    // the item has to leave DrawOrder before the run deletes the theme.
    auto* item = new CVectorThemeItem;
    item->VectorTheme = theme.get();
    document.DrawOrder.push_back(item);
    to.reset(theme.release());
}

void Hide(const Owned<CVectorTheme>& theme) {
    if (theme)
        theme->Visible = 0;
}

void Hide(const Owned<CWindVectorTheme>& theme) {
    if (theme)
        theme->Visible = false;
}

} // namespace

void BuildCopiedRunInputThemes(CQNL4Doc& document, const CRun& source, CRun& copy) {
    // Items are appended and the front of DrawOrder is drawn on top, so the order of these calls
    // puts the ignitions above the barriers of the same run.
    RebuildInputTheme(document, source.mttIgnitionsTheme, copy.mtt.ignitionFile,
                      "Minimum Travel Time Ignitions", copy.mttIgnitionsTheme);
    RebuildInputTheme(document, source.mttBarriersTheme, copy.mtt.barrierFile, "Minimum Travel Time Barriers",
                      copy.mttBarriersTheme);
    RebuildInputTheme(document, source.treatIgnitionsTheme, copy.treat.ignitionFile, "Treatment Ignitions",
                      copy.treatIgnitionsTheme);
    const auto& hooks = GetDocDialogHooks();
    if (!copy.treat.idealLandscapeFile.empty() && hooks.BuildIdealLandscapeThemes)
        hooks.BuildIdealLandscapeThemes(copy);
    RebuildInputTheme(document, source.vantrelIgnitionsTheme, copy.vantrel.ignitionFile, "Vantrel Ignitions",
                      copy.vantrelIgnitionsTheme);
    RebuildInputTheme(document, source.vantrelBarriersTheme, copy.vantrel.barrierFile, "Vantrel Barriers",
                      copy.vantrelBarriersTheme);
    if (copy.isSpatialZelomRun && hooks.BuildFireEffectsInputThemes)
        hooks.BuildFireEffectsInputThemes(copy);
}

void ClearOtherRunsDisplayFlags(CQNL4Doc& document, const CRun* run) {
    for (CQuenlor2WorkArea* area : document.AnalysisAreas) {
        // A null run matches no entry, so the overlays of the listed runs are then hidden without
        // exception.
        for (CRun* other : area->Runs) {
            if (other == run)
                continue;
            Hide(other->windVectorTheme);
            Hide(other->spreadVectorTheme);
            Hide(other->maxSpotVectorTheme);
            if (other->arrivalContour)
                other->arrivalContour->Visible = 0;
            // The list holds pointers to the owners, so the loop reaches the themes without moving
            // them out of their runs.
            for (const Owned<CVectorTheme>* theme :
                 {&other->mttMajorPaths, &other->mttFlowPaths, &other->mttIgnitionsTheme,
                  &other->mttBarriersTheme, &other->mttPerimeters, &other->mttIgnitionPoints,
                  &other->treatIgnitionsTheme, &other->vantrelIgnitionsTheme, &other->vantrelBarriersTheme,
                  &other->vantrelPerimeters, &other->spotLocations, &other->zelom.limitingShapeTheme})
                Hide(*theme);
        }
    }
}
