#include "engines/firescience/SurfaceFire.h"

#include "engines/firescience/Units.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace firescience {

namespace {

// Rothermel (1972): particle density, total and effective mineral content.
constexpr double kParticleDensityLbPerFt3 = 32.0;
constexpr double kTotalMineralFraction = 0.0555;
constexpr double kEffectiveMineralFraction = 0.010;

struct Particle {
    double loadLbPerFt2 = 0.0;
    double savPerFt = 0.0;
    double moistureFraction = 0.0;
    double heatBtuPerLb = 0.0;
    bool live = false;
};

// Albini (1976): size classes for weighting net loads, by SAV ratio (1/ft).
int SizeClass(double sav) {
    if (sav >= 1200.0)
        return 0;
    if (sav >= 192.0)
        return 1;
    if (sav >= 96.0)
        return 2;
    if (sav >= 48.0)
        return 3;
    if (sav >= 16.0)
        return 4;
    return 5;
}

// Rothermel (1972) eq. 29 (Albini 1976 form): moisture damping from the moisture ratio.
double MoistureDamping(double moisture, double extinction) {
    if (!(extinction > 0.0))
        return 0.0;
    const double r = moisture / extinction;
    if (!(r < 1.0))
        return 0.0;
    const double rc = std::max(r, 0.0);
    return 1.0 - 2.59 * rc + 5.11 * rc * rc - 3.52 * rc * rc * rc;
}

double Finite(double v) {
    return std::isfinite(v) ? v : 0.0;
}

} // namespace

