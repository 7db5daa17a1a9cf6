#include "engines/trevasse/Search.h"

#include "engines/quenlor/Quenlor.h"
#include "engines/trevasse/Errors.h"

#include <algorithm>
#include <atomic>
#include <barrier>
#include <cmath>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <random>
#include <thread>
#include <tuple>
#include <type_traits>
#include <utility>

#include <omp.h>
#include <sched.h>
#include <sys/mman.h>

#ifndef MADV_COLLAPSE
#define MADV_COLLAPSE 25 // Linux 6.1
#endif

namespace trevasse {

namespace {

constexpr float NoData = -9999.0f;
constexpr double Pi = 3.14159265358979323846;
constexpr size_t PollEvery = 4096; // settled nodes between looks at the cancel flag

// The 4-ary heap's two moves over packed keys; `placed(key, i)` hears of every key's new place (a
// heap that keeps its nodes' places listens, the plain one does not).
template <typename Placed>
void SiftUp(std::vector<uint64_t>& items, size_t i, uint64_t key, Placed&& placed) {
    while (i > 0) {
        const size_t up = (i - 1) / 4;
        if (items[up] <= key)
            break;
        items[i] = items[up];
        placed(items[i], i);
        i = up;
    }
    items[i] = key;
    placed(key, i);
}

// Takes the top off: the last key goes down from the root.
template <typename Placed> uint64_t PopTop(std::vector<uint64_t>& items, Placed&& placed) {
    const uint64_t top = items.front();
    const uint64_t last = items.back();
    items.pop_back();
    const size_t n = items.size();
    if (n == 0)
        return top;
    size_t i = 0;
    for (;;) {
        const size_t first = 4 * i + 1;
        if (first >= n)
            break;
        size_t best = first;
        const size_t end = std::min(first + 4, n);
        for (size_t c = first + 1; c < end; ++c)
            if (items[c] < items[best])
                best = c;
        if (last <= items[best])
            break;
        items[i] = items[best];
        placed(items[i], i);
        i = best;
    }
    items[i] = last;
    placed(last, i);
    return top;
}

// A 4-ary min-heap of (arrival, node) packed in 64 bits: a non-negative float's bits order like its
// value, so the packed keys compare as integers and ties go to the lower node.
class NodeHeap {
public:
    static uint64_t Key(double time, int32_t node) {
        const float t = static_cast<float>(time);
        uint32_t bits;
        std::memcpy(&bits, &t, sizeof bits);
        return (static_cast<uint64_t>(bits) << 32) | static_cast<uint32_t>(node);
    }
    static int32_t Node(uint64_t key) { return static_cast<int32_t>(key & 0xffffffffu); }
    static uint32_t TimeBits(uint64_t key) { return static_cast<uint32_t>(key >> 32); }

    bool Empty() const { return items.empty(); }
    void Reserve(size_t n) { items.reserve(n); }
    void Push(uint64_t key) {
        items.push_back(key);
        SiftUp(items, items.size() - 1, key, [](uint64_t, size_t) {});
    }
    uint64_t Pop() {
        return PopTop(items, [](uint64_t, size_t) {});
    }

private:
    std::vector<uint64_t> items;
};

// The same heap holding one entry per node, whose key a shorter path lowers in place: stale entries
// would outnumber live ones several times over. slot[node] is the node's place, -1 when not in it.
class IndexedHeap {
public:
    IndexedHeap(std::vector<uint64_t>& storage, int32_t* slots) : items(storage), slot(slots) {
        items.clear();
    }
    // Entries left (a search ended by its time limit) leave their nodes' slots as they found them.
    ~IndexedHeap() {
        for (uint64_t key : items)
            slot[NodeHeap::Node(key)] = -1;
        items.clear();
    }
    IndexedHeap(const IndexedHeap&) = delete;
    IndexedHeap& operator=(const IndexedHeap&) = delete;

