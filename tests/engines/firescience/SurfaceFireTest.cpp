/*
 * Tests the surface fire calculation and the wind adjustment factors that bring a 20-ft wind down
 * to midflame height. A fuel model and its moistures make a SurfaceFuelBed, ComputeSurfaceFire
 * adds wind and slope, and the resulting SurfaceFire is checked against published numbers, against
 * its own bed or against a second run with one input changed. Directional rates and ellipse terms
 * are then derived from that result and must agree with its head and backing rates.
 */
#include "engines/firescience/SurfaceFire.h"
#include "engines/firescience/WindAdjustment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace firescience;

namespace {

// One dead moisture serves all three dead size classes; the values are fractions, 0.08 meaning 8
// %.
FuelMoistures Moistures(double dead, double herb, double woody) {
    FuelMoistures m;
    m.dead1hFraction = m.dead10hFraction = m.dead100hFraction = dead;
    m.liveHerbFraction = herb;
    m.liveWoodyFraction = woody;
    return m;
}

// Sets no slope and a wind from the north, so the head must point to 180.
SurfaceFire Flat(int model, const FuelMoistures& m, double midflameMiPerH) {
    SurfaceFireInputs in;
    in.windMidflameMiPerH = midflameMiPerH;
    in.windFromDeg = 0.0;
    return ComputeSurfaceFire(SurfaceFuelBed(*StandardFuelModel(model), m), in);
}

// The tolerance is relative, so an expected value of zero would demand an exact match.
void ExpectWithin(double actual, double expected, double fraction) {
    EXPECT_NEAR(actual, expected, std::fabs(expected) * fraction);
}

} // namespace

// Published reference values for fuel models 1 and 4 at 8 % dead moisture and a 5 mi/h
// midflame wind on flat ground.
TEST(SurfaceFire, MatchesPublishedValuesForFuelModels1And4) {
    const SurfaceFire fm1 = Flat(1, Moistures(0.08, 1.0, 1.0), 5.0);
    ExpectWithin(fm1.rosFtPerMin, 89.2, 0.005);
    ExpectWithin(fm1.reactionIntensityBtuPerFt2PerMin, 763.0, 0.005);
    ExpectWithin(fm1.flameLengthFt, 4.14, 0.005);

    const SurfaceFire fm4 = Flat(4, Moistures(0.08, 1.0, 1.0), 5.0);
    ExpectWithin(fm4.rosFtPerMin, 78.6, 0.005);
    ExpectWithin(fm4.flameLengthFt, 18.7, 0.005);

    // Heat per area with the 384/SAV residence time, Byram's intensity.
    EXPECT_NEAR(fm1.heatPerAreaBtuPerFt2, fm1.reactionIntensityBtuPerFt2PerMin * 384.0 / 3500.0, 1e-9);
    // Dividing by 60 turns ft/min into ft/s. With the published figures, 763 * 384 / 3500 is about
    // 83.7 Btu/ft2, and 83.7 * 89.2 / 60 about 124 Btu/ft/s.
    EXPECT_NEAR(fm1.firelineIntensityBtuPerFtPerS, fm1.heatPerAreaBtuPerFt2 * fm1.rosFtPerMin / 60.0, 1e-9);
    EXPECT_EQ(fm1.maxSpreadDirDeg, 180.0); // a north wind drives the fire south
}

