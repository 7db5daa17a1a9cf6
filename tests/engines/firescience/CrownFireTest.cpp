/*
 * Tests the crown fire formulas on their own and then the crown results that EvaluateCell puts
 * beside a cell's surface fire. The cell tests share one path: a fuel model and a moisture set
 * make a PreparedFuel, a CellInputs adds wind, slope and canopy, and the surface and crown parts
 * of the returned CellFire are checked against each other or passed on to CellFireEllipse. The two
 * wind sweeps also record which activity classes turned up, since their checks sit in branches
 * that would pass unnoticed if never entered. The last test feeds in NaN and out-of-range values
 * and repeats the run on four threads that share the prepared fuels.
 */
#include "engines/firescience/CrownFire.h"
#include "engines/firescience/CellFire.h"
#include "engines/firescience/Units.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

using namespace firescience;

namespace {

// Moistures are fractions here, 0.04 meaning 4 %, while the foliar moisture in Canopy() is in
// percent.
FuelMoistures DryMoistures() {
    FuelMoistures m;
    m.dead1hFraction = 0.04;
    m.dead10hFraction = 0.05;
    m.dead100hFraction = 0.06;
    m.liveHerbFraction = 0.6;
    m.liveWoodyFraction = 0.8;
    return m;
}

// The tests below depend on these numbers: the class sweep repeats the bulk density as a literal
// in 3.0 / 0.15 = 20 m/min, so a change here has to be made there too.
CanopyInputs Canopy() {
    CanopyInputs c;
    c.canopyBaseHeightM = 2.0;
    c.canopyBulkDensityKgPerM3 = 0.15;
    c.standHeightM = 20.0;
    c.canopyCoverFraction = 0.5;
    c.foliarMoisturePercent = 100.0;
    return c;
}

// Wind from 180 and aspect 180 both push north, so wind and slope add up without turning the head.
// The crown indices are requested for every caller because the torching and crowning test reads
// them from here.
CellFire Evaluate(const PreparedFuel& fuel, double wind20, CrownFireMethod method, double slopeDeg = 0.0) {
    CellInputs in;
    in.wind20ftMiPerH = wind20;
    in.windFromDeg = 180.0;
    in.slopeDeg = slopeDeg;
    in.aspectDeg = 180.0;
    in.canopy = Canopy();
    in.windAdjustmentFactor = 0.4;
    in.crownMethod = method;
    in.computeCrownIndices = true;
    return EvaluateCell(fuel, in);
}

} // namespace

TEST(CrownFire, VanWagnerInitiationAndActiveCriterion) {
    // Van Wagner (1977): CBH 2 m and FMC 100 % need 476.4 kW/m.
    EXPECT_NEAR(CriticalSurfaceIntensityKwPerM(2.0, 100.0), 476.4, 0.05);
    // A canopy base at the ground gives a threshold of exactly zero, hence the exact comparison.
    EXPECT_EQ(CriticalSurfaceIntensityKwPerM(0.0, 100.0), 0.0);
    // The criterion is 3.0 divided by the bulk density: 3.0 / 0.15 = 20 m/min. With no bulk
    // density the result has to be 0, not the infinity the division would give.
    EXPECT_DOUBLE_EQ(CriticalActiveCrownRosMPerMin(0.15), 20.0);
    EXPECT_EQ(CriticalActiveCrownRosMPerMin(0.0), 0.0);
    // 1 + 0.125 * 20 = 3.5. A negative wind is held at 1.0, a circle; the bare line would give
    // 0.875, a shape broader than long.
    EXPECT_DOUBLE_EQ(CrownLengthToBreadth(20.0), 3.5);
    EXPECT_DOUBLE_EQ(CrownLengthToBreadth(-1.0), 1.0);
    // Thomas (1963): 0.2 I^(2/3) ft equals 0.0266 I^(2/3) m with I in kW/m.
    const double iKw = 5000.0;
    // 5000^(2/3) is about 292.4, so the metric form gives about 7.78 m. The 0.5 % tolerance below
    // leaves room for the rounding in both published coefficients.
    const double metric = 0.0266 * std::pow(iKw, 2.0 / 3.0);
    EXPECT_NEAR(ThomasFlameLengthFt(iKw / kKwPerMPerBtuPerFtPerS) * kMetersPerFoot, metric, 0.005 * metric);
}

