/*
 * Generates a made-up landscape from a seed and writes it to disk with the weather, fuel
 * moistures, fuelbeds and shapes that go with it. WriteSamples drives the whole: it builds one
 * landscape in memory, hands it read-only to the writers in turn and stops at the first that
 * fails, with the reason in the caller's error string. The terrain comes first and the rest is
 * derived from it: lake, slope and aspect, a town, fuel models by moisture, then canopy and ground
 * fuels on timber. Random numbers are taken from a single running stream, so the order of the
 * drawing steps is part of what a seed means. The landscape, text and raster writers fill a
 * temporary file beside the target and rename it when complete.
 */
#include "tools/make-sample-landscape/SampleLandscape.h"

#include "Quenlor6/common/RandomGenerator.h"
#include "Quenlor6/landscape/LandscapeWriters.h"
#include "Quenlor6/themes/Theme.h"

#include <gdal_priv.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <numbers>
#include <set>

namespace sample {

namespace {

constexpr double Pi = std::numbers::pi;
// These two bounds serve twice: the finished terrain is clamped to them, and they are the 0 and 1
// of the elevation fraction that steers the fuel groups and the height of litter stands.
constexpr double MinElevation = 1200.0;
constexpr double MaxElevation = 2400.0;

// One stream of draws for the whole build, so a seed fixes every file.
class Draws {
public:
    // The generator is started with a value that is zero or negative, so seeds 5 and -5 both start
    // from -5 and give the same files. Negating only positive seeds also avoids overflow on the
    // lowest int32_t.
    explicit Draws(int32_t seed) : state(seed > 0 ? -seed : seed) {}
    double Next() { return generator.UniformFromSeed(state); }
    double Range(double low, double high) { return low + (high - low) * Next(); }
    int Index(int count) { return std::min(count - 1, static_cast<int>(Next() * count)); }

private:
    RandomNumberGenerator generator;
    int32_t state;
};

using Grid = std::vector<double>;

// Eases t from 0 to 1 with zero slope at both ends, so neighbouring lattice squares join without a
// visible crease. Smooth(0.25) is 0.0625 * 2.5 = 0.156, and Smooth(0.5) is 0.5.
double Smooth(double t) {
    return t * t * (3.0 - 2.0 * t);
}

// Value noise on a lattice of the given spacing in cells, values in [-1, 1].
Grid ValueNoise(Draws& draws, int columns, int rows, double spacing) {
    // The two extra nodes leave room for the x0 + 1 and y0 + 1 reads below. With 100 columns at
    // spacing 12 there are 8 + 2 = 10 nodes; the last column, 99 / 12 = 8.25, reads nodes 8 and 9.
    const int nx = static_cast<int>(columns / spacing) + 2;
    const int ny = static_cast<int>(rows / spacing) + 2;
    std::vector<double> lattice(static_cast<size_t>(nx) * ny);
    // Takes nx * ny numbers from the shared stream, so a change of spacing or grid size shifts
    // everything drawn after this call.
    for (double& v : lattice)
        v = draws.Range(-1.0, 1.0);
    Grid grid(static_cast<size_t>(columns) * rows);
    for (int r = 0; r < rows; ++r) {
        const double fy = r / spacing;
        const int y0 = static_cast<int>(fy);
        const double ty = Smooth(fy - y0);
        for (int c = 0; c < columns; ++c) {
            const double fx = c / spacing;
            const int x0 = static_cast<int>(fx);
            const double tx = Smooth(fx - x0);
            auto at = [&](int x, int y) { return lattice[static_cast<size_t>(y) * nx + x]; };
            // Blends along x on the two lattice rows around the cell, then along y between the
            // results. The weights lie in 0 to 1, so the value cannot leave the range of the four
            // nodes.
            const double top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * tx;
            const double bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * tx;
            grid[static_cast<size_t>(r) * columns + c] = top + (bottom - top) * ty;
        }
    }
    return grid;
}

// Fractional Brownian motion: octaves halving in size, each half as strong.
Grid Fractal(Draws& draws, int columns, int rows, double largest, int octaves, double persistence = 0.5) {
    // Starting from 160 with 7 octaves, the spacings are 160, 80, 40, 20, 10, 5 and 2.5 cells. The
    // persistence argument sets how much weaker each octave is than the one before; the terrain
    // uses 0.52 for slightly rougher relief.
    Grid sum(static_cast<size_t>(columns) * rows, 0.0);
    double amplitude = 1.0;
    double total = 0.0;
    double spacing = largest;
    for (int o = 0; o < octaves; ++o) {
        const Grid octave = ValueNoise(draws, columns, rows, spacing);
        for (size_t i = 0; i < sum.size(); ++i)
            sum[i] += amplitude * octave[i];
        total += amplitude;
        amplitude *= persistence;
        spacing /= 2.0;
    }
    // Dividing by the summed amplitudes brings the result back into [-1, 1], which the callers'
    // weights and the 0.5 + 0.5 * v mappings rely on. Four octaves at 0.5 add up to 1.875.
    for (double& v : sum)
        v /= total;
    return sum;
}

// Averages the square of (2 * radius + 1) cells a side around each cell. Positions beyond the edge
// repeat the nearest edge cell, so n is the same everywhere; at radius 1 a corner cell counts
// itself four times out of nine.
Grid BoxBlur(const Grid& in, int columns, int rows, int radius) {
    Grid out(in.size());
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            double sum = 0;
            int n = 0;
            for (int dr = -radius; dr <= radius; ++dr)
                for (int dc = -radius; dc <= radius; ++dc) {
                    const int rr = std::clamp(r + dr, 0, rows - 1);
                    const int cc = std::clamp(c + dc, 0, columns - 1);
                    sum += in[static_cast<size_t>(rr) * columns + cc];
                    ++n;
                }
            out[static_cast<size_t>(r) * columns + c] = sum / n;
        }
    return out;
}

// Horn's third-order finite differences; slope in degrees, aspect as the azimuth the slope faces.
void SlopeAspect(const Grid& elevation, int columns, int rows, double cell, Grid& slope, Grid& aspect) {
    // Both outputs are overwritten before the elevations are read, so neither may be the same grid
    // as the input.
    slope.assign(elevation.size(), 0.0);
    aspect.assign(elevation.size(), 0.0);
    auto z = [&](int r, int c) {
        return elevation[static_cast<size_t>(std::clamp(r, 0, rows - 1)) * columns +
                         std::clamp(c, 0, columns - 1)];
    };
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            // x east, y north; row numbers grow southwards.
            const double dzdx = ((z(r - 1, c + 1) + 2 * z(r, c + 1) + z(r + 1, c + 1)) -
                                 (z(r - 1, c - 1) + 2 * z(r, c - 1) + z(r + 1, c - 1))) /
                                (8.0 * cell);
            const double dzdy = ((z(r - 1, c - 1) + 2 * z(r - 1, c) + z(r - 1, c + 1)) -
                                 (z(r + 1, c - 1) + 2 * z(r + 1, c) + z(r + 1, c + 1))) /
                                (8.0 * cell);
            const size_t i = static_cast<size_t>(r) * columns + c;
            // The gradient is rise over run, so the arctangent gives the angle: with 30 m cells
            // and ground rising 30 m per column, dzdx is 240 / 240 = 1 and the slope 45 degrees.
            slope[i] = std::atan(std::hypot(dzdx, dzdy)) * 180.0 / Pi;
            // The negated gradient points downhill, and passing east before north makes the angle
            // run clockwise from north. Ground falling to the east gives 90, ground falling to the
            // south gives -180, which becomes 180. Flat ground also ends at 180, from two negative
            // zeros, which is why BuildLandscape overrides aspect where the slope is 0.
            double azimuth = std::atan2(-dzdx, -dzdy) * 180.0 / Pi;
            if (azimuth < 0)
                azimuth += 360.0;
            aspect[i] = azimuth;
        }
}

