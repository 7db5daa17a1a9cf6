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
    Mesh(const Terrain& t, const SolverOptions& options);

    Terrain terrain;
    int nx = 0, ny = 0, nz = 0;
    double res = 0;
    double top = 0; // flat top of the domain, m
    int threads = 1;
    std::vector<double> sig, sigC, dsig, gz;
    std::vector<double> depth, fdE, fdS, hx, hy;
    std::vector<double> z0, disp, zRef, logNorm;
    Multigrid mg;
    BigArray<double> lambda, rhs;
    BigArray<float> scale;
    InitialField field;

    size_t Columns() const { return static_cast<size_t>(nx) * ny; }
    double FaceDepthW(size_t c) const { return c % nx > 0 ? fdE[c - 1] : depth[c]; }
    double FaceDepthN(size_t c) const { return c >= static_cast<size_t>(nx) ? fdS[c - nx] : depth[c]; }

    double LogProfile(size_t c, double z) const {
        const double above = z - disp[c];
        return above > z0[c] ? std::log(above / z0[c]) / logNorm[c] : 0.0;
    }
    // Mean of the log profile over [z1, z2] above the ground.
    double LogMean(size_t c, double z1, double z2) const {
        auto integral = [&](double z) {
            const double above = z - disp[c];
            if (above <= z0[c])
                return 0.0;
            return (above * (std::log(above / z0[c]) - 1.0) + z0[c]) / logNorm[c];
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
    void InitialFluxes(size_t c, double* fe, double* fw, double* fn, double* fs, double* ft) const;
    // The same with the adjustment of the current multiplier.
    void AdjustedFluxes(size_t c, double* fe, double* fw, double* fn, double* fs, double* ft) const;

    // Stops early (the right side is then unusable) when cancel is raised.
    void BuildRightSide(const std::atomic<bool>* cancel);
    double MaxRelativeDivergence() const;
    // Change of the horizontal wind at a height above ground of column c.
    void Adjustment(size_t c, double z, double& du, double& dv) const;
};

Mesh::Mesh(const Terrain& t, const SolverOptions& options) : terrain(t) {
    nx = terrain.grid.cols;
    ny = terrain.grid.rows;
    nz = std::clamp(options.layers, 4, 60);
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
    z0.resize(columns);
    disp.resize(columns);
    zRef.resize(columns);
    logNorm.resize(columns);
    for (size_t c = 0; c < columns; ++c) {
        depth[c] = top - terrain.elevationM[c];
        const double veg = std::max(0.0, double(terrain.vegetationHeightM[c]));
        z0[c] = std::max(kMinRoughnessM, kRoughnessPerHeight * veg);
        disp[c] = kDisplacementPerHeight * veg;
        zRef[c] = veg + kTwentyFeetM;
        logNorm[c] = std::log((zRef[c] - disp[c]) / z0[c]);
    }
    fdE.resize(columns);
    fdS.resize(columns);
    for (int r = 0; r < ny; ++r)
        for (int i = 0; i < nx; ++i) {
            const size_t c = static_cast<size_t>(r) * nx + i;
            fdE[c] = i + 1 < nx ? 0.5 * (depth[c] + depth[c + 1]) : depth[c];
            fdS[c] = r + 1 < ny ? 0.5 * (depth[c] + depth[c + nx]) : depth[c];
        }
    // Ground slope from the face heights, so a uniform wind over any terrain is divergence-free.
    hx.resize(columns);
    hy.resize(columns);
    for (size_t c = 0; c < columns; ++c) {
        hx[c] = (FaceDepthW(c) - fdE[c]) / res;
        hy[c] = (fdS[c] - FaceDepthN(c)) / res;
    }

    MultigridLevel fine;
    fine.nx = nx;
    fine.ny = ny;
    fine.kEast.resize(columns);
    fine.kSouth.resize(columns);
    fine.kBoundary.resize(columns);
    fine.kVertical.resize(columns);
    for (int r = 0; r < ny; ++r)
        for (int i = 0; i < nx; ++i) {
            const size_t c = static_cast<size_t>(r) * nx + i;
            fine.kEast[c] = i + 1 < nx ? fdE[c] : 0.0;
            fine.kSouth[c] = r + 1 < ny ? fdS[c] : 0.0;
            // A side face is half a cell from the held boundary.
            const int sides = (i == 0) + (i + 1 == nx) + (r == 0) + (r + 1 == ny);
            fine.kBoundary[c] = 2.0 * depth[c] * sides;
            fine.kVertical[c] = options.stabilityRatio * res * res / depth[c];
        }
    mg.Build(std::move(fine), dsig, gz, requested);
    lambda.Allocate(columns * nz);
    rhs.Allocate(columns * nz);
    scale.Allocate(columns * nz);
}

void Mesh::InitialFluxes(size_t c, double* fe, double* fw, double* fn, double* fs, double* ft) const {
    const int i = static_cast<int>(c % nx), r = static_cast<int>(c / nx);
    const double hxC = hx[c], hyC = hy[c];
    for (int k = 0; k < nz; ++k) {
        double u1, v1, u2, v2;
        // East face: mean of the two columns' profiles over the face.
        {
            const double d = fdE[c];
            const double z1 = sig[k] * d, z2 = sig[k + 1] * d;
            MeanWind(c, z1, z2, u1, v1);
            if (i + 1 < nx) {
                MeanWind(c + 1, z1, z2, u2, v2);
                u1 = 0.5 * (u1 + u2);
            }
            fe[k] = u1 * res * dsig[k] * d;
        }
        {
            const double d = FaceDepthW(c);
            const double z1 = sig[k] * d, z2 = sig[k + 1] * d;
            MeanWind(c, z1, z2, u1, v1);
            if (i > 0) {
                MeanWind(c - 1, z1, z2, u2, v2);
                u1 = 0.5 * (u1 + u2);
            }
            fw[k] = u1 * res * dsig[k] * d;
        }
        {
            const double d = FaceDepthN(c);
            const double z1 = sig[k] * d, z2 = sig[k + 1] * d;
            MeanWind(c, z1, z2, u1, v1);
            if (r > 0) {
                MeanWind(c - nx, z1, z2, u2, v2);
                v1 = 0.5 * (v1 + v2);
            }
            fn[k] = v1 * res * dsig[k] * d;
        }
        {
            const double d = fdS[c];
            const double z1 = sig[k] * d, z2 = sig[k + 1] * d;
            MeanWind(c, z1, z2, u1, v1);
            if (r + 1 < ny) {
                MeanWind(c + nx, z1, z2, u2, v2);
                v1 = 0.5 * (v1 + v2);
            }
            fs[k] = v1 * res * dsig[k] * d;
        }
        if (k + 1 < nz) {
            // Flux through the ground-following surface: w - u dz/dx - v dz/dy.
            double u, v, w;
            PointWind(c, sig[k + 1] * depth[c], u, v, w);
            const double follow = 1.0 - sig[k + 1];
            ft[k] = res * res * (w - follow * (u * hxC + v * hyC));
        } else {
            ft[k] = 0.0;
        }
    }
}

void Mesh::AdjustedFluxes(size_t c, double* fe, double* fw, double* fn, double* fs, double* ft) const {
    InitialFluxes(c, fe, fw, fn, fs, ft);
    const int i = static_cast<int>(c % nx), r = static_cast<int>(c / nx);
    const MultigridLevel& lv = mg.Fine();
    const double* l = lambda.data() + c * nz;
    const double kV = lv.kVertical[c];
    for (int k = 0; k < nz; ++k) {
        fe[k] -= dsig[k] * (i + 1 < nx ? fdE[c] * (l[k] - l[k + nz]) : 2.0 * depth[c] * l[k]);
        fw[k] -= dsig[k] * (i > 0 ? fdE[c - 1] * (l[k - nz] - l[k]) : -2.0 * depth[c] * l[k]);
        const ptrdiff_t row = static_cast<ptrdiff_t>(nx) * nz;
        fn[k] -= dsig[k] * (r > 0 ? fdS[c - nx] * (l[k] - l[k - row]) : 2.0 * depth[c] * l[k]);
        fs[k] -= dsig[k] * (r + 1 < ny ? fdS[c] * (l[k + row] - l[k]) : -2.0 * depth[c] * l[k]);
        ft[k] -= kV * gz[k] * (k + 1 < nz ? l[k] - l[k + 1] : l[k]);
    }
}

// Right side D F0 and, per cell, the inverse of the flux entering it (the residual's yardstick).
void Mesh::BuildRightSide(const std::atomic<bool>* cancel) {
    const size_t columns = Columns();
    double largest = 0.0;
#pragma omp parallel num_threads(threads) reduction(max : largest)
    {
        std::vector<double> f(5 * static_cast<size_t>(nz));
        double *fe = f.data(), *fw = fe + nz, *fn = fw + nz, *fs = fn + nz, *ft = fs + nz;
#pragma omp for schedule(static)
        for (size_t c = 0; c < columns; ++c) {
            if (cancel && cancel->load(std::memory_order_relaxed))
                continue;
            InitialFluxes(c, fe, fw, fn, fs, ft);
            for (int k = 0; k < nz; ++k) {
                const double fb = k > 0 ? ft[k - 1] : 0.0;
                rhs[c * nz + k] = fe[k] - fw[k] + fn[k] - fs[k] + ft[k] - fb;
                const double in = std::max(0.0, fw[k]) + std::max(0.0, -fe[k]) + std::max(0.0, fs[k]) +
                                  std::max(0.0, -fn[k]) + std::max(0.0, fb) + std::max(0.0, -ft[k]);
                scale[c * nz + k] = static_cast<float>(in);
                largest = std::max(largest, in);
            }
        }
    }
    // Cells with almost no flux through them are measured against a small share of the largest.
    const double floor = largest > 0 ? 1e-6 * largest : 1.0;
    const size_t n = scale.size();
#pragma omp parallel for num_threads(threads) schedule(static)
    for (size_t i = 0; i < n; ++i)
        scale[i] = static_cast<float>(1.0 / std::max(double(scale[i]), floor));
}

double Mesh::MaxRelativeDivergence() const {
    const size_t columns = Columns();
    std::vector<double> div(columns * nz), inflow(columns * nz);
    double largest = 0.0;
#pragma omp parallel num_threads(threads) reduction(max : largest)
    {
        std::vector<double> f(5 * static_cast<size_t>(nz));
        double *fe = f.data(), *fw = fe + nz, *fn = fw + nz, *fs = fn + nz, *ft = fs + nz;
#pragma omp for schedule(static)
        for (size_t c = 0; c < columns; ++c) {
            AdjustedFluxes(c, fe, fw, fn, fs, ft);
            for (int k = 0; k < nz; ++k) {
                const double fb = k > 0 ? ft[k - 1] : 0.0;
                div[c * nz + k] = fe[k] - fw[k] + fn[k] - fs[k] + ft[k] - fb;
                const double in = std::max(0.0, fw[k]) + std::max(0.0, -fe[k]) + std::max(0.0, fs[k]) +
                                  std::max(0.0, -fn[k]) + std::max(0.0, fb) + std::max(0.0, -ft[k]);
                inflow[c * nz + k] = in;
                largest = std::max(largest, in);
            }
        }
    }
    const double floor = largest > 0 ? 1e-6 * largest : 1.0;
    double worst = 0.0;
    for (size_t i = 0; i < div.size(); ++i)
        worst = std::max(worst, std::fabs(div[i]) / std::max(inflow[i], floor));
    return worst;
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
    mesh = std::make_unique<Mesh>(terrain, options);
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

double WindModel::MaxRelativeDivergence() const {
    return mesh->MaxRelativeDivergence();
}

namespace {

SolveStatus RunSolve(Mesh& m, const SolverOptions& options, SolveReport& report, double progressFrom,
                     double progressSpan) {
    const auto start = std::chrono::steady_clock::now();
    m.BuildRightSide(options.cancel);
    if (options.cancel && options.cancel->load())
        return SolveStatus::Cancelled;
    std::fill(m.lambda.begin(), m.lambda.end(), 0.0);
    std::function<void(double)> progress;
    if (options.progress)
        progress = [&](double f) { options.progress(progressFrom + progressSpan * f); };
    const PcgResult result = m.mg.Solve(m.rhs.data(), m.lambda.data(), m.scale.data(), options.tolerance,
                                        options.maxIterations, options.cancel, progress);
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
        m.PointWind(c, m.zRef[c], u, v, w);
        m.Adjustment(c, m.zRef[c], du, dv);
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
    if (diurnal.use)
        m.field.slope = SlopeFlows(m.terrain, m.hx, m.hy, diurnal);
    else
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
