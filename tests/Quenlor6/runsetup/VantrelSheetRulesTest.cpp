// The fire-growth sheet's rules without a display: the status panes, the ready test, the OK and
// Apply store orders, Cancel, the launch sequence, and the Weather Inputs and Outputs pages.

#include "Quenlor6/runsetup/VantrelFbInputsPageRules.h"
#include "Quenlor6/runsetup/VantrelOutputsPageRules.h"
#include "Quenlor6/runsetup/VantrelRunSheetRules.h"
#include "RunSetupTestSupport.h"

#include "../runs/StandaloneLink.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/runs/RunDocumentLink.h"
#include "Quenlor6/runsetup/RunSetupHooks.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/VectorTheme.h"

#include "Quenlor6/weather/AtmWinds.h"

#include <gtest/gtest.h>

using platform::OleDateTime;

namespace {

// A stream or model-settings page as the sheet sees it.
class FakePage : public VantrelStoredPageRules {
public:
    std::string streamFile;
    OleDateTime start;
    bool ready = true;
    bool checkPasses = true;
    int stores = 0;
    std::string GetWeatherStreamFile() const override { return streamFile; }
    OleDateTime GetConditioningStart() const override { return start; }
    bool IsPageReady() override { return ready; }
    bool CheckBeforeStore() override {
        if (!checkPasses)
            platform::GetUi().Message("page check failed");
        return checkPasses;
    }
    void StoreToRun() override {
        ++stores;
        VantrelStoredPageRules::StoreToRun();
    }
    void Edit() { MarkChanged(); }
};

class FakeLaunch : public VantrelLaunchSteps {
public:
    std::vector<std::string> calls;
    void BeginLaunch(CRun&) override { calls.push_back("BeginLaunch"); }
    void RunLaunch(CRun& run) override {
        calls.push_back("RunLaunch");
        run.themes.push_back(new CTheme);
    }
    void EndLaunch(CRun&) override { calls.push_back("EndLaunch"); }
};

class FakeDialogs : public InputsPageDialogs {
public:
    std::optional<FuelMoistureColumns> moistures = FuelMoistureColumns{6, 7, 8, 60, 90, 16};
    bool zephyrionOk = true;
    std::optional<FuelMoistureColumns> AskDefaultMoistures() override { return moistures; }
    bool ShowZephyrionOptions(CRun&) override { return zephyrionOk; }
};

class VantrelSheetTest : public RunSetupTest {
protected:
    VantrelSheetTest() {
        run.isVantrelRun = true;
        run.analysisArea = &area;
        auto stream = std::make_unique<FakePage>();
        auto model = std::make_unique<FakePage>();
        streamPage = stream.get();
        modelPage = model.get();
        sheet.SetPage(VantrelSheetPage::WeatherStream, std::move(stream));
        sheet.SetPage(VantrelSheetPage::ModelSettings, std::move(model));
        sheet.SetRun(&run);
        inputs = sheet.PageAs<VantrelFbInputsPageRules>(VantrelSheetPage::WeatherInputs);
        outputs = sheet.PageAs<VantrelOutputsPageRules>(VantrelSheetPage::Outputs);
    }
    ~VantrelSheetTest() override {
        for (CTheme* theme : run.themes)
            delete theme;
        run.themes.clear();
        run.analysisArea = nullptr;
    }

    // Builds the Weather Inputs page as the sheet does at start.
    void OpenInputsPage() {
        inputs->AttachWindow(&inputsWindow);
        inputs->SetDialogs(&dialogs);
        inputs->LoadFromRun();
    }
    // Everything the ten tests ask for, with arrival selected.
    void MakeComplete() {
        run.inputs.fuelMoistureFile = Write("m.fms", "0 6 7 8 60 90 16\n");
        streamPage->streamFile = Write("s.wxs", StreamText(Hourly(2024, 6, 5, 0, 0, 48)));
        streamPage->start = OleDateTime(2024, 6, 5, 13, 0, 0);
        run.outputs.crownFireMethod = 0;
        run.vantrel.ignitionFile = PathOf("ign.shp");
        run.vantrel.burnPeriods = {{6, 6, 1000, 1800}};
        run.vantrel.outArrival = 1;
    }

