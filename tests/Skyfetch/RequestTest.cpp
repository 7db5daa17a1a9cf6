#include "Quenlor6/weather/WxStream.h"
#include "Skyfetch/WxRequest.h"
#include "Skyfetch/WxStations.h"
#include "StubService.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <thread>

using namespace skyfetchtest;
using platform::OleDateTime;

namespace {

class SkyfetchStub : public ::testing::Test {
protected:
    void SetUp() override {
        folder = MakeTempFolder("skyfetch_request");
        ASSERT_FALSE(folder.empty());
        ASSERT_GT(Stub().port, 0) << "the HTTPS stub did not start";
        source.connecturl = Stub().Host();
        request.source = &source;
        request.httpOptions.caFile = CaFile();
        request.httpOptions.connectTimeoutSeconds = 5;
        request.startTime = OleDateTime(2024, 4, 20, 0, 0, 0);
        request.endTime = OleDateTime(2024, 4, 22, 23, 59, 59);
        request.latitude = 46.5;
        request.longitude = -114.25;
        request.elevation = 3200;
        request.stationId = "TEST1";
        request.outputPath = folder + "/out.wxs";
        // The fixtures' observations are those of the first day so far.
        request.presentTime = OleDateTime(2024, 4, 20, 6, 0, 0);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    // The stream written, read back and validated.
    WxStream ReadBack() {
        WxStream stream;
        EXPECT_GT(stream.Read(request.outputPath), 0);
        std::string message;
        EXPECT_EQ(stream.Validate(message), -1) << message;
        return stream;
    }

    void ExpectRecord(const WxRecord& r, int day, int hour, int temp, int rh, double precip, int speed,
                      int dir, int cloud) {
        EXPECT_EQ(r.time, OleDateTime(2024, 4, day, hour, 0, 0));
        EXPECT_EQ(r.temperature, temp);
        EXPECT_EQ(r.relativeHumidity, rh);
        EXPECT_NEAR(r.precipitation, precip, 1e-9);
        EXPECT_EQ(r.windSpeed, speed);
        EXPECT_EQ(r.windDirection, dir);
        EXPECT_EQ(r.cloudCover, cloud);
    }

    std::string folder;
    WxSource source;
    WxRequest request;
};

} // namespace

TEST_F(SkyfetchStub, PointForecastStreamIsSaved) {
    source.sourceid = WxSourcePointForecast;
    source.submiturl = "/point.wxs?lon=%.4f&lat=%.4f&model=%s&s=%d%d%d&e=%d%d%d";
    request.endTime = OleDateTime(2024, 4, 20, 23, 59, 59);
    ASSERT_EQ(request.Download(), 1) << request.message;
    const std::string text = ReadText(request.outputPath);
    EXPECT_EQ(text.find("\r\r"), std::string::npos);
    EXPECT_NE(text.find("RAWS_ELEVATION: 3200\r\n"), std::string::npos);
    const WxStream stream = ReadBack();
    ASSERT_EQ(stream.records.size(), 24u);
    ExpectRecord(stream.records[1], 20, 1, 47, 70, 0, 6, 200, 20);
}

TEST_F(SkyfetchStub, ArchiveXmlIsConverted) {
    source.sourceid = WxSourceObservationArchive;
    source.submiturl = "/archive.xml?stn=%s&start=%s&end=%s";
    request.gustWinds = 1;
    ASSERT_EQ(request.Download(), 1) << request.message;
    EXPECT_EQ(request.message, "");
    const WxStream stream = ReadBack();
    // The row before the first day, the row without "rh" and the row without a date are not written.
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
    request.forecastHost = "127.0.0.1:1";
    ASSERT_EQ(request.Download(), 1) << request.message;
    const WxStream stream = ReadBack();
    ASSERT_EQ(stream.records.size(), 4u);
    EXPECT_EQ(stream.records[0].windSpeed, 4); // empty gust cell: the sustained speed stands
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
        bool earlierFile;
    } cases[] = {
        {"seven-hour hole", "point-gap.wxs", true},
        {"month 13", "point-month13.wxs", true},
        {"seven-hour hole, no earlier file", "point-gap.wxs", false},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(request.outputPath);
        if (c.earlierFile)
            WriteText(request.outputPath, "earlier");
        source.submiturl = std::string("/") + c.fixture + "?%f%f%s%d%d%d%d%d%d";
        // What the main program says of the stream as it came.
        WxStream served;
        std::vector<std::string> lines;
        std::istringstream in(Fixture(c.fixture));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        served.ReadLines(lines);
        std::string refusal;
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
        double longitude; // the stub's forecast fails by longitude
        std::string host;
        const char* why;
    } cases[] = {
        {"status 500", 181, Stub().Host(), "The server answered with HTTP status 500."},
        {"a page, not a forecast", 182, Stub().Host(), "held no forecast hours"},
        {"endless", 183, Stub().Host(), "larger than 8 MB"},
        {"empty answer", 184, Stub().Host(), "answered with nothing"},
        {"unreachable host", -114.25, "127.0.0.1:1", "Network level error:\n\n"},
    };
    for (const auto& c : cases) {
        request.longitude = c.longitude;
        request.forecastHost = c.host;
        ASSERT_EQ(request.Download(), 1) << c.name << ": " << request.message;
        EXPECT_EQ(request.message.rfind("The 7 day forecast could not be appended", 0), 0u)
            << c.name << ": " << request.message;
        EXPECT_NE(request.message.find(c.why), std::string::npos) << c.name << ": " << request.message;
        EXPECT_EQ(ReadBack().records.size(), 4u) << c.name; // the observations alone
    }
    // A forecast that arrives says nothing.
    request.longitude = -114.25;
    request.forecastHost = Stub().Host();
    ASSERT_EQ(request.Download(), 1) << request.message;
    EXPECT_EQ(request.message, "");
    EXPECT_EQ(ReadBack().records.size(), 6u);
}

