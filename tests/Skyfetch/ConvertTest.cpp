/*
 * Tests the steps between a weather service and the finished stream: building the request path,
 * converting the forecast reply, deriving precipitation and cloud cover, and writing the result. A
 * WxRequest carries the settings, so each test fills in the fields a step reads before calling it.
 * The derivation steps write their results back into the list of observations they are given. The
 * solar tests come first because cloud cover is judged against the clear-sky radiation checked
 * there.
 */
#include "Quenlor6/weather/WxStream.h"
#include "Skyfetch/SolarPosition.h"
#include "Skyfetch/WxRequest.h"
#include "StubService.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace skyfetchtest;
using platform::OleDateTime;
using platform::OleDateTimeSpan;

namespace {

// Sets only the time and the rolling total; hourlyPrecip keeps its initial missing value, which
// lets the tests see whether a record was touched.
WxObservation Observation(const OleDateTime& time, double precipAmount) {
    WxObservation record;
    record.time = time;
    record.precipAmount = precipAmount;
    return record;
}

OleDateTime Hour(int day, int hour) {
    return OleDateTime(2024, 4, day, hour, 0, 0);
}

} // namespace

TEST(SkyfetchSolar, MatchesThePublishedTestPoint) {
    // Reda & Andreas (2004), Table A5.1: 17 October 2003 12:30:30 at -7 h, Golden, Colorado.
    SolarPositionData spa;
    // The Julian day is in universal time: 12:30 at -7 h is 19:30. The function takes whole
    // minutes, so the remaining 30 seconds are added as a fraction of the 86400 in a day.
    spa.jd = MeeusJulianDay(2003, 10, 17, 19, 30) + 30.0 / 86400.0;
    spa.deltaT = 67;
    spa.timezone = -7;
    spa.longitude = -105.1786;
    spa.latitude = 39.742476;
    spa.elevation = 1830.14;
    spa.pressure = 820;
    spa.temperature = 11;
    spa.slope = 30;
    spa.azmRotation = -10;
    spa.atmosRefract = 0.5667;
    ASSERT_EQ(spa.Calculate(), 0);
    EXPECT_NEAR(spa.zenith, 50.11162, 1e-4);
    EXPECT_NEAR(spa.azimuth, 194.34024, 1e-4);
    EXPECT_NEAR(spa.incidence, 25.18700, 1e-4);

    // Inputs out of range give the code of the first check that fails.
    SolarPositionData bad = spa;
    // The copy keeps the other inputs in range, so code 10 can only come from the latitude.
    bad.latitude = -999.0;
    EXPECT_EQ(bad.Calculate(), 10);
    // The latitude is still out of range, yet the code changes from 10 to 12, which shows that
    // pressure is checked before latitude.
    bad.pressure = -1;
    EXPECT_EQ(bad.Calculate(), 12);
}

TEST(SkyfetchSolar, ClearSkyAtMidsummerNoon) {
    EXPECT_NEAR(ComputeClearSkySolar(2024, 6, 21, 12, 0, 46.0, 0), 860.0, 2.0);
    // The same noon at a higher elevation gives more radiation, 929 against 860.
    EXPECT_NEAR(ComputeClearSkySolar(2024, 6, 21, 12, 0, 46.0, 5000), 929.0, 2.0);
    // Midnight is exactly zero, with no tolerance, so a sun below the horizon leaves no small
    // remainder.
    EXPECT_EQ(ComputeClearSkySolar(2024, 6, 21, 0, 0, 46.0, 0), 0.0);
    // A latitude that allows no sun position gives a negative value, which keeps failure distinct
    // from the zero of night.
    EXPECT_LT(ComputeClearSkySolar(2024, 6, 21, 12, 0, -999.0, 0), 0.0);
}

