/*
 * Drives the theme commands on a small landscape document and checks what they leave in the theme
 * lists, the files on disk, the recorded messages and the view updates. Answers to file and
 * message dialogs are queued in the recording Ui before a command runs, while the richer dialogs
 * are replaced through the shared document hooks. The input rasters, shapefiles and attribute
 * tables are written to a scratch folder by the tests themselves, so the expected cell values
 * follow from the numbers given here. The last test calls the rasterizer directly, with shapes
 * built in memory.
 */
#include "DocFixtures.h"
#include "FakeTree.h"
#include "OverlayTestSupport.h"

#include "Quenlor6/commands/RasterFromVector.h"
#include "Quenlor6/commands/ThemeCommands.h"
#include "Quenlor6/document/DocDialogHooks.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/RgbImage.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/ThemeLegendData.h"
#include "Quenlor6/themes/VectorTheme.h"
#include "platform/core/Paths.h"
#include "platform/core/Ui.h"

#include <gdal_priv.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>

namespace {

using platform::MsgResult;

void WriteThreeBandTiff(const std::string& path) {
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
    GDALDataset* ds = driver->Create(path.c_str(), 10, 8, 3, GDT_Float32, nullptr);
    // GDAL's order is west edge, cell width, rotation, north edge, rotation, cell height. The
    // height is negative because rows run southwards, so 8 rows of 30 end at 8760.
    double g[6] = {1000, 30, 0, 9000, 0, -30};
    ds->SetGeoTransform(g);
    const char* names[3] = {"Red Fuel", "", "Cover"};
    for (int b = 1; b <= 3; ++b) {
        GDALRasterBand* band = ds->GetRasterBand(b);
        band->SetDescription(names[b - 1]);
        std::vector<float> cells(80);
        // Each cell holds its band number times 100 plus its row-by-row index, so a value tells
        // both band and position: band 3, column 1, row 0 is 301.
        for (int i = 0; i < 80; ++i)
            cells[static_cast<size_t>(i)] = static_cast<float>(b * 100 + i);
        // The failure is recorded without leaving the function, so the dataset below is still
        // closed.
        if (band->RasterIO(GF_Write, 0, 0, 10, 8, cells.data(), 10, 8, GDT_Float32, 0, 0) != CE_None)
            ADD_FAILURE() << "RasterIO";
    }
    // Closing writes out what GDAL still buffers; before that the file may be incomplete for a
    // reader.
    GDALClose(ds);
}

// Four columns and two rows of 30 from the lower left corner, thus 1030 to 1150 east and 8850 to
// 8910 north, inside the landscape. The stream closes when the function returns, so the file is
// complete for the caller.
void WriteAsciiGrid(const std::string& path) {
    std::ofstream out(path);
    out << "ncols 4\nnrows 2\nxllcorner 1030\nyllcorner 8850\ncellsize 30\nNODATA_value -9999\n"
           "1 2 3 4\n5 6 7 8\n";
}

// Loads a landscape of 8 rows and 10 columns for each test and leaves the host's records empty, so
// that a test sees only what its own commands cause.
class ThemeCommands : public ::testing::Test {
protected:
    void SetUp() override {
        host.tree = &tree;
        const std::string path = WriteLcpIn(folder, {.rows = 8, .columns = 10}, FuelStripesOnRise);
        ASSERT_EQ(doc.LoadLandscape(path), 0);
        // The landscape brings grid themes of its own. Tests count from this number and use it as
        // the index of the first theme they add.
        baseThemes = doc.GridThemes.size();
        // Loading may already have sent updates and set the modified flag; without this reset the
        // exact comparisons of hints would include them.
        host.hints.clear();
        host.modified = false;
    }
    // The hooks outlive a test and many of them capture its locals by reference, so they are put
    // back to their defaults before the next test can call them.
    void TearDown() override { GetDocDialogHooks() = DocDialogHooks(); }

    platform::ScopedRecordingUi ui;
    ScratchFolder folder;
    FakeTree tree;
    FakeDocumentHost host;
    WindowLog log; // before the document, whose destructor deletes the windows that write to it
    CQNL4Doc doc{&host};
    size_t baseThemes = 0;
};

} // namespace

