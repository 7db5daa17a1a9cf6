// The tool started through its own start-up under Xvfb: the real map page (no network), a fetch
// against the local HTTPS stub, the progress dialog's cancel and the history window.

#include "Terrafetch/LandscapeJob.h"
#include "Terrafetch/ui/HistoryDialog.h"
#include "Terrafetch/ui/JobProgressDialog.h"
#include "Terrafetch/ui/TerrafetchApp.h"
#include "Terrafetch/ui/WebBrowser.h"
#include "platform/core/Paths.h"
#include "platform/core/Ui.h"

#include "../LandscapeJobFixture.h"
#include "../StubService.h"
#include "tests/support/MapPageChecks.h"
#include "tests/support/UserInput.h"
#include "tests/support/WxPump.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/webview.h>

namespace {

using wxtest::ClickUpArrow;
using wxtest::Pump;
using wxtest::PumpUntil;

// The state every test here shares. dialog doubles as the mark of a finished start: it stays null
// until the main window exists, and each test asserts on it before touching anything else. As the
// one dialog serves the whole process, fields, destination and service addresses set by one test
// are still there in the next, so a test has to set whatever it depends on.
struct ToolUnderTest {
    std::string root;
    std::unique_ptr<stubtest::StubService> stub;
    CTerrafetchApp* app = nullptr;
    CTerrafetchDlg* dialog = nullptr;
};

// Starts the tool once per process, configured for a "success" run of the stub.
ToolUnderTest& Tool() {
    static ToolUnderTest tool;
    // A start that failed leaves dialog null, so the next call goes through the whole set-up again
    // instead of returning a half-filled object.
    if (tool.dialog)
        return tool;
    // mkdtemp replaces the X characters in place, so it needs a writable buffer and not a literal.
    std::string pattern = "/tmp/terrafetch-window-XXXXXX";
    tool.root = mkdtemp(pattern.data());
    // Static, so that it lives until the process ends; as a plain local it would go at the end of
    // this call while the tests still need the folder.
    static const stubtest::RemoveAtExit cleanup(tool.root);
    tool.stub = std::make_unique<stubtest::StubService>("success");
    const std::string config = tool.root + "/Terrafetch.xml";
    // The stream is a temporary, closed at the end of this statement, so the whole file is on disk
    // before the tool starts. The tests lean on these values: their boxes lie inside the CONUS
    // bounds and within 4 by 4 degrees, the empty tileURL keeps the map off the network, and
    // downloadLimit is the 16 MB that the endless download's message names.
    std::ofstream(config)
        << "<terrafetch><limits latitude=\"4\" longitude=\"4\"/>"
        << "<connectURL value=\"" << tool.stub->Host() << "\"/>"
        << "<submitURL value=\"" << tool.stub->Prefix() << "/gp/submitJob?\"/>"
        << "<statusURL value=\"" << tool.stub->Prefix() << "/jobs/%s\"/>"
        << "<caFile value=\"" << stubtest::CaFile()
        << "\"/><downloadLimit megabytes=\"16\"/><tileURL value=\"\"/>"
        << "<bounds><item name=\"CONUS\" top=\"49.5\" left=\"-125\" right=\"-66\" bottom=\"24\"/>"
        << "</bounds><tvversions><item name=\"Version 2022\" elev=\"E\" slope=\"S\" aspect=\"A\" "
        << "fuel=\"F\" canopy=\"C\" height=\"H\" base=\"B\" bulk=\"D\" fccs=\"X\" CONUS=\"1\"/>"
        << "</tvversions></terrafetch>";
    // The argument count and array are static because the toolkit may refer to them after this
    // function has returned. The array ends in a null pointer that argc does not count.
    static int argc = 1;
    static std::string arg0 = "Terrafetch";
    static char* argv[] = {arg0.data(), nullptr};
    // The folders are set in the callback, where the application object can be reached through
    // wxGetApp(); mainDialog is read only after the start has reported success.
    const bool started = wxtest::StartTool(argc, argv, [&] {
        tool.app = &wxGetApp();
        const char* build = std::getenv("QUENLOR_BUILD_DIR");
        // Without the environment variable the data folder is looked for under the current
        // directory, so the test then has to be run from the build directory.
        tool.app->folders.dataFolder = std::string(build ? build : ".") + "/share/quenlor6/terrafetch";
        tool.app->folders.appFolder = tool.root + "/app";
        tool.app->folders.configPath = config;
        tool.app->foldersGiven = true;
    });
    if (!started)
        return tool;
    tool.dialog = tool.app->mainDialog;
    return tool;
}

// Gives null when the id is unknown or belongs to another kind of control. Callers use the result
// unchecked, so they must pass the id of one of the dialog's text fields.
wxTextCtrl* Edit(CTerrafetchDlg* dialog, int id) {
    return dynamic_cast<wxTextCtrl*>(dialog->FindWindow(id));
}

// The page's result comes back as text, which is why the tests compare with "1", "true" or
// "object". Many scripts end in a conditional expression to give a result that is easy to compare.
std::string RunScript(CTerrafetchDlg* dialog, const std::string& script) {
    return wxtest::RunPageScript(dialog->Browser(), script);
}

// Follows a box both ways: from the page into the four fields, then from the fields back to the
// page. Changes cross between the two through the event loop, so each crossing is waited for with
// PumpUntil.
TEST(TerrafetchWindow, MapBoxReachesTheSpinsAndCoordinatesRedrawTheBox) {
    ToolUnderTest& tool = Tool();
    ASSERT_NE(tool.dialog, nullptr);
    CTerrafetchDlg* dialog = tool.dialog;
    // typeof does not throw on a name that is not declared yet, it gives "undefined", so this can
    // be asked safely while the page is still loading. It is an assertion because nothing below
    // can work without the page.
    ASSERT_TRUE(PumpUntil([&] { return RunScript(dialog, "typeof mbrLayer") == "object"; }))
        << "the map page did not load";
    // While the page draws its base map a result can come back empty: asked again until it comes.
    EXPECT_TRUE(PumpUntil([&] { return RunScript(dialog, "typeof L.rectangle") == "function"; }));
    // An empty tile address: no tiles are asked for.
    EXPECT_TRUE(PumpUntil([&] { return RunScript(dialog, "tileLayer === null") == "true"; }));
    // Script dialogs are answered silently: a confirm reads as declined and nothing hangs.
    EXPECT_TRUE(PumpUntil([&] {
        return RunScript(dialog, "alert('hello'); confirm('sure?') === true ? 'yes' : 'no'") == "no";
    }));

    // A box drawn by the page's own box tool code.
    RunScript(dialog, "finishBox(L.latLngBounds([46, -114.5], [47.123456, -113.5])); 1");
    // The fields hold four decimals: 47.123456 arrives as 47.1235. Only north is waited for, so
    // the other three fields must be filled by the time it shows its value.
    ASSERT_TRUE(PumpUntil([&] { return Edit(dialog, CTerrafetchDlg::IDC_NORTH)->GetValue() == "47.1235"; }));
    EXPECT_EQ(Edit(dialog, CTerrafetchDlg::IDC_SOUTH)->GetValue(), "46.0000");
    EXPECT_EQ(Edit(dialog, CTerrafetchDlg::IDC_WEST)->GetValue(), "-114.5000");
    EXPECT_EQ(Edit(dialog, CTerrafetchDlg::IDC_EAST)->GetValue(), "-113.5000");

    // A typed coordinate redraws one rectangle of the box.
    auto* fccs = dynamic_cast<wxCheckBox*>(dialog->FindWindow(CTerrafetchDlg::IDC_FCCS));
    // Ticked before the coordinate changes, to show that handling the edit does not put the other
    // controls back to their defaults.
    fccs->SetValue(true);
    // SetValue sends a text event as typing does; ChangeValue would not, and the redraw would
    // never be set off.
    Edit(dialog, CTerrafetchDlg::IDC_SOUTH)->SetValue("45.5");
    // toBBoxString gives west, south, east, north. North is 47.1235 and not the 47.123456 that was
    // drawn, as the new rectangle comes from the field's text. The single entry in the array shows
    // that the old rectangle was replaced and not added to.
    const std::string expected = R"(["-114.5,45.5,-113.5,47.1235"])";
    EXPECT_TRUE(PumpUntil([&] {
        return RunScript(dialog, "JSON.stringify(mbrLayer.getLayers().map(function (l) { return "
                                 "l.getBounds().toBBoxString(); }))") == expected;
    })) << RunScript(dialog, "JSON.stringify(mbrLayer.getLayers().map(function (l) { return "
                             "l.getBounds().toBBoxString(); }))");
    EXPECT_TRUE(fccs->GetValue()); // what the user ticked stays ticked
    // Put back because the later tests use the same dialog.
    fccs->SetValue(false);

    // An arrow step moves the edit by one step and redraws the box as well.
    wxWindow* northButton = dialog->FindWindow(CTerrafetchDlg::IDC_NORTH_SPIN);
    ASSERT_NE(northButton, nullptr);
    // The event is built by hand, so this checks the dialog's handler alone; a click on the real
    // arrow is tested in TheArrowsStepFromTheTypedValue.
    wxSpinEvent up(wxEVT_SPIN_UP, CTerrafetchDlg::IDC_NORTH_SPIN);
    up.SetEventObject(northButton);
    northButton->ProcessWindowEvent(up);
    // One step is 0.01 degrees: 47.1235 becomes 47.1335. The handler runs inside
    // ProcessWindowEvent, so the field can be read at once, while the page below has to be waited
    // for.
    EXPECT_EQ(Edit(dialog, CTerrafetchDlg::IDC_NORTH)->GetValue(), "47.1335");
    EXPECT_TRUE(PumpUntil([&] {
        return RunScript(dialog, "JSON.stringify(mbrLayer.getLayers().map(function (l) { return "
                                 "l.getBounds().toBBoxString(); }))") == R"(["-114.5,45.5,-113.5,47.1335"])";
    }));
}

// Goes once through a whole successful run, from the refused press without a destination to the
// history row being loaded back. It counts on a dialog with no destination and on an empty
// history, so a test that sets either must not run before it in the same process.
TEST(TerrafetchWindow, FetchAgainstTheStubShowsSuccessWritesLogsAndHistory) {
    ToolUnderTest& tool = Tool();
    ASSERT_NE(tool.dialog, nullptr);
    CTerrafetchDlg* dialog = tool.dialog;
    // While this object lives, messages are recorded instead of shown, and file questions are
    // answered from its paths list. Without it the first message box would wait for a user.
    platform::ScopedRecordingUi ui;
    Edit(dialog, CTerrafetchDlg::IDC_NORTH)->SetValue("47.0000");
    Edit(dialog, CTerrafetchDlg::IDC_SOUTH)->SetValue("46.0000");
    Edit(dialog, CTerrafetchDlg::IDC_WEST)->SetValue("-114.5000");
    Edit(dialog, CTerrafetchDlg::IDC_EAST)->SetValue("-113.5000");
    const std::string destination = tool.root + "/north ridge.zip";

    // Checks come first: no destination yet.
    auto* fetch = dynamic_cast<wxButton*>(dialog->FindWindow(CTerrafetchDlg::IDC_FETCH));
    wxCommandEvent press(wxEVT_BUTTON, CTerrafetchDlg::IDC_FETCH);
    press.SetEventObject(fetch);
    fetch->ProcessWindowEvent(press);
    // The whole list is compared, so a second message would fail here too. It is then cleared, so
    // that the next check sees only what follows.
    ASSERT_EQ(ui->Messages(), std::vector<std::string>{"Error: Select a Destination File"});
    ui->Clear();

    // The "..." button asks for the destination through the Ui seam.
    ui->paths.push_back(destination);
    auto* browse = dialog->FindWindow(CTerrafetchDlg::IDC_BROWSE);
    wxCommandEvent browsePress(wxEVT_BUTTON, CTerrafetchDlg::IDC_BROWSE);
    browsePress.SetEventObject(browse);
    browse->ProcessWindowEvent(browsePress);
    // SetSelection sends no event, so the fetch has to find the chosen version by reading the
    // control itself.
    dynamic_cast<wxChoice*>(dialog->FindWindow(CTerrafetchDlg::IDC_VERSION))->SetSelection(0);
    ui->Clear();

    // The job runs to its end inside this call: the progress dialog has its own event loop, and
    // the handler comes back only when that is over. That is why the outcome and the message are
    // checked without pumping.
    fetch->ProcessWindowEvent(press);
    EXPECT_EQ(dialog->LastOutcome(), OutcomeDownloaded);
    ASSERT_EQ(ui->Messages(),
              std::vector<std::string>{"Landscape download successful! File saved to\n" + destination});
    EXPECT_TRUE(dialog->FindWindow(CTerrafetchDlg::IDC_OPEN_FILE)->IsEnabled());
    EXPECT_EQ(dialog->LastSavedFile(), destination);
    const std::string app = tool.root + "/app";
    EXPECT_NE(stubtest::ReadText(app + "/lastResponse.log").find("esriJobSucceeded"), std::string::npos);
    EXPECT_NE(stubtest::ReadText(app + "/outputFile.log").find("out.zip"), std::string::npos);
    // The zip's metadata file named no raster of it: left out, and the log says so.
    EXPECT_NE(stubtest::ReadText(app + "/outputFile.log").find("Left out of the zip"), std::string::npos);
    EXPECT_NE(stubtest::ReadText(app + "/outputFile.log").find("metadata/lf.xml"), std::string::npos);

    // Read back from disk and not from the dialog, so this checks what was really written.
    // Coordinates are kept as the text of the fields, with four decimals, and the version joins
    // the configured name with its region.
    const HistoryFile history = ReadHistoryFile(dialog->HistoryPath());
    ASSERT_EQ(history.jobs.size(), 1u);
    EXPECT_EQ(history.jobs[0].north, "47.0000");
    EXPECT_EQ(history.jobs[0].west, "-114.5000");
    EXPECT_EQ(history.jobs[0].version, "Version 2022 ( CONUS)");
    EXPECT_EQ(history.jobs[0].destination, destination);

    // The row loads back through the history window's "Load Selected".
    Edit(dialog, CTerrafetchDlg::IDC_NORTH)->SetValue("48");
    // North was changed to 48 just before, so finding 47.0000 at the end can only come from the
    // stored row.
    CHistoryDialog historyDialog(dialog, dialog->HistoryPath());
    ASSERT_EQ(historyDialog.Grid()->GetNumberRows(), 1);
    // CallAfter queues the call until the event loop of ShowModal runs it. Called directly, it
    // would try to close a dialog that is not modal yet, and ShowModal would then wait for a user.
    historyDialog.CallAfter([&] { historyDialog.OnLoadSelected(); });
    ASSERT_EQ(historyDialog.ShowModal(), wxID_OK);
    ASSERT_TRUE(historyDialog.Result());
    dialog->ApplyHistoryJob(*historyDialog.Result());
    EXPECT_EQ(Edit(dialog, CTerrafetchDlg::IDC_NORTH)->GetValue(), "47.0000");
}

// Cancels through the main window's own fetch, which shows what the user is told and what is left
// on disk. CancelWhileTheServiceHoldsAStatusRequest covers the progress dialog by itself.
TEST(TerrafetchWindow, CancelledFetchShowsJobCancelledAndAddsNoHistory) {
    ToolUnderTest& tool = Tool();
    ASSERT_NE(tool.dialog, nullptr);
    CTerrafetchDlg* dialog = tool.dialog;
    platform::ScopedRecordingUi ui;
    stubtest::StubService stub("hold");
    // The %s stands where the job's id goes, as the cancel request for j1 below shows. The
    // addresses stay set after this test, when its stub is gone, so a later test that fetches must
    // set its own.
    dialog->SetServiceAddresses(stub.Host(), stub.Prefix() + "/gp/submitJob?", stub.Prefix() + "/jobs/%s");
    // Counted first because earlier tests may have left rows; only the difference matters.
    const size_t historyBefore = ReadHistoryFile(dialog->HistoryPath()).jobs.size();
    Edit(dialog, CTerrafetchDlg::IDC_NORTH)->SetValue("47.0000");
    Edit(dialog, CTerrafetchDlg::IDC_SOUTH)->SetValue("46.0000");
    Edit(dialog, CTerrafetchDlg::IDC_WEST)->SetValue("-114.5000");
    Edit(dialog, CTerrafetchDlg::IDC_EAST)->SetValue("-113.5000");
    dialog->SetDestination(tool.root + "/cancelled.zip");
    dynamic_cast<wxChoice*>(dialog->FindWindow(CTerrafetchDlg::IDC_VERSION))->SetSelection(0);

    // Cancel once the service holds the first status request.
    wxTimer poll;
    // The timer fires every 20 ms, so this flag keeps a later tick from cancelling a second time.
    bool cancelled = false;
    // The press below does not return until the job is over, so only something run by the progress
    // dialog's event loop can act in the meantime. The timer is that something.
    poll.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        // The handler creates the progress dialog, so it has to be looked up by id; the result is
        // null until it is open. Two requests means the submit and the first status request have
        // both arrived.
        auto* progress = dynamic_cast<CJobProgressDialog*>(wxWindow::FindWindowById(CJobProgressDialog::IDD));
        if (!cancelled && progress && stub.Requests().size() >= 2) {
            cancelled = true;
            progress->Cancel();
        }
    });
    poll.Start(20);
    auto* fetch = dialog->FindWindow(CTerrafetchDlg::IDC_FETCH);
    wxCommandEvent press(wxEVT_BUTTON, CTerrafetchDlg::IDC_FETCH);
    press.SetEventObject(fetch);
    fetch->ProcessWindowEvent(press);
    // Stopped before the locals that its handler holds by reference go out of scope.
    poll.Stop();
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(dialog->LastOutcome(), OutcomeCancelled);
    EXPECT_EQ(ui->Messages(), std::vector<std::string>{"Job cancelled."});
    const auto requests = stub.Requests();
    // Submit, status and cancel, with no further status request after the cancel. It is an
    // assertion because the next line reads the third entry.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[2], "GET /jobs/j1/cancel?f=json");
    EXPECT_NE(stubtest::ReadText(tool.root + "/app/lastResponse.log").find("esriJobCancelling"),
              std::string::npos);
    EXPECT_NE(stubtest::ReadText(tool.root + "/app/outputFile.log").find("No output file response string"),
              std::string::npos);
    EXPECT_EQ(ReadHistoryFile(dialog->HistoryPath()).jobs.size(), historyBefore);
    EXPECT_FALSE(std::filesystem::exists(tool.root + "/cancelled.zip"));
}

