/*
 * Checks that a project written by SaveProject, a text file with a zip of data beside it, is read
 * back by LoadProject as the same document. The fixture makes a scratch folder with a small
 * landscape for each test, and Build fills a document with themes, areas and runs of many kinds.
 * Tests save that document, or write project text by hand, then open it into a second document and
 * compare fields, messages and file bytes. Others make a save or an open fail, or use older file
 * versions, and check what is left on disk and in memory. Expected text depends on the exact order
 * in which Build adds things.
 */
#include "DocFixtures.h"

#include "Quenlor6/document/DocRuns.h"
#include "Quenlor6/document/ProjectFile.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/themes/ContourTheme.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/ThemeLegendData.h"
#include "Quenlor6/themes/VectorTheme.h"
#include "Quenlor6/themes/WVLegendData.h"
#include "Quenlor6/themes/WindVectorTheme.h"
#include "platform/core/Ui.h"
#include "platform/core/Zip.h"
#include "tests/support/TestFiles.h"

#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <shapefil.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

namespace fs = std::filesystem;

namespace {

using testfiles::ReadFile;
using testfiles::WriteFile;
using testfiles::ZipMembers;

// Runs a command and returns what it printed. A non-zero exit code adds "<failed>" to the text, so
// a comparison with the expected output cannot pass by chance when the command itself failed.
std::string ShellText(const std::string& command) {
    int exitCode = 0;
    const std::string out = testfiles::CommandOutput(command, &exitCode);
    return exitCode == 0 ? out : out + "<failed>";
}

// Writes a valid zip whose one entry, readme.txt, is not named like a grid member. Hand-written
// project files need such a zip beside them to open. A failed ASSERT here returns from this helper
// only; the calling test goes on.
void WriteEmptyZip(const std::string& path) {
    platform::ZipArchive zip;
    ASSERT_TRUE(zip.Open(path, platform::ZipArchive::Mode::Create));
    ASSERT_TRUE(zip.AddEntry("readme.txt", std::string("x")));
    ASSERT_TRUE(zip.Close());
}

// Makes a grid that has no source file, so a save has to store its cells. The values repeat every
// seven cells from the base: with base 2 and ten columns, the first cell of the second row is
// index 10 and gets 2 + 10 % 7 = 5. The default 8 x 10 cells of 30 m from south 8760 and west 1000
// cover exactly the fixture's landscape.
CTheme* MakeGridTheme(const std::string& name, int layerType, float base, int rows = 8, int columns = 10) {
    std::vector<float> values(static_cast<size_t>(rows * columns));
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = base + static_cast<float>(i % 7);
    auto* theme = new CTheme;
    theme->CreateFromFloatGrid(name, 8760, 1000, 30, 30, rows, columns, -9999.0f, values.data(), 0,
                               layerType);
    return theme;
}

// Makes a legend with limits, decimals and classes set by hand. Class i gets the value 2 * i and a
// colour one higher than the class before it, so three classes have the values 0, 2 and 4 and a
// swapped pair would show in the saved text.
CThemeLegendData* MakeLegend(CTheme* theme, int classes) {
    auto* legend = new CThemeLegendData;
    legend->SetTheme(theme);
    legend->SetMin(1.5);
    legend->SetMax(9.25);
    legend->SetDecimals(2);
    for (int i = 0; i < classes; ++i)
        legend->InsertClass(CLegendEntry(static_cast<float>(i * 2), 0x102030u + static_cast<uint32_t>(i)));
    return legend;
}

// A landscape project: 10 x 8 cells of 30 m from (1000, 9000).
class ProjectFile : public ::testing::Test {
protected:
    // Runs before each test on a new fixture object, so the landscape and the project path are in
    // a folder that no other test has written to.
    void SetUp() override {
        landscape = WriteLcpIn(folder, {.rows = 8, .columns = 10}, FuelStripesOnRise);
        project = folder.File("proj.qnl");
    }

    // The ASSERT ends only this method when the landscape does not load. The failure is recorded,
    // but the calling test continues with a document that may have no analysis area.
    void Load(CQNL4Doc& doc) { ASSERT_EQ(doc.LoadLandscape(landscape), 0); }