    CQuenlor2WorkArea area;
    VantrelRunSheetRules sheet;
    FakePage* streamPage = nullptr;
    FakePage* modelPage = nullptr;
    VantrelFbInputsPageRules* inputs = nullptr;
    VantrelOutputsPageRules* outputs = nullptr;
    CountingWindow inputsWindow, streamWindow, modelWindow, outputsWindow;
    FakeDialogs dialogs;
};

} // namespace

TEST_F(VantrelSheetTest, PaneZeroNamesTheFirstMissingInputInOrder) {
    const std::string empty = Write("empty.wxs", "RAWS_UNITS: English\nRAWS: 0\n");
    const std::string invalid = Write("bad.wxs", StreamText({{2024, 6, 5, 1400}, {2024, 6, 5, 1300}}));
    struct Step {
        std::function<void()> fix; // makes the previous test pass
        std::string text;
    };
    MakeComplete();
    const std::string fms = run.inputs.fuelMoistureFile;
    const std::string stream = streamPage->streamFile;
    // Start with every input missing, then mend them one by one.
    run.inputs.fuelMoistureFile.clear();
    area.NeedsCustomFuels = true;
    streamPage->streamFile.clear();
    streamPage->start.SetStatus(OleDateTime::Invalid);
    run.outputs.crownFireMethod = -1;
    run.vantrel.ignitionFile.clear();
    run.vantrel.burnPeriods.clear();
    run.inputs.windMode = 5;
    OpenInputsPage();
    const Step steps[] = {
        {[] {}, "Need Fuel Moisture File"},
        {[&] { inputs->fuelMoistureFile = fms; }, "Need FMD File"},
        // A file kept with "Use Custom Fuels" unticked is none for the run.
        {[&] { inputs->customFuelsFile = PathOf("c.fmd"); }, "Need FMD File"},
        {[&] { inputs->useCustomFuels = 1; }, "Need a Weather Stream file"},
        {[&] { streamPage->streamFile = empty; }, "Weather Stream file invalid or empty"},
        {[&] { streamPage->streamFile = invalid; }, "Weather Stream file invalid"},
        {[&] { streamPage->streamFile = stream; }, "Set FM Conditioning Period"},
        {[&] { streamPage->start = OleDateTime(2024, 6, 5, 13, 0, 0); }, "Set Crown Fire Method"},
        {[&] { run.outputs.crownFireMethod = 1; }, "Need Ignition File"},
        {[&] { run.vantrel.ignitionFile = PathOf("ign.shp"); }, "Set Burn Periods"},
        {[&] {
             run.vantrel.burnPeriods = {{6, 6, 1000, 1800}};
         },
         "Need ATM File"},
        // A file without one row of grids would fail only inside the engine.
        {[&] { inputs->atmFile = Write("empty.atm", "WINDS\nENGLISH\n"); }, "ATM File has no wind grids"},
        {[&] { inputs->atmFile = PathOf("missing.atm"); }, "ATM File invalid: " + AtmWinds::GetErrorText(9)},
        {[&] {
             const std::string grid = "NCOLS 2\nNROWS 2\nXLLCORNER -1000\nYLLCORNER -1000\nCELLSIZE 1000\n"
                                      "NODATA_VALUE -9999\n5 5\n5 5\n";
             Write("s.asc", grid);
             Write("d.asc", grid);
             inputs->atmFile = Write("w.atm", "WINDS\nENGLISH\n6 6 1000 s.asc d.asc\n");
         },
         "Inputs OK"},
    };
    for (const Step& step : steps) {
        step.fix();
        sheet.UpdateStatus();
        EXPECT_EQ(sheet.GetStatus()[0], step.text);
    }
}