// Requests() is asked anew on each call, so this can be polled while the stub is still adding
// lines. The match is on the whole line; besides requests the list holds the stub's own ANSWER
// lines, which tell how a held answer ended.
bool Logged(const stubtest::StubService& stub, const std::string& line) {
    const auto requests = stub.Requests();
    return std::find(requests.begin(), requests.end(), line) != requests.end();
}

// Cancel during the download, the service holding its answer to the cancel: the box closes and the
// message comes without waiting for that answer or for the partial download to go; both are
// finished afterwards, and the earlier file is all that is left.
TEST(TerrafetchWindow, CancelDuringADownloadClosesTheBoxFirstAndLeavesNothingBehind) {
    ToolUnderTest& tool = Tool();
    ASSERT_NE(tool.dialog, nullptr);
    CTerrafetchDlg* dialog = tool.dialog;
    platform::ScopedRecordingUi ui;
    stubtest::StubService stub("heldcancel");
    dialog->SetServiceAddresses(stub.Host(), stub.Prefix() + "/gp/submitJob?", stub.Prefix() + "/jobs/%s");
    // A folder of its own, so that at the end everything found in it can be compared with the one
    // file that belongs there.
    const std::string folder = tool.root + "/heldcancel";
    std::filesystem::create_directories(folder);
    const std::string destination = folder + "/north ridge.zip";
    // The file is there before the fetch. SetDestination hands over the path directly, so the
    // question about replacing it, which belongs to the "..." button, does not come up.
    std::ofstream(destination) << "earlier";
    dialog->SetDestination(destination);
    Edit(dialog, CTerrafetchDlg::IDC_NORTH)->SetValue("47.0000");
    Edit(dialog, CTerrafetchDlg::IDC_SOUTH)->SetValue("46.0000");
    Edit(dialog, CTerrafetchDlg::IDC_WEST)->SetValue("-114.5000");
    Edit(dialog, CTerrafetchDlg::IDC_EAST)->SetValue("-113.5000");
    dynamic_cast<wxChoice*>(dialog->FindWindow(CTerrafetchDlg::IDC_VERSION))->SetSelection(0);

    wxTimer poll;
    bool cancelled = false;
    poll.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        auto* progress = dynamic_cast<CJobProgressDialog*>(wxWindow::FindWindowById(CJobProgressDialog::IDD));
        // Waiting for more than 1 << 20 = 1048576 bytes next to the destination makes sure the
        // download is well under way, and not merely announced, when the button is clicked.
        if (!cancelled && progress && stubtest::BytesBeside(folder, destination) > (1 << 20)) {
            cancelled = true;
            wxtest::ClickButton(progress, CJobProgressDialog::IDC_CANCEL);
        }
    });
    poll.Start(20);
    wxtest::ClickButton(dialog, CTerrafetchDlg::IDC_FETCH);
    // The message is the sign that the progress box has closed. It is waited for, so the test does
    // not depend on the click having been fully handled when ClickButton returns.
    ASSERT_TRUE(PumpUntil([&] { return !ui->Messages().empty(); }));
    poll.Stop();
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(dialog->LastOutcome(), OutcomeCancelled);
    EXPECT_EQ(ui->Messages(), std::vector<std::string>{"Job cancelled."});
    // The box closed while the service still held the cancel's answer, the partial download waiting
    // behind it.
    EXPECT_FALSE(Logged(stub, "ANSWER /jobs/j1/cancel?f=json released"));
    // Both endings of the held answer are ruled out: released by the request further down, or
    // ended without it. Either line here would mean the order of events was not the one under
    // test.
    EXPECT_FALSE(Logged(stub, "ANSWER /jobs/j1/cancel?f=json unreleased"));
    EXPECT_GT(stubtest::BytesBeside(folder, destination), 0);

    // The cancel request must have reached the stub before the release is sent; only then is there
    // a held answer to let go.
    EXPECT_TRUE(PumpUntil([&] { return Logged(stub, "GET /jobs/j1/cancel?f=json"); }));
    platform::HttpOptions options;
    options.caFile = stubtest::CaFile();
    // A client separate from the tool's, given the stub's CA file so that it accepts the stub's
    // certificate.
    platform::Http http(options);
    EXPECT_TRUE(http.Get("https://" + stub.Host() + stub.Prefix() + "/release").IsSuccess());
    // Both have to hold together: the partial download is gone and the held answer went out
    // because of the release.
    EXPECT_TRUE(PumpUntil([&] {
        return stubtest::BytesBeside(folder, destination) == 0 &&
               Logged(stub, "ANSWER /jobs/j1/cancel?f=json released");
    }));
    // More than a megabyte had arrived by the time of the cancel, so the old content shows that
    // the download is not written straight into the destination.
    EXPECT_EQ(stubtest::ReadText(destination), "earlier");
    std::vector<std::string> left;
    // The walk lists folders as well as files, so even an empty folder left behind would make the
    // comparison fail.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        left.push_back(entry.path().string());
    EXPECT_EQ(left, std::vector<std::string>{destination});
}