    // The full project of the round trip.
    void Build(CQNL4Doc& doc) {
        // The landscape comes first, because the area and legend steps further down use the
        // analysis area that loading it creates.
        Load(doc);
        // An added GeoTIFF grid and a grid without a source file.
        const std::string tif = folder.File("extra.tif");
        {
            GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
            GDALDataset* ds = driver->Create(tif.c_str(), 10, 8, 2, GDT_Float32, nullptr);
            // In GDAL's order: west edge, cell width, no rotation, north edge, no rotation,
            // negative cell height because rows run south. Ten columns from 1000 end at 1300 and
            // eight rows from 9000 end at 8760, the bounds of the landscape.
            double transform[6] = {1000, 30, 0, 9000, 0, -30};
            ds->SetGeoTransform(transform);
            std::vector<float> cells(80, 3.5f);
            for (int b = 1; b <= 2; ++b)
                EXPECT_EQ(ds->GetRasterBand(b)->RasterIO(GF_Write, 0, 0, 10, 8, cells.data(), 10, 8,
                                                         GDT_Float32, 0, 0),
                          CE_None);
            // Closing the dataset writes its pending data to disk. The import below opens the file
            // by its path, so it has to be complete by then.
            GDALClose(ds);
        }
        auto* added = new CTheme;
        // Band 2 is taken rather than the first, so a project that lost the band number would
        // reopen with a different BandNumber. The import returns 1 on success.
        ASSERT_EQ(added->ImportGdalBand(10, tif, 2), 1);
        added->Name = "Added band two";
        doc.AddGridTheme(added);
        // Added last on purpose: the round trip finds this grid with back() and the GeoTIFF band
        // at size() - 2.
        doc.AddGridTheme(MakeGridTheme("Made grid", 10, 2));
        // A vector shapefile.
        const std::string shp = folder.File("roads.shp");
        {
            CVectorTheme roads;
            ASSERT_EQ(roads.CreateFromPaths("roads", 1300, 1000, 8760, 9000, {{{1010, 8990}, {1200, 8800}}}),
                      1);
            // The shapefile is written by a separate theme that ends with this block. The project
            // refers to a shapefile by its path, so the document's own theme has to be loaded from
            // a file on disk.
            ASSERT_EQ(roads.SaveShapefile(shp, ""), 1);
        }
        auto* vector = new CVectorTheme;
        ASSERT_EQ(vector->LoadShapefile(shp, "", false), 1);
        vector->Name = "Roads";
        // The colour and the two widths differ from each other, so values read back in the wrong
        // order are noticed.
        vector->LineColor = 0x0000FF;
        vector->LineWidth = 3;
        vector->PolygonWidth = 2;
        doc.VectorThemes.push_back(vector);
        // A contour.
        auto* contour = new CContourTheme;
        contour->Name = "Elevation contours";
        contour->Interval = 10;
        contour->Lines.push_back({1000, {{1010, 8990}, {1100, 8900}}});
        contour->Color = 0x00AA00;
        doc.ContourThemes.push_back(contour);
        // A wind-vector theme from a point shapefile.
        const std::string stations = folder.File("stations.shp");
        {
            SHPHandle file = SHPCreate(stations.c_str(), SHPT_POINT);
            for (double x : {1050.0, 1150.0}) {
                double y = 8900;
                SHPObject* object = SHPCreateSimpleObject(SHPT_POINT, 1, &x, &y, nullptr);
                // Shape number -1 makes shapelib append a new shape, so the points become shapes 0
                // and 1.
                SHPWriteObject(file, -1, object);
                SHPDestroyObject(object);
            }
            SHPClose(file);
            DBFHandle table = DBFCreate(folder.File("stations.dbf").c_str());
            DBFAddField(table, "WINDSPD", FTDouble, 10, 2);
            DBFAddField(table, "Winddir", FTInteger, 4, 0);
            // Table row r describes shape r: the point at 1050 gets speed 5 and direction 0, the
            // point at 1150 speed 6 and direction 90.
            for (int r = 0; r < 2; ++r) {
                DBFWriteDoubleAttribute(table, r, 0, 5 + r);
                DBFWriteIntegerAttribute(table, r, 1, 90 * r);
            }
            // Both handles are closed before the import, since shapelib completes the file headers
            // on closing.
            DBFClose(table);
        }
        auto* wind = new CWindVectorTheme;
        ASSERT_EQ(wind->ImportShapefile(stations, 1000, 1300, 9000, 8760, ""), 1);
        // The clip bounds are those of the whole landscape, so neither station falls outside them.
        wind->ClipWest = 1000;
        wind->ClipEast = 1300;
        wind->ClipNorth = 9000;
        wind->ClipSouth = 8760;
        wind->Name = "Stations";
        wind->Visible = true;
        doc.WindVectorThemes.push_back(wind);
        auto* windLegend = new CWVLegendData;
        windLegend->Theme = wind;
        windLegend->FontSize = 11;
        windLegend->Units = 1;
        windLegend->SetMax(20);
        // The classes have relative lengths 1 and 3. The round trip checks the second one, which a
        // load that filled in a single length for both would get wrong.
        windLegend->InsertClass(CWVLegendEntry(0, 0x111111, 1));
        windLegend->InsertClass(CWVLegendEntry(10, 0x222222, 3));
        doc.WindVectorLegends.push_back(windLegend);
        // Draw order: contour on top, then the vector theme, then the wind vectors.
        for (int i = 0; i < 3; ++i)
            doc.DrawOrder.push_back(new CVectorThemeItem);
        // Each item points to exactly one theme of one kind. The file cannot hold pointers, so
        // opening has to link the items to the reopened document's own themes.
        doc.DrawOrder[0]->ContourTheme = contour;
        doc.DrawOrder[1]->VectorTheme = vector;
        doc.DrawOrder[2]->WindVectorTheme = wind;
        // A second area, and runs in the first.
        doc.CreateAnalysisArea(8970, 1210, 8790, 1030, "Small area");
        ASSERT_EQ(doc.AnalysisAreas.size(), 2u);
        CQuenlor2WorkArea* area = doc.AnalysisAreas.front();
        // Set explicitly, because the round trip expects the first area to be active again
        // whichever one was active after creating the second.
        doc.ActiveArea = area;
        // Only this legend is changed, so the check on position 3 also shows that legends return
        // at the position of their grid.
        area->ThemeLegends[3]->SetDecimals(3);

        auto* basic = new CRun;
        basic->document = &doc;
        basic->analysisArea = area;
        basic->name = "Basic run";
        // This file, like the stream, ignition, fire list and wind paths of the second run, is
        // never created. Opening restores such names as text and gives no message when the files
        // are absent.
        basic->inputs.fuelMoistureFile = folder.File("moist.fms");
        basic->inputs.windSpeed = 12;
        basic->inputs.windDirection = 225;
        // An imported foliar moisture, finer than the file's usual six decimals: kept, not rounded.
        basic->inputs.foliarMoisture = 95.1234567;
        basic->inputs.conditioningStart.SetDateTime(2024, 3, 15, 14, 30, 0);
        basic->outputs.flameLength = true;
        basic->outputs.spreadRate = true;
        basic->outputs.processors = 1;
        basic->outputs.crownFireMethod = 1;
        for (const char* name : {"Flame Length", "Rate of Spread", "Intensity"}) {
            CTheme* grid = MakeGridTheme(name, 12, 1);
            basic->themes.push_back(grid);
            basic->legends.push_back(MakeLegend(grid, 3));
            area->AddThemeRect(grid);
        }
        // A null date has to come back as null and not as some real date; conditioningStart covers
        // the ordinary case.
        basic->inputs.conditioningEnd = platform::OleDateTime::MakeNull();
        // These two point at grids the run already lists. After opening they must point into the
        // reopened run's own themes, not at extra copies.
        basic->ellipseATheme = basic->themes[0];
        basic->maxSpreadDirTheme = basic->themes[2];
        basic->basicOutputsCurrent = true;
        // A log without any bytes must still return with its name and in its place before the next
        // log.
        basic->runLogs.push_back(std::make_unique<platform::MemFile>("Empty Log"));
        auto full = std::make_unique<platform::MemFile>("Run Log");
        // The mixed line ends are deliberate. Log text has to keep its carriage return, although
        // the project file itself is written without any.
        full->Write("line one\r\nline two\n");
        basic->runLogs.push_back(std::move(full));
        area->Runs.push_back(basic);

        // The second run turns on options of several kinds of run at once, so one record carries
        // values for all their sections.
        auto* kinds = new CRun;
        kinds->document = &doc;
        kinds->analysisArea = area;
        kinds->name = "Every kind";
        kinds->inputs.windMode = 1;
        kinds->inputs.useWeatherStream = true;
        kinds->inputs.weatherStreamFile = folder.File("w.wxs");
        kinds->inputs.diurnal = true;
        kinds->inputs.diurnalDateTime.SetDateTime(2023, 7, 1, 13, 0, 0);
        kinds->inputs.diurnalAirTemperature = 75.1234567;
        // With six decimals this would be stored as 0.000012 or 0.000013. The round trip compares
        // with exact equality, so the file has to carry enough digits to give back the same
        // double.
        kinds->inputs.diurnalCloudCover = 0.0000125;
        kinds->mtt.ignitionFile = folder.File("ign.shp");
        kinds->mtt.resolution = 60;
        kinds->mtt.numLat = 8;
        kinds->mtt.outEmberList = 1;
        kinds->mtt.spotDelay = 7;
        kinds->mtt.fireListFile = folder.File("fires.txt");
        kinds->treat.iterations = 3;
        kinds->treat.outOpportunities = 1;
        // The travel-time engine takes these with decimals, finer than six too.
        kinds->mtt.simulationTime = 90.0000001;
        // Six decimals would turn this into 250.123457, which the exact comparison after opening
        // would refuse.
        kinds->mtt.travelPathInterval = 250.1234567;
        kinds->mtt.spotProbability = 0.0000125;
        kinds->treat.resolution = 45.00000025;
        kinds->treat.treatmentDimension = 150.1234567;
        kinds->treat.treatmentFraction = 0.1234567;
        kinds->vantrel.timeStep = 15;
        // Finer than the file's usual six decimals: kept, not rounded.
        kinds->vantrel.distanceResolution = 12.34567891;
        kinds->vantrel.spotProbability = 0.0000125;
        kinds->vantrel.atmFile = folder.File("winds.atm");
        kinds->vantrel.burnPeriods = {{7, 1, 1000, 1800}, {7, 2, 900, 2000}};
        kinds->vantrel.outSpreadVectors = 1;
        kinds->isVantrelRun = true;
        kinds->isSpatialZelomRun = true;
        kinds->zelom.season = "Summer";
        kinds->zelom.region = "Western";
        kinds->zelom.tenHourMoisture = 8.5;
        kinds->zelom.thousandHourMoisture = 12.1234567;
        kinds->zelom.duffMoisture = 0.0000125;
        kinds->zelom.selectedOutputs = {3, 17, 42};
        kinds->zelom.duffFromThousandHour = true;
        kinds->zelom.writeWarningsLog = true;
        auto* stored = MakeGridTheme("Stored", 10, 4);
        // Slot 1 is filled while slot 0 is not set here, so the slot number has to survive and not
        // just the grid.
        kinds->storedGridThemes[1] = stored;
        kinds->legends.push_back(MakeLegend(stored, 2));
        area->AddThemeRect(stored);
        area->Runs.push_back(kinds);
        doc.ReliefShading = 1;
        doc.ReliefAzimuth = 200;
        doc.ZoomFactor = 1.3;
        // The values all differ, so the round trip can tell the vertical scroll, 34, and the
        // scale, 0.75, from their neighbours.
        doc.SavedMapLayout = {12, 34, 560, 780, 0.75, false};
    }

    // Takes the messages that would otherwise be shown to a user, so tests can count them, compare
    // their text and supply the answers to questions.
    platform::ScopedRecordingUi ui;
    // Declared before the paths that are made from it, and already constructed when SetUp writes
    // the landscape into it.
    ScratchFolder folder;
    std::string landscape;
    std::string project;
};

} // namespace

