// Treatment optimisation on the major paths of the minimum-travel-time network (after Finney 2007).
#include "engines/trevasse/Engine.h"

#include "engines/trevasse/Errors.h"

#include <algorithm>
#include <cmath>

namespace trevasse {

namespace {

// A cell is an opportunity when the ideal landscape's head rate there is at most this share of the
// current one.
constexpr double OpportunityShare = 0.9;
// A treated cell that does not burn at all in the ideal landscape is scored as this many times slower.
constexpr double ClosedSlowdown = 10.0;

// A square block to treat, given by its centre node, with the weighted delay it would bring per
// newly treated cell.
struct Candidate {
    int32_t centre;
    double score;
};

} // namespace

// Both landscapes are computed first, then treatments are placed in rounds. Each round searches
// the landscape as treated so far, scores blocks centred on its major paths and treats the best
// until that round's share of the budget is used. A last search gives the results for the finished
// landscape. Any failing step ends the run with its code.
int Engine::RunTreatments() {
    if (int rc = RunQuenlor(*own, ErrQuenlorLaunch); rc != Success)
        return rc;
    // Phase 2: the ideal landscape on the same grid.
    if (int rc = RunQuenlor(*ideal, ErrIdealLaunch); rc != Success)
        return rc;
    progress.store(0.05);
    const int threads = std::max(1, settings.processors);
    if (!BuildSpreadField(*own, threads, ownField) || !BuildSpreadField(*ideal, threads, idealField))
        return Fail(ErrQuenlorNotLaunched, "");
    const GridGeometry& g = ownField.grid;
    const size_t count = g.Count();

    // The ideal fire behaviour of every cell of the grid, and the opportunities.
    treatedField = ownField;
    // Starts as a copy of the current landscape, so cells that cannot burn now or lie outside the
    // ideal grid keep their behaviour and never become opportunities.
    SpreadField idealOnGrid = ownField;
    opportunities.assign(count, 0.0f);
    treatment.assign(count, 0.0);
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int r = 0; r < g.rows; ++r)
        for (int c = 0; c < g.cols; ++c) {
            const size_t i = static_cast<size_t>(r) * g.cols + c;
            int ir, ic;
            if (ownField.IsClosed(i) || !idealField.grid.CellOf(g.X(c), g.Y(r), ir, ic))
                continue;
            // The ideal grid may differ in origin and size, so its cell is found by coordinates
            // and indexed with its own column count.
            const size_t j = static_cast<size_t>(ir) * idealField.grid.cols + ic;
            idealOnGrid.cells[i] = idealField.cells[j];
            idealOnGrid.headRos[i] = idealField.headRos[j];
            idealOnGrid.intensity[i] = idealField.intensity[j];
            idealOnGrid.spotDistance[i] = idealField.spotDistance[j];
            idealOnGrid.spotAzimuth[i] = idealField.spotAzimuth[j];
            // With a current head rate of 10, an ideal rate of 9 or less makes an opportunity. A
            // cell closed in the ideal landscape qualifies whatever its rate.
            if (idealField.IsClosed(j) || idealField.headRos[j] <= OpportunityShare * ownField.headRos[i])
                opportunities[i] = 1.0f;
        }
    if (settings.opportunitiesOnly)
        return Success;
    // The fan keys copied from the current landscape no longer match the cells just replaced, so
    // they are set anew.
    AssignFans(idealOnGrid, threads);
    if (!treatedField.fan.empty() || !idealOnGrid.fan.empty()) {
        // Both fields index the fans of either, so that treating a cell needs only its key.
        treatedField.fan.resize(count, 0);
        idealOnGrid.fan.resize(count, 0);
    }
    // Treated cells bring ideal keys into the treated field, so fans are prepared for the keys of
    // both; otherwise a search after the first treatment could meet a key without one.
    std::vector<uint16_t> keys = treatedField.fanKeys;
    keys.insert(keys.end(), idealOnGrid.fanKeys.begin(), idealOnGrid.fanKeys.end());

