// Embers from torching and crowning vertices, and the spot fires they start.
#include "engines/vantrel/Growth.h"

#include "engines/firescience/Spotting.h"
#include "engines/firescience/Units.h"

#include <algorithm>
#include <cmath>

namespace vantrel {

// Throws embers from crowning vertices of the fronts and later turns those that land well into
// small new fires. LaunchEmbers draws a flight for each such vertex, snaps its landing point to
// the spot grid and queues it in pending; IgniteSpots takes out what is due and adds a ring to
// fires. Both test whether the landing cell has burned, since a front may reach it during the
// delay.
void Growth::LaunchEmbers(double t) {
    if (!(settings.spotProbability > 0) || hour < 0)
        return;
    // The walk below must visit the vertices in this same order: the running index alone ties a
    // point to its slot, so it advances before any vertex is skipped.
    vertexCells.clear();
    for (const Fire& f : fires)
        for (const Ring& r : f.rings)
            for (const Point& p : r)
                vertexCells.push_back(CellAt(p.x, p.y));
    Ensure(vertexCells, vertexSlots);
    size_t vertex = 0;
    for (const Fire& f : fires)
        for (const Ring& r : f.rings)
            for (const Point& p : r) {
                const long cell = vertexCells[vertex];
                const int32_t slot = vertexSlots[vertex++];
                if (slot < 0 || cellStates[static_cast<size_t>(slot)].spread.crown < 2)
                    continue;
                const quenlor::SiteCell sc = landscape.Cell(row0 + static_cast<int>(cell / cols),
                                                            col0 + static_cast<int>(cell % cols));
                // The ember flies on the wind of the cell it leaves.
                const CellState& st = cellStates[static_cast<size_t>(slot)];
                const double maxM =
                    fs::SpotFromTorchingTrees(
                        fs::CellTorchingTrees(st.spread.crown == 3, sc.heightM, sc.coverPct, st.wind20))
                        .maxSpotDistanceMi *
                    fs::kFeetPerMile * fs::kMetersPerFoot;
                // Both numbers are drawn before any test, so each vertex that gets here takes two
                // from rng whether or not its ember is kept.
                const double dist = maxM * uniform(rng);
                const double dir = fs::SpotDirectionDeg(st.windFrom) * fs::kDegToRad;
                const double draw = uniform(rng);
                Point land{p.x + dist * std::sin(dir), p.y + dist * std::cos(dir)};
                // The spot grid's cell centre.
                const double g = settings.spotGridRes > 0 ? settings.spotGridRes : cs;
                // With g = 30 and west = 0, x = 47 falls in column 1 and moves to 45. The minimum
                // distance below is tested on the flight before this snap.
                land.x = west + (std::floor((land.x - west) / g) + 0.5) * g;
                land.y = north - (std::floor((north - land.y) / g) + 0.5) * g;
                if (dist < settings.minSpotDistance || draw > settings.spotProbability)
                    continue;
                const long lc = CellAt(land.x, land.y);
                if (lc < 0 || !Burnable(static_cast<size_t>(lc)) || IsBurned(static_cast<size_t>(lc)) ||
                    std::any_of(pending.begin(), pending.end(),
                                [&](const PendingSpot& q) { return CellAt(q.at.x, q.at.y) == lc; }))
                    continue;
                spots.push_back({p.x, p.y, land.x, land.y, t, t + settings.spotDelay});
                pending.push_back({t + settings.spotDelay, land});
            }
}

void Growth::IgniteSpots(double t) {
    for (auto it = pending.begin(); it != pending.end();) {
        // The small margin lets a spot due at 30 ignite when summed steps give t = 29.9999999.
        if (it->minute > t + 1e-6) {
            ++it;
            continue;
        }
        const long lc = CellAt(it->at.x, it->at.y);
        if (lc >= 0 && !IsBurned(static_cast<size_t>(lc))) {
            Fire f;
            f.startMinute = t;
            Ring r;
            // Eight corners 45 degrees apart, counter-clockwise from east, the turn RingClean asks
            // of a lone ring.
            for (int k = 0; k < 8; ++k) {
                const double a = k * fs::kPi / 4;
                r.push_back({it->at.x + PointIgnitionRadiusM * std::cos(a),
                             it->at.y + PointIgnitionRadiusM * std::sin(a)});
            }
            f.rings.push_back(std::move(r));
            fires.push_back(std::move(f));
            BurnedCell& b = Burn(static_cast<size_t>(lc));
            b.ignition = 2;
            b.arrival = t;
            spotFires.fetch_add(1);
        }
        it = pending.erase(it);
    }
}

} // namespace vantrel
