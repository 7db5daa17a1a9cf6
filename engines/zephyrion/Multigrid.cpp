#include "engines/zephyrion/Multigrid.h"

#include <algorithm>
#include <cmath>

namespace zephyrion {

namespace {

// Columns are coarsened 2 x 2; every level keeps all layers, which the z-line smoother solves
// exactly, so thin layers near the ground (strong vertical coupling) do not slow the cycle.
constexpr int kCoarsestColumns = 2;
constexpr int kCoarsestSweeps = 8;

constexpr size_t kCellsPerThread = 100000;

} // namespace

int Multigrid::ThreadsFor(size_t n) const {
    return static_cast<int>(std::clamp<size_t>(n / kCellsPerThread, 1, static_cast<size_t>(threads)));
}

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
    for (size_t l = 1; l < levels.size(); ++l) {
        const size_t n = static_cast<size_t>(levels[l].nx) * levels[l].ny * nz;
        levels[l].x.Allocate(n);
        levels[l].b.Allocate(n);
        levels[l].r.Allocate(n);
    }
    const size_t n = Cells();
    for (BigArray<double>* v : {&cgR, &cgZ, &cgP, &cgQ})
        v->Allocate(n);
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
    const int fx = f.nx > 1 ? 2 : 1, fy = f.ny > 1 ? 2 : 1;
    for (int fr = 0; fr < f.ny; ++fr)
        for (int fi = 0; fi < f.nx; ++fi) {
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

void Multigrid::ApplyLevel(const MultigridLevel& lv, const double* x, double* y, const double* b) const {
    const int nx = lv.nx, ny = lv.ny, layers = nz;
    const double* sh = share.data();
    const double* vt = vertical.data();
    const int team = ThreadsFor(static_cast<size_t>(nx) * ny * nz);
    // A cancel is seen within a row: a sweep over a large mesh is too long to wait for. Rows are
    // handed out as threads come free, so a thread the system holds back does not stall the sweep.
#pragma omp parallel for num_threads(team) schedule(dynamic, 4)
    for (int r = 0; r < ny; ++r) {
        if (Cancelled())
            continue;
        for (int i = 0; i < nx; ++i) {
            const size_t c = static_cast<size_t>(r) * nx + i;
            const double kE = lv.kEast[c], kW = i > 0 ? lv.kEast[c - 1] : 0.0, kS = lv.kSouth[c],
                         kN = r > 0 ? lv.kSouth[c - nx] : 0.0, kB = lv.kBoundary[c], kV = lv.kVertical[c];
            const double kSum = kE + kW + kS + kN + kB;
            const double* xc = x + c * layers;
            const double* xE = kE != 0.0 ? xc + layers : xc;
            const double* xW = kW != 0.0 ? xc - layers : xc;
            const double* xS = kS != 0.0 ? xc + static_cast<size_t>(nx) * layers : xc;
            const double* xN = kN != 0.0 ? xc - static_cast<size_t>(nx) * layers : xc;
            double* yc = y + c * layers;
            for (int k = 0; k < layers; ++k) {
                double h = kSum * xc[k] - kE * xE[k] - kW * xW[k] - kS * xS[k] - kN * xN[k];
                double v = 0.0;
                if (k > 0)
                    v += vt[k - 1] * (xc[k] - xc[k - 1]);
                if (k + 1 < layers)
                    v += vt[k] * (xc[k] - xc[k + 1]);
                else
                    v += vt[k] * xc[k]; // the top
                const double ax = sh[k] * h + kV * v;
                yc[k] = b ? b[c * layers + k] - ax : ax;
            }
        }
    }
}

void Multigrid::Apply(const double* x, double* y) const {
    ApplyLevel(levels.front(), x, y);
}

void Multigrid::Residual(const MultigridLevel& lv, const double* b, const double* x, double* r) const {
    ApplyLevel(lv, x, r, b);
}

// Gauss-Seidel by z-lines on the columns of one colour of a checkerboard: each column's layers are
// solved together (tridiagonal), the columns of one colour independently.
void Multigrid::Smooth(const MultigridLevel& lv, const double* b, double* x, int color) const {
    const int nx = lv.nx, ny = lv.ny, layers = nz;
    const double* sh = share.data();
    const double* vt = vertical.data();
    const int team = ThreadsFor(static_cast<size_t>(nx) * ny * nz / 2);
#pragma omp parallel for num_threads(team) schedule(dynamic, 4)
    for (int r = 0; r < ny; ++r) {
        if (Cancelled())
            continue;
        double rhs[64], diag[64], upper[64];
        for (int i = (r + color) & 1; i < nx; i += 2) {
            const size_t c = static_cast<size_t>(r) * nx + i;
            const double kE = lv.kEast[c], kW = i > 0 ? lv.kEast[c - 1] : 0.0, kS = lv.kSouth[c],
                         kN = r > 0 ? lv.kSouth[c - nx] : 0.0, kB = lv.kBoundary[c], kV = lv.kVertical[c];
            const double kSum = kE + kW + kS + kN + kB;
            double* xc = x + c * layers;
            const double* xE = kE != 0.0 ? xc + layers : xc;
            const double* xW = kW != 0.0 ? xc - layers : xc;
            const double* xS = kS != 0.0 ? xc + static_cast<size_t>(nx) * layers : xc;
            const double* xN = kN != 0.0 ? xc - static_cast<size_t>(nx) * layers : xc;
            const double* bc = b + c * layers;
            for (int k = 0; k < layers; ++k) {
                rhs[k] = bc[k] + sh[k] * (kE * xE[k] + kW * xW[k] + kS * xS[k] + kN * xN[k]);
                diag[k] = sh[k] * kSum + kV * (vt[k] + (k > 0 ? vt[k - 1] : 0.0));
                upper[k] = -kV * vt[k];
            }
            // Thomas algorithm; the matrix is symmetric and diagonally dominant.
            for (int k = 1; k < layers; ++k) {
                const double m = upper[k - 1] / diag[k - 1];
                diag[k] -= m * upper[k - 1];
                rhs[k] -= m * rhs[k - 1];
            }
            xc[layers - 1] = rhs[layers - 1] / diag[layers - 1];
            for (int k = layers - 2; k >= 0; --k)
                xc[k] = (rhs[k] - upper[k] * xc[k + 1]) / diag[k];
        }
    }
}

// Symmetric V-cycle (red-black before, black-red after), so it preconditions conjugate gradients.
void Multigrid::VCycle(size_t index, const double* b, double* x) const {
    const MultigridLevel& lv = levels[index];
    const size_t n = static_cast<size_t>(lv.nx) * lv.ny * nz;
    std::fill(x, x + n, 0.0);
    if (index + 1 == levels.size()) {
        for (int s = 0; s < kCoarsestSweeps; ++s) {
            Smooth(lv, b, x, s & 1);
            Smooth(lv, b, x, (s + 1) & 1);
        }
        return;
    }
    if (Cancelled())
        return;
    Smooth(lv, b, x, 0);
    Smooth(lv, b, x, 1);
    if (Cancelled())
        return;
    double* res = index == 0 ? cgQ.data() : levels[index].r.data();
    Residual(lv, b, x, res);

    MultigridLevel& cv = levels[index + 1];
    const int fx = lv.nx > 1 ? 2 : 1, fy = lv.ny > 1 ? 2 : 1;
    const int layers = nz;
    double* cb = cv.b.data();
    const int team = ThreadsFor(n);
    // Restriction sums the fine residuals of each coarse cell (a flux balance).
#pragma omp parallel for num_threads(team) schedule(static)
    for (int cr = 0; cr < cv.ny; ++cr)
        for (int ci = 0; ci < cv.nx; ++ci) {
            double* dst = cb + (static_cast<size_t>(cr) * cv.nx + ci) * layers;
            std::fill(dst, dst + layers, 0.0);
            for (int fr = cr * fy; fr < std::min(lv.ny, cr * fy + fy); ++fr)
                for (int fi = ci * fx; fi < std::min(lv.nx, ci * fx + fx); ++fi) {
                    const double* src = res + (static_cast<size_t>(fr) * lv.nx + fi) * layers;
                    for (int k = 0; k < layers; ++k)
                        dst[k] += src[k];
                }
        }
    VCycle(index + 1, cv.b.data(), cv.x.data());
    const double* cx = cv.x.data();
#pragma omp parallel for num_threads(team) schedule(static)
    for (int fr = 0; fr < lv.ny; ++fr)
        for (int fi = 0; fi < lv.nx; ++fi) {
            const double* src = cx + (static_cast<size_t>(fr / fy) * cv.nx + fi / fx) * layers;
            double* dst = x + (static_cast<size_t>(fr) * lv.nx + fi) * layers;
            for (int k = 0; k < layers; ++k)
                dst[k] += src[k];
        }
    Smooth(lv, b, x, 1);
    Smooth(lv, b, x, 0);
}

PcgResult Multigrid::Solve(const double* b, double* x, const float* scale, double tolerance,
                           int maxIterations, const std::atomic<bool>* cancel,
                           const std::function<void(double)>& progress) {
    cancelFlag = cancel;
    PcgResult result;
    const size_t n = Cells();
    const int team = ThreadsFor(n);
    double *r = cgR.data(), *z = cgZ.data(), *p = cgP.data(), *q = cgQ.data();
    Residual(levels.front(), b, x, r);

    auto measure = [&]() {
        double worst = 0.0;
#pragma omp parallel for num_threads(team) reduction(max : worst) schedule(static)
        for (size_t i = 0; i < n; ++i)
            worst = std::max(worst, std::fabs(r[i]) * scale[i]);
        return worst;
    };
    double worst = measure();
    const double first = std::max(worst, tolerance);
    result.residual = worst;
    if (worst <= tolerance) {
        result.converged = true;
        return result;
    }
    VCycle(0, r, z);
    std::copy(z, z + n, p);
    double rz = 0.0;
#pragma omp parallel for num_threads(team) reduction(+ : rz) schedule(static)
    for (size_t i = 0; i < n; ++i)
        rz += r[i] * z[i];

    for (int it = 1; it <= maxIterations; ++it) {
        if (Cancelled()) {
            result.cancelled = true;
            return result;
        }
        Apply(p, q);
        if (Cancelled()) {
            result.cancelled = true;
            return result;
        }
        double pq = 0.0;
#pragma omp parallel for num_threads(team) reduction(+ : pq) schedule(static)
        for (size_t i = 0; i < n; ++i)
            pq += p[i] * q[i];
        if (!(pq > 0.0))
            break; // the residual is at rounding level
        const double alpha = rz / pq;
        worst = 0.0;
#pragma omp parallel for num_threads(team) reduction(max : worst) schedule(static)
        for (size_t i = 0; i < n; ++i) {
            x[i] += alpha * p[i];
            r[i] -= alpha * q[i];
            worst = std::max(worst, std::fabs(r[i]) * scale[i]);
        }
        result.iterations = it;
        result.residual = worst;
        if (progress && worst > 0.0)
            progress(std::clamp(std::log(first / worst) / std::log(first / tolerance), 0.0, 1.0));
        if (worst <= tolerance) {
            result.converged = true;
            break;
        }
        VCycle(0, r, z);
        if (Cancelled()) {
            result.cancelled = true;
            return result;
        }
        double rzNew = 0.0;
#pragma omp parallel for num_threads(team) reduction(+ : rzNew) schedule(static)
        for (size_t i = 0; i < n; ++i)
            rzNew += r[i] * z[i];
        const double beta = rzNew / rz;
        rz = rzNew;
#pragma omp parallel for num_threads(team) schedule(static)
        for (size_t i = 0; i < n; ++i)
            p[i] = z[i] + beta * p[i];
    }
    // The recursive residual drifts from the true one; report the true one.
    Residual(levels.front(), b, x, r);
    result.residual = measure();
    result.converged = result.converged || result.residual <= tolerance;
    return result;
}

} // namespace zephyrion
