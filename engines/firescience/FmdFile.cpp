/*
 * Turns the text of a custom fuel-model file into FuelModel records, or into one error message for
 * the first problem met. ReadFmdFile loads the bytes and hands them to ParseFmdText, which finds
 * the units line, fixes the layout from the first data line, and then takes each non-blank line
 * through ReadFmdLine, unit conversion and CheckModel. CheckModel's limits are in English units,
 * so it has to come after the conversion. When a line fails, ok stays false although models read
 * before it remain in the result.
 */
#include "engines/firescience/FmdFile.h"
#include "base/TextLines.h"
#include "engines/firescience/RegularInput.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

namespace firescience {

namespace {

// Stream extraction merges runs of blanks and tabs, so no word is ever empty and a blank line
// gives an empty vector. Quotes have no meaning: a two-word model name is two words.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream ss(line);
    std::string w;
    while (ss >> w)
        words.push_back(w);
    return words;
}

// A leading '+' is taken as a scan takes it, but not before another sign.
const char* AfterPlus(const char* b, const char* e) {
    // from_chars takes a leading minus but no plus, so the plus is stepped over here. "+12"
    // becomes "12", while "+-5" and a lone "+" stay whole and then fail to convert.
    return b != e && *b == '+' && b + 1 != e && b[1] != '-' && b[1] != '+' ? b + 1 : b;
}

bool ToNumber(const std::string& s, double& v) {
    const char* e = s.data() + s.size();
    const char* b = AfterPlus(s.data(), e);
    double x = 0;
    auto [p, ec] = std::from_chars(b, e, x);
    // from_chars stops at the first character it can't use and also accepts "inf" and "nan", so
    // the end pointer and finiteness are both checked. On failure v keeps its old value.
    if (ec != std::errc() || p != e || !std::isfinite(x))
        return false;
    v = x;
    return true;
}

bool ToWholeNumber(const std::string& s, double& v) {
    const char* e = s.data() + s.size();
    const char* b = AfterPlus(s.data(), e);
    long x = 0;
    auto [p, ec] = std::from_chars(b, e, x);
    // "14.0" is refused because reading stops at the point, and a number too large for long comes
    // back with an error code.
    if (ec != std::errc() || p != e)
        return false;
    v = static_cast<double>(x);
    return true;
}

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Extinction moisture is written in percent; a value below 1 is taken as a fraction already.
double ExtinctionFraction(double v) {
    // 25 gives 0.25 and 0.25 stays as it is, but exactly 1 counts as percent and gives 0.01.
    return v >= 1.0 ? v / 100.0 : v;
}

// The five loads from v[loads] on; the three surface-area-to-volume ratios, depth, extinction
// moisture and the dead and live heat contents from v[rest] on.
void SetModelValues(FuelModel& m, const double* v, size_t loads, size_t rest) {
    m.load1hTonsPerAcre = v[loads];
    m.load10hTonsPerAcre = v[loads + 1];
    m.load100hTonsPerAcre = v[loads + 2];
    m.loadLiveHerbTonsPerAcre = v[loads + 3];
    m.loadLiveWoodyTonsPerAcre = v[loads + 4];
    m.sav1hPerFt = v[rest];
    m.savLiveHerbPerFt = v[rest + 1];
    m.savLiveWoodyPerFt = v[rest + 2];
    m.depthFt = v[rest + 3];
    m.extinctionMoistureFraction = ExtinctionFraction(v[rest + 4]);
    m.heatDeadBtuPerLb = v[rest + 5];
    m.heatLiveBtuPerLb = v[rest + 6];
}

std::string CheckModel(const FuelModel& m, bool sixteenFields) {
    // Returning here skips every later check, so a non-burnable model such as 98 may have zero
    // loads, depth and heat content. The 13-field layout has no such exception.
    if (sixteenFields && m.number >= 90 && m.number <= 99)
        return {};
    if (m.number < 14 || m.number > kMaxFuelModelNumber)
        return "Fuel Model Number >256 or <14";
    if (!(m.extinctionMoistureFraction > 0.0))
        return "Extinction Moisture = 0";
    if (!(m.load1hTonsPerAcre + m.load10hTonsPerAcre + m.load100hTonsPerAcre > 0.0))
        return "Fuel Model Has No Dead Fuel";
    if (!(m.depthFt > 0.0))
        return "Depth = 0.0";
    if (m.heatLiveBtuPerLb < 6000.0)
        return "Live Heat Content Too Low";
    if (m.heatDeadBtuPerLb < 4000.0)
        return "Dead Heat Content Too Low";
    // The 13-field layout has never checked the herbaceous ratio.
    if (m.sav1hPerFt > 4000.0 || (sixteenFields && m.savLiveHerbPerFt > 4000.0) ||
        m.savLiveWoodyPerFt > 4000.0)
        return "SAV Ratios Out of Range";
    return {};
}

} // namespace

