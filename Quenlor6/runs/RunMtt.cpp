// Minimum-travel-time and treatment-optimisation launches on the worker thread, and their outputs.
#include "Quenlor6/common/LayerTypes.h"
#include "Quenlor6/common/OutputKeywords.h"
#include "Quenlor6/runs/InputsFileBlocks.h"
#include "Quenlor6/runs/MttEngine.h"
#include "Quenlor6/runs/ProgressDialog.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/runs/RunCollect.h"
#include "Quenlor6/runs/RunDocumentLink.h"
#include "Quenlor6/themes/ContourTheme.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/VectorTheme.h"
#include "platform/core/CFormat.h"
#include "platform/core/Paths.h"
#include "platform/core/Ui.h"
#include "platform/core/WorkFiles.h"

#include <cstdio>
#include <memory>
#include <vector>

using platform::Format;
using platform::FormatExact;

namespace {

// The lowest byte and the next are 240 and the third is 90, which packs to 0x5AF0F0. Major paths
// and ember points share this value, so a change here recolours both.
constexpr uint32_t MajorPathColour = 240u | (240u << 8) | (90u << 16);

// Binary mode keeps the builders' "\r\n" as written; text mode on Windows would turn each into
// "\r\r\n". Append mode creates a missing file instead of failing.
bool AppendToFile(const std::string& path, const std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "ab");
    if (!file)
        return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // The close comes first in the test so the file is closed even after a short write. Its result
    // counts too, because buffered bytes may fail to reach the disk only at that point.
    return std::fclose(file) == 0 && written;
}

// The document's landscape, its cell size and the area's edges, read on the UI thread.
struct LaunchPlace {
    std::string landscapeFile;
    double resolution = 0;
    // The four edges carry a meaning only while this is true; otherwise they may still hold their
    // zeros.
    bool boundsKnown = false;
    double east = 0, west = 0, north = 0, south = 0;
};

// The lambda fills a local by reference, so this relies on OnUiThread returning only after the
// lambda has run. Without a link the defaults come back: an empty landscape path, resolution 0 and
// unknown bounds.
LaunchPlace ReadLaunchPlace(UPDialogThreadData& data, CRun& run) {
    LaunchPlace place;
    data.OnUiThread([&] {
        RunDocumentLink* link = GetRunDocumentLink();
        if (!link)
            return;
        if (run.document) {
            place.landscapeFile = link->GetLandscapeFile(*run.document);
            place.resolution = link->GetLandscapeResolution(*run.document);
        }
        // The && stops at a run without an analysis area, so the link is not asked and the pointer
        // is not followed.
        place.boundsKnown =
            run.analysisArea &&
            link->GetAnalysisAreaBounds(*run.analysisArea, place.east, place.west, place.north, place.south);
    });
    return place;
}

} // namespace

// The old engine is let go before the new one is made, so this run does not hold two at once. Any
// MttEngine pointer taken earlier from this run must not be used afterwards.
void CRun::NewMinTravelTime() {
    mttEngine.reset();
    mttEngine = Owned<MttEngine>(MakeMttEngine().release());
}

// Paths go through OneLine like every line of the inputs file: no value adds a line.
std::string CRun::BuildMttInputsBlock() const {
    // The block is appended to text that another builder wrote. The leading line end makes the
    // first keyword start its own line even if that text stops in mid-line.
    std::string text = "\r\n";
    text += "MTT_RESOLUTION: " + FormatExact("%f", mtt.resolution) + "\r\n";
    text += "MTT_SIM_TIME: " + FormatExact("%f", mtt.simulationTime) + "\r\n";
    text += "MTT_TRAVEL_PATH_INTERVAL: " + FormatExact("%f", mtt.travelPathInterval) + "\r\n";
    text += "MTT_SPOT_PROBABILITY: " + FormatExact("%f", mtt.spotProbability) + "\r\n";
    text += Format("MTT_SPOT_DELAY: %d\r\n", mtt.spotDelay);
    text += Format("MTT_IGNITION_FILE: %s\r\n", inputsfile::OneLine(mtt.ignitionFile).c_str());
    // The fill setting goes out only together with a barrier file; with no file named,
    // fillBarriers leaves no trace in the block.
    if (!mtt.barrierFile.empty()) {
        text += Format("MTT_BARRIER_FILE: %s\r\n", inputsfile::OneLine(mtt.barrierFile).c_str());
        text += Format("MTT_FILL_BARRIERS: %d\r\n", mtt.fillBarriers);
    }
    text += Format("TrevasseNumLat: %d\r\n", mtt.numLat);
    text += Format("TrevasseNumVert: %d\r\n", mtt.numVert);
    return text;
}

