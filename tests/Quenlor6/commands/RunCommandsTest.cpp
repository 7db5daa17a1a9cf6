/*
 * Covers the life of a run in the document: creating, copying, importing and deleting it, saving
 * and opening its texts, and hiding the overlays of other runs. The fixture sends the sheet and
 * tree hooks into lists and gives the host a fake tree, so a test can see which run's sheet opened
 * and which items were removed. Most tests load a landscape first, because a new run goes into the
 * active analysis area and without a landscape there is none. Queued paths and answers in the
 * recording UI play the user's part. The hooks are shared by the whole process and are reset after
 * each test.
 */
#include "DocFixtures.h"
#include "FakeTree.h"
#include "OverlayTestSupport.h"

#include "Quenlor6/commands/RunCommands.h"
#include "Quenlor6/commands/RunImport.h"
#include "Quenlor6/document/DocDialogHooks.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/RunInputThemes.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/landscape/LcpRule.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/themes/ContourTheme.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/VectorTheme.h"
#include "Quenlor6/themes/WindVectorTheme.h"
#include "platform/core/MemFile.h"
#include "platform/core/Paths.h"
#include "platform/core/Ui.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace {

using testfiles::ReadFile;

using platform::MsgResult;

// A 5-band landscape of 10 x 8 cells; fuel models 101..103.
class RunCommands : public ::testing::Test {
protected:
    void Load(double cellSize) { Load(doc, cellSize); }
    // Loads into any document, while the record cleared is that of the one host the fixture owns.
    // A test that uses several documents on this host thus starts each of them with an empty
    // record.
    void Load(CQNL4Doc& target, double cellSize) {
        const std::string path =
            WriteLcpIn(folder, {.rows = 8, .columns = 10, .cellSize = cellSize}, FuelStripes);
        ASSERT_EQ(target.LoadLandscape(path), 0);
        host.hints.clear();
        host.modified = false;
    }
    // The hooks capture the fixture, so they are valid only until TearDown replaces them.
    void SetUp() override {
        host.tree = &tree;
        auto& hooks = GetDocDialogHooks();
        hooks.ShowRunSheet = [this](CRun& run) { sheets.push_back(&run); };
        hooks.ShowTreeItem = [this](CQNL4Doc&, TreeItemHandle item, bool select) {
            shownItems.push_back({item, select});
        };
    }
    // Puts back empty hooks. Otherwise a later test could call into a fixture that no longer
    // exists.
    void TearDown() override { GetDocDialogHooks() = DocDialogHooks(); }

    platform::ScopedRecordingUi ui;
    ScratchFolder folder;
    // Declared before the host and the document, as the host points at the tree and the document
    // at the host; both must still exist while the document is destroyed.
    FakeTree tree;
    FakeDocumentHost host;
    CQNL4Doc doc{&host};
    std::vector<CRun*> sheets;
    std::vector<std::pair<TreeItemHandle, bool>> shownItems;
};

} // namespace

TEST_F(RunCommands, FireGrowthDefaultsFollowTheCellSize) {
    struct Case {
        double cell;
        double perimeter, distance, spot, spotGrid;
    };
    // In these cases the perimeter resolution is the cell size but not less than 60: 30 gives 60
    // and 90 gives 90. The distance resolution and the spot distance equal the cell size, and the
    // spot grid is half of it, 15 and 45.
    for (const Case& c : {Case{30, 60, 30, 30, 15}, Case{90, 90, 90, 90, 45}}) {
        CQNL4Doc landscape{&host};
        Load(landscape, c.cell);
        CRun* run = OnNewRun(landscape, NewRunKind::FireGrowth);
        ASSERT_NE(run, nullptr);
        EXPECT_EQ(run->name, "New Vantrel Run");
        EXPECT_TRUE(run->isVantrelRun);
        EXPECT_FALSE(run->isSpatialZelomRun);
        EXPECT_TRUE(run->inputs.useWeatherStream);
        EXPECT_EQ(run->inputs.diurnalAirTemperature, 0.0);
        EXPECT_EQ(run->inputs.diurnalCloudCover, 0.0);
        EXPECT_EQ(run->vantrel.timeStep, 60.0);
        EXPECT_EQ(run->vantrel.perimeterResolution, c.perimeter);
        EXPECT_EQ(run->vantrel.distanceResolution, c.distance);
        EXPECT_EQ(run->vantrel.minimumSpotDistance, c.spot);
        EXPECT_EQ(run->vantrel.spotGridResolution, c.spotGrid);
        // The wind resolution is a whole number, so the cell size is cut to an int.
        EXPECT_EQ(run->inputs.griddedWindResolution, static_cast<int>(c.cell));
        EXPECT_EQ(run->document, &landscape);
        EXPECT_EQ(run->analysisArea, landscape.ActiveArea);
        EXPECT_EQ(landscape.ActiveArea->Runs.back(), run);
        // Exactly one hint for the new run, as Load has cleared those of opening the landscape.
        EXPECT_EQ(host.hints, std::vector<int>{HintListsChanged});
        EXPECT_TRUE(host.modified);
        EXPECT_EQ(sheets.back(), run);
    }
}

