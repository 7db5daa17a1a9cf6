/*
 * Checks the rules behind the theme and vector preference pages, then the rows and tabs that show
 * theme values at a map point. The page tests open a record into a page state, edit the state and
 * apply it back to a record. The other tests share the PointRows fixture, which loads a 4 by 6
 * landscape into doc, and rows are read at a point inside the grid and at (0, 0) outside it.
 * Themes and legends put into a local run stay owned by the test, apart from the wind theme, so
 * they are detached before they are freed.
 */
#include "DocFixtures.h"

#include "Quenlor6/document/PointAttributeRows.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/preferences/PreferencesPageRules.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/settings/AppSettings.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/ThemeLegendData.h"
#include "Quenlor6/themes/WindVectorTheme.h"
#include "platform/core/Ui.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// The two ramp colours matter: the first test puts the same pair into the settings so that the
// record's ramp is found there, and the second test replaces them with a ramp found in no list.
CThemePreference SampleRecord(int layerType) {
    CThemePreference record;
    record.LayerType = layerType;
    record.Ramp.SetColors({0xFF, 0xFF00});
    record.NoDataColor = 0x123456;
    record.UnitsIndex = 1;
    record.Decimals = 4;
    record.ClassCount = 17;
    record.ContourColor = 0x654321;
    record.ContourLineStyle = 3;
    record.ContourLineWidth = 10;
    return record;
}

// Appends in call order, so a test can add names unsorted and see whether the page sorts them.
void AddPredefined(AppSettings& settings, const std::string& name, int layerType) {
    auto legend = std::make_unique<CPredefinedThemeLegend>();
    legend->Name = name;
    legend->LayerType = layerType;
    settings.PredefinedLegends.push_back(std::move(legend));
}

} // namespace

TEST(ThemePreferencesRules, FieldsRoundTripAndChangesAreStored) {
    AppSettings settings;
    // Emptied so that the list holds just the two ramps added next: a blank one at index 0 and the
    // record's match at index 1.
    settings.ColorRamps.clear();
    settings.ColorRamps.push_back(std::make_unique<CColorRamp>());
    settings.ColorRamps.push_back(std::make_unique<CColorRamp>());
    settings.ColorRamps.back()->SetColors({0xFF, 0xFF00});
    settings.PredefinedLegends.clear();
    AddPredefined(settings, "Zeta", 0);
    AddPredefined(settings, "Alpha", 0);
    AddPredefined(settings, "Other type", 1);
    CThemePreference record = SampleRecord(0);
    record.UsePredefinedLegend = 1;
    record.PredefinedLegendName = "Zeta";
    // Apply writes into record itself, so comparing needs a copy taken beforehand.
    const CThemePreference before = record;

    CThemePreferencesRules rules(settings, record);
    ThemePageState state = rules.Open();
    // Names are sorted and limited to the record's layer type: "Other type" has type 1 and drops
    // out, and "Zeta", added first, lands at index 1.
    EXPECT_EQ(state.legendNames, (std::vector<std::string>{"Alpha", "Zeta"}));
    EXPECT_EQ(state.legendSelection, 1);
    EXPECT_TRUE(state.predefinedAvailable);
    EXPECT_EQ(state.rampSelection, 1); // the application's ramp with the same colours
    // A ramp that matches by colour adds no entry of its own, so the count stays at two.
    EXPECT_EQ(state.ramps.size(), 2u);
    EXPECT_EQ(state.unitNames, (std::vector<std::string>{"Meters", "Feet"}));
    EXPECT_TRUE(CThemePreferencesRules::LegendEnabled(state));
    EXPECT_FALSE(CThemePreferencesRules::RampControlsEnabled(state));
    // Applying a state nobody edited must leave the record unchanged.
    rules.Apply(state);
    EXPECT_EQ(record, before);

    state.usePredefined = 0;
    state.legendSelection = 0;
    state.rampSelection = 0;
    state.noDataColour = 1;
    state.unitsSelection = 0;
    state.decimals = 0;
    state.classCount = 100;
    state.contourColour = 2;
    state.contourStyle = 10;
    state.contourWidth = 1;
    rules.Apply(state);
    EXPECT_EQ(record.UsePredefinedLegend, 0);
    // The legend chosen in the list is stored even though usePredefined is now 0.
    EXPECT_EQ(record.PredefinedLegendName, "Alpha");
    // Selection 0 is the blank ramp, so its empty colour list replaces the record's two colours.
    EXPECT_TRUE(record.Ramp.IsEmpty());
    EXPECT_EQ(record.NoDataColor, 1u);
    EXPECT_EQ(record.UnitsIndex, 0);
    EXPECT_EQ(record.Decimals, 0);
    EXPECT_EQ(record.ClassCount, 100);
    EXPECT_EQ(record.ContourColor, 2u);
    EXPECT_EQ(record.ContourLineStyle, 10);
    EXPECT_EQ(record.ContourLineWidth, 1);
}