std::string CRun::BuildTomInputsBlock() const {
    std::string text = "\r\n";
    // The travel-time grid takes the treatment resolution, the same value as TREAT_RESOLUTION
    // below, and mtt.resolution plays no part. The path interval and spotting values further down
    // do come from the mtt settings, so editing those changes treatment runs as well.
    text += "MTT_RESOLUTION: " + FormatExact("%f", treat.resolution) + "\r\n";
    // A fixed 0 is written here, so mtt.simulationTime has no effect on a treatment run.
    text += "MTT_SIM_TIME: 0\r\n";
    text += "MTT_TRAVEL_PATH_INTERVAL: " + FormatExact("%f", mtt.travelPathInterval) + "\r\n";
    text += "MTT_SPOT_PROBABILITY: " + FormatExact("%f", mtt.spotProbability) + "\r\n";
    text += Format("MTT_SPOT_DELAY: %d\r\n", mtt.spotDelay);
    text += "TREAT_RESOLUTION: " + FormatExact("%f", treat.resolution) + "\r\n";
    text += Format("TREAT_IDEAL_LANDSCAPE: %s\r\n", inputsfile::OneLine(treat.idealLandscapeFile).c_str());
    text += Format("TREAT_IGNITION: %s\r\n", inputsfile::OneLine(treat.ignitionFile).c_str());
    text += Format("TREAT_ITERATIONS: %d\r\n", treat.iterations);
    text += "TREAT_DIMENSION: " + FormatExact("%f", treat.treatmentDimension) + "\r\n";
    text += "TREAT_FRACTION: " + FormatExact("%f", treat.treatmentFraction) + "\r\n";
    // The flag is 1 only when opportunities are selected and treatments are not. Selecting both,
    // treatments alone or neither gives 0.
    text += Format("TREAT_OPPORTUNITES_ONLY: %d\r\n", treat.outOpportunities && !treat.outTreatment ? 1 : 0);
    return text;
}

// The base file must be written first, as that step supplies the path to append to. If the append
// then fails, the result is false while path names a file on disk, so the caller has to remove it
// whenever path is not empty.
bool CRun::WriteMttInputsFile(std::string& path) {
    return WriteQuenlorInputsFile(path) && AppendToFile(path, BuildMttInputsBlock());
}

bool CRun::WriteTomInputsFile(std::string& path) {
    return WriteQuenlorInputsFile(path) && AppendToFile(path, BuildTomInputsBlock());
}

// An empty message skips the message box, but the status and the failed completion still go out.
// The 0 returned lets a launch end with this call as its own result.
int CRun::FailMttLaunch(const std::string& message, const char* status) {
    if (!message.empty())
        platform::GetUi().Message(message);
    progressData->SendStatus(status);
    progressData->ReportCompletion(0);
    return 0;
}

// Both clocks are in milliseconds and must be set before this is called: a start of 1000 and an
// end of 3500 print 2.50. In LaunchTravelTimes the end is taken as soon as the engine returns, so
// the figure covers writing the inputs and the engine's run but not the collection of outputs.
std::string CRun::RunLogHeader(const char* kind, const std::string& landscapeFile, double resolution) const {
    std::string text = Format("#Run Log for %s run: %s\r\n", kind, name.c_str());
    text += Format("#Run Completed: %s\r\n", RunLogTimeText().c_str());
    text += Format("#Run Time (Seconds): %.2f\r\n", (runEndClock - runStartClock) / 1000.0);
    text += Format("#Landscape File: %s\r\n", landscapeFile.c_str());
    text += Format("#Landscape Resolution: %.1lf\r\n", resolution);
    return text;
}

// The clock starts before the branch, so the time includes building the inputs file. An ignition
// source of 0 runs the single-ignition path below; other values go to the random launch.
int CRun::LaunchMtt() {
    runStartClock = static_cast<int>(ProcessClockMs());
    if (mtt.ignitionSource != 0)
        return LaunchMttRandom();
    return LaunchTravelTimes(false);
}

