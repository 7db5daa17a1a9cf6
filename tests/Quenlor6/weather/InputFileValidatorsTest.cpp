/*
 * Feeds editor text to the validators for five kinds of input file and compares the verdict and
 * the exact message. Text first goes through SplitEditorText, and the resulting lines go to a
 * validator that returns a ValidationResult with a flag and one message. Most kinds use a table
 * run by RunCases, while the fuel model table has its own loop because its texts are assembled at
 * run time. The last tests cover the wrappers that show the message, the splitting itself, and the
 * way a final line is read whatever ends it.
 */
#include "Quenlor6/weather/InputFileValidators.h"

#include "platform/core/Ui.h"

#include <gtest/gtest.h>

namespace {

// One row of a table: the editor text, the expected verdict and the expected message. The text is
// a plain pointer, so rows must use string literals or something that outlives the table.
struct ValidatorCase {
    const char* text;
    bool valid;
    const char* message; // nullptr: the kind's valid text
};

using Validator = ValidationResult (*)(const std::vector<std::string>&);

// Runs each text through the same split the editor uses, so that line numbers in messages are
// tested together with the validator. The full message is compared, which means that any change of
// wording in a validator has to be made in the tables too.
void RunCases(Validator validate, const char* validText, const std::vector<ValidatorCase>& cases) {
    for (const ValidatorCase& c : cases) {
        // All rows share the same assertions, so the trace is what tells which text failed.
        SCOPED_TRACE(c.text);
        const ValidationResult r = validate(SplitEditorText(c.text));
        EXPECT_EQ(r.valid, c.valid);
        EXPECT_EQ(r.message, c.message ? c.message : validText);
    }
}

} // namespace