FmdLineFields ReadFmdLine(const std::string& line, FmdLineForm form) {
    // Text fields by place; every other field but the first is a number.
    const std::vector<size_t> textFields = form == FmdLineForm::Old13   ? std::vector<size_t>{}
                                           : form == FmdLineForm::First ? std::vector<size_t>{1, 7}
                                                                        : std::vector<size_t>{1, 7, 15};
    const size_t fields = form == FmdLineForm::First ? 8 : form == FmdLineForm::Old13 ? 13 : 16;
    const std::vector<std::string> w = Words(line);
    FmdLineFields f;
    // The place i indexes the word and its slot in texts or numbers alike, so each array has gaps
    // where the other holds the field. A short line ends the loop with count below fields and
    // stopWord empty, which is how callers tell it from an unreadable word.
    for (size_t i = 0; i < fields && i < w.size(); ++i) {
        bool read = true;
        if (std::find(textFields.begin(), textFields.end(), i) != textFields.end())
            f.texts[i] = w[i];
        else
            read = i == 0 ? ToWholeNumber(w[i], f.numbers[i]) : ToNumber(w[i], f.numbers[i]);
        if (!read) {
            f.stopWord = w[i];
            return f;
        }
        ++f.count;
    }
    if (w.size() > fields)
        f.afterWord = w[fields];
    return f;
}

// Meant for a line with a stopWord. count is the zero-based place of the failing word, and place 0
// is the model number, hence "a whole number".
std::string FmdStopText(const FmdLineFields& f) {
    return "field " + std::to_string(f.count + 1) + ", \"" + f.stopWord + "\", is not " +
           (f.count == 0 ? "a whole number" : "a number");
}

bool FmdLineIsBlank(const std::string& line) {
    return Words(line).empty();
}

FmdUnitsLine FindFmdUnitsLine(const std::vector<std::string>& lines) {
    FmdUnitsLine units;
    size_t index = 0;
    while (index < lines.size() && FmdLineIsBlank(lines[index]))
        ++index;
    if (index == lines.size())
        return units;
    const std::string first = Lower(Words(lines[index])[0]);
    if (first == "metric" || first == "english") {
        units.found = true;
        units.metric = first == "metric";
        units.index = index;
    }
    return units;
}