// Runs the progress dialog directly on a job filled in by hand. The main window is only its
// parent, so the addresses set there play no part.
TEST(TerrafetchWindow, CancelWhileTheServiceHoldsAStatusRequest) {
    ToolUnderTest& tool = Tool();
    ASSERT_NE(tool.dialog, nullptr);
    stubtest::StubService stub("hold");
    // Declared outside the block below because the dialog works on this object: its outcome is
    // read after the dialog has been destroyed.
    CLandscapeJob job;
    job.host = stub.Host();
    job.submitUrl = stub.Prefix() + "/gp/submitJob?";
    job.statusUrl = stub.Prefix() + "/jobs/%s";
    job.caFile = stubtest::CaFile();
    job.destinationPath = tool.root + "/held.zip";
    int endCode = 0;
    wxString statusAtEnd;
    {
        CJobProgressDialog progress(tool.dialog, job);
        // Shortens the wait between status requests so that the test does not sit through the
        // normal interval.
        progress.GetThreadData().pollInterval = std::chrono::milliseconds(10);
        wxTimer poll;
        bool cancelled = false;
        poll.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            if (!cancelled && stub.Requests().size() >= 2) {
                cancelled = true;
                // The button and the text are checked straight after the call, without pumping:
                // the user must see at once that the cancel was taken, although the service is
                // still holding its answer.
                progress.Cancel();
                EXPECT_FALSE(progress.IsCancelEnabled());
                EXPECT_EQ(progress.GetStatusText(), "Cancelling Terrafetch..");
            }
            statusAtEnd = progress.GetStatusText();
        });
        poll.Start(20);
        endCode = progress.DoModal();
        poll.Stop();
        // The worker must have ended by the time DoModal returns, as the dialog and its thread
        // data are destroyed at the end of this block.
        EXPECT_FALSE(progress.GetThreadData().running);
    }
    EXPECT_EQ(endCode, JobEndCancelled);
    EXPECT_EQ(job.outcome, OutcomeCancelled);
    const auto requests = stub.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[2], "GET /jobs/j1/cancel?f=json");
    EXPECT_EQ(OutcomeMessage(job.outcome, ""), "Job cancelled.");
}

