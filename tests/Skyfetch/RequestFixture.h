#pragma once
// The fixture of the request tests: a request of the stub service's, a folder for its stream.

#include "Quenlor6/weather/WxStream.h"
#include "Skyfetch/WxRequest.h"
#include "StubService.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace skyfetchtest {

using platform::OleDateTime;

class SkyfetchStub : public ::testing::Test {
protected:
    void SetUp() override {
        folder = MakeTempFolder("skyfetch_request");
        ASSERT_FALSE(folder.empty());
        ASSERT_GT(Stub().port, 0) << "the HTTPS stub did not start";
        source.connecturl = Stub().Host();
        request.source = &source;
        request.httpOptions.caFile = CaFile();
        request.httpOptions.connectTimeoutSeconds = 5;
        request.startTime = OleDateTime(2024, 4, 20, 0, 0, 0);
        request.endTime = OleDateTime(2024, 4, 22, 23, 59, 59);
        request.latitude = 46.5;
        request.longitude = -114.25;
        request.elevation = 3200;
        request.stationId = "TEST1";
        request.outputPath = folder + "/out.wxs";
        // The fixtures' observations are those of the first day so far: the station, on mountain
        // daylight time (its times carry -06:00), has reached 05:00.
        request.presentUtc = OleDateTime(2024, 4, 20, 11, 0, 0);
        request.stationTimeZone = "America/Denver";
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    // The stream written, read back and validated.
    WxStream ReadBack() {
        WxStream stream;
        EXPECT_GT(stream.Read(request.outputPath), 0);
        std::string message;
        EXPECT_EQ(stream.Validate(message), -1) << message;
        return stream;
    }

    void ExpectRecord(const WxRecord& r, int day, int hour, int temp, int rh, double precip, int speed,
                      int dir, int cloud) {
        EXPECT_EQ(r.time, OleDateTime(2024, 4, day, hour, 0, 0));
        EXPECT_EQ(r.temperature, temp);
        EXPECT_EQ(r.relativeHumidity, rh);
        EXPECT_NEAR(r.precipitation, precip, 1e-9);
        EXPECT_EQ(r.windSpeed, speed);
        EXPECT_EQ(r.windDirection, dir);
        EXPECT_EQ(r.cloudCover, cloud);
    }

    std::string folder;
    WxSource source;
    WxRequest request;
};

} // namespace skyfetchtest