TEST_F(VantrelSheetTest, StreamPageNeverOpenedNeedsAStreamAndPagesOneAndTwoCount) {
    MakeComplete();
    // The sheet's own stream slot, as before its page is shown: empty name.
    sheet.SetPage(VantrelSheetPage::WeatherStream, std::make_unique<VantrelStoredPageRules>());
    run.inputs.weatherStreamFile = PathOf("s.wxs");
    OpenInputsPage();
    sheet.InitSheet();
    EXPECT_EQ(sheet.GetStatus()[0], "Need a Weather Stream file");
    EXPECT_EQ(sheet.GetStatus()[1], "1 outputs selected");
    EXPECT_EQ(sheet.GetStatus()[2], "No existing outputs");

    // The outputs page once built counts its own boxes: all fourteen.
    outputs->AttachWindow(&outputsWindow);
    outputs->LoadFromRun();
    outputs->SelectAll();
    sheet.UpdateStatus();
    EXPECT_EQ(sheet.GetStatus()[1], "14 outputs selected");
    outputs->RemoveAll();
    sheet.UpdateStatus();
    EXPECT_EQ(sheet.GetStatus()[1], "No outputs selected");

    // Pane 2: existing outputs are out of date as soon as a page changes, before any Apply.
    run.themes.push_back(new CTheme);
    sheet.InitSheet();
    EXPECT_EQ(sheet.GetStatus()[2], "Existing outputs up to date");
    outputs->SelectAll();
    EXPECT_EQ(sheet.GetStatus()[2], "Existing outputs out of date");
    sheet.OnApply();
    EXPECT_EQ(sheet.GetStatus()[2], "Existing outputs out of date");
}

TEST_F(VantrelSheetTest, ReadyTestUsesTheRunForPagesNeverShown) {
    MakeComplete();
    // The Weather Inputs page must exist.
    EXPECT_FALSE(sheet.IsReady());
    OpenInputsPage();
    EXPECT_TRUE(sheet.IsReady());
    EXPECT_EQ(inputsWindow.in, 1); // its controls are read first
    // A page never shown answers with the run's completeness.
    run.vantrel.outArrival = 0;
    EXPECT_FALSE(sheet.IsReady());
    run.vantrel.outArrival = 1;
    // A shown page answers for itself.
    modelPage->AttachWindow(&modelWindow);
    modelPage->ready = false;
    EXPECT_FALSE(sheet.IsReady());
    modelPage->ready = true;
    // Every input complete but nothing selected on the outputs page: "Inputs OK", Launch disabled.
    outputs->AttachWindow(&outputsWindow);
    outputs->LoadFromRun();
    outputs->RemoveAll();
    sheet.InitSheet();
    EXPECT_EQ(sheet.GetStatus()[0], "Inputs OK");
    EXPECT_EQ(sheet.GetStatus()[1], "No outputs selected");
    EXPECT_FALSE(sheet.GetLaunchButton().enabled);
    EXPECT_EQ(sheet.GetLaunchButton().text, "Launch Vantrel");
    // The inputs page answers from its own wind choice, before any Apply.
    inputs->windOption = 5;
    inputs->atmFile.clear();
    EXPECT_FALSE(inputs->IsPageReady());
    inputs->windOption = 2;
    EXPECT_FALSE(inputs->IsPageReady());
    run.inputs.windDirectionGridFile = PathOf("d.asc");
    EXPECT_TRUE(inputs->IsPageReady());
}

TEST_F(VantrelSheetTest, OkAndApplyStoreInTheirOwnOrders) {
    MakeComplete();
    OpenInputsPage();
    const std::vector<VantrelSheetPage> okOrder = {
        VantrelSheetPage::WeatherInputs, VantrelSheetPage::ModelSettings, VantrelSheetPage::WeatherStream,
        VantrelSheetPage::Outputs};
    const std::vector<VantrelSheetPage> applyOrder = {
        VantrelSheetPage::WeatherInputs, VantrelSheetPage::WeatherStream, VantrelSheetPage::ModelSettings,
        VantrelSheetPage::Outputs};
    // Only created pages are stored.
    EXPECT_TRUE(sheet.OnOK());
    EXPECT_EQ(sheet.GetLastStoreOrder(), std::vector<VantrelSheetPage>{VantrelSheetPage::WeatherInputs});
    streamPage->AttachWindow(&streamWindow);
    modelPage->AttachWindow(&modelWindow);
    outputs->AttachWindow(&outputsWindow);
    EXPECT_TRUE(sheet.OnOK());
    EXPECT_EQ(sheet.GetLastStoreOrder(), okOrder);
    EXPECT_TRUE(sheet.OnApply());
    EXPECT_EQ(sheet.GetLastStoreOrder(), applyOrder);

    // A refused typed value keeps the sheet open and stores nothing.
    modelWindow.accept = false;
    const int stores = modelPage->stores;
    EXPECT_FALSE(sheet.OnOK());
    EXPECT_EQ(modelPage->stores, stores);
    // Apply skips the page that refuses.
    sheet.OnApply();
    EXPECT_EQ(sheet.GetLastStoreOrder(),
              (std::vector<VantrelSheetPage>{VantrelSheetPage::WeatherInputs, VantrelSheetPage::WeatherStream,
                                             VantrelSheetPage::Outputs}));
}