// Opens the same history file twice. Escape has to drop a sort and a deletion of all rows; Enter
// has to save without handing a job back.
TEST(TerrafetchWindow, HistoryEscapeWritesNothingAndHeaderClicksSort) {
    ToolUnderTest& tool = Tool();
    ASSERT_NE(tool.dialog, nullptr);
    const std::string path = tool.root + "/escape.xml";
    HistoryJob a;
    a.jobDate = "2026-01-02T00:00:00";
    a.west = "-99.5";
    HistoryJob b;
    b.jobDate = "2026-01-01T00:00:00";
    b.west = "-105.25";
    // The later date is appended first, so the order in the file differs from the order by date
    // and the sort can be seen.
    ASSERT_TRUE(AppendHistory(path, a));
    ASSERT_TRUE(AppendHistory(path, b));
    const std::string before = stubtest::ReadText(path);
    {
        CHistoryDialog dialog(tool.dialog, path);
        HistoryCUG* grid = dialog.Grid();
        ASSERT_EQ(grid->GetNumberRows(), 2);
        EXPECT_EQ(grid->GetCellValue(0, 0), "2026-01-01T00:00:00"); // by date, ascending
        // The first click on a new column sorts it ascending, with -105.25 before -99.5; a second
        // click on the same column turns the order round.
        grid->OnHeaderClick(4);
        EXPECT_EQ(grid->GetCellValue(0, 4), "-105.25");
        grid->OnHeaderClick(4);
        EXPECT_EQ(grid->GetCellValue(0, 4), "-99.5");
        EXPECT_EQ(grid->GetSortingColumn(), 4);
        EXPECT_FALSE(grid->IsSortOrderAscending());
        // Deletes the rows in the window only. Without this the unchanged file after Escape would
        // prove little.
        dialog.OnDeleteAll();
        // Queued for the modal loop: the key must arrive once ShowModal is running, or there would
        // be nothing for it to close.
        dialog.CallAfter([&] {
            wxKeyEvent escape(wxEVT_CHAR_HOOK);
            escape.m_keyCode = WXK_ESCAPE;
            dialog.ProcessWindowEvent(escape);
        });
        EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
        EXPECT_FALSE(dialog.Result());
    }
    // Compares the full text, so a changed layout or row order would be noticed as well as a
    // missing row.
    EXPECT_EQ(stubtest::ReadText(path), before);

    // Enter saves (the sort and the layout) but loads nothing.
    {
        // A fresh dialog reads the file again, so the rows deleted in the first one are back.
        CHistoryDialog dialog(tool.dialog, path);
        dialog.CallAfter([&] {
            wxKeyEvent enter(wxEVT_CHAR_HOOK);
            enter.m_keyCode = WXK_RETURN;
            dialog.ProcessWindowEvent(enter);
        });
        EXPECT_EQ(dialog.ShowModal(), wxID_OK);
        EXPECT_FALSE(dialog.Result());
    }
    const HistoryFile saved = ReadHistoryFile(path);
    ASSERT_TRUE(saved.layout);
    EXPECT_EQ(saved.jobs.size(), 2u);
    // This row was appended second, so finding it first shows that the sorted order was written.
    EXPECT_EQ(saved.jobs[0].jobDate, "2026-01-01T00:00:00");
}

