// The whole way from the program for a fire-effects run: a GeoTIFF copy of the sample landscape
// with an "FCCS" band of the engine's default fuelbeds opens, New SpatialZelom Run opens its sheet
// with that band chosen, Total CO2 and the Duff Depth percent reduced are ticked, Launch runs the
// real engine to "Ok", and the map shows both themes.

#include "Quenlor6/app/ui/ChildFrame.h"
#include "Quenlor6/app/ui/MainFrame.h"
#include "Quenlor6/app/ui/QNL4App.h"
#include "Quenlor6/commands/DocCommands.h"
#include "Quenlor6/commands/RunImport.h"
#include "Quenlor6/commands/ui/CommandIds.h"
#include "Quenlor6/document/DocTypes.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/landscape/LandscapeWriters.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/runs/ui/UPDialog.h"
#include "Quenlor6/runsetup/RunSheetRules.h"
#include "Quenlor6/runsetup/ui/ZelomPages.h"
#include "Quenlor6/runsetup/ui/ZelomRunSheet.h"
#include "Quenlor6/themes/Theme.h"
#include "platform/core/Ui.h"
#include "tests/Quenlor6/runsetup/ui/SheetProgramSupport.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/UserInput.h"
#include "tools/make-sample-landscape/SampleLandscape.h"

#include <gtest/gtest.h>

#include <gdal_priv.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/init.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/timer.h>

namespace fs = std::filesystem;

