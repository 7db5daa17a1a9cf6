/*
 * Checks configuration reading, request validation, map scripting and result messages with
 * GoogleTest. Parser tests write small inputs to the system temp directory and read them back
 * through the real functions, while most request checks use a config built in memory. The last
 * test joins the two by validating requests against the installed configuration. Message texts are
 * compared literally, so rewording one or changing the order of the checks shows up here.
 */
#include "Terrafetch/TerrafetchConfig.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

// Binary mode keeps line endings as given, so the "\r\n" in the help file cases reaches the reader
// unchanged on any platform. An existing file of the same name is overwritten.
std::string WriteTemp(const std::string& name, const std::string& text) {
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before a caller opens it.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

TEST(TerrafetchConfig, ReadsTheFileAsTheToolUsesIt) {
    const std::string path = WriteTemp("tf_config.xml", R"(<?xml version="1.0"?>
<config>
  <limits latitude="2.5"/>
  <limits latitude="9" longitude="9"/>
  <connectURL value="svc.example:8443"/>
  <submitURL value="/gp/submitJob?"/>
  <statusURL value="/gp/jobs/%s"/>
  <caFile value="/etc/ca.pem"/>
  <bounds>
    <item name="CONUS" top="49.5" left="-125" right="-66" bottom="24"/>
    <item name="Alaska" top="72" left="-170" bottom="51"/>
    <item name="Hawaii" top="23" left="-161" right="-154" bottom="18.5"/>
  </bounds>
  <bounds><item name="Other" top="1" left="1" right="1" bottom="1"/></bounds>
  <tvversions>
    <item name="Version 2022" elev="E" slope="S" aspect="A" fuel="F" canopy="C" height="H" base="B" bulk="D"
          fccs="X" CONUS="0x1" Alaska="0x0" Hawaii="1"/>
    <item name="Version 2001" elev="E1" CONUS="1" Alaska="junk"/>
    <item name="None"/>
  </tvversions>
  <tvversions><item name="Ignored" CONUS="1"/></tvversions>
</config>)");
    TerrafetchConfig config;
    ASSERT_TRUE(ReadTerrafetchConfiguration(path, config));
    // Only the first "limits" element counts. It sets latitude to 2.5 and has no longitude, which
    // therefore stays at 4.0; a 9 here would mean the second element had been read.
    EXPECT_EQ(config.latitudeLimit, 2.5);
    EXPECT_EQ(config.longitudeLimit, 4.0);
    EXPECT_EQ(config.connectUrl, "svc.example:8443");
    EXPECT_EQ(config.submitUrl, "/gp/submitJob?");
    EXPECT_EQ(config.statusUrl, "/gp/jobs/%s");
    EXPECT_EQ(config.caFile, "/etc/ca.pem");
    // The Alaska item lacks "right" and is skipped; the second "bounds" is not read.
    ASSERT_EQ(config.bounds.size(), 2u);
    EXPECT_EQ(config.bounds[0].name, "CONUS");
    EXPECT_EQ(config.bounds[0].right, -66.0);
    EXPECT_EQ(config.bounds[1].name, "Hawaii");
    ASSERT_EQ(config.versions.size(), 3u);
    // Region flags may be hexadecimal or decimal: "0x1" and "1" both give 1, and "0x0" gives 0.
    EXPECT_EQ(config.versions[0].conus, 1);
    EXPECT_EQ(config.versions[0].alaska, 0);
    EXPECT_EQ(config.versions[0].hawaii, 1);
    EXPECT_EQ(config.versions[0].fccs, "X");
    // Text that is not a number, here "junk", turns the flag off without failing the whole file.
    EXPECT_EQ(config.versions[1].alaska, 0);
    EXPECT_EQ(config.versions[1].slope, "");
    EXPECT_EQ(VersionListText(config.versions[0]), "Version 2022 ( CONUS Hawaii)");
    EXPECT_EQ(VersionListText(config.versions[2]), "None ()");
    // Entries are ordered by their text, and index leads back to the position in config.versions.
    // "Version 2001" is shown before "Version 2022" although it comes second in the file, hence
    // indexes 1 and 0.
    const auto entries = SortedVersionEntries(config.versions);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].text, "None ()");
    EXPECT_EQ(entries[1].text, "Version 2001 ( CONUS)");
    EXPECT_EQ(entries[1].index, 1);
    EXPECT_EQ(entries[2].index, 0);
    // The second argument decides whether the fccs layer is appended; the other eight keep a fixed
    // order.
    EXPECT_EQ(BuildLayerList(config.versions[0], false), "Layer_List=E;S;A;F;C;H;B;D");
    EXPECT_EQ(BuildLayerList(config.versions[0], true), "Layer_List=E;S;A;F;C;H;B;D;X");
    std::remove(path.c_str());
}

