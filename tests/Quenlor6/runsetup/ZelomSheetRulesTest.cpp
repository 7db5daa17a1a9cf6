#include "Quenlor6/runsetup/ZelomSheetRules.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/runs/RunDocumentLink.h"
#include "RunSetupTestSupport.h"
#include "tests/Quenlor6/runs/StandaloneLink.h"

#include <gdal_priv.h>

namespace {

// A document whose landscape is a file of the test.
class LandscapeLink : public StandaloneLink {
public:
    // Registers itself as the link for the whole program, so only one can be in force at a time.
    LandscapeLink() { SetRunDocumentLink(this); }
    // Clears the registration so that later code does not call into a destroyed object.
    ~LandscapeLink() override { SetRunDocumentLink(nullptr); }
    // Stays empty unless a test sets it, and it must be set before the inputs page is created,
    // because Create is where the offer is made.
    std::string landscape;
    std::string GetLandscapeFile(CQNL4Doc&) override { return landscape; }
    // The overrides from here on do nothing or answer with null or an empty list, so the tests
    // need neither a map nor a theme tree.
    void DeleteWindVectorTheme(CQNL4Doc&, CWindVectorTheme*) override {}
    void RemoveWindVectorThemeFromDisplay(CQNL4Doc&, CWindVectorTheme*) override {}
    void DeleteVectorTheme(CQNL4Doc&, CVectorTheme*) override {}
    void DeleteContourTheme(CQNL4Doc&, CContourTheme*) override {}
    void RemoveThemeRect(CQuenlor2WorkArea&, const CTheme*) override {}
    std::vector<int> GetAreaFuelModels(const CQuenlor2WorkArea&) override { return {}; }
    CTheme* GetVisibleTheme(CQNL4Doc&) override { return nullptr; }
    CTheme* GetThemeByType(CQNL4Doc&, int) override { return nullptr; }
    void SetVisibleTheme(CQNL4Doc&, CTheme*) override {}
    void RedrawMap(CQNL4Doc&) override {}
    void DeleteThemeChildItems(CQNL4Doc&, void*, const std::vector<const CTheme*>&) override {}
};

class ZelomSheetRulesTest : public RunSetupTest {
protected:
    // The members declared below are already built when this body runs, so handing out the address
    // of document and using rules is sound here.
    ZelomSheetRulesTest() {
        run.isSpatialZelomRun = true;
        run.name = "Effects";
        run.document = &document;
        rules.SetRun(&run);
    }
    // The run belongs to the base class and outlives document, which is destroyed right after this
    // body, so the pointer is dropped first.
    ~ZelomSheetRulesTest() override { run.document = nullptr; }

    CQNL4Doc document;

    // A GeoTIFF whose bands carry the descriptions.
    std::string Raster(const std::string& name, const std::vector<std::string>& descriptions) {
        // The GTiff driver can only be found by name once the drivers are registered; repeating
        // the call for each raster does no harm.
        GDALAllRegister();
        const std::string path = PathOf(name);
        // Three columns by two rows. No cell values are written, since the tests look only at the
        // size and the band descriptions.
        GDALDataset* set = GetGDALDriverManager()->GetDriverByName("GTiff")->Create(
            path.c_str(), 3, 2, static_cast<int>(descriptions.size()), GDT_Int16, nullptr);
        // The top left corner is at 1000, 2060 with 30-unit cells. The negative height makes rows
        // run downwards, so two rows end at 2060 - 60 = 2000 and three columns at 1000 + 90 =
        // 1090.
        double transform[6] = {1000, 30, 0, 2060, 0, -30};
        set->SetGeoTransform(transform);
        // GDAL counts bands from 1 and the vector from 0, hence the + 1.
        for (size_t i = 0; i < descriptions.size(); ++i)
            set->GetRasterBand(static_cast<int>(i) + 1)->SetDescription(descriptions[i].c_str());
        // Closing flushes the file to disk; the pages open it again by path, so it has to be
        // complete before the path is returned.
        GDALClose(set);
        return path;
    }