TEST(CrownFire, RothermelActiveSpreadIsFuelModel10Times334) {
    const FuelMoistures m = DryMoistures();
    const CrownFuelBed crown(m);
    SurfaceFireInputs in;
    // ActiveRosFtPerMin takes the 20-ft wind, the surface calculation the midflame wind. 0.4 * 20
    // = 8 mi/h puts both on the same footing, so the two rates can differ only by the factor 3.34.
    in.windMidflameMiPerH = 0.4 * 20.0;
    const SurfaceFire fm10 = ComputeSurfaceFire(SurfaceFuelBed(*StandardFuelModel(10), m), in);
    EXPECT_NEAR(crown.ActiveRosFtPerMin(20.0, 0.0, 0.0, 0.0), 3.34 * fm10.rosFtPerMin, 1e-9);
}

TEST(CrownFire, ActivityClassesRiseWithWindForBothMethods) {
    // Model 165 under this canopy passes through passive and active crowning within 0 to 60 mi/h,
    // which the checks after the wind loop require. A replacement model has to do the same for
    // both methods.
    const PreparedFuel fuel(*StandardFuelModel(165), DryMoistures());
    for (CrownFireMethod method : {CrownFireMethod::ScottReinhardt, CrownFireMethod::Finney}) {
        // Starts again for each method, so the rise in class is judged within one method's sweep.
        CrownActivity previous = CrownActivity::Surface;
        bool sawPassive = false, sawActive = false;
        for (double wind = 0.0; wind <= 60.0; wind += 1.0) {
            const CellFire f = Evaluate(fuel, wind, method);
            const CrownFire& c = f.crown;
            // The casts compare enumerator values, so this holds only while Surface, Passive and
            // Active are declared in rising order.
            EXPECT_GE(static_cast<int>(c.activity), static_cast<int>(previous)) << wind;
            previous = c.activity;
            EXPECT_GE(c.crownFractionBurned, 0.0);
            EXPECT_LE(c.crownFractionBurned, 1.0);
            // Crowning may add to the surface rate but not lower it; the 1e-9 only absorbs
            // rounding.
            EXPECT_GE(c.rosFtPerMin, f.surface.rosFtPerMin - 1e-9);
            if (c.activity == CrownActivity::Surface) {
                EXPECT_EQ(c.crownFractionBurned, 0.0);
                EXPECT_DOUBLE_EQ(c.flameLengthFt, f.surface.flameLengthFt);
                // Surface intensity is in Btu/ft/s and the threshold in kW/m, so the surface side
                // is converted first. A cell counts as a surface fire strictly below the
                // threshold; one that reaches it belongs to the branch below.
                EXPECT_LT(f.surface.firelineIntensityBtuPerFtPerS * kKwPerMPerBtuPerFtPerS,
                          c.criticalIntensityKwPerM);
            } else {
                EXPECT_GE(f.surface.firelineIntensityBtuPerFtPerS * kKwPerMPerBtuPerFtPerS,
                          c.criticalIntensityKwPerM * (1 - 1e-9));
                // Once the crown takes part, flame length comes from Thomas's formula on the crown
                // intensity, whereas a surface cell keeps the surface flame length.
                EXPECT_DOUBLE_EQ(c.flameLengthFt, ThomasFlameLengthFt(c.firelineIntensityBtuPerFtPerS));
            }
            if (c.activity == CrownActivity::Passive) {
                sawPassive = true;
                if (method == CrownFireMethod::Finney) { // passive fire spreads at the surface rate
                    EXPECT_DOUBLE_EQ(c.rosFtPerMin, f.surface.rosFtPerMin);
                }
            }
            if (c.activity == CrownActivity::Active) {
                sawActive = true;
                // 3.0 / 0.15 is the 20 m/min that Canopy()'s bulk density demands. The rate is
                // converted from feet because the criterion is metric.
                EXPECT_GE(c.rosFtPerMin * kMetersPerFoot, 3.0 / 0.15 * (1 - 1e-9));
            }
        }
        EXPECT_TRUE(sawPassive);
        EXPECT_TRUE(sawActive);
    }
}

