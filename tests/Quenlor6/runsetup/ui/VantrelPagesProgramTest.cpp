// From the program: "New Vantrel Run" on the sample landscape opens the fire-growth sheet, the
// user fills the "Weather Stream and Burn Periods" page (streams opened, burn periods added and
// typed into the grid, Tab, a row resized) and the "Model Settings" page (spins at the sample's
// cell size, an ignition shapefile, the crown fire method, a spin step), Apply checks the burn
// periods, OK stores the run, and the grid's layout comes back in the run's next sheet.

#include "Quenlor6/app/ui/ChildFrame.h"
#include "Quenlor6/app/ui/MainFrame.h"
#include "Quenlor6/app/ui/QNL4App.h"
#include "Quenlor6/commands/DocCommands.h"
#include "Quenlor6/commands/RunCommands.h"
#include "Quenlor6/commands/ui/CommandIds.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/runs/ui/UPDialog.h"
#include "Quenlor6/runsetup/RunInputsPageRules.h"
#include "Quenlor6/runsetup/RunSheetRules.h"
#include "Quenlor6/runsetup/VantrelOutputsPageRules.h"
#include "Quenlor6/runsetup/VantrelPageRules.h"
#include "Quenlor6/runsetup/ui/VantrelFbInputsPage.h"
#include "Quenlor6/runsetup/ui/VantrelOutputsPage.h"
#include "Quenlor6/runsetup/ui/VantrelPages.h"
#include "Quenlor6/runsetup/ui/VantrelRunSheet.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/VectorTheme.h"
#include "Quenlor6/weather/ui/EditorDialog.h"
#include "Quenlor6/weather/ui/WXSEditDialog.h"
#include "platform/core/Ui.h"
#include "tests/Quenlor6/runsetup/ui/SheetProgramSupport.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/UserInput.h"
#include "tools/make-sample-landscape/SampleLandscape.h"

#include <gtest/gtest.h>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/datectrl.h>
#include <wx/init.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timectrl.h>
#include <wx/timer.h>

namespace fs = std::filesystem;

namespace {

using wxtest::Pump;
using wxtest::Send;

// A picture of the screen beside the build's test outputs, when there is a build folder.
void Shoot(const char* name) {
    // The capture is optional: without QUENLOR_BUILD_DIR nothing is pumped or written, and the
    // result of std::system is dropped, so a failed picture does not fail the test.
    if (const char* build = std::getenv("QUENLOR_BUILD_DIR")) {
        Pump(10);
        std::system(("import -window root " + std::string(build) + "/tests/" + name + ".png").c_str());
    }
}

// A typed cell as the grid reports it when the edit ends.
void TypeCell(BpCUG* grid, int row, int col, const char* text) {
    grid->SetGridCursor(row, col);
    grid->SetCellValue(row, col, text);
    // In wxGrid, SetCellValue stores the text without sending a cell-changed event, so the event
    // is built here. Without it the page would not hear of the edit, although the grid would show
    // the new text.
    wxGridEvent event(grid->GetId(), wxEVT_GRID_CELL_CHANGED, grid, row, col);
    grid->GetEventHandler()->ProcessEvent(event);
}

// Sends the grid the event a Tab key press leads to, from wherever the cursor stands; `back`
// becomes the Shift state. The grid's own handler moves the cursor, so callers place it first and
// read it afterwards.
void Tab(BpCUG* grid, bool back) {
    wxKeyboardState keys(false, back);
    wxGridEvent event(grid->GetId(), wxEVT_GRID_TABBING, grid, grid->GetGridCursorRow(),
                      grid->GetGridCursorCol(), -1, -1, true, keys);
    grid->GetEventHandler()->ProcessEvent(event);
}

// Flattens a row to its label, a colon and the four cells, so a whole row compares as one string:
// label 1 with 2, 28, 10 and 20 gives "1: 2 28 10 20".
std::string Cells(BpCUG* grid, int row) {
    std::string text = grid->GetRowLabelValue(row).utf8_string() + ":";
    for (int col = 0; col < 4; ++col)
        text += " " + grid->GetCellValue(row, col).utf8_string();
    return text;
}

using sheettest::EditorCloser;
using sheettest::ProgressWatcher;
using sheettest::WritePoint;

// Ends a sheet the scripted user left open (a failed assertion), so the test goes on.
struct SheetCloser {
    // A failed ASSERT inside the scripted lambda returns from that lambda only. The sheet would
    // then stay modal and the menu command that opened it would not return, so the guard is the
    // first thing each script creates.
    CVantrelRunSheet& sheet;
    ~SheetCloser() {
        // After OK or Cancel has ended the sheet it is no longer modal, and EndModal must not be
        // called on it a second time.
        if (sheet.IsModal())
            sheet.EndModal(wxID_CANCEL);
    }
};

// The program and its document start once for the suite and are shared by the tests, so runs made
// by one test are still there in the next. Each test therefore takes its own run as the last in
// the list and sets its own sheet handler before opening a sheet.
class VantrelPagesProgramTest : public wxtest::ProgramTest {
protected:
    // A fatal failure inside StartOnSamples returns only from that helper; the macro carries it
    // out to the suite's set-up.
    static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(StartOnSamples("quenlor6-vantrel-pages")); }

