/*
 * Checks how ProjectTree mirrors a document into a tree control, using an in-memory control whose
 * items, states and images can be read back. A test changes the document, calls OnInitialUpdate()
 * once and then OnUpdate() after each further change, and compares texts, kinds and states.
 * Updates add items and refresh the existing ones, while items of removed objects stay until one
 * of the Delete... methods is called. Vector, contour and wind themes are never real objects here:
 * the addresses of local ints serve as their identity, and FakeOverlays supplies their names and
 * shown flags.
 */
#include "DocFixtures.h"

#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/tree/TreeModel.h"
#include "platform/core/Ui.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Overlays are opaque to the tree: distinct addresses with names of our own.
struct FakeOverlays {
    // Both maps are read with operator[], so an overlay that was not registered gets an empty name
    // and counts as hidden instead of failing.
    std::map<const void*, std::string> names;
    std::map<const void*, bool> shown;
    // The callbacks capture this, so the FakeOverlays object must stay in place and outlive the
    // tree that holds them. They look the values up at call time, which is why a test can rename
    // an overlay and see it after the next update.
    OverlayInfo Info() {
        OverlayInfo info;
        info.vectorName = [this](const CVectorTheme* t) { return names[t]; };
        info.vectorShown = [this](const CVectorTheme* t) { return shown[t]; };
        info.contourName = [this](const CContourTheme* t) { return names[t]; };
        info.contourShown = [this](const CContourTheme* t) { return shown[t]; };
        info.windVectorName = [this](const CWindVectorTheme* t) { return names[t]; };
        info.windVectorShown = [this](const CWindVectorTheme* t) { return shown[t]; };
        return info;
    }
};

// Deleter for overlay pointers that are really addresses of local ints, which must not be passed
// to delete.
template <class T> void NoDelete(T*) {}

// The default layer type 20 is used for run outputs and ideal-landscape themes; the auxiliary grid
// test passes 10 to get a theme listed under "Grid Themes".
CTheme* NamedTheme(const std::string& name, int layerType = 20) {
    auto* theme = new CTheme();
    theme->Name = name;
    theme->LayerType = layerType;
    return theme;
}

class TreeTest : public ::testing::Test {
protected:
    // Loads a small ten-band landscape, so each of the ten theme lines in LandscapeLayout has a
    // band behind it. The title is set after loading, and the expected dumps begin with it.
    void LoadLandscape() {
        ASSERT_EQ(doc.LoadLandscape(WriteLcpIn(folder, {.bands = 10, .rows = 8, .columns = 10}, FuelStripes)),
                  0);
        doc.SetTitle("Project1");
    }
    // Returns the first direct child with exactly this text, or nullptr. It does not search
    // deeper, so nested items are reached by chaining calls, as in Child(Child(area, "Themes"),
    // "Slope").
    TreeItemHandle Child(TreeItemHandle parent, const std::string& text) {
        for (TreeItemHandle child : control.GetChildren(parent))
            if (control.GetText(child) == text)
                return child;
        return nullptr;
    }
    platform::ScopedRecordingUi ui;
    ScratchFolder folder;
    CQNL4Doc doc;
    MemoryTreeControl control;
    FakeOverlays overlays;
    // Declared last because it is built from control, doc and overlays, which must be constructed
    // before it and destroyed after it.
    ProjectTree tree{control, doc, overlays.Info()};
};

// Expected dump below the landscape line, two spaces per level. The first line has no indent of
// its own because the tests put it after a string that already ends in two spaces.
const char* const LandscapeLayout = "Auxiliary Themes\n"
                                    "    Grid Themes\n"
                                    "    Vector Themes\n"
                                    "    Contours\n"
                                    "    Wind Vectors\n"
                                    "  Analysis Areas\n"
                                    "    Entire Landscape (Default)\n"
                                    "      Themes\n"
                                    "        Elevation\n"
                                    "        Slope\n"
                                    "        Aspect\n"
                                    "        Fuel Model\n"
                                    "        Canopy Cover\n"
                                    "        Stand Height\n"
                                    "        Canopy Base Height\n"
                                    "        Canopy Bulk Density\n"
                                    "        Duff Loading\n"
                                    "        Coarse Woody Fuels\n"
                                    "      Runs\n";

} // namespace

