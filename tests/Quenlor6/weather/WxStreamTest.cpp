/*
 * Reads weather stream text into records and checks what Validate says about them. The fixture
 * tests write text to a scratch file, read it with Read and look at the records, the header values
 * and the message that names lines that did not read. The WxStreamValidate tests build their
 * streams in memory to check times, ranges and the period. Validate returns -1 when it has nothing
 * to report, otherwise the zero-based index of the record at fault; it also returns 0 for lines
 * that did not read, so the message is what tells the two apart.
 */
#include "Quenlor6/weather/WxStream.h"
#include "tests/support/TestDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

using platform::OleDateTime;

namespace {

// gtest builds a new fixture object for each test, so each gets a scratch folder of its own.
// ReadText reuses one file name, so a test that calls it twice works with the streams it got back.
class WxStreamFile : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const std::string& text) { return folder.Write(name, text); }

    // Read returns the number of records, or -1 on failure, so 0 is accepted here. The check is an
    // EXPECT because gtest's ASSERT macros cannot stand in a function that returns a value.
    WxStream ReadText(const std::string& text) {
        WxStream stream;
        EXPECT_GE(stream.Read(Write("s.wxs", text)), 0);
        return stream;
    }

    testfiles::TestDir folder{"wxs_"};
};

// Compares records in order and by exact value, rain included, so 0.05 and 0.050 have to parse to
// the same number. Units, elevation and the announced count are left out; tests check those on
// their own.
bool SameRecords(const WxStream& a, const WxStream& b) {
    if (a.records.size() != b.records.size())
        return false;
    for (size_t i = 0; i < a.records.size(); ++i) {
        const WxRecord& x = a.records[i];
        const WxRecord& y = b.records[i];
        if (!(x.time == y.time) || x.temperature != y.temperature ||
            x.relativeHumidity != y.relativeHumidity || x.precipitation != y.precipitation ||
            x.windSpeed != y.windSpeed || x.windDirection != y.windDirection || x.cloudCover != y.cloudCover)
            return false;
    }
    return true;
}

// Temperature 60 and humidity 30 lie inside the ranges for both units; a humidity of 0 would fail
// its range of 1 to 100 and spoil a test that expects no complaint. The other fields keep the
// defaults of WxRecord.
WxStream MakeStream(int units, std::initializer_list<OleDateTime> times) {
    WxStream stream;
    stream.units = units;
    for (const OleDateTime& t : times) {
        WxRecord r;
        r.time = t;
        r.temperature = 60;
        r.relativeHumidity = 30;
        stream.records.push_back(r);
    }
    return stream;
}

} // namespace

// Holds the other layouts to the records of the first. They differ in separators, headings, header
// order and decimals; one writes 900 for 0900, and the last has no RAWS: line but a winds line and
// a blank one before its records.
TEST_F(WxStreamFile, EveryWrittenLayoutReadsTheSameRecords) {
    const std::string editor = "RAWS_UNITS: English\nRAWS_ELEVATION: 1200\nRAWS: 2\n"
                               "Year\tMth\tDay\tTime\tTemp\tRH\tHrPrecip\tWndSpd\tWndDir\tCloudCov\n"
                               "2024 \t7 \t1 \t0900 \t  65 \t  40   0.00 \t   5 \t 180 \t  10\n"
                               "2024 \t7 \t1 \t1000 \t  70 \t  35   0.05 \t   7 \t 200 \t  20\n";
    const std::string conversion = "RAWS_ELEVATION: 1200\nRAWS_UNITS: english\nRAWS: 2\n"
                                   "2024 7 1 900 65 40 0.000 5 180 10\n2024 7 1 1000 70 35 0.050 7 200 20\n";
    const std::string import = "RAWS_ELEVATION: 1200\nRAWS_UNITS: English\nRAWS: 2\n"
                               "2024 7 1 0900 65 40 0.00 5 180 10 \n2024 7 1 1000 70 35 0.05 7 200 20 \n";
    const std::string engine = "RAWS_ELEVATION: 1200\nRAWS_UNITS: English\nRAWS: 2\n"
                               "2024 7 1 0900 65 40 0.00 5 180 10 \n2024 7 1 1000 70 35 0.05 7 200 20 \n";
    const std::string download = "RAWS_ELEVATION: 1200\nRAWS_WINDS: Ave\nRAWS_UNITS: English\n\n"
                                 "Year  Mth  Day  Time  Temp  RH  HrlyPcp  WndSpd  WndDir  CldCov\n"
                                 "2024    7    1   0900      65     40       0.00       5     180    10\n"
                                 "2024    7    1   1000      70     35       0.05       7     200    20\n";
    const WxStream reference = ReadText(editor);
    ASSERT_EQ(reference.records.size(), 2u);
    EXPECT_EQ(reference.elevation, 1200);
    EXPECT_TRUE(reference.elevationFound);
    EXPECT_TRUE(reference.loaded);
    EXPECT_EQ(reference.units, WxUnitsEnglish);
    EXPECT_TRUE(reference.records[0].time == OleDateTime(2024, 7, 1, 9, 0, 0));
    EXPECT_EQ(reference.records[1].precipitation, 0.05);
    for (const std::string* text : {&conversion, &import, &engine, &download}) {
        const WxStream other = ReadText(*text);
        EXPECT_TRUE(SameRecords(reference, other)) << *text;
        EXPECT_EQ(other.elevation, 1200);
    }
}

