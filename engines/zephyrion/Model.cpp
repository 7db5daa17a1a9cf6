// The terrain-following mesh, the initial field and the variational adjustment.
//
// Sherman (1978): the adjusted wind u minimises the weighted change
//   integral of alpha1^2 (u-u0)^2 + alpha1^2 (v-v0)^2 + alpha2^2 (w-w0)^2
// under div u = 0, so u = u0 + grad(lambda) (scaled) with lambda from an elliptic problem. Here the
// constraint is kept in flux form on a mesh of columns (one per wind cell) split into layers that
// follow the ground: side faces are vertical, the faces between layers follow the ground. The
// discrete problem is D K D^T lambda = D F0 for the face fluxes F = F0 - K D^T lambda, so the
// divergence of the adjusted field is exactly the solver's residual.
#include "engines/zephyrion/Multigrid.h"
#include "engines/zephyrion/SlopeFlow.h"
#include "engines/zephyrion/Zephyrion.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include <omp.h>

namespace zephyrion {

namespace {

constexpr double kTwentyFeetM = 6.096;
// Albini and Baughman (1979): roughness length and zero-plane displacement of a vegetation layer.
constexpr double kRoughnessPerHeight = 0.13;
constexpr double kDisplacementPerHeight = 0.64;
constexpr double kMinRoughnessM = 0.01; // open ground
constexpr double kDegToRad = 3.14159265358979323846 / 180.0;
constexpr int kMaxLayers = 60;

// Ratio of the layer thicknesses for a first layer t1 and n layers filling a depth.
double StretchRatio(double depth, double t1, int n) {
    if (t1 * n >= depth)
        return 1.0;
    double lo = 1.0, hi = 4.0;
    for (int i = 0; i < 100; ++i) {
        const double mid = 0.5 * (lo + hi);
        const double sum = t1 * (std::pow(mid, n) - 1.0) / (mid - 1.0);
        (sum > depth ? hi : lo) = mid;
    }
    return 0.5 * (lo + hi);
}

} // namespace

// The initial field of one solve: the domain wind on a log profile plus slope flows.
struct InitialField {
    double east = 0, north = 0; // domain wind at the 20-ft height, mi/h
    bool slopeFlows = false;
    std::vector<SlopeFlowColumn> slope;
};

class Mesh {
public:
    Mesh(Terrain t, const SolverOptions& options);

    Terrain terrain;
    int nx = 0, ny = 0, nz = 0;
    double res = 0;
    double top = 0; // flat top of the domain, m
    int threads = 1;
    std::vector<double> sig, sigC, dsig, gz;
    // Per column only what cannot be recomputed in a few operations: a field of the mesh is 8 bytes
    // per column, the solver's 26 per cell.
    std::vector<double> depth, logNorm;
    Multigrid mg;
    BigArray<double> lambda;
    BigArray<float> residual;     // divergence of the adjusted field, b - A lambda
    BigArray<uint16_t> yardstick; // 1 / the flux entering each cell of the initial field
    InitialField field;

    size_t Columns() const { return static_cast<size_t>(nx) * ny; }
    // Depth of the column's east and south faces: the mean of the two columns, or its own on a side.
    double FaceDepthE(size_t c) const {
        return c % nx + 1 < size_t(nx) ? 0.5 * (depth[c] + depth[c + 1]) : depth[c];
    }
    double FaceDepthS(size_t c) const {
        return c + nx < Columns() ? 0.5 * (depth[c] + depth[c + nx]) : depth[c];
    }
    double FaceDepthW(size_t c) const { return c % nx > 0 ? FaceDepthE(c - 1) : depth[c]; }
    double FaceDepthN(size_t c) const { return c >= static_cast<size_t>(nx) ? FaceDepthS(c - nx) : depth[c]; }
    // Ground slope from the face heights, so a uniform wind over any terrain is divergence-free.
    double SlopeX(size_t c) const { return (FaceDepthW(c) - FaceDepthE(c)) / res; }
    double SlopeY(size_t c) const { return (FaceDepthS(c) - FaceDepthN(c)) / res; }
    double Vegetation(size_t c) const { return std::max(0.0, double(terrain.vegetationHeightM[c])); }
    double Roughness(size_t c) const { return std::max(kMinRoughnessM, kRoughnessPerHeight * Vegetation(c)); }
    double Displacement(size_t c) const { return kDisplacementPerHeight * Vegetation(c); }
    double ReferenceHeight(size_t c) const { return Vegetation(c) + kTwentyFeetM; }

