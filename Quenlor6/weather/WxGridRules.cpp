/*
 * Keeps the weather grid's rows, column layout, headings and row states, and computes the answers
 * to edits, Burn boxes, Tab and sizing. The column indexes set by SetUp carry the rest:
 * ValueOfColumn turns a grid column into an index into a row's values, and headings, decimals and
 * edits go through it. SetUp therefore has to run again after burnMode changes. ColorRows derives
 * the row states from the record times and burn flags, and RowColor later turns a state into a
 * colour.
 */
#include "Quenlor6/weather/WxGridRules.h"

#include "platform/core/CFormat.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <set>

using platform::OleDateTime;

std::string WxDateText(const OleDateTime& time) {
    return time.Format("%m/%d/%y %H:%M");
}

WxCUGRules::WxCUGRules() {
    // The member defaults already describe the layout without a Burn column, so only the headings
    // need filling.
    SetUnitHeadings(0);
}

void WxCUGRules::SetUp() {
    if (burnMode) {
        burnCol = 0;
        dateCol = 1;
    } else {
        burnCol = 7; // no such column
        dateCol = 0;
    }
    tempCol = dateCol + 1;
    rhCol = dateCol + 2;
    precipCol = dateCol + 3;
    windSpeedCol = dateCol + 4;
    windDirCol = dateCol + 5;
    cloudCol = dateCol + 6;
    // This puts the units back to English; a metric grid needs SetUnitHeadings(1) after SetUp.
    SetUnitHeadings(0);
}

int WxCUGRules::ValueOfColumn(int col) const {
    // The value columns lie side by side in WxValue order, so a subtraction is enough: in burn
    // mode tempCol is 2 and column 4 gives 2, precipitation.
    if (col <= dateCol || col > cloudCol)
        return -1;
    return col - tempCol;
}

std::string WxCUGRules::ColumnHeading(int col) const {
    if (burnMode && col == burnCol)
        return "Burn";
    if (col == dateCol)
        return "Date";
    const int value = ValueOfColumn(col);
    return value >= 0 ? valueHeadings[static_cast<size_t>(value)] : std::string();
}

int WxCUGRules::ColumnDecimals(int col) const {
    const int value = ValueOfColumn(col);
    if (value < 0)
        return -1;
    return value == WxPrecipitation ? precipitationDecimals : 0;
}

// The number is rounded but not range-checked: one outside the limits is stored too, and
// ValueInRange is the separate test for it.
void WxCUGRules::SetValue(int row, int col, double number) {
    const int value = ValueOfColumn(col);
    if (row < 0 || row >= static_cast<int>(rows.size()) || value < 0)
        return;
    rows[static_cast<size_t>(row)].values[static_cast<size_t>(value)] =
        WxColumnValue(value, number, precipitationDecimals);
}

double WxColumnValue(int value, double number, int precipitationDecimals) {
    if (!std::isfinite(number))
        return 0.0;
    // The clamp keeps a huge number within int, the size of the record's whole-number fields.
    if (value != WxPrecipitation)
        return std::clamp(std::round(number), static_cast<double>(INT_MIN), static_cast<double>(INT_MAX));
    // With 3 decimals, 0.12345 becomes 123.45, rounds to 123 and is kept as 0.123.
    const double scale = std::pow(10.0, precipitationDecimals);
    const double scaled = std::round(number * scale);
    // Beyond what the column can show the number stays as it is (it fails the range check anyway).
    return std::isfinite(scaled) ? scaled / scale : number;
}

// Limits are inclusive, and NaN fails in every value column because its comparisons are false.
// Units other than 1 take the English limits, so a temperature of 100 passes in English and fails
// in metric.
bool WxCUGRules::ValueInRange(int col, double value) const {
    const bool metric = metricUnits == 1;
    // The ranges of the stream's own check.
    if (col == tempCol)
        return value >= (metric ? -60 : -76) && value <= (metric ? 60 : 140);
    if (col == rhCol)
        return value >= 1 && value <= 100;
    if (col == precipCol)
        return value >= 0 && value <= (metric ? 508.0 : 20.0);
    if (col == windSpeedCol)
        return value >= 0 && value <= (metric ? 159 : 99);
    if (col == windDirCol)
        return value >= 0 && value <= 360;
    if (col == cloudCol)
        return value >= 0 && value <= 100;
    return true;
}

bool WxCUGRules::IsReadOnly(int row, int col) const {
    if (col == dateCol)
        return true;
    // Rows outside the period stay editable: the stream's check covers every record, so a
    // value there that could not be typed would keep the stream from ever passing it.
    return row < 0 || row >= static_cast<int>(rows.size());
}

