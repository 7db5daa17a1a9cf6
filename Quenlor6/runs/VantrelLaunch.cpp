// The fire-growth launch on the worker thread, its outputs and the growth report.
#include "Quenlor6/common/LayerTypes.h"
#include "Quenlor6/runs/ProgressDialog.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/runs/RunCollect.h"
#include "Quenlor6/runs/RunDocumentLink.h"
#include "Quenlor6/runs/VantrelEngine.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/ThemeLegendData.h"
#include "Quenlor6/themes/VectorTheme.h"
#include "Quenlor6/themes/WindVectorTheme.h"
#include "Quenlor6/weather/AtmWinds.h"
#include "engines/vantrel/Vantrel.h"
#include "platform/core/CFormat.h"
#include "platform/core/Paths.h"
#include "platform/core/RegularFile.h"
#include "platform/core/Ui.h"
#include "platform/core/WorkFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

using platform::Format;

namespace {

constexpr double HectaresPerAcre = 0.404686;

// Ties one grid output's switch in the settings to the engine grid it asks for, the theme made
// from it and its keyword in the log. The flag is a pointer to member, read as vantrel.*out.flag.
// Collection and the log's list of selected outputs both walk this table, so a new row reaches
// both.
struct GridOutput {
    int VantrelInputs::*flag;
    VantrelEngine::Grid grid;
    const char* name;
    int layerType;
    int16_t units;
    const char* keyword;
};

// In the order the themes are made and the log names them.
const GridOutput GridOutputs[] = {
    {&VantrelInputs::outArrival, VantrelEngine::Arrival, "Vantrel Arrival Time", 37, 0, "#VANTREL_ARRIVAL"},
    {&VantrelInputs::outFlameLength, VantrelEngine::FlameLength, "Vantrel Flame Length", 11, 0,
     "#VANTREL_FLAMELENGTH"},
    {&VantrelInputs::outRos, VantrelEngine::RateOfSpread, "Vantrel Rate Of Spread", 12, 0, "#VANTREL_ROS"},
    {&VantrelInputs::outIntensity, VantrelEngine::Intensity, "Vantrel Fireline Intensity", 13, 0,
     "#VANTREL_INTENSITY"},
    {&VantrelInputs::outHeatPerUnitArea, VantrelEngine::HeatPerUnitArea, "Vantrel Heat per Unit Area", 14, 0,
     "#VANTREL_HEAT_PER_UNIT_AREA"},
    {&VantrelInputs::outSpreadDirection, VantrelEngine::SpreadDirection, "Vantrel Spread Direction", 21, 1,
     "#VANTREL_SPREAD_DIRECTION"},
    {&VantrelInputs::outCrownFire, VantrelEngine::CrownFire, "Vantrel Crown Fire Activity", 15, 0,
     "#VANTREL_CROWN_FIRE"},
    {&VantrelInputs::outReactionIntensity, VantrelEngine::ReactionIntensity, "Vantrel Reaction Intensity", 43,
     0, "#VANTREL_REACTION_INTENSITY"},
    {&VantrelInputs::outIgnitionGrid, VantrelEngine::Ignition, "Vantrel Ignitions", 42, 0,
     "#VANTREL_IGNITION_GRID"},
};

// Red goes in the low byte: Rgb(240, 240, 90) is 0x5AF0F0. Each part must lie in 0 to 255, or it
// runs into its neighbour.
constexpr uint32_t Rgb(int r, int g, int b) {
    return static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) | (static_cast<uint32_t>(b) << 16);
}

const char* const VantrelFailedStatus = "Unable to run Vantrel";

} // namespace

void CRun::NewVantrel() {
    NewVantrel(MakeVantrelEngine());
}

// Takes over the engine and drops the one before it. The wind source is a second, non-owning
// pointer to the same object, so both have to be set and cleared together.
void CRun::NewVantrel(std::unique_ptr<VantrelEngine> engine) {
    DeleteVantrel();
    vantrelEngine = Owned<VantrelEngine>(engine.release());
    vantrelWindSource = vantrelEngine.get();
}

