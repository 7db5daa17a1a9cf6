// The document's overlay services: deleting and drawing vector, contour and wind-vector themes,
// the wind-vector legends made from the preferences, the polygon cache of vector edit-rule
// clauses, and the builder that gives basic runs their wind, spread and spot vectors.
#include "Quenlor6/document/DocOverlays.h"

#include "Quenlor6/document/DocPreferences.h"
#include "Quenlor6/document/DocTypes.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/landscape/LcpRule.h"
#include "Quenlor6/runs/RunOverlays.h"
#include "Quenlor6/themes/ContourTheme.h"
#include "Quenlor6/themes/VectorTheme.h"
#include "Quenlor6/themes/WVLegendData.h"
#include "Quenlor6/themes/WindVectorTheme.h"

#include <algorithm>

void DeleteOverlay(CVectorTheme* theme) {
    delete theme;
}
void DeleteOverlay(CContourTheme* theme) {
    delete theme;
}
// Deletion happens here, where the class is fully defined. DocOverlays.h itself only
// forward-declares this class and CWVLegendData, and deleting through an incomplete type can skip
// the destructor. Null is accepted, as by any delete.
void DeleteOverlay(CWindVectorTheme* theme) {
    delete theme;
}
void DeleteWindVectorLegendData(CWVLegendData* legend) {
    delete legend;
}
const CWindVectorTheme* GetWindVectorLegendOwner(const CWVLegendData* legend) {
    return legend ? legend->Theme : nullptr;
}

// Draws the first overlay pointer that is set, tried in the order vector, contour, wind vector; an
// item with none set draws nothing. Visible is tested here for vector themes only, and the other
// two go straight to their Draw.
void DrawOverlayItem(const CVectorThemeItem& item, Canvas& canvas, CQNL4Doc& document, CQuenlor2WorkArea&,
                     double west, double north, double east, double south, const ClientRect& clientRect) {
    const OverlayRect rect{clientRect.left, clientRect.top, clientRect.right, clientRect.bottom};
    if (item.VectorTheme) {
        if (item.VectorTheme->Visible)
            item.VectorTheme->Draw(canvas, west, north, east, south, rect);
    } else if (item.ContourTheme) {
        item.ContourTheme->Draw(canvas, west, north, east, south, rect);
    } else if (item.WindVectorTheme) {
        const DocumentSettings* settings = GetDocumentSettings();
        // Until settings are installed the pointer is null, and arrows are drawn with a factor of
        // 1.0.
        const double exaggeration = settings ? settings->VectorExaggeration : 1.0;
        item.WindVectorTheme->Draw(canvas, document.GetWindVectorLegend(item.WindVectorTheme), exaggeration,
                                   west, north, east, south, rect);
    }
}

// Starts from a default-built preference record and replaces it when settings are installed, so a
// complete style comes back either way.
VectorThemeStyle GetDocVectorThemeStyle() {
    CVectorPreferences prefs;
    if (const DocumentSettings* settings = GetDocumentSettings())
        prefs = settings->VectorPrefs;
    VectorThemeStyle style;
    style.PointShape = prefs.PointShape;
    style.PointColor = prefs.PointColor;
    style.PointWidth = prefs.PointWidth;
    style.LineStyle = prefs.LineStyle;
    style.LineColor = prefs.LineColor;
    style.LineWidth = prefs.LineWidth;
    style.PolygonStyle = prefs.PolygonStyle;
    style.PolygonColor = prefs.PolygonColor;
    style.PolygonWidth = prefs.PolygonWidth;
    return style;
}

// GetDocThemePreference also answers for layer types outside its table, so no range check is
// needed here.
ContourStyle GetDocContourStyle(int layerType) {
    const CThemePreference pref = GetDocThemePreference(layerType);
    ContourStyle style;
    style.Color = pref.ContourColor;
    style.LineStyle = pref.ContourLineStyle;
    style.LineWidth = pref.ContourLineWidth;
    return style;
}