TEST(SurfaceFire, BadInputGivesNoSpreadAndNoNaN) {
    // Each copy starts from a model that burns and spoils a single field, so a failure points to
    // that field.
    FuelModel noFuel = *StandardFuelModel(1);
    noFuel.load1hTonsPerAcre = 0.0;
    FuelModel noDepth = *StandardFuelModel(1);
    noDepth.depthFt = 0.0;
    FuelModel nanLoad = *StandardFuelModel(1);
    nanLoad.load1hTonsPerAcre = std::numeric_limits<double>::quiet_NaN();
    const FuelMoistures ok = Moistures(0.06, 0.6, 0.9);
    struct Case {
        const char* what;
        FuelModel model;
        FuelMoistures moistures;
    };
    // The last two rows have sound fuel that is too wet. Model 4 carries live fuel as well, so
    // both its dead and its live moisture are raised past their limits.
    const Case cases[] = {
        {"no fuel", noFuel, ok},
        {"zero depth", noDepth, ok},
        {"NaN load", nanLoad, ok},
        {"non-burnable", *StandardFuelModel(98), ok},
        {"no model", FuelModel{}, ok},
        {"moisture above extinction", *StandardFuelModel(1), Moistures(0.13, 0.6, 0.9)},
        {"dead and live above extinction", *StandardFuelModel(4), Moistures(0.5, 3.0, 3.0)},
    };
    for (const Case& c : cases) {
        const SurfaceFuelBed bed(c.model, c.moistures);
        EXPECT_FALSE(bed.CanSpread()) << c.what;
        SurfaceFireInputs in;
        // Strong wind and a steep slope make sure that nothing they contribute can lift the rate
        // of a dead bed above zero.
        in.windMidflameMiPerH = 10.0;
        in.slopeDeg = 30.0;
        const SurfaceFire f = ComputeSurfaceFire(bed, in);
        EXPECT_EQ(f.rosFtPerMin, 0.0) << c.what;
        EXPECT_EQ(f.flameLengthFt, 0.0) << c.what;
        EXPECT_EQ(RosInDirectionFtPerMin(f, 90.0), 0.0) << c.what;
        EXPECT_FALSE(std::isnan(f.maxSpreadDirDeg)) << c.what;
    }

    // Negative or NaN wind: as no wind.
    const SurfaceFire calm = Flat(1, ok, 0.0);
    for (double wind : {-5.0, std::numeric_limits<double>::quiet_NaN()}) {
        const SurfaceFire f = Flat(1, ok, wind);
        EXPECT_DOUBLE_EQ(f.rosFtPerMin, calm.rosFtPerMin);
        EXPECT_DOUBLE_EQ(f.lengthToBreadth, 1.0);
    }
}

TEST(SurfaceFire, WindAndSlopeAddAsVectors) {
    const SurfaceFuelBed bed(*StandardFuelModel(2), Moistures(0.06, 0.6, 0.9));
    SurfaceFireInputs slopeOnly;
    slopeOnly.slopeDeg = 30.0;
    slopeOnly.aspectDeg = 90.0; // faces east: upslope is west
    const SurfaceFire up = ComputeSurfaceFire(bed, slopeOnly);
    // Aspect is the direction the slope faces, so upslope is 90 + 180 = 270.
    EXPECT_NEAR(up.maxSpreadDirDeg, 270.0, 1e-9);
    EXPECT_GT(up.rosFtPerMin, bed.NoWindNoSlopeRosFtPerMin());
    EXPECT_GT(up.effectiveWindMiPerH, 0.0);

    // A wind from the south pushing north, a slope pushing west: the head lies between them,
    // and a wind straight upslope gives the largest rate.
    SurfaceFireInputs cross = slopeOnly;
    // The wind pushes towards 0, which is also 360, and the slope towards 270, so the head has to
    // fall in the quarter between them.
    cross.windMidflameMiPerH = 4.0;
    cross.windFromDeg = 180.0;
    const SurfaceFire mixed = ComputeSurfaceFire(bed, cross);
    EXPECT_GT(mixed.maxSpreadDirDeg, 270.0);
    EXPECT_LT(mixed.maxSpreadDirDeg, 360.0);
    SurfaceFireInputs aligned = cross;
    // For an aspect of 90 the uphill wind comes from 90 and blows towards 270, the same way as the
    // slope's push.
    aligned.windFromDeg = UphillWindFromDeg(aligned.aspectDeg);
    const SurfaceFire uphill = ComputeSurfaceFire(bed, aligned);
    EXPECT_NEAR(uphill.maxSpreadDirDeg, 270.0, 1e-9);
    EXPECT_GT(uphill.rosFtPerMin, mixed.rosFtPerMin);
    // Now the wind works against the slope, so the two pushes partly cancel and the rate falls
    // below the crosswind case.
    aligned.windFromDeg = DownhillWindFromDeg(aligned.aspectDeg);
    EXPECT_LT(ComputeSurfaceFire(bed, aligned).rosFtPerMin, mixed.rosFtPerMin);
}

