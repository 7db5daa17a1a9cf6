// The minimum-travel-time search over a grid of cell spread data.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

class CQuenlor;

namespace trevasse {

constexpr float Closed = std::numeric_limits<float>::infinity();

// Asks for large pages over a block not written yet.
void AdviseLargePages(void* block, size_t bytes);

// The bytes to take for a block of at least `bytes` so that the allocator maps it on its own in whole
// 2 MiB pages, which the kernel places on a 2 MiB boundary: the block then lies in large pages from its
// first byte to its last, not only over the 2 MiB pages whole within it.
size_t LargeBlockBytes(size_t bytes);

// v.assign(count, value), a grid's new storage taken in large pages: page by page, the one thread
// clearing a new grid spends longer in page faults than in the writing.
template <class T> void AssignCells(std::vector<T>& v, size_t count, const T& value) {
    if (v.capacity() < count) {
        std::vector<T>().swap(v);
        v.reserve(LargeBlockBytes(count * sizeof(T)) / sizeof(T));
        AdviseLargePages(v.data(), v.capacity() * sizeof(T));
    }
    v.assign(count, value);
}

// Room for `count` cells in an empty list, taken in large pages: a list that a fire fills grows
// through new 4 KiB pages, each fault dear in a virtual machine.
template <class T> void ReserveCells(std::vector<T>& v, size_t count) {
    if (v.capacity() < count) {
        std::vector<T>().swap(v);
        v.reserve(LargeBlockBytes(count * sizeof(T)) / sizeof(T));
        AdviseLargePages(v.data(), v.capacity() * sizeof(T));
    }
}

struct GridGeometry {
    int rows = 0, cols = 0;
    double west = 0, north = 0, cellSize = 0;

    size_t Count() const { return static_cast<size_t>(rows) * cols; }
    double South() const { return north - rows * cellSize; }
    double X(int col) const { return west + (col + 0.5) * cellSize; }
    double Y(int row) const { return north - (row + 0.5) * cellSize; }
    // The cell holding a point; false outside the grid.
    bool CellOf(double x, double y, int& row, int& col) const;
    bool operator==(const GridGeometry&) const = default;
};

// Spread of a cell from its fire ellipse, which lies on the cell's slope plane. A map direction u
// (east, north) is G u on the ground, G stretching the upslope component by 1 / cos(slope), so a map
// metre is |G u| = sqrt(1 + (p.u)^2) ground metres, p being tan(slope) times the upslope unit vector.
// The time (min) per map metre toward u is then s0 |G u| - sx ux - sy uy, where (sx, sy) is the
// ellipse's head term carried through G. s0 is Closed where fire does not spread.
struct CellSlowness {
    float s0 = Closed, sx = 0, sy = 0, px = 0, py = 0;

    float GroundPerMap(float ux, float uy) const {
        const float q = px * ux + py * uy;
        return std::sqrt(1.0f + q * q);
    }
    float Toward(float ux, float uy) const { return s0 * GroundPerMap(ux, uy) - sx * ux - sy * uy; }
};

struct SpreadField {
    GridGeometry grid;
    std::vector<CellSlowness> cells;
    std::vector<float> headRos;      // m/min (b + c), 0 where closed
    std::vector<float> intensity;    // kW/m at the head, 0 where closed
    std::vector<float> spotDistance; // m, 0 where no ember flies
    std::vector<float> spotAzimuth;  // radians toward the landing point
    // Extra legs of elongated ellipses (Neighbourhood::Fan): the cell's fan key, 0 for none; empty
    // when no cell has one. fanKeys lists the keys in use.
    std::vector<uint16_t> fan;
    std::vector<uint16_t> fanKeys;
    size_t burnable = 0;