    // Declared before rules, so it is destroyed after it and the link stays registered for the
    // whole life of the sheet.
    LandscapeLink link;
    ZelomSheetRules rules;
};

TEST_F(ZelomSheetRulesTest, NewRunStatusAndReadinessWithPagesNeverShown) {
    rules.inputsPage.Create();
    rules.InitSheet();
    EXPECT_EQ(rules.GetStatus(), (std::array<std::string, 3>{"Need Fuelbed layer file", "No outputs selected",
                                                             "No existing outputs"}));
    EXPECT_FALSE(rules.IsLaunchEnabled());
    EXPECT_FALSE(rules.IsAnyPageModified());

    // The status follows the shown inputs page at once; the stored settings answer for the pages
    // never shown, so the inputs alone are not enough until outputs are chosen.
    rules.inputsPage.fuelbedFile = Raster("beds.tif", {"FCCS"});
    // Fill reads the band list from the file. Assigning fuelbedFile alone leaves the list as it
    // was, and selection counts from 0, so 0 is band 1.
    rules.inputsPage.fuelbedBands.Fill(rules.inputsPage.fuelbedFile);
    rules.inputsPage.fuelbedBands.selection = 0;
    rules.inputsPage.MarkChanged();
    EXPECT_EQ(rules.OutputsOutOfDate(), 1);
    EXPECT_EQ(rules.GetStatus()[0], "Inputs OK");
    EXPECT_FALSE(rules.IsLaunchEnabled());
    rules.OnApply();
    EXPECT_EQ(rules.GetStatus()[0], "Inputs OK");
    EXPECT_FALSE(rules.IsLaunchEnabled());
    // Written straight to the run because neither output page exists yet. Code 2 belongs to the
    // emissions page and 110 to the consumption page, which matters further down; OnApply then
    // brings the status up to date.
    run.zelom.selectedOutputs = {2, 110};
    rules.OnApply();
    EXPECT_EQ(rules.GetStatus()[1], "2 outputs selected");
    EXPECT_TRUE(rules.IsLaunchEnabled());

    // Once shown, a page answers for itself: a moisture raster without a band stops the launch.
    rules.moisturePage.Create();
    // Only the file is set. The band list is not filled and no band is chosen, which is the state
    // the status has to report.
    rules.moisturePage.tenHourFile = Raster("m10.tif", {"x", "y"});
    rules.moisturePage.MarkChanged();
    EXPECT_FALSE(rules.IsLaunchEnabled());
    EXPECT_EQ(rules.GetStatus()[0], "Need 10 Hour FM layer number");

    // Pointers to members let one loop try both files; each pair holds the expected message and
    // the field that provokes it.
    const std::pair<const char*, std::string ZelomMoisturePageRules::*> missing[] = {
        {"Need 1000 Hour FM layer number", &ZelomMoisturePageRules::thousandHourFile},
        {"Need Duff FM layer number", &ZelomMoisturePageRules::duffFile}};
    // With a 10 hour band chosen, that file no longer holds up the status, so the messages in the
    // loop can come through.
    rules.moisturePage.tenHourBands.selection = 0;
    for (const auto& [text, file] : missing) {
        // A name is enough here: the message asks for the missing band number, not for a file that
        // can be opened.
        rules.moisturePage.*file = "/x.tif";
        rules.moisturePage.MarkChanged();
        EXPECT_EQ(rules.GetStatus()[0], text);
        EXPECT_FALSE(rules.IsLaunchEnabled());
        rules.moisturePage.*file = "";
    }
    // The loop emptied the last file without telling the sheet, so it takes this call for the
    // launch to be allowed again.
    rules.moisturePage.MarkChanged();
    EXPECT_TRUE(rules.IsLaunchEnabled());
    // A selection of -1 means no band is chosen, although the file is still named.
    rules.inputsPage.fuelbedBands.selection = -1;
    rules.inputsPage.MarkChanged();
    EXPECT_EQ(rules.GetStatus()[0], "Need Fuelbed layer number");
    EXPECT_FALSE(rules.IsLaunchEnabled());

    // Ticks on a shown outputs page count at once, in place of what the run stores for it.
    rules.inputsPage.fuelbedBands.selection = 0;
    rules.emissionsPage.Create();
    // The page loaded code 2 from the run on Create; clearing both of its grids removes that tick
    // on the page, while the run still stores it.
    rules.emissionsPage.emissions.Clear();
    rules.emissionsPage.carbon.Clear();
    rules.emissionsPage.MarkChanged();
    EXPECT_EQ(rules.GetStatus()[1], "1 outputs selected"); // 110 of the consumption page
    EXPECT_TRUE(rules.IsLaunchEnabled());
    // Now the consumption page takes over too. It loads 110 from the run, and once its grid is
    // cleared nothing is left to count.
    rules.consumptionPage.Create();
    rules.consumptionPage.consumption.Clear();
    rules.consumptionPage.MarkChanged();
    EXPECT_EQ(rules.GetStatus()[1], "No outputs selected");
    EXPECT_FALSE(rules.IsLaunchEnabled());
    // The check box lies outside the grid but counts as an output of its own, so it alone is
    // enough to launch.
    rules.consumptionPage.mineralSoil = true;
    rules.consumptionPage.MarkChanged();
    EXPECT_EQ(rules.GetStatus()[1], "1 outputs selected");
    EXPECT_TRUE(rules.IsLaunchEnabled());
}

TEST_F(ZelomSheetRulesTest, ExistingOutputsOutOfDateAndUpToDate) {
    rules.inputsPage.Create();
    rules.InitSheet();
    // One theme of this type in the run is enough for the sheet to see existing outputs; nothing
    // has been changed on a page yet, so they count as current.
    run.themes.push_back(MakeTheme(45));
    rules.UpdateStatus();
    EXPECT_EQ(rules.GetStatus()[2], "Existing outputs up to date");
    rules.emissionsPage.Create();
    // No value differs from the run, yet marking the page changed is enough to make the outputs
    // out of date.
    rules.emissionsPage.MarkChanged();
    rules.UpdateStatus();
    EXPECT_EQ(rules.GetStatus()[2], "Existing outputs out of date");
}

TEST_F(ZelomSheetRulesTest, LandscapeWithFccsBandsIsOfferedAndTheLastOneWins) {
    // Two descriptions contain FCCS, in bands 2 and 4. The text may stand anywhere in the
    // description, and the later match is the one selected: band 4, which is selection 3.
    link.landscape = Raster("landscape.tif", {"Elevation", "FCCS 1", "Slope", "my FCCS"});
    rules.inputsPage.Create();
    EXPECT_EQ(rules.inputsPage.fuelbedFile, link.landscape);
    EXPECT_EQ(rules.inputsPage.fuelbedBands.entries,
              (std::vector<std::string>{"1 - Elevation", "2 - FCCS 1", "3 - Slope", "4 - my FCCS"}));
    EXPECT_EQ(rules.inputsPage.fuelbedBands.selection, 3);
    // The page is modified and the outputs out of date; the status takes the offer at once.
    EXPECT_TRUE(rules.inputsPage.IsModified());
    EXPECT_EQ(rules.OutputsOutOfDate(), 1);
    rules.UpdateStatus();
    EXPECT_EQ(rules.GetStatus()[0], "Inputs OK");
    rules.OnApply();
    EXPECT_EQ(run.zelom.fuelbedFile, link.landscape);
    // The run keeps the band counted from 0, while the inputs text counts from 1, so 3 is written
    // as 4.
    EXPECT_EQ(run.zelom.fuelbedBand, 3);
    EXPECT_NE(run.zelom.InputsFileText().find("FCCS_Layer_Number: 4\r\n"), std::string::npos);
    ASSERT_NE(run.zelom.fuelbedTheme, nullptr);
    EXPECT_EQ(run.zelom.fuelbedTheme->LayerType, 44);
    EXPECT_EQ(run.zelom.fuelbedTheme->Rows, 2);

    // The same file and band do not rebuild the theme; the same name in other capitals is
    // another file here.
    const CTheme* built = run.zelom.fuelbedTheme;
    rules.inputsPage.StoreToRun();
    EXPECT_EQ(run.zelom.fuelbedTheme, built);
    // The cast to unsigned char is needed because toupper is undefined for negative char values.
    for (char& c : rules.inputsPage.fuelbedFile)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    rules.inputsPage.StoreToRun();
    EXPECT_EQ(run.zelom.fuelbedFile, rules.inputsPage.fuelbedFile);
    // Rebuilt from a file that does not exist: no cells.
    ASSERT_NE(run.zelom.fuelbedTheme, nullptr);
    EXPECT_EQ(run.zelom.fuelbedTheme->Rows, 0);
}

TEST_F(ZelomSheetRulesTest, LandscapeWithoutFccsLeavesTheFuelbedEmpty) {
    // No band mentions FCCS, so nothing is offered and the page must not count as modified merely
    // by being shown.
    link.landscape = Raster("plain.tif", {"Elevation", "Slope"});
    rules.inputsPage.Create();
    EXPECT_TRUE(rules.inputsPage.fuelbedFile.empty());
    EXPECT_TRUE(rules.inputsPage.fuelbedBands.entries.empty());
    EXPECT_FALSE(rules.inputsPage.IsModified());
}

TEST_F(ZelomSheetRulesTest, InputsPageRegionSeasonDefinitionFileAndShapefile) {
    // The stored text need not equal a list entry: "Pacific" selects entry 1, which is stored back
    // as "PacificWest". "Nowhere" matches nothing, giving -1 and an empty text on storing.
    run.zelom.region = "Pacific";
    run.zelom.season = "Nowhere";
    run.zelom.fuelbedDefinitionFile = "/d/beds.csv";
    run.zelom.useConsumptionEquations = true;
    rules.inputsPage.Create();
    EXPECT_EQ(rules.inputsPage.region, 1);
    EXPECT_EQ(rules.inputsPage.season, -1);
    EXPECT_TRUE(rules.inputsPage.consumptionEquationsEnabled);
    // Clearing the definition file disables the check box but keeps its tick. The inputs text
    // still gets 0, because the tick counts only together with a definition file.
    rules.inputsPage.OnFuelbedDefinitionMenu(IdClearFuelbedDefinitionFile);
    EXPECT_FALSE(rules.inputsPage.consumptionEquationsEnabled);
    EXPECT_TRUE(rules.inputsPage.useConsumptionEquations);
    rules.inputsPage.StoreToRun();
    EXPECT_EQ(run.zelom.region, "PacificWest");
    EXPECT_EQ(run.zelom.season, "");
    EXPECT_NE(run.zelom.InputsFileText().find("ZELOM_Use_Consumption_Equations: 0\r\n"), std::string::npos);

    // A chosen fuelbed raster selects its FCCS band; a cancelled dialog changes nothing.
    const std::string beds = Raster("beds.tif", {"FCCS", "Other"});
    // Each dialog takes one queued answer, and nullopt stands for a cancelled one.
    ui->paths.push_back(std::nullopt);
    rules.inputsPage.OnFuelbedMenu(IdOpenFuelbedFile);
    EXPECT_TRUE(rules.inputsPage.fuelbedFile.empty());
    ui->paths.push_back(beds);
    rules.inputsPage.OnFuelbedMenu(IdOpenFuelbedFile);
    EXPECT_EQ(rules.inputsPage.fuelbedFile, beds);
    EXPECT_EQ(rules.inputsPage.fuelbedBands.selection, 0);
    EXPECT_TRUE(rules.inputsPage.IsPageReady());
}

TEST_F(ZelomSheetRulesTest, MoistureBandsFinishedRunEntriesAndDuffRule) {
    // Band 10 of 12 is stored as 9 and written as 10.
    std::vector<std::string> twelve;
    // Twelve bands reach two-digit numbers, and none of the names is one the page picks by itself,
    // so the page is not ready until a band is selected by hand.
    for (int i = 1; i <= 12; ++i)
        twelve.push_back("b" + std::to_string(i));
    ui->paths.push_back(Raster("m10.tif", twelve));
    rules.moisturePage.Create();
    rules.moisturePage.OnTenHourMenu(IdOpenTenHourFile);
    ASSERT_EQ(rules.moisturePage.tenHourBands.entries.size(), 12u);
    EXPECT_EQ(rules.moisturePage.tenHourBands.entries[9], "10 - b10");
    EXPECT_FALSE(rules.moisturePage.IsPageReady());
    rules.moisturePage.tenHourBands.selection = 9;
    rules.moisturePage.StoreToRun();
    EXPECT_EQ(run.zelom.tenHourBand, 9);
    EXPECT_NE(run.zelom.InputsFileText().find("ZELOM_10_Hour_Layer_Number: 10\r\n"), std::string::npos);
    // Clearing empties the list; the next store has no lines for it.
    rules.moisturePage.OnTenHourMenu(IdClearTenHourFile);
    EXPECT_TRUE(rules.moisturePage.tenHourBands.entries.empty());
    rules.moisturePage.StoreToRun();
    EXPECT_EQ(run.zelom.tenHourBand, -1);
    EXPECT_EQ(run.zelom.InputsFileText().find("ZELOM_10_Hour_File"), std::string::npos);

    // The duff rule: "x 3" disables the duff file controls; a duff band disables the check box.
    rules.moisturePage.duffFromThousandHour = true;
    // Fields set directly do not update the enabled states; this call works them out again.
    rules.moisturePage.OnDuffChanged();
    EXPECT_FALSE(rules.moisturePage.duffControlsEnabled);
    EXPECT_TRUE(rules.moisturePage.duffCheckEnabled);
    rules.moisturePage.duffFromThousandHour = false;
    // The tick is taken off first, so only the file decides. Its second band is recognised by its
    // description and selected as 1, and the menu handler updates the enabled states itself.
    ui->paths.push_back(Raster("duff.tif", {"x", "Duff Fuel Moisture"}));
    rules.moisturePage.OnDuffMenu(IdOpenDuffFile);
    EXPECT_EQ(rules.moisturePage.duffBands.selection, 1);
    EXPECT_TRUE(rules.moisturePage.duffControlsEnabled);
    EXPECT_FALSE(rules.moisturePage.duffCheckEnabled);
}

TEST_F(ZelomSheetRulesTest, FinishedRunEntriesSaveThroughGeoTiffAndAFailedSaveIsNotTaken) {
    CQuenlor2WorkArea area;
    run.analysisArea = &area;
    // Builds a run with one theme per type. The names matter, because the menu entries show the
    // run name followed by the theme name.
    auto basic = [&](const char* name, std::vector<int> types) {
        auto* r = new CRun;
        r->name = name;
        for (int type : types) {
            CTheme* t = MakeTheme(type);
            t->Name = type == 18 ? "10hr Fuel Moisture" : type == 27 ? "1000hr Fuel Moisture" : "Other";
            r->themes.push_back(t);
        }
        area.Runs.push_back(r);
        return r;
    };
    // Types 18 and 27 are the ones offered, for 10 and 1000 hours. A and B both offer an 18 and B
    // alone a 27, while Growth is left out despite its 18 because of its run kind.
    basic("A", {11, 18});
    basic("B", {18, 27});
    basic("Growth", {18})->isVantrelRun = true;
    area.Runs.push_back(&run); // the run edited is a fire-effects run
    std::vector<std::pair<CTheme*, std::string>> saved;
    int result = -1;
    // Replaces the real export. The result is captured by reference so the test can switch from
    // failure (-1) to success (0), and only a success writes the file whose bands the page then
    // reads.
    rules.moisturePage.saveThemeAsGeoTiff = [&](CTheme* theme, const std::string& path) {
        saved.push_back({theme, path});
        if (result == 0)
            Raster("saved.tif", {"10hr Fuel Moisture"});
        return result;
    };
    rules.moisturePage.Create();
    ASSERT_EQ(rules.moisturePage.tenHourSources.size(), 2u);
    // Ids are a base plus the position in the list: 10 and 11 for the 10 hour entries, starting
    // from 1000 for the others.
    EXPECT_EQ(rules.moisturePage.tenHourSources[0].id, 10);
    EXPECT_EQ(rules.moisturePage.tenHourSources[0].text, "A - 10hr Fuel Moisture");
    EXPECT_EQ(rules.moisturePage.tenHourSources[1].id, 11);
    EXPECT_EQ(rules.moisturePage.tenHourSources[1].text, "B - 10hr Fuel Moisture");
    ASSERT_EQ(rules.moisturePage.thousandHourSources.size(), 1u);
    EXPECT_EQ(rules.moisturePage.thousandHourSources[0].id, 1000);

    ui->paths.push_back(PathOf("saved.tif"));
    // Id 11 is 10 + 1, the entry from B. The export is tried with its theme but fails, so the page
    // keeps its empty file and stays unmodified.
    rules.moisturePage.OnTenHourMenu(11);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].first, rules.moisturePage.tenHourSources[1].theme);
    EXPECT_TRUE(rules.moisturePage.tenHourFile.empty());
    EXPECT_FALSE(rules.moisturePage.IsModified());
    result = 0;
    ui->paths.push_back(PathOf("saved.tif"));
    rules.moisturePage.OnTenHourMenu(11);
    EXPECT_EQ(rules.moisturePage.tenHourFile, PathOf("saved.tif"));
    EXPECT_EQ(rules.moisturePage.tenHourBands.selection, 0);
    EXPECT_TRUE(rules.moisturePage.IsModified());
    // An id no entry has does nothing.
    rules.moisturePage.OnTenHourMenu(12);
    EXPECT_EQ(saved.size(), 2u);

    // The edited run was pushed last, so this removes exactly that one. It belongs to the fixture
    // and outlives the local area, so both must let go of each other before the area goes out of
    // scope.
    area.Runs.pop_back();
    run.analysisArea = nullptr;
}