int CRun::LaunchTom() {
    runStartClock = static_cast<int>(ProcessClockMs());
    return LaunchTravelTimes(true);
}

// Runs both kinds on one path: write the inputs file, set up the engine, load the file, launch,
// collect, report. Every exit after the file exists removes it. A return of 1 means the engine ran
// and its outputs were collected; a cancel noticed at the end still returns 1, though the
// completion is reported as 0.
int CRun::LaunchTravelTimes(bool tom) {
    const char* kind = tom ? "TOM" : "MTT";
    const std::string unable = Format("Unable to run %s", kind);
    UPDialogThreadData* data = progressData;
    MttEngine* engine = GetMinTravelTime();
    std::string path;
    // With no engine the || stops before a file is written, so path stays empty and nothing is
    // removed. A failed append leaves a path, and that partial file is deleted here.
    if (!engine || !(tom ? WriteTomInputsFile(path) : WriteMttInputsFile(path))) {
        if (!path.empty())
            platform::RemoveFile(path);
        return FailMttLaunch(Format("Error building %s inputs file.", kind), unable.c_str());
    }
    const LaunchPlace place = ReadLaunchPlace(*data, *this);
    engine->SetNumProcessors(outputs.processors);
    // This call signals failure with 0, whereas the load and launch calls below signal success
    // with 1 and have their other results turned into text by CommandFileError.
    if (engine->SetLandscapeFile(place.landscapeFile.c_str()) == 0) {
        platform::RemoveFile(path);
        return FailMttLaunch(Format("Error loading landscape file for %s.", kind), unable.c_str());
    }
    // Treatment grids are placed at the area's corner when they are collected.
    if (!tom && place.boundsKnown)
        engine->SetAnalysisArea(place.east, place.west, place.north, place.south);
    engine->SetWindSolverIterations(windSolverIterations);
    int result = tom ? engine->LoadTOMInputs(path.c_str()) : engine->LoadMTTInputs(path.c_str());
    if (result != 1) {
        platform::RemoveFile(path);
        return FailMttLaunch(engine->CommandFileError(result), unable.c_str());
    }
    result = tom ? engine->LaunchTOM() : engine->LaunchMTT();
    runEndClock = static_cast<int>(ProcessClockMs());
    // Removal comes before the result is tested, so a failed launch leaves no file behind either.
    platform::RemoveFile(path);
    if (result != 1)
        return FailMttLaunch(engine->CommandFileError(result), unable.c_str());
    // The monitor gets a chance to show the engine's last position before the completion is
    // reported. The wait is given a limit of two poll intervals.
    data->Poke();
    data->WaitForMonitor(2 * data->pollInterval);
    if (tom)
        CollectTomOutputs(*engine);
    else
        CollectMttOutputs(*engine);
    themesReadyClock = static_cast<int>(ProcessClockMs());
    if (!data->ReportSuccessUnlessCancelled())
        data->ReportCompletion(0);
    return 1;
}