    bool IsClosed(size_t i) const { return !(cells[i].s0 < Closed); }
};

// Spread data of one cell from its ellipse (b, c in m/min along the ground, head azimuth in radians)
// on a slope of the given tangent rising toward upslopeAzimuthRad. As in the growth engine, the head
// azimuth is the angle on the slope plane from the same reference as the map azimuth.
CellSlowness SlownessOf(double b, double c, double headAzimuthRad, double tanSlope = 0,
                        double upslopeAzimuthRad = 0);

// The fan key of a cell: its head direction reduced to the first octant of the lattice, the octant,
// and a class of its length-to-breadth ratio as seen on the map (the slope stretches it by at most
// 1 / cos(slope)). 0 when the cell is closed or its ellipse is a circle.
uint16_t FanKeyOf(const CellSlowness& s);
// Sets field.fan and field.fanKeys from the cells.
void AssignFans(SpreadField& field, int threads);

// Builds the field from a launched CQuenlor (slots 2, 10, 12, 13 and, when present, 14) and its slope
// and aspect layers. False when a needed layer is missing.
bool BuildSpreadField(CQuenlor& quenlor, int threads, SpreadField& field);

// One lattice direction: the cells its leg crosses, with the length inside each (0 for cells the leg
// only touches at a corner: they still close the leg).
struct LegCell {
    int dr = 0, dc = 0;
    float length = 0; // map units
};
struct Leg {
    int dr = 0, dc = 0;
    float ux = 0, uy = 0; // unit vector, east and north
    float length = 0;     // map units
    int first = 0, count = 0;
};

class Neighbourhood {
public:
    // The offsets with gcd 1 whose longer component is at most the larger depth and shorter component
    // at most the smaller depth (depths below 1 count as 1).
    void Build(int numLat, int numVert, double cellSize);
    const std::vector<Leg>& Legs() const { return legs; }
    const std::vector<LegCell>& Cells() const { return cells; }
    int Reach() const { return reach; }
    bool Matches(int lat, int vert, double size) const {
        return lat == builtLat && vert == builtVert && size == builtSize;
    }
    // Differs between any two builds of the process that made other legs.
    uint64_t BuildId() const { return buildId; }
    int NumLat() const { return builtLat; }
    int NumVert() const { return builtVert; }
    double CellSize() const { return builtSize; }

