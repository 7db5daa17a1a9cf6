/*
 * Passes the calls of the exported class on to the one Engine it owns and adapts the arguments at
 * the border: null paths become empty strings and integer switches become bools. Calls wrapped in
 * Guarded turn an exception into an error value. Launch results come from the engine's window and
 * output grids, while the landscape queries at the end read the engine's Landscape directly and do
 * their own bounds checks. Returned pointers refer to storage the engine holds.
 */
#include "engines/quenlor/Quenlor.h"

#include "engines/inputs/Errors.h"
#include "engines/quenlor/Engine.h"

#include <exception>

using quenlor::Engine;

namespace {

// Exceptions never leave the library.
template <typename F, typename R> R Guarded(F&& f, R onError) {
    // R is deduced from onError, and the result of f converts to it. onError is an argument, so it
    // is evaluated before f runs, whether it is needed or not.
    try {
        return f();
    } catch (const std::exception&) {
        return onError;
    } catch (...) {
        return onError;
    }
}

} // namespace

CQuenlor::CQuenlor() : engine(std::make_unique<Engine>()) {}
// The destructor is defined here because unique_ptr needs the complete Engine to delete it, and
// the header only declares that class.
CQuenlor::~CQuenlor() = default;

// The argument is ignored and the call succeeds for either setting.
int CQuenlor::SetUseDiskForLCP(int) {
    return QUENLOR_OK;
}

void CQuenlor::SetNumProcessors(int processors) {
    engine->SetProcessors(processors);
}

void CQuenlor::SetProcessorsOverride(int processors) {
    engine->OverrideProcessors(processors);
}

int CQuenlor::SetLandscapeFile(const char* path) {
    // The int cast makes Guarded return an int, the type of the engine's own result.
    return Guarded([&] { return engine->SetLandscapeFile(path ? path : ""); }, int(quenlor::ErrInternal));
}

int CQuenlor::SetAnalysisArea(double east, double west, double north, double south) {
    return engine->SetAnalysisArea(east, west, north, south);
}

int CQuenlor::ResampleLandscape(double resolution) {
    // Whatever is thrown while resampling is reported as ErrOutOfMemory.
    return Guarded([&] { return engine->ResampleLandscape(resolution); }, int(quenlor::ErrOutOfMemory));
}

void CQuenlor::ResetBurn() {
    engine->ResetBurn();
}

void CQuenlor::ReleaseLandscapeCells() {
    engine->ReleaseLandscapeCells();
}

int CQuenlor::CommandFileLoad(const char* path) {
    return Guarded([&] { return engine->CommandFileLoad(path ? path : ""); }, int(quenlor::ErrInternal));
}

const char* CQuenlor::CommandFileError(int code) {
    // The general text of the code is looked up first, as the fallback for a failure while the
    // engine puts its fuller message together.
    return Guarded([&] { return engine->ErrorMessage(code); }, quenlor::ErrorText(code));
}

int CQuenlor::LaunchQuenlor(int) {
    return engine->Launch();
}
const char* CQuenlor::GetRunWarnings() {
    return Guarded([&] { return engine->WarningsText(); }, "");
}
const char* CQuenlor::GetInputsWarnings() {
    return Guarded([&] { return engine->InputWarningsText(); }, "");
}
void CQuenlor::SetWindSolverIterations(int limit) {
    engine->SetWindSolverIterations(limit);
}
void CQuenlor::ResetQuenlorProgress() {
    engine->ResetProgress();
}
double CQuenlor::QueryQuenlorProgress() {
    return engine->Progress();
}
int CQuenlor::GetRunState() {
    return engine->State();
}
void CQuenlor::CancelQuenlor() {
    engine->Cancel();
}

int CQuenlor::SelectOutputLayer(int slot, int select) {
    // Any non-zero value selects the slot.
    return engine->SelectOutput(slot, select != 0);
}
float* CQuenlor::GetOutputLayer(int slot) {
    return engine->Output(slot);
}

