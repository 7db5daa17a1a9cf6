/*
 * Tests the readers that turn settings, arguments and station lists into the program's own values.
 * Most cases feed a literal text or a file written moments before into one reader, then check the
 * result field by field, including what comes back for absent, cut-off or mistyped input. Where a
 * test writes the same path again, the order matters, because each expectation describes the
 * file's content at that moment. The two station tests also look ids up in the filled table.
 */
#include "Skyfetch/Csv.h"
#include "Skyfetch/SkyfetchConfig.h"
#include "Skyfetch/WxStations.h"
#include "StubService.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace skyfetchtest;

TEST(SkyfetchConfig, ReadsItemsWithHexBlanksAndDefaults) {
    // The raw string opens right before the XML declaration because XML allows nothing in front of
    // it; a line break there would make the text malformed.
    const std::vector<WxSource> sources = ParseSources(R"(<?xml version="1.0"?>
<config><other/><sources>
  <item name="Point" sourceid="0" connecturl="a.example:8443" submiturl="/p" predays="0x10" postdays=" 7"
        useslatlon="1" usesstationid="0" token="" stationsquery=""/>
  <skip name="not an item"/>
  <item name="First synoptic" sourceid="2" connecturl="b.example" stationsquery="/s?t=%s" token="t1"/>
  <item name="Second synoptic" sourceid="0X2" connecturl="c.example" stationsquery="/s?t=%s" token="t2"/>
</sources><sources><item name="ignored"/></sources></config>)");
    // Three items count: the "skip" element is passed over, and so is the second "sources"
    // element, whose item would have been the fourth.
    ASSERT_EQ(sources.size(), 3u);
    // Numbers accept a 0x prefix, so "0x10" is 16 and not 0 or 10; the blank in " 7" is skipped.
    EXPECT_EQ(sources[0].predays, 16);
    EXPECT_EQ(sources[0].postdays, 7);
    EXPECT_EQ(sources[0].connecturl, "a.example:8443");
    // A missing attribute gets the field's default, not the previous item's value.
    EXPECT_EQ(sources[1].predays, 0);
    // The first item had "/p" here, so an empty text shows that nothing is carried over between
    // items.
    EXPECT_EQ(sources[1].submiturl, "");
    // The upper-case prefix in "0X2" works as well, which makes this the same kind of source as
    // the item before it.
    EXPECT_EQ(sources[2].sourceid, 2);
    // Of two station-data sources the later refreshes the station list.
    ASSERT_NE(FindLastSource(sources, WxSourceSynoptic), nullptr);
    EXPECT_EQ(FindLastSource(sources, WxSourceSynoptic)->name, "Second synoptic");
    // A kind that is not in the list gives a null pointer, so callers have to test the result
    // before using it.
    EXPECT_EQ(FindLastSource(sources, WxSourceForecastDwml), nullptr);

    // Empty text, XML with unclosed elements and a document without "sources" all end in an empty
    // list. The unclosed item is not returned as a partial result, and the list alone does not
    // tell these cases apart.
    EXPECT_TRUE(ParseSources("").empty());
    EXPECT_TRUE(ParseSources("<config><sources><item name=\"x\"></config>").empty());
    EXPECT_TRUE(ParseSources("<config/>").empty());
}

TEST(SkyfetchConfig, HelpAddressIsTheFirstLine) {
    const std::string folder = MakeTempFolder("skyfetch_help");
    RemoveAtExit cleanup(folder);
    const std::string path = folder + "/OnlineHelpURL.txt";
    // The file does not exist yet, so the default is returned.
    EXPECT_EQ(ReadSkyfetchHelpUrl(path, "https://default/"), "https://default/");
    WriteText(path, "https://help.example/skyfetch/\r\nsecond line\r\n");
    // The carriage return is removed along with the line feed; left in place it would become part
    // of the address.
    EXPECT_EQ(ReadSkyfetchHelpUrl(path, "https://default/"), "https://help.example/skyfetch/");
    WriteText(path, "\r\nhttps://later/\r\n");
    // An existing file whose first line is blank gives an empty address: neither the default nor
    // the later line takes its place.
    EXPECT_EQ(ReadSkyfetchHelpUrl(path, "https://default/"), "");
}

