#include "DocFixtures.h"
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

#include <fstream>

namespace {

using platform::MsgResult;

class FakeTree : public TreeViewHost {
public:
    void SetItemText(TreeItemHandle, const std::string&) override {}
    void DeleteItem(TreeItemHandle item) override { deleted.push_back(item); }
    void DeleteThemeChildItems(TreeItemHandle, const std::vector<const CTheme*>&) override {}
    void DeleteRunOutputChildItems(TreeItemHandle) override {}
    void DeleteOverlayChildItem(TreeItemHandle, const void*) override {}
    std::vector<TreeItemHandle> deleted;
};

void WriteThreeBandTiff(const std::string& path) {
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
    GDALDataset* ds = driver->Create(path.c_str(), 10, 8, 3, GDT_Float32, nullptr);
    double g[6] = {1000, 30, 0, 9000, 0, -30};
    ds->SetGeoTransform(g);
    const char* names[3] = {"Red Fuel", "", "Cover"};
    for (int b = 1; b <= 3; ++b) {
        GDALRasterBand* band = ds->GetRasterBand(b);
        band->SetDescription(names[b - 1]);
        std::vector<float> cells(80);
        for (int i = 0; i < 80; ++i)
            cells[static_cast<size_t>(i)] = static_cast<float>(b * 100 + i);
        if (band->RasterIO(GF_Write, 0, 0, 10, 8, cells.data(), 10, 8, GDT_Float32, 0, 0) != CE_None)
            ADD_FAILURE() << "RasterIO";
    }
    GDALClose(ds);
}

void WriteAsciiGrid(const std::string& path) {
    std::ofstream out(path);
    out << "ncols 4\nnrows 2\nxllcorner 1030\nyllcorner 8850\ncellsize 30\nNODATA_value -9999\n"
           "1 2 3 4\n5 6 7 8\n";
}

class ThemeCommands : public ::testing::Test {
protected:
    void SetUp() override {
        host.tree = &tree;
        LcpSpec spec;
        spec.rows = 8;
        spec.columns = 10;
        const std::string path = folder.File("land.lcp");
        WriteLcp(path, spec, [](int band, int row, int column) {
            return band == 3 ? 101 + column % 3 : band == 0 ? 1000 + row * 10 + column : 5;
        });
        ASSERT_EQ(doc.LoadLandscape(path), 0);
        baseThemes = doc.GridThemes.size();
        host.hints.clear();
        host.modified = false;
    }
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
    ui->pathLists = {{tif, asc, folder.File("nothing-here")}};

    EXPECT_EQ(OnNewGridTheme(doc), 4);
    ASSERT_EQ(doc.GridThemes.size(), baseThemes + 4);
    const CTheme* const* added = doc.GridThemes.data() + baseThemes;
    EXPECT_EQ(added[0]->Name, "fuels - Red Fuel");
    EXPECT_EQ(added[1]->Name, "fuels");
    EXPECT_EQ(added[2]->Name, "fuels - Cover");
    EXPECT_EQ(added[3]->Name, "heights");
    EXPECT_EQ(added[2]->BandNumber, 3);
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
    picture.SetPixel(5, 3, MakeColorRef(200, 100, 50));

