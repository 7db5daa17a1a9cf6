/*
 * Runs weather requests against a local HTTPS stub and judges each one by three things: the return
 * value, the message and what lies at the output path afterwards. A test fills the fixture's
 * source and request, calls Download, DownloadStationList or WriteCheckedWxs, then reads a written
 * file back through WxStream or compares an earlier file with its old text. The source number
 * picks the kind of answer, and submiturl is a printf template whose conversions must suit that
 * kind. The request is one object for the whole test, so a loop or a second call has to set again
 * whatever the previous one changed. Periods are judged against presentUtc and the station's time
 * zone, which the tests set so that the expected last hour is known.
 */
#include "Quenlor6/weather/WxStream.h"
#include "RequestFixture.h"
#include "Skyfetch/WxRequest.h"
#include "Skyfetch/WxStations.h"
#include "StubService.h"
#include "platform/core/CFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <sstream>
#include <thread>

using namespace skyfetchtest;
using platform::OleDateTime;

TEST_F(SkyfetchStub, PointForecastStreamIsSaved) {
    source.sourceid = WxSourcePointForecast;
    source.submiturl = "/point.wxs?lon=%.4f&lat=%.4f&model=%s&s=%d%d%d&e=%d%d%d";
    // The served stream covers one day, so the fixture's three-day period is cut to that day. With
    // the end left at 22 April the answer would stop 48 hours short and be refused.
    request.endTime = OleDateTime(2024, 4, 20, 23, 59, 59);
    ASSERT_EQ(request.Download(), 1) << request.message;
    const std::string text = ReadText(request.outputPath);
    // Two carriage returns in a row would show that line ends already holding CR LF were expanded
    // a second time on saving.
    EXPECT_EQ(text.find("\r\r"), std::string::npos);
    EXPECT_NE(text.find("RAWS_ELEVATION: 3200\r\n"), std::string::npos);
    const WxStream stream = ReadBack();
    ASSERT_EQ(stream.records.size(), 24u);
    // The stream starts at midnight with one record an hour, so the index is the hour: record 1 is
    // 01:00.
    ExpectRecord(stream.records[1], 20, 1, 47, 70, 0, 6, 200, 20);
}

TEST_F(SkyfetchStub, ArchiveXmlIsConverted) {
    // The period runs to 22 April, but the fixture's present hour at the station is 05:00 on 20
    // April, so an archive ending at 05:00 is complete. Hours 0 to 5 without the skipped 02:00
    // make the five records expected below.
    source.sourceid = WxSourceObservationArchive;
    source.submiturl = "/archive.xml?stn=%s&start=%s&end=%s";
    // Gusts replace the sustained wind only where they are higher. The hours 04:00 and 05:00 below
    // cover both outcomes: a peak of 25 is taken, while a gust not above 12 leaves the 12.
    request.gustWinds = 1;
    ASSERT_EQ(request.Download(), 1) << request.message;
    // The hour whose humidity the station did not send is skipped, and said.
    EXPECT_EQ(request.message,
              "The station archive's answer holds no weather for these hours, and the stream goes on "
              "without them: 2024-04-20 02:00.");
    const WxStream stream = ReadBack();
    // The row before the first day is not written.
    ASSERT_EQ(stream.records.size(), 5u);
    ExpectRecord(stream.records[0], 20, 0, 48, 65, 0, 4, 190, 100);
    ExpectRecord(stream.records[1], 20, 1, 47, 70, 0.10, 0, 0, 100);
    ExpectRecord(stream.records[2], 20, 3, 45, 75, 0.05, 3, 210, 100);
    ExpectRecord(stream.records[3], 20, 4, 44, 76, 0, 25, 240, 100); // peak gust
    ExpectRecord(stream.records[4], 20, 5, 44, 77, 0, 12, 230, 100); // gust not above the speed
}

TEST_F(SkyfetchStub, SynopticCsvWithOverlappingForecast) {
    source.sourceid = WxSourceSynoptic;
    source.token = "secret";
    source.submiturl = "/synoptic.csv?stid=%s&start=%s&end=%s&token=%s";
    // The forecast overlaps the observations, and an observed hour wins over a forecast one. The
    // observations end at 03:00, so the forecast gives only 04:00 and 05:00: four records and two
    // more make six.
    request.appendForecast = true;
    request.forecastHost = Stub().Host();
    ASSERT_EQ(request.Download(), 1) << request.message;
    const WxStream stream = ReadBack();
    ASSERT_EQ(stream.records.size(), 6u);
    ExpectRecord(stream.records[0], 20, 0, 48, 65, 0, 4, 190, 100);
    ExpectRecord(stream.records[1], 20, 1, 48, 70, 0.15, 6, 200, 100);
    ExpectRecord(stream.records[2], 20, 2, 46, 71, 0, 14, 200, 100);
    ExpectRecord(stream.records[3], 20, 3, 44, 73, 0.02, 4, 215, 100); // two rows in one hour
    // Only the forecast hours after the last observation.
    ExpectRecord(stream.records[4], 20, 4, 39, 82, 0, 10, 280, 60);
    ExpectRecord(stream.records[5], 20, 5, 38, 83, 0.03, 10, 290, 70);
}

TEST_F(SkyfetchStub, SynopticPeakGustsAndUnreachableForecastHost) {
    source.sourceid = WxSourceSynoptic;
    source.submiturl = "/synoptic.csv?stid=%s&start=%s&end=%s&token=%s";
    request.gustWinds = 1;
    request.appendForecast = true;
    // Nothing is expected to listen on port 1, so the forecast request fails at connecting.
    // Download must still return 1 with the four observed hours, because a lost forecast does not
    // cost the observations.
    request.forecastHost = "127.0.0.1:1";
    ASSERT_EQ(request.Download(), 1) << request.message;
    const WxStream stream = ReadBack();
    ASSERT_EQ(stream.records.size(), 4u);
    EXPECT_EQ(stream.records[0].windSpeed, 4); // empty gust cell: the sustained speed stands
    // Speed and direction are settled apart. This hour keeps its sustained speed of 4, yet its
    // direction is 200, where the test without gusts expects 190 for the same answer.
    EXPECT_EQ(stream.records[0].windDirection, 200);
    EXPECT_EQ(stream.records[1].windSpeed, 9);
    EXPECT_EQ(stream.records[1].windDirection, 210);
    EXPECT_EQ(stream.records[2].windSpeed, 14); // gust below the sustained speed
    EXPECT_EQ(stream.records[2].windDirection, 200);
}

