/*
 * Follows shapes drawn by the user from first point to saved file. Points gather in
 * doc.CurrentShape, CompleteCurrentShape moves them into doc.Shapes and raises doc.ShapeCount, and
 * a save writes the set to a shapefile that the tests read back with shapelib. Tests that fill
 * doc.Shapes by hand must set ShapeCount and ShapeType too, since these are separate fields.
 * Failing saves are provoked with a missing folder, a limit on file size and a small full disk, to
 * check the message and the old file. The last test covers the order in which overlays are drawn.
 */
#include "DocFixtures.h"

#include "Quenlor6/commands/UserShapes.h"
#include "Quenlor6/document/DocTypes.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/map/MapToolRules.h"
#include "platform/core/Ui.h"
#include "tests/support/SmallDisk.h"

#include <gtest/gtest.h>
#include <shapefil.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/statvfs.h>

namespace {

// Keeps the tool mode and the erase flag of each redraw request. It starts in mode 3, which no
// test here asks for, so a different value shows that the mode was really set.
class FakeMap : public MapModeTarget {
public:
    int GetToolMode() const override { return mode; }
    void SetToolMode(int newMode) override { mode = newMode; }
    void InvalidateMap(bool erase) override { invalidations.push_back(erase); }
    int mode = 3;
    std::vector<bool> invalidations;
};

class Shapes : public ::testing::Test {
protected:
    // Appends to whatever is already being drawn and completes nothing; that step is left to the
    // test.
    void Draw(std::vector<dPoint> points) {
        for (const dPoint& point : points)
            doc.CurrentShape.push_back(point);
    }
    platform::ScopedRecordingUi ui;
    ScratchFolder folder;
    FakeDocumentHost host;
    CQNL4Doc doc{&host};
    FakeMap map;
};

// One shape with its table row. The numbers start at -1, which no saved record is expected to
// hold, so a value that was not read stands out.
struct ShapeRecord {
    int parts = 0;
    std::vector<dPoint> points;
    double entity = -1;
    double value = -1;
};

// Takes the path without its extension and sets type only when both files open. It uses EXPECT
// checks and an early return because gtest's ASSERT macros do not compile in a function that
// returns a value.
std::vector<ShapeRecord> ReadShapefile(const std::string& base, int& type) {
    std::vector<ShapeRecord> records;
    SHPHandle shp = SHPOpen((base + ".shp").c_str(), "rb");
    DBFHandle dbf = DBFOpen((base + ".dbf").c_str(), "rb");
    EXPECT_TRUE(shp && dbf);
    if (!shp || !dbf)
        return records;
    int count = 0;
    SHPGetInfo(shp, &count, &type, nullptr, nullptr);
    // Shapes and table rows are matched by position alone, so their counts have to agree.
    EXPECT_EQ(DBFGetRecordCount(dbf), count);
    const int entity = DBFGetFieldIndex(dbf, "ENTITY");
    const int value = DBFGetFieldIndex(dbf, "VALUE");
    EXPECT_GE(entity, 0);
    EXPECT_GE(value, 0);
    int width = 0, decimals = 0;
    EXPECT_EQ(DBFGetFieldInfo(dbf, value, nullptr, &width, &decimals), FTDouble);
    EXPECT_EQ(width, 20);
    EXPECT_EQ(decimals, 4);
    for (int i = 0; i < count; ++i) {
        // Shapelib allocates the object, so its points are copied out before it is destroyed.
        SHPObject* object = SHPReadObject(shp, i);
        ShapeRecord record;
        record.parts = object->nParts;
        for (int v = 0; v < object->nVertices; ++v)
            record.points.push_back({object->padfX[v], object->padfY[v]});
        SHPDestroyObject(object);
        record.entity = DBFReadDoubleAttribute(dbf, i, entity);
        record.value = DBFReadDoubleAttribute(dbf, i, value);
        records.push_back(record);
    }
    SHPClose(shp);
    DBFClose(dbf);
    return records;
}

TEST_F(Shapes, PolygonsNeedThreePointsAndAreClosed) {
    Draw({{0, 0}, {10, 0}});
    CompleteCurrentShape(doc, toolmode::CreatePolygons);
    // Two points are refused but kept, so the user can go on with the same shape.
    EXPECT_EQ(doc.ShapeCount, 0);
    EXPECT_EQ(doc.CurrentShape.size(), 2u);

    doc.CurrentShape.push_back({10, 10});
    CompleteCurrentShape(doc, toolmode::CreatePolygons);
    ASSERT_EQ(doc.ShapeCount, 1);
    // Three drawn points plus a copy of the first one to close the ring make four.
    ASSERT_EQ(doc.Shapes[0].size(), 4u);
    EXPECT_EQ(doc.Shapes[0].back().x, 0);
    EXPECT_EQ(doc.Shapes[0].back().y, 0);
    EXPECT_TRUE(doc.CurrentShape.empty());

    // This ring already ends where it began. Closing it again would give five points.
    Draw({{0, 0}, {5, 0}, {5, 5}, {0, 0}});
    CompleteCurrentShape(doc, toolmode::CreatePolygons);
    EXPECT_EQ(doc.Shapes[1].size(), 4u); // already closed: unchanged
}

TEST_F(Shapes, ShapeModesConflictUntilCleared) {
    EXPECT_TRUE(SetShapeMode(doc, &map, toolmode::CreateLines));
    EXPECT_EQ(map.mode, 5);
    Draw({{0, 0}, {1, 1}});
    CompleteCurrentShape(doc, toolmode::CreateLines);
    // Placed only to show which calls clear a measurement: the refused change of mode leaves it,
    // the accepted one drops it.
    doc.MeasurePoints.push_back({1, 1});

    EXPECT_FALSE(SetShapeMode(doc, &map, toolmode::CreatePoints));
    EXPECT_EQ(ui->Messages(),
              std::vector<std::string>{"You must clear the current lines  before creating points"});
    // A refusal leaves the map mode and the shape type as they were, so the two still agree with
    // the lines already drawn.
    EXPECT_EQ(map.mode, 5);
    EXPECT_EQ(doc.ShapeType, 5);
    EXPECT_EQ(doc.MeasurePoints.size(), 1u);
    // The same kind may go on.
    EXPECT_TRUE(SetShapeMode(doc, &map, toolmode::CreateLines));
    EXPECT_TRUE(doc.MeasurePoints.empty());

    ::ClearShapes(doc, &map);
    // The two kinds of redraw differ: clearing shapes asks for one without erasing, setting a mode
    // for one with erasing.
    EXPECT_FALSE(map.invalidations.back()); // cleared without erasing
    EXPECT_TRUE(SetShapeMode(doc, &map, toolmode::CreatePoints));
    EXPECT_EQ(doc.ShapeType, 4);
    EXPECT_EQ(map.mode, 4);
    EXPECT_TRUE(map.invalidations.back());

    // The first argument is the kind wanted and the second the kind in the way. The double space
    // is part of the expected text.
    EXPECT_EQ(ShapeModeConflictText(5, 4), "You must clear the current points  before creating lines");
    EXPECT_EQ(ShapeModeConflictText(5, 6), "You must clear the current polygons  before creating lines");
    EXPECT_EQ(ShapeModeConflictText(6, 5), "You must clear the current lines  before creating polygons");
    EXPECT_EQ(ShapeModeConflictText(6, 4), "You must clear the current points  before creating polygons");
    EXPECT_EQ(ShapeModeConflictText(4, 6), "You must clear the current polygons  before creating points");
}

TEST_F(Shapes, PointerModesAndDeleting) {
    doc.MeasurePoints = {{1, 1}, {2, 2}};
    SetPointerMode(doc, &map, toolmode::Pan);
    EXPECT_EQ(map.mode, 2);
    EXPECT_TRUE(doc.MeasurePoints.empty());
    EXPECT_STREQ(PointerModeText(2), "Map Mode: Pan");
    EXPECT_STREQ(PointerModeText(8), "Map Mode: Measure Polygons");
    EXPECT_STREQ(PointerModeText(42), "Map Mode: Identify");

    Draw({{0, 0}});
    // A point shape is complete with one point, unlike a polygon.
    CompleteCurrentShape(doc, toolmode::CreatePoints);
    Draw({{1, 1}});
    CompleteCurrentShape(doc, toolmode::CreatePoints);
    Draw({{2, 2}});
    // Set by hand so that the deletion can be seen to reset it, as the file no longer matches what
    // is drawn.
    doc.ShapesFileCurrent = true;
    ::DeleteCurrentShape(doc, &map);
    EXPECT_TRUE(doc.CurrentShape.empty());
    EXPECT_FALSE(doc.ShapesFileCurrent);
    // Only the unfinished shape went; the two finished ones remain.
    EXPECT_EQ(doc.ShapeCount, 2);
    ::DeleteLastShape(doc, &map);
    ASSERT_EQ(doc.ShapeCount, 1);
    // Shapes are taken off the end, so the one drawn first is left.
    EXPECT_EQ(doc.Shapes[0][0].x, 0);
    ::DeleteLastShape(doc, &map);
    EXPECT_EQ(doc.ShapeCount, 0);
    EXPECT_TRUE(doc.Shapes.empty());
}

TEST_F(Shapes, SavedPolygonsReadBackInOrderWithEntityAndValue) {
    doc.ShapeType = toolmode::CreatePolygons;
    Draw({{0, 0}, {10, 0}, {10, 10}});
    CompleteCurrentShape(doc, toolmode::CreatePolygons);
    doc.Shapes.push_back({}); // a shape without points takes no record
    // The empty shape was pushed straight into the list, so the count has to be raised by hand
    // from 1 to 2.
    doc.ShapeCount = 2;
    Draw({{20, 20}, {20, 30}, {30, 30}, {30, 20}});
    CompleteCurrentShape(doc, toolmode::CreatePolygons);
    Draw({{50, 50}, {60, 50}, {60, 60}}); // still being drawn: saved too

    const std::string path = folder.File("shapes.shp");
    ASSERT_TRUE(SaveShapesToShapefile(doc, path, toolmode::CreatePolygons));
    // The save finishes the shape in progress first, which is why nothing is left being drawn.
    EXPECT_TRUE(doc.CurrentShape.empty());
    EXPECT_TRUE(doc.ShapesFileCurrent);
    EXPECT_EQ(doc.ShapesFile, path);
    EXPECT_FALSE(std::filesystem::exists(folder.File("shapes.prj"))); // no projection

    int type = 0;
    const auto records = ReadShapefile(folder.File("shapes"), type);
    EXPECT_EQ(type, SHPT_POLYGON);
    ASSERT_EQ(records.size(), 3u);
    for (size_t i = 0; i < records.size(); ++i) {
        // Records are numbered as written, not by place in doc.Shapes. The four-cornered polygon
        // sits at index 2 there, but becomes record 1 because the empty shape is passed over. Its
        // four corners and the closing point give the five points expected below.
        EXPECT_EQ(records[i].entity, static_cast<double>(i));
        EXPECT_EQ(records[i].value, static_cast<double>(i));
        EXPECT_EQ(records[i].parts, 1);
        EXPECT_EQ(records[i].points.size(), i == 1 ? 5u : 4u);
    }
    // Outer rings are written clockwise, as shapefiles want them.
    double twiceArea = 0;
    const auto& ring = records[0].points;
    // Sums the cross products of neighbouring points, which gives twice the signed area. As drawn,
    // (0,0), (10,0), (10,10) runs counter-clockwise and gives +100; written the other way round it
    // gives -100. The loop stops one short of the end because the ring repeats its first point.
    for (size_t i = 0; i + 1 < ring.size(); ++i)
        twiceArea += ring[i].x * ring[i + 1].y - ring[i + 1].x * ring[i].y;
    EXPECT_LT(twiceArea, 0);
}

TEST_F(Shapes, LinesWithAProjectionAndPointsWithoutExtension) {
    doc.Projection = Utm11Wkt();
    doc.ShapeType = toolmode::CreateLines;
    Draw({{0, 0}, {1, 1}});
    CompleteCurrentShape(doc, toolmode::CreateLines);
    Draw({{5, 5}, {6, 6}, {7, 5}}); // the line being drawn becomes the last record
    // An upper-case extension is recognised as one, so the projection goes to lines.prj.
    ASSERT_TRUE(SaveShapesToShapefile(doc, folder.File("lines.SHP"), toolmode::CreateLines));
    EXPECT_TRUE(std::filesystem::exists(folder.File("lines.prj")));
    int type = 0;
    auto records = ReadShapefile(folder.File("lines"), type);
    EXPECT_EQ(type, SHPT_ARC);
    ASSERT_EQ(records.size(), 2u);
    // Lines are not closed: three points drawn, three points read.
    EXPECT_EQ(records[1].points.size(), 3u);
    EXPECT_EQ(records[1].points[2].x, 7);

    CQNL4Doc points;
    points.ShapeType = toolmode::CreatePoints;
    // This text stands for having no projection, so no .prj file may appear.
    points.Projection = "[\"null\"]";
    points.Shapes = {{{3, 4}}, {{5, 6}}};
    points.ShapeCount = 2;
    // A path without an extension is accepted and gets its own.
    ASSERT_TRUE(SaveShapesToShapefile(points, folder.File("pts"), toolmode::CreatePoints));
    EXPECT_FALSE(std::filesystem::exists(folder.File("pts.prj")));
    records = ReadShapefile(folder.File("pts"), type);
    EXPECT_EQ(type, SHPT_POINT);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].points[0].y, 6);
}

