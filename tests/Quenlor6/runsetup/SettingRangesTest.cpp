// Each setting of the travel-time, treatment and growth pages has one range for the page, the runners'
// reader and Import Run: a value at either end is taken by all three, one just beyond is refused by the
// page, refused by the runners and named by the import. A decimal taken is held and written for the
// engine with every digit the runners read, one a float cannot hold (30.1, 0.1, 1e-3) too.

#include "Quenlor6/runs/Run.h"
#include "Quenlor6/runs/RunImportReader.h"
#include "Quenlor6/runsetup/MttPageRules.h"
#include "Quenlor6/runsetup/VantrelPageRules.h"
#include "engines/inputs/GrowthSettings.h"
#include "engines/inputs/Inputs.h"
#include "engines/inputs/KeywordText.h"
#include "engines/trevasse/MttInputs.h"
#include "platform/core/Ui.h"
#include "tests/support/TestDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

enum class Reader { Travel, Treatment, Growth, Basic };

const char* Header(Reader reader) {
    switch (reader) {
    case Reader::Travel:
        return "ShortTerm-Inputs-File-Version-1\n";
    case Reader::Treatment:
        return "#Run Log for TOM run: t\n";
    case Reader::Growth:
        return "Vantrel-Inputs-File-Version-1\n";
    default:
        return "Quenlor-Inputs-File-Version-1\n";
    }
}

class SettingRanges : public ::testing::Test {
protected:
    // Whether the runners' own reader takes the file's second line.
    bool RunnerTakes(Reader reader, const std::string& path, const std::string& text) {
        std::string detail;
        if (reader == Reader::Travel || reader == Reader::Treatment) {
            trevasse::MttSettings settings;
            return trevasse::ReadMttSettings(path, settings, detail) == 1;
        }
        // The growth runner reads its own settings by the growth reader, the shared ones (the foliar
        // moisture) by the basic one.
        std::vector<std::string> lines = quenlor::SplitInputLines(text);
        if (reader == Reader::Growth) {
            quenlor::GrowthSettings settings;
            std::vector<quenlor::GrowthRead> refused;
            quenlor::ReadGrowthSettings(lines, path, settings, &refused);
            for (const quenlor::GrowthRead& r : refused)
                if (r.line == 1)
                    return false;
        }
        for (const quenlor::RefusedSetting& r : quenlor::RefusedSettings(lines, lines[0]))
            if (r.index == 1)
                return false;
        return true;
    }

    // What Import Run's box names of the file; the run it makes in run.
    std::vector<std::string> ImportNotes(const std::string& path, const std::string& text, CRun& run) {
        ImportFileLines lines;
        EXPECT_TRUE(lines.Read(path));
        const int kind = ReadImportSettings(lines, path, run);
        EXPECT_GE(kind, 0);
        return ImportFileNotes(lines, text, kind);
    }

    // A decimal setting as the imported run holds it.
    static double Held(const CRun& run, Reader reader, const std::string& key) {
        const MttInputs& m = run.mtt;
        const TreatInputs& t = run.treat;
        const VantrelInputs& v = run.vantrel;
        const std::pair<const char*, double> held[] = {
            {"FOLIAR_MOISTURE_CONTENT", run.inputs.foliarMoisture},
            {"MTT_RESOLUTION", reader == Reader::Treatment ? t.resolution : m.resolution},
            {"MTT_SIM_TIME", m.simulationTime},
            {"MTT_TRAVEL_PATH_INTERVAL", m.travelPathInterval},
            {"MTT_SPOT_PROBABILITY", m.spotProbability},
            {"TREAT_RESOLUTION", t.resolution},
            {"TREAT_DIMENSION", t.treatmentDimension},
            {"TREAT_FRACTION", t.treatmentFraction},
            {"VANTREL_TIMESTEP", v.timeStep},
            {"VANTREL_DISTANCE_RES", v.distanceResolution},
            {"VANTREL_PERIMETER_RES", v.perimeterResolution},
            {"VANTREL_SPOT_GRID_RESOLUTION", v.spotGridResolution},
            {"VANTREL_SPOT_PROBABILITY", v.spotProbability},
            {"VANTREL_MINIMUM_SPOT_DISTANCE", v.minimumSpotDistance}};
        for (const auto& [name, value] : held)
            if (key == name)
                return value;
        ADD_FAILURE() << key << " is held nowhere";
        return NAN;
    }

    // The runners' number of key in the inputs text the run writes for its engine; NaN without one.
    static double Written(CRun& run, Reader reader, const std::string& key) {
        std::string text, error;
        if (reader == Reader::Travel)
            text = run.BuildMttInputsBlock();
        else if (reader == Reader::Treatment)
            text = run.BuildTomInputsBlock();
        else if (reader == Reader::Basic)
            EXPECT_TRUE(run.BuildQuenlorInputsText(text, error)) << error;
        else {
            // The growth file is written only with a burn period and weather.
            run.vantrel.burnPeriods = {{8, 12, 10, 20}};
            run.inputs.useWeatherStream = true;
            EXPECT_TRUE(run.BuildVantrelInputsText(text, error)) << error;
        }
        for (const std::string& line : quenlor::SplitInputLines(text)) {
            std::string name, value;
            double number = 0;
            if (quenlor::text::KeywordLine(line, name, value) && name == key)
                return quenlor::text::SettingDouble(value, number) ? number : NAN;
        }
        return NAN;
    }

