#include "Quenlor6/runs/Run.h"

#include "Quenlor6/runs/FuelModels.h"
#include "Quenlor6/runs/RunDocumentLink.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/ThemeLegendData.h"
#include "StandaloneLink.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace {

// The overlay and engine classes belong to other modules; a probe stands in for each object so
// that only its take-out and deletion are observed.
std::vector<std::string>* deletionLog = nullptr;
// Holds nothing but a name, so an object of a class whose definition is not needed here can still
// be told apart in the log.
struct Probe {
    std::string name;
};
template <class T> Owned<T> MakeProbe(const std::string& name) {
    // The pointer is a T in type only. That works as long as nobody reads it as a T, so the
    // deleter casts back to Probe before it deletes, and ProbeName does the same before it reads
    // the name.
    return Owned<T>(reinterpret_cast<T*>(new Probe{name}), [](T* object) {
        Probe* probe = reinterpret_cast<Probe*>(object);
        // There is no null check here, unlike in LoggedTheme, so deletionLog must point at a live
        // vector whenever a probe is destroyed.
        deletionLog->push_back("delete " + probe->name);
        delete probe;
    });
}
template <class T> std::string ProbeName(T* object) {
    return reinterpret_cast<Probe*>(object)->name;
}

} // namespace

namespace {

// A real theme with a chosen layer type, so lookups by type work on it and its destruction can be
// observed.
class LoggedTheme : public CTheme {
public:
    LoggedTheme(std::string text, int layerType) : label(std::move(text)) { LayerType = layerType; }
    ~LoggedTheme() override {
        // Tests that leave deletionLog null can create and drop these themes without logging
        // anything.
        if (deletionLog)
            deletionLog->push_back("delete " + label);
    }
    std::string label;
};

std::string Label(const CTheme* theme) {
    // A null pointer or a theme of another class makes the cast yield null, and both are reported
    // as "?" instead of crashing.
    auto logged = dynamic_cast<const LoggedTheme*>(theme);
    return logged ? logged->label : "?";
}

// Records what a run asks of its document and area.
class RecordingLink : public StandaloneLink {
public:
    std::vector<std::string>& log;
    std::vector<int> fuelModels;
    CTheme* visible = nullptr;
    CTheme* fuelTheme = nullptr;

    // Registration lasts exactly as long as the object. The destructor clears the global link
    // again so that a later test cannot reach a dead recorder.
    explicit RecordingLink(std::vector<std::string>& l) : log(l) { SetRunDocumentLink(this); }
    ~RecordingLink() override { SetRunDocumentLink(nullptr); }

    void DeleteWindVectorTheme(CQNL4Doc&, CWindVectorTheme* t) override {
        // Reading the name requires the probe to be alive, so a run must call this before it
        // deletes the overlay. The same holds for the other overlay calls and for RemoveThemeRect,
        // which reads the theme's label.
        log.push_back("DeleteWindVectorTheme " + ProbeName(t));
    }
    void RemoveWindVectorThemeFromDisplay(CQNL4Doc&, CWindVectorTheme* t) override {
        log.push_back("RemoveWindVectorThemeFromDisplay " + ProbeName(t));
    }
    void DeleteVectorTheme(CQNL4Doc&, CVectorTheme* t) override {
        log.push_back("DeleteVectorTheme " + ProbeName(t));
    }
    void DeleteContourTheme(CQNL4Doc&, CContourTheme* t) override {
        log.push_back("DeleteContourTheme " + ProbeName(t));
    }
    void RemoveThemeRect(CQuenlor2WorkArea&, const CTheme* t) override {
        log.push_back("RemoveThemeRect " + Label(t));
    }
    std::vector<int> GetAreaFuelModels(const CQuenlor2WorkArea&) override { return fuelModels; }
    CTheme* GetVisibleTheme(CQNL4Doc&) override { return visible; }
    // Layer type 3 is the one type answered, so a test decides through fuelTheme whether the run
    // finds a theme to fall back on.
    CTheme* GetThemeByType(CQNL4Doc&, int layerType) override { return layerType == 3 ? fuelTheme : nullptr; }
    void SetVisibleTheme(CQNL4Doc&, CTheme* t) override { visible = t; }
    void RedrawMap(CQNL4Doc&) override { log.push_back("RedrawMap"); }
    void DeleteThemeChildItems(CQNL4Doc&, void*, const std::vector<const CTheme*>& t) override {
        log.push_back("DeleteThemeChildItems " + std::to_string(t.size()));
    }
};

// Only ever used as an address.
CQNL4Doc* FakeDocument() {
    // A made-up address is enough because the overrides above leave their document and area
    // parameters unnamed and never dereference them.
    return reinterpret_cast<CQNL4Doc*>(0x1000);
}
CQuenlor2WorkArea* FakeRunArea() {
    return reinterpret_cast<CQuenlor2WorkArea*>(0x2000);
}

} // namespace