// A carriage return left on a line would cling to the last value of a record or to the units word.
// The units are Metric because a stream without a readable units line comes out as English, so a
// failed match would show.
TEST_F(WxStreamFile, CrlfReadsLikeLf) {
    const std::string lf = "RAWS_ELEVATION: 50\nRAWS_UNITS: Metric\nRAWS: 2\n"
                           "2024 7 1 0900 25 40 0.00 5 180 10\n2024 7 1 1000 27 35 1.50 7 200 20\n";
    std::string crlf;
    for (char c : lf)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const WxStream a = ReadText(lf);
    const WxStream b = ReadText(crlf);
    EXPECT_TRUE(SameRecords(a, b));
    EXPECT_EQ(b.units, WxUnitsMetric);
    EXPECT_EQ(b.elevation, 50);
    EXPECT_EQ(b.records.size(), 2u);
}

TEST_F(WxStreamFile, RecordCountLineIsNotTrusted) {
    std::string text = "RAWS_UNITS: English\nRAWS: 24\n";
    // The times come out as 0, 100 and so on to 1900, read as hour and minute: 300 is 03:00. Steps
    // of one hour leave the count as the only thing to report.
    for (int h = 0; h < 20; ++h)
        text += "2024 7 1 " + std::to_string(h * 100) + " 65 40 0.0 5 180 10\n";
    WxStream stream;
    EXPECT_EQ(stream.Read(Write("c.wxs", text)), 20);
    // The records are those that read; that the count differs is said.
    EXPECT_EQ(stream.announcedCount, 24);
    std::string message;
    EXPECT_EQ(stream.Validate(message), 0);
    EXPECT_EQ(message, "The RAWS: line announces 24 records; 20 could be read.");
}

