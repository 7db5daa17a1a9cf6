/*
 * Checks the document command table and the rules that turn a document's state into enabled and
 * ticked menu items. Some tests build a document and reduce it to a state with
 * MakeDocCommandState, rebuilding that state after each change; others fill in a DocCommandState
 * by hand to sweep one field. Either way GetCommandUpdate gives the answer. The last test feeds
 * step lists from the table to RunAfterSteps, with a host, a map and windows that write to one
 * shared log, so that the order of calls across them can be compared.
 */
#include "DocFixtures.h"

#include "Quenlor6/commands/DocCommands.h"
#include "Quenlor6/commands/UserShapes.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/map/MapToolRules.h"
#include "Quenlor6/runs/Run.h"
#include "platform/core/Ui.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>
#include <string>

namespace {

using namespace doccmd;

TEST(DocCommandTable, EightyFourCommandsFortyTwoWithRules) {
    const auto& table = DocCommandTable();
    EXPECT_EQ(table.size(), 84u);
    std::set<int> ids;
    int withRule = 0;
    for (const DocCommandInfo& info : table) {
        // insert().second is false when the id is already in the set, so a duplicate id fails here
        // and is named in the message.
        EXPECT_TRUE(ids.insert(info.Id).second) << info.Id;
        if (info.Rule != UpdateRule::None)
            ++withRule;
        // Only the main menu and the toolbar have rules; the pop-ups grey their own items.
        if (info.Rule != UpdateRule::None) {
            EXPECT_TRUE(info.Places & (PlaceMainMenu | PlaceToolbar)) << info.Id;
        }
        if (info.Places & PlaceTree) {
            EXPECT_FALSE(info.TreeKinds.empty()) << info.Id;
        }
        // Skyfetch is the one command allowed a prompt without a newline. The Measure checks below
        // read two different texts, status and tooltip, out of one entry.
        if (info.Id != Skyfetch) {
            EXPECT_NE(std::string(info.Prompt).find('\n'), std::string::npos) << info.Id;
        }
    }
    EXPECT_EQ(withRule, 42);

    const DocCommandInfo* measure = FindDocCommand(Measure);
    ASSERT_NE(measure, nullptr);
    EXPECT_STREQ(measure->MenuText, "&Measure");
    EXPECT_EQ(PromptStatusText(*measure), "Measure on map");
    EXPECT_EQ(PromptTooltip(*measure), "Measure "); // the blank is the program's own
    EXPECT_EQ(FindDocCommand(HelpRun), nullptr);
    // Afterwards, in the order the handler runs it.
    const DocCommandInfo* deleteArea = FindDocCommand(DeleteArea);
    // Views0, Legend and Modified occur twice. The vector comparison counts order and repeats, so
    // folding the duplicates together would fail.
    const std::vector<AfterStep> areaSteps = {AfterStep::Views0,  AfterStep::Modified, AfterStep::Legend,
                                              AfterStep::Views0,  AfterStep::Legend,   AfterStep::Points,
                                              AfterStep::Modified};
    EXPECT_EQ(deleteArea->Steps, areaSteps);
    EXPECT_EQ(FindDocCommand(ArrangeVectorThemes)->After, AfterKind::OnOk);
}

// A 5-band landscape of 6 x 4 cells opened into a document.
class CommandStates : public ::testing::Test {
protected:
    void SetUp() override {
        path = folder.File("land.lcp");
        WriteLcp(path, LcpSpec{}, [](int band, int, int) { return band == 3 ? 102 : 5; });
    }
    // A failed ASSERT leaves just this helper, so the calling test would carry on with no
    // landscape loaded.
    void Load() { ASSERT_EQ(doc.LoadLandscape(path), 0); }
    // The last two arguments stand for "legend shown" and "3-D available"; tests further down vary
    // them. Tool mode 3 is the one in which PointerIdentify is ticked.
    bool Enabled(int id, int toolMode = 3) {
        return GetCommandUpdate(id, MakeDocCommandState(doc, toolMode, false, true)).Enabled;
    }
    // Members are built from top to bottom and destroyed in reverse, so the host exists before the
    // document that is given its address, and outlives it.
    platform::ScopedRecordingUi ui;
    ScratchFolder folder;
    std::string path;
    FakeDocumentHost host;
    CQNL4Doc doc{&host};
};

// The enabling of every ruled command in four document states.
TEST_F(CommandStates, EnablingOverDocumentStates) {
    // no landscape, landscape only, with a run, with an overlay (and a shape being drawn)
    const std::map<int, std::array<bool, 4>> expected = {
        {OpenLandscape, {true, false, false, false}},
        {EditLandscape, {false, true, true, true}},
        {ReloadLandscape, {false, false, false, false}},
        {SaveLandscape, {false, true, true, true}},
        {LandscapeProperties, {false, true, true, true}},
        {NewGridTheme, {false, true, true, true}},
        {NewVectorTheme, {false, true, true, true}},
        {ArrangeVectorThemes, {false, false, false, true}},
        {Contour, {false, true, true, true}},
        {NewAnalysisArea, {false, true, true, true}},
        {NewQuenlorRun, {false, true, true, true}},
        {NewVantrelRun, {false, true, true, true}},
        {NewSpatialZelomRun, {false, true, true, true}},
        {ImportRun, {false, true, true, true}},
        {CritiquePdf, {false, true, true, true}},
        {CritiqueHtml, {false, true, true, true}},
        {ViewLegend, {false, true, true, true}},
        {FullView, {false, true, true, true}},
        {ZoomIn, {false, true, true, true}},
        {ZoomOut, {false, true, true, true}},
        {View3D, {false, true, true, true}},
        {Back, {false, false, false, false}},
        {Forward, {false, false, false, false}},
        {SaveShapes, {false, false, false, false}},
        {doccmd::ClearShapes, {false, false, false, true}},
        {doccmd::DeleteCurrentShape, {false, false, false, true}},
        {doccmd::DeleteLastShape, {false, false, false, false}},
        {CreatePoints, {false, true, true, true}},
        {CreateLines, {false, true, true, true}},
        {CreatePolygons, {false, true, true, true}},
        {Measure, {false, true, true, true}},
        {Skyfetch, {true, true, true, true}},
        {SaveAndArchive, {false, true, true, true}},
        // Tick-only rules leave the item enabled.
        {PointerZoomIn, {true, true, true, true}},
        {PointerZoomOut, {true, true, true, true}},
        {PointerPan, {true, true, true, true}},
        {PointerIdentify, {true, true, true, true}},
        {ZoomFactor10, {true, true, true, true}},
        {ZoomFactor50, {true, true, true, true}},
    };
    // The document is not reset between passes: state 3 still has the landscape of state 1 and the
    // run of state 2. The pass number picks the column of the table.
    for (int state = 0; state < 4; ++state) {
        if (state == 1)
            Load();
        // No row differs between columns 1 and 2, so this pass checks that adding a run changes
        // none of the enabling.
        if (state == 2)
            doc.ActiveArea->Runs.push_back(new CRun);
        // The overlay turns on ArrangeVectorThemes; the point in CurrentShape turns on ClearShapes
        // and DeleteCurrentShape. DeleteLastShape and SaveShapes stay off because no shape has
        // been completed yet.
        if (state == 3) {
            AddVectorThemeToDisplay(doc, reinterpret_cast<CVectorTheme*>(&doc));
            doc.CurrentShape.push_back({1, 2});
        }
        for (const auto& [id, enabled] : expected)
            EXPECT_EQ(Enabled(id), enabled[static_cast<size_t>(state)])
                << "command " << id << " state " << state;
    }
    // An edited landscape can be reloaded; a completed shape can be saved and deleted.
    doc.LandscapeModified = true;
    // Completing ends the shape being drawn, so DeleteCurrentShape goes off while DeleteLastShape
    // and SaveShapes come on. ClearShapes stays on through both stages.
    CompleteCurrentShape(doc, 5);
    EXPECT_TRUE(Enabled(ReloadLandscape));
    EXPECT_TRUE(Enabled(SaveShapes));
    EXPECT_TRUE(Enabled(doccmd::DeleteLastShape));
    EXPECT_TRUE(Enabled(doccmd::ClearShapes));
    EXPECT_FALSE(Enabled(doccmd::DeleteCurrentShape));
    // Without 3-D support the 3-D window stays greyed.
    EXPECT_FALSE(GetCommandUpdate(View3D, MakeDocCommandState(doc, 3, false, false)).Enabled);
}

TEST_F(CommandStates, LegendEnablesWithAreaAndThemeAndTicksWhileShown) {
    Load();
    CommandUpdate update = GetCommandUpdate(ViewLegend, MakeDocCommandState(doc, 3, true, false));
    EXPECT_TRUE(update.SetsEnabled && update.Enabled && update.SetsCheck && update.Checked);
    // The landscape stays loaded, so losing the visible theme is enough to grey the item. The tick
    // goes because the next state says the legend is not shown.
    doc.VisibleTheme = nullptr;
    update = GetCommandUpdate(ViewLegend, MakeDocCommandState(doc, 3, false, false));
    EXPECT_FALSE(update.Enabled);
    EXPECT_FALSE(update.Checked);
}

TEST(DocCommandRules, AtMostOneZoomFactorTicked) {
    const int factors[] = {ZoomFactor10, ZoomFactor20, ZoomFactor30, ZoomFactor40, ZoomFactor50};
    // The value is an index into factors, or -1 when nothing may be ticked. 1.25 must not snap to
    // a neighbour, and 1.1000001 would fail under a tolerance as wide as 1e-6.
    const std::map<double, int> cases = {{1.1, 0},  {1.2, 1},   {1.3, 2},  {1.4, 3},       {1.5, 4},
                                         {1.0, -1}, {1.25, -1}, {2.0, -1}, {1.1000001, -1}};
    for (const auto& [zoom, ticked] : cases) {
        DocCommandState state;
        state.ZoomFactor = zoom;
        for (int i = 0; i < 5; ++i) {
            const CommandUpdate update = GetCommandUpdate(factors[i], state);
            EXPECT_TRUE(update.SetsCheck);
            EXPECT_FALSE(update.SetsEnabled); // ticking leaves the item enabled
            EXPECT_EQ(update.Checked, i == ticked) << zoom;
        }
    }
}

TEST(DocCommandRules, PointerModeTicks) {
    const std::map<int, std::set<int>> tickedIn = {
        {PointerZoomIn, {0}}, {PointerZoomOut, {1}}, {PointerPan, {2}},     {PointerIdentify, {3}},
        {CreatePoints, {4}},  {CreateLines, {5}},    {CreatePolygons, {6}}, {Measure, {7, 8}}};
    DocCommandState state;
    state.LandscapeLoaded = true;
    // Modes -1 and 9 lie just outside those in the table, so both ends must show no tick. Measure
    // is ticked in two modes, 7 and 8.
    for (int mode = -1; mode <= 9; ++mode) {
        state.ToolMode = mode;
        for (const auto& [id, modes] : tickedIn)
            EXPECT_EQ(GetCommandUpdate(id, state).Checked, modes.count(mode) == 1) << id << " mode " << mode;
    }
}

TEST(DocCommandRules, BackAndForwardFollowTheHistory) {
    CQNL4Doc doc;
    auto rule = [&doc](int id) {
        return GetCommandUpdate(id, MakeDocCommandState(doc, 3, false, false)).Enabled;
    };
    doc.ViewHistoryCurrent = doc.ViewHistory.end();
    EXPECT_FALSE(rule(Back));
    EXPECT_FALSE(rule(Forward));
    // Assigning the container can invalidate iterators into it, so ViewHistoryCurrent is set again
    // before the next query.
    doc.ViewHistory = {ViewState{}, ViewState{}, ViewState{}};
    doc.ViewHistoryCurrent = std::prev(doc.ViewHistory.end());
    EXPECT_TRUE(rule(Back));
    EXPECT_FALSE(rule(Forward));
    doc.ViewHistoryCurrent = doc.ViewHistory.begin();
    EXPECT_FALSE(rule(Back));
    EXPECT_TRUE(rule(Forward));
    // With three views stored, end() still means no current view. A rule that merely asked "not at
    // begin()" would wrongly enable Back here.
    doc.ViewHistoryCurrent = doc.ViewHistory.end();
    EXPECT_FALSE(rule(Back));
    EXPECT_FALSE(rule(Forward));
}

// Logs views, modified flag and window rebuilds in one sequence.
struct SequenceLog {
    // The loggers hold this object by reference, so it must be declared before them and outlive
    // them.
    std::vector<std::string> events;
};
class LoggingHost : public FakeDocumentHost {
public:
    explicit LoggingHost(SequenceLog& sequence) : log(sequence) {}
    // The hint becomes part of the entry, so "views0" and "views1" can be told apart.
    void UpdateAllViews(int hint) override { log.events.push_back("views" + std::to_string(hint)); }
    // Records the call but not the flag's value.
    void SetModifiedFlag(bool) override { log.events.push_back("modified"); }
    SequenceLog& log;
};
class LoggingWindow : public ModelessWindow {
public:
    LoggingWindow(SequenceLog& sequence, std::string windowName)
        : log(sequence), name(std::move(windowName)) {}
    // The name given at construction tells the legend's rebuilds from the point window's in the
    // shared log.
    void Rebuild() override { log.events.push_back(name); }
    void DestroyWindow() override {}
    SequenceLog& log;
    std::string name;
};
class LoggingMap : public MapViewHost {
public:
    explicit LoggingMap(SequenceLog& sequence) : log(sequence) {}
    void OnUpdate(int) override { log.events.push_back("map"); }
    SequenceLog& log;
};

TEST(DocCommandRules, AfterStepsRunInTheTablesOrder) {
    SequenceLog log;
    LoggingHost host(log);
    LoggingMap map(log);
    host.map = &map;
    CQNL4Doc doc(&host);
    doc.LegendDialog = new LoggingWindow(log, "legend");
    doc.PointDialog = new LoggingWindow(log, "points");
    RunAfterSteps(doc, FindDocCommand(DeleteRun)->Steps);
    EXPECT_EQ(log.events, (std::vector<std::string>{"views0", "legend", "points", "legend", "modified"}));
    log.events.clear();
    RunAfterSteps(doc, FindDocCommand(LandscapeThemeProperties)->Steps);
    EXPECT_EQ(log.events, (std::vector<std::string>{"legend", "views1", "modified"}));
    log.events.clear();
    // This list refreshes the map alone: the log gets "map" and no "views" entry.
    RunAfterSteps(doc, FindDocCommand(VectorBringToTop)->Steps);
    EXPECT_EQ(log.events, (std::vector<std::string>{"map", "legend", "modified"}));
    // Locals are destroyed in reverse order, the document first, so its teardown finds no map in
    // the host.
    host.map = nullptr;
}

} // namespace