TEST(SkyfetchConfig, OnlyFourArgumentsGiveAnExtent) {
    // None, three and five arguments are each refused; extra arguments are not ignored.
    EXPECT_FALSE(ParseExtentArguments({}));
    EXPECT_FALSE(ParseExtentArguments({"46.1", "-114.5", "46.9"}));
    EXPECT_FALSE(ParseExtentArguments({"46.1", "-114.5", "46.9", "-113.8", "5"}));
    // The texts the main program writes with "%lf".
    const auto extent = ParseExtentArguments({"46.123457", "-114.500000", "46.900000", "-113.800000"});
    ASSERT_TRUE(extent);
    // The values pass through float, so the expectation widens a float literal. Comparing with the
    // double 46.123457 would fail, since the nearest float is a slightly different number. The
    // arguments come in the order south, west, north, east.
    EXPECT_EQ(extent->south, static_cast<double>(46.123457f));
    EXPECT_EQ(extent->west, static_cast<double>(-114.5f));
    EXPECT_EQ(extent->north, static_cast<double>(46.9f));
    EXPECT_EQ(extent->east, static_cast<double>(-113.8f));
    // Only the count decides whether there is an extent. Words that are not numbers read as 0, so
    // a result being present does not mean its figures were numeric.
    const auto words = ParseExtentArguments({"a", "b", "c", "d"});
    ASSERT_TRUE(words);
    EXPECT_EQ(words->south, 0.0);
    EXPECT_EQ(words->east, 0.0);
}

TEST(SkyfetchCsv, SplitsQuotedCellsAndFindsColumns) {
    // The first line mixes the quoting rules: a comma inside quotes, blanks around a quoted cell,
    // doubled quotes standing for one, and two commas in a row that must leave an empty cell so
    // later columns keep their index.
    std::istringstream in("a, \"b,c\" ,\"say \"\"hi\"\"\",,last\r\nnext,line\n\"open");
    EXPECT_EQ(SplitCsvLine(in), (std::vector<std::string>{"a", "b,c", "say \"hi\"", "", "last"}));
    EXPECT_EQ(SplitCsvLine(in), (std::vector<std::string>{"next", "line"}));
    // A line ending inside quotes loses its last cell.
    EXPECT_TRUE(SplitCsvLine(in).empty());

    const std::vector<std::string> header{"Station_ID", " Elevation ", "Air_temp_set_1", "air_temp_set_2"};
    // Blanks and case are ignored on both sides: " Elevation " matches here, and the sought name
    // may itself end in a blank, as in the next check.
    EXPECT_EQ(FindCsvColumn("elevation", header), 1);
    EXPECT_EQ(FindCsvColumn("station_id ", header), 0);
    // The whole name has to match, so "air" does not find "Air_temp_set_1".
    EXPECT_EQ(FindCsvColumn("air", header), -1);
    // Columns 2 and 3 both start with this text when case is ignored; the answer is 3.
    EXPECT_EQ(FindCsvColumnByPrefix("air_temp", header), 3);
    // The header must begin with the sought text, not the reverse: "Station_ID" is shorter than
    // what is sought and does not count.
    EXPECT_EQ(FindCsvColumnByPrefix("Station_ID_long", header), -1);
}

TEST(SkyfetchStations, CsvTableKeepsFileOrderAndFirstId) {
    const std::string folder = MakeTempFolder("skyfetch_stations");
    RemoveAtExit cleanup(folder);
    const std::string path = folder + "/WxStations.csv";
    // Columns are found by header name, so their order is free and "Other" is ignored. Of the six
    // lines below the header two survive: the second 200, the short row, the blank line and the
    // row with "north" as latitude are dropped.
    WriteText(path, "Other, latdegrees ,NAME,StationID,LonDegrees,ELEVATION\n"
                    "x,46.5,Zulu Ridge,200,-114.25,1234.5\n"
                    "x,45.0,Alpha Flat,100,-113.0,900\n"
                    "x,44.0,Duplicate,200,-112.0,100\n"
                    "x,44.0,Short row\n"
                    "\n"
                    "x,north,Not a number,300,-112.0,100\n");
    StationTable table;
    ASSERT_TRUE(ReadWxStationsCsv(path, table));
    ASSERT_EQ(table.Size(), 2u);
    // Station 200 stays ahead of 100, so the table is sorted neither by id nor by name.
    EXPECT_EQ(table.Stations()[0].stationId, "200");
    EXPECT_EQ(table.Stations()[0].name, "Zulu Ridge");
    // The fraction is cut off: 1234.5 becomes 1234.
    EXPECT_EQ(table.Stations()[0].elevation, 1234);
    EXPECT_EQ(table.Stations()[1].stationId, "100");
    // Starting at 1 makes the later zeros meaningful, because they can only come from the call.
    double lat = 1, lon = 1;
    table.GetLocation("200", lat, lon);
    EXPECT_EQ(lat, 46.5);
    EXPECT_EQ(lon, -114.25);
    // Ids are compared exactly, so the trailing blank misses the stored "200". The location then
    // becomes 0, 0 and the elevation 100, values a caller cannot tell from real ones.
    table.GetLocation("200 ", lat, lon);
    EXPECT_EQ(lat, 0.0);
    EXPECT_EQ(lon, 0.0);
    EXPECT_EQ(table.GetElevation("200 "), 100);

    StationTable missing;
    // This header lacks the elevation column, so the file is refused even though its row is
    // otherwise complete. The table stays empty after both failures.
    WriteText(path, "StationID,Name,LatDegrees,LonDegrees\n1,a,2,3\n");
    EXPECT_FALSE(ReadWxStationsCsv(path, missing));
    EXPECT_FALSE(ReadWxStationsCsv(folder + "/none.csv", missing));
    EXPECT_TRUE(missing.Empty());

    // A list may give each station's time zone, which places the archive's clock readings.
    StationTable zoned;
    // The time zone is optional: the second row ends one cell early and is still kept with an
    // empty zone, unlike the short row above, which lacked required cells.
    WriteText(path, "StationID,Name,LatDegrees,LonDegrees,Elevation,TimeZone\n"
                    "1,a,61.2,-149.9,100,America/Anchorage\n2,b,46.5,-114.25,3200\n");
    ASSERT_TRUE(ReadWxStationsCsv(path, zoned));
    ASSERT_EQ(zoned.Size(), 2u);
    EXPECT_EQ(zoned.Stations()[0].timeZone, "America/Anchorage");
    EXPECT_EQ(zoned.Stations()[1].timeZone, "");
}

