/*
 * Exercises the document and its analysis areas from outside, with a fake host that records view
 * updates, the title and the modified flag. Tests that need a landscape share a fixture that
 * writes a small .lcp into a scratch folder and loads it, which yields five band themes and one
 * area over the whole extent. Themes, rules, runs and windows are then handed over as raw
 * pointers, and the checks look at what the document keeps, drops or redirects. Settings go in
 * through a free function and are held by address, so a test that sets them clears them before its
 * local copy dies.
 */
#include "DocFixtures.h"

#include "Quenlor6/document/DocPreferences.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/landscape/LcpRule.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/settings/AppSettings.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/ThemeLegendData.h"
#include "platform/core/Ui.h"

#include <gdal_priv.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

// A 5-band landscape of 10 x 8 cells of 30 m from (1000, 9000); fuel model 101 + column % 3.
class LoadedDocument : public ::testing::Test {
protected:
    // The 8 rows and 10 columns of 30 m put the edges at 8760 and 9000 north, 1000 and 1300 east.
    // Band 0 runs from 1000 to 1079, one distinct elevation per cell, and the expected numbers in
    // the tests below derive from these.
    void SetUp() override {
        path = WriteLcpIn(folder, {.rows = 8, .columns = 10}, FuelStripesUnderCover);
        ASSERT_EQ(doc.LoadLandscape(path), 0);
        // Whatever loading reported to the host is wiped, so the hints and the modified flag seen
        // by a test come from its own calls.
        host.hints.clear();
        host.modified = false;
    }
    platform::ScopedRecordingUi ui;
    ScratchFolder folder;
    std::string path;
    // The document holds a pointer to this host, so the host is declared first and outlives it;
    // members are destroyed in reverse order.
    FakeDocumentHost host;
    // Before the document: its destructor deletes the windows that write to it.
    WindowLog windowLog;
    CQNL4Doc doc{&host};
};

} // namespace

TEST(Document, NewDocumentDefaults) {
    CQNL4Doc doc;
    EXPECT_EQ(doc.OnNewDocument(), 1);
    EXPECT_EQ(doc.LandscapeFile, "No Landscape File");
    EXPECT_FALSE(doc.LandscapeLoaded);
    EXPECT_TRUE(doc.AnalysisAreas.empty());
    EXPECT_EQ(doc.ActiveArea, nullptr);
    EXPECT_EQ(doc.VisibleTheme, nullptr);
    EXPECT_DOUBLE_EQ(doc.ZoomFactor, 1.1);
    EXPECT_EQ(doc.ReliefShading, 0);
    EXPECT_EQ(doc.ReliefAzimuth, 315);
    EXPECT_FLOAT_EQ(doc.ReliefIntensity, 0.5f);
    EXPECT_EQ(doc.TreePlacement.Length, 44u);
    EXPECT_EQ(doc.TreePlacement.ShowCmd, 1u);
    EXPECT_TRUE(doc.ShapesFileCurrent);
    // An empty history is marked by the end iterator, so code that reads the current entry has to
    // compare with end() first.
    EXPECT_EQ(doc.ViewHistoryCurrent, doc.ViewHistory.end());
    EXPECT_FALSE(doc.IsModified());
}

// Closing and then destroying the same document must not reach a window twice, which would be a
// double delete. The counters live outside the inner scope so they can still be read after the
// document is gone.
TEST(Document, ClosingDestroysWindowsOnceAndTheThreeDWindowDeletesItself) {
    WindowLog legend, point, measure, three;
    {
        CQNL4Doc doc;
        doc.LegendDialog = new FakeWindow(legend);
        doc.PointDialog = new FakeWindow(point);
        doc.MeasureDialog = new FakeWindow(measure);
        // The slot makes this fake null the document's pointer and delete itself inside
        // DestroyWindow. The other three have no slot, so for them the document must do the delete
        // after DestroyWindow returns.
        doc.Dialog3D = new FakeWindow(three, &doc.Dialog3D);
        doc.OnCloseDocument();
        EXPECT_EQ(point.destroys, 1);
        EXPECT_EQ(point.deletes, 1);
        EXPECT_EQ(doc.PointDialog, nullptr);
        EXPECT_EQ(three.deletes, 1);
        EXPECT_EQ(doc.Dialog3D, nullptr);
    }
    // Read after the destructor has run: the counts are still one, so the second teardown found
    // nothing left to destroy.
    EXPECT_EQ(legend.destroys, 1);
    EXPECT_EQ(legend.deletes, 1);
    EXPECT_EQ(measure.deletes, 1);
    EXPECT_EQ(point.deletes, 1);
    EXPECT_EQ(three.destroys, 1);
}