FmdParseResult ParseFmdText(const std::string& text) {
    FmdParseResult result;
    // Named as such: read as text, the mark would stand before the first word.
    if (text.rfind(Utf8ByteOrderMark, 0) == 0) {
        result.error = "line 1: " + std::string(ByteOrderMarkText);
        return result;
    }
    // A lone CR ends a line too: an old Macintosh file is all its models, not the first alone.
    const std::vector<std::string> lines = base::SplitTextLines(text);
    const FmdUnitsLine units = FindFmdUnitsLine(lines);
    // A model on the units line would otherwise be lost without a word.
    if (units.found) {
        const std::vector<std::string> words = Words(lines[units.index]);
        if (words.size() > 1) {
            result.error = "line " + std::to_string(units.index + 1) + ": more than the units word: \"" +
                           words[1] + "\"";
            return result;
        }
    }
    const bool metric = units.metric;
    int layout = 0; // 16 or 13 fields, chosen from the first data line
    for (size_t index = units.ModelsFrom(); index < lines.size(); ++index) {
        const std::string& line = lines[index];
        if (FmdLineIsBlank(line))
            continue;
        // Blank lines and the units line count too, so the number matches what a text editor
        // shows.
        const std::string where = "line " + std::to_string(index + 1) + ": ";
        if (layout == 0) {
            const FmdLineFields first = ReadFmdLine(line, FmdLineForm::First);
            if (first.count < 8) {
                result.error = where + (first.stopWord.empty() ? "less than 8 fields" : FmdStopText(first));
                return result;
            }
            // "static" and "dynamic" both hold a d or an s. In a 13-field line this place is the
            // herbaceous SAV ratio, say "1500", which holds neither. The choice then binds all
            // later lines.
            layout = Lower(first.texts[7]).find_first_of("ds") != std::string::npos ? 16 : 13;
        }
        // Every line up to the end is a model: one that does not read is named, never taken for
        // the end of the models.
        const FmdLineFields f = ReadFmdLine(line, layout == 16 ? FmdLineForm::New16 : FmdLineForm::Old13);
        // The name in place 15 may be absent; the last number needed, the live heat content, is in
        // place 14.
        const int needed = layout == 16 ? 15 : 13;
        if (f.count < needed) {
            result.error = where + (f.stopWord.empty() ? "less than " + std::to_string(needed) + " fields"
                                                       : FmdStopText(f));
            return result;
        }
        if (layout == 13 && !f.afterWord.empty()) {
            result.error = where + "more than 13 fields: \"" + f.afterWord + "\"";
            return result;
        }
        const double* v = f.numbers;
        FuelModel m;
        if (layout == 16) {
            m.code = f.texts[1];
            m.dynamic = Lower(f.texts[7]).find('d') != std::string::npos;
            m.name = f.texts[15];
            SetModelValues(m, v, 2, 8);
        } else {
            SetModelValues(m, v, 1, 6);
        }
        // Tested before the cast, because converting a double outside int's range is undefined
        // behaviour. CheckModel applies the real limits afterwards.
        if (std::fabs(v[0]) > 1e6) {
            result.error = where + "Fuel Model Number >256 or <14";
            return result;
        }
        m.number = static_cast<int>(v[0]);
        if (m.code.empty())
            m.code = std::to_string(m.number);
        if (metric) {
            FmdValuesFromMetric({&m.load1hTonsPerAcre, &m.load10hTonsPerAcre, &m.load100hTonsPerAcre,
                                 &m.loadLiveHerbTonsPerAcre, &m.loadLiveWoodyTonsPerAcre},
                                {&m.sav1hPerFt, &m.savLiveHerbPerFt, &m.savLiveWoodyPerFt}, m.depthFt,
                                m.heatDeadBtuPerLb, m.heatLiveBtuPerLb);
        }
        // Cut to whole numbers after the conversion: 49.2 per cm becomes 1499.616 and then 1499
        // per foot. Cutting first would give 49 * 30.48 = 1493.52.
        if (layout == 16) {
            m.sav1hPerFt = std::trunc(m.sav1hPerFt);
            m.savLiveHerbPerFt = std::trunc(m.savLiveHerbPerFt);
            m.savLiveWoodyPerFt = std::trunc(m.savLiveWoodyPerFt);
        }
        const std::string problem = CheckModel(m, layout == 16);
        if (!problem.empty()) {
            result.error = where + problem;
            return result;
        }
        // Models stay in file order, and a repeated number gives a second entry; nothing here
        // merges them.
        result.models.push_back(std::move(m));
    }
    if (result.models.empty()) {
        result.error = "no fuel model found";
        return result;
    }
    result.ok = true;
    return result;
}

FmdParseResult ReadFmdFile(const std::string& path) {
    std::ifstream in;
    std::string why;
    // Binary mode keeps line ends and any byte-order mark as they are in the file, for
    // ParseFmdText to deal with.
    OpenRegularInput(in, path, std::ios::in | std::ios::binary, &why);
    if (!in) {
        FmdParseResult r;
        r.error = "Can't open " + FileFailureText(path, why);
        r.unopened = true;
        return r;
    }
    std::ostringstream ss;
    // An empty file inserts no characters and sets the fail bit on ss, which does no harm since
    // just str() is used; the parser then reports that no fuel model was found.
    ss << in.rdbuf();
    return ParseFmdText(ss.str());
}

} // namespace firescience