// Works in two steps. Chosen fields are compared first, which tells what went wrong; then the
// reopened document is saved again, and equal text and members show that stored values not checked
// one by one also survived.
TEST_F(ProjectFile, RoundTripRestoresEverythingAndSavesTheSameBytes) {
    FakeDocumentHost host;
    CQNL4Doc doc(&host);
    Build(doc);
    ASSERT_TRUE(SaveProject(doc, project, nullptr));
    // A successful save must leave the document marked as unmodified with its host.
    EXPECT_FALSE(host.modified);
    // The echo makes the shell itself succeed, so the text is the exit code of unzip's own
    // integrity test; "0" means it found no error.
    EXPECT_EQ(ShellText("unzip -tqq '" + ProjectZipPath(project) + "' >/dev/null 2>&1; echo $?"), "0\n");
    EXPECT_EQ(ShellText("unzip -Z1 '" + ProjectZipPath(project) + "'"),
              "0.tmp\n1.tmp\n2.tmp\n3.tmp\n4.tmp\n5.tmp\n6.tmp\n7.tmp\n");
    const std::string text = ReadFile(project);
    // Searching backwards from position 0 can only match at the start, so this is a test for a
    // prefix.
    EXPECT_EQ(text.rfind("Quenlor6 Project File Version 19\n", 0), 0u);
    EXPECT_EQ(text.find('\r'), std::string::npos);

    FakeDocumentHost host2;
    CQNL4Doc back(&host2);
    ASSERT_TRUE(LoadProject(back, project, nullptr)) << (ui->Messages().empty() ? "" : ui->Messages().back());
    ASSERT_EQ(back.GridThemes.size(), doc.GridThemes.size());
    for (size_t i = 0; i < doc.GridThemes.size(); ++i) {
        EXPECT_EQ(back.GridThemes[i]->Name, doc.GridThemes[i]->Name);
        EXPECT_EQ(back.GridThemes[i]->LayerType, doc.GridThemes[i]->LayerType);
    }
    EXPECT_EQ(back.GridThemes.back()->GetCellValue(3, 0), doc.GridThemes.back()->GetCellValue(3, 0));
    EXPECT_EQ(back.GridThemes[back.GridThemes.size() - 2]->BandNumber, 2);
    ASSERT_EQ(back.VectorThemes.size(), 1u);
    EXPECT_EQ(back.VectorThemes[0]->Name, "Roads");
    EXPECT_EQ(back.VectorThemes[0]->LineColor, 0x0000FFu);
    EXPECT_EQ(back.VectorThemes[0]->LineWidth, 3);
    ASSERT_EQ(back.ContourThemes.size(), 1u);
    EXPECT_EQ(back.ContourThemes[0]->Color, 0x00AA00u);
    ASSERT_EQ(back.ContourThemes[0]->Lines.size(), 1u);
    ASSERT_EQ(back.WindVectorThemes.size(), 1u);
    // The legend is looked up by the reopened theme's address, so a result other than null shows
    // that opening linked the two again.
    const CWVLegendData* windLegend = back.GetWindVectorLegend(back.WindVectorThemes[0]);
    ASSERT_NE(windLegend, nullptr);
    EXPECT_EQ(windLegend->FontSize, 11);
    EXPECT_EQ(windLegend->GetClassCount(), 2);
    EXPECT_EQ(windLegend->GetClass(1).GetRelativeLength(), 3);
    ASSERT_EQ(back.DrawOrder.size(), 3u);
    // Compared by address, so an equal copy of the theme would not pass.
    EXPECT_EQ(back.DrawOrder[0]->ContourTheme, back.ContourThemes[0]);
    EXPECT_EQ(back.DrawOrder[1]->VectorTheme, back.VectorThemes[0]);
    EXPECT_EQ(back.DrawOrder[2]->WindVectorTheme, back.WindVectorThemes[0]);
    ASSERT_EQ(back.AnalysisAreas.size(), 2u);
    EXPECT_EQ(back.AnalysisAreas[1]->Name, "Small area");
    EXPECT_EQ(back.ActiveArea, back.AnalysisAreas[0]);
    EXPECT_EQ(back.AnalysisAreas[0]->ThemeLegends.size(), back.GridThemes.size());
    EXPECT_EQ(back.AnalysisAreas[0]->ThemeLegends[3]->GetDecimals(), 3);
    ASSERT_EQ(back.AnalysisAreas[0]->Runs.size(), 2u);
    const CRun& basic = *back.AnalysisAreas[0]->Runs[0];
    EXPECT_EQ(basic.name, "Basic run");
    EXPECT_EQ(basic.inputs.windDirection, 225);
    // Plain equality rather than a tolerance, because the stored text must reproduce the double
    // exactly.
    EXPECT_EQ(basic.inputs.foliarMoisture, 95.1234567);
    EXPECT_EQ(basic.inputs.conditioningStart.Format(), "3/15/2024 2:30:00 PM");
    EXPECT_TRUE(basic.inputs.conditioningEnd.GetStatus() == platform::OleDateTime::Null);
    ASSERT_EQ(basic.themes.size(), 3u);
    EXPECT_EQ(basic.themes[1]->Name, "Rate of Spread");
    EXPECT_EQ(basic.legends.size(), 3u);
    // The pointer must lead to the third grid of this run, as Build set it.
    EXPECT_EQ(basic.maxSpreadDirTheme, basic.themes[2]);
    EXPECT_TRUE(basic.basicOutputsCurrent);
    ASSERT_EQ(basic.runLogs.size(), 2u);
    EXPECT_EQ(basic.runLogs[0]->GetFilePath(), "Empty Log");
    // The empty log is present with length 0 instead of being left out.
    EXPECT_EQ(basic.runLogs[0]->GetLength(), 0u);
    EXPECT_EQ(basic.runLogs[1]->GetText(), "line one\r\nline two\n");
    const CRun& kinds = *back.AnalysisAreas[0]->Runs[1];
    EXPECT_EQ(kinds.mtt.numLat, 8);
    EXPECT_EQ(kinds.inputs.diurnalAirTemperature, 75.1234567);
    EXPECT_EQ(kinds.inputs.diurnalCloudCover, 0.0000125);
    EXPECT_EQ(kinds.zelom.tenHourMoisture, 8.5);
    EXPECT_EQ(kinds.zelom.thousandHourMoisture, 12.1234567);
    EXPECT_EQ(kinds.zelom.duffMoisture, 0.0000125);
    EXPECT_EQ(kinds.mtt.spotDelay, 7);
    EXPECT_EQ(kinds.treat.iterations, 3);
    EXPECT_EQ(kinds.mtt.resolution, 60.0);
    EXPECT_EQ(kinds.mtt.simulationTime, 90.0000001);
    EXPECT_EQ(kinds.mtt.travelPathInterval, 250.1234567);
    EXPECT_EQ(kinds.mtt.spotProbability, 0.0000125);
    EXPECT_EQ(kinds.treat.resolution, 45.00000025);
    EXPECT_EQ(kinds.treat.treatmentDimension, 150.1234567);
    EXPECT_EQ(kinds.treat.treatmentFraction, 0.1234567);
    EXPECT_EQ(kinds.vantrel.burnPeriods.size(), 2u);
    EXPECT_EQ(kinds.vantrel.atmFile, folder.File("winds.atm"));
    EXPECT_EQ(kinds.vantrel.timeStep, 15.0);
    EXPECT_EQ(kinds.vantrel.distanceResolution, 12.34567891);
    EXPECT_EQ(kinds.vantrel.spotProbability, 0.0000125);
    EXPECT_TRUE(kinds.isVantrelRun);
    EXPECT_TRUE(kinds.isSpatialZelomRun);
    EXPECT_EQ(kinds.zelom.selectedOutputs, (std::vector<int>{3, 17, 42}));
    EXPECT_TRUE(kinds.zelom.writeWarningsLog);
    ASSERT_NE(kinds.storedGridThemes[1], nullptr);
    EXPECT_EQ(kinds.storedGridThemes[1]->Name, "Stored");
    EXPECT_EQ(back.ZoomFactor, 1.3);
    EXPECT_EQ(back.ReliefAzimuth, 200);
    EXPECT_EQ(back.SavedMapLayout.ScrollY, 34);
    EXPECT_EQ(back.SavedMapLayout.Scale, 0.75);

    // Saved again: the same project file and the same members with the same bytes.
    const auto members = ZipMembers(ProjectZipPath(project));
    const std::string again = folder.File("again.qnl");
    // Saved from the reopened document under another name, so this also shows that the text does
    // not depend on the project's own file name.
    ASSERT_TRUE(SaveProject(back, again, nullptr));
    EXPECT_EQ(ReadFile(again), text);
    EXPECT_EQ(ZipMembers(ProjectZipPath(again)), members);
}

