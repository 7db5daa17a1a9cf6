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
//
// How it works (choices of ours are marked so):
// - Inputs: "key: value" lines after "#SpatialZelom-Inputs-File-Version-1", LF or CRLF; band
//   numbers from 1; relative paths from the inputs file's folder. The output grids take the
//   fuelbed raster's geometry (north-up, square cells). Moisture rasters are sampled at the centre
//   of each fuelbed cell (nearest cell, reprojected when the two rasters' coordinate systems
//   differ) and divided by 10^ZELOM_Moisture_Precision; where a raster has no value the constant
//   applies and the warnings log counts the cells. Duff moisture is 3 x the 1000-hour moisture
//   with ZELOM_Duff_1000_Hour_x_3, and never below 10 % with ZELOM_10_Percent_Duff_Moisture.
//   Cells whose centre lies outside the limiting shapefile's polygons (even-odd rule) are no data.
// - Fuelbeds: loadings in t/ac and duff depth in inches from the ZELOM_Fuelbeds_File, then from
//   the built-in default table (data/spatialzelom, documented there). A number in neither makes
//   its cells no data with one warnings line per number; fuelbed 0 holds no fuel unless listed.
// - Consumption (engines/spatialzelom/README.md gives each equation and its paper): litter, herbs
//   and 1-hour fuels burn wholly; 10-hour wood by a diameter-reduction rule of ours on the 10-hour
//   moisture, 100-hour and 3-inch and larger wood by the same rule on the 1000-hour moisture,
//   rotten wood losing twice the diameter of sound; shrubs by season (ours); foliage by the given
//   percent and branches by half of it (Reinhardt et al. 2001); duff depth and load by region and
//   duff moisture: Brown, Marsden, Ryan and Reinhardt (1985) in the Interior West, Pacific West and
//   North East, Hough (1978) in the South East, nothing above the smouldering limit of Frandsen
//   (1987), 110 %; mineral soil exposed from the duff-depth reduction (Brown et al. 1985). With
//   ZELOM_Use_Consumption_Equations: 0 the fuelbeds file's own consumed fractions apply where it
//   gives them.
// - Phases: duff smoulders, fine fuels, shrubs and crown fuels flame (Reinhardt et al. 2001);
//   sound wood above 3 inches flames for 70 % of its loss (40 % from 9 inches), rotten wood for
//   20 % (ours).
// - Emissions (lb/ac): phase consumption x phase emission factors, the expanded set from Urbanski
//   (2014; flaming from prescribed temperate-forest fires, smouldering from residual smouldering
//   combustion), the legacy set fire-averaged from Andreae and Merlet (2001, extratropical forest).
//   PM10 is PM2.5 x 17.6 / 13.0 (total particulate over PM2.5 in Andreae and Merlet 2001).
// - Carbon (t/ac): half the dry biomass of each pool, before and after the fire.
// - Statistics CSV: Code, Output, Keyword, Units, Minimum, Maximum, Mean, Cells, Area_Total,
//   Total_Units, a row per selected output over its data cells; the area total is the sum over
//   the cells' acres (t, lb, acres for percentages, acre-inches for depths).
// - Runs in parallel over rows with OpenMP (OMP_NUM_THREADS, else all processors, unless SetThreadCount says
// otherwise);
//   progress is 0 until RunSpatialZelom reads, exactly 1 only after a successful run.
#pragma once

#define SPATIALZELOM_API __attribute__((visibility("default")))

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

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
    SZ_ERR_VALUE = 4,           // a line is refused: a value that does not read, a repeat, a misspelt key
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
    const char* GetProjection(); // WKT of the fuelbed raster; empty when it has none
    int GetWarningCount();       // lines in the warnings log
    void
    SetThreadCount(int count); // OpenMP threads of a run; 0 or less: OMP_NUM_THREADS, else all processors
    // A run whose outputs go to write(code, firstRow, rowCount, values) strip by strip as they are done
    // (stripRows rows but the last, northern strip first, every selected output of a strip in turn, one
    // call at a time), so that memory grows with the threads and not with the outputs; no grid is kept
    // (GetOutputLayer gives null), the statistics and warnings are those of RunSpatialZelom. A false
    // return stops the run with SZ_ERR_WRITE_FILE.
    int RunSpatialZelomInStrips(const std::function<bool(int, int, int, const float*)>& write, int stripRows);
    static const char* GetOutputKeyword(int code); // inputs-file keyword without its colon, or null
    static const char* GetOutputUnits(int code);   // unit of the code's grid (lb/ac, t/ac, percent, in)
    // Every setting line of an inputs text or run log that a load refuses for its value, each as its
    // line (from 0) and why; a load stops at the first. For the program's import of runs.
    static std::vector<std::pair<size_t, std::string>> RefusedSettings(const std::string& text);

private:
    std::unique_ptr<spatialzelom::Engine> engine;
};
