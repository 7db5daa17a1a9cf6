// The search on spread fields built by hand: accuracy against the ellipse, refraction between two
// fuels and barriers.
#include "engines/trevasse/Search.h"
#include "engines/trevasse/Errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

using namespace trevasse;

namespace {

constexpr double Pi = 3.14159265358979323846;

// A uniform field whose ellipse has the given head rate (m/min), length-to-breadth ratio and head
// azimuth (degrees).
SpreadField Uniform(int size, double cellSize, double head, double lb, double headDeg) {
    SpreadField f;
    f.grid.rows = f.grid.cols = size;
    f.grid.west = 1000;
    f.grid.north = 5000;
    f.grid.cellSize = cellSize;
    const double e = std::sqrt(lb * lb - 1) / lb;
    const double b = head / (1 + e), c = b * e;
    f.cells.assign(f.grid.Count(), SlownessOf(b, c, headDeg * Pi / 180));
    f.headRos.assign(f.grid.Count(), static_cast<float>(head));
    f.intensity.assign(f.grid.Count(), 100.0f);
    f.spotDistance.assign(f.grid.Count(), 0.0f);
    f.spotAzimuth.assign(f.grid.Count(), 0.0f);
    f.burnable = f.grid.Count();
    return f;
}

double RateToward(double head, double lb, double headDeg, double psi) {
    const double e = std::sqrt(lb * lb - 1) / lb;
    const double b = head / (1 + e), c = b * e;
    return (b * b - c * c) / (b - c * std::cos(psi - headDeg * Pi / 180));
}

struct AzimuthErrors {
    double all = 0;          // largest relative error over the 72 azimuths
    double awayFromHead = 0; // the same outside 20 degrees of the head
};

// Errors at 72 azimuths 150 cells from the ignition, with the fans the engine assigns.
AzimuthErrors ArrivalErrors(int numLat, int numVert, double lb, double headDeg = 30) {
    constexpr int Radius = 150;
    constexpr int Size = 2 * Radius + 3;
    constexpr double Head = 10, CellSize = 30;
    SpreadField f = Uniform(Size, CellSize, Head, lb, headDeg);
    AssignFans(f, 2);
    Neighbourhood hood;
    hood.Build(numLat, numVert, CellSize);
    hood.PrepareFans(f.fanKeys);
    SearchState state;
    state.Prepare(f.grid.Count());
    const int centre = Size / 2;
    const int32_t seed = centre * Size + centre;
    EXPECT_EQ(Success, RunSearch(f, nullptr, hood, {seed}, SearchSettings(), state, SearchProgress()));
    AzimuthErrors out;
    for (int k = 0; k < 72; ++k) {
        const double az = k * 5 * Pi / 180;
        const int dc = static_cast<int>(std::lround(Radius * std::sin(az)));
        const int dr = -static_cast<int>(std::lround(Radius * std::cos(az)));
        const double psi = std::atan2(dc, -dr);
        const double expected = CellSize * std::hypot(dc, dr) / RateToward(Head, lb, headDeg, psi);
        const double got = state.arrival[static_cast<size_t>(centre + dr) * Size + centre + dc];
        const double error = std::fabs(got - expected) / expected;
        double off = std::fabs(std::remainder(psi * 180 / Pi - headDeg, 360.0));
        out.all = std::max(out.all, error);
        if (off > 20)
            out.awayFromHead = std::max(out.awayFromHead, error);
    }
    return out;
}

// Distances from the ignition (cells) at which the lattice's error is measured.
constexpr int RingRadii[] = {30, 50, 100, 150};
constexpr int RingCount = sizeof(RingRadii) / sizeof(RingRadii[0]);

// The largest relative arrival error over 360 azimuths (1 degree apart) at each distance of radii (cells,
// at most the last of RingRadii), from one search with the default depths and the fans the engine assigns.
std::vector<double> ErrorsAt(double lb, double headDeg, const std::vector<int>& radii) {
    constexpr int Radius = RingRadii[RingCount - 1];
    constexpr int Size = 2 * Radius + 3;
    constexpr double Head = 10, CellSize = 30;
    SpreadField f = Uniform(Size, CellSize, Head, lb, headDeg);
    AssignFans(f, 2);
    Neighbourhood hood;
    hood.Build(6, 4, CellSize);
    hood.PrepareFans(f.fanKeys);
    SearchState state;
    state.Prepare(f.grid.Count());
    const int centre = Size / 2;
    EXPECT_EQ(Success, RunSearch(f, nullptr, hood, {centre * Size + centre}, SearchSettings(), state,
                                 SearchProgress()));
    std::vector<double> worst(radii.size(), 0.0);
    for (size_t ring = 0; ring < radii.size(); ++ring)
        for (int k = 0; k < 360; ++k) {
            const double az = k * Pi / 180;
            const int dc = static_cast<int>(std::lround(radii[ring] * std::sin(az)));
            const int dr = -static_cast<int>(std::lround(radii[ring] * std::cos(az)));
            const double psi = std::atan2(dc, -dr);
            const double expected = CellSize * std::hypot(dc, dr) / RateToward(Head, lb, headDeg, psi);
            const double got = state.arrival[static_cast<size_t>(centre + dr) * Size + centre + dc];
            worst[ring] = std::max(worst[ring], std::fabs(got - expected) / expected);
        }
    return worst;
}

// The same at each of RingRadii.
std::array<double, RingCount> RingErrors(double lb, double headDeg) {
    const std::vector<double> e =
        ErrorsAt(lb, headDeg, std::vector<int>(std::begin(RingRadii), std::end(RingRadii)));
    std::array<double, RingCount> worst{};
    std::copy(e.begin(), e.end(), worst.begin());
    return worst;
}

TEST(MttSearch, NeighbourhoodsHoldThePrimitiveOffsets) {
    Neighbourhood hood;
    hood.Build(10, 10, 1);
    EXPECT_EQ(256u, hood.Legs().size());
    for (const Leg& leg : hood.Legs()) {
        EXPECT_LE(std::max(std::abs(leg.dr), std::abs(leg.dc)), 10);
        EXPECT_EQ(1, std::gcd(std::abs(leg.dr), std::abs(leg.dc)));
        // The lengths inside the crossed cells add up to the leg.
        double sum = 0;
        for (int k = leg.first; k < leg.first + leg.count; ++k)
            sum += hood.Cells()[k].length;
        EXPECT_NEAR(leg.length, sum, 1e-4);
    }
    hood.Build(6, 4, 1);
    EXPECT_EQ(88u, hood.Legs().size());
    hood.Build(0, 0, 1);
    EXPECT_EQ(8u, hood.Legs().size());
}

TEST(MttSearch, ArrivalFollowsTheEllipseInEveryDirection) {
    const double ratios[] = {1.0, 1.5, 2.0, 2.5, 4.0, 6.0, 8.0};
    std::printf("  L:B    depths 6,4: all / >20deg from head    depths 10,10: all / >20deg from head\n");
    for (double lb : ratios) {
        const AzimuthErrors d = ArrivalErrors(6, 4, lb);
        const AzimuthErrors deep = ArrivalErrors(10, 10, lb);
        std::printf("  %4.1f   %6.2f %% / %6.2f %%                  %6.2f %% / %6.2f %%\n", lb, 100 * d.all,
                    100 * d.awayFromHead, 100 * deep.all, 100 * deep.awayFromHead);
        if (lb <= 2.5) {
            EXPECT_LT(deep.all, 0.02) << "L:B " << lb;
        }
        EXPECT_LT(deep.awayFromHead, 0.02) << "L:B " << lb;
    }
}

// At the default depths the head of an elongated fire between two lattice directions used to arrive
// up to 43 % late at L:B 8; the fans keep every direction within 2 %. Heads at and near the lattice's
// axis, diagonal and in-between directions.
TEST(MttSearch, ElongatedFiresStayWithinTwoPercentAtTheDefaultDepths) {
    const double heads[] = {0, 1, 5, 12.5, 26.5, 40, 44};
    std::printf("  L:B   worst error over heads 0-44 deg\n");
    for (double lb : {2.5, 4.0, 6.0, 8.0}) {
        double worst = 0;
        for (double head : heads) {
            const double error = ArrivalErrors(6, 4, lb, head).all;
            EXPECT_LT(error, 0.02) << "L:B " << lb << ", head " << head << " deg";
            worst = std::max(worst, error);
        }
        std::printf("  %3.1f   %5.2f %%\n", lb, 100 * worst);
    }
}

// Near the ignition the fans' longest legs (32 cells) do not fit and the lattice errs more: the worst
// cases of the README's table by fan class and distance, held to their figures; each at the top of its
// class (just under it, where the engine still gives the class's own fan) and most a ten-thousandth of a
// degree beside a half degree, where a head lies furthest from its fan's.
TEST(MttSearch, NearTheIgnitionTheWorstCasesHoldTheirMeasuredErrors) {
    struct Case {
        double lb, head;
        double bound[RingCount]; // per RingRadii; 0 = not checked
    };
    auto top = [](double lb) { return lb * (1 - 1e-5); };
    const Case cases[] = {
        {top(7.0), 42.4999, {0.1046, 0.0475, 0.0166, 0.0169}},
        {top(6.0), 16.5001, {0.0696, 0.0358, 0, 0}},
        {top(6.0), 43.5001, {0, 0, 0.0225, 0}},
        {top(6.0), 40.4999, {0, 0, 0, 0.0148}},
        {top(8.0), 1.4999, {0.0721, 0.0403, 0, 0}},
        {top(8.0), 9.5001, {0, 0, 0.0251, 0}},
        {top(8.0), 4.4999, {0, 0, 0, 0.0193}},
        {top(5.0), 4.5001, {0.0468, 0.0309, 0.0178, 0}},
        {top(4.0), 1.4999, {0, 0, 0.0161, 0.0117}},
        {top(3.0), 26.5001, {0.02005, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const std::array<double, RingCount> e = RingErrors(c.lb, c.head);
        for (int ring = 0; ring < RingCount; ++ring)
            if (c.bound[ring] > 0) {
                EXPECT_LE(e[static_cast<size_t>(ring)], c.bound[ring] + 0.0005)
                    << "L:B " << c.lb << ", head " << c.head << " deg, " << RingRadii[ring] << " cells";
            }
    }
}

// Circles take no fan, so calm fires search exactly the lattice.
TEST(MttSearch, CalmFiresSearchOnlyTheLattice) {
    SpreadField f = Uniform(121, 30, 5, 1.0, 0);
    Neighbourhood hood;
    hood.Build(6, 4, 30);
    SearchState plain;
    plain.Prepare(f.grid.Count());
    ASSERT_EQ(Success,
              RunSearch(f, nullptr, hood, {60 * 121 + 60}, SearchSettings(), plain, SearchProgress()));
    AssignFans(f, 2);
    EXPECT_TRUE(f.fanKeys.empty());
    EXPECT_TRUE(f.fan.empty());
    // A fire with a slight wind does take one.
    SpreadField windy = Uniform(121, 30, 5, 1.3, 0);
    AssignFans(windy, 2);
    EXPECT_EQ(1u, windy.fanKeys.size());
    hood.PrepareFans(f.fanKeys);
    SearchState fanned;
    fanned.Prepare(f.grid.Count());
    ASSERT_EQ(Success,
              RunSearch(f, nullptr, hood, {60 * 121 + 60}, SearchSettings(), fanned, SearchProgress()));
    EXPECT_TRUE(plain.arrival == fanned.arrival);
}

TEST(MttSearch, ArrivalAcrossAFuelBoundaryIsFermatsMinimum) {
    // West half 1 m/min, east half 3 m/min, no wind; the boundary is the column edge at x = 100 cells.
    constexpr int Size = 200;
    constexpr double Slow = 1, Fast = 3;
    SpreadField f = Uniform(Size, 10, Slow, 1.0, 0);
    for (int r = 0; r < Size; ++r)
        for (int c = 100; c < Size; ++c) {
            f.cells[static_cast<size_t>(r) * Size + c] = SlownessOf(Fast, 0, 0);
            f.headRos[static_cast<size_t>(r) * Size + c] = Fast;
        }
    Neighbourhood hood;
    hood.Build(10, 10, 10);
    SearchState state;
    state.Prepare(f.grid.Count());
    const int sr = 150, sc = 60;
    ASSERT_EQ(Success,
              RunSearch(f, nullptr, hood, {sr * Size + sc}, SearchSettings(), state, SearchProgress()));
    const int targets[][2] = {{20, 180}, {150, 190}, {100, 120}, {30, 140}, {199, 199}};
    for (const auto& t : targets) {
        // Cell centres in cell units; the path crosses x = 100 at some y.
        const double x0 = sc + 0.5, y0 = sr + 0.5, x1 = t[1] + 0.5, y1 = t[0] + 0.5;
        double best = 1e300;
        for (int k = 0; k <= 200000; ++k) {
            const double y = -50 + 300.0 * k / 200000;
            best = std::min(best,
                            10 * (std::hypot(100 - x0, y - y0) / Slow + std::hypot(x1 - 100, y1 - y) / Fast));
        }
        const double got = state.arrival[static_cast<size_t>(t[0]) * Size + t[1]];
        EXPECT_NEAR(got, best, 0.02 * best) << "target row " << t[0] << " col " << t[1];
    }
}

TEST(MttSearch, RatesApplyAlongTheGround) {
    // Ground rising 1 m per 2 m eastward: a leg east is sqrt(1.25) longer on the ground than on the map.
    constexpr int Size = 61;
    SpreadField f = Uniform(Size, 10, 2, 1.0, 0);
    for (CellSlowness& s : f.cells)
        s = SlownessOf(1 / s.s0, 0, 0, 0.5, Pi / 2);
    Neighbourhood hood;
    hood.Build(6, 4, 10);
    SearchState state;
    state.Prepare(f.grid.Count());
    ASSERT_EQ(Success,
              RunSearch(f, nullptr, hood, {30 * Size + 30}, SearchSettings(), state, SearchProgress()));
    EXPECT_NEAR(300 / 2.0, state.arrival[0 * Size + 30], 1e-3);                    // north, level
    EXPECT_NEAR(300 * std::sqrt(1.25) / 2.0, state.arrival[30 * Size + 60], 1e-3); // east, uphill
    EXPECT_NEAR(300 * std::sqrt(1.25) / 2.0, state.arrival[30 * Size + 0], 1e-3);  // west, downhill
}

TEST(MttSearch, BarriersAreCrossedOnlyThroughTheirGap) {
    constexpr int Size = 120;
    SpreadField f = Uniform(Size, 10, 2, 1.0, 0);
    Neighbourhood hood;
    hood.Build(6, 4, 10);
    // A wall along row 60 with a gap at columns 100-102, and an 8-connected diagonal wall that closes
    // the north-west corner.
    std::vector<uint8_t> barriers(f.grid.Count(), 0);
    for (int c = 0; c < Size; ++c)
        if (c < 100 || c > 102)
            barriers[60 * Size + c] = 1;
    for (int k = 0; k < 20; ++k)
        barriers[static_cast<size_t>(k) * Size + (19 - k)] = 1;
    SearchState state;
    state.Prepare(f.grid.Count());
    const int32_t seed = 90 * Size + 20;
    ASSERT_EQ(Success,
              RunSearch(f, barriers.data(), hood, {seed}, SearchSettings(), state, SearchProgress()));
    // Behind the wall: around through the gap, not straight across.
    const double gapX = 101.5, gapY = 60.5;
    const double viaGap =
        10 * (std::hypot(gapX - 20.5, gapY - 90.5) + std::hypot(20.5 - gapX, 30.5 - gapY)) / 2;
    const double got = state.arrival[30 * Size + 20];
    EXPECT_NEAR(got, viaGap, 0.03 * viaGap);
    EXPECT_GT(got, 1.5 * 10 * 60 / 2.0);
    // Nothing burns in the closed corner, and no barrier cell burns.
    for (int r = 0; r < 19; ++r)
        for (int c = 0; c < 19 - r; ++c)
            EXPECT_LT(state.arrival[static_cast<size_t>(r) * Size + c], 0) << r << "," << c;
    for (size_t i = 0; i < barriers.size(); ++i)
        if (barriers[i]) {
            EXPECT_LT(state.arrival[i], 0);
        }
}

TEST(MttSearch, TimeLimitAndCancel) {
    SpreadField f = Uniform(100, 10, 1, 2.0, 90);
    Neighbourhood hood;
    hood.Build(6, 4, 10);
    SearchState state;
    state.Prepare(f.grid.Count());
    SearchSettings limited;
    limited.maxTime = 100;
    ASSERT_EQ(Success, RunSearch(f, nullptr, hood, {50 * 100 + 50}, limited, state, SearchProgress()));
    for (double a : state.arrival)
        EXPECT_LE(a, 100.0);
    EXPECT_GT(std::count_if(state.arrival.begin(), state.arrival.end(), [](double a) { return a >= 0; }), 10);
    // A second search over the same state starts clean.
    std::atomic<bool> cancel{true};
    state.Prepare(f.grid.Count());
    SpreadField big = Uniform(300, 10, 1, 2.0, 90);
    state.Prepare(big.grid.Count());
    EXPECT_EQ(ErrCancelled, RunSearch(big, nullptr, hood, {150 * 300 + 150}, SearchSettings(), state,
                                      SearchProgress{&cancel, nullptr, 0, 1}));
}

// Cells of differing rates (0.5 to 60 m/min), shapes, heads and slopes, with closed cells scattered
// and in a block, from a fixed hash so the field is the same every run.
SpreadField Mixed(int rows, int cols) {
    SpreadField f;
    f.grid.rows = rows;
    f.grid.cols = cols;
    f.grid.west = 1000;
    f.grid.north = 5000;
    f.grid.cellSize = 30;
    const size_t count = f.grid.Count();
    f.cells.resize(count);
    f.headRos.assign(count, 0.0f);
    f.intensity.assign(count, 0.0f);
    f.spotDistance.assign(count, 0.0f);
    f.spotAzimuth.assign(count, 0.0f);
    for (size_t i = 0; i < count; ++i) {
        uint32_t h = static_cast<uint32_t>(i) * 2654435761u;
        h ^= h >> 15;
        h *= 2246822519u;
        h ^= h >> 13;
        const int r = static_cast<int>(i) / cols, c = static_cast<int>(i) % cols;
        if (h % 23 == 0 || (r > rows / 3 && r < rows / 3 + 4 && c > cols / 4 && c < cols / 2))
            continue;
        // Patches of one rate, each cell with its own shape and slope.
        const int patch = (r / 7) * 31 + c / 9;
        const double head = 0.5 + (patch * 7919 % 120) / 2.0;
        const double lb = 1.0 + (h >> 8) % 7;
        const double e = std::sqrt(lb * lb - 1) / lb;
        f.cells[i] = SlownessOf(head / (1 + e), head / (1 + e) * e, ((h >> 4) % 360) * Pi / 180,
                                ((h >> 12) % 5) * 0.15, ((h >> 16) % 360) * Pi / 180);
        f.headRos[i] = static_cast<float>(head);
        ++f.burnable;
    }
    return f;
}

TEST(MttSearch, OneFireOnManyThreadsSettlesAsOnOne) {
    struct Case {
        const char* name;
        bool mixed;
        std::vector<int32_t> seeds; // in a 90 x 110 grid
        bool barriers;
        double maxTime;
    };
    const std::vector<int32_t> line = [] {
        std::vector<int32_t> l;
        for (int r = 20; r < 70; ++r)
            l.push_back(r * 110 + 30);
        return l;
    }();
    const Case cases[] = {
        {"point, mixed fuels", true, {45 * 110 + 55}, false, 0},
        {"line, mixed fuels, barriers, time limit", true, line, true, 400},
        {"points, calm uniform field (many equal times)",
         false,
         {10 * 110 + 10, 80 * 110 + 100, 45 * 110 + 55},
         true,
         0},
    };
    constexpr int Rows = 90, Cols = 110;
    for (const Case& k : cases) {
        SpreadField f = k.mixed ? Mixed(Rows, Cols) : Uniform(Cols, 30, 5, 1.0, 0);
        if (!k.mixed) {
            f.grid.rows = Rows;
            for (auto* v : {&f.headRos, &f.intensity, &f.spotDistance, &f.spotAzimuth})
                v->resize(f.grid.Count());
            f.cells.resize(f.grid.Count());
            f.burnable = f.grid.Count();
        }
        AssignFans(f, 2);
        Neighbourhood hood;
        hood.Build(6, 4, 30);
        hood.PrepareFans(f.fanKeys, 3);
        // A wall across the grid with a gap, and a closed ring around one corner.
        std::vector<uint8_t> barriers(f.grid.Count(), 0);
        for (int c = 0; c < Cols - 12; ++c)
            barriers[static_cast<size_t>(60) * Cols + c] = 1;
        for (int k2 = 0; k2 < 15; ++k2)
            barriers[static_cast<size_t>(k2) * Cols + (Cols - 15 + k2)] = 1;
        SearchSettings settings;
        settings.maxTime = k.maxTime;
        SearchState one;
        one.Prepare(f.grid.Count());
        ASSERT_EQ(Success, RunSearch(f, k.barriers ? barriers.data() : nullptr, hood, k.seeds, settings, one,
                                     SearchProgress()))
            << k.name;
        ASSERT_GT(one.order.size(), 1000u) << k.name;
        SearchState many;
        for (int threads : {2, 3, 8}) {
            // The state of the last search is reused, as in quick runs.
            many.Prepare(f.grid.Count());
            settings.threads = threads;
            ASSERT_EQ(Success, RunSearch(f, k.barriers ? barriers.data() : nullptr, hood, k.seeds, settings,
                                         many, SearchProgress()))
                << k.name;
            EXPECT_EQ(
                0, std::memcmp(one.arrival.data(), many.arrival.data(), one.arrival.size() * sizeof(double)))
                << k.name << ", " << threads << " threads";
            EXPECT_TRUE(one.parent == many.parent) << k.name << ", " << threads << " threads";
            EXPECT_TRUE(one.order == many.order) << k.name << ", " << threads << " threads";
        }
        // A cancelled search stops, and the next one over the same state is whole again.
        std::atomic<bool> cancel{true};
        many.Prepare(f.grid.Count());
        EXPECT_EQ(ErrCancelled, RunSearch(f, k.barriers ? barriers.data() : nullptr, hood, k.seeds, settings,
                                          many, SearchProgress{&cancel, nullptr, 0, 1}));
        many.Prepare(f.grid.Count());
        ASSERT_EQ(Success, RunSearch(f, k.barriers ? barriers.data() : nullptr, hood, k.seeds, settings, many,
                                     SearchProgress()));
        EXPECT_EQ(0,
                  std::memcmp(one.arrival.data(), many.arrival.data(), one.arrival.size() * sizeof(double)))
            << k.name << ", after a cancel";
    }
}

// Leg costs kept across searches over one field: the searches that fill them and those that read them
// settle as a search without them, with and without a time limit, and a table made for other depths
// is left alone.
TEST(MttSearch, KeptLegCostsChangeNoSearch) {
    constexpr int Rows = 90, Cols = 110;
    auto f = std::make_shared<SpreadField>(Mixed(Rows, Cols));
    AssignFans(*f, 2);
    Neighbourhood hood;
    hood.Build(6, 4, 30);
    hood.PrepareFans(f->fanKeys);
    Neighbourhood other;
    other.Build(4, 4, 30);
    other.PrepareFans(f->fanKeys);
    const LegCosts costs(f, hood, size_t(1) << 30), otherCosts(f, other, size_t(1) << 30);
    ASSERT_FALSE(costs.Empty());
    EXPECT_TRUE(LegCosts(f, hood, 1000).Empty()) << "over the memory allowed";
    for (const double maxTime : {0.0, 300.0}) {
        for (const int32_t seed : {45 * Cols + 55, 10 * Cols + 20, 45 * Cols + 55}) {
            SearchSettings settings;
            settings.maxTime = maxTime;
            SearchState plain;
            plain.Prepare(f->grid.Count());
            ASSERT_EQ(Success, RunSearch(*f, nullptr, hood, {seed}, settings, plain, SearchProgress()));
            ASSERT_GT(plain.order.size(), 500u);
            for (const LegCosts* kept : {&costs, &otherCosts}) {
                settings.legCosts = kept;
                SearchState known;
                known.Prepare(f->grid.Count());
                ASSERT_EQ(Success, RunSearch(*f, nullptr, hood, {seed}, settings, known, SearchProgress()));
                EXPECT_EQ(0, std::memcmp(plain.arrival.data(), known.arrival.data(),
                                         plain.arrival.size() * sizeof(double)))
                    << maxTime << " " << seed;
                EXPECT_TRUE(plain.parent == known.parent) << maxTime << " " << seed;
                EXPECT_TRUE(plain.order == known.order) << maxTime << " " << seed;
            }
        }
    }
}

// A kept bound is at most its cost (below the top level at most 6.25 % less), so that a leg refused on
// its bound is one the sum would refuse; sums that are no cost refuse on any limit.
TEST(MttSearch, LegCostBoundsLieAtMostOneStepBelowTheCost) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float cost;
        uint8_t bound; // 0: any level from 2 to 254
    } cases[] = {
        {-1.0f, 1},     {-0.0f, 1},    {0.0f, 1},        {1e-6f, 1},        {0.0625f, 2}, {0.06249999f, 1},
        {0.37f, 0},     {1.0f, 66},    {1.0000001f, 66}, {0.99999994f, 65}, {480.0f, 0},  {3583.9998f, 253},
        {3584.0f, 254}, {7.0e5f, 254}, {3.4e38f, 254},   {inf, 255},        {-inf, 1},    {nan, 255},
    };
    for (const auto& c : cases) {
        const uint8_t bound = LegCostBound(c.cost);
        if (c.bound != 0) {
            EXPECT_EQ(c.bound, bound) << c.cost;
        } else {
            EXPECT_GE(bound, 2) << c.cost;
            EXPECT_LE(bound, 254) << c.cost;
        }
        if (bound >= 2 && bound <= 254) {
            EXPECT_LE(LegCostFloor(bound), c.cost) << c.cost;
            // Below the top level, the next level lies above the cost: the bound is at most 6.25 % low.
            if (bound < 254) {
                EXPECT_GT(LegCostFloor(static_cast<uint8_t>(bound + 1)), c.cost) << c.cost;
                EXPECT_GT(LegCostFloor(bound), c.cost / 1.0626f) << c.cost;
            }
        }
    }
    EXPECT_EQ(LegCostFloor(1), -inf);
    EXPECT_EQ(LegCostFloor(255), inf);
    for (int b = 2; b < 255; ++b)
        EXPECT_LT(LegCostFloor(static_cast<uint8_t>(b - 1)), LegCostFloor(static_cast<uint8_t>(b))) << b;
}

} // namespace