// The service's own stream goes through the main program's reader before it replaces anything.
TEST_F(SkyfetchStub, APointForecastTheReaderRefusesIsNotWritten) {
    source.sourceid = WxSourcePointForecast;
    const struct {
        const char* name;
        const char* fixture;
        // Tells whether a file lies at the output path beforehand. A refusal must leave an
        // existing file untouched and must not create one where there was none.
        bool earlierFile;
    } cases[] = {
        {"seven-hour hole", "point-gap.wxs", true},
        {"month 13", "point-month13.wxs", true},
        {"seven-hour hole, no earlier file", "point-gap.wxs", false},
    };
    for (const auto& c : cases) {
        // Each case starts from an empty path; without this the last case would find the text the
        // case before it left there.
        std::filesystem::remove(request.outputPath);
        if (c.earlierFile)
            WriteText(request.outputPath, "earlier");
        // The nine conversions take up longitude, latitude, model and the two dates, which
        // Download formats into the template. The path alone names the fixture to be served.
        source.submiturl = std::string("/") + c.fixture + "?%f%f%s%d%d%d%d%d%d";
        // What the main program says of the stream as it came.
        WxStream served;
        // The expected reason is not written out here: the fixture is put through WxStream's own
        // ReadLines and Validate, and the request's message must contain that same text. A change
        // in the reader's wording therefore needs no change in this test.
        std::vector<std::string> lines;
        std::istringstream in(Fixture(c.fixture));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        served.ReadLines(lines);
        std::string refusal;
        // Validate gives -1 for a sound stream, so a value of 0 or more proves that the fixture is
        // really one the reader refuses. Without this check an accepted fixture would leave the
        // refusal text empty, and the search for it would succeed on any message.
        ASSERT_GE(served.Validate(refusal), 0) << c.name;
        EXPECT_EQ(request.Download(), 0) << c.name;
        EXPECT_NE(
            request.message.find("The weather stream would not open in Quenlor6, so nothing was written"),
            std::string::npos)
            << c.name << ": " << request.message;
        EXPECT_NE(request.message.find(refusal), std::string::npos) << c.name << ": " << request.message;
        if (c.earlierFile)
            EXPECT_EQ(ReadText(request.outputPath), "earlier") << c.name;
        else
            EXPECT_FALSE(std::filesystem::exists(request.outputPath)) << c.name;
    }
}

// Observations are written without the forecast that failed, and the success message says why.
TEST_F(SkyfetchStub, AFailedAppendedForecastIsNamedInTheSuccessMessage) {
    source.sourceid = WxSourceSynoptic;
    source.token = "secret";
    source.submiturl = "/synoptic.csv?stid=%s&start=%s&end=%s&token=%s";
    request.appendForecast = true;
    const struct {
        const char* name;
        // The values from 181 up lie outside the range of real longitudes, so they cannot be
        // mistaken for a place. The last case uses an ordinary longitude, since there the host is
        // what fails.
        double longitude; // the stub's forecast fails by longitude
        std::string host;
        const char* why;
    } cases[] = {
        {"status 500", 181, Stub().Host(), "The server answered with HTTP status 500."},
        {"a page, not a forecast", 182, Stub().Host(), "held no forecast hours"},
        {"endless", 183, Stub().Host(), "larger than 8 MB"},
        {"empty answer", 184, Stub().Host(), "answered with nothing"},
        {"a forecast cut short", 186, Stub().Host(), "of the forecast service's answer breaks off"},
        {"unreachable host", -114.25, "127.0.0.1:1", "Network level error:\n\n"},
    };
    for (const auto& c : cases) {
        request.longitude = c.longitude;
        request.forecastHost = c.host;
        // The failure concerns the appended forecast alone, so the request as a whole still
        // succeeds. Each pass writes over the stream of the pass before.
        ASSERT_EQ(request.Download(), 1) << c.name << ": " << request.message;
        // A search backwards that may only start at position 0 is a test for a prefix: the message
        // has to open with this sentence, not merely contain it.
        EXPECT_EQ(request.message.rfind("The 7 day forecast could not be appended", 0), 0u)
            << c.name << ": " << request.message;
        EXPECT_NE(request.message.find(c.why), std::string::npos) << c.name << ": " << request.message;
        // It says what was written, and nothing of what was not.
        EXPECT_EQ(request.message.find("nothing was written"), std::string::npos)
            << c.name << ": " << request.message;
        EXPECT_EQ(ReadBack().records.size(), 4u) << c.name; // the observations alone
    }
    // A forecast that arrives says nothing.
    request.longitude = -114.25;
    // The last case left the unreachable host in the request, so the working one has to be put
    // back before the successful run.
    request.forecastHost = Stub().Host();
    ASSERT_EQ(request.Download(), 1) << request.message;
    EXPECT_EQ(request.message, "");
    // Four observed hours and the two forecast hours after them. The count also shows that the
    // earlier failures left nothing behind in the request that would block a later forecast.
    EXPECT_EQ(ReadBack().records.size(), 6u);
}

TEST_F(SkyfetchStub, ForecastDwmlIsConverted) {
    source.sourceid = WxSourceForecastDwml;
    source.submiturl = "/primary.dwml?lat=%.6f&lon=%.6f";
    // The start is moved to the last day because a forecast holds no past hours. 03:00 UTC on 23
    // April is 21:00 on 22 April at the station, so the period's end leaves the hours 21:00, 22:00
    // and 23:00.
    request.startTime = OleDateTime(2024, 4, 22, 0, 0, 0);
    // The forecast was made at its first hour, 21:00 at -06:00.
    request.presentUtc = OleDateTime(2024, 4, 23, 3, 0, 0);
    ASSERT_EQ(request.Download(), 1) << request.message;
    const WxStream stream = ReadBack();
    // The request asks with an elevation of 3200, so the 3250 in the written stream shows that
    // this value is not copied from the request.
    EXPECT_EQ(stream.elevation, 3250);
    ASSERT_EQ(stream.records.size(), 3u);
    ExpectRecord(stream.records[2], 22, 23, 39, 82, 0, 10, 280, 60);
}

TEST_F(SkyfetchStub, StationListIsCheckedBeforeItIsWritten) {
    source.sourceid = WxSourceSynoptic;
    source.token = "secret";
    source.stationsquery = "/stations.geojson?token=%s";
    // The list is read back by ReadSynopticStations, so it is saved under the file name the
    // program itself uses for it.
    request.outputPath = folder + "/" + SynopticStationsFileName;
    ASSERT_EQ(request.DownloadStationList(), 1) << request.message;
    StationTable table;
    std::string error;
    bool opened = false;
    ASSERT_TRUE(ReadSynopticStations(request.outputPath, table, error, opened));
    EXPECT_EQ(table.Size(), 2u);

    // The second half checks the order of work: the answer has to be parsed before the destination
    // is opened. If the file were opened first, the HTML page would cost the user the old list
    // even though the call reports failure.
    WriteText(request.outputPath, "old");
    source.stationsquery = "/page.html?token=%s";
    EXPECT_EQ(request.DownloadStationList(), 0);
    EXPECT_NE(request.message.find("not valid JSON"), std::string::npos);
    EXPECT_EQ(ReadText(request.outputPath), "old");
}