TEST_F(VantrelSheetTest, CancelAfterApplyKeepsTheAppliedValues) {
    MakeComplete();
    run.basicOutputsCurrent = true;
    OpenInputsPage();
    inputs->name = "Applied";
    inputs->OnNameChanged();
    sheet.OnApply();
    EXPECT_EQ(run.name, "Applied");
    EXPECT_FALSE(run.basicOutputsCurrent); // a changed page clears the output state
    inputs->name = "Cancelled";
    inputs->OnNameChanged();
    sheet.OnCancel();
    EXPECT_EQ(run.name, "Applied");
}

TEST_F(VantrelSheetTest, LaunchStopsOnNotReadyOnAFailedPageCheckAndOnCoverage) {
    MakeComplete();
    AreaLink link({1, 2});
    OpenInputsPage();
    sheet.InitSheet();
    FakeLaunch launch;

    // Not ready: the pages are applied, nothing runs.
    run.vantrel.burnPeriods.clear();
    inputs->name = "Applied";
    EXPECT_FALSE(sheet.OnLaunch(launch));
    EXPECT_EQ(run.name, "Applied");
    EXPECT_TRUE(launch.calls.empty());
    run.vantrel.burnPeriods = {{6, 6, 1000, 1800}};

    // A page check that fails stops the launch, shown or not.
    streamPage->checkPasses = false;
    EXPECT_FALSE(sheet.OnLaunch(launch));
    streamPage->AttachWindow(&streamWindow);
    const int stores = streamPage->stores;
    EXPECT_FALSE(sheet.OnLaunch(launch));
    EXPECT_EQ(streamPage->stores, stores); // and keeps the page out of the run
    EXPECT_EQ(ui->Messages().size(), 2u);
    EXPECT_TRUE(launch.calls.empty());
    streamPage->checkPasses = true;

    // A moisture file without model 2 and without a default line: the coverage message stops it
    // before the sheet is disabled.
    run.inputs.fuelMoistureFile = inputs->fuelMoistureFile = Write("one.fms", "1 6 7 8 60 90 16\n");
    EXPECT_FALSE(sheet.OnLaunch(launch));
    EXPECT_TRUE(launch.calls.empty());
    ASSERT_EQ(ui->Messages().size(), 3u);
    EXPECT_NE(ui->Messages().back().find("Fuel Models lacking moistures: 2"), std::string::npos);

    // A custom fuels file the editor was closed on "anyway", its second model damaged: named at the
    // launch, whichever model holds the damage, and nothing runs.
    inputs->fuelMoistureFile = Write("two.fms", "0 6 7 8 60 90 16\n");
    const std::string fuels =
        Write("anyway.fmd", "14 C14 1 1 1 0 0 static 2000 1800 1500 1 0.3 8000 8000\n"
                            "15 C15 1 1 1 0 0 static 2000 1800 1500 1 0.3 8000 8000x\n");
    inputs->customFuelsFile = fuels;
    inputs->useCustomFuels = 1;
    EXPECT_FALSE(sheet.OnLaunch(launch));
    EXPECT_TRUE(launch.calls.empty());
    ASSERT_EQ(ui->Messages().size(), 4u);
    EXPECT_EQ(ui->Messages().back(),
              "The file:\n" + fuels +
                  " is not a valid FMD file.\nFirst Error:\n\nModel Data Error Line => "
                  "2\nToo few fields. Field 15, \"8000x\", is not a number.");
    // Unticked, the damaged file stays on the page and stops nothing.
    inputs->useCustomFuels = 0;

    // Covered: the whole sequence; outputs up to date afterwards.
    streamPage->Edit();
    EXPECT_EQ(sheet.IsOutputsOutOfDate(), 1);
    EXPECT_TRUE(sheet.OnLaunch(launch));
    EXPECT_EQ(launch.calls, (std::vector<std::string>{"BeginLaunch", "RunLaunch", "EndLaunch"}));
    EXPECT_EQ(sheet.IsOutputsOutOfDate(), 0);
    EXPECT_EQ(sheet.GetStatus()[2], "Existing outputs up to date");
    EXPECT_EQ(ui->Messages().size(), 4u);
    EXPECT_EQ(run.inputs.customFuelsFile, fuels);
}

