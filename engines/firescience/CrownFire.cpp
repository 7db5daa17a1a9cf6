#include "engines/firescience/CrownFire.h"

#include "engines/firescience/Units.h"

#include <algorithm>
#include <cmath>

namespace firescience {

double CriticalSurfaceIntensityKwPerM(double canopyBaseHeightM, double foliarMoisturePercent) {
    if (!(canopyBaseHeightM > 0.0))
        return 0.0;
    return std::pow(0.010 * canopyBaseHeightM * (460.0 + 25.9 * foliarMoisturePercent), 1.5);
}

double CriticalActiveCrownRosMPerMin(double canopyBulkDensityKgPerM3) {
    if (!(canopyBulkDensityKgPerM3 > 0.0))
        return 0.0;
    return 3.0 / canopyBulkDensityKgPerM3;
}

double ThomasFlameLengthFt(double firelineIntensityBtuPerFtPerS) {
    if (!(firelineIntensityBtuPerFtPerS > 0.0))
        return 0.0;
    return 0.2 * std::pow(firelineIntensityBtuPerFtPerS, 2.0 / 3.0);
}

CrownFuelBed::CrownFuelBed(const FuelMoistures& moistures) : fm10_(*StandardFuelModel(10), moistures) {}

double CrownFuelBed::ActiveRosFtPerMin(double, double, double, double) const {
    return 0.0;
}

CrownFire ComputeCrownFire(const SurfaceFuelBed&, const SurfaceFire& surface, const CrownFuelBed&,
                           const CanopyInputs&, const CrownWindInputs&, CrownFireMethod, bool) {
    CrownFire out;
    out.activity = surface.rosFtPerMin > 0.0 ? CrownActivity::Surface : CrownActivity::Unburnable;
    out.rosFtPerMin = surface.rosFtPerMin;
    out.firelineIntensityBtuPerFtPerS = surface.firelineIntensityBtuPerFtPerS;
    out.flameLengthFt = surface.flameLengthFt;
    out.heatPerAreaBtuPerFt2 = surface.heatPerAreaBtuPerFt2;
    return out;
}

double TorchingIndexMiPerH(const SurfaceFuelBed&, const CanopyInputs&, const CrownWindInputs&) {
    return -1.0;
}
double CrowningIndexMiPerH(const CrownFuelBed&, const CanopyInputs&, const CrownWindInputs&) {
    return -1.0;
}

} // namespace firescience
