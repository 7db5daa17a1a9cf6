/*
 * Turns stored preference records into plain page values and turns edited values back into
 * records, with no control involved. Opening a theme or wind-vector page collects the legend names
 * that fit the record, passes them with the application's ramps to a shared helper, then brings
 * the remaining numbers into the ranges the controls offer. Applying runs the same steps
 * backwards, so each offset taken off on opening is added again on the way out. The opened state
 * holds pointers to ramps and not copies, so the settings and the record must outlive it.
 */
#include "Quenlor6/preferences/PreferencesPageRules.h"

#include "Quenlor6/common/LayerTypes.h"
#include "Quenlor6/settings/AppSettings.h"
#include "Quenlor6/themes/WindVectorTheme.h"

#include <algorithm>

namespace {

// The predefined-legend and ramp choices both pages open with: the legends of the record's kind,
// sorted, the record's one chosen (else the first); the ramps, with the record's own added when
// none equals it.
template <typename State, typename Record, typename Ramps>
void OpenLegendChoice(State& state, const Record& record, std::vector<std::string> legendNames,
                      const Ramps& ramps) {
    state.usePredefined = record.UsePredefinedLegend;
    // The names are taken over and sorted before the search below, because the selection is a
    // position in the sorted list. A name that is not found leaves position 0 chosen, and for
    // equal names the first one wins.
    state.legendNames = std::move(legendNames);
    std::sort(state.legendNames.begin(), state.legendNames.end());
    state.predefinedAvailable = !state.legendNames.empty();
    if (!state.predefinedAvailable) {
        // With no legend to offer, the switch is forced off and the selection stays -1, which
        // ApplyLegendChoice later turns into an empty name.
        state.usePredefined = 0;
    } else {
        state.legendSelection = 0;
        for (size_t i = 0; i < state.legendNames.size(); ++i)
            if (state.legendNames[i] == record.PredefinedLegendName) {
                state.legendSelection = static_cast<int>(i);
                break;
            }
    }
    for (const auto& ramp : ramps)
        if (ramp) {
            // The index is taken before the push, so it is the position this ramp is about to get.
            // Null entries are skipped and take no position: for A, null, B and a record equal to
            // B, the selection is 1 and not 2. Testing for a negative selection keeps the first of
            // several equal ramps.
            if (state.rampSelection < 0 && *ramp == record.Ramp)
                state.rampSelection = static_cast<int>(state.ramps.size());
            state.ramps.push_back(ramp.get());
        }
    if (state.rampSelection < 0) {
        // No ramp matched, so the record's own goes last and is chosen; after ramps A and B it
        // gets index 2. The list therefore holds at least one entry from here on.
        state.rampSelection = static_cast<int>(state.ramps.size());
        state.ramps.push_back(&record.Ramp);
    }
}

// The predefined-legend and ramp choices both pages share.
template <typename State, typename Record> void ApplyLegendChoice(const State& state, Record& record) {
    record.UsePredefinedLegend = state.usePredefined;
    record.PredefinedLegendName =
        state.legendSelection >= 0 && state.legendSelection < static_cast<int>(state.legendNames.size())
            ? state.legendNames[static_cast<size_t>(state.legendSelection)]
            : std::string();
    if (state.rampSelection >= 0 && state.rampSelection < static_cast<int>(state.ramps.size())) {
        const CColorRamp* ramp = state.ramps[static_cast<size_t>(state.rampSelection)];
        // The entry may point at the record's own ramp, added on opening, in which case there is
        // nothing to copy.
        if (ramp && ramp != &record.Ramp)
            record.Ramp = *ramp;
    }
}

} // namespace

CThemePreferencesRules::CThemePreferencesRules(const AppSettings& appSettings, CThemePreference& themeRecord)
    : settings(appSettings), record(themeRecord) {}

ThemePageState CThemePreferencesRules::Open() const {
    ThemePageState state;
    std::vector<std::string> legendNames;
    for (const auto& legend : settings.PredefinedLegends)
        if (legend && legend->LayerType == record.LayerType)
            legendNames.push_back(legend->Name);
    OpenLegendChoice(state, record, std::move(legendNames), settings.ColorRamps);
    state.noDataColour = record.NoDataColor;
    // The layer type picks the row of unit codes; clamping it to 0 to 50 keeps the lookup within
    // the types that have a page.
    const int16_t* codes = ThemeUnitCodes[std::clamp(record.LayerType, 0, 50)];
    for (int i = 0; i < UnitCodeCount(codes); ++i)
        state.unitNames.push_back(GetUnitName(UnitCodeAt(codes, i)));
    // A units index outside the list shows as no selection (-1), whereas the wind-vector page
    // moves it to the nearest entry.
    state.unitsSelection =
        record.UnitsIndex >= 0 && record.UnitsIndex < static_cast<int>(state.unitNames.size())
            ? record.UnitsIndex
            : -1;
    // Stored values outside a control's range are pulled to its nearest end, so 12 decimals show
    // as 9 and one class as 2. Apply then stores the corrected value.
    state.decimals = std::clamp(record.Decimals, 0, 9);
    state.classCount = std::clamp(record.ClassCount, 2, 100);
    state.contourColour = record.ContourColor;
    state.contourStyle = std::clamp(record.ContourLineStyle, 0, 10);
    state.contourWidth = std::clamp(record.ContourLineWidth, 1, 10);
    return state;
}

