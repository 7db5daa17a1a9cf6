// Answers across the clock changes: readings placed in time, rain written once at its hour, and
// the hours a message names those of the answer's clock.

#include "RequestFixture.h"
#include "platform/core/CFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

using namespace skyfetchtest;
using platform::OleDateTime;

// A station's clock repeats an hour when daylight time ends and skips one when it begins: a period
// across either change is written whole, one record per hour of the stream's clock, whether the
// service follows daylight time or keeps standard time all year.
TEST_F(SkyfetchStub, PeriodsAcrossClockChangesAreWrittenWhole) {
    const std::string repeated = "'s answer gives 2026-11-01 01:00 twice, as the clock repeats an hour when "
                                 "daylight time ends: the stream keeps the later reading (on standard time) "
                                 "with the precipitation of both, one record an hour.";
    const OleDateTime novemberStart(2026, 10, 31, 0, 0, 0), novemberEnd(2026, 11, 2, 23, 59, 59);
    const OleDateTime marchStart(2026, 3, 7, 0, 0, 0), marchEnd(2026, 3, 9, 23, 59, 59);
    const struct {
        const char* name;
        int sourceid;
        const char* query; // the stub's answer
        OleDateTime start, end;
        OleDateTime presentUtc;
        size_t records;
        std::string message;
    } cases[] = {
        {"archive on daylight time, the hour repeated", 1,
         "kind=archive&from=2026103100&to=2026110223&clock=America/New_York", novemberStart, novemberEnd,
         OleDateTime(2026, 11, 10, 12, 0, 0), 72, "The station archive" + repeated},
        {"archive on standard time all year, across November's change", 1,
         "kind=archive&from=2026103100&to=2026110223", novemberStart, novemberEnd,
         OleDateTime(2026, 11, 10, 12, 0, 0), 72, ""},
        {"archive on daylight time, across March's change", 1,
         "kind=archive&from=2026030700&to=2026030923&clock=America/New_York", marchStart, marchEnd,
         OleDateTime(2026, 3, 20, 12, 0, 0), 71, ""},
        // Up to the present: 12:10 on daylight time, 11:10 on the station's clock.
        {"archive on standard time all year, across March's change, up to the present", 1,
         "kind=archive&from=2026030700&to=2026030911", marchStart, marchEnd,
         OleDateTime(2026, 3, 9, 16, 10, 0), 60, ""},
        {"station csv, the hour repeated", 2, "kind=csv&from=2026103100&to=2026110223&clock=America/New_York",
         novemberStart, novemberEnd, OleDateTime(2026, 11, 10, 12, 0, 0), 72,
         "The station-data service" + repeated},
        {"station csv across March's change", 2,
         "kind=csv&from=2026030700&to=2026030923&clock=America/New_York", marchStart, marchEnd,
         OleDateTime(2026, 3, 20, 12, 0, 0), 71, ""},
        {"forecast, the hour repeated", 3, "kind=dwml&from=2026103100&to=2026110223&clock=America/New_York",
         novemberStart, novemberEnd, OleDateTime(2026, 10, 31, 4, 10, 0), 72,
         "The forecast service" + repeated},
        {"forecast across March's change", 3,
         "kind=dwml&from=2026030700&to=2026030923&clock=America/New_York", marchStart, marchEnd,
         OleDateTime(2026, 3, 7, 5, 10, 0), 71, ""},
    };
    const char* const arguments[] = {"", "&stn=%s&start=%s&end=%s", "&stn=%s&start=%s&end=%s&token=%s",
                                     "&lat=%f&lon=%f"};
    request.stationTimeZone = "America/New_York";
    for (const auto& c : cases) {
        WriteText(request.outputPath, "earlier");
        source.sourceid = c.sourceid;
        source.submiturl = std::string("/made?") + c.query + arguments[c.sourceid];
        request.startTime = c.start;
        request.endTime = c.end;
        request.presentUtc = c.presentUtc;
        ASSERT_EQ(request.Download(), 1) << c.name << ": " << request.message;
        EXPECT_EQ(request.message, c.message) << c.name;
        const WxStream stream = ReadBack();
        ASSERT_EQ(stream.records.size(), c.records) << c.name;
        EXPECT_EQ(stream.records.front().time, c.start) << c.name;
        EXPECT_EQ(stream.records.back().time, OleDateTime(c.end.GetYear(), c.end.GetMonth(), c.end.GetDay(),
                                                          c.records == 60 ? 11 : 23, 0, 0))
            << c.name;
        if (!c.message.empty()) {
            // The later reading of the repeated hour, with the rain of both.
            const WxRecord& kept = stream.records[25];
            EXPECT_EQ(kept.time, OleDateTime(2026, 11, 1, 1, 0, 0)) << c.name;
            EXPECT_EQ(kept.temperature, 47) << c.name;
            EXPECT_NEAR(kept.precipitation, 0.25, 1e-6) << c.name;
            EXPECT_EQ(stream.records[26].time, OleDateTime(2026, 11, 1, 2, 0, 0)) << c.name;
        }
    }
    // A zone the system's database does not hold is no zone: every offset from UTC is allowed for.
    source.sourceid = WxSourceObservationArchive;
    source.submiturl = std::string("/made?kind=archive&from=2026103100&to=2026110206") + arguments[1];
    request.stationTimeZone = "No/Such_Zone";
    request.startTime = novemberStart;
    request.endTime = novemberEnd;
    request.presentUtc = OleDateTime(2026, 11, 2, 12, 0, 0);
    ASSERT_EQ(request.Download(), 1) << request.message;
    EXPECT_EQ(
        request.message,
        "The station archive's answer ends at 2026-11-02 06:00, and the station's time zone is not known "
        "(its station list gives \"No/Such_Zone\", which the system's zone database does not hold whole), "
        "so every offset from UTC was allowed for: the hours of the period after it that have passed at "
        "the station, up to 2026-11-02 23:00 at most, are missing from the stream.");
    request.stationTimeZone = "America/New_York";
    // A period that has ended and lacks one hour says that hour, once.
    source.sourceid = WxSourceObservationArchive;
    source.submiturl =
        std::string("/made?kind=archive&from=2026103100&to=2026110222&clock=America/New_York") + arguments[1];
    request.startTime = novemberStart;
    request.endTime = novemberEnd;
    request.presentUtc = OleDateTime(2026, 11, 10, 12, 0, 0);
    WriteText(request.outputPath, "earlier");
    EXPECT_EQ(request.Download(), 0);
    EXPECT_EQ(request.message,
              "The station archive's answer ends at 2026-11-02 22:00, but the period asked for "
              "runs to 2026-11-02 23:00: the hour 2026-11-02 23:00 is missing, so nothing was "
              "written.");
    EXPECT_EQ(ReadText(request.outputPath), "earlier");
}

