/*
 * Checks a landscape header on disk and in memory: a 7316-byte write and read, the place of the
 * cells that follow it, and filling it from a GeoTIFF through GDAL. SampleHeader gives the fields
 * recognisable values and ExpectSameHeader compares them one by one, both after a round trip and
 * after a failed read, which must change nothing. Tests that need files put them in their own
 * TempDir. Files being written are closed before they are read back, because closing is what
 * flushes them.
 */
#include "Quenlor6/common/HeaderData.h"

#include <gtest/gtest.h>

#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// unique_ptr does not call its deleter for a null pointer, so a failed fopen never reaches fclose.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The name joins the process id and the running test's name, so parallel runs do not collide. It
// must be called from inside a test, and a second call in the same test would empty the directory
// again.
fs::path TempDir() {
    const fs::path dir =
        fs::temp_directory_path() / ("quenlor6_header_" + std::to_string(getpid()) + "_" +
                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Removed when the test program ends.
    static struct Cleanup {
        std::vector<fs::path> dirs;
        ~Cleanup() {
            // The error_code form of remove_all reports failure without a filesystem exception,
            // which must not escape a destructor at program end.
            std::error_code ec;
            for (const fs::path& d : dirs)
                fs::remove_all(d, ec);
        }
    } cleanup;
    // Clears what an earlier process with the same id may have left behind.
    fs::remove_all(dir);
    fs::create_directories(dir);
    cleanup.dirs.push_back(dir);
    return dir;
}

CHeaderData SampleHeader() {
    CHeaderData h;
    h.CrownFuelFlag = 21;
    h.GroundFuelFlag = 20;
    h.Latitude = -43;
    h.WindowWest = 100.25;
    h.WindowEast = 200.5;
    h.WindowSouth = -300.125;
    // The fractions used here are sums of powers of two, so they are exact in binary and can be
    // compared with EXPECT_EQ.
    h.WindowNorth = 4e6 + 0.0625;
    for (int i = 0; i < CHeaderData::LayerCount; ++i) {
        // Values differ by layer, so swapped layers show up. Layer 3 has Low -3, High 1003, a
        // count of 99, -9999 as its first value and 3007 at index 7.
        h.Layers[i].Low = -i;
        h.Layers[i].High = 1000 + i;
        h.Layers[i].ValueCount = i == 3 ? 99 : -1;
        for (int v = 0; v < 100; ++v)
            h.Layers[i].Values[v] = v == 0 ? -9999 : i * 1000 + v;
    }
    h.Columns = 400;
    h.Rows = 300;
    h.EastEdge = 1.5;
    h.WestEdge = -2.5;
    h.NorthEdge = 3.75;
    h.SouthEdge = -4.75;
    h.LinearUnit = 1;
    h.CellWidth = 30.0;
    h.CellHeight = 29.5;
    // The codes run from -7 for layer 0 to 20 for layer 9, so the sign has to survive as well.
    for (int i = 0; i < CHeaderData::LayerCount; ++i)
        h.UnitCodes[i] = static_cast<int16_t>(i * 3 - 7);
    h.LayerFiles[0] = "elev.asc";
    h.LayerFiles[9] = "C:\\data\\cwd.asc";
    h.Description = "Sample landscape: 10 bands";
    return h;
}

void ExpectSameHeader(const CHeaderData& a, const CHeaderData& b) {
    EXPECT_EQ(a.CrownFuelFlag, b.CrownFuelFlag);
    EXPECT_EQ(a.GroundFuelFlag, b.GroundFuelFlag);
    EXPECT_EQ(a.Latitude, b.Latitude);
    EXPECT_EQ(a.WindowWest, b.WindowWest);
    EXPECT_EQ(a.WindowEast, b.WindowEast);
    EXPECT_EQ(a.WindowSouth, b.WindowSouth);
    EXPECT_EQ(a.WindowNorth, b.WindowNorth);
    for (int i = 0; i < CHeaderData::LayerCount; ++i) {
        EXPECT_EQ(a.Layers[i].Low, b.Layers[i].Low);
        EXPECT_EQ(a.Layers[i].High, b.Layers[i].High);
        EXPECT_EQ(a.Layers[i].ValueCount, b.Layers[i].ValueCount);
        // Compares all 100 entries, including those beyond ValueCount, which must be stored too.
        EXPECT_EQ(0, std::memcmp(a.Layers[i].Values, b.Layers[i].Values, sizeof a.Layers[i].Values));
        EXPECT_EQ(a.UnitCodes[i], b.UnitCodes[i]);
        EXPECT_EQ(a.LayerFiles[i], b.LayerFiles[i]);
    }
    EXPECT_EQ(a.Columns, b.Columns);
    EXPECT_EQ(a.Rows, b.Rows);
    EXPECT_EQ(a.EastEdge, b.EastEdge);
    EXPECT_EQ(a.WestEdge, b.WestEdge);
    EXPECT_EQ(a.NorthEdge, b.NorthEdge);
    EXPECT_EQ(a.SouthEdge, b.SouthEdge);
    EXPECT_EQ(a.LinearUnit, b.LinearUnit);
    EXPECT_EQ(a.CellWidth, b.CellWidth);
    EXPECT_EQ(a.CellHeight, b.CellHeight);
    EXPECT_EQ(a.Description, b.Description);
}

// Builds the number from little-endian bytes whatever the host's order. The cast to uint8_t comes
// first because a negative char would be sign-extended and set all the higher bits. Offsets are
// not checked, so callers assert the size beforehand.
int32_t Int32At(const std::vector<char>& bytes, size_t offset) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[offset + i])) << (8 * i);
    return static_cast<int32_t>(v);
}

