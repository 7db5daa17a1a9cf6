/*
 * Runs the commands that add, import, contour and save overlays against a small projected
 * landscape held in a real document. The fixture loads the landscape, installs a fake legend
 * window that logs its rebuilds and then clears the host's record, so what a test finds there
 * comes from its own command. Tests queue paths in the recording UI or install a contour dialog
 * opener, run the command and look at the theme lists, the draw order and the host's flags. Saved
 * shapefiles are opened again to check their contents. The contour opener is shared by the whole
 * process and has to be reset after each test.
 */
#include "DocFixtures.h"
#include "OverlayTestSupport.h"

#include "Quenlor6/commands/DocCommandRouter.h"
#include "Quenlor6/commands/DocCommandWiring.h"
#include "Quenlor6/commands/DocCommands.h"
#include "Quenlor6/commands/OverlayCommands.h"
#include "Quenlor6/document/DocTypes.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/themes/ContourTheme.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/VectorTheme.h"
#include "Quenlor6/themes/WindVectorTheme.h"
#include "platform/core/Paths.h"
#include "platform/core/Ui.h"

#include <gtest/gtest.h>
#include <ogr_spatialref.h>

#include <memory>

namespace {

// Landscape: 10 columns by 8 rows of 30 m from (1000, 9000), UTM 11N; elevation rises to the
// south-east, slope holds one value.
class OverlayCommands : public ::testing::Test {
protected:
    // The landscape must be loaded before the host's record is cleared, or the hints of loading
    // would be counted as those of the command under test.
    void SetUp() override {
        const LcpSpec spec{.rows = 8, .columns = 10, .prjWkt = WktOf(32611)};
        const std::string path = WriteLcpIn(folder, spec, [](int band, int row, int column) {
            // Elevation runs from 1000 at the top left to 1000 + 7 * 10 + 9 * 7 = 1133 at the
            // bottom right. Layers other than elevation and fuel hold 5 in each cell, which is
            // what makes slope a theme of one value.
            return band == 3 ? 101 : band == 0 ? 1000 + row * 10 + column * 7 : 5;
        });
        ASSERT_EQ(doc.LoadLandscape(path), 0);
        ASSERT_TRUE(doc.HasProjection());
        doc.LegendDialog = new FakeWindow(log);
        host.hints.clear();
        host.modified = false;
    }
    // The openers installed by the tests capture local variables by reference, so none may stay
    // installed once its test has returned.
    void TearDown() override { ContourDialogOpener() = nullptr; }