void CThemePreferencesRules::Apply(const ThemePageState& state) const {
    ApplyLegendChoice(state, record);
    record.NoDataColor = state.noDataColour;
    record.UnitsIndex = state.unitsSelection;
    record.Decimals = state.decimals;
    record.ClassCount = state.classCount;
    record.ContourColor = state.contourColour;
    record.ContourLineStyle = state.contourStyle;
    record.ContourLineWidth = state.contourWidth;
}

VectorPageState OpenVectorPage(const CVectorPreferences& prefs) {
    VectorPageState state;
    state.pointShape = prefs.PointShape;
    state.pointColour = prefs.PointColor;
    // Widths are stored from 1 but list positions start at 0: width 3 is position 2, and
    // ApplyVectorPage adds the 1 again.
    state.pointWidth = prefs.PointWidth - 1;
    state.lineStyle = prefs.LineStyle;
    state.lineColour = prefs.LineColor;
    state.lineWidth = prefs.LineWidth - 1;
    state.polygonStyle = prefs.PolygonStyle;
    state.polygonColour = prefs.PolygonColor;
    state.polygonWidth = prefs.PolygonWidth - 1;
    return state;
}

void ApplyVectorPage(const VectorPageState& state, CVectorPreferences& prefs) {
    prefs.PointShape = state.pointShape;
    prefs.PointColor = state.pointColour;
    prefs.PointWidth = state.pointWidth + 1;
    prefs.LineStyle = state.lineStyle;
    prefs.LineColor = state.lineColour;
    prefs.LineWidth = state.lineWidth + 1;
    prefs.PolygonStyle = state.polygonStyle;
    prefs.PolygonColor = state.polygonColour;
    prefs.PolygonWidth = state.polygonWidth + 1;
}

CWindVectorPreferencesRules::CWindVectorPreferencesRules(const AppSettings& appSettings,
                                                         CWindVectorPreferences& vectorRecord)
    : settings(appSettings), record(vectorRecord) {}

WindVectorPageState CWindVectorPreferencesRules::Open() const {
    WindVectorPageState state;
    std::vector<std::string> legendNames;
    for (const auto& legend : settings.PredefinedWVLegends)
        if (legend && legend->Kind == record.Kind)
            legendNames.push_back(legend->Name);
    OpenLegendChoice(state, record, std::move(legendNames), settings.ColorRamps);
    const int kind = std::clamp(record.Kind, 0, 2);
    // Negative codes are unused places in the row and give no list entry.
    for (int16_t code : VectorUnitCodes[kind])
        if (code >= 0)
            state.unitNames.push_back(GetUnitName(code));
    // The inner maximum keeps the upper limit at 0 when there are no unit names, since std::clamp
    // needs a limit that is not below the lower one.
    state.unitsSelection =
        std::clamp(record.UnitsIndex, 0, std::max(0, static_cast<int>(state.unitNames.size()) - 1));
    state.decimals = std::clamp(record.Decimals, 0, 9);
    state.classCount = std::clamp(record.ClassCount, 2, 100);
    state.lineWidthIndex = std::clamp(record.LineWidth - 1, 0, 9);
    // Sizes 4 to 12 map to positions 0 to 8: size 8 is position 4, while size 20 gives 16, is held
    // at 8 and goes back as 12.
    state.fontIndex = std::clamp(record.LabelFontSize - 4, 0, 8);
    state.labelFlag = record.ShowSpeedLabels;
    state.skip = std::clamp(record.SkipCells, 0, 200);
    state.targetSize = std::clamp(record.TargetSize, 10, 200);
    state.autoDensity = record.AutoDensity ? 1 : 0;
    // This kind has no density choice: the skip count is zeroed here, and the cleared flag makes
    // Apply store 0 whatever the state's skip says.
    if (kind == 2) {
        state.skip = 0;
        state.densityEnabled = false;
    }
    return state;
}

void CWindVectorPreferencesRules::Apply(const WindVectorPageState& state) const {
    ApplyLegendChoice(state, record);
    record.Decimals = state.decimals;
    record.ClassCount = state.classCount;
    record.LineWidth = state.lineWidthIndex + 1;
    record.AutoDensity = state.autoDensity;
    record.SkipCells = state.densityEnabled ? state.skip : 0;
    record.TargetSize = state.targetSize;
    record.LabelFontSize = state.fontIndex + 4;
    record.ShowSpeedLabels = state.labelFlag;
    record.UnitsIndex = state.unitsSelection;
}