TEST_F(TreeTest, NewProjectThenLandscapeOnTheNextUpdate) {
    doc.SetTitle("Project1");
    // With no landscape loaded the tree holds only the project and a placeholder, and the handles
    // of the deeper groups stay null.
    tree.OnInitialUpdate();
    EXPECT_EQ(control.Dump(), "Project1\n  No Landscape File\n");
    EXPECT_EQ(control.At(tree.LandscapeItem).image, treeimage::Question);
    EXPECT_EQ(control.GetData(tree.ProjectItem)->Kind, treekind::Project);
    EXPECT_TRUE(control.At(tree.ProjectItem).bold);
    EXPECT_EQ(tree.AnalysisAreasItem, nullptr);

    LoadLandscape();
    // An ordinary update is enough to replace the placeholder by the full layout; the initial
    // update is not repeated.
    tree.OnUpdate();
    const std::string landscapeLine = "  " + doc.LandscapeFile + "\n  ";
    EXPECT_EQ(control.Dump(), "Project1\n" + landscapeLine + LandscapeLayout);
    EXPECT_EQ(control.At(tree.LandscapeItem).image, treeimage::Diamond);
    // Any further update changes nothing.
    for (int hint : {0, 1, 1125}) {
        (void)hint;
        tree.OnUpdate();
    }
    EXPECT_EQ(control.Dump(), "Project1\n" + landscapeLine + LandscapeLayout);
}

TEST_F(TreeTest, InitialBuildKindsStatesAndVisibleTheme) {
    LoadLandscape();
    tree.OnInitialUpdate();
    EXPECT_EQ(control.Dump(), "Project1\n  " + doc.LandscapeFile + "\n  " + LandscapeLayout);
    TreeItemHandle area = control.GetChildren(tree.AnalysisAreasItem).at(0);
    EXPECT_EQ(control.At(area).state, treestate::ActiveArea);
    EXPECT_EQ(control.GetData(area)->Area, doc.AnalysisAreas[0]);
    TreeItemHandle themes = Child(area, "Themes");
    ASSERT_NE(themes, nullptr);
    TreeItemHandle fuel = Child(themes, "Fuel Model");
    const CTreeItem* data = control.GetData(fuel);
    EXPECT_EQ(data->Kind, treekind::AreaTheme);
    // Theme types follow the order of the list: type 1 is Slope, 2 is Aspect and 3 is Fuel Model,
    // which is the visible theme after loading.
    EXPECT_EQ(data->GridTheme, doc.GetThemeByType(3));
    EXPECT_EQ(data->Item, fuel);
    EXPECT_EQ(control.At(fuel).state, treestate::Visible);
    EXPECT_EQ(control.At(Child(themes, "Slope")).state, treestate::NotVisible);
    EXPECT_TRUE(control.At(tree.AnalysisAreasItem).expanded);

    // A second area: the same theme there keeps the magnifier; the flame moves.
    doc.CreateAnalysisArea(8940, 1150, 8820, 1030, "Inner");
    // Changes the visible theme and the active area before a single update, so both old marks must
    // go and both new ones appear in one pass.
    doc.SetVisibleTheme(doc.GetThemeByType(1));
    tree.OnUpdate();
    ASSERT_EQ(control.GetChildren(tree.AnalysisAreasItem).size(), 2u);
    TreeItemHandle inner = control.GetChildren(tree.AnalysisAreasItem)[1];
    EXPECT_EQ(control.At(area).state, treestate::None);
    EXPECT_EQ(control.At(inner).state, treestate::ActiveArea);
    EXPECT_EQ(control.At(Child(Child(inner, "Themes"), "Slope")).state, treestate::Visible);
    // Slope is now the document's visible theme, yet only its item under the active area is
    // marked; the one in the first area stays unmarked.
    EXPECT_EQ(control.At(Child(themes, "Slope")).state, treestate::NotVisible);
    EXPECT_EQ(control.At(Child(themes, "Fuel Model")).state, treestate::NotVisible);

    // A renamed project follows; an area item keeps the text its label edit gave it.
    doc.SetTitle("Renamed");
    // Changes only the control's text and not the area object, so the check below shows that an
    // update does not write area names back.
    control.SetText(inner, "Edited");
    tree.OnUpdate();
    EXPECT_EQ(control.GetText(tree.ProjectItem), "Renamed");
    EXPECT_EQ(control.GetText(inner), "Edited");
}