// Two contours and three grids need five members, 0.tmp to 4.tmp. With one contour removed the
// second save must give 0.tmp to 3.tmp, while files of the user with similar names stay untouched.
TEST_F(ProjectFile, MembersAreNumberedInWritingOrderAndNoStaleMemberSurvives) {
    CQNL4Doc doc;
    Load(doc);
    for (int i = 0; i < 2; ++i) {
        auto* contour = new CContourTheme;
        contour->Lines.push_back({float(i), {{1010, 8990}, {1100, 8900}}});
        doc.ContourThemes.push_back(contour);
    }
    auto* run = new CRun;
    run->document = &doc;
    for (int i = 0; i < 3; ++i) {
        run->themes.push_back(MakeGridTheme("g", 12, float(i)));
        run->legends.push_back(MakeLegend(run->themes.back(), 1));
    }
    doc.AnalysisAreas[0]->Runs.push_back(run);
    // User files with member-like names beside the project.
    WriteFile(folder.File("3.tmp"), "mine");
    WriteFile(folder.File("proj_0.tmp"), "mine too");
    ASSERT_TRUE(SaveProject(doc, project, nullptr));
    EXPECT_EQ(ShellText("unzip -Z1 '" + ProjectZipPath(project) + "'"),
              "0.tmp\n1.tmp\n2.tmp\n3.tmp\n4.tmp\n");

    // The vector holds plain pointers, so the contour is deleted and its entry removed together; a
    // pointer left behind would be followed by the next save.
    delete doc.ContourThemes.back();
    doc.ContourThemes.pop_back();
    // Saves over the existing pair. If the zip were only updated, 4.tmp of the first save would
    // still be in it.
    ASSERT_TRUE(SaveProject(doc, project, nullptr));
    EXPECT_EQ(ShellText("unzip -Z1 '" + ProjectZipPath(project) + "'"), "0.tmp\n1.tmp\n2.tmp\n3.tmp\n");
    CQNL4Doc back;
    ASSERT_TRUE(LoadProject(back, project, nullptr));
    EXPECT_EQ(ReadFile(folder.File("3.tmp")), "mine");
    EXPECT_EQ(ReadFile(folder.File("proj_0.tmp")), "mine too");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.Path()))
        names.push_back(entry.path().filename().string());
    // A directory iterator gives no fixed order, so the names are sorted before they are compared.
    // The full list also shows that neither saving nor opening left working files in the project's
    // folder.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"3.tmp", "land.lcp", "proj.qnl", "proj.qzp", "proj_0.tmp"}));
}

namespace {
// Stops after the first report.
struct RunStopper : platform::ZipActionCallback {
    // False asks the save to stop. The reported amount is ignored, so the first call already ends
    // it.
    bool ReportProgress(uint64_t) override { return false; }
};
} // namespace

// Lets a save fail in three ways, by cancelling, by a file size limit and by a read-only folder,
// and compares the pair on disk and the folder's contents once after all of them.
TEST_F(ProjectFile, FailedSavesLeaveTheOldPairAsItWas) {
    CQNL4Doc doc;
    Build(doc);
    ASSERT_TRUE(SaveProject(doc, project, nullptr));
    // Both files are kept as bytes, since a new project file beside an old zip, or the reverse,
    // would be as bad as losing both.
    const std::string oldProject = ReadFile(project), oldZip = ReadFile(ProjectZipPath(project));
    auto listing = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder.Path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> before = listing();
    // Without a change a save that wrongly went through would write the same text as before, and
    // the comparison at the end could not notice it.
    doc.AnalysisAreas[0]->Runs[0]->name = "Changed";

    RunStopper stop;
    ui->Clear();
    EXPECT_FALSE(SaveProject(doc, project, &stop));
    // Cancelling gives one message, not a further one about a failed write.
    ASSERT_EQ(ui->Messages().size(), 1u);
    EXPECT_NE(ui->Messages()[0].find("cancelled"), std::string::npos);

    // Writes that fail part-way, as on a full disk.
    {
        struct rlimit old {};
        ::getrlimit(RLIMIT_FSIZE, &old);
        // Going over the size limit raises SIGXFSZ, which by default ends the process. With the
        // signal ignored the write fails with an error instead, and the save has to handle it.
        auto previous = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old;
        // Only the soft limit is lowered, to 200 bytes, so the process may raise it again
        // afterwards. It applies to any file this process writes, which is why it is lifted
        // straight after the save and before the check.
        small.rlim_cur = 200;
        ::setrlimit(RLIMIT_FSIZE, &small);
        const bool saved = SaveProject(doc, project, nullptr);
        ::setrlimit(RLIMIT_FSIZE, &old);
        // Restored after the limit, so no write can meet the limit with the default signal action
        // in force.
        std::signal(SIGXFSZ, previous);
        EXPECT_FALSE(saved);
    }

    if (::geteuid() != 0) { // root writes into read-only folders
        ::chmod(folder.Path().c_str(), 0555);
        EXPECT_FALSE(SaveProject(doc, project, nullptr));
        ::chmod(folder.Path().c_str(), 0755);
    }
    EXPECT_EQ(ReadFile(project), oldProject);
    EXPECT_EQ(ReadFile(ProjectZipPath(project)), oldZip);
    // The names must match those from before the failures, so a temporary file from any of the
    // three saves would show here.
    EXPECT_EQ(listing(), before); // no temporaries left
}

TEST_F(ProjectFile, BadAndShortFiles) {
    CQNL4Doc doc;
    Build(doc);
    ASSERT_TRUE(SaveProject(doc, project, nullptr));
    const std::string text = ReadFile(project);

    // Unknown headers: the file is named; only this program's own header with a higher version
    // says a newer version wrote it.
    WriteEmptyZip(folder.File("bad.qzp"));
    // The start of every message in the table below; only the first case adds a sentence to it.
    const std::string unrecognised =
        "Error: Unrecognized file format\nMissing Quenlor6 header line.\n" + folder.File("bad.qnl");
    // Version 20 is one above the version that is saved now. The other cases differ in one respect
    // each: another program name, a longer name that begins the same, text after the number, a
    // number too large for 64 bits, and zero.
    const struct {
        const char* header;
        std::string message;
    } headers[] = {
        {"Quenlor6 Project File Version 20\n",
         unrecognised + "\nIt was written by a newer version of Quenlor6 (project file version 20)."},
        {"Quenlor7 Project File Version 20\n", unrecognised},
        {"Quenlor61 Project File Version 20\n", unrecognised},
        {"Quenlor6 Project File Version 20 beta\n", unrecognised},
        {"Quenlor6 Project File Version 99999999999999999999\n", unrecognised},
        {"Quenlor6 Project File Version 0\n", unrecognised},
    };
    for (const auto& c : headers) {
        WriteFile(folder.File("bad.qnl"), c.header);
        ui->Clear();
        CQNL4Doc bad;
        EXPECT_FALSE(LoadProject(bad, folder.File("bad.qnl"), nullptr));
        // Compares the whole list, so a second message would fail as well. The zip beside the file
        // is valid, which leaves the header as the only reason for refusing.
        EXPECT_EQ(ui->Messages(), std::vector<std::string>{c.message}) << c.header;
        // The flag must be cleared when the load is refused too; otherwise the document would go
        // on counting as being loaded.
        EXPECT_FALSE(bad.LoadingProject);
    }

    // CRLF, a lone CR and a last line without an end read like LF, and the pair still belongs together.
    const auto ended = [&](const std::string& end) {
        // Replaces each line feed of the saved text by the given line end. That is enough because
        // the saved text has no carriage returns.
        std::string out;
        for (char c : text)
            out += c == '\n' ? end : std::string(1, c);
        return out;
    };
    // The cut variants lose just their last character. A lone CR is as long as LF, so the length
    // of the original text fits "crunended" too.
    const std::vector<std::pair<std::string, std::string>> variants = {
        {"crlf", ended("\r\n")},
        {"cr", ended("\r")},
        {"unended", text.substr(0, text.size() - 1)},
        {"crunended", ended("\r").substr(0, text.size() - 1)},
    };
    for (const auto& [name, variant] : variants) {
        SCOPED_TRACE(name);
        WriteFile(folder.File(name + ".qnl"), variant);
        // The zip is copied unchanged beside each variant. Opening without a message shows that
        // other line ends do not count as a different project file.
        fs::copy_file(ProjectZipPath(project), folder.File(name + ".qzp"));
        ui->Clear();
        CQNL4Doc fromVariant;
        ASSERT_TRUE(LoadProject(fromVariant, folder.File(name + ".qnl"), nullptr));
        EXPECT_TRUE(ui->Messages().empty()) << ui->Messages()[0];
        ASSERT_TRUE(SaveProject(fromVariant, folder.File(name + "2.qnl"), nullptr));
        // Saving gives LF line ends again, whatever the file that was opened used.
        EXPECT_EQ(ReadFile(folder.File(name + "2.qnl")), text);
    }

    // Cut after every line: opens without a crash.
    size_t cut = 0;
    // One copy of the zip serves every cut, since only the project text changes in the loop.
    fs::copy_file(ProjectZipPath(project), folder.File("cut.qzp"));
    // Each round moves past the next line feed and writes the text up to there, from the header
    // alone to the full file. After the last line feed the search finds nothing and the loop ends.
    while ((cut = text.find('\n', cut)) != std::string::npos) {
        ++cut;
        WriteFile(folder.File("cut.qnl"), text.substr(0, cut));
        CQNL4Doc partial;
        // The result is left unchecked because a shortened project may be opened or refused; the
        // test only needs the call to return.
        LoadProject(partial, folder.File("cut.qnl"), nullptr);
    }

    // A huge count stops at the end of the file.
    const std::string header =
        "Quenlor6 Project File Version 19\n\n1.1 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n";
    // The tails put two billion in turn where the number of grids, of vector themes and of
    // analysis areas stands. The load has to notice the end of the text and return true, not run
    // through or allocate for the announced number.
    for (const char* tail : {"2000000000\n", "0\n2000000000\nshape.shp\n", "0\n0\n0\n0\n2000000000\nA\n"}) {
        WriteFile(folder.File("huge.qnl"), header + tail);
        WriteEmptyZip(folder.File("huge.qzp"));
        CQNL4Doc huge;
        EXPECT_TRUE(LoadProject(huge, folder.File("huge.qnl"), nullptr)) << tail;
    }
}

