#include "engines/firescience/FuelModel.h"
#include "engines/firescience/FmdFile.h"
#include "engines/firescience/RegularInput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>

using namespace firescience;

TEST(FuelModel, StandardTableHoldsThePublishedModels) {
    EXPECT_EQ(StandardFuelModelNumbers().size(), 58u);
    for (int missing : {0, 14, 90, 94, 97, 100, 110, 205, 256, -1, 257})
        EXPECT_EQ(StandardFuelModel(missing), nullptr) << missing;

    const FuelModel* fm4 = StandardFuelModel(4);
    ASSERT_NE(fm4, nullptr);
    EXPECT_EQ(fm4->code, "FM4");
    EXPECT_EQ(fm4->name, "Chaparral");
    EXPECT_DOUBLE_EQ(fm4->loadLiveWoodyTonsPerAcre, 5.01);
    EXPECT_DOUBLE_EQ(fm4->depthFt, 6.0);

    // Albini (1976): model 7's fine dead and live woody SAV ratios; model 2's live load is herbaceous.
    EXPECT_DOUBLE_EQ(StandardFuelModel(7)->sav1hPerFt, 1750.0);
    EXPECT_DOUBLE_EQ(StandardFuelModel(7)->savLiveWoodyPerFt, 1550.0);
    EXPECT_DOUBLE_EQ(StandardFuelModel(2)->loadLiveHerbTonsPerAcre, 0.5);
    EXPECT_DOUBLE_EQ(StandardFuelModel(2)->loadLiveWoodyTonsPerAcre, 0.0);

    const FuelModel* nb1 = StandardFuelModel(91);
    ASSERT_NE(nb1, nullptr);
    EXPECT_EQ(nb1->code, "NB1");
    EXPECT_FALSE(nb1->IsBurnable());

    const FuelModel* gr6 = StandardFuelModel(106);
    ASSERT_NE(gr6, nullptr);
    EXPECT_DOUBLE_EQ(gr6->heatDeadBtuPerLb, 9000.0);
    EXPECT_TRUE(gr6->dynamic);
    EXPECT_FALSE(StandardFuelModel(142)->dynamic);
    EXPECT_EQ(StandardFuelModel(183)->name, "Moderate load confier litter");
    for (int n : StandardFuelModelNumbers())
        EXPECT_EQ(StandardFuelModel(n)->IsBurnable(), !IsNonBurnableNumber(n)) << n;
}

TEST(FuelModel, SetLaysCustomModelsOverTheStandardOnes) {
    FuelModelSet set;
    EXPECT_EQ(set.Find(50), nullptr);
    FuelModel custom = *StandardFuelModel(1);
    custom.number = 50;
    custom.code = "C50";
    EXPECT_TRUE(set.Set(custom));
    ASSERT_NE(set.Find(50), nullptr);
    EXPECT_EQ(set.Find(50)->code, "C50");
    EXPECT_TRUE(set.IsCustom(50));
    EXPECT_FALSE(set.IsCustom(1));
    custom.number = 300;
    EXPECT_FALSE(set.Set(custom));
    EXPECT_EQ(set.Find(300), nullptr);
}

// Characteristic SAV (1/ft), bulk density (lb/ft3) and relative packing ratio as printed by
// Scott and Burgan (2005) for the original 13 and for their 40 models; model 7's follow from the
// Albini (1976) ratios (1-h 1750 /ft, live woody 1550 /ft).
struct PrintedCharacteristics {
    int number;
    double sav;
    double bulkDensity;
    double relativePacking;
};

class PublishedCharacteristics : public testing::TestWithParam<PrintedCharacteristics> {};