// Every answer that does not make a whole stream of the period leaves the user's earlier stream
// as it was, byte for byte, and says why; a forecast that adds nothing is said in the success.
TEST_F(SkyfetchStub, FailuresShowAMessageAndKeepTheDestination) {
    const OleDateTime pastPeriod(2024, 5, 1, 12, 0, 0); // the period lies ten days back
    // One row of the table of fixed answers. The defaults describe the usual row: a refusal, with
    // the station's present hour at 06:00 on 20 April and no appended forecast. Rows that differ
    // give the trailing fields in this order, so a new field belongs at the end.
    struct Case {
        const char* name;
        int sourceid;
        const char* submiturl;
        // Chooses which stub answers, by the certificate it presents. The wrong host name and the
        // unknown authority must both end as network errors, since the connection may not be used
        // at all.
        const char* certificate;
        const char* message;
        // Set when Download is to succeed although the message has something to report. It also
        // decides whether the file is read back or compared with the earlier stream.
        bool written = false;
        // 06:00 at the station (-06:00).
        std::optional<OleDateTime> present = OleDateTime(2024, 4, 20, 12, 0, 0);
        // One row moves the start a day back to test a late beginning: the archive's first row is
        // 23:00 on 19 April, so 00:00 to 22:00 of that day are missing. The same row gives no
        // present time, so presentUtc is left without a value.
        OleDateTime start = OleDateTime(2024, 4, 20, 0, 0, 0);
        // Zero means that no forecast is appended. The two rows that use 185 get a forecast ending
        // at 03:00, which is no later than the last observation and so adds nothing.
        double forecastLongitude = 0; // an appended forecast from the stub, chosen by longitude
    } cases[] = {
        {"other name", 3, "/primary.dwml?lat=%f&lon=%f", "othername", "Network level error:\n\n"},
        {"unknown CA", 3, "/primary.dwml?lat=%f&lon=%f", "unknownca", "Network level error:\n\n"},
        {"status 500", 3, "/status500?lat=%f&lon=%f", "server", "Network level error:\n\n"},
        {"html page", 0, "/page.html?%f%f%s%d%d%d%d%d%d", "server",
         "The point-forecast service did not answer with a weather stream."},
        {"truncated csv", 2, "/truncated.csv?%s%s%s%s", "server",
         "Line 2 of the station-data service's answer has no line end: the answer was cut short, so nothing "
         "was written:\n\nStation_ID,Date_Ti"},
        {"dwml without data", 3, "/nodata.dwml?lat=%f&lon=%f", "server",
         "Error converting returned MapClick data wxs."},
        {"archive html", 1, "/page.html?%s%s%s", "server", "Error converting returned xml to wxs"},
        {"bad template", 3, "/primary.dwml?lat=%s", "server", "nothing was sent"},
        {"point stream cut, then a garbage line", 0, "/point-cut.wxs?%f%f%s%d%d%d%d%d%d", "server",
         "Line 17 of the point-forecast service's answer is not a weather record; Quenlor6 would skip it, so "
         "nothing was written:\n\n2026   99   99   9999 garbage"},
        {"point stream that stops short", 0, "/point-short.wxs?%f%f%s%d%d%d%d%d%d", "server",
         "The point-forecast service's answer ends at 2024-04-20 10:00, but the period asked for runs to "
         "2024-04-22 23:00: "
         "the hours from 2024-04-20 11:00 to 2024-04-22 23:00 are missing"},
        {"point stream whose last date is no calendar date", 0, "/point-month13-last.wxs?%f%f%s%d%d%d%d%d%d",
         "server",
         "Line 29 of the point-forecast service's answer holds a date or time that is not in the calendar, "
         "so "
         "nothing was written:\n\n2024   13   20   2300"},
        {"point stream with two records on one long line", 0, "/point-long-line.wxs?%f%f%s%d%d%d%d%d%d",
         "server",
         "Line 11 of the point-forecast service's answer is longer than Quenlor6 reads a line, so nothing "
         "was "
         "written"},
        {"forecast document cut half way", 3, "/primary-cut.dwml?lat=%f&lon=%f", "server",
         "of the forecast service's answer breaks off: it is not a whole document, so nothing was written"},
        {"station csv cut, then a garbage line", 2, "/synoptic-cut.csv?%s%s%s%s", "server",
         "Line 8 of the station-data service's answer has 2 cells where the header has 10, so nothing was "
         "written:\n\nTEST1,2026-99-99T99:99 garbage",
         false, pastPeriod},
        {"archive that stops short of a past period", 1, "/archive.xml?%s%s%s", "server",
         "The station archive's answer ends at 2024-04-20 05:00, but the period asked for runs to 2024-04-22 "
         "23:00",
         false, pastPeriod},
        {"archive that begins after the start", 1, "/archive.xml?%s%s%s", "server",
         "The station archive's answer begins at 2024-04-19 23:00, but the period asked for begins at "
         "2024-04-19 "
         "00:00: the hours from 2024-04-19 00:00 to 2024-04-19 22:00 are missing",
         false, std::nullopt, OleDateTime(2024, 4, 19, 0, 0, 0)},
        {"station csv with a stale forecast", 2, "/synoptic.csv?%s%s%s%s", "server",
         "The 7 day forecast could not be appended; the stream holds the observations only:\n\nThe forecast "
         "added no hour after the observations: its last hour, 2024-04-20 03:00, is not after the last "
         "observation, 2024-04-20 03:00.",
         true, OleDateTime(2024, 4, 20, 12, 0, 0), OleDateTime(2024, 4, 20, 0, 0, 0), 185},
        {"archive with a stale forecast", 1, "/archive.xml?%s%s%s", "server",
         "The forecast added no hour after the observations: its last hour, 2024-04-20 03:00, is not "
         "after the last observation, 2024-04-20 05:00.",
         true, OleDateTime(2024, 4, 20, 12, 0, 0), OleDateTime(2024, 4, 20, 0, 0, 0), 185},
    };
    // The user's earlier stream: a whole day.
    const std::string earlier = Fixture("point.wxs");
    for (const Case& c : cases) {
        // Every row starts from the same valid stream. The rows that are written replace it, so it
        // has to be laid down again for the next one.
        WriteText(request.outputPath, earlier);
        source.sourceid = c.sourceid;
        source.submiturl = c.submiturl;
        ASSERT_GT(Stub(c.certificate).port, 0);
        source.connecturl = Stub(c.certificate).Host();
        request.presentUtc = c.present;
        request.startTime = c.start;
        request.appendForecast = c.forecastLongitude != 0;
        // The forecast comes from the default stub whatever certificate the row names, so a
        // certificate row tests the main answer only.
        request.forecastHost = Stub().Host();
        // Both the forecast setting and the longitude are set on every pass, because a row with a
        // forecast would otherwise leave its special longitude to the next row.
        request.longitude = c.forecastLongitude != 0 ? c.forecastLongitude : -114.25;
        EXPECT_EQ(request.Download(), c.written ? 1 : 0) << c.name << ": " << request.message;
        EXPECT_NE(request.message.find(c.message), std::string::npos) << c.name << ": " << request.message;
        // Only an archive row and a csv row are written. The csv observations end at 03:00 and the
        // archive's at 05:00, and a last record at those hours shows that the stale forecast added
        // nothing.
        if (c.written)
            EXPECT_EQ(ReadBack().records.back().time, OleDateTime(2024, 4, 20, c.sourceid == 2 ? 3 : 5, 0, 0))
                << c.name << ": the observations alone";
        else
            EXPECT_EQ(ReadText(request.outputPath), earlier) << c.name;
    }

    // Answers made for periods of the real calendar: one ending today, one ending yesterday, on the
    // computer's clock, whatever its zone. A whole answer of an observation source reaches the
    // present hour at the station (a station's last 3 hours may be unreported, and are named), one
    // of the point-forecast service the period's end, and a forecast runs from the present hour.
    const std::time_t nowSeconds = std::time(nullptr);
    // gmtime_r fills the caller's own structure, and its UTC fields do not depend on the
    // computer's zone. The zone comes in separately below, as an offset.
    std::tm utcParts{};
    ASSERT_NE(gmtime_r(&nowSeconds, &utcParts), nullptr);
    // Ten minutes past the hour, so that a run near the hour's end judges the hour it made.
    const std::time_t presentSeconds = nowSeconds - utcParts.tm_min * 60 - utcParts.tm_sec + 600;
    // The minute is set to 10 to match presentSeconds: a run at 14:47:23 UTC and one at 14:03:00
    // UTC both work with 14:10:00. The tm fields count years from 1900 and months from 0, hence
    // the additions.
    const OleDateTime presentUtc(utcParts.tm_year + 1900, utcParts.tm_mon + 1, utcParts.tm_mday,
                                 utcParts.tm_hour, 10, 0);
    const int computerOffset = ComputerOffsetMinutes(presentSeconds);
    const OleDateTime present = ClockIn(ComputerZone(computerOffset), presentSeconds);
    // Two ways to the local time must agree: the conversion by zone and the UTC time moved by the
    // offset. Spans are in days and a day has 1440 minutes, so an offset of -360 is -0.25 days. If
    // the two differed, all the expected hours below would be wrong, so the test stops here.
    ASSERT_EQ(present, presentUtc + platform::OleDateTimeSpan(computerOffset / 1440.0));
    const OleDateTime presentHour = HourOf(present);
    const OleDateTime today(present.GetYear(), present.GetMonth(), present.GetDay(), 0, 0, 0);
    // Spans are built from fractions of a day, so 30 hours are 1.25 days. Results that are used as
    // counts are rounded, since such fractions are not exact.
    auto hours = [](double n) { return platform::OleDateTimeSpan(n / 24.0); };
    const platform::OleDateTimeSpan hour = hours(1);
    auto timeText = [](const OleDateTime& t) {
        return platform::Format("%04d-%02d-%02d %02d:%02d", t.GetYear(), t.GetMonth(), t.GetDay(),
                                t.GetHour(), t.GetMinute());
    };
    // Writes an hour as the stub's /made address takes it: 05:00 on 20 April 2024 becomes
    // 2024042005.
    auto hourArg = [](const OleDateTime& t) {
        return platform::Format("%04d%02d%02d%02d", t.GetYear(), t.GetMonth(), t.GetDay(), t.GetHour());
    };
    // Start and end are what the request asks for, with the end one second before midnight. The
    // field last is the final full hour inside, 23:00 of the same day, and it is the hour the
    // messages name.
    struct Period {
        const char* name;
        OleDateTime start, end, last;
    };
    const platform::OleDateTimeSpan second(1.0 / 86400);
    // The first two periods hold 72 hours each, which leaves room to take away 30 hours and still
    // have an answer. The third begins today and holds 48 hours, so a late or short forecast still
    // ends inside it.
    const Period periods[] = {
        {"ending today", today - hours(48), today + hours(24) - second, today + hours(23)},
        {"ending yesterday", today - hours(72), today - second, today - hour},
        {"ending tomorrow", today, today + hours(48) - second, today + hours(47)}};
    // This array and the next two are indexed by the source number: 0 point forecast, 1 archive, 2
    // station csv, 3 forecast document. Their order has to follow those numbers, and the
    // conversions in arguments have to suit what Download passes for that source.
    const char* const kinds[] = {"point", "archive", "csv", "dwml"};
    const char* const arguments[] = {"&lon=%f&lat=%f&m=%s&s=%d-%d-%d&e=%d-%d-%d", "&stn=%s&start=%s&end=%s",
                                     "&stn=%s&start=%s&end=%s&token=%s", "&lat=%f&lon=%f"};
    const char* const labels[] = {"point-forecast service", "station archive", "station-data service",
                                  "forecast service"};
    // One generated answer and what is expected of it. The fields from and to are the first and
    // last hour the stub puts in, and for a written answer they must also be the first and last
    // record read back. The defaults describe a refused answer from a station in the computer's
    // zone.
    struct Made {
        std::string name;
        int sourceid;
        const Period* period;
        std::string damage;
        OleDateTime from, to;
        std::string message;
        OleDateTime skip = OleDateTime();
        // While this is 0 the address carries no skip argument, so the value of skip does not
        // matter.
        int skipped = 0;
        bool written = false;
        // The only message of a written answer is none.
        bool quiet = false;
        // The offset the times of a csv or dwml answer carry, in minutes east; the computer's when
        // not given.
        std::optional<int> offset = std::nullopt;
        // The archive station's zone from its station list; the computer's zone when not given.
        std::optional<std::string> zone = std::nullopt;
    };
    std::vector<Made> made;
    // Only the ended period and the one ending today run through all four sources. The period
    // reaching into tomorrow is kept for the forecast cases further down.
    for (int p = 0; p < 2; ++p)
        for (int id = 0; id < 4; ++id) {
            // Made stores the address of this period, so it must be a reference into the periods
            // array. A copy made inside the loop would be gone before the answers are requested.
            const Period& period = periods[p];
            const bool observations = id == 1 || id == 2;
            // The hours a whole answer holds.
            const OleDateTime from = id == 3 ? presentHour : period.start;
            // Observations cannot reach past the present hour. At 14:00 today, a whole archive
            // answer ends at 14:00 for the period ending today and at yesterday's 23:00 for the
            // one that has ended.
            const OleDateTime to = observations && presentHour < period.last ? presentHour : period.last;
            const std::string label = labels[id];
            // For the ended period a forecast would have its first hour after its last, since it
            // starts at the present hour. Six hours are then used, so that the stub has something
            // to cut. The line-based answers are caught by their garbage line or its cell count,
            // the two XML ones by being no whole document.
            made.push_back({label + ", period " + period.name + ", cut half way, then a garbage line", id,
                            &period, "cut", from, id == 3 && to < from ? from + hours(6) : to,
                            id == 0 ? "of the point-forecast service's answer is not a weather record"
                            : id == 2
                                ? "of the station-data service's answer has "
                                : "of the " + label + "'s answer breaks off: it is not a whole document"});
            if (id == 3) {
                // A forecast whose first 30 hours are missing (the period's last hour among them
                // when it is the present one).
                const OleDateTime late = presentHour + hours(30);
                // The late start lies beyond the end of either period, as even a run at 00:00
                // gives 06:00 tomorrow. The message has three forms: the period is past; a single
                // hour is missing, when the test runs in the hour of 23:00; or a range is missing,
                // such as 14:00 to 23:00.
                made.push_back({label + ", period " + period.name + ", first 30 hours missing", id, &period,
                                "none", late, late + hours(6),
                                "The forecast service's answer begins at " + timeText(late) +
                                    (period.last < presentHour ? ", and the period asked for lies in the past"
                                     : presentHour == period.last
                                         ? ": the hour " + timeText(presentHour) + " is missing"
                                         : ": the hours from " + timeText(presentHour) + " to " +
                                               timeText(period.last) + " are missing")});
                // Forecasts are left out of the shortened-end case below, which is about answers
                // that have to reach a fixed last hour.
                continue;
            }
            // Thirty hours are far beyond the 3 that may be unreported. With the present hour at
            // 14:00 on the 20th, an archive ends at 08:00 on the 19th. The message says the period
            // runs to 23:00 on the 20th, but lists as missing only 09:00 on the 19th to 14:00 on
            // the 20th, as later hours have not happened yet.
            const OleDateTime shortEnd = to - hours(30);
            made.push_back({label + ", period " + period.name + ", last 30 hours missing", id, &period,
                            "none", from, shortEnd,
                            "The " + label + "'s answer ends at " + timeText(shortEnd) +
                                ", but the period asked for runs to " + timeText(period.last) +
                                ": the hours from " + timeText(shortEnd + hour) + " to " + timeText(to) +
                                " are missing, so nothing was written."});
        }
    const Period& recent = periods[0];
    const Period& ended = periods[1];
    const Period& coming = periods[2];
    // The hours of a whole answer for the period ending today: up to 23:00 for the point forecast,
    // up to the present hour for a station. The present hour lies in today and so cannot pass the
    // period's last hour.
    auto observed = [&](int id) { return std::pair(recent.start, id == 0 ? recent.last : presentHour); };
    const struct {
        const char* name;
        int sourceid;
        // The word sent to the stub to say how the answer is to be spoiled; "none" elsewhere asks
        // for an intact one.
        const char* damage;
        const char* message;
    } damages[] = {
        {"point stream whose last line lost its last character and its line end", 0, "noeol",
         "of the point-forecast service's answer has no line end: the answer was cut short"},
        {"station csv whose last line lost its line end", 2, "noeol",
         "of the station-data service's answer has no line end: the answer was cut short"},
        {"archive with a 300-digit temperature", 1, "big", "of the station archive's answer (line "},
        {"station csv with a 300-digit temperature", 2, "big", "holds air_temp_set_1 \"999"},
        {"point stream with a record ending in NUL bytes", 0, "nul",
         "of the point-forecast service's answer holds a NUL or other control byte"},
        {"archive with a record ending in NUL bytes", 1, "nul",
         "of the station archive's answer holds a NUL or other control byte"},
        {"archive row of month 13 inside the period", 1, "month13", "which is not in the calendar"},
        {"archive row without rh inside the period", 1, "short", "has no rh, so nothing was written"},
        {"station csv line cut mid-way inside the period", 2, "short",
         "cells where the header has 8, so nothing was written"},
        {"forecast hour of month 13", 3, "month13",
         "of the forecast service's answer holds an hour whose time is not in the calendar"},
        // Every row or line read whole.
        {"archive row holding the next row's record too", 1, "tworecords", "holds obs_dt twice (line "},
        {"point stream whose column header has an extra name", 0, "header",
         "Line 5 of the point-forecast service's answer is a column header whose names differ from a weather "
         "stream's (Year Mth Day Time Temp RH HrlyPcp WindSpd WindDir CloudCov), so nothing was written:\n\n"
         "Year  Mth  Day   Time    Temp     RH    HrlyPcp   WindSpd  WindDir CloudCov Extra"},
        {"archive temperature +-5", 1, "sign", "holds dry_temp \"+-5\", which is not a number of weather"},
        {"station csv temperature +-5", 2, "sign",
         "holds air_temp_set_1 \"+-5\", which is not a number of weather"},
        {"forecast temperature +-5", 3, "sign", "holds the value \"+-5\", which is not a number of weather"},
        {"point stream temperature +-5", 0, "sign",
         "of the point-forecast service's answer holds Temp \"+-5\", which is not a whole number, so nothing "
         "was "
         "written"},
        {"point record without its temperature", 0, "notemp",
         "of the point-forecast service's answer is not a weather record; Quenlor6 would skip it: it holds 9 "
         "values where a record has 10 (Year Mth Day Time Temp RH HrlyPcp WindSpd WindDir CloudCov), so "
         "nothing was written"},
        {"archive row of humidity 0", 1, "rh0", ""},
        {"station csv line of humidity 0", 2, "rh0", ""},
        {"point record of humidity 0", 0, "rh0", ""},
    };
    for (const auto& d : damages) {
        auto [from, to] = observed(d.sourceid);
        // observed describes the point and station sources only, so a forecast gets its own range:
        // the present hour and the twelve after it.
        if (d.sourceid == 3)
            from = presentHour, to = presentHour + hours(12);
        made.push_back({d.name, d.sourceid, &recent, d.damage, from, to, d.message});
    }
    // A humidity of 0 is named with its line of the answer; the stub damages the middle record, after
    // the answer's lines before the records.
    for (Made& m : made)
        if (m.damage == "rh0") {
            // The message for humidity 0 has to name the record and its line, and both depend on
            // the hour of the run, so it is worked out here instead of standing in the table.
            const auto [from, to] = observed(m.sourceid);
            // The span in hours plus one is the number of records, and half of it plus one is the
            // middle record counted from 1. For the point stream, 00:00 two days ago to 23:00
            // today spans 71 hours, so there are 72 records and record 37 is damaged. Rounding
            // first keeps a span of 70.9999 hours from becoming 70.
            const int record = static_cast<int>(std::lround((to - from).GetSpan() * 24.0) + 1) / 2 + 1;
            const int headLines[] = {5, 2, 3};
            m.message =
                platform::Format("Error, record %d, RH 0 is invalid, valid range is 1 - 100\n\nRecord %d %s "
                                 "line %d of the %s's answer:\n\n",
                                 record, record, m.sourceid == 0 ? "is" : "comes from",
                                 record + headLines[m.sourceid], labels[m.sourceid]);
        }
    {
        // The answer reaches the present hour and lacks 20:00 and 21:00 of its first day. The
        // neighbouring records, 19:00 and 22:00, are then 3 hours apart, which ReadBack expects
        // the reader to accept.
        const auto [from, to] = observed(1);
        // A station that did not report for two hours in the middle: written, and the hours said.
        const OleDateTime skip = from + hours(20);
        Made outage{"archive with a two-hour station outage",
                    1,
                    &recent,
                    "none",
                    from,
                    to,
                    "The station archive's answer holds no weather for these hours, and the stream goes on "
                    "without them: " +
                        timeText(skip) + " to " + timeText(skip + hour) + ".",
                    skip,
                    2};
        outage.written = true;
        made.push_back(outage);

        // Stations in other zones than the computer's: a complete answer reaches the station's present
        // hour, judged by the offset its times carry or by the station list's zone.
        const int westOffset = computerOffset - 4 * 60;
        // The station's hour comes from the offset carried in the csv times, not from the
        // computer's clock. With the computer at 14:00 the answer ends at 10:00 and must still
        // pass without a message; judged by the computer's hour it would be four hours short.
        const OleDateTime westHour = HourOf(presentUtc + platform::OleDateTimeSpan(westOffset / 1440.0));
        Made west{"station csv of a station four hours west of the computer, complete",
                  2,
                  &recent,
                  "none",
                  from,
                  westHour < recent.last ? westHour : recent.last,
                  ""};
        west.offset = westOffset;
        west.written = west.quiet = true;
        made.push_back(west);
        // The zones cover a station far to the west, one whose offset is not a whole number of
        // hours, and one far to the east. In the last the date may already be tomorrow, so the
        // final hour is limited to the end of the period asked for.
        for (const char* zone : {"America/Anchorage", "Asia/Kolkata", "Pacific/Kiritimati"}) {
            const OleDateTime stationHour = HourOf(ClockIn(zone, presentSeconds));
            Made other{
                std::string("archive of a station in ") + zone + ", complete", 1, &recent, "none", from,
                stationHour < recent.last ? stationHour : recent.last,         ""};
            other.zone = zone;
            other.written = other.quiet = true;
            made.push_back(other);
        }
        // A station in the computer's zone whose last 3 hours are not reported yet: written, and the
        // hours named.
        for (int id : {1, 2}) {
            // The largest shortfall that is still taken as a delay. With the present hour at 14:00
            // the answer ends at 11:00, and 12:00 to 14:00 are named. The file is written, but the
            // request is not silent, so quiet stays false.
            Made delayed{std::string(labels[id]) + " of a station in the computer's zone, short by 3 hours",
                         id,
                         &recent,
                         "none",
                         from,
                         presentHour - hours(3),
                         "The " + std::string(labels[id]) + "'s answer ends at " +
                             timeText(presentHour - hours(3)) + ": the hours from " +
                             timeText(presentHour - hours(2)) + " to " + timeText(presentHour) +
                             " may not be reported yet, and the stream ends without them."};
            delayed.written = true;
            made.push_back(delayed);
        }
        // Without the station's zone every offset is allowed for, and said.
        Made unknown{"archive of a station whose zone the list does not give",
                     1,
                     &recent,
                     "none",
                     from,
                     presentHour - hour,
                     "and the station's time zone is not known (its station list gives none)"};
        // An empty zone still counts as given, so the computer's zone is not put in its place when
        // the request is filled. Leaving the field unset would test an ordinary station instead.
        unknown.zone = "";
        unknown.written = true;
        made.push_back(unknown);
    }
    // A period that has ended: no hour of it can still be unreported.
    for (int id : {1, 2}) {
        // The same 3 hours that are excused for a running period are refused here. The answer ends
        // at yesterday's 20:00, and 21:00 to 23:00 have long passed, so waiting would not bring
        // them.
        const OleDateTime shortEnd = ended.last - hours(3);
        made.push_back({std::string(labels[id]) + ", ended period missing its last 3 hours", id, &ended,
                        "none", ended.start, shortEnd,
                        "The " + std::string(labels[id]) + "'s answer ends at " + timeText(shortEnd) +
                            ", but the period asked for runs to " + timeText(ended.last) +
                            ": the hours from " + timeText(shortEnd + hour) + " to " + timeText(ended.last) +
                            " are missing, so nothing was written."});
    }
    // Forecasts name the hours they lack at either end (3 at most).
    {
        // With the present hour at 14:00 the forecast starts at 17:00, and 14:00 to 16:00 are
        // named as missing. It ends eight hours later, which even from a present hour of 23:00 is
        // 10:00 tomorrow, still inside the period, so nothing is cut off before the last record is
        // compared.
        const OleDateTime late = presentHour + hours(3);
        Made lateForecast{"forecast beginning 3 hours late",
                          3,
                          &coming,
                          "none",
                          late,
                          late + hours(8),
                          "The forecast service's answer begins at " + timeText(late) + ": the hours from " +
                              timeText(presentHour) + " to " + timeText(late - hour) +
                              " of the period asked for are missing, and the stream begins without them."};
        lateForecast.written = true;
        made.push_back(lateForecast);
        // The stream ends at 20:00 tomorrow and the message names 21:00 to 23:00. Unlike the
        // station answers, it speaks of hours missing from the period and not of hours still to be
        // reported.
        Made pointShort{"point stream missing its last 3 hours",
                        0,
                        &coming,
                        "none",
                        coming.start,
                        coming.last - hours(3),
                        "The point-forecast service's answer ends at " + timeText(coming.last - hours(3)) +
                            ": the hours from " + timeText(coming.last - hours(2)) + " to " +
                            timeText(coming.last) +
                            " of the period asked for are missing, and the stream ends without them."};
        pointShort.written = true;
        made.push_back(pointShort);
        // The counterpart at the start: the first record is 03:00 today, and 00:00 to 02:00 are
        // named. The point forecast is measured from the period's start, not from the present
        // hour.
        Made pointLate{"point stream beginning 3 hours late",
                       0,
                       &coming,
                       "none",
                       coming.start + hours(3),
                       coming.last,
                       "The point-forecast service's answer begins at " + timeText(coming.start + hours(3)) +
                           ": the hours from " + timeText(coming.start) + " to " +
                           timeText(coming.start + hours(2)) +
                           " of the period asked for are missing, and the stream begins without them."};
        pointLate.written = true;
        made.push_back(pointLate);
    }
    // The last row of the table above left an appended forecast and its special longitude in the
    // request. Both would disturb the generated answers, which are judged alone.
    request.appendForecast = false;
    request.longitude = -114.25;
    source.connecturl = Stub().Host();
    const std::string computerZone = ComputerZone(computerOffset);
    for (const Made& c : made) {
        WriteText(request.outputPath, earlier);
        source.sourceid = c.sourceid;
        // The offset goes into the address for every source, also where a case relies on the
        // station's zone instead.
        const int offset = c.offset.value_or(computerOffset);
        // The result is itself a printf template, so the parts put together here must hold no
        // percent sign; the conversions come last, from arguments. The offset is split into sign,
        // hours and minutes: -360 gives -0600 and 330 gives +0530. Taking absolute values keeps a
        // second minus sign out of the digits.
        source.submiturl = std::string("/made?kind=") + kinds[c.sourceid] + "&damage=" + c.damage +
                           "&from=" + hourArg(c.from) + "&to=" + hourArg(c.to) +
                           (c.skipped ? "&skip=" + hourArg(c.skip) + "&n=" + std::to_string(c.skipped) : "") +
                           platform::Format("&tz=%c%02d%02d", offset < 0 ? '-' : '+', std::abs(offset) / 60,
                                            std::abs(offset) % 60) +
                           arguments[c.sourceid];
        // The request gets the same fixed moment from which the expected hours were worked out. If
        // it read the clock itself, an hour changing during the loop would make complete answers
        // look short.
        request.presentUtc = presentUtc;
        request.stationTimeZone = c.zone.value_or(computerZone);
        request.startTime = c.period->start;
        request.endTime = c.period->end;
        EXPECT_EQ(request.Download(), c.written ? 1 : 0) << c.name << ": " << request.message;
        // Searching for an empty message succeeds in any text, so the check below proves nothing
        // for the quiet cases. This comparison is what makes them fail when a message appears.
        if (c.quiet) {
            EXPECT_EQ(request.message, "") << c.name;
        }
        EXPECT_NE(request.message.find(c.message), std::string::npos) << c.name << ": " << request.message;
        if (c.written) {
            const WxStream stream = ReadBack();
            ASSERT_FALSE(stream.records.empty()) << c.name;
            // Comparing both ends shows that no hour was dropped or added at the edges; hours left
            // out in the middle show in the message only.
            EXPECT_EQ(stream.records.front().time, c.from) << c.name;
            EXPECT_EQ(stream.records.back().time, c.to) << c.name;
        } else {
            EXPECT_EQ(ReadText(request.outputPath), earlier) << c.name;
            // The damaged line is shown as printable text only.
            EXPECT_EQ(
                std::find_if(request.message.begin(), request.message.end(),
                             [](char ch) { return ch != '\n' && static_cast<unsigned char>(ch) < 0x20; }),
                request.message.end())
                << c.name;
        }
    }
    // The generated cases changed the zone, the period and the present time. The fixed April
    // values are put back for the last request.
    request.stationTimeZone = "America/Denver";
    request.endTime = OleDateTime(2024, 4, 22, 23, 59, 59);
    request.presentUtc = OleDateTime(2024, 4, 20, 12, 0, 0);
    request.startTime = OleDateTime(2024, 4, 20, 0, 0, 0);
    request.appendForecast = false;
    request.longitude = -114.25;
    // A closed port is a network error too.
    source.sourceid = WxSourceForecastDwml;
    source.connecturl = "127.0.0.1:1";
    source.submiturl = "/primary.dwml?lat=%f&lon=%f";
    EXPECT_EQ(request.Download(), 0);
    EXPECT_EQ(request.message.rfind("Network level error:\n\n", 0), 0u);
}