    static void TearDownTestSuite() {
        // A handler left set captures the locals of a finished test by reference, so it is dropped
        // before the program is stopped.
        SetVantrelRunSheetShownHandler(nullptr);
        Stop();
    }
};

} // namespace

// The handler is set first, then the menu command opens the sheet, and the script queued by the
// handler works the pages while the sheet is modal. The script mostly copies what it sees into
// locals, and these are checked after the sheet has closed, so one wrong value does not stop the
// remaining steps.
TEST_F(VantrelPagesProgramTest, StreamAndModelPagesOfANewFireGrowthRun) {
    CQNL4Doc* doc = app->GetActiveDocument();
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->IsLandscapeLoaded());
    CChildFrame* child = app->GetMainFrame()->GetActiveChildFrame();
    ASSERT_NE(child, nullptr);
    const CQuenlor2WorkArea& area = *doc->ActiveArea;
    // The ignition point is the middle of the work area, halfway between West and East and between
    // South and North, so it lies inside the landscape.
    const std::string ignitions =
        WritePoint(root + "/ignitions.shp", (area.West + area.East) / 2, (area.South + area.North) / 2);
    const std::string single = root + "/one.wxs";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the sheet opens it.
    std::ofstream(single)
        << "RAWS_UNITS: English\nRAWS_ELEVATION: 1200\nRAWS: 1\n2026 7 15 1000 70 40 0.00 5 "
           "180 10\n";
    const std::string stream = root + "/samples/sample.wxs";

    // Every 50 ms the closer looks for an editor and cancels it. It has to be running before the
    // script opens its first stream.
    EditorCloser closer;
    closer.Start(50);
    int sheets = 0;
    std::vector<std::string> rowsShown, secondRows;
    // These start as the opposite of what is expected below, so a script that stops early fails
    // the checks instead of passing on untouched values.
    bool datePickerOnOneRecord = true, datePickerOnSample = false, addBeforeStream = true;
    std::pair<int, int> afterTab, afterLastTab, afterBackTab;
    std::vector<std::string> applyMessages;
    std::vector<BurnPeriod> appliedBad, appliedGood;
    int rowHeightAfterResize = 0;
    int perimeterMin = 0, perimeterMax = 0, spotGridMin = 0, spotGridMax = 0, spotDistanceMax = 0;
    BpGridLayout secondLayout;
    SetVantrelRunSheetShownHandler([&](CVantrelRunSheet& sheet) {
        // Counts the sheets so that one handler can serve both: the first belongs to the new run,
        // the second is opened from the run's properties.
        ++sheets;
        // The handler only queues the script. It runs once the sheet is handling events, so that
        // OK and Cancel have a modal sheet to end.
        sheet.CallAfter([&] {
            SheetCloser guard{sheet};
            if (sheets == 2) {
                ASSERT_TRUE(sheet.SelectPage(VantrelSheetPage::WeatherStream));
                BpCUG* grid = sheet.streamPage->grid;
                for (int row = 0; row < grid->GetNumberRows(); ++row)
                    secondRows.push_back(Cells(grid, row));
                // Rows and layout are read before Cancel, while the sheet and its grid still
                // exist.
                grid->ReadLayout(secondLayout);
                Send(&sheet, wxEVT_BUTTON, wxID_CANCEL);
                return;
            }
            ASSERT_TRUE(sheet.SelectPage(VantrelSheetPage::WeatherStream));
            CVantrelWxBpPage* page = sheet.streamPage;
            ASSERT_NE(page, nullptr);
            BpCUG* grid = page->grid;
            // Read before a stream is opened: burn periods cannot be added until there is one.
            addBeforeStream = page->addButton->IsEnabled();

            // A stream of one record: nothing to pick a date from.
            ui.paths.push_back(single);
            // The path queued in ui.paths is the user's answer when the command asks for a file,
            // so it has to be pushed before the command is sent.
            Send(page, wxEVT_MENU, CmdOpenWxs);
            datePickerOnOneRecord = page->datePicker->IsEnabled();
            // Opening a second stream replaces the first; the run is later expected to hold
            // sample.wxs, not one.wxs.
            ui.paths.push_back(stream);
            Send(page, wxEVT_MENU, CmdOpenWxs);
            datePickerOnSample = page->datePicker->IsEnabled();

            Send(page->addButton, wxEVT_BUTTON, page->addButton->GetId());
            ASSERT_EQ(1, grid->GetNumberRows());
            TypeCell(grid, 0, BpColMonth, "2");
            TypeCell(grid, 0, BpColDay, "28");
            TypeCell(grid, 0, BpColStart, "10");
            TypeCell(grid, 0, BpColEnd, "20");
            Send(page->addButton, wxEVT_BUTTON, page->addButton->GetId());
            ASSERT_EQ(2, grid->GetNumberRows());
            // Only month and day are typed here. The hours 10 and 20 expected for this row are
            // those it was added with.
            TypeCell(grid, 1, BpColMonth, "12");
            TypeCell(grid, 1, BpColDay, "31");
            Send(page->addButton, wxEVT_BUTTON, page->addButton->GetId());
            ASSERT_EQ(3, grid->GetNumberRows());
            // Only the start hour is typed. The month and day expected for this row, 1 and 1, come
            // with the new row: the day after 31 December. The grid shows "abc" as typed; it
            // becomes a number only when the run is stored.
            TypeCell(grid, 2, BpColStart, "abc");
            for (int row = 0; row < 3; ++row)
                rowsShown.push_back(Cells(grid, row));

            // Tab runs on into the next row and wraps at the grid's ends.
            grid->SetGridCursor(0, BpColEnd);
            // From the last column of row 0 the cursor is expected at the first cell of row 1, (1,
            // 0).
            Tab(grid, false);
            afterTab = {grid->GetGridCursorRow(), grid->GetGridCursorCol()};
            grid->SetGridCursor(2, BpColEnd);
            // From the last cell of the last row the cursor wraps to (0, 0). The Shift+Tab that
            // follows starts there and wraps the other way, to (2, 3), so these two steps must
            // stay in this order.
            Tab(grid, false);
            afterLastTab = {grid->GetGridCursorRow(), grid->GetGridCursorCol()};
            Tab(grid, true);
            afterBackTab = {grid->GetGridCursorRow(), grid->GetGridCursorCol()};

            // Apply checks the periods: 27 December after 31 December is refused.
            CRun* run = sheet.GetRun();
            TypeCell(grid, 2, BpColMonth, "12");
            TypeCell(grid, 2, BpColDay, "27");
            // Clears what was gathered so far, so that the messages read below come from this
            // Apply alone.
            ui.Clear();
            Send(&sheet, wxEVT_BUTTON, wxID_APPLY);
            applyMessages = ui.Messages();
            // The run is read directly after the refused Apply. It must still hold no periods at
            // all: the two good rows are not stored without the third.
            appliedBad = run->vantrel.burnPeriods;
            // 1 January after 31 December passes where 27 December did not: a period may run over
            // the turn of the year, but may not step back a few days.
            TypeCell(grid, 2, BpColMonth, "1");
            TypeCell(grid, 2, BpColDay, "1");
            Send(&sheet, wxEVT_BUTTON, wxID_APPLY);
            appliedGood = run->vantrel.burnPeriods;

            // A row dragged taller: every row follows, and the font with it.
            grid->SetRowSize(0, 30);
            // SetRowSize changes row 0 without the event a drag would send, so the event is sent
            // by hand. Row 2 is measured afterwards to show that the height reached rows other
            // than the dragged one.
            wxGridSizeEvent resized(grid->GetId(), wxEVT_GRID_ROW_SIZE, grid, 0);
            grid->GetEventHandler()->ProcessEvent(resized);
            rowHeightAfterResize = grid->GetRowSize(2);
            // This width is set without an event. It is found again in the next sheet only because
            // the layout is read from the grid itself when the sheet closes.
            grid->SetColSize(BpColDay, 77);
            Shoot("vantrel-stream-page");

            ASSERT_TRUE(sheet.SelectPage(VantrelSheetPage::ModelSettings));
            CVantrelPage* model = sheet.modelPage;
            ASSERT_NE(model, nullptr);
            // The limits are read from the arrows' settings, not typed against, so the checks
            // below see the range the page worked out from the landscape's cell size.
            perimeterMin = static_cast<int>(model->perimeterResolution->arrows.Settings().MinValue);
            perimeterMax = static_cast<int>(model->perimeterResolution->arrows.Settings().MaxValue);
            spotGridMin = static_cast<int>(model->spotGrid->arrows.Settings().MinValue);
            spotGridMax = static_cast<int>(model->spotGrid->arrows.Settings().MaxValue);
            spotDistanceMax = static_cast<int>(model->spotDistance->arrows.Settings().MaxValue);
            ui.paths.push_back(ignitions);
            Send(model, wxEVT_MENU, CmdOpenIgnitionFile);
            model->crownMethod->SetSelection(0);
            // SetSelection changes a wxChoice silently; the event is what tells the page of the
            // user's choice.
            Send(model->crownMethod, wxEVT_CHOICE, model->crownMethod->GetId());
            // The up arrow from 34, as the toolkit reports it: the step, then the position.
            model->timeStep->SetText("34");
            // One press arrives as two events, but must count as one step: 34 becomes 35, not 36.
            for (wxEventType type : {wxEVT_SPIN_UP, wxEVT_SPIN}) {
                wxSpinEvent step(type, model->timeStep->spin->GetId());
                step.SetEventObject(model->timeStep->spin);
                model->timeStep->spin->GetEventHandler()->ProcessEvent(step);
            }
            Shoot("vantrel-model-page");
            Send(&sheet, wxEVT_BUTTON, wxID_OK);
        });
    });

    // The command returns only after the script has closed the sheet with OK, so the locals are
    // filled and the run is stored when the checks begin.
    Send(child, wxEVT_MENU, WxId(doccmd::NewVantrelRun));
    Pump();
    // This has to hold before the last run is taken: without a sheet, the locals would still have
    // their starting values.
    ASSERT_EQ(1, sheets) << "New Vantrel Run opened no sheet";
    CRun* run = doc->ActiveArea->Runs.back();
    ASSERT_TRUE(run->isVantrelRun);

    EXPECT_FALSE(addBeforeStream);
    EXPECT_FALSE(datePickerOnOneRecord) << "first and last record are the same";
    EXPECT_TRUE(datePickerOnSample);
    // A lower bound, because the closer counts each Cancel it sends and not each file opened.
    EXPECT_GE(closer.closed, 2) << "each opened stream opens the editor";
    EXPECT_EQ((std::vector<std::string>{"1: 2 28 10 20", "2: 12 31 10 20", "3: 1 1 abc 20"}), rowsShown);
    EXPECT_EQ(std::make_pair(1, 0), afterTab);
    EXPECT_EQ(std::make_pair(0, 0), afterLastTab);
    EXPECT_EQ(std::make_pair(2, 3), afterBackTab);
    EXPECT_EQ(std::vector<std::string>{"Error, burn period 3 is earlier than burn period 2"}, applyMessages);
    EXPECT_TRUE(appliedBad.empty()) << "a refused grid stays out of the run";
    // The third period was shown as "1: 1 abc 20" in its cells and is stored as 1, 1, 0, 20; the
    // text did not make Apply refuse the row.
    EXPECT_EQ((std::vector<BurnPeriod>{{2, 28, 10, 20}, {12, 31, 10, 20}, {1, 1, 0, 20}}), appliedGood)
        << "text that is no number stores 0";
    EXPECT_EQ(30, rowHeightAfterResize);

    // At 30 m the resolutions start at 3 and the spotting grid ends at 300.
    EXPECT_EQ(3, perimeterMin);
    EXPECT_EQ(10000, perimeterMax);
    // With 30 m cells the lower limit 3 is a tenth of the cell and the upper limit 300 is ten
    // times the cell. The sample's cell size therefore decides these numbers, and they change with
    // it.
    EXPECT_EQ(3, spotGridMin);
    EXPECT_EQ(300, spotGridMax);
    EXPECT_EQ(300, spotDistanceMax);

    EXPECT_EQ(stream, run->inputs.weatherStreamFile);
    EXPECT_EQ(ignitions, run->vantrel.ignitionFile);
    // Fatal, because the next check reads through the theme.
    ASSERT_TRUE(run->vantrelIgnitionsTheme);
    EXPECT_EQ("Vantrel Ignitions", run->vantrelIgnitionsTheme->Name);
    EXPECT_EQ(0, run->outputs.crownFireMethod);
    EXPECT_EQ(35.0, run->vantrel.timeStep);
    // The layout is kept outside the sheet and the run, and is marked as saved once a sheet has
    // closed with it.
    EXPECT_TRUE(GetBpGridLayout().saved);

    // The run's next sheet: the grid as the last one left it.
    OnRunProperties(*run);
    Pump();
    ASSERT_EQ(2, sheets);
    // The new sheet fills its grid from the stored numbers, so the cell that showed "abc" now
    // shows 0.
    EXPECT_EQ((std::vector<std::string>{"1: 2 28 10 20", "2: 12 31 10 20", "3: 1 1 0 20"}), secondRows);
    // The font follows the row height: rows made 30 high come back with a font height of 26.
    EXPECT_EQ(26, secondLayout.fontHeight);
    ASSERT_EQ(5u, secondLayout.widths.size());
    // The widths begin with the row label column, so grid column 1, the day, is at index 2, and
    // four columns make five entries.
    EXPECT_EQ(77, secondLayout.widths[2]);
    EXPECT_EQ(GetBpGridLayout().widths, secondLayout.widths);
    closer.Stop();
}