TEST(SurfaceFire, WindLimitCapsTheEffectiveWind) {
    const SurfaceFuelBed bed(*StandardFuelModel(1), Moistures(0.06, 0.6, 0.9));
    SurfaceFireInputs in;
    in.windMidflameMiPerH = 30.0;
    // Run before a limit is chosen, this gives the uncapped rate that the limited runs are
    // compared with.
    const SurfaceFire none = ComputeSurfaceFire(bed, in);
    EXPECT_FALSE(none.windLimitReached);
    in.windLimit = WindLimit::Rothermel1972;
    const SurfaceFire r72 = ComputeSurfaceFire(bed, in);
    EXPECT_TRUE(r72.windLimitReached);
    // One mi/h is 88 ft/min, and this limit is 0.9 times the reaction intensity. An intensity of
    // 763 would cap the effective wind at about 687 ft/min, or 7.8 mi/h.
    EXPECT_NEAR(r72.effectiveWindMiPerH * 88.0, 0.9 * bed.ReactionIntensityBtuPerFt2PerMin(), 1e-6);
    EXPECT_LT(r72.rosFtPerMin, none.rosFtPerMin);
    in.windLimit = WindLimit::Andrews2013;
    const SurfaceFire a13 = ComputeSurfaceFire(bed, in);
    // This limit grows with the cube root instead: the same 763 would allow about 885 ft/min, or
    // 10 mi/h.
    EXPECT_NEAR(a13.effectiveWindMiPerH * 88.0, 96.8 * std::cbrt(bed.ReactionIntensityBtuPerFt2PerMin()),
                1e-6);
    // A light wind is under either limit.
    in.windMidflameMiPerH = 2.0;
    EXPECT_FALSE(ComputeSurfaceFire(bed, in).windLimitReached);
}

TEST(SurfaceFire, DynamicHerbaceousLoadCuresWithItsMoisture) {
    const FuelModel& gr2 = *StandardFuelModel(102);
    const FuelMoistures base = Moistures(0.06, 0.6, 0.9);
    FuelMoistures green = base, cured = base, half = base;
    green.liveHerbFraction = 1.20;
    cured.liveHerbFraction = 0.30;
    half.liveHerbFraction = 0.75;
    // The cured share runs linearly from 0 at a moisture of 1.20 to 1 at 0.30, so 0.75 gives (1.20
    // - 0.75) / 0.90 = 0.5.
    EXPECT_DOUBLE_EQ(SurfaceFuelBed(gr2, green).CuredHerbFraction(), 0.0);
    EXPECT_DOUBLE_EQ(SurfaceFuelBed(gr2, cured).CuredHerbFraction(), 1.0);
    EXPECT_NEAR(SurfaceFuelBed(gr2, half).CuredHerbFraction(), 0.5, 1e-12);
    // Cured herb counts as dead fuel, so the fully cured bed has to spread faster even without
    // wind or slope.
    EXPECT_GT(SurfaceFuelBed(gr2, cured).NoWindNoSlopeRosFtPerMin(),
              SurfaceFuelBed(gr2, half).NoWindNoSlopeRosFtPerMin());
    // A static model ignores curing.
    EXPECT_DOUBLE_EQ(SurfaceFuelBed(*StandardFuelModel(142), cured).CuredHerbFraction(), 0.0);
}