TEST(EditorValidators, Wtr) {
    const char* ok = "File appears to be a valid Weather File.";
    // Times run from 0 to 2400 inclusive here, unlike in wind files. Rain times and amount must
    // agree: 1300 to 1400 with an amount of 0 fails, while equal times such as 1300 and 1300
    // describe no period and pass. An eleventh word that is no number is named, whereas an
    // eleventh number gives the field count message. 2147483648 is one more than a 32-bit int
    // holds and is therefore refused as a whole number.
    RunCases(
        ValidateWtrLines, ok,
        {
            {"", true, nullptr},
            {"8 1 0 600 1500 50 85 60 15 2000\n", true, nullptr},
            {"METRIC\r\n8 1 0 600 1500 50 85 60 15 2000\r\n", true, nullptr},
            {"metric \n8 1 0 600 1500 50 85 60 15 2000", true, nullptr},
            {"metric 8 1 0 600 1500 50 85 60 15 2000 x", false,
             "Line 1: Field 11, \"x\", is not a whole number."},
            {"8 1 0 600 1500 50 85 60 15 2000\nend of data", true, nullptr},
            {"end\n8 1 0 600 1500 50 85 60 15 2000", false,
             "Line 1: Invalid number of fields, must be 10 or 12."},
            {"8 1 0 600 1500 50 85 60 15 2000 1", false,
             "Line 1: Invalid number of fields, must be 10 or 12."},
            {"8 1 0 600 1500 50 85 60 15 2000 1 2 3", false,
             "Line 1: Invalid number of fields, must be 10 or 12."},
            {"13 1 0 600 1500 50 85 60 15 2000", false,
             "Line 1: Invalid month (Field 1), must be from 1 to 12."},
            {"8 32 0 600 1500 50 85 60 15 2000", false,
             "Line 1: Invalid day (Field 2), must be from 1 to 31."},
            {"8 1 -1 600 1500 50 85 60 15 2000", false,
             "Line 1: Invalid Precip Amount (Field 3), must be greater than or equal to zero."},
            {"8 1 0 2401 1500 50 85 60 15 2000", false,
             "Line 1: Invalid Min Temperature Time (Field 4), must be from 0 to 2400."},
            {"8 1 0 2400 -1 50 85 60 15 2000", false,
             "Line 1: Invalid Max Temperature Time (Field 5), must be from 0 to 2400."},
            {"8 1 0 600 1500 90 85 60 15 2000", false,
             "Line 1: Min Temperature greater than Max Temperature (Fields 6 and 7)."},
            {"8 1 0 600 1500 50 85 101 15 2000", false,
             "Line 1: Invalid Max Humidity (Field 8), must be from 2 to 100."},
            {"8 1 0 600 1500 50 85 60 1 2000", false,
             "Line 1: Invalid Min Humidity (Field 9), must be from 2 to 100."},
            {"8 1 0 600 1500 50 85 15 60 2000", false,
             "Line 1: Min Humidity greater than Max Humidity (Fields 8 and 9)."},
            {"\n8 1 0 600 1500 50 85 60 15 -5", false,
             "Line 2: Invalid Elevation (Field 10), must be greater than or equal to zero."},
            {"8 1 0 600 1500 50 85 60 15 2000 1300 1300", true, nullptr},
            {"8 1 0 600 1500 50 85 60 15 2000 2401 0", false,
             "Line 1: Precip. Start Time (Field 11), must be from 0 to 2400."},
            {"8 1 5 600 1500 50 85 60 15 2000 0 2401", false,
             "Line 1: Precip. End Time (Field 12), must be from 0 to 2400."},
            {"8 1 5 600 1500 50 85 60 15 2000 1400 1300", false,
             "Line 1: Precip. End Time earlier than Precip Start Time (Fields 11 and  12)."},
            {"8 1 0 600 1500 50 85 60 15 2000 1300 1400", false,
             "Line 1: Precip. End Time and Precip Start Time (Fields 11 and  12) filled in but Precip Amount "
             "(Field 3) equals zero."},
            // Every word read whole, as the runners read it, the last line too: a number's prefix is
            // never taken for it.
            {"8 1 0 600 1500x 50 85 60 15 2000", false, "Line 1: Field 5, \"1500x\", is not a whole number."},
            {"8 1 0 600 1500 50 85 60 15 2000\n8 2 25 600 1500 50 85 60 15 2000 1300 15.5", false,
             "Line 2: Field 12, \"15.5\", is not a whole number."},
            {"8 1 0 600 1500 50 85 60 15 2000 # dry", false,
             "Line 1: Field 11, \"#\", is not a whole number."},
            {"8 1 0 600 1500 50 2147483648 60 15 2000", false,
             "Line 1: Field 7, \"2147483648\", is not a whole number."},
        });
}

TEST(EditorValidators, Wnd) {
    const char* ok = "File appears to be a valid Winds File.";
    // The upper ends 360 for direction and 100 for cloud cover are allowed, as the second row
    // shows. The time stops at 2359, so 2400 is not a valid wind time although the weather check
    // accepts it.
    RunCases(
        ValidateWndLines, ok,
        {
            {"", true, nullptr},
            {"8 1 1300 10 360 100\n", true, nullptr},
            {"8 1 1300 150 225 0", false,
             "Line 1: Invalid Wind Speed (Field 4), must be less than or equal to 100 MPH."},
            {"english\n8 1 1300 150 225 0", false,
             "Line 2: Invalid Wind Speed (Field 4), must be less than or equal to 100 MPH."},
            {"Metric\n8 1 1300 150 225 0", true, nullptr},
            {"metric\n8 1 1300 301 225 0", false,
             "Line 2: Invalid Wind Speed (Field 4), must be less than or equal to 300 km/h."},
            {"8 1 1300 10 225", false, "Line 1: Invalid number of fields, must be 6."},
            {"8 1 1300 10 225 0 7", false, "Line 1: Invalid number of fields, must be 6."},
            {"0 1 1300 10 225 0", false, "Line 1: Invalid month (Field 1), must be from 1 to 12."},
            {"8 0 1300 10 225 0", false, "Line 1: Invalid day (Field 2), must be from 1 to 31."},
            {"8 1 2360 10 225 0", false, "Line 1: Invalid Time (Field 3), must be from 0 to 2359."},
            {"8 1 1300 -1 225 0", false,
             "Line 1: Invalid Wind Speed (Field 4), must be greater than or equal to zero."},
            {"8 1 1300 10 361 0", false, "Line 1: Invalid Wind Direction (Field 5), must be from 0 to 360."},
            {"8 1 1300 10 225 101", false, "Line 1: Invalid Cloud Cover (Field 6), must be from 0 to 100."},
            // Whole numbers, as the runners and the writer of the run's file read a wind line.
            {"8 1 1300 10 180 10\n8 1 1300 5.5 180 10", false,
             "Line 2: Field 4, \"5.5\", is not a whole number."},
            {"8 1 1300 10 180.5 10", false, "Line 1: Field 5, \"180.5\", is not a whole number."},
            {"8 1 13OO 10 180 10", false, "Line 1: Field 3, \"13OO\", is not a whole number."},
        });
}