std::vector<char> ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

TEST(CHeaderData, WritesExactly7316BytesAndReadsBackFieldForField) {
    const fs::path path = TempDir() / "header.lcp";
    const CHeaderData written = SampleHeader();
    {
        File f(std::fopen(path.c_str(), "wb"));
        ASSERT_TRUE(f);
        EXPECT_EQ(written.Write(f.get()), 0);
    }
    const std::vector<char> bytes = ReadAll(path);
    ASSERT_EQ(bytes.size(), 7316u);
    // Spot checks of the byte layout: flags, layer 3's count, columns, linear unit, description.
    EXPECT_EQ(Int32At(bytes, 0), 21);
    EXPECT_EQ(Int32At(bytes, 8), -43);
    // Three 4-byte integers and four 8-byte window edges take 44 bytes. A layer takes 412: low,
    // high, count and 100 values. The count of layer 3 is thus at 44 + 1236 + 8 = 1288, and ten
    // layers end at 4164, where the columns start.
    EXPECT_EQ(Int32At(bytes, 44 + 412 * 3 + 8), 99);
    EXPECT_EQ(Int32At(bytes, 4164), 400);
    EXPECT_EQ(Int32At(bytes, 4168), 300);
    EXPECT_EQ(Int32At(bytes, 4204), 1);
    // Names start at 4244 and are 256 bytes wide, so ten of them end at 6804, and a 512-byte
    // description completes the 7316. Reading as a C string works here because these texts are
    // shorter than their fields and zero-padded.
    EXPECT_EQ(std::string(&bytes[4244 + 256 * 9]), "C:\\data\\cwd.asc");
    EXPECT_EQ(std::string(&bytes[6804]), "Sample landscape: 10 bands");

    CHeaderData read;
    File f(std::fopen(path.c_str(), "rb"));
    ASSERT_TRUE(f);
    EXPECT_EQ(read.Read(f.get()), 0);
    ExpectSameHeader(written, read);
}

TEST(CHeaderData, FullWidthTextFieldsHaveNoTerminator) {
    const fs::path path = TempDir() / "names.lcp";
    CHeaderData written = SampleHeader();
    // Fills the field completely, leaving no room for a zero. A reader that looked for one would
    // run on into the b's of the next name.
    written.LayerFiles[4] = std::string(256, 'a');
    written.LayerFiles[5] = std::string(300, 'b'); // cut to the field
    written.Description = std::string(600, 'd');
    {
        File f(std::fopen(path.c_str(), "wb"));
        ASSERT_EQ(written.Write(f.get()), 0);
    }
    CHeaderData read;
    File f(std::fopen(path.c_str(), "rb"));
    ASSERT_EQ(read.Read(f.get()), 0);
    EXPECT_EQ(read.LayerFiles[4], std::string(256, 'a'));
    EXPECT_EQ(read.LayerFiles[5], std::string(256, 'b'));
    // The 44 characters cut from the name before must not spill into this field.
    EXPECT_EQ(read.LayerFiles[6], "");
    EXPECT_EQ(read.Description, std::string(512, 'd'));
}

