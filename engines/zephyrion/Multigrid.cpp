/*
 * Solves the linear system behind the wind adjustment by conjugate gradients, with one multigrid
 * V-cycle as preconditioner in each iteration. Build must run first: it derives the coarser levels
 * from the fine conductances, allocates the work arrays and starts the threads. Solve then
 * alternates V-cycles with Curvature and Step, and asks its caller for a freshly computed residual
 * before it reports convergence. The sweeps share one Team, through For and Reduce, which hand out
 * chunks of rows or cells. The coarse-level arrays and the two search fields are shared scratch,
 * so only one Solve may run at a time on an object.
 */
#include "engines/zephyrion/Multigrid.h"

#include <algorithm>
#include <cmath>

namespace zephyrion {

namespace {

// Columns are coarsened 2 x 2; every level keeps all layers, which the z-line smoother solves
// exactly, so thin layers near the ground (strong vertical coupling) do not slow the cycle.
constexpr int kCoarsestColumns = 2;
// Keep this even. The coarsest level alternates the colour order from sweep to sweep (0 1, 1 0, 0
// 1, ...), and only an even number of sweeps reads the same backwards, which keeps the V-cycle
// symmetric.
constexpr int kCoarsestSweeps = 8;

// Below twice this many cells a loop stays on the calling thread; see ThreadsFor.
constexpr size_t kCellsPerThread = 10000;

// Columns of one colour solved side by side: each layer's divisions of several columns overlap
// instead of waiting on each other down a single column.
constexpr int kLanes = 8;
// Size of the per-column stack buffers below, so the layer count passed to Build must not exceed
// it. The mesh caps its own layers at 60.
constexpr int kMaxColumnLayers = 64;

// The conductances around one column of a level.
struct Stencil {
    // The west and north conductances are the neighbours' own east and south values, so both
    // columns of a face use the same number and the matrix stays symmetric. kSum also holds the
    // boundary conductance, which has no matching neighbour term: the value beyond a side of the
    // domain is held at 0.
    double kE, kW, kS, kN, kSum, kV;
    size_t c;

    Stencil(const MultigridLevel& lv, int r, int i) {
        c = static_cast<size_t>(r) * lv.nx + i;
        kE = lv.kEast[c];
        kW = i > 0 ? lv.kEast[c - 1] : 0.0;
        kS = lv.kSouth[c];
        kN = r > 0 ? lv.kSouth[c - lv.nx] : 0.0;
        kSum = kE + kW + kS + kN + lv.kBoundary[c];
        kV = lv.kVertical[c];
    }