    bool Empty() const { return items.empty(); }
    // Adds the node, or lowers its key (never raises it).
    void PushOrLower(uint64_t key) {
        const int32_t node = NodeHeap::Node(key);
        size_t i = slot[node] >= 0 ? static_cast<size_t>(slot[node]) : items.size();
        if (i == items.size())
            items.push_back(key);
        SiftUp(items, i, key, Placer{slot});
    }
    uint64_t Pop() {
        slot[NodeHeap::Node(items.front())] = -1;
        return PopTop(items, Placer{slot});
    }

private:
    struct Placer {
        int32_t* slot;
        void operator()(uint64_t key, size_t i) const { slot[NodeHeap::Node(key)] = static_cast<int32_t>(i); }
    };
    std::vector<uint64_t>& items;
    int32_t* slot;
};

// Fan keys (defined with them below): one flag per key, and field.fanKeys from the flags.
std::vector<uint8_t> NoFanKeysSeen();
void ListFanKeys(SpreadField& field, const std::vector<uint8_t>& seen);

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
        tanSlope = std::tan(std::min(slope, 89.0) * Pi / 180);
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
    upslopeRad = (az + 180.0) * Pi / 180;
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

namespace {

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

// Fan keys: 1 + ((ratio class x AngleClasses + head degrees in the first octant) x 8 + octant).
constexpr double FanError = 0.007;
// Upper bounds of the length-to-breadth classes; a class is fanned for its upper bound.
constexpr double RatioBounds[] = {1.25, 1.5, 1.75, 2.0, 2.5, 3.0, 3.5, 4.0, 5.0, 6.0, 7.0, 8.0};
constexpr int RatioClasses = sizeof(RatioBounds) / sizeof(RatioBounds[0]);
constexpr int AngleClasses = 46; // whole degrees 0 to 45
constexpr int MaxFanLegs = 48;

// Minutes per unit distance toward psi (radians) of an ellipse of eccentricity e heading theta, up to
// a constant factor.
double EllipseSlowness(double e, double theta, double psi) {
    return 1 - e * std::cos(psi - theta);
}

// The largest relative delay along the chord between directions a1 < a2 (radians, a2 - a1 < pi): the
// fastest path toward psi between them combines the two legs, whose slowness is the sinusoid through
// the ellipse's slowness at a1 and a2. The head is taken anywhere within half a degree of theta.
double ChordDelay(double e, double theta, double a1, double a2) {
    const double d = std::sin(a2 - a1);
    if (!(d > 1e-12))
        return 0;
    // The weights of the two legs at each point do not depend on the head.
    double psi[8], w1[8], w2[8];
    for (int k = 1; k < 8; ++k) {
        psi[k] = a1 + (a2 - a1) * k / 8;
        w1[k] = std::sin(a2 - psi[k]);
        w2[k] = std::sin(psi[k] - a1);
    }
    double worst = 0;
    for (double th : {theta - 0.5 * Pi / 180, theta, theta + 0.5 * Pi / 180}) {
        const double u1 = EllipseSlowness(e, th, a1), u2 = EllipseSlowness(e, th, a2);
        for (int k = 1; k < 8; ++k) {
            const double chord = (u1 * w1[k] + u2 * w2[k]) / d;
            worst = std::max(worst, chord / EllipseSlowness(e, th, psi[k]) - 1);
        }
    }
    return worst;
}

struct FanDirection {
    double azimuth; // radians, 0 to 2 pi
    int dr, dc;
    double length;
};

// The extra offsets for a head in the first octant (whole degrees) and a ratio class, chosen greedily:
// split the worst chord at the shortest offset that brings both halves within FanError, else at the
// one that does best, until every chord within 80 degrees of the head is within FanError.
std::vector<std::pair<int, int>> ChooseFan(int far, int near, int ratioClass, int headDeg) {
    const double lb = RatioBounds[ratioClass];
    const double e = std::sqrt(1 - 1 / (lb * lb));
    const double theta = headDeg * Pi / 180;
    // Every primitive offset within FanReach, the same for all fans, and their order by length (by place
    // among equal lengths).
    static const std::vector<FanDirection> directions = [] {
        std::vector<FanDirection> all;
        for (int dr = -Neighbourhood::FanReach; dr <= Neighbourhood::FanReach; ++dr)
            for (int dc = -Neighbourhood::FanReach; dc <= Neighbourhood::FanReach; ++dc) {
                if (!IsLatticeOffset(dr, dc, Neighbourhood::FanReach, Neighbourhood::FanReach))
                    continue;
                double az = std::atan2(dc, -dr);
                if (az < 0)
                    az += 2 * Pi;
                all.push_back({az, dr, dc, std::hypot(dr, dc)});
            }
        return all;
    }();
    static const std::vector<int> shortestFirst = [] {
        std::vector<int> order(directions.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(),
                         [](int a, int b) { return directions[a].length < directions[b].length; });
        return order;
    }();
    // The lattice's directions as vertices, azimuths unwrapped around the head, and the pool within 80
    // degrees of it likewise.
    std::vector<double> vertices;
    std::vector<FanDirection> pool;
    std::vector<int> poolAt(directions.size(), -1);
    for (size_t k = 0; k < directions.size(); ++k) {
        const FanDirection& f = directions[k];
        const int ar = std::abs(f.dr), ac = std::abs(f.dc);
        const double around = std::remainder(f.azimuth - theta, 2 * Pi);
        if (std::max(ar, ac) <= far && std::min(ar, ac) <= near) {
            vertices.push_back(theta + around);
        } else if (std::fabs(around) < 80 * Pi / 180) {
            poolAt[k] = static_cast<int>(pool.size());
            pool.push_back({theta + around, f.dr, f.dc, f.length});
        }
    }
    std::sort(vertices.begin(), vertices.end());
    std::vector<const FanDirection*> byLength;
    for (int k : shortestFirst)
        if (poolAt[static_cast<size_t>(k)] >= 0)
            byLength.push_back(&pool[static_cast<size_t>(poolAt[static_cast<size_t>(k)])]);
    // Chords are judged again at every step and their halves while the pool is searched: remember them.
    std::map<std::pair<double, double>, double> delays;
    auto delayOf = [&](double a1, double a2) {
        const auto [it, added] = delays.try_emplace({a1, a2}, 0.0);
        if (added)
            it->second = ChordDelay(e, theta, a1, a2);
        return it->second;
    };
    std::vector<std::pair<int, int>> chosen;
    std::vector<std::pair<double, double>> hopeless;
    while (chosen.size() < MaxFanLegs) {
        double worst = FanError;
        size_t at = vertices.size();
        for (size_t k = 0; k + 1 < vertices.size(); ++k) {
            const double a1 = vertices[k], a2 = vertices[k + 1];
            if (std::fabs(a1 - theta) > 80 * Pi / 180 && std::fabs(a2 - theta) > 80 * Pi / 180)
                continue;
            if (std::find(hopeless.begin(), hopeless.end(), std::make_pair(a1, a2)) != hopeless.end())
                continue;
            const double delay = delayOf(a1, a2);
            if (delay > worst) {
                worst = delay;
                at = k;
            }
        }
        if (at == vertices.size())
            break;
        const double a1 = vertices[at], a2 = vertices[at + 1];
        // The shortest offset that fits (the first in the pool among equal lengths), else the one that
        // does best (the first among equal delays). Shortest first, the search for a fit stops at the
        // first one and judges a longer offset only while no shorter one fits.
        const FanDirection* best = nullptr;
        for (const FanDirection* f : byLength) {
            if (!(f->azimuth > a1 && f->azimuth < a2))
                continue;
            const double first = delayOf(a1, f->azimuth);
            if (first <= FanError && std::max(first, delayOf(f->azimuth, a2)) <= FanError) {
                best = f;
                break;
            }
        }
        if (!best) {
            double bestDelay = worst;
            for (const FanDirection& f : pool) {
                if (!(f.azimuth > a1 && f.azimuth < a2))
                    continue;
                const double delay = std::max(delayOf(a1, f.azimuth), delayOf(f.azimuth, a2));
                if (delay < bestDelay) {
                    best = &f;
                    bestDelay = delay;
                }
            }
        }
        if (!best) {
            hopeless.emplace_back(a1, a2);
            continue;
        }
        chosen.emplace_back(best->dr, best->dc);
        vertices.insert(vertices.begin() + static_cast<std::ptrdiff_t>(at + 1), best->azimuth);
    }
    return chosen;
}

// Fans by lattice and reduced key, chosen once per process.
const std::vector<std::pair<int, int>>& ReducedFan(int far, int near, int ratioClass, int headDeg) {
    static std::mutex mutex;
    static std::map<std::tuple<int, int, int, int>, std::vector<std::pair<int, int>>> fans;
    const auto key = std::make_tuple(far, near, ratioClass, headDeg);
    {
        std::lock_guard lock(mutex);
        if (auto it = fans.find(key); it != fans.end())
            return it->second;
    }
    std::vector<std::pair<int, int>> fan = ChooseFan(far, near, ratioClass, headDeg);
    std::lock_guard lock(mutex);
    return fans.emplace(key, std::move(fan)).first->second; // std::map keeps references valid
}

} // namespace

uint16_t FanKeyOf(const CellSlowness& s) {
    if (!(s.s0 < Closed) || !(s.s0 > 0))
        return 0;
    const double head = std::hypot(s.sx, s.sy);
    if (!(head > 0))
        return 0;
    const double e = std::min(head / s.s0, 0.9999);
    const double lb = std::sqrt(1 + static_cast<double>(s.px) * s.px + static_cast<double>(s.py) * s.py) /
                      std::sqrt(1 - e * e);
    if (lb <= 1.0)
        return 0;
    int ratioClass = 0;
    while (ratioClass + 1 < RatioClasses && lb > RatioBounds[ratioClass])
        ++ratioClass;
    // The octant: signs of east and north, then whether east exceeds north.
    double x = s.sx, y = s.sy;
    int octant = 0;
    if (x < 0) {
        x = -x;
        octant |= 1;
    }
    if (y < 0) {
        y = -y;
        octant |= 2;
    }
    if (x > y) {
        std::swap(x, y);
        octant |= 4;
    }
    const int headDeg =
        std::clamp(static_cast<int>(std::lround(std::atan2(x, y) * 180 / Pi)), 0, AngleClasses - 1);
    return static_cast<uint16_t>(1 + ((ratioClass * AngleClasses + headDeg) * 8 + octant));
}

namespace {

std::vector<uint8_t> NoFanKeysSeen() {
    return std::vector<uint8_t>(1 + RatioClasses * AngleClasses * 8, 0);
}

void ListFanKeys(SpreadField& field, const std::vector<uint8_t>& seen) {
    field.fanKeys.clear();
    for (size_t k = 1; k < seen.size(); ++k)
        if (seen[k])
            field.fanKeys.push_back(static_cast<uint16_t>(k));
    if (field.fanKeys.empty())
        field.fan.clear();
}

} // namespace

void AssignFans(SpreadField& field, int threads) {
    const size_t count = field.cells.size();
    AssignCells(field.fan, count, uint16_t(0));
    std::vector<uint8_t> seen = NoFanKeysSeen();
#pragma omp parallel num_threads(std::max(1, threads))
    {
        std::vector<uint8_t> met = NoFanKeysSeen();
#pragma omp for schedule(dynamic, 16384) nowait
        for (size_t i = 0; i < count; ++i)
            met[field.fan[i] = FanKeyOf(field.cells[i])] = 1;
#pragma omp critical
        for (size_t k = 0; k < seen.size(); ++k)
            seen[k] |= met[k];
    }
    ListFanKeys(field, seen);
}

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

void Neighbourhood::PrepareFans(const std::vector<uint16_t>& keys, int threads) {
    const int far = std::max(1, std::max(builtLat, builtVert));
    const int near = std::max(1, std::min(builtLat, builtVert));
    const int span = 2 * FanReach + 1;
    // The reduced fans not chosen yet are chosen side by side; the loop below then finds them cached.
    if (threads > 1) {
        std::vector<int> reduced;
        for (uint16_t key : keys)
            if (key != 0 && !(key < fanReady.size() && fanReady[key]) &&
                (key - 1) / 8 / AngleClasses < RatioClasses)
                reduced.push_back((key - 1) / 8);
        std::sort(reduced.begin(), reduced.end());
        reduced.erase(std::unique(reduced.begin(), reduced.end()), reduced.end());
        const int n = static_cast<int>(reduced.size());
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads)
        for (int k = 0; k < n; ++k)
            ReducedFan(far, near, reduced[static_cast<size_t>(k)] / AngleClasses,
                       reduced[static_cast<size_t>(k)] % AngleClasses);
    }
    for (uint16_t key : keys) {
        if (key == 0 || (key < fanReady.size() && fanReady[key]))
            continue;
        const int k = key - 1;
        const int octant = k % 8, headDeg = (k / 8) % AngleClasses, ratioClass = k / 8 / AngleClasses;
        if (ratioClass >= RatioClasses)
            continue;
        if (fans.size() <= key) {
            fans.resize(static_cast<size_t>(key) + 1);
            fanReady.resize(static_cast<size_t>(key) + 1, 0);
        }
        fanReady[key] = 1;
        std::vector<int32_t>& fan = fans[key];
        for (auto [dr, dc] : ReducedFan(far, near, ratioClass, headDeg)) {
            // Back from the first octant: east is dc, north -dr.
            int east = dc, north = -dr;
            if (octant & 4)
                std::swap(east, north);
            if (octant & 1)
                east = -east;
            if (octant & 2)
                north = -north;
            const int32_t leg = fanLegAt[static_cast<size_t>(-north + FanReach) * span + east + FanReach];
            if (leg >= 0)
                fan.push_back(leg);
        }
    }
}

LegCosts::LegCosts(std::shared_ptr<const SpreadField> of, const Neighbourhood& hood, size_t maxBytes)
    : field(std::move(of)), lat(hood.NumLat()), vert(hood.NumVert()), cellSize(hood.CellSize()) {
    if (!field)
        return;
    size_t fan = 0;
    if (field->fan.size() == field->grid.Count())
        for (uint16_t key : field->fanKeys)
            fan = std::max(fan, hood.Fan(key).size());
    width = hood.Legs().size() + fan;
    const size_t count = field->grid.Count();
    if (width == 0 || count == 0 || count > maxBytes / sizeof(uint32_t) / width)
        return;
    // Zero pages, taken only when written, and large ones: fires read rows all over the grid.
    const size_t bytes = count * width * sizeof(uint32_t);
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        return;
    madvise(block, bytes, MADV_HUGEPAGE);
    costs = std::unique_ptr<uint32_t[], LegCostsUnmap>(static_cast<uint32_t*>(block), LegCostsUnmap{bytes});
}

void LegCostsUnmap::operator()(uint32_t* p) const {
    munmap(p, bytes);
}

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
            heapSlot[n] = -1;
        }
    }
    touched.clear();
    order.clear();
    embers.clear();
    ReserveCells(touched, count);
    ReserveCells(order, count);
}