// A project whose landscape has moved is not opened: the message names the file, nothing of the
// project is taken in, and so no save can write it back empty.
TEST_F(ProjectFile, AMissingLandscapeRefusesTheOpenByName) {
    CQNL4Doc doc;
    Build(doc);
    ASSERT_TRUE(SaveProject(doc, project, nullptr));
    // The file is only renamed, so the saved project still holds the old path, and the message
    // must give that path.
    const std::string moved = landscape + ".moved";
    fs::rename(landscape, moved);
    ui->Clear();
    CQNL4Doc opened;
    EXPECT_FALSE(LoadProject(opened, project, nullptr));
    ASSERT_EQ(ui->Messages().size(), 1u);
    EXPECT_NE(ui->Messages()[0].find(landscape), std::string::npos) << ui->Messages()[0];
    EXPECT_NE(ui->Messages()[0].find(project), std::string::npos) << ui->Messages()[0];
    // The areas are stored in the project itself. That there are none shows the load stopped
    // before taking in anything but the landscape's name.
    EXPECT_TRUE(opened.AnalysisAreas.empty());
    EXPECT_FALSE(opened.LandscapeLoaded);
    EXPECT_FALSE(opened.LoadingProject);
    fs::rename(moved, landscape);

    // A bad header says so even when the data file is missing too.
    WriteFile(folder.File("nozip.qnl"), "Not a project\n");
    ui->Clear();
    CQNL4Doc bad;
    EXPECT_FALSE(LoadProject(bad, folder.File("nozip.qnl"), nullptr));
    EXPECT_EQ(ui->Messages(),
              std::vector<std::string>{"Error: Unrecognized file format\nMissing Quenlor6 header "
                                       "line.\n" +
                                       folder.File("nozip.qnl")});
}

// A reader that waited on a FIFO would hang the whole test run: past a generous bound the
// watchdog ends the process with the case's name instead.
class Watchdog {
public:
    // Starts the waiting thread at once, so the time runs from construction. The object should
    // live only as long as the call it guards.
    explicit Watchdog(std::string what)
        : name(std::move(what)), thread([this] {
              std::unique_lock lock(mutex);
              // The condition is tested under the lock before and after each wait, so neither a
              // spurious wake-up nor a finish that came before the wait began is misread. The
              // result is false only if 60 seconds pass with finished still unset.
              if (!done.wait_for(lock, std::chrono::seconds(60), [this] { return finished; })) {
                  std::fprintf(stderr, "blocked opening the project: %s\n", name.c_str());
                  // Ends the process without running destructors or exit handlers, because the
                  // main thread is stuck in the open and could not be joined.
                  std::_Exit(1);
              }
          }) {}
    // Sets the flag, wakes the thread and waits for it. The inner block gives the lock back before
    // the join; the thread needs the lock to leave its wait, so holding it here would block both.
    ~Watchdog() {
        {
            std::lock_guard lock(mutex);
            finished = true;
        }
        done.notify_all();
        thread.join();
    }

private:
    std::string name;
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    // Must stay the last member. Members are built in the order they are declared, and the thread
    // uses the name, the mutex, the condition and the flag as soon as it starts.
    std::thread thread;
};

// A project whose landscape, grid or shapefile is a FIFO (or a folder) opens without waiting on
// it: one message names the file that is not a regular one.
TEST_F(ProjectFile, FilesThatAreNotRegularAreNamedAndNeverWaitedOn) {
    CQNL4Doc doc;
    Build(doc);
    ASSERT_TRUE(SaveProject(doc, project, nullptr));
    const std::string grid = folder.File("extra.tif"), roads = folder.File("roads.shp");
    // Each case says which files become FIFOs, which path becomes a folder, whether the project
    // still opens and what its message must contain. A landscape that is not a regular file
    // refuses the project; a grid or shapefile is named and the rest opens. The index and the
    // table of a shapefile count as much as its main file.
    const struct {
        const char* what;
        std::vector<std::string> fifos;
        std::string folderInstead;
        bool opens;
        std::string named; // in the one message
    } cases[] = {
        {"landscape", {landscape}, "", false, "The landscape " + landscape + " is not a regular file."},
        {"grid", {grid}, "", true, "the grid file " + grid + " (not a regular file)"},
        {"shapefile", {roads}, "", true, "the shapefile " + roads + " (" + roads + " is not a regular file)"},
        {"shapefile index",
         {folder.File("roads.shx")},
         "",
         true,
         "the shapefile " + roads + " (" + folder.File("roads.shx") + " is not a regular file)"},
        {"shapefile table",
         {folder.File("roads.dbf")},
         "",
         true,
         "the shapefile " + roads + " (" + folder.File("roads.dbf") + " is not a regular file)"},
        {"grid as a folder", {}, grid, true, "the grid file " + grid + " (not a regular file)"},
        {"all three",
         {landscape, grid, roads},
         "",
         false,
         "The landscape " + landscape + " is not a regular file."},
    };
    for (const auto& c : cases) {
        // Each path to be replaced, by a FIFO or by a folder, is in this list, so setting the
        // originals aside and putting them back both work from it.
        std::vector<std::string> replaced = c.fifos;
        if (!c.folderInstead.empty())
            replaced.push_back(c.folderInstead);
        for (const std::string& path : replaced)
            fs::rename(path, path + ".kept");
        // Opening a FIFO for reading waits until something opens it for writing, which nothing
        // does here. A load that opened it in the ordinary way would never return.
        for (const std::string& path : c.fifos)
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
        if (!c.folderInstead.empty())
            fs::create_directory(c.folderInstead);
        ui->Clear();
        CQNL4Doc opened;
        bool loaded = false;
        {
            // Lives just for the load; leaving the block stops it before the checks run.
            Watchdog watchdog(c.what);
            loaded = LoadProject(opened, project, nullptr);
        }
        EXPECT_EQ(loaded, c.opens) << c.what;
        // One message is expected even when all three files are replaced, because the refused
        // landscape ends the load before the others are reached.
        ASSERT_EQ(ui->Messages().size(), 1u) << c.what;
        EXPECT_NE(ui->Messages()[0].find(c.named), std::string::npos) << c.what << "\n" << ui->Messages()[0];
        EXPECT_FALSE(opened.LoadingProject);
        for (const std::string& path : replaced) {
            // Removes the FIFO or the empty folder first, then puts the original back, since the
            // next case uses the same saved project.
            fs::remove(path);
            fs::rename(path + ".kept", path);
        }
    }
}

TEST_F(ProjectFile, LayoutAndViewEdgeCases) {
    CQNL4Doc doc;
    Load(doc);
    doc.CreateAnalysisArea(8970, 1210, 8790, 1030, "Second");
    ASSERT_TRUE(SaveProject(doc, project, nullptr)) << ui->Messages().back();
    std::string text = ReadFile(project);
    // Zoom 1.25 and area position 5 of 2.
    const size_t layout = text.find('\n', text.find('\n') + 1) + 1;
    text.replace(layout, text.find(' ', layout) - layout, "1.250000");
    // The search starts before the file's final line feed and so finds the one that ends the line
    // before last. What follows is the view line.
    const size_t view = text.rfind('\n', text.size() - 2) + 1;
    text.replace(view, text.size() - view, "3 0 5 0 0 0 0 0 1.0\n");
    WriteFile(project, text);
    CQNL4Doc back;
    ASSERT_TRUE(LoadProject(back, project, nullptr));
    // A zoom of 1.25 is not taken over and becomes 1.1, while 1.2 and 1.3 come back unchanged in
    // other tests.
    EXPECT_EQ(back.ZoomFactor, 1.1);
    ASSERT_EQ(back.AnalysisAreas.size(), 2u);
    // Position 5 is past the end of two areas, so the last area becomes active.
    EXPECT_EQ(back.ActiveArea, back.AnalysisAreas[1]);
    EXPECT_EQ(back.VisibleTheme, back.GetThemeByType(3));

    // A project without a landscape.
    CQNL4Doc empty;
    ASSERT_TRUE(SaveProject(empty, folder.File("empty.qnl"), nullptr));
    // The header line with its line feed is 33 characters long; the 34th is the line feed of the
    // empty landscape line.
    EXPECT_EQ(ReadFile(folder.File("empty.qnl")).substr(0, 34), "Quenlor6 Project File Version 19\n\n");
    CQNL4Doc emptyBack;
    ASSERT_TRUE(LoadProject(emptyBack, folder.File("empty.qnl"), nullptr));
    EXPECT_FALSE(emptyBack.LandscapeLoaded);
    EXPECT_EQ(emptyBack.ActiveArea, nullptr);
}