TEST_F(ThemeCommands, NewGridThemeAddsEveryBandThenTheAsciiGridInDialogOrder) {
    const std::string tif = folder.File("fuels.tif");
    const std::string asc = folder.File("heights.ASC");
    WriteThreeBandTiff(tif);
    WriteAsciiGrid(asc);
    doc.PointDialog = new FakeWindow(log);
    // The third path was never written. It adds no theme and gives no message, so the result is
    // three bands plus one grid, four themes.
    ui->pathLists = {{tif, asc, folder.File("nothing-here")}};

    EXPECT_EQ(OnNewGridTheme(doc), 4);
    ASSERT_EQ(doc.GridThemes.size(), baseThemes + 4);
    // Points into the document's own list just past the landscape's themes, so it is valid only
    // until that list changes again.
    const CTheme* const* added = doc.GridThemes.data() + baseThemes;
    EXPECT_EQ(added[0]->Name, "fuels - Red Fuel");
    EXPECT_EQ(added[1]->Name, "fuels");
    EXPECT_EQ(added[2]->Name, "fuels - Cover");
    EXPECT_EQ(added[3]->Name, "heights");
    EXPECT_EQ(added[2]->BandNumber, 3);
    // Column 1 of row 0 in band 3: 3 * 100 + 1.
    EXPECT_FLOAT_EQ(added[2]->GetCellValue(1, 0), 301.0f);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(added[i]->LayerType, 10);
    // One update per theme; every area keeps one rectangle and one legend per grid theme.
    EXPECT_EQ(host.hints, std::vector<int>(4, HintListsChanged));
    EXPECT_EQ(log.rebuilds, 4);
    EXPECT_TRUE(host.modified);
    EXPECT_EQ(doc.ActiveArea->ThemeRects.size(), doc.GridThemes.size());
    EXPECT_EQ(doc.ActiveArea->ThemeLegends.size(), doc.GridThemes.size());
    EXPECT_TRUE(ui->Messages().empty());
}