void CRun::DeleteVantrel() {
    // Cleared before the engine goes, so that it is not left pointing to a destroyed object.
    vantrelWindSource = nullptr;
    vantrelEngine.reset();
}

// Writes the inputs file, hands the landscape and the inputs to the engine, runs it and then
// collects its outputs. It works through progressData without testing it, so that must be set
// before the call. Once the inputs file exists, each way out removes it.
int CRun::LaunchVantrel() {
    UPDialogThreadData* data = progressData;
    VantrelEngine* engine = GetVantrel();
    runStartClock = static_cast<int>(ProcessClockMs());
    std::string path, error;
    if (!WriteVantrelInputsFile(path, error)) {
        if (!path.empty())
            platform::RemoveFile(path);
        return FailEngineLaunch(error.empty() ? "Error building Vantrel inputs file."
                                              : "Error building Vantrel inputs file.\n" + error,
                                VantrelFailedStatus);
    }
    std::string landscape;
    // Document lookups go to the UI thread. The result is written to a local by reference and read
    // straight after, so the call has to return after the work is done, not when it is queued.
    data->OnUiThread([&] {
        if (RunDocumentLink* link = GetRunDocumentLink(); link && document)
            landscape = link->GetLandscapeFile(*document);
    });
    // Here 0 is the failure. The load and the launch below succeed with 1 alone, and their other
    // results are codes for CommandFileError.
    if (engine->SetLandscapeFile(landscape.c_str()) == 0) {
        platform::RemoveFile(path);
        return FailEngineLaunch("Error loading landscape file for Vantrel.", VantrelFailedStatus);
    }
    engine->SetWindSolverIterations(windSolverIterations);
    int result = engine->LoadVantrelInputs(path.c_str());
    if (result != 1) {
        platform::RemoveFile(path);
        return FailEngineLaunch(engine->CommandFileError(result), VantrelFailedStatus);
    }
    result = engine->LaunchVantrel();
    // Taken before the outputs are collected, so the run time in the log leaves that work out.
    runEndClock = static_cast<int>(ProcessClockMs());
    // The log composes the same text again; this launch's file goes now.
    platform::RemoveFile(path);
    // A cancelled launch can also end with a result other than 1. The request flag decides whether
    // the failure carries the cancel text or the engine's error.
    if (result != 1)
        return FailEngineLaunch(data->cancelRequested.load() ? std::string(RunCancelledText)
                                                             : std::string(engine->CommandFileError(result)),
                                VantrelFailedStatus);
    // A cancel that came during the collection keeps the grids and the report (not the log).
    return CompleteEngineLaunch([&] { CollectVantrelOutputs(engine); });
}

