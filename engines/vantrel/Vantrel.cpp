/*
 * Puts the public classes of Vantrel.h in front of vantrel::Engine: CVantrel owns one engine,
 * passes its calls on and returns the engine's answers. What is added here concerns the boundary:
 * null paths are replaced or refused, exceptions from loading and from writing perimeters become
 * return codes, and progress and warning texts are copied into buffers of the calling thread.
 * Spots are copied from the engine into a list owned by CVantrel, while the Zephyrion grid getters
 * hand out pointers into the engine's own wind series. Those getters therefore fetch the series
 * anew on each call and cope with its absence.
 */
#include "engines/vantrel/Vantrel.h"

#include "engines/vantrel/Engine.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

// Defined here and only declared in the header, so the vector stays out of the public class
// layout.
struct CVantrelSpots::Items {
    std::vector<CVantrelSpot> spots;
};

CVantrelSpots::CVantrelSpots() : items(std::make_unique<Items>()) {}
// Defaulted here, where Items is complete; in the header the unique_ptr could not delete the
// incomplete type.
CVantrelSpots::~CVantrelSpots() = default;
int CVantrelSpots::GetNumSpots() const {
    return static_cast<int>(items->spots.size());
}
int CVantrelSpots::SetNumSpots(int count) {
    if (count < 0)
        return 0;
    // assign replaces the whole list: even with an unchanged count every spot goes back to zeros,
    // and pointers from GetSpot must not be used afterwards.
    items->spots.assign(static_cast<size_t>(count), CVantrelSpot());
    return 1;
}
// The pointer leads into the vector itself, so writing through it changes the list. It holds until
// the next SetNumSpots.
CVantrelSpot* CVantrelSpots::GetSpot(int index) {
    if (index < 0 || index >= GetNumSpots())
        return nullptr;
    return &items->spots[static_cast<size_t>(index)];
}
const CVantrelSpot* CVantrelSpots::GetSpot(int index) const {
    if (index < 0 || index >= GetNumSpots())
        return nullptr;
    return &items->spots[static_cast<size_t>(index)];
}
int CVantrelSpots::SetSpot(int index, double launchX, double launchY, double landX, double landY,
                           double launchTime, double landTime) {
    // GetSpot does the range check, so a bad index returns 0 and leaves the list untouched.
    CVantrelSpot* s = GetSpot(index);
    if (!s)
        return 0;
    *s = CVantrelSpot{launchX, launchY, landX, landY, launchTime, landTime};
    return 1;
}

CVantrel::CVantrel() : engine(std::make_unique<vantrel::Engine>()) {}
// Needs the full Engine type from Engine.h, which the header only forward-declares.
CVantrel::~CVantrel() = default;

int CVantrel::SetLandscapeFile(const char* path) {
    try {
        // A null path gives 0 without reaching the engine, the same answer as a load that throws.
        return path ? engine->SetLandscapeFile(path) : 0;
    } catch (const std::exception&) {
        return 0;
    }
}
int CVantrel::LoadVantrelInputs(const char* path) {
    try {
        // A null path goes on as an empty one, so the engine chooses the code for it.
        return engine->LoadInputs(path ? path : "");
    } catch (const std::exception&) {
        return 34;
    }
}
int CVantrel::LaunchVantrel() {
    return engine->Launch();
}
const char* CVantrel::CommandFileError(int code) {
    return engine->ErrorMessage(code);
}
double CVantrel::GetVantrelProgress() {
    return engine->Progress();
}
const char* CVantrel::GetVantrelProgressText() {
    // One buffer per thread keeps the returned pointer valid while other threads ask too. It is
    // shared by all CVantrel objects, so a call on a second object from the same thread replaces
    // the text.
    thread_local std::string text;
    text = engine->ProgressText();
    return text.c_str();
}
const char* CVantrel::GetRunWarnings() {
    // Separate from the progress buffer, so asking for one text leaves the other intact.
    thread_local std::string text;
    text = engine->Warnings();
    return text.c_str();
}
void CVantrel::SetWindSolverIterations(int limit) {
    engine->SetWindSolverIterations(limit);
}
void CVantrel::CancelVantrel() {
    engine->Cancel();
}
bool CVantrel::GetSimTimes(int* elapsedMinutes, int* month, int* day, int* hour100, int* minute) {
    return engine->SimTimes(elapsedMinutes, month, day, hour100, minute);
}
int CVantrel::GetTotalVertices() {
    return engine->TotalVertices();
}
int CVantrel::GetNumSpotFiresCreated() {
    return engine->SpotFiresCreated();
}
int CVantrel::GetNumCurrentFires() {
    return engine->CurrentFires();
}
int CVantrel::GetSpottingSeedUsed() {
    return engine->Seed();
}
long long CVantrel::GetVertexMoves() {
    return engine->VertexMoves();
}

double* CVantrel::GetArrivalTimeGrid() {
    return engine->Grid(vantrel::Engine::GArrival);
}
double* CVantrel::GetFlameLengthGrid() {
    return engine->Grid(vantrel::Engine::GFlame);
}
double* CVantrel::GetRateOfSpreadGrid() {
    return engine->Grid(vantrel::Engine::GRos);
}
double* CVantrel::GetFireLineIntensityGrid() {
    return engine->Grid(vantrel::Engine::GIntensity);
}
double* CVantrel::GetHeatPerUnitAreaGrid() {
    return engine->Grid(vantrel::Engine::GHeat);
}
double* CVantrel::GetSpreadDirectionGrid() {
    return engine->Grid(vantrel::Engine::GDirection);
}
double* CVantrel::GetCrownFireActivityGrid() {
    return engine->Grid(vantrel::Engine::GCrown);
}
double* CVantrel::GetReactionIntensityGrid() {
    return engine->Grid(vantrel::Engine::GReaction);
}
double* CVantrel::GetIgnitionGrid() {
    return engine->Grid(vantrel::Engine::GIgnition);
}
bool CVantrel::GetGridRows(int grid, int firstRow, int rowCount, float* out) {
    // The grid number is passed on unchanged, so GridNumber in the header must agree with the
    // numbering the engine uses.
    return engine->GridRows(grid, firstRow, rowCount, out);
}
int CVantrel::GetNumRows() {
    return engine->Rows();
}
int CVantrel::GetNumCols() {
    return engine->Cols();
}
double CVantrel::GetSouth() {
    return engine->South();
}
double CVantrel::GetWest() {
    return engine->West();
}
double CVantrel::GetResolution() {
    return engine->Resolution();
}

