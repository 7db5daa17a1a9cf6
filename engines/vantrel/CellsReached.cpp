// The cells the fires burn: the ignitions', and those newly inside the fires after a sub-step.
#include "engines/vantrel/Growth.h"

#include "engines/firescience/Units.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace vantrel {

// Turns the fires' rings into burned cells of the grid and writes their records. FillCells finds
// the runs of cell centres inside one fire and hands them to a visitor; IgniteStart uses it for
// the first cells, MarkCells for those met after a sub-step. MarkCells collects new cells against
// metBits, derives arrival and behaviour from a nearby perimeter vertex, and only then appends.
// Burn does the appending and keeps burnedOf, metBits, burnedCell and burned in step, so it must
// run on one thread, for cells not yet burned.
template <class Visit> void Growth::FillCells(const Fire& f, Visit&& visit, int nt) {
    double minY = 1e300, maxY = -1e300;
    for (const Point& p : f.rings.front()) {
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    // Row 0 is the northernmost, so the largest y gives the first row. Clipping to the grid leaves
    // no rows for a fire wholly north or south of it.
    const int rTop = std::max(0, static_cast<int>(std::floor((north - maxY) / cs)));
    const int rBottom = std::min(rows - 1, static_cast<int>(std::floor((north - minY) / cs)));
    if (rBottom < rTop)
        return;
    const size_t span = static_cast<size_t>(rBottom - rTop + 1);
    edges.clear();
    for (const Ring& ring : f.rings)
        for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
            if (ring[j].y != ring[i].y)
                edges.push_back({&ring[j], &ring[i]});
    // Rows an edge may cross, a row wider each way than the centres it spans.
    auto rowsOf = [&](const std::pair<const Point*, const Point*>& e) {
        // The clamp works on doubles, before the cast, so an edge far off the grid cannot overflow
        // an int. Clamping may list an edge in a row it does not reach; the crossing test below
        // drops it there.
        const double lo = std::min(e.first->y, e.second->y), hi = std::max(e.first->y, e.second->y);
        const double r0 = std::floor((north - hi) / cs - 0.5), r1 = std::ceil((north - lo) / cs - 0.5);
        return std::pair<int, int>{
            static_cast<int>(std::clamp(r0, static_cast<double>(rTop), static_cast<double>(rBottom))),
            static_cast<int>(std::clamp(r1, static_cast<double>(rTop), static_cast<double>(rBottom)))};
    };
    // A counting sort of edges by row: counts go in one slot late, so the running sum turns
    // rowStart[r] into the first entry of row r and rowStart[r + 1] into its end. Counts of 2, 0
    // and 3 become 0, 2, 2, 5.
    rowStart.assign(span + 1, 0);
    for (const auto& e : edges) {
        const auto [a, b] = rowsOf(e);
        for (int r = a; r <= b; ++r)
            ++rowStart[static_cast<size_t>(r - rTop) + 1];
    }
    for (size_t r = 0; r < span; ++r)
        rowStart[r + 1] += rowStart[r];
    rowEdges.resize(rowStart[span]);
    {
        // A copy of the starts serves as write positions, because rowStart itself must stay intact
        // for the scan. Both passes must use the same rowsOf, or a row would spill into the next.
        std::vector<uint32_t> fillAt(rowStart.begin(), rowStart.end() - 1);
        for (size_t k = 0; k < edges.size(); ++k) {
            const auto [a, b] = rowsOf(edges[k]);
            for (int r = a; r <= b; ++r)
                rowEdges[fillAt[static_cast<size_t>(r - rTop)]++] = static_cast<uint32_t>(k);
        }
    }
    // Each part handles its own rows and its own xs, and only reads the edge lists. With nt above
    // 1 the visitor runs on several threads at once, so it may write only to what belongs to its
    // t.
    auto rowsPart = [&](int t) {
        const auto [first, last] = Team::Share(static_cast<long>(span), t, nt);
        std::vector<double>& xs = xsOf[static_cast<size_t>(t)];
        for (int r = rTop + static_cast<int>(first); r < rTop + static_cast<int>(last); ++r) {
            const double y = north - (r + 0.5) * cs;
            xs.clear();
            for (uint32_t k = rowStart[static_cast<size_t>(r - rTop)];
                 k < rowStart[static_cast<size_t>(r - rTop) + 1]; ++k) {
                const Point &a = *edges[rowEdges[k]].first, &b = *edges[rowEdges[k]].second;
                // The test counts an end lying exactly on the scan line as below it. A vertex
                // there is thus crossed once where the ring passes through and zero or two times
                // at a peak, which keeps the crossings paired; it also keeps level edges out of
                // the division.
                if ((a.y > y) != (b.y > y))
                    xs.push_back(a.x + (y - a.y) / (b.y - a.y) * (b.x - a.x));
            }
            std::sort(xs.begin(), xs.end());
            // Sorted crossings pair up as entry and exit, so an island's ring cuts a gap in the
            // run without special handling.
            for (size_t k = 0; k + 1 < xs.size(); k += 2) {
                // A cell belongs to the run when its centre does. With west 0, cs 30 and crossings
                // at 40 and 130, c0 is ceil(0.83) = 1 and c1 is floor(3.83) = 3, the centres 45,
                // 75 and 105. A run between two centres gives c0 > c1 and is dropped.
                int c0 = std::max(0, static_cast<int>(std::ceil((xs[k] - west) / cs - 0.5)));
                int c1 = std::min(cols - 1, static_cast<int>(std::floor((xs[k + 1] - west) / cs - 0.5)));
                if (c0 <= c1)
                    visit(t, r, c0, c1, y);
            }
        }
    };
    if (nt > 1)
        team.Run(rowsPart);
    else
        rowsPart(0);
}

// The index is taken before the push, so burnedOf points at the record about to be added. The
// returned reference stays good as the list grows, because BlockList does not move its elements.
Engine::BurnedCell& Growth::Burn(size_t i) {
    burnedOf.At(i) = static_cast<int32_t>(burned.size());
    const size_t r = i / static_cast<size_t>(cols), c = i % static_cast<size_t>(cols);
    metBits.At(r, c >> 6) |= uint64_t{1} << (c & 63);
    burnedCell.push_back(static_cast<uint32_t>(i));
    return burned.push_back(BurnedCell());
}

// Only arrival and the ignition mark are set; the other outputs keep their no-data values. Cells
// that cannot burn are recorded too, but do not set anyBurnable.
void Growth::IgniteCell(size_t i) {
    BurnedCell& b = Burn(i);
    b.ignition = 1;
    b.arrival = 0;
    anyBurnable = anyBurnable || Burnable(i);
}

// Runs the fill on one thread, since its visitor appends records through IgniteCell.
int Growth::IgniteStart() {
    for (const Fire& f : fires)
        FillCells(
            f,
            [&](int, int r, int c0, int c1, double) {
                for (int c = c0; c <= c1; ++c) {
                    const size_t i = static_cast<size_t>(r) * cols + c;
                    if (!IsBurned(i))
                        IgniteCell(i);
                }
            },
            1);
    // A fire smaller than a cell may cover no cell centre, so the cells under the outer ring's
    // vertices are ignited as well. CellAt's negative results are skipped.
    for (const Fire& f : fires)
        for (const Point& p : f.rings.front()) {
            long i = CellAt(p.x, p.y);
            if (i >= 0) {
                if (Burnable(static_cast<size_t>(i)))
                    anyBurnable = true;
                if (!IsBurned(static_cast<size_t>(i)))
                    IgniteCell(static_cast<size_t>(i));
            }
        }
    if (!anyBurnable)
        return Fail(ErrNothingBurns, "");
    return Success;
}

void Growth::MarkCells(double t0, double t1) {
    // A bucket is at least a cell and at least the perimeter spacing wide, so a few buckets around
    // a cell normally hold a vertex.
    const double bucket = std::max(settings.perimeterRes, cs);
    auto keyOf = [&](double x, double y) {
        // The column number fills the high half of the key and the row number the low half. The
        // mask stops a negative row's sign bits from spilling into the column.
        return (static_cast<int64_t>(std::floor(x / bucket)) << 32) ^
               (static_cast<int64_t>(std::floor(y / bucket)) & 0xffffffff);
    };
    // The cells newly inside the burned area, then their fire, then each one's arrival and fire on
    // its own (no cell depends on another).
    reached.clear();
    std::vector<long>& cells = reachedCells;
    cells.clear();
    // Most of a run lies in the burned area, looked at 64 cells a word; the threads that share the
    // rows only read, and the few words with cells met for the first time are taken in row order.
    const int nt = teamPays ? team.Size() : 1;
    // Fires are taken one after another: the bits set for one fire are in metBits before the next
    // is filled, so cells they share are not collected again.
    for (const Fire& f : fires) {
        for (std::vector<MetWord>& m : metOf)
            m.clear();
        FillCells(
            f,
            [&](int t, int r, int c0, int c1, double y) {
                for (int w = c0 >> 6; w <= c1 >> 6; ++w) {
                    // Clips the run to word w and makes a mask of its bits. For columns 70 to 130,
                    // word 1 gets bits 6 to 63 and word 2 gets bits 0 to 2, a mask of 7.
                    const int lo = std::max(c0, w << 6) & 63, hi = std::min(c1, (w << 6) | 63) & 63;
                    const uint64_t span = (~uint64_t{0} >> (63 - hi)) & (~uint64_t{0} << lo);
                    const uint64_t fresh =
                        span & ~metBits.Get(static_cast<size_t>(r), static_cast<size_t>(w));
                    if (fresh)
                        metOf[static_cast<size_t>(t)].push_back({r, w, fresh, y});
                }
            },
            nt);
        for (int t = 0; t < nt; ++t)
            for (const MetWord& m : metOf[static_cast<size_t>(t)]) {
                metBits.At(static_cast<size_t>(m.row), static_cast<size_t>(m.word)) |= m.fresh;
                // Takes the lowest set bit, then clears it: 1100 becomes 1000, then 0. Bit 2 of
                // word 2 is column 130. The entries of cells and reached are pushed together and
                // must stay at equal indices.
                for (uint64_t fresh = m.fresh; fresh; fresh &= fresh - 1) {
                    const int c = (m.word << 6) | std::countr_zero(fresh);
                    cells.push_back(static_cast<long>(m.row) * cols + c);
                    reached.push_back({{west + (c + 0.5) * cs, m.y}, BurnedCell()});
                }
            }
    }
    // Vertices by bucket, in perimeter order within one, for the cells reached.
    buckets.clear();
    if (!cells.empty())
        for (const Fire& f : fires)
            for (const Ring& r : f.rings) {
                const size_t n = r.size();
                for (size_t i = 0; i < n; ++i) {
                    const Point &prev = r[(i + n - 1) % n], &next = r[(i + 1) % n];
                    // The tangent runs from the previous vertex to the next, and the normal is its
                    // right-hand side. On a counter-clockwise ring's south side the tangent points
                    // east and the normal south, out of the fire; on a clockwise island it points
                    // into the island, again away from burned ground.
                    double tx = next.x - prev.x, ty = next.y - prev.y, len = std::hypot(tx, ty);
                    // Neighbours that coincide give no direction, so such a vertex is left out.
                    if (len <= 0)
                        continue;
                    buckets.push_back({keyOf(r[i].x, r[i].y), r[i], {ty / len, -tx / len}});
                }
            }
    // A stable sort with the strict comparison in nearest makes the earlier perimeter vertex win a
    // tie, so results do not depend on the sort.
    std::stable_sort(buckets.begin(), buckets.end(),
                     [](const Near& a, const Near& b) { return a.key < b.key; });
    nearKeys.resize(buckets.size());
    for (size_t m = 0; m < buckets.size(); ++m)
        nearKeys[m] = buckets[m].key;
    std::vector<int32_t>& slots = reachedSlots;
    // Called before the parallel loop, which then only reads cellStates through these slots.
    Ensure(cells, slots);
    const long n = static_cast<long>(cells.size());
#pragma omp parallel for schedule(dynamic, 64) num_threads(threads) if (n > 4096)
    // Each pass writes only its own reached[k].out, so the schedule cannot change the result.
    for (long k = 0; k < n; ++k) {
        const double x = reached[static_cast<size_t>(k)].at.x, y = reached[static_cast<size_t>(k)].at.y;
        const Near* best = nullptr;
        double bestD = 1e300;
        const int64_t bx = static_cast<int64_t>(std::floor(x / bucket)),
                      by = static_cast<int64_t>(std::floor(y / bucket));
        // The vertices of buckets with keys from lo to hi, in list order.
        auto nearest = [&](int64_t lo, int64_t hi) {
            for (size_t m = static_cast<size_t>(std::lower_bound(nearKeys.begin(), nearKeys.end(), lo) -
                                                nearKeys.begin());
                 m < nearKeys.size() && nearKeys[m] <= hi; ++m) {
                const Near& pv = buckets[m];
                const double d = std::hypot(pv.at.x - x, pv.at.y - y);
                if (d < bestD) {
                    bestD = d;
                    best = &pv;
                }
            }
        };
        // Searches 3 by 3 buckets, then 5 by 5, then 7 by 7, stopping at the first block with a
        // vertex. If none is found, best stays null and the cell keeps the head rate, the head
        // direction and arrival t1.
        for (int reach = 1; reach <= 3 && !best; ++reach)
            for (int64_t dx = -reach; dx <= reach; ++dx) {
                // A column's buckets follow one another in the list, but where the row number's sign
                // changes.
                const int64_t lo = ((bx + dx) << 32) ^ ((by - reach) & 0xffffffff),
                              hi = ((bx + dx) << 32) ^ ((by + reach) & 0xffffffff);
                // With reach 1 and by 0 the rows run from -1 to 1, whose low halves are 4294967295
                // and 1; the difference is not 2, so each row is looked up alone.
                if (hi - lo == 2 * reach)
                    nearest(lo, hi);
                else
                    for (int64_t dy = -reach; dy <= reach; ++dy) {
                        const int64_t key = ((bx + dx) << 32) ^ ((by + dy) & 0xffffffff);
                        nearest(key, key);
                    }
            }
        const CellState& st = cellStates[static_cast<size_t>(slots[static_cast<size_t>(k)])];
        const CellSpread& cf = st.spread;
        double rate = cf.b + cf.c, dirDeg = cf.headDeg;
        if (best && cf.Burns()) {
            double vx, vy;
            Move(st.wavelet, best->normal.x, best->normal.y, vx, vy);
            // The speed along the normal is what carries the front across the cell; a negative one
            // counts as no advance.
            const double rn = vx * best->normal.x + vy * best->normal.y;
            rate = std::max(0.0, rn);
            // Swapping x and y in atan2 gives degrees clockwise from north: an east normal gives
            // 90, a west one -90 and so 270.
            dirDeg = std::fmod(std::atan2(best->normal.x, best->normal.y) * fs::kRadToDeg + 360.0, 360.0);
        }
        double t = t1;
        // Steps back from the front's place at t1. With t0 60, t1 70, a vertex 12 m off and 3
        // m/min, arrival is 66; at 45 m it would be 55 and is held at 60.
        if (best && rate > 0)
            t = std::clamp(t1 - bestD / rate, t0, t1);
        BurnedCell& out = reached[static_cast<size_t>(k)].out;
        out.arrival = t;
        if (!cf.Burns() && st.site < 0)
            continue;
        const double head = cf.b + cf.c;
        // Intensity is scaled by the share of the head rate, capped at 1. A rate of 3 against a
        // head of 12 turns 2000 kW/m into 500, a surface flame of about 1.35 m.
        const double kk = head > 0 ? std::min(1.0, rate / head) : 0.0;
        const double intensity = cf.intensity * kk;
        out.ros = static_cast<float>(rate);
        out.intensity = static_cast<float>(intensity);
        out.flame = static_cast<float>(
            cf.crown >= 2 ? 0.0266 * std::pow(intensity, 2.0 / 3.0)
                          : 0.0775 * std::pow(intensity, 0.46)); // Thomas 1963, Byram 1959 (SI)
        out.heat = cf.heatArea;
        out.reaction = cf.reaction;
        out.direction = static_cast<float>(dirDeg);
        out.crown = cf.crown;
    }
    // Appending waits until here because Burn changes shared lists; going in cell order also keeps
    // the record order independent of the threads.
    for (size_t k = 0; k < reached.size(); ++k)
        Burn(static_cast<size_t>(cells[k])) = reached[k].out;
}

} // namespace vantrel