// Shared by both kinds of run, after the engine has finished: fire-behaviour layers first, then
// the grids, the arrival contour and the path overlays. Each output is made only if its setting
// asks for it, and a missing grid does not stop the others.
void CRun::CollectMttGrids(UPDialogThreadData& data, MttEngine& engine, bool tom) {
    const char* prefix = tom ? "TOM " : "MTT ";
    double west = engine.GetWest(), south = engine.GetSouth();
    if (tom) {
        // Treatment grids are placed at the analysis area's corner, whatever the engine's says.
        const LaunchPlace place = ReadLaunchPlace(data, *this);
        // With the bounds unknown, the engine's own corner stays in use for treatment grids too.
        if (place.boundsKnown) {
            west = place.west;
            south = place.south;
        }
    }
    const int rows = engine.GetNumRows();
    const int columns = engine.GetNumCols();
    const double cell = engine.GetResolution();
    // The sign test comes before the casts because a negative int turned into size_t becomes a
    // huge count. A grid of 200 rows by 300 columns gives 60000 cells; a zero or negative
    // dimension gives 0, which makes makeTheme return null.
    const size_t cells =
        rows > 0 && columns > 0 ? static_cast<size_t>(rows) * static_cast<size_t>(columns) : 0;

    // Fire-behaviour layers of the engine's own CQuenlor, on the MTT grid.
    FireBehaviourLayers source;
    // The engine is captured by reference, so source must not be used after the engine is gone.
    source.layer = [&engine](int slot) -> const float* { return engine.GetQuenlorOutputLayer(slot); };
    // The wind grid shares this corner but has its own rows, columns and cell size, set below.
    source.west = source.windWest = west;
    source.south = source.windSouth = south;
    source.rows = rows;
    source.columns = columns;
    source.cellWidth = source.cellHeight = cell;
    source.windRows = engine.GetNumWindRows();
    source.windColumns = engine.GetNumWindCols();
    source.windCellSize = engine.GetWindsResolution();
    source.reportMissing = false;
    CollectLayers(data, source);
    CollectVectorOverlays(data);

    // Callers pass one grid, as doubles or as floats, and null for the other; if both were given,
    // the doubles would win. Note that the corner goes in as south, then west. Cells of -9999 are
    // the no-data value.
    auto makeTheme = [&](const std::string& themeName, int layerType, const double* d,
                         const float* f) -> std::unique_ptr<CTheme> {
        if ((!d && !f) || cells == 0)
            return nullptr; // a grid the engine did not give costs only its theme
        auto theme = std::make_unique<CTheme>();
        if (d)
            theme->CreateFromDoubleGrid(themeName, south, west, cell, cell, rows, columns, -9999.0f, d, 0,
                                        layerType);
        else
            theme->CreateFromFloatGrid(themeName, south, west, cell, cell, rows, columns, -9999.0f, f, 0,
                                       layerType);
        return theme;
    };
    // A null theme is skipped, so the results of makeTheme can be passed straight in. For a real
    // one, release() gives up ownership to HandOverTheme.
    auto add = [&](std::unique_ptr<CTheme> theme) {
        if (theme)
            HandOverTheme(data, theme.release(), -1, nullptr);
    };
    // From here on the shared outputs are tested through these copies, so the code below need not
    // know which settings they came from. An output added to both kinds of run needs a line here.
    const int outRos = tom ? treat.outRos : mtt.outRos;
    const int outArrival = tom ? treat.outArrival : mtt.outArrival;
    const int outContour = tom ? treat.outContour : mtt.outContour;
    const int outInfluence = tom ? treat.outInfluence : mtt.outInfluence;
    const int outIntensity = tom ? treat.outIntensity : mtt.outIntensity;
    const int outMajorPaths = tom ? treat.outMajorPaths : mtt.outMajorPaths;
    const int outFlowPaths = tom ? treat.outFlowPaths : mtt.outFlowPaths;

    if (outRos)
        add(makeTheme(std::string(prefix) + "ROS", 35, engine.GetROSGrid(), nullptr));
    // The contour is traced from the arrival theme, so that theme is built even when only the
    // contour was asked for. In that case it is not handed over and goes away at the end of this
    // block.
    if (outArrival || outContour) {
        const double* arrival = engine.GetArrivalTimeGrid();
        // A cell the fire never reached (negative, as unburnable ground) has no arrival time: as
        // no-data it stays out of the legend's classes, the statistics and the KMZ.
        std::vector<double> reached;
        if (arrival) {
            reached.assign(arrival, arrival + cells);
            // The negated test also catches NaN, which a plain v < 0 would let through. The change
            // is made in a copy, so the engine's grid keeps its values for the scan below.
            for (double& v : reached)
                if (!(v >= 0))
                    v = -9999.0;
        }
        std::unique_ptr<CTheme> theme =
            makeTheme(std::string(prefix) + "Arrival Time", 37, arrival ? reached.data() : nullptr, nullptr);
        // A theme exists only if the engine gave a grid and cells is above 0, so arrival can be
        // read below without another null test.
        if (theme && outContour) {
            // Finds the earliest and latest arrival among reached cells; the first one sets both
            // limits, so the starting zeros do not count as times.
            bool any = false;
            double least = 0, greatest = 0;
            for (size_t i = 0; i < cells; ++i) {
                if (!(arrival[i] >= 0))
                    continue;
                if (!any || arrival[i] < least)
                    least = arrival[i];
                if (!any || arrival[i] > greatest)
                    greatest = arrival[i];
                any = true;
            }
            // Ten steps span the range: arrivals from 12 to 132 give an interval of 12. If every
            // reached cell has the same time the interval is 0, and no contour is made.
            const float interval = static_cast<float>((greatest - least) / 10.0);
            if (any && interval > 0) {
                auto contour = std::make_unique<CContourTheme>();
                // Generate reads the theme through a plain pointer, so this has to come before the
                // theme is moved away below. If it fails, the contour is simply dropped.
                if (CContourTheme::Generate(*contour, theme.get(), interval, 0.0f, nullptr, ContourStyle(),
                                            nullptr, true, true)) {
                    contour->Name = std::string(prefix) + "Arrival Contour";
                    HandOverOverlay(data, *this, arrivalContour, std::move(contour),
                                    &RunDocumentLink::AddContourToDisplay,
                                    &RunDocumentLink::DeleteContourTheme);
                }
            }
        }
        if (outArrival)
            add(std::move(theme));
    }
    if (outInfluence)
        add(makeTheme(std::string(prefix) + "Node Influence", 36, engine.GetInfluenceGrid(), nullptr));
    // This grid comes as floats, so it takes the last argument and the double slot is null. The
    // treatment opportunities and ignition grids do the same.
    if (outIntensity)
        add(makeTheme(std::string(prefix) + "Fireline Intensity", 38, nullptr, engine.GetFliMapGrid()));
    if (tom) {
        if (treat.outOpportunities)
            add(makeTheme("TOM Treat Opportunities", 41, nullptr, engine.GetTreatOpportunitiesGrid()));
        if (treat.outTreatment)
            add(makeTheme("TOM Treatments", 40, engine.GetTreatmentGrid(), nullptr));
    } else if (mtt.outIgnitions) {
        add(makeTheme("MTT Ignition Grid", 42, nullptr, engine.GetIgnitionGrid()));
    }

    const LaunchPlace place = ReadLaunchPlace(data, *this);
    // Builds one overlay from the engine's major or flow paths, the flag choosing the set in every
    // engine call. An overlay is handed over even when the engine has no paths.
    auto paths = [&](bool major, const std::string& pathsName, Owned<CVectorTheme>& slot) {
        std::vector<std::vector<MapPoint>> lists;
        const long count = engine.GetNumVecs(major);
        for (long path = 0; path < count; ++path) {
            // In a single run, paths of 5, 1 and 3 points give two lists, so a list's index need
            // not equal the engine's path number. In a treatment run the two stay equal.
            const long points = engine.GetNumVecPoints(major, path);
            // A single run leaves out paths that cannot be drawn; a treatment run keeps every path.
            if (!tom && points < 2)
                continue;
            std::vector<MapPoint> list;
            for (long point = 0; point < points; ++point)
                list.push_back({static_cast<double>(engine.GetVecPointX(major, path, point)),
                                static_cast<double>(engine.GetVecPointY(major, path, point))});
            lists.push_back(std::move(list));
        }
        auto theme = std::make_unique<CVectorTheme>();
        theme->CreateFromPaths(pathsName, place.east, place.west, place.south, place.north, lists);
        theme->LineColor = major ? MajorPathColour : 0u;
        theme->LineWidth = major ? 2 : 1;
        HandOverOverlay(data, *this, slot, std::move(theme), &RunDocumentLink::AddVectorThemeToDisplay,
                        &RunDocumentLink::DeleteVectorTheme);
    };
    if (outMajorPaths)
        paths(true, std::string(prefix) + "Major Paths", mttMajorPaths);
    if (outFlowPaths)
        paths(false, std::string(prefix) + "Flow Paths", mttFlowPaths);
}

