// A project holding a run of every kind with its outputs, an imported grid theme, a vector theme,
// the user's shapes saved as a vector theme, and a contour: the program saves it, closes it, opens
// it again and saves it once more, and the project file and every data member are the same.

#include "Quenlor6/app/ui/MainFrame.h"
#include "Quenlor6/app/ui/QNL4App.h"
#include "Quenlor6/commands/OverlayCommands.h"
#include "Quenlor6/commands/RunCommands.h"
#include "Quenlor6/commands/ThemeCommands.h"
#include "Quenlor6/commands/UserShapes.h"
#include "Quenlor6/document/DocumentHost.h"
#include "Quenlor6/document/ProjectFile.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/document/ui/ProjectDocument.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/runs/RunThreads.h"
#include "Quenlor6/themes/ContourTheme.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/VectorTheme.h"
#include "Quenlor6/themes/WindVectorTheme.h"
#include "Quenlor6/tree/ui/QNL4View.h"
#include "Quenlor6/weather/ui/EditorDialog.h"
#include "platform/core/Ui.h"
#include "platform/core/Zip.h"
#include "tests/Quenlor6/runsetup/ui/SheetProgramSupport.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/SampleRuns.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WxTestApp.h"
#include "tools/make-sample-landscape/SampleLandscape.h"

#include <gtest/gtest.h>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <wx/init.h>
#include <wx/textctrl.h>

namespace fs = std::filesystem;

namespace {

using testfiles::ReadFile;
using testfiles::ZipMembers;

using wxtest::Pump;

using sheettest::WritePoint;

// A one-band fuelbed grid over the landscape: the first fuelbed of the engine's default table.
std::string WriteFuelbeds(const std::string& landscape, const std::string& path) {
    // Takes the first line that is not blank, not a # line and does not begin with "fuelbed". atoi
    // reads the number at its start, so "12,name" gives 12. A line with no leading number gives 0,
    // and the loop reads on until it has a nonzero fuelbed or the table ends.
    std::ifstream table(ZELOM_DEFAULT_FUELBEDS);
    std::string line;
    int fuelbed = 0;
    while (fuelbed == 0 && std::getline(table, line))
        if (!line.empty() && line[0] != '#' && line.rfind("fuelbed", 0) != 0)
            fuelbed = std::atoi(line.c_str());
    GDALDataset* source = static_cast<GDALDataset*>(GDALOpen(landscape.c_str(), GA_ReadOnly));
    // An empty path is the failure result here and for a failed write below; the caller asserts on
    // it before it sets up the run.
    if (!source || fuelbed == 0)
        return {};
    const int width = source->GetRasterXSize(), height = source->GetRasterYSize();
    GDALDataset* out = GetGDALDriverManager()->GetDriverByName("GTiff")->Create(path.c_str(), width, height,
                                                                                1, GDT_Int32, nullptr);
    // Size, geotransform and projection come from the landscape, so the fuelbed cells lie exactly
    // over the landscape cells.
    double transform[6];
    source->GetGeoTransform(transform);
    out->SetGeoTransform(transform);
    out->SetProjection(source->GetProjectionRef());
    // The cast widens the product before the multiplication, and int32_t matches the GDT_Int32
    // buffer type that RasterIO is told to read.
    std::vector<int32_t> cells(static_cast<size_t>(width) * height, fuelbed);
    const bool ok = out->GetRasterBand(1)->RasterIO(GF_Write, 0, 0, width, height, cells.data(), width,
                                                    height, GDT_Int32, 0, 0) == CE_None;
    // GDAL may hold written blocks back until the dataset is closed, so this close must come
    // before anything opens the file by its path.
    GDALClose(out);
    GDALClose(source);
    return ok ? path : std::string();
}

using wxtest::Unattended;

// The program is started once for the suite, and the tests share it with its open documents. What
// one test leaves behind is there for the next, so a test must cope with both a fresh sample
// project and one that already holds runs.
class ProjectRoundTripProgramTest : public wxtest::ProgramTest {
protected:
    // A failed ASSERT inside StartOnSamples returns from that function alone; the macro carries
    // the failure up so that setup stops here.
    static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(StartOnSamples("quenlor6-round-trip")); }

    static void TearDownTestSuite() { Stop(); }

