#pragma once
// Row editing both legend editors' class grids share: row 0 heads the grid, the classes follow
// with their value as text; a "No Data" class sorts first.

#include "Quenlor6/document/LegendCreatorRules.h"

#include "platform/core/CFormat.h"
#include "platform/core/Ui.h"

#include <algorithm>
#include <cstddef>
#include <vector>

inline constexpr const char* NoDataClassText = "No Data";

// Deletes the selected rows (any order, repeats allowed), from the back so that the earlier
// indices hold. Refused with a message when none is selected or one lies above firstDeletable.
template <class Row>
bool DeleteLegendRows(std::vector<Row>& table, const std::vector<int>& selectedRows, int firstDeletable,
                      const char* refusal) {
    if (selectedRows.empty()) {
        platform::GetUi().Message(NoRowsSelectedError);
        return false;
    }
    std::vector<int> rows = selectedRows;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows.front() < firstDeletable) {
        platform::GetUi().Message(refusal);
        return false;
    }
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        if (*it < static_cast<int>(table.size()))
            table.erase(table.begin() + *it);
    return true;
}

// Sorts the classes by value, "No Data" first and equal values in their order; false when there
// are fewer than two classes to sort.
template <class Row> bool SortLegendRows(std::vector<Row>& table) {
    if (table.size() <= 2)
        return false;
    std::stable_sort(table.begin() + 1, table.end(), [](const Row& a, const Row& b) {
        const bool aNoData = a.value == NoDataClassText, bNoData = b.value == NoDataClassText;
        if (aNoData || bNoData)
            return aNoData && !bNoData;
        return platform::CAtof(a.value) < platform::CAtof(b.value);
    });
    return true;
}

// False after the message when a class value from row `first` on is below the one before it.
template <class Row> bool LegendRowsAscending(const std::vector<Row>& table, std::size_t first) {
    double previous = -9999.0;
    for (std::size_t row = first; row < table.size(); ++row) {
        const double v = platform::CAtof(table[row].value);
        if (v < previous) {
            platform::GetUi().Message(AscendingError);
            return false;
        }
        previous = v;
    }
    return true;
}
