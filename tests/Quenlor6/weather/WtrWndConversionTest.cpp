/*
 * Checks the conversion of a daily weather file and a wind file into one hourly stream. A test
 * writes both inputs as text into a temporary folder, converts them, and reads the result back
 * through WxStream or as plain lines. The stream runs from 13:00 on the first day to 12:00 on the
 * last, and the expected counts follow from that. Bad input must give 0, leave an existing output
 * file as it was, and put a reason in WtrWndFileFailure, which the dialog rules add to their
 * message.
 */
#include "Quenlor6/weather/WtrWndConversion.h"
#include "Quenlor6/weather/WtrWndDialogRules.h"
#include "Quenlor6/weather/WxStream.h"
#include "platform/core/TextLines.h"
#include "tests/support/TestDir.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <filesystem>
#include <fstream>

using platform::OleDateTime;

namespace {

// Not a leap year, which the 29 February test relies on.
constexpr int Year = 2021;

class WtrWndConversion : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const std::string& text) { return folder.Write(name, text); }

    // Converts and reads the result back through the stream reader.
    int Convert(const std::string& weather, const std::string& wind, WxStream& stream) {
        // The input names are fixed, so a second call in the same test replaces the first call's
        // files and output.
        const int n = ConvertWtrWndToWxs(Write("w.wtr", weather), Write("w.wnd", wind), output, Year);
        if (n > 0) {
            // Read adds to the records already held and returns the total, so the stream passed in
            // has to be empty for the two counts to agree.
            EXPECT_EQ(stream.Read(output), n);
        }
        return n;
    }

    // Finds the first record with this month, day and hour; the year is ignored, so a stream
    // holding the same date in two years yields the earlier entry. The result is null when the
    // hour is absent, and points into the stream's own records, so it lasts only while they are
    // unchanged.
    static const WxRecord* At(const WxStream& s, int month, int day, int hour) {
        for (const WxRecord& r : s.records)
            if (r.time.GetMonth() == month && r.time.GetDay() == day && r.time.GetHour() == hour)
                return &r;
        return nullptr;
    }

    testfiles::TestDir folder{"wtrwnd_"};
    // Built from folder, so it must be declared after it.
    std::string output = folder.File("out.wxs");
};

// Three July days, minima at 06:00 and maxima at 15:00; calm wind from midnight of day 1.
const char* ThreeDays = "7 1 0 600 1500 50 90 80 20 1500\n"
                        "7 2 0 600 1500 50 90 80 20 1500\n"
                        "7 3 0 600 1500 50 90 80 20 1500\n";
// Month, day, time as hhmm, speed, direction and cloud cover. A record holds until the next one,
// so this single line covers the whole stream.
const char* CalmWind = "7 1 0 5 270 10\n";

TEST_F(WtrWndConversion, ThreeDaysGiveFortyEightHoursThatTheStreamReaderAccepts) {
    WxStream s;
    // The first day gives 13:00 to 23:00, 11 hours, the second 24, and the last 00:00 to 12:00,
    // 13: together 48, or 24 for each day after the first.
    ASSERT_EQ(Convert(ThreeDays, CalmWind, s), 48);
    EXPECT_EQ(s.elevation, 1500);
    EXPECT_FALSE(s.IsMetric());
    EXPECT_EQ(s.records.front().time, OleDateTime(Year, 7, 1, 13, 0, 0));
    EXPECT_EQ(s.records.back().time, OleDateTime(Year, 7, 3, 12, 0, 0));
    std::string message;
    // Validate returns -1 when it finds nothing wrong; otherwise the message says what it objects
    // to.
    EXPECT_EQ(s.Validate(message), -1) << message;

    const auto lines = platform::ReadAllLines(output);
    ASSERT_TRUE(lines);
    // Three header lines and 48 records.
    ASSERT_EQ(lines->size(), 51u);
    EXPECT_EQ((*lines)[0], "RAWS_ELEVATION: 1500");
    EXPECT_EQ((*lines)[1], "RAWS_UNITS: english");
    EXPECT_EQ((*lines)[2], "RAWS: 48");
    // Date and time, temperature, humidity, rain, wind speed, direction and cloud cover. At 13:00,
    // 7 of the 9 hours from minimum to maximum have passed, and (1 - cos 140°) / 2 is about 0.883:
    // 50 + 40 * 0.883 gives 85, and 80 - 60 * 0.883 gives 27.
    EXPECT_EQ((*lines)[3], "2021 7 1 1300 85 27 0.000 5 270 10");
    // Midnight is written as 0 and 01:00 as 100.
    EXPECT_EQ((*lines)[14].substr(0, 13), "2021 7 2 0 64");
    EXPECT_EQ((*lines)[15].substr(0, 15), "2021 7 2 100 60");
    // The lines compared above carry no line ending, so the file is opened again in binary;
    // getline takes off only the "\n" and leaves the "\r" to be seen.
    std::ifstream raw(output, std::ios::binary);
    std::string first;
    std::getline(raw, first);
    EXPECT_EQ(first.back(), '\r');
}