    hood.Build(settings.numLat, settings.numVert, g.cellSize);
    hood.PrepareFans(keys);
    spotProbability = settings.spotProbability;
    spotDelay = settings.spotDelay;
    pathInterval = settings.travelPathInterval;
    LaunchSeed();
    if (std::none_of(fileSeeds.begin(), fileSeeds.end(), [&](int32_t n) { return !ownField.IsClosed(n); }))
        return Fail(ErrIgnitionNotBurnable, settings.treatIgnition);

    // Leg of each lattice offset, fan legs included, for the legs of the fastest paths.
    const int reach = std::max(hood.Reach(), Neighbourhood::FanReach);
    // Offsets run from -reach to reach in both directions and are shifted to start at 0. With
    // reach 3 the span is 7, and offset (-1, 2) is entry 2 * 7 + 5 = 19. Entries without a leg
    // stay null. The pointers refer into hood, which must not be rebuilt while they are in use.
    const int span = 2 * reach + 1;
    std::vector<const Leg*> legOf(static_cast<size_t>(span) * span, nullptr);
    for (const std::vector<Leg>* legs : {&hood.Legs(), &hood.FanLegs()})
        for (const Leg& leg : *legs)
            legOf[static_cast<size_t>(leg.dr + reach) * span + leg.dc + reach] = &leg;

    // Block side in cells, at least one: a dimension of 100 on cells of 30 gives 3.
    const int side = std::max(1, static_cast<int>(std::lround(settings.treatDimension / g.cellSize)));
    // Counted in cells and fixed from the untreated landscape, so treatments that close cells do
    // not shrink it.
    const double budget = settings.treatFraction * static_cast<double>(ownField.burnable);
    double treatedCells = 0;
    const int iterations = std::max(1, settings.treatIterations);
    // One share of the progress per round and one for the last search. Four rounds give steps of
    // 0.18, so the last search starts at 0.77.
    const double step = 0.9 / (iterations + 1);