// Every drop of rain reaches the stream once, at its hour: a station archive's answer holds one
// drop at each hour of the three days around each clock change in turn, with the station's
// rolling 24-hour totals, for a station on its zone's daylight clock, one on standard time all
// year, one in a zone of fixed offset and one whose zone the system does not hold. Where the
// answer cannot tell how its readings lie in time (a daylight clock whose zone is not known, a
// report missed on the night the clock repeats an hour), a refusal that says so may stand in for
// the stream, for a drop in the day before the change only. A station that missed a report has a
// second drop a day after the first, by the instants of the readings.
TEST_F(SkyfetchStub, RainAroundClockChangesIsWrittenOnce) {
    auto hours = [](double n) { return platform::OleDateTimeSpan(n / 24.0); };
    auto hourArg = [](const OleDateTime& t) {
        return platform::Format("%04d%02d%02d%02d", t.GetYear(), t.GetMonth(), t.GetDay(), t.GetHour());
    };
    const int march = 1, november = 2;
    const struct {
        const char* name;
        const char* zone;
        bool daylightClock;
        int changes;
        // Of November's two 01:00 reports the station missed: 0 none, 1 the first, 2 the second.
        int missed;
    } stations[] = {
        {"daylight time", "America/New_York", true, march | november, 0},
        {"standard time all year", "America/New_York", false, march | november, 0},
        {"a fixed offset", "Etc/GMT+5", false, march | november, 0},
        {"an unknown zone", "No/Such_Zone", false, march | november, 0},
        {"daylight time, no zone in its list", "", true, march, 0},
        {"daylight time, a zone the system lacks", "No/Such_Zone", true, march, 0},
        {"daylight time, the first 01:00 report missed", "America/New_York", true, november, 1},
        {"daylight time, the second 01:00 report missed", "America/New_York", true, november, 2},
    };
    const OleDateTime changeStarts[] = {OleDateTime(2026, 3, 7, 0, 0, 0), OleDateTime(2026, 10, 31, 0, 0, 0)};
    const OleDateTime skippedHour(2026, 3, 8, 2, 0, 0), repeatedHour(2026, 11, 1, 1, 0, 0);
    // The moment of a reading of the station's clock (its second when the clock shows the hour
    // twice), and the reading a day after it.
    const std::string clockZone = "America/New_York";
    auto momentOf = [&clockZone](const OleDateTime& clock, int fold) {
        std::tm fields{};
        clock.GetAsTm(fields);
        const std::time_t asUtc = timegm(&fields);
        int found = 0;
        for (std::time_t at = asUtc + 3 * 3600; at <= asUtc + 6 * 3600; at += 3600)
            if (ClockIn(clockZone, at) == clock && found++ == fold)
                return at;
        return std::time_t(-1);
    };
    source.sourceid = WxSourceObservationArchive;
    for (const auto& station : stations)
        for (int change = 0; change < 2; ++change) {
            if (!(station.changes & (change == 0 ? march : november)))
                continue;
            const OleDateTime start = changeStarts[change];
            const OleDateTime changeHour = change == 0 ? skippedHour : repeatedHour;
            const bool known = *station.zone && std::string(station.zone) != "No/Such_Zone";
            const bool mayRefuse = (station.daylightClock && !known) || station.missed != 0;
            request.stationTimeZone = station.zone;
            request.startTime = start;
            request.endTime = start + hours(72) - hours(1.0 / 3600);
            request.presentUtc = start + hours(24 * 20);
            // The answer begins a day early: the totals start from a dry reading.
            const std::string answer = std::string("/made?kind=archive&from=") + hourArg(start - hours(24)) +
                                       "&to=" + hourArg(start + hours(71)) +
                                       (station.daylightClock ? "&clock=America/New_York" : "") +
                                       (station.missed ? "&miss=" + hourArg(repeatedHour) +
                                                             (station.missed == 2 ? "&missfold=1" : "")
                                                       : std::string());
            int refused = 0;
            for (int h = 0; h < 72; ++h) {
                const OleDateTime wet = start + hours(h);
                if (station.daylightClock && wet == skippedHour)
                    continue;
                const int folds = station.daylightClock && wet == repeatedHour ? 2 : 1;
                for (int fold = 0; fold < folds; ++fold) {
                    // No drop at the reading the station missed.
                    if (wet == repeatedHour && station.missed == fold + 1)
                        continue;
                    std::vector<OleDateTime> drops = {wet};
                    if (station.missed) {
                        const std::time_t later = momentOf(wet, fold) + 24 * 3600;
                        if (later == momentOf(repeatedHour, station.missed - 1))
                            continue;
                        if (ClockIn(clockZone, later) < start + hours(71.5))
                            drops.push_back(ClockIn(clockZone, later));
                    }
                    const std::string name = std::string(station.name) + ", rain at " + wet.Format() +
                                             (fold ? " (the second reading)" : "");
                    source.submiturl = answer + "&rain=" + hourArg(wet) + (fold ? "&fold=1" : "") +
                                       (station.missed ? "&after=24" : "") + "&stn=%s&start=%s&end=%s";
                    WriteText(request.outputPath, "earlier");
                    if (request.Download() != 1) {
                        ++refused;
                        EXPECT_TRUE(mayRefuse) << name << ": " << request.message;
                        EXPECT_TRUE(changeHour - hours(26) < wet && wet < changeHour + hours(2))
                            << name << ": " << request.message;
                        EXPECT_NE(request.message.find("cannot be told"), std::string::npos)
                            << name << ": " << request.message;
                        EXPECT_EQ(ReadText(request.outputPath), "earlier") << name;
                        continue;
                    }
                    const WxStream stream = ReadBack();
                    double total = 0;
                    for (const WxRecord& record : stream.records) {
                        total += record.precipitation;
                        if (record.precipitation > 0) {
                            EXPECT_NE(std::find(drops.begin(), drops.end(), record.time), drops.end())
                                << name << ": rain at " << record.time.Format();
                        }
                    }
                    EXPECT_NEAR(total, 0.20 * static_cast<double>(drops.size()), 1e-6) << name;
                }
            }
            // Most of the answers are written whatever the clock.
            EXPECT_LT(refused, 30) << station.name;
        }
}

