// The rules of the fire-growth sheet's "Weather Stream and Burn Periods" and "Model Settings"
// pages, without a display.

#include "Quenlor6/runsetup/VantrelPageRules.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/runsetup/RunSetupHooks.h"
#include "Quenlor6/runsetup/VantrelRunSheetRules.h"
#include "Quenlor6/themes/VectorTheme.h"
#include "RunSetupTestSupport.h"
#include "tests/Quenlor6/runsetup/PointShapefile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using platform::OleDateTime;

namespace {

// The pickers show what the rules last put out.
class PickerWindow : public PageWindow, public BpPageWindow {
public:
    // The window refers back to the page rules that drive it. The sheet owns those rules, so the
    // fixture declares its window after the sheet and the window is destroyed first.
    explicit PickerWindow(VantrelWxBpPageRules& pageRules) : rules(pageRules) {}
    bool ExchangeIn() override { return true; }
    // Copies the start out of the rules as a real picker control would, and ReadPickers hands the
    // same value back. A test that changes conditioningStart by hand must therefore also change
    // shown, or call something that exchanges, for the two to agree.
    void ExchangeOut() override {
        shown = rules.conditioningStart;
        ++exchanges;
    }
    OleDateTime ReadPickers() override { return shown; }
    void ReadGridLayout(BpGridLayout&) override {}
    VantrelWxBpPageRules& rules;
    OleDateTime shown;
    int exchanges = 0;
};

// Fixture with both real pages in one sheet, over the run and document of the base class. The
// sheet owns the pages, so bp and model are plain pointers that hold only as long as the sheet
// keeps them.
class VantrelPageTest : public AreaRunTest {
protected:
    VantrelPageTest() : AreaRunTest(1000, 2000, 4000, 5000) {
        // The hooks are shared by the whole process and the tests overwrite them, so the state
        // found here is kept and put back in the destructor.
        saved = GetRunSetupHooks();
        run.isVantrelRun = true;
        auto bpRules = std::make_unique<VantrelWxBpPageRules>();
        // The plain pointer has to be taken before the move, which leaves bpRules empty.
        bp = bpRules.get();
        sheet.SetPage(VantrelSheetPage::WeatherStream, std::move(bpRules));
        auto modelRules = std::make_unique<VantrelPageRules>();
        model = modelRules.get();
        sheet.SetPage(VantrelSheetPage::ModelSettings, std::move(modelRules));
        sheet.SetRun(&run);
        sheet.InitSheet();
        pickers = std::make_unique<PickerWindow>(*bp);
        bp->AttachWindow(pickers.get());
        model->AttachWindow(&nullWindow);
    }
    ~VantrelPageTest() override {
        // Several hooks capture locals of a test body by reference, and those are gone by now.
        // Restoring the saved hooks keeps a later test from calling into them.
        GetRunSetupHooks() = saved;
        run.vantrelIgnitionsTheme.reset();
        run.vantrelBarriersTheme.reset();
        // The document lists its themes as plain pointers, so a theme pushed by a test is deleted
        // here. The list is then emptied so that the base class teardown finds no dangling
        // pointers.
        for (CTheme* theme : document.GridThemes)
            delete theme;
        document.GridThemes.clear();
    }

    // Writes a shapefile with one point into the test's folder and returns its path. The overlay
    // test uses 2000, 3000 for a point inside the area and 100, 100 for one outside it.
    std::string WritePoints(const std::string& name, double x, double y) {
        return WritePointShapefile((folder / name).string(), x, y);
    }

    int OutOfDate() const { return sheet.IsOutputsOutOfDate(); }

    RunSetupHooks saved;
    VantrelRunSheetRules sheet;
    VantrelWxBpPageRules* bp = nullptr;
    VantrelPageRules* model = nullptr;
    std::unique_ptr<PickerWindow> pickers;
    NullWindow nullWindow;
};

// Reads the grid's text cells back as numbers, so that tests compare whole periods and not cell
// strings.
std::vector<BurnPeriod> Rows(const VantrelWxBpPageRules& page) {
    return page.GetBurnPeriods();
}

} // namespace