    // Goes from the model to its wxDocument by searching the manager's list for the wrapper whose
    // Doc() has the same address. Gives null when no open document wraps it.
    static CQNL4WxDoc* WxDocOf(const CQNL4Doc* doc) {
        for (wxDocument* candidate : app->GetDocManager()->GetDocumentsVector())
            if (auto* wxDoc = dynamic_cast<CQNL4WxDoc*>(candidate); wxDoc && &wxDoc->Doc() == doc)
                return wxDoc;
        return nullptr;
    }

    CRun* NewRun(CQNL4Doc& doc, NewRunKind kind, const std::string& name) {
        return wxtest::NewSampleRun(doc, kind, name, root + "/samples");
    }

    void GrowthSettings(CRun& run, const std::string& ignition) {
        wxtest::SampleGrowthSettings(run, root + "/samples", ignition);
    }

    // The last message the program showed, used as the failure text of the assertions, so a failed
    // launch or save reports the program's own words. Empty if nothing was said.
    std::string Said() const { return ui.Messages().empty() ? std::string() : ui.Messages().back(); }

    // Gives null when the first view is missing or of another class, or when its Tree is not a
    // CQNL4View, since dynamic_cast passes null through.
    static CQNL4View* TreeOf(CQNL4WxDoc& wxDoc) {
        auto* view = dynamic_cast<CQNL4WxView*>(wxDoc.GetFirstView());
        return view ? dynamic_cast<CQNL4View*>(view->Tree) : nullptr;
    }

    // What the ignition overlay of a random or fire-list run shows the user.
    struct IgnitionOverlay {
        std::string name;
        // The -1 in this and the next field means "not read": it stays when the run has no
        // ignition theme, and the tick also keeps it when the tree has no item for the theme.
        int visible = -1;
        int tick = -1; // the tree item's state picture
        // One x, y pair for each fire, in the order of the theme's shapes.
        std::vector<std::pair<double, double>> fires;
        std::vector<std::string> runItems; // the texts of the run's items in the tree, in order
        bool drawnAfterPerimeters = false; // next below the run's perimeters, as a launch leaves it
    };

    // Copies plain values and keeps no pointers, because the snapshot taken before the save is
    // compared after its document has been closed. A run without ignition points gives the default
    // snapshot.
    static IgnitionOverlay IgnitionOverlayOf(const CQNL4Doc& doc, CQNL4View& tree, const CRun& run) {
        IgnitionOverlay seen;
        const CVectorTheme* points = run.mttIgnitionPoints.get();
        if (!points)
            return seen;
        seen.name = points->Name;
        seen.visible = points->Visible;
        // Each fire is a point, so its first vertex is its place; at(0) throws on a shape without
        // vertices instead of reading past the end.
        for (const auto& shape : points->Shapes)
            seen.fires.emplace_back(shape->X.at(0), shape->Y.at(0));
        if (void* item =
                tree.Tree().FindItem([points](const CTreeItem& d) { return d.VectorTheme == points; }))
            seen.tick = tree.GetItemState(wxTreeItemId(item));
        for (TreeItemHandle child : tree.Tree().Control().GetChildren(run.treeItem))
            seen.runItems.push_back(tree.Tree().Control().GetText(child));
        // True if the entry just before the points in DrawOrder is the run's perimeters.
        // Perimeters at index 3 and points at 4 give true; the other way round gives false. The
        // begin and end tests come first because std::prev needs an entry before it, and an empty
        // list must not be dereferenced.
        const auto& order = doc.DrawOrder;
        const auto at = std::find_if(order.begin(), order.end(), [points](const CVectorThemeItem* i) {
            return i->VectorTheme == points;
        });
        seen.drawnAfterPerimeters = at != order.begin() && at != order.end() && run.mttPerimeters &&
                                    (*std::prev(at))->VectorTheme == run.mttPerimeters.get();
        return seen;
    }

