/*
 * Loads small .lcp and GeoTIFF landscapes, written into a scratch folder, through CQNL4Doc and
 * checks what the document then holds. Cell values are chosen per band, row and column, so a value
 * read from a theme shows which file cell it came from. The recording Ui stands in for dialogs and
 * message boxes, so it is set up before a document loads anything. Successful loads are checked
 * through header, themes and default area, while refused loads must leave the document without
 * themes. LoadLandscape answers 0 or -1, but OpenLandscape answers 1 on success.
 */
#include "DocFixtures.h"

#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/themes/Theme.h"
#include "platform/core/Ui.h"
#include "tools/make-sample-landscape/SampleLandscape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace {

// Band values that tell bands apart: band b holds 10 * (b + 1) + column.
int Distinct(int band, int, int column) {
    // Band 3, column 2 gives 10 * 4 + 2 = 42. The row plays no part, and values stay unique to a
    // band only below column 10: column 10 of band 0 would give 20, the same as column 0 of band
    // 1.
    return 10 * (band + 1) + column;
}

} // namespace

TEST(LandscapeLoad, SevenBandLcpHasGroundLayersAndConvertsAspectAndCover) {
    platform::ScopedRecordingUi ui;
    ScratchFolder folder;
    LcpSpec spec;
    spec.bands = 7;
    spec.unitCodes[2] = 1; // aspect in degrees counter-clockwise from east
    spec.unitCodes[4] = 0; // canopy cover classes
    const std::string path = folder.File("seven.lcp");
    WriteLcp(path, spec, [](int band, int row, int column) {
        // Counter-clockwise from east becomes azimuth as 90 minus the angle: the stored 0 must
        // come out as 90 and the stored 90 as 0, so an unconverted band fails both checks below.
        if (band == 2)
            return column == 0 ? 0 : 90; // east, north
        // Four rows give fuel models 101 to 104, which is where the area's count of 4 and first
        // model 101 come from.
        if (band == 3)
            return 101 + row;
        // Column 0 holds class 1 and column 3 holds class 4, expected below as 10 and 75 percent.
        if (band == 4)
            return 1 + column % 4; // classes 1..4
        return Distinct(band, row, column);
    });
    FakeDocumentHost host;
    CQNL4Doc doc(&host);
    ASSERT_EQ(doc.LoadLandscape(path), 0) << (ui->Messages().empty() ? "" : ui->Messages().front());

    EXPECT_EQ(doc.BandCount, 7);
    // In these flags 20 means the band group is absent and 21 that it is present. Seven bands are
    // the five base layers plus the two ground layers.
    EXPECT_EQ(doc.Header.CrownFuelFlag, 20);
    EXPECT_EQ(doc.Header.GroundFuelFlag, 21);
    ASSERT_EQ(doc.GridThemes.size(), 7u);
    // GridThemes is packed in file order, while LandscapeThemes is indexed by layer type. Without
    // crown bands the types jump from 4 to 8, so the sixth grid theme sits in slot 8 and slot 5
    // stays null.
    const int expectedTypes[] = {0, 1, 2, 3, 4, 8, 9};
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(doc.GridThemes[i]->LayerType, expectedTypes[i]);
    EXPECT_EQ(doc.LandscapeThemes[8], doc.GridThemes[5]);
    EXPECT_EQ(doc.LandscapeThemes[5], nullptr);
    // Duff is band 6 and coarse woody band 7 of the file.
    EXPECT_EQ(doc.LandscapeThemes[8]->GetCellValue(2, 0), 10 * 6 + 2);
    EXPECT_EQ(doc.LandscapeThemes[9]->GetCellValue(2, 0), 10 * 7 + 2);

    // Themes hold azimuth and percent, the header keeps the file's codes.
    EXPECT_EQ(doc.LandscapeThemes[2]->GetCellValue(0, 0), 90.0f);
    EXPECT_EQ(doc.LandscapeThemes[2]->GetCellValue(1, 0), 0.0f);
    EXPECT_EQ(doc.LandscapeThemes[4]->GetCellValue(0, 0), 10.0f);
    EXPECT_EQ(doc.LandscapeThemes[4]->GetCellValue(3, 0), 75.0f);
    EXPECT_EQ(doc.Header.UnitCodes[2], 1);
    EXPECT_EQ(doc.Header.UnitCodes[4], 0);

    // The default area over the whole landscape, the Fuel Model theme shown.
    ASSERT_EQ(doc.AnalysisAreas.size(), 1u);
    const CQuenlor2WorkArea* area = doc.AnalysisAreas.front();
    EXPECT_EQ(area->Name, "Entire Landscape (Default)");
    EXPECT_EQ(doc.ActiveArea, area);
    EXPECT_DOUBLE_EQ(area->West, 1000);
    // The sample is 6 columns by 4 rows of 30, so the area must run from 1000 to 1180 and from
    // 9000 down to 8880.
    EXPECT_DOUBLE_EQ(area->East, 1000 + 6 * 30);
    EXPECT_DOUBLE_EQ(area->North, 9000);
    EXPECT_DOUBLE_EQ(area->South, 9000 - 4 * 30);
    EXPECT_EQ(area->ThemeLegends.size(), 7u);
    EXPECT_EQ(area->ThemeRects.size(), 7u);
    EXPECT_EQ(doc.VisibleTheme, doc.LandscapeThemes[3]);
    EXPECT_TRUE(doc.LandscapeLoaded);
    EXPECT_TRUE(host.modified);
    // An ASSERT, because back() on an empty vector is undefined.
    ASSERT_FALSE(host.hints.empty());
    EXPECT_EQ(host.hints.back(), 1125);
    EXPECT_EQ(host.waitDepth, 0);
    EXPECT_EQ(area->FuelModelCount, 4);
    EXPECT_EQ(area->FuelModels[0], 101);
}