// The nights of the clock changes: the hours an observation answer lacks at its end are counted as
// they passed, no hour the clock skipped is named missing, and an hour given twice that the tool
// cannot place is refused saying why and what to do; in order it places itself.
TEST_F(SkyfetchStub, ChangeNightsCountTheHoursThatPassed) {
    const std::string unreported =
        " A station's last 3 hours before the request may still be unreported; earlier hours may not.";
    const std::string repeated =
        "The station archive's answer gives 2026-11-01 01:00 twice, as the clock repeats an hour when "
        "daylight time ends: the stream keeps the later reading (on standard time) with the precipitation of "
        "both, one record an hour.";
    const std::string clockSkips =
        " goes on without 2026-03-08 02:00, as a clock does that skips the hour when "
        "daylight time begins; its times carry no zone to tell whether the hour was "
        "skipped or not reported.";
    const OleDateTime march(2026, 3, 7, 0, 0, 0), marchEnd(2026, 3, 8, 23, 59, 59);
    const OleDateTime november(2026, 10, 31, 0, 0, 0), novemberEnd(2026, 11, 1, 23, 59, 59);
    const OleDateTime marchDay(2026, 3, 8, 0, 0, 0), novemberDay(2026, 11, 1, 0, 0, 0);
    const OleDateTime novemberDayAfter(2026, 11, 2, 23, 59, 59);
    const struct {
        const char* name;
        int sourceid;
        const char* zone;
        const char* query;
        OleDateTime start, end, presentUtc;
        bool written;
        std::string message;
    } rows[] = {
        // 05:10 on daylight time: 03:00, 04:00 and 05:00 have passed since 01:00.
        {"March, three hours that passed since the last reading", 1, "America/New_York",
         "kind=archive&from=2026030600&to=2026030801&clock=America/New_York", march, marchEnd,
         OleDateTime(2026, 3, 8, 9, 10, 0), true,
         "The station archive's answer ends at 2026-03-08 01:00: the hours from 2026-03-08 03:00 to "
         "2026-03-08 05:00 may not be reported yet, and the stream ends without them."},
        {"March, four hours that passed since the last reading", 1, "America/New_York",
         "kind=archive&from=2026030600&to=2026030800&clock=America/New_York", march, marchEnd,
         OleDateTime(2026, 3, 8, 9, 10, 0), false,
         "The station archive's answer ends at 2026-03-08 00:00, but the period asked for runs to 2026-03-08 "
         "23:00: the hour 2026-03-08 01:00 and the hours from 2026-03-08 03:00 to 2026-03-08 05:00 are "
         "missing, so nothing was written." +
             unreported},
        // 03:10 on standard time: both 01:00s, 02:00 and 03:00 have passed since 00:00.
        {"November, four hours that passed since the last reading", 1, "America/New_York",
         "kind=archive&from=2026103000&to=2026110100&clock=America/New_York", november, novemberEnd,
         OleDateTime(2026, 11, 1, 8, 10, 0), false,
         "The station archive's answer ends at 2026-11-01 00:00, but the period asked for runs to 2026-11-01 "
         "23:00: the hours from 2026-11-01 01:00 to 2026-11-01 03:00 are missing, so nothing was written." +
             unreported},
        {"November, three hours that passed since the last reading", 1, "America/New_York",
         "kind=archive&from=2026103000&to=2026110100&clock=America/New_York", november, novemberEnd,
         OleDateTime(2026, 11, 1, 7, 10, 0), true,
         "The station archive's answer ends at 2026-11-01 00:00: the hours from 2026-11-01 01:00 to "
         "2026-11-01 02:00 may not be reported yet, and the stream ends without them."},
        // The station-data service's times carry their offsets; the zone tells the present's.
        {"November, the station-data service, four hours that passed", 2, "America/New_York",
         "kind=csv&from=2026103000&to=2026110100&clock=America/New_York", november, novemberEnd,
         OleDateTime(2026, 11, 1, 8, 10, 0), false,
         "The station-data service's answer ends at 2026-11-01 00:00, but the period asked for runs to "
         "2026-11-01 23:00: the hours from 2026-11-01 01:00 to 2026-11-01 03:00 are missing, so nothing was "
         "written." +
             unreported},
        {"November, the station-data service, three hours that passed", 2, "America/New_York",
         "kind=csv&from=2026103000&to=2026110100&clock=America/New_York", november, novemberEnd,
         OleDateTime(2026, 11, 1, 7, 10, 0), true,
         "The station-data service's answer ends at 2026-11-01 00:00: the hours from 2026-11-01 01:00 to "
         "2026-11-01 02:00 may not be reported yet, and the stream ends without them."},
        // The station-data service's rows carry their offsets, and its zone names the hours.
        {"March, the station-data service, two hours that passed", 2, "America/New_York",
         "kind=csv&from=2026030600&to=2026030801&clock=America/New_York", march, marchEnd,
         OleDateTime(2026, 3, 8, 8, 10, 0), true,
         "The station-data service's answer ends at 2026-03-08 01:00: the hours from 2026-03-08 03:00 to "
         "2026-03-08 04:00 may not be reported yet, and the stream ends without them."},
        {"March, the station-data service, four hours that passed", 2, "America/New_York",
         "kind=csv&from=2026030600&to=2026030800&clock=America/New_York", march, marchEnd,
         OleDateTime(2026, 3, 8, 9, 10, 0), false,
         "The station-data service's answer ends at 2026-03-08 00:00, but the period asked for runs to "
         "2026-03-08 23:00: the hour 2026-03-08 01:00 and the hours from 2026-03-08 03:00 to 2026-03-08 "
         "05:00 are missing, so nothing was written." +
             unreported},
        // A forecast that begins late, on a clock that changes as the zones of its offset do: 04:00
        // is three hours after midnight in March, 03:00 four in November.
        {"March, the forecast service three hours late", 3, "",
         "kind=dwml&from=2026030804&to=2026030823&clock=America/New_York", marchDay, marchEnd,
         OleDateTime(2026, 3, 7, 12, 0, 0), true,
         "The forecast service's answer begins at 2026-03-08 04:00: the hours from 2026-03-08 00:00 to "
         "2026-03-08 01:00 and the hour 2026-03-08 03:00 of the period asked for are missing, and the stream "
         "begins without them."},
        {"November, the forecast service four hours late", 3, "",
         "kind=dwml&from=2026110103&to=2026110123&clock=America/New_York", novemberDay, novemberEnd,
         OleDateTime(2026, 10, 31, 12, 0, 0), false,
         "The forecast service's answer begins at 2026-11-01 03:00, but the period asked for begins at "
         "2026-11-01 00:00: the hours from 2026-11-01 00:00 to 2026-11-01 02:00 are missing, so nothing was "
         "written."},
        {"March, the point-forecast service three hours late", 0, "",
         "kind=point&from=2026030804&to=2026030823&clock=America/New_York", marchDay, marchEnd,
         OleDateTime(2026, 3, 1, 12, 0, 0), true,
         "The point-forecast service's answer begins at 2026-03-08 04:00: the hours from 2026-03-08 00:00 "
         "to 2026-03-08 01:00 and the hour 2026-03-08 03:00 of the period asked for are missing, and the "
         "stream begins without them."},
        {"November, the point-forecast service four hours late", 0, "",
         "kind=point&from=2026110103&to=2026110123&clock=America/New_York", novemberDay, novemberEnd,
         OleDateTime(2026, 10, 20, 12, 0, 0), false,
         "The point-forecast service's answer begins at 2026-11-01 03:00, but the period asked for begins at "
         "2026-11-01 00:00: the hours from 2026-11-01 00:00 to 2026-11-01 02:00 are missing, so nothing was "
         "written."},
        {"March, the point-forecast service's stream without the skipped hour", 0, "",
         "kind=point&from=2026030700&to=2026030823&clock=America/New_York", march, marchEnd,
         OleDateTime(2026, 3, 1, 12, 0, 0), true, "The point-forecast service's answer" + clockSkips},
        {"March, an archive station whose zone is not known", 1, "",
         "kind=archive&from=2026030600&to=2026030823&clock=America/New_York", march, marchEnd,
         OleDateTime(2026, 3, 20, 12, 0, 0), true, "The station archive's answer" + clockSkips},
        // The two readings in order: the clock went back, the second is the hour after the first.
        {"November, the point-forecast service's stream gives 01:00 twice", 0, "",
         "kind=point&from=2026103100&to=2026110123&clock=America/New_York", november, novemberEnd,
         OleDateTime(2026, 10, 20, 12, 0, 0), true,
         "The point-forecast service's answer gives 2026-11-01 01:00 twice, as the clock repeats an hour "
         "when daylight time ends: the stream keeps the later reading (on standard time) with the "
         "precipitation of both, one record an hour."},
        // Where the rolling totals cannot tell how the readings lie in time, the rain is not guessed.
        {"March, a daylight clock whose zone is not known, rain a day before its last reading", 1, "",
         "kind=archive&from=2026030600&to=2026030803&clock=America/New_York&rain=2026030703", march, marchEnd,
         OleDateTime(2026, 3, 8, 8, 10, 0), false,
         "Lines 52 and 53 of the station archive's answer go on from 2026-03-08 01:00 to 2026-03-08 03:00. "
         "That "
         "looks like the hour the clock skips when daylight time begins, but the station's time zone is not "
         "known (its station list gives none), so it cannot be told whether the station's clock skipped the "
         "hour or the station did not report it, and the rain of 2026-03-08 03:00 comes out as 0.20 in or "
         "0.00 in by the ways the readings may lie, so nothing was written. To place the readings, give the "
         "station's zone in the TimeZone column of WxStations.csv (a name of the zone database such as "
         "America/New_York) and fetch again."},
        {"November, a daylight clock that missed its first 01:00 report, rain at the second", 1,
         "America/New_York",
         "kind=archive&from=2026103000&to=2026110223&clock=America/New_York&miss=2026110101&rain=2026110101&"
         "fold=1&after=24",
         november, novemberDayAfter, OleDateTime(2026, 11, 20, 12, 0, 0), false,
         "Line 52 of the station archive's answer gives 2026-11-01 01:00 once, an hour the clock of "
         "America/New_York gives twice when daylight time ends, so it cannot be told whether the station "
         "keeps "
         "standard time all year or missed one of the hour's two reports, and the rain of 2026-11-02 00:00 "
         "comes out as 0.20 in or 0.00 in by the ways the readings may lie, so nothing was written. Ask for "
         "a "
         "period that begins a day after that hour, or, if the station keeps standard time all year, give "
         "the "
         "zone of its standard time (Etc/GMT+5) in the TimeZone column of WxStations.csv and fetch again."},
        // The two readings in order: the second is the hour after the first.
        {"November, an archive station whose list gives no zone", 1, "",
         "kind=archive&from=2026103000&to=2026110123&clock=America/New_York", november, novemberEnd,
         OleDateTime(2026, 11, 20, 12, 0, 0), true, repeated},
        {"November, an archive station whose zone the system does not hold", 1, "No/Such_Zone",
         "kind=archive&from=2026103000&to=2026110123&clock=America/New_York", november, novemberEnd,
         OleDateTime(2026, 11, 20, 12, 0, 0), true, repeated},
    };
    const char* const arguments[] = {"&lon=%f&lat=%f&m=%s&s=%d-%d-%d&e=%d-%d-%d", "&stn=%s&start=%s&end=%s",
                                     "&stn=%s&start=%s&end=%s&token=%s", "&lat=%f&lon=%f"};
    for (const auto& row : rows) {
        WriteText(request.outputPath, "earlier");
        source.sourceid = row.sourceid;
        source.submiturl = std::string("/made?") + row.query + arguments[row.sourceid];
        request.stationTimeZone = row.zone;
        request.startTime = row.start;
        request.endTime = row.end;
        request.presentUtc = row.presentUtc;
        EXPECT_EQ(request.Download(), row.written ? 1 : 0) << row.name;
        // A refusal shows the answer's lines; the two rows of the archive are long ones.
        const std::string message = row.sourceid == 1 && !row.written
                                        ? request.message.substr(0, request.message.find("\n\n"))
                                        : request.message;
        EXPECT_EQ(message, row.message) << row.name;
        if (row.written)
            ReadBack();
        else
            EXPECT_EQ(ReadText(request.outputPath), "earlier") << row.name;
    }
}