// Model numbers go from 0 up to 256, and the seventh value, the 1000 hour moisture, is optional.
// No units word is known here, so "metric" is just a line with too few entries. A repeated model
// is found across blank lines, and the message names the line of the second one, counting the
// blank line between them.
TEST(EditorValidators, Fms) {
    const char* ok = "File appears to be a valid FMS file.";
    // A line whose first word starts with a letter, such as "l 6 7", gets the count message, while
    // "1x" is named as entry 1. The byte-order mark is a separate literal because a hex escape
    // takes in every hex digit that follows: written together, the 0 of the first entry would
    // become part of the last escape.
    RunCases(
        ValidateFmsLines, ok,
        {
            {"", true, nullptr},
            {"0 6 7 8 60 90\n1 6 7 8 60 90 12\n", true, nullptr},
            {"1 6 7 8 60", false, "Line 1: Wrong number of entries, must be six or seven per line"},
            {"1 6 7 8 60 90 12 5", false, "Line 1: Wrong number of entries, must be six or seven per line"},
            {"metric\n1 6 7 8 60 90", false,
             "Line 1: Wrong number of entries, must be six or seven per line"},
            {"257 6 7 8 60 90", false, "Line 1: Invalid fuel model number: 257"},
            {"1 6 7 8 60 90\n\n1 6 7 8 60 90", false, "Line 3: Duplicate fuel model number: 1"},
            {"1 1 7 8 60 90", false, "Line 1: Invalid 1 Hour Fuel Moisture: 1"},
            {"1 6 31 8 60 90", false, "Line 1: Invalid 10 Hour Fuel Moisture: 31"},
            // The copied 1000 h value would fail too, but the 100 h test comes first.
            {"1 6 7 35 60 90", false, "Line 1: Invalid 100 Hour Fuel Moisture: 35"},
            {"1 6 7 8 60 90 41", false, "Line 1: Invalid 1000 Hour Fuel Moisture: 41"},
            {"1 6 7 8 29 90", false, "Line 1: Invalid Live Herbaceous Fuel Moisture: 29"},
            {"1 6 7 8 60 201", false, "Line 1: Invalid Live Woody Fuel Moisture: 201"},
            // A letter in a number is named with the word, not counted as a missing entry.
            {"0 6 7 8 60 90\n1 6 7x 8 60 90", false,
             "Line 2: \"7x\" (entry 3) is not a whole number; each line holds six or seven whole numbers"},
            {"1 6 7 8 6O 90", false,
             "Line 1: \"6O\" (entry 5) is not a whole number; each line holds six or seven whole numbers"},
            {"1 6 7.5 8 60 90", false,
             "Line 1: \"7.5\" (entry 3) is not a whole number; each line holds six or seven whole numbers"},
            {"l 6 7 8 60 90\n", false, "Line 1: Wrong number of entries, must be six or seven per line"},
            {"1x 6 7 8 60 90\n", false,
             "Line 1: \"1x\" (entry 1) is not a whole number; each line holds six or seven whole numbers"},
            // The last number is read whole too, as the runners read it: never 1 for "1O", 10 for "10x".
            {"0 6 7 8 60 90 1O", false,
             "Line 1: \"1O\" (entry 7) is not a whole number; each line holds six or seven whole numbers"},
            {"0 6 7 8 60 90\n1 6 7 8 60 90 10x", false,
             "Line 2: \"10x\" (entry 7) is not a whole number; each line holds six or seven whole numbers"},
            {"\xEF\xBB\xBF"
             "0 6 7 8 60 90\n",
             false,
             "Line 1: The file begins with a UTF-8 byte-order mark; save it as plain text without one."},
        });
}

