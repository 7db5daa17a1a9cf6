/*
 * Checks a generated landscape both as the arrays BuildLandscape returns and as the files
 * WriteSamples puts on disk, each made from seed 1. Suite set-up fills one shared folder and one
 * shared landscape, and the tests only read them, so they can run in any order. The files are read
 * back through GDAL, CHeaderData or plain text parsing and held against the arrays in memory or
 * against fixed limits. Two tests can also compare with files outside the temporary folder; those
 * comparisons depend on environment variables and are passed over when the variable is unset.
 */
#include "tools/make-sample-landscape/SampleLandscape.h"

#include <gtest/gtest.h>

#include <gdal_priv.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using sample::Landscape;

namespace {

// The sample is built once and written once for all tests.
class SampleLandscapeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        GDALAllRegister();
        // The process id keeps test processes that run at the same time out of each other's
        // folder, which set-up and tear-down both delete.
        folder =
            new fs::path(fs::temp_directory_path() / ("quenlor6_sample_test_" + std::to_string(getpid())));
        // Process ids are reused, so a folder left by a killed run could otherwise mix its old
        // files with the new ones.
        fs::remove_all(*folder);
        std::string error;
        // A failed write returns from here with land still null, which tear-down can delete
        // without harm.
        ASSERT_TRUE(sample::WriteSamples(*folder, 1, error)) << error;
        land = new Landscape(sample::BuildLandscape(1));
    }
    static void TearDownTestSuite() {
        fs::remove_all(*folder);
        delete folder;
        delete land;
    }
    // Opens the file in binary so that the carriage returns survive on every platform, checks that
    // each line ends in one and hands the lines back without it. The check is an EXPECT because
    // ASSERT cannot be used in a function that returns a value.
    static std::vector<std::string> Lines(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::vector<std::string> lines;
        std::string line;
        while (std::getline(in, line)) {
            EXPECT_TRUE(!line.empty() && line.back() == '\r') << "not CRLF: " << line;
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }
    // Static because set-up and tear-down run once for the suite, while each test gets a fixture
    // object of its own. The suite owns both pointers: created in SetUpTestSuite, deleted in
    // TearDownTestSuite.
    static fs::path* folder;
    static Landscape* land;
};

fs::path* SampleLandscapeTest::folder = nullptr;
Landscape* SampleLandscapeTest::land = nullptr;

// Decides by fuel model number which cells must carry canopy and ground fuels: 10, 165 and 182
// count as timber, 102 and 98 do not. The canopy test and the fuelbed table test both rest on
// these ranges.
bool IsTimber(int m) {
    return (m >= 161 && m <= 165) || (m >= 181 && m <= 189) || (m >= 8 && m <= 11);
}

} // namespace

