// The lattice: its legs and the cells each crosses, the leg costs kept across quick runs, and the
// legs' offsets for one grid as the searches walk them.
#include "engines/trevasse/LatticeWalk.h"
#include "engines/trevasse/Search.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <numeric>
#include <vector>

#include <sys/mman.h>

namespace trevasse {

namespace detail {

// The leg to the offset (dr, dc), its crossed cells appended to cells.
Leg MakeLeg(int dr, int dc, double cellSize, std::vector<LegCell>& cells) {
    constexpr double eps = 1e-9;
    const int ar = std::abs(dr), ac = std::abs(dc);
    Leg leg;
    leg.dr = dr;
    leg.dc = dc;
    const double len = std::hypot(dr, dc);
    leg.length = static_cast<float>(len * cellSize);
    leg.ux = static_cast<float>(dc / len);
    leg.uy = static_cast<float>(-dr / len);
    leg.first = static_cast<int>(cells.size());
    // Parameters where the leg crosses a column or row boundary, in cell units from the start
    // centre (0.5, 0.5).
    std::vector<double> ts{0.0, 1.0};
    std::vector<double> corners;
    std::vector<double> xs, ys;
    for (int k = 1; k <= ac; ++k)
        xs.push_back((k - 0.5) / ac);
    for (int k = 1; k <= ar; ++k)
        ys.push_back((k - 0.5) / ar);
    for (double t : xs) {
        ts.push_back(t);
        for (double u : ys)
            if (std::fabs(t - u) < eps)
                corners.push_back(t);
    }
    ts.insert(ts.end(), ys.begin(), ys.end());
    std::sort(ts.begin(), ts.end());
    auto cellAt = [&](double t, int& cr, int& cc) {
        cc = static_cast<int>(std::floor(0.5 + dc * t));
        cr = static_cast<int>(std::floor(0.5 + dr * t));
    };
    for (size_t k = 0; k + 1 < ts.size(); ++k) {
        if (ts[k + 1] - ts[k] < eps)
            continue;
        int cr, cc;
        cellAt(0.5 * (ts[k] + ts[k + 1]), cr, cc);
        cells.push_back({cr, cc, static_cast<float>((ts[k + 1] - ts[k]) * len * cellSize)});
    }
    // Through a corner the leg touches the two cells beside it.
    for (double t : corners) {
        int cr, cc;
        cellAt(t - 1e-6, cr, cc);
        const int sr = dr > 0 ? 1 : -1, sc = dc > 0 ? 1 : -1;
        cells.push_back({cr + sr, cc, 0.0f});
        cells.push_back({cr, cc + sc, 0.0f});
    }
    leg.count = static_cast<int>(cells.size()) - leg.first;
    return leg;
}

bool IsLatticeOffset(int dr, int dc, int far, int near) {
    const int ar = std::abs(dr), ac = std::abs(dc);
    return !(dr == 0 && dc == 0) && std::gcd(ar, ac) == 1 && std::max(ar, ac) <= far &&
           std::min(ar, ac) <= near;
}

// The lattice of the last search on this thread: quick runs search many fires over one neighbourhood.
const SearchLattice& LatticeFor(const SpreadField& field, const Neighbourhood& hood) {
    struct Cached {
        uint64_t build = 0;
        int cols = -1;
        bool fans = false;
        std::unique_ptr<SearchLattice> lattice;
    };
    thread_local Cached cached;
    const bool fans = field.fan.size() == field.grid.Count();
    if (!cached.lattice || cached.build != hood.BuildId() || cached.cols != field.grid.cols ||
        cached.fans != fans) {
        cached.lattice.reset();
        cached.lattice = std::make_unique<SearchLattice>(field, hood);
        cached.build = hood.BuildId();
        cached.cols = field.grid.cols;
        cached.fans = fans;
    }
    return *cached.lattice;
}

} // namespace detail

using detail::IsLatticeOffset;
using detail::MakeLeg;

void Neighbourhood::Build(int numLat, int numVert, double cellSize) {
    if (Matches(numLat, numVert, cellSize))
        return;
    static std::atomic<uint64_t> builds{0};
    buildId = ++builds;
    builtLat = numLat;
    builtVert = numVert;
    builtSize = cellSize;
    legs.clear();
    cells.clear();
    fanLegs.clear();
    fans.clear();
    fanReady.clear();
    const int far = std::max(1, std::max(numLat, numVert));
    const int near = std::max(1, std::min(numLat, numVert));
    reach = far;
    for (int dr = -far; dr <= far; ++dr)
        for (int dc = -far; dc <= far; ++dc)
            if (IsLatticeOffset(dr, dc, far, near))
                legs.push_back(MakeLeg(dr, dc, cellSize, cells));
    const int span = 2 * FanReach + 1;
    fanLegAt.assign(static_cast<size_t>(span) * span, -1);
    for (int dr = -FanReach; dr <= FanReach; ++dr)
        for (int dc = -FanReach; dc <= FanReach; ++dc)
            if (IsLatticeOffset(dr, dc, FanReach, FanReach) && !IsLatticeOffset(dr, dc, far, near)) {
                fanLegAt[static_cast<size_t>(dr + FanReach) * span + dc + FanReach] =
                    static_cast<int32_t>(fanLegs.size());
                fanLegs.push_back(MakeLeg(dr, dc, cellSize, cells));
            }
}

LegCosts::LegCosts(std::shared_ptr<const SpreadField> of, const Neighbourhood& hood, size_t maxBytes)
    : field(std::move(of)), lat(hood.NumLat()), vert(hood.NumVert()), cellSize(hood.CellSize()) {
    if (!field)
        return;
    const size_t count = field->grid.Count();
    latticeLegs = hood.Legs().size();
    boundWords = (latticeLegs + sizeof(uint32_t) - 1) / sizeof(uint32_t);
    if (count == 0 || count > maxBytes / sizeof(uint32_t) / (boundWords + 1))
        return;
    // Fan costs only for the nodes with a fan: a row as wide as the widest fan would take twice the room.
    rowStart.resize(count + 1);
    size_t words = 0;
    const bool fans = field->fan.size() == count;
    for (size_t n = 0; n < count; ++n) {
        rowStart[n] = static_cast<uint32_t>(words);
        words += boundWords + (fans && field->fan[n] ? hood.Fan(field->fan[n]).size() : 0);
        if (words > std::numeric_limits<uint32_t>::max())
            return;
    }
    rowStart[count] = static_cast<uint32_t>(words);
    const size_t bytes = words * sizeof(uint32_t);
    if (bytes == 0 || bytes + (count + 1) * sizeof(uint32_t) > maxBytes)
        return;
    // Zero pages, taken only when written, and large ones: fires read rows all over the grid.
    void* taken = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (taken == MAP_FAILED)
        return;
    madvise(taken, bytes, MADV_HUGEPAGE);
    rows = std::unique_ptr<uint32_t[], LegCostsUnmap>(static_cast<uint32_t*>(taken), LegCostsUnmap{bytes});
}

void LegCostsUnmap::operator()(uint32_t* p) const {
    munmap(p, bytes);
}

const std::array<float, 256> LegCostFloors = [] {
    std::array<float, 256> f{};
    f[0] = f[1] = -std::numeric_limits<float>::infinity();
    for (uint32_t code = 2; code <= 254; ++code) {
        const uint32_t bits = (code - 2 + LegCostFirstLevel) << (23 - LegCostBoundBits);
        std::memcpy(&f[code], &bits, sizeof bits);
    }
    f[255] = std::numeric_limits<float>::infinity();
    return f;
}();

} // namespace trevasse