// Each line is a model number and a factor. A factor of 0 is allowed and a negative one is not; it
// is printed with six decimals, so -0.5 appears as -0.500000. Model 0 is refused here although the
// moisture file accepts it. A value such as "1.5x" adds the field to the count message, but an
// extra third word gives the count message alone.
TEST(EditorValidators, Adj) {
    const char* ok = "File appears to be a valid ROS_ADJUST file.";
    RunCases(ValidateAdjLines, ok,
             {
                 {"", true, nullptr},
                 {"7 1.5\n8 0\n", true, nullptr},
                 {"7 1.5 2", false, "Line 1: Wrong number of entries, must be 2 per line"},
                 {"7", false, "Line 1: Wrong number of entries, must be 2 per line"},
                 {"300 1", false, "Line 1: Invalid fuel model number: 300"},
                 {"7 1\n7 2", false, "Line 2: Duplicate fuel model number: 7"},
                 {"7 -0.5", false, "Line 1: Negative ROS_ADJUST value: -0.500000"},
                 // Read whole, as the growth engine reads the file: a note line is passed over as it is
                 // there, and a value with anything after its number is none.
                 {"# models\n7 1.5\n", true, nullptr},
                 {"7 1.5x\n8 1\n", false,
                  "Line 1: Wrong number of entries, must be 2 per line Field 2, \"1.5x\", is not a number."},
                 {"7 1.5 fast\n8 1\n", false, "Line 1: Wrong number of entries, must be 2 per line"},
                 {"0 1.5", false, "Line 1: Invalid fuel model number: 0"},
             });
}