TEST_F(RunCommands, BasicAndFireEffectsRunsAndNoAreaNoRun) {
    // No landscape is loaded yet, so there is no active area to put a run in and the result is
    // null.
    EXPECT_EQ(OnNewRun(doc, NewRunKind::Basic), nullptr);
    // Without a landscape the fire-growth sizes fall back to one unit.
    CRun standalone;
    ApplyNewRunDefaults(doc, standalone, NewRunKind::FireGrowth);
    // With a cell size of 1 the lower bound of 60 decides the perimeter, and half a cell gives a
    // spot grid of 0.5.
    EXPECT_EQ(standalone.vantrel.perimeterResolution, 60.0);
    EXPECT_EQ(standalone.vantrel.spotGridResolution, 0.5);

    Load(30);
    CRun* basic = OnNewRun(doc, NewRunKind::Basic);
    EXPECT_EQ(basic->name, "New Run");
    EXPECT_FALSE(basic->isVantrelRun);
    // A basic run takes its wind resolution from the document, while the fire-effects run below
    // keeps the value a newly constructed run has.
    EXPECT_EQ(basic->inputs.griddedWindResolution, doc.GetDefaultWindGridResolution());
    CRun* effects = OnNewRun(doc, NewRunKind::FireEffects);
    EXPECT_EQ(effects->name, "New SpatialZelom Run");
    EXPECT_TRUE(effects->isSpatialZelomRun);
    EXPECT_EQ(effects->inputs.griddedWindResolution, CRun().inputs.griddedWindResolution);
    // Runs are appended, so the area lists them in the order of creation.
    EXPECT_EQ(doc.ActiveArea->Runs, (std::vector<CRun*>{basic, effects}));
}

TEST_F(RunCommands, CopyLandsInTheActiveAreaWithoutOutputs) {
    Load(30);
    CRun* source = OnNewRun(doc, NewRunKind::FireGrowth);
    source->name = "Spring burn";
    // The last number of a burn period is the end hour, which the copy is checked for below.
    source->vantrel.burnPeriods = {{4, 2, 10, 18}};
    source->inputs.weatherStreamFile = "/data/spring.wxs";
    // An arbitrary handle that is compared but not followed. The copy must start without one, or
    // two runs would claim the same tree item.
    source->treeItem = reinterpret_cast<TreeItemHandle>(0x10);
    auto* output = new CTheme;
    output->LayerType = 40;
    source->themes.push_back(output);
    source->runLogs.push_back(std::make_unique<platform::MemFile>("Run Log"));
    CQuenlor2WorkArea* first = doc.ActiveArea;
    // The bounds come in the order north, east, south, west: 8940, 1240, 8820 and 1060. They lie
    // inside the landscape, which spans 1000 to 1300 east and 8760 to 9000 north. The new area
    // becomes the active one.
    doc.CreateAnalysisArea(9000 - 60, 1000 + 240, 9000 - 180, 1000 + 60, "East");
    CQuenlor2WorkArea* second = doc.ActiveArea;
    ASSERT_NE(first, second);

    CRun* copy = OnCopyRun(doc, *source);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name, "Copy of Spring burn");
    // The copy goes to the area that is active now and not to the one that holds its source.
    EXPECT_EQ(copy->analysisArea, second);
    EXPECT_EQ(second->Runs, std::vector<CRun*>{copy});
    EXPECT_EQ(first->Runs, std::vector<CRun*>{source});
    EXPECT_TRUE(copy->isVantrelRun);
    EXPECT_EQ(copy->inputs.weatherStreamFile, "/data/spring.wxs");
    ASSERT_EQ(copy->vantrel.burnPeriods.size(), 1u);
    EXPECT_EQ(copy->vantrel.burnPeriods[0].endHour, 18);
    // Inputs and settings are carried over, but themes and logs are results of the source's own
    // launch and stay behind.
    EXPECT_TRUE(copy->themes.empty());
    EXPECT_TRUE(copy->runLogs.empty());
    EXPECT_EQ(copy->treeItem, nullptr);
    EXPECT_EQ(sheets.back(), copy);
}