// Listed from the driest ground to the wettest, the order in which BuildLandscape tests its
// moisture thresholds.
enum class Group { Grass, GrassShrub, Shrub, TimberUnderstory, TimberLitter };

// The models a group can turn into. A repeated number is a weight: a patch picks a position in the
// list, so 102, listed twice among five grass entries, comes up two times in five.
struct GroupModels {
    std::vector<int> standard; // the 40-model set
    std::vector<int> original; // equivalents among the 13 original models
};

// The lists are static, so the returned reference stays valid after the call. A model added here
// also needs a row in FuelModelLoads, or its cells get fuelbed 0, and a timber model must be
// covered by IsUnderstory or IsLitter, or it gets no canopy.
const GroupModels& ModelsOf(Group group) {
    static const GroupModels grass{{101, 102, 102, 103, 104}, {1, 3}};
    static const GroupModels grassShrub{{121, 122, 122, 123}, {2}};
    static const GroupModels shrub{{141, 142, 142, 143, 144, 145}, {4, 5, 6}};
    static const GroupModels understory{{161, 162, 163, 164, 165, 165}, {10}};
    static const GroupModels litter{{181, 182, 183, 184, 185, 186, 187, 188, 188, 189}, {8, 9, 11}};
    switch (group) {
    case Group::Grass:
        return grass;
    case Group::GrassShrub:
        return grassShrub;
    case Group::Shrub:
        return shrub;
    case Group::TimberUnderstory:
        return understory;
    case Group::TimberLitter:
        // Litter leaves the switch and is returned after it, so the function returns a list on
        // every path.
        break;
    }
    return litter;
}

// Together with IsLitter this decides which cells are timber. The canopy bands and the moisture
// lines depend on both, and the treatment uses this one to choose what is cut.
bool IsUnderstory(int model) {
    return (model >= 161 && model <= 165) || model == 10;
}
bool IsLitter(int model) {
    return (model >= 181 && model <= 189) || model == 8 || model == 9 || model == 11;
}

// Halves round away from zero, so 2.5 becomes 3 and -2.5 becomes -3. The caller must keep the
// value within 16 bits, since the cast does not check; the largest scaled figures here are
// elevations of at most 2400.
int16_t Round16(double v) {
    return static_cast<int16_t>(std::lround(v));
}

// A layer summary through the program's own summary builder, so the sample's header says what
// the program would write for the same cells.
LayerSummary Summarise(const std::vector<int16_t>& cells, int columns, int rows) {
    LayerSummary summary;
    // Set first so that a summary returned early, when the theme refuses the cells, carries -9999
    // rather than figures that look measured. MakeHeader gets no other sign of the failure.
    summary.Values[0] = -9999;
    const std::vector<float> values(cells.begin(), cells.end());
    CTheme theme;
    if (!theme.CreateFromFloatGrid("layer", 0.0, 0.0, 1.0, 1.0, rows, columns, -9999.0f, values.data(), 0,
                                   10))
        return summary;
    BuildLcpThemeSummary(theme, summary.High, summary.Low, summary.ValueCount, summary.Values, 1.0f, nullptr);
    return summary;
}

// The target name appears only after the text is complete, so a failed write leaves an earlier
// file of that name untouched. The temporary file sits in the same folder, which keeps the rename
// within one file system.
bool WriteText(const std::filesystem::path& path, const std::string& text, std::string& error) {
    const std::filesystem::path temp = path.string() + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        // Closing before the test matters: buffered text may reach the disk only now, and a
        // failure then shows in the stream's state.
        out.close();
        if (!out) {
            error = "cannot write " + temp.string();
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        error = "cannot rename " + temp.string() + ": " + ec.message();
        return false;
    }
    return true;
}

std::string Printf(const char* format, auto... args) {
    char buffer[256];
    const int n = std::snprintf(buffer, sizeof buffer, format, args...);
    // snprintf returns the length it wanted, or a negative number on error. The clamp turns an
    // error into an empty string and cuts longer text to the 255 characters that fit, which is why
    // long table rows are put together from several calls.
    return std::string(buffer, static_cast<size_t>(std::clamp(n, 0, static_cast<int>(sizeof buffer) - 1)));
}

} // namespace