TEST_F(WtrWndConversion, NewYearGivesConsecutiveYearsToDaysAndWinds) {
    WxStream s;
    // The inputs carry no year. When the month falls back from 12 to 1, the date must move into
    // the next year, in the weather and the wind file alike; otherwise the January wind would sort
    // before the December one.
    ASSERT_EQ(Convert("12 31 0 600 1500 50 90 80 20 10\n"
                      "1 1 0 600 1500 50 90 80 20 10\n"
                      "1 2 0 600 1500 50 90 80 20 10\n",
                      "12 31 0 5 90 0\n1 1 0 7 180 20\n", s),
              48);
    const WxRecord* before = At(s, 12, 31, 23);
    const WxRecord* after = At(s, 1, 1, 1);
    ASSERT_TRUE(before && after);
    EXPECT_EQ(before->time.GetYear(), Year);
    EXPECT_EQ(before->windSpeed, 5);
    EXPECT_EQ(after->time.GetYear(), Year + 1);
    EXPECT_EQ(after->windSpeed, 7);
    EXPECT_EQ(after->cloudCover, 20);
}

TEST_F(WtrWndConversion, TemperatureAndHumidityFollowAHalfSineBetweenTheExtremes) {
    WxStream s;
    ASSERT_GT(Convert("7 1 0 600 1400 40 80 90 30 10\n"
                      "7 2 0 600 1400 40 80 90 30 10\n"
                      "7 3 0 600 1400 40 80 90 30 10\n",
                      CalmWind, s),
              0);
    // The minimum is at 06:00 and the maximum at 14:00, so 10:00 is halfway and takes the mean:
    // (40 + 80) / 2 = 60 degrees and (90 + 30) / 2 = 60 percent. Humidity runs against
    // temperature, highest at the minimum.
    struct Case {
        int hour, temperature, humidity;
    } cases[] = {{6, 40, 90}, {10, 60, 60}, {14, 80, 30}};
    for (const Case& c : cases) {
        const WxRecord* r = At(s, 7, 2, c.hour);
        ASSERT_TRUE(r) << c.hour;
        EXPECT_EQ(r->temperature, c.temperature) << c.hour;
        EXPECT_EQ(r->relativeHumidity, c.humidity) << c.hour;
    }
    for (int h = 7; h < 14; ++h)
        EXPECT_GT(At(s, 7, 2, h - 1)->relativeHumidity, At(s, 7, 2, h)->relativeHumidity);

    // With both extremes below zero, a slip in sign or rounding would show as a value outside -20
    // to -10.
    WxStream cold;
    ASSERT_GT(Convert("1 5 0 500 1400 -20 -10 90 30 10\n"
                      "1 6 0 500 1400 -20 -10 90 30 10\n"
                      "1 7 0 500 1400 -20 -10 90 30 10\n",
                      "1 5 0 5 0 0\n", cold),
              0);
    for (const WxRecord& r : cold.records) {
        EXPECT_GE(r.temperature, -20);
        EXPECT_LE(r.temperature, -10);
    }
    EXPECT_EQ(At(cold, 1, 6, 5)->temperature, -20);
    EXPECT_EQ(At(cold, 1, 6, 14)->temperature, -10);
}