TEST(SurfaceFire, EllipseAndDirectionalRates) {
    const SurfaceFire f = Flat(1, Moistures(0.06, 0.6, 0.9), 5.0);
    EXPECT_GT(f.lengthToBreadth, 1.0);
    // Ignition sits at the rear focus, so the head rate is b + c and the backing rate b - c.
    EXPECT_NEAR(f.ellipseBFtPerMin + f.ellipseCFtPerMin, f.rosFtPerMin, 1e-9);
    EXPECT_NEAR(f.ellipseBFtPerMin - f.ellipseCFtPerMin, f.backingRosFtPerMin, 1e-9);
    EXPECT_NEAR(f.ellipseBFtPerMin / f.ellipseAFtPerMin, f.lengthToBreadth, 1e-9);
    EXPECT_NEAR(RosInDirectionFtPerMin(f, f.maxSpreadDirDeg), f.rosFtPerMin, 1e-9);
    EXPECT_NEAR(RosInDirectionFtPerMin(f, f.maxSpreadDirDeg + 180.0), f.backingRosFtPerMin, 1e-9);
    // Anderson (1983): head-to-back ratio (LB + sqrt(LB^2-1)) / (LB - sqrt(LB^2-1)).
    const double lb = f.lengthToBreadth, root = std::sqrt(lb * lb - 1.0);
    // For a ratio of 2 this is 3.732 / 0.268, so the head would run about 14 times as fast as the
    // back.
    EXPECT_NEAR(f.rosFtPerMin / f.backingRosFtPerMin, (lb + root) / (lb - root), 1e-9);
    // Symmetric about the head, decreasing towards the back.
    EXPECT_NEAR(RosInDirectionFtPerMin(f, f.maxSpreadDirDeg + 60.0),
                RosInDirectionFtPerMin(f, f.maxSpreadDirDeg - 60.0), 1e-9);
    EXPECT_GT(RosInDirectionFtPerMin(f, f.maxSpreadDirDeg + 60.0),
              RosInDirectionFtPerMin(f, f.maxSpreadDirDeg + 120.0));
    const DirectionalFire flank = FireInDirection(f, f.maxSpreadDirDeg + 90.0);
    // Heat per area is the same in all directions; only the rate changes, which is why the flank
    // has less intensity and a shorter flame.
    EXPECT_NEAR(flank.firelineIntensityBtuPerFtPerS, f.heatPerAreaBtuPerFt2 * flank.rosFtPerMin / 60.0, 1e-9);
    EXPECT_LT(flank.flameLengthFt, f.flameLengthFt);

    EXPECT_DOUBLE_EQ(LengthToBreadthRatio(0.0), 1.0);
    // The ratio is capped at 8; the exponential formula alone would run into the hundreds of
    // thousands at 50 mi/h.
    EXPECT_DOUBLE_EQ(LengthToBreadthRatio(50.0), 8.0);
    EXPECT_NEAR(LengthToBreadthRatio(5.0),
                0.936 * std::exp(0.2566 * 5) + 0.461 * std::exp(-0.1548 * 5) - 0.397, 1e-12);

    // Horizontal movement: unchanged on the flat and across the slope, shorter straight up it.
    EXPECT_DOUBLE_EQ(HorizontalRosFtPerMin(10.0, 0.0, 0.0, 0.0), 10.0);
    // On a slope facing 90, direction 0 follows the contour, so nothing is lost to the climb.
    // Direction 270 goes straight up, and 10 ft along a 45 degree slope cover only about 7.07 ft
    // on the map.
    EXPECT_NEAR(HorizontalRosFtPerMin(10.0, 0.0, 45.0, 90.0), 10.0, 1e-9);
    EXPECT_NEAR(HorizontalRosFtPerMin(10.0, 270.0, 45.0, 90.0),
                10.0 * std::cos(45.0 * 3.14159265358979 / 180.0), 1e-9);
}

TEST(WindAdjustment, UnshelteredAndShelteredFactors) {
    // Albini and Baughman (1979): fuel beds 1, 2.5 and 6 ft deep give 0.36, 0.44 and 0.55.
    EXPECT_NEAR(UnshelteredWaf(1.0), 0.36, 0.005);
    EXPECT_NEAR(UnshelteredWaf(2.5), 0.44, 0.005);
    EXPECT_NEAR(UnshelteredWaf(6.0), 0.55, 0.005);
    // A bed without depth gives a factor of exactly zero.
    EXPECT_EQ(UnshelteredWaf(0.0), 0.0);

    // Without canopy cover the factor depends on fuel depth alone, so the 60 ft stand height must
    // not matter.
    const double open = WindAdjustmentFactor(0.0, 60.0, 0.5, 1.0);
    EXPECT_DOUBLE_EQ(open, UnshelteredWaf(1.0));
    const double light = WindAdjustmentFactor(0.2, 60.0, 0.5, 1.0);
    const double dense = WindAdjustmentFactor(0.8, 60.0, 0.5, 1.0);
    EXPECT_LT(light, open);
    EXPECT_LT(dense, light);
    // The share of the space filled by crowns, 0.8 * 0.5 / 3 = 0.133. The formula below then gives
    // 0.555 / (2.828 * 1.674), about 0.117, against 0.36 in the open.
    const double f = 0.8 * 0.5 / 3.0;
    EXPECT_NEAR(dense, 0.555 / (std::sqrt(f * 60.0) * std::log((20.0 + 0.36 * 60.0) / (0.13 * 60.0))), 1e-12);
    // (20 - 5) / 20 = 0.75. A stand of zero height must return 0 and not divide by it.
    EXPECT_DOUBLE_EQ(CrownRatio(20.0, 5.0), 0.75);
    EXPECT_DOUBLE_EQ(CrownRatio(0.0, 5.0), 0.0);
    // The 10-m wind is taken as 1.15 times the 20-ft wind, and the two conversions must undo each
    // other.
    EXPECT_NEAR(Wind20ftFrom10m(11.5), 10.0, 1e-12);
    EXPECT_NEAR(Wind10mFrom20ft(10.0), 11.5, 1e-12);
}
