#include "engines/zephyrion/SlopeFlow.h"

#include "engines/firescience/Solar.h"
#include "engines/firescience/Units.h"

#include <algorithm>
#include <cmath>

namespace zephyrion {

namespace fs = firescience;

namespace {

constexpr double kGravityMPerS2 = 9.81;
constexpr double kStefanBoltzmann = 5.670374e-8; // W/m2/K4
constexpr double kAirDensityKgPerM3 = 1.1;
constexpr double kAirHeatCapacityJPerKgK = 1005.0;
// Eddy viscosity and diffusivity taken equal, m2/s, and the ambient potential-temperature gradient, K/m.
constexpr double kEddyDiffusivityM2PerS = 5.0;
constexpr double kLapseKPerM = 0.003;
// Share of the net radiation that heats the air (the rest goes into the ground and evaporation).
constexpr double kSensibleShare = 0.3;
constexpr double kGroundAlbedo = 0.2;
// Slopes gentler than this carry no slope flow: Prandtl's layer grows without bound as the slope flattens.
constexpr double kMinSlopeRad = 1.0 * fs::kDegToRad;
// The surface excess is limited to what real slopes show; beyond it the layer would mix out.
constexpr double kMaxExcessK = 3.0;
constexpr double kMphPerMPerS = 1.0 / fs::kMPerSPerMiPerH;

} // namespace

double SlopeFlowColumn::AlongSlope(double heightM) const {
    if (amplitudeMph == 0.0 || heightM <= 0.0)
        return 0.0;
    const double n = heightM * cosSlope / lengthM;
    return amplitudeMph * std::exp(-n) * std::sin(n);
}

double SlopeFlowColumn::MeanAlongSlope(double z1, double z2) const {
    if (amplitudeMph == 0.0 || z2 <= z1)
        return AlongSlope(z1);
    // Gauss-Legendre, three points per piece, pieces no longer than the flow's length scale.
    static const double nodes[3] = {-0.7745966692414834, 0.0, 0.7745966692414834};
    static const double weights[3] = {5.0 / 9.0, 8.0 / 9.0, 5.0 / 9.0};
    const int pieces = std::clamp(static_cast<int>((z2 - z1) / lengthM) + 1, 1, 16);
    const double h = (z2 - z1) / pieces;
    double sum = 0.0;
    for (int p = 0; p < pieces; ++p) {
        const double mid = z1 + (p + 0.5) * h;
        for (int q = 0; q < 3; ++q)
            sum += weights[q] * AlongSlope(mid + 0.5 * h * nodes[q]);
    }
    return sum / (2.0 * pieces);
}

double SurfaceHeatFluxWPerM2(double solarWPerM2, double airTemperatureF, double cloudCoverPct) {
    const double tK = fs::FahrenheitToCelsius(airTemperatureF) + 273.15;
    const double cloud = std::clamp(cloudCoverPct / 100.0, 0.0, 1.0);
    // Net long-wave loss: a clear sky returns about three quarters of the ground's emission,
    // an overcast one nearly all of it.
    const double skyEmissivity = 0.75 + 0.2 * cloud;
    const double longWave = -(1.0 - skyEmissivity) * kStefanBoltzmann * std::pow(tK, 4);
    return kSensibleShare * ((1.0 - kGroundAlbedo) * solarWPerM2 + longWave);
}

std::vector<SlopeFlowColumn> SlopeFlows(const Terrain& terrain, const std::vector<double>& hx,
                                        const std::vector<double>& hy, const DiurnalInputs& d) {
    const size_t columns = terrain.grid.Cells();
    std::vector<SlopeFlowColumn> flows(columns);
    const int dayOfYear = fs::DayOfYear(d.year, d.month, d.day);
    // Standard time of the zone whose meridian is nearest the area.
    const double zoneMeridian = std::round(d.longitudeDeg / 15.0) * 15.0;
    const double solarHour = fs::SolarHour(dayOfYear, d.clockHour, d.longitudeDeg, zoneMeridian);
    const fs::SunPosition sun = fs::ComputeSunPosition(dayOfYear, solarHour, d.latitudeDeg);
    const double tK = fs::FahrenheitToCelsius(d.airTemperatureF) + 273.15;

    for (size_t c = 0; c < columns; ++c) {
        const double rise = std::hypot(hx[c], hy[c]);
        const double slope = std::atan(rise);
        if (slope < kMinSlopeRad)
            continue;
        fs::SolarInputs in;
        in.dayOfYear = dayOfYear;
        in.solarHour = solarHour;
        in.latitudeDeg = d.latitudeDeg;
        in.slopeDeg = slope * fs::kRadToDeg;
        // Aspect is the downslope azimuth, against the gradient.
        in.aspectDeg = std::fmod(std::atan2(-hx[c], -hy[c]) * fs::kRadToDeg + 360.0, 360.0);
        in.elevationM = terrain.elevationM[c];
        in.cloudCoverFraction = d.cloudCoverPct / 100.0;
        in.canopyCoverFraction = terrain.canopyCover[c];
        const double flux =
            SurfaceHeatFluxWPerM2(fs::SolarRadiationWPerM2(in, sun), d.airTemperatureF, d.cloudCoverPct);

        // Prandtl (1942) with equal eddy viscosity and diffusivity K:
        //   l = (4 T K^2 / (g gamma sin^2 a))^(1/4), u(n) = dT sqrt(g / (T gamma)) e^(-n/l) sin(n/l),
        // and the surface excess dT from the heat flux: flux = rho cp K dT / l.
        const double sinA = std::sin(slope);
        const double length = std::pow(4.0 * tK * kEddyDiffusivityM2PerS * kEddyDiffusivityM2PerS /
                                           (kGravityMPerS2 * kLapseKPerM * sinA * sinA),
                                       0.25);
        const double excess = std::clamp(
            flux * length / (kAirDensityKgPerM3 * kAirHeatCapacityJPerKgK * kEddyDiffusivityM2PerS),
            -kMaxExcessK, kMaxExcessK);
        SlopeFlowColumn& f = flows[c];
        f.amplitudeMph = excess * std::sqrt(kGravityMPerS2 / (tK * kLapseKPerM)) * kMphPerMPerS;
        f.lengthM = length;
        f.cosSlope = std::cos(slope);
        // Along the slope, upward: horizontal part toward the gradient, vertical part sin(a).
        f.eastShare = f.cosSlope * hx[c] / rise;
        f.northShare = f.cosSlope * hy[c] / rise;
        f.upShare = sinA;
    }
    return flows;
}

} // namespace zephyrion