// Fills the pages with the least a launch needs here: moistures, stream with one burn period,
// ignition and one output. It then launches from the open sheet and checks both the sheet's status
// and the run's theme.
TEST_F(VantrelPagesProgramTest, LaunchFromWhatThePagesStored) {
    CQNL4Doc* doc = app->GetActiveDocument();
    ASSERT_NE(doc, nullptr);
    CChildFrame* child = app->GetMainFrame()->GetActiveChildFrame();
    ASSERT_NE(child, nullptr);
    const CQuenlor2WorkArea& area = *doc->ActiveArea;
    const std::string ignitions = WritePoint(root + "/launch-ignitions.shp", (area.West + area.East) / 2,
                                             (area.South + area.North) / 2);

    EditorCloser closer;
    closer.Start(50);
    // No time limit is given, so this watcher presses the button only when it reads "Ok"; it does
    // not cancel a slow run.
    ProgressWatcher watcher;
    std::string statusBefore, statusAfter;
    bool launchEnabled = false;
    SetVantrelRunSheetShownHandler([&](CVantrelRunSheet& sheet) {
        sheet.CallAfter([&] {
            SheetCloser guard{sheet};
            CVantrelFbInputsPage* inputs = sheet.inputsPage;
            ui.paths.push_back(root + "/samples/sample.fms");
            Send(inputs, wxEVT_MENU, ID_OPEN_FMS);

            // The stream's first afternoon burns from 13:00 to 16:00.
            ASSERT_TRUE(sheet.SelectPage(VantrelSheetPage::WeatherStream));
            CVantrelWxBpPage* stream = sheet.streamPage;
            ui.paths.push_back(root + "/samples/sample.wxs");
            Send(stream, wxEVT_MENU, CmdOpenWxs);
            // The new row brings its own date; only the two hours are typed over.
            Send(stream->addButton, wxEVT_BUTTON, stream->addButton->GetId());
            ASSERT_EQ(1, stream->grid->GetNumberRows());
            TypeCell(stream->grid, 0, BpColStart, "13");
            TypeCell(stream->grid, 0, BpColEnd, "16");

            ASSERT_TRUE(sheet.SelectPage(VantrelSheetPage::ModelSettings));
            CVantrelPage* model = sheet.modelPage;
            ui.paths.push_back(ignitions);
            Send(model, wxEVT_MENU, CmdOpenIgnitionFile);
            model->crownMethod->SetSelection(0);
            Send(model->crownMethod, wxEVT_CHOICE, model->crownMethod->GetId());

            ASSERT_TRUE(sheet.SelectPage(VantrelSheetPage::Outputs));
            wxCheckBox* arrival = sheet.outputsPage->boxes[VOutArrival];
            arrival->SetValue(true);
            // SetValue ticks a wxCheckBox without an event, so the tick is also sent as one, with
            // 1 for checked.
            Send(arrival, wxEVT_CHECKBOX, arrival->GetId(), 1);
            Send(&sheet, wxEVT_BUTTON, wxID_APPLY);
            // Status 0 speaks of the inputs and status 2, read after the run, of the outputs.
            statusBefore = sheet.Rules().GetStatus()[0];
            launchEnabled = sheet.launchButton->IsEnabled();
            // The watcher must be ticking before Launch is sent, since that call returns only when
            // the progress dialog has been dismissed, and the watcher is what dismisses it.
            watcher.Start(200);
            Send(&sheet, wxEVT_BUTTON, RunSheetLaunchId);
            watcher.Stop();
            statusAfter = sheet.Rules().GetStatus()[2];
            Send(&sheet, wxEVT_BUTTON, wxID_OK);
        });
    });
    Send(child, wxEVT_MENU, WxId(doccmd::NewVantrelRun));
    Pump();
    closer.Stop();
    CRun* run = doc->ActiveArea->Runs.back();
    ASSERT_TRUE(run->isVantrelRun);
    EXPECT_EQ("Inputs OK", statusBefore);
    EXPECT_TRUE(launchEnabled);
    EXPECT_TRUE(watcher.sawOk) << "last progress text: " << watcher.lastStatus;
    EXPECT_EQ("Existing outputs up to date", statusAfter);
    // Fatal, because the hours below are read from the first period.
    ASSERT_EQ(1u, run->vantrel.burnPeriods.size());
    EXPECT_EQ(13, run->vantrel.burnPeriods[0].startHour);
    EXPECT_EQ(16, run->vantrel.burnPeriods[0].endHour);
    // Themes are looked up by number; the name checked below confirms that 37 is the arrival time.
    const CTheme* arrival = run->FindTheme(37);
    ASSERT_NE(arrival, nullptr);
    EXPECT_EQ("Vantrel Arrival Time", arrival->Name);
}

