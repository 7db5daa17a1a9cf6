// The lattice as the searches walk it: each leg's cell offsets for one grid, the leg costs, and the
// parts the search's files share.
#pragma once

#include "engines/trevasse/Search.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace trevasse::detail {

constexpr size_t PollEvery = 4096; // settled nodes between looks at the cancel flag

// Whether (dr, dc) is a lattice direction of depths far and near (Neighbourhood::Build).
bool IsLatticeOffset(int dr, int dc, int far, int near);
// The leg to the offset (dr, dc), its crossed cells appended to cells.
Leg MakeLeg(int dr, int dc, double cellSize, std::vector<LegCell>& cells);

// Fan keys (Fans.cpp): one flag per key, and field.fanKeys from the flags.
std::vector<uint8_t> NoFanKeysSeen();
void ListFanKeys(SpreadField& field, const std::vector<uint8_t>& seen);

// A lattice leg with its cell offsets for one grid's row length.
struct LegAt {
    int dr, dc;
    int64_t offset;
    float ux, uy, length;
    int first, count;
};

struct SearchLattice {
    std::vector<LegAt> legs, fanLegs;
    std::vector<int64_t> cellOffset;
    std::vector<float> cellLength;
    bool fans = false;
    int reach = 0;

    SearchLattice(const SpreadField& field, const Neighbourhood& hood) {
        const int cols = field.grid.cols;
        auto legsAt = [&](const std::vector<Leg>& from) {
            std::vector<LegAt> at;
            for (const Leg& l : from)
                at.push_back({l.dr, l.dc, static_cast<int64_t>(l.dr) * cols + l.dc, l.ux, l.uy, l.length,
                              l.first, l.count});
            return at;
        };
        legs = legsAt(hood.Legs());
        fans = field.fan.size() == field.grid.Count();
        if (fans)
            fanLegs = legsAt(hood.FanLegs());
        for (const LegCell& c : hood.Cells()) {
            cellOffset.push_back(static_cast<int64_t>(c.dr) * cols + c.dc);
            cellLength.push_back(c.length);
        }
        reach = hood.Reach();
    }
};

// The lattice of the last search on this thread: quick runs search many fires over one neighbourhood.
const SearchLattice& LatticeFor(const SpreadField& field, const Neighbourhood& hood);

// Minutes along a leg from node n, or Closed when the leg meets a closed cell or a barrier, or is
// slower than limit. Every cell adds time, so the sum stops as soon as it passes the limit.
template <bool Barriers>
__attribute__((always_inline)) inline float LegCost(const CellSlowness* cell, const uint8_t* barriers,
                                                    const SearchLattice& lattice, int64_t n, const LegAt& leg,
                                                    float limit) {
    float cost = 0.0f;
    bool blocked = false;
    for (int k = leg.first; k < leg.first + leg.count; ++k) {
        const int64_t i = n + lattice.cellOffset[k];
        const CellSlowness& s = cell[i];
        // A closed cell gives infinity, and a corner touch of one 0 x infinity: both refuse.
        cost += lattice.cellLength[k] * s.Toward(leg.ux, leg.uy);
        if constexpr (Barriers)
            blocked |= barriers[i] != 0;
        if (cost > limit)
            break;
    }
    if (!(cost < Closed) || cost > limit || blocked)
        return Closed;
    return cost;
}

// LegCost without barriers through a lattice leg's LegCosts bound: a leg whose bound passes the limit
// is refused unsummed; any other is summed as LegCost sums it, to the same bits. A leg not known yet
// is summed to its end whatever the limit, for the fires after.
__attribute__((always_inline)) inline float BoundedLegCost(const CellSlowness* cell,
                                                           const SearchLattice& lattice, int64_t n,
                                                           const LegAt& leg, float limit, uint8_t& entry) {
    std::atomic_ref<uint8_t> stored(entry);
    if (const uint8_t bound = stored.load(std::memory_order_relaxed); bound != 0) {
        if (LegCostFloor(bound) > limit)
            return Closed;
        return LegCost<false>(cell, nullptr, lattice, n, leg, limit);
    }
    float cost = 0.0f;
    for (int k = leg.first; k < leg.first + leg.count; ++k)
        cost += lattice.cellLength[k] * cell[n + lattice.cellOffset[k]].Toward(leg.ux, leg.uy);
    stored.store(LegCostBound(cost), std::memory_order_relaxed);
    if (!(cost < Closed) || cost > limit)
        return Closed;
    return cost;
}