TEST_F(WtrWndConversion, RainIsSpreadOverItsPeriod) {
    WxStream s;
    ASSERT_GT(Convert("7 1 0 600 1500 50 90 80 20 10 0 0\n"
                      "7 2 50 600 1500 50 90 80 20 10 1400 1600\n"
                      "7 3 60 600 1500 50 90 80 20 10 2200 2330\n"
                      "7 4 10 600 1500 50 90 80 20 10 100 200\n"
                      "7 5 60 600 1500 50 90 80 20 10 2200 2330\n"
                      "7 6 0 600 1500 50 90 80 20 10 0 0\n"
                      "7 7 0 600 1500 50 90 80 20 10 0 0\n",
                      CalmWind, s),
              0);
    // An hour's rain is that of the sixty minutes ending at it. The 50 hundredths from 14:00 to
    // 16:00 therefore fall on 15 and 16, 0.25 each. Hour 0 is left out because it belongs to the
    // day before.
    for (int h = 1; h < 24; ++h) {
        const double expected = h == 15 || h == 16 ? 0.25 : 0.0;
        EXPECT_NEAR(At(s, 7, 2, h)->precipitation, expected, 1e-9) << h;
    }
    // Rain from 22:00 to 23:30 has not begun in the hour ending at 22:00. Of its 90 minutes, 60
    // fall in the next hour, 0.6 * 60 / 90 = 0.4, and 30 in the hour ending at midnight, 0.2.
    EXPECT_NEAR(At(s, 7, 3, 22)->precipitation, 0.0, 1e-9);
    EXPECT_NEAR(At(s, 7, 3, 23)->precipitation, 0.4, 1e-9);
    // The hour ending at midnight carries the late rain whatever the next day holds.
    EXPECT_NEAR(At(s, 7, 4, 0)->precipitation, 0.2, 1e-9);
    EXPECT_NEAR(At(s, 7, 5, 23)->precipitation, 0.4, 1e-9);
    EXPECT_NEAR(At(s, 7, 6, 0)->precipitation, 0.2, 1e-9);
}

// The hours written for a day (01:00 to the next midnight) add up to the day's rain exactly in the
// file's three decimals.
TEST_F(WtrWndConversion, EveryDayWritesItsWholeRain) {
    struct Case {
        const char* day2; // the day whose rain is summed, between two dry days
        // The day's rain in thousandths, the last decimal the file holds; the input field is in
        // hundredths, so 60 there is 600 here.
        int thousandths;
    };
    // These amounts mostly do not divide evenly. For 100 thousandths over three hours, rounding
    // each hour alone would write 33 three times and lose one, so the rounding has to be carried
    // from hour to hour for the sum to hold.
    const Case cases[] = {
        {"7 2 60 600 1500 50 90 80 20 10 2200 2330", 600}, // late rain before a dry day
        {"7 2 5 600 1500 50 90 80 20 10", 50},             // ten fields: over the whole day
        {"7 2 10 600 1500 50 90 80 20 10 1400 1700", 100}, // thirds
        {"7 2 7 600 1500 50 90 80 20 10 1310 2350", 70},
        {"7 2 1 600 1500 50 90 80 20 10 0 2400", 10},
        {"7 2 50 600 1500 50 90 80 20 10 1400 1600", 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.day2);
        const std::string weather = std::string("7 1 0 600 1500 50 90 80 20 10\n") + c.day2 +
                                    "\n7 3 0 600 1500 50 90 80 20 10\n7 4 0 600 1500 50 90 80 20 10\n";
        WxStream s;
        ASSERT_GT(Convert(weather, CalmWind, s), 0);
        // Summed from the written text, as a reader of the file sees it.
        const auto lines = platform::ReadAllLines(output);
        ASSERT_TRUE(lines);
        long total = 0;
        for (const std::string& line : *lines) {
            int year = 0, month = 0, day = 0, hhmm = 0;
            char precipitation[32] = {};
            // Temperature and humidity are read but not stored, so a record yields five values.
            // The header lines begin with letters, yield none and are skipped. The width 31 leaves
            // room for the terminator in the 32 characters.
            if (std::sscanf(line.c_str(), "%d %d %d %d %*d %*d %31s", &year, &month, &day, &hhmm,
                            precipitation) != 5)
                continue;
            // Midnight of day 3 closes day 2's last hour, while midnight of day 2 still belongs to
            // day 1.
            const bool ofDay2 = (day == 2 && hhmm > 0) || (day == 3 && hhmm == 0);
            const std::string text = precipitation;
            const size_t point = text.find('.');
            ASSERT_NE(point, std::string::npos) << line;
            // The sum below reads the decimals as a whole number of thousandths, which is right
            // only with exactly three of them.
            ASSERT_EQ(text.size() - point - 1, 3u) << line;
            // Whole numbers keep the sum exact: "0.025" becomes 0 * 1000 + 25.
            const long value = std::stol(text.substr(0, point)) * 1000 + std::stol(text.substr(point + 1));
            if (ofDay2)
                total += value;
            else
                EXPECT_EQ(value, 0) << line;
        }
        EXPECT_EQ(total, c.thousandths);
    }
}