// Makes a new legend that the caller owns and releases through DeleteWindVectorLegendData. A named
// legend from the preferences wins; otherwise equal classes are built over the theme's range. Only
// a null theme gives null.
CWVLegendData* BuildWindVectorLegend(CWindVectorTheme* theme) {
    if (!theme)
        return nullptr;
    // The spot flag is tested first, so it wins if both flags are set. The result is the index
    // into WindVectorPrefs and follows the same numbering the run builder below passes to Made: 0
    // wind, 1 spread, 2 spot.
    const int kind = theme->SpotFlag ? 2 : (theme->SpreadFlag ? 1 : 0);
    const DocumentSettings* settings = GetDocumentSettings();
    CWindVectorPreferences pref;
    pref.Kind = kind;
    if (settings)
        pref = settings->WindVectorPrefs[kind];
    auto* legend = new CWVLegendData;
    legend->Theme = theme;
    legend->SetMin(theme->Minimum);
    legend->SetMax(theme->Maximum);

    const CPredefinedWVThemeLegend* named = nullptr;
    // The first legend that matches both kind and name is used. When the name is not found, named
    // stays null and the classes are built from the preferences instead.
    if (settings && pref.UsePredefinedLegend && !pref.PredefinedLegendName.empty())
        for (const auto& candidate : settings->PredefinedWVLegends)
            if (candidate && candidate->Kind == kind && candidate->Name == pref.PredefinedLegendName) {
                named = candidate.get();
                break;
            }
    if (named) {
        legend->CopyFrom(*named); // the theme and its range stay
        return legend;
    }
    legend->LineWidth = pref.LineWidth;
    legend->Decimals = pref.Decimals;
    legend->LabelFlag = pref.ShowSpeedLabels;
    legend->FontSize = pref.LabelFontSize;
    legend->Skip = pref.SkipCells;
    legend->AutomaticFlag = pref.AutoDensity;
    legend->TargetSize = pref.TargetSize;
    legend->Units = pref.UnitsIndex;
    // Equal classes over the theme's range in the legend's units; faster classes get longer arrows.
    const int count = std::clamp(pref.ClassCount, 1, MaxPreferenceClasses);
    const double low = theme->ConvertUnits(theme->Minimum, 0, legend->Units);
    const double high = theme->ConvertUnits(theme->Maximum, 0, legend->Units);
    // Each class is entered by its lower bound. With low 0, high 20 and 4 classes the bounds are
    // 0, 5, 10 and 15, with 1 to 4 as the last argument; the high value itself is not a bound.
    for (int i = 0; i < count; ++i)
        legend->InsertClass(CWVLegendEntry(static_cast<float>(low + (high - low) * i / count), 0, i + 1));
    // Must follow the loop, because the ramp needs the classes to be in place.
    legend->ApplyColorRamp(pref.Ramp);
    return legend;
}

// Replaces the clause's cache with one ring for each shape part that has points. A clause without
// a theme gets an empty list, which also clears rings from an earlier fill.
void FillClausePolygonCache(LcpRuleClause& clause) {
    std::vector<LcpRulePolygon> rings;
    if (const CVectorTheme* theme = clause.VectorRef.Theme) {
        for (const auto& shape : theme->Shapes) {
            if (!shape)
                continue;
            for (int32_t part = 0; part < shape->PartCount(); ++part) {
                LcpRulePolygon ring;
                const auto begin = static_cast<size_t>(shape->PartBegin(part));
                const auto end = static_cast<size_t>(shape->PartEnd(part));
                // Skips a part without points. It also guards the copies below, which need a range
                // that runs forward.
                if (end <= begin)
                    continue;
                // The end index is exclusive: a part from 5 to 9 copies points 5, 6, 7 and 8. X
                // and Y are cut with the same indices, so their points stay paired.
                ring.x.assign(shape->X.begin() + static_cast<long>(begin),
                              shape->X.begin() + static_cast<long>(end));
                ring.y.assign(shape->Y.begin() + static_cast<long>(begin),
                              shape->Y.begin() + static_cast<long>(end));
                rings.push_back(std::move(ring));
            }
        }
    }
    // The clause works out each ring's box itself.
    clause.SetPolygonCache(std::move(rings));
}

namespace {

// Makes the vector overlays of a basic run's outputs.
class WindVectorRunBuilder : public RunOverlayBuilder {
public:
    Owned<CWindVectorTheme> CreateWindVectors(CTheme* direction, CTheme* speed,
                                              const CancelCheck& cancelled) override {
        // The lambda captures by reference, which works because Made calls it before returning.
        return Made(0, [&](CWindVectorTheme& t) { return t.CreateWindVectors(direction, speed, cancelled); });
    }
    Owned<CWindVectorTheme> CreateSpreadVectors(CTheme* maxSpreadDirection, CTheme* ellipseB,
                                                CTheme* ellipseC, const CancelCheck& cancelled) override {
        return Made(1, [&](CWindVectorTheme& t) {
            return t.CreateSpreadVectors(maxSpreadDirection, ellipseB, ellipseC, cancelled);
        });
    }
    Owned<CWindVectorTheme> CreateSpotVectors(CTheme* maxSpot, const CancelCheck& cancelled) override {
        return Made(2, [&](CWindVectorTheme& t) { return t.CreateSpotVectors(maxSpot, cancelled); });
    }
    void SetName(CWindVectorTheme* overlay, const char* name) override {
        // The overlay may be null because the Create methods return an empty pointer when nothing
        // was made.
        if (overlay)
            overlay->Name = name;
    }

private:
    // Common path of the three Create methods: builds the theme, sets its kind, then runs the
    // given step. If the step returns false, the unique_ptr deletes the unfinished theme and the
    // caller gets an empty pointer; otherwise release passes ownership to the returned Owned.
    template <class Create> static Owned<CWindVectorTheme> Made(int kind, Create create) {
        auto theme = std::make_unique<CWindVectorTheme>();
        theme->Kind = kind;
        if (!create(*theme))
            return {};
        return Owned<CWindVectorTheme>(theme.release());
    }
};

// Installed with the document's overlay services, which every program that shows runs links.
struct BuilderInstaller {
    // The builder is a member, so it is constructed before the constructor body passes its address
    // on. The object has static storage, which keeps that address usable after start-up.
    WindVectorRunBuilder builder;
    BuilderInstaller() { SetRunOverlayBuilder(&builder); }
} installer;

} // namespace
