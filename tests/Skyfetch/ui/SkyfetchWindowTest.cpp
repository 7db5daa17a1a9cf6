// The tool started through its own start-up under Xvfb with the landscape's extent on its command
// line: the real map page (no network), the station list refreshed from the local HTTPS stub, map
// clicks posted by script, and a fetch against the stub.

#include "Skyfetch/ui/SkyfetchApp.h"
#include "Terrafetch/ui/WebBrowser.h"
#include "platform/core/Ui.h"

#include "../StubService.h"
#include "tests/support/WxPump.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/textctrl.h>
#include <wx/webview.h>

using namespace skyfetchtest;

namespace {

using wxtest::FailOnAssert;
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
                          << "<item name=\"Point\" sourceid=\"0\" connecturl=\"" << host
                          << "\" submiturl=\"/point.wxs?%f%f%s%d%d%d%d%d%d\" predays=\"0\" postdays=\"7\"/>"
                          << "<item name=\"Synoptic\" sourceid=\"2\" connecturl=\"" << host
                          << "\" submiturl=\"/synoptic.csv?%s%s%s%s\" predays=\"30\" postdays=\"0\" "
                          << "token=\"installed\" stationsquery=\"/window-stations.geojson?token=%s\"/>"
                          << "</sources></skyfetch>";
    // The texts the main program passes: south, west, north, east.
    static int argc = 5;
    static std::string args[] = {"Skyfetch", "46.000000", "-115.000000", "47.000000", "-114.000000"};
    static char* argv[] = {args[0].data(), args[1].data(), args[2].data(),
                           args[3].data(), args[4].data(), nullptr};
    if (!wxEntryStart(argc, argv))
        return tool;
    delete wxLog::SetActiveTarget(new wxLogStderr);
    tool.app = &wxGetApp();
    const char* build = std::getenv("QUENLOR_BUILD_DIR");
    tool.app->dataFolder = std::string(build ? build : ".") + "/share/quenlor6/skyfetch";
    tool.app->appFolder = tool.root + "/app";
    tool.app->configPath = config;
    tool.app->foldersGiven = true;
    if (!wxTheApp->CallOnInit())
        return tool;
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxSetAssertHandler(FailOnAssert);
    tool.dialog = tool.app->mainDialog;
    return tool;
}

std::string RunScript(CSkyfetchDlg* dialog, const std::string& script) {
    wxString result;
    if (!dialog->Browser() || !dialog->Browser()->HasWebView() ||
        !dialog->Browser()->GetWebView()->RunScript(wxString::FromUTF8(script), &result))
        return "<failed>";
    return std::string(result.utf8_str());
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
    PumpUntil([&] { return RunScript(tool.dialog, "mbrLayer.getLayers().length") == "1"; }, 5);
    return tool.dialog;
}

} // namespace

TEST(SkyfetchWindow, StartUpDrawsTheExtentAndTakesTheTokenIntoTheProfile) {
    CSkyfetchDlg* dialog = LoadedTool();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(RunScript(dialog, "mbrLayer.getLayers().length"), "1");
    // The map may still be zooming to the extent.
    EXPECT_TRUE(PumpUntil(
        [&] { return RunScript(dialog, "map.getBounds().contains([46.5,-114.5]) ? 'in' : 'out'") == "in"; },
        10));
    // The refreshed station list reached the page as data.
    EXPECT_TRUE(PumpUntil([&] { return RunScript(dialog, "synopticLayer.getLayers().length") == "3"; }, 10));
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
    ASSERT_TRUE(PumpUntil([&] { return Text(dialog, CSkyfetchDlg::IDC_LATITUDE) == "46.5000"; }, 10));
    EXPECT_EQ(Text(dialog, CSkyfetchDlg::IDC_LONGITUDE), "-114.2500");
    PumpUntil([&] { return RunScript(dialog, "pointLayer.getLayers().length") == "1"; }, 5);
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
    ASSERT_TRUE(PumpUntil([&] { return stations->GetSelection() == 1; }, 10));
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
    EXPECT_NE(ReadText(destination).find("RAWS_ELEVATION: 3200\r\n"), std::string::npos);
}

TEST(SkyfetchWindow, AHostileStationNameShowsAsTextNotAsPage) {
    CSkyfetchDlg* dialog = LoadedTool();
    ASSERT_NE(dialog, nullptr);
    SelectSource(dialog, 1);
    ASSERT_TRUE(PumpUntil([&] { return RunScript(dialog, "synopticLayer.getLayers().length") == "3"; }, 10));
    // Hovering the marker opens its tooltip.
    RunScript(dialog,
              "synopticLayer.eachLayer(function (m) { if (m.stationId === 'EVIL') m.fire('mouseover', "
              "{latlng: m.getLatLng()}); }); 1");
    const std::string tooltip =
        "(function () { var t = ''; synopticLayer.eachLayer(function (m) { if (m.stationId === 'EVIL' && "
        "m.getTooltip() && m.getTooltip().getElement()) t = m.getTooltip().getElement().textContent; }); "
        "return t; })()";
    const std::string name = "<img src=x onerror=\"document.body.innerHTML='owned';window.pwned=1\">";
    ASSERT_TRUE(PumpUntil([&] { return RunScript(dialog, tooltip) == "EVIL - " + name; }, 10))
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
    const auto inView = [&](const char* layer) {
        return RunScript(dialog, std::string("baseMapLayers.") + layer +
                                     ".getLatLngs().filter(function (l) { return l.length > 1 && "
                                     "map.getBounds().intersects(L.latLngBounds(l)); }).length");
    };
    EXPECT_NE(inView("coast"), "0");
    EXPECT_NE(inView("states"), "0");
    EXPECT_NE(inView("borders"), "0");
    if (const char* build = std::getenv("QUENLOR_BUILD_DIR"))
        std::system(
            ("import -window root " + std::string(build) + "/tests/skyfetch-map-offline.png 2>/dev/null")
                .c_str());

    platform::ScopedRecordingUi ui;
    RunScript(dialog, "document.querySelector('.leaflet-control-attribution a').click(); 1");
    ASSERT_TRUE(PumpUntil(
        [&] {
            for (const auto& call : ui->Calls())
                if (call.kind == "ShellOpen")
                    return true;
            return false;
        },
        10));
    Pump(40);
    // Still the map, and the chosen station is still chosen.
    EXPECT_EQ(RunScript(dialog, "typeof synopticLayer"), "object");
    EXPECT_EQ(stations->GetSelection(), 1);
    SelectSource(dialog, 0);
}