// Fixtures of older versions, written line by line.
TEST_F(ProjectFile, OlderVersions) {
    const std::string lcp = landscape;
    const std::string layout = "1.200000 1 0 0 800 600 150 0 0 0 0 0 0 0 0 0 0\n";
    // The bounds are in the order east, north, west, south, which differs from the north, east,
    // south, west order that CreateAnalysisArea takes.
    const std::string area =
        "Entire Landscape (Default)\n1300.000000 9000.000000 1000.000000 8760.000000\n0\n";
    const std::string shp = folder.File("roads.shp");
    {
        CVectorTheme roads;
        ASSERT_EQ(roads.CreateFromPaths("roads", 1300, 1000, 8760, 9000, {{{1010, 8990}, {1200, 8800}}}), 1);
        ASSERT_EQ(roads.SaveShapefile(shp, ""), 1);
    }
    // A version 1 run record: items 1 to 12 only.
    const std::string run1 = "Old run\n\n\n\n\n\n\n0 1 90 10 0.5 5.0 0.2 10.0 0\n"
                             "0 0 0 0 0 0 1 0 0 0 0 0 0 0 0 1 4\n0\n";
    struct Case {
        int version;
        std::string body;
    };
    // Each body holds only what its version had. Version 1 has the draw order, "V 0", after the
    // contours, version 2 has a count of wind vectors instead, version 10 ends with a relief line,
    // and version 18 has a number after the grid's name that version 17 lacks.
    const std::vector<Case> cases = {
        // Ten-value vector style, five-value contour line, the overlay-order section.
        {1, lcp + "\n" + layout + "0\n1\n" + shp + "\nRoads\n1 255 0 2 0 0 3 0 0 1\n0\n1\nV 0\n1\n" + area +
                "1\n" + run1},
        // Version 2: wind-vector count, run with the old MTT line.
        {2,
         lcp + "\n" + layout + "0\n1\n" + shp + "\nRoads\n1 255 0 2 0 0 3 0 0 1 0\n0\n0\n1\n" + area + "0\n"},
        {8, lcp + "\n" + layout + "0\n0\n0\n0\n1\n" + area + "0\n"},
        {10, lcp + "\n" + layout + "0\n0\n0\n0\n1\n" + area + "0\n0 315 0.5\n"},
        {11, lcp + "\n" + layout + "0\n0\n0\n0\n1\n" + area + "0\n"},
        {15, lcp + "\n" + layout + "0\n0\n0\n0\n1\n" + area + "0\n"},
        {16, lcp + "\n" + layout + "0\n0\n0\n0\n1\n" + area + "0\n"},
        {17,
         lcp + "\n" + layout + "1\n" + folder.File("grid.asc") + "\nAscii grid\n0\n0\n0\n1\n" + area + "0\n"},
        {18, lcp + "\n" + layout + "1\n" + folder.File("grid.asc") + "\nAscii grid\n1\n0\n0\n0\n1\n" + area +
                 "0\n"},
    };
    WriteFile(folder.File("grid.asc"), "ncols 2\nnrows 2\nxllcorner 1000\nyllcorner 8940\ncellsize 30\n"
                                       "NODATA_value -9999\n1 2\n3 4\n");
    // Indexed by version number, so the position matters. The empty entries are versions without a
    // case above, and index 0 is there only to make the positions match.
    const char* headers[] = {"", "Quenlor2", "Quenlor2", "",         "",         "", "",
                             "", "Quenlor2", "",         "Quenlor5", "Quenlor5", "", "",
                             "", "Quenlor6", "Quenlor6", "Quenlor6", "Quenlor6"};
    for (const Case& c : cases) {
        const std::string path = folder.File("v" + std::to_string(c.version) + ".qnl");
        WriteFile(path, std::string(headers[c.version]) + " Project File Version " +
                            std::to_string(c.version) + "\n" + c.body);
        // The fixtures refer to no zip members, but the data file still has to exist beside the
        // project.
        WriteEmptyZip(ProjectZipPath(path));
        CQNL4Doc doc;
        ASSERT_TRUE(LoadProject(doc, path, nullptr)) << c.version;
        EXPECT_TRUE(doc.LandscapeLoaded) << c.version;
        ASSERT_EQ(doc.AnalysisAreas.size(), 1u) << c.version;
        EXPECT_EQ(doc.ZoomFactor, 1.2);
        if (c.version <= 2) {
            ASSERT_EQ(doc.VectorThemes.size(), 1u);
            // The fourth value of the style line is the line width, 2. The polygon width of 1 must
            // come out the same from the ten values of version 1 and the eleven of version 2.
            EXPECT_EQ(doc.VectorThemes[0]->LineWidth, 2);
            EXPECT_EQ(doc.VectorThemes[0]->PolygonWidth, 1);
            // Version 1 lists its one vector theme in the draw order; the body of version 2 has no
            // such section, so opening has to add the item itself.
            ASSERT_EQ(doc.DrawOrder.size(), 1u) << c.version;
            EXPECT_EQ(doc.DrawOrder[0]->VectorTheme, doc.VectorThemes[0]);
        }
        if (c.version == 1) {
            ASSERT_EQ(doc.AnalysisAreas[0]->Runs.size(), 1u);
            const CRun& run = *doc.AnalysisAreas[0]->Runs[0];
            // The record's run line has 0.5 and 10.0 where these two values belong. Opening does
            // not keep them but gives 35.0 and 50.0.
            EXPECT_EQ(run.inputs.projectValue1, 35.0); // 0.5 is out of range
            EXPECT_EQ(run.inputs.foliarMoisture, 50.0);
            EXPECT_FALSE(run.outputs.spreadVectors); // 17 values
            EXPECT_TRUE(run.outputs.useMemoryOutputs);
            EXPECT_EQ(run.outputs.crownFireMethod, 0);
        }
        if (c.version >= 17) {
            const CTheme* grid = doc.GridThemes.back();
            EXPECT_EQ(grid->Name, "Ascii grid");
            // Version 17 stores nothing after the grid's name and version 18 stores a number, yet
            // the layer type is 10 for both.
            EXPECT_EQ(grid->LayerType, 10);
        }
        // The old areas carry no legends for these grids, so opening must provide one for each
        // grid, landscape bands included.
        EXPECT_EQ(doc.AnalysisAreas[0]->ThemeLegends.size(), doc.GridThemes.size());
    }
}