// Over the wind range every class occurs: surface cells keep the surface ellipse to the bit, crown
// cells (passive and active) get the crown rate as head and 1 + 0.125 U20 as length to breadth,
// with the ignition at the rear focus.
TEST(CrownFire, CellEllipseTakesTheCrownShapeWhereTheCrownBurns) {
    const PreparedFuel fuel(*StandardFuelModel(165), DryMoistures());
    for (CrownFireMethod method : {CrownFireMethod::ScottReinhardt, CrownFireMethod::Finney}) {
        bool sawSurface = false, sawPassive = false, sawActive = false;
        // Steps of 2.5 are exact in binary, so the sweep really ends on 60.
        for (double wind = 0.0; wind <= 60.0; wind += 2.5) {
            const CellFire f = Evaluate(fuel, wind, method);
            const FireEllipse e = CellFireEllipse(f);
            const SurfaceFire& s = f.surface;
            if (f.crown.activity == CrownActivity::Surface) {
                sawSurface = true;
                EXPECT_EQ(e.aFtPerMin, s.ellipseAFtPerMin) << wind;
                EXPECT_EQ(e.bFtPerMin, s.ellipseBFtPerMin) << wind;
                EXPECT_EQ(e.cFtPerMin, s.ellipseCFtPerMin) << wind;
                // The crown shape checks below do not hold for a surface cell, whose ellipse
                // follows the surface fire.
                continue;
            }
            (f.crown.activity == CrownActivity::Active ? sawActive : sawPassive) = true;
            // The slope is zero in this sweep, so the 20-ft wind alone sets the shape: 20 mi/h
            // gives 3.5.
            const double lb = 1.0 + 0.125 * wind;
            // The ellipse is held as rates: a is the half width, b the half length and c the
            // distance from centre to ignition point. With b = 2a, c is 1.732a, so the head runs
            // at 3.732a and the back at 0.268a.
            const double head = e.bFtPerMin + e.cFtPerMin, back = e.bFtPerMin - e.cFtPerMin;
            EXPECT_NEAR(e.bFtPerMin / e.aFtPerMin, lb, 1e-9 * lb) << wind;
            EXPECT_NEAR(head, f.crown.rosFtPerMin, 1e-9 * head) << wind;
            // Rear focus: c^2 = b^2 - a^2.
            EXPECT_NEAR(e.cFtPerMin * e.cFtPerMin, e.bFtPerMin * e.bFtPerMin - e.aFtPerMin * e.aFtPerMin,
                        1e-9 * e.bFtPerMin * e.bFtPerMin)
                << wind;
            // A negative backing rate would put the ignition point outside its own ellipse.
            EXPECT_GE(back, 0.0);
        }
        EXPECT_TRUE(sawSurface && sawPassive && sawActive);
    }
    // No crown fire and no wind: a circle about the ignition point.
    CellFire calm;
    // Only the class and the rate are set, and the rest keeps its defaults. With a ratio of 1, b +
    // c = 10 leaves a = b = 10 and c = 0.
    calm.crown.activity = CrownActivity::Active;
    calm.crown.rosFtPerMin = 10.0;
    const FireEllipse c = CellFireEllipse(calm);
    EXPECT_DOUBLE_EQ(c.aFtPerMin, 10.0);
    EXPECT_DOUBLE_EQ(c.bFtPerMin, 10.0);
    EXPECT_DOUBLE_EQ(c.cFtPerMin, 0.0);
}