// Works in a fixed order because later steps read earlier results: terrain, lake, slope and
// aspect, town, fuel models, then the timber fuels. Adding, removing or moving a noise grid or a
// draw changes everything drawn after it for the same seed.
Landscape BuildLandscape(int32_t seed) {
    Landscape land;
    const int nc = land.columns;
    const int nr = land.rows;
    const size_t n = static_cast<size_t>(nc) * nr;
    Draws draws(seed);

    // Terrain: fractal relief, a ridged crest line, a rise to the north-east and a winding valley
    // running west to east through the south half.
    const Grid relief = Fractal(draws, nc, nr, 160.0, 7, 0.52);
    const Grid ridges = Fractal(draws, nc, nr, 80.0, 4, 0.5);
    const Grid meander = Fractal(draws, nc, nr, 200.0, 2, 0.5);
    Grid elevation(n);
    for (int r = 0; r < nr; ++r)
        for (int c = 0; c < nc; ++c) {
            const size_t i = static_cast<size_t>(r) * nc + c;
            const double x = static_cast<double>(c) / nc;
            const double y = static_cast<double>(r) / nr;
            // The valley's axis as a share of the way down the grid. A quarter of the way across
            // and without meander it is 0.68 + 0.12 * 0.988, about 0.80. The bell curve below is 1
            // on the axis and 0.37 at 0.16 away from it.
            const double valleyRow = 0.68 + 0.12 * std::sin(2.2 * Pi * x) + 0.08 * meander[i];
            const double valley = std::exp(-std::pow((y - valleyRow) / 0.16, 2.0));
            const double trend = 0.55 * (1.0 - y) + 0.25 * x;
            // Folding the noise at zero puts the highest value along its zero crossings, which
            // gives thin connected crest lines instead of round hilltops. Squaring below sharpens
            // them.
            const double crest = 1.0 - std::fabs(ridges[i]);
            elevation[i] = trend + 0.9 * relief[i] + 0.25 * crest * crest - 0.55 * valley;
        }

    // Lake basin in the valley bottom, away from the edges.
    int lakeRow = nr / 2;
    // The grid centre is only the fallback; it stands if the grid is too small for the search
    // below to visit a cell.
    int lakeCol = nc / 2;
    {
        // The search runs on a 13 by 13 cell average, so the lake goes to a broad low and not to
        // one deep noise pit. Checking every fourth cell is enough on so smooth a surface.
        const Grid broad = BoxBlur(elevation, nc, nr, 6);
        double lowest = 1e300;
        for (int r = 60; r < nr - 40; r += 4)
            for (int c = 60; c < nc - 60; c += 4)
                if (broad[static_cast<size_t>(r) * nc + c] < lowest) {
                    lowest = broad[static_cast<size_t>(r) * nc + c];
                    lakeRow = r;
                    lakeCol = c;
                }
    }
    // Scale to the elevation range first so the basin depth is in metres.
    {
        const auto [low, high] = std::minmax_element(elevation.begin(), elevation.end());
        // The lowest value is copied out because the iterators point into the grid that the next
        // loop rewrites; reading through them there would change the scale partway.
        const double lo = *low;
        const double span = *high - *low;
        // The lowest cell becomes 1230 and the highest 2370. The 30 m kept free at the bottom is
        // what the lake basin, at most 30 m deep, takes away below.
        for (double& z : elevation)
            z = MinElevation + (z - lo) / span * (MaxElevation - MinElevation - 60.0) + 30.0;
    }
    const Grid shore = ValueNoise(draws, nc, nr, 12.0);
    const double lakeRadius = 17.0;
    std::vector<bool> lake(n, false);
    for (int r = 0; r < nr; ++r)
        for (int c = 0; c < nc; ++c) {
            const size_t i = static_cast<size_t>(r) * nc + c;
            // Row distances count 1.3 times, so the lake is longer from west to east: about 17
            // cells that way and 13 from north to south, before the shore noise.
            const double d = std::hypot((r - lakeRow) * 1.3, c - lakeCol);
            // The basin is wider than the water, so the ground slopes towards the shore: 30 m deep
            // at the centre, and still 30 / e, about 11 m, at 37.4 cells.
            elevation[i] -= 30.0 * std::exp(-std::pow(d / (2.2 * lakeRadius), 2.0));
            // The noise moves the shoreline between 0.7 and 1.3 times the radius, that is 11.9 to
            // 22.1 cells.
            lake[i] = d < lakeRadius * (1.0 + 0.3 * shore[i]);
        }
    // The water surface is flat and lies below every shore cell.
    double level = 1e300;
    // Looks for the lowest land cell that touches the lake by a side. The outermost rows and
    // columns are left out so that the four neighbour reads stay inside the grid.
    for (int r = 1; r < nr - 1; ++r)
        for (int c = 1; c < nc - 1; ++c) {
            const size_t i = static_cast<size_t>(r) * nc + c;
            if (lake[i])
                continue;
            if (lake[i - 1] || lake[i + 1] || lake[i - nc] || lake[i + nc])
                level = std::min(level, elevation[i]);
        }
    // Rounding down and taking one more metre keeps the water below the shore after rounding to
    // whole metres: a lowest shore of 1312.6 gives water at 1311, while that shore cell is stored
    // as 1313.
    level = std::floor(level) - 1.0;
    for (size_t i = 0; i < n; ++i)
        if (lake[i])
            elevation[i] = level;
    // The basin can reach 1200 m and the water is set lower than its shore, so without this clamp
    // the lake could fall below the range.
    for (double& z : elevation)
        z = std::clamp(z, MinElevation, MaxElevation);

    std::vector<int16_t> elevationCells(n);
    for (size_t i = 0; i < n; ++i)
        elevationCells[i] = Round16(elevation[i]);
    // Slope and aspect come from the written (whole-metre) elevations.
    Grid written(n);
    // Using the rounded values keeps the bands consistent with each other: slope worked out again
    // from the stored elevation band by the same formula gives the stored slope.
    for (size_t i = 0; i < n; ++i)
        written[i] = elevationCells[i];
    Grid slope, aspect;
    SlopeAspect(written, nc, nr, land.cellSize, slope, aspect);
    // The vegetation follows the broad shape of the hills, not every 30 m bump.
    Grid broadSlope, broadAspect;
    SlopeAspect(BoxBlur(written, nc, nr, 5), nc, nr, land.cellSize, broadSlope, broadAspect);

    // Developed patch on the gentlest ground beside the lake.
    int townRow = lakeRow;
    int townCol = lakeCol;
    {
        double best = 1e300;
        // Tries 16 sites, 22.5 degrees apart, on an oval 14 cells outside the lake's nominal
        // radius, and keeps the one with the least total slope over 13 by 13 cells. Sites are held
        // 10 cells from the edge, so the 6-cell window cannot leave the grid.
        for (int k = 0; k < 16; ++k) {
            const double a = k * Pi / 8.0;
            const int r = std::clamp(
                lakeRow + static_cast<int>(std::lround(std::sin(a) * (lakeRadius + 14) / 1.3)), 10, nr - 11);
            const int c = std::clamp(lakeCol + static_cast<int>(std::lround(std::cos(a) * (lakeRadius + 14))),
                                     10, nc - 11);
            double sum = 0;
            for (int dr = -6; dr <= 6; ++dr)
                for (int dc = -6; dc <= 6; ++dc)
                    sum += slope[static_cast<size_t>(r + dr) * nc + c + dc];
            if (sum < best) {
                best = sum;
                townRow = r;
                townCol = c;
            }
        }
    }
    const Grid townEdge = ValueNoise(draws, nc, nr, 5.0);

    // Fuel groups follow a moisture index: higher and north-facing ground is wetter and forested,
    // low south-facing ground dry grass and shrub.
    const Grid patchNoise = Fractal(draws, nc, nr, 50.0, 3, 0.5);
    const Grid warpX = Fractal(draws, nc, nr, 40.0, 2, 0.5);
    const Grid warpY = Fractal(draws, nc, nr, 40.0, 2, 0.5);
    // A patch has a centre and two draws: pick is a position from 0 to 1 in whichever model list
    // applies, and original decides between the two model sets. Both belong to the patch, so its
    // cells in one fuel group share one model.
    struct Patch {
        double row, col, pick, original;
    };
    std::vector<Patch> patches(340);
    // Braces evaluate their entries from left to right, so the draws go to row, column, pick and
    // original in that order on every compiler. Plain function arguments would not promise this.
    for (Patch& p : patches)
        p = {draws.Range(0, nr), draws.Range(0, nc), draws.Next(), draws.Next()};

    std::vector<int16_t> fuel(n);
    for (int r = 0; r < nr; ++r)
        for (int c = 0; c < nc; ++c) {
            const size_t i = static_cast<size_t>(r) * nc + c;
            // Water is tested before the town, so where the two overlap the cell stays water.
            if (lake[i]) {
                fuel[i] = 98;
                continue;
            }
            const double townDistance = std::hypot(r - townRow, c - townCol);
            if (townDistance < 8.0 * (1.0 + 0.35 * townEdge[i])) {
                fuel[i] = 91;
                continue;
            }
            const double elevFraction = (elevation[i] - MinElevation) / (MaxElevation - MinElevation);
            // Runs from 1 on north-facing slopes to -1 on south-facing ones, and fades to 0 as the
            // ground flattens; 25 degrees or steeper counts in full.
            const double northness =
                std::cos(broadAspect[i] * Pi / 180.0) * std::min(broadSlope[i] / 25.0, 1.0);
            // Facing can outweigh height. At 1800 m the elevation part is 0.475; without patch
            // noise a steep north slope reaches 0.775 and becomes timber litter, while a steep
            // south slope drops to 0.175 and becomes grass.
            const double moisture = 0.95 * elevFraction + 0.3 * northness + 0.18 * patchNoise[i];
            Group group = Group::TimberLitter;
            if (moisture < 0.18)
                group = Group::Grass;
            else if (moisture < 0.30)
                group = Group::GrassShrub;
            else if (moisture < 0.46)
                group = Group::Shrub;
            else if (moisture < 0.66)
                group = Group::TimberUnderstory;

            // Patch mosaic: nearest of scattered centres, on a warped plane so borders wander.
            const double pr = r + 18.0 * warpY[i];
            const double pc = c + 18.0 * warpX[i];
            // Each cell takes the patch whose centre is nearest in squared distance, which orders
            // the same as true distance without a root. Every patch is checked for every cell, so
            // the work grows with cells times patches.
            const Patch* nearest = &patches.front();
            double best = 1e300;
            for (const Patch& p : patches) {
                const double d = (p.row - pr) * (p.row - pr) + (p.col - pc) * (p.col - pc);
                if (d < best) {
                    best = d;
                    nearest = &p;
                }
            }
            const GroupModels& models = ModelsOf(group);
            // About 16 patches in 100 use the older 13-model numbers, so a landscape normally
            // mixes both sets.
            const bool original = nearest->original < 0.16;
            const std::vector<int>& list = original ? models.original : models.standard;
            // The patch's pick is scaled to the list of the cell's own group: 0.5 is index 2 of
            // the five grass entries, model 102, but index 3 of the six shrub entries, model 143.
            // The minimum keeps a pick of exactly 1 inside the list.
            const int index =
                std::min(static_cast<int>(list.size()) - 1, static_cast<int>(nearest->pick * list.size()));
            fuel[i] = static_cast<int16_t>(list[static_cast<size_t>(index)]);
        }

    // One majority pass removes single stray cells at patch borders.
    {
        // Votes are read from the untouched grid and results go to the copy; changing cells in
        // place would make the outcome depend on the scan direction.
        std::vector<int16_t> cleaned = fuel;
        for (int r = 1; r < nr - 1; ++r)
            for (int c = 1; c < nc - 1; ++c) {
                const size_t i = static_cast<size_t>(r) * nc + c;
                if (fuel[i] == 98 || fuel[i] == 91)
                    continue;
                // Water and town cells neither change nor vote. The cell's own model is counted,
                // so the map holds at least one entry and the maximum can be dereferenced.
                std::map<int16_t, int> votes;
                for (int dr = -1; dr <= 1; ++dr)
                    for (int dc = -1; dc <= 1; ++dc) {
                        const int16_t v = fuel[static_cast<size_t>(r + dr) * nc + c + dc];
                        if (v != 98 && v != 91)
                            ++votes[v];
                    }
                const auto top =
                    std::max_element(votes.begin(), votes.end(),
                                     [](const auto& a, const auto& b) { return a.second < b.second; });
                // Five of nine is a true majority, which only one model can have. A 102 cell among
                // six of 101 turns into 101, while an even split leaves it as it is.
                if (top->second >= 5)
                    cleaned[i] = top->first;
            }
        fuel = std::move(cleaned);
    }

    // Canopy and ground fuels on the timber models only.
    const Grid stand = Fractal(draws, nc, nr, 30.0, 3, 0.5);
    const Grid crown = Fractal(draws, nc, nr, 24.0, 3, 0.5);
    const Grid ground = Fractal(draws, nc, nr, 36.0, 3, 0.5);
    // Clears the bands before the timber loop, which skips the other cells and so leaves them at
    // zero. The loop relies on the band constants running in sequence and on the bands filled
    // below lying within it.
    for (int b = CanopyCover; b <= CoarseWoody; ++b)
        land.bands[b].assign(n, 0);
    for (size_t i = 0; i < n; ++i) {
        const int model = fuel[i];
        const bool understory = IsUnderstory(model);
        if (!understory && !IsLitter(model))
            continue;
        const double s = 0.5 + 0.5 * stand[i];  // 0..1
        const double k = 0.5 + 0.5 * crown[i];  // 0..1
        const double g = 0.5 + 0.5 * ground[i]; // 0..1
        const double elevFraction = (elevation[i] - MinElevation) / (MaxElevation - MinElevation);
        // Unlike the moisture index, this is not reduced on gentle slopes, so facing shifts the
        // cover by its full share even there.
        const double northness = std::cos(broadAspect[i] * Pi / 180.0);
        double cover, height, baseHeight, density, duff, woody;
        if (understory) {
            cover = 30.0 + 30.0 * s + 5.0 * northness;
            height = 10.0 + 10.0 * s;   // m
            baseHeight = 0.6 + 1.4 * k; // m: ladder fuels reach low
            density = 0.05 + 0.12 * k;  // kg/m^3
            duff = 8.0 + 15.0 * g;      // Mg/ha
            woody = 10.0 + 20.0 * g;    // Mg/ha
        } else {
            cover = 45.0 + 35.0 * s + 10.0 * northness;
            height = 18.0 + 14.0 * s + 6.0 * elevFraction;
            baseHeight = 2.0 + 3.0 * k;
            density = 0.08 + 0.17 * k;
            duff = 20.0 + 30.0 * g;
            woody = 20.0 + 40.0 * g;
        }
        // Model 11 counts as litter, so it gets the litter figures first and is then thinned: a
        // cover of 60 becomes 24, and a density of 0.20 becomes 0.10.
        if (model == 11) { // light slash: a thinned stand
            cover *= 0.4;
            density *= 0.5;
        }
        // The bands hold whole numbers, so finer quantities are stored multiplied by 10 or 100.
        // FuelbedTableText divides by the same factors and has to change with them.
        land.bands[CanopyCover][i] = Round16(std::clamp(cover, 10.0, 95.0)); // percent
        land.bands[StandHeight][i] = Round16(height * 10.0);                 // m x 10
        land.bands[CanopyBaseHeight][i] = Round16(std::min(baseHeight, height * 0.5) * 10.0);
        land.bands[BulkDensity][i] = Round16(density * 100.0); // kg/m^3 x 100
        land.bands[Duff][i] = Round16(duff * 10.0);            // Mg/ha x 10
        land.bands[CoarseWoody][i] = Round16(woody);           // Mg/ha
    }

    // The elevations are handed over only now, after slope and aspect were derived from them; the
    // moved-from vector must not be read again. The same holds for the fuel models below.
    land.bands[Elevation] = std::move(elevationCells);
    land.bands[Slope].resize(n);
    land.bands[Aspect].resize(n);
    for (size_t i = 0; i < n; ++i) {
        // Water is level whatever its shore does; flat ground gets aspect 0 rather than a stray direction.
        const int16_t s = lake[i] ? 0 : Round16(slope[i]);
        land.bands[Slope][i] = s;
        // An azimuth of 359.7 rounds to 360, which the remainder turns into 0. The test is on the
        // rounded slope, so ground under half a degree counts as flat.
        land.bands[Aspect][i] = s == 0 ? 0 : static_cast<int16_t>(Round16(aspect[i]) % 360);
    }
    land.bands[FuelModel] = std::move(fuel);
    return land;
}