// Two layouts share this validator, with different rules and message styles. The old one has 13
// fields, accepts models 14 to 50 and refuses duplicates. The new one adds a code and a keyword,
// accepts models up to 256 and lets the same model appear twice. Old messages begin with "Line
// N:", new ones with "Model Data Error". When the first model line fits neither, as with "14 C 1 1
// 1 0 0", the old style is used.
TEST(EditorValidators, Fmd) {
    const char* ok = "File appears to be a valid Custom Fuel Model File.";
    // In order: model number, three dead and two live loads, three surface to volume ratios,
    // depth, extinction moisture, dead and live heat content.
    const std::string oldLine = "14 1 1 1 0 0 2000 1800 1500 1 0.3 8000 8000";
    // The code after the number and the keyword after the loads shift the later fields by two, so
    // depth is field 12 here and field 10 in the old layout. The trailing name is optional.
    const std::string newLine = "14 C14 1 1 1 0 0 static 2000 1800 1500 1 0.3 8000 8000 Mine";
    struct FmdCase {
        // An owned string, because many rows are joined from oldLine and newLine; a pointer into
        // such a temporary would dangle once the table is built.
        std::string text;
        bool valid;
        const char* message;
    };
    // The layouts differ at the edges. A ratio of 4000.7 fails in the old one but passes in the
    // new one, where only 4001 is out of range. With both heat contents too low, the new layout
    // reports the live one first. Metric values are converted before the limits apply: a ratio of
    // 132 per cm is about 4023 per foot and so exceeds 4000. A file without any model is invalid,
    // unlike an empty file of the other kinds, and a units word moves the reported line to 2.
    const std::vector<FmdCase> cases = {
        {"", false, "Line 1: Invalid number of fields."},
        {"metric", false, "Line 2: Invalid number of fields."},
        {oldLine + "\n" + "15 1 1 1 0 0 2000 1800 1500 1 0.3 8000 8000\n", true, nullptr},
        // Lines without a word are nothing, as to the engines: between models, after the last one,
        // before the first and around the units word, which may have blanks around it.
        {oldLine + "\n\n15 1 1 1 0 0 2000 1800 1500 1 0.3 8000 8000", true, nullptr},
        {oldLine + "\n15 1 1 1 0 0 2000 1800 1500 1 0.3 8000 8000\n\n", true, nullptr},
        {"ENGLISH \n" + oldLine, true, nullptr},
        {"\n \t\n\tMETRIC\t\n\n14 2 2 2 0 0 65 65 65 30 0.3 9300 14000", true, nullptr},
        {oldLine + "\n\n15 x", false,
         "Line 3: Invalid number of fields, must be 13. Field 2, \"x\", is not a number."},
        {"english \n\n", false, "Line 2: Invalid number of fields."},
        {"\n  \n", false, "Line 1: Invalid number of fields."},
        {oldLine + " 5", false, "Line 1: Invalid number of fields, must be 13."},
        {"51 1 1 1 0 0 2000 1800 1500 1 0.3 8000 8000", false,
         "Line 1: Invalid fuel model number \"51\", must be from 14 to 50."},
        {oldLine + "\n" + oldLine, false, "Line 2: Duplicate fuel model number: 14"},
        {"14 -1 1 1 0 0 2000 1800 1500 1 0.3 8000 8000", false,
         "Line 1: 1 Hour Fuel Load (Field 2) can not be less than zero."},
        {"14 0 0 0 0 0 2000 1800 1500 1 0.3 8000 8000", false,
         "Line 1: 1 Hour, 10 Hour, and 100 Hour Fuel Loads must sum to greater than zero."},
        {"14 1 1 1 0 0 2000 0 1500 1 0.3 8000 8000", false,
         "Line 1: Live Herbaceous Surface to Volume Ratio (Field 8) must be greater than zero and less than "
         "or "
         "equal to 4000."},
        {"14 1 1 1 0 0 4000.7 1800 1500 1 0.3 8000 8000", false,
         "Line 1: 1 Hour Surface to Volume Ratio (Field 7) must be greater than zero and less than or equal "
         "to "
         "4000."},
        {"14 1 1 1 0 0 2000 1800 1500 0 0.3 8000 8000", false,
         "Line 1: Fuel Depth (Field 10) must be greater than zero."},
        {"14 1 1 1 0 0 2000 1800 1500 1 0.3 3999 8000", false,
         "Line 1: Dead fuel heat content (Field 12) must be greater than or equal to 4000."},
        {"14 1 1 1 0 0 2000 1800 1500 1 0.3 8000 5999", false,
         "Line 1: Live fuel heat content (Field 13) must be greater than or equal to 6000."},
        // Metric: 9300 kJ/kg is 4001 BTU/lb; 9290 is below 4000; 65 1/cm is 1981 1/ft.
        {"metric\n14 2 2 2 0 0 65 65 65 30 0.3 9300 14000", true, nullptr},
        {"metric\n14 2 2 2 0 0 65 65 65 30 0.3 9290 14000", false,
         "Line 2: Dead fuel heat content (Field 12) must be greater than or equal to 4000."},
        {"metric\n14 2 2 2 0 0 132 65 65 30 0.3 9300 14000", false,
         "Line 2: 1 Hour Surface to Volume Ratio (Field 7) must be greater than zero and less than or equal "
         "to "
         "4000."},
        // New layout, chosen by a keyword holding a "d" or an "s".
        {newLine + "\n\n" + newLine, true, nullptr},
        {"200 C200 1 1 1 0 0 dynamic 2000 1800 1500 1 0.3 8000 8000", true, nullptr},
        {"257 C 1 1 1 0 0 static 2000 1800 1500 1 0.3 8000 8000", false,
         "\nModel Data Error Line => 1\nFuel Model Number >256 or <14"},
        {"14 C 1 1 1 0 0 static 4000.7 1800 1500 1 0.3 8000 8000", true, nullptr},
        {"14 C 1 1 1 0 0 static 4001 1800 1500 1 0.3 8000 8000", false,
         "\nModel Data Error Line => 1\nSAV Ratios Out of Range"},
        {"14 C 1 1 1 0 0 static 2000 1800 1500 1 0 8000 8000", false,
         "\nModel Data Error Line => 1\nExtinction Moisture = 0"},
        {"14 C 0 0 0 0 0 static 2000 1800 1500 1 0.3 8000 8000", false,
         "\nModel Data Error Line => 1\nFuel Model Has No Dead Fuel"},
        {"14 C 1 1 1 0 0 static 2000 1800 1500 0 0.3 8000 8000", false,
         "\nModel Data Error Line => 1\nDepth = 0.0"},
        {"14 C 1 1 1 0 0 static 2000 1800 1500 1 0.3 3000 5000", false,
         "\nModel Data Error Line => 1\nLive Heat Content Too Low"},
        {"14 C 1 1 1 0 0 static 2000 1800 1500 1 0.3 3000 8000", false,
         "\nModel Data Error Line => 1\nDead Heat Content Too Low"},
        {newLine + "\n   \n", true, nullptr},
        {newLine + "\n \t\n\t\n15 C 1 1 1 0 0 static 2000 1800 1500 1 0.3 8000 8000\n  ", true, nullptr},
        {newLine + "\n\t\n14 C 1 1", false, "\nModel Data Error Line => 3\nToo few fields."},
        {"english\n" + newLine + "\n14 C 1 1", false, "\nModel Data Error Line => 3\nToo few fields."},
        {"14 C 1 1 1 0 0", false, "Line 1: Invalid number of fields."},
        // A value that does not read as a number is named after the field count.
        {"14 1 1 1 0 0 2000 1800 1500 1 0.3 8000 8000\n15 1 1 1 0 0 2000 1800 1500 1 0.3 8000 8000\n"
         "16 1 0.2x5 1 0 0 2000 1800 1500 1 0.3 8000 8000\n",
         false, "Line 3: Invalid number of fields, must be 13. Field 3, \"0.2x5\", is not a number."},
        {newLine + "\n15 C 1 1 1 0 0 static 2000 1800 1500 1,5 0.3 8000 8000", false,
         "\nModel Data Error Line => 2\nToo few fields. Field 12, \"1,5\", is not a number."},
        {"14 C 1 1O 1 0 0 static", false,
         "Line 1: Invalid number of fields. Field 4, \"1O\", is not a number."},
        // Anything after a number makes it none, in the last field too; a leftover is no name.
        {newLine + "\n15 C 1 1 1 0 0 static 2000 1800 1500 1 0.3 8000 8000x", false,
         "\nModel Data Error Line => 2\nToo few fields. Field 15, \"8000x\", is not a number."},
        {newLine + "\n15 C 1 1 1 0 0 static 2000 1800 1500 1 0.3 8000 8000x Mine", false,
         "\nModel Data Error Line => 2\nToo few fields. Field 15, \"8000x\", is not a number."},
        {oldLine + "\n15 1 1 1 0 0 2000 1800 1500 1 0.3 8000 8000x", false,
         "Line 2: Invalid number of fields, must be 13. Field 13, \"8000x\", is not a number."},
        {oldLine + " x", false,
         "Line 1: Invalid number of fields, must be 13. Field 14, \"x\", is not a number."},
        {"\xEF\xBB\xBF" + newLine, false,
         "Line 1: The file begins with a UTF-8 byte-order mark; save it as plain text without one."},
        // A non-burnable model of the new layout carries no fuel and is taken as it is.
        {"95 NB 0 0 0 0 0 static 0 0 0 0 0 0 0\n" + newLine, true, nullptr},
    };
    for (const FmdCase& c : cases) {
        SCOPED_TRACE(c.text);
        const ValidationResult r = ValidateFmdLines(SplitEditorText(c.text));
        EXPECT_EQ(r.valid, c.valid);
        // A null message stands for the valid text, as in RunCases.
        EXPECT_EQ(r.message, c.message ? c.message : ok);
    }
}