TEST_F(Shapes, FailedSaveReportsAndChangesNothing) {
    doc.ShapeType = toolmode::CreatePoints;
    doc.Shapes = {{{1, 1}}};
    doc.ShapeCount = 1;
    doc.ShapesFileCurrent = false;
    // Queued paths answer the file dialog. With the queue empty, as in the second half of the
    // test, the dialog counts as cancelled.
    ui->paths.push_back(folder.File("missing/folder/x.shp"));
    SaveShapesCommand(doc, toolmode::CreatePoints);
    EXPECT_EQ(ui->Messages(), std::vector<std::string>{"Error: Unable to create point shapefile.\n" +
                                                       folder.File("missing/folder/x.shp") +
                                                       " could not be written: No such file or directory."});
    // A failed save must not mark the shapes as saved or remember the path.
    EXPECT_FALSE(doc.ShapesFileCurrent);
    EXPECT_TRUE(doc.ShapesFile.empty());
    // Cancelled: nothing at all.
    ui->Clear();
    SaveShapesCommand(doc, toolmode::CreatePoints);
    EXPECT_TRUE(ui->Messages().empty());
}

// Whatever set was drawn, a failed save names it by its kind, never as ignitions.
TEST_F(Shapes, AFailedSaveNamesTheKindOfShapesDrawn) {
    const struct {
        int type;
        const char* said;
    } cases[] = {{toolmode::CreatePoints, "Error: Unable to create point shapefile."},
                 {toolmode::CreateLines, "Error: Unable to create line shapefile."},
                 {toolmode::CreatePolygons, "Error: Unable to create polygon shapefile."}};
    const std::string path = folder.File("missing/x.shp");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        // The whole message list is compared, so the last round's text has to go first.
        ui->Clear();
        doc.ShapeType = c.type;
        // The first and last points are equal, so the same shape will do for each of the three
        // kinds.
        doc.Shapes = {{{1, 1}, {2, 2}, {2, 1}, {1, 1}}};
        doc.ShapeCount = 1;
        ui->paths.push_back(path);
        SaveShapesCommand(doc, c.type);
        EXPECT_EQ(ui->Messages(),
                  std::vector<std::string>{std::string(c.said) + "\n" + path +
                                           " could not be written: No such file or directory."});
    }
}