TEST(ThemePreferencesRules, NoPredefinedLegendsAndARampOfItsOwn) {
    AppSettings settings;
    settings.PredefinedLegends.clear();
    // The only legend has type 3 while the record has type 12, so the page has none to offer,
    // although the record asks for this one by name.
    AddPredefined(settings, "Fuels", 3);
    CThemePreference record = SampleRecord(12);
    record.UsePredefinedLegend = 1;
    record.PredefinedLegendName = "Fuels";
    record.Ramp.SetColors({7, 8, 9}); // in no list
    CThemePreferencesRules rules(settings, record);
    const ThemePageState state = rules.Open();
    EXPECT_FALSE(state.predefinedAvailable);
    EXPECT_EQ(state.usePredefined, 0);
    EXPECT_TRUE(state.legendNames.empty());
    // A ramp that matches nothing in the settings is appended after them, so its index equals the
    // settings' ramp count.
    ASSERT_EQ(state.ramps.size(), settings.ColorRamps.size() + 1);
    EXPECT_EQ(state.rampSelection, static_cast<int>(settings.ColorRamps.size()));
    // The extra entry points at the record's own ramp rather than a copy. Apply therefore has the
    // record's ramp as both source and target, and the colours 7, 8, 9 must survive that.
    EXPECT_EQ(state.ramps.back(), &record.Ramp);
    rules.Apply(state);
    // With no legend available, Apply also clears the flag and the name that the record held
    // before.
    EXPECT_EQ(record.UsePredefinedLegend, 0);
    EXPECT_EQ(record.PredefinedLegendName, "");
    EXPECT_EQ(record.Ramp.GetColors(), (std::vector<uint32_t>{7, 8, 9}));
}

TEST(VectorPreferencesPage, PositionsAndWidths) {
    CVectorPreferences prefs;
    prefs.PointWidth = 10;
    prefs.LineStyle = 3;
    VectorPageState state = OpenVectorPage(prefs);
    // Widths are held as list positions counted from zero, so width 10 is position 9 and, further
    // down, position 0 becomes width 1. Line style and point shape pass through unchanged.
    EXPECT_EQ(state.pointWidth, 9);
    EXPECT_EQ(state.lineStyle, 3);
    CVectorPreferences copy;
    ApplyVectorPage(state, copy);
    EXPECT_EQ(copy, prefs);
    state.pointShape = 2; // "Square"
    state.lineWidth = 0;  // "1"
    ApplyVectorPage(state, copy);
    EXPECT_EQ(copy.PointShape, 2);
    EXPECT_EQ(copy.LineWidth, 1);
}

