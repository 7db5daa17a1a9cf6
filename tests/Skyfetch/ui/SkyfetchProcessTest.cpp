// Skyfetch as its user starts it, ended by a termination request (a log-out) with the main window
// only, start-up's message box open (the station list could not be refreshed), and start-up's
// station-list request running against the local HTTPS stub: the tool exits by itself with 0, and
// nothing of the request is left in its folder. Closed by its user at any moment of its start, its
// map still being made or loading, it ends with 0 as well.

#include "tests/Terrafetch/ui/CloseAtStart.h"
#include "tests/support/HttpsStub.h"
#include "tests/support/ToolProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace toolprocess;

namespace {

httpsstub::StubProcess& WeatherStub() {
    return httpsstub::CertificateStub(SKYFETCH_TEST_DIR "/stub_service.py", "server",
                                      [] { return std::string(SKYFETCH_TEST_DIR "/fixtures"); });
}

// The user's own configuration: one station source on the stub, its station list asked for at
// start with token (none: not asked for).
void WriteUserConfiguration(const std::string& appFolder, const std::string& stationsQuery,
                            const std::string& token) {
    fs::create_directories(appFolder);
    std::ofstream(appFolder + "/Skyfetch.xml")
        << "<skyfetch><caFile value=\"" << httpsstub::CaFile() << "\"/><sources>"
        << "<item name=\"Synoptic\" sourceid=\"2\" connecturl=\"" << WeatherStub().Host()
        << "\" submiturl=\"/synoptic.csv?%s%s%s%s\" predays=\"30\" postdays=\"0\" token=\"" << token
        << "\" stationsquery=\"" << stationsQuery << "\"/></sources></skyfetch>";
}

} // namespace

TEST(SkyfetchProcess, ATerminationRequestWithAnyWindowOpenEndsTheToolAsItsUserWould) {
    ASSERT_GT(WeatherStub().port, 0) << "the stub service did not start";
    struct Case {
        const char* what;
        const char* stationsQuery;
        const char* token;
        const char* shownTitle; // what shows when the request comes
        size_t shownCount;
        bool mapShown; // the main window with its map, else a box before it
    };
    const Case cases[] = {
        {"the main window only", "/window-stations.geojson?token=%s", "", "Skyfetch", 1, true},
        {"a message box at start-up", "/status500?token=%s", "t", "Skyfetch", 1, false},
        {"the station list being fetched", "/hold?token=%s", "t", "Please Wait..", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string pattern = (fs::temp_directory_path() / "skyfetch-process-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        const std::string root = pattern, appFolder = root + "/config/skyfetch";
        WriteUserConfiguration(appFolder, c.stationsQuery, c.token);

        const pid_t pid = StartTool("Skyfetch", root);
        EXPECT_TRUE(WaitForShown(c.shownTitle, pid, c.shownCount)) << "the window did not show";
        // What the window started (the map page) settles first, as a user sees it.
        EXPECT_TRUE(WaitUntilSettled(pid, c.mapShown)) << "the tool did not come to rest";

        kill(pid, SIGTERM);
        // Ended by the tool itself with 0, not by the signal its fallback raises after the grace time.
        EXPECT_EQ(EndOf(pid), 0) << LastLines(root + "/output.log");
        // Only the user's configuration and profile stay: no station list and no temporary file.
        std::vector<std::string> left = FolderEntries(appFolder);
        std::erase_if(
            left, [](const std::string& name) { return name == "Skyfetch.xml" || name == "Skyfetch.cfg"; });
        EXPECT_EQ(left, std::vector<std::string>{});
        fs::remove_all(root);
    }
}

TEST(SkyfetchProcess, ClosedByItsUserWhileItsMapIsMadeOrLoadsTheToolEndsWithZero) {
    // The installed sources (no station list asked for at start) and the user's own stations, which
    // go to the map as it loads.
    closeatstart::CloseAtMomentsOfTheStart("Skyfetch", "skyfetch", [](const std::string& userFolder) {
        std::ofstream(userFolder + "/WxStations.csv") << "StationID,Name,LatDegrees,LonDegrees,Elevation\r\n"
                                                      << "KMSO,Missoula,46.9163,-114.0906,3205\r\n"
                                                      << "KGPI,Kalispell,48.3105,-114.2560,2972\r\n";
    });
}