namespace {

using wxtest::Pump;
using wxtest::Send;

// The fuelbed numbers of the engine's default table, in file order.
std::vector<int> DefaultFuelbeds() {
    // The path is a string macro set by the build. If the file does not open, no line is read and
    // the list comes back empty, which the caller reports as an error.
    std::ifstream in(ZELOM_DEFAULT_FUELBEDS);
    std::vector<int> numbers;
    std::string line;
    while (std::getline(in, line)) {
        // Blank lines, lines starting with '#' and the heading that starts with "fuelbed" hold no
        // number. Left in, they would be stored as 0, as atoi gives for text.
        if (line.empty() || line[0] == '#' || line.rfind("fuelbed", 0) == 0)
            continue;
        // atoi stops at the first character that is no digit, so only the number at the start of
        // the line is taken and the other columns are ignored.
        numbers.push_back(std::atoi(line.c_str()));
    }
    return numbers;
}

// The sample landscape as a GeoTIFF with one more band, "FCCS": each cell's fuel model as the
// default table's fuelbed of that model (9000 + model), else the table's first fuelbed.
std::string WriteFccsLandscape(const std::string& folder, std::string& error) {
    // GDAL opens and creates files only through registered drivers, so this comes before the first
    // GDALOpen; calling it again does no harm.
    GDALAllRegister();
    const std::vector<int> fuelbeds = DefaultFuelbeds();
    if (fuelbeds.empty()) {
        error = "no default fuelbeds in " ZELOM_DEFAULT_FUELBEDS;
        return {};
    }
    // The set answers whether a number is in the table, while the vector keeps file order for the
    // fallback to the first fuelbed.
    const std::set<int> known(fuelbeds.begin(), fuelbeds.end());
    GDALDataset* lcp = static_cast<GDALDataset*>(GDALOpen((folder + "/sample.lcp").c_str(), GA_ReadOnly));
    if (!lcp) {
        error = "sample.lcp does not open";
        return {};
    }
    const std::string plain = folder + "/plain.tif";
    // The converter makes a plain GeoTIFF first, returns 0 on success and puts its reason in
    // `error`. That file is only a source to copy from and is removed at the end.
    const int converted = ConvertLcpToGeoTiff(lcp, plain, "", &error);
    // Closed before the result is looked at, so a failed conversion does not leave the dataset
    // open.
    GDALClose(lcp);
    if (converted != 0)
        return {};
    GDALDataset* source = static_cast<GDALDataset*>(GDALOpen(plain.c_str(), GA_ReadOnly));
    const int width = source->GetRasterXSize(), height = source->GetRasterYSize();
    const int bands = source->GetRasterCount();
    const std::string path = folder + "/sample-fccs.tif";
    // A GeoTIFF's band count is fixed when it is created, so the place for the extra band is asked
    // for here and the old bands are copied in.
    GDALDataset* out = GetGDALDriverManager()->GetDriverByName("GTiff")->Create(
        path.c_str(), width, height, bands + 1, GDT_Int32, nullptr);
    // The six coefficients tie pixels to map coordinates. Together with the projection they put
    // the copy at the same place on the map as the sample.
    double transform[6];
    source->GetGeoTransform(transform);
    out->SetGeoTransform(transform);
    out->SetProjection(source->GetProjectionRef());
    out->SetMetadata(source->GetMetadata());
    // One buffer serves each band in turn. The cast comes before the product so that the
    // multiplication is done in size_t and not in int.
    std::vector<int32_t> cells(static_cast<size_t>(width) * height), fuel;
    bool ok = true;
    // GDAL counts bands from 1, so the loop includes `bands` itself.
    for (int b = 1; b <= bands; ++b) {
        GDALRasterBand* from = source->GetRasterBand(b);
        GDALRasterBand* to = out->GetRasterBand(b);
        // Once a read or write has failed, `ok` stays false and no further cells are transferred;
        // the failure is reported after both files are closed.
        ok = ok && from->RasterIO(GF_Read, 0, 0, width, height, cells.data(), width, height, GDT_Int32, 0,
                                  0) == CE_None;
        ok = ok && to->RasterIO(GF_Write, 0, 0, width, height, cells.data(), width, height, GDT_Int32, 0,
                                0) == CE_None;
        to->SetDescription(from->GetDescription());
        to->SetMetadata(from->GetMetadata());
        // The value returned by GetNoDataValue means something only when the flag is set, so a
        // band without a no-data value does not gain one.
        int hasNoData = 0;
        const double noData = from->GetNoDataValue(&hasNoData);
        if (hasNoData)
            to->SetNoDataValue(noData);
        // Band 4 holds the fuel models. They are copied aside because the next band read
        // overwrites the buffer.
        if (b == 4)
            fuel = cells;
    }
    // Fuel model 5 becomes 9005 if the table lists that number, otherwise the table's first
    // fuelbed. The loop covers every cell, so nothing of the last band copied stays in the buffer.
    for (size_t i = 0; i < fuel.size(); ++i)
        cells[i] = known.count(9000 + fuel[i]) ? 9000 + fuel[i] : fuelbeds.front();
    GDALRasterBand* fccs = out->GetRasterBand(bands + 1);
    ok = ok && fccs->RasterIO(GF_Write, 0, 0, width, height, cells.data(), width, height, GDT_Int32, 0, 0) ==
                   CE_None;
    fccs->SetDescription("FCCS");
    // Closing writes out what GDAL still holds in memory, so the file is complete only from here.
    // The source is closed as well before its file is removed.
    GDALClose(out);
    GDALClose(source);
    fs::remove(plain);
    if (!ok)
        error = "the FCCS landscape was not written";
    return ok ? path : std::string();
}

// The fire-effects run ends within minutes.
class ProgressWatcher : public sheettest::ProgressWatcher {
public:
    // After five minutes the watcher presses Cancel and leaves sawOk false, so a run that hangs
    // ends as a failed check and not as a test that never returns.
    ProgressWatcher() : sheettest::ProgressWatcher(std::chrono::minutes(5)) {}
};

// Both tests share one program, started on the GeoTIFF made above, so the second finds the first
// one's run already in the document.
class ZelomProgramTest : public wxtest::ProgramTest {
protected:
    static void SetUpTestSuite() {
        // StartOn gets the folder to fill and a callback that returns the landscape to open; an
        // empty path together with `error` tells it that the samples could not be made.
        ASSERT_NO_FATAL_FAILURE(StartOn("quenlor6-zelom", [](const std::string& folder, std::string& error) {
            fs::create_directories(folder + "/samples");
            if (!sample::WriteSamples(folder + "/samples", 3, error))
                return std::string();
            return WriteFccsLandscape(folder + "/samples", error);
        }));
        Pump();
    }

    static void TearDownTestSuite() {
        // The handler is removed before the program stops, so none that refers to a finished
        // test's locals is left behind.
        SetZelomRunSheetShownHandler(nullptr);
        Stop();
    }
};

} // namespace