// A line that begins like a record but does not read as one is named with its line: a letter in
// a value, a record cut short. Header, comment and blank lines are no records and pass.
TEST_F(WxStreamFile, LinesThatDoNotReadAreNamed) {
    const std::string good = "2024 7 1 0900 65 40 0.00 5 180 10\n";
    struct Case {
        std::string text;
        std::string message; // "" when the stream reads whole
    };
    // Its continuation, the line's 160th character on, begins with a digit.
    const std::string longTail = std::string(125, 'x') + "7 8 9";
    const Case cases[] = {
        {"RAWS_UNITS: English\nRAWS: 2\nYear Mth Day\n\n" + good + "2024 7 1 1000 65 40 0.0x0 5 180 10\n",
         "Line 6 cannot be read as a record: 2024 7 1 1000 65 40 0.0x0 5 180 10\n"
         "The RAWS: line announces 2 records; 1 could be read."},
        {good + "2024 7 1 1000 6S 40 0.00 5 180 10\n",
         "Line 2 cannot be read as a record: 2024 7 1 1000 6S 40 0.00 5 180 10"},
        {"RAWS: 3\r\n" + good + "2024 7 1 1000 65 40 0.00 5 180 10\r\n2024 7 1 11",
         "Line 4 cannot be read as a record: 2024 7 1 11\nThe RAWS: line announces 3 records; 2 could be "
         "read."},
        {"RAWS: 1\n" + good, ""},
        {"# comment\nRAWS_WINDS: Ave\n" + good, ""},
        // The tail of a line longer than a piece is read as a line of its own, never named.
        {"2024 7 1 0800 65 40 0.00 5 180 10 " + longTail + "\n" + good, ""},
        {"- 5\n-5 degrees\n" + good, "Line 2 cannot be read as a record: -5 degrees"},
        // Whatever the column: a value with anything after its number, a value too many.
        {good + "2024 7 1 1000 65 40 0.00 5 180 0x\n",
         "Line 2 cannot be read as a record: 2024 7 1 1000 65 40 0.00 5 180 0x"},
        {good + "2024 7 1 1000 65 40 0.00 5 180 7.6\n",
         "Line 2 cannot be read as a record: 2024 7 1 1000 65 40 0.00 5 180 7.6"},
        {good + "2024 7 1 1000 65 40 0.00 5 180 10 20\n",
         "Line 2 cannot be read as a record: 2024 7 1 1000 65 40 0.00 5 180 10 20"},
        {good + "2024 7 1 1000 65 40 nan 5 180 10\n",
         "Line 2 cannot be read as a record: 2024 7 1 1000 65 40 nan 5 180 10"},
        {good + "2024 7 1 1000 65 40 1e-3 5 180 10 gusts\n", ""}, // a note after the values
        // A units or count line that does not give its value.
        {"RAWS_UNITS:Metric\n" + good,
         "Line 1 does not give the units as English or Metric: RAWS_UNITS:Metric"},
        {"RAWS_UNITS: Metirc\nRAWS_UNITS: Metric\n" + good,
         "Line 1 does not give the units as English or Metric: RAWS_UNITS: Metirc"},
        {"RAWS_UNITS:\nRAWS_UNITS: English\n" + good, ""},
        {"RAWS: 1x\n" + good, "Line 1 does not give the number of records: RAWS: 1x"},
        {"RAWS: 1 records\n" + good, "Line 1 does not give the number of records: RAWS: 1 records"},
        // An elevation line that does not give a whole number, a header line with more after its value.
        {"RAWS_ELEVATION: 12x\n" + good,
         "Line 1 does not give the elevation as a whole number: RAWS_ELEVATION: 12x"},
        {"RAWS_ELEVATION: 12\nRAWS_ELEVATION: 13x\n" + good, ""}, // only the first is read
        {"RAWS_ELEVATION:\n" + good, "Line 1 does not give the elevation as a whole number: RAWS_ELEVATION:"},
        {"RAWS_ELEVATION: x\nRAWS_ELEVATION: 50\n" + good, ""},
        {"RAWS_ELEVATION: 1200 ft\n" + good, "Line 1 has more after its value: RAWS_ELEVATION: 1200 ft"},
        {"RAWS_ELEVATION: 1200" + std::string(150, ' ') + "ft\n" + good,
         "Line 1 has more after its value: RAWS_ELEVATION: 1200" + std::string(60, ' ') + "..."},
        {"RAWS_UNITS: Metric mm\nRAWS_ELEVATION: 12.5\n" + good,
         "Line 1 has more after its value: RAWS_UNITS: Metric mm\n"
         "Line 2 does not give the elevation as a whole number: RAWS_ELEVATION: 12.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const WxStream s = ReadText(c.text);
        EXPECT_EQ(s.HasReadProblems(), !c.message.empty());
        std::string message;
        const int result = s.Validate(message);
        if (c.message.empty()) {
            EXPECT_EQ(result, -1) << message;
        } else {
            // These texts hold no time or range fault, so the 0 can only come from lines that did
            // not read.
            EXPECT_EQ(result, 0);
            EXPECT_EQ(message, c.message);
        }
    }

    // Many such lines: ten are named, the rest counted.
    std::string many = good;
    for (int i = 0; i < 13; ++i)
        many += "2024 7 1 x\n";
    std::string message;
    ReadText(many).Validate(message);
    EXPECT_NE(message.find("Line 11 cannot be read"), std::string::npos);
    EXPECT_EQ(message.find("Line 12 cannot be read"), std::string::npos);
    EXPECT_NE(message.find("3 more lines cannot be read as records."), std::string::npos) << message;
}

// A FIFO (or any file that is not a regular one) is named as such, not called empty.
TEST_F(WxStreamFile, AFileThatIsNotRegularIsNamed) {
    // No process opens the other end of this FIFO, so a plain blocking open for reading would wait
    // without end. Read has to return -1 without such a wait.
    const std::string fifo = folder.File("pipe.wxs");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    WxStream stream;
    EXPECT_EQ(stream.Read(fifo), -1);
    platform::OleDateTime first, last;
    std::string message;
    // GetPeriod passes on why the earlier Read failed, so the stream has to keep that reason
    // together with the path.
    EXPECT_FALSE(stream.GetPeriod(first, last, message));
    EXPECT_EQ(message, fifo + " is not a regular file.");

    WxStream missing;
    missing.Read(folder.File("none.wxs"));
    EXPECT_FALSE(missing.GetPeriod(first, last, message));
    EXPECT_EQ(message, folder.File("none.wxs") + ": No such file or directory");
}

TEST_F(WxStreamFile, UnitsAndElevationLines) {
    // An elevation of 0 can be a true value, so found tells it from a stream without a usable
    // elevation line.
    struct Case {
        const char* header;
        int units;
        int elevation;
        bool found;
    };
    // Keywords and the units word match in either case, and the elevation keyword does without its
    // colon. RAWS_ELEVATION:321, with no space, is passed over, so the next line gives 50 and the
    // third is not used. Letters after the word do not stop a match, as Metricish counts as
    // Metric; an unknown word such as SI leaves English.
    const Case cases[] = {
        {"raws_elevation 321\nRaws_Units: METRIC\n", WxUnitsMetric, 321, true},
        {"RAWS_UNITS: Metricish\n", WxUnitsMetric, 0, false},
        {"RAWS_UNITS: SI\n", WxUnitsEnglish, 0, false},
        {"RAWS_UNITS: English\nRAWS_UNITS: Metric\n", WxUnitsEnglish, 0, false},
        {"RAWS_UNITS:\nRAWS_UNITS: Metric\n", WxUnitsMetric, 0, false}, // the first with a value decides
        {"RAWS_ELEVATION:321\nRAWS_ELEVATION: 50\nRAWS_ELEVATION: 60\n", WxUnitsEnglish, 50, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        const WxStream s = ReadText(std::string(c.header) + "2024 7 1 0900 25 40 0.00 5 180 10\n");
        EXPECT_EQ(s.units, c.units);
        EXPECT_EQ(s.elevation, c.elevation);
        EXPECT_EQ(s.elevationFound, c.found);
        EXPECT_EQ(s.records.size(), 1u);
    }
}

// A Read that fails returns -1 and leaves loaded false, for a folder as for a missing file. A date
// that cannot exist does not fail the Read: its record is kept with an invalid time.
TEST_F(WxStreamFile, MissingFileAndImpossibleDates) {
    WxStream missing;
    EXPECT_EQ(missing.Read((folder / "none.wxs").string()), -1);
    EXPECT_FALSE(missing.loaded);
    EXPECT_EQ(missing.Read(folder.string()), -1);
    EXPECT_FALSE(missing.loaded);

    // The first two lines are whole records with a time that cannot be, 30 February and minute 60.
    // The third stops after six values and the last holds no number, so two records remain.
    const WxStream s = ReadText("2023 2 30 1300 65 40 0.0 5 180 10\n2023 2 28 1360 65 40 0.0 5 180 10\n"
                                "2023 2 28 13 65 40\nnot a record\n");
    ASSERT_EQ(s.records.size(), 2u);
    EXPECT_EQ(s.records[0].time.GetStatus(), OleDateTime::Invalid);
    EXPECT_EQ(s.records[0].time.GetYear(), -1);
    EXPECT_EQ(s.records[1].time.GetStatus(), OleDateTime::Invalid);

    WxRecord r;
    // FromLine returns how many values it read: six from the short line, ten from a full one,
    // where the word after the tenth is not counted. A time of 930 splits into hour 9 and minute
    // 30.
    EXPECT_EQ(r.FromLine("2023 2 28 13 65 40"), 6);
    EXPECT_EQ(r.FromLine("2023 2 28 930 65 40 0.25 5 180 10 extra"), 10);
    EXPECT_TRUE(r.time == OleDateTime(2023, 2, 28, 9, 30, 0));
}

// The decimals that write a stream's rain back as it was read, for the files handed on and the
// editor: the stream's own, at least hundredths.
TEST_F(WxStreamFile, PrecipitationDecimalsKeepEveryValueAsRead) {
    struct Case {
        const char* first;
        const char* second;
        int decimals;
    };
    // The result is the largest number of decimals that a record needs, closing zeros not counted,
    // and at least 2: 1.00 needs none, 0.046 needs 3, and 1.25e-3 is 0.00125 and needs 5. The
    // value in the last case would need 14 and is held at 12.
    const Case cases[] = {
        {"0", "0.5", 2},         {"0.13", "1.00", 2},           {"0.046", "0.002", 3},
        {"0.0045", "0.1", 4},    {"500.123", "0.00", 3},        {"0.0000001", "0", 7},
        {"1.25e-3", "0.000", 5}, {"0.00000000000001", "0", 12}, // at most twelve
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " " + c.second);
        const WxStream s = ReadText(std::string("2024 7 1 0900 65 40 ") + c.first + " 5 180 10\n" +
                                    "2024 7 1 1000 65 40 " + c.second + " 5 180 10\n");
        ASSERT_EQ(s.records.size(), 2u);
        EXPECT_EQ(PrecipitationDecimals(s.records), c.decimals);
    }
}

// Times have to rise strictly, so two equal ones are non-sequential. The result is the index of
// the later record of the pair, while the message counts from 1.
TEST(WxStreamValidate, TimeChecks) {
    std::string message;
    const OleDateTime t10(2024, 7, 1, 10, 0, 0);
    WxStream same = MakeStream(0, {t10, t10});
    EXPECT_EQ(same.Validate(message), 1);
    EXPECT_EQ(message, "Error, records 1 and 2 are non-sequential\n 2024 7 1 : 1000 - 2024 7 1 : 1000");
    WxStream back = MakeStream(0, {OleDateTime(2024, 7, 1, 13, 0, 0), OleDateTime(2024, 7, 1, 12, 0, 0)});
    EXPECT_EQ(back.Validate(message), 1);
    EXPECT_EQ(message, "Error, records 1 and 2 are non-sequential\n 2024 7 1 : 1300 - 2024 7 1 : 1200");

    // The gap is measured in whole hours: 10:00 to 13:59 is 3 hours and 59 minutes and passes,
    // 10:00 to 14:00 is 4 and is reported.
    WxStream ok = MakeStream(0, {t10, OleDateTime(2024, 7, 1, 13, 59, 0)});
    EXPECT_EQ(ok.Validate(message), -1);
    WxStream gap = MakeStream(0, {OleDateTime(2024, 7, 1, 9, 0, 0), t10, OleDateTime(2024, 7, 1, 14, 0, 0)});
    EXPECT_EQ(gap.Validate(message), 2);
    EXPECT_EQ(message, "Error, records 2 and 3 exceed 3 hours span\n 2024 7 1 : 1000 - 2024 7 1 : 1400 ");

    // An invalid time passes the order check and is measured by its stored value in the gap check.
    OleDateTime nextDay(t10.GetOleDate() + 1.0);
    // SetStatus changes the status alone, so the stored value still lies 24 hours after t10.
    nextDay.SetStatus(OleDateTime::Invalid);
    WxStream invalid = MakeStream(0, {t10, nextDay});
    EXPECT_EQ(invalid.CheckSequence(message), -1);
    EXPECT_EQ(invalid.CheckGaps(message), 1);
    EXPECT_EQ(message, "Error, records 1 and 2 exceed 3 hours span\n 2024 7 1 : 1000 - -1 -1 -1 : -1-1 ");

    // Read from lines, a date that is no calendar date is named as written, wherever it stands.
    const struct {
        const char* name;
        std::vector<std::string> lines;
        int result;
        const char* message;
    } impossible[] = {
        {"month 13",
         {"2024 4 20 0000 48 65 0 4 190 20", "2024 13 20 0100 47 70 0 6 200 20",
          "2024 4 20 0200 45 72 0 5 210 20"},
         1,
         "Error, record 2 has an impossible date or time\n 2024 13 20 : 0100"},
        {"31 April first",
         {"2024 4 31 2300 48 65 0 4 190 20", "2024 5 1 0000 47 70 0 6 200 20"},
         0,
         "Error, record 1 has an impossible date or time\n 2024 4 31 : 2300"},
    };
    // The message has to show month 13 or day 31 as written in the line. The invalid time cannot
    // supply them, as its parts read back as -1.
    for (const auto& c : impossible) {
        WxStream stream;
        stream.ReadLines(c.lines);
        EXPECT_EQ(stream.Validate(message), c.result) << c.name;
        EXPECT_EQ(message, c.message) << c.name;
    }
}

// Each case changes one field of record 2 and expects index 1 back, or -1 where the value is still
// allowed. Messages are compared whole, so a change of wording in the check has to be made here as
// well.
TEST(WxStreamValidate, Ranges) {
    struct Case {
        int units;
        void (*change)(WxRecord&);
        int result;
        const char* message;
    };
    const Case cases[] = {
        {1, [](WxRecord& r) { r.temperature = 61; }, 1,
         "Error, record 2, temperature 61 is invalid. Valid range is -60 - 60"},
        {0, [](WxRecord& r) { r.temperature = 141; }, 1,
         "Error, record 2, temperature 141 is invalid. Valid range is -76 - 140"},
        {0, [](WxRecord& r) { r.temperature = 140; }, -1, ""},
        {0, [](WxRecord& r) { r.relativeHumidity = 0; }, 1,
         "Error, record 2, RH 0 is invalid, valid range is 1 - 100"},
        {0, [](WxRecord& r) { r.precipitation = 20.0; }, -1, ""},
        {0, [](WxRecord& r) { r.precipitation = 20.001; }, 1,
         "Error, record 2, Precipiation 20.001 is invalid, valid range is 0 - 20"},
        {1, [](WxRecord& r) { r.precipitation = 508.5; }, 1,
         "Error, record 2, Precipiation 508.500 is invalid, valid range is 0 - 508"},
        {0, [](WxRecord& r) { r.windSpeed = 100; }, 1,
         "Error, record 2, Wind Speed 100 is invalid, valid range is 0 - 99"},
        {1, [](WxRecord& r) { r.windSpeed = 159; }, -1, ""},
        {0, [](WxRecord& r) { r.windDirection = 361; }, 1,
         "Error, record 2, Wind Direction 361 is invalid, valid range is 0 - 360"},
        {0, [](WxRecord& r) { r.cloudCover = -1; }, 1,
         "Error, record 2, Cloud Cover -1 is invalid, valid range is 0 - 100"},
    };
    for (const Case& c : cases) {
        WxStream s =
            MakeStream(c.units, {OleDateTime(2024, 7, 1, 10, 0, 0), OleDateTime(2024, 7, 1, 11, 0, 0)});
        // MakeStream gives 60, the top of the metric temperature range. Record 1 keeps it and
        // passes; record 2 is moved to 20 before the case makes its change.
        s.records[1].temperature = 20;
        c.change(s.records[1]);
        std::string message;
        EXPECT_EQ(s.Validate(message), c.result) << c.message;
        if (c.result >= 0) {
            EXPECT_EQ(message, c.message);
        }
    }
    // Every record is tried against one range before the next range is looked at.
    WxStream order = MakeStream(0, {OleDateTime(2024, 7, 1, 10, 0, 0), OleDateTime(2024, 7, 1, 11, 0, 0)});
    order.records[0].cloudCover = 101;
    order.records[1].relativeHumidity = 0;
    std::string message;
    // The humidity of 0 in record 2 is found before the cloud cover of 101 in record 1; a check
    // that went record by record would return 0.
    EXPECT_EQ(order.Validate(message), 1);
}

TEST(WxStreamValidate, GetPeriod) {
    OleDateTime first, last;
    // A text left from before shows whether the call overwrites it: the failure sets its own
    // message and the success below empties it.
    std::string message = "old";
    EXPECT_FALSE(WxStream().GetPeriod(first, last, message));
    EXPECT_EQ(message, "No Records in WXS");
    EXPECT_EQ(first.GetStatus(), OleDateTime::Invalid);
    EXPECT_EQ(last.GetStatus(), OleDateTime::Invalid);

    const OleDateTime a(2024, 7, 1, 10, 0, 0), b(2024, 7, 1, 12, 0, 0);
    EXPECT_TRUE(MakeStream(0, {a, OleDateTime(2024, 7, 1, 11, 0, 0), b}).GetPeriod(first, last, message));
    EXPECT_EQ(message, "");
    EXPECT_TRUE(first == a);
    EXPECT_TRUE(last == b);
}
