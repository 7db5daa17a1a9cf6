/*
 * Checks an imported run against the run whose text was imported, one expectation per setting, so
 * a mismatch names its field and the later checks still run. Inputs come first, then outputs, then
 * the two flags for the kind of run. Where the import rewrites a setting, the comparison is with
 * the rewritten value and not with the original's. The weather and moisture checks open the files
 * written beside importPath, so these must still be on disk when the function is called.
 */
#pragma once
// A run read back from its inputs file or run log compared with the run that wrote it, field by
// field. What the files do not carry is left out: the name, the diurnal year (written as 2000) and
// the moisture and stream files, which the import names beside the file it read.

#include "Quenlor6/runs/FileCheckers.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/weather/WxStream.h"

#include <gtest/gtest.h>

#include <string>

inline void ExpectImportedLike(const CRun& original, const CRun& imported, const std::string& importPath) {
    const CRunInputs& a = original.inputs;
    const CRunInputs& b = imported.inputs;
    EXPECT_EQ(b.useCustomFuels, a.useCustomFuels);
    EXPECT_EQ(b.windMode, a.windMode);
    EXPECT_EQ(b.windSpeed, a.windSpeed);
    EXPECT_EQ(b.windDirection, a.windDirection);
    EXPECT_EQ(b.windSpeedUnits, a.windSpeedUnits);
    EXPECT_EQ(b.griddedWindResolution, a.griddedWindResolution);
    EXPECT_EQ(b.diurnal, a.diurnal);
    // The date is compared only when the original has diurnal winds on; otherwise nothing is said
    // about it. Seconds are expected as zero: 2019-08-20 15:30 has to come back as 2000-08-20
    // 15:30:00.
    if (a.diurnal) {
        const platform::OleDateTime& t = a.diurnalDateTime;
        EXPECT_EQ(b.diurnalDateTime,
                  platform::OleDateTime(2000, t.GetMonth(), t.GetDay(), t.GetHour(), t.GetMinute(), 0));
    }
    // These values pass through text, so they are compared as floats, within a few units in the
    // last place, and not as exact doubles.
    EXPECT_FLOAT_EQ(static_cast<float>(b.diurnalAirTemperature), static_cast<float>(a.diurnalAirTemperature));
    EXPECT_FLOAT_EQ(static_cast<float>(b.diurnalCloudCover), static_cast<float>(a.diurnalCloudCover));
    EXPECT_EQ(b.windSpeedGridFile, a.windSpeedGridFile);
    EXPECT_EQ(b.windDirectionGridFile, a.windDirectionGridFile);
    EXPECT_FLOAT_EQ(static_cast<float>(b.foliarMoisture), static_cast<float>(a.foliarMoisture));
    EXPECT_EQ(b.customFuelsFile, a.customFuelsFile);
    EXPECT_EQ(b.noConditioning, a.noConditioning);
    // Branches on the original, because the line above has already reported a difference in this
    // flag.
    if (!a.noConditioning) {
        EXPECT_EQ(b.conditioningStart, a.conditioningStart);
        EXPECT_EQ(b.conditioningEnd, a.conditioningEnd);
        // Daily files come back as one stream beside the import, converted from the daily data.
        EXPECT_TRUE(b.useWeatherStream);
        EXPECT_TRUE(b.weatherFile.empty());
        EXPECT_TRUE(b.windFile.empty());
        EXPECT_EQ(b.weatherStreamFile, importPath + ".wxs");
        // Read returns the number of records, so a right name is not enough: the stream has to
        // exist and hold at least one record.
        WxStream stream;
        EXPECT_GT(stream.Read(b.weatherStreamFile), 0);
    } else {
        EXPECT_EQ(b.useWeatherStream, a.useWeatherStream);
        EXPECT_TRUE(b.weatherStreamFile.empty());
    }
    // Stands outside the conditioning branch: a moisture file of the original is expected back
    // whether conditioning is on or off.
    if (a.fuelMoistureFile.empty()) {
        EXPECT_TRUE(b.fuelMoistureFile.empty());
    } else {
        EXPECT_EQ(b.fuelMoistureFile, importPath + ".fms");
        EXPECT_TRUE(CheckFmsFile(b.fuelMoistureFile).passed);
    }
    EXPECT_DOUBLE_EQ(b.projectValue1, a.projectValue1);
    EXPECT_DOUBLE_EQ(b.projectValue2, a.projectValue2);
    EXPECT_DOUBLE_EQ(b.projectValue3, a.projectValue3);

    const CRunOutputs& x = original.outputs;
    const CRunOutputs& y = imported.outputs;
    // Pointers to members let one loop compare the flags. A failure prints the index in this
    // table, so 0 is flameLength and 8 is midflame. A flag added to CRunOutputs goes uncompared
    // until it is added here.
    const bool CRunOutputs::*const flags[] = {&CRunOutputs::flameLength,
                                              &CRunOutputs::spreadRate,
                                              &CRunOutputs::intensity,
                                              &CRunOutputs::heatArea,
                                              &CRunOutputs::crownState,
                                              &CRunOutputs::solarRadiation,
                                              &CRunOutputs::fuelMoisture1,
                                              &CRunOutputs::fuelMoisture10,
                                              &CRunOutputs::midflame,
                                              &CRunOutputs::horizRate,
                                              &CRunOutputs::maxSpreadDir,
                                              &CRunOutputs::ellipseA,
                                              &CRunOutputs::ellipseB,
                                              &CRunOutputs::ellipseC,
                                              &CRunOutputs::fixedSpreadDirection,
                                              &CRunOutputs::spreadVectors,
                                              &CRunOutputs::crownFractionBurned,
                                              &CRunOutputs::useMemoryOutputs,
                                              &CRunOutputs::fuelMoisture100,
                                              &CRunOutputs::fuelMoisture1000,
                                              &CRunOutputs::maxSpot,
                                              &CRunOutputs::maxSpotDir,
                                              &CRunOutputs::maxSpotDx,
                                              &CRunOutputs::maxSpotVectors};
    for (size_t i = 0; i < std::size(flags); ++i)
        EXPECT_EQ(y.*(flags[i]), x.*(flags[i])) << "output flag " << i;
    EXPECT_EQ(y.processors, x.processors);
    EXPECT_EQ(y.crownFireMethod, x.crownFireMethod);
    EXPECT_EQ(y.spreadDirectionFromNorth, x.spreadDirectionFromNorth);
    EXPECT_EQ(imported.isVantrelRun, original.isVantrelRun);
    EXPECT_EQ(imported.isSpatialZelomRun, original.isSpatialZelomRun);
}
