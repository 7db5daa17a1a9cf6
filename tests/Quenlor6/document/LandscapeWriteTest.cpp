/*
 * Checks the landscape writers by reading their output back through GDAL, gdalinfo, CHeaderData or
 * a fresh CQNL4Doc. The value rules and layer summaries are tested first on their own, then the
 * .lcp writer, the GeoTIFF writers and converter, and last the export of run themes. Expected
 * cells come from the themes, the sample landscape or hand-made grids, shifted by the window when
 * a smaller area is written. Success is reported differently by each route: an empty string from
 * the file writers, 0 from the converter and true from the document's methods.
 */
#include "DocFixtures.h"

#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/landscape/LandscapeWriters.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/ThemeLegendData.h"
#include "platform/core/Ui.h"
#include "tests/support/GdalRaster.h"
#include "tests/support/TestFiles.h"
#include "tools/make-sample-landscape/SampleLandscape.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gdal_priv.h>
#include <memory>
#include <sstream>

namespace {

using testfiles::ReadFile;

using testgdal::Cell;
using testgdal::Dataset;
using testgdal::Open;

std::string RunCommand(const std::string& command) {
    return testfiles::CommandOutput(command);
}

// A document loaded from a 60 x 40 sample landscape. Member order matters: path is built from
// folder, so folder must come first, and since members are destroyed in reverse, the document goes
// before the scratch folder and the recording Ui.
struct SampleDoc {
    platform::ScopedRecordingUi ui;
    ScratchFolder folder;
    sample::Landscape landscape = sample::BuildLandscape(3);
    CQNL4Doc doc;
    std::string path = folder.File("sample.lcp");

    SampleDoc() {
        landscape.columns = 60;
        landscape.rows = 40;
        // Every band is resized to 60 * 40 = 2400 values, so the band sizes agree with the new
        // columns and rows before the file is written.
        landscape = [&] {
            sample::Landscape small = landscape;
            for (auto& band : small.bands)
                band.resize(static_cast<size_t>(small.columns) * small.rows);
            return small;
        }();
        std::string error;
        EXPECT_TRUE(sample::WriteLandscape(landscape, path, error)) << error;
        EXPECT_EQ(doc.LoadLandscape(path), 0);
    }
    // The latest message, or an empty text when there is none; it is used to explain a failed
    // write.
    std::string Message() { return ui->Messages().empty() ? "" : ui->Messages().back(); }
};

} // namespace

TEST(BandConversion, RulesOnValues) {
    using namespace BandConversion;
    // A band number counted from 1, the source's unit code, and the value before and after. A null
    // code means that the source names none. Feet are cut, not rounded: 1000 gives 304 from 304.8
    // and -100 gives -30. Slope in percent is different: 1 percent is 0.57 degrees and must give
    // 1. Cover codes 3 and 4 become 75 and 100, while 60 is already a percentage and passes
    // through. The -9999 inputs must come out unchanged, not scaled.
    struct Case {
        int band;
        const char* code;
        double in;
        int32_t out;
    } cases[] = {
        {1, "1", 1000, 304}, {1, "1", -9999, -9999},  {1, nullptr, -5, -5}, {1, "0", 1234.9, 1234},
        {1, "1", -100, -30}, {9, nullptr, -5, -9999}, {2, "1", 100, 45},    {2, "1", 0, 0},
        {2, "1", 1, 1},      {2, "1", -9999, -9999},  {5, "0", 3, 75},      {5, "0", 0, 0},
        {5, "0", 60, 60},    {5, "0", 4, 100},        {8, "2", 10, 16018},  {8, "4", 1000, 160},
        {6, "2", 100, 30},   {6, "3", 123, 123},      {3, "1", 0, 90},      {3, "1", -9999, -9999},
        {3, "2", 270, 270},  {4, nullptr, 103, 103},
    };
    for (const Case& c : cases) {
        Conversion conversion;
        // The third argument is the number of bands in the source; 10 means that each band tested
        // here is present.
        ASSERT_TRUE(ForBand(c.band, c.code, 10, conversion)) << c.band;
        EXPECT_EQ(Apply(conversion, c.in), c.out)
            << "band " << c.band << " code " << (c.code ? c.code : "-") << " value " << c.in;
    }
    Conversion conversion;
    // A code without a rule makes ForBand return false, so a caller has to refuse the file instead
    // of copying cells in unknown units.
    EXPECT_FALSE(ForBand(1, "7", 10, conversion));
    EXPECT_FALSE(ForBand(8, "5", 10, conversion));
    // Band 6 is asked of a source with five bands. That is no error: the band gets the Fill rule,
    // even though a code is given.
    ASSERT_TRUE(ForBand(6, "3", 5, conversion));
    EXPECT_EQ(conversion.rule, Rule::Fill);
}