TEST_F(VantrelSheetTest, OutputsPageMarksAndDependencies) {
    MakeComplete();
    OpenInputsPage();
    sheet.InitSheet();
    outputs->AttachWindow(&outputsWindow);
    outputs->LoadFromRun();
    outputs->RemoveAll();
    EXPECT_EQ(sheet.IsOutputsOutOfDate(), 1); // the full mark
    EXPECT_FALSE(sheet.GetLaunchButton().enabled);
    sheet.InitSheet();

    // Box clicks give the light mark: the existing outputs stay up to date, while the status
    // and Launch follow the ticks at once, without an Apply.
    EXPECT_EQ(sheet.GetStatus()[1], "No outputs selected");
    outputs->boxes[VOutWindVectors] = 1;
    outputs->OnBoxClicked(VOutWindVectors);
    EXPECT_EQ(outputs->boxes[VOutArrival], 1);
    EXPECT_TRUE(outputs->IsModified());
    EXPECT_EQ(sheet.IsOutputsOutOfDate(), 0);
    EXPECT_EQ(sheet.GetStatus()[1], "2 outputs selected");
    EXPECT_TRUE(sheet.GetLaunchButton().enabled);
    outputs->boxes[VOutWindVectors] = 0;
    outputs->OnBoxClicked(VOutWindVectors);
    EXPECT_EQ(outputs->boxes[VOutArrival], 1); // unchecking leaves Arrival
    outputs->boxes[VOutArrival] = 0;
    outputs->boxes[VOutSpreadVectors] = 1;
    outputs->OnBoxClicked(VOutSpreadVectors);
    EXPECT_EQ(outputs->boxes[VOutSpreadDirection], 1);
    EXPECT_EQ(outputs->boxes[VOutRos], 1);

    // Which boxes make the page ready.
    struct Case {
        int box;
        bool withIgnitionTheme;
        bool ready;
    };
    const Case cases[] = {
        {VOutPerimeters, false, false},   {VOutPerimeters, true, true},     {VOutSpotList, true, false},
        {VOutWindVectors, true, false},   {VOutSpreadVectors, true, false}, {VOutIntensity, false, true},
        {VOutSpotLocations, false, true}, {VOutCrownFire, false, true},
    };
    for (const Case& c : cases) {
        for (int& box : outputs->boxes)
            box = 0;
        outputs->boxes[c.box] = 1;
        if (c.withIgnitionTheme)
            run.vantrelIgnitionsTheme.reset(new CVectorTheme);
        else
            run.vantrelIgnitionsTheme.reset();
        EXPECT_EQ(outputs->IsPageReady(), c.ready) << GetVantrelOutputBoxInfo(c.box).text;
    }
    // Only the spot list: counted at once, Launch stays disabled, and so after Apply.
    for (int& box : outputs->boxes)
        box = 0;
    outputs->boxes[VOutSpotList] = 1;
    outputs->OnBoxClicked(VOutSpotList);
    EXPECT_EQ(sheet.GetStatus()[1], "1 outputs selected");
    EXPECT_FALSE(sheet.GetLaunchButton().enabled);
    sheet.OnApply();
    EXPECT_EQ(sheet.GetStatus()[1], "1 outputs selected");
    EXPECT_FALSE(sheet.GetLaunchButton().enabled);
    // Storing leaves the run's output state alone.
    run.basicOutputsCurrent = true;
    outputs->SelectAll();
    outputs->StoreToRun();
    EXPECT_TRUE(run.basicOutputsCurrent);
    EXPECT_EQ(CountVantrelOutputs(run.vantrel), 14);
}