TEST(TerrafetchConfig, DefaultsForMissingFileAndBareLimits) {
    TerrafetchConfig config;
    EXPECT_FALSE(ReadTerrafetchConfiguration("/nonexistent/Terrafetch.xml", config));
    EXPECT_EQ(config.latitudeLimit, 4.0);
    // The tag is never closed, so parsing fails, and the latitude of 1 must not leak into config.
    const std::string broken = WriteTemp("tf_broken.xml", "<config><limits latitude=\"1\"");
    EXPECT_FALSE(ReadTerrafetchConfiguration(broken, config));
    EXPECT_EQ(config.latitudeLimit, 4.0);
    const std::string bare = WriteTemp("tf_bare.xml", "<c><limits/></c>");
    // A value other than the default is planted first, so 4.0 afterwards proves that a "limits"
    // element without attributes resets the field.
    config.latitudeLimit = 7;
    ASSERT_TRUE(ReadTerrafetchConfiguration(bare, config));
    EXPECT_EQ(config.latitudeLimit, 4.0);
    EXPECT_EQ(config.longitudeLimit, 4.0);
    std::remove(broken.c_str());
    std::remove(bare.c_str());
}

TEST(TerrafetchConfig, OnlineHelpUrlFirstLine) {
    // Only the first line is returned, without its "\r\n". An empty first line is a valid answer
    // and gives "", whereas the fallback "d" is used when there is no line at all, as with an
    // empty or missing file.
    EXPECT_EQ(ReadTerrafetchHelpUrl(WriteTemp("tf_help1.txt", "https://help.example/\r\nsecond\r\n"), "d"),
              "https://help.example/");
    EXPECT_EQ(ReadTerrafetchHelpUrl(WriteTemp("tf_help2.txt", "\n"), "d"), "");
    EXPECT_EQ(ReadTerrafetchHelpUrl(WriteTemp("tf_help3.txt", ""), "d"), "d");
    EXPECT_EQ(ReadTerrafetchHelpUrl("/nonexistent/OnlineHelpURL.txt", "d"), "d");
}

// Versions are addressed by position: 0 covers both regions, 1 only Alaska, 2 neither. The bounds
// values run top, bottom, left, right, unlike the attribute order in the XML above. The extent
// limits keep their default of 4.0.
TerrafetchConfig CheckConfig() {
    TerrafetchConfig config;
    config.bounds = {{"CONUS", 49.5, 24.0, -125.0, -66.0}, {"Alaska", 72.0, 51.0, -170.0, -129.0}};
    LandscapeVersion both;
    both.name = "both";
    both.conus = 1;
    both.alaska = 1;
    LandscapeVersion alaska;
    alaska.name = "alaska";
    alaska.alaska = 1;
    LandscapeVersion none;
    config.versions = {both, alaska, none};
    return config;
}