    // A double click on the overlay's item in the tree.
    static void DoubleClickItem(CQNL4View& tree, const void* overlay) {
        void* item = tree.Tree().FindItem([overlay](const CTreeItem& d) { return d.VectorTheme == overlay; });
        ASSERT_NE(item, nullptr);
        // The item may sit under a collapsed branch or be scrolled away, and GetBoundingRect fails
        // for an item that is not on screen. The pump lets the tree lay itself out before it is
        // measured.
        tree.EnsureVisible(wxTreeItemId(item));
        Pump(5);
        wxRect label;
        ASSERT_TRUE(tree.GetBoundingRect(wxTreeItemId(item), label, true));
        wxMouseEvent click(wxEVT_LEFT_DCLICK);
        // The point lies inside the label: a label at 40, 100 that is 20 high is clicked at 44,
        // 110.
        click.SetPosition(label.GetPosition() + wxPoint(4, label.GetHeight() / 2));
        click.m_leftDown = true;
        click.SetEventObject(&tree);
        // ProcessEvent runs the handlers before it returns; the pump then lets through whatever
        // they queued.
        tree.GetEventHandler()->ProcessEvent(click);
        Pump(10);
    }
};

} // namespace

// Everything the project should hold is built first, then its state is copied into plain values,
// and these are the yardstick after reopening. The launches run in a fixed order that matters:
// later ones hide the ignition points of the random and fire-list runs, which the overlay checks
// rely on.
TEST_F(ProjectRoundTripProgramTest, EveryRunKindSavesClosesOpensAndSavesTheSame) {
    CQNL4Doc* doc = app->GetActiveDocument();
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->IsLandscapeLoaded());
    const sample::Landscape land = sample::BuildLandscape(3);
    // Goes 15 units east per column and 15 south per row from the north-west corner, which is the
    // middle for 30-unit cells. With 100 columns and 80 rows that is 1500 east and 1200 south.
    const double midX = land.west + land.columns * 15.0, midY = land.north - land.rows * 15.0;
    const std::string ignition = root + "/ignition.shp";
    WritePoint(ignition, midX, midY);
    const std::string fireList = root + "/fires.txt";
    // The unnamed stream is destroyed at the end of the statement, which closes the file before a
    // launch reads it. It lists two fires, the second 600 east and 600 south of the first; the
    // overlay check later expects two.
    std::ofstream(fireList) << "FIRE X Y\n1 " << midX << " " << midY << "\n2 " << midX + 600 << " "
                            << midY - 600 << "\n";

    // Basic: every output of the fire-behaviour engine.
    CRun* basic = NewRun(*doc, NewRunKind::Basic, "Basic");
    ASSERT_NE(basic, nullptr);
    CRunOutputs& o = basic->outputs;
    o.flameLength = o.spreadRate = o.intensity = o.heatArea = o.crownState = o.solarRadiation = true;
    o.fuelMoisture1 = o.fuelMoisture10 = o.fuelMoisture100 = o.fuelMoisture1000 = o.midflame = true;
    o.horizRate = o.maxSpreadDir = o.ellipseA = o.ellipseB = o.ellipseC = o.spreadVectors = true;
    o.crownFractionBurned = o.maxSpot = o.maxSpotDir = o.maxSpotDx = o.maxSpotVectors = true;
    ASSERT_EQ(LaunchBasicRun(*basic, Unattended), 1) << Said();

    // Basic with winds the wind model generates.
    CRun* generated = NewRun(*doc, NewRunKind::Basic, "Generated winds");
    generated->inputs.windMode = 4;
    generated->inputs.griddedWindResolution = 90;
    generated->outputs.spreadRate = true;
    ASSERT_EQ(LaunchBasicRun(*generated, Unattended), 1) << Said();

    // Minimum travel time from the ignition point, every output of a single fire.
    CRun* mtt = NewRun(*doc, NewRunKind::Basic, "Travel time");
    mtt->mtt.ignitionFile = ignition;
    mtt->mtt.resolution = 90;
    mtt->mtt.simulationTime = 120;
    MttInputs& m = mtt->mtt;
    m.outRos = m.outInfluence = m.outArrival = m.outIntensity = m.outFlowPaths = m.outMajorPaths = 1;
    m.outContour = m.outIgnitions = 1;
    ASSERT_EQ(LaunchMttRun(*mtt, false, Unattended), 1) << Said();

    // Random ignitions and a fire list: the burn-probability outputs.
    std::vector<CRun*> fireRuns;
    // Source 2 is random ignitions and 3 the fire list. Both runs get the count and the list file,
    // and ignitionSource is what tells them apart. The push order matters: index 0 is the random
    // run and index 1 the fire list in all the checks below.
    for (int source : {2, 3}) {
        CRun* fires = NewRun(*doc, NewRunKind::Basic, source == 2 ? "Random ignitions" : "Fire list");
        fireRuns.push_back(fires);
        MttInputs& f = fires->mtt;
        f.ignitionSource = source;
        f.randomIgnitionCount = 12;
        f.fireListFile = fireList;
        f.resolution = 90;
        f.simulationTime = 60;
        f.outBurnProbabilities = f.outPerimeters = f.outFlpEnglish = f.outFlpMetric = f.outFireSizeList = 1;
        f.outEmberLocations = f.outEmberList = 1;
        ASSERT_EQ(LaunchMttRun(*fires, false, Unattended), 1) << fires->name << ": " << Said();
    }

    // Treatment optimisation.
    CRun* tom = NewRun(*doc, NewRunKind::Basic, "Treatments");
    TreatInputs& t = tom->treat;
    t.ignitionFile = ignition;
    t.idealLandscapeFile = root + "/samples/sample.lcp";
    t.resolution = 90;
    t.outOpportunities = t.outTreatment = t.outRos = t.outInfluence = t.outArrival = t.outIntensity = 1;
    t.outFlowPaths = t.outMajorPaths = t.outContour = 1;
    // The treatment settings sit in treat, but the simulation time is set in mtt. The launch is
    // the same function as for travel time, with true as its second argument.
    tom->mtt.simulationTime = 120;
    ASSERT_EQ(LaunchMttRun(*tom, true, Unattended), 1) << Said();

    // Fire growth with generated gridded winds, and with the stream's winds.
    CRun* growthGridded =
        wxtest::LaunchGrowthWithGeneratedWinds(*doc, "Growth gridded", root + "/samples", ignition);
    ASSERT_NE(growthGridded, nullptr) << Said();
    // Makes sure the run really holds wind grids and their vector theme, so the save has them to
    // write.
    ASSERT_GT(growthGridded->vantrelWindGrids.gridCount, 0);
    ASSERT_TRUE(growthGridded->vantrelWindVectorTheme);
    CRun* growthStream = NewRun(*doc, NewRunKind::FireGrowth, "Growth stream");
    GrowthSettings(*growthStream, ignition);
    growthStream->inputs.windMode = 0;
    ASSERT_EQ(LaunchVantrelRun(*growthStream, Unattended), 1) << Said();
    ASSERT_TRUE(growthStream->vantrelWindVectorTheme);

    // Fire effects on a fuelbed grid.
    const std::string fuelbeds = WriteFuelbeds(root + "/samples/sample.lcp", root + "/fuelbeds.tif");
    ASSERT_FALSE(fuelbeds.empty());
    CRun* effects = NewRun(*doc, NewRunKind::FireEffects, "Effects");
    ASSERT_NE(effects, nullptr);
    effects->zelom.fuelbedFile = fuelbeds;
    effects->zelom.fuelbedBand = 0;
    effects->CreateFuelbedTheme(); // as the sheet does when the file is chosen
    effects->zelom.selectedOutputs = {2, 110};
    ASSERT_EQ(LaunchSpatialZelomRun(*effects, Unattended), 1) << Said();

    // Imported themes, the user's shapes as a vector theme, and a contour of the elevation.
    ASSERT_EQ(AddGridThemeFiles(*doc, {fuelbeds}), 1) << Said();
    // A triangle at the landscape point with legs of 300. ShapeCount is kept apart from the
    // vector, so a direct push has to be followed by setting it.
    doc->Shapes.push_back({{midX, midY}, {midX + 300, midY}, {midX + 300, midY - 300}});
    doc->ShapeCount = static_cast<int>(doc->Shapes.size());
    const std::string shapes = root + "/shapes.shp";
    ASSERT_TRUE(SaveShapesToShapefile(*doc, shapes, 0));
    ASSERT_EQ(AddVectorThemeFiles(*doc, {ignition, shapes}), 2) << Said();
    // The contour is drawn from whichever theme is visible, so the elevation must be made visible
    // first; another theme is shown again afterwards.
    doc->SetVisibleTheme(doc->GetThemeByType(0));
    ContourChoice choice;
    choice.Interval = 50;
    ASSERT_TRUE(AddContourOfVisibleTheme(*doc, choice)) << Said();
    doc->SetVisibleTheme(doc->GetThemeByType(3));
    doc->UpdateAllViews(HintListsChanged);
    Pump();

    const size_t runs = doc->ActiveArea->Runs.size();
    // Basic, generated winds, travel time, random, fire list, treatments, two growth runs and
    // effects make nine.
    ASSERT_EQ(runs, 9u);
    CQNL4WxDoc* wxDoc = WxDocOf(doc);
    ASSERT_NE(wxDoc, nullptr);

    // The later launches hid the fires of both; the user shows the random ones again.
    CQNL4View* tree = TreeOf(*wxDoc);
    ASSERT_NE(tree, nullptr);
    for (const CRun* fires : fireRuns) {
        ASSERT_TRUE(fires->mttIgnitionPoints) << fires->name;
        EXPECT_EQ(fires->mttIgnitionPoints->Visible, 0) << fires->name;
    }
    // Turns one overlay on and leaves the other off, so the round trip has to keep two different
    // states; a reader that gave both the same default would be caught.
    ASSERT_NO_FATAL_FAILURE(DoubleClickItem(*tree, fireRuns[0]->mttIgnitionPoints.get()));
    ASSERT_EQ(fireRuns[0]->mttIgnitionPoints->Visible, 1);
    std::vector<IgnitionOverlay> ignitions;
    for (const CRun* fires : fireRuns)
        ignitions.push_back(IgnitionOverlayOf(*doc, *tree, *fires));
    EXPECT_EQ(ignitions[0].fires.size(), 12u);
    EXPECT_EQ(ignitions[1].fires.size(), 2u);
    const std::string first = root + "/every-kind.qnl";
    // Forgets the messages of the launches, so the check after the save sees those of the save
    // alone.
    ui.Clear();
    ASSERT_TRUE(wxDoc->OnSaveDocument(wxString::FromUTF8(first))) << Said();
    EXPECT_TRUE(ui.Messages().empty()) << Said();
    // Forces the close without asking about changes. The document goes with its view and runs, so
    // doc, wxDoc, tree and the pointers in fireRuns must not be followed from here on; just the
    // size of fireRuns is still used.
    ASSERT_TRUE(app->GetDocManager()->CloseDocument(wxDoc, true));
    Pump();

    // wxDOC_SILENT makes the manager open the given path without a file dialog.
    wxDocument* opened = app->GetDocManager()->CreateDocument(wxString::FromUTF8(first), wxDOC_SILENT);
    ASSERT_NE(opened, nullptr) << Said();
    Pump();
    auto* back = dynamic_cast<CQNL4WxDoc*>(opened);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(ui.Messages().empty()) << Said();
    const CQNL4Doc& reopened = back->Doc();
    ASSERT_EQ(reopened.AnalysisAreas.size(), 1u);
    ASSERT_EQ(reopened.AnalysisAreas[0]->Runs.size(), runs);
    for (const CRun* run : reopened.AnalysisAreas[0]->Runs) {
        SCOPED_TRACE(run->name);
        EXPECT_FALSE(run->themes.empty());
        EXPECT_FALSE(run->runLogs.empty());
        if (run->isVantrelRun) {
            EXPECT_TRUE(run->vantrelWindVectorTheme) << "the fire-growth wind vectors came back";
        }
    }
    EXPECT_EQ(reopened.ContourThemes.size(), 1u);
    // The ignition points and the saved shapes, both imported above; the runs' own overlays are
    // not counted in this list.
    EXPECT_EQ(reopened.VectorThemes.size(), 2u);
    // The fires of both runs are back as they were shown.
    CQNL4View* reopenedTree = TreeOf(*back);
    ASSERT_NE(reopenedTree, nullptr);
    for (size_t i = 0; i < fireRuns.size(); ++i) {
        const IgnitionOverlay& was = ignitions[i];
        SCOPED_TRACE(was.name);
        const auto& backRuns = reopened.AnalysisAreas[0]->Runs;
        // Runs are matched by name because the reopened document has new run objects. The names
        // are those given at creation; the overlay's name differs in its capitals.
        const auto run = std::find_if(backRuns.begin(), backRuns.end(), [i](const CRun* r) {
            return r->name == (i == 0 ? "Random ignitions" : "Fire list");
        });
        ASSERT_NE(run, backRuns.end());
        const IgnitionOverlay now = IgnitionOverlayOf(reopened, *reopenedTree, **run);
        EXPECT_EQ(now.name, i == 0 ? "Random Ignitions" : "Fire List Ignitions");
        EXPECT_EQ(now.name, was.name);
        EXPECT_EQ(now.visible, was.visible);
        EXPECT_EQ(now.tick, i == 0 ? treestate::Shown : treestate::Hidden);
        EXPECT_EQ(now.tick, was.tick);
        // An exact comparison of doubles: the coordinates must come back unchanged, not merely
        // close.
        EXPECT_EQ(now.fires, was.fires);
        EXPECT_EQ(now.runItems, was.runItems);
        // Both sides are checked for true, since comparing them with each other would also pass if
        // the order had been wrong before the save.
        EXPECT_TRUE(was.drawnAfterPerimeters);
        EXPECT_TRUE(now.drawnAfterPerimeters);
    }

    const std::string second = root + "/every-kind-again.qnl";
    ASSERT_TRUE(back->OnSaveDocument(wxString::FromUTF8(second))) << Said();
    EXPECT_EQ(ReadFile(second), ReadFile(first));
    const auto before = ZipMembers(ProjectZipPath(first));
    const auto after = ZipMembers(ProjectZipPath(second));
    // Fatal, because the loop indexes both lists by the length of the first.
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(after[i].first, before[i].first);
        // Compared inside EXPECT_TRUE so that a mismatch prints the member's name and not its
        // whole contents.
        EXPECT_TRUE(after[i].second == before[i].second) << "member " << before[i].first << " differs";
    }
}

