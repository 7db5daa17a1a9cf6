// Conditioning weather from the older daily files: only the period's hours are made, whatever
// span the files claim, and cancel is heard.

#include "engines/inputs/Conditioning.h"
#include "engines/inputs/Errors.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

quenlor::Inputs DailyInputs(int days, bool yearPerLine) {
    quenlor::Inputs in;
    in.hasConditioning = true;
    in.hasDaily = true;
    for (int i = 0; i < days; ++i) {
        quenlor::DailyWeather d;
        // Alternating December and January makes the files' made-up year grow by one every two lines.
        d.month = yearPerLine ? (i % 2 == 0 ? 12 : 1) : 1 + (i / 28) % 12;
        d.day = yearPerLine ? (i % 2 == 0 ? 31 : 1) : 1 + i % 28;
        d.minTimeHhmm = 600;
        d.maxTimeHhmm = 1500;
        d.minTemperature = 50;
        d.maxTemperature = 80;
        d.maxHumidity = 80;
        d.minHumidity = 20;
        in.dailyWeather.push_back(d);
        in.dailyWinds.push_back({d.month, d.day, 0, 5, 225, 10});
    }
    return in;
}

} // namespace

TEST(Conditioning, DailyFilesSpanningCenturiesMakeOnlyThePeriodsHours) {
    quenlor::Inputs in = DailyInputs(2000, true); // a thousand made-up years
    in.startMonth = 1;
    in.startDay = 1;
    in.startHhmm = 800;
    in.endMonth = 1;
    in.endDay = 1;
    in.endHhmm = 1400;
    quenlor::ConditioningWeather weather;
    std::string detail;
    ASSERT_EQ(quenlor::BuildConditioningWeather(in, weather, detail), quenlor::Success) << detail;
    EXPECT_EQ(weather.steps.size(), 6u);
    EXPECT_EQ(weather.endMonth, 1);
    EXPECT_EQ(weather.endDay, 1);
}

TEST(Conditioning, CancelStopsTheBuild) {
    quenlor::Inputs in = DailyInputs(300, false);
    in.startMonth = 1;
    in.startDay = 2;
    in.startHhmm = 0;
    in.endMonth = 10;
    in.endDay = 20;
    in.endHhmm = 0;
    quenlor::ConditioningWeather weather;
    std::string detail;
    ASSERT_EQ(quenlor::BuildConditioningWeather(in, weather, detail), quenlor::Success) << detail;
    EXPECT_GT(weather.steps.size(), 6000u);
    std::atomic<bool> cancel{true};
    EXPECT_EQ(quenlor::BuildConditioningWeather(in, weather, detail, &cancel), quenlor::ErrCancelled);
}