TEST(CHeaderData, ShortReadAndShortWriteAreFailures) {
    const fs::path dir = TempDir();
    {
        std::ofstream out(dir / "short.lcp", std::ios::binary);
        // One byte less than a header. The nonzero filler would show in the fields if Read stored
        // anything before it had the full length.
        out << std::string(7315, '\x15');
    }
    CHeaderData header = SampleHeader();
    File f(std::fopen((dir / "short.lcp").c_str(), "rb"));
    EXPECT_EQ(header.Read(f.get()), -1);
    ExpectSameHeader(header, SampleHeader()); // nothing changed

    // Far too small for a header, so the write runs out of room. The array is declared before the
    // stream that writes into it and so outlives it.
    char small[100];
    File memory(fmemopen(small, sizeof small, "wb"));
    ASSERT_TRUE(memory);
    EXPECT_EQ(header.Write(memory.get()), -1);

    File readOnly(std::fopen((dir / "short.lcp").c_str(), "rb"));
    EXPECT_EQ(header.Write(readOnly.get()), -1);
    EXPECT_EQ(header.Write(nullptr), -1);
    EXPECT_EQ(header.Read(nullptr), -1);
}

TEST(CHeaderData, FuelFlags) {
    CHeaderData h;
    struct Case {
        int32_t crown, ground;
        bool hasCrown, hasGround;
        int bands;
    };
    // Five bands are always counted, crown fuels add three and ground fuels two, so 21 and 21 give
    // 10. The last case shows that a flag of 22 counts as present and 0 as absent.
    for (const Case& c :
         {Case{20, 20, false, false, 5}, Case{21, 20, true, false, 8}, Case{20, 21, false, true, 7},
          Case{21, 21, true, true, 10}, Case{22, 0, true, false, 8}}) {
        h.CrownFuelFlag = c.crown;
        h.GroundFuelFlag = c.ground;
        EXPECT_EQ(h.HasCrownFuels(), c.hasCrown);
        EXPECT_EQ(h.HasGroundFuels(), c.hasGround);
        EXPECT_EQ(h.BandCount(), c.bands);
    }
}

// Seven bands (ground fuels, no crown): the duff of row 1, column 0 sits at byte 7354, and GDAL's
// own LCP driver agrees on every cell.
TEST(CHeaderData, SevenBandCellLayoutMatchesGdal) {
    const fs::path path = TempDir() / "seven.lcp";
    CHeaderData h;
    h.CrownFuelFlag = 20;
    h.GroundFuelFlag = 21;
    h.Latitude = 40;
    h.Columns = 2;
    h.Rows = 3;
    h.CellWidth = h.CellHeight = 30;
    h.WestEdge = h.WindowWest = 500000;
    h.EastEdge = h.WindowEast = 500060;
    h.NorthEdge = h.WindowNorth = 4000090;
    h.SouthEdge = h.WindowSouth = 4000000;
    std::copy(std::begin(StandardUnitCodes), std::end(StandardUnitCodes), h.UnitCodes);
    ASSERT_EQ(h.BandCount(), 7);
    // Cells follow the header with all bands of a cell together, two bytes each: 7316 + (1 * 2 +
    // 0) * 7 * 2 + 5 * 2 = 7354. The band index counts from 0.
    EXPECT_EQ(h.CellOffset(1, 0, 5), 7354);

    // Each cell of each band gets its own number, at most 6021, which fits 16 bits. The duff cell
    // checked below is 5010.
    auto value = [](int row, int col, int band) {
        return static_cast<int16_t>(1000 * band + 10 * row + col);
    };
    {
        File f(std::fopen(path.c_str(), "wb"));
        ASSERT_EQ(h.Write(f.get()), 0);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 2; ++c)
                for (int b = 0; b < 7; ++b) {
                    const int16_t v = value(r, c, b);
                    // Low byte first, written by hand so that the file is the same on any host.
                    const uint8_t le[2] = {static_cast<uint8_t>(v & 0xff),
                                           static_cast<uint8_t>((v >> 8) & 0xff)};
                    ASSERT_EQ(std::fwrite(le, 1, 2, f.get()), 2u);
                }
    }
    const std::vector<char> bytes = ReadAll(path);
    // The header plus 3 rows, 2 columns, 7 bands and 2 bytes: 7316 + 84.
    ASSERT_EQ(bytes.size(), 7400u);
    const int16_t duff =
        static_cast<int16_t>(static_cast<uint8_t>(bytes[7354]) | (static_cast<uint8_t>(bytes[7355]) << 8));
    EXPECT_EQ(duff, value(1, 0, 5));

    GDALAllRegister();
    std::unique_ptr<GDALDataset> ds(GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
    ASSERT_TRUE(ds);
    ASSERT_EQ(ds->GetRasterCount(), 7);
    // GDAL counts bands from 1, so its band 6 is index 5 here. The item comes from the unit code
    // in the header, which ties UnitCodes to the right band as well.
    EXPECT_STREQ(ds->GetRasterBand(6)->GetMetadataItem("DUFF_UNIT"), "1");
    for (int b = 0; b < 7; ++b) {
        // RasterIO returns one band at a time, row by row and two cells wide, unlike the
        // interleaved file.
        int16_t cells[6];
        ASSERT_EQ(ds->GetRasterBand(b + 1)->RasterIO(GF_Read, 0, 0, 2, 3, cells, 2, 3, GDT_Int16, 0, 0),
                  CE_None);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 2; ++c)
                EXPECT_EQ(cells[r * 2 + c], value(r, c, b)) << b << " " << r << " " << c;
    }
}