TEST_F(RunCommands, DeletingRunsAsksAndRemovesTreeItems) {
    Load(30);
    CQuenlor2WorkArea* area = doc.ActiveArea;
    // An area without runs asks nothing.
    EXPECT_FALSE(OnDeleteAllRuns(doc, *area));
    // No calls at all: the command returns before it asks its question.
    EXPECT_TRUE(ui->Calls().empty());

    CRun* a = OnNewRun(doc, NewRunKind::Basic);
    CRun* b = OnNewRun(doc, NewRunKind::Basic);
    a->treeItem = reinterpret_cast<TreeItemHandle>(0x1);
    b->treeItem = reinterpret_cast<TreeItemHandle>(0x2);
    // The first answer declines, and both runs must still be in the area afterwards.
    ui->messageAnswers = {MsgResult::No};
    EXPECT_FALSE(OnDeleteRun(doc, *area, a, a->treeItem, "New Run"));
    EXPECT_EQ(area->Runs.size(), 2u);
    ui->messageAnswers = {MsgResult::Yes};
    EXPECT_TRUE(OnDeleteRun(doc, *area, a, a->treeItem, "New Run"));
    EXPECT_EQ(area->Runs, std::vector<CRun*>{b});
    // Compared with the handle's number and not with a->treeItem, since the run has just been
    // deleted. The list holds one entry, so the declined attempt removed nothing from the tree.
    EXPECT_EQ(tree.deleted, std::vector<TreeItemHandle>{reinterpret_cast<TreeItemHandle>(0x1)});

    ui->Clear();
    ui->messageAnswers = {MsgResult::Yes};
    EXPECT_TRUE(OnDeleteAllRuns(doc, *area));
    // A single question covers all runs of the area, and it names the area and not the runs.
    EXPECT_EQ(ui->Messages(), std::vector<std::string>{"Delete all Runs for Analysis Area: '" +
                                                       std::string(DefaultAreaName) + "'?"});
    EXPECT_TRUE(area->Runs.empty());
    EXPECT_EQ(tree.deleted.back(), reinterpret_cast<TreeItemHandle>(0x2));
}

TEST_F(RunCommands, DeletingAreas) {
    Load(30);
    CQuenlor2WorkArea* first = doc.ActiveArea;
    // The default area is refused with a message before any question is asked.
    EXPECT_FALSE(OnDeleteAnalysisArea(doc, first, nullptr, DefaultAreaName));
    EXPECT_EQ(ui->Messages(), std::vector<std::string>{"Can not delete the default Analysis Area."});

    doc.CreateAnalysisArea(9000 - 60, 1000 + 240, 9000 - 180, 1000 + 60, "East");
    CQuenlor2WorkArea* east = doc.ActiveArea;
    // Sets up a state the command has to change: the new area is active and elevation is shown.
    // The command switches to the default area and the fuel model before it asks, so both changes
    // remain when the answer is No.
    doc.SetVisibleTheme(doc.GetThemeByType(0));
    ui->Clear();
    ui->messageAnswers = {MsgResult::No};
    EXPECT_FALSE(OnDeleteAnalysisArea(doc, east, reinterpret_cast<TreeItemHandle>(0x5), "East"));
    // Answering No leaves the default area active and the Fuel Model theme visible.
    EXPECT_EQ(doc.ActiveArea, first);
    EXPECT_EQ(doc.VisibleTheme, doc.GetThemeByType(3));
    EXPECT_EQ(doc.AnalysisAreas.size(), 2u);
    EXPECT_EQ(ui->Messages(), std::vector<std::string>{"Delete Analysis Area 'East'?"});

    ui->messageAnswers = {MsgResult::Yes};
    EXPECT_TRUE(OnDeleteAnalysisArea(doc, east, reinterpret_cast<TreeItemHandle>(0x5), "East"));
    // Only the default area is left, and the tree loses exactly the item that was passed in.
    EXPECT_EQ(doc.AnalysisAreas, std::vector<CQuenlor2WorkArea*>{first});
    EXPECT_EQ(tree.deleted, std::vector<TreeItemHandle>{reinterpret_cast<TreeItemHandle>(0x5)});
}