TEST_P(PublishedCharacteristics, MatchToPrintedPrecision) {
    const PrintedCharacteristics p = GetParam();
    const FuelBedCharacteristics c = ComputeCharacteristics(*StandardFuelModel(p.number));
    EXPECT_NEAR(c.characteristicSavPerFt, p.sav, 0.5 + 1e-6);
    EXPECT_NEAR(c.bulkDensityLbPerFt3, p.bulkDensity, 0.005 + 1e-6);
    EXPECT_NEAR(c.relativePackingRatio, p.relativePacking, 0.005 + 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    FuelModel, PublishedCharacteristics,
    testing::Values(
        PrintedCharacteristics{1, 3500, 0.03, 0.25}, PrintedCharacteristics{4, 1739, 0.12, 0.52},
        PrintedCharacteristics{5, 1683, 0.08, 0.33}, PrintedCharacteristics{7, 1562, 0.09, 0.34},
        PrintedCharacteristics{8, 1889, 1.15, 5.16}, PrintedCharacteristics{10, 1765, 0.55, 2.35},
        PrintedCharacteristics{11, 1181, 0.53, 1.62}, PrintedCharacteristics{13, 1159, 0.89, 2.68},
        PrintedCharacteristics{101, 2054, 0.05, 0.22}, PrintedCharacteristics{102, 1820, 0.05, 0.22},
        PrintedCharacteristics{104, 1826, 0.05, 0.22}, PrintedCharacteristics{122, 1827, 0.08, 0.35},
        PrintedCharacteristics{142, 1672, 0.38, 1.56}, PrintedCharacteristics{161, 1606, 0.28, 1.12},
        PrintedCharacteristics{181, 1716, 1.56, 6.49}, PrintedCharacteristics{183, 1532, 0.84, 3.19},
        PrintedCharacteristics{201, 1653, 0.71, 2.87}));

TEST(FmdFile, ReadsBothLayoutsInEnglishAndMetric) {
    const FmdParseResult sixteen =
        ParseFmdText("english\r\n"
                     "14 MYGR 0.1 0 0 1.0 0 dynamic 2000 1800 1500 1.0 15 8000 8000 Grass\r\n"
                     "\r\n"
                     "95 NBX 0 0 0 0 0 static 0 0 0 0 0 0 0\r\n");
    ASSERT_TRUE(sixteen.ok) << sixteen.error;
    ASSERT_EQ(sixteen.models.size(), 2u);
    const FuelModel& m = sixteen.models[0];
    EXPECT_EQ(m.number, 14);
    EXPECT_EQ(m.code, "MYGR");
    EXPECT_EQ(m.name, "Grass");
    EXPECT_TRUE(m.dynamic);
    EXPECT_DOUBLE_EQ(m.loadLiveHerbTonsPerAcre, 1.0);
    EXPECT_DOUBLE_EQ(m.extinctionMoistureFraction, 0.15);
    EXPECT_FALSE(sixteen.models[1].IsBurnable()); // 90-99 pass unchecked and never burn

    // 13 fields, metric: t/ha, 1/cm, cm, kJ/kg.
    const FmdParseResult thirteen =
        ParseFmdText("METRIC\n20 2.2417 0 0 0 0 100 60 50 30.48 20 18595 18595\n");
    ASSERT_TRUE(thirteen.ok) << thirteen.error;
    const FuelModel& t = thirteen.models[0];
    EXPECT_EQ(t.number, 20);
    EXPECT_FALSE(t.dynamic);
    EXPECT_NEAR(t.load1hTonsPerAcre, 1.0, 1e-9);
    EXPECT_NEAR(t.sav1hPerFt, 3048.0, 1e-6);
    EXPECT_NEAR(t.depthFt, 1.0, 1e-9);
    EXPECT_NEAR(t.heatDeadBtuPerLb, 8000.0, 0.5);
    EXPECT_DOUBLE_EQ(t.extinctionMoistureFraction, 0.20);
}

// A line that does not read ends the reading with its line and value, never the list of models.
TEST(FmdFile, ReportsTheFirstBadModelOrLineThatDoesNotRead) {
    struct Case {
        const char* text;
        const char* error; // empty: passes
        size_t models;     // read before the refusal
    };
    const Case cases[] = {
        {"13 X 1 0 0 0 0 static 2000 1800 1500 1 15 8000 8000\n", "Fuel Model Number", 0},
        {"20 X 1 0 0 0 0 static 2000 1800 1500 0 15 8000 8000\n", "Depth = 0.0", 0},
        {"20 X 0 0 0 1 0 static 2000 1800 1500 1 15 8000 8000\n", "No Dead Fuel", 0},
        {"20 X 1 0 0 0 0 static 2000 1800 1500 1 0 8000 8000\n", "Extinction Moisture = 0", 0},
        {"20 X 1 0 0 0 0 static 4000.7 1800 1500 1 15 8000 8000\n", "", 1}, // truncated to 4000
        {"20 1 0 0 0 0 4000.7 1800 1500 1 15 8000 8000\n", "SAV Ratios Out of Range", 0},
        {"95 1 0 0 0 0 0 0 0 0 0 0 0\n", "Extinction Moisture = 0", 0}, // 90-99 get no pass here
        {"20 X 1 0 0 0 0 static 2000 1800 1500 1 15 8000 8000\n# comment\n21 X 1 0 0 0 0 static 2000 1800 "
         "1500 1 "
         "15 8000 8000\n",
         "line 2: field 1, \"#\", is not a whole number", 1},
        // A value with anything after its number is none, in either layout; no leftover is a name.
        {"20 X 1 0 0 0 0 static 2000 1800 1500 1 15 8000 8000\n"
         "21 X 1 0 0 0 0 static 2000 1800 1500 1 15 8000 8000x\n",
         "line 2: field 15, \"8000x\", is not a number", 1},
        {"20 1 0 0 0 0 2000 1800 1500 1 15 8000 8000\n21 1 0 0 0 0 2000 1800 1500 1 15 8000 0.2x5\n",
         "line 2: field 13, \"0.2x5\", is not a number", 1},
        {"20 1 0 0 0 0 2000 1800 1500 1 15 8000 8000 7\n", "line 1: more than 13 fields: \"7\"", 0},
        {"20.0 1 0 0 0 0 2000 1800 1500 1 15 8000 8000\n", "line 1: field 1, \"20.0\", is not a whole number",
         0},
        {"\xEF\xBB\xBF"
         "20 X 1 0 0 0 0 static 2000 1800 1500 1 15 8000 8000\n",
         "line 1: the file begins with a "
         "UTF-8 byte-order mark",
         0},
        {"20 X 1 0\n", "less than 8 fields", 0},
        {"", "no fuel model", 0},
    };
    for (const Case& c : cases) {
        const FmdParseResult r = ParseFmdText(c.text);
        EXPECT_EQ(r.ok, std::string(c.error).empty()) << c.text;
        EXPECT_NE(r.error.find(c.error), std::string::npos) << c.text << " -> " << r.error;
        EXPECT_EQ(r.models.size(), c.models) << c.text;
    }
    EXPECT_NE(ParseFmdText("20 X 1 0 0 0 0 static 2000 1800 1500 0 15 8000 8000\n").error.find("line 1"),
              std::string::npos);
}

// Every line end of the suite's text files is a line end here: an old Macintosh file (lone CR) is
// all its models, and its line numbers are those of the same file with LF.
TEST(FmdFile, EveryLineEndReadsTheSameModelsAndLines) {
    const std::string lines[] = {"english", "14 MYGR 0.1 0 0 1.0 0 dynamic 2000 1800 1500 1.0 15 8000 8000 A",
                                 "164 MYSH 0.5 0.2 0 0 1.5 static 1800 1500 1500 2.0 25 8000 8000 B"};
    const std::string badLast = "x";
    for (const char* end : {"\n", "\r\n", "\r"}) {
        for (const bool finalEnd : {true, false}) {
            SCOPED_TRACE(testing::PrintToString(std::string(end)) + (finalEnd ? " ended" : " unended"));
            std::string text = lines[0] + end + lines[1] + end + lines[2];
            const FmdParseResult r = ParseFmdText(finalEnd ? text + end : text);
            ASSERT_TRUE(r.ok) << r.error;
            ASSERT_EQ(r.models.size(), 2u);
            EXPECT_EQ(r.models[1].number, 164);
            EXPECT_EQ(r.models[1].code, "MYSH");
            EXPECT_DOUBLE_EQ(r.models[1].depthFt, 2.0);
            // The last line is read whatever ends it, or nothing does.
            const FmdParseResult bad = ParseFmdText(text + end + badLast + (finalEnd ? end : ""));
            EXPECT_FALSE(bad.ok);
            EXPECT_NE(bad.error.find("line 4: field 1, \"x\""), std::string::npos) << bad.error;
        }
    }
}

TEST(FmdFile, MissingFileIsAnError) {
    const FmdParseResult r = ReadFmdFile("/nonexistent/dir/file.fmd");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("Can't open"), std::string::npos);
    EXPECT_NE(r.error.find("/nonexistent/dir/file.fmd: No such file or directory"), std::string::npos)
        << r.error;
}

