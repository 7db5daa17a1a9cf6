/*
 * Checks the sun, dead fuel moisture and spotting calculations against closed-form values, limits
 * and orderings. The moisture state carries over from one Step to the next, and several tests
 * change one input struct in place, so the order of lines matters: each expectation sees what was
 * set before it. The sun position links two of the parts, since a moisture step can take one
 * computed beforehand.
 */
#include "engines/firescience/DeadFuelMoisture.h"
#include "engines/firescience/Solar.h"
#include "engines/firescience/Spotting.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace firescience;

TEST(Solar, SunPositionFollowsDeclinationAndHour) {
    // Summer solstice, solar noon at 45 N: elevation about 90 - 45 + 23.44, due south.
    const SunPosition noon = ComputeSunPosition(DayOfYear(2021, 6, 21), 12.0, 45.0);
    EXPECT_NEAR(noon.elevationDeg, 68.44, 0.3);
    EXPECT_NEAR(noon.azimuthDeg, 180.0, 0.5);
    // Azimuth runs clockwise from north, so the morning sun lies below 180 and the afternoon sun
    // above it.
    const SunPosition morning = ComputeSunPosition(DayOfYear(2021, 6, 21), 9.0, 45.0);
    EXPECT_LT(morning.azimuthDeg, 180.0);
    EXPECT_GT(ComputeSunPosition(DayOfYear(2021, 6, 21), 15.0, 45.0).azimuthDeg, 180.0);
    // Equinox at the equator: the sun is overhead at noon.
    EXPECT_NEAR(ComputeSunPosition(DayOfYear(2021, 3, 21), 12.0, 0.0).elevationDeg, 90.0, 1.0);
    EXPECT_LT(ComputeSunPosition(DayOfYear(2021, 6, 21), 0.0, 45.0).elevationDeg, 0.0);
    // The leap day counts: 31 + 29 + 1 = 61 in 2020, against 31 + 28 + 1 = 60 in 2021.
    EXPECT_EQ(DayOfYear(2020, 3, 1), 61);
    EXPECT_EQ(DayOfYear(2021, 3, 1), 60);
}

TEST(Solar, RadiationOnSlopesCloudAndCanopy) {
    SolarInputs in;
    in.dayOfYear = DayOfYear(2021, 7, 15);
    in.solarHour = 12.0;
    in.latitudeDeg = 40.0;
    const double flat = SolarRadiationWPerM2(in);
    EXPECT_GT(flat, 800.0);
    EXPECT_LT(flat, 1150.0);
    in.slopeDeg = 30.0;
    in.aspectDeg = 180.0;
    const double south = SolarRadiationWPerM2(in);
    in.aspectDeg = 0.0;
    const double north = SolarRadiationWPerM2(in);
    EXPECT_GT(south, north);
    in.cloudCoverFraction = 1.0;
    // The slope still faces north here, so full cloud is measured against north, not flat: a
    // quarter of the clear-sky value remains.
    EXPECT_NEAR(SolarRadiationWPerM2(in), 0.25 * north, 1e-9);
    in.cloudCoverFraction = 0.0;
    in.canopyCoverFraction = 1.0;
    EXPECT_EQ(SolarRadiationWPerM2(in), 0.0);
    // The canopy must be opened again, or it would give the zero that the night hour is meant to
    // give.
    in.canopyCoverFraction = 0.0;
    in.solarHour = 23.0;
    EXPECT_EQ(SolarRadiationWPerM2(in), 0.0);
}

TEST(DeadFuelMoisture, SimardEquilibriumMoisture) {
    // Simard (1968), the three humidity ranges.
    EXPECT_NEAR(EquilibriumMoistureFraction(70.0, 5.0) * 100.0, 0.03229 + 0.281073 * 5 - 0.000578 * 5 * 70,
                1e-9);
    EXPECT_NEAR(EquilibriumMoistureFraction(70.0, 30.0) * 100.0, 6.00, 0.01);
    EXPECT_NEAR(EquilibriumMoistureFraction(70.0, 80.0) * 100.0,
                21.0606 + 0.005565 * 6400 - 0.00035 * 80 * 70 - 0.483199 * 80, 1e-9);
    EXPECT_LT(EquilibriumMoistureFraction(90.0, 20.0), EquilibriumMoistureFraction(50.0, 20.0));
}

TEST(DeadFuelMoisture, ClassesApproachEquilibriumAtTheirTimeLags) {
    MoistureSite site;
    site.canopyCoverFraction = 1.0; // no sun, so the fuel sees the air's conditions
    DeadFuelMoistureState state(site, 0.20, 0.20, 0.20, 0.20);
    WeatherHour night;
    night.temperatureF = 70.0;
    night.relativeHumidityPercent = 30.0;
    const double emc = EquilibriumMoistureFraction(70.0, 30.0);
    state.Step(night, 1.0);
    // The gap to equilibrium shrinks by exp(-hours / time lag). With emc near 0.06, one hour takes
    // the 1-hour class from 0.20 to about 0.06 + 0.14 * 0.368 = 0.11, and the 10-hour class only
    // to about 0.19.
    EXPECT_NEAR(state.Moisture1hFraction(), emc + (0.20 - emc) * std::exp(-1.0), 1e-12);
    EXPECT_NEAR(state.Moisture10hFraction(), emc + (0.20 - emc) * std::exp(-0.1), 1e-12);
    EXPECT_GT(state.Moisture100hFraction(), state.Moisture10hFraction());
    EXPECT_GT(state.Moisture1000hFraction(), state.Moisture100hFraction());
    for (int h = 0; h < 48; ++h)
        state.Step(night, 1.0);
    EXPECT_NEAR(state.Moisture1hFraction(), emc, 1e-9);

    // Rain wets every class; the fine fuels first.
    WeatherHour rain = night;
    rain.precipitationIn = 0.1;
    rain.relativeHumidityPercent = 95.0;
    const double before10 = state.Moisture10hFraction();
    for (int h = 0; h < 3; ++h)
        state.Step(rain, 1.0);
    // Humidity alone cannot reach this: the formula checked above for 80% gives only about 0.23 at
    // 95%, so the rain itself must add water.
    EXPECT_GT(state.Moisture1hFraction(), 0.35);
    EXPECT_GT(state.Moisture10hFraction(), before10);
    EXPECT_LE(state.Moisture1hFraction(), 0.60);
}

