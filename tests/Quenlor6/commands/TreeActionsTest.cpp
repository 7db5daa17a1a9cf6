/*
 * Drives the actions a user takes on the project tree (label edits, clicks, the delete key, popup
 * menus, double clicks) and checks what they do to the document. The fixture loads a small
 * landscape from a scratch folder, adds a second area and builds the tree over an in-memory
 * control. Tests that add themes or runs call tree.OnUpdate() before looking up the new items,
 * then pass an item handle to the actions object. Results are read from the document, the
 * control's item states, the recorded message boxes and the counters of the recording host.
 */
#include "DocFixtures.h"

#include "Quenlor6/commands/DocCommands.h"
#include "Quenlor6/commands/TreeActions.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/VectorTheme.h"
#include "Quenlor6/themes/WindVectorTheme.h"
#include "platform/core/Ui.h"

#include <gtest/gtest.h>

namespace {

using platform::MsgResult;

// Takes the place of the surrounding windows: a request is counted or logged and has no other
// effect, so a test can tell one redraw from two. The legendShown flag works the other way, as an
// answer the test sets and the actions read.
class RecordingHost : public TreeActionHost {
public:
    void FullView() override { ++fullViews; }
    void Rebuild3D() override { ++rebuilds3D; }
    void SendCommand(int id) override { commands.push_back(id); }
    void ShowContextMenuAtCursor() override { ++menus; }
    bool LegendShown() const override { return legendShown; }
    int fullViews = 0, rebuilds3D = 0, menus = 0;
    std::vector<int> commands;
    bool legendShown = false;
};

// Starts each test from the same state: a loaded landscape, two areas with the first one active,
// and a tree that already shows them.
class TreeActions : public ::testing::Test {
protected:
    void SetUp() override {
        // A return of 0 means the landscape loaded. A fatal failure here makes gtest skip the test
        // body, so no test goes on to index areas that do not exist.
        ASSERT_EQ(doc.LoadLandscape(WriteLcpIn(folder, {.rows = 8, .columns = 10}, FuelStripes)), 0);
        // Loading has already made one area, so this call brings the count to two: index 0 is the
        // default area and index 1 is "East".
        doc.CreateAnalysisArea(8880, 1180, 8790, 1030, "East");
        ASSERT_EQ(doc.AnalysisAreas.size(), 2u);
        doc.ActiveArea = doc.AnalysisAreas[0];
        // The tree is filled last, once both areas and the active one are settled.
        tree.OnInitialUpdate();
        // Setup may itself leave hints or set the flag. Clearing both lets a later check on
        // host.modified speak for the action alone.
        host.hints.clear();
        host.modified = false;
    }
    // Matches on kind and, if an object is given, on its address in any of the item's pointers;
    // without one, an item of that kind is enough. The result is null when nothing matches. An
    // area theme's item carries both an area and a grid theme, so a search by theme alone cannot
    // tell which area's item it found.
    TreeItemHandle Find(int kind, const void* object = nullptr) {
        return tree.FindItem([&](const CTreeItem& d) {
            return d.Kind == kind &&
                   (!object || d.Area == object || d.GridTheme == object || d.Run == object ||
                    d.VectorTheme == object || d.WindVectorTheme == object);
        });
    }
    // Members are built from top to bottom and destroyed in reverse. The document needs the host,
    // the tree needs the control and the document, and the actions need all that stands above
    // them, so this order has to stay.
    platform::ScopedRecordingUi ui;
    ScratchFolder folder;
    FakeDocumentHost host;
    CQNL4Doc doc{&host};
    MemoryTreeControl control;
    ProjectTree tree{control, doc};
    RecordingHost windows;
    ProjectTreeActions actions{tree, doc, windows};
};

TEST_F(TreeActions, RenamingRefusesTheDefaultAreaAndKeepsNamesForBlanks) {
    TreeItemHandle defaultArea = Find(treekind::Area, doc.AnalysisAreas[0]);
    TreeItemHandle east = Find(treekind::Area, doc.AnalysisAreas[1]);
    EXPECT_FALSE(actions.OnBeginLabelEdit(defaultArea));
    EXPECT_TRUE(actions.OnBeginLabelEdit(east));
    EXPECT_TRUE(actions.OnBeginLabelEdit(tree.ProjectItem));
    EXPECT_FALSE(actions.OnBeginLabelEdit(tree.LandscapeItem));

    // Even when the edit got started, the first area keeps its name.
    EXPECT_FALSE(actions.OnEndLabelEdit(defaultArea, std::string("Mine")));
    EXPECT_EQ(ui->Messages(), std::vector<std::string>{"Can not rename the default Analysis Area."});
    EXPECT_EQ(doc.AnalysisAreas[0]->Name, DefaultAreaName);

    EXPECT_FALSE(actions.OnEndLabelEdit(east, std::string("   ")));
    // A cancelled edit arrives as nullopt, which differs from text that is blank. Both return
    // false and leave the name alone.
    EXPECT_FALSE(actions.OnEndLabelEdit(east, std::nullopt)); // cancelled
    EXPECT_EQ(doc.AnalysisAreas[1]->Name, "East");
    // Blanks are trimmed at both ends, so "  Ridge " becomes "Ridge" in the area and in the item's
    // text alike.
    EXPECT_TRUE(actions.OnEndLabelEdit(east, std::string("  Ridge ")));
    EXPECT_EQ(doc.AnalysisAreas[1]->Name, "Ridge");
    EXPECT_EQ(control.GetText(east), "Ridge");

    EXPECT_FALSE(actions.OnEndLabelEdit(tree.ProjectItem, std::string()));
    EXPECT_TRUE(actions.OnEndLabelEdit(tree.ProjectItem, std::string("Fire 7")));
    EXPECT_EQ(doc.GetTitle(), "Fire 7");
    // The landscape item refuses at the end of an edit as well as at its start.
    EXPECT_FALSE(actions.OnEndLabelEdit(tree.LandscapeItem, std::string("x")));
}

TEST_F(TreeActions, ClickingAreasAndThemesPicksWhatTheMapShows) {
    CQuenlor2WorkArea* east = doc.AnalysisAreas[1];
    TreeItemHandle eastItem = Find(treekind::Area, east);
    // The second argument is false when the click missed the item's label, and the third is true
    // for the right button.
    actions.OnClick(eastItem, false, false); // the expand button
    EXPECT_EQ(doc.ActiveArea, doc.AnalysisAreas[0]);
    EXPECT_EQ(tree.CurrentItem, nullptr);
    actions.OnClick(eastItem, true, false);
    EXPECT_EQ(doc.ActiveArea, east);
    EXPECT_EQ(windows.fullViews, 1);
    EXPECT_EQ(control.At(eastItem).state, treestate::ActiveArea);

    // A landscape theme of the other area: that area and theme, fitted; then a second click does nothing.
    CTheme* slope = doc.GetThemeByType(1);
    // Both areas can list this theme, so the search has to name the area as well, which Find
    // cannot do.
    TreeItemHandle slopeFirst = tree.FindItem([&](const CTreeItem& d) {
        return d.Kind == treekind::AreaTheme && d.Area == doc.AnalysisAreas[0] && d.GridTheme == slope;
    });
    actions.OnClick(slopeFirst, true, false);
    EXPECT_EQ(doc.ActiveArea, doc.AnalysisAreas[0]);
    EXPECT_EQ(doc.VisibleTheme, slope);
    EXPECT_EQ(windows.fullViews, 2);
    // This is the total over both clicks so far, the switch to East included.
    EXPECT_EQ(windows.rebuilds3D, 1);
    EXPECT_EQ(control.At(slopeFirst).state, treestate::Visible);
    actions.OnClick(slopeFirst, true, false);
    EXPECT_EQ(windows.fullViews, 2);
    EXPECT_EQ(windows.rebuilds3D, 1);

    // An auxiliary grid is not a landscape layer: switching area brings back the fuel models.
    auto* generic = new CTheme();
    generic->Name = "Generic";
    doc.AddGridTheme(generic);
    // Lookups search the tree and not the document, so the new theme needs its item first.
    tree.OnUpdate();
    actions.OnClick(Find(treekind::AuxiliaryGridTheme, generic), true, true);
    EXPECT_EQ(doc.VisibleTheme, generic);
    EXPECT_EQ(windows.rebuilds3D, 1); // not on the right button
    actions.OnClick(eastItem, true, true);
    EXPECT_EQ(doc.ActiveArea, east);
    EXPECT_EQ(doc.VisibleTheme, doc.GetThemeByType(3));
}

TEST_F(TreeActions, DeletingAreas) {
    CQuenlor2WorkArea* east = doc.AnalysisAreas[1];
    actions.OnDeleteKey(Find(treekind::Area, doc.AnalysisAreas[0]));
    EXPECT_EQ(ui->Messages(), std::vector<std::string>{"Can not delete the default Analysis Area."});
    EXPECT_EQ(doc.AnalysisAreas.size(), 2u);

    // The active area: the map goes to the first area even when the answer is No.
    doc.ActiveArea = east;
    ui->Clear();
    // Answers are queued ahead of the call because the question is asked and answered while
    // OnDeleteKey runs.
    ui->messageAnswers.push_back(MsgResult::No);
    actions.OnDeleteKey(Find(treekind::Area, east));
    EXPECT_EQ(ui->Messages(), std::vector<std::string>{"Delete Analysis Area 'East'?"});
    EXPECT_EQ(doc.ActiveArea, doc.AnalysisAreas[0]);
    EXPECT_EQ(doc.AnalysisAreas.size(), 2u);
    // Moving the map to the first area does not by itself count as a change to the document.
    EXPECT_FALSE(host.modified);

    ui->messageAnswers.push_back(MsgResult::Yes);
    actions.OnDeleteKey(Find(treekind::Area, east));
    EXPECT_EQ(doc.AnalysisAreas.size(), 1u);
    // The pointer serves only as an address to compare; the area behind it is not read.
    EXPECT_EQ(Find(treekind::Area, east), nullptr);
    EXPECT_TRUE(host.modified);
    // The tree must not go on naming a removed item as its current one.
    EXPECT_EQ(tree.CurrentItem, nullptr);
}

TEST_F(TreeActions, DeletingAThemeRemovesEveryItemShowingIt) {
    auto* generic = new CTheme();
    generic->Name = "Moisture";
    doc.AddGridTheme(generic);
    auto* run = new CRun;
    run->name = "R1";
    doc.AnalysisAreas[0]->Runs.push_back(run);
    tree.OnUpdate();
    // The same theme also shown under the run (as a run's input grid is).
    TreeItemHandle runItem = Find(treekind::Run, run);
    ASSERT_NE(runItem, nullptr);
    // This item is put together by hand, so the theme has two items of different kinds and
    // deletion cannot get by with removing the one that was selected.
    CTreeItem input{treekind::RunGridTheme};
    input.GridTheme = generic;
    input.Run = run;
    input.Area = doc.AnalysisAreas[0];
    control.InsertItem(runItem, nullptr, "Moisture", treeimage::Theme, std::make_unique<CTreeItem>(input));
    // Showing the doomed theme on the map forces the deletion to choose another one, which is the
    // theme of type 3.
    doc.VisibleTheme = generic;

    ui->messageAnswers.push_back(MsgResult::Yes);
    actions.OnDeleteKey(Find(treekind::AuxiliaryGridTheme, generic));
    EXPECT_EQ(ui->Messages(), std::vector<std::string>{"Delete Theme 'Moisture'?"});
    EXPECT_EQ(tree.FindItem([generic](const CTreeItem& d) { return d.GridTheme == generic; }), nullptr);
    EXPECT_EQ(doc.GridThemeIndex(generic), -1);
    EXPECT_EQ(doc.VisibleTheme, doc.GetThemeByType(3));
    // The tree still synchronises without touching the deleted theme.
    tree.OnUpdate();
    EXPECT_TRUE(control.GetChildren(tree.GridThemesItem).empty());

    // Runs: asked by name, and the run's item goes with it.
    ui->Clear();
    ui->messageAnswers.push_back(MsgResult::Yes);
    // The handle is still good here: deleting the theme took away the child item and left the
    // run's own.
    actions.OnDeleteKey(runItem);
    EXPECT_EQ(ui->Messages(), std::vector<std::string>{"Delete Run 'R1'?"});
    EXPECT_TRUE(doc.AnalysisAreas[0]->Runs.empty());
    EXPECT_EQ(Find(treekind::Run), nullptr);
}

TEST_F(TreeActions, RunOutputsAreNotDeletedFromTheTree) {
    auto* run = new CRun;
    run->name = "R1";
    // The run owns this theme through a smart pointer, so removing it from the tree alone would
    // bypass its owner.
    run->spreadVectorTheme.reset(new CWindVectorTheme);
    run->spreadVectorTheme->Name = "Spread";
    doc.AnalysisAreas[0]->Runs.push_back(run);
    tree.OnUpdate();
    TreeItemHandle spread = Find(treekind::WindVectorTheme);
    ASSERT_NE(spread, nullptr);
    actions.OnDeleteKey(spread);
    EXPECT_EQ(ui->Messages(), std::vector<std::string>{
                                  "Theme 'Spread' belongs to a Run and must be deleted via Run properties."});
    EXPECT_NE(Find(treekind::WindVectorTheme), nullptr);
    const auto greyed = actions.GreyedPopupCommands(spread);
    EXPECT_TRUE(greyed.count(doccmd::DeleteWindVectorTheme));
    EXPECT_FALSE(greyed.count(doccmd::SaveWindVectorsAs)); // a run's vectors can be saved
    EXPECT_TRUE(greyed.count(doccmd::SaveWindSourceGridsAs));
}

// A fire-growth run's wind vectors, made from the winds its engine generated, offer those grids
// for saving (they are laid out on a grid like every run's vectors); its spread vectors do not.
TEST_F(TreeActions, SourceGridsAreOfferedBehindAGrowthRunsGeneratedWinds) {
    auto* run = new CRun;
    run->name = "Growth";
    run->isVantrelRun = true;
    run->vantrelWindVectorTheme.reset(new CWindVectorTheme);
    run->vantrelWindVectorTheme->Name = "Vantrel Wind Vectors";
    run->vantrelWindVectorTheme->Gridded = true;
    run->vantrelSpreadVectorTheme.reset(new CWindVectorTheme);
    run->vantrelSpreadVectorTheme->Name = "Vantrel Spread Vectors";
    run->vantrelSpreadVectorTheme->Gridded = true;
    doc.AnalysisAreas[0]->Runs.push_back(run);
    tree.OnUpdate();
    TreeItemHandle winds = Find(treekind::WindVectorTheme, run->vantrelWindVectorTheme.get());
    TreeItemHandle spread = Find(treekind::WindVectorTheme, run->vantrelSpreadVectorTheme.get());
    ASSERT_TRUE(winds && spread);
    EXPECT_TRUE(actions.GreyedPopupCommands(winds).count(doccmd::SaveWindSourceGridsAs)) << "no grids yet";
    // No tree update follows: greying is worked out from the run's present state at each call. The
    // winds need both the run flag and a grid count above zero, as the next lines show by changing
    // one at a time.
    run->vantrelWindGrids.gridCount = 1;
    EXPECT_FALSE(actions.GreyedPopupCommands(winds).count(doccmd::SaveWindSourceGridsAs));
    EXPECT_TRUE(actions.GreyedPopupCommands(spread).count(doccmd::SaveWindSourceGridsAs));
    run->isVantrelRun = false;
    EXPECT_TRUE(actions.GreyedPopupCommands(winds).count(doccmd::SaveWindSourceGridsAs));
}

TEST_F(TreeActions, PopupGreying) {
    auto greyed = actions.GreyedPopupCommands(tree.LandscapeItem);
    // Comparing the whole set also proves that no other command is greyed. An unchanged landscape
    // has nothing to reload, so a modified one frees that command.
    EXPECT_EQ(greyed, (std::set<int>{doccmd::OpenLandscape, doccmd::ReloadLandscape}));
    doc.LandscapeModified = true;
    EXPECT_EQ(actions.GreyedPopupCommands(tree.LandscapeItem), std::set<int>{doccmd::OpenLandscape});
    EXPECT_TRUE(actions.GreyedPopupCommands(tree.GridThemesItem).count(doccmd::DeleteAllGridThemes));
    EXPECT_TRUE(actions.GreyedPopupCommands(tree.WindVectorsItem).count(doccmd::DeleteAllWindVectors));
    EXPECT_FALSE(actions.CanDeleteAllWindVectors());
    EXPECT_TRUE(actions.GreyedPopupCommands(tree.ContoursItem).count(doccmd::DeleteAllContours));
    // No projection: no KMZ.
    EXPECT_TRUE(actions.GreyedPopupCommands(Find(treekind::Area)).count(doccmd::CreateLandscapeKmz));

    CQNL4Doc empty;
    MemoryTreeControl emptyControl;
    ProjectTree emptyTree(emptyControl, empty);
    emptyTree.OnInitialUpdate();
    ProjectTreeActions emptyActions(emptyTree, empty, windows);
    // Without a landscape the picture turns round: opening is offered, while properties, reloading
    // and editing are greyed.
    EXPECT_EQ(emptyActions.GreyedPopupCommands(emptyTree.LandscapeItem),
              (std::set<int>{doccmd::LandscapeProperties, doccmd::ReloadLandscape, doccmd::EditLandscape}));

    EXPECT_TRUE(TreePopup(16).empty());
    EXPECT_TRUE(TreePopup(0).empty());
    // Fixed positions pin the order of the menu entries. A separator takes up a position too, with
    // command 0.
    EXPECT_EQ(TreePopup(treekind::WindVectorTheme)[4].Command, doccmd::WindVectorBringToTop);
    EXPECT_EQ(TreePopup(treekind::Area)[3].Command, 0); // separator
}

TEST_F(TreeActions, HelpTopicsAndDoubleClicks) {
    EXPECT_EQ(actions.HelpTopic(doccmd::HelpProject, tree.ProjectItem), 23);
    EXPECT_EQ(actions.HelpTopic(doccmd::HelpLandscape, tree.LandscapeItem), 32);
    EXPECT_EQ(actions.HelpTopic(doccmd::HelpArea, nullptr), 29);
    doc.ActiveArea = doc.AnalysisAreas[1];
    // The area topic follows the active area and not the item, which is null in both calls: 29 for
    // the first area, 30 for another.
    EXPECT_EQ(actions.HelpTopic(doccmd::HelpArea, nullptr), 30);
    EXPECT_EQ(actions.HelpTopic(doccmd::HelpRun, nullptr), 24);
    EXPECT_EQ(actions.HelpTopic(doccmd::HelpRun, tree.ProjectItem), 0);
    EXPECT_EQ(actions.HelpTopic(doccmd::HelpWindVectorTheme, tree.ProjectItem), 38);
    EXPECT_EQ(actions.HelpTopic(doccmd::HelpTextOutput, nullptr), 21);

    EXPECT_TRUE(actions.OnDoubleClick(tree.LandscapeItem));
    EXPECT_TRUE(actions.OnDoubleClick(tree.VectorThemesItem));
    EXPECT_FALSE(actions.OnDoubleClick(Find(treekind::AreaTheme)));
    windows.legendShown = true;
    EXPECT_FALSE(actions.OnDoubleClick(Find(treekind::AreaTheme)));
    // Four double clicks gave three commands. An area theme returns false both times, but it asks
    // for the legend only while that is hidden.
    EXPECT_EQ(windows.commands,
              (std::vector<int>{doccmd::LandscapeProperties, doccmd::NewVectorTheme, doccmd::ViewLegend}));
    // The runs group sends no command and opens its context menu instead.
    EXPECT_TRUE(actions.OnDoubleClick(Find(treekind::RunsGroup)));
    EXPECT_EQ(windows.menus, 1);

    // A vector overlay's tick and cross follow its display flag.
    auto* roads = new CVectorTheme();
    roads->Name = "Roads";
    doc.VectorThemes.push_back(roads);
    tree.OnUpdate();
    TreeItemHandle roadsItem = Find(treekind::VectorTheme, roads);
    // Each double click flips the flag and the item's state together, so two of them bring the
    // theme back to shown.
    EXPECT_TRUE(actions.OnDoubleClick(roadsItem));
    EXPECT_EQ(roads->Visible, 0);
    EXPECT_EQ(control.At(roadsItem).state, treestate::Hidden);
    EXPECT_TRUE(actions.OnDoubleClick(roadsItem));
    EXPECT_EQ(control.At(roadsItem).state, treestate::Shown);
}

} // namespace