    const std::string png = folder.File("map.PNG");
    ui->paths = {png};
    EXPECT_TRUE(OnSaveThemeAs(doc, &picture));
    {
        GDALDatasetUniquePtr read(GDALDataset::Open(png.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
        ASSERT_TRUE(read);
        EXPECT_STREQ(read->GetDriver()->GetDescription(), "PNG");
        EXPECT_EQ(read->GetRasterCount(), 3);
        EXPECT_EQ(read->GetRasterXSize(), 6);
        uint8_t rgb[3] = {};
        for (int b = 0; b < 3; ++b)
            ASSERT_EQ(
                read->GetRasterBand(b + 1)->RasterIO(GF_Read, 5, 3, 1, 1, &rgb[b], 1, 1, GDT_Byte, 0, 0),
                CE_None);
        EXPECT_EQ(rgb[0], 200);
        EXPECT_EQ(rgb[1], 100);
        EXPECT_EQ(rgb[2], 50);
    }
    EXPECT_FALSE(platform::FileExists(png + ".aux.xml"));

    // The visible theme, not the picture, as a GeoTIFF GDAL reads back.
    const std::string tif = folder.File("elev.TIF");
    ui->paths = {tif};
    EXPECT_TRUE(OnSaveThemeAs(doc, &picture));
    {
        GDALDatasetUniquePtr read(GDALDataset::Open(tif.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
        ASSERT_TRUE(read);
        EXPECT_STREQ(read->GetDriver()->GetDescription(), "GTiff");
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
    ui->paths = {folder.File("noextension")};
    EXPECT_FALSE(OnSaveThemeAs(doc, nullptr));
    EXPECT_EQ(ui->Messages(), (std::vector<std::string>{"Save image failed.", "Save image failed."}));

    // Without a picture given, the map view's.
    GetDocDialogHooks().MapPicture = [&](CQNL4Doc&) { return &picture; };
    ui->paths = {folder.File("view.png")};
    EXPECT_TRUE(OnSaveThemeAs(doc, nullptr));
    EXPECT_TRUE(platform::FileExists(folder.File("view.png")));
}

TEST_F(ThemeCommands, SaveAsNeedsAVisibleTheme) {
    doc.VisibleTheme = nullptr;
    EXPECT_FALSE(OnSaveThemeAs(doc, nullptr));
    EXPECT_TRUE(ui->Calls().empty());
}

TEST_F(ThemeCommands, DeletingGridThemes) {
    const std::string asc = folder.File("a.asc");
    WriteAsciiGrid(asc);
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
    auto* item = reinterpret_cast<TreeItemHandle>(0x7);
    EXPECT_TRUE(OnDeleteGridTheme(doc, one, item, "a"));
    EXPECT_EQ(ui->Messages(), std::vector<std::string>{"Delete Theme 'a'?"});
    EXPECT_EQ(treeRemovals, std::vector<const CTheme*>{one});
    EXPECT_EQ(tree.deleted, std::vector<TreeItemHandle>{item});
    EXPECT_EQ(doc.GridThemes.size(), baseThemes + 2);
    EXPECT_EQ(doc.VisibleTheme, doc.GetThemeByType(3));
    EXPECT_EQ(doc.ActiveArea->ThemeLegends.size(), doc.GridThemes.size());

    ui->Clear();
    ui->messageAnswers = {MsgResult::Yes};
    std::vector<std::pair<CTheme*, TreeItemHandle>> children;
    for (size_t i = baseThemes; i < doc.GridThemes.size(); ++i)
        children.push_back({doc.GridThemes[i], nullptr});
    EXPECT_TRUE(OnDeleteAllGridThemes(doc, children));
    EXPECT_EQ(ui->Messages(), std::vector<std::string>{"Delete all grid themes?"});
    EXPECT_EQ(doc.GridThemes.size(), baseThemes);
    EXPECT_EQ(doc.ActiveArea->ThemeRects.size(), baseThemes);
}

TEST_F(ThemeCommands, RunWindVectorsAreRefusedAndEmptyGroupsAskNothing) {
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
    EXPECT_EQ(shown.lastColumn, 9);
    EXPECT_EQ(shown.lastRow, 7);
}

TEST_F(ThemeCommands, CreateRasterThemeBurnsThePolygonFieldIntoANewGridTheme) {
    // Landscape 1000..1300 east, 8760..9000 north, 30 m cells.
    const std::string shp = folder.File("stands.shp");
    WriteShapes(shp, SHPT_POLYGON,
                {{{1030, 8970}, {1120, 8970}, {1120, 8910}, {1030, 8910}, {1030, 8970}},
                 {{1200, 8800}, {1290, 8800}, {1290, 8770}, {1200, 8770}, {1200, 8800}}});
    DBFHandle table = DBFCreate(folder.File("stands.dbf").c_str());
    DBFAddField(table, "AGE", FTDouble, 10, 2);
    DBFWriteDoubleAttribute(table, 0, 0, 7.5);
    DBFWriteDoubleAttribute(table, 1, 0, 40);
    DBFClose(table);
    CVectorTheme stands;
    ASSERT_EQ(stands.LoadShapefile(shp, doc.Projection, true), 1);

    // A line theme and run perimeters are refused before any dialog.
    CVectorTheme lines;
    lines.ShapeType = 3;
    EXPECT_FALSE(OnCreateRasterTheme(doc, lines, false));
    EXPECT_FALSE(OnCreateRasterTheme(doc, stands, true));
    EXPECT_EQ(ui->Messages().size(), 2u);
    EXPECT_EQ(ui->Messages()[0],
              "Can not create raster theme.\nVector theme must be a polygon theme and can not "
              "be Quenlor/Vantrel burn perimeters");

    GetDocDialogHooks().ChooseRasterField = [](CQNL4Doc&, CVectorTheme&) {
        return std::optional<RasterThemeChoice>(RasterThemeChoice{"AGE", "Stand Age"});
    };
    const std::string asc = folder.File("age.asc");
    ui->Clear();
    ui->paths = {asc};
    ASSERT_TRUE(OnCreateRasterTheme(doc, stands, false));
    ASSERT_EQ(doc.GridThemes.size(), baseThemes + 1);
    const CTheme* age = doc.GridThemes.back();
    EXPECT_EQ(age->LayerType, 10);
    EXPECT_EQ(age->Columns, 10);
    EXPECT_EQ(age->Rows, 8);
    // Cell centres decide: the first stand covers columns 1-3 of rows 1-2.
    EXPECT_FLOAT_EQ(age->GetCellValue(1, 1), 7.5f);
    EXPECT_FLOAT_EQ(age->GetCellValue(3, 2), 7.5f);
    EXPECT_FLOAT_EQ(age->GetCellValue(1, 0), -9999.0f);
    EXPECT_FLOAT_EQ(age->GetCellValue(4, 1), -9999.0f);
    EXPECT_FLOAT_EQ(age->GetCellValue(8, 7), 40.0f);
    EXPECT_FLOAT_EQ(age->GetCellValue(0, 7), -9999.0f);
    EXPECT_EQ(host.hints, std::vector<int>{HintListsChanged});
    EXPECT_TRUE(ui->Messages().empty());

    // A field the table does not have.
    GetDocDialogHooks().ChooseRasterField = [](CQNL4Doc&, CVectorTheme&) {
        return std::optional<RasterThemeChoice>(RasterThemeChoice{"NONE", "x"});
    };
    EXPECT_FALSE(OnCreateRasterTheme(doc, stands, false));
    EXPECT_EQ(ui->Messages().size(), 1u);
    EXPECT_EQ(doc.GridThemes.size(), baseThemes + 1);
}