// A forecast appended to observations may begin at most 3 hours after them, on the stream's clock
// and as the hours passed: on the March night 04:00 is four clock hours after midnight, in November
// 03:00 is four hours that passed.
TEST_F(SkyfetchStub, AForecastAppendedOnAChangeNightCountsTheHoursThatPassed) {
    const struct {
        const char* name;
        const char* query;
        double longitude; // the stub's forecast of the night
        OleDateTime start, end, presentUtc;
    } cases[] = {
        {"March", "kind=archive&from=2026030600&to=2026030800&clock=America/New_York", 187,
         OleDateTime(2026, 3, 7, 0, 0, 0), OleDateTime(2026, 3, 9, 23, 59, 59),
         OleDateTime(2026, 3, 8, 6, 0, 0)},
        {"November", "kind=archive&from=2026103000&to=2026110100&clock=America/New_York", 188,
         OleDateTime(2026, 10, 31, 0, 0, 0), OleDateTime(2026, 11, 2, 23, 59, 59),
         OleDateTime(2026, 11, 1, 5, 0, 0)},
    };
    source.sourceid = WxSourceObservationArchive;
    request.stationTimeZone = "America/New_York";
    request.appendForecast = true;
    request.forecastHost = Stub().Host();
    for (const auto& c : cases) {
        WriteText(request.outputPath, "earlier");
        source.submiturl = std::string("/made?") + c.query + "&stn=%s&start=%s&end=%s";
        request.longitude = c.longitude;
        request.startTime = c.start;
        request.endTime = c.end;
        request.presentUtc = c.presentUtc;
        EXPECT_EQ(request.Download(), 0) << c.name;
        EXPECT_EQ(
            request.message,
            "The forecast starts 4 hours after the last observation, and a weather stream may skip at most "
            "3 hours, so nothing was written.\n\nTo append the forecast, end the period today, or untick "
            "\"Append 7 Day NWS MapClick Forecast\".")
            << c.name;
        EXPECT_EQ(ReadText(request.outputPath), "earlier") << c.name;
    }
}

