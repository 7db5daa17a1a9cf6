/*
 * Reads themes at one map point and turns the values into text, with the decimals and units of a
 * matching legend. BuildPointTabs drives it: LandscapePointRows covers the document's grid themes,
 * and RunPointRows covers one run at a time. The latter sends grid themes through ThemeRow and
 * reads the vector winds itself. A value that is not set keeps the row's default of N/A, so a
 * theme without data at the point still gets a row. Null themes and runs are skipped, and nothing
 * is kept between calls.
 */
#include "Quenlor6/document/PointAttributeRows.h"

#include "Quenlor6/common/LayerTypes.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/ThemeLegendData.h"
#include "Quenlor6/themes/WVLegendData.h"
#include "Quenlor6/themes/WindVectorTheme.h"

#include "platform/core/CFormat.h"

#include <algorithm>
#include <utility>

namespace {

// In printf formats a negative precision counts as none given, which prints six digits. The clamp
// turns -1 into whole numbers instead; 3.14159 with 2 decimals gives "3.14".
std::string Fixed(double value, int decimals) {
    return platform::Format("%.*f", std::clamp(decimals, 0, 20), value);
}

// A row of a run's grid theme: the value as stored or as displayed through the run's legend of
// its layer type, shown unless it equals the no-data value compared.
PointAttributeRow ThemeRow(const CRun& run, const CTheme& theme, const std::string& label, double x, double y,
                           bool display, float noData) {
    PointAttributeRow row;
    row.theme = label;
    const CThemeLegendData* legend = run.FindLegendData(theme.LayerType);
    float value = theme.GetValueAt(x, y);
    if (display && legend)
        value = theme.GetDisplayValue(value, *legend);
    // The comparison uses the value after any conversion. Without a legend the row shows no
    // decimals and no units.
    if (value != noData)
        row.value = Fixed(value, legend ? legend->GetDecimals() : 0);
    if (legend)
        row.units = legend->GetUnitsName();
    return row;
}

std::string WindUnitsName(const CWindVectorTheme& theme, const CWVLegendData& legend) {
    // The spread flag is tested first, so a theme with both flags set takes list 1. A negative
    // unit code gives empty units.
    const int list = theme.SpreadFlag ? 1 : (theme.SpotFlag ? 2 : 0);
    const int16_t code = UnitCodeAt(VectorUnitCodes[list], legend.Units);
    return code >= 0 ? GetUnitName(code) : std::string();
}

} // namespace

std::vector<PointAttributeRow> LandscapePointRows(const CQNL4Doc& document, const CQuenlor2WorkArea* area,
                                                  double x, double y) {
    std::vector<PointAttributeRow> rows;
    for (const CTheme* theme : document.GridThemes) {
        if (!theme)
            continue;
        PointAttributeRow row;
        row.theme = theme->Name;
        // Without an area, or a legend for the layer type, the stored value is shown with no
        // decimals and no units.
        const CThemeLegendData* legend = area ? area->GetLegendDataByType(theme->LayerType) : nullptr;
        float value = theme->GetValueAt(x, y);
        if (legend)
            value = theme->GetDisplayValue(value, *legend);
        if (value != theme->NoDataValue)
            row.value = Fixed(value, legend ? legend->GetDecimals() : 0);
        if (legend)
            row.units = legend->GetUnitsName();
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<PointAttributeRow> RunPointRows(const CQNL4Doc& document, const CRun& run, double x, double y) {
    std::vector<PointAttributeRow> rows;
    if (run.isSpatialZelomRun) {
        const SpatialZelomInputs& z = run.zelom;
        const std::pair<const CTheme*, const char*> inputs[4] = {{z.fuelbedTheme, "Fuelbed"},
                                                                 {z.tenHourTheme, "10 Hour FM"},
                                                                 {z.thousandHourTheme, "1000 Hour FM"},
                                                                 {z.duffTheme, "Duff FM"}};
        // These inputs are shown as stored, though a legend of their layer type still supplies
        // decimals and units.
        for (const auto& [theme, label] : inputs)
            if (theme)
                rows.push_back(ThemeRow(run, *theme, label, x, y, false, theme->NoDataValue));
    }
    for (const CTheme* theme : run.themes)
        if (theme)
            rows.push_back(ThemeRow(run, *theme, theme->Name, x, y, true, theme->NoDataValue));
    for (const CTheme* theme : run.idealLandscapeThemes)
        if (theme)
            rows.push_back(ThemeRow(run, *theme, "Ideal " + theme->Name, x, y, true, -9999.0f));
    // The further themes of the ideal landscape hold values as they are, not in display units.
    for (const CTheme* theme : run.storedGridThemes)
        if (theme)
            rows.push_back(ThemeRow(run, *theme, "Ideal " + theme->Name, x, y, false, -9999.0f));
    if (run.isVantrelRun && run.vantrelWindVectorTheme) {
        const CWindVectorTheme& winds = *run.vantrelWindVectorTheme.get();
        const CWVLegendData* legend = document.GetWindVectorLegend(&winds);
        PointAttributeRow speed;
        speed.theme = "Wind Speed";
        // A negative speed leaves N/A. The legend may be null, which gives no decimals and no
        // units, but both wind rows are still added.
        const double speedValue = winds.GetValueAt(x, y, legend);
        if (speedValue >= 0)
            speed.value = Fixed(speedValue, legend ? legend->Decimals : 0);
        if (legend)
            speed.units = WindUnitsName(winds, *legend);
        rows.push_back(std::move(speed));
        PointAttributeRow direction;
        direction.theme = "Wind Direction";
        const double directionValue = winds.GetDirectionAt(x, y);
        if (directionValue >= 0)
            direction.value = platform::Format("%.0f", directionValue);
        direction.units = "degrees";
        rows.push_back(std::move(direction));
    }
    return rows;
}

std::vector<PointAttributeTab> BuildPointTabs(const CQNL4Doc& document, const CQuenlor2WorkArea* area,
                                              double x, double y) {
    std::vector<PointAttributeTab> tabs;
    // A null area gives an empty list, without even the Landscape tab.
    if (!area)
        return tabs; // the tabs belong to an analysis area
    tabs.push_back({"Landscape", LandscapePointRows(document, area, x, y)});
    for (const CRun* run : area->Runs)
        if (run)
            tabs.push_back({run->name, RunPointRows(document, *run, x, y)});
    return tabs;
}