// The list is made on the first call and refilled on each one. The returned pointer stays the same
// for the life of this object, but its contents change with the next call, and spot pointers taken
// from it earlier go stale.
CVantrelSpots* CVantrel::GetFireSpots() {
    if (!spotList)
        spotList = std::make_unique<CVantrelSpots>();
    const auto& s = engine->Spots();
    spotList->SetNumSpots(static_cast<int>(s.size()));
    for (size_t i = 0; i < s.size(); ++i)
        spotList->SetSpot(static_cast<int>(i), s[i].launchX, s[i].launchY, s[i].landX, s[i].landY,
                          s[i].launchTime, s[i].landTime);
    return spotList.get();
}
int CVantrel::WritePerimetersShapeFile(const char* path) {
    try {
        return engine->WritePerimeters(path ? path : "");
    } catch (const std::exception&) {
        return vantrel::ErrWriteFile;
    }
}
int CVantrel::WriteSpotDataFile(const char* path) {
    return engine->WriteSpots(path ? path : "");
}

// The series of wind mode 4; empty for other modes and while a launch runs.
int CVantrel::GetNumZephyrionCols() {
    // A missing series and a series without grids both read as 0; the size and position in w->grid
    // are common to all grids of the series.
    const vantrel::WindSeries* w = engine->TerrainWinds();
    return w && !w->grids.empty() ? w->grid.cols : 0;
}
int CVantrel::GetNumZephyrionRows() {
    const vantrel::WindSeries* w = engine->TerrainWinds();
    return w && !w->grids.empty() ? w->grid.rows : 0;
}
int CVantrel::GetNumZephyrionGrids() {
    const vantrel::WindSeries* w = engine->TerrainWinds();
    return w ? static_cast<int>(w->grids.size()) : 0;
}
double CVantrel::GetZephyrionResolution() {
    const vantrel::WindSeries* w = engine->TerrainWinds();
    return w && !w->grids.empty() ? w->grid.cellSize : 0;
}
double CVantrel::GetZephyrionXLLCorner() {
    const vantrel::WindSeries* w = engine->TerrainWinds();
    return w && !w->grids.empty() ? w->grid.west : 0;
}
double CVantrel::GetZephyrionYLLCorner() {
    const vantrel::WindSeries* w = engine->TerrainWinds();
    return w && !w->grids.empty() ? w->grid.south : 0;
}
void CVantrel::GetZephyrionGridEndTimes(int count, double* endTimes) {
    const vantrel::WindSeries* w = engine->TerrainWinds();
    // Stops at the smaller of count and the series length: count 5 with 3 grids fills entries 0 to
    // 2 and leaves 3 and 4 as the caller set them.
    for (int i = 0; w && endTimes && i < count && i < static_cast<int>(w->grids.size()); ++i)
        endTimes[i] = w->grids[static_cast<size_t>(i)].endMinute;
}
// Each array is optional: a null one is skipped and the others are still filled, all with the same
// index per grid.
void CVantrel::GetZephyrionInput(int count, float* speeds, int16_t* directions, int* airTemperatures,
                                 int* cloudCovers) {
    const vantrel::WindSeries* w = engine->TerrainWinds();
    for (int i = 0; w && i < count && i < static_cast<int>(w->grids.size()); ++i) {
        const vantrel::WindSeriesGrid& g = w->grids[static_cast<size_t>(i)];
        if (speeds)
            speeds[i] = g.inputSpeedMph;
        if (directions)
            directions[i] = g.inputDirection;
        if (airTemperatures)
            airTemperatures[i] = g.airTemperatureF;
        if (cloudCovers)
            cloudCovers[i] = g.cloudCoverPct;
    }
}
int16_t** CVantrel::GetZephyrionDirGrid(int index) {
    const vantrel::WindSeries* w = engine->TerrainWinds();
    if (!w || index < 0 || index >= static_cast<int>(w->grids.size()))
        return nullptr;
    // The cast only fits the public signature. Rows stay the property of the engine's series, so
    // the caller must neither free them nor keep them beyond it.
    return const_cast<int16_t**>(w->grids[static_cast<size_t>(index)].directionRows.data());
}
float** CVantrel::GetZephyrionSpeedGrid(int index) {
    const vantrel::WindSeries* w = engine->TerrainWinds();
    if (!w || index < 0 || index >= static_cast<int>(w->grids.size()))
        return nullptr;
    return const_cast<float**>(w->grids[static_cast<size_t>(index)].speedRows.data());
}
// Each non-null entry must have room for 32 bytes; snprintf cuts longer text and still ends it
// with a zero. Null entries are skipped.
void CVantrel::GetZephyrionGridDateTimes(int count, char** dateTimes) {
    const vantrel::WindSeries* w = engine->TerrainWinds();
    for (int i = 0; w && dateTimes && i < count && i < static_cast<int>(w->grids.size()); ++i)
        if (dateTimes[i])
            std::snprintf(dateTimes[i], 32, "%s", w->grids[static_cast<size_t>(i)].dateTime.c_str());
}