// The conditioning start's minutes stepped with the picker's arrows carry into the hour: 10:00
// "-" gives 09:59, and "+" brings back 10:00.
TEST_F(VantrelPagesProgramTest, TheConditioningTimeCarriesItsMinutesIntoTheHour) {
    CChildFrame* child = app->GetMainFrame()->GetActiveChildFrame();
    ASSERT_NE(child, nullptr);
    EditorCloser closer;
    closer.Start(50);
    std::vector<std::string> times;
    // Shows that the script began; without it an unopened sheet would only appear as an empty list
    // of times.
    bool opened = false;
    SetVantrelRunSheetShownHandler([&](CVantrelRunSheet& sheet) {
        sheet.CallAfter([&] {
            SheetCloser guard{sheet};
            opened = true;
            ASSERT_TRUE(sheet.SelectPage(VantrelSheetPage::WeatherStream));
            CVantrelWxBpPage* page = sheet.streamPage;
            ui.paths.push_back(root + "/samples/sample.wxs");
            Send(page, wxEVT_MENU, CmdOpenWxs);
            Pump(10);
            wxTimePickerCtrl* picker = page->timePicker;
            ASSERT_TRUE(picker->IsEnabled());
            // Starting from the picker's own value and changing only the time keeps its date part
            // as it was.
            wxDateTime ten = picker->GetValue();
            ASSERT_TRUE(ten.IsValid());
            ten.SetHour(10).SetMinute(0).SetSecond(0);
            picker->SetValue(ten);
            wxTextCtrl* text = nullptr;
            wxSpinButton* arrows = nullptr;
            // The text field and arrows are inner children of the picker with no accessors of
            // their own, so they are found by type. A picker without such children stops the
            // script at the check below.
            for (wxWindow* w : picker->GetChildren()) {
                if (auto* t = dynamic_cast<wxTextCtrl*>(w))
                    text = t;
                if (auto* a = dynamic_cast<wxSpinButton*>(w))
                    arrows = a;
            }
            ASSERT_TRUE(text && arrows);
            // The minutes clicked, then "-" (the left half of the arrows) and "+".
            const int minutes = text->GetTextExtent("10:0").x;
            // The width of "10:0" plus two pixels falls within the last minute digit, which makes
            // the minutes the part the arrows step.
            wxtest::ClickOn(text, wxPoint(minutes + 2, text->GetClientSize().y / 2));
            wxtest::ClickOn(arrows, wxPoint(arrows->GetSize().x / 4, arrows->GetSize().y / 2));
            // The first step borrows from the hour, 10:00 to 09:59. The second starts from that
            // result, so each value is read straight after its click.
            times.push_back(picker->GetValue().Format("%H:%M").utf8_string());
            wxtest::ClickUpArrow(arrows);
            times.push_back(picker->GetValue().Format("%H:%M").utf8_string());
            Send(&sheet, wxEVT_BUTTON, wxID_CANCEL);
        });
    });
    Send(child, wxEVT_MENU, WxId(doccmd::NewVantrelRun));
    Pump();
    SetVantrelRunSheetShownHandler(nullptr);
    ASSERT_TRUE(opened);
    EXPECT_EQ(times, (std::vector<std::string>{"09:59", "10:00"}));
}