TEST(BurnPeriodCheck, MessagesOfTheFirstBadPeriod) {
    struct Case {
        // A period is month, day, start hour and end hour, without a year. That is why 29 February
        // passes in the table below while 30 February does not.
        std::vector<BurnPeriod> periods;
        bool passes;
        const char* message;
    };
    // The expected texts fix the order of the checks. A start hour of 24 is reported as an invalid
    // date and hour although 24 to 24 also fails the start-before-end test, while an end hour of
    // 24 is accepted. A period that starts at 18 when the one before ends at 20 counts as earlier.
    // An empty list fails with no message at all.
    const Case cases[] = {
        {{}, false, ""},
        {{{7, 15, 10, 20}}, true, ""},
        {{{7, 15, 10, 24}}, true, ""},
        {{{2, 29, 0, 24}}, true, ""},
        {{{7, 15, 20, 10}}, false, "Error, start time must preceed end time, burn period number 1"},
        {{{7, 15, 10, 20}, {7, 16, 12, 12}},
         false,
         "Error, start time must preceed end time, burn period number 2"},
        {{{7, 15, 10, 0}}, false, "Error, start time must preceed end time, burn period number 1"},
        {{{-1, 15, 10, 20}}, false, "Error, burn period number 1 is not a valid date and hour"},
        {{{7, 15, 10, 20}, {2, 30, 10, 20}},
         false,
         "Error, burn period number 2 is not a valid date and hour"},
        {{{7, 15, 10, 25}}, false, "Error, burn period number 1 is not a valid date and hour"},
        {{{7, 15, 24, 24}}, false, "Error, burn period number 1 is not a valid date and hour"},
        // Hour 24 ends the day where the next day begins.
        {{{7, 15, 10, 24}, {7, 16, 0, 24}}, true, ""},
        {{{7, 15, 10, 20}, {7, 15, 18, 22}}, false, "Error, burn period 2 is earlier than burn period 1"},
        {{{7, 16, 10, 20}, {7, 15, 10, 20}}, false, "Error, burn period 2 is earlier than burn period 1"},
        {{{7, 15, 10, 20}, {7, 16, 10, 20}, {7, 16, 8, 9}},
         false,
         "Error, burn period 3 is earlier than burn period 2"},
        // A run over the new year.
        {{{12, 31, 10, 24}, {1, 1, 0, 20}}, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.periods.size()) + " periods, expecting " + c.message);
        // Starting from a leftover text shows that the check empties the message when it has
        // nothing to say, for a pass as well as for the empty list.
        std::string message = "stale";
        EXPECT_EQ(c.passes, CheckBurnPeriods(c.periods, message));
        EXPECT_EQ(c.message, message);
    }
}