// A stream that cannot be saved names the file and the system's reason; so does the station list.
TEST_F(SkyfetchStub, AFailedSaveNamesTheFileAndTheReason) {
    // A plain file stands where the path needs a folder, so opening the output fails with "Not a
    // directory" for any user. A folder without write permission would not stop a test run with
    // administrator rights.
    WriteText(folder + "/plain", "a file, not a folder");
    request.outputPath = folder + "/plain/out.wxs";
    source.sourceid = WxSourcePointForecast;
    source.submiturl = "/point.wxs?lon=%.4f&lat=%.4f&model=%s&s=%d%d%d&e=%d%d%d";
    request.endTime = OleDateTime(2024, 4, 20, 23, 59, 59);
    EXPECT_EQ(request.Download(), 0);
    // The whole message is compared, so nothing may be added around the file name and the system's
    // reason.
    EXPECT_EQ(request.message, request.outputPath + " could not be written: Not a directory.");
    source.sourceid = WxSourceForecastDwml;
    source.submiturl = "/primary.dwml?lat=%.6f&lon=%.6f";
    // A forecast takes another path to the same save, so the period and present time of the
    // conversion test are set to get a good answer that fails only at writing.
    request.startTime = OleDateTime(2024, 4, 22, 0, 0, 0);
    request.endTime = OleDateTime(2024, 4, 22, 23, 59, 59);
    request.presentUtc = OleDateTime(2024, 4, 23, 3, 0, 0);
    EXPECT_EQ(request.Download(), 0);
    EXPECT_EQ(request.message, request.outputPath + " could not be written: Not a directory.");
    source.sourceid = WxSourceSynoptic;
    source.stationsquery = "/stations.geojson?token=%s";
    // The station list puts its own opening in front of the shared text about the file and the
    // reason.
    EXPECT_EQ(request.DownloadStationList(), 0);
    EXPECT_EQ(request.message,
              "Error opening output file: " + request.outputPath + " could not be written: Not a directory.");
}