// Where the desktop opens nothing for a text file, a run's log opens in the program's own viewer,
// read-only, named after the log.
TEST_F(ProjectRoundTripProgramTest, ARunLogOpensInTheProgramsViewerWithoutADesktopHandler) {
    CQNL4Doc* doc = app->GetActiveDocument();
    ASSERT_NE(doc, nullptr);
    // After the round-trip test the active project already has runs with logs; run on its own,
    // this test has to launch one first.
    if (doc->ActiveArea && doc->ActiveArea->Runs.empty()) {
        CRun* run = NewRun(*doc, NewRunKind::Basic, "Logged");
        run->outputs.flameLength = true;
        ASSERT_EQ(LaunchBasicRun(*run, Unattended), 1) << Said();
    }
    ASSERT_TRUE(doc->ActiveArea && !doc->ActiveArea->Runs.empty());
    const CRun& run = *doc->ActiveArea->Runs.front();
    ASSERT_FALSE(run.runLogs.empty());
    const platform::MemFile& log = *run.runLogs.front();
    std::string shownTitle, shownText;
    // Starts as true, and the title as empty, so the checks fail if no viewer ever appears.
    bool editable = true;
    // The viewer is modal and blocks OnOpenRunText until it closes. The call is therefore queued
    // beforehand, and the dialog's own event loop runs it: it reads title, text and state, then
    // ends the dialog so the test can go on. The captured locals outlive it.
    wxTheApp->CallAfter([&] {
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* viewer = dynamic_cast<CEditorDialog*>(window); viewer && viewer->IsModal()) {
                Pump(5);
                shownTitle = viewer->GetTitle().utf8_string();
                shownText = viewer->textCtrl->GetValue().utf8_string();
                editable = viewer->textCtrl->IsEditable();
                viewer->EndModal(wxID_CANCEL);
            }
    });
    ui.shellResult = false;
    ui.Clear();
    const std::string path = OnOpenRunText(*doc, log);
    // Put back before the next ASSERT, which would return early and leave later tests with a
    // failing shell.
    ui.shellResult = true;
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(ui.Messages().empty()) << Said();
    EXPECT_EQ(shownTitle, log.GetFilePath());
    EXPECT_FALSE(editable);
    // Carriage returns are dropped from the log because the text control gives its lines back with
    // plain newlines.
    std::string expected(log.GetText());
    expected.erase(std::remove(expected.begin(), expected.end(), '\r'), expected.end());
    // Compares the first 200 characters; substr simply takes less when a text is shorter.
    EXPECT_EQ(shownText.substr(0, 200), expected.substr(0, 200));
}