// The station's zone file is read once for an answer, not once for each of its readings: here a
// year of hourly readings across both clock changes.
TEST_F(SkyfetchStub, AnAnswerReadsItsZoneOnce) {
    source.sourceid = WxSourceObservationArchive;
    source.submiturl = "/made?kind=archive&from=2026010100&to=2026123123&clock=America/New_York"
                       "&stn=%s&start=%s&end=%s";
    request.stationTimeZone = "America/New_York";
    request.startTime = OleDateTime(2026, 1, 2, 0, 0, 0);
    request.endTime = OleDateTime(2026, 12, 31, 23, 59, 59);
    request.presentUtc = OleDateTime(2027, 1, 10, 12, 0, 0);
    const size_t before = wxzone::ZoneFilesChecked();
    ASSERT_EQ(request.Download(), 1) << request.message;
    EXPECT_EQ(wxzone::ZoneFilesChecked() - before, 1u);
}

// The November night of a station whose list gives no zone, as the shipped station list gives
// none: an archive answer that gives 01:00 twice shows its clock going back and is written, its
// rain once at its hour; one that gives it once or not at all (reports the station missed) is
// written hour for hour where the rolling totals tell how its readings lie, else refused naming
// the line that leaves it open. A drop at hours from a day before the change to a few hours after,
// and another a day after it by the readings' instants, which a reading placed an hour off moves
// or loses.
TEST_F(SkyfetchStub, NovemberNightsOfAStationWithoutAZoneAreWrittenHourForHour) {
    auto hours = [](double n) { return platform::OleDateTimeSpan(n / 24.0); };
    auto hourArg = [](const OleDateTime& t) {
        return platform::Format("%04d%02d%02d%02d", t.GetYear(), t.GetMonth(), t.GetDay(), t.GetHour());
    };
    const OleDateTime start(2026, 10, 31, 0, 0, 0), repeatedHour(2026, 11, 1, 1, 0, 0);
    const char* const missedText[] = {"both 01:00 reports", "the first 01:00 report missed",
                                      "the second 01:00 report missed", "both 01:00 reports missed"};
    source.sourceid = WxSourceObservationArchive;
    request.stationTimeZone = "";
    request.startTime = start;
    request.endTime = start + hours(72) - hours(1.0 / 3600);
    request.presentUtc = start + hours(24 * 20);
    for (const std::string zone : {"America/New_York", "America/Denver", "America/Anchorage"}) {
        // The moment of a reading of the station's clock (the second when it shows the hour twice).
        auto momentOf = [&zone](const OleDateTime& clock, int fold) {
            std::tm fields{};
            clock.GetAsTm(fields);
            const std::time_t asUtc = timegm(&fields);
            int found = 0;
            for (std::time_t at = asUtc; at <= asUtc + 12 * 3600; at += 3600)
                if (ClockIn(zone, at) == clock && found++ == fold)
                    return at;
            return std::time_t(-1);
        };
        for (int missed = 0; missed < 4; ++missed) {
            const std::string answer =
                "/made?kind=archive&from=" + hourArg(start - hours(24)) +
                "&to=" + hourArg(start + hours(71)) + "&clock=" + zone +
                (missed ? "&miss=" + hourArg(repeatedHour) + platform::Format("&missfold=%d", missed - 1)
                        : std::string()) +
                "&after=24";
            int written = 0;
            // Hours of the day before the change, the change's and those after it.
            for (int h : {0, 12, 20, 22, 23, 24, 25, 26, 27, 30}) {
                const OleDateTime wet = start + hours(h);
                for (int fold = 0; fold < (wet == repeatedHour ? 2 : 1); ++fold) {
                    // No drop at a reading the station missed.
                    const bool gone = missed == 3 || missed == fold + 1;
                    if (wet == repeatedHour && gone)
                        continue;
                    const std::time_t later = momentOf(wet, fold) + 24 * 3600;
                    if (missed && ClockIn(zone, later) == repeatedHour &&
                        (missed == 3 || later == momentOf(repeatedHour, missed - 1)))
                        continue;
                    const std::vector<OleDateTime> drops = {wet, ClockIn(zone, later)};
                    const std::string name = zone + ", " + missedText[missed] + ", rain at " + wet.Format() +
                                             (fold ? " (the second reading)" : "");
                    source.submiturl = answer + "&rain=" + hourArg(wet) + (fold ? "&fold=1" : "") +
                                       "&stn=%s&start=%s&end=%s";
                    WriteText(request.outputPath, "earlier");
                    if (request.Download() != 1) {
                        // Only a report missed leaves a way open, and the refusal names its line.
                        EXPECT_NE(missed, 0) << name << ": " << request.message;
                        EXPECT_NE(request.message.find("cannot be told"), std::string::npos)
                            << name << ": " << request.message;
                        EXPECT_NE(request.message.find("\n\n  <row><obs_dt>2026-11-01</obs_dt>"),
                                  std::string::npos)
                            << name << ": " << request.message;
                        EXPECT_EQ(ReadText(request.outputPath), "earlier") << name;
                        continue;
                    }
                    ++written;
                    const WxStream stream = ReadBack();
                    double total = 0;
                    for (const WxRecord& record : stream.records) {
                        total += record.precipitation;
                        if (record.precipitation > 0) {
                            EXPECT_NE(std::find(drops.begin(), drops.end(), record.time), drops.end())
                                << name << ": rain at " << record.time.Format();
                        }
                    }
                    EXPECT_NEAR(total, 0.40, 1e-6) << name;
                    if (missed == 0) {
                        EXPECT_EQ(
                            request.message,
                            "The station archive's answer gives 2026-11-01 01:00 twice, as the clock "
                            "repeats an hour when daylight time ends: the stream keeps the later reading "
                            "(on standard time) with the precipitation of both, one record an hour.")
                            << name;
                    }
                }
            }
            // Most of the answers are written whatever the station missed.
            EXPECT_GT(written, 7) << zone << ", " << missedText[missed];
        }
    }
}