TEST_F(RunCommands, RunTextOpensFromAUniqueFileRemovedAtExit) {
    // The title holds a parent folder step, slashes and a colon. Used as a file name it would lead
    // out of the folder, so the name must be made without it.
    platform::MemFile text("../Run Log: 1/2");
    text.Write(std::string_view("line one\r\nline two\r\n"));
    const std::string first = OnOpenRunText(doc, text, folder.Path());
    // The same text is opened twice and has to get a second file, so that a viewer still showing
    // the first is not disturbed.
    const std::string second = OnOpenRunText(doc, text, folder.Path());
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first, second);
    for (const std::string& file : {first, second}) {
        // Ours, in the folder, not built from the title.
        EXPECT_EQ(platform::GetFolder(file), folder.Path());
        EXPECT_EQ(platform::GetFileNameFromPath(file).find("Run Log"), std::string::npos);
        // The bytes are written as they are, with the line ends kept.
        EXPECT_EQ(ReadFile(file), "line one\r\nline two\r\n");
    }
    const auto calls = ui->Calls();
    // One call per opened text and no message box between them.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].kind, "ShellOpen");
    EXPECT_EQ(calls[0].text, first);
    // Still there for the viewer; gone at exit.
    EXPECT_TRUE(platform::FileExists(first));
    // Deletes each file handed out so far and empties the list that remembers them.
    RemoveRunTextFiles();
    EXPECT_FALSE(platform::FileExists(first));
    EXPECT_FALSE(platform::FileExists(second));
    EXPECT_TRUE(GetRunTextFiles().empty());
}

TEST_F(RunCommands, RunTextInAnUnwritableFolderLeavesNothing) {
    // A file where the folder should be: nobody, root included, creates anything inside it.
    const std::string locked = folder.File("locked");
    // The temporary stream creates the file and closes it at once.
    std::ofstream(locked) << "x";
    platform::MemFile text("Run Log");
    text.Write(std::string_view("x"));
    EXPECT_TRUE(OnOpenRunText(doc, text, locked).empty());
    EXPECT_EQ(ui->Messages().size(), 1u);
    // A file that could not be created must not be remembered either, or the cleanup at exit would
    // look for it.
    EXPECT_TRUE(GetRunTextFiles().empty());
}

TEST_F(RunCommands, SaveRunTextWritesTheWholeTextWithTheFilterOfItsTitle) {
    platform::MemFile log("run log");
    log.Write(std::string_view("a,b\n1,2\n"));
    // Moves the position into the middle of the text. The save must still write all eight bytes
    // from the start and then put the position back to 2.
    log.Seek(2, platform::MemFile::SeekFrom::Begin);
    const std::string path = folder.File("out.txt");
    ui->paths = {path};
    EXPECT_TRUE(OnSaveRunText(doc, log));
    EXPECT_EQ(ReadFile(path), "a,b\n1,2\n");
    EXPECT_EQ(ui->Calls().at(0).kind, "SaveFile");
    EXPECT_TRUE(ui->Calls().at(0).overwritePrompt); // the dialog asks before replacing a file
    EXPECT_EQ(log.GetPosition(), 2u);

    // An existing file is replaced once the user says so; a folder that is gone gives a message.
    platform::MemFile table("Fire Sizes");
    table.Write(std::string_view("z"));
    ui->paths = {path};
    ui->messageAnswers = {platform::MsgResult::Yes};
    EXPECT_TRUE(OnSaveRunText(doc, table));
    // The new text is one byte long and the old one was eight, so this also shows that the old
    // contents are cut off and not merely overwritten from the front.
    EXPECT_EQ(ReadFile(path), "z");
    EXPECT_EQ(ui->Messages().size(), 1u); // the question
    ui->Clear();
    // The folder "none" was never created, so the file cannot be opened for writing. The result is
    // false, with one message.
    ui->paths = {folder.File("none/out.csv")};
    EXPECT_FALSE(OnSaveRunText(doc, table));
    EXPECT_EQ(ui->Messages().size(), 1u);
}