SurfaceFuelBed::SurfaceFuelBed(const FuelModel& model, const FuelMoistures& m) {
    if (!model.IsBurnable())
        return;
    depthFt_ = model.depthFt;

    // Scott and Burgan (2005): herbaceous load of a dynamic model cures linearly from fully green
    // at 120 % moisture to fully cured at 30 %; the cured part is dead, at the 1-h moisture.
    double herbLoad = model.loadLiveHerbTonsPerAcre;
    double curedLoad = 0.0;
    if (model.dynamic && herbLoad > 0.0) {
        curedHerbFraction_ = std::clamp((1.20 - m.liveHerbFraction) / 0.90, 0.0, 1.0);
        curedLoad = herbLoad * curedHerbFraction_;
        herbLoad -= curedLoad;
    }

    const double k = kLbPerFt2PerTonPerAcre;
    Particle particles[6] = {
        {model.load1hTonsPerAcre * k, model.sav1hPerFt, m.dead1hFraction, model.heatDeadBtuPerLb, false},
        {model.load10hTonsPerAcre * k, kSav10hPerFt, m.dead10hFraction, model.heatDeadBtuPerLb, false},
        {model.load100hTonsPerAcre * k, kSav100hPerFt, m.dead100hFraction, model.heatDeadBtuPerLb, false},
        {curedLoad * k, model.savLiveHerbPerFt, m.dead1hFraction, model.heatDeadBtuPerLb, false},
        {herbLoad * k, model.savLiveHerbPerFt, m.liveHerbFraction, model.heatLiveBtuPerLb, true},
        {model.loadLiveWoodyTonsPerAcre * k, model.savLiveWoodyPerFt, m.liveWoodyFraction,
         model.heatLiveBtuPerLb, true},
    };
    for (Particle& p : particles) {
        // Bad values (negative, NaN) count as no fuel of that class.
        if (!(p.loadLbPerFt2 > 0.0) || !(p.savPerFt > 0.0))
            p.loadLbPerFt2 = 0.0;
        if (!std::isfinite(p.moistureFraction))
            p.moistureFraction = 10.0;
        p.moistureFraction = std::max(p.moistureFraction, 0.0);
    }

    // Rothermel (1972) eqs. 53-57: surface-area weights within and between the dead and live
    // categories.
    double area[2] = {0, 0};
    double totalLoad = 0.0;
    for (const Particle& p : particles) {
        if (p.loadLbPerFt2 <= 0.0)
            continue;
        area[p.live] += p.savPerFt * p.loadLbPerFt2 / kParticleDensityLbPerFt3;
        totalLoad += p.loadLbPerFt2;
    }
    const double areaTotal = area[0] + area[1];
    if (!(areaTotal > 0.0) || !(area[0] > 0.0))
        return;

    double f[6] = {};
    double classWeight[2][6] = {};
    for (int i = 0; i < 6; ++i) {
        const Particle& p = particles[i];
        if (p.loadLbPerFt2 <= 0.0)
            continue;
        f[i] = p.savPerFt * p.loadLbPerFt2 / kParticleDensityLbPerFt3 / area[p.live];
        classWeight[p.live][SizeClass(p.savPerFt)] += f[i];
    }
    double fCategory[2] = {area[0] / areaTotal, area[1] / areaTotal};

    // Category means (Rothermel 1972 eqs. 59-64), with net loads weighted by size class
    // (Albini 1976).
    double sav[2] = {0, 0}, heat[2] = {0, 0}, moisture[2] = {0, 0}, netLoad[2] = {0, 0}, sink[2] = {0, 0};
    for (int i = 0; i < 6; ++i) {
        const Particle& p = particles[i];
        if (p.loadLbPerFt2 <= 0.0)
            continue;
        const int c = p.live;
        sav[c] += f[i] * p.savPerFt;
        heat[c] += f[i] * p.heatBtuPerLb;
        moisture[c] += f[i] * p.moistureFraction;
        netLoad[c] += classWeight[c][SizeClass(p.savPerFt)] * p.loadLbPerFt2 * (1.0 - kTotalMineralFraction);
        // Rothermel (1972) eqs. 12 and 14: effective heating number and heat of pre-ignition.
        sink[c] += f[i] * std::exp(-138.0 / p.savPerFt) * (250.0 + 1116.0 * p.moistureFraction);
    }
    savPerFt_ = fCategory[0] * sav[0] + fCategory[1] * sav[1];

    // Albini (1976): live moisture of extinction from the ratio of dead to live fine fuel.
    double deadFine = 0.0, deadFineMoist = 0.0, liveFine = 0.0;
    for (const Particle& p : particles) {
        if (p.loadLbPerFt2 <= 0.0)
            continue;
        if (p.live) {
            liveFine += p.loadLbPerFt2 * std::exp(-500.0 / p.savPerFt);
        } else {
            const double w = p.loadLbPerFt2 * std::exp(-138.0 / p.savPerFt);
            deadFine += w;
            deadFineMoist += w * p.moistureFraction;
        }
    }
    const double deadExtinction = model.extinctionMoistureFraction;
    liveExtinctionFraction_ = deadExtinction;
    if (liveFine > 0.0 && deadFine > 0.0) {
        const double ratio = deadFine / liveFine;
        const double fineDeadMoisture = deadFineMoist / deadFine;
        liveExtinctionFraction_ =
            std::max(2.9 * ratio * (1.0 - fineDeadMoisture / deadExtinction) - 0.226, deadExtinction);
    }

    // Rothermel (1972) eqs. 36-40: packing, optimum packing, reaction velocity.
    bulkDensityLbPerFt3_ = totalLoad / model.depthFt;
    packingRatio_ = bulkDensityLbPerFt3_ / kParticleDensityLbPerFt3;
    const double optimumPacking = 3.348 * std::pow(savPerFt_, -0.8189);
    relativePackingRatio_ = packingRatio_ / optimumPacking;
    const double sav15 = std::pow(savPerFt_, 1.5);
    const double maxReactionVelocityPerMin = sav15 / (495.0 + 0.0594 * sav15);
    const double a = 133.0 * std::pow(savPerFt_, -0.7913);
    const double reactionVelocityPerMin = maxReactionVelocityPerMin * std::pow(relativePackingRatio_, a) *
                                          std::exp(a * (1.0 - relativePackingRatio_));

    // Rothermel (1972) eq. 30: mineral damping, the same for every particle here.
    const double mineralDamping = std::min(0.174 * std::pow(kEffectiveMineralFraction, -0.19), 1.0);
    const double extinction[2] = {deadExtinction, liveExtinctionFraction_};
    double reaction = 0.0;
    for (int c = 0; c < 2; ++c)
        reaction += netLoad[c] * heat[c] * MoistureDamping(moisture[c], extinction[c]) * mineralDamping;
    reactionIntensityBtuPerFt2PerMin_ = Finite(reactionVelocityPerMin * reaction);

    // Rothermel (1972) eq. 42: propagating flux ratio.
    propagatingFluxRatio_ = std::exp((0.792 + 0.681 * std::sqrt(savPerFt_)) * (packingRatio_ + 0.1)) /
                            (192.0 + 0.2595 * savPerFt_);
    heatSinkBtuPerFt3_ = bulkDensityLbPerFt3_ * (fCategory[0] * sink[0] + fCategory[1] * sink[1]);

    // Rothermel (1972) eqs. 48-50: wind factor coefficients; eq. 51: slope factor coefficient.
    const double c = 7.47 * std::exp(-0.133 * std::pow(savPerFt_, 0.55));
    windB_ = 0.02526 * std::pow(savPerFt_, 0.54);
    const double e = 0.715 * std::exp(-3.59e-4 * savPerFt_);
    windC_ = c * std::pow(relativePackingRatio_, -e);
    slopeCoefficient_ = 5.275 * std::pow(packingRatio_, -0.3);

    // Anderson (1969) residence time 384 / sigma minutes.
    residenceTimeMin_ = 384.0 / savPerFt_;

    // Rothermel (1972) eq. 52 without wind and slope.
    if (heatSinkBtuPerFt3_ > 0.0)
        noWindNoSlopeRosFtPerMin_ =
            Finite(reactionIntensityBtuPerFt2PerMin_ * propagatingFluxRatio_ / heatSinkBtuPerFt3_);
    if (!(reactionIntensityBtuPerFt2PerMin_ > 0.0))
        noWindNoSlopeRosFtPerMin_ = 0.0;
}