// The wrappers return the verdict in either mode; the flag only decides whether the text is shown.
// When it is set, a valid file gets a message as well, so the two calls with true leave exactly
// two texts, in call order.
TEST(EditorValidators, ReportShowsOneMessageOnlyWhenAsked) {
    platform::ScopedRecordingUi ui;
    const auto bad = SplitEditorText("1 6 7 8 60");
    EXPECT_FALSE(ValidateFms(bad, false));
    EXPECT_TRUE(ui->Messages().empty());
    EXPECT_FALSE(ValidateFms(bad, true));
    EXPECT_TRUE(ValidateAdj(SplitEditorText("7 1.5"), true));
    EXPECT_EQ(ui->Messages(),
              (std::vector<std::string>{"Line 1: Wrong number of entries, must be six or seven per line",
                                        "File appears to be a valid ROS_ADJUST file."}));
}

TEST(EditorValidators, SplitKeepsTheEditorsLines) {
    // All three line endings count, and "\r\n" is one ending, not two. An ending after the last
    // line leaves an empty line behind, so the validators have to put up with one.
    EXPECT_EQ(SplitEditorText("a\r\nb\rc\n"), (std::vector<std::string>{"a", "b", "c", ""}));
    // A line has a length limit: of 600 characters without a break, the first line holds 508.
    EXPECT_EQ(SplitEditorText(std::string(600, '7')).front().size(), 508u);
}