TEST(Document, LookupsAndSmallServices) {
    CQNL4Doc doc;
    EXPECT_FALSE(doc.HasProjection());
    // This exact text stands for no projection. The comparison is literal, as the trailing space a
    // few lines below already makes it count as a real one.
    doc.Projection = "[\"null\"]";
    EXPECT_FALSE(doc.HasProjection());
    doc.Projection = "[\"null\"] ";
    EXPECT_TRUE(doc.HasProjection());

    // An extension is replaced, and a name without one gets .wxs appended. A dot that starts the
    // file name, or one inside a folder name, does not begin an extension.
    EXPECT_EQ(CQNL4Doc::MakeWxsPath("/data/station.wtr"), "/data/station.wxs");
    EXPECT_EQ(CQNL4Doc::MakeWxsPath("station"), "station.wxs");
    EXPECT_EQ(CQNL4Doc::MakeWxsPath(".hidden"), ".hidden.wxs");
    EXPECT_EQ(CQNL4Doc::MakeWxsPath("/my.data/station"), "/my.data/station.wxs");

    double x = 0, y = 0;
    // With no landscape loaded the cell size falls back to 1 by 1 rather than 0, and the unit code
    // to 0.
    doc.FindLandscapeCellSize(x, y);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 1);
    EXPECT_EQ(doc.LookupLandscapeUnitCode(12), 0);
}

TEST(Document, DefaultWindGridResolution) {
    struct Case {
        int rows, columns;
        int expected;
    };
    // Both grids have 30 m cells. Two million cells double the default wind resolution to 60 m,
    // while one million keep it at the cell size of 30 m.
    for (const Case& c : {Case{1000, 2000, 60}, Case{1000, 1000, 30}}) {
        CQNL4Doc doc;
        auto* elevation = new CTheme;
        std::vector<float> cells(static_cast<size_t>(c.rows) * c.columns, 1.0f);
        ASSERT_EQ(elevation->CreateFromFloatGrid("Elevation", 0, 0, 30, 30, c.rows, c.columns, -9999,
                                                 cells.data(), 0, 0),
                  1);
        doc.GridThemes.push_back(elevation);
        EXPECT_EQ(doc.GetDefaultWindGridResolution(), c.expected) << c.rows << " x " << c.columns;
    }
}