void WxCUGRules::SetUnitHeadings(int units) {
    // The degree sign in UTF-8.
    const bool metric = units == 1;
    valueHeadings[WxTemperature] = metric ? "Temperature (\u00b0C)" : "Temperature (\u00b0F)";
    valueHeadings[WxHumidity] = "RH (%)";
    valueHeadings[WxPrecipitation] = metric ? "Precipitation (mm)" : "Precipitation (in)";
    valueHeadings[WxWindSpeed] = metric ? "Wind Speed (km/h)" : "Wind Speed (mph)";
    valueHeadings[WxWindDirection] = "Wind Direction (\u00b0)";
    valueHeadings[WxCloudCover] = "Cloud Cover (%)";
    metricUnits = units;
}

void WxCUGRules::SetRowNotUsed(int row) {
    if (row < 0 || row >= static_cast<int>(rows.size()))
        return;
    WxGridRow& r = rows[static_cast<size_t>(row)];
    r.state = WxRowState::NotUsed;
    // The mark is lost for good: if the start later moves back before this row, the row returns as
    // conditioning, not burning.
    r.burn = false;
}

void WxCUGRules::SetRowConditioning(int row) {
    if (row >= 0 && row < static_cast<int>(rows.size()))
        rows[static_cast<size_t>(row)].state = WxRowState::Conditioning;
}

void WxCUGRules::SetRowBurning(int row) {
    if (row >= 0 && row < static_cast<int>(rows.size()))
        rows[static_cast<size_t>(row)].state = WxRowState::Burning;
}

void WxCUGRules::ColorRows(const OleDateTime& start, const std::optional<OleDateTime>& end) {
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const WxGridRow& row = rows[static_cast<size_t>(i)];
        const OleDateTime& time = row.time;
        // Times are ordered only when both are valid, so an invalid start excludes no row.
        if (time.IsValid() && start.IsValid() && time < start) {
            SetRowNotUsed(i);
        } else if (!end) {
            if (burnMode && row.burn)
                SetRowBurning(i);
            else
                SetRowConditioning(i);
        } else if ((time.IsValid() && end->IsValid() && time > *end) || time == *end) {
            // The end itself is outside the period: with an end of 14:00 the 14:00 record is not
            // used, while a record exactly at the start is conditioning.
            SetRowNotUsed(i);
        } else {
            SetRowConditioning(i);
        }
    }
}

void WxCUGRules::SetBurnBoxes(int row, bool checked, const std::vector<int>& selected,
                              const OleDateTime& conditioningStart) {
    if (!burnMode)
        return;
    // The set adds the clicked row and drops duplicates.
    std::set<int> targets(selected.begin(), selected.end());
    targets.insert(row);
    for (int r : targets) {
        if (r < 0 || r >= static_cast<int>(rows.size()))
            continue;
        rows[static_cast<size_t>(r)].burn = checked;
        if (checked)
            SetRowBurning(r);
        else
            SetRowConditioning(r);
    }
    // Colouring again takes the mark back from rows before the conditioning start, so a box
    // checked there does not stay checked.
    ColorRows(conditioningStart, std::nullopt);
}

std::pair<int, int> WxCUGRules::TabTarget(int row, int col, int rowCount, int colCount, bool back) {
    if (rowCount <= 0 || colCount <= 0)
        return {row, col};
    col += back ? -1 : 1;
    // In a grid of 3 rows and 7 columns, Tab from (2, 6) passes the row end, then the last row,
    // and lands on (0, 0); Shift+Tab from there returns to (2, 6).
    if (col >= colCount) {
        col = 0;
        ++row;
    } else if (col < 0) {
        col = colCount - 1;
        --row;
    }
    if (row < 0)
        row = rowCount - 1;
    else if (row >= rowCount)
        row = 0;
    return {row, col};
}

std::vector<int> WxCUGRules::InitialWidths(int clientWidth) const {
    const int a = clientWidth / 8;
    std::vector<int> widths;
    // The row heading comes first, so a column's width is at its index plus one. A client width of
    // 800 gives 50 for the heading, 50 for Burn and 100 for each other column, which fills it
    // exactly in burn mode.
    widths.push_back(a / 2);
    for (int col = 0; col < ColumnCount(); ++col)
        widths.push_back(burnMode && col == burnCol ? a / 2 : a);
    return widths;
}

uint32_t WxCUGRules::RowColor(int row) const {
    if (row < 0 || row >= static_cast<int>(rows.size()))
        return conditioningColor;
    switch (rows[static_cast<size_t>(row)].state) {
    case WxRowState::NotUsed:
        return notUsedColor;
    case WxRowState::Burning:
        return burningColor;
    default:
        return conditioningColor;
    }
}