TEST_F(SampleLandscapeTest, GdalLcpDriverReadsWhatWeWrote) {
    const fs::path lcp = *folder / "sample.lcp";
    // Header plus ten layers of two-byte cells: 7316 + 2,400,000 = 2,407,316 bytes. A header field
    // too many or too few would shift the cells behind it, and the exact size shows that at once.
    EXPECT_EQ(fs::file_size(lcp), 7316u + 400u * 300u * 10u * 2u);
    GDALDatasetUniquePtr ds(GDALDataset::Open(lcp.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
    ASSERT_TRUE(ds);
    EXPECT_STREQ(ds->GetDriver()->GetDescription(), "LCP");
    ASSERT_EQ(ds->GetRasterCount(), 10);
    ASSERT_EQ(ds->GetRasterXSize(), land->columns);
    ASSERT_EQ(ds->GetRasterYSize(), land->rows);
    ASSERT_NE(ds->GetMetadataItem("LATITUDE"), nullptr);
    EXPECT_STREQ(ds->GetMetadataItem("LATITUDE"), "44");
    ASSERT_NE(ds->GetMetadataItem("LINEAR_UNIT"), nullptr);
    EXPECT_STREQ(ds->GetMetadataItem("LINEAR_UNIT"), "Meters");
    EXPECT_STREQ(ds->GetRasterBand(3)->GetMetadataItem("ASPECT_UNIT"), "2");
    EXPECT_STREQ(ds->GetRasterBand(8)->GetMetadataItem("CBD_UNIT"), "3");

    double gt[6];
    ASSERT_EQ(ds->GetGeoTransform(gt), CE_None);
    // GDAL gives the outer corner of the north-west cell, not its centre, and a negative row step
    // because rows run southward.
    EXPECT_DOUBLE_EQ(gt[0], land->west);
    EXPECT_DOUBLE_EQ(gt[1], 30.0);
    EXPECT_DOUBLE_EQ(gt[3], land->north);
    EXPECT_DOUBLE_EQ(gt[5], -30.0);

    const OGRSpatialReference* srs = ds->GetSpatialRef();
    ASSERT_NE(srs, nullptr);
    OGRSpatialReference utm11;
    utm11.importFromEPSG(32611);
    EXPECT_TRUE(srs->IsSame(&utm11));

    const size_t n = static_cast<size_t>(land->columns) * land->rows;
    // GDAL counts bands from 1 and the landscape from 0, hence b + 1. Comparing whole vectors also
    // checks that each layer has exactly columns x rows cells.
    for (int b = 0; b < sample::BandCount; ++b) {
        std::vector<int16_t> cells(n);
        ASSERT_EQ(ds->GetRasterBand(b + 1)->RasterIO(GF_Read, 0, 0, land->columns, land->rows, cells.data(),
                                                     land->columns, land->rows, GDT_Int16, 0, 0),
                  CE_None);
        EXPECT_EQ(cells, land->bands[b]) << "band " << b + 1;
    }

    // The header's own copy reads back too.
    CHeaderData header;
    // The deleter closes the file even when the ASSERT below leaves the test early.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(lcp.c_str(), "rb"), std::fclose);
    ASSERT_EQ(header.Read(f.get()), 0);
    EXPECT_TRUE(header.HasCrownFuels());
    EXPECT_TRUE(header.HasGroundFuels());
    EXPECT_EQ(header.BandCount(), 10);
    // Fuel model must come with a list of its distinct values, opened by -9999; elevation is
    // expected to report -1 in place of a count.
    EXPECT_EQ(header.Layers[sample::FuelModel].Values[0], -9999);
    EXPECT_GT(header.Layers[sample::FuelModel].ValueCount, 20);
    EXPECT_EQ(header.Layers[sample::Elevation].ValueCount, -1);
}

TEST_F(SampleLandscapeTest, SameSeedSameFilesAndTheBuildMadeThem) {
    const Landscape again = sample::BuildLandscape(1);
    EXPECT_EQ(again.bands, land->bands);
    // Without this a builder that ignored its seed would pass the equality check above.
    EXPECT_NE(sample::BuildLandscape(2).bands[sample::Elevation], land->bands[sample::Elevation]);

    // The files the build put into share/quenlor6/samples are these very files.
    const char* build = std::getenv("QUENLOR_BUILD_DIR");
    // With the variable unset, or no sample.lcp in the build's folder, the file comparison is
    // skipped and the test rests on the two builds in memory.
    const fs::path built = build ? fs::path(build) / "share/quenlor6/samples" : fs::path();
    if (build && fs::exists(built / "sample.lcp")) {
        for (const char* name : {"sample.lcp", "sample.prj", "sample.wxs", "sample.fms", "sample-fuelbed.tif",
                                 "sample-fuelbed.csv"}) {
            std::ifstream a(built / name, std::ios::binary);
            std::ifstream b(*folder / name, std::ios::binary);
            std::stringstream sa, sb;
            sa << a.rdbuf();
            sb << b.rdbuf();
            // Compared inside EXPECT_TRUE so that a difference prints the file's name; EXPECT_EQ
            // would print the contents of both, megabytes of binary for the landscape.
            EXPECT_TRUE(sa.str() == sb.str()) << name;
        }
    }
}

TEST_F(SampleLandscapeTest, TerrainAndFuelsArePlausible) {
    const auto& elev = land->bands[sample::Elevation];
    const auto [low, high] = std::minmax_element(elev.begin(), elev.end());
    EXPECT_GE(*low, 1150);
    EXPECT_LE(*high, 2450);
    EXPECT_GT(*high - *low, 900);

    std::map<int, int> fuels;
    for (int16_t m : land->bands[sample::FuelModel])
        ++fuels[m];
    // Adds up the cells whose model lies in the range, both ends included, and gives 0 when none
    // does.
    auto countIn = [&](int from, int to) {
        int count = 0;
        for (auto [m, c] : fuels)
            if (m >= from && m <= to)
                count += c;
        return count;
    };
    EXPECT_GT(countIn(101, 109), 0);
    EXPECT_GT(countIn(121, 124), 0);
    EXPECT_GT(countIn(141, 149), 0);
    EXPECT_GT(countIn(161, 165), 0);
    EXPECT_GT(countIn(181, 189), 0);
    EXPECT_GT(countIn(1, 13), 0);
    // Indexing a map adds a zero entry for a number it lacks. That does not upset the loop below,
    // which accepts 98 and 91 anyway.
    EXPECT_GT(fuels[98], 300);
    EXPECT_GT(fuels[91], 50);
    for (auto [m, c] : fuels)
        EXPECT_TRUE((m >= 1 && m <= 13) || m == 91 || m == 98 || (m >= 101 && m <= 189)) << m;

    // Patches, not noise: most cells share their model with the cell to the east.
    int same = 0;
    // The last column has no eastern neighbour, so a row of 5 cells gives 4 pairs; the limit below
    // multiplies by columns - 1 to match.
    for (int r = 0; r < land->rows; ++r)
        for (int c = 0; c + 1 < land->columns; ++c)
            same += land->At(sample::FuelModel, r, c) == land->At(sample::FuelModel, r, c + 1);
    EXPECT_GT(same, 0.9 * land->rows * (land->columns - 1));

    // Forest above, grass below: timber sits higher on average than grass.
    double timberSum = 0, grassSum = 0;
    int timberN = 0, grassN = 0;
    for (size_t i = 0; i < elev.size(); ++i) {
        const int m = land->bands[sample::FuelModel][i];
        if (IsTimber(m)) {
            timberSum += elev[i];
            ++timberN;
        } else if (m >= 101 && m <= 104) {
            grassSum += elev[i];
            ++grassN;
        }
    }
    // Were either group empty, its mean would be 0/0, a NaN, and the comparison would fail rather
    // than pass unnoticed.
    EXPECT_GT(timberSum / timberN, grassSum / grassN + 200.0);
}

TEST_F(SampleLandscapeTest, CanopyAndGroundFuelsOnlyOnTimber) {
    const size_t n = land->bands[0].size();
    for (size_t i = 0; i < n; ++i) {
        const int m = land->bands[sample::FuelModel][i];
        const int cover = land->bands[sample::CanopyCover][i];
        const int height = land->bands[sample::StandHeight][i];
        const int base = land->bands[sample::CanopyBaseHeight][i];
        const int density = land->bands[sample::BulkDensity][i];
        const int duff = land->bands[sample::Duff][i];
        const int woody = land->bands[sample::CoarseWoody][i];
        if (IsTimber(m)) {
            // ASSERT stops at the first bad cell and names its index; with EXPECT one systematic
            // error could print a message for each of 120,000 cells.
            ASSERT_TRUE(cover >= 10 && cover <= 95) << i;
            ASSERT_TRUE(height >= 80 && height <= 450) << i; // 8 to 45 m
            // The two layers are compared as stored, so canopy base height must keep the same unit
            // as stand height.
            ASSERT_TRUE(base > 0 && base < height) << i;
            ASSERT_TRUE(density >= 2 && density <= 40) << i; // 0.02 to 0.4 kg/m^3
            ASSERT_GT(duff, 0) << i;
            ASSERT_GT(woody, 0) << i;
        } else {
            ASSERT_EQ(cover + height + base + density + duff + woody, 0) << i << " model " << m;
        }
        const int slope = land->bands[sample::Slope][i];
        const int aspect = land->bands[sample::Aspect][i];
        ASSERT_TRUE(slope >= 0 && slope <= 75) << i;
        // North is stored as 0; 360 is refused.
        ASSERT_TRUE(aspect >= 0 && aspect < 360) << i;
        if (m == 98) {
            ASSERT_EQ(slope, 0) << "the lake is flat";
        }
    }
}

TEST_F(SampleLandscapeTest, WeatherStreamHasADiurnalCycleAndAnAfternoonShower) {
    const std::vector<std::string> lines = Lines(*folder / "sample.wxs");
    // Three heading lines and one line of column names, then three days of 24 hourly records.
    ASSERT_EQ(lines.size(), 4u + 72u);
    EXPECT_EQ(lines[0], "RAWS_UNITS: English");
    EXPECT_EQ(lines[1], "RAWS_ELEVATION: 5250");
    EXPECT_EQ(lines[2], "RAWS: 72");
    // Members stand in the order of the file's columns, which the chained extraction below
    // follows.
    struct Rec {
        int y, mo, d, hhmm, t, rh;
        double p;
        int ws, wd, cc;
    };
    std::vector<Rec> recs;
    for (size_t i = 3; i < lines.size(); ++i) {
        Rec r{};
        std::istringstream in(lines[i]);
        // Keeps the decimal point a point whatever the global locale; with a decimal comma the
        // rain column would break the parse.
        in.imbue(std::locale::classic());
        // A line counts only when all ten values parse, so one damaged record lowers the total and
        // trips the check for 72.
        if (in >> r.y >> r.mo >> r.d >> r.hhmm >> r.t >> r.rh >> r.p >> r.ws >> r.wd >> r.cc)
            recs.push_back(r);
    }
    ASSERT_EQ(recs.size(), 72u); // the column header does not parse as a record
    for (size_t i = 0; i < recs.size(); ++i) {
        const Rec& r = recs[i];
        // Record 30, for example, must be day 12 + 1 = 13 at hour 6, written 600. The hour indexes
        // further down rely on this order.
        EXPECT_EQ(r.d, 12 + static_cast<int>(i / 24));
        EXPECT_EQ(r.hhmm, static_cast<int>(i % 24) * 100);
        EXPECT_TRUE(r.t >= -76 && r.t <= 140);
        EXPECT_TRUE(r.rh >= 1 && r.rh <= 100);
        EXPECT_TRUE(r.p >= 0 && r.p <= 20);
        EXPECT_TRUE(r.ws >= 0 && r.ws <= 99);
        EXPECT_TRUE(r.wd >= 0 && r.wd <= 360);
        EXPECT_TRUE(r.cc >= 0 && r.cc <= 100);
        const int hour = r.hhmm / 100;
        if (r.p > 0) {
            EXPECT_TRUE(hour >= 12 && hour <= 18) << "rain only in the afternoon";
        }
    }
    double rain = 0;
    for (const Rec& r : recs)
        rain += r.p;
    // A stream without rain would satisfy the afternoon check above trivially, so the total must
    // show that a shower took place.
    EXPECT_GT(rain, 0.05);
    for (int d = 0; d < 3; ++d) {
        // Hour 5 and hour 15 of day d: for d = 2 these are records 53 and 63.
        const Rec& dawn = recs[static_cast<size_t>(d * 24 + 5)];
        const Rec& afternoon = recs[static_cast<size_t>(d * 24 + 15)];
        // The middle day is exempt from the temperature and humidity swing but still has to show
        // the afternoon breeze.
        if (d != 1) {
            EXPECT_GT(afternoon.t - dawn.t, 20) << d;
            EXPECT_LT(afternoon.rh, dawn.rh - 15) << d;
        }
        EXPECT_GT(recs[static_cast<size_t>(d * 24 + 14)].ws, dawn.ws) << d; // afternoon breeze
    }
}

TEST_F(SampleLandscapeTest, FuelMoistureFileCoversEveryBurnableModel) {
    const std::vector<std::string> lines = Lines(*folder / "sample.fms");
    std::set<int> listed;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::istringstream in(lines[i]);
        // One fuel model number followed by six moisture values, which must all be above zero.
        int v[7];
        for (int& x : v)
            ASSERT_TRUE(in >> x) << lines[i];
        EXPECT_LE(v[0], 256);
        for (int k = 1; k < 7; ++k)
            EXPECT_GT(v[k], 0) << lines[i];
        listed.insert(v[0]);
        if (i == 0) {
            EXPECT_EQ(v[0], 0);
        }
    }
    std::set<int> present(land->bands[sample::FuelModel].begin(), land->bands[sample::FuelModel].end());
    // Looks only at models found in the landscape: 102 must be listed, 98 must not. The file may
    // list further models, such as the 0 required on its first line.
    for (int m : present)
        EXPECT_EQ(listed.count(m), m >= 90 && m <= 99 ? 0u : 1u) << m;
}

namespace {

// Rows of a fuelbeds table by number: the loading columns by name.
std::map<int, std::map<std::string, double>> TableRows(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    std::vector<std::string> names;
    std::map<int, std::map<std::string, double>> rows;
    // Commas inside quotes stay in the field, while the quotes and carriage returns are dropped:
    // 9008,"a, b",1 gives three fields, the second being a, b.
    auto split = [](const std::string& text) {
        std::vector<std::string> fields;
        std::string field;
        bool quoted = false;
        for (char c : text) {
            if (c == '"')
                quoted = !quoted;
            else if (c == ',' && !quoted) {
                fields.push_back(field);
                field.clear();
            } else if (c != '\r')
                field += c;
        }
        // No comma follows the last field, so it is added here; a line ending in a comma thus
        // gives an empty last field.
        fields.push_back(field);
        return fields;
    };
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        const std::vector<std::string> fields = split(line);
        // The first line that is neither empty nor a remark names the columns; the lines after it
        // are data.
        if (names.empty()) {
            names = fields;
            continue;
        }
        EXPECT_EQ(fields.size(), names.size()) << line;
        auto& row = rows[std::stoi(fields[0])];
        // Starts past the number and the column after it, which is not read as a loading.
        // std::stod throws on text or an empty field, and the test then fails.
        for (size_t k = 2; k < fields.size() && k < names.size(); ++k)
            row[names[k]] = std::stod(fields[k]);
    }
    return rows;
}

} // namespace