TEST(LcpThemeSummary, DistinctSortedAndOverflow) {
    CTheme theme;
    // Two rows of three: 5, 1.2, 1.7 above -9999, 3, 5. The 5 appears twice and must be counted
    // once.
    std::vector<float> cells = {5, 1.2f, 1.7f, -9999, 3, 5};
    ASSERT_EQ(theme.CreateFromFloatGrid("t", 0, 0, 1, 1, 2, 3, -9999, cells.data(), 0, 10), 1);
    int32_t high = 0, low = 0, count = 0, values[100] = {};
    BuildLcpThemeSummary(theme, high, low, count, values, 1.0f, nullptr);
    // Values are told apart as floats and cut to whole numbers afterwards, so 1 stands twice in
    // the list. Slot 0 holds -9999 and is not counted: the list has five entries for a count of 4.
    EXPECT_EQ(count, 4); // 1.2 and 1.7 are two entries
    EXPECT_EQ(high, 5);
    EXPECT_EQ(low, 1);
    EXPECT_EQ(std::vector<int32_t>(values, values + 5), (std::vector<int32_t>{-9999, 1, 1, 3, 5}));
    // The window is first column, first row, last column, last row, with the last ones included.
    // The factor 2 turns the remaining 3 into the high of 6, and no-data is neither scaled nor
    // counted.
    const CellRect window{0, 1, 1, 1}; // -9999 and 3
    BuildLcpThemeSummary(theme, high, low, count, values, 2.0f, &window);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(high, 6);

    // 120 different values do not fit the list of 100. The count must then be -1, while high and
    // low still cover the entire grid.
    std::vector<float> many(120);
    for (size_t i = 0; i < many.size(); ++i)
        many[i] = static_cast<float>(i);
    CTheme wide;
    ASSERT_EQ(wide.CreateFromFloatGrid("w", 0, 0, 1, 1, 1, 120, -9999, many.data(), 0, 10), 1);
    // Filled beforehand, so the checks can tell a list left alone from one that was partly
    // overwritten.
    int32_t started[100] = {-9999, 7, 8, 9};
    BuildLcpThemeSummary(wide, high, low, count, started, 1.0f, nullptr);
    EXPECT_EQ(count, -1);
    EXPECT_EQ(high, 119);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(started[1], 7); // the started list stays
    EXPECT_EQ(started[3], 9);
}

