// trevasse-run: single runs read back by gdalinfo and ogrinfo, and the random-ignition mode.
#include "tests/engines/trevasse/Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <sstream>

#include <gdal_priv.h>

using namespace trevassetest;

namespace {

// Each test drives the runner as a separate process in a directory of its own. SetUp finds the
// program and writes land.lcp there, a test adds its inputs files and shapefiles by way of P, Run
// starts the program and keeps what it printed, and ReadGrid, Capture or plain streams read the
// results back. Checks on the printed text therefore have to come before the next Run.
class RunnerTest : public ::testing::Test {
protected:
    // GTEST_SKIP returns from here and the test body is not run, but TearDown still is. The work
    // directory is therefore named only after the program has been found.
    void SetUp() override {
        const char* build = std::getenv("QUENLOR_BUILD_DIR");
        // With the variable unset the path stays empty, which the next check treats like a program
        // that is not there.
        runner = build ? std::filesystem::path(build) / "bin" / "trevasse-run" : std::filesystem::path();
        if (runner.empty() || !std::filesystem::exists(runner))
            GTEST_SKIP() << "trevasse-run is not built";
        // The process id keeps test processes running side by side apart, and the test name keeps
        // the tests of one process apart.
        workDir = std::filesystem::temp_directory_path() /
                  ("trevasse_runner_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(workDir);
        // Grass with a rock block, 60 x 60 cells of 30 m.
        TestLandscape land(60, 60);
        land.Fill(3, 1);
        // Rows count from the north edge and columns from the west, so the block spans x 501200 to
        // 501500 and y 3999700 to 3999400. Tests that need rock use row 15, column 45.
        for (int r = 10; r < 20; ++r)
            for (int c = 40; c < 50; ++c)
                land.Set(3, r, c, 98);
        EXPECT_TRUE(land.WriteLcp(P("land.lcp")));
    }
    void TearDown() override {
        // The path is empty when SetUp skipped the test, and then there is nothing to remove.
        if (!workDir.empty())
            std::filesystem::remove_all(workDir);
    }
    // The result goes into shell commands without quotes, so a name given here must hold no
    // blanks. A slash at the end of the name is kept, which lets callers append a file name to
    // P("out/").
    std::string P(const std::string& name) const { return (workDir / name).string(); }

    // Runs a command and returns its output; rc gets its exit status.
    static std::string Capture(const std::string& command, int& rc) {
        // Standard error is folded into the output so that warnings and errors can be searched
        // like the rest. The status in rc is the raw one from pclose, not the bare exit code: 0
        // still means a normal exit with code 0, so callers compare with 0 and nothing else. It is
        // -1 when the pipe cannot be opened.
        std::string output;
        FILE* pipe = popen((command + " 2>&1").c_str(), "r");
        if (!pipe) {
            rc = -1;
            return output;
        }
        char buffer[4096];
        // A short read is still appended, and the loop ends when fread returns 0. Reading to the
        // end before pclose lets the program finish writing instead of losing its pipe midway.
        while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
            output.append(buffer, n);
        rc = pclose(pipe);
        return output;
    }
    int Run(const std::string& args) {
        int rc;
        last = Capture(runner.string() + " " + args, rc);
        return rc;
    }
    // Reads band 1 as floats, row by row from the top, so cell (r, c) is at r * cols + c. An empty
    // vector stands for a file that does not open as well as for a failed read, and rows and cols
    // stay untouched if it does not open. Callers assert the size before they index.
    static std::vector<float> ReadGrid(const std::string& path, int& rows, int& cols) {
        GDALAllRegister();
        std::vector<float> cells;
        GDALDataset* ds = static_cast<GDALDataset*>(GDALOpen(path.c_str(), GA_ReadOnly));
        if (!ds)
            return cells;
        rows = ds->GetRasterYSize();
        cols = ds->GetRasterXSize();
        // The cast comes before the product so that the multiplication is done in size_t and not
        // in int.
        cells.resize(static_cast<size_t>(rows) * cols);
        if (ds->GetRasterBand(1)->RasterIO(GF_Read, 0, 0, cols, rows, cells.data(), cols, rows, GDT_Float32,
                                           0, 0) != CE_None)
            cells.clear();
        GDALClose(ds);
        return cells;
    }

    // An empty workDir means that SetUp has not got past its check for the program.
    std::filesystem::path runner, workDir;
    // Output of the latest Run only; each call replaces it.
    std::string last;
};

TEST_F(RunnerTest, GridsAndShapefilesOpenInTheGdalTools) {
    ASSERT_TRUE(WriteShapes(P("ignition.shp"), wkbPoint, {{{West + 900, North - 900}}}));
    // The interval of 240 is needed here: with 0 no flow paths would be traced, and the path
    // shapefiles below must hold features.
    WriteText(P("in.txt"), BasicInputs(10, 270, 2) + MttBlock(60, 0, 240, P("ignition.shp")));
    // The area is given as east, west, north, south. It is 1500 - 300 = 1200 m each way, which at
    // a resolution of 60 m makes the 20 x 20 cells expected below, with the ignition at its
    // centre.
    ASSERT_EQ(0, Run("--area " + std::to_string(West + 1500) + " " + std::to_string(West + 300) + " " +
                     std::to_string(North - 300) + " " + std::to_string(North - 1500) + " " + P("land.lcp") +
                     " " + P("in.txt") + " " + P("out")))
        << last;
    int rc;
    for (const char* grid : {"arrival.tif", "ros.tif", "influence.tif", "intensity.tif", "ignitions.tif"}) {
        const std::string info = Capture("gdalinfo " + P("out/") + grid, rc);
        ASSERT_EQ(0, rc) << info;
        EXPECT_NE(info.find("Size is 20, 20"), std::string::npos) << info;
        // The negative height means that rows run from north to south. The origin is the
        // north-west corner of the requested area, 500000 + 300 and 4000000 - 300, not that of the
        // landscape.
        EXPECT_NE(info.find("Pixel Size = (60.000000000000000,-60.000000000000000)"), std::string::npos)
            << info;
        EXPECT_NE(info.find("Origin = (500300.000000000000000,3999700.000000000000000)"), std::string::npos)
            << info;
    }
    for (const char* shapes : {"flowpaths.shp", "majorpaths.shp", "perimeter.shp"}) {
        const std::string info = Capture("ogrinfo -al -so " + P("out/") + shapes, rc);
        ASSERT_EQ(0, rc) << info;
        EXPECT_NE(info.find("Geometry: Line String"), std::string::npos) << info;
        // The search must fail: finding this text would mean a layer that opens but has no shapes
        // in it.
        EXPECT_EQ(info.find("Feature Count: 0"), std::string::npos) << shapes << info;
    }
    std::ifstream csv(P("out/embers.csv"));
    std::string header;
    std::getline(csv, header);
    // Position 0 means that the header starts with these names; the columns after them are left
    // open. If the file is missing, header stays empty and the search gives npos, which fails too.
    EXPECT_EQ(0u, header.find("Ember,LaunchX"));
}

TEST_F(RunnerTest, TreatmentRunWritesItsGrids) {
    TestLandscape litter(60, 60);
    // The ideal landscape has this fuel on every cell, the rock block of land.lcp included, yet
    // the test expects no opportunity there.
    litter.Fill(3, 8);
    ASSERT_TRUE(litter.WriteLcp(P("ideal.lcp")));
    ASSERT_TRUE(WriteShapes(P("ignition.shp"), wkbPoint, {{{West + 100, North - 900}}}));
    // The block is spelled out because MttBlock would add an MTT_IGNITION_FILE line, while here
    // the ignition is named by TREAT_IGNITION.
    WriteText(P("tom.txt"),
              BasicInputs(10, 270, 2) +
                  "\nMTT_RESOLUTION: 30.000000\nMTT_SIM_TIME: 0\nMTT_TRAVEL_PATH_INTERVAL: 300.000000\n"
                  "MTT_SPOT_PROBABILITY: 0.000000\nMTT_SPOT_DELAY: 0\nTREAT_RESOLUTION: 30.000000\n"
                  "TREAT_IDEAL_LANDSCAPE: " +
                  P("ideal.lcp") + "\nTREAT_IGNITION: " + P("ignition.shp") +
                  "\nTREAT_ITERATIONS: 2\nTREAT_DIMENSION: 90.000000\nTREAT_FRACTION: 0.050000\n"
                  "TREAT_OPPORTUNITES_ONLY: 0\n");
    ASSERT_EQ(0, Run("--tom " + P("land.lcp") + " " + P("tom.txt") + " " + P("tom"))) << last;
    int rows = 0, cols = 0;
    const std::vector<float> treated = ReadGrid(P("tom/treatment.tif"), rows, cols);
    const std::vector<float> opportunities = ReadGrid(P("tom/opportunities.tif"), rows, cols);
    ASSERT_EQ(3600u, treated.size());
    ASSERT_EQ(3600u, opportunities.size());
    const long count = std::count_if(treated.begin(), treated.end(), [](float v) { return v > 0; });
    EXPECT_GT(count, 0);
    // The rock takes 100 of the 3600 cells, so the fraction of 0.05 allows 0.05 * 3500 = 175
    // cells. The 9 on top is one treatment unit of 90 m, 3 x 3 cells of 30 m, which makes the
    // limit 184.
    EXPECT_LE(count, 0.05 * 3500 + 9);
    EXPECT_EQ(0.0f, opportunities[15 * 60 + 45]); // rock
    EXPECT_EQ(1.0f, opportunities[30 * 60 + 30]);
}

TEST_F(RunnerTest, BurnProbabilityOfRandomIgnitionsAndFireLists) {
    // The ignition name is empty since the starting points come from --random or from a list. The
    // same inputs file serves the repeated point further down.
    WriteText(P("in.txt"), BasicInputs(10, 270, 2) + MttBlock(30, 60, 0, ""));
    ASSERT_EQ(0, Run("--random 25 --threads 4 --seed 7 --perimeters " + P("land.lcp") + " " + P("in.txt") +
                     " " + P("random")))
        << last;
    int rc;
    const std::string outlines = Capture("ogrinfo -al -so " + P("random/perimeters.shp"), rc);
    ASSERT_EQ(0, rc) << outlines;
    EXPECT_EQ(outlines.find("Feature Count: 0"), std::string::npos) << outlines;
    int rows = 0, cols = 0;
    std::vector<float> bp = ReadGrid(P("random/burnprobability.tif"), rows, cols);
    ASSERT_EQ(3600u, bp.size());
    for (float p : bp) {
        EXPECT_GE(p, 0.0f);
        EXPECT_LE(p, 1.0f);
    }
    // The sum times the cell area is the mean fire size.
    std::ifstream sizes(P("random/firesizes.csv"));
    std::string line;
    // The first line is the header and must not be counted as a fire.
    std::getline(sizes, line);
    double total = 0;
    int fires = 0;
    while (std::getline(sizes, line)) {
        int number;
        double x, y, acres, ha;
        // Requiring five converted values makes a malformed row fail here instead of adding a
        // stale or unset number to the total.
        ASSERT_EQ(5, std::sscanf(line.c_str(), "%d, %lf, %lf, %lf, %lf", &number, &x, &y, &acres, &ha))
            << line;
        total += acres;
        ++fires;
    }
    ASSERT_EQ(25, fires);
    const double sum = std::accumulate(bp.begin(), bp.end(), 0.0);
    // A cell's probability is its burns divided by the number of fires, so the grid adds up to the
    // mean number of cells burned. If 25 fires burned 40 cells each, the sum would be 40, and 40 *
    // 900 / 4046.85642 is about 8.9 acres. The tolerance is a thousandth of the mean, as the grid
    // holds floats.
    EXPECT_NEAR(sum * 900 / 4046.85642, total / fires, 1e-3 * total / fires);

    // One point ten times: exactly 1 inside its fire, 0 outside.
    std::string list = "FIRE_NUMBER X Y\n";
    // The point lies 615 m east and 915 m south of the corner, the centre of row 30, column 20,
    // which is the cell checked below. These lines use commas with one at the end, while the line
    // added after the loop uses blanks, so both forms are read in one list.
    for (int k = 0; k < 10; ++k)
        list += std::to_string(k + 100) + ", " + std::to_string(West + 615) + ", " +
                std::to_string(North - 915) + ",\n";
    list += "3 " + std::to_string(West - 500) + " " + std::to_string(North) + "\n"; // outside: ignored
    WriteText(P("one.txt"), list);
    ASSERT_EQ(0, Run("--fires " + P("one.txt") + " --threads 3 " + P("land.lcp") + " " + P("in.txt") + " " +
                     P("one")))
        << last;
    bp = ReadGrid(P("one/burnprobability.tif"), rows, cols);
    ASSERT_EQ(3600u, bp.size());
    int inside = 0;
    for (float p : bp) {
        // Without embers the ten fires are alike, so a cell burns in all ten or in none. A value
        // between would mean that repeated fires differ, or that the point outside was counted as
        // an eleventh fire, giving 10 / 11.
        EXPECT_TRUE(p == 0.0f || p == 1.0f) << p;
        inside += p == 1.0f;
    }
    EXPECT_GT(inside, 10);
    EXPECT_EQ(1.0f, bp[30 * 60 + 20]);

    // A fire list with embers gives the same result on 1 and 8 threads.
    WriteText(P("spots.txt"), BasicInputs(25, 225, 2) + MttBlock(30, 120, 0, "", "", 0, 6, 4, 0.3, 5));
    std::string many;
    // The remainders spread the points without a random generator and keep them 100 to 1699 m from
    // the west and north edges, inside the 1800 m landscape. For k = 5, 1985 % 1600 = 385 puts the
    // point 485 m from the west edge.
    for (int k = 0; k < 30; ++k)
        many += std::to_string(k) + " " + std::to_string(West + 100 + (k * 397) % 1600) + " " +
                std::to_string(North - 100 - (k * 211) % 1600) + "\n";
    WriteText(P("many.txt"), many);
    ASSERT_EQ(0, Run("--fires " + P("many.txt") + " --threads 1 --seed 3 " + P("land.lcp") + " " +
                     P("spots.txt") + " " + P("t1")))
        << last;
    // Only the thread count and the output directory differ from the run before; the seed has to
    // stay the same for the grids to be comparable.
    ASSERT_EQ(0, Run("--fires " + P("many.txt") + " --threads 8 --seed 3 " + P("land.lcp") + " " +
                     P("spots.txt") + " " + P("t8")))
        << last;
    const std::vector<float> one = ReadGrid(P("t1/burnprobability.tif"), rows, cols);
    const std::vector<float> eight = ReadGrid(P("t8/burnprobability.tif"), rows, cols);
    ASSERT_EQ(3600u, one.size());
    // Compared exactly, with no tolerance: the way fires are shared out among threads must not
    // change even the last digit.
    EXPECT_TRUE(one == eight);

    // Random points avoid a filled barrier, and no fire burns inside it.
    ASSERT_TRUE(WriteShapes(P("box.shp"), wkbPolygon,
                            {{{West + 300, North - 300},
                              {West + 900, North - 300},
                              {West + 900, North - 900},
                              {West + 300, North - 900}}}));
    // The final 1 asks for the barrier to be filled. With 0 the polygon would be given as a
    // barrier that is not filled.
    WriteText(P("walled.txt"), BasicInputs(10, 270, 2) + MttBlock(30, 60, 0, "", P("box.shp"), 1));
    ASSERT_EQ(0, Run("--random 20 --threads 2 " + P("land.lcp") + " " + P("walled.txt") + " " + P("walled")))
        << last;
    bp = ReadGrid(P("walled/burnprobability.tif"), rows, cols);
    ASSERT_EQ(3600u, bp.size());
    // The box from 300 to 900 m covers rows and columns 10 to 29. The outermost ring of cells,
    // where its edge runs, is left out of the check.
    for (int r = 11; r < 29; ++r)
        for (int c = 11; c < 29; ++c)
            EXPECT_EQ(0.0f, bp[r * 60 + c]) << r << "," << c;

    // A missing fire list is reported.
    EXPECT_NE(0, Run("--fires " + P("none.txt") + " " + P("land.lcp") + " " + P("in.txt") + " " + P("x")));
    EXPECT_NE(last.find("Error opening"), std::string::npos) << last;
}

// A listed fire on rock burns nothing and counts: the grass fire's cells burn in one fire of two. A point
// outside the area is skipped, not counted, and the run says so.
TEST_F(RunnerTest, AFireOnACellThatCannotBurnCountsAndAFireOutsideDoesNot) {
    WriteText(P("in.txt"), BasicInputs(10, 270, 2) + MttBlock(30, 60, 0, ""));
    // The first point is the centre of row 30, column 20, on grass. The second is 1350 m east and
    // 450 m south, the corner of row 15, column 45, inside the rock block. The third lies 500 m
    // west of the landscape.
    WriteText(P("list.txt"), "1 " + std::to_string(West + 615) + " " + std::to_string(North - 915) + "\n2 " +
                                 std::to_string(West + 45 * 30) + " " + std::to_string(North - 15 * 30) +
                                 "\n3 " + std::to_string(West - 500) + " " + std::to_string(North) + "\n");
    ASSERT_EQ(0, Run("--fires " + P("list.txt") + " --threads 2 " + P("land.lcp") + " " + P("in.txt") + " " +
                     P("out")))
        << last;
    // The fire on rock is among the 2 but not among the completed, and the point outside is in
    // neither number.
    EXPECT_NE(last.find("2 fires, 1 completed"), std::string::npos) << last;
    EXPECT_NE(
        last.find("a cell's burns / 2 fires, every fire run counted; 1 on a cell that cannot burn burned "
                  "nothing"),
        std::string::npos)
        << last;
    EXPECT_NE(last.find("1 fire outside the analysis area"), std::string::npos) << last;
    EXPECT_NE(last.find("(the first on line 3)"), std::string::npos) << last;
    int rows = 0, cols = 0;
    const std::vector<float> bp = ReadGrid(P("out/burnprobability.tif"), rows, cols);
    ASSERT_EQ(3600u, bp.size());
    int half = 0;
    for (float p : bp) {
        // One burn in two fires gives 0.5. A value of 1 would mean that the rock fire was left out
        // of the divisor, and a third that the point outside was put in.
        EXPECT_TRUE(p == 0.0f || p == 0.5f) << p;
        half += p == 0.5f;
    }
    EXPECT_GT(half, 10);
    EXPECT_EQ(0.5f, bp[30 * 60 + 20]);
    std::ifstream sizes(P("out/firesizes.csv"));
    std::string header, grass, rock, more;
    std::getline(sizes, header);
    std::getline(sizes, grass);
    std::getline(sizes, rock);
    // The read has to fail: after the header there are rows for two fires only, none for the point
    // outside.
    EXPECT_FALSE(std::getline(sizes, more)) << more;
    // Rows are numbered from 0 in the order of the fires, not with the 1 and 2 written in the
    // list.
    EXPECT_EQ(0u, grass.find("0, 500615.000000, 3999085.000000, ")) << grass;
    // The file ends its lines with CRLF and getline takes off only the LF, so the CR belongs to
    // the expected text.
    EXPECT_EQ("1, 501350.000000, 3999550.000000, 0.000000, 0.000000\r", rock);
}

// A fire list read with LF, CRLF or lone-CR line ends, or without an end after its last line, runs the
// same fires and names the same lines.
TEST_F(RunnerTest, AFireListReadsAlikeWhateverItsLineEnds) {
    WriteText(P("in.txt"), BasicInputs(10, 270, 2) + MttBlock(30, 60, 0, ""));
    const std::vector<std::string> lines = {
        "FIRE X Y", "1 " + std::to_string(West + 615) + " " + std::to_string(North - 915),
        "2, " + std::to_string(West + 1215) + ", " + std::to_string(North - 1215) + ",",
        "3 " + std::to_string(West - 500) + " " + std::to_string(North)};
    // Puts the given end after each line, and after the last one only if lastEnded is set. With
    // "\r" and false the four lines get three ends.
    const auto joined = [&](const std::string& end, bool lastEnded) {
        std::string text;
        for (size_t i = 0; i < lines.size(); ++i)
            text += lines[i] + (i + 1 < lines.size() || lastEnded ? end : "");
        return text;
    };
    const std::vector<std::pair<std::string, std::string>> variants = {{"lf", joined("\n", true)},
                                                                       {"crlf", joined("\r\n", true)},
                                                                       {"cr", joined("\r", true)},
                                                                       {"unended", joined("\n", false)},
                                                                       {"crunended", joined("\r", false)}};
    std::vector<float> first;
    for (const auto& [name, text] : variants) {
        SCOPED_TRACE(name);
        WriteText(P(name + ".txt"), text);
        ASSERT_EQ(0, Run("--fires " + P(name + ".txt") + " --threads 2 " + P("land.lcp") + " " + P("in.txt") +
                         " " + P(name)))
            << last;
        EXPECT_NE(last.find("2 fires, 2 completed"), std::string::npos) << last;
        EXPECT_NE(last.find("1 line that is not a fire skipped (the first is line 1)"), std::string::npos)
            << last;
        EXPECT_NE(last.find("(the first on line 4)"), std::string::npos) << last;
        int rows = 0, cols = 0;
        const std::vector<float> bp = ReadGrid(P(name + "/burnprobability.tif"), rows, cols);
        ASSERT_EQ(3600u, bp.size());
        // The first variant, with plain LF, becomes the reference for the others. The size check
        // above ensures that it is not empty, so it is set just once.
        if (first.empty())
            first = bp;
        EXPECT_TRUE(bp == first);
    }
}

// A fire list line is a fire only when its three values read whole: a letter typed for a digit, a
// character after the last value or a NUL byte makes the line no fire, named as one, never a fire at
// the first digits of its number (run, or skipped as a fire outside the area).
TEST_F(RunnerTest, AFireListLineThatDoesNotReadWholeIsNamedAndNotRun) {
    WriteText(P("in.txt"), BasicInputs(10, 270, 2) + MttBlock(30, 60, 0, ""));
    // The cast to long drops the decimals that to_string adds to a double. The numbers then end in
    // their last digit, and a wrong character can stand right in or after it.
    const std::string x = std::to_string(static_cast<long>(West + 615));  // 500615
    const std::string y = std::to_string(static_cast<long>(North - 915)); // 3999085
    // Each line would pass for a fire if reading stopped at the first bad character: 39990O5 would
    // give y = 39990, far outside the area, and 3999085x a second fire on the same spot. The line
    // is a std::string since a C string would end at the NUL.
    const struct {
        const char* name;
        std::string line;
    } cases[] = {
        {"a letter O typed for a zero in y", "2 " + x + " 39990O5"},
        {"letters O typed for zeros in x", "2 5006OO " + y},
        {"a character after y", "2 " + x + " " + y + "x"},
        {"a NUL byte inside y", "2 " + x + " 39" + std::string(1, '\0') + "99085"},
        {"a character after y in a comma list", "2, " + x + ", " + y + "x,"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteText(P("list.txt"), "1 " + x + " " + y + "\n" + c.line + "\n");
        ASSERT_EQ(0, Run("--fires " + P("list.txt") + " --threads 2 " + P("land.lcp") + " " + P("in.txt") +
                         " " + P("out")))
            << last;
        EXPECT_NE(last.find("1 fires, 1 completed"), std::string::npos) << last;
        EXPECT_NE(last.find("Warning: the fire list " + P("list.txt") +
                            ": 1 line that is not a fire skipped (the first is line 2)."),
                  std::string::npos)
            << last;
        // Shows that the bad line was not read in part and then dropped as a point outside the
        // area, which would also leave one fire.
        EXPECT_EQ(last.find("fire outside"), std::string::npos) << last;
        // Each case starts without the output of the one before it.
        std::filesystem::remove_all(P("out"));
    }
}

// A random-ignition run gives each fire its simulation time in whole minutes: a time with a fraction
// is refused with its line and why, not run as the whole minutes below it.
TEST_F(RunnerTest, RandomModeRefusesASimulationTimeWithAFraction) {
    WriteText(P("list.txt"), "1 " + std::to_string(West + 615) + " " + std::to_string(North - 915) + "\n");
    // The time is written as 239.000000, so decimals that are all zero must still pass as whole
    // minutes.
    WriteText(P("whole.txt"), BasicInputs(10, 270, 2) + MttBlock(30, 239, 0, ""));
    ASSERT_EQ(0,
              Run("--fires " + P("list.txt") + " " + P("land.lcp") + " " + P("whole.txt") + " " + P("whole")))
        << last;
    WriteText(P("part.txt"), BasicInputs(10, 270, 2) + MttBlock(30, 239.2, 0, ""));
    // Both entries have to be std::string for the braced list to have one element type.
    for (const std::string& mode : {"--fires " + P("list.txt"), std::string("--random 3")}) {
        SCOPED_TRACE(mode);
        EXPECT_NE(0, Run(mode + " " + P("land.lcp") + " " + P("part.txt") + " " + P("part"))) << last;
        EXPECT_NE(last.find("MTT_SIM_TIME: \"239.200000\": A random-ignition or fire-list run takes the "
                            "simulation time in whole minutes."),
                  std::string::npos)
            << last;
        // The refusal must come before the output directory is made, so that a rejected run leaves
        // nothing behind.
        EXPECT_FALSE(std::filesystem::exists(P("part")));
    }
    // A single fire takes every digit.
    ASSERT_TRUE(WriteShapes(P("point.shp"), wkbPoint, {{{West + 615, North - 915}}}));
    WriteText(P("single.txt"), BasicInputs(10, 270, 2) + MttBlock(30, 239.2, 0, P("point.shp")));
    EXPECT_EQ(0, Run(P("land.lcp") + " " + P("single.txt") + " " + P("single"))) << last;
}

// The fire on line L of a list spots with the seed S + L - 1: a line before the fires shifts every
// seed by one, which --seed S - 1 takes back. Embers fly from the torching timber of a checkerboard.
TEST_F(RunnerTest, AListedFireSpotsWithTheSeedOfItsLine) {
    TestLandscape land(60, 60);
    land.Fill(3, 1);
    for (int r = 0; r < 60; ++r)
        for (int c = 0; c < 60; ++c)
            if ((r / 6 + c / 6) % 2 == 0) {
                land.Set(3, r, c, 10);
                land.Set(4, r, c, 70);  // cover, percent
                land.Set(5, r, c, 200); // 20 m high
                land.Set(6, r, c, 10);  // base at 1 m
                land.Set(7, r, c, 20);  // 0.2 kg/m3
            }
    ASSERT_TRUE(land.WriteLcp(P("timber.lcp")));
    WriteText(P("spots.txt"), BasicInputs(25, 225, 2) + MttBlock(30, 30, 0, "", "", 0, 6, 4, 0.3, 0));
    std::string fires;
    for (int k = 0; k < 30; ++k)
        fires += std::to_string(k) + " " + std::to_string(West + 100 + (k * 397) % 1600) + " " +
                 std::to_string(North - 100 - (k * 211) % 1600) + "\n";
    WriteText(P("plain.txt"), fires);
    WriteText(P("headed.txt"), "FIRE X Y\n" + fires);
    const std::string rest = " --threads 3 " + P("timber.lcp") + " " + P("spots.txt") + " ";
    // Fire k stands on line k + 1 here and gets the seed 5 + k. Under the header it stands on line
    // k + 2, so --seed 4 gives 4 + k + 1 = 5 + k again, and --seed 5 gives 6 + k.
    ASSERT_EQ(0, Run("--fires " + P("plain.txt") + " --seed 5" + rest + P("plain"))) << last;
    ASSERT_EQ(0, Run("--fires " + P("headed.txt") + " --seed 4" + rest + P("back"))) << last;
    EXPECT_NE(last.find("1 line that is not a fire skipped (the first is line 1)"), std::string::npos)
        << last;
    ASSERT_EQ(0, Run("--fires " + P("headed.txt") + " --seed 5" + rest + P("shifted"))) << last;
    int rows = 0, cols = 0;
    const std::vector<float> plain = ReadGrid(P("plain/burnprobability.tif"), rows, cols);
    ASSERT_EQ(3600u, plain.size());
    EXPECT_TRUE(plain == ReadGrid(P("back/burnprobability.tif"), rows, cols));
    // The embers make the seed matter.
    EXPECT_FALSE(plain == ReadGrid(P("shifted/burnprobability.tif"), rows, cols));
}

// Rock with single grass cells in it, and a barrier line (not filled) over one row of them: random
// fires start only on grass off the line, each burns its cell alone, and every fire asked for burns.
TEST_F(RunnerTest, RandomFiresStartOnlyWhereACellCanBurn) {
    TestLandscape land(30, 30);
    land.Fill(3, 99);
    // Grass lies in rows and columns 1, 4, 7 up to 28, which makes 100 cells with two cells of
    // rock between neighbours, so that no fire can pass from one to the next.
    for (int r = 1; r < 30; r += 3)
        for (int c = 1; c < 30; c += 3)
            land.Set(3, r, c, 1);
    ASSERT_TRUE(land.WriteLcp(P("patches.lcp")));
    // At 4.5 * 30 = 135 m from the north edge the line runs through the middle of row 4, which
    // spans 120 to 150 m. It bars the 10 grass cells there and leaves 90 where a fire may start.
    ASSERT_TRUE(WriteShapes(P("line.shp"), wkbLineString,
                            {{{West, North - 4.5 * 30}, {West + 900, North - 4.5 * 30}}}));
    WriteText(P("in.txt"), BasicInputs(10, 270, 2) + MttBlock(30, 60, 0, "", P("line.shp"), 0));
    ASSERT_EQ(
        0, Run("--random 60 --threads 3 --seed 11 " + P("patches.lcp") + " " + P("in.txt") + " " + P("out")))
        << last;
    EXPECT_NE(last.find("60 fires, 60 completed"), std::string::npos) << last;
    EXPECT_NE(last.find("every fire run counted; none lay on a cell that cannot burn;"), std::string::npos)
        << last;
    std::ifstream sizes(P("out/firesizes.csv"));
    std::string line;
    std::getline(sizes, line);
    std::map<int, int> fires; // by cell
    int count = 0;
    while (std::getline(sizes, line)) {
        int number;
        double x, y, acres, ha;
        ASSERT_EQ(5, std::sscanf(line.c_str(), "%d, %lf, %lf, %lf, %lf", &number, &x, &y, &acres, &ha))
            << line;
        // Turns the point back into its cell: a y 135 m south of the corner gives 135 / 30 = 4.5,
        // cut to row 4.
        const int row = static_cast<int>((North - y) / 30), col = static_cast<int>((x - West) / 30);
        EXPECT_TRUE(row % 3 == 1 && col % 3 == 1 && row != 4)
            << "fire " << number << " in " << row << ", " << col;
        // One cell of 900 square metres is about 0.2224 acres, so any spread beyond the starting
        // cell would show here.
        EXPECT_NEAR(900 / 4046.85642, acres, 1e-6);
        ++fires[row * 30 + col];
        ++count;
    }
    EXPECT_EQ(60, count);
    int rows = 0, cols = 0;
    const std::vector<float> bp = ReadGrid(P("out/burnprobability.tif"), rows, cols);
    ASSERT_EQ(900u, bp.size());
    for (int i = 0; i < 900; ++i) {
        const auto it = fires.find(i);
        // Several fires may start in the same cell, so its probability is their number over 60:
        // three of them give 0.05. A cell with no start must be 0, since no fire leaves its own
        // cell.
        EXPECT_FLOAT_EQ(it == fires.end() ? 0.0f : it->second / 60.0f, bp[static_cast<size_t>(i)]) << i;
    }
}

} // namespace
