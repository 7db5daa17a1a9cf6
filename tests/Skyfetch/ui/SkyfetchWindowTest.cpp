// The tool started through its own start-up under Xvfb with the landscape's extent on its command
// line: the real map page (no network), the station list refreshed from the local HTTPS stub, map
// clicks posted by script, and a fetch against the stub.

#include "Skyfetch/ui/SkyfetchApp.h"
#include "Terrafetch/ui/WebBrowser.h"
#include "platform/core/Ui.h"

#include "../StubService.h"
#include "tests/support/MapPageChecks.h"
#include "tests/support/UserInput.h"
#include "tests/support/WxPump.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/webview.h>

using namespace skyfetchtest;

namespace {

// The point-forecast stand-in answers every hour of the days asked for.
const std::string PointPath = "/point-dated?lon=%f;lat=%f;model=%s;s=%d-%d-%d;e=%d-%d-%d";

using wxtest::ClickUpArrow;
using wxtest::Pump;
using wxtest::PumpUntil;

struct ToolUnderTest {
    std::string root;
    CSkyfetchApp* app = nullptr;
    CSkyfetchDlg* dialog = nullptr;
};

ToolUnderTest& Tool() {
    static ToolUnderTest tool;
    if (tool.dialog)
        return tool;
    tool.root = MakeTempFolder("skyfetch_window");
    static const RemoveAtExit cleanup(tool.root);
    if (Stub().port <= 0)
        return tool;
    const std::string host = Stub().Host();
    const std::string config = tool.root + "/Skyfetch.xml";
    // The test CA as a user would configure a private one.
    std::ofstream(config) << "<skyfetch><caFile value=\"" << CaFile() << "\"/><sources>"
                          << "<item name=\"Point\" sourceid=\"0\" connecturl=\"" << host << "\" submiturl=\""
                          << PointPath << "\" predays=\"0\" postdays=\"7\"/>"
                          << "<item name=\"Synoptic\" sourceid=\"2\" connecturl=\"" << host
                          << "\" submiturl=\"/synoptic.csv?%s%s%s%s\" predays=\"30\" postdays=\"0\" "
                          << "token=\"installed\" stationsquery=\"/window-stations.geojson?token=%s\"/>"
                          << "</sources></skyfetch>";
    // The texts the main program passes: south, west, north, east.
    static int argc = 5;
    // A small landscape in central Nevada, more than two degrees from any state line.
    static std::string args[] = {"Skyfetch", "39.000000", "-116.600000", "39.200000", "-116.200000"};
    static char* argv[] = {args[0].data(), args[1].data(), args[2].data(),
                           args[3].data(), args[4].data(), nullptr};
    const bool started = wxtest::StartTool(argc, argv, [&] {
        tool.app = &wxGetApp();
        const char* build = std::getenv("QUENLOR_BUILD_DIR");
        tool.app->dataFolder = std::string(build ? build : ".") + "/share/quenlor6/skyfetch";
        tool.app->appFolder = tool.root + "/app";
        tool.app->configPath = config;
        tool.app->foldersGiven = true;
    });
    if (!started)
        return tool;
    tool.dialog = tool.app->mainDialog;
    return tool;
}

std::string RunScript(CSkyfetchDlg* dialog, const std::string& script) {
    return wxtest::RunPageScript(dialog->Browser(), script);
}

void SelectSource(CSkyfetchDlg* dialog, int index) {
    auto* list = dynamic_cast<wxChoice*>(dialog->FindWindow(CSkyfetchDlg::IDC_SOURCE));
    list->SetSelection(index);
    wxCommandEvent event(wxEVT_CHOICE, CSkyfetchDlg::IDC_SOURCE);
    event.SetEventObject(list);
    list->ProcessWindowEvent(event);
}

std::string Text(CSkyfetchDlg* dialog, int id) {
    return std::string(dynamic_cast<wxTextCtrl*>(dialog->FindWindow(id))->GetValue().utf8_str());
}

CSkyfetchDlg* LoadedTool() {
    ToolUnderTest& tool = Tool();
    if (!tool.dialog)
        return nullptr;
    PumpUntil([&] { return RunScript(tool.dialog, "typeof mbrLayer") == "object"; });
    // The tool draws the extent once it has the page, which comes after the page's own layers.
    PumpUntil([&] { return RunScript(tool.dialog, "mbrLayer.getLayers().length") == "1"; });
    return tool.dialog;
}

} // namespace

