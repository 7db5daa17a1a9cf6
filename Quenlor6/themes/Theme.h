#pragma once
// A grid theme: one north-up raster of float cells (row 0 north, column 0 west) with a layer type,
// a units index, a name and a projection. Its cells live in memory rows, in a temporary ".qnb"
// grid file, or in place in a landscape file; callers read them only through this class.
// A theme has no locks: a file-backed theme is read by one thread at a time.

#include "Quenlor6/themes/CellRect.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class CThemeLegendData;
class CHeaderData;
class GDALRasterBand;

class CTheme {
public:
    CTheme();
    virtual ~CTheme();
    CTheme(const CTheme&) = delete;
    CTheme& operator=(const CTheme&) = delete;

    int16_t UnitsIndex = 0; // how the cells are stored (see ConvertUnits)
    std::string Name;
    std::string SourcePath; // file the theme was read from; empty for engine outputs
    int32_t LayerType = 10;
    double North = 0.0, East = 0.0, South = 0.0, West = 0.0;
    double CellWidth = 0.0, CellHeight = 0.0;
    int32_t Rows = 0, Columns = 0;
    float NoDataValue = -9999.0f;
    std::string ProjectionText; // WKT, or the first line of a ".prj"
    int32_t BandNumber = 1;
    float Minimum = 0.0f, Maximum = 0.0f; // kept for the document; no maker sets them
    // Why the last file maker refused its file, naming the file ("" when it did not say).
    std::string ReadError;

    // Cell access. Cells outside the grid read as the no-data value.
    float GetCellValue(int32_t column, int32_t row) const;
    float GetValueAt(double x, double y) const;
    // The row and the column GetValueAt reads for a map y and a map x; -1 when outside the grid.
    int32_t RowAtY(double y) const;
    int32_t ColumnAtX(double x) const;
    void GetCellCenter(int32_t row, int32_t column, double& x, double& y) const;
    void SetCellValue(int32_t row, int32_t column, float value);
    int SetRowFromLandscape(int32_t row, const int16_t* values, int32_t bandCount);
    // count cells of one row from firstColumn; cells outside the grid give the no-data value.
    void ReadRow(int32_t row, int32_t firstColumn, int32_t count, float* out) const;

    // Scans. Minimum and maximum are 1e9 and 0 when no cell holds a value.
    void GetMinMax(float& minimum, float& maximum) const;
    void GetMinMaxInRect(const CellRect& rect, float& minimum, float& maximum) const;
    std::vector<float> GetUniqueValues() const;
    std::vector<float> GetUniqueValuesInRect(const CellRect& rect) const;

    // Memory rows of a theme with a temporary grid file. Loading returns false (and keeps
    // reading from the file) when the rows cannot be allocated or read.
    bool LoadIntoMemory();
    void ReleaseMemory();

    // Units of the theme's layer type; values equal to the no-data value pass unchanged.
    float ConvertUnits(float value, int fromUnits, int toUnits) const;
    float GetDisplayValue(float storedValue, const CThemeLegendData& legend) const;
    float GetStoredValue(float displayValue, const CThemeLegendData& legend) const;

    // Makers: each is called once on a freshly constructed theme.
    int LoadGridFile(int32_t layerType, const std::string& path);
    int ImportGdalRaster(int32_t layerType, const std::string& path);
    int ImportGdalBand(int32_t layerType, const std::string& path, int32_t bandNumber);
    int AttachLandscapeBand(int32_t layerType, const CHeaderData& header, const std::string& landscapePath,
                            int16_t unitsIndex, int64_t headerWords, int32_t bandCount, int32_t bandIndex);
    int LoadLandscapeBand(int32_t layerType, CHeaderData& header, GDALRasterBand* band, int16_t unitsIndex);
    int ReloadFromBand(GDALRasterBand* band);
    int CreateFromFloatGrid(const std::string& name, double south, double west, double cellWidth,
                            double cellHeight, int32_t rows, int32_t columns, float noData,
                            const float* values, int16_t unitsIndex, int32_t layerType);
    int CreateFromDoubleGrid(const std::string& name, double south, double west, double cellWidth,
                             double cellHeight, int32_t rows, int32_t columns, float noData,
                             const double* values, int16_t unitsIndex, int32_t layerType);

    // Writers and the binary theme file of the project data.
    int SaveBinary(const std::string& path) const;
    int LoadBinary(const std::string& path);
    // One Float32 band of the display values in the legend's units, with the landscape projection.
    int ExportGeoTiff(const std::string& landscapeProjection, const std::string& path,
                      const CThemeLegendData& legend) const;

    // Which store answers reads.
    bool HasMemoryRows() const { return hasRows; }
    bool HasTempFile() const { return tempFile != nullptr; }
    const std::string& GetTempFilePath() const { return tempPath; }
    bool IsInPlace() const { return !hasRows && !tempFile && landscapeFile && !SourcePath.empty(); }
    // A memory row, or null without memory rows.
    const float* GetRow(int32_t row) const;

private:
    bool AllocateRows();
    void FreeRows();
    bool CreateTempFile();
    void DeleteTempFile();
    void CloseAll();
    void SetExtentFromHeader(const CHeaderData& header);
    template <typename T>
    int CreateFromGrid(const std::string& name, double south, double west, double cellWidth,
                       double cellHeight, int32_t rows, int32_t columns, float noData, const T* values,
                       int16_t unitsIndex, int32_t layerType);
    int ImportGdal(int32_t layerType, const std::string& path, int32_t bandNumber, bool chosenBand);
    int ReadAsciiGrid(const std::string& path);
    int ReadBandAsIntegers(GDALRasterBand* band);

    std::FILE* textFile = nullptr; // the ASCII grid, kept open while the theme lives
    std::vector<float> cells;      // memory rows, row after row
    bool hasRows = false;
    mutable std::FILE* tempFile = nullptr;
    std::string tempPath;
    mutable std::FILE* landscapeFile = nullptr;
    int64_t landscapeHeaderWords = 0;
    int32_t landscapeBandCount = 0;
    int32_t landscapeBandIndex = 0;
};

// GetValueAt's answers for the points of one map row at a time: the theme row under them is read
// in one go, not cell by cell with a seek each (a file-backed theme of millions of cells).
class ThemeRowSampler {
public:
    explicit ThemeRowSampler(const CTheme* theme);
    // The points asked for from here on lie at this y.
    void SetY(double y);
    // The value at (x, the y set last).
    float At(double x) const;

private:
    const CTheme* theme;
    int32_t row = -1;
    int32_t loadedRow = -1;
    std::vector<float> cells;
};
