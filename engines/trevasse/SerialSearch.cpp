// The one-thread search: label setting from the seeds in the order of arrival times, with spotting.
#include "engines/trevasse/Errors.h"
#include "engines/trevasse/Heaps.h"
#include "engines/trevasse/LatticeWalk.h"
#include "engines/trevasse/Search.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <type_traits>
#include <vector>

namespace trevasse {

// Sizes the arrays afresh when the cell count changes; otherwise it resets only the nodes in
// touched, so a small fire on a large grid costs little to clear. That holds only while every
// write to arrival, parent, state or heapSlot is for a node listed there.
void SearchState::Prepare(size_t count) {
    if (arrival.size() != count) {
        AssignCells(arrival, count, -1.0);
        AssignCells(parent, count, -1);
        AssignCells(state, count, uint8_t(0));
        AssignCells(heapSlot, count, -1);
        touched.clear();
    } else {
        for (int32_t n : touched) {
            arrival[n] = -1.0;
            parent[n] = -1;
            state[n] = 0;
            // A search can stop with nodes still in the heap, so their places have to be wiped
            // too.
            heapSlot[n] = -1;
        }
    }
    touched.clear();
    order.clear();
    embers.clear();
    // ReserveCells throws away the old storage when it grows, so the lists must be emptied first.
    ReserveCells(touched, count);
    ReserveCells(order, count);
}

namespace detail {

// Expects the arrays already sized for the grid and cleared, since it does not call Prepare. It
// settles the earliest open node, tries to lower its neighbours' arrivals, and repeats until the
// heap is empty or the time limit is passed. After ErrCancelled the state may hold arrivals of
// nodes that never settled.
int SequentialSearch(const SpreadField& field, const uint8_t* barriers, const Neighbourhood& hood,
                     const std::vector<int32_t>& seeds, const SearchSettings& settings, SearchState& st,
                     const SearchProgress& report) {
    const GridGeometry& g = field.grid;
    const int cols = g.cols;
    const CellSlowness* cell = field.cells.data();
    double* arrival = st.arrival.data();
    int32_t* parent = st.parent.data();
    uint8_t* state = st.state.data();
    const double maxTime = settings.maxTime > 0 ? settings.maxTime : std::numeric_limits<double>::infinity();
    const SearchLattice& lattice = LatticeFor(field, hood);

    if (st.heapSlot.size() != g.Count())
        AssignCells(st.heapSlot, g.Count(), -1);
    // Kept costs take no account of barriers and belong to one field object and lattice; in any
    // other case each leg is summed anew.
    const LegCosts* costs =
        settings.legCosts && !barriers && settings.legCosts->Fits(field, hood) ? settings.legCosts : nullptr;
    IndexedHeap heap(st.heapItems, st.heapSlot.data());
    for (int32_t n : seeds) {
        // Seeds off the grid, closed or barred are skipped. If none is left, the loop never runs
        // and the result is Success with nothing burned.
        if (n < 0 || static_cast<size_t>(n) >= g.Count() || field.IsClosed(n) || (barriers && barriers[n]))
            continue;
        // A repeated seed is listed once in touched.
        if (state[n] == 0)
            st.touched.push_back(n);
        state[n] = 1;
        arrival[n] = 0.0;
        parent[n] = -1;
        heap.PushOrLower(NodeHeap::Key(0.0, n));
    }

    std::mt19937 random(settings.seed);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    const bool spotting = settings.spotProbability > 0;
    const double burnable = std::max<double>(1.0, static_cast<double>(field.burnable));
    double shown = report.progress ? report.progress->load() : 0.0;

    while (!heap.Empty()) {
        const int32_t n = NodeHeap::Node(heap.Pop());
        const double tn = arrival[n];
        // The heap gives the earliest node first, so the first one past the limit ends the search.
        // A node at exactly maxTime still settles.
        if (tn > maxTime)
            break;
        // The node most likely settled next: its row of kept costs comes in while this one's legs are
        // relaxed (its first read was a tenth of the search).
        if (costs && !heap.Empty())
            costs->Prefetch(NodeHeap::Node(heap.Top()));
        state[n] = 2;
        st.order.push_back(n);
        if ((st.order.size() % PollEvery) == 0) {
            if (report.cancel && report.cancel->load(std::memory_order_relaxed))
                return ErrCancelled;
            if (report.progress) {
                // Progress is the larger of two shares: with 200 of 1000 burnable cells settled at
                // minute 30 of 60, f is max(0.2, 0.5) = 0.5.
                double f = static_cast<double>(st.order.size()) / burnable;
                if (std::isfinite(maxTime))
                    f = std::max(f, tn / maxTime);
                const double p = report.from + (report.to - report.from) * std::min(f, 1.0);
                if (p > shown) {
                    shown = p;
                    report.progress->store(p);
                }
            }
        }
        const int r = n / cols, c = n % cols;
        const float timeLimit = TimeLimit(maxTime, tn);

        // The test order matters: a number is drawn only at nodes that can throw embers, and a
        // second only when one flies. Changing this shifts every later draw for the same seed.
        if (spotting && field.spotDistance[n] > 0 && uniform(random) < settings.spotProbability) {
            const double d = uniform(random) * field.spotDistance[n];
            const double az = field.spotAzimuth[n];
            const double x0 = g.X(c), y0 = g.Y(r);
            // The azimuth runs clockwise from north, so sine gives the east part: at pi/2 the
            // ember lands d due east.
            const double x = x0 + d * std::sin(az), y = y0 + d * std::cos(az);
            int lr, lc;
            if (g.CellOf(x, y, lr, lc)) {
                const int32_t m = lr * cols + lc;
                const double t = tn + settings.spotDelay;
                const int32_t k = static_cast<int32_t>(st.embers.size());
                // Every landing inside the grid is recorded, even one that lights nothing because
                // its cell is settled, closed, barred or reached sooner.
                st.embers.push_back({x0, y0, x, y, tn, t, m});
                if (state[m] != 2 && !field.IsClosed(m) && !(barriers && barriers[m]) &&
                    (state[m] == 0 || t < arrival[m])) {
                    if (state[m] == 0)
                        st.touched.push_back(m);
                    state[m] = 1;
                    arrival[m] = t;
                    // Ember 0 is stored as -2 and ember 3 as -5, which keeps them apart from nodes
                    // and from the -1 of an ignition.
                    parent[m] = -2 - k;
                    heap.PushOrLower(NodeHeap::Key(t, m));
                }
            }
        }

        // Grids without barriers skip the barrier look-ups, and may know the node's leg costs.
        uint8_t* const known = costs ? costs->Bounds(n) : nullptr;
        uint32_t* const knownFan = costs ? costs->FanCosts(n) : nullptr;
        const int latticeLegs = costs ? costs->LatticeLegs() : 0;
        // The barrier choice is a compile-time type, so the inner loop does not test it on each
        // leg.
        auto relaxAll = [&](auto withBarriers) {
            constexpr bool Barriers = decltype(withBarriers)::value;
            ForEachLeg(
                field, hood, lattice, n, r, c, [&](const LegAt& leg, int j) __attribute__((always_inline)) {
                    const int32_t m = static_cast<int32_t>(n + leg.offset);
                    if (state[m] == 2)
                        return;
                    // A leg is worth summing only up to what would improve the neighbour: with tn
                    // 10 and an arrival of 13, the limit is 3 minutes.
                    const float limit =
                        state[m] == 1 ? std::min(static_cast<float>(arrival[m] - tn), timeLimit) : timeLimit;
                    float cost;
                    if constexpr (Barriers)
                        cost = LegCost<true>(cell, barriers, lattice, n, leg, limit);
                    else if (known && j < latticeLegs)
                        cost = BoundedLegCost(cell, lattice, n, leg, limit, known[j]);
                    else if (known)
                        cost = KnownLegCost(cell, lattice, n, leg, limit, knownFan[j - latticeLegs]);
                    else
                        cost = LegCost<false>(cell, barriers, lattice, n, leg, limit);
                    // Written as a negation so that an undefined cost is dropped along with an
                    // infinite one.
                    if (!(cost < Closed))
                        return;
                    const double t = tn + static_cast<double>(cost);
                    // The limit was rounded to float, so the comparison is made again in double.
                    if (state[m] == 0 || t < arrival[m]) {
                        if (state[m] == 0)
                            st.touched.push_back(m);
                        state[m] = 1;
                        arrival[m] = t;
                        parent[m] = n;
                        heap.PushOrLower(NodeHeap::Key(t, m));
                    }
                });
        };
        if (barriers)
            relaxAll(std::true_type());
        else
            relaxAll(std::false_type());
    }
    // Nodes reached but never settled (beyond the time limit) did not burn.
    for (int32_t n : st.touched)
        if (state[n] != 2) {
            // State stays 1 and the node stays in touched, so the next Prepare still clears it.
            arrival[n] = -1.0;
            parent[n] = -1;
        }
    if (report.cancel && report.cancel->load())
        return ErrCancelled;
    return Success;
}

} // namespace detail

// Spotting forces the one-thread search whatever threads says: 8 threads with a spot probability
// of 0.1 still run serially.
int RunSearch(const SpreadField& field, const uint8_t* barriers, const Neighbourhood& hood,
              const std::vector<int32_t>& seeds, const SearchSettings& settings, SearchState& st,
              const SearchProgress& report) {
    if (settings.threads > 1 && !(settings.spotProbability > 0))
        return detail::ParallelSearch(field, barriers, hood, seeds, settings, st, report);
    return detail::SequentialSearch(field, barriers, hood, seeds, settings, st, report);
}

} // namespace trevasse
