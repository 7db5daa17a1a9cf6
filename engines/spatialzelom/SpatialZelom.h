// The spatial fire-effects engine: fuel consumption, emissions, carbon and soil effects cell by
// cell over a raster of fuelbed numbers.
//
// Typical launch: construct, LoadInputsFile(path) and, on a worker, RunSpatialZelom(); then the grid
// geometry, GetOutputLayer for each selected output code, WriteStatisticsCSV and
// WriteWarningsLogFile. GetProgress and CancelSpatialZelom may be called from any other thread at
// any time, also before LoadInputsFile.
//
// Output codes are those of the inputs file: 0-20 emissions (3 x species + phase), 21-92 and
// 107-110 consumption (four figures per fuel component), 93-106 carbon (93 + 2 x pool + stage),
// 111 mineral soil exposed. Only the codes the inputs file selects are computed and kept.
#pragma once

#define SPATIALZELOM_API __attribute__((visibility("default")))

#include <memory>

namespace spatialzelom {
class Engine;
}

constexpr int SPATIALZELOM_OK = 1;
constexpr int SPATIALZELOM_OUTPUT_CODES = 112; // codes 0 to 111
constexpr float SPATIALZELOM_NODATA = -9999.0f;

// Result numbers other than SPATIALZELOM_OK; GetErrorMessage gives the text of each.
enum SpatialZelomError {
    SZ_ERR_INPUTS_OPEN = 2,     // the inputs file does not open
    SZ_ERR_INPUTS_VERSION = 3,  // not a fire-effects inputs file
    SZ_ERR_VALUE = 4,           // a keyword's value does not read
    SZ_ERR_FUELBED_FILE = 5,    // fuelbed raster missing or not opened
    SZ_ERR_FUELBED_BAND = 6,    // fuelbed band outside the raster
    SZ_ERR_REGION = 7,          // unknown region
    SZ_ERR_SEASON = 8,          // unknown season
    SZ_ERR_PRECISION = 9,       // moisture precision outside 0-9
    SZ_ERR_MOISTURE = 10,       // a constant moisture or the foliage/branch percent out of range
    SZ_ERR_MOISTURE_FILE = 11,  // a moisture raster missing or not opened
    SZ_ERR_MOISTURE_BAND = 12,  // a moisture band outside its raster
    SZ_ERR_LIMITING_SHAPE = 13, // the limiting shapefile does not open or holds no polygon
    SZ_ERR_FUELBEDS_FILE = 14,  // the fuelbeds table does not open or does not read
    SZ_ERR_NO_OUTPUTS = 15,     // no output selected
    SZ_ERR_NOT_LOADED = 16,     // RunSpatialZelom before a successful LoadInputsFile
    SZ_ERR_CANCELLED = 17,      // the run was cancelled
    SZ_ERR_OUT_OF_MEMORY = 18,  // the output grids do not fit in memory
    SZ_ERR_WRITE_FILE = 19,     // a statistics or warnings file does not write
    SZ_ERR_NOT_RUN = 20,        // a writer called before a successful run
    SZ_ERR_INTERNAL = 21,       // anything else
};

class SPATIALZELOM_API CSpatialZelom {
public:
    CSpatialZelom();
    ~CSpatialZelom();
    CSpatialZelom(const CSpatialZelom&) = delete;
    CSpatialZelom& operator=(const CSpatialZelom&) = delete;

    int LoadInputsFile(const char* path); // 1 or an error number
    int RunSpatialZelom();                // blocks on the calling thread; 1 or an error number
    // Text of any number (never null); valid until the next call on this object.
    const char* GetErrorMessage(int code);

    // From any thread at any time: a fraction 0 to 1 that is exactly 1 only after a successful
    // run; the cancel makes a running RunSpatialZelom return SZ_ERR_CANCELLED within a second.
    double GetProgress();
    void CancelSpatialZelom();

    // Geometry of every output grid: the fuelbed raster's (cell size in both directions).
    double GetResolution();
    double GetSouth();
    double GetWest();
    int GetNumberRows();
    int GetNumberCols();
    // Rows x columns floats of an output code, northern row first, -9999 no data, in the first
    // unit of its theme type (t/ac, lb/ac, percent, inches); engine-owned; null when the code was
    // not selected or no run has succeeded.
    const float* GetOutputLayer(int code);

    // Text files: a CSV with a row per selected output (minimum, maximum, mean, area total) and
    // the warnings log of the last load and run. 1 or an error number.
    int WriteStatisticsCSV(const char* path);
    int WriteWarningsLogFile(const char* path);

    // Ours, for the runner and benchmarks.
    const char* GetProjection();                   // WKT of the fuelbed raster; empty when it has none
    int GetWarningCount();                         // lines in the warnings log
    void SetThreadCount(int count);                // OpenMP threads of a run; 0 or less: all processors
    static const char* GetOutputKeyword(int code); // inputs-file keyword without its colon, or null

private:
    std::unique_ptr<spatialzelom::Engine> engine;
};