TEST(LandscapeLcpWriter, GdalReadsTheWholeAndASmallerArea) {
    SampleDoc s;
    ASSERT_TRUE(s.doc.ActiveArea);
    const std::string whole = s.folder.File("whole.lcp");
    ASSERT_TRUE(s.doc.WriteLandscapeLcp(whole)) << s.Message();

    // The edges go in as north, east, south, west. Columns 10 to 30 and rows 5 to 25 give an area
    // of 20 x 20 cells.
    s.doc.CreateAnalysisArea(s.landscape.north - 5 * 30, s.landscape.west + 30 * 30,
                             s.landscape.north - 25 * 30, s.landscape.west + 10 * 30, "small");
    ASSERT_EQ(s.doc.AnalysisAreas.size(), 2u);
    // The writer saves the active area, so this must be set before the window is asked for and the
    // file written.
    s.doc.ActiveArea = s.doc.AnalysisAreas.back();
    CellRect readRect, sizeRect;
    s.doc.GetLandscapeWindow(readRect, sizeRect);
    const std::string part = s.folder.File("part.lcp");
    ASSERT_TRUE(s.doc.WriteLandscapeLcp(part)) << s.Message();

    // What each file should hold. The first column and row are the window's place in the whole
    // landscape, and the north edge of the part is worked out from its south edge plus rows times
    // 30.
    struct Expect {
        std::string path;
        int columns, rows, firstColumn, firstRow;
        double west, north;
    } expects[] = {
        {whole, s.landscape.columns, s.landscape.rows, 0, 0, s.landscape.west, s.landscape.north},
        {part, readRect.lastColumn - readRect.firstColumn + 1, readRect.lastRow - readRect.firstRow + 1,
         readRect.firstColumn, readRect.firstRow, s.doc.ActiveArea->West,
         s.doc.ActiveArea->South + (readRect.lastRow - readRect.firstRow + 1) * 30.0},
    };
    EXPECT_EQ(expects[1].columns, 20);
    for (const Expect& e : expects) {
        SCOPED_TRACE(e.path);
        Dataset d = Open(e.path);
        ASSERT_TRUE(d);
        EXPECT_STREQ(d->GetDriver()->GetDescription(), "LCP");
        ASSERT_EQ(d->GetRasterCount(), 10);
        EXPECT_EQ(d->GetRasterXSize(), e.columns);
        EXPECT_EQ(d->GetRasterYSize(), e.rows);
        double t[6];
        ASSERT_EQ(d->GetGeoTransform(t), CE_None);
        EXPECT_DOUBLE_EQ(t[0], e.west);
        EXPECT_DOUBLE_EQ(t[3], e.north);
        EXPECT_DOUBLE_EQ(t[1], 30.0);
        EXPECT_DOUBLE_EQ(t[5], -30.0);
        EXPECT_STREQ(d->GetMetadataItem("LATITUDE"), std::to_string(s.landscape.latitude).c_str());
        EXPECT_STREQ(d->GetMetadataItem("LINEAR_UNIT"), "Meters");
        const OGRSpatialReference* srs = d->GetSpatialRef();
        ASSERT_TRUE(srs);
        EXPECT_EQ(srs->GetUTMZone(), 11);
        EXPECT_STREQ(d->GetRasterBand(4)->GetDescription(), "Fuel Model");
        EXPECT_STREQ(d->GetRasterBand(4)->GetUnitType(), "Class");
        EXPECT_STREQ(d->GetRasterBand(8)->GetDescription(), "Canopy Bulk Density");
        for (int b = 1; b <= 10; ++b) {
            const CTheme* theme = s.doc.LandscapeThemes[b - 1];
            // First, inner and last rows and columns, so a window shifted by one cell or a swapped
            // axis shows up. Themes keep whole-landscape positions, hence the added first column
            // and row.
            for (int row : {0, e.rows / 2, e.rows - 1})
                for (int column : {0, e.columns / 3, e.columns - 1})
                    EXPECT_EQ(Cell(d.get(), b, column, row),
                              static_cast<int>(theme->GetCellValue(e.firstColumn + column, e.firstRow + row)))
                        << "band " << b;
        }
        // A separate process reads the file, so the check does not depend on GDAL state in this
        // one. Error output is joined in, so a failure shows its cause.
        const std::string info = RunCommand("gdalinfo '" + e.path + "' 2>&1");
        EXPECT_NE(info.find("Driver: LCP"), std::string::npos) << info;
        EXPECT_NE(info.find("Size is " + std::to_string(e.columns) + ", " + std::to_string(e.rows)),
                  std::string::npos);
        EXPECT_NE(info.find("Description = Fuel Model"), std::string::npos);
        EXPECT_NE(info.find("UTM zone 11N"), std::string::npos);
    }
}