// Fills the request and presses "Terrafetch" as the user does; the one message shown.
std::string FetchAndTakeMessage(CTerrafetchDlg* dialog, const std::string& destination) {
    // A recorder for this call alone, so each run starts with an empty list and messages of an
    // earlier run cannot be taken for its own.
    platform::ScopedRecordingUi ui;
    Edit(dialog, CTerrafetchDlg::IDC_NORTH)->SetValue("47.0000");
    Edit(dialog, CTerrafetchDlg::IDC_SOUTH)->SetValue("46.0000");
    Edit(dialog, CTerrafetchDlg::IDC_WEST)->SetValue("-114.5000");
    Edit(dialog, CTerrafetchDlg::IDC_EAST)->SetValue("-113.5000");
    dialog->SetDestination(destination);
    dynamic_cast<wxChoice*>(dialog->FindWindow(CTerrafetchDlg::IDC_VERSION))->SetSelection(0);
    auto* fetch = dialog->FindWindow(CTerrafetchDlg::IDC_FETCH);
    wxCommandEvent press(wxEVT_BUTTON, CTerrafetchDlg::IDC_FETCH);
    press.SetEventObject(fetch);
    fetch->ProcessWindowEvent(press);
    const auto messages = ui->Messages();
    // Any count other than one gives a text such as "<0 messages>". It matches no expected
    // message, and the failed comparison then prints the count.
    return messages.size() == 1 ? messages[0] : "<" + std::to_string(messages.size()) + " messages>";
}