// What the engines open through GDAL or shapelib is refused, naming the file, when it or a side
// file the library reads beside it (any case) is a FIFO, a device or a folder; files of the same
// name that the library never reads, and a path that names nothing, are left alone.
TEST(RegularInput, SideFilesThatAreNotRegularAreNamed) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("side-files-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string shp = (folder / "Fire.shp").string();
    std::ofstream(shp) << "x";
    std::ofstream((folder / "Fire.csv").string()) << "x";
    ASSERT_EQ(::mkfifo((folder / "fire.txt").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((folder / "Fire.shp.cache").c_str(), 0600), 0);
    fs::create_directory(folder / "Fire.d");
    EXPECT_EQ(NotRegularWithSideFiles(shp), "");
    EXPECT_EQ(NotRegularWithSideFiles((folder / "none.shp").string()), "");
    // side | made as a FIFO, else a folder or a link to /dev/zero
    const struct {
        const char* name;
        int kind;
    } sides[] = {{"Fire.SHX", 0}, {"Fire.dbf", 1}, {"fire.prj", 2}, {"Fire.shp.aux.xml", 0}, {"Fire.tfw", 1}};
    for (const auto& side : sides) {
        const fs::path path = folder / side.name;
        if (side.kind == 0)
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        else if (side.kind == 1)
            fs::create_directory(path);
        else
            fs::create_symlink("/dev/zero", path);
        EXPECT_EQ(NotRegularWithSideFiles(shp), path.string() + ": not a regular file") << side.name;
        fs::remove(path);
    }
    EXPECT_EQ(NotRegularWithSideFiles((folder / "fire.txt").string()),
              (folder / "fire.txt").string() + ": not a regular file");

    std::ifstream in;
    std::string why;
    OpenRegularInput(in, (folder / "fire.txt").string(), std::ios::in, &why);
    EXPECT_FALSE(in.is_open());
    EXPECT_EQ(why, "not a regular file");
    fs::remove_all(folder);
}