int CQuenlor::GetNumRows() {
    return engine->Window().rows;
}
int CQuenlor::GetNumCols() {
    return engine->Window().cols;
}
double CQuenlor::GetWest() {
    return engine->West();
}
double CQuenlor::GetSouth() {
    return engine->South();
}
double CQuenlor::GetEast() {
    return engine->East();
}
double CQuenlor::GetNorth() {
    return engine->North();
}
double CQuenlor::GetCellSize() {
    return engine->CellSize();
}

int CQuenlor::GetNumWindRows() {
    return engine->WindWindow().rows;
}
int CQuenlor::GetNumWindCols() {
    return engine->WindWindow().cols;
}
int CQuenlor::GetWindsResolution() {
    // The cell size comes from a grid file's header: keep it within what int holds.
    const double rounded = engine->WindCellSize() + 0.5;
    // The negated comparison also catches NaN, which fails every ordered comparison. A cell size
    // of 29.6 becomes 30.1 above and is cut to 30 below.
    if (!(rounded >= 0.0))
        return 0;
    // Converting a double beyond the range of int is undefined, so larger sizes stop at the
    // greatest int.
    return rounded < 2147483647.0 ? static_cast<int>(rounded) : 2147483647;
}
void CQuenlor::GetWindCorners(double* west, double* south) {
    if (west)
        *west = engine->WindWest();
    if (south)
        *south = engine->WindSouth();
}

// The west and north edges belong to the landscape, the east and south edges do not, so a point on
// the border between two adjoining landscapes falls in one of them.
double CQuenlor::GetLayerValue(int layer, double x, double y) {
    const quenlor::Landscape& land = engine->Land();
    if (!land.HasLayer(layer) || x < land.west || x >= land.east || y <= land.south || y > land.north)
        return -9999.0;
    // Columns count from the west and rows from the north: a point 95 m east of the west edge with
    // 30 m cells is in column 3.
    int col = static_cast<int>((x - land.west) / land.cellWidth);
    int row = static_cast<int>((land.north - y) / land.cellHeight);
    // The division can round up to the full count for a point just inside the far edge, so the
    // indices are tested again before the cell is read.
    if (col >= land.cols || row >= land.rows)
        return -9999.0;
    return land.Raw(layer, row, col);
}

double CQuenlor::GetLayerValueByCell(int layer, int row, int col) {
    const quenlor::Landscape& land = engine->Land();
    if (!land.HasLayer(layer) || row < 0 || col < 0 || row >= land.rows || col >= land.cols)
        return -9999.0;
    return land.Raw(layer, row, col);
}

int CQuenlor::GetUnits(int layer) {
    const quenlor::Landscape& land = engine->Land();
    // The layer number is tested before it indexes unitCodes; -1 also answers when no landscape is
    // loaded.
    if (layer < 0 || layer >= quenlor::LandscapeLayerCount || !land.Loaded())
        return -1;
    return land.unitCodes[layer];
}

int CQuenlor::GetLayerHeaderValCount(int layer) {
    const quenlor::Landscape& land = engine->Land();
    if (!land.HasLayer(layer))
        return 0;
    return land.Summary(layer).valueCount;
}

int CQuenlor::GetLayerHeaderVal(int layer, int index) {
    const quenlor::Landscape& land = engine->Land();
    // The limits are those of the value slots, not the layer's count, which the caller takes from
    // GetLayerHeaderValCount.
    if (!land.HasLayer(layer) || index < 0 || index > 99)
        return -9999;
    return land.Summary(layer).values[index];
}

double CQuenlor::CalcConvergenceAngle() {
    return Guarded([&] { return engine->Land().ConvergenceAngle(); }, 0.0);
}

int CQuenlor::GetLatitude() {
    return engine->Land().latitude;
}

const char* CQuenlor::GetProjectionString() {
    // The pointer leads into the landscape's own string and holds only while that string is
    // unchanged.
    return engine->Land().projectionWkt.c_str();
}