TEST(FuelModelTable, StandardSlots) {
    using firescience::StandardFuelModel;
    // Counts the non-null slots over the whole range, so a model added or lost anywhere changes
    // the total even if it is not among the numbers checked below.
    int filled = 0;
    for (int n = 0; n <= firescience::kMaxFuelModelNumber; ++n)
        filled += StandardFuelModel(n) != nullptr;
    EXPECT_EQ(filled, 58);
    for (int n : {0, 14, 90, 94, 95, 96, 97, 100, 110, 256}) {
        EXPECT_EQ(StandardFuelModel(n), nullptr) << n;
        EXPECT_TRUE(IsUndefinedFuelModel(n)) << n;
    }
    // A negative number is not reported as undefined, while one past the end of the table is.
    EXPECT_FALSE(IsUndefinedFuelModel(-3));
    EXPECT_TRUE(IsUndefinedFuelModel(300)); // beyond the table, never read past it
    const firescience::FuelModel& nb1 = *StandardFuelModel(91);
    EXPECT_EQ(nb1.number, 91);
    EXPECT_EQ(nb1.code, "NB1");
    // Adding the five values checks them together: with no negative entries, the sum is zero only
    // if each one is zero.
    EXPECT_EQ(nb1.load1hTonsPerAcre + nb1.sav1hPerFt + nb1.depthFt + nb1.heatDeadBtuPerLb +
                  nb1.heatLiveBtuPerLb,
              0.0);
    EXPECT_EQ(StandardFuelModel(183)->name, "Moderate load confier litter");
    EXPECT_EQ(StandardFuelModel(13)->name, "Heavy Slash");
    for (int n : firescience::StandardFuelModelNumbers()) {
        const firescience::FuelModel& model = *StandardFuelModel(n);
        const bool nonBurnable = n >= 91 && n <= 99;
        EXPECT_EQ(model.heatDeadBtuPerLb, n == 106 ? 9000 : nonBurnable ? 0 : 8000) << n;
        const bool dynamic =
            (n >= 101 && n <= 109) || (n >= 121 && n <= 124) || n == 141 || n == 149 || n == 161 || n == 163;
        EXPECT_EQ(model.dynamic, dynamic) << n;
    }
}

