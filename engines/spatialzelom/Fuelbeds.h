// Fuelbed tables: the loadings of each fuelbed number, read from CSV files of our own layout
// (data/spatialzelom/README.md).
#pragma once

#include "engines/spatialzelom/Science.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace spatialzelom {

struct FuelbedRow {
    int number = 0;
    std::string source;
    FuelbedLoads loads;
};

class FuelbedTable {
public:
    // Reads a table from CSV text; false with an error text (and the line) when it does not read.
    // Rows already held with the same number are replaced (one warning each).
    bool Read(const std::string& text, const std::string& origin, std::string& error,
              std::vector<std::string>& warnings);
    // The built-in default table.
    static const std::string& DefaultText();

    const FuelbedRow* Find(int number) const;
    size_t Size() const { return rows.size(); }

private:
    std::vector<FuelbedRow> rows;
    std::unordered_map<int, size_t> index;
};

// Column name of a component in the table layout (also the stem of its output keyword).
const char* ComponentColumn(int component);

} // namespace spatialzelom