TEST_F(LoadedDocument, AreaOnGridLinesKeepsItsBounds) {
    // Bounds on cell edges stay put: a stored area must not grow at each save and reopen.
    doc.CreateAnalysisArea(9000 - 60, 1000 + 150, 9000 - 180, 1000 + 30, "Inner");
    // Two areas, because loading the landscape already made the first one. The arguments of
    // CreateAnalysisArea run north, east, south, west, and the new area becomes the active one.
    ASSERT_EQ(doc.AnalysisAreas.size(), 2u);
    const CQuenlor2WorkArea* area = doc.ActiveArea;
    EXPECT_EQ(area->Name, "Inner");
    EXPECT_DOUBLE_EQ(area->North, 8940);
    EXPECT_DOUBLE_EQ(area->East, 1150);
    EXPECT_DOUBLE_EQ(area->South, 8820);
    EXPECT_DOUBLE_EQ(area->West, 1030);
    EXPECT_TRUE(host.modified);

    // Reopening the stored bounds gives the same area again.
    doc.CreateAnalysisArea(area->North, area->East, area->South, area->West, "Again");
    EXPECT_DOUBLE_EQ(doc.ActiveArea->North, 8940);
    EXPECT_DOUBLE_EQ(doc.ActiveArea->East, 1150);

    // Off-grid bounds snap outward and are clamped to the landscape.
    doc.CreateAnalysisArea(8945, 1151, 8821, 1029, "Snapped");
    // North 8945 is 55 m below the top edge, inside row 1, so it moves up to that row's upper edge
    // at 9000 - 30 = 8970. East 1151 is 1 m into column 5 and moves out to 1000 + 6 x 30 = 1180.
    // South and west move outward in the same way, to 8820 and 1000.
    EXPECT_DOUBLE_EQ(doc.ActiveArea->North, 8970);
    EXPECT_DOUBLE_EQ(doc.ActiveArea->East, 1180);
    EXPECT_DOUBLE_EQ(doc.ActiveArea->South, 8820);
    EXPECT_DOUBLE_EQ(doc.ActiveArea->West, 1000);
    doc.CreateAnalysisArea(99999, 99999, -99999, -99999, "Clamped");
    EXPECT_DOUBLE_EQ(doc.ActiveArea->North, 9000);
    // Eight rows of 30 m below 9000 end at 8760, and ten columns east of 1000 end at 1300.
    EXPECT_DOUBLE_EQ(doc.ActiveArea->South, 8760);
    EXPECT_DOUBLE_EQ(doc.ActiveArea->West, 1000);
    EXPECT_DOUBLE_EQ(doc.ActiveArea->East, 1300);
}

TEST_F(LoadedDocument, AreaRectanglesOnEveryTheme) {
    doc.CreateAnalysisArea(8940, 1150, 8820, 1030, "Inner");
    const CThemeRect rect = doc.ActiveArea->GetThemeRect(doc.LandscapeThemes[0]);
    // Rectangles hold inclusive cell indexes with row 0 at the north. West gives (1030 - 1000) /
    // 30 = 1 and north (9000 - 8940) / 30 = 2. The east edge closes column 150 / 30 - 1 = 4 and
    // the south edge row 180 / 30 - 1 = 5.
    EXPECT_EQ(rect.firstColumn, 1);
    EXPECT_EQ(rect.firstRow, 2);
    EXPECT_EQ(rect.lastColumn, 4);
    EXPECT_EQ(rect.lastRow, 5);
    EXPECT_EQ(rect.Theme, doc.LandscapeThemes[0]);
    const CThemeRect whole = doc.AnalysisAreas[0]->FindLandscapeCellRect();
    EXPECT_EQ(whole.firstColumn, 0);
    EXPECT_EQ(whole.lastColumn, 9);
    EXPECT_EQ(whole.lastRow, 7);
    // A null theme is accepted and yields a small placeholder rectangle, not a crash.
    const CThemeRect none = doc.ActiveArea->GetThemeRect(nullptr);
    EXPECT_EQ(none.lastColumn, 1);
    EXPECT_EQ(none.lastRow, 1);
}

// A refused area must leave no trace except the message: the list, the active area and the
// modified flag stay as they were.
TEST_F(LoadedDocument, AreaOutsideTheLandscapeIsRefused) {
    doc.CreateAnalysisArea(200, 200, 100, 100, "Away");
    EXPECT_EQ(doc.AnalysisAreas.size(), 1u);
    ASSERT_EQ(ui->Messages().size(), 1u);
    EXPECT_EQ(ui->Messages()[0],
              "Error: Can not create Analysis Area:\nWidth and/or Height < 1 landscape pixel "
              "inside Default Landscape.");
    EXPECT_EQ(doc.ActiveArea, doc.AnalysisAreas[0]);
    EXPECT_FALSE(host.modified);
}