// Turns the finished launch's results into themes, overlays, a log and a report. An output that is
// switched off or that the engine cannot supply does not fail the rest, and the result is 1 either
// way. The grids come first because the two vector overlays are built from their themes, and the
// report comes after the perimeters because it reads them. Document and display work goes through
// the UI thread.
int CRun::CollectVantrelOutputs(VantrelEngine* engine) {
    // A call without a dialog uses this local data, so the steps below need no null test.
    UPDialogThreadData unattended;
    UPDialogThreadData* data = progressData ? progressData : &unattended;
    RunDocumentLink* link = GetRunDocumentLink();
    std::string landscapeFile;
    double resolution = 0;
    double areaEast = 0, areaWest = 0, areaNorth = 0, areaSouth = 0;
    bool areaKnown = false;
    // Read once here for later steps: the landscape file and resolution go into the log, the
    // area's bounds into the wind vectors. Without a link or document the log gets an empty name
    // and a resolution of 0.0.
    data->OnUiThread([&] {
        if (link && document) {
            landscapeFile = link->GetLandscapeFile(*document);
            resolution = link->GetLandscapeResolution(*document);
        }
        if (link && analysisArea)
            areaKnown = link->GetAnalysisAreaBounds(*analysisArea, areaEast, areaWest, areaNorth, areaSouth);
    });

    // 1. Grids.
    const double south = engine->GetSouth(), west = engine->GetWest(), cell = engine->GetResolution();
    const int rows = engine->GetNumRows(), columns = engine->GetNumCols();
    // These remember grid themes for the vector overlays below. Each stays null when its output is
    // off or its grid is absent, and the overlay that needs it is then left out.
    CTheme* arrivalTheme = nullptr;
    CTheme* directionTheme = nullptr;
    CTheme* rateTheme = nullptr;
    // One output's grid at a time: the engine lays it out from its burned cells into this buffer, and
    // the theme keeps its own copy.
    std::vector<float> grid;
    for (const GridOutput& out : GridOutputs) {
        if (!(vantrel.*out.flag))
            continue;
        grid.resize(static_cast<size_t>(rows) * static_cast<size_t>(std::max(columns, 0)));
        if (rows <= 0 || !engine->GetGridRows(out.grid, 0, rows, grid.data()))
            continue;
        auto theme = std::make_unique<CTheme>();
        // GetGridRows marks cells without data with -9999, so the same value must be named here.
        // The one cell size serves both directions.
        theme->CreateFromFloatGrid(out.name, south, west, cell, cell, rows, columns, -9999.0f, grid.data(),
                                   out.units, out.layerType);
        if (out.grid == VantrelEngine::Ignition)
            theme->Name = "Vantrel Ignition Grid";
        data->SendStatus(Format("Creating Legend for %s", theme->Name.c_str()));
        // The unique_ptr gives the theme up here because AddOutputTheme gets a plain pointer. The
        // vector steps still use the theme afterwards, so it has to outlive the loop.
        CTheme* made = theme.release();
        data->OnUiThread([&] { AddOutputTheme(made, -1, nullptr); });
        if (out.grid == VantrelEngine::Arrival)
            arrivalTheme = made;
        else if (out.grid == VantrelEngine::SpreadDirection)
            directionTheme = made;
        else if (out.grid == VantrelEngine::RateOfSpread)
            rateTheme = made;
    }

    // 2. Spot fires.
    if (vantrel.outSpotLocations) {
        VectorThemeStyle style;
        auto spots = std::make_unique<CVectorTheme>(style);
        if (CVantrelSpots* list = engine->GetFireSpots())
            spots->CreateFromVantrelSpots("Spot Fire Locations", *list);
        spots->Name = "Spot Fire Locations";
        spots->PointShape = 0;
        spots->PointColor = Rgb(240, 240, 90);
        spots->PointWidth = 3;
        data->OnUiThread([&] {
            spotLocations = Owned<CVectorTheme>(spots.release());
            if (link && document)
                link->AddVectorThemeToDisplay(*document, spotLocations.get());
        });
    }

    // 3. Perimeters, through a shapefile of a name reserved for this launch.
    if (vantrel.outPerimeters) {
        const std::string folder = GetTemporaryFolder();
        platform::CreateFolders(folder);
        const std::string shp = platform::ReserveUniqueFile(folder, "", ".shp");
        if (!shp.empty()) {
            auto perimeters = std::make_unique<CVectorTheme>();
            if (engine->WritePerimetersShapeFile(shp.c_str()) == 1 &&
                perimeters->LoadPerimeterShapefile(shp, std::string(), false) == 1) {
                perimeters->Name = "Vantrel Perimeters";
                perimeters->LineColor = Rgb(0, 0, 0);
                perimeters->LineWidth = 1;
                perimeters->LineStyle = 0;
                // The theme gets whole hours, not the hundreds that the inputs file uses.
                std::vector<VectorBurnPeriod> periods;
                for (const BurnPeriod& p : vantrel.burnPeriods)
                    periods.push_back({p.month, p.day, p.startHour, p.endHour});
                perimeters->SelectPerimetersToDraw(vantrel.timeStep, periods);
                data->OnUiThread([&] {
                    vantrelPerimeters = Owned<CVectorTheme>(perimeters.release());
                    if (link && document)
                        link->AddVectorThemeToDisplay(*document, vantrelPerimeters.get());
                });
            }
            // Cuts the four characters of .shp to name the files that go with it. They are removed
            // whether or not the load worked, and the .shp goes last so that the reserved name
            // stays taken until the others are gone.
            const std::string base = shp.substr(0, shp.size() - 4);
            for (const char* extension : {".shx", ".dbf", ".prj", ".shp"})
                platform::RemoveFile(base + extension);
        }
    }

    // 4. Spot list.
    if (vantrel.outSpotList) {
        const std::string folder = GetTemporaryFolder();
        const std::string file = platform::ReserveUniqueFile(folder, "tmp", ".tmp");
        if (!file.empty()) {
            auto list = std::make_unique<platform::MemFile>("Spot Fire List", 1048576);
            // A failed write still leaves a list, just an empty one. It goes through KeepRunLog
            // like the run log, so the same rule on cancelled runs covers both.
            if (engine->WriteSpotDataFile(file.c_str()) == 1)
                list->Write(ReadWholeFile(file));
            platform::RemoveFile(file);
            KeepRunLog(*data, runLogs, std::move(list));
        }
    }

    // 5. Gridded winds of the wind model.
    if (inputs.windMode == 4)
        CaptureVantrelWindGrids(engine);
    else
        FreeVantrelWindGrids(); // an earlier launch's series no longer belongs to the outputs

    // 6. Wind vectors: the wind that blew where and when the fire arrived.
    if (vantrel.outArrival && vantrel.outWindVectors && arrivalTheme) {
        data->SendStatus("Creating Legend for Vantrel Wind Vectors");
        auto vectors = std::make_unique<CWindVectorTheme>();
        vectors->Kind = 0;
        // Without known area bounds the vectors cover the whole grid: with west at 1000, 200
        // columns and a cell of 30, the east edge is 1000 + 6000 = 7000.
        CreateVantrelWindVectors(*vectors, arrivalTheme, areaKnown ? areaEast : west + columns * cell,
                                 areaKnown ? areaWest : west, areaKnown ? areaNorth : south + rows * cell,
                                 areaKnown ? areaSouth : south);
        vectors->Name = "Vantrel Wind Vectors";
        HandOverOverlay(*data, *this, vantrelWindVectorTheme, std::move(vectors),
                        &RunDocumentLink::AddWindVectorThemeToDisplay,
                        &RunDocumentLink::RemoveWindVectorThemeFromDisplay);
    }

    // 7. Spread vectors.
    if (vantrel.outSpreadVectors && directionTheme && rateTheme) {
        // Both grids are needed, so the direction and rate outputs must be selected as well.
        data->SendStatus("Creating Legend for Vantrel Spread Vectors");
        auto vectors = std::make_unique<CWindVectorTheme>();
        vectors->Kind = 1;
        vectors->CreateFromGrids(directionTheme, rateTheme);
        vectors->Name = "Vantrel Spread Vectors";
        HandOverOverlay(*data, *this, vantrelSpreadVectorTheme, std::move(vectors),
                        &RunDocumentLink::AddWindVectorThemeToDisplay,
                        &RunDocumentLink::DeleteWindVectorTheme);
    }

    // 8. Run log.
    auto log = std::make_unique<platform::MemFile>("Run Log", 1048576);
    std::string text = Format("#Run Log for VANTREL run: %s\r\n", name.c_str());
    text += Format("#Run Completed: %s\r\n", RunLogTimeText().c_str());
    text += Format("#Run Time (Seconds): %.2f\r\n", (runEndClock - runStartClock) / 1000.0);
    text +=
        Format("#\tFinal Number Fires: %d\t\tNumber Spot Fires Created: %d\t\tFinal Number Vertices: %d\r\n",
               engine->GetNumCurrentFires(), engine->GetNumSpotFiresCreated(), engine->GetTotalVertices());
    text += Format("#Landscape File: %s\r\n", landscapeFile.c_str());
    text += Format("#Landscape Resolution: %.1lf\r\n", resolution);
    text += Format("#FUEL_MOISTURE_FILE: %s\r\n", inputs.fuelMoistureFile.c_str());
    if (inputs.useWeatherStream)
        text += Format("#RAWS_FILE: %s\r\n", inputs.weatherStreamFile.c_str());
    else {
        text += Format("#WEATHER_FILE: %s\r\n", inputs.weatherFile.c_str());
        text += Format("#WIND_FILE: %s\r\n", inputs.windFile.c_str());
    }
    if (!vantrel.rosAdjustFile.empty())
        text += Format("#ROS_ADJUST_FILE: %s\r\n", vantrel.rosAdjustFile.c_str());
    text += WarningLogLines(engine->RunWarnings());
    // The same inputs the engine was given, composed again from the unchanged settings.
    std::string inputsText, error;
    // The weather files are read again here. If one no longer reads, the text may be partly
    // filled, so it is left out and the log goes on without it.
    if (BuildVantrelInputsText(inputsText, error))
        text += inputsText;
    if (inputs.windMode == 5 && !vantrel.atmFile.empty()) {
        text += Format("#Contents of VANTREL_ATM_FILE: %s\r\n", vantrel.atmFile.c_str());
        // Each line with its own end, at most 511 characters a piece; a lone CR ends a line too, so
        // no line of the file reaches the log uncommented.
        if (std::FILE* atm = platform::OpenRegularFile(vantrel.atmFile, "rb")) {
            std::string piece;
            // The piece keeps the file's own line end and another is added, so a file line ending
            // in CR LF comes out with # before it and an empty line after it. A line of 1200
            // characters is cut into pieces of 511, 511 and 178, each with its own #.
            const auto put = [&] {
                text += "#" + piece + "\r\n";
                piece.clear();
            };
            for (int c; (c = std::getc(atm)) != EOF;) {
                piece += static_cast<char>(c);
                if (c == '\r') {
                    // Looks one character ahead: an LF belongs to this CR, and any other character
                    // is pushed back to start the next line. Without this a CR LF pair would end
                    // two lines.
                    const int after = std::getc(atm);
                    if (after == '\n')
                        piece += '\n';
                    else if (after != EOF)
                        std::ungetc(after, atm);
                    put();
                } else if (c == '\n' || piece.size() == 511) {
                    put();
                }
            }
            if (!piece.empty())
                put();
            std::fclose(atm);
        }
        text += Format("#End Contents of VANTREL_ATM_FILE: %s\r\n\r\n", vantrel.atmFile.c_str());
    }
    text += "#SELECTED VANTREL OUTPUTS\r\n";
    // Lists what was switched on, not what was made, so an output the engine could not supply
    // still appears.
    for (const GridOutput& out : GridOutputs)
        if (vantrel.*out.flag)
            text += std::string(out.keyword) + "\r\n";
    // These outputs have no row in GridOutputs, so they need a list of their own.
    const std::pair<int, const char*> overlays[] = {{vantrel.outPerimeters, "#VANTREL_PERIMETERS"},
                                                    {vantrel.outSpotLocations, "#VANTREL_SPOT_LOCATIONS"},
                                                    {vantrel.outSpotList, "#VANTREL_SPOT_LIST"},
                                                    {vantrel.outWindVectors, "#VANTREL_WIND_VECTORS"},
                                                    {vantrel.outSpreadVectors, "#VANTREL_SPREAD_VECTORS"}};
    for (const auto& [flag, keyword] : overlays)
        if (flag)
            text += std::string(keyword) + "\r\n";
    text += "#END SELECTED VANTREL OUTPUTS\r\n";
    text += Format("#SPOTTING_SEED: %d\r\n", engine->GetSpottingSeedUsed());
    log->Write(text);
    // A cancelled run keeps its grids and report but not its log.
    KeepRunLog(*data, runLogs, std::move(log));

    // 9. Report.
    data->OnUiThread([&] { MakeFireGrowthReport(); });
    return 1;
}