TEST_F(SkyfetchStub, ForecastDwmlIsConverted) {
    source.sourceid = WxSourceForecastDwml;
    source.submiturl = "/primary.dwml?lat=%.6f&lon=%.6f";
    request.startTime = OleDateTime(2024, 4, 22, 0, 0, 0);
    ASSERT_EQ(request.Download(), 1) << request.message;
    const WxStream stream = ReadBack();
    EXPECT_EQ(stream.elevation, 3250);
    ASSERT_EQ(stream.records.size(), 3u);
    ExpectRecord(stream.records[2], 22, 23, 39, 82, 0, 10, 280, 60);
}

TEST_F(SkyfetchStub, StationListIsCheckedBeforeItIsWritten) {
    source.sourceid = WxSourceSynoptic;
    source.token = "secret";
    source.stationsquery = "/stations.geojson?token=%s";
    request.outputPath = folder + "/" + SynopticStationsFileName;
    ASSERT_EQ(request.DownloadStationList(), 1) << request.message;
    StationTable table;
    std::string error;
    bool opened = false;
    ASSERT_TRUE(ReadSynopticStations(request.outputPath, table, error, opened));
    EXPECT_EQ(table.Size(), 2u);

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
    struct Case {
        const char* name;
        int sourceid;
        const char* submiturl;
        const char* certificate;
        const char* message;
        bool written = false;
        std::optional<OleDateTime> present = OleDateTime(2024, 4, 20, 6, 0, 0);
        OleDateTime start = OleDateTime(2024, 4, 20, 0, 0, 0);
        double forecastLongitude = 0; // an appended forecast from the stub, chosen by longitude
    } cases[] = {
        {"other name", 3, "/primary.dwml?lat=%f&lon=%f", "othername", "Network level error:\n\n"},
        {"unknown CA", 3, "/primary.dwml?lat=%f&lon=%f", "unknownca", "Network level error:\n\n"},
        {"status 500", 3, "/status500?lat=%f&lon=%f", "server", "Network level error:\n\n"},
        {"html page", 0, "/page.html?%f%f%s%d%d%d%d%d%d", "server",
         "The point-forecast service did not answer with a weather stream."},
        {"truncated csv", 2, "/truncated.csv?%s%s%s%s", "server",
         "Error converting returned Synoptic csv to wxs. A required sensor is probably missing."},
        {"dwml without data", 3, "/nodata.dwml?lat=%f&lon=%f", "server",
         "Error converting returned MapClick data wxs."},
        {"archive html", 1, "/page.html?%s%s%s", "server", "Error converting returned xml to wxs"},
        {"bad template", 3, "/primary.dwml?lat=%s", "server", "nothing was sent"},
        {"point stream cut, then a garbage line", 0, "/point-cut.wxs?%f%f%s%d%d%d%d%d%d", "server",
         "Line 17 of the stream is not a weather record; Quenlor6 would skip it, so nothing was "
         "written:\n\n2026   99   99   9999 garbage"},
        {"point stream that stops short", 0, "/point-short.wxs?%f%f%s%d%d%d%d%d%d", "server",
         "The service's answer ends at 2024-04-20 10:00, but the period asked for runs to 2024-04-22 23:00: "
         "the hours from 2024-04-20 11:00 to 2024-04-22 23:00 are missing"},
        {"point stream whose last date is no calendar date", 0, "/point-month13-last.wxs?%f%f%s%d%d%d%d%d%d",
         "server",
         "Line 29 of the stream holds a date or time that is not in the calendar, so nothing was "
         "written:\n\n2024   13   20   2300"},
        {"point stream with two records on one long line", 0, "/point-long-line.wxs?%f%f%s%d%d%d%d%d%d",
         "server", "Line 11 of the stream is longer than Quenlor6 reads a line, so nothing was written"},
        {"forecast document cut half way", 3, "/primary-cut.dwml?lat=%f&lon=%f", "server",
         "Error converting returned MapClick data wxs."},
        {"station csv cut, then a garbage line", 2, "/synoptic-cut.csv?%s%s%s%s", "server",
         "The service's answer ends at 2024-04-20 01:00, but the period asked for runs to 2024-04-22 23:00: "
         "the hours from 2024-04-20 02:00 to 2024-04-22 23:00 are missing",
         false, pastPeriod},
        {"archive that stops short of a past period", 1, "/archive.xml?%s%s%s", "server",
         "The service's answer ends at 2024-04-20 05:00, but the period asked for runs to 2024-04-22 23:00",
         false, pastPeriod},
        {"archive that begins after the start", 1, "/archive.xml?%s%s%s", "server",
         "The service's answer begins at 2024-04-19 23:00, but the period asked for begins at 2024-04-19 "
         "00:00: the hours from 2024-04-19 00:00 to 2024-04-19 22:00 are missing",
         false, std::nullopt, OleDateTime(2024, 4, 19, 0, 0, 0)},
        {"station csv with a stale forecast", 2, "/synoptic.csv?%s%s%s%s", "server",
         "The 7 day forecast could not be appended; the stream holds the observations only:\n\nThe forecast "
         "added no hour after the observations: its last hour, 2024-04-20 03:00, is not after the last "
         "observation, 2024-04-20 03:00.",
         true, OleDateTime(2024, 4, 20, 6, 0, 0), OleDateTime(2024, 4, 20, 0, 0, 0), 185},
        {"archive with a stale forecast", 1, "/archive.xml?%s%s%s", "server",
         "The forecast added no hour after the observations: its last hour, 2024-04-20 03:00, is not "
         "after the last observation, 2024-04-20 05:00.",
         true, OleDateTime(2024, 4, 20, 6, 0, 0), OleDateTime(2024, 4, 20, 0, 0, 0), 185},
    };
    // The user's earlier stream: a whole day.
    const std::string earlier = Fixture("point.wxs");
    for (const Case& c : cases) {
        WriteText(request.outputPath, earlier);
        source.sourceid = c.sourceid;
        source.submiturl = c.submiturl;
        ASSERT_GT(Stub(c.certificate).port, 0);
        source.connecturl = Stub(c.certificate).Host();
        request.presentTime = c.present;
        request.startTime = c.start;
        request.appendForecast = c.forecastLongitude != 0;
        request.forecastHost = Stub().Host();
        request.longitude = c.forecastLongitude != 0 ? c.forecastLongitude : -114.25;
        EXPECT_EQ(request.Download(), c.written ? 1 : 0) << c.name << ": " << request.message;
        EXPECT_NE(request.message.find(c.message), std::string::npos) << c.name << ": " << request.message;
        if (c.written)
            EXPECT_EQ(ReadBack().records.back().time, OleDateTime(2024, 4, 20, c.sourceid == 2 ? 3 : 5, 0, 0))
                << c.name << ": the observations alone";
        else
            EXPECT_EQ(ReadText(request.outputPath), earlier) << c.name;
    }
    request.presentTime = OleDateTime(2024, 4, 20, 6, 0, 0);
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

TEST_F(SkyfetchStub, CancelEndsAHeldAnswerQuickly) {
    source.sourceid = WxSourceForecastDwml;
    source.submiturl = "/hold?lat=%f&lon=%f";
    std::atomic<bool> cancel{false};
    request.cancelTest = [&cancel] { return cancel.load(); };
    // The cancel comes once the stub holds the request, however long it takes to get there.
    const std::string log = CertificateFolder() + "/requests-server.log";
    auto held = [&log] {
        const std::string text = ReadText(log);
        size_t count = 0;
        for (size_t at = text.find(" /hold?"); at != std::string::npos; at = text.find(" /hold?", at + 1))
            ++count;
        return count;
    };
    const size_t heldBefore = held();
    std::thread canceller([&] {
        for (int i = 0; i < 6000 && held() == heldBefore; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        cancel = true;
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(request.Download(), 0);
    const auto cancelledAfter = std::chrono::steady_clock::now() - started;
    canceller.join();
    EXPECT_TRUE(request.cancelled);
    EXPECT_EQ(request.message, "");
    // Far below the 30 s the stub holds its answer; a loose bound, not a timing test.
    EXPECT_LT(cancelledAfter, std::chrono::seconds(10));
    EXPECT_FALSE(std::filesystem::exists(request.outputPath));
}

TEST_F(SkyfetchStub, AForecastRecordWithoutATimeIsDropped) {
    source.sourceid = WxSourceForecastDwml;
    source.submiturl = "/forecast-invalid-start-time.dwml?lat=%f&lon=%f";
    request.endTime = OleDateTime(2024, 4, 23, 23, 59, 59);
    ASSERT_EQ(request.Download(), 1) << request.message;
    const WxStream stream = ReadBack();
    ASSERT_EQ(stream.records.size(), 3u);
    EXPECT_EQ(stream.records[0].time, OleDateTime(2024, 4, 22, 21, 0, 0));
    EXPECT_EQ(stream.records[1].time, OleDateTime(2024, 4, 22, 23, 0, 0));
    EXPECT_EQ(ReadText(request.outputPath).find("  -1"), std::string::npos);
}

TEST_F(SkyfetchStub, AForecastAfterAPastPeriodIsRefusedBeforeAnythingIsWritten) {
    source.sourceid = WxSourceSynoptic;
    source.submiturl = "/synoptic-old.csv?stid=%s&start=%s&end=%s&token=%s";
    request.startTime = OleDateTime(2024, 4, 18, 0, 0, 0);
    request.endTime = OleDateTime(2024, 4, 18, 23, 59, 59);
    request.presentTime = OleDateTime(2024, 4, 18, 12, 0, 0);
    request.appendForecast = true;
    request.forecastHost = Stub().Host();
    WriteText(request.outputPath, "existing");
    EXPECT_EQ(request.Download(), 0);
    EXPECT_NE(request.message.find("The forecast starts 39 hours after the last observation"),
              std::string::npos)
        << request.message;
    EXPECT_NE(request.message.find("Append 7 Day NWS MapClick Forecast"), std::string::npos);
    EXPECT_EQ(ReadText(request.outputPath), "existing");
    // Without the forecast the same period is a usable stream.
    request.appendForecast = false;
    ASSERT_EQ(request.Download(), 1) << request.message;
    EXPECT_EQ(ReadBack().records.size(), 12u);
}

TEST_F(SkyfetchStub, AStreamTheMainProgramWouldRefuseIsNotWritten) {
    request.outputPath = folder + "/gap.wxs";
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
    list[1].time = OleDateTime(2024, 4, 20, 9, 0, 0);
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
    EXPECT_EQ(request.httpOptions.timeoutSeconds, WxRequest::RequestTimeLimitSeconds);
    const std::string agents = ReadText(CertificateFolder() + "/requests-server.log.agents");
    ASSERT_FALSE(agents.empty());
    std::istringstream in(agents);
    for (std::string line; std::getline(in, line);)
        EXPECT_EQ(line.substr(line.rfind(' ') + 1), "Skyfetch") << line;
}