    testfiles::TestDir folder{"setting_ranges_"};
    platform::ScopedRecordingUi ui;
};

} // namespace

TEST_F(SettingRanges, ThePageTheRunnersAndTheImportTakeAndRefuseAlike) {
    // The pages as they stand without a landscape (the least resolutions then are their fixed ones).
    TrevassePageRules travelPage;
    travelPage.InitPage();
    const TrevasseSpinRanges& m = travelPage.ranges;
    const TreatSpinRanges t = TreatPageRules().ranges;
    const VantrelSpinRanges g = VantrelSpinRanges::ForCellSize(1.0);
    const struct Setting {
        Reader reader;
        const char* key;
        int minimum, maximum; // the page's range
        bool whole;
        std::vector<std::string> values; // at and just beyond the ends
    } settings[] = {
        {Reader::Travel,
         "MTT_RESOLUTION",
         m.resolutionMin,
         m.resolutionMax,
         false,
         {"0.999", "1", "30.1", "10000", "10000.001", "0"}},
        {Reader::Travel,
         "MTT_SIM_TIME",
         m.simTimeMin,
         m.simTimeMax,
         false,
         {"-0.001", "0", "95.7", "10000", "10000.5"}},
        {Reader::Travel,
         "MTT_TRAVEL_PATH_INTERVAL",
         m.intervalMin,
         m.intervalMax,
         false,
         {"0", "0.5", "1", "500.1", "10000", "10001"}},
        {Reader::Travel,
         "MTT_SPOT_DELAY",
         m.spotDelayMin,
         m.spotDelayMax,
         true,
         {"-1", "0", "120", "121", "1000"}},
        {Reader::Travel, "TrevasseNumLat", m.depthMin, m.depthMax, true, {"-1", "0", "10", "11", "30"}},
        {Reader::Travel, "TrevasseNumVert", m.depthMin, m.depthMax, true, {"-1", "0", "10", "11"}},
        {Reader::Treatment,
         "TREAT_RESOLUTION",
         t.resolutionMin,
         t.resolutionMax,
         false,
         {"0.5", "1", "30.1", "10000", "10000.25"}},
        {Reader::Treatment,
         "TREAT_DIMENSION",
         t.dimensionMin,
         t.dimensionMax,
         false,
         {"0.999", "1", "300.1", "10000", "10001"}},
        {Reader::Travel, "MTT_SPOT_PROBABILITY", 0, 1, false, {"-0.001", "0.1", "1e-3", "1", "1.001"}},
        {Reader::Treatment, "TREAT_FRACTION", 0, 1, false, {"-0.1", "0.1", "1e-3", "1", "1.5"}},
        {Reader::Growth, "VANTREL_SPOT_PROBABILITY", 0, 1, false, {"-0.1", "0.1", "1e-3", "1", "1.001"}},
        {Reader::Treatment,
         "TREAT_ITERATIONS",
         t.iterationsMin,
         t.iterationsMax,
         true,
         {"0", "1", "5", "6", "100"}},
        {Reader::Growth,
         "VANTREL_TIMESTEP",
         g.timeStepMin,
         g.timeStepMax,
         false,
         {"4.999", "5", "30.1", "120", "120.5", "1000"}},
        {Reader::Growth,
         "VANTREL_DISTANCE_RES",
         g.resolutionMin,
         g.resolutionMax,
         false,
         {"0.5", "1", "60.1", "10000", "10000.5"}},
        {Reader::Growth,
         "VANTREL_PERIMETER_RES",
         g.resolutionMin,
         g.resolutionMax,
         false,
         {"0.5", "1", "60.3", "10000", "20000"}},
        {Reader::Growth,
         "VANTREL_SPOT_IGNITION_DELAY",
         g.spotDelayMin,
         g.spotDelayMax,
         true,
         {"-1", "0", "120", "121"}},
        {Reader::Growth,
         "VANTREL_SPOT_GRID_RESOLUTION",
         g.spotGridMin,
         g.spotGridMax,
         false,
         {"-30", "0.5", "1", "5.1"}},
        {Reader::Growth,
         "VANTREL_MINIMUM_SPOT_DISTANCE",
         g.spotDistanceMin,
         g.spotDistanceMax,
         false,
         {"-0.5", "0", "3.7"}},
        {Reader::Growth,
         "FOLIAR_MOISTURE_CONTENT",
         g.foliarMin,
         g.foliarMax,
         false,
         {"19.999", "20", "95.7", "200", "200.001", "400"}},
        {Reader::Basic,
         "FOLIAR_MOISTURE_CONTENT",
         g.foliarMin,
         g.foliarMax,
         false,
         {"10", "20", "95.7", "87.3", "200", "300"}},
    };
    for (const Setting& s : settings)
        for (const std::string& value : s.values) {
            const std::string line = std::string(s.key) + ": " + value;
            SCOPED_TRACE(line);
            const double number = std::strtod(value.c_str(), nullptr);
            const bool pageTakes = number >= s.minimum && number <= s.maximum &&
                                   (!s.whole || value.find('.') == std::string::npos);
            const std::string text = Header(s.reader) + line + "\n";
            const std::string path = folder.Write("inputs.input", text);
            EXPECT_EQ(pageTakes, RunnerTakes(s.reader, path, text));
            CRun run;
            const std::vector<std::string> notes = ImportNotes(path, text, run);
            if (pageTakes) {
                EXPECT_EQ(notes, std::vector<std::string>());
                if (s.whole)
                    continue;
                // The number as the runners read it, never one a float holds in its place.
                double runners = 0;
                ASSERT_TRUE(quenlor::text::SettingDouble(value, runners));
                EXPECT_EQ(Held(run, s.reader, s.key), runners);
                EXPECT_EQ(Written(run, s.reader, s.key), runners);
                continue;
            }
            EXPECT_EQ(notes.size(), 1u);
            if (notes.empty())
                continue;
            EXPECT_EQ(notes[0].rfind("Line 2: " + std::string(s.key) + ": \"" + value +
                                         "\" is refused by the runners: ",
                                     0),
                      0u)
                << notes[0];
        }
}

