#pragma once
// Custom fuel-model files (.fmd): an optional units word ("metric" or "english") and one model per
// line, either 16 fields (number code 1h 10h 100h herb woody dynamic|static sav1h savHerb savWoody
// depth extinction heatDead heatLive name) or 13 fields (number, five loads, three SAV ratios,
// depth, extinction, heatDead, heatLive). Metric values are converted to English units.

#include "engines/firescience/FuelModel.h"

#include <string>
#include <vector>

namespace firescience {

struct FmdParseResult {
    bool ok = false;
    std::vector<FuelModel> models;
    std::string error;     // first problem met, with its line number
    bool unopened = false; // the file did not open; error names it and why
};

FmdParseResult ParseFmdText(const std::string& text);

// The line rules every reader of these files shares, the program's check included. A line without
// a word (empty, blanks or tabs only) holds nothing and is passed over wherever it stands.
bool FmdLineIsBlank(const std::string& line);
// The units line is the first line that holds a word, when that word, lower-cased, is "metric" or
// "english"; the models start after it, or at the first line when there is none.
struct FmdUnitsLine {
    bool found = false;
    bool metric = false;
    size_t index = 0; // of the units line, when found
    size_t ModelsFrom() const { return found ? index + 1 : 0; }
};
FmdUnitsLine FindFmdUnitsLine(const std::vector<std::string>& lines);

// Fuel-model and fuel-moisture files are plain text; one that begins with a UTF-8 byte-order mark
// is refused with this text, by the engines and the program's checks alike.
inline constexpr const char* Utf8ByteOrderMark = "\xEF\xBB\xBF";
inline constexpr const char* ByteOrderMarkText =
    "the file begins with a UTF-8 byte-order mark; save it as plain text without one";

// The three ways a model line is read: the first data line, which decides the layout (number,
// code, five loads and a word), and the two layouts.
enum class FmdLineForm { First, Old13, New16 };

// One line's fields as every reader of these files takes them, in the form's order. A number is
// a word that is a number and nothing else, in the C locale ("8000x" and "0.2x5" are none); the
// model number is a whole number (digits after an optional sign); a text field takes any word.
// Reading stops at the first field that does not read.
struct FmdLineFields {
    int count = 0;           // fields read from the start of the line
    double numbers[16] = {}; // number fields by place, the model number first
    std::string texts[16];   // text fields by place
    std::string stopWord;    // the word at field count + 1 that did not read; empty when none
    std::string afterWord;   // the first word after the form's last field; empty when none
};
FmdLineFields ReadFmdLine(const std::string& line, FmdLineForm form);
// What stopped a line's reading, for a message: field 15, "8000x", is not a number.
std::string FmdStopText(const FmdLineFields& fields);

// A metric line's values to English units, in place: five loads (t/ha), three SAV ratios (1/cm),
// the depth (cm) and the dead and live heat contents (kJ/kg). The program's file check keeps its
// own centimetre factor for one layout, so the factor can be given.
inline void FmdValuesFromMetric(double* const (&loads)[5], double* const (&savs)[3], double& depth,
                                double& heatDead, double& heatLive, double cmPerFoot = 30.48) {
    constexpr double TonsPerHectarePerTonPerAcre = 2.2417;
    constexpr double KjPerKgPerBtuPerLb = 2.324375;
    for (double* load : loads)
        *load /= TonsPerHectarePerTonPerAcre;
    // A ratio per centimetre is larger per foot; a depth in centimetres is smaller in feet.
    for (double* sav : savs)
        *sav *= cmPerFoot;
    depth /= cmPerFoot;
    heatDead /= KjPerKgPerBtuPerLb;
    heatLive /= KjPerKgPerBtuPerLb;
}
FmdParseResult ReadFmdFile(const std::string& path);

} // namespace firescience