TEST_F(ZelomSheetRulesTest, GridCodeArithmetic) {
    ZelomOutputGrid emissions(ZelomGridKind::Emissions), carbon(ZelomGridKind::Carbon),
        consumption(ZelomGridKind::Consumption);
    // Codes run along the rows. Emissions has three per row from 0, so row 6, column 3 is 6 * 3 +
    // 3 - 1 = 20. Carbon has two per row from 93, so row 6, column 2 is 93 + 12 + 1 = 106.
    // Consumption has four per row from 21, reaching 92 at row 17, column 4; its row 18 would
    // collide with carbon at 93, so it continues at 107 to 110.
    const struct {
        ZelomOutputGrid& grid;
        int row, column, code;
    } cells[] = {{emissions, 6, 3, 20},    {emissions, 0, 1, 0},    {emissions, 1, 2, 4},
                 {carbon, 0, 1, 93},       {carbon, 6, 2, 106},     {consumption, 18, 4, 110},
                 {consumption, 17, 4, 92}, {consumption, 0, 1, 21}, {consumption, 18, 1, 107}};
    for (const auto& c : cells) {
        EXPECT_EQ(c.grid.CodeOf(c.row, c.column), c.code);
        int row = -1, column = -1;
        EXPECT_TRUE(c.grid.CellOf(c.code, row, column));
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(column, c.column);
    }
    EXPECT_EQ(emissions.CodeOf(0, 0), -1); // the title column is no check box
    int row = 0, column = 0;
    // 111 is the mineral soil check box, which has no cell, and 20 belongs to the emissions grid;
    // a grid must refuse codes outside its own share.
    EXPECT_FALSE(consumption.CellOf(111, row, column));
    EXPECT_FALSE(carbon.CellOf(20, row, column));
    EXPECT_EQ(consumption.RowTitle(18), "Duff Depth (\")");
    EXPECT_EQ(emissions.Heading(3), "Total");
    // The title column is counted along with the four columns of check boxes.
    EXPECT_EQ(consumption.Columns(), 5);
}