TEST_F(VantrelSheetTest, WeatherInputsWindOptionsFuelsAndZephyrion) {
    run.inputs.customFuelsFile = PathOf("c.fmd");
    run.inputs.useCustomFuels = true;
    OpenInputsPage();
    sheet.InitSheet();
    struct Case {
        int option;
        bool zephyrion, atm;
    };
    for (const Case& c : {Case{4, true, false}, Case{5, false, true}, Case{0, false, false}}) {
        inputs->OnWindOption(c.option);
        EXPECT_EQ(inputs->controls.zephyrionEnabled, c.zephyrion);
        EXPECT_EQ(inputs->controls.atmEnabled, c.atm);
    }
    EXPECT_TRUE(inputs->controls.fuelModelFileEnabled);
    inputs->OnCustomFuelsClicked();
    EXPECT_FALSE(inputs->controls.fuelModelFileEnabled);
    EXPECT_EQ(inputs->customFuelsFile, PathOf("c.fmd")); // the name stays

    // Leaving stores the page: the run takes the wind mode, derived winds follow.
    run.inputs.windSpeed = 12;
    run.inputs.windDirection = 225;
    run.basicOutputsCurrent = true;
    EXPECT_TRUE(inputs->OnKillActive());
    EXPECT_EQ(run.inputs.windMode, 0);
    EXPECT_FALSE(run.inputs.useCustomFuels);
    EXPECT_DOUBLE_EQ(run.windDirectionValue, 225.0);
    EXPECT_DOUBLE_EQ(run.windSpeedValue, 12.0);
    EXPECT_FALSE(run.basicOutputsCurrent);
    inputs->OnWindOption(4);
    inputs->StoreToRun();
    EXPECT_DOUBLE_EQ(run.windDirectionValue, -1.0);

    // OK in the gridded-wind options marks the sheet, not the page: storing leaves the output state.
    sheet.InitSheet();
    run.basicOutputsCurrent = true;
    inputs->ZephyrionOptions();
    EXPECT_TRUE(inputs->IsModified());
    EXPECT_FALSE(inputs->IsChanged());
    EXPECT_EQ(sheet.IsOutputsOutOfDate(), 1);
    inputs->StoreToRun();
    EXPECT_TRUE(run.basicOutputsCurrent);
    // Cancelled options change nothing.
    dialogs.zephyrionOk = false;
    sheet.InitSheet();
    inputs->ZephyrionOptions();
    EXPECT_FALSE(inputs->IsModified());
    EXPECT_EQ(sheet.IsOutputsOutOfDate(), 0);
}

TEST_F(VantrelSheetTest, CreateFmsListsModelsZeroTo256) {
    const FuelMoistureColumns defaults{6, 7, 8, 60, 90, 16};
    EXPECT_EQ(BuildVantrelFmsText(defaults, {1, 2, 98}),
              "0 6 7 8 60 90 16\n1 6 7 8 60 90 16\n2 6 7 8 60 90 16\n98 6 7 8 60 90 16\n");
    const std::string text = BuildVantrelFmsText(defaults, {-1, 0, 90, 99, 256, 257, 300});
    EXPECT_EQ(text, "0 6 7 8 60 90 16\n0 6 7 8 60 90 16\n90 6 7 8 60 90 16\n99 6 7 8 60 90 16\n"
                    "256 6 7 8 60 90 16\n");

    // Through the command: the editor gets the text as a new unsaved file; its saved file is taken.
    OpenInputsPage();
    TextEditorRequest seen;
    const std::string saved = Write("new.fms", "0 6 7 8 60 90 16\n");
    GetRunSetupHooks().editTextFile = [&](const TextEditorRequest& request) {
        seen = request;
        return TextEditorResult{saved, true};
    };
    inputs->CreateFms(); // no document: no landscape to list
    EXPECT_EQ(seen.contents, "0 6 7 8 60 90 16\n");
    EXPECT_TRUE(seen.contentsChanged);
    EXPECT_TRUE(seen.filePath.empty());
    EXPECT_EQ(inputs->fuelMoistureFile, saved);
    EXPECT_TRUE(inputs->IsChanged());
    // Cancelled defaults create nothing.
    dialogs.moistures.reset();
    seen = {};
    inputs->CreateFms();
    EXPECT_TRUE(seen.contents.empty());
    GetRunSetupHooks().editTextFile = nullptr;
}