// Takes the one shared tool through each failure in turn and then through a normal fetch, so it
// also shows that no failure leaves the dialog unable to work.
TEST(TerrafetchWindow, EveryFailureNamesItsCause) {
    ToolUnderTest& tool = Tool();
    ASSERT_NE(tool.dialog, nullptr);
    CTerrafetchDlg* dialog = tool.dialog;
    stubtest::StubService untrusted("success", "unknownca");
    stubtest::StubService broken("statusfail");
    stubtest::StubService endlessStatus("endlessstatus");
    stubtest::StubService endlessDownload("endlessdownload");
    // expected holds only the start of the message, because the network library's own wording may
    // go on after it. name appears in the output of a failed check.
    const struct {
        const char* name;
        std::string host;
        std::string prefix;
        std::string expected;
    } cases[] = {
        {"no address", "", "", "Error: No address of the landscape service is set: \"connectURL\""},
        {"untrusted certificate", untrusted.Host(), untrusted.Prefix(),
         "Job never made it past init phase. Call for help!\n\nNetwork level error:\n\nSSL certificate "
         "problem"},
        {"refused connection", "127.0.0.1:1", "/x",
         "Job never made it past init phase. Call for help!\n\nNetwork level error:\n\nFailed to connect"},
        {"500 answer", broken.Host(), broken.Prefix(),
         "An error occurred while attempting to get the landscape. Check the log files\n(lastResponse.log "
         "and "
         "outputFile.log in " +
             tool.root + "/app)\n\nThe service answered with HTTP status 500."},
        {"endless status answer", endlessStatus.Host(), endlessStatus.Prefix(),
         "An error occurred while attempting to get the landscape. Check the log files\n(lastResponse.log "
         "and "
         "outputFile.log in " +
             tool.root + "/app)\n\nNetwork level error:\n\nThe answer was larger than 8 MB"},
        {"endless download", endlessDownload.Host(), endlessDownload.Prefix(),
         "Error downloading file.\n\nNetwork level error:\n\nThe answer was larger than 16 MB"},
    };
    const std::string destination = tool.root + "/failed.zip";
    for (const auto& c : cases) {
        if (c.host.empty())
            dialog->SetServiceAddresses("", "", "");
        else
            dialog->SetServiceAddresses(c.host, c.prefix + "/gp/submitJob?", c.prefix + "/jobs/%s");
        const std::string message = FetchAndTakeMessage(dialog, destination);
        // rfind with position 0 can match only at the very start, so this asks whether the message
        // begins with the expected text.
        EXPECT_EQ(message.rfind(c.expected, 0), 0u) << c.name << ":\n" << message;
        // The cases share one destination, so a file left by one of them would be seen here at
        // once.
        EXPECT_FALSE(std::filesystem::exists(destination)) << c.name;
        EXPECT_NE(dialog->LastOutcome(), OutcomeDownloaded) << c.name;
        // Where no answer came, the log keeps the reason.
        if (c.name == std::string("untrusted certificate")) {
            EXPECT_NE(
                stubtest::ReadText(tool.root + "/app/lastResponse.log")
                    .find("No status response string\r\nNetwork level error:\n\nSSL certificate problem"),
                std::string::npos);
        }
    }
    // The tool is still there and works with its configured CA file.
    dialog->SetServiceAddresses(tool.stub->Host(), tool.stub->Prefix() + "/gp/submitJob?",
                                tool.stub->Prefix() + "/jobs/%s");
    // Comes after the loop because it really creates the destination, which would break the check
    // for a missing file. The addresses were set back to the shared stub first, which also serves
    // the tests that follow.
    EXPECT_EQ(FetchAndTakeMessage(dialog, destination),
              "Landscape download successful! File saved to\n" + destination);
}

