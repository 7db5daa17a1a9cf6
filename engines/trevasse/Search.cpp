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

#include <omp.h>
#include <parallel/algorithm>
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

uint32_t TimeBitsOf(double time) {
    return NodeHeap::TimeBits(NodeHeap::Key(time, 0));
}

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

// The same search on several threads. Its arrival times are the least solution of
// arrival(m) = min over legs p -> m of arrival(p) + cost(p -> m), which does not depend on the order
// legs are relaxed in. So the open nodes of a window of times are dealt out among the threads, each
// searches its share from a heap of its own, keeping the nodes it improves within the window, and
// when every heap is empty the window's nodes are settled. Of parents reaching a node at the same
// time the one the one-thread search settles first (the lowest arrival key, then the lowest node) is
// kept, and the settling order is sorted back to the one thread's, so arrivals, parents and order are
// the one-thread search's bit for bit.
int ParallelSearch(const SpreadField& field, const uint8_t* barriers, const Neighbourhood& hood,
                   const std::vector<int32_t>& seeds, const SearchSettings& settings, SearchState& st,
                   const SearchProgress& report) {
    const GridGeometry& g = field.grid;
    const int cols = g.cols;
    const size_t count = g.Count();
    const CellSlowness* cell = field.cells.data();
    double* arrival = st.arrival.data();
    uint8_t* state = st.state.data();
    const double maxTime = settings.maxTime > 0 ? settings.maxTime : std::numeric_limits<double>::infinity();
    const SearchLattice& lattice = LatticeFor(field, hood);
    const int threads = settings.threads;

    // Times are kept in slots of half the quickest one-cell step; a window spans a number of slots
    // that grows while windows are thin and shrinks when nodes are relaxed more than once.
    float fastest = 0;
    const int64_t cellCount = static_cast<int64_t>(count);
    // The time a node was last relaxed from, so that it is relaxed once at each time.
    std::unique_ptr<double[]> relaxedAt(new double[count]);
    AdviseLargePages(relaxedAt.get(), count * sizeof(double));
#pragma omp parallel for schedule(dynamic, 65536) num_threads(threads) reduction(max : fastest)
    for (int64_t i = 0; i < cellCount; ++i) {
        fastest = std::max(fastest, field.headRos[static_cast<size_t>(i)]);
        relaxedAt[static_cast<size_t>(i)] = -1.0;
    }
    const double perSlot = std::max(1e-3f, fastest) / (0.5 * g.cellSize);
    auto slotOf = [&](double t) { return static_cast<int64_t>(t * perSlot); };
    constexpr int64_t Ring = 16384;

    // Parent keys: the parent's arrival key (as the one-thread heap orders nodes) and index.
    constexpr uint64_t NoKey = std::numeric_limits<uint64_t>::max();
    std::unique_ptr<uint64_t[]> parentKey(new uint64_t[count]);
    AdviseLargePages(parentKey.get(), count * sizeof(uint64_t));

    constexpr uint8_t Open = 1, Settled = 2;
    struct Candidate {
        int32_t node, from;
        double time;
    };
    struct alignas(64) Local {
        std::vector<std::vector<int32_t>> ring = std::vector<std::vector<int32_t>>(Ring);
        std::vector<std::pair<int64_t, int32_t>> far; // min-heap by slot
        std::vector<int32_t> taken, settled, touched;
        std::vector<size_t> firstRun; // the first run of each thread's waiting nodes
        std::vector<Candidate> candidates;
        NodeHeap heap;
        size_t processed = 0;     // relaxed in this window
        size_t windowSettled = 0; // settled at the end of this window
        size_t windowProcessed = 0;
        size_t settledCount = 0;  // nodes this thread settled
        size_t settledBefore = 0; // of settled, those of earlier windows
        int64_t next = 0;         // least slot with waiting nodes
        bool stop = false;        // cancel seen (thread 0)
    };
    std::vector<Local> locals(static_cast<size_t>(threads));
    auto farLater = [](const std::pair<int64_t, int32_t>& a, const std::pair<int64_t, int32_t>& b) {
        return a.first > b.first;
    };

    for (int32_t n : seeds) {
        if (n < 0 || static_cast<size_t>(n) >= count || field.IsClosed(n) || (barriers && barriers[n]))
            continue;
        if (state[n] == 0) {
            st.touched.push_back(n);
            state[n] = Open;
            arrival[n] = 0.0;
            parentKey[n] = NoKey;
            locals[0].ring[0].push_back(n);
        }
    }
    if (st.touched.empty())
        return Success;

    const double burnable = std::max<double>(1.0, static_cast<double>(field.burnable));
    bool cancelled = false;

    // Threads of their own, meeting at a barrier that sleeps soon: on a machine others share, threads
    // spinning at hundreds of barriers would take the cores the working threads need.
    std::barrier sync(threads);
    // The OpenMP team of the loops before would spin beside them for a while.
    omp_pause_resource_all(omp_pause_soft);
    std::atomic<bool> failed{false};
    std::atomic<size_t> nextRun{0}; // runs of the window taken so far
    auto body = [&](int me) {
        Local& mine = locals[static_cast<size_t>(me)];
        // Every thread keeps the same copy of the window.
        int64_t begin = 0, span = 4;
        double shown = report.progress ? report.progress->load() : 0.0;

        auto push = [&](int32_t m, double t) {
            const int64_t slot = slotOf(t);
            if (slot < begin + span)
                mine.heap.Push(NodeHeap::Key(t, m));
            else if (slot < begin + Ring)
                mine.ring[static_cast<size_t>(slot % Ring)].push_back(m);
            else {
                mine.far.emplace_back(slot, m);
                std::push_heap(mine.far.begin(), mine.far.end(), farLater);
            }
        };
        auto relaxFrom = [&](auto withBarriers, int32_t n) {
            constexpr bool Barriers = decltype(withBarriers)::value;
            const double tn = std::atomic_ref<double>(arrival[n]).load(std::memory_order_relaxed);
            const int r = n / cols, c = n % cols;
            const float timeLimit = TimeLimit(maxTime, tn);
            ForEachLeg(
                field, hood, lattice, n, r, c, [&](const LegAt& leg, int) __attribute__((always_inline)) {
                    const int32_t m = static_cast<int32_t>(n + leg.offset);
                    std::atomic_ref<uint8_t> ms(state[m]);
                    if (ms.load(std::memory_order_relaxed) == Settled)
                        return;
                    std::atomic_ref<double> ma(arrival[m]);
                    double old = ma.load(std::memory_order_relaxed);
                    // A loose limit: a leg that ties the best time must still be seen, for its parent.
                    const float limit =
                        old >= 0 ? std::min(static_cast<float>((old - tn) * (1 + 1e-5)) + 1e-6f, timeLimit)
                                 : timeLimit;
                    const float cost = LegCost<Barriers>(cell, barriers, lattice, n, leg, limit);
                    if (!(cost < Closed))
                        return;
                    const double t = tn + static_cast<double>(cost);
                    if (t > maxTime)
                        return;
                    bool better = false;
                    while (old < 0 || t < old)
                        if (ma.compare_exchange_weak(old, t, std::memory_order_relaxed)) {
                            better = true;
                            break;
                        }
                    if (!better && t != old)
                        return;
                    mine.candidates.push_back({m, n, t});
                    if (!better)
                        return;
                    std::atomic_ref<uint64_t>(parentKey[m]).store(NoKey, std::memory_order_relaxed);
                    if (old < 0) {
                        uint8_t untouched = 0;
                        if (ms.compare_exchange_strong(untouched, Open, std::memory_order_relaxed))
                            mine.touched.push_back(m);
                    }
                    push(m, t);
                });
        };
        // Takes this thread's waiting nodes of the window.
        auto take = [&] {
            mine.taken.clear();
            for (int64_t slot = begin; slot < begin + span; ++slot) {
                std::vector<int32_t>& list = mine.ring[static_cast<size_t>(slot % Ring)];
                for (int32_t n : list)
                    if (state[n] == Open && slotOf(arrival[n]) == slot)
                        mine.taken.push_back(n);
                list.clear();
            }
            std::sort(mine.taken.begin(), mine.taken.end());
        };

        mine.firstRun.assign(static_cast<size_t>(threads), 0);
        take();
        while (true) {
            sync.arrive_and_wait();
            // The window's nodes are searched from each thread's own heap in time order; a node a
            // thread improves within the window goes on its heap, so when every heap is empty the
            // window is final. Each thread's waiting nodes, sorted, are cut into runs of neighbouring
            // cells that the threads take as they come free: a thread the system pauses holds up only
            // its run, and neighbours stay on one thread.
            size_t chunks = 0;
            const size_t windowNodes = [&] {
                size_t total = 0;
                for (const Local& l : locals)
                    total += l.taken.size();
                return total;
            }();
            const size_t runLength =
                std::max<size_t>(64, windowNodes / (static_cast<size_t>(threads) * 16) + 1);
            for (size_t t = 0; t < locals.size(); ++t) {
                mine.firstRun[t] = chunks;
                chunks += (locals[t].taken.size() + runLength - 1) / runLength;
            }
            for (size_t k; (k = nextRun.fetch_add(1, std::memory_order_relaxed)) < chunks;) {
                const size_t t =
                    static_cast<size_t>(std::upper_bound(mine.firstRun.begin(), mine.firstRun.end(), k) -
                                        mine.firstRun.begin() - 1);
                const std::vector<int32_t>& list = locals[t].taken;
                const size_t from = (k - mine.firstRun[t]) * runLength;
                for (size_t j = from; j < std::min(list.size(), from + runLength); ++j)
                    mine.heap.Push(NodeHeap::Key(arrival[list[j]], list[j]));
                while (!mine.heap.Empty()) {
                    const uint64_t key = mine.heap.Pop();
                    const int32_t n = NodeHeap::Node(key);
                    const double tn = std::atomic_ref<double>(arrival[n]).load(std::memory_order_relaxed);
                    // Entries of an earlier time, and nodes another thread relaxed at this time already.
                    if (NodeHeap::TimeBits(key) != TimeBitsOf(tn) ||
                        std::atomic_ref<double>(relaxedAt[n]).exchange(tn, std::memory_order_relaxed) == tn)
                        continue;
                    mine.settled.push_back(n);
                    ++mine.processed;
                    if (barriers)
                        relaxFrom(std::true_type(), n);
                    else
                        relaxFrom(std::false_type(), n);
                }
            }
            sync.arrive_and_wait();
            // The window is final. Parents: of the legs that reached a node at its time, the least key.
            for (const Candidate& k : mine.candidates) {
                if (arrival[k.node] != k.time)
                    continue;
                const uint64_t key = NodeHeap::Key(arrival[k.from], k.from);
                std::atomic_ref<uint64_t> best(parentKey[k.node]);
                uint64_t now = best.load(std::memory_order_relaxed);
                while (key < now && !best.compare_exchange_weak(now, key, std::memory_order_relaxed)) {
                }
            }
            mine.candidates.clear();
            // Settle the window (a node relaxed at two times is listed twice).
            size_t settledNow = 0;
            for (size_t k = mine.settledBefore; k < mine.settled.size(); ++k) {
                uint8_t open = Open;
                if (std::atomic_ref<uint8_t>(state[mine.settled[k]])
                        .compare_exchange_strong(open, Settled, std::memory_order_relaxed))
                    ++settledNow;
                else
                    mine.settled[k] = -1;
            }
            mine.settledCount += settledNow;
            mine.windowProcessed = mine.processed;
            mine.processed = 0;
            mine.settledBefore = mine.settled.size();
            int64_t next = std::numeric_limits<int64_t>::max();
            for (int64_t slot = begin + span;
                 slot < begin + Ring && next == std::numeric_limits<int64_t>::max(); ++slot)
                if (!mine.ring[static_cast<size_t>(slot % Ring)].empty())
                    next = slot;
            if (!mine.far.empty())
                next = std::min(next, mine.far.front().first);
            mine.next = next;
            if (me == 0) {
                mine.stop = report.cancel && report.cancel->load(std::memory_order_relaxed);
                nextRun.store(0, std::memory_order_relaxed);
            }
            mine.windowSettled = settledNow;
            sync.arrive_and_wait();
            int64_t least = std::numeric_limits<int64_t>::max();
            size_t windowSettled = 0, windowProcessed = 0, settledTotal = 0;
            for (const Local& l : locals) {
                least = std::min(least, l.next);
                windowSettled += l.windowSettled;
                windowProcessed += l.windowProcessed;
                settledTotal += l.settledCount;
            }
            if (locals[0].stop || failed.load()) {
                if (me == 0)
                    cancelled = true;
                break;
            }
            if (least == std::numeric_limits<int64_t>::max())
                break;
            // Thin windows widen; windows that relax many nodes twice narrow.
            if (windowProcessed > windowSettled + windowSettled / 4)
                span = std::max<int64_t>(1, span / 2);
            else if (windowSettled < static_cast<size_t>(256 * threads))
                span = std::min<int64_t>(Ring / 4, span * 2);
            begin = least;
            if (me == 0 && report.progress) {
                double f = static_cast<double>(settledTotal) / burnable;
                if (std::isfinite(maxTime))
                    f = std::max(f, begin / perSlot / maxTime);
                const double p = report.from + (report.to - report.from) * std::min(f, 1.0);
                if (p > shown) {
                    shown = p;
                    report.progress->store(p);
                }
            }
            // Far nodes within the ring's reach move into it, at their current time's slot.
            while (!mine.far.empty() && mine.far.front().first < begin + Ring) {
                const int32_t m = mine.far.front().second;
                std::pop_heap(mine.far.begin(), mine.far.end(), farLater);
                mine.far.pop_back();
                if (state[m] != Settled)
                    push(m, arrival[m]);
            }
            take();
        }
    };
    std::exception_ptr failure;
    std::mutex failureMutex;
    auto work = [&](int me) {
        try {
            body(me);
        } catch (...) {
            {
                std::lock_guard lock(failureMutex);
                failure = std::current_exception();
            }
            failed.store(true);
            sync.arrive_and_drop();
        }
    };
    {
        std::vector<std::thread> team;
        for (int t = 1; t < threads; ++t)
            team.emplace_back(work, t);
        work(0);
        for (std::thread& t : team)
            t.join();
    }
    if (failure)
        std::rethrow_exception(failure);

    size_t settledCount = 0;
    for (const Local& l : locals) {
        st.touched.insert(st.touched.end(), l.touched.begin(), l.touched.end());
        settledCount += l.settledCount;
    }
    if (cancelled)
        return ErrCancelled;
    // The one-thread settling order: by arrival key, then node.
    std::vector<uint64_t> keys;
    keys.reserve(settledCount);
    for (const Local& l : locals)
        for (int32_t n : l.settled)
            if (n >= 0)
                keys.push_back(NodeHeap::Key(arrival[n], n));
    __gnu_parallel::sort(keys.begin(), keys.end(), __gnu_parallel::parallel_tag(threads));
    st.order.resize(keys.size());
    int32_t* parent = st.parent.data();
    const int64_t settledTotal = static_cast<int64_t>(keys.size());
#pragma omp parallel for schedule(dynamic, 16384) num_threads(threads)
    for (int64_t k = 0; k < settledTotal; ++k) {
        const int32_t n = NodeHeap::Node(keys[static_cast<size_t>(k)]);
        st.order[static_cast<size_t>(k)] = n;
        parent[n] = parentKey[n] == NoKey ? -1 : NodeHeap::Node(parentKey[n]);
    }
    for (int32_t n : st.touched)
        if (state[n] != Settled) {
            arrival[n] = -1.0;
            parent[n] = -1;
        }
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