// The outer edges follow from the west and north edges plus the grid size, and the window is set
// to the full extent. Each band must already hold columns * rows cells, because the summaries are
// built from that many values.
CHeaderData MakeHeader(const Landscape& land) {
    CHeaderData header;
    header.CrownFuelFlag = CHeaderData::FuelsPresent;
    header.GroundFuelFlag = CHeaderData::FuelsPresent;
    header.Latitude = land.latitude;
    const double east = land.west + land.columns * land.cellSize;
    const double south = land.north - land.rows * land.cellSize;
    header.WindowWest = header.WestEdge = land.west;
    header.WindowEast = header.EastEdge = east;
    header.WindowSouth = header.SouthEdge = south;
    header.WindowNorth = header.NorthEdge = land.north;
    for (int b = 0; b < BandCount; ++b)
        header.Layers[b] = Summarise(land.bands[b], land.columns, land.rows);
    header.Columns = land.columns;
    header.Rows = land.rows;
    header.LinearUnit = 0;
    header.CellWidth = land.cellSize;
    header.CellHeight = land.cellSize;
    std::copy(std::begin(StandardUnitCodes), std::end(StandardUnitCodes), header.UnitCodes);
    header.Description = "Synthetic sample landscape";
    return header;
}

bool WriteLandscape(const Landscape& land, const std::filesystem::path& lcpPath, std::string& error) {
    const CHeaderData header = MakeHeader(land);
    const size_t cells = static_cast<size_t>(land.columns) * land.rows;
    std::vector<uint8_t> block(cells * BandCount * 2);
    size_t at = 0;
    // Cells come in row order with all bands of a cell side by side, low byte first: band b of
    // cell i starts at byte (i * BandCount + b) * 2, and 1230 is written as CE 04. Splitting by
    // shifts makes the bytes independent of the machine's own order.
    for (size_t i = 0; i < cells; ++i)
        for (int b = 0; b < BandCount; ++b) {
            const auto v = static_cast<uint16_t>(land.bands[b][i]);
            block[at++] = static_cast<uint8_t>(v & 0xff);
            block[at++] = static_cast<uint8_t>(v >> 8);
        }

    const std::filesystem::path temp = lcpPath.string() + ".tmp";
    std::FILE* file = std::fopen(temp.c_str(), "wb");
    if (!file) {
        error = "cannot create " + temp.string();
        return false;
    }
    // The header has to come first, as the cell block is written straight after it.
    bool ok = header.Write(file) == 0;
    ok = ok && std::fwrite(block.data(), 1, block.size(), file) == block.size();
    // fclose stands on the left so that it runs even after a failed write; otherwise the file
    // would stay open. Its own result counts too, since buffered bytes may fail only here.
    ok = std::fclose(file) == 0 && ok;
    std::error_code ec;
    if (!ok) {
        std::filesystem::remove(temp, ec);
        error = "cannot write " + temp.string();
        return false;
    }
    std::filesystem::rename(temp, lcpPath, ec);
    if (ec) {
        error = "cannot rename " + temp.string() + ": " + ec.message();
        return false;
    }

    // The landscape file is already in place at this point, so a failure from here on returns
    // false but leaves it without a new .prj.
    OGRSpatialReference srs;
    if (srs.importFromEPSG(32611) != OGRERR_NONE) {
        error = "cannot build the UTM zone 11N coordinate system";
        return false;
    }
    char* wkt = nullptr;
    const char* const options[] = {"FORMAT=WKT1_ESRI", nullptr};
    if (srs.exportToWkt(&wkt, options) != OGRERR_NONE || !wkt) {
        // The export allocates the text and the caller has to release it with CPLFree, on the
        // failure path as well; a null pointer is allowed.
        CPLFree(wkt);
        error = "cannot export the coordinate system in ESRI form";
        return false;
    }
    const std::string prj = wkt;
    CPLFree(wkt);
    std::filesystem::path prjPath = lcpPath;
    prjPath.replace_extension(".prj");
    return WriteText(prjPath, prj, error);
}

