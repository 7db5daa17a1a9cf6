#pragma once
// Line grammars of the small input files (.fms, .fmd, .wtr, .wnd, .adj), shared by the text-file
// editor's validators and the run-side checkers so that every reader sees a line the same way.

#include "engines/inputs/DailyLines.h"

#include <algorithm>
#include <string>
#include <string_view>

// A units word of a .fmd, .wtr or .wnd file, compared whole after lower-casing.
enum class UnitsWord { None, English, Metric };
UnitsWord ParseUnitsWord(std::string_view word);
// The first white-space delimited word of a line (empty when there is none).
std::string FirstWord(std::string_view line);

// The units word of a .wtr or .wnd file is the file's first word; what follows it on its line is
// read as any other line, so a day written there is a day of the file. Given each line in turn,
// Take cuts the word off the line that holds it.
struct DailyUnitsWord {
    UnitsWord units = UnitsWord::None;
    bool Metric() const { return units == UnitsWord::Metric; }
    // True when this line held the units word.
    bool Take(std::string& line);

private:
    bool firstWordSeen = false;
};

// A fuel moisture line: model, 1 h, 10 h, 100 h, live herbaceous, live woody and an optional
// 1000 h moisture, each word a whole number as the engines read it ("1O" and "10x" are none). One
// number more is counted so that a line that is too long shows in count.
struct FmsLine {
    int count = 0;        // whole numbers read from the start, 0..8
    std::string notWhole; // the first word that is not a whole number; empty when none
    long model = 0;
    long oneHour = 0;
    long tenHour = 0;
    long hundredHour = 0;
    long liveHerb = 0;
    long liveWoody = 0;
    long thousandHour = 0; // the 100 h value when the line has six numbers

    bool HasModel() const { return (count == 6 || count == 7) && notWhole.empty(); }
};
FmsLine ScanFmsLine(const std::string& line);

// One custom fuel model. Loads t/ac, ratios 1/ft, depth ft, heat BTU/lb once converted to English.
struct FmdModel {
    long number = 0;
    double load1Hour = 0, load10Hour = 0, load100Hour = 0, loadLiveHerb = 0, loadLiveWoody = 0;
    double sav1Hour = 0, savLiveHerb = 0, savLiveWoody = 0;
    double depth = 0, extinctionMoisture = 0, heatDead = 0, heatLive = 0;

    double DeadLoad() const { return load1Hour + load10Hour + load100Hour; }
};

// Thirteen numbers per line in the old layout; code, keyword and an optional name around the
// numbers in the new one.
enum class FmdLayout { Old13, New16 };

// The lines are read as the engines read them (one value a word: "8000x" is no number and stops
// the count before it).
// The first data line: number, code, five loads and a keyword. Returns the items read (at most 8);
// with all eight the layout is the new one when the keyword holds a 'd' or an 's'.
int ScanFmdFirstLine(const std::string& line, FmdLayout& layout);
// Return the number of items read: at most 14 (old: 14 when a word follows the 13th) or 16 (new;
// words after the name are not read).
int ScanFmdOldLine(const std::string& line, FmdModel& model);
int ScanFmdNewLine(const std::string& line, FmdModel& model);
// Metric files give loads in t/ha, ratios in 1/cm, depth in cm and heat in kJ/kg.
void ConvertFmdFromMetric(FmdModel& model, FmdLayout layout);
// Checks a new-layout model once in English units, its ratios first cut to whole numbers;
// returns what is wrong ("Depth = 0.0", ...) or nullptr.
const char* CheckFmdNewModel(FmdModel& model);

// A daily weather (.wtr) or wind (.wnd) line, read whole by the engines' own reader: its whole
// numbers, and the first word that is none with its place. A line that holds no number at all
// (blank, a heading) is no data line.
struct DailyFileLine : quenlor::DailyLineRead {
    bool data = false;
    // The items a line-by-line check sees: none on a line without data; a data line reads as at
    // least one, so that a damaged first number is named rather than taken for text.
    int ScanCount() const { return data ? std::max(1, static_cast<int>(values.size())) : 0; }
};
DailyFileLine ScanDailyLine(const std::string& line);
// "Line N: Field K, "WORD", is not a whole number."
std::string NotWholeNumberText(long lineNumber, const quenlor::DailyLineRead& line);