namespace {

// A GeoTIFF landscape of the given band count; band 8 optionally all zero.
void MakeGeoTiff(const fs::path& path, int bands, bool projected, bool bandEightPositive,
                 bool geotransform = true) {
    GDALAllRegister();
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
    std::unique_ptr<GDALDataset> ds(driver->Create(path.c_str(), 4, 3, bands, GDT_Int32, nullptr));
    ASSERT_TRUE(ds);
    if (geotransform) {
        // West edge 300000, north edge 4200000 and 30-unit cells; the last step is negative
        // because rows run southward.
        double gt[6] = {300000, 30, 0, 4200000, 0, -30};
        ds->SetGeoTransform(gt);
    }
    if (projected) {
        OGRSpatialReference srs;
        srs.importFromEPSG(32611);
        ds->SetSpatialRef(&srs);
    }
    for (int b = 1; b <= bands; ++b) {
        // Each band is constant at ten times its number, so band 3 holds 30, except band 8 when
        // the caller wants it all zero.
        std::vector<int32_t> cells(12, b == 8 && !bandEightPositive ? 0 : b * 10);
        ASSERT_EQ(ds->GetRasterBand(b)->RasterIO(GF_Write, 0, 0, 4, 3, cells.data(), 4, 3, GDT_Int32, 0, 0),
                  CE_None);
    }
}

} // namespace

TEST(CHeaderData, ReadFromGdalFillsFromAnEightBandGeoTiff) {
    const fs::path path = TempDir() / "eight.tif";
    MakeGeoTiff(path, 8, true, true);
    // Starting from a filled header shows which fields the call replaces and which it leaves
    // alone.
    CHeaderData h = SampleHeader();
    ASSERT_EQ(h.ReadFromGdal(path.string()), 0);
    EXPECT_EQ(h.CrownFuelFlag, 21);
    EXPECT_EQ(h.GroundFuelFlag, 20);
    EXPECT_EQ(h.Columns, 4);
    EXPECT_EQ(h.Rows, 3);
    EXPECT_EQ(h.CellWidth, 30);
    EXPECT_EQ(h.CellHeight, 30);
    EXPECT_EQ(h.WestEdge, 300000);
    // Four columns of 30 east of 300000; the south edge is likewise three rows below 4200000.
    EXPECT_EQ(h.WindowEast, 300120);
    EXPECT_EQ(h.NorthEdge, 4200000);
    EXPECT_EQ(h.WindowSouth, 4199910);
    EXPECT_EQ(h.LinearUnit, 0);
    EXPECT_EQ(0, std::memcmp(h.UnitCodes, StandardUnitCodes, sizeof h.UnitCodes));
    // UTM 11N, northing 4.2e6 near the zone's west edge: about 37.9 degrees north.
    EXPECT_EQ(h.Latitude, 37);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(h.Layers[i].ValueCount, -1);
    EXPECT_EQ(h.Layers[0].High, SampleHeader().Layers[0].High); // layers 0..4 are the caller's
    // Layers above the first five are cleared: the sample had 1007 here and -9999 as the first
    // value of layer 9.
    EXPECT_EQ(h.Layers[7].High, 0);
    EXPECT_EQ(h.Layers[9].Values[0], 0);
}

TEST(CHeaderData, ReadFromGdalCases) {
    const fs::path dir = TempDir();
    MakeGeoTiff(dir / "zero8.tif", 8, false, false);
    MakeGeoTiff(dir / "seven.tif", 7, true, true);
    MakeGeoTiff(dir / "nogt.tif", 8, true, true, false);

    CHeaderData h;
    ASSERT_EQ(h.ReadFromGdal((dir / "zero8.tif").string()), 0);
    // Eight bands alone do not mean crown fuels; with band 8 all zero the flag is 20.
    EXPECT_EQ(h.CrownFuelFlag, 20);
    EXPECT_EQ(h.Latitude, 35); // no projection

    // Each file breaks one condition: too few bands, no geotransform, or no file at all. A refusal
    // must return -1 and leave the header as it was.
    for (const char* refused : {"seven.tif", "nogt.tif", "missing.tif"}) {
        CHeaderData untouched = SampleHeader();
        EXPECT_EQ(untouched.ReadFromGdal((dir / refused).string()), -1) << refused;
        ExpectSameHeader(untouched, SampleHeader());
    }
}