// The crown fire's shape on slopes, with and without wind: length to breadth 1 + 0.125 Ue and the head
// along the crown spread's combined wind and slope factor. Expected values from an independent
// calculation (a short python script written from the papers, not from this code): fuel model 10's
// characteristic SAV 1764.78 /ft and packing ratio 0.0172463 (Rothermel 1972 eqs. 40, 53-57 with
// Albini 1976's SAVs), its wind factor C U^B (beta/beta_op)^-E at 0.4 U20 and slope factor
// 5.275 beta^-0.3 tan^2 (Rothermel 1972), added as vectors (Rothermel 1983), Ue from inverting the wind
// factor. The ground rises to the north (aspect 180); the canopy starts low enough that every cell
// burns in the crown.
TEST(CrownFire, CrownEllipseOnSlopesTakesTheCrownSpreadsEffectiveWind) {
    const PreparedFuel fuel(*StandardFuelModel(165), DryMoistures());
    struct Case {
        // windFrom is where the wind comes from and headDeg where the fire goes, so a wind from
        // 270 on flat ground heads to 90.
        double wind20, windFrom, slope, lengthToBreadth, headDeg;
    };
    // The ratio can be turned back into an effective wind: 2.105263 for a 30 degree slope alone
    // means 1.105263 / 0.125, about 8.84 mi/h. Wind from 0 blows downslope: at 5 mi/h the slope
    // still wins and the head stays at 0, at 15 mi/h the wind wins and it turns to 180.
    const Case cases[] = {
        {0, 0, 15, 1.378027, 0.0},       {0, 0, 30, 2.105263, 0.0},        {0, 0, 45, 3.381654, 0.0},
        {5, 180, 30, 2.427612, 0.0},     {5, 0, 30, 1.734952, 0.0},        {15, 0, 30, 2.204139, 180.0},
        {5, 270, 30, 2.176456, 23.8590}, {15, 270, 30, 3.010090, 64.8553}, {10, 225, 20, 2.467392, 34.2030},
        {25, 270, 0, 4.125, 90.0},
    };
    for (const Case& c : cases) {
        CellInputs in;
        in.wind20ftMiPerH = c.wind20;
        in.windFromDeg = c.windFrom;
        in.slopeDeg = c.slope;
        in.aspectDeg = 180.0;
        in.canopy = Canopy();
        // The critical intensity goes with the 1.5 power of base height, so a tenth of the height
        // cuts it from 476.4 to about 15 kW/m. This lets even the calm cells crown.
        in.canopy.canopyBaseHeightM = 0.2;
        in.windAdjustmentFactor = 0.4;
        const CellFire f = EvaluateCell(fuel, in);
        // Stops the test here, because a surface cell's ellipse would be compared with crown
        // values that do not apply to it.
        ASSERT_TRUE(f.crown.activity == CrownActivity::Passive || f.crown.activity == CrownActivity::Active)
            << c.wind20 << " mi/h from " << c.windFrom << ", slope " << c.slope;
        const FireEllipse e = CellFireEllipse(f);
        EXPECT_NEAR(e.bFtPerMin / e.aFtPerMin, c.lengthToBreadth, 2e-6 * c.lengthToBreadth)
            << c.wind20 << " mi/h from " << c.windFrom << ", slope " << c.slope;
        // Wraps the difference into -180 to 180, so a head of 359.9999 counts as 0.0001 away from
        // 0 and not as almost a full turn.
        EXPECT_NEAR(std::remainder(e.headDeg - c.headDeg, 360.0), 0.0, 1e-3)
            << c.wind20 << " mi/h from " << c.windFrom << ", slope " << c.slope;
        // Both ways of asking for the direction must give the identical value, or callers mixing
        // them would disagree.
        EXPECT_EQ(e.headDeg, CellSpreadDirDeg(f));
        EXPECT_NEAR(e.bFtPerMin + e.cFtPerMin, f.crown.rosFtPerMin, 1e-9 * f.crown.rosFtPerMin);
        if (c.slope == 0) { // flat ground: the 20-ft wind itself, to the bit
            EXPECT_NEAR(e.bFtPerMin / e.aFtPerMin, 1.0 + 0.125 * c.wind20, 1e-12);
            EXPECT_EQ(e.headDeg, f.surface.maxSpreadDirDeg);
        }
    }
}

TEST(CrownFire, TorchingAndCrowningIndicesMarkTheThresholds) {
    const PreparedFuel fuel(*StandardFuelModel(10), DryMoistures());
    // The indices are themselves winds, so they are read from a calm cell and then fed back as the
    // wind of new cells to see whether each threshold is met there.
    const CellFire calm = Evaluate(fuel, 0.0, CrownFireMethod::ScottReinhardt);
    const double ti = calm.crown.torchingIndexMiPerH;
    const double ci = calm.crown.crowningIndexMiPerH;
    // The indices are used as winds below, so the test stops if either is not positive.
    ASSERT_GT(ti, 0.0);
    ASSERT_GT(ci, 0.0);
    // At the torching index the surface fire reaches I0; at the crowning index R_active = 3/CBD.
    const CellFire atTi = Evaluate(fuel, ti, CrownFireMethod::ScottReinhardt);
    EXPECT_NEAR(atTi.surface.firelineIntensityBtuPerFtPerS * kKwPerMPerBtuPerFtPerS,
                atTi.crown.criticalIntensityKwPerM, 0.01);
    const CellFire atCi = Evaluate(fuel, ci, CrownFireMethod::ScottReinhardt);
    EXPECT_NEAR(atCi.crown.activeCrownRosFtPerMin, atCi.crown.criticalActiveRosFtPerMin, 1e-6);
    // Scott and Reinhardt: crown fraction burned reaches 1 at the crowning index's surface rate.
    if (ci > ti) {
        // The fraction climbs from the torching to the crowning wind, so the check makes sense
        // only when the crowning index is the higher one.
        EXPECT_NEAR(atCi.crown.crownFractionBurned, 1.0, 1e-6);
    }
    // Slope needs less wind.
    EXPECT_LT(Evaluate(fuel, 0.0, CrownFireMethod::ScottReinhardt, 30.0).crown.crowningIndexMiPerH, ci);
}