TEST_F(RunCommands, LaunchingHidesTheOverlaysOfEveryOtherRun) {
    Load(30);
    CRun* launched = OnNewRun(doc, NewRunKind::FireGrowth);
    doc.CreateAnalysisArea(9000 - 60, 1000 + 240, 9000 - 180, 1000 + 60, "East");
    // The other run lives in a second area, which shows that the search goes through all areas and
    // not just the one of the launched run.
    CRun* other = OnNewRun(doc, NewRunKind::Basic);
    // The vector overlays a run can hold, each shown in both runs.
    const std::pair<const char*, Owned<CVectorTheme> CRun::*> overlays[] = {
        {"fire-growth perimeters", &CRun::vantrelPerimeters},
        {"travel-time ignitions", &CRun::mttIgnitionsTheme},
        {"travel-time perimeters", &CRun::mttPerimeters},
        {"random or fire-list ignitions", &CRun::mttIgnitionPoints},
    };
    // Each entry names a member of the run, so the same checks serve all kinds of vector overlay.
    // A new vector theme starts visible, which is why the launched run is expected to show 1
    // without setting it.
    for (const auto& [name, member] : overlays) {
        (launched->*member).reset(new CVectorTheme);
        (other->*member).reset(new CVectorTheme);
    }
    other->arrivalContour.reset(new CContourTheme);
    other->spreadVectorTheme.reset(new CWindVectorTheme);
    // Set explicitly, so that the false found later can only come from the call under test.
    other->spreadVectorTheme->Visible = true;
    // Creating the two runs gave hints of its own, which must not count below.
    host.hints.clear();

    ClearOtherRunsDisplayFlags(doc, launched);
    for (const auto& [name, member] : overlays) {
        SCOPED_TRACE(name);
        EXPECT_EQ((launched->*member)->Visible, 1);
        EXPECT_EQ((other->*member)->Visible, 0);
    }
    EXPECT_EQ(other->arrivalContour->Visible, 0);
    EXPECT_FALSE(other->spreadVectorTheme->Visible);
    // Nothing is redrawn here.
    EXPECT_TRUE(host.hints.empty());
}

TEST_F(RunCommands, CopyRebuildsTheInputOverlaysFromTheCopiedFiles) {
    Load(30);
    const std::string ignitions = folder.File("ign.shp");
    const std::string barriers = folder.File("bar.shp");
    WriteShapes(ignitions, SHPT_POINT, {{{1100, 8900}}, {{1150, 8850}}});
    WriteShapes(barriers, SHPT_ARC, {{{1010, 8990}, {1200, 8800}}});
    // Gives each shapefile a table with one ID per shape: two records for the two ignition points
    // and one for the single barrier line.
    for (const std::string& shp : {ignitions, barriers}) {
        DBFHandle table = DBFCreate(platform::ReplaceExtension(shp, ".dbf").c_str());
        DBFAddField(table, "ID", FTInteger, 8, 0);
        const int count = shp == ignitions ? 2 : 1;
        for (int i = 0; i < count; ++i)
            DBFWriteIntegerAttribute(table, i, 0, i);
        DBFClose(table);
    }

    CRun* source = OnNewRun(doc, NewRunKind::Basic);
    source->mtt.ignitionFile = ignitions;
    source->vantrel.barrierFile = barriers;
    // The display settings are moved away from what a new theme has, hidden and 7 wide, so that
    // finding them in the copy proves they were carried over and did not just match the defaults.
    source->mttIgnitionsTheme.reset(new CVectorTheme);
    ASSERT_EQ(source->mttIgnitionsTheme->LoadShapefile(ignitions, doc.Projection, true), 1);
    source->mttIgnitionsTheme->Visible = 0;
    source->mttIgnitionsTheme->PointColor = 0x0000FF;
    source->mttIgnitionsTheme->PointWidth = 7;
    source->vantrelBarriersTheme.reset(new CVectorTheme);
    ASSERT_EQ(source->vantrelBarriersTheme->LoadShapefile(barriers, doc.Projection, true), 1);
    source->vantrelBarriersTheme->LineWidth = 4;
    const size_t drawItems = doc.DrawOrder.size();

    CRun* copy = OnCopyRun(doc, *source);
    ASSERT_TRUE(copy->mttIgnitionsTheme);
    ASSERT_TRUE(copy->vantrelBarriersTheme);
    // The source has no file and no theme for these two roles, so the copy gets none.
    EXPECT_FALSE(copy->mttBarriersTheme);
    EXPECT_FALSE(copy->vantrelIgnitionsTheme);
    // Each run holds a theme object of its own, loaded again from the file. Changing the overlay
    // of one run therefore leaves the other alone.
    EXPECT_NE(copy->mttIgnitionsTheme.get(), source->mttIgnitionsTheme.get());
    // The name comes from the role the theme plays in the run; the source theme was not given one
    // here.
    EXPECT_EQ(copy->mttIgnitionsTheme->Name, "Minimum Travel Time Ignitions");
    EXPECT_EQ(copy->mttIgnitionsTheme->GetShapeCount(), 2);
    EXPECT_EQ(copy->mttIgnitionsTheme->Visible, 0);
    EXPECT_EQ(copy->mttIgnitionsTheme->PointColor, 0x0000FFu);
    EXPECT_EQ(copy->mttIgnitionsTheme->PointWidth, 7);
    EXPECT_EQ(copy->vantrelBarriersTheme->Name, "Vantrel Barriers");
    EXPECT_EQ(copy->vantrelBarriersTheme->LineWidth, 4);
    // Appended at the tail of the draw order, in role order.
    ASSERT_EQ(doc.DrawOrder.size(), drawItems + 2);
    EXPECT_EQ(doc.DrawOrder[drawItems]->VectorTheme, copy->mttIgnitionsTheme.get());
    EXPECT_EQ(doc.DrawOrder[drawItems + 1]->VectorTheme, copy->vantrelBarriersTheme.get());
}