TEST_F(SampleLandscapeTest, FuelbedLayerFollowsTheFuelModelsAndItsTableCoversIt) {
    GDALDatasetUniquePtr ds(
        GDALDataset::Open((*folder / "sample-fuelbed.tif").c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
    ASSERT_TRUE(ds);
    ASSERT_EQ(ds->GetRasterCount(), 1);
    ASSERT_EQ(ds->GetRasterXSize(), land->columns);
    ASSERT_EQ(ds->GetRasterYSize(), land->rows);
    EXPECT_NE(std::string(ds->GetRasterBand(1)->GetDescription()).find("FCCS"), std::string::npos);
    double gt[6];
    ASSERT_EQ(ds->GetGeoTransform(gt), CE_None);
    EXPECT_EQ(gt[0], land->west);
    EXPECT_EQ(gt[3], land->north);
    EXPECT_EQ(gt[1], land->cellSize);
    EXPECT_EQ(gt[5], -land->cellSize);
    OGRSpatialReference utm;
    utm.importFromEPSG(32611);
    ASSERT_NE(ds->GetSpatialRef(), nullptr);
    EXPECT_TRUE(ds->GetSpatialRef()->IsSame(&utm));

    std::vector<int16_t> cells(static_cast<size_t>(land->columns) * land->rows);
    ASSERT_EQ(ds->GetRasterBand(1)->RasterIO(GF_Read, 0, 0, land->columns, land->rows, cells.data(),
                                             land->columns, land->rows, GDT_Int16, 0, 0),
              CE_None);
    const auto rows = TableRows(*folder / "sample-fuelbed.csv");
    std::set<int> numbers;
    for (size_t i = 0; i < cells.size(); ++i) {
        const int model = land->bands[sample::FuelModel][i];
        const bool burnable = model < 90 || model > 99;
        // Model 102 becomes fuelbed 9102, while 91 and 98 become 0, the bare fuelbed.
        ASSERT_EQ(cells[i], burnable ? 9000 + model : 0) << i;
        numbers.insert(cells[i]);
    }
    // Every number but bare fuelbed 0 is listed, and only those.
    numbers.erase(0);
    std::set<int> listed;
    for (const auto& [number, row] : rows)
        listed.insert(number);
    EXPECT_EQ(listed, numbers);

    for (const auto& [number, row] : rows) {
        const int model = number - 9000;
        // at() throws when a column is absent, so a renamed column fails the test instead of
        // counting as zero.
        double fine =
            row.at("1_hour") + row.at("10_hour") + row.at("100_hour") + row.at("herb") + row.at("shrub");
        EXPECT_GT(fine, 0) << number;
        for (const auto& [name, value] : row)
            EXPECT_GE(value, 0) << number << " " << name;
        // Duff, logs and crown only on timber, where the landscape has them; grass GR2 carries
        // its published 1.0 t/ac of live herbs.
        const bool timber = IsTimber(model);
        // Comparing two truth values checks both directions: timber must have some duff, and other
        // models must have none.
        EXPECT_EQ(row.at("duff") > 0, timber) << number;
        EXPECT_EQ(row.at("sound_9_20") > 0, timber) << number;
        EXPECT_EQ(row.at("foliage") > 0, timber) << number;
        if (timber) {
            EXPECT_NEAR(row.at("duff_depth"), row.at("duff") / 11.33, 0.01) << number;
        }
        if (model == 102) {
            EXPECT_EQ(row.at("herb"), 1.0);
            EXPECT_EQ(row.at("1_hour"), 0.1);
        }
    }
    // The duff of one timber model is the mean of the landscape's duff band over its cells.
    const int model = 182;
    double sum = 0;
    int count = 0;
    for (size_t i = 0; i < cells.size(); ++i)
        if (land->bands[sample::FuelModel][i] == model) {
            // Dividing by 10.0 keeps the fraction: a stored 105 becomes 10.5, then about 4.68 in
            // the table's unit.
            sum += land->bands[sample::Duff][i] / 10.0 * 0.44609;
            ++count;
        }
    ASSERT_GT(count, 0);
    // The tolerance leaves room for a table value rounded to two decimals, which can be off by
    // 0.005.
    EXPECT_NEAR(rows.at(9000 + model).at("duff"), sum / count, 0.006);
}

// The ignition point and barrier line as shapefiles for the program's run pages: readable, in the
// landscape's coordinate system, inside it, and the same shapes as the runners' GeoJSON files.
TEST_F(SampleLandscapeTest, IgnitionAndBarrierShapefilesMatchTheRunnersFiles) {
    const char* source = std::getenv("QUENLOR_SOURCE_DIR");
    for (const char* name : {"sample-ignition", "sample-barrier"}) {
        SCOPED_TRACE(name);
        // Collects coordinates in file order: one pair for a point, one per vertex for a line,
        // none for other geometries. A file that cannot be opened, or has other than one layer,
        // gives an empty list, which the ASSERT on shapes turns into a stop.
        auto points = [](const std::string& path) {
            std::vector<std::pair<double, double>> xy;
            GDALDatasetUniquePtr ds(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
            EXPECT_TRUE(ds) << path;
            if (!ds || ds->GetLayerCount() != 1)
                return xy;
            OGRLayer* layer = ds->GetLayer(0);
            OGRSpatialReference utm;
            utm.importFromEPSG(32611);
            const OGRSpatialReference* srs = layer->GetSpatialRef();
            EXPECT_TRUE(srs && srs->IsSame(&utm)) << path;
            for (auto& feature : *layer) {
                const OGRGeometry* g = feature->GetGeometryRef();
                if (const auto* point = dynamic_cast<const OGRPoint*>(g))
                    xy.emplace_back(point->getX(), point->getY());
                else if (const auto* line = dynamic_cast<const OGRLineString*>(g))
                    for (int i = 0; i < line->getNumPoints(); ++i)
                        xy.emplace_back(line->getX(i), line->getY(i));
            }
            return xy;
        };
        const auto shapes = points((*folder / (std::string(name) + ".shp")).string());
        ASSERT_FALSE(shapes.empty());
        for (const auto& [x, y] : shapes) {
            // Strictly inside: a vertex exactly on the landscape's edge fails. The south edge is
            // found by going down from north.
            EXPECT_GT(x, land->west);
            EXPECT_LT(x, land->west + land->columns * land->cellSize);
            EXPECT_LT(y, land->north);
            EXPECT_GT(y, land->north - land->rows * land->cellSize);
        }
        if (source) {
            // Doubles are compared exactly and in order, so the GeoJSON text must parse to the
            // very coordinates the shapefile stores, vertex by vertex.
            EXPECT_EQ(shapes, points(std::string(source) + "/data/samples/" + name + ".geojson"));
        }
    }
}
