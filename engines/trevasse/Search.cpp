#include "engines/trevasse/Search.h"

#include "engines/quenlor/Quenlor.h"
#include "engines/trevasse/Errors.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <numeric>
#include <random>
#include <tuple>
#include <type_traits>

namespace trevasse {

namespace {

constexpr float NoData = -9999.0f;
constexpr double Pi = 3.14159265358979323846;
constexpr size_t PollEvery = 4096; // settled nodes between looks at the cancel flag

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
        size_t i = items.size();
        items.push_back(key);
        while (i > 0) {
            const size_t up = (i - 1) / 4;
            if (items[up] <= key)
                break;
            items[i] = items[up];
            i = up;
        }
        items[i] = key;
    }
    uint64_t Pop() {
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
            i = best;
        }
        items[i] = last;
        return top;
    }

private:
    std::vector<uint64_t> items;
};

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
    field.cells.assign(count, CellSlowness());
    field.headRos.assign(count, 0.0f);
    field.intensity.assign(count, 0.0f);
    field.spotDistance.assign(count, 0.0f);
    field.spotAzimuth.assign(count, 0.0f);
    const int slopeUnits = q.GetUnits(1), aspectUnits = q.GetUnits(2);
    size_t burnable = 0;
#pragma omp parallel for schedule(static) num_threads(std::max(1, threads)) reduction(+ : burnable)
    for (int r = 0; r < g.rows; ++r) {
        const double y = g.Y(r);
        for (int c = 0; c < g.cols; ++c) {
            const size_t i = static_cast<size_t>(r) * g.cols + c;
            CellSlowness s;
            if (eb[i] != NoData && ec[i] != NoData && dir[i] != NoData) {
                double tanSlope = 0, upslope = 0;
                SlopeOf(q.GetLayerValue(1, g.X(c), y), slopeUnits, q.GetLayerValue(2, g.X(c), y), aspectUnits,
                        tanSlope, upslope);
                s = SlownessOf(eb[i], ec[i], dir[i], tanSlope, upslope);
            }
            field.cells[i] = s;
            if (!(s.s0 < Closed))
                continue;
            ++burnable;
            field.headRos[i] = eb[i] + std::max(0.0f, ec[i]);
            field.intensity[i] = fli && fli[i] != NoData ? std::max(0.0f, fli[i]) : 0.0f;
            if (spot && spot[i] != NoData && spot[i] >= 1.0f) {
                const double whole = std::floor(spot[i]);
                field.spotDistance[i] = static_cast<float>(whole);
                field.spotAzimuth[i] = static_cast<float>((spot[i] - whole) * 10.0);
            }
        }
    }
    field.burnable = burnable;
    AssignFans(field, threads);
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
    double worst = 0;
    for (double th : {theta - 0.5 * Pi / 180, theta, theta + 0.5 * Pi / 180}) {
        const double u1 = EllipseSlowness(e, th, a1), u2 = EllipseSlowness(e, th, a2);
        for (int k = 1; k < 8; ++k) {
            const double psi = a1 + (a2 - a1) * k / 8;
            const double chord = (u1 * std::sin(a2 - psi) + u2 * std::sin(psi - a1)) / d;
            worst = std::max(worst, chord / EllipseSlowness(e, th, psi) - 1);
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
    std::vector<FanDirection> lattice, pool;
    for (int dr = -Neighbourhood::FanReach; dr <= Neighbourhood::FanReach; ++dr)
        for (int dc = -Neighbourhood::FanReach; dc <= Neighbourhood::FanReach; ++dc) {
            if (!IsLatticeOffset(dr, dc, Neighbourhood::FanReach, Neighbourhood::FanReach))
                continue;
            double az = std::atan2(dc, -dr);
            if (az < 0)
                az += 2 * Pi;
            const FanDirection f{az, dr, dc, std::hypot(dr, dc)};
            if (IsLatticeOffset(dr, dc, far, near))
                lattice.push_back(f);
            else if (std::fabs(std::remainder(az - theta, 2 * Pi)) < 80 * Pi / 180)
                pool.push_back(f);
        }
    // Vertices as azimuths unwrapped around the head.
    std::vector<double> vertices;
    for (const FanDirection& f : lattice)
        vertices.push_back(theta + std::remainder(f.azimuth - theta, 2 * Pi));
    std::sort(vertices.begin(), vertices.end());
    for (FanDirection& f : pool)
        f.azimuth = theta + std::remainder(f.azimuth - theta, 2 * Pi);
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
            const double delay = ChordDelay(e, theta, a1, a2);
            if (delay > worst) {
                worst = delay;
                at = k;
            }
        }
        if (at == vertices.size())
            break;
        const double a1 = vertices[at], a2 = vertices[at + 1];
        const FanDirection* best = nullptr;
        double bestDelay = worst;
        bool bestFits = false;
        for (const FanDirection& f : pool) {
            if (!(f.azimuth > a1 && f.azimuth < a2))
                continue;
            const double delay =
                std::max(ChordDelay(e, theta, a1, f.azimuth), ChordDelay(e, theta, f.azimuth, a2));
            if (delay <= FanError) {
                if (!bestFits || f.length < best->length) {
                    best = &f;
                    bestFits = true;
                }
            } else if (!bestFits && delay < bestDelay) {
                best = &f;
                bestDelay = delay;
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

void AssignFans(SpreadField& field, int threads) {
    const size_t count = field.cells.size();
    field.fan.assign(count, 0);
#pragma omp parallel for schedule(static) num_threads(std::max(1, threads))
    for (size_t i = 0; i < count; ++i)
        field.fan[i] = FanKeyOf(field.cells[i]);
    std::vector<uint8_t> used(1 + RatioClasses * AngleClasses * 8, 0);
    for (uint16_t key : field.fan)
        used[key] = 1;
    field.fanKeys.clear();
    for (size_t k = 1; k < used.size(); ++k)
        if (used[k])
            field.fanKeys.push_back(static_cast<uint16_t>(k));
    if (field.fanKeys.empty())
        field.fan.clear();
}

void Neighbourhood::Build(int numLat, int numVert, double cellSize) {
    if (Matches(numLat, numVert, cellSize))
        return;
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

void Neighbourhood::PrepareFans(const std::vector<uint16_t>& keys) {
    const int far = std::max(1, std::max(builtLat, builtVert));
    const int near = std::max(1, std::min(builtLat, builtVert));
    const int span = 2 * FanReach + 1;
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

void SearchState::Prepare(size_t count) {
    if (arrival.size() != count) {
        arrival.assign(count, -1.0);
        parent.assign(count, -1);
        state.assign(count, 0);
        touched.clear();
    } else {
        for (int32_t n : touched) {
            arrival[n] = -1.0;
            parent[n] = -1;
            state[n] = 0;
        }
    }
    touched.clear();
    order.clear();
    embers.clear();
}

int RunSearch(const SpreadField& field, const uint8_t* barriers, const Neighbourhood& hood,
              const std::vector<int32_t>& seeds, const SearchSettings& settings, SearchState& st,
              const SearchProgress& report) {
    const GridGeometry& g = field.grid;
    const int rows = g.rows, cols = g.cols;
    const CellSlowness* cell = field.cells.data();
    double* arrival = st.arrival.data();
    int32_t* parent = st.parent.data();
    uint8_t* state = st.state.data();
    const int reach = hood.Reach();
    const double maxTime = settings.maxTime > 0 ? settings.maxTime : std::numeric_limits<double>::infinity();

    // Legs with their cell offsets for this grid's row length.
    struct LegAt {
        int dr, dc;
        int64_t offset;
        float ux, uy, length;
        int first, count;
    };
    auto legsAt = [&](const std::vector<Leg>& from) {
        std::vector<LegAt> at;
        for (const Leg& l : from)
            at.push_back({l.dr, l.dc, static_cast<int64_t>(l.dr) * cols + l.dc, l.ux, l.uy, l.length, l.first,
                          l.count});
        return at;
    };
    const std::vector<LegAt> legs = legsAt(hood.Legs());
    const bool fans = field.fan.size() == g.Count();
    const std::vector<LegAt> fanLegs = fans ? legsAt(hood.FanLegs()) : std::vector<LegAt>();
    constexpr int fanReach = Neighbourhood::FanReach;
    std::vector<int64_t> cellOffset;
    std::vector<float> cellLength;
    for (const LegCell& c : hood.Cells()) {
        cellOffset.push_back(static_cast<int64_t>(c.dr) * cols + c.dc);
        cellLength.push_back(c.length);
    }

    NodeHeap heap;
    heap.Reserve(4096);
    for (int32_t n : seeds) {
        if (n < 0 || static_cast<size_t>(n) >= g.Count() || field.IsClosed(n) || (barriers && barriers[n]))
            continue;
        if (state[n] == 0)
            st.touched.push_back(n);
        state[n] = 1;
        arrival[n] = 0.0;
        parent[n] = -1;
        heap.Push(NodeHeap::Key(0.0, n));
    }

    std::mt19937 random(settings.seed);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    const bool spotting = settings.spotProbability > 0;
    const double burnable = std::max<double>(1.0, static_cast<double>(field.burnable));
    double shown = report.progress ? report.progress->load() : 0.0;

    while (!heap.Empty()) {
        const uint64_t top = heap.Pop();
        const int32_t n = NodeHeap::Node(top);
        // Stale entries: the node settled already or was reached sooner since.
        if (state[n] == 2 || NodeHeap::TimeBits(top) != TimeBitsOf(arrival[n]))
            continue;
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
                    heap.Push(NodeHeap::Key(t, m));
                }
            }
        }

        // Interior nodes skip the bounds checks; grids without barriers skip the barrier look-ups.
        const bool interior = r >= reach && r < rows - reach && c >= reach && c < cols - reach;
        auto relax = [&](auto withBarriers, const LegAt& leg, bool inside) __attribute__((always_inline)) {
            constexpr bool Barriers = decltype(withBarriers)::value;
            if (!inside) {
                const int r2 = r + leg.dr, c2 = c + leg.dc;
                if (r2 < 0 || r2 >= rows || c2 < 0 || c2 >= cols)
                    return;
            }
            const int32_t m = static_cast<int32_t>(n + leg.offset);
            if (state[m] == 2)
                return;
            // Every cell adds time, so a leg stops as soon as it is slower than the node's best.
            const float limit = state[m] == 1 ? static_cast<float>(arrival[m] - tn) : Closed;
            float cost = 0.0f;
            bool blocked = false;
            for (int k = leg.first; k < leg.first + leg.count; ++k) {
                const int64_t i = n + cellOffset[k];
                const CellSlowness& s = cell[i];
                // A closed cell gives infinity, and a corner touch of one 0 x infinity: both refuse.
                cost += cellLength[k] * s.Toward(leg.ux, leg.uy);
                if constexpr (Barriers)
                    blocked |= barriers[i] != 0;
                if (cost > limit)
                    break;
            }
            if (!(cost < Closed) || cost > limit || blocked)
                return;
            const double t = tn + static_cast<double>(cost);
            if (state[m] == 0 || t < arrival[m]) {
                if (state[m] == 0)
                    st.touched.push_back(m);
                state[m] = 1;
                arrival[m] = t;
                parent[m] = n;
                heap.Push(NodeHeap::Key(t, m));
            }
        };
        auto relaxAll = [&](auto withBarriers) {
            for (const LegAt& leg : legs)
                relax(withBarriers, leg, interior);
            if (fans && field.fan[n]) {
                const bool inside =
                    r >= fanReach && r < rows - fanReach && c >= fanReach && c < cols - fanReach;
                for (int32_t k : hood.Fan(field.fan[n]))
                    relax(withBarriers, fanLegs[static_cast<size_t>(k)], inside);
            }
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

} // namespace trevasse