// The script runs inside the first sheet, from reading its opening state through two ticks to the
// launch, and fills locals that are checked once the sheet has closed. The same run is then opened
// in a second sheet to see what was remembered, and at last its themes are shown on the map.
TEST_F(ZelomProgramTest, NewRunTakesTheFccsBandLaunchesAndShowsBothThemes) {
    CQNL4Doc* doc = app->GetActiveDocument();
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->IsLandscapeLoaded());
    CChildFrame* child = app->GetMainFrame()->GetActiveChildFrame();
    ASSERT_NE(child, nullptr);

    ProgressWatcher watcher;
    std::string caption, fuelbedShown, bandShown, statusBefore, statusAfter;
    std::vector<std::string> tabs, afterTicks, rowLabels;
    // `launchBefore` starts true and `launchEnabled` false, the opposite of what is expected, so a
    // script that never ran cannot pass.
    bool launchEnabled = false, launchBefore = true;
    SetZelomRunSheetShownHandler([&](CZELOMRunSheet& sheet) {
        sheet.CallAfter([&] {
            caption = sheet.GetTitle().utf8_string();
            for (size_t i = 0; i < sheet.notebook->GetPageCount(); ++i)
                tabs.push_back(sheet.notebook->GetPageText(i).utf8_string());
            CZELOMInputsPage* inputs = sheet.inputsPage;
            fuelbedShown = inputs->fuelbedPath->GetValue().utf8_string();
            bandShown = inputs->bandList->GetStringSelection().utf8_string();
            // Two panes are joined with a bar so that one comparison covers both: inputs first,
            // existing outputs last.
            statusBefore = sheet.statusBar->GetStatusText(0).utf8_string() + "|" +
                           sheet.statusBar->GetStatusText(2).utf8_string();

            // Evaluated afresh at each call, before and after the ticks. The button must be
            // visible, enabled and carry the launch label, as being enabled alone would not show
            // that it offers a launch.
            auto launchOffered = [&] {
                return sheet.launchButton->IsShown() && sheet.launchButton->IsEnabled() &&
                       sheet.launchButton->GetLabel() == "Launch SpatialZelom";
            };
            launchBefore = launchOffered();
            // Total CO2 on the emissions page, the Duff Depth percent reduced on the consumption
            // page, each ticked with a click; the status and Launch follow without an Apply.
            ASSERT_TRUE(sheet.SelectPage(ZelomSheetPage::Emissions));
            ASSERT_TRUE(sheet.emissionsPage->IsCreated());
            // The ticks below are clicks at a place on the screen, so the sheet has to be in front
            // and drawn before the first one.
            sheet.Raise();
            Pump(20);
            // Row 0, column 3 is the total for CO2, which the run stores as output 2.
            wxtest::ClickCell(sheet.emissionsPage->emissionsGrid, 0, 3);
            afterTicks.push_back(sheet.statusBar->GetStatusText(1).utf8_string());
            // A wider Total column, to be found again in the next sheet.
            sheet.emissionsPage->emissionsGrid->SetColSize(3, 131);
            ASSERT_TRUE(sheet.SelectPage(ZelomSheetPage::Consumption));
            Pump(20);
            // Row 18, column 4 is the percent reduced for duff depth, stored as output 110. The
            // count in the status goes from 1 to 2, so it covers both pages and not just the open
            // one.
            wxtest::ClickCell(sheet.consumptionPage->consumptionGrid, 18, 4);
            afterTicks.push_back(sheet.statusBar->GetStatusText(1).utf8_string());
            for (int row : {0, 18})
                rowLabels.push_back(
                    sheet.consumptionPage->consumptionGrid->GetRowLabelValue(row).utf8_string());
            ASSERT_TRUE(sheet.SelectPage(ZelomSheetPage::Moisture));
            // Asked on a page without output ticks, which shows that Launch depends on the whole
            // sheet and not on the page in view.
            launchEnabled = launchOffered();
            // The launch blocks until the progress dialog is dismissed, so the watcher's timer has
            // to be started first.
            watcher.Start(200);
            Send(&sheet, wxEVT_BUTTON, RunSheetLaunchId);
            watcher.Stop();
            statusAfter = sheet.statusBar->GetStatusText(0).utf8_string() + "|" +
                          sheet.statusBar->GetStatusText(1).utf8_string() + "|" +
                          sheet.statusBar->GetStatusText(2).utf8_string();
            Send(&sheet, wxEVT_BUTTON, wxID_OK);
        });
    });
    // Counted before the command, so that the check below proves a run was added and the last one
    // is not left from before.
    const size_t runsBefore = doc->ActiveArea->Runs.size();
    Send(child, wxEVT_MENU, WxId(doccmd::NewSpatialZelomRun));
    Pump();
    SetZelomRunSheetShownHandler(nullptr);
    ASSERT_EQ(doc->ActiveArea->Runs.size(), runsBefore + 1) << "New SpatialZelom Run made no run";
    CRun* run = doc->ActiveArea->Runs.back();
    EXPECT_TRUE(run->isSpatialZelomRun);
    EXPECT_EQ(caption, "SpatialZelom Run : " + run->name);
    EXPECT_EQ(tabs, (std::vector<std::string>{"SpatialZelom Inputs", "Moisture Options",
                                              "Emissions and Carbon Outputs", "Fuel Consumption Outputs"}));
    // The landscape's FCCS band was offered and counts at once; nothing to launch before a tick.
    EXPECT_EQ(fuelbedShown, landscape);
    // The list numbers bands from 1, so the extra band after the sample's ten reads 11, while the
    // run stores it counted from 0, as 10.
    EXPECT_EQ(bandShown, "11 - FCCS");
    EXPECT_EQ(statusBefore, "Inputs OK|No existing outputs");
    EXPECT_FALSE(launchBefore);
    EXPECT_EQ(afterTicks, (std::vector<std::string>{"1 outputs selected", "2 outputs selected"}));
    // The row titles are in the first column; the side headings carry no stray mark.
    EXPECT_EQ(rowLabels, (std::vector<std::string>{"", ""}));
    EXPECT_EQ(run->zelom.fuelbedFile, landscape);
    EXPECT_EQ(run->zelom.fuelbedBand, 10);
    EXPECT_EQ(run->zelom.selectedOutputs, (std::vector<int>{2, 110}));
    EXPECT_TRUE(launchEnabled);
    EXPECT_TRUE(watcher.sawOk) << "last progress text: " << watcher.lastStatus
                               << "; messages: " << (ui.Messages().empty() ? "" : ui.Messages().back());
    EXPECT_EQ(statusAfter, "Inputs OK|2 outputs selected|Existing outputs up to date");
    // The run no longer holds an engine object once the launch has ended; what remains are the
    // themes and the log.
    EXPECT_EQ(run->GetSpatialZelom(), nullptr);
    // Fatal, because both themes are taken by index next. Their order is that of the selected
    // outputs, 2 and then 110.
    ASSERT_EQ(run->themes.size(), 2u);
    CTheme* co2 = run->themes[0];
    CTheme* duff = run->themes[1];
    EXPECT_EQ(co2->Name, "Total CO2");
    EXPECT_EQ(co2->LayerType, 45);
    EXPECT_EQ(duff->Name, "Percent Reduced Duff Depth");
    EXPECT_EQ(duff->LayerType, 47);
    ASSERT_FALSE(run->runLogs.empty());
    EXPECT_EQ(run->runLogs.back()->GetFilePath(), "Run Log");

    // The grids' layouts carry over to the next sheet, whichever run it edits.
    const ZelomGridLayout& remembered = RememberedGridLayout(ZelomGridKind::Emissions);
    ASSERT_TRUE(remembered.saved);
    ASSERT_EQ(remembered.widths.size(), 5u);
    // The first width belongs to the row labels, so grid column 3, widened to 131, is at index 4.
    EXPECT_EQ(remembered.widths[4], 131);
    int widthAgain = 0;
    std::vector<int> ticksAgain;
    SetZelomRunSheetShownHandler([&](CZELOMRunSheet& sheet) {
        sheet.CallAfter([&] {
            ASSERT_TRUE(sheet.SelectPage(ZelomSheetPage::Emissions));
            widthAgain = sheet.emissionsPage->emissionsGrid->GetColSize(3);
            // Only output 2 is expected here, since 110 is ticked on the consumption page and this
            // reads the emissions rules alone.
            ticksAgain = sheet.emissionsPage->rules.emissions.TickedCodes();
            Send(&sheet, wxEVT_BUTTON, wxID_CANCEL);
        });
    });
    // The call returns after the script has cancelled the sheet. Cancel is reported as 2, not as
    // the toolkit's wxID_CANCEL.
    EXPECT_EQ(ShowZelomRunSheetModal(*run), 2);
    SetZelomRunSheetShownHandler(nullptr);
    EXPECT_EQ(widthAgain, 131);
    EXPECT_EQ(ticksAgain, std::vector<int>{2});

    // The user shows each theme on the map.
    const char* build = std::getenv("QUENLOR_BUILD_DIR");
    // An empty folder name stands for no pictures; the themes are still shown and checked without
    // a build folder.
    const std::string pictures = build ? std::string(build) + "/tests/pictures" : std::string();
    if (!pictures.empty())
        fs::create_directories(pictures);
    for (CTheme* theme : {co2, duff}) {
        doc->SetVisibleTheme(theme);
        // Choosing the theme alone does not tell the views, so they are notified and given time to
        // redraw before the legend is checked and the picture taken.
        doc->UpdateAllViews(HintListsChanged);
        Pump(60);
        EXPECT_EQ(doc->GetVisibleTheme(), theme);
        EXPECT_NE(doc->GetVisibleThemeLegend(), nullptr);
        if (!pictures.empty())
            std::system(("import -window root " + pictures + "/zelom-" +
                         (theme == co2 ? std::string("total-co2") : std::string("duff-depth-reduced")) +
                         ".png")
                            .c_str());
    }
}