// Members are destroyed in reverse order, so doc goes before the host it points to and before the
// folder holding its landscape file.
class PointRows : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string path =
            WriteLcpIn(folder, {.rows = 4, .columns = 6}, [](int band, int row, int column) {
                // Band 0 encodes row and column in its value, so a result shows which cell was
                // read: 1000 is row 0, column 0, and 1012 would be row 1, column 2.
                return band == 0 ? 1000 + row * 10 + column : 5;
            });
        ASSERT_EQ(doc.LoadLandscape(path), 0);
        // A fatal failure in SetUp skips the test body, so the tests can use ActiveArea without
        // checking it again.
        ASSERT_NE(doc.ActiveArea, nullptr);
    }

    CTheme* AddGeneric(const std::string& name, float value) {
        auto* theme = new CTheme();
        std::vector<float> cells(24, value);
        // The grid spans x from 1000 to 1180 and y from 8880 to 9000 in cells of 30. The point
        // (1015, 8985) is therefore the centre of the top left cell.
        theme->CreateFromFloatGrid(name, 9000 - 120, 1000, 30, 30, 4, 6, -9999.0f, cells.data(), 0, 10);
        doc.AddGridTheme(theme);
        return theme;
    }

    platform::ScopedRecordingUi ui;
    ScratchFolder folder;
    FakeDocumentHost host;
    CQNL4Doc doc{&host};
};

TEST_F(PointRows, LandscapeRowsUseTheAreaLegendOfTheirType) {
    AddGeneric("First", 1.5f);
    AddGeneric("Second", 2.25f);
    // Both added themes have layer type 10, so this one setting gives three decimals to each: 1.5
    // shows as "1.500" and 2.25 as "2.250".
    doc.ActiveArea->GetLegendDataByType(10)->SetDecimals(3);
    const std::vector<PointAttributeRow> inside = LandscapePointRows(doc, doc.ActiveArea, 1015, 8985);
    ASSERT_EQ(inside.size(), doc.GridThemes.size());
    EXPECT_EQ(inside.front().theme, doc.GridThemes.front()->Name);
    EXPECT_EQ(inside.front().value, "1000");
    EXPECT_EQ(inside.front().units, "Meters");
    // Rows follow the order of doc.GridThemes, so the two themes added last supply the last two
    // rows.
    EXPECT_EQ(inside[inside.size() - 2].value, "1.500");
    EXPECT_EQ(inside.back().value, "2.250"); // the first generic grid's legend
    for (const PointAttributeRow& row : LandscapePointRows(doc, doc.ActiveArea, 0, 0))
        EXPECT_EQ(row.value, "N/A") << row.theme;
}

TEST_F(PointRows, RunRowsNoDataRulesAndWinds) {
    CRun run;
    auto* output = new CTheme();
    std::vector<float> cells(24, 4.0f);
    output->CreateFromFloatGrid("Flame Length", 9000 - 120, 1000, 30, 30, 4, 6, -9999.0f, cells.data(), 0,
                                11);
    run.themes.push_back(output);
    auto* legend = new CThemeLegendData();
    // The legend is tied to its theme before it joins the run; its one decimal turns 4 into "4.0",
    // while the ideal theme, given no legend here, shows "4".
    legend->SetTheme(output);
    legend->SetDecimals(1);
    run.legends.push_back(legend);
    // An ideal-landscape theme whose own no-data is -1: outside the grid it shows -1, not "N/A".
    auto* ideal = new CTheme();
    ideal->CreateFromFloatGrid("Fuel Model", 9000 - 120, 1000, 30, 30, 4, 6, -1.0f, cells.data(), 0, 3);
    run.idealLandscapeThemes[0] = ideal;
    run.isVantrelRun = true;
    // The wind theme is left without vectors. It still yields two rows, speed and direction, and
    // both read "N/A".
    run.vantrelWindVectorTheme = Owned<CWindVectorTheme>(new CWindVectorTheme());

    std::vector<PointAttributeRow> rows = RunPointRows(doc, run, 1015, 8985);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].theme, "Flame Length");
    EXPECT_EQ(rows[0].value, "4.0");
    EXPECT_EQ(rows[1].theme, "Ideal Fuel Model");
    EXPECT_EQ(rows[1].value, "4");
    EXPECT_EQ(rows[2].theme, "Wind Speed");
    EXPECT_EQ(rows[2].value, "N/A"); // no vector there: negative
    EXPECT_EQ(rows[3].theme, "Wind Direction");
    EXPECT_EQ(rows[3].value, "N/A");
    EXPECT_EQ(rows[3].units, "degrees");

    rows = RunPointRows(doc, run, 0, 0);
    EXPECT_EQ(rows[0].value, "N/A");
    EXPECT_EQ(rows[1].value, "-1");

    // The run must not keep pointers to objects deleted below, so they are taken out first. The
    // wind theme is held by Owned and needs no delete here.
    run.themes.clear();
    run.legends.clear();
    run.idealLandscapeThemes[0] = nullptr;
    delete output;
    delete legend;
    delete ideal;
}