TEST(SkyfetchDerived, CloudCoverFromMeasuredRadiation) {
    WxRequest request;
    // Elevation 0 matches the test above, so the clear-sky value at noon is about 860 here too.
    request.elevation = 0;
    // Cover is the missing share of the clear-sky value: 430 of 860 gives 1 - 0.5, or 50. For 1720
    // the same sum would be -100 and is held at 0. The 800 alone would give about 7, but
    // precipitation in that hour sets 100.
    struct Case {
        int hour;
        int solar;
        double hourlyPrecip;
        double latitude;
        int expected;
    } cases[] = {
        {12, 0, 0, 46, 100},       // night-like: nothing measured
        {12, -999, 0, 46, 100},    // missing
        {12, 1720, 0, 46, 0},      // twice the clear sky
        {12, 430, 0, 46, 50},      // half the clear sky (860)
        {12, 800, 0.01, 46, 100},  // wet hour
        {4, 50, 0, 46, 0},         // low sun: any measurement counts as clear
        {12, 500, 0, -999.0, 100}, // no sun position
    };
    std::vector<WxObservation> list;
    for (const Case& c : cases) {
        WxObservation record;
        record.time = OleDateTime(2024, 6, 21, c.hour, 0, 0);
        // The radiation, hourly precipitation and latitude are read from each record, so one list
        // can mix all the cases.
        record.solarRadiation = c.solar;
        record.hourlyPrecip = c.hourlyPrecip;
        record.latitude = c.latitude;
        list.push_back(record);
    }
    request.ComputeCloudCover(list);
    // Only the half-cover case needs a tolerance, since its clear-sky value is not exactly 860;
    // the others land on 0 or 100.
    for (size_t i = 0; i < list.size(); ++i)
        EXPECT_NEAR(list[i].cloudCover, cases[i].expected, i == 3 ? 1 : 0) << "case " << i;
}

TEST(SkyfetchDerived, HourlyPrecipitationFromRollingTotals) {
    WxRequest request;
    // The derivation needs a dry starting point: a reading with a zero total no later than this
    // time.
    request.startTime = Hour(20, 0);

    // No observation with a zero total on or before the first day: nothing changes.
    std::vector<WxObservation> wet{Observation(Hour(19, 23), 0.2), Observation(Hour(20, 0), 0.2),
                                   Observation(Hour(20, 1), 0.0)};
    // The only zero total is at 01:00, after the start time, so it cannot serve. The call returns
    // -2 and leaves the records as they were; an empty list gives the same code.
    EXPECT_EQ(request.ComputeHourlyPrecip(wet), -2);
    EXPECT_EQ(wet[2].hourlyPrecip, WxMissingValue);
    std::vector<WxObservation> none;
    EXPECT_EQ(request.ComputeHourlyPrecip(none), -2);

    // A gap of five hours counts the four missing hours as dry: the 0.10 of 01:00 is still in the
    // window at 06:00; over 24 hours the window empties.
    std::vector<WxObservation> list{Observation(Hour(19, 22), 0.0),  Observation(Hour(20, 0), 0.0),
                                    Observation(Hour(20, 1), 0.10),  Observation(Hour(20, 6), 0.30),
                                    Observation(Hour(21, 12), 0.05), Observation(Hour(21, 13), -999.0)};
    // Both 22:00 and 00:00 have zero totals. The later one, exactly at the start time, becomes the
    // starting observation, which is why the record before it stays missing.
    ASSERT_EQ(request.ComputeHourlyPrecip(list), 0);
    EXPECT_EQ(list[0].hourlyPrecip, WxMissingValue); // before the starting observation
    EXPECT_EQ(list[1].hourlyPrecip, 0.0);
    EXPECT_NEAR(list[2].hourlyPrecip, 0.10, 1e-6);
    // The total rose to 0.30 while the 0.10 of 01:00 was still inside the 24 hours, so 0.30 - 0.10
    // = 0.20 is new.
    EXPECT_NEAR(list[3].hourlyPrecip, 0.20, 1e-6);
    // Thirty hours have passed since the previous reading, so nothing older is left in the window
    // and the whole 0.05 is new, although the total fell from 0.30.
    EXPECT_NEAR(list[4].hourlyPrecip, 0.05, 1e-6);
    // The total here is the missing marker -999, and the hour still comes out as 0 rather than as
    // a large negative amount.
    EXPECT_EQ(list[5].hourlyPrecip, 0.0); // falls: never negative
}