    // (A x) of the column's layers.
    template <class T>
    void Apply(const T* x, int nx, int layers, const double* sh, const double* vt, double* out) const {
        // A zero conductance marks a missing neighbour. Its pointer then falls back to the column
        // itself, so the read stays inside the array and is multiplied by 0. This needs kEast to
        // be 0 in the last column and kSouth to be 0 in the last row, on every level.
        const T* xc = x + c * layers;
        const T* xE = kE != 0.0 ? xc + layers : xc;
        const T* xW = kW != 0.0 ? xc - layers : xc;
        const T* xS = kS != 0.0 ? xc + static_cast<size_t>(nx) * layers : xc;
        const T* xN = kN != 0.0 ? xc - static_cast<size_t>(nx) * layers : xc;
        for (int k = 0; k < layers; ++k) {
            const double h = kSum * double(xc[k]) - kE * double(xE[k]) - kW * double(xW[k]) -
                             kS * double(xS[k]) - kN * double(xN[k]);
            // Vertical exchange with the layers below and above. The bottom layer has no term
            // toward the ground, so nothing passes through it, while the top layer couples to a
            // value of 0 above the domain.
            double v = 0.0;
            if (k > 0)
                v += vt[k - 1] * (double(xc[k]) - double(xc[k - 1]));
            if (k + 1 < layers)
                v += vt[k] * (double(xc[k]) - double(xc[k + 1]));
            else
                v += vt[k] * double(xc[k]); // the top
            out[k] = sh[k] * h + kV * v;
        }
    }
};

// Cells a member takes at a time in loops over whole fields.
constexpr size_t kCellChunk = size_t(1) << 16;

} // namespace

// The calling thread serves as member 0, so one thread fewer than the size is started. The cap of
// 0xFFFF comes from the 16 bits that hold the member count in the word.
Team::Team(int size) {
    for (int m = 1; m < std::clamp(size, 1, 0xFFFF); ++m)
        workers.emplace_back([this, m] { Work(m); });
}

Team::~Team() {
    // stop is set before the release store of the word, so a member woken by the new round sees
    // it. The low 16 bits are left at 0, so the round asks no member to work.
    stop = true;
    word.store(((word.load(std::memory_order_relaxed) >> 16) + 1) << 16, std::memory_order_release);
    word.notify_all();
    for (std::thread& w : workers)
        w.join();
}

// Runs the task once per member and returns when all have finished, which is why a plain pointer
// to the caller's task is enough. There is one current task and one pending count, so calls must
// not overlap, and a task must not call Run on its own team.
void Team::Run(int count, const std::function<void(int)>& task) {
    count = std::clamp(count, 1, Size());
    if (count == 1) {
        task(0);
        return;
    }
    current = &task;
    // Set before the word is published; otherwise a fast member could decrement the count left
    // from the round before.
    pending.store(count - 1, std::memory_order_relaxed);
    // The round and its member count change in one store, so a member never pairs a round with
    // another round's count.
    word.store((((word.load(std::memory_order_relaxed) >> 16) + 1) << 16) | static_cast<uint32_t>(count),
               std::memory_order_release);
    word.notify_all();
    task(0);
    // Only the last member notifies, so a wait may begin at any intermediate count. The value is
    // read again after each wake, and the acquire makes the members' writes visible to the caller.
    for (int left; (left = pending.load(std::memory_order_acquire)) != 0;)
        pending.wait(left, std::memory_order_acquire);
}

void Team::Work(int member) {
    uint32_t seen = 0;
    for (;;) {
        word.wait(seen, std::memory_order_acquire);
        const uint32_t now = word.load(std::memory_order_acquire);
        if (now == seen)
            continue;
        seen = now;
        if (stop)
            return;
        // A member outside this round's count only notes the round and sleeps again. It must not
        // touch pending, which counts just the members asked to work.
        if (member < static_cast<int>(now & 0xFFFFu)) {
            (*current)(member);
            if (pending.fetch_sub(1, std::memory_order_acq_rel) == 1)
                pending.notify_one();
        }
    }
}

// Members take the next chunk from a shared counter until the range is used up, so chunks run in
// no fixed order or thread, and each starts at a multiple of chunk. A count of 10 with chunk 4
// gives [0, 4), [4, 8) and [8, 10). Bodies must not write to the same elements from different
// chunks.
void Multigrid::For(int members, size_t count, size_t chunk,
                    const std::function<void(size_t, size_t)>& body) const {
    std::atomic<size_t> next{0};
    team->Run(members, [&](int) {
        for (size_t b; (b = next.fetch_add(chunk, std::memory_order_relaxed)) < count;)
            body(b, std::min(count, b + chunk));
    });
}

// Each chunk stores its result in its own slot and the slots are combined in order afterwards, so
// a floating-point sum does not depend on the number of threads or their timing. The result starts
// at 0: an empty range gives 0, and the maximum form suits only values that are not negative.
double Multigrid::Reduce(int members, size_t count, size_t chunk, bool largest,
                         const std::function<double(size_t, size_t)>& body) const {
    std::vector<double> partial((count + chunk - 1) / chunk, 0.0);
    For(members, count, chunk, [&](size_t b, size_t e) { partial[b / chunk] = body(b, e); });
    double result = 0.0;
    for (double v : partial)
        result = largest ? std::max(result, v) : result + v;
    return result;
}

// One thread per full 10000 cells, at least 1 and at most the team's size: 25000 cells ask for 2
// threads. Small coarse levels therefore run without waking anyone.
int Multigrid::ThreadsFor(size_t n) const {
    return static_cast<int>(std::clamp<size_t>(n / kCellsPerThread, 1, static_cast<size_t>(threads)));
}

// Level 0 is the caller's mesh and further levels are added until both directions have at most two
// columns: 5 x 3 becomes 3 x 2, then 2 x 1. The layer arrays serve all levels, since layers are
// never merged.
void Multigrid::Build(MultigridLevel fine, std::vector<double> layerShare, std::vector<double> layerVertical,
                      int threadCount) {
    nz = static_cast<int>(layerShare.size());
    share = std::move(layerShare);
    vertical = std::move(layerVertical);
    threads = std::max(1, threadCount);
    levels.clear();
    levels.push_back(std::move(fine));
    while (levels.back().nx > kCoarsestColumns || levels.back().ny > kCoarsestColumns) {
        MultigridLevel coarse;
        Coarsen(levels.back(), coarse);
        levels.push_back(std::move(coarse));
    }
    // Level 0 gets no x and b of its own, because VCycle receives the caller's arrays there.
    for (size_t l = 1; l < levels.size(); ++l) {
        const size_t n = static_cast<size_t>(levels[l].nx) * levels[l].ny * nz;
        levels[l].x.Allocate(n);
        levels[l].b.Allocate(n);
    }
    team = std::make_unique<Team>(threads);
    const size_t n = Cells();
    cgZ.Allocate(n);
    cgP.Allocate(n);
}

// Conductances of a coarse level: a coarse horizontal face is two fine faces in parallel over twice
// the distance (sum / 2); a coarse vertical face is four fine faces in parallel.
void Multigrid::Coarsen(const MultigridLevel& f, MultigridLevel& c) const {
    c.nx = f.nx > 1 ? (f.nx + 1) / 2 : 1;
    c.ny = f.ny > 1 ? (f.ny + 1) / 2 : 1;
    const size_t n = static_cast<size_t>(c.nx) * c.ny;
    c.kEast.assign(n, 0.0);
    c.kSouth.assign(n, 0.0);
    c.kBoundary.assign(n, 0.0);
    c.kVertical.assign(n, 0.0);
    // A direction that is already one column wide is carried over unmerged, so its factor is 1 and
    // the other direction can go on halving.
    const int fx = f.nx > 1 ? 2 : 1, fy = f.ny > 1 ? 2 : 1;
    for (int fr = 0; fr < f.ny; ++fr)
        for (int fi = 0; fi < f.nx; ++fi) {
            // With five fine columns, the east face of column 1 joins coarse column 0, since (1 +
            // 1) / 2 = 1 is another coarse column. The face of column 0 lies inside the coarse
            // cell and is dropped. Column 4 has no east neighbour, so the last coarse column keeps
            // the 0 that Stencil relies on.
            const size_t fc = static_cast<size_t>(fr) * f.nx + fi;
            const int cr = fr / fy, ci = fi / fx;
            const size_t cc = static_cast<size_t>(cr) * c.nx + ci;
            c.kVertical[cc] += f.kVertical[fc];
            c.kBoundary[cc] += f.kBoundary[fc] / fx;
            // A fine east face on the coarse cell's east edge joins the coarse east face.
            if (fi + 1 < f.nx && (fi + 1) / fx != ci)
                c.kEast[cc] += f.kEast[fc] / fx;
            if (fr + 1 < f.ny && (fr + 1) / fy != cr)
                c.kSouth[cc] += f.kSouth[fc] / fy;
        }
}

// Largest residual relative to its cell's scale. The yardstick holds packed reciprocals of that
// scale, so a product replaces a division per cell.
double Multigrid::Measure(const float* r, const uint16_t* yardstick) const {
    const size_t n = Cells();
    return Reduce(ThreadsFor(n), n, kCellChunk, true, [&](size_t b, size_t e) {
        double worst = 0.0;
        for (size_t i = b; i < e; ++i)
            worst = std::max(worst, std::fabs(double(r[i])) * UnpackYardstick(yardstick[i]));
        return worst;
    });
}

// Returns p . A p, the denominator of the step length. Rows are skipped once a cancel is raised,
// so the caller must check for that before using the sum.
double Multigrid::Curvature(const float* p) const {
    const MultigridLevel& lv = levels.front();
    const int nx = lv.nx, layers = nz;
    // A cancel is seen within a row: a sweep over a large mesh is too long to wait for. Rows are
    // handed out as threads come free, so a thread the system holds back does not stall the sweep.
    return Reduce(ThreadsFor(Cells()), static_cast<size_t>(lv.ny), 4, false, [&](size_t b, size_t e) {
        double sum = 0.0, ap[kMaxColumnLayers];
        for (int r = static_cast<int>(b); r < static_cast<int>(e) && !Cancelled(); ++r)
            for (int i = 0; i < nx; ++i) {
                const Stencil s(lv, r, i);
                s.Apply(p, nx, layers, share.data(), vertical.data(), ap);
                const float* pc = p + s.c * layers;
                for (int k = 0; k < layers; ++k)
                    sum += double(pc[k]) * ap[k];
            }
        return sum;
    });
}

// A p is recomputed here rather than kept from Curvature: one more stencil pass costs less than the
// memory of another full field.
double Multigrid::Step(double alpha, const float* p, double* x, float* r, const uint16_t* yardstick) const {
    const MultigridLevel& lv = levels.front();
    const int nx = lv.nx, layers = nz;
    return Reduce(ThreadsFor(Cells()), static_cast<size_t>(lv.ny), 4, true, [&](size_t b, size_t e) {
        double worst = 0.0, ap[kMaxColumnLayers];
        for (int row = static_cast<int>(b); row < static_cast<int>(e) && !Cancelled(); ++row)
            for (int i = 0; i < nx; ++i) {
                const Stencil s(lv, row, i);
                s.Apply(p, nx, layers, share.data(), vertical.data(), ap);
                const size_t at = s.c * layers;
                for (int k = 0; k < layers; ++k) {
                    x[at + k] += alpha * double(p[at + k]);
                    const float next = static_cast<float>(double(r[at + k]) - alpha * ap[k]);
                    r[at + k] = next;
                    worst = std::max(worst, std::fabs(double(next)) * UnpackYardstick(yardstick[at + k]));
                }
            }
        return worst;
    });
}

// The coarse right side is the sum, not the mean, of the fine residuals under each coarse column,
// because the equations balance total fluxes and the coarse conductances are totals too. Looping
// over coarse rows gives each coarse cell a single writer. At an odd edge the coarse column covers
// one fine column instead of two.
void Multigrid::RestrictResidual(const MultigridLevel& lv, const float* b, const float* x,
                                 MultigridLevel& cv) const {
    const int fx = lv.nx > 1 ? 2 : 1, fy = lv.ny > 1 ? 2 : 1;
    const int layers = nz;
    float* cb = cv.b.data();
    For(ThreadsFor(static_cast<size_t>(lv.nx) * lv.ny * nz), static_cast<size_t>(cv.ny), 2,
        [&](size_t from, size_t to) {
            double ax[kMaxColumnLayers], sum[kMaxColumnLayers];
            for (int cr = static_cast<int>(from); cr < static_cast<int>(to); ++cr)
                for (int ci = 0; ci < cv.nx; ++ci) {
                    std::fill(sum, sum + layers, 0.0);
                    for (int fr = cr * fy; fr < std::min(lv.ny, cr * fy + fy); ++fr)
                        for (int fi = ci * fx; fi < std::min(lv.nx, ci * fx + fx); ++fi) {
                            const Stencil s(lv, fr, fi);
                            s.Apply(x, lv.nx, layers, share.data(), vertical.data(), ax);
                            const float* bc = b + s.c * layers;
                            for (int k = 0; k < layers; ++k)
                                sum[k] += double(bc[k]) - ax[k];
                        }
                    float* dst = cb + (static_cast<size_t>(cr) * cv.nx + ci) * layers;
                    for (int k = 0; k < layers; ++k)
                        dst[k] = static_cast<float>(sum[k]);
                }
        });
}

// Gauss-Seidel by z-lines on the columns of one colour of a checkerboard: each column's layers are
// solved together (tridiagonal), the columns of one colour independently.
void Multigrid::Smooth(const MultigridLevel& lv, const float* b, float* x, int color, bool fresh) const {
    // Only half of the columns are solved in a pass, hence half of the cells. A column's four
    // neighbours all have the other colour, so rows can be handed out in any order without
    // changing the result.
    const int members = ThreadsFor(static_cast<size_t>(lv.nx) * lv.ny * nz / 2);
    For(members, static_cast<size_t>(lv.ny), 4, [&](size_t from, size_t to) {
        for (int r = static_cast<int>(from); r < static_cast<int>(to) && !Cancelled(); ++r)
            SmoothRow(lv, b, x, color, r, fresh);
    });
}

void Multigrid::SmoothRow(const MultigridLevel& lv, const float* b, float* x, int color, int r,
                          bool fresh) const {
    const int nx = lv.nx, layers = nz;
    const double* sh = share.data();
    const double* vt = vertical.data();
    {
        double rhs[kMaxColumnLayers][kLanes], diag[kMaxColumnLayers][kLanes], upper[kMaxColumnLayers][kLanes];
        for (int i0 = (r + color) & 1; i0 < nx; i0 += 2 * kLanes) {
            // Columns of this colour left in the row, two apart. With 21 columns and i0 = 0, the
            // first batch takes 8 (columns 0 to 14); the next starts at 16 and takes (21 - 16 + 1)
            // / 2 = 3, columns 16, 18 and 20.
            const int lanes = std::min(kLanes, (nx - i0 + 1) / 2);
            for (int j = 0; j < kLanes; ++j) {
                if (j >= lanes) { // an idle lane solves 1 x = 0
                    for (int k = 0; k < layers; ++k) {
                        rhs[k][j] = 0.0;
                        diag[k][j] = 1.0;
                        upper[k][j] = 0.0;
                    }
                    continue;
                }
                const Stencil s(lv, r, i0 + 2 * j);
                const float* xc = x + s.c * layers;
                const float* xE = s.kE != 0.0 ? xc + layers : xc;
                const float* xW = s.kW != 0.0 ? xc - layers : xc;
                const float* xS = s.kS != 0.0 ? xc + static_cast<size_t>(nx) * layers : xc;
                const float* xN = s.kN != 0.0 ? xc - static_cast<size_t>(nx) * layers : xc;
                const float* bc = b + s.c * layers;
                for (int k = 0; k < layers; ++k) {
                    // A fresh sweep leaves the neighbours out entirely, so x may still hold values
                    // from an earlier cycle.
                    rhs[k][j] = fresh ? double(bc[k])
                                      : double(bc[k]) + sh[k] * (s.kE * double(xE[k]) + s.kW * double(xW[k]) +
                                                                 s.kS * double(xS[k]) + s.kN * double(xN[k]));
                    diag[k][j] = sh[k] * s.kSum + s.kV * (vt[k] + (k > 0 ? vt[k - 1] : 0.0));
                    upper[k][j] = -s.kV * vt[k];
                }
            }
            // Thomas algorithm; the matrix is symmetric and diagonally dominant.
            for (int k = 1; k < layers; ++k)
                for (int j = 0; j < kLanes; ++j) {
                    // For two layers with diagonals 2, coupling -1 and right side 1, 1: m = -0.5
                    // turns the second row into 1.5 x = 1.5, so x = 1. Back substitution then
                    // gives (1 + 1) / 2 = 1 for the first. The solution overwrites rhs.
                    const double m = upper[k - 1][j] / diag[k - 1][j];
                    diag[k][j] -= m * upper[k - 1][j];
                    rhs[k][j] -= m * rhs[k - 1][j];
                }
            for (int j = 0; j < kLanes; ++j)
                rhs[layers - 1][j] /= diag[layers - 1][j];
            for (int k = layers - 2; k >= 0; --k)
                for (int j = 0; j < kLanes; ++j)
                    rhs[k][j] = (rhs[k][j] - upper[k][j] * rhs[k + 1][j]) / diag[k][j];
            for (int j = 0; j < lanes; ++j) {
                float* xc = x + (static_cast<size_t>(r) * nx + i0 + 2 * j) * layers;
                for (int k = 0; k < layers; ++k)
                    xc[k] = static_cast<float>(rhs[k][j]);
            }
        }
    }
}

// Symmetric V-cycle (red-black before, black-red after), so it preconditions conjugate gradients.
void Multigrid::VCycle(size_t index, const float* b, float* x) const {
    const MultigridLevel& lv = levels[index];
    const size_t n = static_cast<size_t>(lv.nx) * lv.ny * nz;
    const int members = ThreadsFor(n);
    if (index + 1 == levels.size()) {
        // Unlike on the finer levels, the sweeps here read the neighbours from the start, so the
        // values of the last cycle must be cleared.
        For(members, n, kCellChunk, [&](size_t from, size_t to) { std::fill(x + from, x + to, 0.0f); });
        for (int s = 0; s < kCoarsestSweeps; ++s) {
            Smooth(lv, b, x, s & 1);
            Smooth(lv, b, x, (s + 1) & 1);
        }
        return;
    }
    if (Cancelled())
        return;
    // x starts at 0: the first sweep sees no neighbours and writes every cell of its colour, the
    // second every other cell, so x needs no pass to clear it.
    Smooth(lv, b, x, 0, true);
    Smooth(lv, b, x, 1);
    if (Cancelled())
        return;
    MultigridLevel& cv = levels[index + 1];
    RestrictResidual(lv, b, x, cv);
    VCycle(index + 1, cv.b.data(), cv.x.data());
    const int fx = lv.nx > 1 ? 2 : 1, fy = lv.ny > 1 ? 2 : 1;
    const int layers = nz;
    const float* cx = cv.x.data();
    // Every fine column adds the correction of the coarse column it lies in, unchanged. This is
    // the transpose of the summing in RestrictResidual, which the symmetry of the cycle needs.
    For(members, static_cast<size_t>(lv.ny), 4, [&](size_t from, size_t to) {
        for (int fr = static_cast<int>(from); fr < static_cast<int>(to); ++fr)
            for (int fi = 0; fi < lv.nx; ++fi) {
                const float* src = cx + (static_cast<size_t>(fr / fy) * cv.nx + fi / fx) * layers;
                float* dst = x + (static_cast<size_t>(fr) * lv.nx + fi) * layers;
                for (int k = 0; k < layers; ++k)
                    dst[k] += src[k];
            }
    });
    // The colours run in the reverse of the order used on the way down. Swapping these two calls
    // would break the symmetry that conjugate gradients depend on.
    Smooth(lv, b, x, 1);
    Smooth(lv, b, x, 0);
}

// On entry r must already hold the residual of the starting x, and it is overwritten. trueResidual
// must recompute r in place from x. After a cancel x holds a partly finished solution.
PcgResult Multigrid::Solve(double* x, float* r, const uint16_t* yardstick, double tolerance,
                           int maxIterations, const std::atomic<bool>* cancel,
                           const std::function<void(double)>& progress,
                           const std::function<void(const double* x, float* r)>& trueResidual) {
    cancelFlag = cancel;
    PcgResult result;
    const size_t n = Cells();
    const int members = ThreadsFor(n);
    float *z = cgZ.data(), *p = cgP.data();

    double worst = Measure(r, yardstick);
    const double first = std::max(worst, tolerance);
    result.residual = worst;
    bool exact = true; // r is the true residual, not the recursively updated one
    auto refresh = [&]() {
        trueResidual(x, r);
        worst = Measure(r, yardstick);
        result.residual = worst;
        exact = true;
    };
    for (;;) {
        // Only a recomputed residual counts as converged. The one updated by Step drifts from the
        // true value through rounding, as r is kept in float.
        if (worst <= tolerance && exact) {
            result.converged = true;
            return result;
        }
        if (worst <= tolerance || result.iterations >= maxIterations) {
            if (!exact)
                refresh();
            // Checked after the refresh, because a cancel can cut the recomputation short and
            // leave a measure that means nothing.
            if (Cancelled()) {
                result.cancelled = true;
                return result;
            }
            // If the true residual is still too large and iterations remain, control falls through
            // and the search restarts from that residual.
            if (worst <= tolerance || result.iterations >= maxIterations) {
                result.converged = worst <= tolerance;
                return result;
            }
        }
        // The search directions start (again) from the residual.
        VCycle(0, r, z);
        // Besides forming r . z, this pass copies z into p as the first search direction.
        double rz = Reduce(members, n, kCellChunk, false, [&](size_t b, size_t e) {
            double sum = 0.0;
            for (size_t i = b; i < e; ++i) {
                p[i] = z[i];
                sum += double(r[i]) * double(z[i]);
            }
            return sum;
        });
        bool stalled = false;
        while (result.iterations < maxIterations) {
            if (Cancelled()) {
                result.cancelled = true;
                return result;
            }
            const double pq = Curvature(p);
            if (Cancelled()) {
                result.cancelled = true;
                return result;
            }
            // Written as a negation so that a NaN also ends the search, before it can reach the
            // division below.
            if (!(pq > 0.0)) {
                stalled = true; // the residual is at rounding level
                break;
            }
            const double alpha = rz / pq;
            worst = Step(alpha, p, x, r, yardstick);
            exact = false;
            ++result.iterations;
            result.residual = worst;
            // Progress is the share of the needed orders of magnitude: from 1 to a tolerance of
            // 1e-4, a residual of 1e-2 reports 0.5. The clamp covers a residual that rises above
            // its first value. The division is sound because a start within tolerance has already
            // returned, so first exceeds tolerance here.
            if (progress && worst > 0.0)
                progress(std::clamp(std::log(first / worst) / std::log(first / tolerance), 0.0, 1.0));
            if (worst <= tolerance)
                break;
            VCycle(0, r, z);
            // A cancelled V-cycle leaves z incomplete, so it must not enter the next direction.
            if (Cancelled()) {
                result.cancelled = true;
                return result;
            }
            const double rzNew = Reduce(members, n, kCellChunk, false, [&](size_t b, size_t e) {
                double sum = 0.0;
                for (size_t i = b; i < e; ++i)
                    sum += double(r[i]) * double(z[i]);
                return sum;
            });
            // The new direction is z plus beta times the old one. This short form, which keeps no
            // earlier directions, holds only while the preconditioner is symmetric and the same in
            // every iteration.
            const double beta = rzNew / rz;
            rz = rzNew;
            For(members, n, kCellChunk, [&](size_t b, size_t e) {
                for (size_t i = b; i < e; ++i)
                    p[i] = static_cast<float>(double(z[i]) + beta * double(p[i]));
            });
        }
        // Restarting would gain nothing at this point, so the result is judged once on the true
        // residual and returned, converged or not.
        if (stalled) {
            if (!exact)
                refresh();
            result.converged = worst <= tolerance;
            result.cancelled = Cancelled();
            return result;
        }
    }
}

} // namespace zephyrion