TEST_F(LoadedDocument, SecondAreaCopiesTheFirstAreasLegendsIndependently) {
    CThemeLegendData* first = doc.AnalysisAreas[0]->ThemeLegends[3];
    // Class 0 is the no-data class, so class 1 is the first one with a real value.
    first->GetClass(1).SetColor(0x123456);
    doc.CreateAnalysisArea(8940, 1150, 8820, 1030, "Inner");
    CThemeLegendData* copy = doc.ActiveArea->ThemeLegends[3];
    // The copy equals the original at first, but owns its classes: recolouring it must not reach
    // back into the first area.
    ASSERT_NE(copy, first);
    EXPECT_EQ(copy->GetTheme(), first->GetTheme());
    EXPECT_EQ(copy->GetClasses(), first->GetClasses());
    copy->GetClass(1).SetColor(0x654321);
    EXPECT_EQ(first->GetClass(1).GetColor(), 0x123456u);
}

TEST_F(LoadedDocument, DefaultLegendsFollowTheThemePreference) {
    AppSettings settings;
    settings.ThemePrefs[0].ClassCount = 4;
    settings.ThemePrefs[0].NoDataColor = 0x0000FF;
    settings.ThemePrefs[0].Ramp.SetColors({0x000000, 0xFFFFFF});
    // The settings are used through this pointer, not copied: the preferences changed further down
    // in this test take effect without another call.
    SetDocumentSettings(&settings);
    CQuenlor2WorkArea* area = doc.AnalysisAreas[0];
    CTheme* elevation = doc.LandscapeThemes[0];

    // 80 distinct elevations, more than 4 classes: equal intervals between min and max.
    std::unique_ptr<CThemeLegendData> legend(area->CreateThemeLegendData(elevation));
    EXPECT_EQ(legend->IsUniqueValues(), 0);
    EXPECT_DOUBLE_EQ(legend->GetMin(), 1000);
    EXPECT_DOUBLE_EQ(legend->GetMax(), 1079);
    // Four requested classes plus the no-data class at index 0.
    ASSERT_EQ(legend->GetClassCount(), 5);
    EXPECT_EQ(legend->GetClass(0).GetValue(), -9999.0f);
    EXPECT_EQ(legend->GetClass(0).GetColor(), 0x0000FFu);
    // Classes store their upper bound. The step is (1079 - 1000) / 4 = 19.75, so the first class
    // ends at 1019.75 and the fourth at the maximum, where the ramp has reached its last colour.
    EXPECT_FLOAT_EQ(legend->GetClass(1).GetValue(), 1019.75f);
    EXPECT_FLOAT_EQ(legend->GetClass(4).GetValue(), 1079.0f);
    EXPECT_EQ(legend->GetClass(4).GetColor(), 0xFFFFFFu);

    // Fuel models: three values, one class each.
    settings.ThemePrefs[3].ClassCount = 10;
    // Three distinct values fit into ten classes, so the legend switches to unique values: 101,
    // 102 and 103 after the no-data class.
    std::unique_ptr<CThemeLegendData> fuels(area->CreateThemeLegendData(doc.LandscapeThemes[3]));
    EXPECT_EQ(fuels->IsUniqueValues(), 1);
    ASSERT_EQ(fuels->GetClassCount(), 4);
    EXPECT_EQ(fuels->GetClass(1).GetValue(), 101.0f);
    EXPECT_EQ(fuels->GetClass(3).GetValue(), 103.0f);

    // A predefined legend of that name is copied as it is.
    auto predefined = std::make_unique<CPredefinedThemeLegend>();
    predefined->Name = "Fuels";
    predefined->LayerType = 3;
    predefined->InsertClass(CLegendEntry(150.0f, 0x00FF00));
    settings.PredefinedLegends.push_back(std::move(predefined));
    settings.ThemePrefs[3].UsePredefinedLegend = 1;
    settings.ThemePrefs[3].PredefinedLegendName = "Fuels";
    std::unique_ptr<CThemeLegendData> named(area->CreateThemeLegendData(doc.LandscapeThemes[3]));
    EXPECT_EQ(named->GetClasses(), settings.PredefinedLegends.back()->GetClasses());
    // The settings object is a local, so the pointer to it has to be withdrawn before the test
    // returns.
    SetDocumentSettings(nullptr);
}