TEST_F(ZelomSheetRulesTest, OutputPagesStoreTheirShareAndSelectMenus) {
    // Deliberately out of order, with the consumption code first, so that the store below visibly
    // moves it.
    run.zelom.selectedOutputs = {111, 2};
    rules.emissionsPage.Create();
    rules.consumptionPage.Create();
    EXPECT_TRUE(rules.consumptionPage.mineralSoil);
    EXPECT_TRUE(rules.emissionsPage.emissions.Get(0, 3));
    // Storing only the consumption page puts its share last.
    rules.consumptionPage.StoreToRun();
    EXPECT_EQ(run.zelom.selectedOutputs, (std::vector<int>{2, 111}));

    // Ticks the whole emissions grid, codes 0 to 20, and leaves carbon alone. On storing, the page
    // removes its old share, the 2, and appends the new one behind the 111 it does not own.
    rules.emissionsPage.OnSelectEmissions(33097);
    EXPECT_TRUE(rules.emissionsPage.IsModified());
    EXPECT_FALSE(rules.emissionsPage.carbon.AnyTicked());
    rules.emissionsPage.StoreToRun();
    std::vector<int> expected{111};
    for (int code = 0; code <= 20; ++code)
        expected.push_back(code);
    EXPECT_EQ(run.zelom.selectedOutputs, expected);
    rules.emissionsPage.OnSelectCarbon(33099);
    rules.emissionsPage.OnSelectEmissions(33065); // clear Smoldering
    rules.emissionsPage.OnSelectEmissions(33068); // clear Total
    rules.emissionsPage.StoreToRun();
    // With columns 2 and 3 cleared, only column 1 is left, which is row * 3 for rows 0 to 6. The
    // carbon codes, all ticked by the menu, follow the emissions codes.
    expected = {111, 0, 3, 6, 9, 12, 15, 18};
    for (int code = 93; code <= 106; ++code)
        expected.push_back(code);
    EXPECT_EQ(run.zelom.selectedOutputs, expected);

    // Only the Duff Depth row's Percent Reduced: 110; the menus leave the check box alone.
    rules.consumptionPage.mineralSoil = false;
    rules.consumptionPage.OnSelectConsumption(33095);
    rules.consumptionPage.OnSelectConsumption(33096);
    // With no tick in the grid and the check box off, the page has nothing to offer and is not
    // ready.
    EXPECT_FALSE(rules.consumptionPage.IsPageReady());
    rules.consumptionPage.consumption.Set(18, 4, true);
    rules.consumptionPage.StoreToRun();
    EXPECT_EQ(run.zelom.selectedOutputs.back(), 110);
    // A click without a choice does nothing.
    rules.consumptionPage.SetModified(false);
    rules.consumptionPage.OnSelectConsumption(0);
    EXPECT_FALSE(rules.consumptionPage.IsModified());
}