TEST(LandscapeLoad, CapitalExtensionIsReadAsLcpAndProjectionGivesLatitude) {
    platform::ScopedRecordingUi ui;
    ScratchFolder folder;
    LcpSpec spec;
    spec.west = 600000;
    spec.north = 4890000;
    spec.latitude = 12; // the file's item loses to the projection
    spec.prjWkt = Utm11Wkt();
    const std::string path = folder.File("upper.LCP");
    WriteLcp(path, spec, Distinct);
    CQNL4Doc doc;
    // OpenLandscape reports success as 1, unlike LoadLandscape's 0, so the two results cannot be
    // swapped.
    ASSERT_EQ(doc.OpenLandscape(path), 1);
    EXPECT_EQ(doc.BandCount, 5);
    EXPECT_TRUE(doc.HasProjection());
    // A northing of 4890000 m is about 4890 km from the equator; at roughly 111 km per degree that
    // is 44 degrees, far enough from the item's 12 to show which source won.
    EXPECT_EQ(doc.Header.Latitude, 44);

    // Without a projection the file's LATITUDE item stays.
    LcpSpec plain;
    plain.latitude = 37;
    const std::string plainPath = folder.File("plain.lcp");
    WriteLcp(plainPath, plain, Distinct);
    CQNL4Doc other;
    ASSERT_EQ(other.OpenLandscape(plainPath), 1);
    EXPECT_EQ(other.Header.Latitude, 37);
    EXPECT_FALSE(other.HasProjection());
}

TEST(LandscapeLoad, LcpWithUnusableBandCountOrMissingFileIsRefused) {
    platform::ScopedRecordingUi ui;
    ScratchFolder folder;
    CQNL4Doc doc;
    EXPECT_EQ(doc.LoadLandscape(folder.File("missing.lcp")), -1);
    EXPECT_EQ(ui->Messages().size(), 1u); // GDAL's own error text
    EXPECT_FALSE(doc.LandscapeLoaded);
    EXPECT_TRUE(doc.AnalysisAreas.empty());
    // The path is kept even though the load failed, so LandscapeFile being set does not mean a
    // landscape is loaded; LandscapeLoaded tells that.
    EXPECT_EQ(doc.LandscapeFile, folder.File("missing.lcp"));

    // A truncated file: GDAL refuses it, nothing is created.
    const std::string cut = folder.File("cut.lcp");
    WriteLcp(cut, LcpSpec{}, Distinct);
    // 7000 bytes end inside the 7316-byte .lcp header, so not even the header is complete.
    std::filesystem::resize_file(cut, 7000);
    CQNL4Doc doc2;
    EXPECT_EQ(doc2.LoadLandscape(cut), -1);
    EXPECT_TRUE(doc2.GridThemes.empty());
    EXPECT_FALSE(doc2.LandscapeLoaded);
}

