/*
 * Stores a grid of float cells and answers for them by row and column, by map position and in
 * display units. The cells come from memory if present, else from a temporary file, else from one
 * band of a landscape file; GetCellValue and ReadRow apply that order, and the searches for
 * extremes and distinct values are built on ReadRow. Row 0 is the northernmost. A failed read
 * yields NoDataValue rather than an error. GetDisplayValue and GetStoredValue convert between
 * stored and shown values, and ThemeRowSampler keeps one row at hand for repeated lookups by
 * position.
 */
#include "Quenlor6/themes/Theme.h"

#include "Quenlor6/themes/ThemeLegendData.h"
#include "Quenlor6/themes/ThemeSettings.h"
#include "platform/core/Paths.h"
#include "platform/core/ReservedFiles.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>
#include <numbers>
#include <optional>
#include <stdexcept>

// Cells are read straight into float and int16_t variables, with no byte swapping.
static_assert(std::endian::native == std::endian::little, "grid files are little-endian");

namespace {

constexpr double FeetPerMeter = 3.2808;
constexpr double KgM3PerLbFt3 = 16.0185;
constexpr double MgHaPerTonAcre = 2.2417088978002777;
constexpr double KwmPerBtuFts = 3.4613;
constexpr double BtuFt2PerKjM2 = 0.08806;
constexpr double BtuMinFt2PerKjMinM2 = 0.0880550918;

float F(double v) {
    return static_cast<float>(v);
}

// Between units 0 and 1 that differ by a factor: 0 to 1 multiplies by it, 1 to 0 divides; empty
// for any other pair.
std::optional<double> ByFactor(double v, int from, int to, double factor) {
    if (from == 0 && to == 1)
        return v * factor;
    if (from == 1 && to == 0)
        return v / factor;
    return std::nullopt;
}

// Nearest whole degree with halves up.
double RoundHalfUp(double v) {
    // Differs from std::round below zero: -2.5 gives -2, not -3.
    return std::floor(v + 0.5);
}

bool IsLandscapeScaled(int32_t layerType) {
    return layerType == 5 || layerType == 6 || layerType == 7 || layerType == 8;
}

// Divisor from the stored number to the real value: a stored 12 means 0.12 for type 7 and 1.2 for
// the other scaled types.
double LandscapeScale(int32_t layerType) {
    return layerType == 7 ? 100.0 : 10.0;
}

// Aspect conventions to azimuth degrees: categories (1..25, 15 degree steps counter-clockwise from
// east, 25 flat) or degrees counter-clockwise from east.
double AspectToAzimuth(double v, int fromUnits) {
    if (fromUnits >= 2)
        return v;
    double t;
    if (fromUnits == 0) {
        if (v == 25.0)
            return v;
        // Category 1 gives -90 and so azimuth 90, east; category 13 gives 90 and so 270, west.
        t = (v - 1.0) * 15.0 - 90.0;
    } else {
        t = v - 90.0;
    }
    return t <= 0.0 ? -t : 360.0 - t;
}

double CoverClassToPercent(double v, int fromUnits) {
    if (fromUnits != 0)
        return v;
    if (v == 1.0)
        return 10.0;
    if (v == 2.0)
        return 30.0;
    if (v == 3.0)
        return 60.0;
    if (v == 4.0)
        return 75.0;
    // A class outside 1 to 4 counts as no cover.
    return 0.0;
}

// Sorted distinct values; NaN cells (no-data of some rasters) sort last and count once.
std::vector<float> SortedDistinct(std::vector<float> values) {
    // std::sort requires a consistent order, which plain < does not give once NaN is among the
    // values.
    auto less = [](float a, float b) {
        if (std::isnan(a))
            return false;
        if (std::isnan(b))
            return true;
        return a < b;
    };
    auto same = [](float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    std::sort(values.begin(), values.end(), less);
    // std::unique compares neighbours only, so it relies on the sort before it.
    values.erase(std::unique(values.begin(), values.end(), same), values.end());
    return values;
}

// Reads the rows of the rect, cut to the grid, one at a time and hands each to visit.
template <typename Visit> void ForEachRowInRect(const CTheme& theme, const CellRect& rect, Visit visit) {
    const int32_t firstRow = std::max(rect.firstRow, 0);
    const int32_t lastRow = std::min(rect.lastRow, theme.Rows - 1);
    const int32_t firstCol = std::max(rect.firstColumn, 0);
    const int32_t lastCol = std::min(rect.lastColumn, theme.Columns - 1);
    // A rectangle beside the grid would otherwise give a negative width, which turns into a huge
    // size below. One above or below the grid needs no test, as the loop does not run.
    if (firstCol > lastCol)
        return;
    // One buffer serves every row, so visit must copy what it wants to keep.
    std::vector<float> row(static_cast<size_t>(lastCol - firstCol + 1));
    for (int32_t r = firstRow; r <= lastRow; ++r) {
        theme.ReadRow(r, firstCol, static_cast<int32_t>(row.size()), row.data());
        visit(row);
    }
}

} // namespace

CTheme::CTheme() = default;

CTheme::~CTheme() {
    CloseAll();
}

// Handles are nulled and the path is emptied as they are released, so the destructor can run this
// again after an explicit call.
void CTheme::CloseAll() {
    FreeRows();
    if (textFile) {
        std::fclose(textFile);
        textFile = nullptr;
    }
    DeleteTempFile();
    if (landscapeFile) {
        std::fclose(landscapeFile);
        landscapeFile = nullptr;
    }
}

bool CTheme::AllocateRows() {
    // The old cells go first, so that two grids are never held at once; if the new allocation
    // fails, the old ones are gone too.
    FreeRows();
    if (Rows <= 0 || Columns <= 0)
        return false;
    try {
        // Both factors are widened before multiplying, as the product can exceed 32 bits. Too
        // little memory throws bad_alloc and a size beyond the vector's limit throws length_error;
        // both end as false.
        cells.assign(static_cast<size_t>(Rows) * static_cast<size_t>(Columns), 0.0f);
    } catch (const std::bad_alloc&) {
        FreeRows();
        return false;
    } catch (const std::length_error&) {
        FreeRows();
        return false;
    }
    hasRows = true;
    return true;
}

void CTheme::FreeRows() {
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    std::vector<float>().swap(cells);
    hasRows = false;
}

bool CTheme::CreateTempFile() {
    DeleteTempFile();
    const std::string folder = GetThemeTempFolder();
    platform::CreateFolders(folder);
    // A project holds many grids: each takes the next number of the series, not the first free
    // one found by trying every name the others hold.
    std::string path = platform::ReserveNumberedFileInSeries(folder, ".qnb");
    if (path.empty())
        return false;
    // Opened for writing and reading back, and truncated if the reserved file already exists.
    std::FILE* f = std::fopen(path.c_str(), "w+b");
    if (!f) {
        // The reserved name must be given back here: tempPath is not set yet, so DeleteTempFile
        // would not know of it.
        platform::ReleaseNumberedFile(path);
        return false;
    }
    tempFile = f;
    tempPath = std::move(path);
    return true;
}

void CTheme::DeleteTempFile() {
    if (tempFile) {
        // Closed before the name is released, so this theme no longer holds the file once the
        // number is free for others.
        std::fclose(tempFile);
        tempFile = nullptr;
    }
    if (!tempPath.empty()) {
        platform::ReleaseNumberedFile(tempPath);
        tempPath.clear();
    }
}

// Null when the cells are not in memory, even if a file holds them. The pointer lasts until the
// rows are freed or allocated again.
const float* CTheme::GetRow(int32_t row) const {
    if (!hasRows || row < 0 || row >= Rows)
        return nullptr;
    return cells.data() + static_cast<size_t>(row) * static_cast<size_t>(Columns);
}

float CTheme::GetCellValue(int32_t column, int32_t row) const {
    if (column < 0 || column >= Columns || row < 0 || row >= Rows)
        return NoDataValue;
    // In 64 bits, since a grid of 50000 x 50000 has 2.5 billion cells, more than an int32_t can
    // count.
    const int64_t index = static_cast<int64_t>(row) * Columns + column;
    if (hasRows)
        return cells[static_cast<size_t>(index)];
    if (tempFile) {
        float v;
        // The seek moves the stream's shared position although the method is const, so two threads
        // must not read the same file-backed theme at once.
        if (fseeko(tempFile, static_cast<off_t>(index * 4), SEEK_SET) != 0 ||
            std::fread(&v, 4, 1, tempFile) != 1)
            return NoDataValue;
        return v;
    }
    if (landscapeFile && !SourcePath.empty()) {
        // The bands of a cell lie side by side. With 8 bands and band index 2, cell 10 is word 10
        // * 8 + 2 = 82 after the header.
        const int64_t word = index * landscapeBandCount + landscapeBandIndex + landscapeHeaderWords;
        int16_t v;
        if (fseeko(landscapeFile, static_cast<off_t>(word * 2), SEEK_SET) != 0 ||
            std::fread(&v, 2, 1, landscapeFile) != 1)
            return NoDataValue;
        // For layer type 0, zero and negative numbers in the landscape file count as no-data;
        // ReadRow follows the same rule, as it comes here for such files.
        if (LayerType == 0 && v <= 0)
            return NoDataValue;
        return static_cast<float>(v);
    }
    return NoDataValue;
}

// For a positive count every element of out is written. With 10 columns, a first column of -2 and
// a count of 5, out[0] and out[1] get no-data and the other three get cells 0 to 2.
void CTheme::ReadRow(int32_t row, int32_t firstColumn, int32_t count, float* out) const {
    if (count <= 0)
        return;
    if (row < 0 || row >= Rows) {
        std::fill(out, out + count, NoDataValue);
        return;
    }
    // Cells outside the columns, then one block read of the inside part.
    const int32_t from = std::max(firstColumn, 0);
    const int32_t to = std::min(firstColumn + count, Columns); // exclusive
    for (int32_t i = 0; i < count; ++i) {
        const int32_t c = firstColumn + i;
        if (c < 0 || c >= Columns)
            out[i] = NoDataValue;
    }
    if (from >= to)
        return;
    float* inside = out + (from - firstColumn);
    const size_t n = static_cast<size_t>(to - from);
    const int64_t index = static_cast<int64_t>(row) * Columns + from;
    if (hasRows) {
        std::memcpy(inside, cells.data() + index, n * sizeof(float));
        return;
    }
    if (tempFile) {
        // A short read discards the whole inside part, so that no half-filled row is returned.
        if (fseeko(tempFile, static_cast<off_t>(index * 4), SEEK_SET) != 0 ||
            std::fread(inside, sizeof(float), n, tempFile) != n)
            std::fill(inside, inside + n, NoDataValue);
        return;
    }
    // In a landscape file the cells of one band are not adjacent, so they are fetched singly.
    for (size_t i = 0; i < n; ++i)
        inside[i] = GetCellValue(from + static_cast<int32_t>(i), row);
}

float CTheme::GetValueAt(double x, double y) const {
    const int32_t c = ColumnAtX(x);
    const int32_t r = RowAtY(y);
    if (c < 0 || r < 0)
        return NoDataValue;
    return GetCellValue(c, r);
}

int32_t CTheme::RowAtY(double y) const {
    // Written as a negated test so that NaN also gives -1.
    if (!(y >= South && y <= North))
        return -1;
    if (Rows <= 0 || Columns <= 0 || !(CellWidth > 0.0) || !(CellHeight > 0.0))
        return -1;
    // Counts down from the north. With 10 rows of height 30 and South at 0, y = 299 gives 0.03 and
    // so row 0, while y = 270, on the edge between two rows, gives row 1.
    const double row = std::trunc(static_cast<double>(Rows) - (y - South) / CellHeight);
    // Checked before the cast, because converting a double outside the int32_t range is undefined;
    // it can occur when the bounds and the cell size disagree.
    if (!(row >= 0.0 && row <= static_cast<double>(Rows)))
        return -1;
    // The southern edge itself belongs to the last row.
    return std::min(static_cast<int32_t>(row), Rows - 1);
}

int32_t CTheme::ColumnAtX(double x) const {
    if (!(x >= West && x <= East))
        return -1;
    if (Rows <= 0 || Columns <= 0 || !(CellWidth > 0.0) || !(CellHeight > 0.0))
        return -1;
    // A point on the edge between two columns belongs to the eastern one.
    const double col = std::trunc((x - West) / CellWidth);
    if (!(col >= 0.0 && col <= static_cast<double>(Columns)))
        return -1;
    // The eastern edge itself belongs to the last column.
    return std::min(static_cast<int32_t>(col), Columns - 1);
}

// With 10 rows of height 30 and South at 0, row 0 has its centre at 300 - 15 = 285. Row and column
// are not range-checked.
void CTheme::GetCellCenter(int32_t row, int32_t column, double& x, double& y) const {
    x = column * CellWidth + West + CellWidth / 2.0;
    y = (Rows - row) * CellHeight + South - CellHeight / 2.0;
}

// Takes row before column, the reverse of GetCellValue. The change is made in memory only, so with
// a temporary file behind the grid ReleaseMemory drops it.
void CTheme::SetCellValue(int32_t row, int32_t column, float value) {
    if (!hasRows || row < 0 || row >= Rows || column < 0 || column >= Columns)
        return;
    cells[static_cast<size_t>(row) * static_cast<size_t>(Columns) + static_cast<size_t>(column)] = value;
}

// Picks this theme's band out of a row of interleaved values, which must hold Columns * bandCount
// numbers. The result is 1 on every path, so it does not tell whether the row was written.
int CTheme::SetRowFromLandscape(int32_t row, const int16_t* values, int32_t bandCount) {
    if (!hasRows || !values || row < 0 || row >= Rows || bandCount <= 0)
        return 1;
    // A 7-band landscape holds the five base layers and the two ground-fuel layers.
    int32_t start = LayerType;
    // Type 8 thus reads band 5 and type 9 band 6; type 10 would give 7 and is rejected below.
    if (bandCount == 7 && LayerType > 4)
        start = LayerType - 3;
    if (start < 0 || start >= bandCount)
        return 1;
    float* out = cells.data() + static_cast<size_t>(row) * static_cast<size_t>(Columns);
    for (int32_t c = 0; c < Columns; ++c)
        out[c] = static_cast<float>(values[start + static_cast<int64_t>(c) * bandCount]);
    return 1;
}

void CTheme::GetMinMax(float& minimum, float& maximum) const {
    GetMinMaxInRect(CellRect{0, 0, Columns - 1, Rows - 1}, minimum, maximum);
}

void CTheme::GetMinMaxInRect(const CellRect& rect, float& minimum, float& maximum) const {
    // Start from the first valid value, so an all-negative grid reports its true maximum.
    bool any = false;
    float lo = 0.0f, hi = 0.0f;
    ForEachRowInRect(*this, rect, [&](const std::vector<float>& row) {
        for (float v : row) {
            if (v == NoDataValue || std::isnan(v))
                continue;
            if (!any) {
                lo = hi = v;
                any = true;
            } else {
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        }
    });
    // Without a valid cell the minimum exceeds the maximum, which callers can test for.
    minimum = any ? lo : 1e9f;
    maximum = any ? hi : 0.0f;
}

std::vector<float> CTheme::GetUniqueValues() const {
    std::vector<float> values;
    if (Rows <= 0 || Columns <= 0)
        return values;
    std::vector<float> row(static_cast<size_t>(Columns));
    for (int32_t r = 0; r < Rows; ++r) {
        ReadRow(r, 0, Columns, row.data());
        values.insert(values.end(), row.begin(), row.end());
        // Compacting past about a million values keeps a large grid with few distinct values from
        // being held in full.
        if (values.size() > (1u << 20))
            values = SortedDistinct(std::move(values));
    }
    return SortedDistinct(std::move(values));
}

std::vector<float> CTheme::GetUniqueValuesInRect(const CellRect& rect) const {
    // No-data is in the result even if no cell has it, unlike in GetUniqueValues.
    std::vector<float> values{NoDataValue};
    ForEachRowInRect(*this, rect, [&](const std::vector<float>& row) {
        values.insert(values.end(), row.begin(), row.end());
        if (values.size() > (1u << 20))
            values = SortedDistinct(std::move(values));
    });
    return SortedDistinct(std::move(values));
}

bool CTheme::LoadIntoMemory() {
    // True also when there is no temporary file, so success does not prove that GetRow will return
    // cells.
    if (hasRows || !tempFile)
        return true;
    if (!AllocateRows())
        return false;
    const size_t n = cells.size();
    if (fseeko(tempFile, 0, SEEK_SET) != 0 || std::fread(cells.data(), sizeof(float), n, tempFile) != n) {
        FreeRows(); // the file still answers
        return false;
    }
    return true;
}

void CTheme::ReleaseMemory() {
    // Without a temporary file the cells in memory may be the only copy, so they stay.
    if (tempFile)
        FreeRows();
}

// Pairs of units that no case handles fall through to the end and return the value unchanged.
float CTheme::ConvertUnits(float value, int fromUnits, int toUnits) const {
    if (value == NoDataValue)
        return value;
    const double v = value;
    const int f = fromUnits;
    const int t = toUnits;
    switch (LayerType) {
    case 0:
    case 11:
    case 32:
        if (const auto converted = ByFactor(v, f, t, FeetPerMeter))
            return F(*converted);
        break;
    case 1:
        // Degrees to percent: 45 gives 100. The way back rounds to whole degrees.
        if (f == 0 && t == 1)
            return F(std::tan(v * std::numbers::pi / 180.0) * 100.0);
        if (f == 1 && t == 0)
            return F(RoundHalfUp(std::atan(v / 100.0) * 180.0 / std::numbers::pi));
        break;
    case 2:
        // The target units are ignored here and for type 4: the result is an azimuth, or a
        // percentage there, whatever toUnits says.
        return F(AspectToAzimuth(v, f));
    case 4:
        return F(CoverClassToPercent(v, f));
    case 5:
    case 6:
        // The two codes are numbered differently for these types: from 1 to 1 is a real
        // conversion, and 2 becomes 6.56.
        if ((f == 1 || f == 3) && t == 1)
            return F(v * FeetPerMeter);
        if ((f == 2 || f == 4) && t == 0)
            return F(v / FeetPerMeter);
        break;
    case 7:
        if (f == 1 || f == 3) {
            if (t == 1)
                return F(v * 100.0);
            if (t == 2)
                return F(v / KgM3PerLbFt3);
            if (t == 3)
                return F(v / KgM3PerLbFt3 * 1000.0);
        } else if (f == 2 || f == 4) {
            if (t == 0)
                return F(v * KgM3PerLbFt3);
            if (t == 1)
                return F(v * KgM3PerLbFt3 * 100.0);
            if (t == 3)
                return F(v * 1000.0);
        }
        break;
    case 8:
        if (f == 1 && t == 1)
            return F(v / MgHaPerTonAcre);
        if (f == 2 && t == 0)
            return F(v * MgHaPerTonAcre);
        break;
    case 12:
    case 20:
    case 22:
    case 23:
    case 24:
    case 35:
        if (f == 0 && t == 2) {
            // Each step is narrowed to float, which can affect the last digits: 10 becomes 32.808,
            // then 1968.48, then about 29.83.
            const float feet = F(v * FeetPerMeter);
            const float perHour = F(static_cast<double>(feet) * 60.0);
            return F(static_cast<double>(perHour) / 66.0);
        }
        if (const auto converted = ByFactor(v, f, t, FeetPerMeter))
            return F(*converted);
        break;
    case 13:
    case 38:
        // The factor goes from unit 1 to unit 0.
        if (const auto converted = ByFactor(v, t, f, KwmPerBtuFts))
            return F(*converted);
        break;
    case 14:
        if (const auto converted = ByFactor(v, f, t, BtuFt2PerKjM2))
            return F(*converted);
        break;
    case 19:
    case 34: {
        // mph, km/h, m/sec, ft/min
        static constexpr double factors[4][4] = {
            {1.0, 1.60934, 0.44704, 88.00019999999999},
            {0.621371, 1.0, 0.277778, 54.680640000000004},
            {2.23694, 3.6, 1.0, 196.8504},
            {0.011363633333333335, 0.018288000000000002, 0.00508, 1.0},
        };
        // Row is the source, column the target. The factors are rounded separately, so 0 to 1 and
        // back returns about 0.999997 of the value.
        if (f != t && f >= 0 && f < 4 && t >= 0 && t < 4)
            return F(v * factors[f][t]);
        break;
    }
    case 21:
        if (f == 0 && t == 1)
            return F(static_cast<double>(F(v * 180.0)) / std::numbers::pi);
        if (f == 1 && t == 0)
            return F(v * std::numbers::pi / 180.0);
        break;
    case 43:
        if (const auto converted = ByFactor(v, f, t, BtuMinFt2PerKjMinM2))
            return F(*converted);
        break;
    default:
        break;
    }
    return value;
}

float CTheme::GetDisplayValue(float storedValue, const CThemeLegendData& legend) const {
    if (storedValue == NoDataValue)
        return storedValue;
    float v = storedValue;
    // The scale comes off before the units change: for type 5 with both codes 1, a stored 15
    // becomes 1.5 and then 4.92.
    if (IsLandscapeScaled(LayerType))
        v = F(static_cast<double>(v) / LandscapeScale(LayerType));
    return ConvertUnits(v, UnitsIndex, legend.GetUnitsIndex());
}

float CTheme::GetStoredValue(float displayValue, const CThemeLegendData& legend) const {
    if (displayValue == NoDataValue)
        return displayValue;
    const int a = legend.GetUnitsIndex();
    const int u = UnitsIndex;
    double v = displayValue;
    switch (LayerType) {
    case 0:
    case 11:
    case 32:
        // The units are passed display first, as the conversion runs backwards; value_or keeps the
        // value when no factor applies.
        v = ByFactor(v, a, u, FeetPerMeter).value_or(v);
        break;
    case 1:
        if (u == 1 && a == 0)
            v = std::tan(v * std::numbers::pi / 180.0) * 100.0;
        else if (u == 0 && a == 1)
            v = RoundHalfUp(std::atan(v / 100.0) * 180.0 / std::numbers::pi);
        break;
    case 2:
        v = AspectToAzimuth(v, u);
        break;
    case 4:
        v = CoverClassToPercent(v, u);
        break;
    case 5:
    case 6:
        if ((u == 1 || u == 3) && a == 1)
            v = v / FeetPerMeter;
        else if ((u == 2 || u == 4) && a == 0)
            v = v * FeetPerMeter;
        break;
    case 7:
        if (u == 1 || u == 3) {
            if (a == 1)
                v = v / 100.0;
            else if (a == 2)
                v = v * KgM3PerLbFt3;
            else if (a == 3)
                v = v * KgM3PerLbFt3 / 1000.0;
        } else if (u == 2 || u == 4) {
            if (a == 0)
                v = v / KgM3PerLbFt3;
            else if (a == 1)
                v = v / KgM3PerLbFt3 / 100.0;
            else if (a == 3)
                v = v / 1000.0;
        }
        break;
    case 8:
        if (u == 1 && a == 1)
            v = v * MgHaPerTonAcre;
        else if (u == 2 && a == 0)
            v = v / MgHaPerTonAcre;
        break;
    case 12:
    case 20:
    case 22:
    case 23:
    case 24:
    case 35:
        if (u == 0 && a == 2) {
            // Undoes the three steps of ConvertUnits in reverse, again narrowing in between: about
            // 29.83 becomes 1968.48, 32.808 and 10.
            const float feetPerHour = F(v * 66.0);
            const float feetPerMinute = F(static_cast<double>(feetPerHour) / 60.0);
            v = static_cast<double>(feetPerMinute) / FeetPerMeter;
        } else {
            v = ByFactor(v, a, u, FeetPerMeter).value_or(v);
        }
        break;
    case 13:
    case 38:
        // Here the stored unit comes first, because the factor leads from unit 1 to unit 0.
        v = ByFactor(v, u, a, KwmPerBtuFts).value_or(v);
        break;
    case 14:
        v = ByFactor(v, a, u, BtuFt2PerKjM2).value_or(v);
        break;
    case 19:
    case 34:
        // The table holds both directions, so swapping the units is enough.
        v = ConvertUnits(displayValue, a, u);
        break;
    case 21:
        if (u == 1 && a == 0)
            v = v * 180.0 / std::numbers::pi;
        else if (u == 0 && a == 1)
            v = v * std::numbers::pi / 180.0;
        break;
    case 43:
        v = ByFactor(v, a, u, BtuMinFt2PerKjMinM2).value_or(v);
        break;
    default:
        break;
    }
    float result = F(v);
    // The scale goes on last, mirroring GetDisplayValue: 4.92 becomes 1.5 and then 15.
    if (IsLandscapeScaled(LayerType))
        result = F(static_cast<double>(result) * LandscapeScale(LayerType));
    return result;
}

// Keeps the pointer without owning it, so the theme must outlive the sampler.
ThemeRowSampler::ThemeRowSampler(const CTheme* sampled) : theme(sampled) {}

void ThemeRowSampler::SetY(double y) {
    row = theme ? theme->RowAtY(y) : -1;
    // Further positions in the same row cost no read. For the same reason, cells changed after
    // loading are not seen until another row has been loaded.
    if (row < 0 || row == loadedRow)
        return;
    cells.resize(static_cast<size_t>(theme->Columns));
    theme->ReadRow(row, 0, theme->Columns, cells.data());
    loadedRow = row;
}

float ThemeRowSampler::At(double x) const {
    // Without a theme there is no NoDataValue to ask for, so a fixed number is returned.
    if (!theme)
        return -9999.0f;
    // Answers for the row of the latest SetY; a position off the grid in either direction gives
    // no-data.
    const int32_t column = row < 0 ? -1 : theme->ColumnAtX(x);
    return column < 0 ? theme->NoDataValue : cells[static_cast<size_t>(column)];
}