TEST(TerrafetchChecks, MessagesInOrder) {
    const TerrafetchConfig config = CheckConfig();
    // The values run north, south, east, west, then destination file and version index.
    const BoxRequest good{47.0, 46.0, -113.5, -114.5, "/tmp/x.zip", 0};
    EXPECT_FALSE(CheckRequest(config, good));
    // Equal edges are refused, as the first two rows show. The row with 50.01 spans 4.01 degrees
    // and also leaves the CONUS top of 49.5, so it fixes that the extent check comes before the
    // coverage check.
    const struct {
        BoxRequest request;
        const char* message;
    } cases[] = {
        {{47, 46, -114.5, -114.5, "/x.zip", 0}, "Error: West Longitude must be less than East Longitude"},
        {{46, 46, -113.5, -114.5, "/x.zip", 0}, "Error: South Latitude must be less than North Latitude"},
        {{47, 46, 0.5, -0.5, "/x.zip", 0}, "Error: East Longitude must be a negative number"},
        {{50.01, 46, -113.5, -114.5, "/x.zip", 0}, "Error: Latitude extent is greater than 4.000000 degrees"},
        {{47, 46, -100, -104.01, "/x.zip", 0}, "Error: Longitude extent is greater than 4.000000 degrees"},
        {{47, 46, -113.5, -114.5, "", 0}, "Error: Select a Destination File"},
        {{47, 46, -113.5, -114.5, "/x.zip", -1}, "Error: Select a TESSAVAL Version"},
        {{47, 46, -113.5, -114.5, "/x.zip", 1},
         "Error, the coordinates are not available for selected Tessaval Version"},
        {{47, 46, -113.5, -114.5, "/x.zip", 2},
         "Error, the coordinates are not available for selected Tessaval Version"},
    };
    // An accepted request becomes "", which matches none of the expected messages and so fails.
    for (const auto& c : cases)
        EXPECT_EQ(CheckRequest(config, c.request).value_or(""), c.message);
    // Exactly at the limit passes; a box touching a region's edge passes.
    EXPECT_FALSE(CheckRequest(config, {49.0, 45.0, -113.5, -114.5, "/x.zip", 0}));
    EXPECT_FALSE(CheckRequest(config, {47.0, 46.0, -66.0, -69.0, "/x.zip", 0}));
    // Version 1 refused the box at 46 to 47 degrees above but accepts this one, which lies inside
    // the Alaska bounds.
    EXPECT_FALSE(CheckRequest(config, {60.0, 58.0, -150.0, -152.0, "/x.zip", 1}));
}

TEST(TerrafetchMap, ScriptsAndMessages) {
    // Arguments run south, west, north, east. The old rectangle is cleared before the new one is
    // added, and the final 50 is passed on to the fit call.
    const auto scripts = ExtentScripts(46, -114.5, 47, -113.5, 50);
    ASSERT_EQ(scripts.size(), 3u);
    EXPECT_EQ(scripts[0], "mbrLayer.clearLayers();");
    EXPECT_EQ(scripts[1], "L.rectangle([[46.000000,-114.500000],[47.000000,-113.500000]]).addTo(mbrLayer)");
    EXPECT_EQ(scripts[2], "fitBoxWithBaseMap(46.000000,-114.500000,47.000000,-113.500000,50)");
    // Messages from the map run west, east, south, north, which differs from the script order
    // above.
    const MapBox box = ParseMapMessage("[-114.5,-113.5,46,47]");
    EXPECT_EQ(box.west, -114.5);
    EXPECT_EQ(box.east, -113.5);
    EXPECT_EQ(box.south, 46);
    EXPECT_EQ(box.north, 47);
    // Fields are read by position and bad input does not throw: "x" becomes 0, the absent fourth
    // value becomes 0, and the 2 is still read without a closing bracket.
    const MapBox bad = ParseMapMessage("[x,1,2");
    EXPECT_EQ(bad.west, 0);
    EXPECT_EQ(bad.east, 1);
    EXPECT_EQ(bad.south, 2);
    EXPECT_EQ(bad.north, 0);
    EXPECT_EQ(OutcomeMessage(3, ""), "Job cancelled.");
    EXPECT_EQ(OutcomeMessage(5, "/a.zip"), "An error occurred trying to create the output file:\n/a.zip");
    EXPECT_EQ(OutcomeMessage(9, ""), "Unknown result");
}

} // namespace

