// Terrafetch as its user starts it, ended by a termination request (a log-out) with the main
// window only, a message box open, and a download running against the local HTTPS stub: the tool
// exits by itself with 0, and a download is cancelled as its Cancel does: nothing is left beside the
// destination and the earlier destination file is kept byte for byte. Closed by its user at any
// moment of its start, its map still being made or loading, it ends with 0 as well.

#include "tests/Terrafetch/ui/CloseAtStart.h"
#include "tests/support/HttpsStub.h"
#include "tests/support/ToolProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace toolprocess;

namespace {

// The stub of the geoprocessing service; its zip is never asked for here.
httpsstub::StubProcess& LandscapeStub() {
    return httpsstub::CertificateStub(TERRAFETCH_TEST_DIR "/stub_service.py", "server", [] {
        const std::string zip = httpsstub::CertificateFolder() + "/unused.zip";
        std::ofstream(zip) << "not asked for";
        return zip;
    });
}

// The user's own configuration (the stub's service, one version) and a history of one job.
void WriteUserFiles(const std::string& appFolder, const std::string& prefix, const std::string& destination) {
    fs::create_directories(appFolder);
    std::ofstream(appFolder + "/Terrafetch.xml")
        << "<terrafetch><limits latitude=\"4\" longitude=\"4\"/>"
        << "<connectURL value=\"" << LandscapeStub().Host() << "\"/>"
        << "<submitURL value=\"" << prefix << "/gp/submitJob?\"/>"
        << "<statusURL value=\"" << prefix << "/jobs/%s\"/>"
        << "<caFile value=\"" << httpsstub::CaFile() << "\"/><tileURL value=\"\"/>"
        << "<bounds><item name=\"CONUS\" top=\"49.5\" left=\"-125\" right=\"-66\" bottom=\"24\"/>"
        << "</bounds><tvversions><item name=\"Version 2022\" elev=\"E\" slope=\"S\" aspect=\"A\" "
        << "fuel=\"F\" canopy=\"C\" height=\"H\" base=\"B\" bulk=\"D\" fccs=\"X\" CONUS=\"1\"/>"
        << "</tvversions></terrafetch>";
    std::ofstream(appFolder + "/TerrafetchHistory.xml")
        << "<?xml version=\"1.0\"?>\n<terrafetch><jobs><job Jobdate=\"2026-01-01T10:00:00\" "
        << "TessavalVersion=\"Version 2022\" Resolution=\"30\" Destination=\"" << destination
        << "\" North=\"47.0000\" South=\"46.0000\" East=\"-113.5000\" West=\"-114.5000\" "
        << "IncludeFCCS=\"0\"/></jobs></terrafetch>";
}

// From the keyboard: "View History" (the fourteenth stop of Tab from the first coordinate, where the
// window starts), "Load Selected" (where the history window starts), then "Terrafetch" (the stop
// before "View History", where the focus comes back; "Open File" is off).
bool FetchTheHistoryJob(const std::string& main, pid_t pid) {
    if (!TypeInto(main, "Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab space") ||
        !WaitForShown("Terrafetch History", pid))
        return false;
    const std::string history = WaitForShownWindow("Terrafetch History", pid);
    if (history.empty() || !TypeInto(history, "space") ||
        !WaitFor([] { return ShownWindowsTitled("Terrafetch History").empty(); }, pid))
        return false;
    return TypeInto(main, "shift+Tab space");
}

} // namespace

TEST(TerrafetchProcess, ATerminationRequestWithAnyWindowOpenEndsTheToolAsItsUserWould) {
    ASSERT_GT(LandscapeStub().port, 0) << "the stub service did not start";
    const std::string earlier = "an earlier landscape, kept\r\n";
    struct Case {
        const char* what;
        const char* scenario;
        bool fetch;             // the history job is fetched
        bool withDestination;   // the job names a destination (else a message box says so)
        const char* shownTitle; // what shows when the request comes
    };
    const Case cases[] = {
        {"the main window only", "success", false, true, "Terrafetch"},
        {"a message box", "success", true, false, "Terrafetch"},
        {"a download in progress", "slowdownload", true, true, "Retrieving Landscape"},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string pattern = (fs::temp_directory_path() / "terrafetch-process-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        const std::string root = pattern;
        const std::string out = root + "/out", destination = out + "/north ridge.zip";
        fs::create_directories(out);
        std::ofstream(destination, std::ios::binary) << earlier;
        WriteUserFiles(root + "/config/terrafetch",
                       "/" + std::string(c.scenario) + "-p" + std::to_string(++run),
                       c.withDestination ? destination : "");

        const pid_t pid = StartTool("Terrafetch", root);
        const std::string main = WaitForShownWindow("Terrafetch", pid);
        if (main.empty()) {
            EndOf(pid, 1);
            FAIL() << "the tool did not show: " << LastLines(root + "/output.log");
        }
        // Start-up's own work (the map page) settles first.
        EXPECT_TRUE(WaitUntilSettled(pid, true)) << "the tool did not come to rest";
        if (c.fetch) {
            EXPECT_TRUE(FetchTheHistoryJob(main, pid)) << "the history job was not loaded";
        }
        if (std::string(c.shownTitle) == "Terrafetch") {
            EXPECT_TRUE(WaitForShown("Terrafetch", pid, c.fetch ? 2 : 1)) << "the box did not show";
        } else {
            const bool downloading = WaitFor([&] { return FolderEntries(out).size() > 1; }, pid);
            // The progress window may show after the download's first file.
            EXPECT_TRUE(downloading && WaitForShown(c.shownTitle, pid)) << "no download ran";
        }

        kill(pid, SIGTERM);
        // Ended by the tool itself with 0, not by the signal its fallback raises after the grace time.
        EXPECT_EQ(EndOf(pid), 0) << LastLines(root + "/output.log");
        EXPECT_EQ(FolderEntries(out), std::vector<std::string>{"north ridge.zip"});
        EXPECT_EQ(httpsstub::ReadText(destination), earlier);
        fs::remove_all(root);
    }
}

TEST(TerrafetchProcess, ClosedByItsUserWhileItsMapIsMadeOrLoadsTheToolEndsWithZero) {
    closeatstart::CloseAtMomentsOfTheStart("Terrafetch", "terrafetch", [](const std::string& userFolder) {
        std::ofstream(userFolder + "/TerrafetchHistory.xml")
            << "<?xml version=\"1.0\"?>\n<terrafetch><jobs><job Jobdate=\"2026-01-01T10:00:00\" "
            << "TessavalVersion=\"Version 2022\" Resolution=\"30\" Destination=\"/tmp/a.zip\" "
            << "North=\"47.0000\" South=\"46.0000\" East=\"-113.5000\" West=\"-114.5000\" "
            << "IncludeFCCS=\"0\"/></jobs></terrafetch>";
    });
}