// Gives 72 hourly records, hour 0 to 23 on three days in a row. The noise comes from the stream in
// a set order within each hour, so an extra draw in one hour changes all the hours after it.
std::vector<WeatherRecord> BuildWeather(int32_t seed) {
    Draws draws(seed ^ 0x2545f491); // its own stream, independent of the landscape's
    // Daily extremes (F): the minimum near 05:00 and the maximum near 15:00; the fourth minimum
    // closes the last evening. Dew points (F) set the humidity.
    const double lows[4] = {49, 53, 50, 47};
    const double highs[3] = {88, 85, 81};
    const double dewPoints[3] = {33, 41, 38};
    std::vector<WeatherRecord> records;
    for (int d = 0; d < 3; ++d)
        for (int h = 0; h < 24; ++h) {
            double t;
            // The night before cools for 14 hours, from 15:00 to 05:00, so midnight is 9 / 14 of
            // the way. The evening branch uses the same curve, so days join without a jump: the
            // second day starts at 88 - 35 * 0.717, about 62.9, before noise.
            if (h < 5) {
                const double prevHigh = d == 0 ? 84.0 : highs[d - 1];
                const double f = (h + 9.0) / 14.0;
                t = prevHigh - (prevHigh - lows[d]) * (1.0 - std::cos(Pi * f)) / 2.0;
            } else if (h <= 15) {
                // Half a cosine wave from the low at 05:00 to the high at 15:00; at 10:00 it is
                // halfway, 68.5 on the first day.
                t = lows[d] + (highs[d] - lows[d]) * (1.0 - std::cos(Pi * (h - 5) / 10.0)) / 2.0;
            } else {
                const double f = (h - 15.0) / 14.0;
                t = highs[d] - (highs[d] - lows[d + 1]) * (1.0 - std::cos(Pi * f)) / 2.0;
            }
            double dew = dewPoints[d];
            double rain = 0.0;
            // Fair-weather cloud swells from 15 percent at noon to 30 at 15:00 and back to 15 at
            // 18:00, and is 5 at other hours.
            double cloud = (h >= 12 && h <= 18) ? 15.0 + 15.0 * std::sin(Pi * (h - 12) / 6.0) : 5.0;
            // Afternoon shower on the second day: the cell builds from noon, rains 14:00-16:00, clears by
            // 19:00.
            if (d == 1 && h >= 12 && h <= 19) {
                static const double cool[8] = {0, 2, 7, 12, 10, 6, 3, 1};
                static const double wet[8] = {0, 1, 4, 7, 8, 6, 4, 2};
                static const double cover[8] = {30, 55, 90, 100, 85, 60, 35, 20};
                static const double rainfall[8] = {0, 0, 0.04, 0.11, 0.03, 0, 0, 0};
                // The tables have one entry for each hour from 12 to 19, so the hour test above
                // and their length must change together. At 15:00 the shower takes off 12 degrees
                // and adds 0.11 of rain; its cloud replaces the fair-weather figure instead of
                // adding to it.
                t -= cool[h - 12];
                dew += wet[h - 12];
                cloud = cover[h - 12];
                rain = rainfall[h - 12];
            }
            t += draws.Range(-1.0, 1.0);
            // Magnus form for saturation vapour pressure over water, in Celsius.
            auto saturation = [](double f) {
                const double c = (f - 32.0) / 1.8;
                return std::exp(17.625 * c / (243.04 + c));
            };
            // Humidity is the vapour pressure at the dew point over that at the air temperature,
            // so the formula's constant factor cancels and is left out. At 85 F with a dew point
            // of 33 F it is about 15.5 percent. Limiting the dew point to the temperature keeps
            // the ratio at or below 100.
            const double humidity =
                std::clamp(100.0 * saturation(std::min(dew, t)) / saturation(t), 5.0, 100.0);

            // Down-valley drainage wind at night, up-valley south-westerlies in the afternoon.
            double speed, direction;
            if (h < 8 || h >= 21) {
                speed = draws.Range(2.0, 5.0);
                direction = 100.0 + draws.Range(-15.0, 15.0);
            } else if (h < 11) {
                // Through the three morning hours the wind turns from the night direction towards
                // the afternoon one: 135, 170 and 205 degrees before noise.
                speed = draws.Range(3.0, 7.0);
                direction = 100.0 + (h - 7) * 35.0 + draws.Range(-10.0, 10.0);
            } else {
                // The sine peaks at 16:00, where the speed is 15 before noise; it is about 9 at
                // 11:00 and 11 at 20:00.
                const double peak = std::sin(Pi * (h - 10) / 12.0);
                speed = 7.0 + 8.0 * peak + draws.Range(-1.5, 1.5);
                direction = 230.0 + draws.Range(-15.0, 15.0);
            }
            if (d == 1 && (h == 14 || h == 15)) { // gusty outflow ahead of the rain
                speed += 8.0;
                direction = 290.0 + draws.Range(-10.0, 10.0);
            }
            // Noise could push full cloud above 100, so the limit comes after it.
            cloud = std::clamp(cloud + draws.Range(-5.0, 5.0), 0.0, 100.0);

            WeatherRecord rec{};
            rec.year = 2025;
            rec.month = 8;
            rec.day = 12 + d;
            rec.hour = h;
            rec.temperature = static_cast<int>(std::lround(t));
            rec.humidity = static_cast<int>(std::lround(humidity));
            rec.precipitation = rain;
            rec.windSpeed = static_cast<int>(std::lround(std::max(speed, 0.0)));
            rec.windDirection = static_cast<int>(std::lround(direction)) % 360;
            rec.cloudCover = static_cast<int>(std::lround(cloud));
            records.push_back(rec);
        }
    return records;
}