    // Fans. Near the head of an elongated ellipse the lattice's directions are too far apart: the
    // fastest path between two of them runs along the chord of the ellipse and arrives late. A cell
    // with a fan key also searches the extra, longer lattice directions (up to FanReach cells) chosen
    // for its head and ratio so that no chord of the directions' ellipse points lies more than 0.7 %
    // inside the ellipse. Calm cells have none, so circles search exactly the lattice above.
    static constexpr int FanReach = 32;
    // Chooses the fans of the keys (cached for the process; cheap for keys already known).
    void PrepareFans(const std::vector<uint16_t>& keys, int threads = 1);
    // Indices into FanLegs() of a key's extra legs; empty for keys not prepared.
    const std::vector<int32_t>& Fan(uint16_t key) const { return key < fans.size() ? fans[key] : noFan; }
    const std::vector<Leg>& FanLegs() const { return fanLegs; }

private:
    std::vector<Leg> legs;
    std::vector<LegCell> cells; // of the legs and of the fan legs
    int reach = 0;
    int builtLat = -1, builtVert = -1;
    double builtSize = 0;
    uint64_t buildId = 0;
    std::vector<Leg> fanLegs;               // every primitive offset within FanReach that is not a leg
    std::vector<int32_t> fanLegAt;          // by (dr + FanReach) * (2 FanReach + 1) + dc + FanReach
    std::vector<std::vector<int32_t>> fans; // by key
    std::vector<uint8_t> fanReady;          // by key
    std::vector<int32_t> noFan;
};

// Leg costs of a field's nodes without barriers, the same for every fire over the field: quick runs
// that burn many fires over one field keep them. A lattice leg (a few cells) keeps a one-byte lower
// bound of its cost (LegCostBound): a leg whose bound passes the search's limit is refused unsummed,
// any other summed again. A fan leg (up to FanReach cells, most of the sums) keeps its cost's float
// bits. Both are 0 until a search first sums the leg to its end, so no entry changes a result. A node's
// row holds its bounds, then its fan's costs (only nodes with a fan have any): one place to fetch.
// Searches on any thread fill and read entries as they go (atomically: every writer writes the same).
struct LegCostsUnmap {
    size_t bytes = 0;
    void operator()(uint32_t* p) const;
};
class LegCosts {
public:
    // For a neighbourhood whose fans are prepared for the field's keys. Empty() when the table would
    // take more than maxBytes (its pages are only taken as rows are written).
    LegCosts(std::shared_ptr<const SpreadField> field, const Neighbourhood& hood, size_t maxBytes);
    bool Empty() const { return !rows; }
    bool Fits(const SpreadField& f, const Neighbourhood& hood) const {
        return !Empty() && &f == field.get() && hood.Matches(lat, vert, cellSize);
    }
    // The bounds of a node's lattice legs, in the lattice's order.
    uint8_t* Bounds(int32_t node) const {
        return reinterpret_cast<uint8_t*>(rows.get() + rowStart[static_cast<size_t>(node)]);
    }
    // The costs of a node's fan legs, in its fan's order.
    uint32_t* FanCosts(int32_t node) const {
        return rows.get() + rowStart[static_cast<size_t>(node)] + boundWords;
    }
    int LatticeLegs() const { return static_cast<int>(latticeLegs); }
    // Starts fetching a node's row, for a search about to settle it.
    void Prefetch(int32_t node) const {
        const uint32_t* row = rows.get() + rowStart[static_cast<size_t>(node)];
        const uint32_t* end = rows.get() + rowStart[static_cast<size_t>(node) + 1];
        for (; row < end; row += 64 / sizeof(uint32_t))
            __builtin_prefetch(row);
        __builtin_prefetch(end - 1); // the last line, where the row does not start on one
    }

private:
    std::shared_ptr<const SpreadField> field;
    int lat = 0, vert = 0;
    double cellSize = 0;
    size_t latticeLegs = 0, boundWords = 0;
    std::vector<uint32_t> rowStart; // of each node's row in rows, in words, and the end of the last
    std::unique_ptr<uint32_t[], LegCostsUnmap> rows;
};

// A leg cost's lower bound in one byte, read off the float's bits (no logarithm: the first fires fill
// tens of millions): 1 stands for any cost, 2 to 254 for the cost's exponent and first four mantissa
// bits, 2^-4 minutes and up in steps of at most 6.25 % (254 being at least 3584 minutes), 255 for a
// closed leg (an infinite or undefined sum); 0 is left for "not known".
constexpr int LegCostBoundBits = 4;
constexpr uint32_t LegCostFirstLevel = (127 - 4) << LegCostBoundBits; // 2^-4 as the bits kept
inline uint8_t LegCostBound(float cost) {
    if (!(cost < Closed))
        return 255;
    uint32_t bits;
    std::memcpy(&bits, &cost, sizeof bits);
    // A negative cost, or one below 2^-4 minutes, has its sign bit set or its level below the first.
    if (cost <= 0.0f || (bits >> (23 - LegCostBoundBits)) < LegCostFirstLevel)
        return 1;
    return static_cast<uint8_t>(
        std::min<uint32_t>((bits >> (23 - LegCostBoundBits)) - LegCostFirstLevel + 2, 254));
}
// The least cost of each bound: -infinity for 0 and 1, infinity for 255.
extern const std::array<float, 256> LegCostFloors;
inline float LegCostFloor(uint8_t bound) {
    return LegCostFloors[bound];
}

struct EmberRecord {
    double launchX, launchY, landX, landY, launchTime, landTime;
    int32_t landNode;
};

struct SearchSettings {
    double maxTime = 0; // minutes; 0 or less = unlimited
    double spotProbability = 0;
    double spotDelay = 0;
    uint32_t seed = 0;
    // Threads of the search itself. Arrival times, parents and the settling order do not depend on
    // it; a spotting search draws its embers in settling order and so always runs on one.
    int threads = 1;
    // Leg costs kept across searches; used by a one-thread search over their field without barriers.
    const LegCosts* legCosts = nullptr;
};

// Search results, kept between quick runs so that only the nodes a run touched are cleared.
struct SearchState {
    std::vector<double> arrival;  // minutes, -1 unburned
    std::vector<int32_t> parent;  // node the fastest path came from; -1 ignition; -2 - k ember k
    std::vector<uint8_t> state;   // 0 untouched, 1 open, 2 settled
    std::vector<int32_t> order;   // settled nodes in the order they settled
    std::vector<int32_t> touched; // every node that was opened
    std::vector<EmberRecord> embers;
    // The one-thread search's heap: its entries and each node's place in it (-1 out of it).
    std::vector<int32_t> heapSlot;
    std::vector<uint64_t> heapItems;

    // Sizes the arrays for a grid and clears what the last search left.
    void Prepare(size_t count);
};

struct SearchProgress {
    const std::atomic<bool>* cancel = nullptr;
    std::atomic<double>* progress = nullptr;
    double from = 0, to = 1;
};

// Label-setting search from the seed nodes at time 0. Success or ErrCancelled.
int RunSearch(const SpreadField& field, const uint8_t* barriers, const Neighbourhood& hood,
              const std::vector<int32_t>& seeds, const SearchSettings& settings, SearchState& state,
              const SearchProgress& report);

} // namespace trevasse