TEST(TerrafetchWindow, OfflineMapShowsCoastAndBordersAndLinksLeaveForTheBrowser) {
    ToolUnderTest& tool = Tool();
    ASSERT_NE(tool.dialog, nullptr);
    CTerrafetchDlg* dialog = tool.dialog;
    ASSERT_TRUE(PumpUntil([&] { return RunScript(dialog, "typeof baseMapLayers.coast") == "object"; }));
    // A box at the mouth of the Columbia: the Pacific coast and the Washington-Oregon line.
    Edit(dialog, CTerrafetchDlg::IDC_NORTH)->SetValue("46.5000");
    Edit(dialog, CTerrafetchDlg::IDC_SOUTH)->SetValue("45.5000");
    Edit(dialog, CTerrafetchDlg::IDC_WEST)->SetValue("-124.3000");
    Edit(dialog, CTerrafetchDlg::IDC_EAST)->SetValue("-123.3000");
    // Leaflet takes the corners as latitude, longitude, south-west first. The view moves some time
    // after the fields change, and the checks below are about what is in view.
    ASSERT_TRUE(PumpUntil([&] {
        return RunScript(dialog, "map.getBounds().contains([[45.5,-124.3],[46.5,-123.3]]) ? 1 : 0") == "1";
    }));
    Pump(40);
    // The map helpers take a function that runs a script, not a dialog; this ties the dialog to
    // it.
    const wxtest::PageScript run = [&](const std::string& script) { return RunScript(dialog, script); };
    EXPECT_NE(wxtest::LinesInView(run, "coast"), "0");
    EXPECT_NE(wxtest::LinesInView(run, "states"), "0");
    EXPECT_EQ(RunScript(dialog, "baseMapLayers.borders.getLatLngs().length > 100 ? 1 : 0"), "1");
    // The lines are drawn: the canvas has coloured pixels.
    EXPECT_EQ(RunScript(dialog,
                        "(function () { var c = document.querySelector('canvas'); var d = "
                        "c.getContext('2d').getImageData(0, 0, c.width, c.height).data; var n = 0; for "
                        "(var i = 3; i < d.length; i += 4) if (d[i] > 0) ++n; return n > 500 ? 1 : 0; })()"),
              "1");
    // Saves a picture of the screen for someone to look at. The command's result is ignored, so a
    // machine without the import program still passes.
    if (const char* build = std::getenv("QUENLOR_BUILD_DIR"))
        std::system(
            ("import -window root " + std::string(build) + "/tests/terrafetch-map-offline.png 2>/dev/null")
                .c_str());

    // The Leaflet credit opens in the desktop's browser; the map stays as it was.
    const std::string opened = wxtest::ClickCreditLink(run);
    EXPECT_EQ(opened.rfind("https://leafletjs.com", 0), 0u) << opened;
    EXPECT_EQ(RunScript(dialog, "mbrLayer.getLayers().length"), "1");
    EXPECT_NE(RunScript(dialog, "location.href").find("map2.htm"), std::string::npos);
}

} // namespace

// The question has to name the file that would really be replaced. The path is given without
// ".zip" and the message shows it with ".zip", so the extension is added before the check for an
// existing file.
TEST(TerrafetchWindow, TheDestinationDialogAsksBeforeReplacingAZipTypedWithoutItsExtension) {
    ToolUnderTest& tool = Tool();
    ASSERT_NE(tool.dialog, nullptr);
    CTerrafetchDlg* dialog = tool.dialog;
    platform::ScopedRecordingUi ui;
    const std::string existing = tool.root + "/kept landscape.zip";
    std::ofstream(existing) << "kept";
    // Earlier tests may have left a destination in the field, so it is compared with this value
    // and not with an empty one.
    const wxString before = Edit(dialog, CTerrafetchDlg::IDC_DESTINATION)->GetValue();

    // Only one path is queued, so the second showing finds none and counts as cancelled.
    ui->paths.push_back(tool.root + "/kept landscape"); // No shows the dialog again, then cancelled
    auto* browse = dialog->FindWindow(CTerrafetchDlg::IDC_BROWSE);
    wxCommandEvent press(wxEVT_BUTTON, CTerrafetchDlg::IDC_BROWSE);
    press.SetEventObject(browse);
    browse->ProcessWindowEvent(press);

    EXPECT_EQ(ui->Messages(),
              std::vector<std::string>{existing + " already exists.\nDo you want to replace it?"});
    EXPECT_EQ(Edit(dialog, CTerrafetchDlg::IDC_DESTINATION)->GetValue(), before);
    EXPECT_EQ(stubtest::ReadText(existing), "kept");
}

// Each of the four number-and-spin pairs: a value typed, then one click on the real "+" arrow
// steps from the typed value.
TEST(TerrafetchWindow, TheArrowsStepFromTheTypedValue) {
    ToolUnderTest& tool = Tool();
    ASSERT_NE(tool.dialog, nullptr);
    CTerrafetchDlg* dialog = tool.dialog;
    // Real key and mouse input goes to the window in front, so the window is raised and given time
    // to get there.
    dialog->Raise();
    Pump(10);
    // Up adds 0.01 to the signed number, so the western values move towards zero: -114.5 becomes
    // -114.4900. The typed text keeps its short form until the step writes it with four decimals.
    const struct {
        int edit, spin;
        const char* typed;
        const char* stepped;
    } pairs[] = {
        {CTerrafetchDlg::IDC_NORTH, CTerrafetchDlg::IDC_NORTH_SPIN, "44.2", "44.2100"},
        {CTerrafetchDlg::IDC_WEST, CTerrafetchDlg::IDC_WEST_SPIN, "-114.5", "-114.4900"},
        {CTerrafetchDlg::IDC_EAST, CTerrafetchDlg::IDC_EAST_SPIN, "-113.25", "-113.2400"},
        {CTerrafetchDlg::IDC_SOUTH, CTerrafetchDlg::IDC_SOUTH_SPIN, "43.9", "43.9100"},
    };
    for (const auto& pair : pairs) {
        wxtest::TypeOver(Edit(dialog, pair.edit), pair.typed);
        // The result is not used: after a timeout the assertion that follows fails and prints the
        // text that is really in the field.
        PumpUntil([&] { return Edit(dialog, pair.edit)->GetValue() == pair.typed; });
        ASSERT_EQ(Edit(dialog, pair.edit)->GetValue(), pair.typed);
        ClickUpArrow(dialog->FindWindow(pair.spin));
        const auto value = [&] { return std::string(Edit(dialog, pair.edit)->GetValue().utf8_str()); };
        PumpUntil([&] { return value() == pair.stepped; });
        EXPECT_EQ(value(), pair.stepped) << pair.typed;
    }
}