// The growth sheet's inputs page checks fuel files as the basic page does: by their editor's check.
TEST_F(VantrelSheetTest, FuelFilesTheirEditorRefusesAreRefused) {
    OpenInputsPage();
    const std::string fmd = Write("damaged.fmd", "14 1 1 1 0 0 2000 1800 1500 1 0.3 8000 8000\n"
                                                 "15 1 1 1 0 0 2000 1800 1500 1 0.3 8000 8000\n"
                                                 "16 1 0.2x5 1 0 0 2000 1800 1500 1 0.3 8000 8000\n");
    ui->paths.push_back(fmd);
    inputs->OnCommand(ID_OPEN_FMD);
    EXPECT_TRUE(inputs->customFuelsFile.empty());
    const std::string fms = Write("repeated.fms", "0 6 7 8 60 90\n1 6 7 8 60 90\n1 5 6 7 60 90\n");
    ui->paths.push_back(fms);
    inputs->OnCommand(ID_OPEN_FMS);
    EXPECT_TRUE(inputs->fuelMoistureFile.empty());
    EXPECT_EQ(
        ui->Messages(),
        (std::vector<std::string>{
            "The file:\n" + fmd +
                " is not a valid FMD file.\nFirst Error:\nLine 3: Invalid number of fields, must be 13. "
                "Field 3, \"0.2x5\", is not a number.",
            "The file:\n" + fms +
                " is not a valid FMS file.\nFirst Error:\nLine 3: Duplicate fuel model number: 1"}));
}

TEST_F(VantrelSheetTest, AtmosphereFileCommands) {
    OpenInputsPage();
    std::vector<std::string> edited;
    std::vector<BurnPeriod> periodsGiven;
    OleDateTime startGiven;
    GetRunSetupHooks().editAtmFile = [&](const std::string& path, CRun&,
                                         const std::vector<BurnPeriod>& periods, const OleDateTime& start) {
        edited.push_back(path);
        periodsGiven = periods;
        startGiven = start;
        return path;
    };
    // The editor gets the stream page's start as it stands, before any Apply.
    streamPage->start = OleDateTime(2024, 6, 5, 9, 0, 0);
    // A file whose grids do not load is refused with the reader's text and not taken.
    ui->paths.push_back(Write("bad.atm", "WINDS\nENGLISH\n7 15 1300 nospeed.asc nodirection.asc\n"));
    inputs->OpenAtm();
    ASSERT_EQ(ui->Messages().size(), 1u);
    EXPECT_EQ(ui->Messages()[0].rfind("ATM file error: ", 0), 0u) << ui->Messages()[0];
    EXPECT_TRUE(inputs->atmFile.empty());
    EXPECT_TRUE(edited.empty());

    // New: the note, then the file with its two heading lines, opened in the editor.
    const std::string made = PathOf("new.atm");
    ui->paths.push_back(made);
    inputs->NewAtm();
    ASSERT_EQ(ui->Messages().size(), 2u);
    EXPECT_EQ(ui->Messages()[1], NewAtmText);
    EXPECT_EQ(ReadBytes(made), "WINDS\r\nENGLISH\r\n");
    EXPECT_EQ(edited, std::vector<std::string>{made});
    EXPECT_EQ(startGiven, OleDateTime(2024, 6, 5, 9, 0, 0));
    EXPECT_EQ(periodsGiven, run.vantrel.burnPeriods);
    // Cancelled save: nothing made, nothing edited.
    inputs->NewAtm();
    EXPECT_EQ(edited.size(), 1u);
    // A folder that does not exist cannot hold the file.
    ui->paths.push_back(PathOf("missing/new.atm"));
    inputs->NewAtm();
    EXPECT_EQ(ui->Messages().back(), "Error creating " + PathOf("missing/new.atm") + " as output.");
    EXPECT_EQ(edited.size(), 1u);
    GetRunSetupHooks().editAtmFile = nullptr;
}