// With no progress data the local object stands in, so outputs can be collected without a dialog.
// It is declared at function level because the reference may point to it until the end.
int CRun::CollectMttOutputs(MttEngine& engine) {
    UPDialogThreadData unattended;
    UPDialogThreadData& data = progressData ? *progressData : unattended;
    CollectMttGrids(data, engine, false);

    if (mtt.outEmberLocations) {
        auto theme = std::make_unique<CVectorTheme>();
        theme->CreateFromMTTSpots("Ember Landing Locations", engine.GetFireSpots());
        theme->PointShape = 0;
        theme->PointColor = MajorPathColour;
        theme->PointWidth = 3;
        HandOverOverlay(data, *this, spotLocations, std::move(theme),
                        &RunDocumentLink::AddVectorThemeToDisplay, &RunDocumentLink::DeleteVectorTheme);
    }
    if (mtt.outEmberList) {
        const std::string folder = GetTemporaryFolder();
        platform::CreateFolders(folder);
        // The engine writes its list to a path, so a reserved temporary file carries it into
        // memory and is then removed, whether or not the writing and loading worked.
        const std::string path = platform::ReserveUniqueFile(folder, "tmp", ".csv");
        auto table = std::make_unique<platform::MemFile>("Ember List", 1048576);
        if (!path.empty()) {
            if (engine.WriteEmberCSV(path.c_str()) == 1) {
                platform::MemFile copy;
                if (copy.LoadFromFile(path))
                    table->Write(copy.GetText());
            }
            platform::RemoveFile(path);
        }
        // The table is kept in every case; if no file could be reserved, written or loaded, the
        // "Ember List" is there but empty.
        KeepRunLog(data, runLogs, std::move(table));
    }

    // The resolution logged in the header is the landscape's, not the travel-time grid's, which
    // appears further down as MTT_RESOLUTION.
    const LaunchPlace place = ReadLaunchPlace(data, *this);
    std::string text = RunLogHeader("MTT", place.landscapeFile, place.resolution);
    text += MoistureInputsLogLines(inputs);
    text += WarningLogLines(engine.RunWarnings());
    // The inputs the engine was given, composed again from the unchanged settings.
    std::string inputsText, error;
    // If the inputs text cannot be built, both parts are left out and the log is still written
    // with its header, warnings and selected outputs.
    if (BuildQuenlorInputsText(inputsText, error))
        text += inputsText + BuildMttInputsBlock();
    text += "#SELECTED MTT OUTPUTS\r\n";
    // The order must match MttOutputKeywords entry by entry: outArrival sits at index 2, so
    // MttOutputKeywords[2] is the line it logs. A new output needs the same place in both arrays,
    // and the size and loop limit raised.
    const int selected[10] = {
        mtt.outRos,       mtt.outInfluence,  mtt.outArrival, mtt.outIntensity,      mtt.outIgnitions,
        mtt.outFlowPaths, mtt.outMajorPaths, mtt.outContour, mtt.outEmberLocations, mtt.outEmberList};
    for (int i = 0; i < 10; ++i)
        if (selected[i])
            text += Format("%s\r\n", MttOutputKeywords[i]);
    text += "#END SELECTED MTT OUTPUTS\r\n";
    text += Format("#SPOTTING_SEED: %d\r\n", engine.GetSpottingSeed());
    auto log = std::make_unique<platform::MemFile>("Run Log", 1048576);
    log->Write(text);
    KeepRunLog(data, runLogs, std::move(log));
    return 1;
}