// The engines read every line of a moisture, fuel-model or adjustment file, the last one too, whatever
// ends it: so does the check. Blank lines are nothing to either.
TEST(EditorValidators, TheLastLineIsReadAsTheEnginesReadItWhateverEndsIt) {
    const std::string oldLine = "14 1 1 1 0 0 2000 1800 1500 1 0.3 8000 8000";
    struct Case {
        Validator validate;
        std::string lines[2]; // the second is the last line
        const char* message;  // nullptr: valid
    };
    const Case cases[] = {
        {ValidateFmsLines,
         {"0 6 7 8 60 90", "l89 2 3 4 30 60 5"},
         "Line 2: Wrong number of entries, must be six or seven per line"},
        {ValidateFmsLines,
         {"0 6 7 8 60 90", "1O 2 3 4 30 60 5"},
         "Line 2: \"1O\" (entry 1) is not a whole number; each line holds six or seven whole numbers"},
        {ValidateFmsLines, {"0 6 7 8 60 90", "   "}, nullptr},
        {ValidateFmdLines, {oldLine, "x"}, "Line 2: Invalid number of fields, must be 13."},
        {ValidateAdjLines, {"7 1.5", "fast"}, "Line 2: Wrong number of entries, must be 2 per line"},
        {ValidateAdjLines, {"7 1.5", "\t"}, nullptr},
    };
    for (const Case& c : cases) {
        for (const char* end : {"\n", "\r\n", "\r"}) {
            // With a final ending the split adds an empty third line, which must change neither
            // the verdict nor the reported line number.
            for (const bool finalEnd : {false, true}) {
                // Both lines use the same ending, which gives six texts for each row, from "\n"
                // without a final ending to "\r" with one.
                const std::string text = c.lines[0] + end + c.lines[1] + (finalEnd ? end : "");
                // PrintToString shows "\r" and "\n" as escapes; printed raw, the variants could
                // not be told apart in the output.
                SCOPED_TRACE(testing::PrintToString(text));
                const ValidationResult r = c.validate(SplitEditorText(text));
                EXPECT_EQ(r.valid, c.message == nullptr);
                // Valid texts differ between the kinds and are covered by the tables above, so
                // only error messages are compared here.
                if (c.message) {
                    EXPECT_EQ(r.message, c.message);
                }
            }
        }
    }
}