TEST_F(SkyfetchStub, CancelEndsAHeldAnswerQuickly) {
    source.sourceid = WxSourceForecastDwml;
    source.submiturl = "/hold?lat=%f&lon=%f";
    // The flag is set by the helper thread while Download asks for it through cancelTest, so it
    // has to be atomic. It is captured by reference and must live until Download has returned.
    std::atomic<bool> cancel{false};
    request.cancelTest = [&cancel] { return cancel.load(); };
    // The cancel comes once the stub holds the request, however long it takes to get there.
    const std::string log = CertificateFolder() + "/requests-server.log";
    // Counts the held requests in the stub's log. Each search resumes one character after the last
    // hit, which keeps it from finding the same entry again.
    auto held = [&log] {
        const std::string text = ReadText(log);
        size_t count = 0;
        for (size_t at = text.find(" /hold?"); at != std::string::npos; at = text.find(" /hold?", at + 1))
            ++count;
        return count;
    };
    // The log may already hold such requests, so the thread waits for a change from this count and
    // not for a first entry. The count has to be taken before Download starts.
    const size_t heldBefore = held();
    std::thread canceller([&] {
        // At most 6000 waits of 10 ms, about a minute. After that the cancel is set anyway, so the
        // thread ends and the join below cannot hang if the request never shows up in the log.
        for (int i = 0; i < 6000 && held() == heldBefore; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        cancel = true;
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(request.Download(), 0);
    const auto cancelledAfter = std::chrono::steady_clock::now() - started;
    // The join must come before any statement that could leave the test, because destroying a
    // thread that is still joinable ends the whole program.
    canceller.join();
    EXPECT_TRUE(request.cancelled);
    // A cancel is told by the cancelled flag alone. The return value is 0 as for a failure, so a
    // caller needs the flag to tell the two apart.
    EXPECT_EQ(request.message, "");
    // Far below the 30 s the stub holds its answer; a loose bound, not a timing test.
    EXPECT_LT(cancelledAfter, std::chrono::seconds(10));
    EXPECT_FALSE(std::filesystem::exists(request.outputPath));
}

// An hour that cannot be placed is damage: the forecast is refused whole, not written without it.
TEST_F(SkyfetchStub, AForecastHourWithoutATimeRefusesTheForecast) {
    source.sourceid = WxSourceForecastDwml;
    source.submiturl = "/forecast-invalid-start-time.dwml?lat=%f&lon=%f";
    // The period is extended by a day past the station's present hour, 21:00 on 22 April, so that
    // it covers forecast hours on both days.
    request.endTime = OleDateTime(2024, 4, 23, 23, 59, 59);
    request.presentUtc = OleDateTime(2024, 4, 23, 3, 0, 0);
    WriteText(request.outputPath, "earlier");
    EXPECT_EQ(request.Download(), 0);
    // The message must begin with the line number and go on to quote the offending line, here an
    // hour on 31 April.
    EXPECT_EQ(
        request.message.rfind("Line 9 of the forecast service's answer holds an hour whose time is not in "
                              "the calendar, so nothing was written:\n\n      <start-valid-time>2024-04-31",
                              0),
        0u)
        << request.message;
    EXPECT_EQ(ReadText(request.outputPath), "earlier");
}

TEST_F(SkyfetchStub, AForecastAfterAPastPeriodIsRefusedBeforeAnythingIsWritten) {
    source.sourceid = WxSourceSynoptic;
    source.submiturl = "/synoptic-old.csv?stid=%s&start=%s&end=%s&token=%s";
    request.startTime = OleDateTime(2024, 4, 18, 0, 0, 0);
    request.endTime = OleDateTime(2024, 4, 18, 23, 59, 59);
    // 18:00 UTC is 12:00 at the station, so the day is still running, and observations that stop
    // before its end are not refused for that.
    request.presentUtc = OleDateTime(2024, 4, 18, 18, 0, 0);
    request.appendForecast = true;
    request.forecastHost = Stub().Host();
    WriteText(request.outputPath, "existing");
    EXPECT_EQ(request.Download(), 0);
    // Joining the two parts would leave a hole of more than a day, which the request must find
    // before it opens the destination.
    EXPECT_NE(request.message.find("The forecast starts 39 hours after the last observation"),
              std::string::npos)
        << request.message;
    // The message also names the option that caused the refusal, so the user can switch it off.
    EXPECT_NE(request.message.find("Append 7 Day NWS MapClick Forecast"), std::string::npos);
    EXPECT_EQ(ReadText(request.outputPath), "existing");
    // Without the forecast the same period is a usable stream.
    request.appendForecast = false;
    // The same request without the forecast succeeds and replaces the text kept above, which shows
    // that the observations themselves were sound.
    ASSERT_EQ(request.Download(), 1) << request.message;
    EXPECT_EQ(ReadBack().records.size(), 12u);
}

TEST_F(SkyfetchStub, AStreamTheMainProgramWouldRefuseIsNotWritten) {
    request.outputPath = folder + "/gap.wxs";
    // The list goes straight to WriteCheckedWxs, with no server involved. Every field has an
    // ordinary value, so only the distance between the two times can be the cause of a refusal.
    std::vector<WxObservation> list(2);
    for (WxObservation& record : list) {
        record.temperature = 50;
        record.humidity = 40;
        record.windSpeed = 5;
        record.windDirection = 180;
        record.hourlyPrecip = 0;
        record.cloudCover = 10;
    }
    list[0].time = OleDateTime(2024, 4, 20, 1, 0, 0);
    // From 01:00 to 09:00 is 8 hours, well over the 3 the reader allows between records.
    list[1].time = OleDateTime(2024, 4, 20, 9, 0, 0);
    // The result says only that the stream cannot be used; the reason is left in streamProblem,
    // and no file may appear.
    EXPECT_EQ(request.WriteCheckedWxs(list), WxRequest::StreamNotUsable);
    EXPECT_NE(request.streamProblem.find("exceed 3 hours"), std::string::npos) << request.streamProblem;
    EXPECT_FALSE(std::filesystem::exists(request.outputPath));
}

TEST_F(SkyfetchStub, AnEndlessAnswerStopsAtItsLimitAndRequestsNameTheProgram) {
    source.sourceid = WxSourceForecastDwml;
    source.submiturl = "/endless?lat=%f&lon=%f";
    EXPECT_EQ(request.Download(), 0);
    EXPECT_NE(request.message.find("larger than 8 MB"), std::string::npos) << request.message;
    EXPECT_FALSE(std::filesystem::exists(request.outputPath));
    // The fixture sets a connect timeout but no limit for the whole request, so this value does
    // not come from the test's own setup.
    EXPECT_EQ(request.httpOptions.timeoutSeconds, WxRequest::RequestTimeLimitSeconds);
    const std::string agents = ReadText(CertificateFolder() + "/requests-server.log.agents");
    // An empty log would let the loop below pass without looking at a single request.
    ASSERT_FALSE(agents.empty());
    std::istringstream in(agents);
    // The program's name is the last word of each log line, so the text after the last space is
    // compared. In a line without a space the search gives npos, which plus one wraps to 0, and
    // the whole line is compared.
    for (std::string line; std::getline(in, line);)
        EXPECT_EQ(line.substr(line.rfind(' ') + 1), "Skyfetch") << line;
}