int CRun::CollectTomOutputs(MttEngine& engine) {
    UPDialogThreadData unattended;
    UPDialogThreadData& data = progressData ? *progressData : unattended;
    CollectMttGrids(data, engine, true);

    const LaunchPlace place = ReadLaunchPlace(data, *this);
    std::string text = RunLogHeader("TOM", place.landscapeFile, place.resolution);
    text += WarningLogLines(engine.RunWarnings());
    std::string inputsText, error;
    // Uses the same builder as the launch, so the logged block matches the one sent to the engine
    // as long as the settings have not changed since.
    if (BuildQuenlorInputsText(inputsText, error))
        text += inputsText + BuildTomInputsBlock();
    text += "#SELECTED TOM OUTPUTS\r\n";
    // This order differs from the single run's: the two treatment outputs come first, so outRos is
    // at index 2 here and 0 there. It has to match TomOutputKeywords entry by entry.
    const int selected[9] = {treat.outOpportunities, treat.outTreatment,  treat.outRos,
                             treat.outInfluence,     treat.outArrival,    treat.outIntensity,
                             treat.outFlowPaths,     treat.outMajorPaths, treat.outContour};
    for (int i = 0; i < 9; ++i)
        if (selected[i])
            text += Format("%s\r\n", TomOutputKeywords[i]);
    text += "#END SELECTED TOM OUTPUTS\r\n";
    auto log = std::make_unique<platform::MemFile>("Run Log", 1048576);
    log->Write(text);
    KeepRunLog(data, runLogs, std::move(log));
    return 1;
}