TEST_F(PointRows, TabsFollowTheAreasRuns) {
    // Without an analysis area there are no tabs, not even "Landscape".
    EXPECT_TRUE(BuildPointTabs(doc, nullptr, 0, 0).empty());
    // The point lies outside the grid, yet the tabs are still built: "Landscape" first, plus one
    // for each run of the area.
    const std::vector<PointAttributeTab> tabs = BuildPointTabs(doc, doc.ActiveArea, 0, 0);
    ASSERT_EQ(tabs.size(), 1 + doc.ActiveArea->Runs.size());
    EXPECT_EQ(tabs[0].label, "Landscape");
}

// A run tab's row groups in order: fire-effects inputs as stored, outputs and the five ideal
// landscape layers in display units, the further ideal-landscape themes as stored.
TEST_F(PointRows, RunRowGroupsInTheirOrderAndUnits) {
    // These vectors own the grids and legends, and the run gets raw pointers. A growing vector
    // moves the unique_ptrs but not the objects, so pointers handed out earlier stay valid.
    std::vector<std::unique_ptr<CTheme>> grids;
    std::vector<std::unique_ptr<CThemeLegendData>> legends;
    auto grid = [&](const char* name, int layerType, float value) {
        std::vector<float> cells(24, value);
        grids.push_back(std::make_unique<CTheme>());
        grids.back()->CreateFromFloatGrid(name, 9000 - 120, 1000, 30, 30, 4, 6, -9999.0f, cells.data(), 0,
                                          layerType);
        return grids.back().get();
    };
    CRun run;
    run.isSpatialZelomRun = true;
    // The four grids share layer type 7, so a difference in scaling comes from the group a theme
    // sits in: 250 stays "250.00" here, while 150 among the outputs becomes "1.50".
    run.zelom.tenHourTheme = grid("10 Hour", 7, 250.0f);
    run.themes.push_back(grid("Canopy Bulk Density", 7, 150.0f));
    run.idealLandscapeThemes[4] = grid("Canopy Bulk Density", 7, 50.0f);
    run.storedGridThemes[0] = grid("Treatment", 7, 75.0f);
    legends.push_back(std::make_unique<CThemeLegendData>());
    legends.back()->SetTheme(run.themes.front());
    legends.back()->SetDecimals(2);
    run.legends.push_back(legends.back().get());

    const std::vector<PointAttributeRow> rows = RunPointRows(doc, run, 1015, 8985);
    std::vector<std::pair<std::string, std::string>> shown;
    for (const PointAttributeRow& row : rows)
        shown.emplace_back(row.theme, row.value);
    // Comparing the whole list checks the order of the groups and that no extra row appears.
    EXPECT_EQ(shown, (std::vector<std::pair<std::string, std::string>>{
                         {"10 Hour FM", "250.00"},              // (a) as stored
                         {"Canopy Bulk Density", "1.50"},       // (b) kg/m^3 from hundredths
                         {"Ideal Canopy Bulk Density", "0.50"}, // (c) display units
                         {"Ideal Treatment", "75.00"}}));       // (d) as stored
    for (const PointAttributeRow& row : RunPointRows(doc, run, 0, 0))
        EXPECT_EQ(row.value, "N/A") << row.theme;

    // Detached so that the run, destroyed before the vectors, no longer refers to what they own.
    run.legends.clear();
    run.themes.clear();
    run.idealLandscapeThemes[4] = nullptr;
    run.storedGridThemes[0] = nullptr;
    run.zelom.tenHourTheme = nullptr;
}