// Tabulates the perimeters, one row for each time step from 0 to the latest elapsed time; without
// perimeters only the headings are written. The shape fields are separate arrays read by one
// index, and each is tested for length, so a missing value counts as 0.
int CRun::MakeFireGrowthReport() {
    const double ignitionAcres = vantrelIgnitionsTheme ? vantrelIgnitionsTheme->GetPolygonAreaAcres() : 0.0;
    std::string text = Format("Run: %s\r\n", name.c_str());
    text += "Vantrel Fire Growth\r\n\tNote: Ignition acreage included\r\n";
    text +=
        Format("Ignition Acres (Ha): %.2f (%.2f)\r\n\r\n", ignitionAcres, ignitionAcres * HectaresPerAcre);
    text += "Elapsed (DD HH:mm) \tCurrent(MM/DD HH:mm) \tFires \tEnclaves \tTotal Acres (Ha)\tTimestep Acres "
            "(Ha)\r\n";
    if (const CVectorTheme* p = vantrelPerimeters.get()) {
        const size_t shapes = p->Shapes.size();
        double maxT = 0;
        for (size_t i = 0; i < shapes && i < p->ElapsedMinutes.size(); ++i)
            maxT = std::max(maxT, p->ElapsedMinutes[i]);
        // Growth is the total less the total of the last row that had shapes, and starts from the
        // ignition acres. With 2 acres ignited and totals of 12 and 30, the growth is 10 and then
        // 18.
        double prev = ignitionAcres, total = 0;
        // A step of 0 or less would never end; the sheet keeps it at 5 or more.
        const double step = vantrel.timeStep > 0 ? vantrel.timeStep : std::max(1.0, maxT + 1);
        for (double t = 0; t <= maxT; t += step) {
            int fires = 0, enclaves = 0, month = 0, day = 0, hhmm = 0;
            for (size_t i = 0; i < shapes && i < p->ElapsedMinutes.size(); ++i) {
                // The match is exact: with a step of 60, a shape at 120 falls in the third row and
                // one at 90 in none.
                if (p->ElapsedMinutes[i] != t)
                    continue;
                // Every shape of this time counts as a fire, and type 2 also as an enclave. Only
                // type 1 adds acres.
                ++fires;
                const int type = i < p->FireType.size() ? p->FireType[i] : 0;
                if (type == 2)
                    ++enclaves;
                if (type == 1 && i < p->Acres.size())
                    total += p->Acres[i];
                month = i < p->Month.size() ? p->Month[i] : 0;
                day = i < p->Day.size() ? p->Day[i] : 0;
                hhmm = i < p->Hour.size() ? p->Hour[i] : 0;
            }
            // 1505 minutes are 1 day, 1 hour and 5 minutes, written 01 01:05. A fraction of a
            // minute is dropped.
            const long minutes = static_cast<long>(t);
            const int days = static_cast<int>(minutes / 1440);
            const int hours = static_cast<int>((minutes % 1440) / 60);
            const int mins = static_cast<int>(minutes % 60);
            if (fires == 0) {
                text += t > 0 ? Format(" %02d %02d:%02d \tNo Growth\r\n", days, hours, mins)
                              : Format(" %02d %02d:%02d \tIgnition\r\n", days, hours, mins);
                // Skipping the end of the loop leaves prev alone, so a step without shapes does
                // not disturb the growth of the next row.
                continue;
            }
            text += Format(
                " %02d %02d:%02d \t\t%02d/%02d %02d:%02d \t%9d \t%9d \t%9.2f (%9.2f)\t%9.2f (%9.2f)\r\n",
                days, hours, mins, month, day, hhmm / 100, hhmm % 100, fires, enclaves, total,
                total * HectaresPerAcre, total - prev, (total - prev) * HectaresPerAcre);
            prev = total;
            total = 0;
        }
    }
    // Goes straight into runLogs and not through KeepRunLog, so that a cancelled run keeps its
    // report.
    auto report = std::make_unique<platform::MemFile>("Fire Growth Report", 1048576);
    report->Write(text);
    runLogs.push_back(std::move(report));
    return 1;
}