// Rain whose period ends before it starts runs over midnight: the next day's first hours get their
// share, whatever that day holds, and the day's whole rain is written.
TEST_F(WtrWndConversion, RainOverMidnightReachesTheNextDay) {
    struct Hour {
        int day, hour;
        double rain;
    };
    struct Case {
        const char* day2;
        double total;
        std::vector<Hour> hours;
    };
    // From 22:00 to 02:00 is four hours, so 0.4 gives 0.1 an hour, first at 23:00 because hour 22
    // ends as the rain begins. From 23:30 to 00:30, half of 0.07 falls on each side of midnight,
    // 0.035 apiece.
    const Case cases[] = {
        {"7 2 40 600 1500 50 90 80 20 10 2200 0200",
         0.4,
         {{2, 22, 0}, {2, 23, 0.1}, {3, 0, 0.1}, {3, 2, 0.1}}},
        // Twenty hours from 14:00 to 10:00.
        {"7 2 20 600 1500 50 90 80 20 10 1400 1000", 0.2, {{2, 15, 0.01}, {3, 10, 0.01}, {3, 11, 0}}},
        {"7 2 7 600 1500 50 90 80 20 10 2330 0030", 0.07, {{3, 0, 0.035}, {3, 1, 0.035}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.day2);
        WxStream s;
        ASSERT_EQ(Convert(std::string("7 1 0 600 1500 50 90 80 20 10\n") + c.day2 +
                              "\n7 3 0 600 1500 50 90 80 20 10\n7 4 0 600 1500 50 90 80 20 10\n",
                          CalmWind, s),
                  72);
        double total = 0;
        // The other days are dry, so the sum over the whole stream is the rain of day 2 alone,
        // wherever its hours fall.
        for (const WxRecord& r : s.records)
            total += r.precipitation;
        EXPECT_NEAR(total, c.total, 1e-9);
        for (const Hour& h : c.hours)
            EXPECT_NEAR(At(s, 7, h.day, h.hour)->precipitation, h.rain, 1e-9) << h.day << " " << h.hour;
    }
}

// 29 February is dated in a leap year, the latest at or before the year asked for, so its hours
// and its rain are in the stream and the dialog's success is true.
TEST_F(WtrWndConversion, TwentyNinthOfFebruaryIsDatedInALeapYear) {
    const std::string weather = "2 27 0 600 1500 30 50 90 30 10\n2 28 0 600 1500 30 50 90 30 10\n"
                                "2 29 75 600 1500 30 50 90 30 10 0900 1800\n3 1 0 600 1500 30 50 90 30 10\n"
                                "3 2 0 600 1500 30 50 90 30 10\n";
    WtrWndDialogRules dialog{Write("leap.wtr", weather),
                             Write("leap.wnd", "2 27 0 5 270 10\n2 29 1200 9 90 0\n"), output};
    bool closes = false;
    EXPECT_EQ(dialog.Ok([](const std::string& a, const std::string& b,
                           const std::string& c) { return ConvertWtrWndToWxs(a, b, c, Year); },
                        closes),
              std::vector<std::string>{"Successfully generated " + output});
    WxStream s;
    // Five days, 27 February to 2 March, give 4 * 24 hours; without the 29th there would be 72.
    ASSERT_EQ(s.Read(output), 96);
    std::string message;
    EXPECT_EQ(s.Validate(message), -1) << message;
    // 2021 has no 29 February, so the whole run moves back to 2020, not just that one day.
    EXPECT_EQ(s.records.front().time, OleDateTime(2020, 2, 27, 13, 0, 0));
    double rain = 0;
    for (const WxRecord& r : s.records)
        rain += r.precipitation;
    EXPECT_NEAR(rain, 0.75, 1e-9);
    // The second wind record starts at 12:00 on the 29th, so it has to be placed in the same leap
    // year to be in force at 13:00.
    EXPECT_EQ(At(s, 2, 29, 13)->windSpeed, 9);

    // A leap year asked for keeps it.
    ASSERT_EQ(ConvertWtrWndToWxs(dialog.weatherFile, dialog.windFile, output, 2024), 96);
    // The stream still holds the 96 records of 2020, and Read adds the new ones after them. The
    // first hour of 2024 is therefore looked up by index 96; At would find the 2020 record.
    ASSERT_EQ(s.Read(output), 96 * 2);
    EXPECT_EQ(s.records[96].time, OleDateTime(2024, 2, 27, 13, 0, 0));
}

TEST_F(WtrWndConversion, RainWithoutAPeriodFallsEvenlyOverTheDay) {
    WxStream s;
    ASSERT_GT(Convert("7 1 0 600 1500 50 90 80 20 10\n"
                      "7 2 48 600 1500 50 90 80 20 10\n"
                      "7 3 24 600 1500 50 90 80 20 10 900 900\n"
                      "7 4 0 600 1500 50 90 80 20 10\n",
                      CalmWind, s),
              0);
    // 48 hundredths over 24 hours is 0.02 an hour. The sum takes 01:00 to 23:00 and then the next
    // midnight, which closes the day.
    double day2 = 0;
    for (int h = 1; h < 24; ++h)
        day2 += At(s, 7, 2, h)->precipitation;
    day2 += At(s, 7, 3, 0)->precipitation;
    EXPECT_NEAR(day2, 0.48, 1e-9);
    // A period that starts and ends at the same time, 900 to 900, counts as none, so 24 hundredths
    // also spread over the day: 0.01 an hour.
    EXPECT_NEAR(At(s, 7, 3, 9)->precipitation, 0.01, 1e-9);
}

TEST_F(WtrWndConversion, EndOfDayMaximumIsMidnight) {
    WxStream s;
    ASSERT_GT(Convert("7 1 0 600 2400 40 80 90 30 10\n"
                      "7 2 0 600 2400 40 80 90 30 10\n"
                      "7 3 0 600 2400 40 80 90 30 10\n",
                      CalmWind, s),
              0);
    // The maximum at 2400 lies 18 hours after the minimum at 06:00, so 15:00 is halfway: (40 + 80)
    // / 2 = 60. Read as 00:00 of the same day, the maximum would come before the minimum.
    EXPECT_EQ(At(s, 7, 2, 15)->temperature, 60);
    EXPECT_EQ(At(s, 7, 2, 6)->temperature, 40);
}

TEST_F(WtrWndConversion, WindUnitsFollowTheWeatherFileWhenTheWindFileHasNone) {
    WxStream s;
    // A speed of 300 is accepted only because the wind file, which names no units, takes METRIC
    // from the weather file; English input stops at 100.
    ASSERT_GT(Convert(std::string("METRIC\n") + ThreeDays, "7 1 0 300 270 10\n", s), 0);
    EXPECT_TRUE(s.IsMetric());
    EXPECT_EQ(s.records.front().windSpeed, 300);
    EXPECT_EQ(platform::ReadAllLines(output)->at(1), "RAWS_UNITS: metric");

    // English allows at most 100.
    EXPECT_EQ(
        ConvertWtrWndToWxs(Write("e.wtr", ThreeDays), Write("e.wnd", "7 1 0 101 270 10\n"), output, Year), 0);
    // A note line between the records holds none and is passed over.
    WxStream noted;
    ASSERT_GT(Convert(ThreeDays, "ENGLISH\n7 1 0 5 270 10\ncalm until the second\n7 2 0 9 90 20\n", noted),
              0);
    // At 01:00 the record of midnight on the 2nd is already in force, which shows that the note
    // line neither ended the reading nor shifted the fields.
    EXPECT_EQ(At(noted, 7, 2, 1)->windSpeed, 9);
    EXPECT_EQ(At(noted, 7, 2, 1)->windDirection, 90);
}

TEST_F(WtrWndConversion, BadInputLeavesTheExistingStreamAlone) {
    // Stands for a stream from an earlier run; a failed conversion has to leave these bytes
    // exactly as they are.
    const std::string before = "RAWS_UNITS: english\nRAWS: 0\n";
    // The paths are fixed ahead of the cases because the expected reasons quote them.
    const std::string wtr = folder.File("b.wtr"), wnd = folder.File("b.wnd");
    struct Case {
        std::string weather;
        std::string wind;
        std::string why; // the reason the failure names
    } cases[] = {
        {"7 1 0 600 1500 50 90 80 20 1500 0\n", CalmWind,
         wtr + ", line 1: 11 numbers; a daily weather line holds 10 or 12"},
        {"13 1 0 600 1500 50 90 80 20 1500\n", CalmWind, wtr + ", line 1: month 13 is not 1 to 12"},
        {"7 1 0 600 2401 50 90 80 20 1500\n", CalmWind,
         wtr + ", line 1: time of the maximum temperature 2401 is after 2400"},
        {"METRIC\n7 1 0 600 1500 50 90 80 20 1500\n\n7 2 0 600 1500 50 90 80 1 1500\n", CalmWind,
         wtr + ", line 4: minimum humidity 1 is below 2"},
        {ThreeDays, "7 1 2400 5 270 10\n", wnd + ", wind record 1 (line 1): time 2400 is not 0 to 2359"},
        // One record a line, as the run's check and the runners read it.
        {ThreeDays, "ENGLISH\n7 1 0 5 270 10\n7 1 100\n5 270 101\n",
         wnd + ", wind record 2 (line 3): 3 numbers; a wind line holds 6"},
        // Every word read whole: no prefix of a damaged number, no word passed over to shift the
        // record, no damaged last line dropped.
        {"7 1 0 600 1500x 50 90 80 20 1500\n7 2 0 600 1500 50 90 80 20 1500\n", CalmWind,
         wtr + ", line 1: field 5, \"1500x\", is not a whole number"},
        {"7 1 0 600 1500 50 90 80 20 1500\n7 2 25 600 1500 50 90 80 20 1500 1300 15.5\n"
         "7 3 0 600 1500 50 90 80 20 1500\n",
         CalmWind, wtr + ", line 2: field 12, \"15.5\", is not a whole number"},
        {"7 1 0 600 1500 50 90 80 20 1500\n7 2 0 600 1500 50 90 80 20 1500\n7 3 0 600 1500 50 90 80 20 "
         "2147483648\n",
         CalmWind, wtr + ", line 3: field 10, \"2147483648\", is not a whole number"},
        {ThreeDays, "7 1 0 5 270 10\n7 2 0 9 9y 90\n",
         wnd + ", wind record 2 (line 2): field 5, \"9y\", is not a whole number"},
        {ThreeDays, "7 1 1x00 5 270 10\n7 2 0 9 90 20\n",
         wnd + ", wind record 1 (line 1): field 3, \"1x00\", is not a whole number"},
        {ThreeDays, "7 1 0 5.5 270 10\n",
         wnd + ", wind record 1 (line 1): field 4, \"5.5\", is not a whole number"},
        // A day given twice would lose one line's rain.
        {"6 1 0 600 1500 50 90 80 20 10\n6 2 25 600 1500 50 90 80 20 10 1400 1600\n"
         "6 2 50 600 1500 50 90 80 20 10 1400 1600\n6 3 0 600 1500 50 90 80 20 10\n",
         "6 1 0 5 270 10\n", wtr + ", lines 2 and 3 both give the weather of 6/2; a day has one line"},
        // Rain before the stream's first hour would be lost.
        {"7 1 25 600 1500 50 90 80 20 10 800 900\n7 2 0 600 1500 50 90 80 20 10\n"
         "7 3 0 600 1500 50 90 80 20 10\n",
         CalmWind,
         wtr + ", line 1: 0.250 of the day's 0.25 rain would fall outside the stream, which runs from "
               "07/01/2021 13:00 to 07/03/2021 12:00."},
        {"7 1 0 600 1500 50 90 80 20 1500\n", CalmWind,
         "The daily weather covers a single day: the stream runs from 13:00 on its first day to 12:00 on "
         "its last day."},
        {"", "", wtr + " holds no daily weather line."},
        {ThreeDays, "", wnd + " holds no wind record."},
        {ThreeDays, "8 1 0 5 270 10\n",
         "The wind file starts at 08/01/2021 00:00, after the last hour of the daily weather (07/03/2021 "
         "12:00)."},
        // A stream with a hole is no stream: the missing day is named.
        {"7 1 0 600 1500 50 90 80 20 10\n7 3 0 600 1500 50 90 80 20 10\n7 4 0 600 1500 50 90 80 20 10\n",
         CalmWind,
         "The stream would have no hours from 07/02/2021 00:00 to 07/02/2021 23:00: " + wtr +
             " has no line for 07/02/2021."},
        {"4 30 0 600 1500 50 90 80 20 10\n4 31 0 600 1500 50 90 80 20 10\n5 1 0 600 1500 50 90 80 20 10\n",
         "4 30 0 5 270 10\n", wtr + ", line 2: day 31 of month 4 is not in the calendar"},
        {ThreeDays, "7 1 0 5 270 10\n6 31 0 5 270 10\n",
         wnd + ", wind record 2 (line 2): day 31 of month 6 is not in the calendar"},
        // Two 29 Februaries a year apart: no year places both.
        {"2 29 0 600 1500 50 90 80 20 10\n12 31 0 600 1500 50 90 80 20 10\n1 1 0 600 1500 50 90 80 20 10\n"
         "2 29 0 600 1500 50 90 80 20 10\n",
         CalmWind,
         wtr + ", line 4: 29 February 1 year after the one of " + wtr + ", line 1; no calendar has both"},
        // A rain or extreme time that is no time of day would lose the day's rain or hours.
        {"7 1 10 600 1500 50 90 80 20 10 1200 1260\n" + std::string(ThreeDays), CalmWind,
         wtr + ", line 1: rain end 1260 is not a time of day (0000 to 2400)"},
        {"7 1 0 2500 1500 50 90 80 20 10\n" + std::string(ThreeDays), CalmWind,
         wtr + ", line 1: time of the minimum temperature 2500 is not a time of day (0000 to 2400)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.weather + "|" + c.wind);
        // Put back for each case, so one that did overwrite the stream cannot spoil the check of
        // the next.
        Write("out.wxs", before);
        Write("b.wtr", c.weather);
        Write("b.wnd", c.wind);
        EXPECT_EQ(ConvertWtrWndToWxs(wtr, wnd, output, Year), 0);
        // The reason belongs to the latest conversion, so it has to be read before another one
        // runs.
        EXPECT_EQ(WtrWndFileFailure(), c.why);
        std::ifstream in(output, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before);
    }
    // The dialog's message names the reason after its own words.
    WtrWndDialogRules dialog{Write("b.wtr", "13 1 0 600 1500 50 90 80 20 1500\n"), wnd, output};
    bool closes = true;
    EXPECT_EQ(dialog.Ok([](const std::string& a, const std::string& b,
                           const std::string& c) { return ConvertWtrWndToWxs(a, b, c, Year); },
                        closes),
              std::vector<std::string>{"Failed to generate " + output + "\n\n" + wtr +
                                       ", line 1: month 13 is not 1 to 12"});
    // A weather file that does not exist gives 0 as well, like one that cannot be used.
    EXPECT_EQ(ConvertWtrWndToWxs((folder / "missing.wtr").string(), Write("b.wnd", CalmWind), output, Year),
              0);
    // Nor is a file that gives a day twice a success.
    Write("b.wtr", "6 1 0 600 1500 50 90 80 20 10\n6 2 25 600 1500 50 90 80 20 10 1400 1600\n"
                   "6 2 50 600 1500 50 90 80 20 10 1400 1600\n6 3 0 600 1500 50 90 80 20 10\n");
    Write("b.wnd", "6 1 0 5 270 10\n");
    // The dialog keeps paths, not contents, so the same object picks up the files just rewritten.
    EXPECT_EQ(dialog.Ok([](const std::string& a, const std::string& b,
                           const std::string& c) { return ConvertWtrWndToWxs(a, b, c, Year); },
                        closes),
              std::vector<std::string>{"Failed to generate " + output + "\n\n" + wtr +
                                       ", lines 2 and 3 both give the weather of 6/2; a day has one line"});
}

// Temperatures at the ends of an int follow the curve between them without overflowing.
TEST_F(WtrWndConversion, ExtremeTemperaturesStayBetweenTheDaysExtremes) {
    WxStream s;
    // The span between these extremes, 4294967295, does not fit in a 32-bit int, so the curve has
    // to be worked out in a wider type.
    ASSERT_EQ(Convert("7 1 0 600 1500 -2147483648 2147483647 80 20 10\n"
                      "7 2 0 600 1500 -2147483648 2147483647 80 20 10\n"
                      "7 3 0 600 1500 -2147483648 2147483647 80 20 10\n",
                      CalmWind, s),
              48);
    // Written as a subtraction because 2147483648 is itself too large for an int, and the minus
    // sign would be applied only afterwards.
    EXPECT_EQ(At(s, 7, 2, 6)->temperature, -2147483647 - 1);
    EXPECT_EQ(At(s, 7, 2, 15)->temperature, 2147483647);
    // At 10:00, 4 of the 9 hours have passed; the curve is at about 0.41 of the span, still short
    // of the middle, which lies near zero.
    EXPECT_LT(At(s, 7, 2, 10)->temperature, 0);
}

TEST_F(WtrWndConversion, ConditioningPeriodMovesToTheStreamYear) {
    // Both times are changed in place: the year becomes the stream's, while month, day and time of
    // day stay.
    OleDateTime start(1999, 7, 2, 10, 30, 0);
    OleDateTime end(1999, 7, 3, 9, 0, 0);
    OleDateTime outside(1999, 8, 1, 0, 0, 0);
    ASSERT_EQ(
        ConvertWtrWndToWxs(Write("c.wtr", ThreeDays), Write("c.wnd", CalmWind), output, Year, &start, &end),
        48);
    EXPECT_EQ(start, OleDateTime(Year, 7, 2, 10, 30, 0));
    EXPECT_EQ(end, OleDateTime(Year, 7, 3, 9, 0, 0));
    // 1 August is outside the stream, which ends on 3 July, so the time keeps its old year, yet
    // the conversion still succeeds. Either pointer may be null.
    ASSERT_EQ(ConvertWtrWndToWxs(Write("c.wtr", ThreeDays), Write("c.wnd", CalmWind), output, Year, &outside,
                                 nullptr),
              48);
    EXPECT_EQ(outside, OleDateTime(1999, 8, 1, 0, 0, 0));
}

// A stream that cannot be written is named with the system's reason, in the dialog's message too.
TEST_F(WtrWndConversion, AFailedWriteNamesTheFileAndTheReason) {
    Write("plain", "a file, not a folder");
    // A plain file stands where the path needs a folder, so the inputs are good and only the
    // writing fails.
    const std::string blocked = folder.File("plain") + "/out.wxs";
    WtrWndDialogRules rules{Write("f.wtr", ThreeDays), Write("f.wnd", CalmWind), blocked};
    // Starts as true, so the false checked below must have been set by Ok.
    bool closes = true;
    const std::vector<std::string> messages =
        rules.Ok([](const std::string& wtr, const std::string& wnd,
                    const std::string& wxs) { return ConvertWtrWndToWxs(wtr, wnd, wxs, Year); },
                 closes);
    EXPECT_FALSE(closes);
    EXPECT_EQ(messages, std::vector<std::string>{"Failed to generate " + blocked + "\n\n" + blocked +
                                                 " could not be written: Not a directory."});
    // A later conversion that writes leaves no reason behind.
    ASSERT_GT(ConvertWtrWndToWxs(Write("f.wtr", ThreeDays), Write("f.wnd", CalmWind), output, Year), 0);
    EXPECT_EQ(WtrWndFileFailure(), "");
}

} // namespace