TEST(LandscapeLoad, EightBandTiffWithoutCrownValuesLoadsAsFiveBands) {
    platform::ScopedRecordingUi ui;
    ScratchFolder folder;
    const std::string path = folder.File("nocrown.tif");
    WriteTiffLandscape(path, 8, 5, 4, 30, 500, 7000, [](int band, int row, int column) {
        // None of bands 6 to 8 has a value above zero. One of them is negative rather than zero,
        // so a test for merely non-zero cells would wrongly find crown data.
        if (band >= 5)
            return band == 6 ? -5 : 0;
        return Distinct(band, row, column);
    });
    FakeDocumentHost host;
    CQNL4Doc doc(&host);
    ASSERT_EQ(doc.LoadLandscape(path), 0);
    EXPECT_EQ(doc.BandCount, 5);
    EXPECT_EQ(doc.GridThemes.size(), 5u);
    EXPECT_EQ(doc.Header.CrownFuelFlag, 20);
    EXPECT_EQ(doc.Header.GroundFuelFlag, 20);
    EXPECT_EQ(doc.Header.Latitude, 35); // no projection
    // The GeoTIFF load must fill the header with the standard unit codes, which goes with its
    // cells being taken without conversion.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(doc.Header.UnitCodes[i], StandardUnitCodes[i]);
    EXPECT_EQ(doc.LandscapeThemes[2]->GetCellValue(1, 0), 10 * 3 + 1); // aspect as stored
    EXPECT_TRUE(ui->Messages().empty());
}

TEST(LandscapeLoad, EightBandTiffWithCrownValuesLoadsEightBands) {
    platform::ScopedRecordingUi ui;
    ScratchFolder folder;
    const std::string path = folder.File("crown.tif");
    WriteTiffLandscape(path, 10, 3, 3, 10, 0, 30, Distinct, Utm11Wkt());
    CQNL4Doc doc;
    ASSERT_EQ(doc.OpenLandscape(path), 1);
    EXPECT_EQ(doc.BandCount, 8);
    EXPECT_EQ(doc.GridThemes.size(), 8u); // bands 9 and 10 are not read
    EXPECT_EQ(doc.Header.CrownFuelFlag, 21);
    // Crown band 8 has index 7 in Distinct, so its first cell is 10 * 8 + 0 = 80.
    EXPECT_EQ(doc.LandscapeThemes[7]->GetCellValue(0, 0), 80.0f);
}

TEST(LandscapeLoad, SevenBandTiffIsRefusedWithTheBandCount) {
    platform::ScopedRecordingUi ui;
    ScratchFolder folder;
    const std::string path = folder.File("seven.tif");
    WriteTiffLandscape(path, 7, 3, 3, 10, 0, 30, Distinct);
    FakeDocumentHost host;
    CQNL4Doc doc(&host);
    EXPECT_EQ(doc.LoadLandscape(path), -1);
    ASSERT_EQ(ui->Messages().size(), 1u);
    // The whole text is compared, including the path, the band count and the closing line break.
    EXPECT_EQ(ui->Messages()[0],
              "Error! GeoTIFF landscapes must contain at least 8 bands.\n" + path + " contains 7 bands.\n");
    EXPECT_FALSE(doc.LandscapeLoaded);
    EXPECT_TRUE(doc.GridThemes.empty());
    EXPECT_TRUE(doc.AnalysisAreas.empty());
    EXPECT_EQ(doc.Header.Columns, 0); // the header is left as it was
    EXPECT_FALSE(host.modified);
}

TEST(LandscapeLoad, TiffClaimingMoreCellsThanItsFileHoldsIsRefusedBeforeAnyBand) {
    // Uncompressed cells take their bytes in the file: a cut file (or a header claiming far more
    // rows) cannot hold them, and nothing is allocated for them.
    platform::ScopedRecordingUi ui;
    ScratchFolder folder;
    const std::string path = folder.File("cut.tif");
    WriteTiffLandscape(path, 8, 40, 40, 30, 0, 1200, Distinct);
    // 40 x 40 cells in 8 bands are 12800 cells of 4 bytes, 51200 bytes in all; 20000 bytes cannot
    // hold them although the header still claims them.
    std::filesystem::resize_file(path, 20000); // of 51200 bytes of cells
    FakeDocumentHost host;
    CQNL4Doc doc(&host);
    EXPECT_EQ(doc.LoadLandscape(path), -1);
    ASSERT_FALSE(ui->Messages().empty());
    // The last message is the one compared, so other messages may come before it.
    EXPECT_EQ(ui->Messages().back(),
              "Error opening " + path + "\nThe landscape holds fewer cells than its rows and columns claim.");
    EXPECT_TRUE(doc.GridThemes.empty());
    EXPECT_FALSE(doc.LandscapeLoaded);
}