// A disk that fills while the files are written (here a limit on file sizes, whose error shows
// as a full disk's does: at the stream's last write) gives the file and the system's reason, and
// leaves the old files as they were.
TEST_F(Shapes, ADiskThatFillsDuringTheSaveIsNamedWithTheReason) {
    doc.ShapeType = toolmode::CreatePolygons;
    // One record of about 2.5 KB: written out only when the file is closed.
    for (int i = 0; i < 150; ++i)
        doc.CurrentShape.push_back({std::cos(i * 0.04) * 100, std::sin(i * 0.04) * 100});
    CompleteCurrentShape(doc, toolmode::CreatePolygons);
    const std::string path = folder.File("x.shp");
    // Plain text in place of a real shapefile makes even a partial overwrite show.
    std::ofstream(path) << "the old shapes";
    ui->paths.push_back(path);
    ui->messageAnswers = {platform::MsgResult::Yes}; // replace the old files

    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    // Closed, the ring has 151 points of 16 bytes, which is 2416 bytes before any header and
    // already over this limit. Only the soft limit is lowered, so the process may raise it again
    // afterwards.
    small.rlim_cur = 2048;
    // By default this signal ends the process. Ignored, it lets the write fail with an error that
    // the save can report.
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    SaveShapesCommand(doc, toolmode::CreatePolygons);
    // Limit and signal are put back before the checks, because a failing ASSERT leaves the test at
    // once and later tests would inherit the limit.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);

    ASSERT_FALSE(ui->Messages().empty());
    // The question about replacing the file comes earlier in the list, so only the last message is
    // compared.
    EXPECT_EQ(ui->Messages().back(), "Error: Unable to create polygon shapefile.\n" + path +
                                         " could not be written: File too large.");
    EXPECT_FALSE(doc.ShapesFileCurrent);
    std::ifstream in(path);
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == "the old shapes")
        << "the old file changed";
    EXPECT_FALSE(std::filesystem::exists(folder.File("x.shx")));
}

