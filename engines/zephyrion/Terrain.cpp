/*
 * Averages a landscape raster onto the wind grid's cells, giving each an elevation, canopy cover
 * and vegetation height, and converts projected coordinates to latitude and longitude. The grid
 * geometry is computed first, because the terrain builder takes it as input and rejects an empty
 * one. Building then runs in stages that share a per-cell sample count: landscape cells are summed
 * by where their centres fall, cells still at zero sample the landscape at their own centre, sums
 * become means, and remaining gaps grow inward from known neighbours. The coordinate conversion
 * stands apart and shares no state with the rest.
 */
#include "engines/zephyrion/Zephyrion.h"

#include <algorithm>
#include <cmath>

#include <proj.h>

namespace zephyrion {

namespace {

// Canopy covering more than this shelters the surface; the 20-ft wind is then taken above the stand.
constexpr double kShelteringCoverPct = 5.0;

// An extent of 1000 at resolution 300 gives 3.33 and so 4 cells, while 900 gives exactly 3. A
// quotient such as 3.0000000001 also stays at 3 instead of gaining a nearly empty row.
int RoundUp(double extent, double resolution) {
    const double q = extent / resolution;
    const double whole = std::floor(q);
    // A fraction left by rounding of the extent itself is no fraction.
    return static_cast<int>(whole) + (q - whole > 1e-9 ? 1 : 0);
}

// The bounds test lets an optional layer be empty: each of its cells then counts as missing.
// Values at or below -9000 are treated as no data, and NaN fails that comparison too.
bool Valid(const std::vector<float>& layer, size_t i) {
    return i < layer.size() && layer[i] > -9000.0f && std::isfinite(layer[i]);
}

} // namespace

GridGeometry ComputeGridGeometry(double west, double south, double east, double north, double resolution) {
    GridGeometry g;
    // Written as negated comparisons so that NaN in an argument also ends here, with the geometry
    // left at its defaults.
    if (!(resolution > 0) || !(east > west) || !(north > south))
        return g;
    g.rows = RoundUp(north - south, resolution);
    g.cols = RoundUp(east - west, resolution);
    g.cellSize = resolution;
    g.west = west;
    // The north and west edges stay fixed and the rounding surplus goes south and east. A 1000 m
    // height at 300 m gives 4 rows, so the south edge moves out by 200 m.
    g.south = north - g.rows * resolution;
    return g;
}

std::string BuildTerrain(const LandscapeSample& land, const GridGeometry& grid, Terrain& terrain) {
    if (grid.rows <= 0 || grid.cols <= 0 || !(grid.cellSize > 0))
        return "The wind grid is empty.";
    const size_t fineCells = static_cast<size_t>(land.rows) * static_cast<size_t>(land.cols);
    if (land.rows <= 0 || land.cols <= 0 || !(land.cellSize > 0) || land.elevationM.size() != fineCells)
        return "The landscape has no elevation.";
    // Cleared only after the input checks, so those errors leave the caller's terrain as it was;
    // the later error about missing elevation does not.
    terrain = Terrain();
    terrain.grid = grid;
    const size_t cells = grid.Cells();
    std::vector<double> elev(cells, 0.0), cover(cells, 0.0), veg(cells, 0.0);
    std::vector<int> count(cells, 0);
    const double north = grid.North();
    for (int r = 0; r < land.rows; ++r) {
        const double y = land.north - (r + 0.5) * land.cellSize;
        // Rows count down from the north edge. The floor matters: a plain cast would turn -0.3
        // into 0 and pull landscape from outside the grid into the first row.
        const int wr = static_cast<int>(std::floor((north - y) / grid.cellSize));
        if (wr < 0 || wr >= grid.rows)
            continue;
        for (int c = 0; c < land.cols; ++c) {
            const double x = land.west + (c + 0.5) * land.cellSize;
            const int wc = static_cast<int>(std::floor((x - grid.west) / grid.cellSize));
            if (wc < 0 || wc >= grid.cols)
                continue;
            const size_t i = static_cast<size_t>(r) * land.cols + c;
            // Without an elevation the cell is dropped for all three sums, which is what lets them
            // share one count.
            if (!Valid(land.elevationM, i))
                continue;
            const size_t w = static_cast<size_t>(wr) * grid.cols + wc;
            elev[w] += land.elevationM[i];
            const double cc =
                Valid(land.canopyCoverPct, i) ? std::clamp(double(land.canopyCoverPct[i]), 0.0, 100.0) : 0.0;
            cover[w] += cc;
            const double stand =
                Valid(land.standHeightM, i) ? std::max(0.0, double(land.standHeightM[i])) : 0.0;
            const double fuel = Valid(land.fuelDepthM, i) ? std::max(0.0, double(land.fuelDepthM[i])) : 0.0;
            // Stand or fuel is chosen per landscape cell, before averaging. One cell with 40 %
            // cover and a 12 m stand and one with 3 % cover and 0.5 m fuel give a mean of 6.25 m.
            veg[w] += cc > kShelteringCoverPct && stand > 0 ? stand : fuel;
            ++count[w];
        }
    }
    // A wind cell too small to hold a landscape cell centre takes the landscape at its own centre.
    for (int wr = 0; wr < grid.rows; ++wr)
        for (int wc = 0; wc < grid.cols; ++wc) {
            const size_t w = static_cast<size_t>(wr) * grid.cols + wc;
            if (count[w] > 0)
                continue;
            const double x = grid.west + (wc + 0.5) * grid.cellSize, y = north - (wr + 0.5) * grid.cellSize;
            const int c = static_cast<int>(std::floor((x - land.west) / land.cellSize));
            const int r = static_cast<int>(std::floor((land.north - y) / land.cellSize));
            if (r < 0 || r >= land.rows || c < 0 || c >= land.cols)
                continue;
            const size_t i = static_cast<size_t>(r) * land.cols + c;
            if (!Valid(land.elevationM, i))
                continue;
            elev[w] = land.elevationM[i];
            const double cc = Valid(land.canopyCoverPct, i) ? land.canopyCoverPct[i] : 0.0;
            cover[w] = cc;
            const double stand = Valid(land.standHeightM, i) ? land.standHeightM[i] : 0.0;
            veg[w] = cc > kShelteringCoverPct && stand > 0
                         ? stand
                         : (Valid(land.fuelDepthM, i) ? land.fuelDepthM[i] : 0.0);
            count[w] = 1;
        }

    terrain.elevationM.assign(cells, 0.0f);
    terrain.canopyCover.assign(cells, 0.0f);
    terrain.vegetationHeightM.assign(cells, 0.0f);
    size_t filled = 0;
    for (size_t w = 0; w < cells; ++w)
        if (count[w] > 0) {
            terrain.elevationM[w] = static_cast<float>(elev[w] / count[w]);
            // Cover is summed in percent and stored as a fraction from 0 to 1.
            terrain.canopyCover[w] = static_cast<float>(cover[w] / count[w] / 100.0);
            terrain.vegetationHeightM[w] = static_cast<float>(veg[w] / count[w]);
            ++filled;
        }
    if (filled == 0)
        return "The analysis area holds no landscape elevation.";
    // Wind cells beyond the landscape (the rounded-up edge, no-data holes) take their neighbours'
    // surface, ring by ring.
    std::vector<char> known(cells);
    for (size_t w = 0; w < cells; ++w)
        known[w] = count[w] > 0;
    // Ends because at least one cell is known and every cell can be reached through its eight
    // neighbours, so each pass fills at least one more.
    while (filled < cells) {
        std::vector<size_t> next;
        for (int r = 0; r < grid.rows; ++r)
            for (int c = 0; c < grid.cols; ++c) {
                const size_t w = static_cast<size_t>(r) * grid.cols + c;
                if (known[w])
                    continue;
                double e = 0, cc = 0, v = 0;
                int n = 0;
                for (int dr = -1; dr <= 1; ++dr)
                    for (int dc = -1; dc <= 1; ++dc) {
                        const int rr = r + dr, c2 = c + dc;
                        if (rr < 0 || rr >= grid.rows || c2 < 0 || c2 >= grid.cols)
                            continue;
                        const size_t o = static_cast<size_t>(rr) * grid.cols + c2;
                        if (!known[o])
                            continue;
                        e += terrain.elevationM[o];
                        cc += terrain.canopyCover[o];
                        v += terrain.vegetationHeightM[o];
                        ++n;
                    }
                if (n > 0) {
                    terrain.elevationM[w] = static_cast<float>(e / n);
                    terrain.canopyCover[w] = static_cast<float>(cc / n);
                    terrain.vegetationHeightM[w] = static_cast<float>(v / n);
                    next.push_back(w);
                }
            }
        // Marked only after the whole pass, so a ring averages earlier rings alone. Marking at
        // once would let values spread along the scan direction within a single pass.
        for (size_t w : next)
            known[w] = 1;
        filled += next.size();
    }
    return {};
}

bool GeographicPosition(const std::string& projection, double x, double y, double& latitudeDeg,
                        double& longitudeDeg) {
    if (projection.empty())
        return false;
    // A context of its own keeps the silenced logging from affecting other PROJ users in the
    // process.
    PJ_CONTEXT* ctx = proj_context_create();
    proj_log_level(ctx, PJ_LOG_NONE); // a bad projection is reported by the result
    bool ok = false;
    if (PJ* transform = proj_create_crs_to_crs(ctx, projection.c_str(), "EPSG:4326", nullptr)) {
        // Longitude first, whatever the axis order of EPSG:4326.
        if (PJ* normal = proj_normalize_for_visualization(ctx, transform)) {
            const PJ_COORD out = proj_trans(normal, PJ_FWD, proj_coord(x, y, 0, 0));
            // PROJ signals a failed transformation with infinite coordinates, hence the finite
            // test. The outputs are written only past this check, so on false the caller's values
            // are unchanged.
            if (std::isfinite(out.lp.lam) && std::isfinite(out.lp.phi) && std::fabs(out.xy.y) <= 90.0) {
                longitudeDeg = out.xy.x;
                latitudeDeg = out.xy.y;
                ok = true;
            }
            // Normalizing returns a separate object, so both transformations need destroying, and
            // the context they belong to goes last.
            proj_destroy(normal);
        }
        proj_destroy(transform);
    }
    proj_context_destroy(ctx);
    return ok;
}

} // namespace zephyrion
