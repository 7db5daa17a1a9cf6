// The engine behind CSpatialZelom.
#pragma once

#include "engines/spatialzelom/Buffer.h"
#include "engines/spatialzelom/Fuelbeds.h"
#include "engines/spatialzelom/Science.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace spatialzelom {

// What the inputs file says, paths resolved against its folder.
struct ZelomInputs {
    std::string fuelbedFile;
    int fuelbedBand = 0; // 1-based
    std::string fuelbedsTableFile;
    int region = InteriorWest;
    int season = Summer;
    double tenHourPct = 6, thousandHourPct = 10, duffPct = 30;
    int percentFoliageBranch = 75;
    bool expandedEmissions = true;
    bool useConsumptionEquations = false;
    bool duffFromThousandHour = false;
    bool duffTenPercentMinimum = true;
    int precision = 0;
    std::string tenHourFile, thousandHourFile, duffFile;
    int tenHourBand = 0, thousandHourBand = 0, duffBand = 0; // 1-based
    std::string limitingShapefile;
    std::vector<int> outputs; // selected codes in code order, each once
};

// A setting line refused for its value: its index among the text's lines and the error number.
struct ZelomRefusal {
    size_t line = 0;
    int code = 0;
};

// Reads the inputs text; SPATIALZELOM_OK or an error number with a detail text, which names the
// file as origin. With every given, each value refused is put there and the reading goes on (the
// first line, the file's structure and its outputs are then not judged, as in a run log).
int ParseZelomInputs(const std::string& text, const std::string& folder, ZelomInputs& inputs,
                     std::string& detail, const std::string& origin = {},
                     std::vector<ZelomRefusal>* every = nullptr);

// Every setting line of a text that the engine refuses for its value, with the engine's words for it.
std::vector<std::pair<size_t, std::string>> RefusedZelomSettings(const std::string& text);

// A polygon set for the cell test: rings of map coordinates, inside by the even-odd rule.
struct Polygons {
    std::vector<std::vector<std::pair<double, double>>> rings;
};

// Reads the polygons of a shapefile, brought onto the raster's coordinate system when both carry
// one; false with a detail text when it does not open or holds no polygon.
bool ReadLimitingPolygons(const std::string& path, const std::string& rasterWkt, Polygons& polygons,
                          std::string& detail);

class Engine {
public:
    int Load(const std::string& path);
    // One strip of an output: rowCount x cols values from firstRow (northern row first); false stops the run.
    using StripWriter = std::function<bool(int code, int firstRow, int rowCount, const float* values)>;
    // With a writer, the outputs go to it strip by strip in row order, output after output within a strip
    // and on one thread at a time, and are not kept as grids; without one they are kept for Layer().
    int Run(const StripWriter& writer = {}, int stripRows = 32);
    const char* ErrorText(int code);

    double Progress() const { return progress.load(); }
    void Cancel() { cancelRequested.store(true); }

    double Resolution() const { return cellSize; }
    double South() const { return south; }
    double West() const { return west; }
    int Rows() const { return rows; }
    int Cols() const { return cols; }
    const float* Layer(int code) const;
    const std::string& Projection() const { return projection; }
    int WarningCount() const { return static_cast<int>(warnings.size()); }
    void SetThreads(int count) { threads = count; }

    int WriteStatistics(const std::string& path) const;
    int WriteWarnings(const std::string& path) const;
    // The line of the warnings log naming the rules of ours the run applies (README, "Still rules of
    // ours"), written once per run.
    std::string RulesOfOurs() const;

private:
    int Fail(int code, const std::string& detail);
    bool Cancelled() const { return cancelRequested.load(std::memory_order_relaxed); }
    // A moisture raster sampled nearest-cell on the fuelbed grid, in percent.
    struct MoistureGrid {
        Buffer<float> window; // the part of the band under the grid; NaN where it has no value
        int windowCols = 0;
        bool separable = true;             // same coordinate system, not rotated: index by row and column
        std::vector<int32_t> rowOf, colOf; // window row of each grid row, window column of each grid column
        std::vector<int32_t> cellOf;       // otherwise the window cell of each grid cell; -1 outside
        float At(int r, int c, int cols) const {
            size_t i;
            if (separable) {
                const int32_t wr = rowOf[static_cast<size_t>(r)], wc = colOf[static_cast<size_t>(c)];
                if (wr < 0 || wc < 0)
                    return std::numeric_limits<float>::quiet_NaN();
                i = static_cast<size_t>(wr) * static_cast<size_t>(windowCols) + static_cast<size_t>(wc);
            } else {
                const int32_t k =
                    cellOf[static_cast<size_t>(r) * static_cast<size_t>(cols) + static_cast<size_t>(c)];
                if (k < 0)
                    return std::numeric_limits<float>::quiet_NaN();
                i = static_cast<size_t>(k);
            }
            return window[i];
        }
        bool Empty() const { return !window; }
    };
    // On `team` threads.
    int ReadMoisture(const std::string& file, int band, MoistureGrid& grid, int team);
    int ReadFuelbeds(Buffer<int32_t>& fuel);
    // An output's minimum, maximum, sum and count of cells with data, taken in row order.
    struct Sums {
        double lo = 0, hi = 0, sum = 0;
        long long count = 0;
        void Add(const float* values, size_t n);
    };
    void Statistics();
    void Statistics(const std::vector<Sums>& sums);

    std::atomic<double> progress{0.0};
    std::atomic<bool> cancelRequested{false};
    bool loaded = false, ran = false;
    ZelomInputs inputs;
    FuelbedTable userTable, defaultTable;
    Polygons limit;
    bool hasLimit = false;

    double cellSize = 0, south = 0, west = 0, cellAcres = 0;
    int rows = 0, cols = 0;
    int threads = 0, threadCount = 1;
    size_t loadWarnings = 0;
    std::string projection;
    std::vector<std::string> warnings;
    std::map<int, std::string> details; // detail text of each error number met
    std::mutex detailsLock;
    std::string errorText;

    std::vector<Buffer<float>> layers; // by code; empty unless selected
    struct Stat {
        int code = 0;
        double minimum = 0, maximum = 0, mean = 0, total = 0;
        long long cells = 0;
    };
    std::vector<Stat> stats;
};

} // namespace spatialzelom