double SurfaceFuelBed::WindFactor(double midflameFtPerMin) const {
    if (!(midflameFtPerMin > 0.0))
        return 0.0;
    return windC_ * std::pow(midflameFtPerMin, windB_);
}

double SurfaceFuelBed::WindForFactorFtPerMin(double phi) const {
    if (!(phi > 0.0) || !(windC_ > 0.0))
        return 0.0;
    return std::pow(phi / windC_, 1.0 / windB_);
}

double WindLimitFtPerMin(WindLimit limit, double reactionIntensityBtuPerFt2PerMin) {
    switch (limit) {
    case WindLimit::Rothermel1972:
        return 0.9 * reactionIntensityBtuPerFt2PerMin;
    case WindLimit::Andrews2013:
        // Andrews, Cruz and Rothermel (2013): 96.8 I_R^(1/3).
        return 96.8 * std::cbrt(reactionIntensityBtuPerFt2PerMin);
    case WindLimit::None:
        break;
    }
    return std::numeric_limits<double>::infinity();
}

double LengthToBreadthRatio(double effectiveWindMiPerH) {
    if (!(effectiveWindMiPerH > 0.0))
        return 1.0;
    // Anderson (1983), capped at 8: the relation was fitted to winds that give no longer shapes.
    const double lb = 0.936 * std::exp(0.2566 * effectiveWindMiPerH) +
                      0.461 * std::exp(-0.1548 * effectiveWindMiPerH) - 0.397;
    return std::clamp(lb, 1.0, 8.0);
}

double ByramFlameLengthFt(double firelineIntensityBtuPerFtPerS) {
    if (!(firelineIntensityBtuPerFtPerS > 0.0))
        return 0.0;
    return 0.45 * std::pow(firelineIntensityBtuPerFtPerS, 0.46);
}

double DownhillWindFromDeg(double aspectDeg) {
    return std::fmod(aspectDeg + 180.0, 360.0);
}