TEST_F(LoadedDocument, LegendClassesStayBoundedWhateverThePreferenceAsks) {
    // Preferences reach the document from more than the preferences file: the legend builders
    // bound the class count themselves, so a huge one neither loops for minutes nor fills memory.
    AppSettings settings;
    settings.ThemePrefs[0].ClassCount = 2000000000;
    SetDocumentSettings(&settings);
    CQuenlor2WorkArea* area = doc.AnalysisAreas[0];
    // BuildLandscapeLegends appends to the list, which already holds the legends made during
    // loading. The search therefore starts behind those, or it could pick up one built under the
    // earlier preferences.
    const size_t before = area->ThemeLegends.size();
    area->BuildLandscapeLegends();
    const CThemeLegendData* elevation = nullptr;
    for (size_t i = before; i < area->ThemeLegends.size(); ++i)
        if (area->ThemeLegends[i]->GetTheme() == doc.LandscapeThemes[0])
            elevation = area->ThemeLegends[i];
    ASSERT_NE(elevation, nullptr);
    EXPECT_EQ(elevation->GetClassCount(), MaxPreferenceClasses + 1); // the no-data class and the classes
    SetDocumentSettings(nullptr);
}

TEST_F(LoadedDocument, FuelCheckFlagsModelsWithoutAStandardModel) {
    CTheme* fuel = doc.LandscapeThemes[3];
    CQuenlor2WorkArea* area = doc.AnalysisAreas[0];
    area->CheckFuelTypes();
    EXPECT_EQ(area->FuelModelCount, 3);
    EXPECT_FALSE(area->NeedsCustomFuels);
    // Model 91 is a new value but has a standard model, so it enlarges the list without asking for
    // custom fuels.
    fuel->SetCellValue(0, 0, 91);
    area->CheckFuelTypes();
    EXPECT_EQ(area->FuelModels[0], 91);
    EXPECT_FALSE(area->NeedsCustomFuels);
    fuel->SetCellValue(0, 1, 14);
    area->CheckFuelTypes();
    // The list is ordered by value, so 14 moves ahead of 91. The five models are now 14, 91, 101,
    // 102 and 103, and 14 is the one that calls for custom fuels.
    EXPECT_EQ(area->FuelModels[0], 14);
    EXPECT_EQ(area->FuelModelCount, 5);
    EXPECT_TRUE(area->NeedsCustomFuels);
    EXPECT_TRUE(area->FuelTypesValid);
    EXPECT_TRUE(area->GroundFuelTypesValid);
}

// Deleting a theme touches several places that refer to it: the visible theme, the band slots, the
// legends and rectangles of each area, and the clauses of the edit rules. A pointer left in one of
// them would dangle.
TEST_F(LoadedDocument, DeletingTheVisibleThemeShowsFuelModelsAndDropsItsClauses) {
    CTheme* cover = doc.LandscapeThemes[4];
    doc.SetVisibleTheme(cover);
    auto* rule = new LcpRule;
    auto coverClause = std::make_unique<LcpRuleClause>();
    coverClause->RasterRef.Theme = cover;
    coverClause->RasterRef.Title = "Canopy Cover";
    coverClause->Minimum = "10";
    auto elevationClause = std::make_unique<LcpRuleClause>();
    elevationClause->RasterRef.Theme = doc.LandscapeThemes[0];
    elevationClause->RasterRef.Title = "Elevation";
    elevationClause->Maximum = "2000";
    rule->Clauses.push_back(std::move(coverClause));
    rule->Clauses.push_back(std::move(elevationClause));
    doc.EditRules.push_back(rule);
    // Attached after SetVisibleTheme, so the single rebuild counted at the end belongs to the
    // deletion.
    doc.LegendDialog = new FakeWindow(windowLog);

    doc.DeleteGridTheme(cover);
    EXPECT_EQ(doc.VisibleTheme, doc.LandscapeThemes[3]);
    // The band slot is nulled, not removed, because LandscapeThemes is indexed by layer number.
    // GridThemes does shrink, and the legends and rectangles of the areas shrink with it to stay
    // parallel.
    EXPECT_EQ(doc.LandscapeThemes[4], nullptr);
    EXPECT_EQ(doc.GridThemes.size(), 4u);
    for (const CQuenlor2WorkArea* area : doc.AnalysisAreas) {
        EXPECT_EQ(area->ThemeLegends.size(), 4u);
        EXPECT_EQ(area->ThemeRects.size(), 4u);
        EXPECT_EQ(area->ThemeLegends[3]->GetTheme(), doc.GridThemes[3]);
    }
    // Just the clause on the deleted theme goes; the rule survives with its elevation clause.
    ASSERT_EQ(rule->Clauses.size(), 1u);
    EXPECT_EQ(rule->Clauses[0]->RasterRef.Theme, doc.LandscapeThemes[0]);
    EXPECT_EQ(host.hints, std::vector<int>{0});
    EXPECT_TRUE(host.modified);
    EXPECT_EQ(windowLog.rebuilds, 1);
}

