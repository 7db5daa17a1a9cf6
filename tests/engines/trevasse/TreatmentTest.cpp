// Treatment optimisation: opportunities from the ideal landscape, treatments on the major paths.
#include "engines/trevasse/Trevasse.h"
#include "tests/engines/trevasse/Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

using namespace trevassetest;

namespace {

// Runs the treatment optimiser of CMinTravelTime on a small generated landscape where the right
// answer is known beforehand. The fixture writes a current landscape, an ideal one and a point
// ignition to a temporary folder, and TomInputs builds the inputs text that ties them together.
// The tests then set the landscape, load the inputs and launch, in that order, and read the grids
// and messages back from the engine. They cover a full optimisation compared with an untreated
// fire, a run for opportunities alone, a cancelled launch, a failed load and the warning for an
// unknown line.
constexpr int Size = 80;
// Both bounds are inclusive, so the corridor is 44 - 35 + 1 = 10 rows deep, and it holds row 40,
// where the fire starts and its arrival is measured.
constexpr int CorridorTop = 35, CorridorBottom = 44;

class TreatmentTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep tests that run at the same time out of each
        // other's folder, which TearDown deletes whole.
        workDir = std::filesystem::temp_directory_path() /
                  ("trevasse_tom_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(workDir);
        // Slow timber litter crossed west to east by a grass corridor; the ideal landscape has
        // litter in the corridor too.
        TestLandscape land(Size, Size), idealLand(Size, Size);
        land.Fill(3, 8);
        idealLand.Fill(3, 8);
        for (int r = CorridorTop; r <= CorridorBottom; ++r)
            for (int c = 0; c < Size; ++c)
                land.Set(3, r, c, 1);
        EXPECT_TRUE(land.WriteLcp(P("land.lcp")));
        EXPECT_TRUE(idealLand.WriteLcp(P("ideal.lcp")));
        // The point is the centre of row 40, column 1: 45 m is one and a half 30 m cells from the
        // west edge, and 40 * 30 + 15 m is forty and a half from the north.
        EXPECT_TRUE(WriteShapes(P("ignition.shp"), wkbPoint, {{{West + 45, North - 40 * 30 - 15}}}));
    }
    void TearDown() override { std::filesystem::remove_all(workDir); }
    std::string P(const std::string& name) const { return (workDir / name).string(); }

    // A simulation time of 0 sets no limit, so the fire can reach the far edge. The treatment
    // dimension of 150 m is 5 cells of 30 m, which the bound on treated cells relies on.
    std::string TomInputs(double fraction, int iterations, int opportunitiesOnly) {
        return BasicInputs(10, 270, 2) +
               "\nMTT_RESOLUTION: 30.000000\nMTT_SIM_TIME: 0\nMTT_TRAVEL_PATH_INTERVAL: "
               "300.000000\nMTT_SPOT_PROBABILITY: 0.000000\nMTT_SPOT_DELAY: 0\nTREAT_RESOLUTION: 30.000000\n"
               "TREAT_IDEAL_LANDSCAPE: " +
               P("ideal.lcp") + "\nTREAT_IGNITION: " + P("ignition.shp") +
               "\nTREAT_ITERATIONS: " + std::to_string(iterations) + "\nTREAT_DIMENSION: 150.000000\n" +
               "TREAT_FRACTION: " + std::to_string(fraction) +
               "\nTREAT_OPPORTUNITES_ONLY: " + std::to_string(opportunitiesOnly) + "\n";
    }

    std::filesystem::path workDir;
};

TEST_F(TreatmentTest, TreatmentsSlowTheCorridorWithinTheFraction) {
    // Before: the plain minimum travel times from the same ignition.
    WriteText(P("mtt.txt"), BasicInputs(10, 270, 2) + MttBlock(30, 0, 0, P("ignition.shp")));
    CMinTravelTime before;
    ASSERT_EQ(1, before.SetLandscapeFile(P("land.lcp").c_str()));
    ASSERT_EQ(1, before.LoadMTTInputs(P("mtt.txt").c_str()));
    ASSERT_EQ(1, before.LaunchMTT());
    // Row 40, last column: 40 * 80 + 79 = 3279. It lies straight across the corridor from the
    // ignition, with the wind from 270 degrees blowing towards it.
    const int farEdge = 40 * Size + Size - 1;
    const double beforeArrival = before.GetArrivalTimeGrid()[farEdge];
    ASSERT_GT(beforeArrival, 0);

    constexpr double Fraction = 0.02;
    WriteText(P("tom.txt"), TomInputs(Fraction, 2, 0));
    CMinTravelTime tom;
    ASSERT_EQ(1, tom.SetLandscapeFile(P("land.lcp").c_str()));
    const int loaded = tom.LoadTOMInputs(P("tom.txt").c_str());
    ASSERT_EQ(1, loaded) << tom.CommandFileError(loaded);
    EXPECT_NE(1, tom.LaunchMTT()); // TOM inputs launch only as TOM
    const int rc = tom.LaunchTOM();
    ASSERT_EQ(1, rc) << tom.CommandFileError(rc);
    EXPECT_EQ(1.0, tom.GetMTTProgress());
    ASSERT_EQ(Size, tom.GetNumRows());
    const double* treatment = tom.GetTreatmentGrid();
    const float* opportunity = tom.GetTreatOpportunitiesGrid();
    ASSERT_NE(nullptr, treatment);
    ASSERT_NE(nullptr, opportunity);
    int treated = 0, opportunities = 0, burnable = Size * Size;
    for (int r = 0; r < Size; ++r)
        for (int c = 0; c < Size; ++c) {
            const int i = r * Size + c;
            const bool corridor = r >= CorridorTop && r <= CorridorBottom;
            // An opportunity is a cell where the two landscapes differ, which here is the corridor
            // and nothing else.
            EXPECT_EQ(corridor ? 1.0f : 0.0f, opportunity[i]) << r << "," << c;
            opportunities += opportunity[i] == 1.0f;
            if (treatment[i] != 0) {
                ++treated;
                EXPECT_TRUE(treatment[i] == 1 || treatment[i] == 2);
                EXPECT_EQ(1.0f, opportunity[i]);
            }
        }
    std::printf("  treated %d of %d cells; far edge burns at %.1f min, before %.1f min\n", treated, burnable,
                tom.GetArrivalTimeGrid()[farEdge], beforeArrival);
    EXPECT_EQ(10 * Size, opportunities);
    EXPECT_GT(treated, 0);
    // The fraction allows 0.02 * 6400 = 128 cells, and one more 5 x 5 treatment may overrun it, so
    // up to 153 pass.
    EXPECT_LE(treated, Fraction * burnable + 5 * 5);
    // The treated landscape's far edge burns later.
    EXPECT_GT(tom.GetArrivalTimeGrid()[farEdge], beforeArrival * 1.05);
    EXPECT_GT(tom.GetNumMajorVecs(), 0);
    EXPECT_GT(tom.GetNumFlowVecs(), 0);
    EXPECT_NE(nullptr, tom.GetQuenlorOutputLayer(12));
}

