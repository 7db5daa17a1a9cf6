// The rings after a sub-step: loops and crossings out, touching fires merged, barriers cut.
#include "engines/vantrel/Growth.h"

#include <algorithm>
#include <cmath>

namespace vantrel {

using quenlor::Resample;
using quenlor::SignedArea;

namespace {

// Twice the signed area of a, b, c: positive when c lies left of a-b.
double Turn(const Point& a, const Point& b, const Point& c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

Ring FromRing(const OGRLinearRing* ring, bool outer) {
    Ring r;
    const int n = ring->getNumPoints();
    for (int i = 0; i + 1 < n; ++i)
        r.push_back({ring->getX(i), ring->getY(i)});
    if (r.size() >= 3 && ((SignedArea(r) > 0) != outer))
        std::reverse(r.begin(), r.end());
    return r;
}

} // namespace

std::unique_ptr<OGRPolygon> ToPolygon(const Fire& f) {
    auto poly = std::make_unique<OGRPolygon>();
    for (const Ring& r : f.rings) {
        auto ring = std::make_unique<OGRLinearRing>();
        for (const Point& p : r)
            ring->addPoint(p.x, p.y);
        if (!r.empty())
            ring->addPoint(r.front().x, r.front().y);
        poly->addRingDirectly(ring.release());
    }
    return poly;
}

// Polygons of a geometry, as fires.
void CollectFires(const OGRGeometry* g, double startMinute, std::vector<Fire>& out) {
    if (!g)
        return;
    const auto type = wkbFlatten(g->getGeometryType());
    if (type == wkbPolygon) {
        const auto* p = g->toPolygon();
        if (!p->getExteriorRing() || p->getExteriorRing()->getNumPoints() < 4)
            return;
        Fire f;
        f.startMinute = startMinute;
        f.rings.push_back(FromRing(p->getExteriorRing(), true));
        for (int i = 0; i < p->getNumInteriorRings(); ++i) {
            Ring r = FromRing(p->getInteriorRing(i), false);
            if (r.size() >= 3)
                f.rings.push_back(std::move(r));
        }
        if (f.rings.front().size() >= 3)
            out.push_back(std::move(f));
    } else if (type == wkbMultiPolygon || type == wkbGeometryCollection) {
        const auto* c = g->toGeometryCollection();
        for (int i = 0; i < c->getNumGeometries(); ++i)
            CollectFires(c->getGeometryRef(i), startMinute, out);
    }
}

// Whether a fire's lone ring is already what a zero buffer would give back: no two edges meet but
// neighbours at their shared vertex, no edge folds back on the one before it, and it turns
// counter-clockwise. In doubt (touching or collinear edges) it says no, and the buffer mends the ring.
bool RingClean(const Ring& r, std::vector<std::array<double, 4>>& boxes, std::vector<uint32_t>& start,
               std::vector<uint32_t>& listed) {
    const size_t n = r.size();
    if (n < 3 || !(SignedArea(r) > 0))
        return false;
    boxes.resize(n);
    double x0 = 1e300, x1 = -1e300, extent = 0;
    for (size_t i = 0; i < n; ++i) {
        const Point &a = r[i], &b = r[(i + 1) % n];
        if (a.x == b.x && a.y == b.y)
            return false;
        boxes[i] = {std::min(a.x, b.x), std::max(a.x, b.x), std::min(a.y, b.y), std::max(a.y, b.y)};
        x0 = std::min(x0, boxes[i][0]);
        x1 = std::max(x1, boxes[i][1]);
        extent += boxes[i][1] - boxes[i][0];
    }
    // Edges listed under the strips of x they span (about two edges wide), so that only edges of one
    // strip are paired: two boxes that overlap share the strip of their overlap's western end, where
    // the pair is tested once. No sort is needed, so a ring costs a time in proportion to its edges.
    double width = std::max(2 * extent / static_cast<double>(n), (x1 - x0) / static_cast<double>(n));
    if (!(width > 0))
        width = 1;
    const size_t strips = std::min(n, static_cast<size_t>((x1 - x0) / width) + 1);
    auto stripOf = [&](double x) { return std::min(strips - 1, static_cast<size_t>((x - x0) / width)); };
    start.assign(strips + 1, 0);
    for (size_t i = 0; i < n; ++i)
        for (size_t s = stripOf(boxes[i][0]), e = stripOf(boxes[i][1]); s <= e; ++s)
            ++start[s + 1];
    for (size_t s = 0; s < strips; ++s)
        start[s + 1] += start[s];
    listed.resize(start[strips]);
    for (size_t i = 0; i < n; ++i)
        for (size_t s = stripOf(boxes[i][0]), e = stripOf(boxes[i][1]); s <= e; ++s)
            listed[start[s]++] = static_cast<uint32_t>(i);
    for (size_t s = strips; s > 0; --s)
        start[s] = start[s - 1];
    start[0] = 0;
    for (size_t s = 0; s < strips; ++s)
        for (uint32_t u = start[s]; u < start[s + 1]; ++u) {
            const size_t iu = listed[u];
            const auto& bu = boxes[iu];
            const Point &a = r[iu], &b = r[(iu + 1) % n];
            for (uint32_t v = u + 1; v < start[s + 1]; ++v) {
                const size_t iv = listed[v];
                const auto& bv = boxes[iv];
                if (bv[2] > bu[3] || bv[3] < bu[2] || bv[0] > bu[1] || bu[0] > bv[1] ||
                    stripOf(std::max(bu[0], bv[0])) != s)
                    continue;
                const Point &c = r[iv], &d = r[(iv + 1) % n];
                if (iv == (iu + 1) % n || iu == (iv + 1) % n) {
                    // Neighbours share a vertex; they overlap only when the second turns straight back.
                    const bool uFirst = iv == (iu + 1) % n;
                    const Point &p = uFirst ? a : c, &m = uFirst ? b : d, &q = uFirst ? d : b;
                    if (Turn(p, m, q) == 0 && (p.x - m.x) * (q.x - m.x) + (p.y - m.y) * (q.y - m.y) > 0)
                        return false;
                    continue;
                }
                const double t1 = Turn(a, b, c), t2 = Turn(a, b, d), t3 = Turn(c, d, a), t4 = Turn(c, d, b);
                if (((t1 <= 0 && t2 >= 0) || (t1 >= 0 && t2 <= 0)) &&
                    ((t3 <= 0 && t4 >= 0) || (t3 >= 0 && t4 <= 0)))
                    return false;
            }
        }
    return true;
}

void Growth::PrepareBarrierStrip() {
    if (!barrierLines.empty()) {
        for (const auto& line : barrierLines) {
            OGRLineString ls;
            for (const Point& p : line)
                ls.addPoint(p.x, p.y);
            barrierGeometry.addGeometry(&ls);
        }
        barrierStrip.reset(barrierGeometry.Buffer(0.5, 4));
    }
}

void Growth::Rebuild(const std::vector<Fire>& before, double now) {
    // A front that crossed itself leaves loops: a zero buffer turns them into crumbs of burned
    // area beside the fire and pin-hole islands in it. Crumbs and pin holes smaller than a
    // quarter cell are dropped (the largest piece of a fire always stays, so young fires live).
    const double crumb = 0.25 * cs * cs;
    std::vector<Fire> pieces;
    for (const Fire& f : fires) {
        std::vector<Fire> parts;
        if (f.rings.size() == 1 && RingClean(f.rings.front(), edgeBoxes, edgeStrips, edgeListed)) {
            // A clean ring as the buffer gives it back (its shell comes clockwise and is turned
            // again on reading): one vertex on, so the resampling below drops the same vertices.
            parts.push_back(f);
            for (Ring& r : parts.back().rings)
                std::rotate(r.begin(), r.begin() + 1, r.end());
        } else {
            std::unique_ptr<OGRGeometry> g(ToPolygon(f)->Buffer(0));
            if (!g || g->IsEmpty())
                continue;
            CollectFires(g.get(), f.startMinute, parts);
        }
        double largest = 0;
        for (const Fire& p : parts)
            largest = std::max(largest, std::fabs(SignedArea(p.rings.front())));
        for (Fire& p : parts) {
            const double area = std::fabs(SignedArea(p.rings.front()));
            if (area < crumb && area < largest)
                continue;
            p.rings.erase(std::remove_if(p.rings.begin() + 1, p.rings.end(),
                                         [&](const Ring& r) { return std::fabs(SignedArea(r)) < crumb; }),
                          p.rings.end());
            pieces.push_back(std::move(p));
        }
    }
    std::vector<Fire> out;
    if (pieces.size() == 1 && !barrierStrip) {
        // A lone piece is already clean: nothing to merge or cut.
        out = std::move(pieces);
    } else {
        std::unique_ptr<OGRGeometry> all;
        if (pieces.size() == 1)
            all = ToPolygon(pieces.front());
        else {
            OGRMultiPolygon mp;
            for (const Fire& p : pieces)
                mp.addGeometryDirectly(ToPolygon(p).release());
            all.reset(mp.UnionCascaded());
        }
        if (all && barrierStrip) {
            all.reset(all->Difference(barrierStrip.get()));
        }
        CollectFires(all.get(), 0, out);
    }
    std::vector<Fire> kept;
    std::vector<OGREnvelope> boxes(before.size());
    for (size_t b = 0; b < before.size(); ++b)
        for (const Point& p : before[b].rings.front())
            boxes[b].Merge(p.x, p.y);
    for (Fire& f : out) {
        OGREnvelope box;
        for (const Point& p : f.rings.front())
            box.Merge(p.x, p.y);
        const auto poly = barrierStrip ? ToPolygon(f) : nullptr;
        double start = 1e300;
        bool touches = false;
        for (size_t b = 0; b < before.size(); ++b) {
            if (!box.Intersects(boxes[b]))
                continue;
            // Without barriers nothing is cut off: overlapping boxes are enough.
            if (barrierStrip && !poly->Intersects(ToPolygon(before[b]).get()))
                continue;
            touches = true;
            start = std::min(start, before[b].startMinute);
        }
        if (!touches)
            continue; // cut off beyond a barrier
        // Slivers the barrier strip leaves of an older fire are dropped; young fires start small.
        if (barrierStrip && now - start > settings.timeStep && std::fabs(poly->get_Area()) < 0.25 * cs * cs)
            continue;
        f.startMinute = start;
        Fire cut = barrierStrip ? f : Fire();
        for (Ring& r : f.rings)
            Resample(r, settings.perimeterRes, settings.perimeterRes / 5);
        // Dropping vertices cuts corners: where the strip's edge turns (a barrier's end or bend)
        // a chord would cross the barrier, so such a fire keeps the vertices of the cut and only
        // gains vertices on its long edges.
        if (barrierStrip && ToPolygon(f)->Intersects(&barrierGeometry)) {
            f = std::move(cut);
            for (Ring& r : f.rings)
                Resample(r, settings.perimeterRes, 0);
        }
        if (f.rings.front().size() >= 3) {
            f.rings.erase(std::remove_if(f.rings.begin() + 1, f.rings.end(),
                                         [](const Ring& r) { return r.size() < 3; }),
                          f.rings.end());
            kept.push_back(std::move(f));
        }
    }
    fires = std::move(kept);
}

} // namespace vantrel