TEST(LandscapeLcpWriter, CellEncodingsAndBandCounts) {
    const int columns = 4, rows = 1;
    CHeaderData header;
    header.CrownFuelFlag = 21;
    header.GroundFuelFlag = 21;
    header.CellWidth = header.CellHeight = 10;
    header.Layers[7].ValueCount = -1;
    std::array<std::unique_ptr<CTheme>, 10> themes;
    const std::vector<std::vector<float>> cells = {
        {100, 200, 300, 400}, {1, 2, 3, 4}, {0, 90, 180, 270}, {101, 102, 103, 104}, {10, 20, 30, 40},
        {-1, 5, -9999, 7},    {1, 2, 3, 4}, {1, 2, 3, 4},      {-3, -9999, 12, 0.5}, {-2.7f, -9999, 3, 4},
    };
    LcpWriteSource source;
    source.Header = &header;
    // Last column and row are inclusive, so 4 x 1 cells need 3 and 0 here.
    source.ReadRect = source.SizeRect = CellRect{0, 0, columns - 1, rows - 1};
    for (int i = 0; i < 10; ++i) {
        themes[i] = std::make_unique<CTheme>();
        themes[i]->CreateFromFloatGrid("t", 0, 0, 10, 10, rows, columns, -9999, cells[i].data(), 0, i);
        // The source holds plain pointers. The themes array and the header own the data and must
        // outlive each write and the MakeLcpHeader call.
        source.Themes[i] = themes[i].get();
    }
    // The band must still be written, filled with -9999. Leaving it out would move the later bands
    // and change the file size.
    source.Themes[6] = nullptr; // a missing crown theme with the crown flag set
    ScratchFolder folder;
    const std::string path = folder.File("cells.lcp");
    ASSERT_EQ(WriteLandscapeLcpFile(source, path), "");
    // A fixed header of 7316 bytes and two bytes per cell: 7316 + 4 * 1 * 10 * 2 = 7396.
    ASSERT_EQ(std::filesystem::file_size(path), 7316u + columns * rows * 10 * 2);
    Dataset d = Open(path);
    ASSERT_TRUE(d);
    auto band = [&](int b) {
        std::vector<int> out;
        for (int c = 0; c < columns; ++c)
            out.push_back(Cell(d.get(), b, c, 0));
        return out;
    };
    EXPECT_EQ(band(6), (std::vector<int>{0, 5, -9999, 7}));             // stand height -1 gives 0
    EXPECT_EQ(band(7), (std::vector<int>{-9999, -9999, -9999, -9999})); // missing theme
    // Negative duff gives 0 and 0.5 is cut to 0, but -9999 must stay as no-data and not be raised
    // to 0 like the other negatives.
    EXPECT_EQ(band(9), (std::vector<int>{0, -9999, 12, 0}));            // duff as held
    EXPECT_EQ(band(10), (std::vector<int>{0, -9999, 3, 4}));            // coarse woody -2.7 gives 0
    // Summaries: no bulk density summary from the header beyond its own count, as the theme is there.
    CHeaderData written = MakeLcpHeader(source);
    EXPECT_EQ(written.Layers[6].ValueCount, 3);
    // The summary is taken from the theme's own values, so the low is -3 although that cell is
    // written as 0.
    EXPECT_EQ(written.Layers[8].Low, -3);

    // 7 (ground only) and 5 bands.
    for (auto [crown, ground, bands] : {std::tuple{20, 21, 7}, std::tuple{20, 20, 5}}) {
        // The source points to this header, so changing the flags is enough to change the band
        // count. Sizes become 7316 + 56 = 7372 for seven bands and 7356 for five.
        header.CrownFuelFlag = crown;
        header.GroundFuelFlag = ground;
        const std::string p = folder.File("b" + std::to_string(bands) + ".lcp");
        ASSERT_EQ(WriteLandscapeLcpFile(source, p), "");
        EXPECT_EQ(std::filesystem::file_size(p), 7316u + columns * rows * bands * 2);
        Dataset db = Open(p);
        ASSERT_TRUE(db);
        EXPECT_EQ(db->GetRasterCount(), bands);
        EXPECT_EQ(Cell(db.get(), 1, 2, 0), 300);
        if (bands == 7) {
            // Without the crown group, duff moves up from band 9 to band 6.
            EXPECT_EQ(Cell(db.get(), 6, 0, 0), 0); // duff -3
        }
    }
}

TEST(LandscapeLcpWriter, CodesDuffRoundTripAndSavingOverTheOpenFile) {
    platform::ScopedRecordingUi ui;
    ScratchFolder folder;
    LcpSpec spec;
    spec.bands = 10;
    spec.unitCodes[2] = 1;
    spec.unitCodes[4] = 0;
    spec.prjWkt = Utm11Wkt();
    const std::string path = folder.File("codes.lcp");
    // Aspect 90 counter-clockwise from east is north, cover is stored as classes, and duff is 30
    // plus the row, so row 3 must read 33 after the round trip.
    WriteLcp(path, spec, [](int band, int row, int column) {
        if (band == 2)
            return 90;
        if (band == 4)
            return 1 + column % 4;
        if (band == 8)
            return 30 + row; // duff
        return 10 * (band + 1) + column;
    });
    CQNL4Doc doc;
    ASSERT_EQ(doc.LoadLandscape(path), 0);
    // Taken before the save, because the same path is about to be overwritten and the original
    // cells will be gone.
    const float cover = doc.LandscapeThemes[4]->GetCellValue(1, 0);
    // Saved over itself: the themes read in place come from the file before it is replaced.
    ASSERT_TRUE(doc.WriteLandscapeLcp(path)) << (ui->Messages().empty() ? "" : ui->Messages().back());
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_TRUE(f);
    // The header is read straight from the file, so the stored codes are seen without the
    // conversion that a document load makes.
    CHeaderData header;
    ASSERT_EQ(header.Read(f), 0);
    std::fclose(f);
    // The themes already hold azimuth and percent, so the codes must say so. With the old codes 1
    // and 0 kept, the next load would convert the cells a second time.
    EXPECT_EQ(header.UnitCodes[2], 2);
    EXPECT_EQ(header.UnitCodes[4], 1);
    EXPECT_EQ(header.UnitCodes[5], 3);
    CQNL4Doc again;
    ASSERT_EQ(again.LoadLandscape(path), 0);
    EXPECT_EQ(again.LandscapeThemes[8]->GetCellValue(2, 3), 33.0f); // duff unchanged
    EXPECT_EQ(again.LandscapeThemes[4]->GetCellValue(1, 0), cover);
    EXPECT_EQ(again.LandscapeThemes[2]->GetCellValue(0, 0), doc.LandscapeThemes[2]->GetCellValue(0, 0));
}