bool WriteWeatherStream(const std::vector<WeatherRecord>& records, const std::filesystem::path& path,
                        std::string& error) {
    // The weather editor's layout, CRLF line ends.
    std::string text = "RAWS_UNITS: English\r\n";
    text += Printf("RAWS_ELEVATION: %d\r\n", WeatherElevationFeet);
    // The count comes from the same vector as the rows below, so the two agree.
    text += Printf("RAWS: %d\r\n", static_cast<int>(records.size()));
    text += "Year  Mth  Day   Time    Temp     RH  HrlyPcp  WindSpd WindDir CloudCov\r\n";
    for (const WeatherRecord& r : records)
        text += Printf("%d \t%d \t%d \t%02d%02d \t%4d \t%4d %6.2lf \t%4d \t%4d \t%4d\r\n", r.year, r.month,
                       r.day, r.hour, 0, r.temperature, r.humidity, r.precipitation, r.windSpeed,
                       r.windDirection, r.cloudCover);
    return WriteText(path, text, error);
}

bool WriteFuelMoistures(const Landscape& land, const std::filesystem::path& path, std::string& error) {
    // Late-summer moistures (percent): 1 h, 10 h, 100 h, live herbaceous, live woody, 1000 h.
    std::string text = "0 5 6 8 60 90 12\r\n";
    // A set gives one line for each model in use, in rising order, however many cells have it.
    std::set<int> models(land.bands[FuelModel].begin(), land.bands[FuelModel].end());
    for (int m : models) {
        if (m >= 90 && m <= 99)
            continue; // water, urban and the other non-burnable codes take no moisture line
        // Timber is tested first; model 2 and the grass-shrub and shrub models fall through to the
        // last line.
        if (IsUnderstory(m) || IsLitter(m))
            text += Printf("%d 6 7 9 90 110 14\r\n", m); // shaded timber floor
        else if ((m >= 101 && m <= 104) || m == 1 || m == 3)
            text += Printf("%d 4 5 7 40 70 10\r\n", m); // curing grass
        else
            text += Printf("%d 5 6 8 60 90 12\r\n", m);
    }
    return WriteText(path, text, error);
}

namespace {

// Published dead 0-1/4, 1/4-1 and 1-3 inch, live herbaceous and live woody loadings (t/ac) of the
// fuel models the sample uses: Anderson (1982) for 1-13, Scott and Burgan (2005) for the others.
struct ModelLoads {
    int model;
    const char* name;
    double oneHour, tenHour, hundredHour, herb, shrub;
};
// This table also defines what burns: a number without a row, such as 98 or 91 from
// BuildLandscape, gets fuelbed 0 and is left out of the fuelbed table.
constexpr ModelLoads FuelModelLoads[] = {
    {1, "fuel model 1 (Anderson 1982)", 0.74, 0, 0, 0, 0},
    {2, "fuel model 2 (Anderson 1982)", 2.00, 1.00, 0.50, 0.50, 0},
    {3, "fuel model 3 (Anderson 1982)", 3.01, 0, 0, 0, 0},
    {4, "fuel model 4 (Anderson 1982)", 5.01, 4.01, 2.00, 0, 5.01},
    {5, "fuel model 5 (Anderson 1982)", 1.00, 0.50, 0, 0, 2.00},
    {6, "fuel model 6 (Anderson 1982)", 1.50, 2.50, 2.00, 0, 0},
    {8, "fuel model 8 (Anderson 1982)", 1.50, 1.00, 2.50, 0, 0},
    {9, "fuel model 9 (Anderson 1982)", 2.92, 0.41, 0.15, 0, 0},
    {10, "fuel model 10 (Anderson 1982)", 3.01, 2.00, 5.01, 0, 2.00},
    {11, "fuel model 11 (Anderson 1982)", 1.50, 4.51, 5.51, 0, 0},
    {101, "fuel model GR1 (Scott and Burgan 2005)", 0.10, 0, 0, 0.30, 0},
    {102, "fuel model GR2 (Scott and Burgan 2005)", 0.10, 0, 0, 1.00, 0},
    {103, "fuel model GR3 (Scott and Burgan 2005)", 0.10, 0.40, 0, 1.50, 0},
    {104, "fuel model GR4 (Scott and Burgan 2005)", 0.25, 0, 0, 1.90, 0},
    {121, "fuel model GS1 (Scott and Burgan 2005)", 0.20, 0, 0, 0.50, 0.65},
    {122, "fuel model GS2 (Scott and Burgan 2005)", 0.50, 0.50, 0, 0.60, 1.00},
    {123, "fuel model GS3 (Scott and Burgan 2005)", 0.30, 0.25, 0, 1.45, 1.25},
    {141, "fuel model SH1 (Scott and Burgan 2005)", 0.25, 0.25, 0, 0.15, 1.30},
    {142, "fuel model SH2 (Scott and Burgan 2005)", 1.35, 2.40, 0.75, 0, 3.85},
    {143, "fuel model SH3 (Scott and Burgan 2005)", 0.45, 3.00, 0, 0, 6.20},
    {144, "fuel model SH4 (Scott and Burgan 2005)", 0.85, 1.15, 0.20, 0, 2.55},
    {145, "fuel model SH5 (Scott and Burgan 2005)", 3.60, 2.10, 0, 0, 2.90},
    {161, "fuel model TU1 (Scott and Burgan 2005)", 0.20, 0.90, 1.50, 0.20, 0.90},
    {162, "fuel model TU2 (Scott and Burgan 2005)", 0.95, 1.80, 1.25, 0, 0.20},
    {163, "fuel model TU3 (Scott and Burgan 2005)", 1.10, 0.15, 0.25, 0.65, 1.10},
    {164, "fuel model TU4 (Scott and Burgan 2005)", 4.50, 0, 0, 0, 2.00},
    {165, "fuel model TU5 (Scott and Burgan 2005)", 4.00, 4.00, 3.00, 0, 3.00},
    {181, "fuel model TL1 (Scott and Burgan 2005)", 1.00, 2.20, 3.60, 0, 0},
    {182, "fuel model TL2 (Scott and Burgan 2005)", 1.40, 2.30, 2.20, 0, 0},
    {183, "fuel model TL3 (Scott and Burgan 2005)", 0.50, 2.20, 2.80, 0, 0},
    {184, "fuel model TL4 (Scott and Burgan 2005)", 0.50, 1.50, 4.20, 0, 0},
    {185, "fuel model TL5 (Scott and Burgan 2005)", 1.15, 2.50, 4.40, 0, 0},
    {186, "fuel model TL6 (Scott and Burgan 2005)", 2.40, 1.20, 1.20, 0, 0},
    {187, "fuel model TL7 (Scott and Burgan 2005)", 0.30, 1.40, 8.10, 0, 0},
    {188, "fuel model TL8 (Scott and Burgan 2005)", 5.80, 1.40, 1.10, 0, 0},
    {189, "fuel model TL9 (Scott and Burgan 2005)", 6.65, 3.30, 4.15, 0, 0},
};

// Keeps the sample's fuelbed numbers apart from the model numbers; the largest, 9000 + 189 = 9189,
// still fits the 16-bit raster cells.
constexpr int FuelbedBase = 9000;
constexpr double TonsPerAcrePerMgPerHa = 0.446090;
// Ten times the factor above, because 1 kg per square metre is 10 Mg per hectare.
constexpr double TonsPerAcrePerKgPerM2 = 4.46090;
// Duff of 0.1 g/cm^3 holds 11.33 t/ac per inch of depth (a round figure of ours for the sample).
constexpr double DuffTonsPerAcrePerInch = 100.0 * 0.0254 * 10.0 * TonsPerAcrePerMgPerHa;
// Shares of the coarse woody load by size class, sound then rotten, 3-6, 6-9, 9-20 and 20+ inches
// (ours, for the sample).
constexpr double WoodShare[8] = {0.25, 0.20, 0.20, 0.10, 0.05, 0.05, 0.10, 0.05};

// Returns a pointer into the constant table, so nobody frees it, or null for a model without a
// row. Callers that dereference it must have passed the number through Burnable first.
const ModelLoads* LoadsOf(int model) {
    for (const ModelLoads& m : FuelModelLoads)
        if (m.model == model)
            return &m;
    return nullptr;
}

bool Burnable(int model) {
    return LoadsOf(model) != nullptr;
}

} // namespace