// A forecast appended over the November night: observations that end at the first 01:00 (on
// daylight time) and a forecast that gives 01:00 again on standard time, with 0.20 inch. The
// forecast's hour is the hour after: merged into the stream's 01:00 with the observation's rain, as
// the observations' own repeated hour is. Where the observations' clock is not known it cannot be
// told from theirs, and what the stream leaves out is said.
TEST_F(SkyfetchStub, AForecastAppendedOverTheRepeatedHourKeepsItsRain) {
    source.sourceid = WxSourceObservationArchive;
    source.submiturl = "/made?kind=archive&from=2026103000&to=2026110101&clock=America/New_York"
                       "&miss=2026110101&missfold=1&stn=%s&start=%s&end=%s";
    request.appendForecast = true;
    request.forecastHost = Stub().Host();
    request.longitude = 189; // the stub's forecast from 01:00 on standard time
    request.startTime = OleDateTime(2026, 10, 31, 0, 0, 0);
    request.endTime = OleDateTime(2026, 11, 2, 23, 59, 59);
    request.presentUtc = OleDateTime(2026, 11, 1, 6, 30, 0);
    const struct {
        const char* zone;
        double rainAtOne; // the observation's 0.10 inch, and the forecast's 0.20
        std::string message;
    } cases[] = {
        {"America/New_York", 0.30,
         "The station archive's answer ends at 2026-11-01 01:00 on daylight time, and the forecast service's "
         "answer gives that hour again on standard time, as the clock repeats an hour when daylight time "
         "ends: the stream keeps the forecast's reading with the precipitation of both, one record an hour."},
        {"", 0.10,
         "The forecast service's answer gives 2026-11-01 01:00, the hour the observations end with, an hour "
         "the clock repeats when daylight time ends; the observations' clock is not known, so it cannot be "
         "told whether the forecast's reading is of the same hour or of the hour after, and the stream keeps "
         "the observation's alone, without the forecast's 0.20 in of precipitation."},
    };
    for (const auto& c : cases) {
        request.stationTimeZone = c.zone;
        WriteText(request.outputPath, "earlier");
        ASSERT_EQ(request.Download(), 1) << c.zone << ": " << request.message;
        EXPECT_EQ(request.message, c.message) << c.zone;
        const WxStream stream = ReadBack();
        ASSERT_EQ(stream.records.size(), 72u) << c.zone;
        double total = 0;
        for (const WxRecord& record : stream.records)
            total += record.precipitation;
        EXPECT_EQ(stream.records[25].time, OleDateTime(2026, 11, 1, 1, 0, 0)) << c.zone;
        EXPECT_NEAR(stream.records[25].precipitation, c.rainAtOne, 1e-6) << c.zone;
        EXPECT_NEAR(total, c.rainAtOne, 1e-6) << c.zone;
        EXPECT_EQ(stream.records[26].time, OleDateTime(2026, 11, 1, 2, 0, 0)) << c.zone;
    }
}

// The hours a message names are those of the answer's clock as its own offsets show it, where the
// station's zone is not known: on the March night no 02:00, and the present hour on the clock of
// its moment.
TEST_F(SkyfetchStub, MessagesNameTheHoursOfTheAnswersClock) {
    const OleDateTime march(2026, 3, 7, 0, 0, 0), marchEnd(2026, 3, 8, 23, 59, 59);
    const struct {
        const char* name;
        int sourceid;
        const char* query;
        OleDateTime start, presentUtc;
        double longitude; // beyond 180: the stub's forecast to append
        bool written;
        std::string message;
    } rows[] = {
        // 09:10 UTC is 05:10 on daylight time.
        {"the station-data service, four hours that passed", 2,
         "kind=csv&from=2026030600&to=2026030800&clock=America/New_York", march,
         OleDateTime(2026, 3, 8, 9, 10, 0), -114.25, false,
         "The station-data service's answer ends at 2026-03-08 00:00, but the period asked for runs to "
         "2026-03-08 23:00: the hour 2026-03-08 01:00 and the hours from 2026-03-08 03:00 to 2026-03-08 "
         "05:00 "
         "are missing, so nothing was written. A station's last 3 hours before the request may still be "
         "unreported; earlier hours may not."},
        {"the station-data service, two hours that passed", 2,
         "kind=csv&from=2026030600&to=2026030801&clock=America/New_York", march,
         OleDateTime(2026, 3, 8, 8, 10, 0), -114.25, true,
         "The station-data service's answer ends at 2026-03-08 01:00: the hours from 2026-03-08 03:00 to "
         "2026-03-08 04:00 may not be reported yet, and the stream ends without them."},
        // The forecast from 04:00 on daylight time, appended to observations up to 01:00.
        {"the archive's gap before an appended forecast", 1,
         "kind=archive&from=2026030600&to=2026030801&clock=America/New_York", march,
         OleDateTime(2026, 3, 8, 6, 0, 0), 187, true,
         "The station archive's answer holds no weather for these hours, and the stream goes on without "
         "them: "
         "2026-03-08 03:00."},
        // 06:30 UTC is 01:30 on standard time, before the clock goes on.
        {"a forecast counted from the present hour", 3,
         "kind=dwml&from=2026030804&to=2026030823&clock=America/New_York", OleDateTime(2026, 3, 8, 0, 0, 0),
         OleDateTime(2026, 3, 8, 6, 30, 0), -114.25, true,
         "The forecast service's answer begins at 2026-03-08 04:00: the hour 2026-03-08 01:00 and the hour "
         "2026-03-08 03:00 of the period asked for are missing, and the stream begins without them."},
    };
    const char* const arguments[] = {"", "&stn=%s&start=%s&end=%s", "&stn=%s&start=%s&end=%s&token=%s",
                                     "&lat=%f&lon=%f"};
    request.stationTimeZone = "";
    request.forecastHost = Stub().Host();
    request.endTime = marchEnd;
    for (const auto& row : rows) {
        WriteText(request.outputPath, "earlier");
        source.sourceid = row.sourceid;
        source.submiturl = std::string("/made?") + row.query + arguments[row.sourceid];
        request.startTime = row.start;
        request.presentUtc = row.presentUtc;
        request.longitude = row.longitude;
        request.appendForecast = row.longitude > 180;
        EXPECT_EQ(request.Download(), row.written ? 1 : 0) << row.name;
        EXPECT_EQ(request.message, row.message) << row.name;
        if (row.written)
            ReadBack();
        else
            EXPECT_EQ(ReadText(request.outputPath), "earlier") << row.name;
    }
}