TEST(RunRecords, NewRunDefaults) {
    CRun run;
    EXPECT_EQ(run.name, "New Run");
    EXPECT_EQ(run.inputs.windMode, 0);
    EXPECT_TRUE(run.inputs.noConditioning);
    EXPECT_EQ(run.skipConditioning, 1);
    EXPECT_EQ(run.inputs.foliarMoisture, 100.0);
    EXPECT_EQ(run.inputs.griddedWindResolution, 90);
    EXPECT_TRUE(run.inputs.conditioningStart.IsValid());
    EXPECT_EQ(run.outputs.crownFireMethod, -1);
    // hardware_concurrency may return 0 when the count is unknown, so the default is held to at
    // least one processor.
    EXPECT_EQ(run.outputs.processors, static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
    EXPECT_TRUE(run.outputs.useMemoryOutputs);
    EXPECT_FALSE(run.outputs.HasSelection());
    EXPECT_EQ(run.windDirectionValue, -1.0);
    EXPECT_EQ(run.mtt.numLat, 6);
    EXPECT_EQ(run.mtt.travelPathInterval, 500.0);
    EXPECT_EQ(run.treat.treatmentFraction, 0.1);
    EXPECT_EQ(run.vantrel.spotGridResolution, 15.0);
    EXPECT_EQ(run.vantrel.GetBurnPeriodCount(), 0);
    EXPECT_EQ(run.GetTreeImage(), 62);
    run.isSpatialZelomRun = true;
    EXPECT_EQ(run.GetTreeImage(), 64);
    // isSpatialZelomRun is still set at this point, so the change from 64 to 63 shows that
    // isVantrelRun takes precedence when both flags are on.
    run.isVantrelRun = true;
    EXPECT_EQ(run.GetTreeImage(), 63);

    // The setter returns the value it settled on: 5 is lowered to 1 and -1 is raised to 0, so the
    // result stays within 0 and 1.
    EXPECT_EQ(run.SetSkipConditioning(5), 1);
    EXPECT_EQ(run.SetSkipConditioning(0), 0);
    EXPECT_EQ(run.SetSkipConditioning(-1), 0);

    EXPECT_STREQ(GetWindSpeedUnitsText(7), "mph @ 20'");
    EXPECT_STREQ(GetWindSpeedUnitsText(2), "m/sec @ 10m");
    EXPECT_EQ(CRun::DaysBeforeMonth(1), 0);
    // A month outside 1 to 12 gives 0 instead of reading past the table. Valid months use a year
    // without a leap day: March gives 31 + 28 = 59 and December gives 365 - 31 = 334.
    EXPECT_EQ(CRun::DaysBeforeMonth(13), 0);
    EXPECT_EQ(CRun::DaysBeforeMonth(3), 59);
    EXPECT_EQ(CRun::DaysBeforeMonth(12), 334);
}

TEST(RunRecords, HasSelection) {
    CRunOutputs o;
    // These five flags do not count as a selection, even when all are set together.
    o.maxSpreadDir = o.ellipseA = o.ellipseB = o.ellipseC = o.fixedSpreadDirection = true;
    EXPECT_FALSE(o.HasSelection());
    for (bool CRunOutputs::*flag :
         {&CRunOutputs::flameLength, &CRunOutputs::spreadVectors, &CRunOutputs::crownFractionBurned,
          &CRunOutputs::maxSpotVectors, &CRunOutputs::fuelMoisture1000}) {
        // A fresh record for each flag proves that the flag is sufficient alone, without help from
        // one set in an earlier pass.
        CRunOutputs one;
        one.*flag = true;
        EXPECT_TRUE(one.HasSelection());
    }
}

TEST(RunRecords, ReadinessTables) {
    struct MttCase {
        int source;
        bool single, random;
        const char* ignitionFile;
        const char* fireList;
        bool ready;
    };
    // Source 0 needs an ignition file and the single-fire output, source 2 needs the random-fire
    // output but no file, and source 3 needs that output plus a fire list. Source 1 is not ready
    // even with both files and both outputs set.
    const MttCase mttCases[] = {
        {0, true, false, "ign.shp", "", true},  {0, true, false, "", "", false},
        {0, false, true, "ign.shp", "", false}, {2, false, true, "", "", true},
        {2, true, false, "ign.shp", "", false}, {3, false, true, "", "fires.txt", true},
        {3, false, true, "", "", false},        {1, true, true, "ign.shp", "fires.txt", false},
    };
    for (const MttCase& c : mttCases) {
        MttInputs m;
        m.ignitionSource = c.source;
        m.outEmberList = c.single;
        m.outFireSizeList = c.random;
        m.ignitionFile = c.ignitionFile;
        m.fireListFile = c.fireList;
        EXPECT_EQ(m.IsReady(), c.ready) << c.source << c.single << c.random << c.ignitionFile << c.fireList;
    }

    struct TreatCase {
        int treatment, opportunities;
        const char* ignition;
        const char* ideal;
        bool ready;
    };
    // The ideal landscape is required throughout, along with at least one output. Asking for
    // treatment also requires an ignition file, and adding opportunities does not lift that: the
    // row {1, 1, "", "ideal.lcp"} is not ready, while {0, 1, "", "ideal.lcp"} is.
    const TreatCase treatCases[] = {
        {0, 1, "", "ideal.lcp", true},  {1, 0, "", "ideal.lcp", false}, {1, 0, "i.shp", "ideal.lcp", true},
        {1, 1, "", "ideal.lcp", false}, {0, 1, "", "", false},          {0, 0, "i.shp", "ideal.lcp", false},
    };
    for (const TreatCase& c : treatCases) {
        TreatInputs t;
        t.outTreatment = c.treatment;
        t.outOpportunities = c.opportunities;
        t.ignitionFile = c.ignition;
        t.idealLandscapeFile = c.ideal;
        EXPECT_EQ(t.IsReady(), c.ready) << c.treatment << c.opportunities << c.ignition << c.ideal;
    }

    VantrelInputs v;
    v.ignitionFile = "ign.shp";
    v.burnPeriods.push_back({7, 1, 10, 18});
    v.outIntensity = 1;
    EXPECT_FALSE(v.IsComplete()); // intensity alone does not count
    v.outWindVectors = 1;
    EXPECT_TRUE(v.IsComplete());
    // From here each requirement is taken away in turn from a complete record: first the burn
    // periods, then, with a period restored, the ignition file.
    v.burnPeriods.clear();
    EXPECT_FALSE(v.IsComplete());
    v.burnPeriods.push_back({7, 1, 10, 18});
    v.ignitionFile.clear();
    EXPECT_FALSE(v.IsComplete());
}

// Checks which results UpdateOutputState still treats as current. Intensity requests depend on
// held themes of types 12 and 13. If one is missing, the basic outputs stop being current and both
// are switched on for the next calculation. In "MTT intensity, no ROS" the MTT results are dropped
// as well, whereas "TOM intensity, pair missing" keeps them.
TEST(RunOutputState, DecisionTable) {
    enum Setup { TreatOpportunities, TreatIntensity, MttIntensity, MttNoIntensity, NothingReady };
    struct Case {
        const char* name;
        Setup setup;
        bool basicCurrent;
        bool holdsPair;
        bool allStored;
        bool spreadVectors;
        bool spreadSources;
        // expected
        bool basic, mttCurrent, tomOpp, askRosAndIntensity;
    };
    const Case cases[] = {
        {"TOM opportunities, stored grids", TreatOpportunities, true, false, true, false, false, true, true,
         true, false},
        {"TOM opportunities, stored grids missing", TreatOpportunities, true, false, false, false, false,
         true, true, false, false},
        {"TOM intensity, pair held", TreatIntensity, true, true, true, false, false, true, true, true, false},
        {"TOM intensity, pair missing", TreatIntensity, true, false, true, false, false, false, true, false,
         true},
        {"TOM intensity, basic not current", TreatIntensity, false, true, true, false, false, false, true,
         false, true},
        {"MTT intensity, pair held", MttIntensity, true, true, false, false, false, true, true, false, false},
        {"MTT intensity, no ROS", MttIntensity, true, false, false, false, false, false, false, false, true},
        {"MTT without intensity", MttNoIntensity, true, false, false, false, false, true, true, false, false},
        {"nothing ready", NothingReady, true, false, false, false, false, true, true, false, false},
        {"spread vectors without sources", NothingReady, true, false, false, true, false, false, true, false,
         false},
        {"spread vectors with sources", NothingReady, true, false, false, true, true, true, true, false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRun run;
        run.basicOutputsCurrent = c.basicCurrent;
        // Starts out true in each case, so an expected false means the update cleared it.
        run.mttOutputsCurrent = true;
        switch (c.setup) {
        case TreatOpportunities:
            run.treat.outOpportunities = 1;
            run.treat.idealLandscapeFile = "ideal.lcp";
            break;
        case TreatIntensity:
            run.treat.outTreatment = 1;
            // Treatment output is not ready without an ignition file, so leaving this out would
            // turn the case into one where nothing is ready.
            run.treat.ignitionFile = "ign.shp";
            run.treat.idealLandscapeFile = "ideal.lcp";
            run.treat.outIntensity = 1;
            break;
        case MttIntensity:
        case MttNoIntensity:
            run.mtt.ignitionSource = 0;
            run.mtt.ignitionFile = "ign.shp";
            run.mtt.outArrival = 1;
            run.mtt.outIntensity = c.setup == MttIntensity;
            break;
        case NothingReady:
            break;
        }
        if (c.holdsPair) {
            run.themes.push_back(new LoggedTheme("ros", 12));
            run.themes.push_back(new LoggedTheme("fli", 13));
        } else {
            run.themes.push_back(new LoggedTheme("fli", 13)); // one of the pair is not enough
        }
        CTheme stored[4];
        if (c.allStored)
            for (int i = 0; i < 4; ++i)
                run.storedGridThemes[i] = &stored[i];
        // Spread vectors are drawn from these two themes. Without them the basic outputs are
        // expected to be out of date, yet rate and intensity are not requested.
        CTheme b, dir;
        run.outputs.spreadVectors = c.spreadVectors;
        if (c.spreadSources) {
            run.ellipseBTheme = &b;
            run.maxSpreadDirTheme = &dir;
        }

        run.UpdateOutputState();

        EXPECT_EQ(run.basicOutputsCurrent, c.basic);
        EXPECT_EQ(run.mttOutputsCurrent, c.mttCurrent);
        EXPECT_EQ(run.tomOpportunitiesCurrent, c.tomOpp);
        // Both flags must be on to count, so a case expecting false would still pass with just one
        // of them set.
        EXPECT_EQ(run.outputs.spreadRate && run.outputs.intensity, c.askRosAndIntensity);
        // The run deletes whatever its stored grid slots hold, so they must be emptied before it
        // is destroyed, or it would delete elements of a local array.
        for (CTheme*& t : run.storedGridThemes)
            t = nullptr; // stack objects
    }
}

TEST(RunThemes, FindThemeAndLegendTakeTheFirstMatch) {
    CRun run;
    auto* first = new LoggedTheme("first", 12);
    auto* second = new LoggedTheme("second", 12);
    // Two themes share type 12 and a different type comes before them, so the lookup must skip a
    // non-match and then stop at the first match.
    run.themes = {new LoggedTheme("other", 14), first, second};
    EXPECT_EQ(run.FindTheme(12), first);
    EXPECT_EQ(run.FindTheme(40), nullptr);

    auto* ideal = new CThemeLegendData;
    ideal->SetTheme(second);
    auto* output = new CThemeLegendData;
    output->SetTheme(first);
    run.idealLandscapeLegends.push_back(ideal);
    run.legends.push_back(output);
    // Both legend lists hold a match for type 12. The ideal landscape legend was added first, yet
    // the output legend is returned, so the output list is searched first.
    EXPECT_EQ(run.FindLegendData(12), output);
    // Clearing the vector drops the raw pointer without freeing it, so the legend has to be
    // deleted by hand.
    run.legends.clear();
    delete output;
    EXPECT_EQ(run.FindLegendData(12), ideal);
    EXPECT_EQ(run.FindLegendData(3), nullptr);
}

TEST(RunCopy, CopiesSettingsNotOutputs) {
    CRun source;
    source.name = "Ridge";
    source.inputs.fuelMoistureFile = "/data/a.fms";
    source.mtt.ignitionFile = "/data/ign.shp";
    source.vantrel.burnPeriods.push_back({8, 2, 10, 18});
    source.zelom.region = "West";
    // Set to true so that the false values expected in the copy can only come from a reset. The
    // copy holds no outputs, so nothing in it can be current.
    source.basicOutputsCurrent = source.mttOutputsCurrent = true;
    source.reservedSwitch = 0;
    source.isVantrelRun = true;
    source.themes.push_back(new LoggedTheme("out", 12));
    source.runLogs.push_back(std::make_unique<platform::MemFile>("Run Log"));

    const std::unique_ptr<CRun> copy = CRun::MakeCopy(source);
    EXPECT_EQ(copy->name, "Copy of Ridge");
    EXPECT_EQ(copy->inputs.fuelMoistureFile, "/data/a.fms");
    EXPECT_EQ(copy->mtt.ignitionFile, "/data/ign.shp");
    EXPECT_EQ(copy->vantrel.GetBurnPeriodCount(), 1);
    EXPECT_EQ(copy->zelom.region, "West");
    EXPECT_TRUE(copy->isVantrelRun);
    // The source has 0 here, so 1 shows that the switch returns to its default instead of being
    // copied.
    EXPECT_EQ(copy->reservedSwitch, 1);
    EXPECT_FALSE(copy->basicOutputsCurrent);
    EXPECT_FALSE(copy->mttOutputsCurrent);
    // A run deletes the themes in this list, so sharing the pointers would let both runs delete
    // the same theme.
    EXPECT_TRUE(copy->themes.empty());
    EXPECT_TRUE(copy->runLogs.empty());
}

TEST(RunLifetime, DestructorOrderAgainstTheDocument) {
    std::vector<std::string> log;
    deletionLog = &log;
    {
        // The inner block ends the link's life before deletionLog is cleared, and the run is reset
        // inside it while the link is still registered.
        RecordingLink link(log);
        auto run = std::make_unique<CRun>();
        run->document = FakeDocument();
        run->analysisArea = FakeRunArea();
        run->mttEngine = MakeProbe<MttEngine>("mtt engine");
        run->vantrelEngine = MakeProbe<VantrelEngine>("vantrel engine");
        run->themes.push_back(new LoggedTheme("output", 12));
        run->windVectorTheme = MakeProbe<CWindVectorTheme>("wind");
        run->spreadVectorTheme = MakeProbe<CWindVectorTheme>("spread");
        run->mttFlowPaths = MakeProbe<CVectorTheme>("flow");
        run->arrivalContour = MakeProbe<CContourTheme>("contour");
        run->idealLandscapeThemes[0] = new LoggedTheme("ideal fuel", 3);
        run->storedGridThemes[2] = new LoggedTheme("stored", 40);
        run->zelom.duffTheme = new LoggedTheme("duff", 10);
        run.reset();
    }
    deletionLog = nullptr;
    // The engines go first, then the output themes, then the overlays and the remaining themes.
    // For each overlay the document is told before the object is deleted. Spread comes before wind
    // although the test assigned wind first, so the order is the destructor's own. The spread
    // overlay is deleted from the document, while the wind overlay is only removed from the
    // display.
    const std::vector<std::string> expected = {
        "delete mtt engine", "delete vantrel engine",
        "delete output",     "DeleteWindVectorTheme spread",
        "delete spread",     "RemoveWindVectorThemeFromDisplay wind",
        "delete wind",       "DeleteVectorTheme flow",
        "delete flow",       "DeleteContourTheme contour",
        "delete contour",    "RemoveThemeRect ideal fuel",
        "delete ideal fuel", "RemoveThemeRect stored",
        "delete stored",     "RemoveThemeRect duff",
        "delete duff",
    };
    EXPECT_EQ(log, expected);
}

TEST(RunLifetime, RemoveWindOutputThemesShowsTheFuelModelTheme) {
    std::vector<std::string> log;
    RecordingLink link(log);
    CRun run;
    run.document = FakeDocument();
    run.analysisArea = FakeRunArea();
    // Owned by the test and kept out of run.themes, so the run can show it through the link but
    // does not delete it.
    LoggedTheme fuel("fuel", 3);
    link.fuelTheme = &fuel;
    auto* direction = new LoggedTheme("direction", 33);
    auto* speed = new LoggedTheme("speed", 34);
    run.themes = {new LoggedTheme("ros", 12), direction, speed};
    run.windDirectionGridTheme = direction;
    run.windSpeedGridTheme = speed;
    auto* speedLegend = new CThemeLegendData;
    speedLegend->SetTheme(speed);
    run.legends.push_back(speedLegend);
    // Makes one of the themes about to be removed the visible one, which forces the run to choose
    // a replacement.
    link.visible = speed;

    run.RemoveWindOutputThemes();
    EXPECT_EQ(link.visible, &fuel);
    EXPECT_EQ(run.windDirectionGridTheme, nullptr);
    EXPECT_EQ(run.windSpeedGridTheme, nullptr);
    // The "ros" theme of type 12 is the one that remains, since only the two wind grids are
    // removed.
    ASSERT_EQ(run.themes.size(), 1u);
    EXPECT_TRUE(run.legends.empty());
    // Child items of both themes go in a single call. The redraw falls between the two removals
    // because the visible theme is speed: direction leaves quietly, then the fuel theme is shown
    // before speed's rectangle is removed. No deletions appear because deletionLog is null in this
    // test.
    EXPECT_EQ(log, (std::vector<std::string>{"DeleteThemeChildItems 2", "RemoveThemeRect direction",
                                             "RedrawMap", "RemoveThemeRect speed"}));
}