TEST(GeoTiffLandscapeWriter, CreateAndSaveGiveLabelledDeflatedInt32Bands) {
    SampleDoc s;
    s.doc.CreateAnalysisArea(s.landscape.north - 5 * 30, s.landscape.west + 30 * 30,
                             s.landscape.north - 25 * 30, s.landscape.west + 10 * 30, "small");
    s.doc.ActiveArea = s.doc.AnalysisAreas.back();
    CellRect readRect, sizeRect;
    s.doc.GetLandscapeWindow(readRect, sizeRect);
    // SetCellValue takes row before column, the reverse of GetCellValue. The edit lives in the
    // theme only, which tells the two writers apart: saving from themes gives 99, creating from
    // the landscape file gives the original fuel model.
    s.doc.LandscapeThemes[3]->SetCellValue(readRect.firstRow, readRect.firstColumn, 99); // an edit
    const std::string created = s.folder.File("created.tif"), saved = s.folder.File("saved.tif");
    ASSERT_TRUE(s.doc.CreateGeoTiffLandscape(created)) << s.Message();
    ASSERT_TRUE(s.doc.SaveGeoTiffLandscape(saved)) << s.Message();
    for (const std::string& path : {created, saved}) {
        SCOPED_TRACE(path);
        Dataset d = Open(path);
        ASSERT_TRUE(d);
        ASSERT_EQ(d->GetRasterCount(), 10);
        EXPECT_EQ(d->GetRasterXSize(), 20);
        EXPECT_STREQ(d->GetMetadataItem("COMPRESSION", "IMAGE_STRUCTURE"), "DEFLATE");
        double t[6];
        ASSERT_EQ(d->GetGeoTransform(t), CE_None);
        EXPECT_DOUBLE_EQ(t[0], s.doc.ActiveArea->West);
        EXPECT_DOUBLE_EQ(t[3], s.doc.ActiveArea->North);
        for (int b = 1; b <= 10; ++b) {
            GDALRasterBand* band = d->GetRasterBand(b);
            EXPECT_EQ(band->GetRasterDataType(), GDT_Int32);
            int has = 0;
            EXPECT_EQ(band->GetNoDataValue(&has), -9999);
            EXPECT_TRUE(has);
            // Fixed names and units are checked for the first eight bands only; bands 9 and 10
            // still have their type, no-data value and cells checked.
            if (b <= 8) {
                EXPECT_STREQ(band->GetDescription(), LandscapeBandDescription(b));
                EXPECT_STREQ(band->GetUnitType(), LandscapeBandUnit(b));
                EXPECT_STREQ(band->GetMetadataItem("UnitOfMeasure"), LandscapeBandUnit(b));
                // The THEMATIC mark is expected from the theme writer; the file-based one leaves
                // the item unset.
                if (path == saved)
                    EXPECT_STREQ(band->GetMetadataItem("RepresentationType"), "THEMATIC");
                else
                    EXPECT_EQ(band->GetMetadataItem("RepresentationType"), nullptr);
            }
            // Cell 3, 4 of the window lies away from the edited corner, so both files must agree
            // with the themes here.
            EXPECT_EQ(Cell(d.get(), b, 3, 4), static_cast<int>(s.doc.LandscapeThemes[b - 1]->GetCellValue(
                                                  readRect.firstColumn + 3, readRect.firstRow + 4)))
                << b;
        }
        EXPECT_EQ(Cell(d.get(), 4, 0, 0),
                  path == saved ? 99
                                : s.landscape.At(sample::FuelModel, readRect.firstRow, readRect.firstColumn));
        CQNL4Doc reopened;
        EXPECT_EQ(reopened.LoadLandscape(path), 0);
        // The file has ten bands, but loading a GeoTIFF landscape stops at eight, so the ground
        // layers do not come back.
        EXPECT_EQ(reopened.BandCount, 8);
        const std::string info = RunCommand("gdalinfo '" + path + "' 2>&1");
        EXPECT_NE(info.find("Type=Int32"), std::string::npos);
        EXPECT_NE(info.find("COMPRESSION=DEFLATE"), std::string::npos);
    }
}