// The README's table of the lattice's error near the ignition: for each L:B and distance the worst
// error over heads every 2.5 degrees from 0 to 45 (the other octants mirror these) and the head it
// is at. A measurement, not a check: run with --gtest_also_run_disabled_tests.
TEST(MttSearch, DISABLED_LatticeErrorByDistanceAndHead) {
    const double ratios[] = {2.0, 2.5, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0};
    std::printf("| L:B |");
    for (int radius : RingRadii)
        std::printf(" %d cells |", radius);
    std::printf("\n");
    for (double lb : ratios) {
        std::array<double, RingCount> worst{}, worstHead{};
        for (int k = 0; k <= 18; ++k) {
            const double head = 2.5 * k;
            const std::array<double, RingCount> e = RingErrors(lb, head);
            std::printf("  L:B %.1f head %4.1f:", lb, head);
            for (int ring = 0; ring < RingCount; ++ring) {
                std::printf(" %6.2f %%", 100 * e[static_cast<size_t>(ring)]);
                if (e[static_cast<size_t>(ring)] > worst[static_cast<size_t>(ring)]) {
                    worst[static_cast<size_t>(ring)] = e[static_cast<size_t>(ring)];
                    worstHead[static_cast<size_t>(ring)] = head;
                }
            }
            std::printf("\n");
        }
        std::printf("| %.1f |", lb);
        for (int ring = 0; ring < RingCount; ++ring)
            std::printf(" %.2f %% (%.1f) |", 100 * worst[static_cast<size_t>(ring)],
                        worstHead[static_cast<size_t>(ring)]);
        std::printf("\n");
    }
}