TEST_F(TreeTest, AuxiliaryThemesAndOverlaysMatchByObject) {
    LoadLandscape();
    tree.OnInitialUpdate();
    int vectorA = 0, windA = 0;
    // The int only lends a unique address. The pointer may be compared and used as a map key but
    // never dereferenced.
    auto* vector = reinterpret_cast<CVectorTheme*>(&vectorA);
    auto* wind = reinterpret_cast<CWindVectorTheme*>(&windA);
    overlays.names[vector] = "Roads";
    overlays.shown[vector] = true;
    // No shown flag is set for the wind theme, so the map's default false makes its item Hidden
    // below.
    overlays.names[wind] = "Winds";
    doc.VectorThemes.push_back(vector);
    doc.WindVectorThemes.push_back(wind);
    CTheme* generic = NamedTheme("Generic", 10);
    doc.AddGridTheme(generic);
    tree.OnUpdate();
    TreeItemHandle roads = control.GetChildren(tree.VectorThemesItem).at(0);
    EXPECT_EQ(control.GetText(roads), "Roads");
    EXPECT_EQ(control.At(roads).state, treestate::Shown);
    TreeItemHandle winds = control.GetChildren(tree.WindVectorsItem).at(0);
    EXPECT_EQ(control.GetData(winds)->Kind, treekind::WindVectorTheme);
    EXPECT_EQ(control.At(winds).state, treestate::Hidden);
    EXPECT_EQ(control.lastVisible, winds); // a new wind-vector item is scrolled into view
    TreeItemHandle genericItem = control.GetChildren(tree.GridThemesItem).at(0);
    EXPECT_EQ(control.GetData(genericItem)->Kind, treekind::AuxiliaryGridTheme);
    // Generic grids are not listed under an area's themes.
    TreeItemHandle area = control.GetChildren(tree.AnalysisAreasItem).at(0);
    EXPECT_EQ(Child(Child(area, "Themes"), "Generic"), nullptr);

    // Renamed objects keep their items; the overlays are matched by pointer, not text.
    overlays.names[vector] = "Highways";
    overlays.shown[vector] = false;
    generic->Name = "Generic 2";
    tree.OnUpdate();
    ASSERT_EQ(control.GetChildren(tree.VectorThemesItem).size(), 1u);
    // Reads through the handle fetched before the rename, which proves that the item was updated
    // in place and not replaced.
    EXPECT_EQ(control.GetText(roads), "Highways");
    EXPECT_EQ(control.At(roads).state, treestate::Hidden);
    EXPECT_EQ(control.GetText(genericItem), "Generic 2");

    // Deleting from the document leaves the item to the deleting code.
    doc.VectorThemes.clear();
    tree.OnUpdate();
    EXPECT_EQ(control.GetChildren(tree.VectorThemesItem).size(), 1u);
    // Finds the item by the theme's address, which still works although the document has already
    // dropped the theme.
    tree.DeleteVectorThemeChildItem(tree.VectorThemesItem, vector);
    EXPECT_TRUE(control.GetChildren(tree.VectorThemesItem).empty());
    // Takes the address of the local int out of the document, which outlives this test body.
    doc.WindVectorThemes.clear();
}