TEST_F(LoadedDocument, DeletingTheActiveAreaFallsBackAndDropsHistory) {
    doc.CreateAnalysisArea(8940, 1150, 8820, 1030, "Inner");
    CQuenlor2WorkArea* inner = doc.ActiveArea;
    CQuenlor2WorkArea* first = doc.AnalysisAreas[0];
    doc.ViewHistory.push_back(ViewState{0, 0, 1.0, first, nullptr});
    doc.ViewHistory.push_back(ViewState{1, 1, 2.0, inner, nullptr});
    // The current position is put on the entry of the area about to be deleted. Erasing that entry
    // would invalidate the iterator, so the document has to move it to a surviving one.
    doc.ViewHistoryCurrent = std::prev(doc.ViewHistory.end());
    host.hints.clear();

    doc.DeleteAnalysisArea(first); // the default area stays
    EXPECT_EQ(doc.AnalysisAreas.size(), 2u);

    doc.DeleteAnalysisArea(inner);
    EXPECT_EQ(doc.AnalysisAreas.size(), 1u);
    EXPECT_EQ(doc.ActiveArea, first);
    ASSERT_EQ(doc.ViewHistory.size(), 1u);
    EXPECT_EQ(doc.ViewHistory.front().Area, first);
    EXPECT_EQ(doc.ViewHistoryCurrent, doc.ViewHistory.begin());
    // One hint in total, so the refused deletion of the first area did not refresh the views.
    EXPECT_EQ(host.hints, std::vector<int>{0});
}

TEST_F(LoadedDocument, RenamingAndReliefChangesMarkTheDocumentModified) {
    // Setting a value that is already in place must not mark the project as changed; the relief
    // call with the default values below checks the same.
    doc.RenameAnalysisArea(doc.ActiveArea, doc.ActiveArea->Name);
    EXPECT_FALSE(host.modified);
    doc.RenameAnalysisArea(doc.ActiveArea, "Whole");
    EXPECT_TRUE(host.modified);
    EXPECT_EQ(doc.ActiveArea->Name, "Whole");

    host.modified = false;
    doc.SetReliefSettings(0, 315, 0.5f);
    EXPECT_FALSE(host.modified);
    doc.SetReliefSettings(1, 300, 0.7f);
    EXPECT_TRUE(host.modified);
    EXPECT_EQ(doc.ReliefAzimuth, 300);

    host.modified = false;
    doc.RenameProject("Ridge fire");
    EXPECT_TRUE(host.modified);
    EXPECT_EQ(host.title, "Ridge fire");
}