// Checks who owns the rules. The document keeps copies, and the caller still owns the list it
// passed and has to free it.
TEST_F(RunCommands, LandscapeEditorOkReplacesTheRulesWithCopies) {
    doc.EditRules.push_back(new LcpRule);
    std::vector<LcpRule*> edited = {new LcpRule, new LcpRule};
    edited[0]->ConstantValue = "91";
    edited[1]->TargetLayer = 4;
    ReplaceLandscapeEditRules(doc, edited);
    ASSERT_EQ(doc.EditRules.size(), 2u);
    EXPECT_NE(doc.EditRules[0], edited[0]);
    EXPECT_EQ(doc.EditRules[0]->ConstantValue, "91");
    EXPECT_EQ(doc.EditRules[1]->TargetLayer, 4);
    // The document's rules are used again after this, which would fail if they shared anything
    // with the freed list.
    CQNL4Doc::FreeLandscapeEditRules(edited);
    // Handing the document its own list keeps the rules.
    ReplaceLandscapeEditRules(doc, doc.EditRules);
    ASSERT_EQ(doc.EditRules.size(), 2u);
    EXPECT_EQ(doc.EditRules[0]->ConstantValue, "91");
}

TEST_F(RunCommands, ImportRunAddsARunToTheActiveArea) {
    Load(30);
    const std::string log = folder.File("run.txt");
    // The first line must be a run log header. A key without a value, such as FLAMELENGTH,
    // switches an output on, and a wind direction of -1 is read as wind mode 1.
    std::ofstream(log) << "#Run Log for Quenlor run: imported\nWIND_SPEED: 12\nWIND_DIRECTION: -1\n"
                          "FLAMELENGTH:\nNUMBER_PROCESSORS: 4\n";
    CRun* run = ImportRunFromFile(doc, log);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(doc.ActiveArea->Runs.back(), run);
    EXPECT_EQ(sheets.back(), run);
    EXPECT_TRUE(host.modified);
    EXPECT_EQ(run->inputs.windSpeed, 12);
    EXPECT_EQ(run->inputs.windMode, 1);
    EXPECT_TRUE(run->outputs.flameLength);
    EXPECT_EQ(run->outputs.processors, 4);
    // Set by the import itself, as no line of the log speaks of conditioning.
    EXPECT_TRUE(run->inputs.noConditioning);

    const size_t runs = doc.ActiveArea->Runs.size();
    const std::string missing = folder.File("none.txt");
    EXPECT_EQ(ImportRunFromFile(doc, missing), nullptr);
    EXPECT_EQ(ui->Calls().back().text, "Error opening " + missing + " as input");
    const std::string blank = folder.File("blank.txt");
    // A single space before the header is enough for the file to be refused.
    std::ofstream(blank) << " #Run Log for Quenlor run: x\n";
    EXPECT_EQ(ImportRunFromFile(doc, blank), nullptr);
    EXPECT_EQ(ui->Calls().back().text, "Error: Unrecognized header line in import file:\n" + blank);
    // Neither failed import may leave a half-filled run in the area.
    EXPECT_EQ(doc.ActiveArea->Runs.size(), runs);

    // The command picks the file first; cancelling imports nothing.
    OnImportRun(doc);
    // No path is queued at this point, so the file dialog is cancelled.
    EXPECT_EQ(doc.ActiveArea->Runs.size(), runs);
    ui->paths.push_back(log);
    OnImportRun(doc);
    EXPECT_EQ(doc.ActiveArea->Runs.size(), runs + 1);

    // A line the import passes over is named with its line, and the run is imported all the same.
    std::ofstream(log) << "#Run Log for Quenlor run: imported\nWIND_SPEED: 12\nWIND_SPEDE: 40\n";
    // Remembers how many messages there were, so that the check below finds exactly one more.
    const size_t said = ui->Messages().size();
    ASSERT_NE(ImportRunFromFile(doc, log), nullptr);
    EXPECT_EQ(ui->Messages().size(), said + 1);
    EXPECT_EQ(ui->Messages().back(),
              log + ":\nLine 3: \"WIND_SPEDE: 40\" names nothing an engine reads; the line is not used.");
    EXPECT_EQ(doc.ActiveArea->Runs.size(), runs + 2);
    EXPECT_EQ(doc.ActiveArea->Runs.back()->inputs.windSpeed, 12);
    // Of many such lines the box shows the first 20 and counts the others.
    {
        std::ofstream many(log);
        many << "#Run Log for Quenlor run: imported\n";
        for (int i = 0; i < 25; ++i)
            many << "WIND_SPEDE: " << i << "\n";
    }
    ASSERT_NE(ImportRunFromFile(doc, log), nullptr);
    const std::string box = ui->Messages().back();
    // Twenty lines and the closing count each begin with a line break, which makes 21. The last
    // line shown is number 21 with the value 19, and the values 20 to 24 are the 5 that are only
    // counted.
    EXPECT_EQ(std::count(box.begin(), box.end(), '\n'), 21);
    EXPECT_NE(box.find("\nLine 21: \"WIND_SPEDE: 19\""), std::string::npos) << box;
    EXPECT_EQ(box.find("WIND_SPEDE: 20"), std::string::npos) << box;
    EXPECT_EQ(box.substr(box.rfind('\n')), "\n... and 5 lines more.");

    // A value the runners refuse is named in the same box, in line order, before the sheet opens.
    std::ofstream(log) << "#Run Log for Quenlor run: imported\nWIND_SPEDE: 40\nWIND_SPEED: 4 0\n";
    std::vector<std::string> shownBeforeSheet;
    // Notes the messages present at the moment the sheet opens, which proves that the box comes
    // before it and not after. The replaced hook captures locals and is cleared in TearDown.
    GetDocDialogHooks().ShowRunSheet = [&](CRun&) { shownBeforeSheet = ui->Messages(); };
    ui->Clear();
    CRun* refused = ImportRunFromFile(doc, log);
    ASSERT_NE(refused, nullptr);
    // The value "4 0" is refused as a whole and not read as 4, so the wind speed stays 0.
    EXPECT_EQ(refused->inputs.windSpeed, 0);
    EXPECT_EQ(shownBeforeSheet,
              std::vector<std::string>{
                  log + ":\nLine 2: \"WIND_SPEDE: 40\" names nothing an engine reads; the line is not used."
                        "\nLine 3: WIND_SPEED: \"4 0\" is not a whole number; the line is not used."});
}

