#pragma once
// A folder of its own, a recording Ui and a standalone run for each test.

#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/runsetup/PageWindow.h"
#include "Quenlor6/runsetup/RunSheetRules.h"
#include "Quenlor6/themes/Theme.h"
#include "platform/core/CFormat.h"
#include "platform/core/Ui.h"
#include "tests/support/TestDir.h"
#include "tests/support/TestFiles.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

// A page window that takes every exchange and shows nothing.
class NullWindow : public PageWindow {
public:
    bool ExchangeIn() override { return true; }
    void ExchangeOut() override {}
};

// A page window that only counts exchanges.
class CountingWindow : public PageWindow {
public:
    int in = 0, out = 0;
    bool accept = true;
    bool ExchangeIn() override {
        ++in;
        return accept;
    }
    void ExchangeOut() override { ++out; }
};

// The basic sheet's launch steps, each call recorded; the progress dialogs answer `completes`.
class RecordingLaunch : public BasicLaunchSteps {
public:
    std::vector<std::string> calls;
    bool completes = true;
    void NewEngine(CRun&) override { calls.push_back("NewEngine"); }
    void BeginLaunch(CRun&) override { calls.push_back("BeginLaunch"); }
    void ClearOutputs(CRun&) override { calls.push_back("ClearOutputs"); }
    bool RunProgressDialog(CRun&) override {
        calls.push_back("RunProgressDialog");
        return completes;
    }
    void DeleteEngine(CRun&) override { calls.push_back("DeleteEngine"); }
    bool RunMttProgressDialog(CRun&, bool tom) override {
        calls.push_back(tom ? "TOM" : "MTT");
        return completes;
    }
    void EndLaunch(CRun&) override { calls.push_back("EndLaunch"); }
};

struct StreamTime {
    int year, month, day, hhmm;
};

class RunSetupTest : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const std::string& text) { return folder.Write(name, text); }
    static std::string ReadBytes(const std::string& path) { return testfiles::ReadFile(path); }
    std::string PathOf(const std::string& name) const { return folder.File(name); }

    // An English stream with an elevation line and one record per time.
    static std::string StreamText(const std::vector<StreamTime>& times, bool elevation = true,
                                  const char* units = "English", int temperature = 70) {
        std::string text = std::string("RAWS_UNITS: ") + units + "\n";
        if (elevation)
            text += "RAWS_ELEVATION: 1200\n";
        text += "RAWS: " + std::to_string(times.size()) + "\n";
        for (const StreamTime& t : times)
            text += platform::Format("%d %d %d %04d %d 40 0.00 5 180 10\n", t.year, t.month, t.day, t.hhmm,
                                     temperature);
        return text;
    }

    // Hourly record times from a first one.
    static std::vector<StreamTime> Hourly(int year, int month, int day, int hour, int minute, int count) {
        std::vector<StreamTime> times;
        platform::OleDateTime t(year, month, day, hour, minute, 0);
        for (int i = 0; i < count; ++i, t += platform::OleDateTimeSpan(1.0 / 24.0))
            times.push_back({t.GetYear(), t.GetMonth(), t.GetDay(), t.GetHour() * 100 + t.GetMinute()});
        return times;
    }

    static CTheme* MakeTheme(int layerType, double cellSize = 30.0) {
        auto* theme = new CTheme;
        theme->LayerType = layerType;
        theme->CellWidth = theme->CellHeight = cellSize;
        return theme;
    }

    testfiles::TestDir folder{"runsetup-"};
    platform::ScopedRecordingUi ui;
    CRun run;
};

// The run placed in an analysis area of the bounds given, in a document of its own.
class AreaRunTest : public RunSetupTest {
protected:
    AreaRunTest(double west, double south, double east, double north) {
        area.West = west;
        area.South = south;
        area.East = east;
        area.North = north;
        area.Document = &document;
        run.analysisArea = &area;
        run.document = &document;
    }
    ~AreaRunTest() override {
        run.analysisArea = nullptr;
        run.document = nullptr;
    }

    CQNL4Doc document;
    CQuenlor2WorkArea area;
};