TEST(DeadFuelMoisture, SunAndElevationAdjustTheFuelLevelAir) {
    double t = 0, rh = 0;
    AdjustToElevation(70.0, 30.0, 1000.0, 3000.0, t, rh);
    // The climb of 2000 costs 3.57 degrees per 1000, so 70 becomes 62.86; the cooler air then has
    // a higher relative humidity.
    EXPECT_NEAR(t, 70.0 - 2 * 3.57, 1e-9);
    EXPECT_GT(rh, 30.0);
    AdjustToElevation(70.0, 30.0, 1000.0, 1000.0, t, rh);
    EXPECT_NEAR(rh, 30.0, 1e-9);

    WeatherHour noon;
    noon.month = 7;
    noon.day = 15;
    noon.hour = 13.0;
    noon.temperatureF = 80.0;
    noon.relativeHumidityPercent = 25.0;
    MoistureSite sunny, shaded;
    sunny.slopeDeg = shaded.slopeDeg = 30.0;
    sunny.aspectDeg = 180.0;
    shaded.aspectDeg = 0.0;
    shaded.canopyCoverFraction = 0.8;
    DeadFuelMoistureState a(sunny, 0.1, 0.1, 0.1, 0.1), b(shaded, 0.1, 0.1, 0.1, 0.1);
    for (int h = 0; h < 6; ++h) {
        a.Step(noon);
        b.Step(noon);
    }
    EXPECT_LT(a.Moisture1hFraction(), b.Moisture1hFraction());

    // The sun's position may be computed once per hour for all cells.
    DeadFuelMoistureState c(sunny, 0.1, 0.1, 0.1, 0.1);
    // Date, hour and latitude must be those the plain Step uses for the sunny site, and c must
    // start at the same moistures and take as many steps as a, or the results would differ.
    const SunPosition sun =
        ComputeSunPosition(DayOfYear(noon.year, noon.month, noon.day), noon.hour, sunny.latitudeDeg);
    for (int h = 0; h < 6; ++h)
        c.Step(noon, sun);
    EXPECT_DOUBLE_EQ(c.Moisture1hFraction(), a.Moisture1hFraction());
    EXPECT_DOUBLE_EQ(c.Moisture100hFraction(), a.Moisture100hFraction());
}

TEST(Spotting, TorchingTreeSpotDistance) {
    TorchingTreeInputs in;
    in.species = SpotSpecies::DouglasFir;
    in.dbhIn = 20.0;
    in.treeHeightFt = 60.0;
    in.numberOfTrees = 1.0;
    in.downwindCoverHeightFt = 60.0;
    in.wind20ftMiPerH = 0.0;
    EXPECT_EQ(SpotFromTorchingTrees(in).maxSpotDistanceMi, 0.0);
    in.wind20ftMiPerH = 20.0;
    const TorchingTreeSpot one = SpotFromTorchingTrees(in);
    // Albini (1979): zF = 15.7 D^0.451 N^0.4 for Douglas-fir.
    EXPECT_NEAR(one.flameHeightFt, 15.7 * std::pow(20.0, 0.451), 1e-9);
    EXPECT_GT(one.firebrandHeightFt, one.flameHeightFt);
    EXPECT_GT(one.maxSpotDistanceMi, 0.05);
    EXPECT_LT(one.maxSpotDistanceMi, 3.0);
    in.numberOfTrees = 10.0;
    EXPECT_GT(SpotFromTorchingTrees(in).maxSpotDistanceMi, one.maxSpotDistanceMi);
    // Back to one tree, so that only the wind differs from the first case; distance is
    // proportional to wind speed, and 40 against 20 doubles it.
    in.numberOfTrees = 1.0;
    in.wind20ftMiPerH = 40.0;
    EXPECT_NEAR(SpotFromTorchingTrees(in).maxSpotDistanceMi, 2.0 * one.maxSpotDistanceMi, 1e-9);
    // The wind is still 40, so the zero comes from the invalid diameter alone.
    in.dbhIn = -1.0;
    EXPECT_EQ(SpotFromTorchingTrees(in).maxSpotDistanceMi, 0.0);
    // The argument is where the wind comes from and the result is where brands go: 270 + 180 =
    // 450, which wraps to 90.
    EXPECT_DOUBLE_EQ(SpotDirectionDeg(270.0), 90.0);
    EXPECT_DOUBLE_EQ(SpotDirectionDeg(90.0), 270.0);
}
