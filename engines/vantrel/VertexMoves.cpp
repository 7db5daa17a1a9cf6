// One sub-step of growth: vertex velocities, the sub-step's length and the move.
#include "engines/vantrel/Growth.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>

namespace vantrel {

using quenlor::SegmentsCross;

namespace {

// Point-source acceleration constant, 1/min (McAlpine and Wakimoto 1991).
constexpr double AccelerationPerMin = 0.115;

} // namespace

// Numbers the vertices of all rings in one sequence, g, finds every velocity from the old
// positions, sizes the sub-step from the fastest free vertex and then moves the vertices in place.
// Returns the minutes covered, at most maxDt.
double Growth::GrowStep(double t0, double maxDt) {
    ringList.clear();
    ages.clear();
    for (Fire& f : fires)
        for (Ring& r : f.rings) {
            ringList.push_back(&r);
            ages.push_back(t0 - f.startMinute);
        }
    // Running sums of ring sizes: rings of 4 and 6 vertices give 0, 4, 10, so g = 5 is vertex 1 of
    // ring 1. ringOf holds the ring for each g, which saves a search.
    offsets.assign(ringList.size() + 1, 0);
    for (size_t k = 0; k < ringList.size(); ++k)
        offsets[k + 1] = offsets[k] + ringList[k]->size();
    const long total = static_cast<long>(offsets.back());
    // Relaxed is enough because the counter orders no other data.
    vertexMoves.fetch_add(total, std::memory_order_relaxed);
    vel.resize(static_cast<size_t>(total));
    ringOf.resize(static_cast<size_t>(total));
    for (size_t k = 0; k < ringList.size(); ++k)
        std::fill(ringOf.begin() + static_cast<long>(offsets[k]),
                  ringOf.begin() + static_cast<long>(offsets[k + 1]), static_cast<uint32_t>(k));
    vertexCells.resize(static_cast<size_t>(total));
    vertexSlots.resize(static_cast<size_t>(total));
    double dt = maxDt;
    std::exception_ptr failed;
    const bool big = team.Size() > 1 && total >= TeamVertices;
    // Whichever way has the lower mean time per vertex wins; until a solo time exists the team
    // does.
    const bool teamWins = !(soloPerVertex > 0 && teamPerVertex > soloPerVertex);
    bool byTeam = big && teamWins;
    // Now and then the losing way is run once so its time stays current. While the team wins the
    // gap is 32 big sub-steps; while it loses the gap doubles, 64, 128 and so on up to 4096.
    if (big && bigSteps++ == nextTry) {
        byTeam = !byTeam;
        tryEvery = teamWins ? 32 : std::min(2 * tryEvery, 4096L);
        nextTry = bigSteps + tryEvery;
    }
    const int nt = byTeam ? team.Size() : 1;
    teamPays = byTeam;
    bool shareFire = false;
    // Every thread must pass the same barriers in the same order, or the team hangs. Branches
    // around a sync therefore depend only on values that all threads read after an earlier one.
    auto sync = [&] {
        if (nt > 1)
            team.Barrier();
    };
    auto part = [&](int t) {
        const auto [first, last] = Team::Share(total, t, nt);
        long due = 0;
        for (long g = first; g < last; ++g) {
            const size_t k = ringOf[static_cast<size_t>(g)];
            const Point& p = (*ringList[k])[static_cast<size_t>(g) - offsets[k]];
            vertexCells[static_cast<size_t>(g)] = CellAt(p.x, p.y);
            vertexSlots[static_cast<size_t>(g)] = KnownSlot(vertexCells[static_cast<size_t>(g)]);
            due += vertexSlots[static_cast<size_t>(g)] == Due;
        }
        dueOf[static_cast<size_t>(t)] = due;
        // All counts in dueOf must be written before any thread adds up the picture below.
        sync();
        // Most sub-steps meet a few new cells, whose fire this thread makes while the others wait;
        // a new hour's many cells are shared.
        if (std::any_of(dueOf.begin(), dueOf.begin() + nt, [](long d) { return d > 0; })) {
            if (t == 0) {
                // An exception must not leave this thread's part while the others wait at the
                // barrier. It is kept, the work lists are emptied, and the caller gets it after
                // the team has finished.
                try {
                    ListDue(vertexCells, vertexSlots);
                } catch (...) {
                    failed = std::current_exception();
                    todo.clear();
                    siteTodo.clear();
                }
                shareFire = nt > 1 && (todo.size() > 64 || siteTodo.size() > 8);
                if (!shareFire)
                    FireOfDue(0, 1);
            }
            // After this the other threads may read shareFire and the slots filled in by ListDue.
            sync();
            if (shareFire) {
                FireOfDue(t, nt);
                sync();
            }
        }
        double rate_ = 0;
        for (long g = first; g < last; ++g) {
            const size_t k = ringOf[static_cast<size_t>(g)];
            const Ring& r = *ringList[k];
            const size_t n = r.size(), i = static_cast<size_t>(g) - offsets[k];
            Point& v = vel[static_cast<size_t>(g)];
            // Zero velocity marks a vertex that stays; the move loop skips it.
            v = {0, 0};
            const int32_t slot = vertexSlots[static_cast<size_t>(g)];
            if (slot < 0 || !cellStates[static_cast<size_t>(slot)].spread.Burns())
                continue;
            // Adding n before the remainder keeps the unsigned index from wrapping: i = 0 in a
            // ring of 5 gives 4.
            const Point &prev = r[(i + n - 1) % n], &next = r[(i + 1) % n];
            double tx = next.x - prev.x, ty = next.y - prev.y;
            const double len = std::hypot(tx, ty);
            if (len <= 0)
                continue;
            // Burned area lies left of the ring, so the outward normal is the tangent turned
            // right: a front running north, (0, 1), gives (1, 0), east.
            Move(cellStates[static_cast<size_t>(slot)].wavelet, ty / len, -tx / len, v.x, v.y);
            const double rate = std::hypot(v.x, v.y);
            if (!(rate > 0))
                continue;
            // A vertex held by a barrier or the edge of the area does not shorten the sub-step.
            const Point far{r[i].x + v.x / rate * settings.distanceRes,
                            r[i].y + v.y / rate * settings.distanceRes};
            bool held = CellAt(far.x, far.y) < 0;
            for (size_t b = 0; b < barrierLines.size() && !held; ++b)
                for (size_t j = 0; j + 1 < barrierLines[b].size() && !held; ++j) {
                    double u;
                    held = SegmentsCross(r[i], far, barrierLines[b][j], barrierLines[b][j + 1], u);
                }
            if (!held)
                rate_ = std::max(rate_, rate);
        }
        rateOf[static_cast<size_t>(t)] = rate_;
        sync();
        // Every thread takes the same largest rate, so all size the sub-step alike.
        const double maxRate = *std::max_element(rateOf.begin(), rateOf.begin() + nt);
        // With no free vertex moving, held ones stay too and dt remains maxDt.
        if (!(maxRate > 0))
            return;
        // With a distance resolution of 30 m and a largest rate of 12 m/min the step is 2.5 min.
        // Only thread 0 writes the shared dt; the others use their own equal copy.
        const double step = std::min(maxDt, settings.distanceRes / maxRate);
        if (t == 0)
            dt = step;
        // Acceleration: the mean of 1 - exp(-k age) over the sub-step, so a new fire (age 0) still
        // moves and the distance is exact for steady cells; the sub-step is sized from the
        // equilibrium rate.
        size_t accelRing = SIZE_MAX;
        double accel = 1.0;
        // Move, stopping short of barriers.
        for (long g = first; g < last; ++g) {
            const size_t k = ringOf[static_cast<size_t>(g)];
            // Moving in place is possible only because the sync above ended all reading of
            // neighbours' old positions.
            Point& p = (*ringList[k])[static_cast<size_t>(g) - offsets[k]];
            const Point& v = vel[static_cast<size_t>(g)];
            if (v.x == 0 && v.y == 0)
                continue;
            // Vertices of a ring are consecutive, so the factor is worked out once per ring and
            // share.
            if (k != accelRing) {
                accelRing = k;
                accel = 1.0;
                if (settings.acceleration) {
                    const double a0 = std::max(0.0, ages[k]), k0 = AccelerationPerMin;
                    // A fire of age 0 over 10 min gets 1 - (1 - exp(-1.15)) / 1.15, about 0.41 of
                    // the steady distance.
                    accel = 1 - (std::exp(-k0 * a0) - std::exp(-k0 * (a0 + step))) / (k0 * step);
                }
            }
            Point q{p.x + v.x * accel * step, p.y + v.y * accel * step};
            double best = 1.0;
            for (const auto& line : barrierLines)
                for (size_t j = 0; j + 1 < line.size(); ++j) {
                    double u;
                    // The smallest fraction is the first barrier met on the way.
                    if (SegmentsCross(p, q, line[j], line[j + 1], u))
                        best = std::min(best, u);
                }
            if (best < 1.0) {
                const double d = std::hypot(q.x - p.x, q.y - p.y);
                // A 5 m move crossing at 0.6 is cut to 0.58, so it ends at 2.9 m, 0.1 m short. The
                // floor of 0 stops a vertex closer than that from being pushed backwards.
                const double f = d > 0 ? std::max(0.0, best - 0.1 / d) : 0.0;
                q = {p.x + (q.x - p.x) * f, p.y + (q.y - p.y) * f};
            }
            p = q;
        }
    };
    const auto started = std::chrono::steady_clock::now();
    if (nt > 1)
        team.Run(part);
    else
        part(0);
    if (big) {
        const double perVertex =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() / total;
        double& mean = byTeam ? teamPerVertex : soloPerVertex;
        // Recent sub-steps weigh more, yet one slow measurement moves the mean by only a quarter;
        // the first is taken whole.
        mean = mean > 0 ? 0.75 * mean + 0.25 * perVertex : perVertex;
    }
    if (failed)
        std::rethrow_exception(failed);
    return dt;
}

} // namespace vantrel