namespace {
double NormalizeDeg(double deg) {
    // Inputs are azimuths plus or minus a half turn or so: a loop is cheaper than fmod.
    if (!std::isfinite(deg))
        return 0.0;
    if (deg >= 360.0 && deg < 720.0)
        deg -= 360.0;
    else if (deg < 0.0 && deg >= -360.0)
        deg += 360.0;
    if (deg >= 0.0 && deg < 360.0)
        return deg;
    double d = std::fmod(deg, 360.0);
    if (d < 0.0)
        d += 360.0;
    return d >= 360.0 ? 0.0 : d;
}
} // namespace

SurfaceFire ComputeSurfaceFire(const SurfaceFuelBed& bed, const SurfaceFireInputs& in,
                               SurfaceFireScratch* scratch) {
    SurfaceFire out;
    const double windToDeg = NormalizeDeg(std::isfinite(in.windFromDeg) ? in.windFromDeg + 180.0 : 0.0);
    out.maxSpreadDirDeg = windToDeg;
    if (!bed.CanSpread())
        return out;

    const double windFtPerMin = std::isfinite(in.windMidflameMiPerH)
                                    ? std::max(in.windMidflameMiPerH, 0.0) * kFtPerMinPerMiPerH
                                    : 0.0;
    const double upslopeDeg = std::isfinite(in.aspectDeg) ? in.aspectDeg + 180.0 : 0.0;
    double phiW;
    if (scratch && scratch->bed == &bed && scratch->windFtPerMin == windFtPerMin) {
        phiW = scratch->windFactor;
    } else {
        phiW = bed.WindFactor(windFtPerMin);
        if (scratch) {
            scratch->bed = &bed;
            scratch->windFtPerMin = windFtPerMin;
            scratch->windFactor = phiW;
        }
    }
    const double phiS = bed.SlopeFactor(in.tanSlope >= 0.0 ? in.tanSlope : TanOfSlope(in.slopeDeg));
    // The effective wind is only needed for the shape or to apply a limit.
    const bool wantEffective = in.computeShape || in.windLimit != WindLimit::None;

    // Rothermel (1983): wind and slope factors added as vectors; the resultant gives the direction
    // of maximum spread and, through the inverse wind factor, the effective wind.
    double phiE = 0.0;
    double effectiveFtPerMin = 0.0;
    if (phiS <= 0.0) {
        // Wind alone: the effective wind is the wind itself (no inverse needed).
        phiE = phiW;
        effectiveFtPerMin = phiW > 0.0 ? windFtPerMin : 0.0;
    } else if (phiW <= 0.0) {
        phiE = phiS;
        out.maxSpreadDirDeg = NormalizeDeg(upslopeDeg);
        if (wantEffective)
            effectiveFtPerMin = bed.WindForFactorFtPerMin(phiE);
    } else {
        // Angle from the wind's heading to upslope; resultant by the law of cosines.
        const double delta = (upslopeDeg - windToDeg) * kDegToRad;
        double cosDelta, sinDelta;
        if (scratch && scratch->upslopeDeg == upslopeDeg && scratch->windToDeg == windToDeg) {
            cosDelta = scratch->cosDelta;
            sinDelta = scratch->sinDelta;
        } else {
            cosDelta = std::cos(delta);
            sinDelta = std::sin(delta);
            if (scratch) {
                scratch->upslopeDeg = upslopeDeg;
                scratch->windToDeg = windToDeg;
                scratch->cosDelta = cosDelta;
                scratch->sinDelta = sinDelta;
            }
        }
        const double along = phiW + phiS * cosDelta;
        const double across = phiS * sinDelta;
        phiE = std::sqrt(along * along + across * across);
        if (phiE > 0.0)
            out.maxSpreadDirDeg = NormalizeDeg(windToDeg + std::atan2(across, along) * kRadToDeg);
        if (wantEffective)
            effectiveFtPerMin = bed.WindForFactorFtPerMin(phiE);
    }

    const double limitFtPerMin =
        in.windLimit == WindLimit::None
            ? std::numeric_limits<double>::infinity()
            : WindLimitFtPerMin(in.windLimit, bed.ReactionIntensityBtuPerFt2PerMin());
    if (effectiveFtPerMin > limitFtPerMin) {
        effectiveFtPerMin = limitFtPerMin;
        phiE = bed.WindFactor(limitFtPerMin);
        out.windLimitReached = true;
    }

    const double ros = bed.NoWindNoSlopeRosFtPerMin() * (1.0 + phiE);
    out.rosFtPerMin = ros;
    out.reactionIntensityBtuPerFt2PerMin = bed.ReactionIntensityBtuPerFt2PerMin();
    out.heatPerAreaBtuPerFt2 = bed.HeatPerAreaBtuPerFt2();
    // Byram (1959): I = H_A R / 60.
    out.firelineIntensityBtuPerFtPerS = out.heatPerAreaBtuPerFt2 * ros / 60.0;
    if (in.computeFlameLength)
        out.flameLengthFt = ByramFlameLengthFt(out.firelineIntensityBtuPerFtPerS);
    if (!in.computeShape)
        return out;
    out.effectiveWindMiPerH = effectiveFtPerMin / kFtPerMinPerMiPerH;

    // Anderson (1983): ellipse with the ignition point at its rear focus; head-to-back ratio
    // (LB + sqrt(LB^2 - 1)) / (LB - sqrt(LB^2 - 1)) = (1 + e) / (1 - e).
    const double lb = LengthToBreadthRatio(out.effectiveWindMiPerH);
    out.lengthToBreadth = lb;
    out.eccentricity = std::sqrt(lb * lb - 1.0) / lb;
    out.backingRosFtPerMin = ros * (1.0 - out.eccentricity) / (1.0 + out.eccentricity);
    out.ellipseBFtPerMin = 0.5 * (ros + out.backingRosFtPerMin);
    out.ellipseAFtPerMin = out.ellipseBFtPerMin / lb;
    out.ellipseCFtPerMin = out.ellipseBFtPerMin - out.backingRosFtPerMin;
    // Flanking spread as the half width of the ellipse (Andrews 2018, RMRS-GTR-371).
    out.flankingRosFtPerMin = out.ellipseAFtPerMin;
    return out;
}