// A run line without the use-custom-fuels value (an older file) is from a build that used the
// custom fuels file whenever one was named: the run keeps using it. A value given is kept.
TEST_F(ProjectFile, AnOlderRunWithoutTheCustomFuelsValueKeepsUsingItsFile) {
    const std::string layout = "1.200000 1 0 0 800 600 150 0 0 0 0 0 0 0 0 0 0\n";
    const std::string area =
        "Entire Landscape (Default)\n1300.000000 9000.000000 1000.000000 8760.000000\n0\n";
    const std::string shp = folder.File("roads.shp");
    {
        CVectorTheme roads;
        ASSERT_EQ(roads.CreateFromPaths("roads", 1300, 1000, 8760, 9000, {{{1010, 8990}, {1200, 8800}}}), 1);
        ASSERT_EQ(roads.SaveShapefile(shp, ""), 1);
    }
    const std::string fmd = folder.File("custom.fmd");
    // The fuels text becomes the third line of the run record. The tail is added to the end of the
    // run line: nothing, or a space and the value.
    struct Case {
        std::string fuels, basicTail;
        bool used;
    };
    const Case cases[] = {
        {fmd, "", true},    // the value missing: the file was in use
        {"", "", false},    // missing, with no file to use
        {fmd, " 0", false}, // unticked by its user
        {fmd, " 1", true},
    };
    // The number of runs comes first, as the file needs it before the records; taking it from the
    // table keeps the two in step when cases are added.
    std::string runs = std::to_string(std::size(cases)) + "\n";
    int n = 0;
    for (const Case& c : cases)
        runs += "Run " + std::to_string(n++) + "\n\n" + c.fuels + "\n\n\n\n\n0 1 90 10 35.0 5.0 0.2 100.0" +
                c.basicTail + "\n0 0 0 0 0 0 1 0 0 0 0 0 0 0 0 1 4\n0\n";
    const std::string path = folder.File("v1.qnl");
    // All cases are runs of one version 1 file, so this also shows that the choice made for one
    // run does not carry over to the next.
    WriteFile(path, "Quenlor2 Project File Version 1\n" + landscape + "\n" + layout + "0\n1\n" + shp +
                        "\nRoads\n1 255 0 2 0 0 3 0 0 1\n0\n1\nV 0\n1\n" + area + runs);
    WriteEmptyZip(ProjectZipPath(path));
    CQNL4Doc doc;
    ASSERT_TRUE(LoadProject(doc, path, nullptr));
    ASSERT_EQ(doc.AnalysisAreas.size(), 1u);
    ASSERT_EQ(doc.AnalysisAreas[0]->Runs.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const CRun& run = *doc.AnalysisAreas[0]->Runs[i];
        // The file's name is kept even where it is not used, so a user can turn it on again
        // without looking for it.
        EXPECT_EQ(run.inputs.customFuelsFile, cases[i].fuels) << i;
        EXPECT_EQ(run.inputs.useCustomFuels, cases[i].used) << i;
        // Gives the path only while the file is in use and an empty text otherwise.
        EXPECT_EQ(run.CustomFuelsInUse(), cases[i].used ? fmd : std::string()) << i;
    }
}

// Fire-growth perimeters keep their times; files of version 15 and older did not keep the growth
// report, so it is made again from the perimeters.
TEST_F(ProjectFile, FireGrowthPerimetersAndTheReportOfOlderFiles) {
    CQNL4Doc doc;
    Load(doc);
    // Load cannot stop this test when it fails, so the area is checked before front() is called.
    ASSERT_FALSE(doc.AnalysisAreas.empty());
    CQuenlor2WorkArea* area = doc.AnalysisAreas.front();
    auto* run = new CRun;
    run->document = &doc;
    run->analysisArea = area;
    run->name = "Growth run";
    run->isVantrelRun = true;
    run->vantrel.timeStep = 60;
    auto perimeters = std::make_unique<CVectorTheme>();
    perimeters->Name = "Vantrel Perimeters";
    perimeters->PerimeterFlag = 1;
    // Type 5 is the polygon type of the shapefile format, and each shape below has the same type.
    perimeters->ShapeType = 5;
    for (const auto& [elapsed, side, hhmm] : {std::tuple{0.0, 90.0, 1000}, std::tuple{60.0, 180.0, 1100}}) {
        auto shape = std::make_unique<VectorShape>();
        shape->Type = 5;
        shape->PartStarts = {0};
        // The fifth point repeats the first to close the square, which is why five heights are
        // assigned.
        shape->X = {1030, 1030 + side, 1030 + side, 1030, 1030};
        shape->Y = {8770, 8770, 8770 + side, 8770 + side, 8770};
        shape->Z.assign(5, 0.0);
        shape->ComputeBounds();
        // The shape and its time, fire type, month, day and hour go into separate lists that share
        // one index, so each pass must add one entry to each of them.
        perimeters->Shapes.push_back(std::move(shape));
        perimeters->ElapsedMinutes.push_back(elapsed);
        perimeters->FireType.push_back(1);
        perimeters->Month.push_back(7);
        perimeters->Day.push_back(15);
        perimeters->Hour.push_back(hhmm);
    }
    // Comes after the loop, as the areas are worked out from the finished shapes.
    perimeters->ComputePerimeterAcres();
    // The unique_ptr gives up the theme and the run's holder takes it over, so it has one owner
    // throughout.
    run->vantrelPerimeters = Owned<CVectorTheme>(perimeters.release());
    // The name must be exactly this one, because the check below finds the report by it. The text
    // is plainly not a real report, so a rebuilt one cannot be mistaken for it.
    auto stored = std::make_unique<platform::MemFile>("Fire Growth Report");
    stored->Write("stored report");
    run->runLogs.push_back(std::move(stored));
    area->Runs.push_back(run);
    ASSERT_TRUE(SaveProject(doc, project, nullptr));

    // The same project as versions 16 and 15 wrote it: no fire-effects line at the end of the run
    // record (the relief and view lines follow it); version 15 reads four values of the
    // perimeter style line.
    const std::string text = ReadFile(project);
    ASSERT_EQ(text.rfind("Quenlor6 Project File Version 19\n", 0), 0u);
    std::vector<std::string> lines;
    // Cuts the text into lines without their line feeds. The saved text ends with a line feed, so
    // no last line is lost.
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    ASSERT_GE(lines.size(), 3u);
    // Confirms that the third line from the end is the one to remove. If later versions add a line
    // near the end, this stops the test before it builds a wrong fixture.
    ASSERT_EQ(lines[lines.size() - 3], "0");
    lines.erase(lines.end() - 3);
    struct Case {
        int version;
        bool rebuilt;
    };
    // Version 19 opens the saved pair itself. The two older versions get a copy with a new header
    // and without the removed line, and only 15 expects a rebuilt report.
    for (const Case c : {Case{19, false}, Case{16, false}, Case{15, true}}) {
        std::string path = project;
        if (c.version != 19) {
            path = folder.File("v" + std::to_string(c.version) + ".qnl");
            std::string old = "Quenlor6 Project File Version " + std::to_string(c.version) + "\n";
            // Starts at 1 because the header line was just written with the older version number.
            for (size_t i = 1; i < lines.size(); ++i)
                old += lines[i] + "\n";
            WriteFile(path, old);
            fs::copy_file(ProjectZipPath(project), ProjectZipPath(path),
                          fs::copy_options::overwrite_existing);
            // Older files were saved before the data zip kept its project's identity.
            platform::ZipArchive zip;
            ASSERT_TRUE(zip.Open(ProjectZipPath(path), platform::ZipArchive::Mode::Modify));
            // The identity is kept in the zip's comment. The copied zip still has that of the
            // original project, whose text differs from the one written here, so it is cleared.
            ASSERT_TRUE(zip.SetComment(""));
            ASSERT_TRUE(zip.Close());
        }
        CQNL4Doc back;
        ASSERT_TRUE(LoadProject(back, path, nullptr)) << c.version;
        ASSERT_EQ(back.AnalysisAreas.size(), 1u);
        ASSERT_EQ(back.AnalysisAreas[0]->Runs.size(), 1u) << c.version;
        const CRun& r = *back.AnalysisAreas[0]->Runs[0];
        EXPECT_TRUE(r.isVantrelRun) << c.version;
        ASSERT_NE(r.vantrelPerimeters.get(), nullptr) << c.version;
        EXPECT_EQ(r.vantrelPerimeters->ElapsedMinutes, (std::vector<double>{0, 60})) << c.version;
        EXPECT_EQ(r.vantrelPerimeters->Hour, (std::vector<int32_t>{1000, 1100})) << c.version;
        std::vector<std::string> reports;
        for (const auto& log : r.runLogs)
            if (log->GetFilePath() == "Fire Growth Report")
                reports.emplace_back(log->GetText());
        // There must be exactly one: the rebuilt report takes the place of the stored one instead
        // of being added beside it.
        ASSERT_EQ(reports.size(), 1u) << c.version;
        if (!c.rebuilt) {
            EXPECT_EQ(reports[0], "stored report") << c.version;
            continue;
        }
        // 90 m and 180 m squares: 2.00 and 8.01 acres, the second row growing by 6.00.
        EXPECT_EQ(reports[0].rfind("Run: Growth run\r\nVantrel Fire Growth\r\n", 0), 0u) << reports[0];
        // An acre is about 4046.86 square metres, so 90 * 90 = 8100 gives 2.00 and 180 * 180 =
        // 32400 gives 8.01. The elapsed minutes 0 and 60 appear as 00 00:00 and 00 01:00, and the
        // hour 1000 as 10:00.
        EXPECT_NE(reports[0].find(" 00 00:00 \t\t07/15 10:00 \t        1 \t        0 \t     2.00 "),
                  std::string::npos)
            << reports[0];
        EXPECT_NE(reports[0].find(" 00 01:00 \t\t07/15 11:00 \t        1 \t        0 \t     8.01 "),
                  std::string::npos)
            << reports[0];
    }
}