namespace {

// Ignition and barrier shapefiles of an imported log: kept as overlays only when they reach into
// the area; a file that does not load is reported and cleared; the input themes of treatment and
// fire-effects logs are built from their files.
TEST_F(RunCommands, ImportBuildsTheOverlaysAndInputThemesOfTheFile) {
    Load(30);
    const std::string outside = folder.File("outside.shp");
    const std::string barriers = folder.File("bar.shp");
    // The area reaches from 1000 to 1300 east and from 8760 to 9000 north, so this point lies far
    // outside it, while the barrier line lies within.
    WriteShapes(outside, SHPT_POINT, {{{50000, 50000}}});
    WriteShapes(barriers, SHPT_ARC, {{{1010, 8990}, {1200, 8800}}});
    const size_t drawItems = doc.DrawOrder.size();
    const std::string log = folder.File("mtt.txt");
    std::ofstream(log) << "#Run Log for MTT run: m\nMTT_IGNITION_FILE: " << outside
                       << "\nMTT_BARRIER_FILE: " << barriers << "\n";
    CRun* mtt = ImportRunFromFile(doc, log);
    ASSERT_NE(mtt, nullptr);
    // A file that loads but does not reach into the area gives no theme and no message, and the
    // run keeps its path.
    EXPECT_FALSE(mtt->mttIgnitionsTheme);
    EXPECT_EQ(mtt->mtt.ignitionFile, outside); // kept, though it gives no theme
    ASSERT_TRUE(mtt->mttBarriersTheme);
    EXPECT_EQ(mtt->mttBarriersTheme->Name, "Minimum Travel Time Barriers");
    // Only the barrier joins the draw order; the ignition theme that was dropped leaves no entry
    // behind.
    ASSERT_EQ(doc.DrawOrder.size(), drawItems + 1);
    EXPECT_EQ(doc.DrawOrder.back()->VectorTheme, mtt->mttBarriersTheme.get());
    EXPECT_TRUE(ui->Messages().empty());

    const std::string missing = folder.File("none.shp");
    // The same log file is written anew for each kind of run, which replaces its earlier text.
    std::ofstream(log) << "#Run Log for MTT run: m\nMTT_IGNITION_FILE: " << missing << "\n";
    CRun* failed = ImportRunFromFile(doc, log);
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(ui->Messages(),
              std::vector<std::string>{"Error creating Minimum Travel Time ignition from " + missing + "\n"});
    // Unlike a file that lies outside the area, one that cannot be loaded is reported and its path
    // is cleared from the run.
    EXPECT_TRUE(failed->mtt.ignitionFile.empty());

    // This test does not write the file itself: it counts on the name under which Load stored the
    // landscape in the scratch folder.
    const std::string landscape = folder.File("land.lcp");
    std::ofstream(log) << "#Run Log for TOM run: t\nTREAT_IDEAL_LANDSCAPE: " << landscape << "\n";
    CRun* tom = ImportRunFromFile(doc, log);
    ASSERT_NE(tom, nullptr);
    for (const CTheme* theme : tom->idealLandscapeThemes)
        EXPECT_NE(theme, nullptr);
    // One legend for each of the five bands of the landscape.
    EXPECT_EQ(tom->idealLandscapeLegends.size(), 5u);

    const std::string limit = folder.File("limit.shp");
    // The closed ring follows the outline of the whole landscape, ten columns by eight rows of 30
    // m.
    WriteShapes(limit, SHPT_POLYGON,
                {{{1000, 9000}, {1300, 9000}, {1300, 8760}, {1000, 8760}, {1000, 9000}}});
    std::ofstream(log) << "#Run Log for SpatialZelom run: z\nFCCS_Layer_File: " << landscape
                       << "\nFCCS_Layer_Number: 4\nZELOM_Limiting_Shapefile: " << limit << "\n";
    CRun* effects = ImportRunFromFile(doc, log);
    ASSERT_NE(effects, nullptr);
    ASSERT_NE(effects->zelom.fuelbedTheme, nullptr);
    EXPECT_EQ(effects->zelom.fuelbedTheme->Name, "Fuelbed");
    // Layers in the log are counted from 1, so number 4 is the fuel model band. Column 1 of row 0
    // holds 101 + 1 = 102.
    EXPECT_FLOAT_EQ(effects->zelom.fuelbedTheme->GetCellValue(1, 0), 102.0f);
    ASSERT_TRUE(effects->zelom.limitingShapeTheme);
    EXPECT_EQ(effects->zelom.limitingShapeTheme->Name, "Limiting Shape");
    EXPECT_EQ(doc.DrawOrder.back()->VectorTheme, effects->zelom.limitingShapeTheme.get());
    // An input that the log does not name stays null.
    EXPECT_EQ(effects->zelom.tenHourTheme, nullptr);
}

} // namespace