TEST(SkyfetchStations, GeoJsonStopsAtTheFirstMistypedFeature) {
    StationTable table;
    std::string error;
    // Stopping at a mistyped feature still counts as success, and the stations read before it
    // remain in the table.
    ASSERT_TRUE(ParseSynopticStations(Fixture("stations.geojson"), table, error));
    ASSERT_EQ(table.Size(), 2u);
    const WxStation* first = table.Find("TEST1");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->elevation, 1234);
    EXPECT_EQ(first->stationNumber, "12345");
    EXPECT_EQ(first->listTextId, "TEST1");
    EXPECT_EQ(first->timeZone, "America/Denver");
    EXPECT_EQ(first->latitude, 46.5);
    EXPECT_EQ(table.Find("AFTER"), nullptr);
    EXPECT_NE(table.ToJson(true).find("\"id\":\"TEST2\""), std::string::npos);

    StationTable empty;
    // A valid document without "features" succeeds with no stations, while cut-off JSON fails and
    // fills the error text. An empty table is therefore not a sign of failure by itself.
    EXPECT_TRUE(ParseSynopticStations("{\"type\": \"FeatureCollection\"}", empty, error));
    EXPECT_TRUE(empty.Empty());
    EXPECT_FALSE(ParseSynopticStations("{\"features\": [", empty, error));
    EXPECT_FALSE(error.empty());
}

TEST(SkyfetchConfig, OwnSettingsAndMissingAddresses) {
    const std::string folder = MakeTempFolder("skyfetch_settings");
    RemoveAtExit cleanup(folder);
    const std::string path = folder + "/Skyfetch.xml";
    // Without a file the settings hold their defaults, among them the public tile address.
    SkyfetchSettings settings = ReadSkyfetchSettings(path);
    EXPECT_EQ(settings.caFile, "");
    EXPECT_EQ(settings.tileUrl, "https://tile.openstreetmap.org/{z}/{x}/{y}.png");
    WriteText(path,
              "<skyfetch><caFile value=\"/etc/private-ca.pem\"/><tileURL value=\"\"/><sources/></skyfetch>");
    settings = ReadSkyfetchSettings(path);
    EXPECT_EQ(settings.caFile, "/etc/private-ca.pem");
    // An element that is present with an empty value replaces the default; it is not treated as
    // absent.
    EXPECT_EQ(settings.tileUrl, "");
    EXPECT_EQ(settings.tileAttribution, "");

    WxSource source;
    source.name = "Archive";
    const std::string user = "/home/u/.config/skyfetch/Skyfetch.xml";
    // The result is the message to show, or nothing when both addresses are filled. The second
    // argument is the file that was read, the third the place for the user's own copy.
    const auto both = CheckSourceAddress(source, path, user);
    ASSERT_TRUE(both);
    EXPECT_EQ(*both,
              "The source \"Archive\" has no service address: \"connecturl\" and \"submiturl\" are empty in "
              "its item of\n" +
                  path + "\n\nNothing was sent. Put the services' settings in a copy of that file at\n" +
                  user);
    source.connecturl = "svc.example";
    // With one address filled the wording changes to the singular and names only the other. Here
    // the file read is the user's own copy.
    EXPECT_NE(CheckSourceAddress(source, user, user)->find("\"submiturl\" is empty"), std::string::npos);
    source.submiturl = "/x?%s%s%s";
    EXPECT_FALSE(CheckSourceAddress(source, path, user));
}