namespace {

TEST(TerrafetchConfig, BaseMapAndDownloadLimitSettings) {
    const struct {
        const char* xml;
        const char* tileUrl;
        const char* attribution;
        // A missing element leaves the defaults. An empty tile address also empties the
        // attribution, and a limit of 0 megabytes falls back to 4096.
        int64_t limit;
    } cases[] = {
        {"<c/>", "https://tile.openstreetmap.org/{z}/{x}/{y}.png", "(c) OpenStreetMap contributors", 4096},
        {"<c><tileURL value=\"\"/><downloadLimit megabytes=\"16\"/></c>", "", "", 16},
        {"<c><tileURL value=\"https://t.example/{z}/{x}/{y}.png\" attribution=\"&lt;b&gt;Tiles&lt;/b&gt;\"/>"
         "<downloadLimit megabytes=\"0\"/></c>",
         "https://t.example/{z}/{x}/{y}.png", "<b>Tiles</b>", 4096},
    };
    for (const auto& c : cases) {
        // A fresh config for each row keeps one row's values from passing as another's defaults.
        TerrafetchConfig config;
        const std::string path = WriteTemp("tf_basemap.xml", c.xml);
        ASSERT_TRUE(ReadTerrafetchConfiguration(path, config)) << c.xml;
        EXPECT_EQ(config.tileUrl, c.tileUrl) << c.xml;
        EXPECT_EQ(config.tileAttribution, c.attribution) << c.xml;
        EXPECT_EQ(config.downloadLimitMegabytes, c.limit) << c.xml;
        // CheckFetch is not given the path of the file that was read, so it can name that file
        // only through the config.
        EXPECT_EQ(config.filePath, path);
        std::remove(path.c_str());
    }
}

} // namespace

namespace {

// The first message with the configuration as shipped, then with the service set but no versions:
// each says what is missing and which of the user's files to fill in.
TEST(TerrafetchChecks, TheShippedConfigurationSaysFirstWhichUserFileToFillIn) {
    TerrafetchConfig shipped;
    // The same string is used for reading and for matching the message, so the path must be
    // reported exactly as passed, "/../../" included.
    const std::string installed = std::string(TERRAFETCH_TEST_DIR) + "/../../data/terrafetch/Terrafetch.xml";
    ASSERT_TRUE(ReadTerrafetchConfiguration(installed, shipped));
    const std::string user = "/home/u/.config/terrafetch/Terrafetch.xml";
    const BoxRequest filled{47.0, 46.0, -113.5, -114.5, "/tmp/x.zip", -1};
    // This box would also fail the longitude check, since west equals east, so its row proves that
    // the missing service address is reported first.
    const BoxRequest empty{0, 0, 0, 0, "", -1};
    TerrafetchConfig served = shipped;
    served.connectUrl = "svc.example";
    served.submitUrl = "/submit?";
    served.statusUrl = "/jobs/%s";
    const struct {
        const char* name;
        // Held by reference, so shipped and served must outlive the table.
        const TerrafetchConfig& config;
        BoxRequest request;
        std::string start;
    } cases[] = {
        {"shipped, request filled", shipped, filled,
         "Error: No address of the landscape service is set: \"connectURL\", \"submitURL\" and "
         "\"statusURL\" are empty in\n" +
             installed},
        {"shipped, nothing typed", shipped, empty, "Error: No address of the landscape service is set"},
        {"service set, no versions", served, filled,
         "Error: Select a TESSAVAL Version\n\nNo versions are configured"},
    };
    for (const auto& c : cases) {
        const std::string message = CheckFetch(c.config, c.request, user).value_or("");
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // prefix test.
        EXPECT_EQ(message.rfind(c.start, 0), 0u) << c.name << ":\n" << message;
        EXPECT_NE(message.find("copy of that file at\n" + user), std::string::npos) << c.name << ":\n"
                                                                                    << message;
    }
    // "Check the log files" says where they are.
    EXPECT_EQ(
        OutcomeMessage(4, "", "The service reported an error.", "/home/u/.config/terrafetch"),
        "An error occurred while attempting to get the landscape. Check the log files\n(lastResponse.log "
        "and outputFile.log in /home/u/.config/terrafetch)\n\nThe service reported an error.");
}

} // namespace
