/*
 * Turns CSV text into fuelbed rows that can be looked up by number. Read takes the first line that
 * is neither blank nor a # comment as the header and maps component codes to column positions, so
 * the columns may stand in any order. Later lines are cut by Fields, checked and stored in rows,
 * while index holds the position of each number there. Find goes through that index, so the two
 * must change together. Several texts can be read into one table, a later row taking the place of
 * an earlier one with the same number.
 */
#include "engines/spatialzelom/Fuelbeds.h"

#include "engines/inputs/Inputs.h"
#include "engines/inputs/KeywordText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace spatialzelom {

extern const char* const DefaultFuelbedsCsv; // DefaultFuelbeds.cpp, generated from the data file

namespace {

using quenlor::text::Lower;
using quenlor::text::ParseDouble;
using quenlor::text::Trim;

// Fields of one CSV line; double quotes enclose fields, "" stands for a quote.
std::vector<std::string> Fields(const std::string& line) {
    // For example, 7,"a ""b"", c",2 gives three fields: 7, then a "b", c with its comma and inner
    // quotes kept, then 2.
    std::vector<std::string> out;
    std::string field;
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            out.push_back(Trim(field));
            field.clear();
        } else {
            field += c;
        }
    }
    // The last field has no comma after it, so it is added here; a line ending in a comma thus
    // gives an empty last field.
    out.push_back(Trim(field));
    return out;
}

} // namespace

// The names stand in the order of the component codes, which index them directly, so a change to
// that order must be made here too.
const char* ComponentColumn(int component) {
    static const char* names[ComponentsWithDepth] = {
        "total_fuel",  "1_hour",         "10_hour",       "100_hour",   "sound_3_6",
        "sound_6_9",   "sound_9_20",     "sound_20_plus", "rotten_3_6", "rotten_6_9",
        "rotten_9_20", "rotten_20_plus", "duff",          "litter",     "herb",
        "shrub",       "foliage",        "branch",        "duff_depth"};
    return component >= 0 && component < ComponentsWithDepth ? names[component] : "";
}

const std::string& FuelbedTable::DefaultText() {
    static const std::string text = DefaultFuelbedsCsv;
    return text;
}

// The pointer leads into the rows vector: a later Read that adds rows may move them and leave it
// dangling.
const FuelbedRow* FuelbedTable::Find(int number) const {
    auto it = index.find(number);
    return it == index.end() ? nullptr : &rows[it->second];
}

// Stops at the first bad line; rows stored from the lines before it stay in the table.
bool FuelbedTable::Read(const std::string& text, const std::string& origin, std::string& error,
                        std::vector<std::string>& warnings) {
    const std::vector<std::string> lines = quenlor::SplitInputLines(text);
    int numberColumn = -1, sourceColumn = -1;
    int loadColumn[ComponentsWithDepth], fractionColumn[ComponentsWithDepth];
    std::fill(std::begin(loadColumn), std::end(loadColumn), -1);
    std::fill(std::begin(fractionColumn), std::end(fractionColumn), -1);
    bool haveHeader = false;
    size_t columns = 0;
    char where[64];
    for (size_t n = 0; n < lines.size(); ++n) {
        std::string line = lines[n];
        // Left in place, the mark would become part of the first column name, or hide the # of a
        // comment line.
        if (n == 0 && line.rfind("\xEF\xBB\xBF", 0) == 0)
            line.erase(0, 3); // byte-order mark
        const std::string trimmed = Trim(line);
        if (trimmed.empty() || trimmed[0] == '#')
            continue;
        // Counted from 1 over all lines, skipped ones included, so the number matches what a text
        // editor shows.
        std::snprintf(where, sizeof where, ", line %zu", n + 1);
        std::vector<std::string> fields = Fields(line);
        if (!haveHeader) {
            for (size_t i = 0; i < fields.size(); ++i) {
                const std::string name = Lower(fields[i]);
                if (name == "fuelbed")
                    numberColumn = static_cast<int>(i);
                else if (name == "source")
                    sourceColumn = static_cast<int>(i);
                for (int c = FirstLoad; c <= DuffDepth; ++c) {
                    if (c > LastLoad && c != DuffDepth)
                        continue;
                    if (name == ComponentColumn(c))
                        loadColumn[c] = static_cast<int>(i);
                    else if (name == std::string(ComponentColumn(c)) + "_consumed")
                        fractionColumn[c] = static_cast<int>(i);
                }
            }
            if (numberColumn < 0) {
                error = origin + where + ": no \"fuelbed\" column";
                return false;
            }
            // Every load column and the depth are required; source and the _consumed columns may
            // be missing, and their position then stays -1.
            for (int c = FirstLoad; c <= DuffDepth; ++c)
                if (loadColumn[c] < 0) {
                    error = origin + where + ": no \"" + ComponentColumn(c) + "\" column";
                    return false;
                }
            columns = fields.size();
            haveHeader = true;
            continue;
        }
        if (fields.size() > columns) {
            error = origin + where + ": more fields than columns";
            return false;
        }
        // A short row is filled up with empty fields, which read below as zero loads and no
        // fractions of its own.
        fields.resize(columns);
        FuelbedRow row;
        double value = 0;
        const std::string& numberText = fields[static_cast<size_t>(numberColumn)];
        // The upper bound keeps the cast to int in range, and the floor test refuses fractions:
        // 7.5 differs from its floor of 7.
        if (!ParseDouble(numberText, value) || value < 0 || value != std::floor(value) ||
            value > 2147483647.0) {
            error =
                origin + where + ": fuelbed number \"" + numberText + "\" is not a whole number of 0 or more";
            return false;
        }
        row.number = static_cast<int>(value);
        if (sourceColumn >= 0)
            row.source = fields[static_cast<size_t>(sourceColumn)];
        for (int c = FirstLoad; c <= DuffDepth; ++c) {
            if (c > LastLoad && c != DuffDepth)
                continue;
            const std::string& f = fields[static_cast<size_t>(loadColumn[c])];
            if (f.empty()) {
                row.loads.load[c] = 0;
            } else if (!ParseDouble(f, value) || value < 0) {
                error = origin + where + ": " + ComponentColumn(c) + " \"" + f +
                        "\" is not a number of 0 or more";
                return false;
            } else {
                row.loads.load[c] = value;
            }
            // An empty fraction leaves the row's default, while a written 0 is a value:
            // ComputeCell, when told to use own fractions, takes 0 as nothing consumed.
            if (fractionColumn[c] >= 0) {
                const std::string& g = fields[static_cast<size_t>(fractionColumn[c])];
                if (g.empty())
                    continue;
                if (!ParseDouble(g, value) || value < 0 || value > 1) {
                    error = origin + where + ": " + ComponentColumn(c) + "_consumed \"" + g +
                            "\" is not a fraction from 0 to 1";
                    return false;
                }
                row.loads.ownFraction[c] = value;
            }
        }
        auto it = index.find(row.number);
        if (it != index.end()) {
            warnings.push_back("Fuelbed " + std::to_string(row.number) + " is listed again in " + origin +
                               where + "; that row is taken.");
            rows[it->second] = row;
        } else {
            // The size before the push is the position the new row will get: with 3 rows held, it
            // is stored at 3.
            index.emplace(row.number, rows.size());
            rows.push_back(std::move(row));
        }
    }
    // Reached with only blank or comment lines; a header without rows is accepted and adds
    // nothing.
    if (!haveHeader) {
        error = origin + ": no column line";
        return false;
    }
    return true;
}

} // namespace spatialzelom