// The point-forecast service's November week for a point on a clock that changes, as the shipped
// station list gives no zone: its stream gives 01:00 twice, in order, which shows the clock going
// back, the second reading the hour after the first. The main program holds one record an hour:
// the later reading, with the rain of both in the answer's own decimals; the service's other lines
// are saved as they came. A reading of the two that gives no amount is refused naming its line.
TEST_F(SkyfetchStub, PointForecastNovemberWeeksKeepEachHoursRain) {
    auto hours = [](double n) { return platform::OleDateTimeSpan(n / 24.0); };
    const OleDateTime start(2026, 10, 29, 0, 0, 0), repeatedHour(2026, 11, 1, 1, 0, 0);
    const std::string line = "2026   11    1   0100      47     65   %8s        4     190    20";
    const struct {
        const char* name;
        const char* rain; // the stub's drops: 0.20 in (or drop=) at rain=, and after= hours later
        std::vector<std::pair<OleDateTime, double>> drops;
        const char* atOne; // the stream's 01:00 precipitation as written
    } cases[] = {
        {"a drop in each 01:00", "&rain=2026110101&after=1", {{repeatedHour, 0.40}}, "0.40"},
        {"a drop in the first 01:00", "&rain=2026110101", {{repeatedHour, 0.20}}, "0.20"},
        {"a drop in the second 01:00", "&rain=2026110101&fold=1", {{repeatedHour, 0.20}}, "0.20"},
        {"thousandths in each 01:00",
         "&rain=2026110101&after=1&drop=0.123",
         {{repeatedHour, 0.246}},
         "0.246"},
        {"drops at 00:00 and at 02:00, three hours later",
         "&rain=2026110100&after=3",
         {{repeatedHour - hours(1), 0.20}, {repeatedHour + hours(1), 0.20}},
         "0.00"},
    };
    const std::string repeated =
        "The point-forecast service's answer gives 2026-11-01 01:00 twice, as the clock "
        "repeats an hour when daylight time ends: the stream keeps the later reading "
        "(on standard time) with the precipitation of both, one record an hour.";
    const std::string arguments = "&lon=%f&lat=%f&m=%s&s=%d-%d-%d&e=%d-%d-%d";
    source.sourceid = WxSourcePointForecast;
    request.stationTimeZone = "";
    request.startTime = start;
    request.endTime = OleDateTime(2026, 11, 4, 23, 59, 59);
    request.presentUtc = OleDateTime(2026, 10, 28, 12, 0, 0);
    for (const std::string zone : {"America/New_York", "America/Denver", "America/Anchorage"}) {
        const std::string answer = "/made?kind=point&from=2026102900&to=2026110423&clock=" + zone;
        for (const auto& c : cases) {
            const std::string name = zone + ", " + c.name;
            WriteText(request.outputPath, "earlier");
            source.submiturl = answer + c.rain + arguments;
            ASSERT_EQ(request.Download(), 1) << name << ": " << request.message;
            EXPECT_EQ(request.message, repeated) << name;
            const WxStream stream = ReadBack();
            ASSERT_EQ(stream.records.size(), 7u * 24u) << name;
            double total = 0, expected = 0;
            for (size_t i = 0; i < stream.records.size(); ++i) {
                const WxRecord& record = stream.records[i];
                EXPECT_EQ(record.time, start + hours(static_cast<double>(i))) << name;
                total += record.precipitation;
                const auto drop = std::find_if(c.drops.begin(), c.drops.end(),
                                               [&](const auto& d) { return d.first == record.time; });
                EXPECT_NEAR(record.precipitation, drop == c.drops.end() ? 0.0 : drop->second, 1e-9)
                    << name << ": " << record.time.Format();
            }
            for (const auto& drop : c.drops)
                expected += drop.second;
            EXPECT_NEAR(total, expected, 1e-9) << name;
            // The later reading of 01:00 alone, in the service's columns.
            const std::string written = ReadText(request.outputPath);
            EXPECT_NE(written.find(platform::Format(line.c_str(), c.atOne) + "\r\n"), std::string::npos)
                << name << "\n"
                << written;
            EXPECT_EQ(written.find("0100      46"), std::string::npos) << name;
        }
    }
    // The first 01:00 gives the missing marker: its rain is not taken for none.
    WriteText(request.outputPath, "earlier");
    source.submiturl =
        "/made?kind=point&from=2026102900&to=2026110423&clock=America/New_York&damage=norain" + arguments;
    EXPECT_EQ(request.Download(), 0);
    EXPECT_EQ(request.message,
              "The weather stream would not open in Quenlor6, so nothing was written:\n\nError, record 74, "
              "Precipiation -999.000 is invalid, valid range is 0 - 20\n\nRecord 74 is line 79 of the "
              "point-forecast service's answer:\n\n"
              "2026   11    1   0100      46     65    -999.00        4     190    20");
    EXPECT_EQ(ReadText(request.outputPath), "earlier");
}