// Readings need not come on the hour: whatever their spacing, each drop in the station's rolling
// 24-hour totals is counted once.
TEST(SkyfetchDerived, HourlyPrecipitationCountsEachDropOnceAtAnySpacing) {
    const struct {
        const char* name;
        // The pattern repeats for the whole run: {60, 20, 100, 45} puts readings at minutes 0, 60,
        // 80, 180, 225, 285 and so on.
        std::vector<int> minutes; // between readings, repeated
    } spacings[] = {
        {"every 20 minutes", {20}},    {"every 30 minutes", {30}},
        {"every 40 minutes", {40}},    {"every 90 minutes", {90}},
        {"every 2 hours", {120}},      {"every 5 hours", {300}},
        {"uneven", {60, 20, 100, 45}}, {"a day's gap among hours", {60, 60, 1500, 60}},
    };
    for (const auto& spacing : spacings) {
        std::vector<double> at{0};
        // Three days are long enough for an early drop to enter the 24-hour window and leave it
        // again, so falling totals are tested as well as rising ones.
        for (size_t i = 0; at.back() < 3 * 1440; ++i)
            at.push_back(at.back() + spacing.minutes[i % spacing.minutes.size()]);
        // The period starts a day after the first reading, which is dry.
        for (size_t wet = 1; wet < at.size(); ++wet) {
            std::vector<WxObservation> list;
            for (double minute : at) {
                // The 24 hours up to a reading hold the drop when it fell in them.
                const bool holds = at[wet] <= minute && at[wet] > minute - 1440;
                // The window excludes its old end: a drop at minute 60 still counts at 1440 but no
                // longer at 1500, where the lower limit is exactly 60. Dividing by 1440 turns
                // minutes into days, the unit of the time span.
                list.push_back(
                    Observation(Hour(19, 0) + OleDateTimeSpan(minute / 1440.0), holds ? 0.20 : 0.0));
            }
            WxRequest request;
            // This equals the time of the first reading. The drop index starts at 1 so that this
            // reading stays dry and can be the starting observation.
            request.startTime = Hour(19, 0);
            ASSERT_EQ(request.ComputeHourlyPrecip(list), 0) << spacing.name;
            double total = 0;
            for (size_t i = 0; i < list.size(); ++i) {
                // The first record is summed too, so it must have become 0; a missing marker left
                // there would spoil the total.
                total += list[i].hourlyPrecip;
                // The amount must appear at the reading where it fell, and the reading at which it
                // leaves the window must show 0, not a negative correction.
                EXPECT_NEAR(list[i].hourlyPrecip, i == wet ? 0.20 : 0.0, 1e-6)
                    << spacing.name << ", drop at reading " << wet << ", reading " << i;
            }
            // The sum catches an amount that is counted twice or lost across the run.
            EXPECT_NEAR(total, 0.20, 1e-6) << spacing.name << ", drop at reading " << wet;
        }
    }
}

TEST(SkyfetchWriter, MatchesTheGoldenStream) {
    const std::string folder = MakeTempFolder("skyfetch_write");
    RemoveAtExit cleanup(folder);
    WxRequest request;
    // The output goes to a fresh folder, and the whole text is compared with a stored file, so a
    // deliberate change of format means updating that file too.
    request.outputPath = folder + "/out.wxs";
    request.elevation = 5280;
    request.gustWinds = 1;
    request.startTime = Hour(20, 0);
    auto record = [](OleDateTime time, int temp, int rh, double precip, int speed, int dir, int cloud) {
        WxObservation r;
        r.time = time;
        r.temperature = temp;
        r.humidity = rh;
        r.hourlyPrecip = precip;
        r.windSpeed = speed;
        r.windDirection = dir;
        r.cloudCover = cloud;
        return r;
    };
    // The records include one before the start time, one off the hour at 05:07, one with no wind
    // and one with missing precipitation, so the stored text fixes how each of these is handled.
    const std::vector<WxObservation> list{record(Hour(19, 23), 50, 40, 0, 3, 90, 100),
                                          record(OleDateTime(2024, 4, 20, 5, 7, 0), 55, 30, 0, 0, 270, 100),
                                          record(Hour(20, 6), 56, 29, 0.12, 8, 225, 40),
                                          record(Hour(21, 13), 70, 15, -999.0, 12, 300, 0)};
    // Success is 1 here, unlike the 0 of ComputeHourlyPrecip.
    ASSERT_EQ(request.WriteWxs(list), 1);
    EXPECT_EQ(ReadText(request.outputPath), ReadText(TestDir() + "/golden/write.wxs"));

    // The folder "missing" was never created, so the output file cannot be opened and the call
    // returns -3.
    request.outputPath = folder + "/missing/out.wxs";
    EXPECT_EQ(request.WriteWxs(list), -3);
}