namespace {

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

// LegCost without barriers through a LegCosts entry: a leg summed to its end is stored for the
// searches after, one cut short by the limit is summed again next time.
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
// fan; j is the leg's place among them (LegCosts rows).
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
    const LegCosts* costs =
        settings.legCosts && !barriers && settings.legCosts->Fits(field, hood) ? settings.legCosts : nullptr;
    IndexedHeap heap(st.heapItems, st.heapSlot.data());
    for (int32_t n : seeds) {
        if (n < 0 || static_cast<size_t>(n) >= g.Count() || field.IsClosed(n) || (barriers && barriers[n]))
            continue;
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
        if (tn > maxTime)
            break;
        state[n] = 2;
        st.order.push_back(n);
        if ((st.order.size() % PollEvery) == 0) {
            if (report.cancel && report.cancel->load(std::memory_order_relaxed))
                return ErrCancelled;
            if (report.progress) {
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

        if (spotting && field.spotDistance[n] > 0 && uniform(random) < settings.spotProbability) {
            const double d = uniform(random) * field.spotDistance[n];
            const double az = field.spotAzimuth[n];
            const double x0 = g.X(c), y0 = g.Y(r);
            const double x = x0 + d * std::sin(az), y = y0 + d * std::cos(az);
            int lr, lc;
            if (g.CellOf(x, y, lr, lc)) {
                const int32_t m = lr * cols + lc;
                const double t = tn + settings.spotDelay;
                const int32_t k = static_cast<int32_t>(st.embers.size());
                st.embers.push_back({x0, y0, x, y, tn, t, m});
                if (state[m] != 2 && !field.IsClosed(m) && !(barriers && barriers[m]) &&
                    (state[m] == 0 || t < arrival[m])) {
                    if (state[m] == 0)
                        st.touched.push_back(m);
                    state[m] = 1;
                    arrival[m] = t;
                    parent[m] = -2 - k;
                    heap.PushOrLower(NodeHeap::Key(t, m));
                }
            }
        }

        // Grids without barriers skip the barrier look-ups, and may know the node's leg costs.
        uint32_t* const known = costs ? costs->Row(n) : nullptr;
        auto relaxAll = [&](auto withBarriers) {
            constexpr bool Barriers = decltype(withBarriers)::value;
            ForEachLeg(
                field, hood, lattice, n, r, c, [&](const LegAt& leg, int j) __attribute__((always_inline)) {
                    const int32_t m = static_cast<int32_t>(n + leg.offset);
                    if (state[m] == 2)
                        return;
                    const float limit =
                        state[m] == 1 ? std::min(static_cast<float>(arrival[m] - tn), timeLimit) : timeLimit;
                    float cost;
                    if constexpr (Barriers)
                        cost = LegCost<true>(cell, barriers, lattice, n, leg, limit);
                    else if (known)
                        cost = KnownLegCost(cell, lattice, n, leg, limit, known[j]);
                    else
                        cost = LegCost<false>(cell, barriers, lattice, n, leg, limit);
                    if (!(cost < Closed))
                        return;
                    const double t = tn + static_cast<double>(cost);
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
            arrival[n] = -1.0;
            parent[n] = -1;
        }
    if (report.cancel && report.cancel->load())
        return ErrCancelled;
    return Success;
}

inline void CpuPause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Per-cell words that start at zero in pages taken only when first written: a fire touches only part
// of the grid, and clearing all of it held the threads back some 15 ms on 1000 x 1000 cells.
template <class T> class ZeroedCells {
public:
    explicit ZeroedCells(size_t count) : bytes(std::max<size_t>(1, count) * sizeof(T)) {
        void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED)
            throw std::bad_alloc();
        madvise(block, bytes, MADV_HUGEPAGE);
        cells = static_cast<T*>(block);
    }
    ~ZeroedCells() { munmap(cells, bytes); }
    ZeroedCells(const ZeroedCells&) = delete;
    ZeroedCells& operator=(const ZeroedCells&) = delete;
    T& operator[](size_t i) { return cells[i]; }

private:
    size_t bytes;
    T* cells;
};

// A time's bits, complemented so that zero is no time.
inline uint64_t TimeCode(double t) {
    uint64_t bits;
    std::memcpy(&bits, &t, sizeof bits);
    return ~bits;
}

// The open nodes of a search on several threads: heaps behind spin locks that any thread pushes to and
// pops from, a thread popping the best top of a few heaps (Rihani, Sanders and Dementiev 2015,
// MultiQueues), so that nodes leave in nearly the order of their times without any thread waiting for
// another; a thread the system pauses holds up only the nodes it holds. Every node has one heap, that
// of its tile of the grid, which keeps it once, at its least key (`slot`, as IndexedHeap).
class NodeQueues {
public:
    static constexpr uint64_t Empty = std::numeric_limits<uint64_t>::max();

    NodeQueues(size_t count, int32_t* slots) : queues(count), slot(slots) {}
    size_t Count() const { return queues.size(); }
    // A time a leg reaches a node at, for the node's heap.
    struct Offer {
        uint32_t heap;
        int32_t node;
        double time;
        uint64_t from; // the key of the leg's start
        bool operator<(const Offer& o) const { return heap < o.heap; }
    };
    // Takes the offers, sorted by heap, each heap's under its lock: `take(offer)` says whether the
    // offer is the node's new time, and the node goes into the heap or lowers its key there. Unless
    // told to wait, offers to a busy heap are kept for later. Returns the nodes added and counts the
    // offers taken.
    template <class Take>
    int64_t PushOrLower(std::vector<Offer>& offers, Take&& take, bool wait, int64_t& taken) {
        int64_t added = 0;
        size_t kept = 0;
        // The nodes' slots are read under the lock: fetch them before.
        for (const Offer& o : offers)
            __builtin_prefetch(slot + o.node);
        for (size_t k = 0; k < offers.size();) {
            const uint32_t q = offers[k].heap;
            Queue& queue = queues[q];
            if (wait)
                queue.Lock();
            else if (!queue.TryLock()) {
                for (; k < offers.size() && offers[k].heap == q; ++k)
                    offers[kept++] = offers[k];
                continue;
            }
            const Held held{queue};
            for (; k < offers.size() && offers[k].heap == q; ++k) {
                ++taken;
                if (!take(offers[k]))
                    continue;
                const int32_t node = offers[k].node;
                const uint64_t key = NodeHeap::Key(offers[k].time, node);
                size_t i = static_cast<size_t>(slot[node]);
                if (slot[node] < 0) {
                    i = queue.items.size();
                    queue.items.push_back(key);
                    ++added;
                } else if (key >= queue.items[i]) {
                    continue;
                }
                SiftUp(queue.items, i, key, Placer{slot});
            }
        }
        offers.resize(kept);
        return added;
    }
    // Pops up to `most` keys from the heap of the best top among a, b and c; false when all look empty
    // or that heap is busy.
    bool Pop(size_t a, size_t b, size_t c, size_t most, std::vector<uint64_t>& keys) {
        uint64_t best = queues[a].top.load(std::memory_order_relaxed);
        for (size_t q : {b, c})
            if (const uint64_t top = queues[q].top.load(std::memory_order_relaxed); top < best) {
                best = top;
                a = q;
            }
        Queue& queue = queues[a];
        if (best == Empty || !queue.TryLock())
            return false;
        const Held held{queue};
        while (keys.size() < most && !queue.items.empty()) {
            slot[NodeHeap::Node(queue.items.front())] = -1;
            keys.push_back(PopTop(queue.items, Placer{slot}));
        }
        return !keys.empty();
    }
    // The first heap from q on that holds keys, or Count().
    size_t NonEmpty(size_t q) const {
        for (size_t k = 0; k < queues.size(); ++k, q = (q + 1) % queues.size())
            if (queues[q].top.load(std::memory_order_relaxed) != Empty)
                return q;
        return queues.size();
    }
    // Nodes left by a cancelled search leave their slots as they found them.
    ~NodeQueues() {
        for (const Queue& queue : queues)
            for (uint64_t key : queue.items)
                slot[NodeHeap::Node(key)] = -1;
    }

private:
    struct Placer {
        int32_t* slot;
        void operator()(uint64_t key, size_t i) const { slot[NodeHeap::Node(key)] = static_cast<int32_t>(i); }
    };
    struct alignas(64) Queue {
        std::atomic<bool> locked{false};
        std::atomic<uint64_t> top{Empty};
        std::vector<uint64_t> items;
        bool TryLock() {
            return !locked.load(std::memory_order_relaxed) &&
                   !locked.exchange(true, std::memory_order_acquire);
        }
        void Lock() {
            for (int spins = 0; !TryLock(); ++spins)
                if (spins % 256 == 255)
                    sched_yield(); // the holder may have been paused
                else
                    CpuPause();
        }
    };
    // Publishes the heap's top and unlocks it, also when a push throws.
    struct Held {
        Queue& queue;
        ~Held() {
            queue.top.store(queue.items.empty() ? Empty : queue.items.front(), std::memory_order_relaxed);
            queue.locked.store(false, std::memory_order_release);
        }
    };
    std::vector<Queue> queues;
    int32_t* slot;
};

// The same search on several threads. Its arrival times are the least solution of
// arrival(m) = min over legs p -> m of arrival(p) + cost(p -> m), which does not depend on the order
// legs are relaxed in: the threads relax open nodes in about the order of their times, from shared
// queues, a node again whenever its time improves, until no node is open. Then, of the parents
// reaching a node at its time, the one the one-thread search settles first (the lowest arrival key,
// then the lowest node) is kept, and the settling order is sorted by arrival key, as the one-thread
// heap pops nodes, so arrivals, parents and order are the one-thread search's bit for bit.
int ParallelSearch(const SpreadField& field, const uint8_t* barriers, const Neighbourhood& hood,
                   const std::vector<int32_t>& seeds, const SearchSettings& settings, SearchState& st,
                   const SearchProgress& report) {
    const GridGeometry& g = field.grid;
    const int cols = g.cols;
    const size_t count = g.Count();
    const CellSlowness* cell = field.cells.data();
    double* arrival = st.arrival.data();
    uint8_t* state = st.state.data();
    int32_t* parent = st.parent.data();
    const double maxTime = settings.maxTime > 0 ? settings.maxTime : std::numeric_limits<double>::infinity();
    const SearchLattice& lattice = LatticeFor(field, hood);
    const int threads = settings.threads;
    // One heap a thread: more heaps pop further from the order of times and relax more nodes twice.
    // A thread pops a few nodes at a time; their offers wait until all are searched, so more would be
    // searched at times that later improve.
    constexpr size_t PopMost = 8;

    constexpr uint8_t Open = 1, Settled = 2;

    // Each node's parent key (complemented: 0 none), changed with its arrival under the lock of its
    // heap, and the time it was last relaxed from (its code; 0 never), so that it is relaxed once at
    // each time.
    ZeroedCells<uint64_t> parentKey(count), relaxedAt(count);
    auto timeAt = [&](int32_t n) {
        return std::atomic_ref<double>(arrival[n]).load(std::memory_order_relaxed);
    };

    struct alignas(64) Local {
        std::vector<int32_t> settled, touched; // nodes this thread relaxed first, and reached first
        std::vector<NodeQueues::Offer> offers;
        std::vector<uint64_t> popped;
        std::atomic<size_t> fresh{0};
        std::vector<size_t> bucketCount, place; // of settled by bucket of time; where the next goes
    };
    std::vector<Local> locals(static_cast<size_t>(threads));
    if (st.heapSlot.size() != count)
        AssignCells(st.heapSlot, count, -1);
    NodeQueues queues(static_cast<size_t>(threads), st.heapSlot.data());
    // A node's heap is that of its tile, tiles dealt out at random: the front crosses many tiles, and
    // neighbours mostly share one.
    auto heapOf = [&, heaps = static_cast<uint32_t>(queues.Count())](int32_t n) {
        constexpr int TileBits = 4; // 16 x 16 cells
        const uint32_t r = static_cast<uint32_t>(n / cols) >> TileBits,
                       c = static_cast<uint32_t>(n % cols) >> TileBits;
        const uint32_t h = (r * 0x9e3779b1u) ^ (c * 0x85ebca77u);
        return (h ^ (h >> 15)) % heaps;
    };

    std::vector<NodeQueues::Offer> seedKeys;
    for (int32_t n : seeds) {
        if (n < 0 || static_cast<size_t>(n) >= count || field.IsClosed(n) || (barriers && barriers[n]))
            continue;
        if (state[n] == 0) {
            st.touched.push_back(n);
            state[n] = Open;
            arrival[n] = 0.0;
            seedKeys.push_back({heapOf(n), n, 0.0, 0});
        }
    }
    if (seedKeys.empty())
        return Success;
    // Keys pushed and not yet searched through: the search is over when none is left.
    std::sort(seedKeys.begin(), seedKeys.end());
    int64_t seeded = 0;
    std::atomic<int64_t> pending{queues.PushOrLower(
        seedKeys, [](const NodeQueues::Offer&) { return true; }, true, seeded)};

    const double burnable = std::max<double>(1.0, static_cast<double>(field.burnable));
    std::barrier sync(threads);
    std::atomic<bool> stop{false}, failed{false}, cancelled{false};
    std::exception_ptr failure;
    std::mutex failureMutex;
    // The settling order is put together by buckets of slots of time.
    int64_t lastSlot = 0;
    double perSlot = 1;
    size_t buckets = 1;
    std::unique_ptr<ZeroedCells<uint64_t>> extraListed;
    uint64_t* listed = nullptr;
    std::vector<size_t> bucketUnique, bucketStart;
    std::atomic<size_t> nextBucket{0};
    std::atomic<uint64_t> latest{0}; // the latest settled time's bits

    auto body = [&](int me) {
        Local& mine = locals[static_cast<size_t>(me)];
        // Runs f, and on an exception records it and stops every thread.
        auto guarded = [&](auto&& f) {
            if (failed.load(std::memory_order_relaxed))
                return;
            try {
                f();
            } catch (...) {
                {
                    std::lock_guard lock(failureMutex);
                    if (!failure)
                        failure = std::current_exception();
                }
                failed.store(true);
                stop.store(true);
            }
        };
        guarded([&] {
            uint64_t random = 0x9e3779b97f4a7c15ull * static_cast<uint64_t>(me + 1);
            auto pick = [&] {
                random ^= random << 13;
                random ^= random >> 7;
                random ^= random << 17;
                return random;
            };
            double shown = report.progress ? report.progress->load() : 0.0;
            uint64_t latestMine = 0;
            auto relaxFrom = [&](auto withBarriers, int32_t n, double tn) {
                constexpr bool Barriers = decltype(withBarriers)::value;
                const int r = n / cols, c = n % cols;
                const float timeLimit = TimeLimit(maxTime, tn);
                ForEachLeg(
                    field, hood, lattice, n, r, c, [&](const LegAt& leg, int) __attribute__((always_inline)) {
                        const int32_t m = static_cast<int32_t>(n + leg.offset);
                        const double old =
                            std::atomic_ref<double>(arrival[m]).load(std::memory_order_relaxed);
                        // n reaches no node earlier than itself.
                        if (old >= 0 && old < tn)
                            return;
                        // A loose limit: a leg that ties the best time must still be seen, for its parent.
                        const float limit =
                            old >= 0
                                ? std::min(static_cast<float>((old - tn) * (1 + 1e-5)) + 1e-6f, timeLimit)
                                : timeLimit;
                        const float cost = LegCost<Barriers>(cell, barriers, lattice, n, leg, limit);
                        if (!(cost < Closed))
                            return;
                        const double t = tn + static_cast<double>(cost);
                        if (t > maxTime || (old >= 0 && t > old))
                            return;
                        mine.offers.push_back({heapOf(m), m, t, NodeHeap::Key(tn, n)});
                    });
            };
            // Offers since the last call, and those kept because their heap was busy, which are
            // counted already: pending never falls to 0 while an offer may still open a node.
            size_t kept = 0;
            auto offer = [&](bool wait) {
                if (mine.offers.empty())
                    return;
                pending.fetch_add(static_cast<int64_t>(mine.offers.size() - kept), std::memory_order_relaxed);
                std::sort(mine.offers.begin(), mine.offers.end());
                for (const NodeQueues::Offer& o : mine.offers)
                    __builtin_prefetch(&parentKey[static_cast<size_t>(o.node)]);
                // A node's arrival and parent change only under its heap's lock: the earlier time
                // wins, and of equal times the parent of the lower key.
                int64_t taken = 0;
                const int64_t added = queues.PushOrLower(
                    mine.offers,
                    [&](const NodeQueues::Offer& o) {
                        std::atomic_ref<double> at(arrival[o.node]);
                        const double now = at.load(std::memory_order_relaxed);
                        uint64_t& from = parentKey[static_cast<size_t>(o.node)];
                        if (now < 0 || o.time < now) {
                            at.store(o.time, std::memory_order_relaxed);
                            from = ~o.from;
                            if (now < 0) {
                                std::atomic_ref<uint8_t>(state[o.node])
                                    .store(Open, std::memory_order_relaxed);
                                mine.touched.push_back(o.node);
                            }
                            return true;
                        }
                        if (o.time == now && o.from < ~from)
                            from = ~o.from;
                        return false;
                    },
                    wait, taken);
                pending.fetch_sub(taken - added, std::memory_order_relaxed);
                kept = mine.offers.size();
            };
            const size_t queueCount = queues.Count();
            const size_t home = static_cast<size_t>(me);
            size_t rounds = 0;
            while (!stop.load(std::memory_order_relaxed)) {
                mine.popped.clear();
                // The thread's own heap, whose tiles it searched last (it stays in cache), against
                // two others: the best top of the three.
                if (!queues.Pop(home, pick() % queueCount, pick() % queueCount, PopMost, mine.popped)) {
                    const size_t q = queues.NonEmpty(pick() % queueCount);
                    if (q == queueCount || !queues.Pop(q, q, q, PopMost, mine.popped)) {
                        if (kept > 0)
                            offer(true);
                        else if (pending.load(std::memory_order_acquire) == 0)
                            break;
                        else
                            CpuPause();
                        if (me == 0 && (++rounds % 1024) == 0 && report.cancel &&
                            report.cancel->load(std::memory_order_relaxed)) {
                            cancelled.store(true);
                            stop.store(true);
                        }
                        continue;
                    }
                }
                for (uint64_t key : mine.popped) {
                    const int32_t n = NodeHeap::Node(key);
                    // A node is searched at its time when it leaves its heap, which may be earlier
                    // than its key there; nodes relaxed at this time already are not. Two threads may
                    // both relax a node at one time: that only repeats work.
                    const double tn = timeAt(n);
                    std::atomic_ref<uint64_t> done(relaxedAt[static_cast<size_t>(n)]);
                    const uint64_t was = done.load(std::memory_order_relaxed), mark = TimeCode(tn);
                    if (was == mark)
                        continue;
                    done.store(mark, std::memory_order_relaxed);
                    if (was == 0) {
                        mine.settled.push_back(n);
                        mine.fresh.store(mine.settled.size(), std::memory_order_relaxed);
                    }
                    latestMine = std::max(latestMine, key);
                    if (barriers)
                        relaxFrom(std::true_type(), n, tn);
                    else
                        relaxFrom(std::false_type(), n, tn);
                }
                offer(false);
                pending.fetch_sub(static_cast<int64_t>(mine.popped.size()), std::memory_order_release);
                if (me == 0 && (++rounds % 1024) == 0) {
                    if (report.cancel && report.cancel->load(std::memory_order_relaxed)) {
                        cancelled.store(true);
                        stop.store(true);
                    }
                    if (report.progress) {
                        size_t settledNow = 0;
                        for (const Local& l : locals)
                            settledNow += l.fresh.load(std::memory_order_relaxed);
                        double f = static_cast<double>(settledNow) / burnable;
                        if (std::isfinite(maxTime)) {
                            const uint32_t bits = NodeHeap::TimeBits(latestMine);
                            float t;
                            std::memcpy(&t, &bits, sizeof t);
                            f = std::max(f, t / maxTime);
                        }
                        const double p = report.from + (report.to - report.from) * std::min(f, 1.0);
                        if (p > shown) {
                            shown = p;
                            report.progress->store(p);
                        }
                    }
                }
            }
            uint64_t was = latest.load(std::memory_order_relaxed);
            while (latestMine > was &&
                   !latest.compare_exchange_weak(was, latestMine, std::memory_order_relaxed)) {
            }
        });
        sync.arrive_and_wait();
        if (stop.load(std::memory_order_relaxed))
            return;

        // Every arrival and parent is final.
        guarded([&] {
            if (me == 0) {
                // Buckets of slots of the time's float: equal keys fall in one bucket, and every key
                // of a bucket is below every key of the next.
                const uint32_t bits = NodeHeap::TimeBits(latest.load());
                float last;
                std::memcpy(&last, &bits, sizeof last);
                buckets = std::max<size_t>(1, 16 * static_cast<size_t>(threads) * 64);
                perSlot = static_cast<double>(buckets - 1) / std::max(1e-30, static_cast<double>(last));
                lastSlot = static_cast<int64_t>(buckets - 1);
            }
        });
        sync.arrive_and_wait();
        if (failed.load(std::memory_order_relaxed))
            return;
        auto bucketOf = [&](int32_t n) {
            const double t = static_cast<double>(static_cast<float>(arrival[n]));
            return static_cast<size_t>(std::min<int64_t>(lastSlot, static_cast<int64_t>(t * perSlot)));
        };
        guarded([&] {
            mine.bucketCount.assign(buckets, 0);
            mine.place.resize(buckets);
            for (int32_t n : mine.settled)
                ++mine.bucketCount[bucketOf(n)];
            if (me == 0) {
                size_t total = 0;
                for (const Local& l : locals)
                    total += l.settled.size();
                // In the pages of the relaxation times, no longer needed and mostly faulted in
                // already: a new block's faults on one thread cost some 10 ms.
                if (total <= count) {
                    listed = &relaxedAt[0];
                } else {
                    extraListed = std::make_unique<ZeroedCells<uint64_t>>(total);
                    listed = &(*extraListed)[0];
                }
                st.order.resize(total);
                bucketUnique.assign(buckets, 0);
                bucketStart.assign(buckets + 1, 0);
            }
        });
        sync.arrive_and_wait();
        if (failed.load(std::memory_order_relaxed))
            return;
        // Nothing below throws: no thread waits at the barrier again before the end.
        if (me == 0) {
            size_t at = 0;
            for (size_t b = 0; b < buckets; ++b) {
                bucketStart[b] = at;
                for (const Local& l : locals)
                    at += l.bucketCount[b];
            }
            bucketStart[buckets] = at;
        }
        sync.arrive_and_wait();
        // This thread's keys go into each bucket after those of the threads before it.
        for (size_t b = 0; b < buckets; ++b) {
            size_t before = bucketStart[b];
            for (int t = 0; t < me; ++t)
                before += locals[static_cast<size_t>(t)].bucketCount[b];
            mine.place[b] = before;
        }
        for (int32_t n : mine.settled)
            listed[mine.place[bucketOf(n)]++] = NodeHeap::Key(arrival[n], n);
        sync.arrive_and_wait();
        for (size_t b; (b = nextBucket.fetch_add(1, std::memory_order_relaxed)) < buckets;) {
            uint64_t* first = listed + bucketStart[b];
            uint64_t* last = listed + bucketStart[b + 1];
            std::sort(first, last);
            last = std::unique(first, last);
            for (uint64_t* k = first; k != last; ++k) {
                const int32_t n = NodeHeap::Node(*k);
                const uint64_t from = parentKey[static_cast<size_t>(n)];
                st.order[bucketStart[b] + static_cast<size_t>(k - first)] = n;
                state[n] = Settled;
                parent[n] = from == 0 ? -1 : NodeHeap::Node(~from);
            }
            bucketUnique[b] = static_cast<size_t>(last - first);
        }
    };
    // On the OpenMP team the loops before started, rather than on threads started anew; threads it
    // does not grant (nested in another team, or over a limit) are started here.
#pragma omp parallel num_threads(threads)
    {
        const int me = omp_get_thread_num();
        std::vector<std::thread> extra;
        if (me == 0)
            for (int t = omp_get_num_threads(); t < threads; ++t)
                extra.emplace_back(body, t);
        body(me);
        for (std::thread& t : extra)
            t.join();
    }
    for (const Local& l : locals)
        st.touched.insert(st.touched.end(), l.touched.begin(), l.touched.end());
    if (failure)
        std::rethrow_exception(failure);
    if (cancelled.load())
        return ErrCancelled;
    // Buckets that listed a node twice leave gaps in the order.
    size_t out = 0;
    for (size_t b = 0; b < bucketUnique.size(); ++b) {
        if (out != bucketStart[b])
            std::memmove(st.order.data() + out, st.order.data() + bucketStart[b],
                         bucketUnique[b] * sizeof(int32_t));
        out += bucketUnique[b];
    }
    st.order.resize(out);
    if (report.cancel && report.cancel->load())
        return ErrCancelled;
    return Success;
}

} // namespace

int RunSearch(const SpreadField& field, const uint8_t* barriers, const Neighbourhood& hood,
              const std::vector<int32_t>& seeds, const SearchSettings& settings, SearchState& st,
              const SearchProgress& report) {
    if (settings.threads > 1 && !(settings.spotProbability > 0))
        return ParallelSearch(field, barriers, hood, seeds, settings, st, report);
    return SequentialSearch(field, barriers, hood, seeds, settings, st, report);
}

} // namespace trevasse