// Keeps the order of the cells, so the result can be written with the landscape's own rows and
// columns. Model 102 becomes 9102; water and developed ground keep 0.
std::vector<int16_t> BuildFuelbeds(const Landscape& land) {
    const std::vector<int16_t>& models = land.bands[FuelModel];
    std::vector<int16_t> fuelbeds(models.size(), 0);
    for (size_t i = 0; i < models.size(); ++i)
        if (Burnable(models[i]))
            fuelbeds[i] = static_cast<int16_t>(FuelbedBase + models[i]);
    return fuelbeds;
}

std::string FuelbedTableText(const Landscape& land) {
    // Sums of the ground and crown bands over each model's cells.
    struct Sums {
        long long cells = 0;
        double duff = 0, wood = 0, crown = 0; // t/ac
    };
    std::map<int, Sums> sums;
    const size_t n = land.bands[FuelModel].size();
    for (size_t i = 0; i < n; ++i) {
        const int model = land.bands[FuelModel][i];
        if (!Burnable(model))
            continue;
        Sums& s = sums[model];
        ++s.cells;
        // Stored tenths are undone before the units change: 150 is 15 Mg/ha, or about 6.69 t/ac.
        // The coarse woody band is stored whole and needs no division.
        s.duff += land.bands[Duff][i] / 10.0 * TonsPerAcrePerMgPerHa;
        s.wood += land.bands[CoarseWoody][i] * TonsPerAcrePerMgPerHa;
        // Canopy fuel: bulk density (kg/m^3) over the crown's depth (m).
        const double depth = std::max(0, land.bands[StandHeight][i] - land.bands[CanopyBaseHeight][i]) / 10.0;
        // A stored density of 10 over 12 m of crown is 0.10 * 12 = 1.2 kg per square metre, about
        // 5.35 t/ac. Cells without canopy add 0.
        s.crown += land.bands[BulkDensity][i] / 100.0 * depth * TonsPerAcrePerKgPerM2;
    }

    std::string text =
        "# Fuelbeds of the sample landscape's fuelbed layer (sample-fuelbed.tif), written by\r\n"
        "# make-sample-landscape. Fuelbed 9000 + m stands for fuel model m: its published fine-fuel\r\n"
        "# loadings, and on timber the duff, logs and crown fuel of the sample's own bands (their\r\n"
        "# means over the model's cells). Layout: data/spatialzelom/README.md.\r\n"
        "fuelbed,source,duff_depth,1_hour,10_hour,100_hour,sound_3_6,sound_6_9,sound_9_20,sound_20_plus,"
        "rotten_3_6,rotten_6_9,rotten_9_20,rotten_20_plus,duff,litter,herb,shrub,foliage,branch\r\n";
    // The map is ordered, so rows come out by model number. An entry exists only once a cell was
    // counted, so the divisions below cannot be by zero.
    for (const auto& [model, s] : sums) {
        const ModelLoads& m = *LoadsOf(model);
        const double cells = static_cast<double>(s.cells);
        const double duff = s.duff / cells, wood = s.wood / cells, crown = s.crown / cells;
        // The timber fuels are zero on grass and shrub cells, so any positive mean marks a timber
        // model. That picks the longer source text, whose commas are why the field is quoted.
        const bool timber = duff > 0 || wood > 0 || crown > 0;
        text += Printf("%d,\"Sample: %s%s\",%.2f,%.2f,%.2f,%.2f", FuelbedBase + model, m.name,
                       timber ? ", with the landscape's duff, logs and crown" : "",
                       duff / DuffTonsPerAcrePerInch, m.oneHour, m.tenHour, m.hundredHour);
        // Writes the eight log columns in the header's order, four sound and then four rotten. The
        // shares add up to 1, so the columns together give back the mean woody load, apart from
        // rounding.
        for (double share : WoodShare)
            text += Printf(",%.2f", wood * share);
        // Crown fuel taken as foliage, with branch wood of 0.8 times its weight (ours).
        text += Printf(",%.2f,0,%.2f,%.2f,%.2f,%.2f\r\n", duff, m.herb, m.shrub, crown, 0.8 * crown);
    }
    return text;
}