TEST(SkyfetchWriter, ParseIsoTimeForms) {
    // An offset is accepted but not applied: 13:00 at -07:00, at +02:00 and with Z all stay 13:00.
    // Fractions of a second are dropped. A blank instead of the T, 31 April, 29 February 2023 and
    // hour 24 are refused, not rolled over to the next valid time.
    struct Case {
        const char* text;
        bool valid;
        int hour, minute, second;
    } cases[] = {
        {"2024-04-20T13:00:00Z", true, 13, 0, 0},
        {"2024-04-20T13:05:30Z", true, 13, 5, 30},
        {"2024-04-20T13:00:00.5Z", true, 13, 0, 0},
        {"2024-04-20T13:00:00-07:00", true, 13, 0, 0},
        {"2024-04-20T13:00:00+02:00", true, 13, 0, 0},
        {"2024-04-20T13:00:00.250-07:00", true, 13, 0, 0},
        {"20240420T130000Z", true, 13, 0, 0},
        {"20240420T130000.5Z", true, 13, 0, 0},
        {"20240420T130000-0700", true, 13, 0, 0},
        {"20240420T130000.5-0700", true, 13, 0, 0},
        {"2024-04-20 13:00", false, 0, 0, 0},
        {"2024-04-31T13:00:00Z", false, 0, 0, 0},
        {"2023-02-29T00:00:00Z", false, 0, 0, 0},
        {"2024-04-20T24:00:00Z", false, 0, 0, 0},
        {"", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const OleDateTime time = ParseIsoTime(c.text);
        ASSERT_EQ(time.IsValid(), c.valid) << c.text;
        if (!c.valid) {
            // A refused text also leaves the date value at 0, but validity is what callers should
            // test.
            EXPECT_EQ(time.GetOleDate(), 0.0) << c.text;
            continue;
        }
        EXPECT_EQ(time.GetYear(), 2024) << c.text;
        EXPECT_EQ(time.GetMonth(), 4) << c.text;
        EXPECT_EQ(time.GetDay(), 20) << c.text;
        EXPECT_EQ(time.GetHour(), c.hour) << c.text;
        EXPECT_EQ(time.GetMinute(), c.minute) << c.text;
        EXPECT_EQ(time.GetSecond(), c.second) << c.text;
    }
}

TEST(SkyfetchForecast, DwmlPrimaryAndAppendedModes) {
    WxRequest request;
    request.latitude = 46.5;
    request.longitude = -114.25;
    // The last second of the day is the limit, so a 23:00 record is inside and the following
    // midnight is outside.
    request.endTime = OleDateTime(2024, 4, 22, 23, 59, 59);
    request.gustWinds = 1;
    // With true the list is cut at the end time and the request takes over the elevation from the
    // document.
    std::vector<WxObservation> list = request.ConvertForecastDwml(Fixture("primary.dwml"), true);
    // 23:00 on the last day stays, the midnight after it goes.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[2].time, OleDateTime(2024, 4, 22, 23, 0, 0));
    EXPECT_EQ(request.elevation, 3250);
    // With gustWinds set the gust of 18 replaces the sustained speed of 10, which the second
    // conversion of the same document shows.
    EXPECT_EQ(list[0].windSpeed, 18); // the gust
    EXPECT_EQ(list[0].windDirection, 270);
    EXPECT_EQ(list[2].temperature, 39);   // 39.6 reads as 39
    EXPECT_EQ(list[2].hourlyPrecip, 0.0); // an empty value counts as 0
    EXPECT_NEAR(list[1].hourlyPrecip, 0.02, 1e-6);
    // The request's latitude is copied into the record, where ComputeCloudCover later looks for
    // it.
    EXPECT_EQ(list[0].latitude, 46.5);

    request.gustWinds = 0;
    // An unlikely elevation of 1 reveals whether the next call overwrites it. With false it must
    // not, and the record after the end time stays, giving four instead of three.
    request.elevation = 1;
    list = request.ConvertForecastDwml(Fixture("primary.dwml"), false);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].windSpeed, 10);
    EXPECT_EQ(request.elevation, 1);

    // A document that cannot be used gives an empty list in either mode; that is the only sign of
    // failure in the return value.
    EXPECT_TRUE(request.ConvertForecastDwml(Fixture("shortprob.dwml"), true).empty());
    EXPECT_TRUE(request.ConvertForecastDwml(Fixture("nodata.dwml"), true).empty());
    EXPECT_TRUE(request.ConvertForecastDwml("<dwml><data>", true).empty());
    EXPECT_TRUE(request.ConvertForecastDwml("", false).empty());
}