TEST(CrownFire, NoCanopyOrNoFuelStaysOnTheSurface) {
    const PreparedFuel fuel(*StandardFuelModel(4), DryMoistures());
    CellInputs in;
    in.wind20ftMiPerH = 40.0;
    // At 40 mi/h in model 4, the missing bulk density is what has to keep this cell on the
    // surface.
    in.canopy.canopyBulkDensityKgPerM3 = 0.0;
    const CellFire f = EvaluateCell(fuel, in);
    EXPECT_EQ(f.crown.activity, CrownActivity::Surface);
    EXPECT_DOUBLE_EQ(f.crown.rosFtPerMin, f.surface.rosFtPerMin);

    const PreparedFuel water(*StandardFuelModel(98), DryMoistures());
    // The full canopy is back, so only the fuel can stop this cell. It must report Unburnable, a
    // class apart from Surface, with rates of exactly zero.
    in.canopy = Canopy();
    const CellFire w = EvaluateCell(water, in);
    EXPECT_EQ(w.crown.activity, CrownActivity::Unburnable);
    EXPECT_EQ(w.crown.rosFtPerMin, 0.0);
    EXPECT_EQ(w.surface.flameLengthFt, 0.0);
}

TEST(CellFire, AnyInputGivesFiniteResultsAndThreadsAgree) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<PreparedFuel> fuels;
    // Model 91 cannot burn, so the sweep covers that path along with the burnable models.
    for (int n : {1, 4, 10, 102, 122, 145, 165, 188, 91}) {
        fuels.emplace_back(*StandardFuelModel(n), DryMoistures());
    }
    const double winds[] = {-10.0, 0.0, 5.0, 25.0, 80.0, nan};
    // 95 degrees lies past the vertical, where the tangent turns negative, and -5 is below flat.
    const double slopes[] = {0.0, 20.0, 60.0, 95.0, -5.0, nan};
    const double cbhs[] = {0.0, 1.0, 5.0, nan};
    // Appends in a fixed order, so two runs can be compared element by element. One run gives 9 *
    // 6 * 6 * 4 * 2 cells with 8 values each, 20736 in all.
    auto sweep = [&](std::vector<double>& out) {
        for (const PreparedFuel& fuel : fuels)
            for (double w : winds)
                for (double s : slopes)
                    for (double cbh : cbhs) {
                        CellInputs in;
                        in.wind20ftMiPerH = w;
                        in.slopeDeg = s;
                        in.aspectDeg = 45.0;
                        in.canopy = Canopy();
                        in.canopy.canopyBaseHeightM = cbh;
                        in.computeCrownIndices = true;
                        for (CrownFireMethod m : {CrownFireMethod::ScottReinhardt, CrownFireMethod::Finney}) {
                            in.crownMethod = m;
                            const CellFire f = EvaluateCell(fuel, in);
                            for (double v :
                                 {f.surface.rosFtPerMin, f.surface.flameLengthFt, f.surface.maxSpreadDirDeg,
                                  f.surface.ellipseAFtPerMin, f.crown.rosFtPerMin, f.crown.flameLengthFt,
                                  f.crown.crownFractionBurned, f.midflameWindMiPerH})
                                out.push_back(v);
                        }
                    }
    };
    std::vector<double> single;
    sweep(single);
    // This has to come before the thread comparison: NaN does not equal itself, so one NaN would
    // make even identical runs look different.
    for (double v : single)
        ASSERT_TRUE(std::isfinite(v));
    // Sized before the threads start and not resized afterwards, because each thread holds a
    // reference to its own element.
    std::vector<std::vector<double>> results(4);
    std::vector<std::thread> threads;
    for (auto& r : results)
        threads.emplace_back([&sweep, &r] { sweep(r); });
    // All threads must finish before their vectors are read.
    for (auto& t : threads)
        t.join();
    for (const auto& r : results)
        EXPECT_EQ(r, single);
}