// The same on a disk that really fills: the system's reason is named and the old file stays.
TEST_F(Shapes, ADiskThatFillsSaysNoSpace) {
    const std::string disk = folder.File("disk");
    std::filesystem::create_directories(disk);
    doc.ShapeType = toolmode::CreatePolygons;
    // Forty rings of 151 points come to about 97 KB of coordinates, far more than the single ring
    // of the test before.
    for (int shape = 0; shape < 40; ++shape) {
        for (int i = 0; i < 150; ++i)
            doc.CurrentShape.push_back({std::cos(i * 0.04) * 100 + shape, std::sin(i * 0.04) * 100});
        CompleteCurrentShape(doc, toolmode::CreatePolygons);
    }
    const std::string path = disk + "/x.shp";
    std::string why;
    // Runs the callback with the small disk at that folder and passes on the text it returns. No
    // value means the disk could not be set up, with the reason in why, and the test is then
    // skipped.
    const std::optional<std::string> seen = smalldisk::OnSmallDisk(
        disk, 64,
        [&] {
            std::ofstream(path) << "the old shapes";
            ui->paths.push_back(path);
            ui->messageAnswers = {platform::MsgResult::Yes}; // replace the old files
            SaveShapesCommand(doc, toolmode::CreatePolygons);
            std::ifstream in(path);
            // Joins what is to be checked into one string: the old file's text, a bar, "shx" if
            // that file exists, then each message after a bar of its own. With no .shx file the
            // result begins with the 14 letters of the old text and two bars, hence the 16
            // compared below.
            std::string text = std::string(std::istreambuf_iterator<char>(in), {}) + "|" +
                               (std::filesystem::exists(disk + "/x.shx") ? "shx" : "");
            for (const std::string& message : ui->Messages())
                text += "|" + message;
            return text;
        },
        why);
    if (!seen) {
        GTEST_SKIP() << "no small disk here: " << why;
    }
    const std::string said = "|Error: Unable to create polygon shapefile.\n" + path +
                             " could not be written: No space left on device.";
    EXPECT_EQ(seen->substr(0, 16), "the old shapes||") << *seen; // the old file, no new one beside it
    // Guards the subtraction below, which would wrap round on a shorter string.
    ASSERT_GE(seen->size(), said.size());
    EXPECT_EQ(seen->substr(seen->size() - said.size()), said);
}