// The README's table of the lattice's error by fan class: a fan is built for the top of its L:B class
// and for the nearest whole-degree head, so the worst error of a class may lie inside it, where the
// fire is rounder than its fan, and at heads half a degree off the fan's, on either side of the half
// where the fan changes. For each class the worst over L:B from just above its bottom to its top (eight
// steps; the top just inside the class, where the engine's own rounding might not put it) and over the
// whole-degree heads from 0 to 45 and a ten-thousandth of a degree to either side of each half (nearer
// still, no error moves by a thousandth of a point; the other octants mirror these), at each distance, with
// the L:B and head where it occurs; under each class, the bound from each distance outward over every whole
// distance to the last. A measurement, not a check: run with --gtest_also_run_disabled_tests
// (about 13,000 searches). QUENLOR_MEASURE_THREADS sets the threads (4 by default);
// QUENLOR_MEASURE_HEADS=whole or =half measures only the whole-degree heads or only the others, for a table
// made in two runs.
TEST(MttSearch, DISABLED_LatticeErrorOverEachFanClass) {
    const double bounds[] = {1.0, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0, 3.5, 4.0, 5.0, 6.0, 7.0, 8.0};
    constexpr int Steps = 8;
    constexpr int AngleClasses = 46;
    const char* threadsText = std::getenv("QUENLOR_MEASURE_THREADS");
    const int threadCount = std::max(1, threadsText ? std::atoi(threadsText) : 4);
    const char* headsText = std::getenv("QUENLOR_MEASURE_HEADS");
    const std::string heads = headsText ? headsText : "all";
    std::vector<double> headList;
    for (int half = 0; half <= 90; ++half) {
        if (heads != "half" && half % 2 == 0)
            headList.push_back(0.5 * half);
        if (heads != "whole" && half % 2 == 1) { // the fan changes at the half: both sides of it
            headList.push_back(0.5 * half - 0.0001);
            headList.push_back(0.5 * half + 0.0001);
        }
    }
    // The fan the engine gives a fire: its L:B class and whole-degree head.
    auto fanOf = [&](double lb, double head) {
        const double e = std::sqrt(lb * lb - 1) / lb;
        const double b = 10 / (1 + e);
        const int key = FanKeyOf(SlownessOf(b, b * e, head * Pi / 180)) - 1;
        return std::make_pair(key / 8 / AngleClasses, key / 8 % AngleClasses);
    };
    std::printf("| L:B class |");
    for (int radius : RingRadii)
        std::printf(" %d cells |", radius);
    std::printf("\n| --- |");
    for (int ring = 0; ring < RingCount; ++ring)
        std::printf(" --- |");
    std::printf("\n");
    // Every class's fires first, each checked to take the class's fan of its nearest degree, so that a
    // long measurement does not stop on a late class.
    constexpr size_t ClassCount = sizeof(bounds) / sizeof(bounds[0]) - 1;
    std::array<std::vector<std::pair<double, double>>, ClassCount> classCases;
    for (size_t c = 1; c <= ClassCount; ++c) {
        const int ratioClass = static_cast<int>(c) - 1;
        // L:B from the bottom (just above it: the bottom itself belongs to the class below) to the top,
        // taken just under it where the fire's own rounding would put it in the class above.
        for (int step = 1; step <= Steps; ++step) {
            const double fraction = step == 1 ? 0.002 : static_cast<double>(step - 1) / (Steps - 1);
            double lb = bounds[c - 1] + fraction * (bounds[c] - bounds[c - 1]);
            auto above = [&] {
                return std::any_of(headList.begin(), headList.end(),
                                   [&](double head) { return fanOf(lb, head).first > ratioClass; });
            };
            // The cells hold floats: a millionth at a time below the top.
            for (int k = 1; above() && k < 1000; ++k)
                lb = bounds[c] - k * 1e-6 * bounds[c];
            for (double head : headList) {
                ASSERT_EQ(fanOf(lb, head),
                          std::make_pair(ratioClass, static_cast<int>(std::floor(head + 0.5))))
                    << lb << " " << head;
                classCases[c - 1].emplace_back(lb, head);
            }
        }
    }
    for (size_t c = 1; c <= ClassCount; ++c) {
        const std::vector<std::pair<double, double>>& cases = classCases[c - 1];
        // Every whole distance from the first ring to the last: between the rings the error can be
        // higher, rising with distance until a longer fan leg fits.
        std::vector<int> distances;
        for (int d = RingRadii[0]; d <= RingRadii[RingCount - 1]; ++d)
            distances.push_back(d);
        std::vector<std::vector<double>> errors(cases.size());
        std::atomic<size_t> next{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < threadCount; ++t)
            threads.emplace_back([&] {
                for (size_t k = next++; k < cases.size(); k = next++)
                    errors[k] = ErrorsAt(cases[k].first, cases[k].second, distances);
            });
        for (std::thread& t : threads)
            t.join();
        // At each ring, and the bound from each ring outward over every distance (with the distance).
        std::array<double, RingCount> worst{}, bound{};
        std::array<size_t, RingCount> at{}, boundAt{};
        std::array<int, RingCount> boundDistance{};
        for (size_t k = 0; k < cases.size(); ++k)
            for (size_t ring = 0; ring < RingCount; ++ring) {
                const size_t from = static_cast<size_t>(RingRadii[ring] - RingRadii[0]);
                if (errors[k][from] > worst[ring]) {
                    worst[ring] = errors[k][from];
                    at[ring] = k;
                }
                for (size_t d = from; d < distances.size(); ++d)
                    if (errors[k][d] > bound[ring]) {
                        bound[ring] = errors[k][d];
                        boundAt[ring] = k;
                        boundDistance[ring] = distances[d];
                    }
            }
        // A head beside a half degree is printed to the ten-thousandth.
        auto head = [&](size_t k) {
            char text[32];
            std::snprintf(text, sizeof text, std::fmod(cases[k].second * 2, 1.0) == 0 ? "%.1f" : "%.4f",
                          cases[k].second);
            return std::string(text);
        };
        std::printf("| %.2f-%.2f |", bounds[c - 1], bounds[c]);
        for (size_t ring = 0; ring < RingCount; ++ring)
            std::printf(" %.2f %% (%.2f, %s) |", 100 * worst[ring], cases[at[ring]].first,
                        head(at[ring]).c_str());
        std::printf("\n  outward to %d cells:", RingRadii[RingCount - 1]);
        for (size_t ring = 0; ring < RingCount; ++ring)
            std::printf(" | from %d: %.2f %% at %d cells (%.2f, %s)", RingRadii[ring], 100 * bound[ring],
                        boundDistance[ring], cases[boundAt[ring]].first, head(boundAt[ring]).c_str());
        std::printf("\n");
        std::fflush(stdout);
    }
}