double RosInDirectionFtPerMin(const SurfaceFire& fire, double directionDeg) {
    if (!(fire.rosFtPerMin > 0.0))
        return 0.0;
    // Polar form of an ellipse about its focus: R(theta) = R (1 - e) / (1 - e cos theta).
    const double theta = (directionDeg - fire.maxSpreadDirDeg) * kDegToRad;
    const double e = fire.eccentricity;
    return fire.rosFtPerMin * (1.0 - e) / (1.0 - e * std::cos(theta));
}

DirectionalFire FireInDirection(const SurfaceFire& fire, double directionDeg) {
    DirectionalFire d;
    d.rosFtPerMin = RosInDirectionFtPerMin(fire, directionDeg);
    d.firelineIntensityBtuPerFtPerS = fire.heatPerAreaBtuPerFt2 * d.rosFtPerMin / 60.0;
    d.flameLengthFt = ByramFlameLengthFt(d.firelineIntensityBtuPerFtPerS);
    return d;
}

double TanOfSlope(double slopeDeg) {
    return std::tan((std::isfinite(slopeDeg) ? std::clamp(slopeDeg, 0.0, 89.0) : 0.0) * kDegToRad);
}

double HorizontalRosFtPerMin(double rosFtPerMin, double directionDeg, double slopeDeg, double aspectDeg) {
    if (!(rosFtPerMin > 0.0))
        return 0.0;
    return HorizontalRosFromTanFtPerMin(rosFtPerMin, directionDeg, TanOfSlope(slopeDeg), aspectDeg);
}

double HorizontalRosFromTanFtPerMin(double rosFtPerMin, double directionDeg, double tanSlope,
                                    double aspectDeg) {
    if (!(rosFtPerMin > 0.0))
        return 0.0;
    // Slope of the ground along the spread direction, then the horizontal projection.
    const double along = tanSlope * std::cos((directionDeg - (aspectDeg + 180.0)) * kDegToRad);
    return rosFtPerMin / std::sqrt(1.0 + along * along);
}

} // namespace firescience