TEST_F(LoadedDocument, SwitchingVisibleThemesFreesAndReloadsFileBackedGrids) {
    auto* added = new CTheme;
    std::vector<float> cells(80, 3.0f);
    // The origin is the south-west corner, 8760 and 1000, so the grid covers the landscape
    // exactly; 80 cells make 8 rows of 10.
    ASSERT_EQ(added->CreateFromFloatGrid("Added", 8760, 1000, 30, 30, 8, 10, -9999, cells.data(), 0, 10), 1);
    doc.AddGridTheme(added);
    EXPECT_EQ(doc.AnalysisAreas[0]->ThemeLegends.size(), 6u);
    EXPECT_EQ(doc.AnalysisAreas[0]->ThemeLegends[5]->GetTheme(), added);

    doc.SetVisibleTheme(added);
    EXPECT_TRUE(added->HasMemoryRows());
    doc.SetVisibleTheme(doc.LandscapeThemes[0]);
    // An added grid drops its rows from memory once it is no longer shown, and showing it again
    // brings them back. The value 3 read at the end shows that the content survived the round
    // trip.
    EXPECT_FALSE(added->HasMemoryRows());
    EXPECT_TRUE(doc.LandscapeThemes[3]->HasMemoryRows()); // bands keep theirs
    doc.SetVisibleTheme(added);
    EXPECT_TRUE(added->HasMemoryRows());
    EXPECT_EQ(added->GetCellValue(4, 4), 3.0f);
}

TEST_F(LoadedDocument, ClippedGeoTiffAndAsciiGridKeepTheAreasWindow) {
    doc.CreateAnalysisArea(8940, 1150, 8820, 1030, "Inner");
    CQuenlor2WorkArea* area = doc.ActiveArea;
    const std::string tif = folder.File("clip.tif");
    ASSERT_EQ(area->SaveThemeAsGeoTiff(doc.LandscapeThemes[0], tif), 0);
    GDALDataset* ds = GDALDataset::Open(tif.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY);
    ASSERT_NE(ds, nullptr);
    EXPECT_EQ(ds->GetRasterXSize(), 4);
    EXPECT_EQ(ds->GetRasterYSize(), 4);
    double g[6] = {};
    ds->GetGeoTransform(g);
    // GDAL's transform holds the west edge in g[0], the north edge in g[3] and the row step in
    // g[5], which is negative because rows run southward.
    EXPECT_DOUBLE_EQ(g[0], 1030);
    EXPECT_DOUBLE_EQ(g[3], 8940);
    EXPECT_DOUBLE_EQ(g[5], -30);
    float v = 0;
    ASSERT_EQ(ds->GetRasterBand(1)->RasterIO(GF_Read, 0, 0, 1, 1, &v, 1, 1, GDT_Float32, 0, 0), CE_None);
    // The first pixel of the clip is row 2, column 1 of the landscape, so its elevation is 1021.
    // An offset mistake in either direction would show here.
    EXPECT_EQ(v, 1000 + 2 * 10 + 1);
    EXPECT_STREQ(ds->GetRasterBand(1)->GetDescription(), "Elevation");
    EXPECT_DOUBLE_EQ(ds->GetRasterBand(1)->GetNoDataValue(), -9999);
    GDALClose(ds);

    const std::string asc = folder.File("clip.asc");
    ASSERT_EQ(area->SaveThemeAsAsciiGrid(doc.LandscapeThemes[0], asc), 0);
    EXPECT_TRUE(std::filesystem::exists(asc));
    EXPECT_TRUE(ui->Messages().empty());

    // An area whose edges lie less than half a cell inside keeps the full extent on those sides.
    area->West = 1010;
    area->North = 8990;
    ASSERT_EQ(area->SaveThemeAsGeoTiff(doc.LandscapeThemes[0], tif), 0);
    ds = GDALDataset::Open(tif.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY);
    ds->GetGeoTransform(g);
    EXPECT_DOUBLE_EQ(g[0], 1000);
    EXPECT_DOUBLE_EQ(g[3], 9000);
    EXPECT_EQ(ds->GetRasterXSize(), 5);
    GDALClose(ds);
}

namespace {

// A run with one output grid of layer type 11 over the landscape, and its legend.
CRun* AddRunWithOutput(CQNL4Doc& doc, CQuenlor2WorkArea* area, CTheme*& output) {
    auto* run = new CRun;
    run->document = &doc;
    run->analysisArea = area;
    output = new CTheme;
    std::vector<float> cells(80, 2.5f);
    output->CreateFromFloatGrid("Flame Length", 8760, 1000, 30, 30, 8, 10, -9999, cells.data(), 0, 11);
    run->themes.push_back(output);
    auto* legend = new CThemeLegendData;
    legend->SetTheme(output);
    // Legends and themes of a run are parallel lists, so this legend belongs to the theme at the
    // same index.
    run->legends.push_back(legend);
    area->Runs.push_back(run);
    return run;
}

} // namespace