TEST(SkyfetchRequest, PathsOfTheWorkedExample) {
    WxSource source;
    WxRequest request;
    // The request holds a pointer, so each later change to the source takes effect in the next
    // call; the source has to outlive the request's use of it.
    request.source = &source;
    request.startTime = OleDateTime(2024, 4, 20, 0, 0, 0);
    request.endTime = OleDateTime(2024, 4, 22, 23, 59, 59);
    request.latitude = 46.5;
    request.longitude = -114.25;
    request.stationId = "AB 12";
    std::string path;

    source.sourceid = WxSourcePointForecast;
    // The template decides the number format, while the kind of source decides which values are
    // passed and in what order. The end sent is one day past the period's last day: 22 April
    // becomes 2024-4-23.
    source.submiturl = "/wxs?lon=%.4lf&lat=%.4f&model=%s&start=%04d%02d%02d&end=%d-%d-%d";
    ASSERT_TRUE(request.BuildRequestPath(path));
    EXPECT_EQ(path, "/wxs?lon=-114.2500&lat=46.5000&model=all&start=20240420&end=2024-4-23");
    // Leaving the area to the south switches the model from "all" to "gfs". The latitude is then
    // restored so that the second switch can only come from the longitude.
    request.latitude = 24.74;
    ASSERT_TRUE(request.BuildRequestPath(path));
    EXPECT_NE(path.find("model=gfs"), std::string::npos);
    request.latitude = 46.5;
    request.longitude = -66.95;
    ASSERT_TRUE(request.BuildRequestPath(path));
    EXPECT_NE(path.find("model=gfs"), std::string::npos);

    source.sourceid = WxSourceObservationArchive;
    // The archive request starts ten days early, on 10 April for a period from the 20th, but ends
    // on the period's own last day. The blank in the station id is encoded as %20.
    source.submiturl = "/archive?stn=%s&start=%s&end=%s";
    ASSERT_TRUE(request.BuildRequestPath(path));
    EXPECT_EQ(path, "/archive?stn=AB%2012&start=10-Apr-24&end=22-Apr-24");

    source.sourceid = WxSourceSynoptic;
    source.token = "to&ken";
    // Here the range grows by one day at each end, from 19 April 00:00 to 23 April 23:59. The
    // token is encoded too, since a bare "&" would split it into two parameters.
    source.submiturl = "/timeseries?stid=%s&start=%s&end=%s&token=%s&units=english";
    ASSERT_TRUE(request.BuildRequestPath(path));
    EXPECT_EQ(path,
              "/timeseries?stid=AB%2012&start=202404190000&end=202404232359&token=to%26ken&units=english");

    source.sourceid = WxSourceForecastDwml;
    source.submiturl = "/MapClick.php?lat=%.6f&lon=%.6f&FcstType=digitalDWML";
    request.longitude = -114.25;
    ASSERT_TRUE(request.BuildRequestPath(path));
    EXPECT_EQ(path, "/MapClick.php?lat=46.500000&lon=-114.250000&FcstType=digitalDWML");
    // For a forecast source both builders must give the same path.
    EXPECT_EQ(request.BuildForecastPath(), path);

    // Templates whose placeholders do not match the values are refused.
    path = "unchanged";
    // The values are two floating-point numbers. The list tries a wrong type, too few and too many
    // placeholders, %n, a starred width and a lone percent sign at the end; formatting with any of
    // these would not match the arguments passed.
    for (const char* bad : {"/x?lat=%s&lon=%f", "/x?lat=%f", "/x?lat=%f&lon=%f&z=%f", "/x?lat=%n%f",
                            "/x?%*d%f", "/x?lat=%f&lon=%f%"}) {
        source.submiturl = bad;
        EXPECT_FALSE(request.BuildRequestPath(path)) << bad;
    }
    // A refused template leaves the caller's string as it was.
    EXPECT_EQ(path, "unchanged");
    // An unknown kind is refused even though its template has no placeholders to mismatch.
    source.sourceid = 7;
    source.submiturl = "/x";
    EXPECT_FALSE(request.BuildRequestPath(path));

    source.sourceid = WxSourceSynoptic;
    source.stationsquery = "/stations?token=%s&output=geojson";
    ASSERT_TRUE(request.BuildStationsQuery(path));
    EXPECT_EQ(path, "/stations?token=to%26ken&output=geojson");
    // The station query is still filled in, so the refusal depends on the kind of source alone.
    source.sourceid = WxSourceObservationArchive;
    EXPECT_FALSE(request.BuildStationsQuery(path));
}
