#pragma once
// A run on the sample landscape (written once per suite): wind from the west, two threads, the
// temporary folder its own and a recording Ui for what the launch reports.

#include "Quenlor6/runs/Run.h"
#include "Quenlor6/themes/ThemeSettings.h"
#include "platform/core/Ui.h"
#include "tests/Quenlor6/runs/LaunchTestSupport.h"
#include "tools/make-sample-landscape/SampleLandscape.h"

#include <gtest/gtest.h>

#include <gdal_priv.h>

#include <memory>
#include <string>

namespace launchtest {

class SampleRunTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        GDALAllRegister();
        samples = std::make_unique<ScratchFolder>("samples");
        std::string error;
        ASSERT_TRUE(sample::WriteSamples(samples->path, 7, error)) << error;
    }
    static void TearDownTestSuite() { samples.reset(); }

    void SetUp() override {
        previousTemp = GetThemeTempFolder();
        SetThemeTempFolder(folder.File("temp"));
        link.landscapeFile = samples->File("sample.lcp");
        link.resolution = 30.0;
        run.document = FakeDocument();
        run.analysisArea = FakeArea();
        run.inputs.fuelMoistureFile = samples->File("sample.fms");
        run.inputs.windSpeed = 10;
        run.inputs.windDirection = 270;
        run.outputs.processors = 2;
        run.outputs.crownFireMethod = 0;
    }
    void TearDown() override { SetThemeTempFolder(previousTemp); }

    static inline std::unique_ptr<ScratchFolder> samples;
    ScratchFolder folder{::testing::UnitTest::GetInstance()->current_test_info()->name()};
    std::string previousTemp;
    platform::ScopedRecordingUi ui;
    TestLink link;
    CRun run;
};

} // namespace launchtest