TEST_F(VantrelPageTest, AddFollowsTheCurrentRowInALeapYear) {
    ui->paths.push_back(Write("s.wxs", StreamText(Hourly(2026, 7, 15, 0, 0, 48))));
    // A default result means the editor was cancelled. The opened stream still stays on the page,
    // which is what enables the burn controls needed below.
    GetRunSetupHooks().editWeatherStream = [](StreamEditorRequest&) { return StreamEditorResult{}; };
    bp->LoadFromRun();
    bp->OnCommand(CmdOpenWxs);
    ASSERT_TRUE(bp->enabling.burnControls);

    struct Case {
        BpRow current;
        BurnPeriod added;
    };
    // The new row takes the day after the current one and keeps its hours: 2/28 gives 2/29, then
    // 2/29 gives 3/1, and 12/31 wraps to 1/1. Where the current date is not a real one, as 2/30 or
    // "x", month and day come out as -1 and only the hours are carried over.
    const Case cases[] = {
        {{"2", "28", "10", "20"}, {2, 29, 10, 20}}, {{"2", "29", "9", "18"}, {3, 1, 9, 18}},
        {{"12", "31", "0", "24"}, {1, 1, 0, 24}},   {{"2", "30", "10", "20"}, {-1, -1, 10, 20}},
        {{"x", "5", "7", "8"}, {-1, -1, 7, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current[0] + "/" + c.current[1]);
        // The current row sits between two others, so an insert at the wrong end shows up: the new
        // period must land at index 2 and push 7/20 to index 3.
        bp->rows = {{"7", "1", "0", "24"}, c.current, {"7", "20", "0", "24"}};
        bp->currentRow = 1;
        bp->OnAddBurnPeriod();
        ASSERT_EQ(4u, bp->rows.size());
        EXPECT_EQ(c.added, Rows(*bp)[2]) << "inserted just below the current row";
        EXPECT_EQ(2, bp->currentRow);
    }

    // An empty grid starts on the conditioning start's day, or on 1 January without one.
    bp->rows.clear();
    bp->currentRow = -1;
    // Only the day of the start is used. The hour 13 is dropped and the new period covers the
    // whole day, 0 to 24.
    bp->conditioningStart = OleDateTime(2026, 7, 15, 13, 0, 0);
    bp->OnAddBurnPeriod();
    EXPECT_EQ((std::vector<BurnPeriod>{{7, 15, 0, 24}}), Rows(*bp));
    bp->rows.clear();
    bp->conditioningStart = OleDateTime::MakeInvalid();
    // The window has to show the invalid start as well, so that a reading of the pickers cannot
    // give the rules a July date again.
    pickers->shown = bp->conditioningStart;
    bp->OnAddBurnPeriod();
    EXPECT_EQ((std::vector<BurnPeriod>{{1, 1, 0, 24}}), Rows(*bp));

    bp->OnDeleteBurnPeriod();
    EXPECT_TRUE(bp->rows.empty());
    EXPECT_EQ(-1, bp->currentRow);
    EXPECT_EQ(1, OutOfDate());
    EXPECT_TRUE(bp->IsModified());
}

TEST_F(VantrelPageTest, OpeningAStreamSetsThePickersAndOpensTheEditorInBurnMode) {
    std::vector<StreamEditorRequest> requests;
    StreamEditorResult answer;
    // The hook captures answer by reference, so changing answer later in the test turns the
    // cancelled editor into one that saves, without installing a new hook.
    GetRunSetupHooks().editWeatherStream = [&](StreamEditorRequest& request) {
        requests.push_back(request);
        return answer;
    };
    bp->LoadFromRun();
    EXPECT_EQ(BpNoStreamText, bp->rangeText);
    EXPECT_FALSE(bp->enabling.burnControls);

    // One record: first and last are equal, the date picker is off, the start keeps only an hour.
    const std::string single = Write("one.wxs", StreamText(Hourly(2026, 7, 15, 10, 0, 1)));
    ui->paths.push_back(single);
    bp->OnCommand(CmdOpenWxs);
    EXPECT_TRUE(bp->enabling.burnControls);
    EXPECT_FALSE(bp->enabling.datePicker);
    // An OleDateTime that holds only a time of day has day zero as its date, which is 30 December
    // 1899. The hour comes from the clock at the moment of opening, not from the record.
    EXPECT_EQ(1899, bp->conditioningStart.GetYear());
    EXPECT_EQ(12, bp->conditioningStart.GetMonth());
    EXPECT_EQ(30, bp->conditioningStart.GetDay());
    EXPECT_EQ(OleDateTime::GetCurrentTime().GetHour(), bp->conditioningStart.GetHour());
    ASSERT_EQ(1u, requests.size());
    EXPECT_TRUE(requests[0].burnMode);
    EXPECT_EQ(single, requests[0].filePath);

    // Two days: the date picker runs from the first record to the last.
    const std::string two = Write("two.wxs", StreamText(Hourly(2026, 7, 15, 6, 0, 48), false));
    ui->paths.push_back(two);
    bp->OnCommand(CmdOpenWxs);
    EXPECT_EQ(std::vector<std::string>{"Warning!: No elevation field in WXS file."}, ui->Messages());
    EXPECT_TRUE(bp->enabling.datePicker);
    EXPECT_EQ(OleDateTime(2026, 7, 15, 6, 0, 0), bp->enabling.rangeFirst);
    EXPECT_EQ(OleDateTime(2026, 7, 17, 5, 0, 0), bp->enabling.rangeLast);
    EXPECT_EQ(OleDateTime(2026, 7, 15, 6, 0, 0), bp->conditioningStart);
    EXPECT_EQ("Burn Periods must be between 07/15/2026:0600 and 07/17/2026:0500", bp->rangeText);
    EXPECT_EQ(two, bp->weatherStreamFile);

    // What the editor saves comes back: its file, its start and its burn periods.
    answer.ok = true;
    answer.valid = true;
    answer.filePath = two;
    answer.conditioningStart = OleDateTime(2026, 7, 15, 9, 0, 0);
    answer.burnPeriods = {{7, 16, 10, 20}};
    // This row is only on the page and was never stored in the run. The editor must still receive
    // it, and the periods it returns must replace it.
    bp->rows = {{"7", "15", "11", "19"}};
    bp->OnCommand(CmdEditWxs);
    // Opening a stream also opens the editor, so the two opens made the first two requests and the
    // edit command the third.
    ASSERT_EQ(3u, requests.size());
    EXPECT_EQ((std::vector<BurnPeriod>{{7, 15, 11, 19}}), requests[2].burnPeriods);
    EXPECT_EQ((std::vector<BurnPeriod>{{7, 16, 10, 20}}), Rows(*bp));
    EXPECT_EQ(OleDateTime(2026, 7, 15, 9, 0, 0), bp->conditioningStart);

    // A stream with records that fails validation is loaded only when the user says so.
    const std::string broken = Write("broken.wxs", StreamText({{2026, 7, 15, 1000}, {2026, 7, 14, 1000}}));
    ui->Clear();
    ui->paths.push_back(broken);
    // The answer must be queued before the command runs, because the question is asked inside
    // OnCommand.
    ui->messageAnswers.push_back(platform::MsgResult::No);
    bp->OnCommand(CmdOpenWxs);
    ASSERT_EQ(1u, ui->Messages().size());
    EXPECT_NE(std::string::npos,
              ui->Messages()[0].find(std::string(BpMustBeFixedText) + "\n\nLoad WXS file anyway?"));
    EXPECT_EQ(two, bp->weatherStreamFile);
}

// A stream taken after "anyway" is named for what is wrong with it, never as missing; once the
// editor saves it readable the page takes its period.
TEST_F(VantrelPageTest, AfterAnywayThePageSaysWhatIsWrongAndTakesThePeriodOnceItReads) {
    const std::string good = StreamText(Hourly(2026, 7, 15, 6, 0, 48));
    std::string damaged = good;
    damaged.replace(damaged.find("0.00"), 4, "0.0x");
    const std::string path = Write("fix.wxs", damaged);
    std::vector<StreamEditorRequest> requests;
    // Cancelled at first; then the user mends the record and saves.
    GetRunSetupHooks().editWeatherStream = [&](StreamEditorRequest& request) {
        requests.push_back(request);
        StreamEditorResult result;
        if (requests.size() == 1)
            return result;
        Write("fix.wxs", good);
        result.ok = result.valid = true;
        result.filePath = path;
        result.conditioningStart = request.conditioningStart.IsValid() ? request.conditioningStart
                                                                       : OleDateTime(2026, 7, 15, 6, 0, 0);
        return result;
    };
    bp->LoadFromRun();
    ui->paths.push_back(path);
    ui->messageAnswers.push_back(platform::MsgResult::Yes);
    bp->OnCommand(CmdOpenWxs);
    // The file is kept although the editor was cancelled, since the user's Yes took it before the
    // editor opened.
    EXPECT_EQ(path, bp->weatherStreamFile);
    EXPECT_EQ(std::string(BpStreamUnusableText) +
                  "Line 4 cannot be read as a record: 2026 7 15 0600 70 40 0.0x 5 180 10",
              bp->rangeText);
    EXPECT_FALSE(bp->enabling.burnControls);

    bp->OnCommand(CmdEditWxs);
    ASSERT_EQ(2u, requests.size());
    EXPECT_FALSE(requests[1].conditioningStart.IsValid());
    EXPECT_EQ(OleDateTime(2026, 7, 15, 6, 0, 0), bp->conditioningStart);
    EXPECT_EQ("Burn Periods must be between 07/15/2026:0600 and 07/17/2026:0500", bp->rangeText);
    EXPECT_TRUE(bp->enabling.burnControls);
}

TEST_F(VantrelPageTest, InitShowsTheRunsPeriodsOnlyWithItsStream) {
    run.vantrel.burnPeriods = {{7, 15, 10, 20}, {7, 16, 10, 20}};
    run.inputs.conditioningStart = OleDateTime(2026, 7, 15, 3, 30, 0);
    bp->LoadFromRun();
    EXPECT_TRUE(bp->rows.empty()) << "no stream, no periods";

    // A start on the first record's day before its hour moves to that hour.
    run.inputs.weatherStreamFile = Write("s.wxs", StreamText(Hourly(2026, 7, 15, 6, 30, 30)));
    bp->LoadFromRun();
    EXPECT_EQ(run.vantrel.burnPeriods, Rows(*bp));
    EXPECT_EQ(OleDateTime(2026, 7, 15, 6, 0, 0), bp->conditioningStart);
    run.inputs.conditioningStart = OleDateTime(2026, 7, 15, 6, 10, 0);
    bp->LoadFromRun();
    EXPECT_EQ(OleDateTime(2026, 7, 15, 6, 30, 0), bp->conditioningStart);
    EXPECT_EQ(OleDateTime(2026, 7, 15, 6, 30, 0), pickers->shown);
    // Moving the start while loading is not an edit by the user, so it must not mark the page.
    EXPECT_FALSE(bp->IsModified());
    EXPECT_TRUE(ui->Messages().empty());

    run.inputs.weatherStreamFile = Write("bad.wxs", StreamText({{2026, 7, 15, 1000}, {2026, 7, 14, 1000}}));
    bp->LoadFromRun();
    ASSERT_EQ(1u, ui->Messages().size());
    EXPECT_NE(std::string::npos, ui->Messages()[0].find(BpMustBeFixedText));
}

TEST_F(VantrelPageTest, StoreParsesCellsAndTakesTheStreamsEnd) {
    run.inputs.weatherStreamFile = Write("s.wxs", StreamText(Hourly(2026, 7, 15, 0, 0, 24)));
    run.inputs.conditioningStart = OleDateTime(2026, 7, 15, 2, 0, 0);
    run.vantrel.burnPeriods = {{7, 15, 10, 20}};
    // The end is made invalid and the outputs are flagged current, so that the values checked
    // after StoreToRun can only come from the store.
    run.inputs.conditioningEnd = OleDateTime::MakeInvalid();
    run.mttOutputsCurrent = true;
    bp->LoadFromRun();
    // The page's own stream gives the period, before any Apply stores its end in the run.
    EXPECT_TRUE(bp->IsPageReady());
    bp->OnCellEdited(0, BpColStart, "10", false);
    EXPECT_FALSE(bp->IsModified()) << "the same value";
    // Text that is no number is stored as 0, and the trailing blank of "16 " is ignored, so 7/15
    // 10 to 20 becomes 7/16 0 to 20.
    bp->OnCellEdited(0, BpColStart, "abc", false);
    bp->OnCellEdited(0, BpColDay, "16 ", false);
    EXPECT_TRUE(bp->IsModified());
    bp->StoreToRun();
    EXPECT_EQ((std::vector<BurnPeriod>{{7, 16, 0, 20}}), run.vantrel.burnPeriods);
    // The end is the time of the stream's last record, 23:00 after 24 hourly records from
    // midnight, and not the end of the last burn period.
    EXPECT_EQ(OleDateTime(2026, 7, 15, 23, 0, 0), run.inputs.conditioningEnd);
    EXPECT_EQ(OleDateTime(2026, 7, 15, 2, 0, 0), run.inputs.conditioningStart);
    EXPECT_TRUE(run.inputs.useWeatherStream);
    EXPECT_FALSE(run.mttOutputsCurrent);
    EXPECT_FALSE(bp->IsModified());
    EXPECT_TRUE(bp->IsPageReady());

    // A list pick marks the page whatever the value.
    bp->OnCellEdited(0, BpColEnd, "20", true);
    EXPECT_TRUE(bp->IsChanged());
    bp->rows.clear();
    bp->StoreToRun();
    EXPECT_TRUE(run.vantrel.burnPeriods.empty());
    EXPECT_FALSE(bp->IsPageReady());

    bp->rows = {{"7", "15", "10", "20"}, {"7", "15", "8", "9"}};
    EXPECT_FALSE(bp->CheckBeforeStore());
    EXPECT_EQ(std::vector<std::string>{"Error, burn period 2 is earlier than burn period 1"}, ui->Messages());
    // CheckBurnPeriods refuses an empty list, but this check lets it through. An unfinished page
    // can therefore be stored, and IsPageReady is what holds it back.
    bp->rows.clear();
    EXPECT_TRUE(bp->CheckBeforeStore()) << "no periods are left to the ready test";
}

TEST_F(VantrelPageTest, SpinRangesFollowTheCellSize) {
    struct Case {
        double cell;
        int resolutionMin, spotDistanceMax, spotGridMin, spotGridMax;
    };
    // The lower limits are a tenth of the cell size but at least 1, and the upper ones ten times
    // the cell size: 30 gives 3 and 300, while 5 gives 1 and not 0.5. The time step and foliar
    // limits do not depend on the cell.
    const Case cases[] = {
        {30, 3, 300, 3, 300}, {100, 10, 1000, 10, 1000}, {5, 1, 50, 1, 50}, {1, 1, 10, 1, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        const VantrelSpinRanges r = VantrelSpinRanges::ForCellSize(c.cell);
        EXPECT_EQ(c.resolutionMin, r.resolutionMin);
        EXPECT_EQ(10000, r.resolutionMax);
        EXPECT_EQ(0, r.spotDistanceMin);
        EXPECT_EQ(c.spotDistanceMax, r.spotDistanceMax);
        EXPECT_EQ(c.spotGridMin, r.spotGridMin);
        EXPECT_EQ(c.spotGridMax, r.spotGridMax);
        EXPECT_EQ(5, r.timeStepMin);
        EXPECT_EQ(120, r.timeStepMax);
        EXPECT_EQ(20, r.foliarMin);
        EXPECT_EQ(200, r.foliarMax);
    }

    // The page takes its cell size from the loaded landscape, so both the flag and a grid theme
    // are set before LoadFromRun. The destructor deletes the theme.
    document.LandscapeLoaded = true;
    document.GridThemes.push_back(MakeTheme(0, 30.0));
    run.vantrel.timeStep = 0;
    run.outputs.crownFireMethod = 1;
    run.inputs.foliarMoisture = 120;
    model->LoadFromRun();
    EXPECT_EQ(3, model->ranges.resolutionMin);
    EXPECT_EQ(300, model->ranges.spotGridMax);
    EXPECT_EQ(5, model->timeStep) << "the step never goes below five minutes";
    EXPECT_EQ(1, model->crownFireMethod);
    EXPECT_EQ(120, model->foliarMoisture);
    // The five-minute floor is applied on the way out too: a step of 2 set directly on the page
    // reaches the run as 5.
    model->timeStep = 2;
    model->spotProbability = 0.125;
    model->crownFireMethod = 0;
    model->StoreToRun();
    EXPECT_EQ(5.0, run.vantrel.timeStep);
    EXPECT_EQ(0.125, run.vantrel.spotProbability);
    EXPECT_EQ(0, run.outputs.crownFireMethod);
    EXPECT_EQ(120.0, run.inputs.foliarMoisture);
}

// The engine takes these settings with decimals: the page holds and stores them as the run (an
// imported file, a project) had them, never cut to whole numbers.
TEST_F(VantrelPageTest, DecimalSettingsGoBackToTheRunUncut) {
    VantrelInputs& v = run.vantrel;
    // These fractions have exact binary forms, so the plain equality tests below fail for any
    // rounding and need no tolerance.
    v.timeStep = 30.5;
    v.distanceResolution = 12.25;
    v.perimeterResolution = 7.75;
    v.minimumSpotDistance = 30.5;
    v.spotGridResolution = 15.5;
    run.inputs.foliarMoisture = 95.125;
    model->LoadFromRun();
    EXPECT_EQ(30.5, model->timeStep);
    EXPECT_EQ(95.125, model->foliarMoisture);
    // v refers to the run's own settings, so this wipes them. What is found after StoreToRun must
    // then have come from the page.
    v = VantrelInputs();
    run.inputs.foliarMoisture = 100;
    model->StoreToRun();
    EXPECT_EQ(30.5, v.timeStep);
    EXPECT_EQ(12.25, v.distanceResolution);
    EXPECT_EQ(7.75, v.perimeterResolution);
    EXPECT_EQ(30.5, v.minimumSpotDistance);
    EXPECT_EQ(15.5, v.spotGridResolution);
    EXPECT_EQ(95.125, run.inputs.foliarMoisture);
}

TEST_F(VantrelPageTest, LightAndFullMarks) {
    model->LoadFromRun();
    // A light change marks only the page, and the existing outputs still count as current. A full
    // change also puts the sheet's outputs out of date.
    model->OnLightChange();
    EXPECT_TRUE(model->IsModified());
    EXPECT_EQ(0, OutOfDate());
    model->OnFullChange();
    EXPECT_EQ(1, OutOfDate());
    sheet.ShowLaunch(false);
    model->OnSetActive();
    EXPECT_TRUE(sheet.GetLaunchButton().shown);

    // Clearing barriers that were never loaded leaves the sheet alone.
    sheet.InitSheet();
    model->OnCommand(CmdClearBarrierFile);
    EXPECT_EQ(0, OutOfDate());
}

TEST_F(VantrelPageTest, OverlaysNeedTheAreaAndStayWithTheRun) {
    model->LoadFromRun();
    const std::string outside = WritePoints("outside.shp", 100, 100);
    const std::string inside = WritePoints("inside.shp", 2000, 3000);
    ui->paths.push_back(outside);
    model->OnCommand(CmdOpenIgnitionFile);
    EXPECT_EQ(std::vector<std::string>{IgnitionOverlapText}, ui->Messages());
    EXPECT_TRUE(model->ignitionFile.empty());
    EXPECT_FALSE(run.vantrelIgnitionsTheme);

    ui->paths.push_back(inside);
    model->OnCommand(CmdOpenIgnitionFile);
    ASSERT_TRUE(run.vantrelIgnitionsTheme);
    EXPECT_EQ("Vantrel Ignitions", run.vantrelIgnitionsTheme->Name);
    // Opening an overlay writes the file name to the run at once, without StoreToRun, so that name
    // and theme always change together here.
    EXPECT_EQ(inside, run.vantrel.ignitionFile) << "the run keeps the file its overlay shows";
    EXPECT_TRUE(model->enabling.clearIgnition);
    EXPECT_FALSE(model->IsPageReady()) << "no crown fire method";
    // Method 0 is a real choice. Only a negative value means that none has been made.
    model->crownFireMethod = 0;
    EXPECT_TRUE(model->IsPageReady());

    ui->paths.push_back(outside);
    model->OnCommand(CmdOpenBarrierFile);
    EXPECT_EQ(BarrierOverlapText, ui->Messages().back());
    ui->paths.push_back(inside);
    model->OnCommand(CmdOpenBarrierFile);
    ASSERT_TRUE(run.vantrelBarriersTheme);
    EXPECT_EQ("Vantrel Barriers", run.vantrelBarriersTheme->Name);
    EXPECT_EQ(inside, run.vantrel.barrierFile);
    // Loading the barriers may have marked the sheet. Resetting it makes sure the mark checked
    // below comes from the clearing.
    sheet.InitSheet();
    model->OnCommand(CmdClearBarrierFile);
    EXPECT_FALSE(run.vantrelBarriersTheme);
    EXPECT_TRUE(run.vantrel.barrierFile.empty());
    EXPECT_EQ(1, OutOfDate());
    model->OnCommand(CmdClearIgnitionFile);
    EXPECT_FALSE(run.vantrelIgnitionsTheme);
    EXPECT_TRUE(run.vantrel.ignitionFile.empty());
    EXPECT_FALSE(model->IsPageReady());

    // The adjustment file opens in the text editor as an adjustment file.
    std::vector<TextEditorRequest> edits;
    GetRunSetupHooks().editTextFile = [&](const TextEditorRequest& request) {
        edits.push_back(request);
        return TextEditorResult{request.filePath, true};
    };
    const std::string adj = Write("a.adj", "1 1.5\n");
    ui->paths.push_back(adj);
    model->OnCommand(CmdOpenRosAdjust);
    ASSERT_EQ(1u, edits.size());
    EXPECT_EQ(EditorFileKindAdj, edits[0].fileKind);
    EXPECT_EQ(adj, model->rosAdjustFile);
    EXPECT_TRUE(model->enabling.editRosAdjust);
    model->OnCommand(CmdClearRosAdjust);
    EXPECT_TRUE(model->rosAdjustFile.empty());
    EXPECT_FALSE(model->enabling.clearRosAdjust);
}

TEST_F(VantrelPageTest, CreateStartsTheEditorOnBlankHourlyRecords) {
    bp->LoadFromRun();
    EXPECT_FALSE(bp->enabling.createWxs) << "no record-date dialog";
    std::vector<StreamEditorRequest> requests;
    // The file has to exist before the command runs, because the page reads back whatever path the
    // editor returns.
    const std::string created = Write("new.wxs", StreamText(Hourly(2026, 8, 1, 0, 0, 6)));
    GetRunSetupHooks().askRecordDates = [] {
        return std::optional<RecordDates>(RecordDates{OleDateTime(2026, 8, 1, 0, 0, 0), 6});
    };
    GetRunSetupHooks().editWeatherStream = [&](StreamEditorRequest& request) {
        requests.push_back(request);
        StreamEditorResult result;
        result.ok = result.valid = true;
        result.filePath = created;
        result.conditioningStart = OleDateTime(2026, 8, 1, 1, 0, 0);
        result.burnPeriods = {{8, 1, 2, 5}};
        return result;
    };
    // Installing a hook does not notify the page, so the create button changes only once the
    // enabling is worked out again.
    bp->RefreshEnabling();
    EXPECT_TRUE(bp->enabling.createWxs);
    bp->OnCommand(CmdCreateWxs);
    ASSERT_EQ(1u, requests.size());
    EXPECT_TRUE(requests[0].burnMode);
    // The new records go to the editor in memory with no path, since nothing has been saved yet.
    // Six hourly records from midnight put the one at index 5 at 05:00.
    EXPECT_TRUE(requests[0].filePath.empty());
    ASSERT_TRUE(requests[0].stream);
    ASSERT_EQ(6u, requests[0].stream->records.size());
    EXPECT_EQ(OleDateTime(2026, 8, 1, 5, 0, 0), requests[0].stream->records[5].time);
    EXPECT_EQ(created, bp->weatherStreamFile);
    EXPECT_EQ(OleDateTime(2026, 8, 1, 1, 0, 0), bp->conditioningStart);
    EXPECT_EQ((std::vector<BurnPeriod>{{8, 1, 2, 5}}), Rows(*bp));
    EXPECT_TRUE(bp->enabling.burnControls);
    EXPECT_EQ(1, OutOfDate());

    // A saved stream that fails validation is not taken.
    GetRunSetupHooks().editWeatherStream = [&](StreamEditorRequest&) {
        StreamEditorResult result;
        result.ok = result.valid = true;
        result.filePath = Write("bad.wxs", StreamText({{2026, 8, 1, 1000}, {2026, 7, 31, 1000}}));
        return result;
    };
    bp->OnCommand(CmdCreateWxs);
    // The page keeps the stream from the first creation, so a failed second one loses nothing.
    EXPECT_EQ(created, bp->weatherStreamFile);
    ASSERT_EQ(1u, ui->Messages().size());
    EXPECT_NE(std::string::npos, ui->Messages()[0].find(BpMustBeFixedText));
}

// The growth page asks about a stream that did not read whole even when no record read: the
// question names the lines, or the file that is not a regular one.
TEST_F(VantrelPageTest, AStreamThatDoesNotReadWholeIsNamedBeforeItIsTaken) {
    GetRunSetupHooks().editWeatherStream = [](StreamEditorRequest&) { return StreamEditorResult{}; };
    const std::string cut =
        Write("cut.wxs", "RAWS_UNITS: English\nRAWS_ELEVATION: 10\nRAWS: 24\n2026 7 15 10");
    ui->paths.push_back(cut);
    ui->messageAnswers.push_back(platform::MsgResult::No);
    bp->OnCommand(CmdOpenWxs);
    EXPECT_TRUE(bp->weatherStreamFile.empty());
    EXPECT_EQ(ui->Messages(),
              std::vector<std::string>{"Line 4 cannot be read as a record: 2026 7 15 10\n"
                                       "The RAWS: line announces 24 records; 0 could be read." +
                                       std::string(BpMustBeFixedText) + "\n\nLoad WXS file anyway?"});

    const std::string fifo = PathOf("pipe.wxs");
    // Opening a named pipe for reading normally blocks until something writes to it. The page must
    // recognise the kind of file before reading, or this test would hang instead of failing.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ui->Clear();
    ui->paths.push_back(fifo);
    ui->messageAnswers.push_back(platform::MsgResult::No);
    bp->OnCommand(CmdOpenWxs);
    EXPECT_TRUE(bp->weatherStreamFile.empty());
    EXPECT_EQ(ui->Messages(),
              std::vector<std::string>{fifo + " is not a regular file." + std::string(BpMustBeFixedText) +
                                       "\n\nLoad WXS file anyway?"});
}