TEST_F(TreeTest, RunSubtreeOrderAndRemoval) {
    LoadLandscape();
    CQuenlor2WorkArea* area = doc.AnalysisAreas[0];
    int perimeterA = 0, spreadA = 0, windA = 0;
    auto* perimeters = reinterpret_cast<CVectorTheme*>(&perimeterA);
    auto* spread = reinterpret_cast<CWindVectorTheme*>(&spreadA);
    auto* winds = reinterpret_cast<CWindVectorTheme*>(&windA);
    overlays.names[perimeters] = "Perimeters";
    overlays.names[spread] = "Spread Vectors";
    overlays.names[winds] = "Wind Vectors";

    auto* run = new CRun();
    run->name = "Run A";
    run->analysisArea = area;
    run->themes.push_back(NamedTheme("Flame Length"));
    run->themes.push_back(NamedTheme("Spread Rate"));
    // A log is an in-memory file, and its file path serves as the text of its tree item.
    run->runLogs.push_back(std::make_unique<platform::MemFile>());
    run->runLogs.back()->SetFilePath("Run Log");
    area->Runs.push_back(run);
    auto* second = new CRun();
    second->name = "Run B";
    second->analysisArea = area;
    second->themes.push_back(NamedTheme("Flame Length"));
    area->Runs.push_back(second);

    tree.OnInitialUpdate();
    // Building the tree stores the item handle in the run, so the test can reach the run's subtree
    // without searching by name.
    TreeItemHandle runItem = run->treeItem;
    ASSERT_NE(runItem, nullptr);
    EXPECT_EQ(control.GetData(runItem)->Kind, treekind::Run);
    EXPECT_EQ(control.At(runItem).image, treeimage::Page);
    std::vector<std::string> texts;
    for (TreeItemHandle child : control.GetChildren(runItem))
        texts.push_back(control.GetText(child));
    EXPECT_EQ(texts, (std::vector<std::string>{"Flame Length", "Spread Rate", "Run Log"}));
    TreeItemHandle log = control.GetChildren(runItem).back();
    EXPECT_EQ(control.GetData(log)->Kind, treekind::TextOutput);
    EXPECT_EQ(control.At(log).image, treeimage::Page);
    EXPECT_EQ(control.At(log).state, treestate::None);
    // Outputs of the same name in two runs have their own items.
    EXPECT_EQ(control.GetData(control.GetChildren(second->treeItem).at(0))->GridTheme, second->themes[0]);

    // Overlays arriving one after another stand before the grids, last one first; a run with an
    // "Ideal Landscape Themes" group puts them right after it.
    run->windVectorTheme = Owned<CWindVectorTheme>(winds, &NoDelete<CWindVectorTheme>);
    run->spreadVectorTheme = Owned<CWindVectorTheme>(spread, &NoDelete<CWindVectorTheme>);
    run->mttPerimeters = Owned<CVectorTheme>(perimeters, &NoDelete<CVectorTheme>);
    run->name = "Run A2";
    tree.OnUpdate();
    texts.clear();
    for (TreeItemHandle child : control.GetChildren(runItem))
        texts.push_back(control.GetText(child));
    // All three overlays arrive in one update and this run has no ideal-landscape group. The three
    // existing children keep their places, and the new items follow as wind vectors, spread
    // vectors, perimeters.
    EXPECT_EQ(texts, (std::vector<std::string>{"Flame Length", "Spread Rate", "Run Log", "Wind Vectors",
                                               "Spread Vectors", "Perimeters"}));
    EXPECT_EQ(control.GetText(runItem), "Run A2");
    TreeItemHandle perimeterItem = control.GetChildren(runItem).back();
    EXPECT_EQ(control.GetData(perimeterItem)->Run, run);
    EXPECT_EQ(control.GetData(perimeterItem)->Kind, treekind::VectorTheme);

    // Clearing the outputs keeps the wind-vector items; DeleteAllChildItems clears everything.
    tree.DeleteRunOutputChildItems(runItem);
    texts.clear();
    for (TreeItemHandle child : control.GetChildren(runItem))
        texts.push_back(control.GetText(child));
    EXPECT_EQ(texts, (std::vector<std::string>{"Wind Vectors", "Spread Vectors"}));
    // Picks the item by overlay pointer, so only the spread vectors go and the wind vectors remain
    // as the single child.
    tree.DeleteRunVectorChildItem(runItem, spread);
    EXPECT_EQ(control.GetChildren(runItem).size(), 1u);
    tree.DeleteAllChildItems(runItem);
    EXPECT_TRUE(control.GetChildren(runItem).empty());
    EXPECT_EQ(tree.CurrentItem, nullptr);

    // Output grids of one theme in an area's Themes groups.
    tree.DeleteAreaThemeItems(doc.GetThemeByType(2));
    TreeItemHandle themes = Child(control.GetChildren(tree.AnalysisAreasItem).at(0), "Themes");
    EXPECT_EQ(Child(themes, "Aspect"), nullptr);
    EXPECT_NE(Child(themes, "Slope"), nullptr);

    // The run stays in the document after this body ends, so the addresses of the local ints are
    // taken out of it first.
    run->windVectorTheme.release();
    run->spreadVectorTheme.release();
    run->mttPerimeters.release();
}

TEST_F(TreeTest, IdealLandscapeGroupAndTextMatching) {
    LoadLandscape();
    CQuenlor2WorkArea* area = doc.AnalysisAreas[0];
    int windA = 0;
    auto* winds = reinterpret_cast<CWindVectorTheme*>(&windA);
    overlays.names[winds] = "Wind Vectors";
    auto* run = new CRun();
    run->analysisArea = area;
    // Gives the run an ideal landscape file along with its two themes; the run then gets a group
    // item, whose handle is stored in the run.
    run->treat.idealLandscapeFile = "ideal.lcp";
    run->idealLandscapeThemes[0] = NamedTheme("Fuel Model");
    run->idealLandscapeThemes[1] = NamedTheme("Canopy Cover");
    run->themes.push_back(NamedTheme("Treatments"));
    area->Runs.push_back(run);
    tree.OnInitialUpdate();
    TreeItemHandle group = run->idealLandscapeTreeItem;
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(control.GetText(group), IdealLandscapeThemesText);
    EXPECT_EQ(control.GetData(group)->Kind, treekind::AuxiliaryGroup);
    EXPECT_EQ(control.GetChildren(group).size(), 2u);

    run->windVectorTheme = Owned<CWindVectorTheme>(winds, &NoDelete<CWindVectorTheme>);
    tree.OnUpdate();
    std::vector<std::string> texts;
    for (TreeItemHandle child : control.GetChildren(run->treeItem))
        texts.push_back(control.GetText(child));
    // The group already exists when the overlay arrives, so the new item goes directly after it
    // and before the grid, unlike in a run without the group.
    EXPECT_EQ(texts, (std::vector<std::string>{IdealLandscapeThemesText, "Wind Vectors", "Treatments"}));

    // Ideal-landscape items are matched by text: a renamed theme gets a new item.
    run->idealLandscapeThemes[1]->Name = "Canopy Cover 2";
    tree.OnUpdate();
    // The renamed theme no longer matches its old item. A new one is added and "Canopy Cover"
    // stays, which makes three items for two themes.
    EXPECT_EQ(control.GetChildren(group).size(), 3u);
    run->windVectorTheme.release();
}
