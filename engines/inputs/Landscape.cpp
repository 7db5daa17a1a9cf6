/*
 * Loads a landscape into 16-bit layers and serves its cells in metres, degrees and percent, with
 * value summaries, resampling and the angle of grid north. Open picks a reader by extension: .lcp
 * cells stay interleaved in one block, other rasters fill one block per band. Both end by setting
 * layers, pointers with a stride, through which the rest reads without knowing the storage. Code
 * that replaces or frees a block must therefore renew those views. Summaries come from the header
 * or are counted, some of them on first request under a lock.
 */
#include "engines/inputs/Landscape.h"
#include "engines/firescience/RegularInput.h"

#include "engines/inputs/GeoTiffCells.h"
#include "engines/inputs/KeywordText.h"

#include "engines/inputs/WindGrid.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <omp.h>

#include <cpl_string.h>
#include <gdal_priv.h>
#include <ogr_spatialref.h>
#include <proj.h>

namespace quenlor {

namespace {

// Bytes before the first cell; the cell data is read from this offset on.
constexpr size_t LcpHeaderSize = 7316;

// A cell size a landscape can be computed with: positive, finite and not subnormal (arithmetic on
// subnormal numbers is a hundred times slower, and no map has cells that small).
bool UsableCellSize(double size) {
    // Both tests are needed: isnormal accepts -30, which the first refuses, while infinity passes
    // the first and fails isnormal. NaN fails either one.
    return size > 0 && std::isnormal(size);
}
constexpr double FeetToMetres = 0.3048;
constexpr double LbFt3ToKgM3 = 16.01846;
constexpr double Pi = 3.14159265358979323846;

template <typename T> T ReadLe(const unsigned char* p) {
    T value;
    // Copied rather than read through a cast pointer, since header fields need not be aligned: the
    // doubles start at offset 4172, which is no multiple of 8.
    std::memcpy(&value, p, sizeof(T)); // the hosts we build for are little-endian, as the file
    return value;
}

using DatasetPtr = GDALDatasetUniquePtr;

// Latitude of the raster centre through the coordinate system, 35 when it cannot be made.
int CentreLatitude(const std::string& wkt, double x, double y) {
    if (wkt.empty())
        return 35;
    OGRSpatialReference srs;
    if (srs.importFromWkt(wkt.c_str()) != OGRERR_NONE)
        return 35;
    // Fixes the order as x then y, for this system and for the geographic one below. Under an
    // authority's own axis order, latitude could come first and y would end up holding the
    // longitude.
    srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    std::unique_ptr<OGRSpatialReference> geo(srs.CloneGeogCS());
    if (!geo)
        return 35;
    geo->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    std::unique_ptr<OGRCoordinateTransformation> ct(OGRCreateCoordinateTransformation(&srs, geo.get()));
    // Transform overwrites x and y in place. The negated comparison also catches NaN, which a
    // plain "> 90" test would let through to the cast.
    if (!ct || !ct->Transform(1, &x, &y) || !(std::fabs(y) <= 90.0))
        return 35;
    // Cut towards zero: 47.9 gives 47 and -33.9 gives -33.
    return static_cast<int>(y);
}

// Distinct values of a layer, one bit per 16-bit value; filled per thread while the cells are
// read, then merged.
class ValueSet {
public:
    void Add(int16_t v) {
        // Flipping the sign bit maps -32768 to 0, -1 to 32767 and 0 to 32768, so walking the bits
        // upwards meets the values in ascending order.
        const unsigned u = static_cast<uint16_t>(v) ^ 0x8000u; // ascending with v
        // The upper bits pick the word and the low six the bit: 5 becomes 32773, which is word
        // 512, bit 5.
        bits[u >> 6] |= uint64_t{1} << (u & 63);
    }
    void AddAll(const int16_t* cells, size_t count, size_t stride = 1) {
        // Layers run in patches: a value like its neighbour's is already in.
        int last = 0x10000;
        // The starting 65536 is outside the 16-bit range, so the first cell is added whatever its
        // value.
        for (size_t i = 0; i < count; ++i, cells += stride)
            if (*cells != last) {
                last = *cells;
                Add(*cells);
            }
    }
    // A union of bits, so the order in which thread results are merged does not change the result.
    void Merge(const ValueSet& other) {
        for (size_t i = 0; i < bits.size(); ++i)
            bits[i] |= other.bits[i];
    }
    // Low, high and up to 99 values in ascending order, no-data left out; -1 counts more than 99.
    LayerSummary Summary() const {
        LayerSummary summary;
        // Slot 0 is kept for the no-data value; the values found go into slots 1 to 99.
        summary.values[0] = NoData16;
        int count = 0;
        for (size_t word = 0; word < bits.size(); ++word) {
            // w & (w - 1) clears the lowest set bit, so the loop runs once per value present, not
            // 64 times per word.
            for (uint64_t w = bits[word]; w != 0; w &= w - 1) {
                // Undoes the mapping in Add: word 512, bit 5 is 32773, less 32768 gives 5.
                const int v = static_cast<int>(word * 64 + static_cast<size_t>(__builtin_ctzll(w))) - 32768;
                if (v == NoData16)
                    continue;
                if (count == 0)
                    summary.low = v;
                summary.high = v;
                // Counting and high go on past 99 though nothing more is stored, so high is still
                // the layer's true maximum.
                if (++count <= 99)
                    summary.values[count] = v;
            }
        }
        summary.valueCount = count > 99 ? -1 : count;
        return summary;
    }

private:
    // 1024 words of 64 bits make 65536 bits, one for each 16-bit value: 8 KiB per set. The braces
    // clear them, as an empty set needs.
    std::array<uint64_t, 1024> bits{};
};

// Reads exactly `size` bytes at `offset`, through short reads and interruptions.
bool ReadAt(int fd, void* buffer, size_t size, uint64_t offset) {
    auto* p = static_cast<char*>(buffer);
    while (size > 0) {
        // pread takes its own offset and leaves the file position alone, so several threads can
        // read through one descriptor.
        const ssize_t n = ::pread(fd, p, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means the file ended before size bytes were read, which counts as a failure like an
        // error does.
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
        offset += static_cast<uint64_t>(n);
    }
    return true;
}

// Closes the descriptor on whichever return leaves the scope; a failed open holds -1 and is
// skipped.
struct FileCloser {
    int fd;
    ~FileCloser() {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

void Landscape::ReleaseCells() {
    // The views point into the blocks freed below, so they go as well. Summaries already worked
    // out are left in place.
    layers = LayerViews();
    interleaved.reset();
    for (auto& band : bands)
        band.reset();
    cellsReleased = true;
}

LayerSummary Landscape::Summary(int layer) const {
    // Held during the count too: a second caller for the same layer waits and then finds the
    // result instead of counting again.
    std::lock_guard lock(summaries.mutex);
    // A layer without cells is not counted; the summary stored for it is returned as it stands.
    if (!summaries.known[layer] && HasLayer(layer)) {
        summaries.values[layer] = CountValues(layer);
        summaries.known[layer] = true;
    }
    return summaries.values[layer];
}

LayerSummary Landscape::CountValues(int layer) const {
    const LayerCells cells = layers[layer];
    const size_t rowCells = static_cast<size_t>(cols);
    // At most one thread per row, so no slice is empty. clamp needs rows to be at least 1, which
    // both readers check.
    const int threads = std::clamp(readThreads, 1, rows);
    std::vector<ValueSet> found(static_cast<size_t>(threads));
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int t = 0; t < threads; ++t) {
        // Neighbouring slices share their bounds, so no row is missed or read twice: 10 rows on 4
        // threads split at 0, 2, 5, 7 and 10. The size_t product cannot overflow int.
        const size_t row0 = static_cast<size_t>(rows) * t / threads;
        const size_t row1 = static_cast<size_t>(rows) * (t + 1) / threads;
        // Each slice fills its own set, so no locking is needed. The stride steps over the other
        // layers' values in an interleaved block.
        found[t].AddAll(cells.first + row0 * rowCells * cells.stride, (row1 - row0) * rowCells, cells.stride);
    }
    for (int t = 1; t < threads; ++t)
        found[0].Merge(found[t]);
    return found[0].Summary();
}

std::string Landscape::Open(const std::string& file, int threads) {
    *this = Landscape();
    // A FIFO, a device or a folder, as the landscape or a side file its reader opens (.prj,
    // .aux.xml), is refused unopened: a FIFO would hold the open for ever.
    if (std::string refusal = firescience::NotRegularWithSideFiles(file); !refusal.empty())
        return refusal;
    std::error_code ec;
    if (file.empty() || !std::filesystem::is_regular_file(file, ec))
        return "The landscape file cannot be found: " + file;
    // Lower case, so ".LCP" goes to the same reader as ".lcp".
    std::string ext = text::Lower(std::filesystem::path(file).extension().string());
    threads = std::clamp(threads, 1, 256);
    // Kept for CountValues, which may run long after the file was opened.
    readThreads = threads;
    std::string error = ext == ".lcp" ? OpenLcp(file, threads) : OpenGdal(file, threads);
    // The readers fill members as they go, so a failure part-way is wiped and leaves an empty
    // landscape, not a half-read one. path is set only after success.
    if (!error.empty()) {
        *this = Landscape();
        return error;
    }
    path = file;
    return {};
}

std::string Landscape::OpenLcp(const std::string& file, int threads) {
    // Without waiting: a FIFO opens at once and is refused by its kind.
    const FileCloser in{::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    struct stat info {};
    if (in.fd < 0 || ::fstat(in.fd, &info) != 0)
        return "The landscape file cannot be opened: " + file;
    if (!S_ISREG(info.st_mode))
        return "The landscape file is not a regular file: " + file;
    const auto fileSize = static_cast<uint64_t>(info.st_size);
    std::vector<unsigned char> header(LcpHeaderSize);
    // The size test also keeps the later fileSize - LcpHeaderSize from wrapping below zero.
    if (fileSize < LcpHeaderSize || !ReadAt(in.fd, header.data(), LcpHeaderSize, 0))
        return "The landscape file is too short to hold a landscape header: " + file;

    const unsigned char* h = header.data();
    crownFlag = ReadLe<int32_t>(h + 0);
    groundFlag = ReadLe<int32_t>(h + 4);
    latitude = ReadLe<int32_t>(h + 8);
    for (int layer = 0; layer < LandscapeLayerCount; ++layer) {
        // Each layer's record takes 412 bytes: low, high and count at 4 bytes each, then 100
        // values of 4. Ten records from offset 44 end at 4164, where the column count stands.
        const unsigned char* s = h + 44 + 412 * layer;
        LayerSummary& summary = summaries.values[layer];
        summary.low = ReadLe<int32_t>(s);
        summary.high = ReadLe<int32_t>(s + 4);
        summary.valueCount = ReadLe<int32_t>(s + 8);
        for (int i = 0; i < 100; ++i)
            summary.values[i] = ReadLe<int32_t>(s + 12 + 4 * i);
        // A count outside -1 to 99 cannot describe the list, so it becomes -1, which further down
        // marks the layer to be counted from its cells.
        if (summary.valueCount > 99 || summary.valueCount < -1)
            summary.valueCount = -1;
    }
    cols = ReadLe<int32_t>(h + 4164);
    rows = ReadLe<int32_t>(h + 4168);
    east = ReadLe<double>(h + 4172);
    west = ReadLe<double>(h + 4180);
    north = ReadLe<double>(h + 4188);
    south = ReadLe<double>(h + 4196);
    linearUnit = ReadLe<int32_t>(h + 4204);
    cellWidth = ReadLe<double>(h + 4208);
    cellHeight = ReadLe<double>(h + 4216);
    for (int layer = 0; layer < LandscapeLayerCount; ++layer)
        unitCodes[layer] = ReadLe<int16_t>(h + 4224 + 2 * layer);

    // Limits each side before any memory is taken; the largest product, 10 billion cells, fits the
    // 64-bit arithmetic below.
    if (rows <= 0 || cols <= 0 || rows > 100000 || cols > 100000)
        return "The landscape header has an invalid number of rows or columns.";
    if (!UsableCellSize(cellWidth) || !UsableCellSize(cellHeight) || !std::isfinite(west) ||
        !std::isfinite(north))
        return "The landscape header has an invalid cell size or extent.";
    // The extent the cells give wins over the edges, which some writers round.
    east = west + cols * cellWidth;
    south = north - rows * cellHeight;

    // Maps a value's place within a cell to its layer. The file leaves out absent groups, so with
    // ground but no crown layers the sixth value is layer 8, not 5.
    std::vector<int> present = {0, 1, 2, 3, 4};
    if (crownFlag > 20)
        present.insert(present.end(), {5, 6, 7});
    if (groundFlag > 20)
        present.insert(present.end(), {8, 9});
    const size_t bandCount = present.size();
    // Widened before multiplying, as rows times cols can exceed 32 bits.
    const uint64_t cellCount = static_cast<uint64_t>(rows) * static_cast<uint64_t>(cols);
    const uint64_t cellBytes = cellCount * bandCount * sizeof(int16_t);
    // Compared before the block is allocated, so a header claiming too many cells is refused
    // without reserving memory for them. Bytes beyond the cells are tolerated.
    if (fileSize - LcpHeaderSize < cellBytes)
        return "The landscape file is shorter than its header says (truncated file?): " + file;

    // The cells stay interleaved as in the file (all layers of a cell side by side, as a launch
    // reads them), each thread reading its chunks of rows straight into one block. Not mapped: a
    // file replaced in place (cp over it) while a run holds it would end the program at its next read.
    interleaved = MakeLargeBlock<int16_t>(cellCount * bandCount);
    constexpr uint64_t ChunkBytes = uint64_t{4} << 20;
    // Rounded up so a partial last chunk is included: 10 MiB of cells gives 3 chunks, the last of
    // 2 MiB.
    const auto chunks = static_cast<long>((cellBytes + ChunkBytes - 1) / ChunkBytes);
    auto* target = reinterpret_cast<char*>(interleaved.get());
    bool failed = false;
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads) reduction(|| : failed)
    for (long k = 0; k < chunks; ++k) {
        const uint64_t offset = static_cast<uint64_t>(k) * ChunkBytes;
        const uint64_t size = std::min(ChunkBytes, cellBytes - offset);
        // An OpenMP loop cannot be left with break, so a thread that has failed skips its
        // remaining chunks. failed is private to each thread under the reduction; the others carry
        // on and the flags are joined after the loop.
        if (!failed && !ReadAt(in.fd, target + offset, size, LcpHeaderSize + offset))
            failed = true;
    }
    if (failed)
        return "The landscape cells cannot be read: " + file;
    const int16_t* cells = interleaved.get();
    // A layer starts at its place in the first cell and steps by the number of values per cell:
    // with 8 bands, the one at place b has its n-th cell at b + 8n.
    for (size_t b = 0; b < bandCount; ++b)
        layers[present[b]] = {cells + b, bandCount};
    // Layers the header gives no value list are counted when asked for.
    for (int layer = 0; layer < LandscapeLayerCount; ++layer) {
        const LayerSummary& summary = summaries.values[layer];
        // A negative count means the header has no list. For the fuel layer a count of 0 is not
        // taken at its word either; for other layers it is.
        summaries.known[layer] = !(summary.valueCount < 0 || (summary.valueCount == 0 && layer == LayerFuel));
    }

    // The coordinate system comes only from a .prj beside the file.
    std::filesystem::path prj = std::filesystem::path(file).replace_extension(".prj");
    std::error_code ec;
    // Without a .prj the projection stays empty, and ConvergenceAngle then returns 0. The latitude
    // comes from the header either way.
    if (std::filesystem::is_regular_file(prj, ec)) {
        char** lines = CSLLoad(prj.string().c_str());
        OGRSpatialReference srs;
        if (lines && srs.importFromESRI(lines) == OGRERR_NONE) {
            char* wkt = nullptr;
            if (srs.exportToWkt(&wkt) == OGRERR_NONE && wkt)
                projectionWkt = wkt;
            // Runs even when the export failed, since wkt may have been allocated; CPLFree accepts
            // null.
            CPLFree(wkt);
        }
        CSLDestroy(lines);
    }
    return {};
}

std::string Landscape::OpenGdal(const std::string& file, int threads) {
    DatasetPtr ds(OpenRasterWith(file, LandscapeDrivers));
    if (!ds)
        return "The landscape file cannot be opened as a raster: " + file;
    double gt[6];
    if (ds->GetGeoTransform(gt) != CE_None)
        return "The landscape raster has no georeferencing: " + file;
    // These two terms turn or shear the grid. They must be zero for west, north and the cell sizes
    // alone to place each cell.
    if (gt[2] != 0 || gt[4] != 0)
        return "The landscape raster is rotated; only north-up landscapes are supported.";
    if (ds->GetRasterCount() < 8)
        return "The landscape raster needs at least 8 bands: " + file;
    cols = ds->GetRasterXSize();
    rows = ds->GetRasterYSize();
    // The vertical step is negative in a north-up raster, so the size is its absolute value.
    cellWidth = std::fabs(gt[1]);
    cellHeight = std::fabs(gt[5]);
    if (rows <= 0 || cols <= 0 || !UsableCellSize(cellWidth) || !UsableCellSize(cellHeight))
        return "The landscape raster has an invalid size.";
    // Stands before the band blocks are allocated, so claimed dimensions that the file cannot back
    // cost no memory.
    if (!FileHoldsClaimedCells(*ds, file))
        return "The landscape raster holds fewer cells than its rows and columns claim: " + file;
    west = gt[0];
    north = gt[3];
    east = west + cols * cellWidth;
    south = north - rows * cellHeight;
    // Set here rather than read from the raster, and they decide how Cell converts: elevation in
    // metres, slope in degrees, aspect as azimuth, cover in percent, heights in tenths of a metre
    // and bulk density in hundredths of kg/m3.
    unitCodes = {0, 0, 2, 0, 1, 3, 3, 3, 1, 0};
    linearUnit = 0;
    if (const char* wkt = ds->GetProjectionRef())
        projectionWkt = wkt;

    // From 8 bands up to the number of layers; bands beyond that are ignored.
    const int bandTotal = std::min(ds->GetRasterCount(), LandscapeLayerCount);
    const size_t cellCount = static_cast<size_t>(rows) * cols;
    // Rows in chunks, all bands at once, each thread with its own handle: a GDAL dataset serves one
    // thread at a time.
    std::array<int, LandscapeLayerCount> hasNoData{};
    std::array<double, LandscapeLayerCount> noData{};
    for (int layer = 0; layer < bandTotal; ++layer) {
        noData[layer] = ds->GetRasterBand(layer + 1)->GetNoDataValue(&hasNoData[layer]);
        bands[layer] = MakeLargeBlock<int16_t>(cellCount);
    }
    constexpr int ChunkRows = 64;
    const int chunks = (rows + ChunkRows - 1) / ChunkRows;
    // More threads than chunks would have nothing to read: 200 rows make 4 chunks, of 64, 64, 64
    // and 8 rows.
    threads = std::min(threads, chunks);
    // One set per thread and band, at t * bandTotal + layer, so threads do not write to the same
    // set.
    std::vector<ValueSet> found(static_cast<size_t>(threads) * bandTotal);
    // char and not bool, because vector<bool> packs its flags into shared words that threads would
    // overwrite for each other.
    std::vector<char> positive(static_cast<size_t>(threads) * bandTotal, 0);
    bool failed = false;
#pragma omp parallel num_threads(threads) reduction(|| : failed)
    {
        const size_t t = static_cast<size_t>(omp_get_thread_num());
        DatasetPtr own(OpenRasterWith(file, LandscapeDrivers));
        std::vector<int32_t> buffer(static_cast<size_t>(ChunkRows) * cols * bandTotal);
#pragma omp for schedule(dynamic, 1)
        for (int k = 0; k < chunks; ++k) {
            if (failed)
                continue;
            const int row0 = k * ChunkRows;
            const int n = std::min(ChunkRows, rows - row0);
            const size_t count = static_cast<size_t>(n) * cols;
            // A handle that failed to open is noticed here, not outside the loop. The bands land
            // one after another, count cells apart; count follows n, so the shorter last chunk is
            // packed tighter.
            if (!own ||
                own->RasterIO(GF_Read, 0, row0, cols, n, buffer.data(), cols, n, GDT_Int32, bandTotal,
                              nullptr, 0, 0, static_cast<GSpacing>(count * sizeof(int32_t))) != CE_None) {
                failed = true;
                continue;
            }
            for (int layer = 0; layer < bandTotal; ++layer) {
                // Uses the same spacing as the band step given to RasterIO; ChunkRows * cols would
                // be wrong for the last chunk.
                const int32_t* in = buffer.data() + static_cast<size_t>(layer) * count;
                int16_t* out = bands[layer].get() + static_cast<size_t>(row0) * cols;
                const bool checkNoData = hasNoData[layer] != 0;
                const auto noDataValue = static_cast<int32_t>(noData[layer]);
                bool anyPositive = false;
                for (size_t i = 0; i < count; ++i) {
                    const int32_t v = in[i];
                    // A negative value is missing data in every layer but elevation, where land
                    // can lie below sea level.
                    const bool missing =
                        (checkNoData && v == noDataValue) || (layer != LayerElevation && v < 0);
                    // Values are held to the 16-bit range instead of wrapping: 40000 becomes
                    // 32767.
                    out[i] = missing ? NoData16 : static_cast<int16_t>(std::clamp(v, -32768, 32767));
                    anyPositive = anyPositive || out[i] > 0;
                }
                if (anyPositive)
                    positive[t * bandTotal + layer] = 1;
                found[t * bandTotal + layer].AddAll(out, count);
            }
        }
    }
    if (failed)
        return "The landscape raster cannot be read: " + file;
    // Thread 0's slots are the first bandTotal entries, so merging into index layer gathers the
    // totals there.
    for (int t = 1; t < threads; ++t)
        for (int layer = 0; layer < bandTotal; ++layer) {
            found[layer].Merge(found[static_cast<size_t>(t) * bandTotal + layer]);
            positive[layer] = positive[layer] || positive[static_cast<size_t>(t) * bandTotal + layer];
        }
    // The crown layers count as present only if height, base height and bulk density each have a
    // cell above zero; one empty band drops all three.
    bool crownPresent = true;
    for (int layer = LayerHeight; layer <= LayerBulkDensity && layer < bandTotal; ++layer)
        if (!positive[layer])
            crownPresent = false;
    // 21 and 20 fit the "> 20" test the .lcp reader applies to these flags.
    crownFlag = crownPresent ? 21 : 20;
    // Duff and woody go together: with 9 bands the duff layer was read, but is dropped again
    // below.
    groundFlag = bandTotal >= 10 ? 21 : 20;
    if (!crownPresent)
        for (int layer = LayerHeight; layer <= LayerBulkDensity; ++layer)
            bands[layer].reset();
    if (groundFlag == 20) {
        bands[LayerDuff].reset();
        bands[LayerWoody].reset();
    }
    // Runs after the resets, so a dropped layer gets neither a view nor a summary.
    for (int layer = 0; layer < LandscapeLayerCount; ++layer)
        if (bands[layer]) {
            layers[layer] = {bands[layer].get(), 1};
            summaries.values[layer] = found[layer].Summary();
            summaries.known[layer] = true;
        }

    latitude = CentreLatitude(projectionWkt, gt[0] + cols * gt[1] / 2 + rows * gt[2] / 2,
                              gt[3] + cols * gt[4] / 2 + rows * gt[5] / 2);
    return {};
}

SiteCell Landscape::Cell(int row, int col) const {
    SiteCell cell;
    // An absent layer answers as no-data, so the conversions below need a single test for both
    // cases.
    auto raw = [&](int layer) -> int {
        return HasLayer(layer) ? Raw(layer, row, col) : static_cast<int>(NoData16);
    };
    int v = raw(LayerFuel);
    // The raw value is stored even when it is no-data; the other fields are set only from usable
    // values or get 0.
    cell.fuel = v;

    v = raw(LayerElevation);
    // Compared with the no-data value and not with zero, because negative elevations are valid.
    if (v != NoData16)
        cell.elevationM = unitCodes[LayerElevation] == 1 ? v * FeetToMetres : v;

    v = raw(LayerSlope);
    // Code 1 is percent: 100 becomes 45 degrees.
    if (v >= 0)
        cell.slopeDeg = unitCodes[LayerSlope] == 1 ? std::atan(v / 100.0) * 180.0 / Pi : v;

    v = raw(LayerAspect);
    if (v >= 0) {
        // The result is clockwise from north. With code 1, 0 (east) gives 90 and 180 gives 270;
        // with code 0, class 1 gives 90 and class 7 gives 360, which fmod brings to 0.
        double az = v;
        if (unitCodes[LayerAspect] == 1) // degrees counter-clockwise from east
            az = std::fmod(450.0 - v, 360.0);
        else if (unitCodes[LayerAspect] == 0) // 15-degree classes from east, 25 flat
            az = (v >= 1 && v <= 24) ? std::fmod(450.0 - (v - 1) * 15.0, 360.0) : 0.0;
        cell.aspectDeg = az;
    }

    v = raw(LayerCover);
    if (v >= 0) {
        // Code 0 means classes: 2 becomes 30 percent and 99 becomes 0, while other numbers above 4
        // pass as percentages.
        if (unitCodes[LayerCover] == 0) {
            static const double classes[] = {0, 10, 30, 60, 75};
            cell.coverPct = v <= 4 ? classes[v] : (v == 99 ? 0.0 : v);
        } else {
            cell.coverPct = std::min(v, 100);
        }
    }

    auto height = [&](int layer) -> double {
        int h = raw(layer);
        // Zero, negative and no-data values all mean a height of 0.
        if (h <= 0)
            return 0.0;
        // Code 3 is tenths of a metre, so 125 gives 12.5; code 4 is tenths of a foot, so 100 gives
        // 3.048.
        switch (unitCodes[layer]) {
        case 2:
            return h * FeetToMetres;
        case 3:
            return h / 10.0;
        case 4:
            return h * FeetToMetres / 10.0;
        default:
            return h;
        }
    };
    cell.heightM = height(LayerHeight);
    cell.baseHeightM = height(LayerBaseHeight);

    v = raw(LayerBulkDensity);
    if (v > 0) {
        // Code 3 is hundredths of kg/m3, so 12 gives 0.12. Code 4 is thousandths of lb/ft3, so 10
        // gives about 0.16.
        switch (unitCodes[LayerBulkDensity]) {
        case 2:
            cell.bulkDensityKgM3 = v * LbFt3ToKgM3;
            break;
        case 3:
            cell.bulkDensityKgM3 = v / 100.0;
            break;
        case 4:
            cell.bulkDensityKgM3 = v / 1000.0 * LbFt3ToKgM3;
            break;
        default:
            cell.bulkDensityKgM3 = v;
        }
    }
    return cell;
}

std::string Landscape::Resample(double resolution) {
    if (!Loaded() || cellsReleased)
        return "No landscape is loaded.";
    if (!(resolution > 0) || !std::isfinite(resolution))
        return "The resampling resolution must be above 0.";
    // The small deduction stops rounding noise from adding a column when the division should be
    // exact. Otherwise a part cell counts whole: 95 m at 30 m gives 4 columns.
    const double colsWanted = std::ceil((east - west) / resolution - 1e-9);
    const double rowsWanted = std::ceil((north - south) / resolution - 1e-9);
    // The landscape's extent comes from its file: a grid that could not be indexed is refused.
    // A resampled grid beyond a few times the landscape's own cells is no sensible request and
    // would take minutes to fill.
    const double cellsNow = static_cast<double>(rows) * cols;
    // A million cells may grow to 16 million; a small landscape may still reach 4194304, and
    // int32's maximum caps the whole.
    const double cellsAllowed = std::min(static_cast<double>(std::numeric_limits<int32_t>::max()),
                                         std::max(16.0 * cellsNow, 4194304.0));
    // Each side at least one cell before the product is checked: a huge side times an empty or
    // inverted other side must not pass.
    const double sideCols = std::max(colsWanted, 1.0), sideRows = std::max(rowsWanted, 1.0);
    // Written as a negated "<=" so that NaN is refused too.
    if (!(sideCols * sideRows <= cellsAllowed))
        return "The resampling resolution is too fine for the landscape.";
    const int newCols = static_cast<int>(sideCols);
    const int newRows = static_cast<int>(sideRows);
    // Source cells in double: cells need not be square, so the quotients can leave int's range.
    auto source = [](int i, double size, double cell, int count) {
        // Takes the old cell under the new cell's centre: from 20 m to 30 m cells, column 1 has
        // its centre at 45 m and reads column 2. The minimum holds a centre beyond the old edge to
        // the last cell.
        return static_cast<int>(std::min(static_cast<double>(count - 1), ((i + 0.5) * size) / cell));
    };
    // The value lists describe the landscape as read: counted before its cells change.
    for (int layer = 0; layer < LandscapeLayerCount; ++layer)
        Summary(layer);
    // Built aside, since Raw still reads the old blocks with the old rows and cols until every
    // layer is copied.
    std::array<LargeBlock<int16_t>, LandscapeLayerCount> resampled;
    for (int layer = 0; layer < LandscapeLayerCount; ++layer) {
        if (!HasLayer(layer))
            continue;
        resampled[layer] = MakeLargeBlock<int16_t>(static_cast<size_t>(newRows) * newCols);
        int16_t* out = resampled[layer].get();
        for (int r = 0; r < newRows; ++r) {
            const int srcRow = source(r, resolution, cellHeight, rows);
            for (int c = 0; c < newCols; ++c)
                out[static_cast<size_t>(r) * newCols + c] =
                    Raw(layer, srcRow, source(c, resolution, cellWidth, cols));
        }
    }
    // From here until the views are set again they point at freed memory, so nothing may read a
    // cell in between.
    interleaved.reset();
    bands = std::move(resampled);
    // An interleaved landscape now has separate layers too, hence stride 1; an absent layer gets a
    // null pointer.
    for (int layer = 0; layer < LandscapeLayerCount; ++layer)
        layers[layer] = {bands[layer].get(), 1};
    rows = newRows;
    cols = newCols;
    cellWidth = cellHeight = resolution;
    // The north-west corner stays put while east and south move to fit whole cells: the 95 m above
    // becomes 120 m.
    east = west + cols * cellWidth;
    south = north - rows * cellHeight;
    return {};
}

double Landscape::ConvergenceAngle() const {
    if (projectionWkt.empty() || !Loaded())
        return 0.0;
    PJ_CONTEXT* ctx = proj_context_create();
    double angle = 0.0;
    PJ* raw = proj_create_crs_to_crs(ctx, projectionWkt.c_str(), "EPSG:4326", nullptr);
    // Puts longitude first and latitude second in the result. It returns a new object, so raw and
    // pj are each destroyed below.
    PJ* pj = raw ? proj_normalize_for_visualization(ctx, raw) : nullptr;
    if (pj) {
        const double x = (west + east) / 2, y = (south + north) / 2;
        // The second point lies a hundredth of the height further north, but at least one cell, so
        // the two stay apart on a small landscape.
        const double dy = std::max(cellHeight, (north - south) / 100.0);
        PJ_COORD a = proj_trans(pj, PJ_FWD, proj_coord(x, y, 0, 0));
        PJ_COORD b = proj_trans(pj, PJ_FWD, proj_coord(x, y + dy, 0, 0));
        if (std::isfinite(a.lp.lam) && std::isfinite(b.lp.lam) && std::isfinite(a.lp.phi) &&
            std::isfinite(b.lp.phi)) {
            // Azimuth of grid north measured from true north, clockwise positive.
            const double dLon = (b.lp.lam - a.lp.lam) * std::cos(a.lp.phi * Pi / 180.0);
            // Both differences are in degrees. The one in longitude was scaled by the cosine of
            // the latitude, because meridians draw together towards the poles.
            const double dLat = b.lp.phi - a.lp.phi;
            // Zero when grid north is true north. A shift east of a tenth of the shift north gives
            // about 5.7 degrees.
            angle = std::atan2(dLon, dLat) * 180.0 / Pi;
        }
    }
    // The transformations belong to the context, so they go before it is destroyed.
    if (pj)
        proj_destroy(pj);
    if (raw)
        proj_destroy(raw);
    proj_context_destroy(ctx);
    return angle;
}

} // namespace quenlor