TEST_F(LoadedDocument, RunOutputsHaveTheirLegendAndLeaveTheMapWithTheirRun) {
    CQuenlor2WorkArea* first = doc.AnalysisAreas[0];
    CTheme* output = nullptr;
    CRun* run = AddRunWithOutput(doc, first, output);
    doc.SetVisibleTheme(output);
    EXPECT_EQ(doc.GetVisibleThemeLegend(), run->legends[0]);

    // Deleting the run while another area is active still takes its output off the map.
    doc.CreateAnalysisArea(8940, 1150, 8820, 1030, "Inner");
    ASSERT_NE(doc.ActiveArea, first);
    host.hints.clear();
    // The run and its output are gone after this call, so neither pointer may be used below. The
    // document falls back to the fuel model band instead of keeping a freed grid visible.
    first->DeleteRun(run);
    EXPECT_TRUE(first->Runs.empty());
    EXPECT_EQ(doc.VisibleTheme, doc.LandscapeThemes[3]);
    EXPECT_EQ(host.hints, std::vector<int>{0});
}

TEST_F(LoadedDocument, DeletingAnAreaTakesItsVisibleRunOutputOffTheMap) {
    doc.CreateAnalysisArea(8940, 1150, 8820, 1030, "Inner");
    CQuenlor2WorkArea* inner = doc.ActiveArea;
    CTheme* output = nullptr;
    AddRunWithOutput(doc, inner, output);
    doc.SetVisibleTheme(output);
    // The deleted area is deliberately not the active one, so the check for its outputs cannot
    // rely on ActiveArea.
    doc.ActiveArea = doc.AnalysisAreas[0]; // another area active
    doc.DeleteAnalysisArea(inner);
    EXPECT_EQ(doc.VisibleTheme, doc.LandscapeThemes[3]);
    EXPECT_EQ(doc.AnalysisAreas.size(), 1u);
}

TEST(Document, DrawIndexLooksAtTheTopItemOnly) {
    CQNL4Doc doc;
    int a = 0, b = 0; // stand-ins: only the addresses are compared
    auto* top = reinterpret_cast<CVectorTheme*>(&a);
    auto* other = reinterpret_cast<CContourTheme*>(&b);
    EXPECT_EQ(doc.GetDrawIndex(top), -1);
    doc.DrawOrder.push_back(new CVectorThemeItem{top, nullptr, nullptr});
    doc.DrawOrder.push_back(new CVectorThemeItem{nullptr, other, nullptr});
    EXPECT_EQ(doc.GetDrawIndex(top), 0);
    EXPECT_EQ(doc.GetDrawIndex(other), 1);
    // Removing an item closes the gap, so the contour theme moves from index 1 to 0.
    doc.RemoveDrawOrderItems(top);
    ASSERT_EQ(doc.DrawOrder.size(), 1u);
    EXPECT_EQ(doc.GetDrawIndex(other), 0);
    // An item whose pointers are all null matches no theme, so the lookup returns -1 although the
    // list is not empty.
    doc.DrawOrder.front()->ContourTheme = nullptr;
    EXPECT_EQ(doc.GetDrawIndex(other), -1);
}

// During a project load the area is created without default legends, but its cell rectangles are
// still built, one per band.
TEST_F(LoadedDocument, AreaMadeWhileLoadingAProjectGetsNoLegends) {
    doc.LoadingProject = true;
    doc.CreateAnalysisArea(8940, 1150, 8820, 1030, "Stored");
    EXPECT_TRUE(doc.ActiveArea->ThemeLegends.empty());
    EXPECT_EQ(doc.ActiveArea->ThemeRects.size(), 5u);
}