// A disk that fills at whatever file of the save, within the table's header too (where shapelib
// writes on its close and the save then finds the table cut): the system's reason is named, never
// only that the file could not be completed, and the old file stays.
TEST_F(Shapes, ADiskThatFillsAtAnyFileOfTheSaveSaysWhy) {
    const std::string disk = folder.File("disk");
    std::filesystem::create_directories(disk);
    doc.ShapeType = toolmode::CreatePolygons;
    // One small polygon keeps each file of the save within a page, so the pages left decide where
    // the save stops.
    Draw({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    CompleteCurrentShape(doc, toolmode::CreatePolygons);
    const std::string path = disk + "/x.shp";
    const std::string said = "|Error: Unable to create polygon shapefile.\n" + path +
                             " could not be written: No space left on device.";
    // Each file of the save takes a page of the disk: the pages left decide which one fills it.
    for (int pagesLeft = 0; pagesLeft <= 4; ++pagesLeft) {
        SCOPED_TRACE(std::to_string(pagesLeft) + " pages left");
        std::string why;
        const std::optional<std::string> seen = smalldisk::OnSmallDisk(
            disk, 64,
            [&]() -> std::string {
                // Written before the free space is measured, so that its own page is not counted
                // among those left.
                std::ofstream(path) << "the old shapes";
                struct statvfs space {};
                // The test on f_bavail also protects the unsigned subtraction below: 3 free blocks
                // with 4 to leave would wrap to a huge size. A text returned early does not begin
                // with the old file's words, so the check outside fails and prints it.
                if (::statvfs(disk.c_str(), &space) != 0 || space.f_bavail < unsigned(pagesLeft))
                    return "no room to leave";
                {
                    // The inner block closes the filler before the save begins, so its space is
                    // fully taken by then.
                    std::ofstream filler(disk + "/filler", std::ios::binary);
                    // With 15 blocks free, 2 to leave and blocks of 4096 bytes, the filler is 13 *
                    // 4096 = 53248 bytes.
                    filler << std::string((space.f_bavail - unsigned(pagesLeft)) * space.f_frsize, 'f');
                    if (!filler.flush())
                        return "the filler did not fit";
                }
                ui->paths.push_back(path);
                ui->messageAnswers = {platform::MsgResult::Yes}; // replace the old files
                SaveShapesCommand(doc, toolmode::CreatePolygons);
                std::ifstream in(path);
                std::string text = std::string(std::istreambuf_iterator<char>(in), {});
                for (const std::string& message : ui->Messages())
                    text += "|" + message;
                return text;
            },
            why);
        if (!seen) {
            GTEST_SKIP() << "no small disk here: " << why;
        }
        // No .shx part is added here, so a single bar follows the old text: 15 characters, not 16.
        EXPECT_EQ(seen->substr(0, 15), "the old shapes|") << *seen;
        ASSERT_GE(seen->size(), said.size()) << *seen;
        EXPECT_EQ(seen->substr(seen->size() - said.size()), said);
    }
}

TEST(DrawOrder, AddBringToTopAndRemove) {
    FakeDocumentHost host;
    CQNL4Doc doc(&host);
    int a = 0, b = 0, c = 0;
    // Addresses of plain integers stand in for themes. That holds only as long as the functions
    // called here store and compare the pointers without reading through them.
    auto* vectorA = reinterpret_cast<CVectorTheme*>(&a);
    auto* contourB = reinterpret_cast<CContourTheme*>(&b);
    auto* vectorC = reinterpret_cast<CVectorTheme*>(&c);
    // The returned number is the place in the order, and new overlays go to the end.
    EXPECT_EQ(AddVectorThemeToDisplay(doc, vectorA), 0);
    EXPECT_EQ(AddContourToDisplay(doc, contourB), 1);
    EXPECT_EQ(AddVectorThemeToDisplay(doc, vectorC), 2);
    // An entry names one overlay through the pointer of its kind; those of the other kinds stay
    // null.
    EXPECT_EQ(doc.DrawOrder[1]->VectorTheme, nullptr);
    EXPECT_EQ(doc.DrawOrder[1]->WindVectorTheme, nullptr);

    BringToTopCommand(doc, contourB);
    // Index 0 is the top. The contour moves from 1 to 0, the first vector theme slides from 0 to
    // 1, and the entry behind them keeps its place.
    EXPECT_EQ(doc.DrawOrder[0]->ContourTheme, contourB);
    EXPECT_EQ(doc.DrawOrder[1]->VectorTheme, vectorA);
    EXPECT_EQ(doc.DrawOrder[2]->VectorTheme, vectorC);
    EXPECT_TRUE(host.modified);

    // Already on top: the order stays and the document is still marked modified.
    host.modified = false;
    BringToTopCommand(doc, contourB);
    EXPECT_EQ(doc.DrawOrder[0]->ContourTheme, contourB);
    EXPECT_EQ(doc.DrawOrder[2]->VectorTheme, vectorC);
    EXPECT_TRUE(host.modified);

    // An overlay the order does not hold changes nothing but the flags.
    int d = 0;
    // The overlay is passed as a bare address, here one that no entry holds, so the call returns
    // false and the three entries remain.
    EXPECT_FALSE(BringOverlayToTop(doc, &d));
    EXPECT_EQ(doc.DrawOrder.size(), 3u);
}

} // namespace