TEST(LandscapeLoad, NonRasterFileGivesTheHeaderMessage) {
    platform::ScopedRecordingUi ui;
    ScratchFolder folder;
    // The name ends in .tif but the content is plain text, so the extension alone must not get the
    // file accepted.
    const std::string path = folder.File("notes.tif");
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fputs("not a raster", f);
    std::fclose(f);
    CQNL4Doc doc;
    EXPECT_EQ(doc.LoadLandscape(path), -1);
    ASSERT_EQ(ui->Messages().size(), 1u);
    EXPECT_EQ(ui->Messages()[0], "Error reading Landscape Header from GDAL Datasource for " + path);
}

TEST(LandscapeLoad, SampleLandscapeLoadsTenThemesWithItsExtentAndLatitude) {
    platform::ScopedRecordingUi ui;
    ScratchFolder folder;
    const sample::Landscape landscape = sample::BuildLandscape(1);
    std::string error;
    const std::string path = folder.File("sample.lcp");
    ASSERT_TRUE(sample::WriteLandscape(landscape, path, error)) << error;
    CQNL4Doc doc;
    ASSERT_EQ(doc.LoadLandscape(path), 0) << (ui->Messages().empty() ? "" : ui->Messages().front());
    EXPECT_EQ(doc.GridThemes.size(), 10u);
    EXPECT_EQ(doc.BandCount, 10);
    EXPECT_EQ(doc.Header.Columns, landscape.columns);
    EXPECT_EQ(doc.Header.Rows, landscape.rows);
    EXPECT_DOUBLE_EQ(doc.Header.WestEdge, landscape.west);
    EXPECT_DOUBLE_EQ(doc.Header.NorthEdge, landscape.north);
    // East and south are derived from the north-west corner and the cell size, so a wrong row or
    // column count shows here too.
    EXPECT_DOUBLE_EQ(doc.Header.EastEdge, landscape.west + landscape.columns * landscape.cellSize);
    EXPECT_DOUBLE_EQ(doc.Header.SouthEdge, landscape.north - landscape.rows * landscape.cellSize);
    EXPECT_EQ(doc.Header.Latitude, landscape.latitude);
    EXPECT_TRUE(doc.HasProjection());
    const CQuenlor2WorkArea* area = doc.ActiveArea;
    ASSERT_NE(area, nullptr);
    EXPECT_DOUBLE_EQ(area->East, doc.Header.EastEdge);
    EXPECT_DOUBLE_EQ(area->South, doc.Header.SouthEdge);
    // Cells match the file.
    EXPECT_EQ(doc.LandscapeThemes[0]->GetCellValue(7, 5), landscape.At(sample::Elevation, 5, 7));
    EXPECT_EQ(doc.LandscapeThemes[3]->GetCellValue(17, 11), landscape.At(sample::FuelModel, 11, 17));
}

TEST(LandscapeLoad, BrowseAndReloadOfEditableTiffBands) {
    platform::ScopedRecordingUi ui;
    ScratchFolder folder;
    const std::string path = folder.File("land.tif");
    WriteTiffLandscape(path, 8, 3, 3, 10, 0, 30, Distinct);
    CQNL4Doc cancelled;
    EXPECT_EQ(cancelled.BrowseAndLoadLandscape(), -1); // no answer: cancel
    EXPECT_FALSE(cancelled.LandscapeLoaded);

    // Queued paths answer the file dialog. With the queue empty, as for the first document, the
    // dialog counts as cancelled and the load gives -1.
    ui->paths.push_back(path);
    CQNL4Doc doc;
    ASSERT_EQ(doc.BrowseAndLoadLandscape(), 0);
    // The recorder is shared by both documents: call 0 is the cancelled dialog and call 1 the
    // answered one.
    ASSERT_EQ(ui->Calls().size(), 2u);
    EXPECT_EQ(ui->Calls()[1].kind, "OpenFile");
    // Three themes get the same edit in memory, so the checks after the reload show which bands
    // are read again: 40 and 80 return from the file, while the elevation edit must survive.
    doc.LandscapeThemes[3]->SetCellValue(0, 0, 7);
    doc.LandscapeThemes[7]->SetCellValue(0, 0, 7);
    doc.LandscapeThemes[0]->SetCellValue(0, 0, 7);
    doc.ReloadGeoTiffLandscapeBands();
    EXPECT_EQ(doc.LandscapeThemes[3]->GetCellValue(0, 0), 40.0f); // fuel model back from band 4
    EXPECT_EQ(doc.LandscapeThemes[7]->GetCellValue(0, 0), 80.0f); // crown band 8 too
    EXPECT_EQ(doc.LandscapeThemes[0]->GetCellValue(0, 0), 7.0f);  // elevation is not reloaded
}
