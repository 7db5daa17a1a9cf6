// Fans: the extra, longer legs that cells of elongated ellipses search near their heads, chosen per
// head direction and length-to-breadth class, and the cells' fan keys.
#include "engines/trevasse/LatticeWalk.h"
#include "engines/trevasse/Search.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <numbers>
#include <numeric>
#include <tuple>
#include <utility>
#include <vector>

#include <omp.h>

namespace trevasse {

using detail::IsLatticeOffset;
using detail::ListFanKeys;
using detail::NoFanKeysSeen;

namespace {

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
    for (double th : {theta - 0.5 * std::numbers::pi / 180, theta, theta + 0.5 * std::numbers::pi / 180}) {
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
    const double theta = headDeg * std::numbers::pi / 180;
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
                    az += 2 * std::numbers::pi;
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
        const double around = std::remainder(f.azimuth - theta, 2 * std::numbers::pi);
        if (std::max(ar, ac) <= far && std::min(ar, ac) <= near) {
            vertices.push_back(theta + around);
        } else if (std::fabs(around) < 80 * std::numbers::pi / 180) {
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
            if (std::fabs(a1 - theta) > 80 * std::numbers::pi / 180 &&
                std::fabs(a2 - theta) > 80 * std::numbers::pi / 180)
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
    const int headDeg = std::clamp(static_cast<int>(std::lround(std::atan2(x, y) * 180 / std::numbers::pi)),
                                   0, AngleClasses - 1);
    return static_cast<uint16_t>(1 + ((ratioClass * AngleClasses + headDeg) * 8 + octant));
}

namespace detail {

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

} // namespace detail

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

} // namespace trevasse