TEST(GeoTiffLandscapeWriter, ConverterKeepsExtraBandsAndFillsShortSources) {
    ScratchFolder folder;
    for (int bands : {10, 5}) {
        SCOPED_TRACE(bands);
        LcpSpec spec;
        spec.bands = bands;
        // With elevation in feet, the 1000 stored in band 1 must come out as 304 metres.
        spec.unitCodes[0] = 1; // feet
        spec.prjWkt = Utm11Wkt();
        const std::string lcp = folder.File("c" + std::to_string(bands) + ".lcp");
        WriteLcp(lcp, spec,
                 [](int band, int, int column) { return band == 0 ? 1000 : 10 * (band + 1) + column; });
        Dataset source = Open(lcp);
        ASSERT_TRUE(source);
        const std::string tif = folder.File("c" + std::to_string(bands) + ".tif");
        std::string message;
        ASSERT_EQ(ConvertLcpToGeoTiff(source.get(), tif, "", &message), 0) << message;
        Dataset d = Open(tif);
        ASSERT_TRUE(d);
        // The converter writes at least eight bands: ten stay ten and five are raised to eight.
        ASSERT_EQ(d->GetRasterCount(), std::max(bands, 8));
        EXPECT_EQ(Cell(d.get(), 1, 0, 0), 304);
        EXPECT_NE(std::string(d->GetProjectionRef()).find("UTM"), std::string::npos);
        EXPECT_STREQ(d->GetRasterBand(1)->GetMetadataItem("RepresentationType"), "THEMATIC");
        if (bands == 10) {
            // Ground bands pass through unchanged: 10 * 9 + 2 = 92 and 10 * 10 + 2 = 102.
            EXPECT_EQ(Cell(d.get(), 9, 2, 0), 92);
            EXPECT_EQ(Cell(d.get(), 10, 2, 0), 102);
            EXPECT_STRNE(d->GetRasterBand(9)->GetDescription(), "");
        } else {
            // Bands 6 to 8 are not in the five-band source, so they hold no-data, yet they still
            // carry their usual names.
            EXPECT_EQ(Cell(d.get(), 6, 2, 0), -9999);
            EXPECT_EQ(Cell(d.get(), 8, 0, 3), -9999);
            EXPECT_STREQ(d->GetRasterBand(8)->GetDescription(), "Canopy Bulk Density");
        }
    }
}

TEST(GeoTiffLandscapeWriter, FailuresLeaveTheOldFileAndSayWhy) {
    ScratchFolder folder;
    LcpSpec spec;
    spec.unitCodes[0] = 7; // no rule for this code
    const std::string lcp = folder.File("bad.lcp");
    WriteLcp(lcp, spec, [](int, int, int) { return 1; });
    Dataset source = Open(lcp);
    ASSERT_TRUE(source);
    const std::string tif = folder.File("old.tif");
    // A recognisable old content, so the test can tell whether a failed conversion touched the
    // target.
    std::ofstream(tif) << "old";
    std::string message;
    EXPECT_EQ(ConvertLcpToGeoTiff(source.get(), tif, "", &message), 1);
    EXPECT_NE(message.find("band 1"), std::string::npos) << message;
    EXPECT_EQ(ReadFile(tif), "old");
    // The two entries are bad.lcp and old.tif; a temporary file from the failed conversion would
    // make three.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}),
              2); // nothing left behind
    EXPECT_EQ(ConvertLcpToGeoTiff(source.get(), folder.File("no/such/x.tif"), "", &message), 1);

    platform::ScopedRecordingUi ui;
    CQNL4Doc doc;
    EXPECT_FALSE(doc.CreateGeoTiffLandscape(tif)); // no projection
    ASSERT_FALSE(ui->Messages().empty());
    // rfind with position 0 can match only at the start, so this checks how the message begins and
    // leaves the rest open.
    EXPECT_EQ(ui->Messages().back().rfind("Error. No projection information", 0), 0u);
    EXPECT_EQ(ReadFile(tif), "old");
}