// LegCost without barriers through a fan leg's LegCosts entry: a leg summed to its end is stored for
// the searches after, which read its cost as the sum gave it.
__attribute__((always_inline)) inline float KnownLegCost(const CellSlowness* cell,
                                                         const SearchLattice& lattice, int64_t n,
                                                         const LegAt& leg, float limit, uint32_t& entry) {
    std::atomic_ref<uint32_t> stored(entry);
    float cost;
    if (const uint32_t bits = stored.load(std::memory_order_relaxed); bits != 0) {
        std::memcpy(&cost, &bits, sizeof cost);
    } else {
        // Summed to the end whatever the limit: the fires after will want it.
        cost = 0.0f;
        for (int k = leg.first; k < leg.first + leg.count; ++k)
            cost += lattice.cellLength[k] * cell[n + lattice.cellOffset[k]].Toward(leg.ux, leg.uy);
        uint32_t sum;
        std::memcpy(&sum, &cost, sizeof sum);
        // 0 marks an entry not known (no leg of cells that spread costs nothing).
        if (sum != 0)
            stored.store(sum, std::memory_order_relaxed);
    }
    if (!(cost < Closed) || cost > limit)
        return Closed;
    return cost;
}

// Calls f(leg, j) for every leg of node n (r, c) that stays on the grid: the lattice, then the node's
// fan; j is the leg's place among them (LegCosts: the lattice's bounds, then the fan's costs).
template <typename F>
__attribute__((always_inline)) inline void ForEachLeg(const SpreadField& field, const Neighbourhood& hood,
                                                      const SearchLattice& lattice, int32_t n, int r, int c,
                                                      F&& f) {
    const int rows = field.grid.rows, cols = field.grid.cols;
    int j = 0;
    auto visit = [&](const LegAt& leg, bool inside) __attribute__((always_inline)) {
        const int at = j++;
        if (!inside) {
            const int r2 = r + leg.dr, c2 = c + leg.dc;
            if (r2 < 0 || r2 >= rows || c2 < 0 || c2 >= cols)
                return;
        }
        f(leg, at);
    };
    const int reach = lattice.reach;
    const bool interior = r >= reach && r < rows - reach && c >= reach && c < cols - reach;
    for (const LegAt& leg : lattice.legs)
        visit(leg, interior);
    if (lattice.fans && field.fan[n]) {
        constexpr int fanReach = Neighbourhood::FanReach;
        const bool inside = r >= fanReach && r < rows - fanReach && c >= fanReach && c < cols - fanReach;
        for (int32_t k : hood.Fan(field.fan[n]))
            visit(lattice.fanLegs[static_cast<size_t>(k)], inside);
    }
}

// A bound on the cost of legs from a node settled at tn: legs that end past the time limit are cut
// short. It errs on the long side; the search still compares the arrival with the limit itself.
inline float TimeLimit(double maxTime, double tn) {
    if (!std::isfinite(maxTime))
        return Closed;
    return static_cast<float>(std::max(0.0, maxTime - tn) * (1 + 1e-5)) + 1e-6f;
}

// The one-thread search (SerialSearch.cpp) and the same search on several threads (ParallelSearch.cpp).
int SequentialSearch(const SpreadField& field, const uint8_t* barriers, const Neighbourhood& hood,
                     const std::vector<int32_t>& seeds, const SearchSettings& settings, SearchState& st,
                     const SearchProgress& report);
int ParallelSearch(const SpreadField& field, const uint8_t* barriers, const Neighbourhood& hood,
                   const std::vector<int32_t>& seeds, const SearchSettings& settings, SearchState& st,
                   const SearchProgress& report);

} // namespace trevasse::detail