    double LogProfile(size_t c, double z) const {
        const double above = z - Displacement(c), z0 = Roughness(c);
        return above > z0 ? std::log(above / z0) / logNorm[c] : 0.0;
    }
    // Mean of the log profile over [z1, z2] above the ground.
    double LogMean(size_t c, double z1, double z2) const {
        const double disp = Displacement(c), z0 = Roughness(c);
        auto integral = [&](double z) {
            const double above = z - disp;
            if (above <= z0)
                return 0.0;
            return (above * (std::log(above / z0) - 1.0) + z0) / logNorm[c];
        };
        if (z2 - z1 < 1e-9)
            return LogProfile(c, z1);
        return (integral(z2) - integral(z1)) / (z2 - z1);
    }
    // Mean east and north initial wind over [z1, z2] above the ground of column c.
    void MeanWind(size_t c, double z1, double z2, double& u, double& v) const {
        const double p = LogMean(c, z1, z2);
        u = field.east * p;
        v = field.north * p;
        if (field.slopeFlows) {
            const SlopeFlowColumn& s = field.slope[c];
            const double along = s.MeanAlongSlope(z1, z2);
            u += s.eastShare * along;
            v += s.northShare * along;
        }
    }
    void PointWind(size_t c, double z, double& u, double& v, double& w) const {
        const double p = LogProfile(c, z);
        u = field.east * p;
        v = field.north * p;
        w = 0.0;
        if (field.slopeFlows) {
            const SlopeFlowColumn& s = field.slope[c];
            const double along = s.AlongSlope(z);
            u += s.eastShare * along;
            v += s.northShare * along;
            w += s.upShare * along;
        }
    }

    // Initial fluxes of one column's faces, per layer: east, west, north, south (positive toward east
    // and north) and top (positive upward; 0 at the domain top).
    // knownWest: fw already holds the west face, the east face of the column before in the row.
    void InitialFluxes(size_t c, double* fe, double* fw, double* fn, double* fs, double* ft,
                       bool knownWest = false) const;
    // Mean initial wind toward the east (or north) over each layer of a face of depth d, from the
    // profile of column c; the profile's integral is shared by the layers' bounds.
    void LayerWind(size_t c, double d, bool eastward, double* out) const;
    // Initial flux through each layer of a face of depth d between columns c and other (other ==
    // c on a side of the domain).
    void FaceFlux(size_t c, size_t other, double d, bool eastward, double* flux) const;
    // The same with the adjustment of the current multiplier.
    // initialEast, when given, receives the initial east flux before the adjustment.
    void AdjustedFluxes(size_t c, double* fe, double* fw, double* fn, double* fs, double* ft,
                        bool knownWest = false, double* initialEast = nullptr) const;