TEST_F(ThemeCommands, SaveAsFollowsTheLoweredExtension) {
    doc.SetVisibleTheme(doc.GetThemeByType(0));
    RgbImage picture;
    ASSERT_TRUE(picture.Create(6, 4));
    picture.Fill(MakeColorRef(10, 20, 30));
    // The far corner of the 6 by 4 picture gets its own colour with three different channels, so a
    // flipped axis or swapped channels would show when it is read back.
    picture.SetPixel(5, 3, MakeColorRef(200, 100, 50));

    const std::string png = folder.File("map.PNG");
    ui->paths = {png};
    EXPECT_TRUE(OnSaveThemeAs(doc, &picture));
    {
        // The enclosing block closes the dataset at its end, before the checks and saves that
        // follow.
        GDALDatasetUniquePtr read(GDALDataset::Open(png.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
        ASSERT_TRUE(read);
        EXPECT_STREQ(read->GetDriver()->GetDescription(), "PNG");
        EXPECT_EQ(read->GetRasterCount(), 3);
        EXPECT_EQ(read->GetRasterXSize(), 6);
        uint8_t rgb[3] = {};
        // GDAL counts bands from 1, hence b + 1; the bands hold red, green and blue in that order.
        for (int b = 0; b < 3; ++b)
            ASSERT_EQ(
                read->GetRasterBand(b + 1)->RasterIO(GF_Read, 5, 3, 1, 1, &rgb[b], 1, 1, GDT_Byte, 0, 0),
                CE_None);
        EXPECT_EQ(rgb[0], 200);
        EXPECT_EQ(rgb[1], 100);
        EXPECT_EQ(rgb[2], 50);
    }
    // Checked only after the reader is closed, because GDAL can write such a side file on closing.
    EXPECT_FALSE(platform::FileExists(png + ".aux.xml"));

    // The visible theme, not the picture, as a GeoTIFF GDAL reads back.
    const std::string tif = folder.File("elev.TIF");
    ui->paths = {tif};
    EXPECT_TRUE(OnSaveThemeAs(doc, &picture));
    {
        GDALDatasetUniquePtr read(GDALDataset::Open(tif.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
        ASSERT_TRUE(read);
        EXPECT_STREQ(read->GetDriver()->GetDescription(), "GTiff");
        // One band of 10 by 8 cells is the theme's own grid; the picture passed in would have
        // given 6 by 4.
        EXPECT_EQ(read->GetRasterCount(), 1);
        EXPECT_EQ(read->GetRasterXSize(), 10);
        EXPECT_EQ(read->GetRasterYSize(), 8);
        float value = 0;
        ASSERT_EQ(read->GetRasterBand(1)->RasterIO(GF_Read, 2, 1, 1, 1, &value, 1, 1, GDT_Float32, 0, 0),
                  CE_None);
        EXPECT_FLOAT_EQ(value, 1012.0f);
    }

    // Other picture formats, and a name no writer knows.
    for (const char* name : {"map.jpg", "map.bmp", "map.gif"}) {
        ui->paths = {folder.File(name)};
        EXPECT_TRUE(OnSaveThemeAs(doc, &picture)) << name;
        GDALDatasetUniquePtr read(
            GDALDataset::Open(folder.File(name).c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
        EXPECT_TRUE(read) << name;
    }
    EXPECT_TRUE(ui->Messages().empty());
    ui->paths = {folder.File("map.xyz")};
    EXPECT_FALSE(OnSaveThemeAs(doc, &picture));
    // An extension without a writer fails with this one message. Comparing the whole list shows
    // that the saves before it added none.
    EXPECT_EQ(ui->Messages(), (std::vector<std::string>{"Save image failed."}));
    // A name typed without extension gets the dialog's default one.
    ui->paths = {folder.File("noextension")};
    EXPECT_TRUE(OnSaveThemeAs(doc, &picture));
    EXPECT_TRUE(platform::FileExists(folder.File("noextension.tif")));

    // Without a picture given, the map view's.
    GetDocDialogHooks().MapPicture = [&](CQNL4Doc&) { return &picture; };
    // The picture argument is null in the next call, so the saved image can only come from the
    // hook.
    ui->paths = {folder.File("view.png")};
    EXPECT_TRUE(OnSaveThemeAs(doc, nullptr));
    EXPECT_TRUE(platform::FileExists(folder.File("view.png")));
}

TEST_F(ThemeCommands, SaveAsNeedsAVisibleTheme) {
    doc.VisibleTheme = nullptr;
    EXPECT_FALSE(OnSaveThemeAs(doc, nullptr));
    // The command gives up before it opens the file dialog: not even a question was recorded.
    EXPECT_TRUE(ui->Calls().empty());
}

TEST_F(ThemeCommands, DeletingGridThemes) {
    const std::string asc = folder.File("a.asc");
    WriteAsciiGrid(asc);
    // The same file may be added repeatedly; each time gives a separate theme, which leaves three
    // to delete.
    ASSERT_EQ(AddGridThemeFiles(doc, {asc, asc, asc}), 3);
    std::vector<const CTheme*> treeRemovals;
    GetDocDialogHooks().DeleteAreaThemeItems = [&](CQNL4Doc&, const CTheme* theme) {
        treeRemovals.push_back(theme);
    };
    // An empty group asks nothing.
    EXPECT_FALSE(OnDeleteAllGridThemes(doc, {}));
    EXPECT_TRUE(ui->Calls().empty());

    CTheme* one = doc.GridThemes[baseThemes];
    doc.SetVisibleTheme(one);
    ui->messageAnswers = {MsgResult::Yes};
    // A made-up handle that serves as an identity only. It is passed through and compared, never
    // followed.
    auto* item = reinterpret_cast<TreeItemHandle>(0x7);
    EXPECT_TRUE(OnDeleteGridTheme(doc, one, item, "a"));
    EXPECT_EQ(ui->Messages(), std::vector<std::string>{"Delete Theme 'a'?"});
    // The theme is gone by now, so its pointer is only compared as an address.
    EXPECT_EQ(treeRemovals, std::vector<const CTheme*>{one});
    EXPECT_EQ(tree.deleted, std::vector<TreeItemHandle>{item});
    EXPECT_EQ(doc.GridThemes.size(), baseThemes + 2);
    // Deleting the visible theme must not leave the document pointing at it; the theme of type 3
    // takes its place.
    EXPECT_EQ(doc.VisibleTheme, doc.GetThemeByType(3));
    EXPECT_EQ(doc.ActiveArea->ThemeLegends.size(), doc.GridThemes.size());

    ui->Clear();
    ui->messageAnswers = {MsgResult::Yes};
    // The pairs are collected before the call, since deleting shrinks the list that the loop
    // walks. Two of the three added themes are left.
    std::vector<std::pair<CTheme*, TreeItemHandle>> children;
    for (size_t i = baseThemes; i < doc.GridThemes.size(); ++i)
        children.push_back({doc.GridThemes[i], nullptr});
    EXPECT_TRUE(OnDeleteAllGridThemes(doc, children));
    // One question covers the whole group, not one for each theme.
    EXPECT_EQ(ui->Messages(), std::vector<std::string>{"Delete all grid themes?"});
    EXPECT_EQ(doc.GridThemes.size(), baseThemes);
    EXPECT_EQ(doc.ActiveArea->ThemeRects.size(), baseThemes);
}

TEST_F(ThemeCommands, RunWindVectorsAreRefusedAndEmptyGroupsAskNothing) {
    // No object lies at this address, so the refusal has to come from the flag that marks a run's
    // theme, before anything is read from the theme itself.
    auto* fake = reinterpret_cast<CWindVectorTheme*>(0x100);
    EXPECT_FALSE(OnDeleteWindVectorTheme(doc, fake, true, "Winds", nullptr, "Winds"));
    EXPECT_EQ(ui->Messages(), std::vector<std::string>{
                                  "Theme 'Winds' belongs to a Run and must be deleted via Run properties."});
    ui->Clear();
    EXPECT_FALSE(OnDeleteAllWindVectorThemes(doc, {}));
    EXPECT_FALSE(OnDeleteAllVectorThemes(doc, {}));
    EXPECT_FALSE(OnDeleteAllContours(doc, {}));
    EXPECT_TRUE(ui->Calls().empty());
}

TEST_F(ThemeCommands, LegendEditorAndStatisticsGetTheVisibleTheme) {
    doc.SetVisibleTheme(doc.GetThemeByType(0));
    int edits = 0;
    GetDocDialogHooks().EditLegend = [&](CQNL4Doc&, CTheme& theme, CThemeLegendData&,
                                         CQuenlor2WorkArea& area) {
        // The first call counts to 1 and returns false, which stands for cancel; the second counts
        // to 2 and returns true. Only the second may mark the document and send an update.
        ++edits;
        EXPECT_EQ(&theme, doc.VisibleTheme);
        EXPECT_EQ(&area, doc.ActiveArea);
        return edits == 2; // cancelled, then OK
    };
    EXPECT_FALSE(OnThemeProperties(doc));
    EXPECT_TRUE(host.hints.empty());
    EXPECT_TRUE(OnThemeProperties(doc));
    EXPECT_EQ(host.hints, std::vector<int>{HintLegendChanged});
    EXPECT_TRUE(host.modified);

    std::string caption;
    CThemeRect shown;
    GetDocDialogHooks().ShowStatistics = [&](CQNL4Doc&, CTheme&, CThemeLegendData&, const CThemeRect& rect,
                                             int, const std::string& text) {
        caption = text;
        shown = rect;
    };
    OnThemeStatistics(doc);
    EXPECT_EQ(caption, doc.VisibleTheme->Name + " Statistics");
    // The rectangle's last column and row are inclusive: 10 columns end at 9 and 8 rows end at 7.
    EXPECT_EQ(shown.lastColumn, 9);
    EXPECT_EQ(shown.lastRow, 7);
}

TEST_F(ThemeCommands, CreateRasterThemeBurnsThePolygonFieldIntoANewGridTheme) {
    // Landscape 1000..1300 east, 8760..9000 north, 30 m cells.
    const std::string shp = folder.File("stands.shp");
    // Two closed clockwise rings in the landscape's coordinates. Shapes are matched to table
    // records by position, so the first stand gets 7.5 and the second 40.
    WriteShapes(shp, SHPT_POLYGON,
                {{{1030, 8970}, {1120, 8970}, {1120, 8910}, {1030, 8910}, {1030, 8970}},
                 {{1200, 8800}, {1290, 8800}, {1290, 8770}, {1200, 8770}, {1200, 8800}}});
    // The table has the shapefile's base name and lies beside it, and it is closed before the
    // theme is loaded so that its records are on disk.
    DBFHandle table = DBFCreate(folder.File("stands.dbf").c_str());
    DBFAddField(table, "AGE", FTDouble, 10, 2);
    DBFWriteDoubleAttribute(table, 0, 0, 7.5);
    DBFWriteDoubleAttribute(table, 1, 0, 40);
    DBFClose(table);
    CVectorTheme stands;
    ASSERT_EQ(stands.LoadShapefile(shp, doc.Projection, true), 1);

    // Themes of other shape types and random-ignition perimeters are refused before any dialog.
    int asked = 0;
    // Counts how often the field dialog is reached. The empty choice stands for a cancelled
    // dialog, but the refusals below must come first and leave the count at 0.
    GetDocDialogHooks().ChooseRasterField = [&asked](CQNL4Doc&, CVectorTheme&) {
        ++asked;
        return std::optional<RasterThemeChoice>();
    };
    for (int type : {3, 15, 25}) {
        CVectorTheme other;
        other.ShapeType = type;
        EXPECT_FALSE(OnCreateRasterTheme(doc, other));
    }
    // A single fire record is enough to have the otherwise valid polygon theme refused. It is
    // cleared again because the same theme is burned further down.
    stands.FireRecords.resize(1);
    EXPECT_FALSE(OnCreateRasterTheme(doc, stands));
    stands.FireRecords.clear();
    EXPECT_EQ(asked, 0);
    // Three refused shape types and one refusal for the fire record.
    ASSERT_EQ(ui->Messages().size(), 4u);
    EXPECT_EQ(ui->Messages()[0],
              "Can not create raster theme.\nVector theme must be a polygon theme and can not "
              "be Quenlor/Vantrel burn perimeters");

    GetDocDialogHooks().ChooseRasterField = [](CQNL4Doc&, CVectorTheme&) {
        return std::optional<RasterThemeChoice>(RasterThemeChoice{"AGE", "Stand Age"});
    };
    const std::string asc = folder.File("age.asc");
    ui->Clear();
    ui->paths = {asc};
    ASSERT_TRUE(OnCreateRasterTheme(doc, stands));
    ASSERT_EQ(doc.GridThemes.size(), baseThemes + 1);
    const CTheme* age = doc.GridThemes.back();
    EXPECT_EQ(age->LayerType, 10);
    EXPECT_EQ(age->Columns, 10);
    EXPECT_EQ(age->Rows, 8);
    // Cell centres decide: the first stand covers columns 1-3 of rows 1-2.
    EXPECT_FLOAT_EQ(age->GetCellValue(1, 1), 7.5f);
    // Column centres lie at 1015 + 30 * column and row centres at 8985 - 30 * row. Columns 1 to 3
    // give 1045, 1075 and 1105, within 1030 to 1120; rows 1 and 2 give 8955 and 8925, within 8910
    // to 8970.
    EXPECT_FLOAT_EQ(age->GetCellValue(3, 2), 7.5f);
    EXPECT_FLOAT_EQ(age->GetCellValue(1, 0), -9999.0f);
    EXPECT_FLOAT_EQ(age->GetCellValue(4, 1), -9999.0f);
    // The second stand takes columns 7 to 9, with centres 1225 to 1285, in row 7 only: its centre
    // 8775 lies between 8770 and 8800, while that of row 6, 8805, lies outside.
    EXPECT_FLOAT_EQ(age->GetCellValue(8, 7), 40.0f);
    EXPECT_FLOAT_EQ(age->GetCellValue(0, 7), -9999.0f);
    EXPECT_EQ(host.hints, std::vector<int>{HintListsChanged});
    EXPECT_TRUE(host.modified);
    EXPECT_TRUE(ui->Messages().empty());

    // A field the table does not have burns the polygon numbers; cancelling the file dialog
    // adds nothing.
    GetDocDialogHooks().ChooseRasterField = [](CQNL4Doc&, CVectorTheme&) {
        return std::optional<RasterThemeChoice>(RasterThemeChoice{"NONE", "numbers"});
    };
    // The answers are used in order: the first call gets a cancelled file dialog, the second gets
    // a path.
    ui->paths = {std::nullopt, folder.File("numbers.asc")};
    EXPECT_FALSE(OnCreateRasterTheme(doc, stands));
    EXPECT_EQ(doc.GridThemes.size(), baseThemes + 1);
    ASSERT_TRUE(OnCreateRasterTheme(doc, stands));
    const CTheme* numbers = doc.GridThemes.back();
    // Polygon numbers start at 0, so a burned 0 is a real value and differs from the no-data -9999
    // outside the polygons.
    EXPECT_FLOAT_EQ(numbers->GetCellValue(1, 1), 0.0f);
    EXPECT_FLOAT_EQ(numbers->GetCellValue(8, 7), 1.0f);
    EXPECT_FLOAT_EQ(numbers->GetCellValue(0, 0), -9999.0f);
    EXPECT_TRUE(ui->Messages().empty());
}

namespace {

// A polygon shape of rings given as they are (clockwise outer rings, counter-clockwise holes).
std::unique_ptr<VectorShape> MakeShape(const std::vector<std::vector<std::pair<double, double>>>& rings) {
    auto shape = std::make_unique<VectorShape>();
    shape->Type = 5;
    for (const auto& ring : rings) {
        // Taken before the ring's points are added, so it is the index of the ring's first vertex:
        // two rings of five points start at 0 and 5.
        shape->PartStarts.push_back(shape->VertexCount());
        for (const auto& [x, y] : ring) {
            shape->X.push_back(x);
            shape->Y.push_back(y);
            shape->Z.push_back(0);
        }
    }
    // The bounds come from the vertices, so they are computed after the last ring.
    shape->ComputeBounds();
    return shape;
}

// A clockwise square ring from (west, north) to (east, south).
std::vector<std::pair<double, double>> Square(double west, double north, double east, double south) {
    // Five points, the first repeated at the end to close the ring.
    return {{west, north}, {east, north}, {east, south}, {west, south}, {west, north}};
}

// Turning the point order round makes a clockwise square counter-clockwise, which is what marks it
// as a hole. The ring stays closed because its first and last points are equal.
std::vector<std::pair<double, double>> Reversed(std::vector<std::pair<double, double>> ring) {
    return {ring.rbegin(), ring.rend()};
}

} // namespace

TEST_F(ThemeCommands, RasterizingTruncatesTheGridAndLetsLaterRingsDecide) {
    // Cells of 30 over 300 by 200 map units: 10 columns and 6 rows (200 / 30 = 6.67).
    CVectorTheme theme;
    theme.Name = "Stands";
    theme.ShapeType = 5;
    // This shapefile is never written; the shapes exist in memory only. The path matters because
    // the attribute table is looked for beside it.
    theme.SourcePath = folder.File("stands.shp");
    // 0: columns 0-4 of rows 0-3; 1: over it, columns 3-6 of rows 2-4; 2: columns 8-9 of rows 0-5
    // with a hole over columns 1-3 of rows 1-2; 3: a counter-clockwise ring alone over column 9 of
    // rows 2-3, a hole.
    theme.Shapes.push_back(MakeShape({Square(0, 200, 150, 80)}));
    // Column centres lie at 15 + 30 * column and row centres at 185 - 30 * row. This square from
    // 90 to 210 takes the centres 105 to 195, columns 3 to 6, and from 140 down to 50 the centres
    // 125, 95 and 65, rows 2 to 4.
    theme.Shapes.push_back(MakeShape({Square(90, 140, 210, 50)}));
    theme.Shapes.push_back(MakeShape({Square(240, 200, 300, 20), Reversed(Square(30, 170, 120, 110))}));
    theme.Shapes.push_back(MakeShape({Reversed(Square(270, 140, 300, 80))}));
    std::vector<float> grid;
    int rows = 0, columns = 0;

    // Without an attribute table every cell is no-data.
    ASSERT_TRUE(RasterizeVectorTheme(theme, "VAL", 30, 0, 200, 0, 300, grid, rows, columns));
    // The 300 units from west to east give exactly 10 columns; the remaining 20 units in the other
    // direction make no seventh row.
    EXPECT_EQ(columns, 10);
    EXPECT_EQ(rows, 6);
    ASSERT_EQ(grid.size(), 60u);
    EXPECT_EQ(std::count(grid.begin(), grid.end(), -9999.0f), 60);

    DBFHandle table = DBFCreate(folder.File("stands.dbf").c_str());
    DBFAddField(table, "VAL", FTDouble, 12, 3);
    DBFAddField(table, "CODE", FTInteger, 6, 0);
    DBFAddField(table, "BURNT", FTLogical, 1, 0);
    DBFAddField(table, "NAME", FTString, 12, 0);
    const double values[4] = {1.25, 7.5, 3.0, 9.0};
    for (int i = 0; i < 4; ++i) {
        // Record 1 gets a null instead of its 7.5, so the second shape shows how a missing number
        // is burned.
        if (i == 1)
            DBFWriteNULLAttribute(table, i, 0);
        else
            DBFWriteDoubleAttribute(table, i, 0, values[i]);
        DBFWriteIntegerAttribute(table, i, 1, 10 + i);
        DBFWriteLogicalAttribute(table, i, 2, 'T');
        DBFWriteStringAttribute(table, i, 3, "x");
    }
    DBFClose(table);
    // The text field NAME is left out: only the numeric and logical fields are offered.
    EXPECT_EQ(RasterFieldNames(theme), (std::vector<std::string>{"VAL", "CODE", "BURNT"}));
    EXPECT_EQ(RasterThemeName("Fuels", "FM"), "Fuels_FM");

    // The grid is stored row by row, so column 4 of row 2 is index 24. Grid and column count are
    // captured by reference, so each call reads the result of the latest run.
    const auto cell = [&](int column, int row) {
        return grid[static_cast<size_t>(row) * static_cast<size_t>(columns) + static_cast<size_t>(column)];
    };
    struct Case {
        std::string field;
        float first, second, third; // the values of shapes 0 to 2
    };
    // A null number reads 0; logical fields give 0; no field of that exact name gives the numbers.
    const Case cases[] = {{"VAL", 1.25f, 0.0f, 3.0f},
                          {"CODE", 10.0f, 11.0f, 12.0f},
                          {"BURNT", 0.0f, 0.0f, 0.0f},
                          {"val", 0.0f, 1.0f, 2.0f},
                          {"", 0.0f, 1.0f, 2.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        ASSERT_TRUE(RasterizeVectorTheme(theme, c.field, 30, 0, 200, 0, 300, grid, rows, columns));
        EXPECT_EQ(cell(4, 0), c.first);
        EXPECT_EQ(cell(0, 3), c.first);
        // The later polygon over the earlier one.
        EXPECT_EQ(cell(4, 2), c.second);
        // Column 6 of row 4 lies under the second shape alone, while column 4 of row 2 lies under
        // the first one too. Equal values show that the later shape wins, even when its value is
        // the smaller one.
        EXPECT_EQ(cell(6, 4), c.second);
        // The third shape's hole clears what the first two gave.
        EXPECT_EQ(cell(0, 0), c.first);
        EXPECT_EQ(cell(1, 1), -9999.0f);
        // Here the hole clears a cell that both earlier shapes had filled, though neither shape is
        // the one the hole belongs to.
        EXPECT_EQ(cell(3, 2), -9999.0f);
        EXPECT_EQ(cell(9, 0), c.third);
        // A lone counter-clockwise ring clears as a hole does.
        EXPECT_EQ(cell(9, 2), -9999.0f);
        // Row 5 lies below the lone ring, which clears rows 2 and 3 only, so the third shape's
        // value remains.
        EXPECT_EQ(cell(9, 5), c.third);
    }
    // Not one whole cell: a message and no grid.
    EXPECT_FALSE(RasterizeVectorTheme(theme, "VAL", 300, 0, 200, 0, 300, grid, rows, columns));
    // Cells of 300 fit once across the 300 units but not into the 200, which leaves no row. The 60
    // cells of the previous run must not remain in the output.
    EXPECT_TRUE(grid.empty());
    // The whole test gives a single message, so the missing table and the unknown field names
    // passed without one.
    EXPECT_EQ(ui->Messages().size(), 1u);
}