// A fire-effects run log with moistures finer than the page's two decimals: the sheet Import Run opens
// shows each with every digit, and OK keeps them so for the launch.
TEST_F(ZelomProgramTest, ImportedMoisturesAreShownAndKeptWithEveryDigit) {
    CQNL4Doc* doc = app->GetActiveDocument();
    ASSERT_NE(doc, nullptr);
    const std::string log = root + "/effects-log.txt";
    // The three moistures have three, seven and one decimals, so they cover more digits than the
    // page's two as well as fewer. The file is closed at the end of the statement, before the
    // import reads it.
    std::ofstream(log) << "#Run Log for SpatialZelom run: z\nFCCS_Layer_File: " << landscape
                       << "\nFCCS_Layer_Number: 11\nZELOM_10_Hour_FM: 8.125\nZELOM_1000_Hour_FM: 15.1234567\n"
                          "ZELOM_Duff_FM: 40.3\n";
    std::vector<std::string> shown;
    SetZelomRunSheetShownHandler([&](CZELOMRunSheet& sheet) {
        sheet.CallAfter([&] {
            for (const wxTextCtrl* edit : sheet.inputsPage->moistures)
                shown.push_back(edit->GetValue().utf8_string());
            Send(&sheet, wxEVT_BUTTON, wxID_OK);
            // If OK is refused the sheet stays modal and the import would not return, so the sheet
            // is then ended with Cancel and the checks below can still run.
            if (sheet.IsModal())
                sheet.EndModal(wxID_CANCEL);
        });
    });
    // The import opens the sheet itself and returns after it has closed, so `shown` is filled and
    // the run holds what OK stored.
    CRun* run = ImportRunFromFile(*doc, log);
    Pump();
    SetZelomRunSheetShownHandler(nullptr);
    ASSERT_NE(run, nullptr);
    ASSERT_TRUE(run->isSpatialZelomRun);
    // Two decimals are the least shown, not the most: 40.3 is padded to "40.30", while 8.125 and
    // 15.1234567 keep all their digits.
    EXPECT_EQ(shown, (std::vector<std::string>{"8.125", "15.1234567", "40.30"}));
    EXPECT_EQ(run->zelom.tenHourMoisture, 8.125);
    // Compared exactly, without a tolerance: the full text reads back to the same double as this
    // literal, whereas a value rounded to 15.12 on the page would fail.
    EXPECT_EQ(run->zelom.thousandHourMoisture, 15.1234567);
    EXPECT_EQ(run->zelom.duffMoisture, 40.3);
}