    for (int it = 1; it <= iterations; ++it) {
        const double from = 0.05 + (it - 1) * step;
        if (int rc = SearchAndCollect(treatedField, nullptr, fileSeeds, 0, from, from + 0.8 * step, false);
            rc != Success)
            return rc;
        const double threshold = MajorPathInfluence(search.order.size());
        std::vector<uint8_t> major(count, 0);
        std::vector<int32_t> majorNodes;
        // Nodes without a parent are passed over, because legDelay needs the leg that leads to the
        // node.
        for (int32_t n : search.order)
            if (influence[n] >= threshold && search.parent[n] >= 0) {
                major[n] = 1;
                majorNodes.push_back(n);
            }
        // The delay a treatment of cell i adds to the path leg ending at node n, weighted by the
        // paths that use the leg.
        auto legDelay = [&](int32_t n, int r0, int c0) {
            // The offset from the parent picks the leg. A link longer than reach, or one that
            // matches no leg, has no list of crossed cells and adds no delay.
            const int32_t p = search.parent[n];
            const int dr = n / g.cols - p / g.cols, dc = n % g.cols - p % g.cols;
            if (std::abs(dr) > reach || std::abs(dc) > reach ||
                !legOf[static_cast<size_t>(dr + reach) * span + dc + reach])
                return 0.0;
            const Leg& leg = *legOf[static_cast<size_t>(dr + reach) * span + dc + reach];
            const int pr = p / g.cols, pc = p % g.cols;
            double delay = 0;
            for (int q = leg.first; q < leg.first + leg.count; ++q) {
                const LegCell& lc = hood.Cells()[q];
                const int cr = pr + lc.dr, cc = pc + lc.dc;
                if (cr < r0 || cr >= r0 + side || cc < c0 || cc >= c0 + side)
                    continue;
                const size_t i = static_cast<size_t>(cr) * g.cols + cc;
                // Only cells this block would newly treat count; those treated in earlier rounds
                // are already part of the current slowness.
                if (!opportunities[i] || treatment[i] != 0)
                    continue;
                const CellSlowness& now = treatedField.cells[i];
                const double current = now.Toward(leg.ux, leg.uy);
                const CellSlowness& best = idealOnGrid.cells[i];
                const double treated =
                    idealOnGrid.IsClosed(i) ? ClosedSlowdown * current : best.Toward(leg.ux, leg.uy);
                // Length times added slowness is added time: 30 across a cell going from 0.1 to
                // 0.25 adds 4.5. A cell that would be faster in this direction counts as 0, not as
                // a gain.
                delay += lc.length * std::max(0.0, treated - current);
            }
            // The added 1 lets a leg count even where the influence of its end node is 0.
            return delay * (influence[n] + 1.0);
        };
        std::vector<Candidate> candidates(majorNodes.size());
#pragma omp parallel for schedule(dynamic, 64) num_threads(threads)
        for (size_t k = 0; k < majorNodes.size(); ++k) {
            const int32_t centre = majorNodes[k];
            // A side of 3 around row 10 covers rows 9 to 11, a side of 4 rows 8 to 11. The corner
            // may lie off the grid, so the loops below clip it.
            const int r0 = centre / g.cols - side / 2, c0 = centre % g.cols - side / 2;
            double delay = 0;
            int fresh = 0;
            for (int r = std::max(0, r0); r < std::min(g.rows, r0 + side); ++r)
                for (int c = std::max(0, c0); c < std::min(g.cols, c0 + side); ++c) {
                    const size_t i = static_cast<size_t>(r) * g.cols + c;
                    if (opportunities[i] && treatment[i] == 0)
                        ++fresh;
                    // A leg is counted through its end node, so one that crosses the block but
                    // ends outside adds nothing.
                    if (major[i])
                        delay += legDelay(static_cast<int32_t>(i), r0, c0);
                }
            // Delay per cell spent, so a block partly treated already is judged by what it still
            // costs. A block with nothing left to treat scores 0, which also avoids a division by
            // zero. Each thread writes only its own entry.
            candidates[k] = {centre, fresh > 0 ? delay / fresh : 0.0};
        }
        if (cancelRequested.load())
            return ErrCancelled;
        // Equal scores keep the search order, so the choice does not depend on how the threads
        // shared the scoring.
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
        // The target is cumulative: a budget of 1000 over four rounds gives 250, 500, 750 and
        // 1000, so cells a round could not place pass to the next.
        const double target = budget * it / iterations;
        for (const Candidate& cand : candidates) {
            // Checked before each block and not within it, so the last one may overshoot: from 249
            // of 250, a side of 3 can reach 258. The list is sorted, so the first score of 0 ends
            // it.
            if (treatedCells >= target || !(cand.score > 0))
                break;
            const int r0 = cand.centre / g.cols - side / 2, c0 = cand.centre % g.cols - side / 2;
            for (int r = std::max(0, r0); r < std::min(g.rows, r0 + side); ++r)
                for (int c = std::max(0, c0); c < std::min(g.cols, c0 + side); ++c) {
                    const size_t i = static_cast<size_t>(r) * g.cols + c;
                    // Blocks chosen in the same round may overlap. Shared cells are treated and
                    // counted once, though the scores are not worked out again.
                    if (!opportunities[i] || treatment[i] != 0)
                        continue;
                    // Holds the round that treated the cell, with 0 meaning untreated.
                    treatment[i] = it;
                    treatedCells += 1;
                    if (idealOnGrid.IsClosed(i) && !treatedField.IsClosed(i))
                        --treatedField.burnable;
                    // Every layer of the cell changes together with its fan key, so the next
                    // search sees one consistent ideal cell.
                    treatedField.cells[i] = idealOnGrid.cells[i];
                    if (!treatedField.fan.empty())
                        treatedField.fan[i] = idealOnGrid.fan[i];
                    treatedField.headRos[i] = idealOnGrid.headRos[i];
                    treatedField.intensity[i] = idealOnGrid.intensity[i];
                    treatedField.spotDistance[i] = idealOnGrid.spotDistance[i];
                    treatedField.spotAzimuth[i] = idealOnGrid.spotAzimuth[i];
                }
        }
        progress.store(from + step);
    }
    // The minimum travel times of the treated landscape.
    return SearchAndCollect(treatedField, nullptr, fileSeeds, 0, 0.05 + iterations * step, 0.97, true);
}

} // namespace trevasse