// No runner reads a random-ignition run log's count of fires (trevasse-run takes it as --random N, in
// the same range): the import takes it within the page's range and names it beyond, never cut unsaid.
TEST_F(SettingRanges, ARandomIgnitionCountBeyondThePagesRangeIsNamed) {
    const TrevasseSpinRanges r;
    const std::string header = "#Run Log for MTT Random Ignitions run: r\n";
    for (const int fires : {r.randomMin - 1, r.randomMin, r.randomMax, r.randomMax + 1}) {
        SCOPED_TRACE(fires);
        const std::string text = header + "#NumFires: " + std::to_string(fires) + "\n";
        const std::string path = folder.Write("random.txt", text);
        ImportFileLines lines;
        ASSERT_TRUE(lines.Read(path));
        CRun run;
        ASSERT_EQ(ReadImportSettings(lines, path, run), 6);
        const bool taken = fires >= r.randomMin && fires <= r.randomMax;
        EXPECT_EQ(run.mtt.randomIgnitionCount, taken ? fires : CRun().mtt.randomIgnitionCount);
        EXPECT_EQ(
            ImportFileNotes(lines, text, 6),
            taken ? std::vector<std::string>()
                  : std::vector<std::string>{"Line 2: #NumFires: \"" + std::to_string(fires) +
                                             "\" is not a number of random ignitions the run sheet takes (1 "
                                             "to 1000000); the line is not used."});
    }
}

// A random-ignition or fire-list run gives each fire whole minutes: the import names a random-ignition
// log's simulation time with a fraction as the runners refuse it (the run keeps it as written, so that
// the page and the launch refuse it too); a single-fire log's takes every digit.
TEST_F(SettingRanges, ARandomIgnitionSimulationTimeWithAFractionIsNamed) {
    const struct {
        const char* header;
        const char* value;
        bool named;
    } cases[] = {
        {"#Run Log for MTT Random Ignitions run: r\n", "239.2", true},
        {"#Run Log for MTT Random Ignitions run: r\n", "90.25", true},
        {"#Run Log for MTT Random Ignitions run: r\n#FireListFile: /f/fires.txt\n", "0.5", true},
        {"#Run Log for MTT Random Ignitions run: r\n", "239", false},
        {"#Run Log for MTT Random Ignitions run: r\n", "239.000", false},
        {"#Run Log for MTT run: r\n", "239.2", false},
    };
    for (const auto& c : cases) {
        const std::string text = std::string(c.header) + "MTT_SIM_TIME: " + c.value + "\n";
        SCOPED_TRACE(text);
        const std::string path = folder.Write("log.txt", text);
        ImportFileLines lines;
        ASSERT_TRUE(lines.Read(path));
        CRun run;
        const int kind = ReadImportSettings(lines, path, run);
        EXPECT_EQ(run.mtt.simulationTime,
                  std::strtod(c.value, nullptr)); // every digit, as the runners read it
        const std::string line = std::to_string(std::count(text.begin(), text.end(), '\n'));
        EXPECT_EQ(ImportFileNotes(lines, text, kind),
                  c.named ? std::vector<std::string>{"Line " + line + ": MTT_SIM_TIME: \"" + c.value +
                                                     "\" is refused by the runners: a random-ignition or "
                                                     "fire-list run takes the simulation time in whole "
                                                     "minutes."}
                          : std::vector<std::string>());
    }
}