TEST_F(TreatmentTest, OpportunitiesOnlyNeedNoIgnition) {
    std::string text = TomInputs(0.1, 1, 1);
    // Cuts the path out up to the end of its line and leaves the key with an empty value.
    text.replace(text.find("TREAT_IGNITION: "),
                 text.find('\n', text.find("TREAT_IGNITION: ")) - text.find("TREAT_IGNITION: "),
                 "TREAT_IGNITION: ");
    // The area comes from the inputs file: the western half.
    text.insert(text.find("#SELECTED"),
                "ANALYSIS_AREA_EAST: " + std::to_string(West + 1200) + "\r\nANALYSIS_AREA_WEST: " +
                    std::to_string(West) + "\r\nANALYSIS_AREA_NORTH: " + std::to_string(North) +
                    "\r\nANALYSIS_AREA_SOUTH: " + std::to_string(North - 2400) + "\r\n");
    WriteText(P("tom.txt"), text);
    CMinTravelTime tom;
    ASSERT_EQ(1, tom.SetLandscapeFile(P("land.lcp").c_str()));
    ASSERT_EQ(1, tom.LoadTOMInputs(P("tom.txt").c_str()));
    ASSERT_EQ(1, tom.LaunchTOM());
    ASSERT_EQ(80, tom.GetNumRows());
    ASSERT_EQ(40, tom.GetNumCols());
    ASSERT_NE(nullptr, tom.GetTreatOpportunitiesGrid());
    // Row 40 is inside the corridor and row 10 outside it, both at column 3.
    EXPECT_EQ(1.0f, tom.GetTreatOpportunitiesGrid()[40 * 40 + 3]);
    EXPECT_EQ(0.0f, tom.GetTreatOpportunitiesGrid()[10 * 40 + 3]);
    EXPECT_EQ(0.0, tom.GetTreatmentGrid()[40 * 40 + 3]);
    // No fire is burned for opportunities alone, so there are no arrival times.
    EXPECT_EQ(nullptr, tom.GetArrivalTimeGrid());

    // A cancel that comes before the launch still ends it, with an error code.
    tom.CancelMTT();
    EXPECT_EQ(TREVASSE_CANCELLED, tom.LaunchTOM());
    EXPECT_LT(tom.GetMTTProgress(), 1.0);

    // A missing ideal landscape has its own text.
    std::string bad = TomInputs(0.1, 1, 0);
    // Only the five letters of the file name change, giving nonea.lcp, which SetUp never writes.
    bad.replace(bad.find("ideal.lcp"), 5, "nonea");
    WriteText(P("bad.txt"), bad);
    CMinTravelTime other;
    ASSERT_EQ(1, other.SetLandscapeFile(P("land.lcp").c_str()));
    const int rc = other.LoadTOMInputs(P("bad.txt").c_str());
    EXPECT_NE(1, rc);
    EXPECT_NE(std::string(other.CommandFileError(rc)).find("ideal landscape"), std::string::npos);
}

// A line no engine reads is said once with its line, though the ideal landscape's engine reads the
// same file.
TEST_F(TreatmentTest, ALineNoEngineReadsIsSaidOnce) {
    const std::string text = TomInputs(0.1, 1, 1);
    WriteText(P("tom.txt"), text + "TREAT_FRACTON: 0.5\n");
    CMinTravelTime tom;
    ASSERT_EQ(1, tom.SetLandscapeFile(P("land.lcp").c_str()));
    ASSERT_EQ(1, tom.LoadTOMInputs(P("tom.txt").c_str()));
    ASSERT_EQ(1, tom.LaunchTOM());
    // The text ends with a newline, so the appended line's number is the count of newlines plus
    // one.
    const auto line = std::count(text.begin(), text.end(), '\n') + 1;
    // Comparing the whole text also fails on a second copy of the warning or on any other one.
    EXPECT_EQ("Line " + std::to_string(line) +
                  ": \"TREAT_FRACTON: 0.5\" names nothing an engine reads; the line is not used.\n",
              std::string(tom.GetRunWarnings()));
}

} // namespace