TEST(RunRasterExport, BandsInOrderInDisplayUnitsWithNoData) {
    ScratchFolder folder;
    std::array<CTheme, 3> themes;
    std::array<CThemeLegendData, 3> legends;
    // The same cells serve all three themes, with no-data in column 1 of the top row, so
    // differences between the bands come from the legends.
    const std::vector<float> cells = {100, -9999, 300, 400, 500, 600};
    const char* names[] = {"Flame Length", "Rate of Spread", "Elevation"};
    std::vector<ThemeBand> bands;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(themes[i].CreateFromFloatGrid(names[i], 5000, 1000, 30, 20, 2, 3, -9999, cells.data(), 0,
                                                i == 2 ? 0 : 10),
                  1);
        legends[i].SetTheme(&themes[i]);
        // Bands hold pointers to a theme and its legend, so both arrays must live until the file
        // is written. It also means that the change of units below, made after this line, still
        // takes effect.
        bands.push_back({&themes[i], &legends[i]});
    }
    legends[2].SetUnitsIndex(1); // elevation shown in feet
    const std::string path = folder.File("out.tif");
    ASSERT_EQ(WriteThemeBandsGeoTiff(bands, Utm11Wkt(), path), "");
    Dataset d = Open(path);
    ASSERT_TRUE(d);
    ASSERT_EQ(d->GetRasterCount(), 3);
    double t[6];
    ASSERT_EQ(d->GetGeoTransform(t), CE_None);
    // The grid is created from its south edge, 5000, but a GeoTIFF is placed by its north edge:
    // two rows of 20 above it give 5040. Using the cell width of 30 would give 5060.
    EXPECT_DOUBLE_EQ(t[3], 5000 + 2 * 20.0); // the cell height for y
    EXPECT_DOUBLE_EQ(t[5], -20.0);
    for (int b = 1; b <= 3; ++b) {
        GDALRasterBand* band = d->GetRasterBand(b);
        EXPECT_EQ(band->GetRasterDataType(), GDT_Float32);
        EXPECT_STREQ(band->GetDescription(), names[b - 1]);
        int has = 0;
        EXPECT_EQ(band->GetNoDataValue(&has), -9999);
        float v = 0;
        ASSERT_EQ(band->RasterIO(GF_Read, 1, 0, 1, 1, &v, 1, 1, GDT_Float32, 0, 0), CE_None);
        // No-data must not pass through the unit conversion: in the elevation band, shown in feet,
        // -9999 would otherwise become about -32805.
        EXPECT_EQ(v, -9999);
    }
    float feet = 0;
    ASSERT_EQ(d->GetRasterBand(3)->RasterIO(GF_Read, 0, 0, 1, 1, &feet, 1, 1, GDT_Float32, 0, 0), CE_None);
    // 100 metres times 3.2808 is 328.08 feet.
    EXPECT_NEAR(feet, 328.08, 0.1);
    EXPECT_STREQ(d->GetRasterBand(3)->GetUnitType(), legends[2].GetUnitsName().c_str());
    EXPECT_STREQ(d->GetRasterBand(3)->GetMetadataItem("UnitOfMeasure"), legends[2].GetUnitsName().c_str());
    // Makes sure that the units really changed; with equal names the two checks above would prove
    // nothing.
    EXPECT_NE(legends[2].GetUnitsName(), legends[0].GetUnitsName());

    EXPECT_EQ(WriteThemeBandsGeoTiff({}, "", folder.File("none.tif")), "No output raster themes");
    // Only the last extension is replaced, so .day2 stays. In the next case the dot belongs to a
    // folder name and must not be taken for an extension, so .xml is added.
    EXPECT_EQ(SourceGridsDescriptionPath("/a/b.c/winds.day2.tif"), "/a/b.c/winds.day2.xml");
    EXPECT_EQ(SourceGridsDescriptionPath("/a/b.c/winds"), "/a/b.c/winds.xml");
}