// The project has two runs with old wind and weather files. It is opened three times, with the
// answer no, with yes while the files are missing, and with yes and a converter that reports
// success.
TEST_F(ProjectFile, LegacyWeatherIsAskedOnceAndKeepsFilesWhenConversionFails) {
    CQNL4Doc doc;
    Load(doc);
    for (const char* name : {"One", "Two"}) {
        auto* run = new CRun;
        run->document = &doc;
        run->name = name;
        run->inputs.windFile = folder.File(std::string(name) + ".wnd");
        run->inputs.weatherFile = folder.File(std::string(name) + ".wtr");
        doc.AnalysisAreas[0]->Runs.push_back(run);
    }
    ASSERT_TRUE(SaveProject(doc, project, nullptr));

    ui->Clear();
    // Queued before the load, which asks its question while it runs.
    ui->messageAnswers = {platform::MsgResult::No};
    CQNL4Doc no;
    ASSERT_TRUE(LoadProject(no, project, nullptr));
    // One question covers both runs.
    EXPECT_EQ(ui->Messages().size(), 1u);
    for (const CRun* run : no.AnalysisAreas[0]->Runs) {
        // Answering no drops the old file names and switches the runs to the weather stream.
        EXPECT_TRUE(run->inputs.useWeatherStream);
        EXPECT_TRUE(run->inputs.windFile.empty());
        EXPECT_TRUE(run->inputs.weatherFile.empty());
    }
    // Set although nothing was converted, since the old names were dropped from the runs.
    EXPECT_TRUE(no.LegacyWeatherConverted);

    // Yes without a converter: each run says so and keeps its files.
    ui->Clear();
    ui->messageAnswers = {platform::MsgResult::Yes};
    CQNL4Doc yes;
    ASSERT_TRUE(LoadProject(yes, project, nullptr));
    // The question and then one error for each of the two runs. The project itself still opens.
    ASSERT_EQ(ui->Messages().size(), 3u);
    // The file that could not be read is named with the system's reason.
    EXPECT_EQ(ui->Messages()[1], "Error creating WXS file " + folder.File("One.wxs") + "\nfrom " +
                                     folder.File("One.wtr") + "\nand\n" + folder.File("One.wnd") + "\n\n" +
                                     folder.File("One.wtr") + ": No such file or directory");
    // After a failed conversion the old names stay in the run and the stream stays off, so the
    // conversion can be tried again at a later opening.
    EXPECT_EQ(yes.AnalysisAreas[0]->Runs[0]->inputs.weatherFile, folder.File("One.wtr"));
    EXPECT_FALSE(yes.AnalysisAreas[0]->Runs[0]->inputs.useWeatherStream);

    // With a converter.
    ProjectFileHooks::ConvertWtrWndToWxs = [](const std::string&, const std::string&, const std::string&,
                                              CRun&) { return true; };
    ui->Clear();
    ui->messageAnswers = {platform::MsgResult::Yes};
    CQNL4Doc converted;
    ASSERT_TRUE(LoadProject(converted, project, nullptr));
    // The hook is shared by the whole process, so it is taken out again before other tests open
    // projects.
    ProjectFileHooks::ConvertWtrWndToWxs = nullptr;
    // The stream file is named after the run's old files, with Two.wtr and Two.wnd giving Two.wxs.
    EXPECT_EQ(converted.AnalysisAreas[0]->Runs[1]->inputs.weatherStreamFile, folder.File("Two.wxs"));
    EXPECT_TRUE(converted.AnalysisAreas[0]->Runs[1]->inputs.useWeatherStream);
}

TEST(ProjectArchiveLines, NamesWithLineBreaksAndMemberLines) {
    ProjectArchive ar = ProjectArchive::ForStoring("x.qnl");
    ar.WriteString("a\r\nb");
    ar.WriteString("");
    // Each character of a line break becomes one space, so "\r\n" gives two. The file is read line
    // by line, and a break inside a name would shift everything after it. An empty text still
    // takes up a line for the same reason.
    EXPECT_EQ(ar.Text(), "a  b\n\n");
    ProjectArchive in = ProjectArchive::ForLoading("x.qnl", "one\r\ntwo\nthree");
    EXPECT_EQ(in.ReadLine(), "one");
    EXPECT_EQ(in.ReadLine(), "two");
    EXPECT_FALSE(in.AtEnd());
    // A last line without a line end is still returned, and only then does the archive report its
    // end.
    EXPECT_EQ(in.ReadLine(), "three");
    EXPECT_TRUE(in.AtEnd());
    std::string line = "kept";
    EXPECT_FALSE(in.ReadString(line));
    // A read past the end clears the caller's text as well as returning false, so an earlier value
    // is not taken for a line of the file.
    EXPECT_EQ(line, "");
    for (const char* yes : {"0.tmp", "12.tmp"})
        EXPECT_TRUE(IsGridMemberLine(yes)) << yes;
    // Only digits followed by a lower-case ".tmp" count. No digits, a folder in front, or anything
    // after the ending makes the line something other than a member.
    for (const char* no : {".tmp", "a.tmp", "../1.tmp", "1.tmpx", "/x/1.tmp", "1.TIF"})
        EXPECT_FALSE(IsGridMemberLine(no)) << no;
    EXPECT_EQ(ProjectZipPath("/a.b/c.qnl"), "/a.b/c.qzp");
    // The dot in the folder name is not an extension, so ".qzp" is added to the file name and the
    // folder stays as it is.
    EXPECT_EQ(ProjectZipPath("/a.b/c"), "/a.b/c.qzp");
}

// The theme shown when the project was saved is shown again (a landscape band, a run output of
// the active area), and its relief shading comes back.
TEST_F(ProjectFile, TheSavedVisibleThemeAndReliefComeBack) {
    CQNL4Doc doc;
    Load(doc);
    doc.CreateAnalysisArea(8970, 1210, 8790, 1030, "Second");
    auto* run = new CRun;
    run->document = &doc;
    run->analysisArea = doc.ActiveArea;
    for (int i = 0; i < 2; ++i) {
        // The outputs get the layer types 12 and 13, so the expected type alone tells them apart.
        run->themes.push_back(MakeGridTheme("output " + std::to_string(i), 12 + i, float(i)));
        run->legends.push_back(MakeLegend(run->themes.back(), 1));
    }
    doc.ActiveArea->Runs.push_back(run);
    doc.ReliefShading = 1;
    doc.ReliefAzimuth = 200;
    doc.ReliefIntensity = 0.75f;
    // A landscape band is found again by its layer type, while a run output is checked by its
    // position among the run's themes.
    struct Case {
        const char* name;
        CTheme* shown;
        int expectedType;     // layer type of the theme shown after reopening
        int expectedRunTheme; // its position in the run's themes, -1 for a landscape band
    } cases[] = {
        {"slope", doc.GetThemeByType(1), 1, -1},
        {"second run output", run->themes[1], 13, 1},
        {"fuel models", doc.GetThemeByType(3), 3, -1},
    };
    // The same document is saved over the same project each time, so every case replaces the view
    // stored by the one before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.shown, nullptr);
        doc.SetVisibleTheme(c.shown);
        ASSERT_TRUE(SaveProject(doc, project, nullptr));
        CQNL4Doc back;
        ASSERT_TRUE(LoadProject(back, project, nullptr));
        ASSERT_NE(back.VisibleTheme, nullptr);
        EXPECT_EQ(back.VisibleTheme->LayerType, c.expectedType);
        // Compared by address with the reopened run's own grid; at() throws if the run or the grid
        // is missing instead of reading past the end.
        if (c.expectedRunTheme >= 0)
            EXPECT_EQ(back.VisibleTheme, back.ActiveArea->Runs.at(0)->themes.at(c.expectedRunTheme));
        else
            EXPECT_EQ(back.VisibleTheme, back.GetThemeByType(c.expectedType));
        EXPECT_EQ(back.ReliefShading, 1);
        EXPECT_EQ(back.ReliefAzimuth, 200);
        EXPECT_FLOAT_EQ(back.ReliefIntensity, 0.75f);
    }

    // A run output of an area that is not the active one is not shown in the active area.
    doc.SetVisibleTheme(run->themes[0]);
    // Changed after the theme was chosen, so the saved view names a run output while the first
    // area, which has no runs, is active.
    doc.ActiveArea = doc.AnalysisAreas.front();
    ASSERT_TRUE(SaveProject(doc, project, nullptr));
    CQNL4Doc back;
    ASSERT_TRUE(LoadProject(back, project, nullptr));
    EXPECT_EQ(back.ActiveArea, back.AnalysisAreas.front());
    // With no such output in the active area, opening falls back to the landscape band of type 3.
    EXPECT_EQ(back.VisibleTheme, back.GetThemeByType(3));
}