// A small box inland, loaded from the history and typed key by key: the map shows the box with
// the nearest coast, border or state line, fitted to the last edit and not to one on the way.
TEST(TerrafetchWindow, TheMapShowsABoxInlandWithALineThatLocatesIt) {
    ToolUnderTest& tool = Tool();
    ASSERT_NE(tool.dialog, nullptr);
    CTerrafetchDlg* dialog = tool.dialog;
    ASSERT_TRUE(PumpUntil([&] { return RunScript(dialog, "typeof fitBoxWithBaseMap") == "function"; }));
    const wxtest::PageScript run = [&](const std::string& script) { return RunScript(dialog, script); };
    dialog->Raise();
    Pump(10);

    // Central Nevada, 0.4 by 0.2 degrees: every line is more than two degrees away.
    HistoryJob nevada;
    nevada.jobDate = "2026-02-01T00:00:00";
    nevada.north = "39.2000";
    nevada.south = "39.0000";
    nevada.west = "-116.6000";
    nevada.east = "-116.2000";
    // The tool makes its folder before it writes the history; a run of this test alone has none yet.
    std::filesystem::create_directories(std::filesystem::path(dialog->HistoryPath()).parent_path());
    // Written straight to the tool's history file before the window is opened, so that the window
    // finds the row when it reads the file.
    ASSERT_TRUE(AppendHistory(dialog->HistoryPath(), nevada));
    // "View History", its row and "Load Selected", as the user clicks them.
    wxTimer user;
    bool loaded = false;
    // The history window is modal, so its clicks have to come from a timer that runs in its event
    // loop.
    user.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        auto* history = dynamic_cast<CHistoryDialog*>(wxWindow::FindWindowById(CHistoryDialog::IDD));
        // The window can exist before it is on the screen, and real clicks need it shown, so such
        // ticks are passed over.
        if (loaded || !history || !history->IsShown())
            return;
        // Set, and the timer stopped, before the clicks: a tick that came while they are being
        // handled would otherwise click a second time.
        loaded = true;
        user.Stop();
        HistoryCUG* grid = history->Grid();
        // The row is found by its west value, since rows of earlier tests may be in the same file
        // and the sort decides the order. Had no row matched, the check of the north field below
        // would fail.
        for (int row = 0; row < grid->GetNumberRows(); ++row)
            if (grid->Rows()[static_cast<size_t>(row)].west == "-116.6000")
                wxtest::ClickCell(grid, row, 0);
        wxtest::ClickButton(history, CHistoryDialog::IDC_LOAD);
    });
    user.Start(50);
    wxtest::ClickButton(dialog, CTerrafetchDlg::IDC_HISTORY);
    user.Stop();
    ASSERT_TRUE(loaded);
    ASSERT_EQ(Edit(dialog, CTerrafetchDlg::IDC_NORTH)->GetValue(), "39.2000");
    EXPECT_TRUE(PumpUntil([&] {
        // The corners go in as south, west, north, east. The answer is a text, repeated in the
        // failure message to show what state the map was in.
        return wxtest::BoxFitState(run, 39.0, -116.6, 39.2, -116.2, 20) == "fitted";
    })) << "loaded: "
        << wxtest::BoxFitState(run, 39.0, -116.6, 39.2, -116.2, 20);

    // Central Montana typed edge by edge, key by key.
    const struct {
        int edit;
        const char* text;
    } edges[] = {{CTerrafetchDlg::IDC_NORTH, "47.2000"},
                 {CTerrafetchDlg::IDC_SOUTH, "47.0000"},
                 {CTerrafetchDlg::IDC_WEST, "-109.6000"},
                 {CTerrafetchDlg::IDC_EAST, "-109.2000"}};
    // There is no wait between the edges, so the map passes through boxes nobody wants: after
    // north the box reaches from 39.0 to 47.2, and after west it is inside out, with west at
    // -109.6 and east still at -116.2. Only the box after the last edge counts.
    for (const auto& edge : edges)
        wxtest::TypeOver(Edit(dialog, edge.edit), edge.text);
    EXPECT_TRUE(PumpUntil([&] {
        return wxtest::BoxFitState(run, 47.0, -109.6, 47.2, -109.2, 50) == "fitted";
    })) << "typed: "
        << wxtest::BoxFitState(run, 47.0, -109.6, 47.2, -109.2, 50);
    // Settled: a moment later the map still shows that fit.
    Pump(60);
    // Asked again after a pause, so that a late fit to one of the boxes on the way would be
    // caught.
    EXPECT_EQ(wxtest::BoxFitState(run, 47.0, -109.6, 47.2, -109.2, 50), "fitted");
}

// A box of the shared code (here: help the desktop cannot open) carries the tool's own name.
TEST(TerrafetchWindow, BoxesAreCaptionedWithTheToolsName) {
    ToolUnderTest& tool = Tool();
    ASSERT_NE(tool.dialog, nullptr);
    platform::ScopedRecordingUi ui;
    // Makes the recorder report that opening the help failed, which is what brings up the message
    // under test.
    ui->shellResult = false;
    wxtest::ClickButton(tool.dialog, CTerrafetchDlg::IDC_HELP);
    ASSERT_EQ(ui->Messages().size(), 1u);
    EXPECT_EQ(ui->Messages()[0].rfind("The system could not open\n", 0), 0u) << ui->Messages()[0];
    std::string caption;
    // Messages() holds only the texts, so the caption is taken from the recorded calls, of which
    // only those of kind "Message" count.
    for (const auto& call : ui->Calls())
        if (call.kind == "Message")
            caption = call.caption;
    EXPECT_EQ(caption, "Terrafetch");
}

// The window and every control in it lie on the screen, whatever its size (run at 1600 x 1200 and
// at 1280 x 800).
TEST(TerrafetchWindow, TheWindowAndEveryControlLieOnTheScreen) {
    ToolUnderTest& tool = Tool();
    ASSERT_NE(tool.dialog, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return RunScript(tool.dialog, "typeof mbrLayer") == "object"; }));
    Pump(10);
    // Comparing with an empty list and not a count makes a failure print which controls are out of
    // view.
    EXPECT_EQ(wxtest::ControlsOutOfView(tool.dialog), std::vector<std::string>{});
}
