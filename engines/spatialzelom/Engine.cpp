/*
 * Computes fire effects for each cell of a fuelbed raster and reports them as grids, statistics
 * and warnings. Load parses the inputs file, checks the rasters and reads the fuelbed tables; Run
 * then reads the rasters, computes the rows in parallel and either keeps one grid per output or
 * hands strips to a writer. The flag loaded admits Run, and ran admits Layer and the two Write
 * methods. Output k means inputs.outputs[k] throughout: in the extractors, the sums, the stage
 * rows and the statistics.
 */
#include "engines/spatialzelom/Engine.h"

#include "engines/firescience/RegularInput.h"
#include "engines/spatialzelom/Codes.h"
#include "engines/spatialzelom/SpatialZelom.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <numbers>
#include <sstream>
#include <thread>
#include <unordered_map>

#include <gdal_priv.h>
#include <ogr_spatialref.h>
#include <omp.h>

namespace spatialzelom {

namespace {

constexpr float NoData = SPATIALZELOM_NODATA;
// ReadFuelbeds turns negative numbers into this marker, so it cannot be mistaken for a fuelbed of
// the raster.
constexpr int32_t NoFuelbed = std::numeric_limits<int32_t>::min();
constexpr double SquareMetresPerAcre = 4046.8564224;
constexpr int ChunkRows = 128; // rows read at a time, so a cancel is seen soon

using Dataset = GDALDatasetUniquePtr;
// Coordinate transformations are freed through the library's DestroyCT, so unique_ptr needs a
// deleter of its own.
struct TransformDestroyer {
    void operator()(OGRCoordinateTransformation* t) const { OGRCoordinateTransformation::DestroyCT(t); }
};

// The raster, or null with why naming the file and the reason. A FIFO as the raster or a side
// file GDAL reads (.aux.xml, world file) would hold the open for ever.
Dataset OpenRaster(const std::string& path, std::string& why) {
    static std::once_flag registered;
    // The readers of a run may open their rasters at the same moment; call_once lets one of them
    // register the drivers while the others wait.
    std::call_once(registered, [] { GDALAllRegister(); });
    why = firescience::NotRegularWithSideFiles(path);
    if (!why.empty())
        return Dataset();
    Dataset ds(static_cast<GDALDataset*>(
        GDALOpenEx(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr)));
    if (!ds)
        why = path + " does not open";
    return ds;
}

// The whole file, or false with why naming it and the reason.
bool ReadText(const std::string& path, std::string& text, std::string& why) {
    std::ifstream in;
    firescience::OpenRegularInput(in, path, std::ios::in | std::ios::binary, &why);
    if (!in) {
        why = firescience::FileFailureText(path, why);
        return false;
    }
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    // An empty file puts s, not in, into a failed state, so it counts as read and gives an empty
    // text.
    return !in.bad();
}

// For one number in one conversion; snprintf cuts a result that would pass 63 characters.
std::string Format(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The texts have no full stop because ErrorText adds the detail and then the stop. An unknown code
// gives null, so that ErrorText can name its number.
const char* BaseText(int code) {
    switch (code) {
    case SPATIALZELOM_OK:
        return "No error";
    case SZ_ERR_INPUTS_OPEN:
        return "Unable to open the SpatialZelom inputs file";
    case SZ_ERR_INPUTS_VERSION:
        return "Not a SpatialZelom inputs file";
    case SZ_ERR_VALUE:
        return "A line of the SpatialZelom inputs file is refused";
    case SZ_ERR_FUELBED_FILE:
        return "Unable to use the fuelbed raster";
    case SZ_ERR_FUELBED_BAND:
        return "The fuelbed layer number is not a band of the fuelbed raster";
    case SZ_ERR_REGION:
        return "Unknown region (InteriorWest, PacificWest, NorthEast or SouthEast)";
    case SZ_ERR_SEASON:
        return "Unknown season (Spring, Summer, Fall or Winter)";
    case SZ_ERR_PRECISION:
        return "The moisture precision must be a whole number from 0 to 9";
    case SZ_ERR_MOISTURE:
        return "A moisture or the percent of foliage and branches consumed is out of range";
    case SZ_ERR_MOISTURE_FILE:
        return "Unable to use a moisture raster";
    case SZ_ERR_MOISTURE_BAND:
        return "A moisture layer number is not a band of its raster";
    case SZ_ERR_LIMITING_SHAPE:
        return "Unable to use the limiting shapefile";
    case SZ_ERR_FUELBEDS_FILE:
        return "Unable to read the fuelbeds file";
    case SZ_ERR_NO_OUTPUTS:
        return "No SpatialZelom outputs are selected";
    case SZ_ERR_NOT_LOADED:
        return "The SpatialZelom inputs are not loaded";
    case SZ_ERR_CANCELLED:
        return "The SpatialZelom run was cancelled";
    case SZ_ERR_OUT_OF_MEMORY:
        return "Not enough memory for the SpatialZelom outputs";
    case SZ_ERR_WRITE_FILE:
        return "Unable to write the file";
    case SZ_ERR_NOT_RUN:
        return "There are no SpatialZelom results to write";
    case SZ_ERR_INTERNAL:
        return "SpatialZelom internal error";
    default:
        return nullptr;
    }
}

// How one output code is taken from a cell's effects.
struct Extractor {
    int code;
    enum Kind { Emission, Carbon, MineralSoil, Consumption } kind;
    // What the two indices mean depends on kind: species and phase for Emission, pool and stage
    // for Carbon, component and figure for Consumption. MineralSoil leaves them at 0.
    int a, b;
};

// Undoes EmissionCode, ConsumptionCode and CarbonCode, so the three functions and these ranges
// must change together. The order of the tests matters: the test for 92 and below relies on the
// emissions being gone already. Code 27 gives component (27 - 21) / 4 = 1 and figure 6 % 4 = 2,
// Consumed.
Extractor MakeExtractor(int code) {
    if (code <= 20)
        return {code, Extractor::Emission, code / 3, code % 3};
    if (code >= 93 && code <= 106)
        return {code, Extractor::Carbon, (code - 93) / 2, (code - 93) % 2};
    if (code == MineralSoilCode)
        return {code, Extractor::MineralSoil, 0, 0};
    if (code <= 92)
        return {code, Extractor::Consumption, (code - 21) / 4, (code - 21) % 4};
    // Codes 107-110 remain, the four figures of duff depth: 109 is figure 2, its consumed depth.
    return {code, Extractor::Consumption, DuffDepth, code - 107};
}

// Runs for each output of each computed cell. The postburn, percent and carbon figures are worked
// out from the cell's effects here, so just the selected ones cost time.
inline float Extract(const Extractor& x, const CellEffects& e) {
    switch (x.kind) {
    case Extractor::Emission:
        return static_cast<float>(e.emissions[x.a][x.b]);
    case Extractor::Carbon:
        return static_cast<float>(CarbonPool(e, x.a, x.b == 1));
    case Extractor::MineralSoil:
        return static_cast<float>(e.mineralSoilPct);
    default:
        switch (x.b) {
        case Preburn:
            return static_cast<float>(e.preburn[x.a]);
        case Postburn:
            return static_cast<float>(e.Postburn(x.a));
        case Consumed:
            return static_cast<float>(e.consumed[x.a]);
        default:
            return static_cast<float>(e.PercentReduced(x.a));
        }
    }
}

// A field with a comma, a quote or a line break is put in quotes and its own quotes are doubled.
// The size classes need this: Sound 3-6" Fuel holds an inch mark.
std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

} // namespace

int Engine::Fail(int code, const std::string& detail) {
    std::lock_guard<std::mutex> lock(detailsLock); // the readers of a run fail on their own threads
    // One detail is kept per code, the latest replacing the one before. The code is handed back so
    // that a caller can record and return in one statement.
    details[code] = detail;
    return code;
}

// Joins the general text and the detail last recorded, as in: Unable to use the fuelbed raster:
// a.tif is rotated. The pointer leads into errorText, which the next call overwrites.
const char* Engine::ErrorText(int code) {
    const char* base = BaseText(code);
    if (!base) {
        errorText = "Unknown SpatialZelom error " + std::to_string(code) + ".";
        return errorText.c_str();
    }
    errorText = base;
    auto it = details.find(code);
    if (it != details.end() && !it->second.empty())
        errorText += ": " + it->second;
    errorText += ".";
    return errorText.c_str();
}

// Parses into a scratch object and gathers the refusals in a list instead of taking the return
// code. Each pair holds a refusal's line and the general text of its code.
std::vector<std::pair<size_t, std::string>> RefusedZelomSettings(const std::string& text) {
    ZelomInputs scratch;
    std::string detail;
    std::vector<ZelomRefusal> every;
    ParseZelomInputs(text, "", scratch, detail, "", &every);
    std::vector<std::pair<size_t, std::string>> refused;
    for (const ZelomRefusal& r : every)
        refused.emplace_back(r.line, std::string(BaseText(r.code)) + ".");
    return refused;
}

// Whatever the earlier load and run left is dropped first, and loaded is set at the very end, so
// after a failed load Run answers SZ_ERR_NOT_LOADED. The rasters are opened here to check them and
// to take the grid's geometry; their cells are read in Run.
int Engine::Load(const std::string& path) {
    loaded = ran = false;
    warnings.clear();
    layers.clear();
    stats.clear();
    progress.store(0.0);
    if (Cancelled())
        return Fail(SZ_ERR_CANCELLED, "");
    std::string text, detail;
    if (path.empty() || !ReadText(path, text, detail))
        return Fail(SZ_ERR_INPUTS_OPEN, path.empty() ? path : detail);
    const int rc =
        ParseZelomInputs(text, std::filesystem::path(path).parent_path().string(), inputs, detail, path);
    if (rc != SPATIALZELOM_OK)
        return Fail(rc, detail);

    Dataset fuel = OpenRaster(inputs.fuelbedFile, detail);
    if (!fuel)
        return Fail(SZ_ERR_FUELBED_FILE, detail);
    if (inputs.fuelbedBand > fuel->GetRasterCount())
        return Fail(SZ_ERR_FUELBED_BAND, "band " + std::to_string(inputs.fuelbedBand) + " of " +
                                             std::to_string(fuel->GetRasterCount()) + " in " +
                                             inputs.fuelbedFile);
    double gt[6];
    if (fuel->GetGeoTransform(gt) != CE_None)
        return Fail(SZ_ERR_FUELBED_FILE, inputs.fuelbedFile + " has no georeferencing");
    // Elements 2 and 4 of the transform are the rotation terms. The grid's geometry is held as
    // west, south and one cell size, which cannot describe a turned raster.
    if (gt[2] != 0 || gt[4] != 0)
        return Fail(SZ_ERR_FUELBED_FILE, inputs.fuelbedFile + " is rotated");
    // The negated test also refuses a NaN width. Height may differ from width by a millionth of
    // it, 0.00003 for a cell of 30, which lets rounding in the file's header pass.
    if (!(gt[1] > 0) || std::fabs(std::fabs(gt[5]) - gt[1]) > 1e-6 * gt[1])
        return Fail(SZ_ERR_FUELBED_FILE, inputs.fuelbedFile + " does not have square cells");
    cols = fuel->GetRasterXSize();
    rows = fuel->GetRasterYSize();
    cellSize = gt[1];
    west = gt[0];
    // A negative row height means that the origin is the north edge: origin 3000 with 100 rows of
    // -30 puts the south edge at 0. A positive height means that the origin is the south edge
    // already.
    south = gt[5] < 0 ? gt[3] + rows * gt[5] : gt[3];
    const char* wkt = fuel->GetProjectionRef();
    projection = wkt ? wkt : "";

    // Acres of a cell, for the area totals.
    OGRSpatialReference srs;
    if (!projection.empty() && srs.importFromWkt(projection.c_str()) == OGRERR_NONE && srs.IsGeographic()) {
        // The sides of the cell are in degrees here, and a degree of longitude shrinks with the
        // cosine of the latitude. At the equator a cell of 0.001 degree is 111.32 m by 110.574 m,
        // about 3.04 acres.
        const double lat = (south + rows * cellSize / 2) * std::numbers::pi / 180.0;
        cellAcres = cellSize * 111320.0 * std::cos(lat) * cellSize * 110574.0 / SquareMetresPerAcre;
        warnings.push_back("The fuelbed raster has geographic coordinates: area totals take the cell area at "
                           "its middle latitude.");
    } else if (!projection.empty() && srs.IsProjected()) {
        // The linear unit converts the side to metres first, so grids in feet come out right too.
        // A 30 m cell is 900 / 4046.86 = 0.2224 acres.
        const double m = cellSize * srs.GetLinearUnits();
        cellAcres = m * m / SquareMetresPerAcre;
    } else {
        cellAcres = cellSize * cellSize / SquareMetresPerAcre;
        warnings.push_back(
            "The fuelbed raster has no coordinate system: area totals take its cells in metres.");
    }

    const struct {
        const std::string* file;
        int band;
    } grids[] = {{&inputs.tenHourFile, inputs.tenHourBand},
                 {&inputs.thousandHourFile, inputs.thousandHourBand},
                 {&inputs.duffFile, inputs.duffBand}};
    // An empty name means that no raster was given and the single moisture value serves. The
    // checks here let a missing file or band fail the load instead of a run already under way.
    for (const auto& g : grids) {
        if (g.file->empty())
            continue;
        Dataset ds = OpenRaster(*g.file, detail);
        if (!ds)
            return Fail(SZ_ERR_MOISTURE_FILE, detail);
        if (g.band > ds->GetRasterCount())
            return Fail(SZ_ERR_MOISTURE_BAND, "band " + std::to_string(g.band) + " of " +
                                                  std::to_string(ds->GetRasterCount()) + " in " + *g.file);
        double mgt[6];
        if (ds->GetGeoTransform(mgt) != CE_None)
            return Fail(SZ_ERR_MOISTURE_FILE, *g.file + " has no georeferencing");
    }

    hasLimit = !inputs.limitingShapefile.empty();
    if (hasLimit && !ReadLimitingPolygons(inputs.limitingShapefile, projection, limit, detail))
        return Fail(SZ_ERR_LIMITING_SHAPE, detail);

    // Fresh tables, so that no rows of an earlier load remain. The default table is read in any
    // case, because Run falls back to it for numbers the user's table lacks.
    userTable = FuelbedTable();
    defaultTable = FuelbedTable();
    if (!defaultTable.Read(FuelbedTable::DefaultText(), "the default fuelbeds table", detail, warnings))
        return Fail(SZ_ERR_INTERNAL, detail);
    if (!inputs.fuelbedsTableFile.empty()) {
        if (!ReadText(inputs.fuelbedsTableFile, text, detail))
            return Fail(SZ_ERR_FUELBEDS_FILE, detail);
        if (!userTable.Read(text, inputs.fuelbedsTableFile, detail, warnings))
            return Fail(SZ_ERR_FUELBEDS_FILE, detail);
    }
    if (Cancelled())
        return Fail(SZ_ERR_CANCELLED, "");
    loaded = true;
    // Marks where the load's warnings end. Run cuts the list back to this length before it adds
    // its own, so repeated runs do not pile up messages.
    loadWarnings = warnings.size();
    return SPATIALZELOM_OK;
}

// Reads a moisture band nearest-cell onto the fuelbed grid, in percent; NaN where the raster
// has no value for a cell.
int Engine::ReadMoisture(const std::string& file, int bandNumber, MoistureGrid& grid, int team) {
    // Works in three steps: find the raster cell under the centre of each fuelbed cell, read the
    // smallest window that holds those cells, then shift the stored indices from the raster to the
    // window. A small fuelbed area over a large moisture raster thus reads little of it.
    grid = MoistureGrid();
    std::string why;
    Dataset ds = OpenRaster(file, why);
    if (!ds)
        return Fail(SZ_ERR_MOISTURE_FILE, why);
    GDALRasterBand* band = ds->GetRasterBand(bandNumber);
    double gt[6], inv[6];
    // The inverse transform turns map coordinates into fractional columns and rows of this raster,
    // so one that cannot be inverted is refused.
    if (!band || ds->GetGeoTransform(gt) != CE_None || !GDALInvGeoTransform(gt, inv))
        return Fail(SZ_ERR_MOISTURE_FILE, file + " has no usable georeferencing");
    const int mCols = ds->GetRasterXSize(), mRows = ds->GetRasterYSize();
    int hasNoData = 0;
    const double noData = band->GetNoDataValue(&hasNoData);
    // The raster stores moistures multiplied by a power of ten: with precision 1 the scale is 10
    // and a stored 85 is 8.5 %.
    const double scale = std::pow(10.0, inputs.precision);

    // Its coordinate system, when both rasters have one and they differ.
    std::unique_ptr<OGRSpatialReference> from, to;
    const char* wkt = ds->GetProjectionRef();
    if (wkt && *wkt && !projection.empty()) {
        from = std::make_unique<OGRSpatialReference>();
        to = std::make_unique<OGRSpatialReference>();
        // Keeps x before y for geographic systems too, as the affine transforms of both rasters
        // expect. Without it longitude and latitude could arrive swapped.
        from->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        to->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        // A null from means below that no conversion takes place. That is the case when the
        // systems are the same or when either text does not parse.
        if (from->importFromWkt(wkt) != OGRERR_NONE || to->importFromWkt(projection.c_str()) != OGRERR_NONE ||
            from->IsSame(to.get()))
            from.reset();
    }
    const double north = south + rows * cellSize;
    auto inside = [&](double fx, double fy) { return fx >= 0 && fx < mCols && fy >= 0 && fy < mRows; };

    // Raster cell under the centre of each fuelbed cell, and the window that holds them all.
    int x0 = mCols, x1 = -1, y0 = mRows, y1 = -1;
    // Without conversion or rotation the raster column depends on c alone and the row on r alone.
    // Two short lists then replace an index per cell: 2000 entries instead of a million for a grid
    // of 1000 by 1000.
    grid.separable = !from && gt[2] == 0 && gt[4] == 0;
    std::vector<int32_t> px, py;
    if (grid.separable) {
        grid.colOf.assign(static_cast<size_t>(cols), -1);
        grid.rowOf.assign(static_cast<size_t>(rows), -1);
        for (int c = 0; c < cols; ++c) {
            // Takes the cell's centre: with both grids starting at 0, fuelbed cells of 30 and
            // raster cells of 100, column 3 has its centre at 105 and falls in raster column 1.
            const double fx = inv[0] + inv[1] * (west + (c + 0.5) * cellSize);
            // The range is tested before the cast, since the cast cuts toward zero and would turn
            // -0.4 into column 0.
            if (fx >= 0 && fx < mCols) {
                grid.colOf[static_cast<size_t>(c)] = static_cast<int32_t>(fx);
                x0 = std::min(x0, static_cast<int>(fx));
                x1 = std::max(x1, static_cast<int>(fx));
            }
        }
        for (int r = 0; r < rows; ++r) {
            // Fuelbed rows count down from the north edge; the sign of inv[5] takes care of which
            // way the raster's own rows run.
            const double fy = inv[3] + inv[5] * (north - (r + 0.5) * cellSize);
            if (fy >= 0 && fy < mRows) {
                grid.rowOf[static_cast<size_t>(r)] = static_cast<int32_t>(fy);
                y0 = std::min(y0, static_cast<int>(fy));
                y1 = std::max(y1, static_cast<int>(fy));
            }
        }
    } else {
        const size_t n = static_cast<size_t>(rows) * static_cast<size_t>(cols);
        // A cell keeps -1 when its centre misses the raster or does not convert.
        px.assign(n, -1);
        py.assign(n, -1);
        bool failed = false;
#pragma omp parallel num_threads(team) reduction(min : x0, y0) reduction(max : x1, y1) reduction(|| : failed)
        {
            // Each thread makes its own transformation, as one object must not be used by several
            // threads at once.
            std::unique_ptr<OGRCoordinateTransformation, TransformDestroyer> ct;
            if (from) {
                // Converts from the fuelbed's system (to) into the raster's (from), against the
                // sense of the names, because the centres of fuelbed cells are looked up in the
                // raster.
                ct.reset(OGRCreateCoordinateTransformation(to.get(), from.get()));
                failed = !ct;
            }
            std::vector<double> xs(static_cast<size_t>(cols)), ys(static_cast<size_t>(cols));
            std::vector<int> ok(static_cast<size_t>(cols));
#pragma omp for schedule(dynamic, 16)
            for (int r = 0; r < rows; ++r) {
                // An OpenMP loop cannot be left with break, so the remaining rows are passed over.
                // failed is the thread's own copy here; the copies are joined when the region
                // ends.
                if (Cancelled() || failed)
                    continue;
                for (int c = 0; c < cols; ++c) {
                    xs[static_cast<size_t>(c)] = west + (c + 0.5) * cellSize;
                    ys[static_cast<size_t>(c)] = north - (r + 0.5) * cellSize;
                    ok[static_cast<size_t>(c)] = 1;
                }
                // A row is converted in one call. If the call reports failure the whole row is
                // marked as without value, whatever the single flags say.
                if (ct && !ct->Transform(cols, xs.data(), ys.data(), nullptr, ok.data()))
                    std::fill(ok.begin(), ok.end(), 0);
                for (int c = 0; c < cols; ++c) {
                    const double x = xs[static_cast<size_t>(c)], y = ys[static_cast<size_t>(c)];
                    const double fx = inv[0] + inv[1] * x + inv[2] * y;
                    const double fy = inv[3] + inv[4] * x + inv[5] * y;
                    // The flag is tested first, because the coordinates of a point that did not
                    // convert mean nothing.
                    if (!ok[static_cast<size_t>(c)] || !inside(fx, fy))
                        continue;
                    const size_t i =
                        static_cast<size_t>(r) * static_cast<size_t>(cols) + static_cast<size_t>(c);
                    px[i] = static_cast<int32_t>(fx);
                    py[i] = static_cast<int32_t>(fy);
                    // The four limits are private copies under the reduction, so the threads widen
                    // them without a lock.
                    x0 = std::min(x0, px[i]);
                    x1 = std::max(x1, px[i]);
                    y0 = std::min(y0, py[i]);
                    y1 = std::max(y1, py[i]);
                }
            }
        }
        if (failed)
            return Fail(SZ_ERR_MOISTURE_FILE,
                        file + ": its coordinate system does not convert to the fuelbed raster's");
    }
    if (Cancelled())
        return Fail(SZ_ERR_CANCELLED, "");
    // The limits still stand at their start because no centre met the raster. This is no error:
    // the cells have no value, and Run gives them the single moisture and counts them in a
    // warning.
    if (x1 < 0 || y1 < 0) { // the raster lies beside the grid
        grid.separable = true;
        grid.colOf.assign(static_cast<size_t>(cols), -1);
        grid.rowOf.assign(static_cast<size_t>(rows), -1);
        grid.window = Buffer<float>(1);
        grid.window[0] = std::numeric_limits<float>::quiet_NaN();
        return SPATIALZELOM_OK;
    }

    // Only the window is read; values become percent, or NaN where the raster has none.
    const int wCols = x1 - x0 + 1, wRows = y1 - y0 + 1;
    grid.windowCols = wCols;
    grid.window = Buffer<float>(static_cast<size_t>(wCols) * static_cast<size_t>(wRows));
    for (int r = 0; r < wRows; r += ChunkRows) {
        if (Cancelled())
            return Fail(SZ_ERR_CANCELLED, "");
        const int count = std::min(ChunkRows, wRows - r);
        float* part = grid.window.get() + static_cast<size_t>(r) * static_cast<size_t>(wCols);
        if (band->RasterIO(GF_Read, x0, y0 + r, wCols, count, part, wCols, count, GDT_Float32, 0, 0) !=
            CE_None)
            return Fail(SZ_ERR_MOISTURE_FILE, file + " does not read");
    }
    // The window holds floats, so the marker is narrowed the same way before comparing. A marker
    // such as 0.1 kept as a double would not equal its own float copy.
    const float noDataValue = static_cast<float>(noData);
#pragma omp parallel for num_threads(team) schedule(static)
    for (size_t i = 0; i < grid.window.size(); ++i) {
        const float v = grid.window[i];
        // Negative values count as missing as well, whether or not the raster declares a no-data
        // value.
        grid.window[i] = std::isnan(v) || (hasNoData && v == noDataValue) || v < 0
                             ? std::numeric_limits<float>::quiet_NaN()
                             : static_cast<float>(v / scale);
    }
    if (grid.separable) {
        // Indices are shifted to the window and -1 is left alone: with x0 at 40, raster column 42
        // becomes 2.
        for (int32_t& c : grid.colOf)
            c = c < 0 ? -1 : c - x0;
        for (int32_t& r : grid.rowOf)
            r = r < 0 ? -1 : r - y0;
    } else {
        grid.cellOf.resize(px.size());
        // One index into the window per fuelbed cell. With x0 40, y0 10 and a window 50 wide,
        // raster cell (42, 12) becomes 2 x 50 + 2 = 102.
        for (size_t i = 0; i < px.size(); ++i)
            grid.cellOf[i] = px[i] < 0 ? -1 : (py[i] - y0) * wCols + (px[i] - x0);
    }
    return SPATIALZELOM_OK;
}

// Fuelbed numbers of the grid, row 0 northern; NoFuelbed where the raster has none.
int Engine::ReadFuelbeds(Buffer<int32_t>& fuel) {
    // The raster is opened anew, since Load kept its geometry but not the dataset, and it is
    // tested again because the file may have changed since.
    const size_t n = static_cast<size_t>(rows) * static_cast<size_t>(cols);
    fuel = Buffer<int32_t>(n);
    std::string why;
    Dataset ds = OpenRaster(inputs.fuelbedFile, why);
    GDALRasterBand* band = ds ? ds->GetRasterBand(inputs.fuelbedBand) : nullptr;
    if (!band)
        return Fail(SZ_ERR_FUELBED_FILE, why.empty() ? inputs.fuelbedFile + " does not open" : why);
    double gt[6];
    // A positive row height means that the file stores its southern row first; the rows are then
    // turned while they are copied, to keep row 0 northern.
    const bool southUp = ds->GetGeoTransform(gt) == CE_None && gt[5] > 0;
    int hasNoData = 0;
    const double noData = band->GetNoDataValue(&hasNoData);
    // Read as double, which holds every 32-bit number exactly; a float would round fuelbed numbers
    // above 16777216.
    std::vector<double> chunk(static_cast<size_t>(cols) * ChunkRows);
    for (int r = 0; r < rows; r += ChunkRows) {
        if (Cancelled())
            return Fail(SZ_ERR_CANCELLED, "");
        const int count = std::min(ChunkRows, rows - r);
        // With 300 rows stored south first, the first chunk of 128 starts at file row 172. Its
        // last line, file row 299, becomes row 0 and its first becomes row 127.
        const int fileRow = southUp ? rows - r - count : r;
        if (band->RasterIO(GF_Read, 0, fileRow, cols, count, chunk.data(), cols, count, GDT_Float64, 0, 0) !=
            CE_None)
            return Fail(SZ_ERR_FUELBED_FILE, inputs.fuelbedFile + " does not read");
        for (int k = 0; k < count; ++k) {
            const int row = southUp ? r + (count - 1 - k) : r + k;
            for (int c = 0; c < cols; ++c) {
                const double v = chunk[static_cast<size_t>(k) * cols + c];
                // Numbers that do not fit an int32_t count as missing, which also keeps the cast
                // below defined.
                const bool none = std::isnan(v) || (hasNoData && v == noData) || v < 0 || v > 2147483647.0;
                fuel[static_cast<size_t>(row) * cols + c] = none ? NoFuelbed : static_cast<int32_t>(v);
            }
        }
        // Reading and making the output grids (beside it) share 0.01 to 0.3.
        progress.fetch_add(0.145 * count / rows);
    }
    return SPATIALZELOM_OK;
}

// Reads the inputs, computes all rows and finishes the statistics. With a writer no grid is kept,
// so Layer has nothing to return afterwards, but the statistics and warnings can still be written.
// ran is cleared before the work and set as the last step, so a failed or cancelled run leaves no
// results to fetch.
int Engine::Run(const StripWriter& writer, int stripRows) {
    if (!loaded)
        return Fail(SZ_ERR_NOT_LOADED, "");
    if (Cancelled())
        return Fail(SZ_ERR_CANCELLED, "");
    ran = false;
    stats.clear();
    warnings.resize(loadWarnings);
    threadCount = threads > 0 ? threads : omp_get_max_threads();
    progress.store(0.01);
    const size_t n = static_cast<size_t>(rows) * static_cast<size_t>(cols);

    // The output grids are made and written through once on a thread of their own while the
    // rasters are read: first writes to fresh memory cost more than the computation.
    // Written out strip by strip, no grid is kept at all.
    std::vector<int> fresh;
    try {
        if (writer)
            layers.clear();
        else
            layers.resize(CodeCount);
        // A grid of the right size from an earlier run is used again without filling it: the row
        // loop writes every cell, with NoData where there is nothing to compute.
        for (int code : inputs.outputs)
            if (!writer && layers[static_cast<size_t>(code)].size() != n)
                fresh.push_back(code);
    } catch (const std::bad_alloc&) {
        return Fail(SZ_ERR_OUT_OF_MEMORY, "");
    }
    bool outOfMemory = false;
    if (writer)
        progress.fetch_add(0.145); // the grids' share of the reading: none are made
    // Side by side when the threads asked for leave room: the fuelbeds on this thread, each moisture
    // raster on one of its own and the grids on the rest; otherwise one after another on all of them.
    const bool tenGiven = !inputs.tenHourFile.empty(), thousandGiven = !inputs.thousandHourFile.empty(),
               duffGiven = !inputs.duffFile.empty() && !inputs.duffFromThousandHour;
    const int readers = int(tenGiven) + int(thousandGiven) + int(duffGiven);
    // Eight threads with three rasters and new grids need 1 + 3 + 1 = 5, so the work runs side by
    // side and the grids get 8 - 1 - 3 = 4 threads. With four threads the jobs follow one another,
    // each using all four.
    const bool sideBySide = threadCount >= 1 + readers + (fresh.empty() ? 0 : 1);
    const int readerTeam = sideBySide ? 1 : threadCount;
    const int gridTeam = sideBySide ? threadCount - 1 - readers : threadCount;
    std::vector<std::thread> beside;
    // Runs the work on a thread of its own or at once, as decided above. The lambdas given to it
    // refer to local variables of Run, so the threads must be joined before those go out of scope.
    auto job = [&](bool wanted, auto work) {
        if (!wanted)
            return;
        if (sideBySide)
            beside.emplace_back(std::move(work));
        else
            work();
    };
    job(!fresh.empty(), [&] {
        // An exception that left a thread's function would end the process, so running out of
        // memory becomes a flag that is read after the join.
        try {
            for (int code : fresh) {
                if (Cancelled())
                    break;
                Buffer<float> grid(n);
#pragma omp parallel for num_threads(gridTeam) schedule(static)
                // Steps of 1024 floats are 4096 bytes each, which lets a cancel stop the fill
                // between small blocks.
                for (size_t i = 0; i < n; i += 1024)
                    if (!Cancelled())
                        std::fill_n(grid.get() + i, std::min<size_t>(1024, n - i), NoData);
                // Each code has its own slot and layers is not resized while this runs, so the
                // move needs no lock.
                layers[static_cast<size_t>(code)] = std::move(grid);
                progress.fetch_add(0.145 / static_cast<double>(fresh.size()));
            }
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
        }
    });

    // Fuelbed numbers (row 0 northern) and the moisture rasters where given.
    Buffer<int32_t> fuel;
    MoistureGrid tenHour, thousandHour, duff;
    int tenRc = SPATIALZELOM_OK, thousandRc = SPATIALZELOM_OK, duffRc = SPATIALZELOM_OK;
    // Each reader writes its own result variable and its own grid; they are looked at after the
    // join.
    job(tenGiven, [&] { tenRc = ReadMoisture(inputs.tenHourFile, inputs.tenHourBand, tenHour, readerTeam); });
    job(thousandGiven, [&] {
        thousandRc = ReadMoisture(inputs.thousandHourFile, inputs.thousandHourBand, thousandHour, readerTeam);
    });
    job(duffGiven, [&] { duffRc = ReadMoisture(inputs.duffFile, inputs.duffBand, duff, readerTeam); });
    int rc = ReadFuelbeds(fuel);
    for (std::thread& t : beside)
        t.join();
    // When several readers fail, one error is returned in a fixed order: fuelbeds, 10-hour,
    // 1000-hour, then duff. Lack of memory is reported only if all reading succeeded.
    if (rc == SPATIALZELOM_OK)
        rc = tenRc != SPATIALZELOM_OK ? tenRc : thousandRc != SPATIALZELOM_OK ? thousandRc : duffRc;
    if (rc == SPATIALZELOM_OK && outOfMemory)
        rc = Fail(SZ_ERR_OUT_OF_MEMORY, std::to_string(inputs.outputs.size()) + " grids of " +
                                            std::to_string(rows) + " x " + std::to_string(cols) + " cells");
    if (rc != SPATIALZELOM_OK) {
        // Drops the grids, which may be filled in part.
        layers.clear();
        return rc;
    }
    progress.store(0.3);

    // Fuelbed of each number: a dense table over the numbers present when their range is small.
    int32_t lo = std::numeric_limits<int32_t>::max(), hi = -1;
#pragma omp parallel for num_threads(threadCount) reduction(min : lo) reduction(max : hi)
    // If no cell has a number, lo stays at the greatest int and hi at -1, and the test hi >= lo
    // below turns the dense table off.
    for (size_t i = 0; i < n; ++i)
        if (fuel[i] != NoFuelbed) {
            lo = std::min(lo, fuel[i]);
            hi = std::max(hi, fuel[i]);
        }
    static const FuelbedLoads bare; // fuelbed 0: bare ground or water, no fuel
    // The user's table goes before the default one, and number 0 means bare ground only if neither
    // has a row for it. Null marks an unknown fuelbed, whose cells are counted and set to no data.
    auto lookup = [&](int32_t number) -> const FuelbedLoads* {
        if (const FuelbedRow* row = userTable.Find(number))
            return &row->loads;
        if (const FuelbedRow* row = defaultTable.Find(number))
            return &row->loads;
        return number == 0 ? &bare : nullptr;
    };
    std::vector<const FuelbedLoads*> dense;
    // The limit of 4194304 entries keeps the table to 32 MB of 8-byte pointers. Numbers from 0 to
    // 900 need 901 entries; a wider spread is looked up cell by cell.
    const bool useDense = hi >= lo && static_cast<int64_t>(hi) - lo < (1 << 22);
    if (useDense) {
        dense.resize(static_cast<size_t>(hi - lo + 1));
        for (int32_t v = lo; v <= hi; ++v)
            dense[static_cast<size_t>(v - lo)] = lookup(v);
    }

    std::vector<Extractor> extractors;
    // Made in the order of inputs.outputs, which the sums and the statistics rely on.
    for (int code : inputs.outputs)
        extractors.push_back(MakeExtractor(code));
    std::vector<float*> out;
    if (!writer)
        for (const Extractor& x : extractors)
            out.push_back(layers[static_cast<size_t>(x.code)].get());
    // At least one row to a strip, as the next line divides by it.
    stripRows = std::max(1, stripRows);
    // Rounds up: 1000 rows in strips of 128 make 8 strips, the last with 104 rows.
    const int strips = (rows + stripRows - 1) / stripRows;
    std::vector<Sums> sums(extractors.size());
    bool writeFailed = false;

    // Holds what is the same for the whole grid; each cell starts from a copy and sets its
    // moistures.
    CellConditions base;
    base.region = inputs.region;
    base.season = inputs.season;
    base.foliageBranchFraction = inputs.percentFoliageBranch / 100.0;
    base.expandedEmissions = inputs.expandedEmissions;
    const bool ownFractions = !inputs.useConsumptionEquations;
    const double north = south + rows * cellSize;

    std::unordered_map<int32_t, long long> unknown;
    long long tenMissing = 0, thousandMissing = 0, duffMissing = 0, duffFloored = 0;
    std::atomic<int> rowsDone{0};
#pragma omp parallel num_threads(threadCount)
    {
        // Counts are gathered per thread and added up once at the end, so the cell loop takes no
        // lock.
        std::unordered_map<int32_t, long long> myUnknown;
        long long myTen = 0, myThousand = 0, myDuff = 0, myFloored = 0;
        // Starts at 1, so that without a limiting shapefile every column passes the test.
        std::vector<char> inside(static_cast<size_t>(cols), 1);
        std::vector<double> crossings;
        CellEffects e;
        const size_t outputs = extractors.size();
        // A row of every output is gathered here and copied out grid by grid: writing thirty
        // grids cell by cell thrashes the caches and the TLB. Written in strips, a strip of every
        // output is gathered (output k's rows from k x stride).
        const size_t stride = static_cast<size_t>(cols) * static_cast<size_t>(writer ? stripRows : 1);
        std::vector<float> stage(outputs * stride);
        // Inlined into both loops, as the loop's own body was before the strips: called, it reached
        // every count and table through the closure again after each cell's call (8 % more instructions).
        auto row = [&](int r, float* to) __attribute__((always_inline)) {
            if (hasLimit) {
                // Even-odd spans of the polygons along the row's centre line.
                const double y = north - (r + 0.5) * cellSize;
                crossings.clear();
                for (const auto& ring : limit.rings)
                    for (size_t k = 0, j = ring.size() - 1; k < ring.size(); j = k++) {
                        const auto& a = ring[k];
                        const auto& b = ring[j];
                        // An edge counts if one end lies above the line and the other does not. A
                        // horizontal edge therefore drops out, which keeps the division from
                        // meeting zero, and a vertex lying on the line is not counted twice where
                        // the ring passes through it.
                        if ((a.second > y) != (b.second > y))
                            crossings.push_back(a.first +
                                                (y - a.second) * (b.first - a.first) / (b.second - a.second));
                    }
                std::sort(crossings.begin(), crossings.end());
                std::fill(inside.begin(), inside.end(), 0);
                // Sorted crossings pair up into spans, so holes come out by themselves: crossings
                // at 10, 20, 30 and 40 mark 10-20 and 30-40 as inside.
                for (size_t k = 0; k + 1 < crossings.size(); k += 2) {
                    // Cells whose centre lies in [x0, x1).
                    const double c0 = std::ceil((crossings[k] - west) / cellSize - 0.5);
                    // With west 0 and cells of 30, a span from 40 to 100 gives c0 = ceil(0.83) = 1
                    // and c1 = ceil(2.83) = 3: cells 1 and 2, whose centres are 45 and 75.
                    const double c1 = std::ceil((crossings[k + 1] - west) / cellSize - 0.5);
                    // The bounds stay doubles until they are clamped to the grid, so a polygon
                    // reaching far outside it cannot overflow an index.
                    for (double c = std::max(c0, 0.0); c < std::min(c1, static_cast<double>(cols)); c += 1)
                        inside[static_cast<size_t>(c)] = 1;
                }
            }
            const size_t rowStart = static_cast<size_t>(r) * static_cast<size_t>(cols);
            for (int c = 0; c < cols; ++c) {
                const size_t i = rowStart + static_cast<size_t>(c);
                const int32_t number = fuel[i];
                const FuelbedLoads* loads = nullptr;
                // Cells outside the limit are not looked up, so the unknown fuelbeds among them do
                // not appear in the warnings.
                if (number != NoFuelbed && inside[static_cast<size_t>(c)]) {
                    loads = useDense ? dense[static_cast<size_t>(number - lo)] : lookup(number);
                    if (!loads)
                        ++myUnknown[number];
                }
                if (!loads) {
                    for (size_t k = 0; k < outputs; ++k)
                        to[k * stride + static_cast<size_t>(c)] = NoData;
                    continue;
                }
                CellConditions cell = base;
                // The single value is set first and a raster value replaces it; where the raster
                // gives NaN the single value stays and the cell is counted.
                cell.tenHourPct = inputs.tenHourPct;
                if (!tenHour.Empty()) {
                    const float m = tenHour.At(r, c, cols);
                    if (std::isnan(m))
                        ++myTen;
                    else
                        cell.tenHourPct = m;
                }
                cell.thousandHourPct = inputs.thousandHourPct;
                if (!thousandHour.Empty()) {
                    const float m = thousandHour.At(r, c, cols);
                    if (std::isnan(m))
                        ++myThousand;
                    else
                        cell.thousandHourPct = m;
                }
                // Uses the 1000-hour moisture of this very cell, so it must follow the block that
                // sets it: 20 % gives a duff moisture of 60 %.
                if (inputs.duffFromThousandHour) {
                    cell.duffPct = 3.0 * cell.thousandHourPct;
                } else {
                    cell.duffPct = inputs.duffPct;
                    if (!duff.Empty()) {
                        const float m = duff.At(r, c, cols);
                        if (std::isnan(m))
                            ++myDuff;
                        else
                            cell.duffPct = m;
                    }
                }
                // The minimum comes after both sources of duff moisture: a 1000-hour moisture of 3
                // % gives 9 %, which is raised to 10 %.
                if (inputs.duffTenPercentMinimum && cell.duffPct < 10.0) {
                    cell.duffPct = 10.0;
                    ++myFloored;
                }
                ComputeCell(*loads, cell, ownFractions, e);
                for (size_t k = 0; k < outputs; ++k)
                    to[k * stride + static_cast<size_t>(c)] = Extract(extractors[k], e);
            }
        };
        if (!writer) {
#pragma omp for schedule(dynamic, 8)
            for (int r = 0; r < rows; ++r) {
                if (Cancelled())
                    continue;
                row(r, stage.data());
                const size_t rowStart = static_cast<size_t>(r) * static_cast<size_t>(cols);
                // Rows of different threads lie apart in the output grids, so they are copied
                // without a lock. The stride is one row here.
                for (size_t k = 0; k < outputs; ++k)
                    std::copy_n(stage.data() + k * stride, stride, out[k] + rowStart);
                // Every thread reports: one thread's rows can end long before the others'.
                const int done = ++rowsDone;
                progress.store(0.3 + 0.6 * done / rows, std::memory_order_relaxed);
            }
        } else {
            // Strips handed out in order, each by the thread that made it: a thread waits for the
            // strips before its own, so memory holds a strip per thread whatever the grid's size.
#pragma omp for schedule(dynamic, 1) ordered
            for (int strip = 0; strip < strips; ++strip) {
                // The last strip may be shorter than the others, so count and not stripRows bounds
                // the work from here on.
                const int first = strip * stripRows, count = std::min(stripRows, rows - first);
                if (!Cancelled())
                    for (int r = first; r < first + count; ++r)
                        row(r, stage.data() + static_cast<size_t>(r - first) * static_cast<size_t>(cols));
#pragma omp ordered
                // Tested inside the ordered part, where strips pass one at a time: once a write
                // fails, the strips after it see the flag and write nothing.
                if (!Cancelled() && !writeFailed) {
                    const size_t cells = static_cast<size_t>(count) * static_cast<size_t>(cols);
                    for (size_t k = 0; k < outputs && !writeFailed; ++k) {
                        const float* values = stage.data() + k * stride;
                        // The sums are added in strip order, so floating-point rounding does not
                        // depend on which thread made a strip.
                        sums[k].Add(values, cells);
                        // The writer is called by one thread at a time, strip by strip from the
                        // north, with the outputs in order. Its values lie in the thread's stage,
                        // which the next strip overwrites, so it must use or copy them before it
                        // returns.
                        writeFailed = !writer(extractors[k].code, first, count, values);
                    }
                    rowsDone += count;
                    progress.store(0.3 + 0.6 * rowsDone.load() / rows);
                }
            }
        }
#pragma omp critical(zelomCounts)
        {
            // The threads add their counts one after another inside the critical section.
            for (const auto& [number, count] : myUnknown)
                unknown[number] += count;
            tenMissing += myTen;
            thousandMissing += myThousand;
            duffMissing += myDuff;
            duffFloored += myFloored;
        }
    }
    if (Cancelled()) {
        // A cancel leaves rows uncomputed, so the grids are dropped instead of being offered as
        // results.
        layers.clear();
        return Fail(SZ_ERR_CANCELLED, "");
    }
    if (writeFailed)
        return Fail(SZ_ERR_WRITE_FILE, "");

    // The hash map has no useful order; sorting the pairs lists the warnings by fuelbed number.
    std::vector<std::pair<int32_t, long long>> missing(unknown.begin(), unknown.end());
    std::sort(missing.begin(), missing.end());
    for (const auto& [number, count] : missing)
        warnings.push_back("Fuelbed " + std::to_string(number) +
                           " is in neither the fuelbeds file nor the default table: " +
                           std::to_string(count) + " cells set to no data.");
    if (tenMissing > 0)
        warnings.push_back("The 10-hour moisture raster gives no value for " + std::to_string(tenMissing) +
                           " cells: they took the 10-hour moisture " + Format("%.2f", inputs.tenHourPct) +
                           " %.");
    if (thousandMissing > 0)
        warnings.push_back("The 1000-hour moisture raster gives no value for " +
                           std::to_string(thousandMissing) + " cells: they took the 1000-hour moisture " +
                           Format("%.2f", inputs.thousandHourPct) + " %.");
    if (duffMissing > 0)
        warnings.push_back("The duff moisture raster gives no value for " + std::to_string(duffMissing) +
                           " cells: they took the duff moisture " + Format("%.2f", inputs.duffPct) + " %.");
    if (duffFloored > 0)
        warnings.push_back("Duff moisture below 10 % raised to 10 % in " + std::to_string(duffFloored) +
                           " cells.");

    if (writer)
        Statistics(sums);
    else
        Statistics();
    // Tested once more because a cancel during the statistics leaves some outputs without sums.
    if (Cancelled()) {
        layers.clear();
        stats.clear();
        return Fail(SZ_ERR_CANCELLED, "");
    }
    ran = true;
    progress.store(1.0);
    return SPATIALZELOM_OK;
}

// Can be called repeatedly, as with strips. The first valid value sets both lo and hi: 2, no data
// and 6 give lo 2, hi 6, sum 8 and count 2.
void Engine::Sums::Add(const float* values, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const float v = values[i];
        if (v == NoData)
            continue;
        if (count == 0 || v < lo)
            lo = v;
        if (count == 0 || v > hi)
            hi = v;
        sum += v;
        ++count;
    }
}

// Serves the runs that keep their grids: each output is summed by a single thread, so its Sums
// needs no lock, and the overload below finishes the work.
void Engine::Statistics() {
    std::vector<Sums> sums(inputs.outputs.size());
    const size_t n = static_cast<size_t>(rows) * static_cast<size_t>(cols);
#pragma omp parallel for num_threads(threadCount) schedule(dynamic, 1)
    for (size_t k = 0; k < inputs.outputs.size(); ++k)
        if (!Cancelled())
            sums[k].Add(layers[static_cast<size_t>(inputs.outputs[k])].get(), n);
    Statistics(sums);
}

// sums[k] must belong to inputs.outputs[k]. No-data cells are left out of the mean and the total
// alike.
void Engine::Statistics(const std::vector<Sums>& sums) {
    stats.assign(inputs.outputs.size(), Stat());
    for (size_t k = 0; k < inputs.outputs.size(); ++k) {
        Stat& s = stats[k];
        s.code = inputs.outputs[k];
        const char *units, *totalUnits;
        double factor;
        CodeUnits(s.code, units, totalUnits, factor);
        s.minimum = sums[k].lo;
        s.maximum = sums[k].hi;
        // An output without a valid cell gets a mean of 0; WriteStatistics tests the cell count
        // and leaves the field empty.
        s.mean = sums[k].count ? sums[k].sum / static_cast<double>(sums[k].count) : 0;
        s.cells = sums[k].count;
        // For percentages the factor 0.01 turns the sum into an area: cells of 50 and 100 percent
        // at 0.2224 acres give 150 x 0.2224 x 0.01 = 0.334 acres.
        s.total = sums[k].sum * cellAcres * factor;
    }
    progress.store(0.95);
}

// Null until a run has ended well, for a code out of range, for an output that was not selected,
// and after a run that wrote strips, which leaves layers empty.
const float* Engine::Layer(int code) const {
    if (!ran || code < 0 || code >= static_cast<int>(layers.size()))
        return nullptr;
    return layers[static_cast<size_t>(code)].get();
}

// Needs a completed run. Being const it returns its error codes without recording a detail, and an
// existing file is replaced.
int Engine::WriteStatistics(const std::string& path) const {
    if (!ran)
        return SZ_ERR_NOT_RUN;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return SZ_ERR_WRITE_FILE;
    out << "Code,Output,Keyword,Units,Minimum,Maximum,Mean,Cells,Area_Total,Total_Units\r\n";
    for (const Stat& s : stats) {
        const char *units, *totalUnits;
        double factor;
        CodeUnits(s.code, units, totalUnits, factor);
        out << s.code << ',' << CsvField(OutputName(s.code)) << ',' << OutputKeyword(s.code) << ',' << units
            << ',';
        // Without a valid cell there is no minimum, maximum or mean; the two commas keep the three
        // empty fields, so the later columns stay in place.
        if (s.cells > 0)
            out << Format("%.6g", s.minimum) << ',' << Format("%.6g", s.maximum) << ','
                << Format("%.6g", s.mean);
        else
            out << ",,";
        out << ',' << s.cells << ',' << Format("%.6g", s.total) << ',' << totalUnits << "\r\n";
    }
    // Closing pushes out what is still buffered, so a disk that fills up at the end shows in the
    // state tested next.
    out.close();
    return out ? SPATIALZELOM_OK : SZ_ERR_WRITE_FILE;
}

std::string Engine::RulesOfOurs() const {
    // Indexed by the season number of the inputs, which is clamped to the list below so that it
    // cannot read past the end.
    static const char* const seasons[SeasonCount] = {"spring", "summer", "fall", "winter"};
    std::string text = "Rules of ours in this run (no published equation at hand): 1-hour wood, litter and "
                       "herbs consumed wholly; wood consumed by one "
                       "diameter reduction a class and its flaming share; shrubs consumed by season (" +
                       std::string(seasons[std::clamp(inputs.season, 0, SeasonCount - 1)]) +
                       "); no duff smouldering above " + Format("%.0f", SmolderingLimitPct) + " % moisture";
    // The remaining parts depend on the inputs or on constants of the calculation, so the text
    // follows the settings of this run.
    if (inputs.region == PacificWest || inputs.region == NorthEast)
        text += "; the Interior West duff fit for the " +
                std::string(inputs.region == PacificWest ? "Pacific West" : "North East");
    if (!inputs.useConsumptionEquations)
        text += " (where a fuelbed gives no consumed fractions of its own)";
    text += "; carbon taken as " + Format("%.1f", CarbonFraction) + " of the dry weight";
    text += inputs.expandedEmissions
                ? "; PM10 taken as total particulate matter, PM2.5 times its ratio to "
                  "PM2.5 in Andreae and Merlet (2001)"
                : "; PM10 taken as the total particulate matter of Andreae and Merlet (2001)";
    return text + ".";
}

int Engine::WriteWarnings(const std::string& path) const {
    if (!ran)
        return SZ_ERR_NOT_RUN;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return SZ_ERR_WRITE_FILE;
    // The rules are written in each file, ahead of the warnings of the load and then those of the
    // run.
    out << "SpatialZelom warnings\r\n" << RulesOfOurs() << "\r\n";
    if (warnings.empty())
        out << "No warnings.\r\n";
    for (const std::string& w : warnings)
        out << w << "\r\n";
    out.close();
    return out ? SPATIALZELOM_OK : SZ_ERR_WRITE_FILE;
}

} // namespace spatialzelom