// A report missed inside an answer whose clock is not known (the shipped station list gives no
// zone, and neither the archive's nor the point-forecast service's times carry an offset): on the
// March night the message names as missing only the hours missing however the clock ran, and 02:00,
// which a daylight clock skipped, in the words of the doubt; on the November night the hour is
// named as on any other; away from a change night it is named as ever.
TEST_F(SkyfetchStub, MissedReportsOnChangeNightsNameOnlyTheClocksHours) {
    const std::string noWeather =
        "'s answer holds no weather for these hours, and the stream goes on without "
        "them: ";
    const std::string mayBeSkipped =
        "'s answer goes on without 2026-03-08 02:00, as a clock does that skips the hour when daylight time "
        "begins; its times carry no zone to tell whether the hour was skipped or not reported.";
    const std::string repeated =
        "'s answer gives 2026-11-01 01:00 twice, as the clock repeats an hour when daylight time ends: the "
        "stream keeps the later reading (on standard time) with the precipitation of both, one record an "
        "hour.";
    const OleDateTime march(2026, 3, 7, 0, 0, 0), marchEnd(2026, 3, 8, 23, 59, 59);
    const OleDateTime november(2026, 10, 31, 0, 0, 0), novemberEnd(2026, 11, 1, 23, 59, 59);
    const char* const archive = "The station archive";
    const char* const point = "The point-forecast service";
    const struct {
        const char* name;
        int sourceid;
        const char* zone;
        const char* query; // the stub's answer, with the report it leaves out
        OleDateTime start, end;
        std::string message;
    } rows[] = {
        {"March, the archive without 01:00", 1, "",
         "kind=archive&from=2026030600&to=2026030823&clock=America/New_York&miss=2026030801", march, marchEnd,
         archive + noWeather + "2026-03-08 01:00. " + archive + mayBeSkipped},
        {"March, the archive without 03:00", 1, "",
         "kind=archive&from=2026030600&to=2026030823&clock=America/New_York&miss=2026030803", march, marchEnd,
         archive + noWeather + "2026-03-08 03:00. " + archive + mayBeSkipped},
        {"March, the point-forecast stream without 01:00", 0, "",
         "kind=point&from=2026030700&to=2026030823&clock=America/New_York&miss=2026030801", march, marchEnd,
         point + noWeather + "2026-03-08 01:00. " + point + mayBeSkipped},
        {"March, the point-forecast stream without 03:00", 0, "",
         "kind=point&from=2026030700&to=2026030823&clock=America/New_York&miss=2026030803", march, marchEnd,
         point + noWeather + "2026-03-08 03:00. " + point + mayBeSkipped},
        // The station's zone tells that its clock skipped 02:00.
        {"March, the archive of a station in New York without 01:00", 1, "America/New_York",
         "kind=archive&from=2026030600&to=2026030823&clock=America/New_York&miss=2026030801", march, marchEnd,
         archive + noWeather + "2026-03-08 01:00."},
        // Away from the night, the hour is named as ever; the clock's own 02:00 stays in doubt.
        {"March, the archive without 05:00 the day before", 1, "",
         "kind=archive&from=2026030600&to=2026030823&clock=America/New_York&miss=2026030705", march, marchEnd,
         archive + noWeather + "2026-03-07 05:00. " + archive + mayBeSkipped},
        {"March, the point-forecast stream without 05:00 the day before", 0, "",
         "kind=point&from=2026030700&to=2026030823&clock=America/New_York&miss=2026030705", march, marchEnd,
         point + noWeather + "2026-03-07 05:00. " + point + mayBeSkipped},
        // A clock of one offset shows 02:00.
        {"March, the archive without 05:00 and 06:00 the day before", 1, "",
         "kind=archive&from=2026030600&to=2026030823&skip=2026030705&n=2", march, marchEnd,
         archive + noWeather + "2026-03-07 05:00 to 2026-03-07 06:00."},
        {"March, the point-forecast stream without 05:00 and 06:00 the day before", 0, "",
         "kind=point&from=2026030700&to=2026030823&skip=2026030705&n=2", march, marchEnd,
         point + noWeather + "2026-03-07 05:00 to 2026-03-07 06:00."},
        // November: the hours about the repeated one, and both of its readings, are missing
        // whichever way the clock ran.
        {"November, the archive without either 01:00", 1, "",
         "kind=archive&from=2026103000&to=2026110123&clock=America/New_York&miss=2026110101&missfold=2",
         november, novemberEnd, archive + noWeather + "2026-11-01 01:00."},
        {"November, the point-forecast stream without either 01:00", 0, "",
         "kind=point&from=2026103100&to=2026110123&clock=America/New_York&miss=2026110101&missfold=2",
         november, novemberEnd, point + noWeather + "2026-11-01 01:00."},
        {"November, the archive without 02:00", 1, "",
         "kind=archive&from=2026103000&to=2026110123&clock=America/New_York&miss=2026110102", november,
         novemberEnd, archive + noWeather + "2026-11-01 02:00.\n\n" + archive + repeated},
        {"November, the point-forecast stream without 00:00", 0, "",
         "kind=point&from=2026103100&to=2026110123&clock=America/New_York&miss=2026110100", november,
         novemberEnd, point + noWeather + "2026-11-01 00:00.\n\n" + point + repeated},
    };
    const char* const arguments[] = {"&lon=%f&lat=%f&m=%s&s=%d-%d-%d&e=%d-%d-%d", "&stn=%s&start=%s&end=%s"};
    for (const auto& row : rows) {
        WriteText(request.outputPath, "earlier");
        source.sourceid = row.sourceid;
        source.submiturl = std::string("/made?") + row.query + arguments[row.sourceid];
        request.stationTimeZone = row.zone;
        request.startTime = row.start;
        request.endTime = row.end;
        // The archive's period has ended; the point forecast's lies ahead.
        request.presentUtc = row.sourceid == 1 ? row.end + platform::OleDateTimeSpan(10.0)
                                               : row.start - platform::OleDateTimeSpan(5.0);
        ASSERT_EQ(request.Download(), 1) << row.name << ": " << request.message;
        EXPECT_EQ(request.message, row.message) << row.name;
        ReadBack();
    }
}