TEST_F(ZelomSheetRulesTest, CancelKeepsWhatApplyStoredAndOkStoresCreatedPages) {
    rules.inputsPage.Create();
    rules.inputsPage.runName = "Renamed";
    rules.inputsPage.percentFoliageBranchConsumed = 40;
    rules.OnApply();
    // Changed on the page but not applied, so the run must still hold 40 after the cancel. The
    // page itself keeps the 10, which the later OnOK stores.
    rules.inputsPage.percentFoliageBranchConsumed = 10;
    rules.OnCancel();
    EXPECT_EQ(run.name, "Renamed");
    EXPECT_EQ(run.zelom.percentFoliageBranchConsumed, 40);
    rules.OnOK();
    EXPECT_EQ(run.zelom.percentFoliageBranchConsumed, 10);
    // The never-shown output pages kept the stored list.
    run.zelom.selectedOutputs = {5};
    rules.OnOK();
    EXPECT_EQ(run.zelom.selectedOutputs, std::vector<int>{5});
}

} // namespace

namespace {

// Logs the launch steps by name, so a test can check both which ones ran and in what order.
class RecordingSteps : public ZelomLaunchSteps {
public:
    std::vector<std::string> calls;
    void BeginLaunch(CRun&) override { calls.push_back("Begin"); }
    void RunLaunch(CRun& run) override {
        calls.push_back("Run");
        // Stands for the result of a launch: with a theme in the run, the final status finds
        // existing outputs.
        run.themes.push_back(new CTheme);
    }
    void EndLaunch(CRun&) override { calls.push_back("End"); }
    void SaveGridLayouts() override { calls.push_back("Layouts"); }
};

TEST_F(ZelomSheetRulesTest, LaunchAppliesAndRunsOnlyWhenReady) {
    RecordingSteps steps;
    rules.inputsPage.Create();
    rules.InitSheet();
    // Nothing is selected yet, so the launch is refused. The grid layouts are saved even then,
    // before readiness decides.
    EXPECT_FALSE(rules.OnLaunch(steps));
    EXPECT_EQ(steps.calls, std::vector<std::string>{"Layouts"});
    rules.inputsPage.fuelbedFile = Raster("beds.tif", {"FCCS"});
    rules.inputsPage.fuelbedBands.Fill(rules.inputsPage.fuelbedFile);
    rules.inputsPage.fuelbedBands.selection = 0;
    rules.consumptionPage.Create();
    rules.consumptionPage.mineralSoil = true;
    rules.consumptionPage.MarkChanged();
    // Drops the entry of the refused attempt, so the next comparison covers one launch only.
    steps.calls.clear();
    // OnApply is not called here. The launch itself has to store the pages before running, which
    // the 111 found in the run confirms.
    EXPECT_TRUE(rules.OnLaunch(steps));
    EXPECT_EQ(steps.calls, (std::vector<std::string>{"Layouts", "Begin", "Run", "End"}));
    EXPECT_EQ(run.zelom.selectedOutputs, std::vector<int>{111});
    EXPECT_EQ(rules.GetStatus(),
              (std::array<std::string, 3>{"Inputs OK", "1 outputs selected", "Existing outputs up to date"}));
}

} // namespace
