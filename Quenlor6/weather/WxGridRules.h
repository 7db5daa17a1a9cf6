#pragma once
// Rules of the weather-record grid (WxCUG): one row per record, the columns by mode, the
// headings by units, the three row states and the answers to Burn boxes, Tab and row resizing.
// The wx grid shows this model and writes edits into it.

#include "platform/core/OleDateTime.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class WxRowState { NotUsed, Conditioning, Burning };

// Value columns in record order.
enum WxValue { WxTemperature, WxHumidity, WxPrecipitation, WxWindSpeed, WxWindDirection, WxCloudCover };
inline constexpr int WxValueCount = 6;
// The fewest decimals of the precipitation column (the other values are whole): the converter
// writes thousandths. A stream written with more is shown with its own.
inline constexpr int WxPrecipitationDecimals = 3;

// A value as its column holds it: whole for the integer values, precipitation to the column's
// decimals, halves away from zero. What the grid shows is then exactly what the editor saves.
double WxColumnValue(int value, double number, int precipitationDecimals);

struct WxGridRow {
    // The record's full time, kept beside its text so that a year outside the two-digit window
    // survives.
    platform::OleDateTime time;
    std::string dateText; // "%m/%d/%y %H:%M"
    std::array<double, WxValueCount> values{};
    bool burn = false;
    WxRowState state = WxRowState::Conditioning;
    std::string heading; // "%d" or "%d *" for the first record of a day
};

struct WxFontHeights {
    int normal;
    int italic;
};

class WxCUGRules {
public:
    WxCUGRules();

    bool burnMode = false;
    int metricUnits = 0;
    uint32_t notUsedColor = 0xA4A0A0;
    uint32_t conditioningColor = 0xA0FFD2;
    uint32_t burningColor = 0x5780FF;
    int fontHeight = 14;
    // Set when a stream is taken, from its values: a value nobody edits is saved as it was read.
    int precipitationDecimals = WxPrecipitationDecimals;

    int burnCol = 7, dateCol = 0, tempCol = 1, rhCol = 2, precipCol = 3, windSpeedCol = 4, windDirCol = 5,
        cloudCol = 6;

    std::vector<WxGridRow> rows;
    std::array<std::string, WxValueCount> valueHeadings;

    // Column indexes by mode and the English headings.
    void SetUp();
    int ColumnCount() const { return burnMode ? 8 : 7; }
    std::string ColumnHeading(int col) const;
    // The record value shown in a column, -1 for the Date and Burn columns.
    int ValueOfColumn(int col) const;
    int ColumnDecimals(int col) const; // -1 for columns without numbers
    // A number typed into a value column, kept as the column shows it.
    void SetValue(int row, int col, double number);
    bool IsReadOnly(int row, int col) const;
    // Whether a value of a column lies in the range the stream's check accepts in the grid's
    // units; columns without a range accept everything.
    bool ValueInRange(int col, double value) const;

    // Headings of the six value columns by units (0 English, 1 Metric); values stay as they are.
    void SetUnitHeadings(int units);

    void SetRowNotUsed(int row);
    void SetRowConditioning(int row);
    void SetRowBurning(int row);
    // Every row's state from the conditioning start and (standard mode) end.
    void ColorRows(const platform::OleDateTime& start, const std::optional<platform::OleDateTime>& end);

    // The user set the Burn box of one row to `checked`: every row in `selected` (rows with a
    // selected cell) and that row take the state, then the rows are coloured again.
    void SetBurnBoxes(int row, bool checked, const std::vector<int>& selected,
                      const platform::OleDateTime& conditioningStart);

    // The cell Tab (back: Shift+Tab) moves to, wrapping at the row ends and at the grid's ends.
    static std::pair<int, int> TabTarget(int row, int col, int rowCount, int colCount, bool back);
    // Fonts after the user dragged the row height to `rowHeight`.
    static WxFontHeights FontsForRowHeight(int rowHeight) { return {rowHeight - 4, rowHeight - 5}; }
    // Row-heading width and column widths from the grid's client width.
    std::vector<int> InitialWidths(int clientWidth) const;
    uint32_t RowColor(int row) const;
};

// Record time as the Date column shows it ("" for null, "Invalid DateTime" for invalid).
std::string WxDateText(const platform::OleDateTime& time);