bool WriteFuelbeds(const Landscape& land, const std::filesystem::path& folder, std::string& error) {
    const std::filesystem::path path = folder / "sample-fuelbed.tif";
    const std::filesystem::path temp = path.string() + ".tmp";
    // Callers that never opened a raster have not registered GDAL's drivers yet.
    if (!GetGDALDriverManager()->GetDriverByName("GTiff"))
        GDALAllRegister();
    // The driver is named outright, so the .tmp ending of the temporary file does not affect the
    // format.
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
    if (!driver) {
        error = "GDAL has no GeoTIFF driver";
        return false;
    }
    const char* const options[] = {"COMPRESS=DEFLATE", nullptr};
    GDALDataset* ds =
        driver->Create(temp.c_str(), land.columns, land.rows, 1, GDT_Int16, const_cast<char**>(options));
    if (!ds) {
        error = "cannot create " + temp.string();
        return false;
    }
    // GDAL's order: west edge, cell width, no rotation, north edge, no rotation, negative cell
    // height. The minus sign says that rows run southwards, as they do in the bands.
    double transform[6] = {land.west, land.cellSize, 0.0, land.north, 0.0, -land.cellSize};
    OGRSpatialReference srs;
    std::vector<int16_t> fuelbeds = BuildFuelbeds(land);
    GDALRasterBand* band = ds->GetRasterBand(1);
    band->SetDescription("FCCS fuelbed");
    // The steps stop at the first that fails, but the dataset is closed below in either case.
    bool ok = ds->SetGeoTransform(transform) == CE_None && srs.importFromEPSG(32611) == OGRERR_NONE &&
              ds->SetSpatialRef(&srs) == CE_None &&
              band->RasterIO(GF_Write, 0, 0, land.columns, land.rows, fuelbeds.data(), land.columns,
                             land.rows, GDT_Int16, 0, 0) == CE_None;
    // The close writes the last blocks; a failure there shows only as GDAL's last error.
    CPLErrorReset();
    GDALClose(ds);
    ok = ok && CPLGetLastErrorType() != CE_Failure && CPLGetLastErrorType() != CE_Fatal;
    std::error_code ec;
    if (!ok) {
        std::filesystem::remove(temp, ec);
        error = "cannot write " + temp.string();
        return false;
    }
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        error = "cannot rename " + temp.string() + ": " + ec.message();
        return false;
    }
    // The table is written only after the raster is in place. Both number the fuelbeds through
    // FuelbedBase and Burnable, so each nonzero number in the raster has a row.
    return WriteText(folder / "sample-fuelbed.csv", FuelbedTableText(land), error);
}

// Works on a copy, so the untreated landscape stays as it was. Terrain, cover, stand height and
// ground fuels are kept; the fuel model, canopy base and canopy density change.
Landscape TreatedLandscape(const Landscape& land) {
    Landscape treated = land;
    for (size_t i = 0; i < treated.bands[FuelModel].size(); ++i) {
        int16_t& model = treated.bands[FuelModel][i];
        if (IsUnderstory(model) || (model >= 141 && model <= 149) || (model >= 4 && model <= 7))
            model = 8; // brush and understory cut down to compact litter
        // Cover above zero marks the timber cells. Treated shrub also becomes model 8 but has no
        // canopy to prune or thin.
        if (treated.bands[CanopyCover][i] > 0) {
            int16_t& base = treated.bands[CanopyBaseHeight][i];
            // Lifts the canopy base to 4 m, but not above the top of the stand, and does not lower
            // it: a base of 12 under a height of 150 becomes 40, and one of 45 stays. The halving
            // below drops the remainder, so 17 becomes 8.
            base = std::max<int16_t>(base,
                                     std::min<int16_t>(40, treated.bands[StandHeight][i])); // pruned, m x 10
            treated.bands[BulkDensity][i] =
                static_cast<int16_t>(treated.bands[BulkDensity][i] / 2); // thinned
        }
    }
    return treated;
}

Shapes SampleShapes(const Landscape& landscape) {
    // 4.5 km in from the north-west corner, and a north-south line 7.5 km east of the west edge.
    return {landscape.west + 4500.0,
            landscape.north - 4500.0,
            {landscape.west + 7500.0, landscape.north - 6500.0, landscape.west + 7500.0,
             landscape.north - 2500.0}};
}

namespace {

// One shapefile of one geometry with an id field and the landscape's coordinate system.
bool WriteShapefile(const std::filesystem::path& path, const OGRGeometry& geometry, std::string& error) {
    // This function does not register GDAL's drivers itself. Within WriteSamples the fuelbed step
    // has done so before it runs; a caller coming here directly must register them first.
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("ESRI Shapefile");
    if (!driver) {
        error = "no shapefile driver";
        return false;
    }
    std::error_code ec;
    // A shapefile is a group of files with one stem, so the old ones are removed together and no
    // stale part is left beside the new ones. Removal errors are not checked, as a missing file is
    // the normal case on a first run.
    for (const char* ext : {".shp", ".shx", ".dbf", ".prj", ".cpg"}) {
        std::filesystem::path old = path;
        std::filesystem::remove(old.replace_extension(ext), ec);
    }
    // Zero width, height and bands with an unknown cell type is how GDAL is asked for a vector
    // dataset.
    GDALDataset* data = driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    if (!data) {
        error = "cannot create " + path.string();
        return false;
    }
    OGRSpatialReference srs;
    srs.importFromEPSG(32611);
    OGRLayer* layer = data->CreateLayer(path.stem().c_str(), &srs, geometry.getGeometryType(), nullptr);
    bool ok = layer != nullptr;
    if (ok) {
        OGRFieldDefn id("ID", OFTInteger);
        ok = layer->CreateField(&id) == OGRERR_NONE;
    }
    if (ok) {
        OGRFeature* feature = OGRFeature::CreateFeature(layer->GetLayerDefn());
        feature->SetField("ID", 1);
        // SetGeometry stores a copy, so the caller keeps its geometry, and the feature can be
        // destroyed once the layer has taken it.
        feature->SetGeometry(&geometry);
        ok = layer->CreateFeature(feature) == OGRERR_NONE;
        OGRFeature::DestroyFeature(feature);
    }
    // Closing writes out what is pending and frees the dataset with its layer, so it runs after a
    // failed step too.
    GDALClose(data);
    if (!ok)
        error = "cannot write " + path.string();
    return ok;
}

} // namespace

bool WriteShapes(const Landscape& landscape, const std::filesystem::path& folder, std::string& error) {
    const Shapes shapes = SampleShapes(landscape);
    const OGRPoint ignition(shapes.ignitionX, shapes.ignitionY);
    OGRLineString barrier;
    barrier.addPoint(shapes.barrier[0], shapes.barrier[1]);
    barrier.addPoint(shapes.barrier[2], shapes.barrier[3]);
    // The barrier is written only if the ignition point succeeded, so the error text belongs to
    // the first failure.
    return WriteShapefile(folder / "sample-ignition.shp", ignition, error) &&
           WriteShapefile(folder / "sample-barrier.shp", barrier, error);
}

// The same folder and seed can be used again: an existing folder is no error, and the files in it
// are replaced.
bool WriteSamples(const std::filesystem::path& folder, int32_t seed, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        error = "cannot create " + folder.string() + ": " + ec.message();
        return false;
    }
    const Landscape land = BuildLandscape(seed);
    // The order matters at the end: WriteFuelbeds registers the GDAL drivers that WriteShapes
    // needs. When a step fails, the files of the earlier steps stay in the folder.
    return WriteLandscape(land, folder / "sample.lcp", error) &&
           WriteLandscape(TreatedLandscape(land), folder / "sample-treated.lcp", error) &&
           WriteWeatherStream(BuildWeather(seed), folder / "sample.wxs", error) &&
           WriteFuelMoistures(land, folder / "sample.fms", error) && WriteFuelbeds(land, folder, error) &&
           WriteShapes(land, folder, error);
}

} // namespace sample