    // The residual from the face fluxes of the current multiplier: with the multiplier at 0 it is
    // the right side, and then the yardstick is set too. Stops early (the residual is then
    // unusable) when cancel is raised.
    void Divergence(const std::atomic<bool>* cancel, bool setYardstick);
    double MaxRelativeDivergence() const;
    // Change of the horizontal wind at a height above ground of column c.
    void Adjustment(size_t c, double z, double& du, double& dv) const;
};

Mesh::Mesh(Terrain t, const SolverOptions& options) : terrain(std::move(t)) {
    nx = terrain.grid.cols;
    ny = terrain.grid.rows;
    nz = std::clamp(options.layers, 4, kMaxLayers);
    res = terrain.grid.cellSize;
    const int requested = options.threads > 0 ? options.threads : omp_get_max_threads();
    const size_t columns = Columns();
    // Small meshes run on fewer threads: waking a team costs more than their work.
    threads = static_cast<int>(std::clamp<size_t>(columns * nz / 100000, 1, static_cast<size_t>(requested)));

    double low = 1e300, high = -1e300, vegTop = 0;
    for (size_t c = 0; c < columns; ++c) {
        low = std::min(low, double(terrain.elevationM[c]));
        high = std::max(high, double(terrain.elevationM[c]));
        vegTop = std::max(vegTop, double(terrain.vegetationHeightM[c]));
    }
    // Well above the terrain: the perturbation of a hill decays over a few of its widths.
    double above = options.topHeightM;
    if (!(above > 0))
        above = std::max({1500.0, 4.0 * (high - low), 10.0 * (vegTop + kTwentyFeetM)});
    top = high + above;

    // Layers finer near the ground, as a geometric series over the shallowest column.
    const double shallow = top - high;
    const double ratio = StretchRatio(shallow, std::min(options.firstLayerM, shallow / nz), nz);
    sig.assign(nz + 1, 0.0);
    double thick = 1.0, sum = 0.0;
    for (int k = 0; k < nz; ++k) {
        sum += thick;
        sig[k + 1] = sum;
        thick *= ratio;
    }
    for (double& s : sig)
        s /= sum;
    sig[nz] = 1.0;
    sigC.resize(nz);
    dsig.resize(nz);
    gz.resize(nz);
    for (int k = 0; k < nz; ++k) {
        sigC[k] = 0.5 * (sig[k] + sig[k + 1]);
        dsig[k] = sig[k + 1] - sig[k];
    }
    for (int k = 0; k + 1 < nz; ++k)
        gz[k] = 1.0 / (sigC[k + 1] - sigC[k]);
    gz[nz - 1] = 1.0 / (1.0 - sigC[nz - 1]);

    depth.resize(columns);
    logNorm.resize(columns);
#pragma omp parallel for num_threads(threads) schedule(static)
    for (size_t c = 0; c < columns; ++c) {
        depth[c] = top - terrain.elevationM[c];
        logNorm[c] = std::log((ReferenceHeight(c) - Displacement(c)) / Roughness(c));
    }

    MultigridLevel fine;
    fine.nx = nx;
    fine.ny = ny;
    fine.kEast.resize(columns);
    fine.kSouth.resize(columns);
    fine.kBoundary.resize(columns);
    fine.kVertical.resize(columns);
#pragma omp parallel for num_threads(threads) schedule(static)
    for (int r = 0; r < ny; ++r)
        for (int i = 0; i < nx; ++i) {
            const size_t c = static_cast<size_t>(r) * nx + i;
            fine.kEast[c] = i + 1 < nx ? FaceDepthE(c) : 0.0;
            fine.kSouth[c] = r + 1 < ny ? FaceDepthS(c) : 0.0;
            // A side face is half a cell from the held boundary.
            const int sides = (i == 0) + (i + 1 == nx) + (r == 0) + (r + 1 == ny);
            fine.kBoundary[c] = 2.0 * depth[c] * sides;
            fine.kVertical[c] = options.stabilityRatio * res * res / depth[c];
        }
    mg.Build(std::move(fine), dsig, gz, requested);
    lambda.Allocate(columns * nz);
    residual.Allocate(columns * nz);
    yardstick.Allocate(columns * nz);
}

void Mesh::LayerWind(size_t c, double d, bool eastward, double* out) const {
    const double disp = Displacement(c), z0 = Roughness(c);
    double integral[kMaxLayers + 1];
    for (int k = 0; k <= nz; ++k) {
        const double above = sig[k] * d - disp;
        integral[k] = above <= z0 ? 0.0 : (above * (std::log(above / z0) - 1.0) + z0) / logNorm[c];
    }
    const double domain = eastward ? field.east : field.north;
    for (int k = 0; k < nz; ++k) {
        const double z1 = sig[k] * d, z2 = sig[k + 1] * d;
        const double p = z2 - z1 < 1e-9 ? LogProfile(c, z1) : (integral[k + 1] - integral[k]) / (z2 - z1);
        out[k] = domain * p;
        if (field.slopeFlows) {
            const SlopeFlowColumn& s = field.slope[c];
            out[k] += (eastward ? s.eastShare : s.northShare) * s.MeanAlongSlope(z1, z2);
        }
    }
}

void Mesh::FaceFlux(size_t c, size_t other, double d, bool eastward, double* flux) const {
    double here[kMaxLayers], there[kMaxLayers];
    LayerWind(c, d, eastward, here);
    if (other != c) {
        LayerWind(other, d, eastward, there);
        for (int k = 0; k < nz; ++k)
            here[k] = 0.5 * (here[k] + there[k]);
    }
    for (int k = 0; k < nz; ++k)
        flux[k] = here[k] * res * dsig[k] * d;
}

void Mesh::InitialFluxes(size_t c, double* fe, double* fw, double* fn, double* fs, double* ft,
                         bool knownWest) const {
    const int i = static_cast<int>(c % nx), r = static_cast<int>(c / nx);
    FaceFlux(c, i + 1 < nx ? c + 1 : c, FaceDepthE(c), true, fe);
    if (!knownWest)
        FaceFlux(c, i > 0 ? c - 1 : c, FaceDepthW(c), true, fw);
    FaceFlux(c, r > 0 ? c - nx : c, FaceDepthN(c), false, fn);
    FaceFlux(c, r + 1 < ny ? c + nx : c, FaceDepthS(c), false, fs);
    const double hxC = SlopeX(c), hyC = SlopeY(c);
    for (int k = 0; k + 1 < nz; ++k) {
        // Flux through the ground-following surface: w - u dz/dx - v dz/dy.
        double u, v, w;
        PointWind(c, sig[k + 1] * depth[c], u, v, w);
        const double follow = 1.0 - sig[k + 1];
        ft[k] = res * res * (w - follow * (u * hxC + v * hyC));
    }
    ft[nz - 1] = 0.0;
}

void Mesh::AdjustedFluxes(size_t c, double* fe, double* fw, double* fn, double* fs, double* ft,
                          bool knownWest, double* initialEast) const {
    InitialFluxes(c, fe, fw, fn, fs, ft, knownWest);
    if (initialEast)
        std::copy(fe, fe + nz, initialEast);
    const int i = static_cast<int>(c % nx), r = static_cast<int>(c / nx);
    const MultigridLevel& lv = mg.Fine();
    const double* l = lambda.data() + c * nz;
    const double kV = lv.kVertical[c];
    for (int k = 0; k < nz; ++k) {
        fe[k] -= dsig[k] * (i + 1 < nx ? lv.kEast[c] * (l[k] - l[k + nz]) : 2.0 * depth[c] * l[k]);
        fw[k] -= dsig[k] * (i > 0 ? lv.kEast[c - 1] * (l[k - nz] - l[k]) : -2.0 * depth[c] * l[k]);
        const ptrdiff_t row = static_cast<ptrdiff_t>(nx) * nz;
        fn[k] -= dsig[k] * (r > 0 ? lv.kSouth[c - nx] * (l[k] - l[k - row]) : 2.0 * depth[c] * l[k]);
        fs[k] -= dsig[k] * (r + 1 < ny ? lv.kSouth[c] * (l[k + row] - l[k]) : -2.0 * depth[c] * l[k]);
        ft[k] -= kV * gz[k] * (k + 1 < nz ? l[k] - l[k + 1] : l[k]);
    }
}

void Mesh::Divergence(const std::atomic<bool>* cancel, bool setYardstick) {
    // Whole rows at a time: along a row, a column's west face is the east face of the one before.
    const size_t rowsAtOnce = 4;
    const double largest =
        mg.Reduce(mg.Threads(), static_cast<size_t>(ny), rowsAtOnce, true, [&](size_t from, size_t to) {
            double worst = 0.0;
            double f[7 * kMaxLayers];
            double *fe = f, *fw = fe + nz, *fn = fw + nz, *fs = fn + nz, *ft = fs + nz, *in = ft + nz,
                   *east = in + nz;
            for (size_t c = from * nx; c < to * nx; ++c) {
                if (cancel && cancel->load(std::memory_order_relaxed))
                    break;
                const bool knownWest = c % nx > 0;
                if (knownWest)
                    std::copy(east, east + nz, fw);
                AdjustedFluxes(c, fe, fw, fn, fs, ft, knownWest, east);
                for (int k = 0; k < nz; ++k) {
                    const double fb = k > 0 ? ft[k - 1] : 0.0;
                    residual[c * nz + k] = static_cast<float>(fe[k] - fw[k] + fn[k] - fs[k] + ft[k] - fb);
                    in[k] = std::max(0.0, fw[k]) + std::max(0.0, -fe[k]) + std::max(0.0, fs[k]) +
                            std::max(0.0, -fn[k]) + std::max(0.0, fb) + std::max(0.0, -ft[k]);
                    worst = std::max(worst, in[k]);
                }
                if (setYardstick)
                    for (int k = 0; k < nz; ++k)
                        yardstick[c * nz + k] = PackYardstick(static_cast<float>(in[k]));
            }
            return worst;
        });
    if (!setYardstick)
        return;
    // Cells with almost no flux through them are measured against a small share of the largest.
    const double floor = largest > 0 ? 1e-6 * largest : 1.0;
    mg.For(mg.Threads(), yardstick.size(), size_t(1) << 16, [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
            yardstick[i] = PackYardstick(
                static_cast<float>(1.0 / std::max(double(UnpackYardstick(yardstick[i])), floor)));
    });
}

double Mesh::MaxRelativeDivergence() const {
    const size_t columns = Columns();
    // Two passes: the floor needs the largest inflow first.
    auto pass = [&](double floor) {
        double result = 0.0;
#pragma omp parallel num_threads(threads) reduction(max : result)
        {
            std::vector<double> f(5 * static_cast<size_t>(nz));
            double *fe = f.data(), *fw = fe + nz, *fn = fw + nz, *fs = fn + nz, *ft = fs + nz;
#pragma omp for schedule(static)
            for (size_t c = 0; c < columns; ++c) {
                AdjustedFluxes(c, fe, fw, fn, fs, ft);
                for (int k = 0; k < nz; ++k) {
                    const double fb = k > 0 ? ft[k - 1] : 0.0;
                    const double div = fe[k] - fw[k] + fn[k] - fs[k] + ft[k] - fb;
                    const double in = std::max(0.0, fw[k]) + std::max(0.0, -fe[k]) + std::max(0.0, fs[k]) +
                                      std::max(0.0, -fn[k]) + std::max(0.0, fb) + std::max(0.0, -ft[k]);
                    result = std::max(result, floor > 0 ? std::fabs(div) / std::max(in, floor) : in);
                }
            }
        }
        return result;
    };
    const double largest = pass(0.0);
    return pass(largest > 0 ? 1e-6 * largest : 1.0);
}

// The change is grad(lambda) along the layers, taken at the layer centres and interpolated in height.
void Mesh::Adjustment(size_t c, double z, double& du, double& dv) const {
    const int i = static_cast<int>(c % nx), r = static_cast<int>(c / nx);
    const double* l = lambda.data() + c * nz;
    const ptrdiff_t row = static_cast<ptrdiff_t>(nx) * nz;
    auto at = [&](int k, double& a, double& b) {
        const double east = i + 1 < nx ? (l[k + nz] - l[k]) / res : -2.0 * l[k] / res;
        const double west = i > 0 ? (l[k] - l[k - nz]) / res : 2.0 * l[k] / res;
        const double north = r > 0 ? (l[k - row] - l[k]) / res : -2.0 * l[k] / res;
        const double south = r + 1 < ny ? (l[k] - l[k + row]) / res : 2.0 * l[k] / res;
        a = 0.5 * (east + west);
        b = 0.5 * (north + south);
    };
    const double s = z / depth[c];
    int k = 0;
    while (k + 1 < nz && sigC[k + 1] < s)
        ++k;
    if (s <= sigC[0] || k + 1 >= nz) {
        at(k, du, dv);
        return;
    }
    double a0, b0, a1, b1;
    at(k, a0, b0);
    at(k + 1, a1, b1);
    const double t = (s - sigC[k]) / (sigC[k + 1] - sigC[k]);
    du = a0 + t * (a1 - a0);
    dv = b0 + t * (b1 - b0);
}

WindModel::WindModel(Terrain terrain, SolverOptions opts) : options(std::move(opts)) {
    if (terrain.grid.rows <= 0 || terrain.grid.cols <= 0 || !(terrain.grid.cellSize > 0) ||
        terrain.elevationM.size() != terrain.grid.Cells())
        throw std::invalid_argument("zephyrion: empty or inconsistent terrain");
    if (terrain.vegetationHeightM.size() != terrain.grid.Cells())
        terrain.vegetationHeightM.assign(terrain.grid.Cells(), 0.0f);
    if (terrain.canopyCover.size() != terrain.grid.Cells())
        terrain.canopyCover.assign(terrain.grid.Cells(), 0.0f);
    mesh = std::make_unique<Mesh>(std::move(terrain), options);
}

WindModel::~WindModel() = default;

const GridGeometry& WindModel::Grid() const {
    return mesh->terrain.grid;
}

const Terrain& WindModel::Surface() const {
    return mesh->terrain;
}

const SolveReport& WindModel::Report() const {
    return report;
}

std::string NotConvergedWarning(const SolveReport& worst, double tolerance, int shortSolves) {
    char head[64] = "Terrain winds did not converge: the solve";
    if (shortSolves > 1)
        std::snprintf(head, sizeof head, "Terrain winds did not converge in %d solves: the worst",
                      shortSolves);
    char text[384];
    std::snprintf(text, sizeof text,
                  "%s stopped after %d iterations with the largest cell divergence at %.3g of the cell's "
                  "inflow (tolerance %.3g). The winds are used as they are.",
                  head, worst.iterations, worst.residual, tolerance);
    return text;
}

double WindModel::MaxRelativeDivergence() const {
    return mesh->MaxRelativeDivergence();
}

namespace {

SolveStatus RunSolve(Mesh& m, const SolverOptions& options, SolveReport& report, double progressFrom,
                     double progressSpan) {
    const auto start = std::chrono::steady_clock::now();
    double* lambda = m.lambda.data();
    const size_t n = m.lambda.size();
#pragma omp parallel for num_threads(m.threads) schedule(static)
    for (size_t i = 0; i < n; ++i)
        lambda[i] = 0.0;
    m.Divergence(options.cancel, true);
    if (options.cancel && options.cancel->load())
        return SolveStatus::Cancelled;
    std::function<void(double)> progress;
    if (options.progress)
        progress = [&](double f) { options.progress(progressFrom + progressSpan * f); };
    const PcgResult result =
        m.mg.Solve(lambda, m.residual.data(), m.yardstick.data(), options.tolerance, options.maxIterations,
                   options.cancel, progress,
                   [&m, &options](const double*, float*) { m.Divergence(options.cancel, false); });
    report.iterations = result.iterations;
    report.residual = result.residual;
    report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (result.cancelled)
        return SolveStatus::Cancelled;
    if (options.progress)
        options.progress(progressFrom + progressSpan);
    return result.converged ? SolveStatus::Ok : SolveStatus::NotConverged;
}

// East and north wind 20 ft above the vegetation of every wind cell.
void SurfaceComponents(const Mesh& m, std::vector<float>& east, std::vector<float>& north) {
    const size_t columns = m.Columns();
    east.resize(columns);
    north.resize(columns);
#pragma omp parallel for num_threads(m.threads) schedule(static)
    for (size_t c = 0; c < columns; ++c) {
        double u, v, w, du, dv;
        m.PointWind(c, m.ReferenceHeight(c), u, v, w);
        m.Adjustment(c, m.ReferenceHeight(c), du, dv);
        east[c] = static_cast<float>(u + du);
        north[c] = static_cast<float>(v + dv);
    }
}

void ToSpeedAndDirection(const std::vector<float>& east, const std::vector<float>& north, double fallbackDeg,
                         int rows, int cols, SurfaceWind& out) {
    out.rows = rows;
    out.cols = cols;
    out.speedMph.resize(east.size());
    out.directionDeg.resize(east.size());
    for (size_t c = 0; c < east.size(); ++c) {
        const double u = east[c], v = north[c];
        const double speed = std::hypot(u, v);
        double from = fallbackDeg;
        if (speed > 1e-9) {
            from = std::atan2(-u, -v) / kDegToRad;
            if (from < 0)
                from += 360.0;
            if (from >= 360.0)
                from -= 360.0;
        }
        out.speedMph[c] = static_cast<float>(speed);
        out.directionDeg[c] = static_cast<float>(from);
    }
}

} // namespace

SolveStatus WindModel::Solve(const DomainWind& wind, const DiurnalInputs& diurnal, SurfaceWind& out) {
    Mesh& m = *mesh;
    const double toward = wind.directionDeg * kDegToRad;
    m.field.east = -wind.speedMph * std::sin(toward);
    m.field.north = -wind.speedMph * std::cos(toward);
    m.field.slopeFlows = diurnal.use;
    if (diurnal.use) {
        std::vector<double> hx(m.Columns()), hy(m.Columns());
        for (size_t c = 0; c < hx.size(); ++c) {
            hx[c] = m.SlopeX(c);
            hy[c] = m.SlopeY(c);
        }
        m.field.slope = SlopeFlows(m.terrain, hx, hy, diurnal);
    } else
        m.field.slope.clear();
    const SolveStatus status = RunSolve(m, options, report, 0.0, 1.0);
    if (status == SolveStatus::Cancelled)
        return status;
    std::vector<float> east, north;
    SurfaceComponents(m, east, north);
    ToSpeedAndDirection(east, north, wind.directionDeg, m.ny, m.nx, out);
    return status;
}

SolveStatus WindModel::SolveNeutralBasis() {
    Mesh& m = *mesh;
    basisEastU.clear();
    m.field = InitialField();
    m.field.east = 1.0;
    SolveStatus status = RunSolve(m, options, report, 0.0, 0.5);
    if (status == SolveStatus::Cancelled)
        return status;
    SurfaceComponents(m, basisEastU, basisEastV);
    const SolveReport first = report;
    m.field.east = 0.0;
    m.field.north = 1.0;
    const SolveStatus second = RunSolve(m, options, report, 0.5, 0.5);
    if (second == SolveStatus::Cancelled) {
        basisEastU.clear();
        return second;
    }
    SurfaceComponents(m, basisNorthU, basisNorthV);
    report.iterations += first.iterations;
    report.seconds += first.seconds;
    report.residual = std::max(report.residual, first.residual);
    return status == SolveStatus::Ok ? second : status;
}

bool WindModel::HasNeutralBasis() const {
    return !basisEastU.empty() && basisEastU.size() == mesh->Columns();
}

void WindModel::CombineNeutral(const DomainWind& wind, SurfaceWind& out) const {
    const double toward = wind.directionDeg * kDegToRad;
    const double a = -wind.speedMph * std::sin(toward), b = -wind.speedMph * std::cos(toward);
    const size_t columns = mesh->Columns();
    std::vector<float> east(columns), north(columns);
    if (HasNeutralBasis())
        for (size_t c = 0; c < columns; ++c) {
            east[c] = static_cast<float>(a * basisEastU[c] + b * basisNorthU[c]);
            north[c] = static_cast<float>(a * basisEastV[c] + b * basisNorthV[c]);
        }
    ToSpeedAndDirection(east, north, wind.directionDeg, mesh->ny, mesh->nx, out);
}

void WindModel::WindAt(int row, int col, double heightAboveGroundM, double& east, double& north) const {
    const Mesh& m = *mesh;
    const size_t c = static_cast<size_t>(row) * m.nx + col;
    double u, v, w, du, dv;
    m.PointWind(c, heightAboveGroundM, u, v, w);
    m.Adjustment(c, heightAboveGroundM, du, dv);
    east = u + du;
    north = v + dv;
}

} // namespace zephyrion