TEST(SkyfetchWindow, StartUpDrawsTheExtentAndTakesTheTokenIntoTheProfile) {
    CSkyfetchDlg* dialog = LoadedTool();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(RunScript(dialog, "mbrLayer.getLayers().length"), "1");
    // The extent is shown with the nearest state line, which tells where it lies.
    const wxtest::PageScript run = [&](const std::string& script) { return RunScript(dialog, script); };
    EXPECT_TRUE(PumpUntil([&] {
        return wxtest::BoxFitState(run, 39.0, -116.6, 39.2, -116.2, 20) == "fitted";
    })) << wxtest::BoxFitState(run, 39.0, -116.6, 39.2, -116.2, 20);
    // The refreshed station list reached the page as data.
    EXPECT_TRUE(PumpUntil([&] { return RunScript(dialog, "synopticLayer.getLayers().length") == "3"; }));
    EXPECT_EQ(dialog->SynopticStations().Size(), 3u);
    const std::string profile = ReadText(Tool().root + "/app/Skyfetch.cfg");
    EXPECT_NE(profile.find("Token=installed"), std::string::npos);
    struct stat info {};
    ASSERT_EQ(stat((Tool().root + "/app/Skyfetch.cfg").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 077, 0u);
}

TEST(SkyfetchWindow, PointClickFillsTheCoordinatesAndDrawsOneMarker) {
    CSkyfetchDlg* dialog = LoadedTool();
    ASSERT_NE(dialog, nullptr);
    SelectSource(dialog, 0);
    RunScript(dialog, "post(JSON.stringify([46.5,-114.25]))");
    ASSERT_TRUE(PumpUntil([&] { return Text(dialog, CSkyfetchDlg::IDC_LATITUDE) == "46.5000"; }));
    EXPECT_EQ(Text(dialog, CSkyfetchDlg::IDC_LONGITUDE), "-114.2500");
    PumpUntil([&] { return RunScript(dialog, "pointLayer.getLayers().length") == "1"; });
    EXPECT_EQ(RunScript(dialog, "pointLayer.getLayers().length"), "1");
}

TEST(SkyfetchWindow, SynopticStationClickSelectsItsEntry) {
    CSkyfetchDlg* dialog = LoadedTool();
    ASSERT_NE(dialog, nullptr);
    SelectSource(dialog, 1);
    auto* stations = dynamic_cast<wxChoice*>(dialog->FindWindow(CSkyfetchDlg::IDC_STATION));
    ASSERT_TRUE(stations->IsShown());
    ASSERT_EQ(stations->GetCount(), 3u);
    EXPECT_EQ(stations->GetSelection(), wxNOT_FOUND);
    RunScript(dialog,
              "synopticLayer.eachLayer(function (m) { if (m.stationId === 'TEST2') m.fire('click'); })");
    ASSERT_TRUE(PumpUntil([&] { return stations->GetSelection() == 1; }));
    EXPECT_EQ(stations->GetString(1), "TEST2 - Second");
    SelectSource(dialog, 0);
}

TEST(SkyfetchWindow, FetchAgainstTheStubWritesTheStream) {
    CSkyfetchDlg* dialog = LoadedTool();
    ASSERT_NE(dialog, nullptr);
    platform::ScopedRecordingUi ui;
    SelectSource(dialog, 0);
    auto* fetch = dialog->FindWindow(CSkyfetchDlg::IDC_FETCH);
    wxCommandEvent press(wxEVT_BUTTON, CSkyfetchDlg::IDC_FETCH);
    press.SetEventObject(fetch);
    fetch->ProcessWindowEvent(press);
    ASSERT_EQ(ui->Messages(), std::vector<std::string>{"Error: A Destination file must be selected"});
    ui->Clear();

    const std::string destination = Tool().root + "/point stream.wxs";
    ui->paths.push_back(destination);
    auto* browse = dialog->FindWindow(CSkyfetchDlg::IDC_BROWSE);
    wxCommandEvent browsePress(wxEVT_BUTTON, CSkyfetchDlg::IDC_BROWSE);
    browsePress.SetEventObject(browse);
    browse->ProcessWindowEvent(browsePress);
    EXPECT_EQ(Text(dialog, CSkyfetchDlg::IDC_DESTINATION), destination);
    dynamic_cast<wxTextCtrl*>(dialog->FindWindow(CSkyfetchDlg::IDC_LATITUDE))->SetValue("46.5000");
    dynamic_cast<wxTextCtrl*>(dialog->FindWindow(CSkyfetchDlg::IDC_LONGITUDE))->SetValue("-114.2500");
    ui->Clear();

    fetch->ProcessWindowEvent(press);
    ASSERT_EQ(ui->Messages().size(), 1u);
    EXPECT_EQ(ui->Messages()[0].rfind(destination + " written to disk.", 0), 0u) << ui->Messages()[0];
    EXPECT_TRUE(dialog->FindWindow(CSkyfetchDlg::IDC_SHOW_FILE)->IsEnabled());
    // It opens the file's folder in the desktop's file manager, and says so.
    EXPECT_EQ(dialog->FindWindow(CSkyfetchDlg::IDC_SHOW_FILE)->GetLabel(), "Show File in Folder");
    EXPECT_NE(ReadText(destination).find("RAWS_ELEVATION: 3200\r\n"), std::string::npos);
}

TEST(SkyfetchWindow, AHostileStationNameShowsAsTextNotAsPage) {
    CSkyfetchDlg* dialog = LoadedTool();
    ASSERT_NE(dialog, nullptr);
    SelectSource(dialog, 1);
    ASSERT_TRUE(PumpUntil([&] { return RunScript(dialog, "synopticLayer.getLayers().length") == "3"; }));
    // Hovering the marker opens its tooltip.
    RunScript(dialog,
              "synopticLayer.eachLayer(function (m) { if (m.stationId === 'EVIL') m.fire('mouseover', "
              "{latlng: m.getLatLng()}); }); 1");
    const std::string tooltip =
        "(function () { var t = ''; synopticLayer.eachLayer(function (m) { if (m.stationId === 'EVIL' && "
        "m.getTooltip() && m.getTooltip().getElement()) t = m.getTooltip().getElement().textContent; }); "
        "return t; })()";
    const std::string name = "<img src=x onerror=\"document.body.innerHTML='owned';window.pwned=1\">";
    ASSERT_TRUE(PumpUntil([&] { return RunScript(dialog, tooltip) == "EVIL - " + name; }))
        << RunScript(dialog, tooltip);
    Pump(300); // an image error would fire by now
    EXPECT_EQ(RunScript(dialog, "document.querySelectorAll('.leaflet-tooltip img').length"), "0");
    EXPECT_EQ(RunScript(dialog, "typeof window.pwned"), "undefined");
    EXPECT_EQ(RunScript(dialog, "document.getElementById('map') !== null"), "true");
    // The station list shows the name as it is.
    auto* stations = dynamic_cast<wxChoice*>(dialog->FindWindow(CSkyfetchDlg::IDC_STATION));
    EXPECT_EQ(std::string(stations->GetString(2).utf8_str()), "EVIL - " + name);
    SelectSource(dialog, 0);
}

TEST(SkyfetchWindow, OfflineMapShowsCoastAndBordersAndLinksLeaveForTheBrowser) {
    CSkyfetchDlg* dialog = LoadedTool();
    ASSERT_NE(dialog, nullptr);
    SelectSource(dialog, 1);
    auto* stations = dynamic_cast<wxChoice*>(dialog->FindWindow(CSkyfetchDlg::IDC_STATION));
    stations->SetSelection(1);
    ASSERT_TRUE(PumpUntil([&] { return RunScript(dialog, "typeof baseMapLayers.states") == "object"; }));
    // The default tiles are asked for (they do not load without a network); their credit is text.
    EXPECT_EQ(RunScript(dialog, "tileLayer._url"), "https://tile.openstreetmap.org/{z}/{x}/{y}.png");
    // Around the landscape's extent (Idaho and Montana): the state line, and the coast further out.
    RunScript(dialog, "map.setView([46.5, -114.5], 5, {animate: false}); 1");
    Pump(40);
    const wxtest::PageScript run = [&](const std::string& script) { return RunScript(dialog, script); };
    EXPECT_NE(wxtest::LinesInView(run, "coast"), "0");
    EXPECT_NE(wxtest::LinesInView(run, "states"), "0");
    EXPECT_NE(wxtest::LinesInView(run, "borders"), "0");
    if (const char* build = std::getenv("QUENLOR_BUILD_DIR"))
        std::system(
            ("import -window root " + std::string(build) + "/tests/skyfetch-map-offline.png 2>/dev/null")
                .c_str());

    EXPECT_FALSE(wxtest::ClickCreditLink(run).empty());
    // Still the map, and the chosen station is still chosen.
    EXPECT_EQ(RunScript(dialog, "typeof synopticLayer"), "object");
    EXPECT_EQ(stations->GetSelection(), 1);
    SelectSource(dialog, 0);
}

namespace {

// The tool started again (its window closed as the close box does, a new one opened by the
// start-up's own code) on a configuration of its Point source's address and path, the CA file when
// asked for and a station-archive source; the new window once its map has loaded.
CSkyfetchDlg* RestartWith(const std::string& name, const std::string& host, const std::string& path,
                          bool withCaFile, int closeAfterRounds = -1) {
    ToolUnderTest& tool = Tool();
    if (!tool.app)
        return nullptr;
    const std::string config = tool.root + "/" + name + ".xml";
    std::ofstream(config) << "<skyfetch>" << (withCaFile ? "<caFile value=\"" + CaFile() + "\"/>" : "")
                          << "<sources><item name=\"Point\" sourceid=\"0\" connecturl=\"" << host
                          << "\" submiturl=\"" << path << "\" predays=\"0\" postdays=\"7\"/>"
                          << "<item name=\"Archive\" sourceid=\"1\" connecturl=\"" << Stub().Host()
                          << "\" submiturl=\"/archive.xml?%s\" predays=\"30\" postdays=\"0\"/>"
                          << "</sources></skyfetch>";
    if (tool.app->mainDialog)
        tool.app->mainDialog->Close();
    Pump(5);
    tool.app->configPath = config;
    tool.app->refreshStations = false;
    tool.app->OpenMainDialog();
    tool.dialog = tool.app->mainDialog;
    if (closeAfterRounds >= 0) {
        Pump(closeAfterRounds);
        return tool.dialog;
    }
    PumpUntil([&] { return RunScript(tool.dialog, "typeof mbrLayer") == "object"; });
    return tool.dialog;
}

// A point fetch as the user makes it: the Point source chosen, the point typed, the destination
// browsed to and Fetch clicked; the one message shown.
std::string FetchPoint(CSkyfetchDlg* dialog, const std::string& destination) {
    platform::ScopedRecordingUi ui;
    wxtest::ChooseItem(dynamic_cast<wxChoice*>(dialog->FindWindow(CSkyfetchDlg::IDC_SOURCE)), "Point");
    wxtest::TypeOver(dialog->FindWindow(CSkyfetchDlg::IDC_LATITUDE), "46.5000");
    wxtest::TypeOver(dialog->FindWindow(CSkyfetchDlg::IDC_LONGITUDE), "-114.2500");
    ui->paths.push_back(destination);
    wxtest::ClickButton(dialog, CSkyfetchDlg::IDC_BROWSE);
    wxtest::ClickButton(dialog, CSkyfetchDlg::IDC_FETCH);
    const auto messages = ui->Messages();
    return messages.size() == 1 ? messages[0] : "<" + std::to_string(messages.size()) + " messages>";
}

} // namespace

// Each failure names its cause; the same service with the CA file configured answers.
TEST(SkyfetchWindow, EveryFailureNamesItsCause) {
    ASSERT_NE(LoadedTool(), nullptr);
    const std::string path = PointPath;
    const struct {
        const char* name;
        std::string host, path;
        bool caFile;
        std::string expected;
    } cases[] = {
        {"no address", "", path, true,
         "The source \"Point\" has no service address: \"connecturl\" is empty"},
        {"untrusted certificate", Stub().Host(), path, false, "SSL certificate problem"},
        {"refused connection", "127.0.0.1:1", path, true, "Failed to connect"},
        {"500 answer", Stub().Host(), "/status500?%f%f%s%d%d%d%d%d%d", true, "500"},
        {"with the CA file", Stub().Host(), path, true, "written to disk."},
    };
    int n = 0;
    for (const auto& c : cases) {
        CSkyfetchDlg* dialog = RestartWith("case" + std::to_string(++n), c.host, c.path, c.caFile);
        ASSERT_NE(dialog, nullptr) << c.name;
        const std::string destination = Tool().root + "/case" + std::to_string(n) + ".wxs";
        const std::string message = FetchPoint(dialog, destination);
        EXPECT_NE(message.find(c.expected), std::string::npos) << c.name << ":\n" << message;
        EXPECT_EQ(std::filesystem::exists(destination), c.expected == "written to disk.") << c.name;
    }
}

// The station archive with no stations says where a user's own list goes; without a forecast
// address the forecast choice is greyed and says why.
TEST(SkyfetchWindow, AnEmptyStationListSaysWhereAndTheForecastIsGreyed) {
    ASSERT_NE(LoadedTool(), nullptr);
    CSkyfetchDlg* dialog = RestartWith("stations", Stub().Host(), PointPath, true);
    ASSERT_NE(dialog, nullptr);
    platform::ScopedRecordingUi ui;
    wxtest::ChooseItem(dynamic_cast<wxChoice*>(dialog->FindWindow(CSkyfetchDlg::IDC_SOURCE)), "Archive");
    auto* stations = dynamic_cast<wxChoice*>(dialog->FindWindow(CSkyfetchDlg::IDC_STATION));
    EXPECT_EQ(stations->GetCount(), 0u);
    auto* append = dialog->FindWindow(CSkyfetchDlg::IDC_APPEND);
    EXPECT_TRUE(append->IsShown());
    EXPECT_FALSE(append->IsEnabled());
    EXPECT_NE(append->GetToolTipText().find("No forecast address is configured"), wxString::npos);
    ui->paths.push_back(Tool().root + "/archive.wxs");
    wxtest::ClickButton(dialog, CSkyfetchDlg::IDC_BROWSE);
    wxtest::ClickButton(dialog, CSkyfetchDlg::IDC_FETCH);
    ASSERT_EQ(ui->Messages().size(), 1u);
    EXPECT_EQ(ui->Messages()[0], "Error: A StationID must be selected\n\nThe station list is empty. Put your "
                                 "stations in\n" +
                                     Tool().root +
                                     "/app/WxStations.csv\nwith the columns StationID, Name, LatDegrees, "
                                     "LonDegrees and Elevation.");
}

// A window closed before its map was made, or while it loads, leaves the tool working: the next
// window's map loads and fetches.
TEST(SkyfetchWindow, AWindowClosedBeforeItsMapLeavesTheToolWorking) {
    ASSERT_NE(LoadedTool(), nullptr);
    const std::string path = PointPath;
    for (const int rounds : {0, 1, 3, 10, 40})
        ASSERT_NE(RestartWith("early" + std::to_string(rounds), Stub().Host(), path, true, rounds), nullptr);
    CSkyfetchDlg* dialog = RestartWith("after", Stub().Host(), path, true);
    ASSERT_NE(dialog, nullptr);
    // The new view may still be committing its page after the closed ones' answers.
    EXPECT_TRUE(PumpUntil([&] { return RunScript(dialog, "typeof mbrLayer") == "object"; }));
    const std::string destination = Tool().root + "/after.wxs";
    EXPECT_EQ(FetchPoint(dialog, destination).rfind(destination + " written to disk.", 0), 0u);
}

TEST(SkyfetchWindow, TheDestinationDialogAsksBeforeReplacingAStreamTypedWithoutItsExtension) {
    CSkyfetchDlg* dialog = LoadedTool();
    ASSERT_NE(dialog, nullptr);
    platform::ScopedRecordingUi ui;
    const std::string existing = Tool().root + "/kept stream.wxs";
    std::ofstream(existing) << "kept";
    const std::string before = Text(dialog, CSkyfetchDlg::IDC_DESTINATION);

    ui->paths.push_back(Tool().root + "/kept stream"); // No shows the dialog again, then cancelled
    auto* browse = dialog->FindWindow(CSkyfetchDlg::IDC_BROWSE);
    wxCommandEvent press(wxEVT_BUTTON, CSkyfetchDlg::IDC_BROWSE);
    press.SetEventObject(browse);
    browse->ProcessWindowEvent(press);

    EXPECT_EQ(ui->Messages(),
              std::vector<std::string>{existing + " already exists.\nDo you want to replace it?"});
    EXPECT_EQ(Text(dialog, CSkyfetchDlg::IDC_DESTINATION), before);
    EXPECT_EQ(ReadText(existing), "kept");
}

// Both number-and-spin pairs: a value typed, then one click on the real "+" arrow steps from it.
TEST(SkyfetchWindow, TheArrowsStepFromTheTypedValue) {
    CSkyfetchDlg* dialog = LoadedTool();
    ASSERT_NE(dialog, nullptr);
    dialog->Raise();
    wxtest::ChooseItem(dynamic_cast<wxChoice*>(dialog->FindWindow(CSkyfetchDlg::IDC_SOURCE)), "Point");
    const struct {
        int edit, spin;
        const char* typed;
        bool up;
        const char* stepped;
    } pairs[] = {
        {CSkyfetchDlg::IDC_LATITUDE, CSkyfetchDlg::IDC_LATITUDE_SPIN, "46.5", true, "46.5100"},
        {CSkyfetchDlg::IDC_LONGITUDE, CSkyfetchDlg::IDC_LONGITUDE_SPIN, "-114.25", true, "-114.2400"},
        // A value typed outside the range comes back to its nearest end, not one step further out.
        {CSkyfetchDlg::IDC_LATITUDE, CSkyfetchDlg::IDC_LATITUDE_SPIN, "95", false, "90.0000"},
        {CSkyfetchDlg::IDC_LONGITUDE, CSkyfetchDlg::IDC_LONGITUDE_SPIN, "-200", true, "-180.0000"},
    };
    for (const auto& pair : pairs) {
        wxtest::TypeOver(dialog->FindWindow(pair.edit), pair.typed);
        PumpUntil([&] { return Text(dialog, pair.edit) == pair.typed; });
        ASSERT_EQ(Text(dialog, pair.edit), pair.typed);
        if (pair.up)
            ClickUpArrow(dialog->FindWindow(pair.spin));
        else
            wxtest::ClickDownArrow(dialog->FindWindow(pair.spin));
        PumpUntil([&] { return Text(dialog, pair.edit) == pair.stepped; });
        EXPECT_EQ(Text(dialog, pair.edit), pair.stepped) << pair.typed;
    }
}

// The window and every control in it lie on the screen, whatever its size (run at 1600 x 1200 and
// at 1280 x 800).
TEST(SkyfetchWindow, TheWindowAndEveryControlLieOnTheScreen) {
    CSkyfetchDlg* dialog = LoadedTool();
    ASSERT_NE(dialog, nullptr);
    auto* sources = dynamic_cast<wxChoice*>(dialog->FindWindow(CSkyfetchDlg::IDC_SOURCE));
    for (unsigned i = 0; i < sources->GetCount(); ++i) {
        SelectSource(dialog, static_cast<int>(i));
        Pump(10);
        EXPECT_EQ(wxtest::ControlsOutOfView(dialog), std::vector<std::string>{}) << sources->GetString(i);
    }
    // The map's credit lies whole inside the map; a page busy on a loaded machine answers late.
    std::string credit;
    PumpUntil([&] {
        credit =
            RunScript(dialog, "(function () { var c = document.querySelector('.leaflet-control-attribution');"
                              " if (!c) return 'none'; var r = c.getBoundingClientRect();"
                              " return r.bottom <= window.innerHeight && r.right <= window.innerWidth"
                              " && r.height > 0 ? 'inside' : 'outside'; })()");
        return credit != "undefined";
    });
    EXPECT_EQ(credit, "inside");
}

// A marker click names a whole station id, which may begin another station's id.
TEST(SkyfetchWindow, AMarkerClickSelectsExactlyThatStation) {
    ASSERT_NE(LoadedTool(), nullptr);
    const std::string own = Tool().root + "/app/WxStations.csv";
    WriteText(own, "StationID,Name,LatDegrees,LonDegrees,Elevation\n"
                   "241513,Long Id,46.6,-114.6,3000\n"
                   "24151,Short Id,46.4,-114.4,3100\n");
    CSkyfetchDlg* dialog = RestartWith("markers", Stub().Host(), PointPath, true);
    ASSERT_NE(dialog, nullptr);
    wxtest::ChooseItem(dynamic_cast<wxChoice*>(dialog->FindWindow(CSkyfetchDlg::IDC_SOURCE)), "Archive");
    auto* stations = dynamic_cast<wxChoice*>(dialog->FindWindow(CSkyfetchDlg::IDC_STATION));
    ASSERT_EQ(stations->GetCount(), 2u);
    ASSERT_TRUE(PumpUntil([&] { return RunScript(dialog, "stationLayer.getLayers().length") == "2"; }));
    const struct {
        const char* script; // what the page does
        const char* selected;
    } cases[] = {
        {"stationLayer.eachLayer(function (m) { if (m.stationId === '24151') m.fire('click'); })",
         "24151 - Short Id"},
        {"stationLayer.eachLayer(function (m) { if (m.stationId === '241513') m.fire('click'); })",
         "241513 - Long Id"},
        {"stationLayer.eachLayer(function (m) { if (m.stationId === '24151') m.fire('click'); })",
         "24151 - Short Id"},
        // A text that is no whole id still finds the first entry it begins.
        {"post('2415')", "241513 - Long Id"},
    };
    for (const auto& c : cases) {
        RunScript(dialog, c.script);
        EXPECT_TRUE(PumpUntil([&] { return stations->GetStringSelection() == c.selected; }))
            << c.script << ": " << stations->GetStringSelection();
    }
    std::filesystem::remove(own);
}

// A station list that cannot be refreshed at start says so, why, and which list is used instead.
TEST(SkyfetchWindow, AFailedStationListRefreshSaysWhichListIsUsed) {
    ToolUnderTest& tool = Tool();
    ASSERT_NE(LoadedTool(), nullptr);
    const std::string config = tool.root + "/refresh.xml";
    std::ofstream(config) << "<skyfetch><caFile value=\"" << CaFile() << "\"/><sources>"
                          << "<item name=\"Synoptic\" sourceid=\"2\" connecturl=\"" << Stub().Host()
                          << "\" submiturl=\"/synoptic.csv?%s%s%s%s\" predays=\"30\" postdays=\"0\" "
                          << "token=\"installed\" stationsquery=\"/status500?token=%s\"/>"
                          << "</sources></skyfetch>";
    platform::ScopedRecordingUi ui;
    tool.app->mainDialog->Close();
    Pump(5);
    tool.app->configPath = config;
    tool.app->refreshStations = true;
    tool.app->OpenMainDialog();
    tool.app->refreshStations = false;
    tool.dialog = tool.app->mainDialog;
    ASSERT_EQ(ui->Messages().size(), 1u);
    const std::string message = ui->Messages()[0];
    EXPECT_EQ(message.rfind("The Synoptic station list could not be refreshed:\n\n", 0), 0u) << message;
    EXPECT_NE(message.find("HTTP status 500"), std::string::npos) << message;
    EXPECT_NE(message.find("The station archive's list is used instead"), std::string::npos) << message;
    EXPECT_NE(message.find(tool.root + "/app/WxStations.csv"), std::string::npos) << message;
    EXPECT_EQ(ui->Calls()[0].caption, "Skyfetch");
}

// With the configuration as installed, the first click on the fetch button says what is missing
// first: the service, which no other input could make up for.
TEST(SkyfetchWindow, TheShippedConfigurationSaysFirstThatNoServiceIsSet) {
    ToolUnderTest& tool = Tool();
    ASSERT_NE(LoadedTool(), nullptr);
    const char* build = std::getenv("QUENLOR_BUILD_DIR");
    ASSERT_NE(build, nullptr);
    tool.app->mainDialog->Close();
    Pump(5);
    tool.app->configPath = std::string(build) + "/share/quenlor6/skyfetch/Skyfetch.xml";
    tool.app->refreshStations = false;
    tool.app->OpenMainDialog();
    tool.dialog = tool.app->mainDialog;
    ASSERT_NE(tool.dialog, nullptr);
    platform::ScopedRecordingUi ui;
    wxtest::ClickButton(tool.dialog, CSkyfetchDlg::IDC_FETCH);
    ASSERT_EQ(ui->Messages().size(), 1u);
    EXPECT_EQ(ui->Messages()[0].rfind("The source \"Point forecast\" has no service address", 0), 0u)
        << ui->Messages()[0];
}

// A station's zone in the user's station list reaches the fetch: the archive's clock readings are
// placed by it, and a complete answer is written with nothing more said; a station the list gives
// no zone is judged allowing every offset, and the message says so.
TEST(SkyfetchWindow, TheStationListsZonePlacesTheArchivesHours) {
    ToolUnderTest& tool = Tool();
    ASSERT_NE(LoadedTool(), nullptr);
    // Today on the computer's clock, up to the hour after the present one (an hour that turns
    // during the test still finds the answer whole).
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ASSERT_NE(localtime_r(&now, &local), nullptr);
    const platform::OleDateTime present = platform::OleDateTime::FromTm(local);
    const platform::OleDateTime from(present.GetYear(), present.GetMonth(), present.GetDay(), 0, 0, 0);
    const platform::OleDateTime to = HourOf(present) + platform::OleDateTimeSpan(1.0 / 24);
    // Without a zone the station's present may be as late as any zone's, so an answer is whole
    // only once it reaches the period's last hour (23:00 today): in the day's last two hours it does.
    const bool plainWhole = local.tm_hour >= 22;
    auto hourArg = [](const platform::OleDateTime& t) {
        return platform::Format("%04d%02d%02d%02d", t.GetYear(), t.GetMonth(), t.GetDay(), t.GetHour());
    };
    const std::string own = tool.root + "/app/WxStations.csv";
    WriteText(own, "StationID,Name,LatDegrees,LonDegrees,Elevation,TimeZone\n"
                   "ZONED,Zoned,46.5,-114.25,3200," +
                       ComputerZone(static_cast<int>(local.tm_gmtoff / 60)) +
                       "\n"
                       "PLAIN,Plain,46.6,-114.35,3300\n");
    const std::string config = tool.root + "/zones.xml";
    std::ofstream(config) << "<skyfetch><caFile value=\"" << CaFile() << "\"/><sources>"
                          << "<item name=\"Archive\" sourceid=\"1\" connecturl=\"" << Stub().Host()
                          << "\" submiturl=\"/made?kind=archive&amp;from=" << hourArg(from)
                          << "&amp;to=" << hourArg(to)
                          << "&amp;stn=%s&amp;start=%s&amp;end=%s\" predays=\"30\" "
                          << "postdays=\"0\"/></sources></skyfetch>";
    tool.app->mainDialog->Close();
    Pump(5);
    tool.app->configPath = config;
    tool.app->refreshStations = false;
    tool.app->OpenMainDialog();
    CSkyfetchDlg* dialog = tool.dialog = tool.app->mainDialog;
    ASSERT_NE(dialog, nullptr);
    // The user fetches once the window has its map.
    ASSERT_TRUE(PumpUntil([&] { return RunScript(dialog, "typeof mbrLayer") == "object"; }));
    const struct {
        const char* entry;
        bool quiet;
    } cases[] = {{"ZONED - Zoned", true}, {"PLAIN - Plain", plainWhole}};
    for (const auto& c : cases) {
        const std::string destination = tool.root + "/" + std::string(c.entry).substr(0, 5) + ".wxs";
        const std::string written = destination + " written to disk.\n\nALL WEATHER INFORMATION PROVIDED AS "
                                                  "IS.\n\nUSER RESPONSIBILITY TO REVIEW AND VERIFY "
                                                  "APPLICABILITY PRIOR TO USE";
        platform::ScopedRecordingUi ui;
        wxtest::ChooseItem(dynamic_cast<wxChoice*>(dialog->FindWindow(CSkyfetchDlg::IDC_STATION)), c.entry);
        ui->paths.push_back(destination);
        wxtest::ClickButton(dialog, CSkyfetchDlg::IDC_BROWSE);
        wxtest::ClickButton(dialog, CSkyfetchDlg::IDC_FETCH);
        ASSERT_EQ(ui->Messages().size(), 1u) << c.entry << ": " << ui->Messages()[0];
        const std::string message = ui->Messages()[0];
        if (c.quiet)
            EXPECT_EQ(message, written) << c.entry;
        else
            EXPECT_NE(message.find(written + "\n\nThe station archive \"Archive\"'s answer ends at "),
                      std::string::npos)
                << message;
        EXPECT_EQ(message.find("the station's time zone is not known") != std::string::npos, !c.quiet)
            << message;
    }
    std::filesystem::remove(own);
}
