// The search's field: each cell's spread from the basic engine's fire ellipses on the cell's slope,
// and the large pages its grids are taken in.
#include "engines/quenlor/Quenlor.h"
#include "engines/trevasse/LatticeWalk.h"
#include "engines/trevasse/Search.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include <omp.h>
#include <sys/mman.h>

#ifndef MADV_COLLAPSE
#define MADV_COLLAPSE 25 // Linux 6.1
#endif

namespace trevasse {

using detail::ListFanKeys;
using detail::NoFanKeysSeen;

namespace {

constexpr float NoData = -9999.0f;

// Tangent of a cell's slope and the azimuth (radians) it rises toward, from the landscape's raw slope
// (degrees, or percent for units 1) and aspect (azimuth; degrees counter-clockwise from east for units
// 1; 15-degree classes from east for units 0, 25 flat). A missing layer leaves the cell flat.
void SlopeOf(double slope, int slopeUnits, double aspect, int aspectUnits, double& tanSlope,
             double& upslopeRad) {
    tanSlope = 0;
    upslopeRad = 0;
    if (!(slope > 0) || !(aspect >= 0))
        return;
    if (slopeUnits == 1)
        tanSlope = slope / 100.0;
    else
        tanSlope = std::tan(std::min(slope, 89.0) * std::numbers::pi / 180);
    double az = aspect;
    if (aspectUnits == 1)
        az = std::fmod(450.0 - aspect, 360.0);
    else if (aspectUnits == 0) {
        if (!(aspect >= 1 && aspect <= 24)) {
            tanSlope = 0;
            return;
        }
        az = std::fmod(450.0 - (aspect - 1) * 15.0, 360.0);
    }
    upslopeRad = (az + 180.0) * std::numbers::pi / 180;
}

} // namespace

void AdviseLargePages(void* block, size_t bytes) {
    constexpr uintptr_t Large = uintptr_t(2) << 20, Header = 64;
    const uintptr_t start = reinterpret_cast<uintptr_t>(block);
    // The whole large pages within the block, and those it fills but for the allocator's header
    // before it (see LargeBlockBytes) or a few bytes after it.
    const uintptr_t below = start & ~(Large - 1);
    const uintptr_t begin = start - below <= Header ? below : below + Large;
    const uintptr_t end = (start + bytes + Header) & ~(Large - 1);
    if (!block || end <= begin)
        return;
    madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    // The allocator wrote its header into the first one before the advice: that 4 KiB page would keep
    // the rest of it in 4 KiB pages too, each fault dear in a virtual machine. Made a large page now.
    if (begin < start)
        madvise(reinterpret_cast<void*>(begin), Large, MADV_COLLAPSE);
}

size_t LargeBlockBytes(size_t bytes) {
    constexpr size_t Large = size_t(2) << 20;
    constexpr size_t Header = 32; // the allocator's header of a block mapped on its own, rounded up
    if (bytes < Large / 2)
        return bytes;
    return (bytes + Header + Large - 1) / Large * Large - Header;
}

bool GridGeometry::CellOf(double x, double y, int& row, int& col) const {
    if (!(cellSize > 0) || !std::isfinite(x) || !std::isfinite(y))
        return false;
    const double c = std::floor((x - west) / cellSize);
    const double r = std::floor((north - y) / cellSize);
    if (c < 0 || r < 0 || c >= cols || r >= rows)
        return false;
    row = static_cast<int>(r);
    col = static_cast<int>(c);
    return true;
}

CellSlowness SlownessOf(double b, double c, double headAzimuthRad, double tanSlope,
                        double upslopeAzimuthRad) {
    CellSlowness s;
    if (!(b > 0) || !std::isfinite(b) || !std::isfinite(c) || !std::isfinite(headAzimuthRad))
        return s;
    // A backing rate of zero would make every direction but the head unreachable.
    c = std::clamp(c, 0.0, 0.9999 * b);
    const double den = b * b - c * c;
    s.s0 = static_cast<float>(b / den);
    double vx = c * std::sin(headAzimuthRad) / den, vy = c * std::cos(headAzimuthRad) / den;
    if (tanSlope > 0 && std::isfinite(tanSlope) && std::isfinite(upslopeAzimuthRad)) {
        // Head term through G = I + (sqrt(1 + tan^2) - 1) w w', w the upslope unit vector.
        const double wx = std::sin(upslopeAzimuthRad), wy = std::cos(upslopeAzimuthRad);
        const double k = (std::sqrt(1 + tanSlope * tanSlope) - 1) * (vx * wx + vy * wy);
        vx += k * wx;
        vy += k * wy;
        s.px = static_cast<float>(tanSlope * wx);
        s.py = static_cast<float>(tanSlope * wy);
    }
    s.sx = static_cast<float>(vx);
    s.sy = static_cast<float>(vy);
    return s;
}

bool BuildSpreadField(CQuenlor& q, int threads, SpreadField& field) {
    const float* dir = q.GetOutputLayer(QUENLOR_MAXSPREADDIR);
    const float* eb = q.GetOutputLayer(QUENLOR_ELLIPSEDIM_B);
    const float* ec = q.GetOutputLayer(QUENLOR_ELLIPSEDIM_C);
    const float* fli = q.GetOutputLayer(QUENLOR_INTENSITY);
    const float* spot = q.GetOutputLayer(QUENLOR_MAXSPOT);
    if (!dir || !eb || !ec || q.GetNumRows() <= 0 || q.GetNumCols() <= 0 || !(q.GetCellSize() > 0))
        return false;
    GridGeometry& g = field.grid;
    g.rows = q.GetNumRows();
    g.cols = q.GetNumCols();
    g.west = q.GetWest();
    g.north = q.GetNorth();
    g.cellSize = q.GetCellSize();
    const size_t count = g.Count();
    AssignCells(field.cells, count, CellSlowness());
    AssignCells(field.headRos, count, 0.0f);
    AssignCells(field.intensity, count, 0.0f);
    AssignCells(field.spotDistance, count, 0.0f);
    AssignCells(field.spotAzimuth, count, 0.0f);
    AssignCells(field.fan, count, uint16_t(0));
    const int slopeUnits = q.GetUnits(1), aspectUnits = q.GetUnits(2);
    size_t burnable = 0;
    // The fan keys are set in the same pass (AssignFans' work), each thread noting those it met.
    std::vector<uint8_t> seen = NoFanKeysSeen();
#pragma omp parallel num_threads(std::max(1, threads)) reduction(+ : burnable)
    {
        std::vector<uint8_t> met = NoFanKeysSeen();
#pragma omp for schedule(dynamic, 16) nowait
        for (int r = 0; r < g.rows; ++r) {
            const double y = g.Y(r);
            for (int c = 0; c < g.cols; ++c) {
                const size_t i = static_cast<size_t>(r) * g.cols + c;
                CellSlowness s;
                if (eb[i] != NoData && ec[i] != NoData && dir[i] != NoData) {
                    double tanSlope = 0, upslope = 0;
                    SlopeOf(q.GetLayerValue(1, g.X(c), y), slopeUnits, q.GetLayerValue(2, g.X(c), y),
                            aspectUnits, tanSlope, upslope);
                    s = SlownessOf(eb[i], ec[i], dir[i], tanSlope, upslope);
                }
                field.cells[i] = s;
                if (!(s.s0 < Closed))
                    continue;
                ++burnable;
                met[field.fan[i] = FanKeyOf(s)] = 1;
                field.headRos[i] = eb[i] + std::max(0.0f, ec[i]);
                field.intensity[i] = fli && fli[i] != NoData ? std::max(0.0f, fli[i]) : 0.0f;
                if (spot && spot[i] != NoData && spot[i] >= 1.0f) {
                    const double whole = std::floor(spot[i]);
                    field.spotDistance[i] = static_cast<float>(whole);
                    field.spotAzimuth[i] = static_cast<float>((spot[i] - whole) * 10.0);
                }
            }
        }
#pragma omp critical
        for (size_t k = 0; k < seen.size(); ++k)
            seen[k] |= met[k];
    }
    field.burnable = burnable;
    ListFanKeys(field, seen);
    return true;
}

} // namespace trevasse