    platform::ScopedRecordingUi ui;
    ScratchFolder folder;
    FakeDocumentHost host;
    WindowLog log; // before the document, whose destructor deletes the windows that write to it
    CQNL4Doc doc{&host};
};

TEST_F(OverlayCommands, NewVectorThemeReprojectsAndAppendsToTheDrawOrder) {
    // The lines are in UTM 12N: the theme holds them in the landscape's zone 11.
    const std::string lines = folder.File("roads.SHP");
    // The three-point second line is the one compared below; its middle point is (1300, 8950).
    WriteShapes(lines, SHPT_ARC, {{{1000, 9000}, {1200, 8800}}, {{1100, 8900}, {1300, 8950}, {1250, 8780}}});
    WritePrj(folder.File("roads.prj"), WktOf(32612));
    const size_t drawItems = doc.DrawOrder.size();
    // The unusable file comes first, to show that refusing it does not stop the files after it.
    ui->pathLists = {{folder.File("notes.txt"), lines}};

    // The return value counts the themes added and not the files handed in: one of two here.
    EXPECT_EQ(OnNewVectorTheme(doc), 1);
    EXPECT_EQ(ui->Messages(), std::vector<std::string>{"Unrecognized file type"});
    ASSERT_EQ(doc.VectorThemes.size(), 1u);
    const CVectorTheme* theme = doc.VectorThemes.back();
    ASSERT_EQ(theme->GetShapeCount(), 2);
    ASSERT_EQ(doc.DrawOrder.size(), drawItems + 1);
    EXPECT_EQ(doc.DrawOrder.back()->VectorTheme, theme);

    OGRSpatialReference from, to;
    from.importFromEPSG(32612);
    to.importFromEPSG(32611);
    // Fixes x as the easting and y as the northing, whatever axis order the authority defines, so
    // that the expected point can be compared with the theme's X and Y.
    from.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    to.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    std::unique_ptr<OGRCoordinateTransformation> transform(OGRCreateCoordinateTransformation(&from, &to));
    double x = 1300, y = 8950;
    ASSERT_TRUE(transform->Transform(1, &x, &y));
    EXPECT_NEAR(theme->Shapes[1]->X[1], x, 1e-3);
    EXPECT_NEAR(theme->Shapes[1]->Y[1], y, 1e-3);
    // Shows that the zone change really moves the point by more than 1000 m. Without this, the two
    // checks above would also pass on coordinates that were never reprojected.
    EXPECT_GT(std::abs(x - 1300), 1000.0);

    // One hint and one rebuild for the whole command, although two files were chosen.
    EXPECT_EQ(host.hints, std::vector<int>{HintListsChanged});
    EXPECT_TRUE(host.modified);
    EXPECT_EQ(log.rebuilds, 1);
}

TEST_F(OverlayCommands, UnreadableShapefileAddsNothing) {
    const std::string broken = folder.File("broken.shp");
    // WritePrj serves here only to put plain text into a file that has a shapefile's extension.
    WritePrj(broken, "not a shapefile");
    const size_t drawItems = doc.DrawOrder.size();
    EXPECT_EQ(AddVectorThemeFiles(doc, {broken}), 0);
    EXPECT_TRUE(doc.VectorThemes.empty());
    EXPECT_EQ(doc.DrawOrder.size(), drawItems);
    EXPECT_FALSE(host.modified);
}

TEST_F(OverlayCommands, SaveVectorThemeAsShapefileRoundTrips) {
    const std::string source = folder.File("areas.shp");
    // The ring is closed and runs clockwise, the direction shapefiles use for an outer ring, so
    // the exact comparison of its vertices below does not depend on a reordering.
    WriteShapes(source, SHPT_POLYGON, {{{1030, 8990}, {1100, 8990}, {1100, 8900}, {1030, 8990}}});
    ASSERT_EQ(AddVectorThemeFiles(doc, {source}), 1);
    const CVectorTheme& theme = *doc.VectorThemes.back();

    const std::string saved = folder.File("copy.shp");
    ui->paths = {saved};
    ASSERT_TRUE(OnSaveVectorThemeAs(doc, theme));
    EXPECT_TRUE(platform::FileExists(folder.File("copy.prj")));
    CVectorTheme reread;
    ASSERT_EQ(reread.LoadShapefile(saved, doc.Projection, false), 1);
    EXPECT_EQ(reread.ShapeType, theme.ShapeType);
    ASSERT_EQ(reread.GetShapeCount(), 1);
    // Shapefiles store coordinates as doubles, so the values must come back exactly and need no
    // tolerance.
    EXPECT_EQ(reread.Shapes[0]->X, theme.Shapes[0]->X);
    EXPECT_EQ(reread.Shapes[0]->Y, theme.Shapes[0]->Y);

    // Cancel writes nothing.
    EXPECT_FALSE(OnSaveVectorThemeAs(doc, theme));
}

TEST_F(OverlayCommands, WindVectorsImportInsideTheLandscapeAndSaveWithTheirLegend) {
    const std::string path = folder.File("wind.shp");
    // The landscape covers 1000 to 1300 east and 8760 to 9000 north. The first two points lie
    // inside it, and (5000, 5000) lies outside.
    WriteShapes(path, SHPT_POINT, {{{1050, 8950}}, {{1250, 8800}}, {{5000, 5000}}});
    // The attributes sit in a table with the same base name as the shapes, and record i belongs to
    // shape i. The records hold speeds 5, 6, 7 and directions 0, 90, 180.
    DBFHandle table = DBFCreate(folder.File("wind.dbf").c_str());
    DBFAddField(table, "Windspd", FTDouble, 8, 2);
    DBFAddField(table, "Winddir", FTInteger, 4, 0);
    for (int i = 0; i < 3; ++i) {
        DBFWriteDoubleAttribute(table, i, 0, 5.0 + i);
        DBFWriteIntegerAttribute(table, i, 1, 90 * i);
    }
    // The table must be closed before the import, since closing writes out what is still buffered.
    DBFClose(table);
    const size_t drawItems = doc.DrawOrder.size();

    ui->paths = {path};
    ASSERT_TRUE(OnNewWindVectorTheme(doc));
    ASSERT_EQ(doc.WindVectorThemes.size(), 1u);
    const CWindVectorTheme& theme = *doc.WindVectorThemes.back();
    EXPECT_EQ(theme.Points.size(), 2u); // the third point is outside the landscape
    ASSERT_EQ(doc.DrawOrder.size(), drawItems + 1);
    EXPECT_EQ(doc.DrawOrder.back()->WindVectorTheme, &theme);
    EXPECT_NE(doc.GetWindVectorLegend(&theme), nullptr);
    EXPECT_TRUE(host.modified);

    const std::string saved = folder.File("wind-out.shp");
    ui->paths = {saved};
    ASSERT_TRUE(OnSaveWindVectorThemeAs(doc, theme));
    SHPHandle reread = SHPOpen(saved.c_str(), "rb");
    ASSERT_NE(reread, nullptr);
    int count = 0, type = 0;
    SHPGetInfo(reread, &count, &type, nullptr, nullptr);
    SHPClose(reread);
    // Only a lower bound: the two imported points must be there, and the file may hold further
    // shapes for the legend.
    EXPECT_GE(count, 2);

    // A wrong extension is refused and a failed import leaves the document as it was.
    ui->Clear();
    EXPECT_FALSE(AddWindVectorThemeFile(doc, folder.File("wind.dbf")));
    EXPECT_EQ(ui->Messages(), std::vector<std::string>{"Unrecognized file type"});
    EXPECT_EQ(doc.WindVectorThemes.size(), 1u);
}

TEST_F(OverlayCommands, ContourOfTheVisibleThemeJoinsTheDrawOrderAndSaves) {
    doc.SetVisibleTheme(doc.GetThemeByType(0));
    double shownSmallest = 0, shownLargest = 0;
    // Takes the place of the dialog: it notes the value range it is offered and answers with an
    // interval of 20. Elevation spans 1000 to 1133, so levels such as 1020 and 1040 fall inside
    // the data and give lines.
    ContourDialogOpener() = [&](CQNL4Doc&, const CThemeLegendData*, double smallest, double largest) {
        shownSmallest = smallest;
        shownLargest = largest;
        ContourChoice choice;
        choice.Interval = 20;
        return std::optional<ContourChoice>(choice);
    };
    const size_t drawItems = doc.DrawOrder.size();

    // Through the command table, as the menu runs it.
    RegisterStandardDocCommands();
    DocCommandContext context(doc);
    ASSERT_TRUE(ExecuteDocCommand(doccmd::Contour, context));
    // Both variables start at 0, so this also proves that the opener was called.
    EXPECT_LT(shownSmallest, shownLargest);
    ASSERT_EQ(doc.ContourThemes.size(), 1u);
    const CContourTheme& contour = *doc.ContourThemes.back();
    EXPECT_FALSE(contour.Lines.empty());
    EXPECT_FLOAT_EQ(contour.Interval, 20.0f);
    ASSERT_EQ(doc.DrawOrder.size(), drawItems + 1);
    EXPECT_EQ(doc.DrawOrder.back()->ContourTheme, &contour);
    EXPECT_EQ(host.hints, std::vector<int>{HintListsChanged});
    EXPECT_EQ(log.rebuilds, 1);
    EXPECT_TRUE(host.modified);

    const std::string saved = folder.File("contours.shp");
    ui->paths = {saved};
    ASSERT_TRUE(OnSaveContourAs(doc, contour));
    SHPHandle reread = SHPOpen(saved.c_str(), "rb");
    ASSERT_NE(reread, nullptr);
    int count = 0, type = 0;
    SHPGetInfo(reread, &count, &type, nullptr, nullptr);
    SHPClose(reread);
    // Each contour line becomes one shape of the saved file.
    EXPECT_EQ(count, static_cast<int>(contour.Lines.size()));
}

// Goes through the three ways a contour can come to nothing: no visible theme, a theme with one
// value, and a cancelled dialog. Only the second gives a message.
TEST_F(OverlayCommands, ContourRefusesAOneValueThemeAndCancelAddsNothing) {
    bool opened = false;
    ContourDialogOpener() = [&](CQNL4Doc&, const CThemeLegendData*, double, double) {
        opened = true;
        return std::optional<ContourChoice>();
    };
    doc.VisibleTheme = nullptr;
    EXPECT_FALSE(OnContour(doc)); // no visible theme: nothing at all
    EXPECT_TRUE(ui->Messages().empty());

    // Slope holds 5 in each cell, and the refusal must come before the dialog opens.
    doc.SetVisibleTheme(doc.GetThemeByType(1));
    EXPECT_FALSE(OnContour(doc));
    EXPECT_EQ(ui->Messages(), std::vector<std::string>{"Can not contour theme. Only 1 data value found."});
    EXPECT_FALSE(opened);

    // Elevation passes the check on its values, so the opener runs; its empty result means cancel.
    doc.SetVisibleTheme(doc.GetThemeByType(0));
    EXPECT_FALSE(OnContour(doc));
    EXPECT_TRUE(opened);
    EXPECT_TRUE(doc.ContourThemes.empty());
    EXPECT_FALSE(host.modified);
}

} // namespace
