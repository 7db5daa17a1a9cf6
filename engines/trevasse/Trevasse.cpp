/*
 * Gives callers a plain interface over the engine and over a few vector-backed containers.
 * CMinTravelTime owns one Engine and passes its calls on, and where a call runs through Guarded an
 * exception comes back as that call's error value. Spots, perimeter lines and perimeters keep
 * their elements behind a Data pointer, copy them deeply and check an index before using it.
 * Grids, paths and burned cells stay in the engine, so a launch has to come before the getters
 * have results to show.
 */
#include "engines/trevasse/Trevasse.h"

#include "engines/trevasse/Engine.h"
#include "engines/trevasse/Errors.h"

#include <exception>
#include <vector>

using trevasse::Engine;

namespace {

// Exceptions never leave the library.
template <typename F, typename R> R Guarded(F&& f, R onError) {
    // R is deduced from onError alone, so the fallback's type fixes the return type and the result
    // of f is converted to it: 0L makes a long, std::string() a string. The fallback is evaluated
    // by the caller, before the try begins.
    try {
        return f();
    } catch (...) {
        return onError;
    }
}

const trevasse::Path* PathAt(const std::vector<trevasse::Path>& paths, long path) {
    // The result points into the vector and lasts only as long as the vector is left unchanged.
    // With 3 paths, indices 0 to 2 give an address, while -1 and 3 give null.
    return path >= 0 && static_cast<size_t>(path) < paths.size() ? &paths[static_cast<size_t>(path)]
                                                                 : nullptr;
}

float PointX(const std::vector<trevasse::Path>& paths, long path, long point) {
    const trevasse::Path* p = PathAt(paths, path);
    // A bad path or point index reads as 0, which can't be told from a real coordinate of 0, so
    // callers should stay within the path and point counts.
    return p && point >= 0 && static_cast<size_t>(point) < p->size() ? (*p)[static_cast<size_t>(point)].first
                                                                     : 0.0f;
}

float PointY(const std::vector<trevasse::Path>& paths, long path, long point) {
    const trevasse::Path* p = PathAt(paths, path);
    return p && point >= 0 && static_cast<size_t>(point) < p->size() ? (*p)[static_cast<size_t>(point)].second
                                                                     : 0.0f;
}

} // namespace

// Spots

CMTTSpot::CMTTSpot(double lx, double ly, double dx, double dy, double lt, double dt)
    : launchX(lx), launchY(ly), landX(dx), landY(dy), launchTime(lt), landTime(dt) {}

// Defined here so that the vector stays out of the header; users of the class see only a pointer
// to an incomplete type.
struct CMTTSpots::Data {
    std::vector<CMTTSpot> spots;
};

CMTTSpots::CMTTSpots() : data(std::make_unique<Data>()) {}
// Defaulted here rather than in the header because unique_ptr can delete Data only where the type
// is complete.
CMTTSpots::~CMTTSpots() = default;
// Declaring the copy operations leaves the class without moves, so a moved-from list is copied too
// and data is never null. The other methods rely on that when they dereference it unchecked.
CMTTSpots::CMTTSpots(const CMTTSpots& other) : data(std::make_unique<Data>(*other.data)) {}
CMTTSpots& CMTTSpots::operator=(const CMTTSpots& other) {
    if (this != &other)
        *data = *other.data;
    return *this;
}
void CMTTSpots::SetNumSpots(int count) {
    // A negative count empties the list. A resize can move the elements, so pointers obtained from
    // GetSpot before it must not be used afterwards.
    data->spots.resize(static_cast<size_t>(std::max(0, count)));
}
int CMTTSpots::GetNumSpots() const {
    return static_cast<int>(data->spots.size());
}
int CMTTSpots::SetSpot(int index, double lx, double ly, double dx, double dy, double lt, double dt) {
    // Setting never grows the list: SetNumSpots has to make room first, or the spot is dropped and
    // 0 returned.
    if (index < 0 || index >= GetNumSpots())
        return 0;
    data->spots[static_cast<size_t>(index)] = CMTTSpot(lx, ly, dx, dy, lt, dt);
    return 1;
}
CMTTSpot* CMTTSpots::GetSpot(int index) {
    return index >= 0 && index < GetNumSpots() ? &data->spots[static_cast<size_t>(index)] : nullptr;
}

// Perimeters

struct CPerimeterLine::Data {
    std::vector<std::pair<float, float>> points;
};

CPerimeterLine::CPerimeterLine() : data(std::make_unique<Data>()) {}
CPerimeterLine::~CPerimeterLine() = default;
// Copies the points themselves, so the lines in a copied CPerimeter share nothing with the
// original's.
CPerimeterLine::CPerimeterLine(const CPerimeterLine& other) : data(std::make_unique<Data>(*other.data)) {}
CPerimeterLine& CPerimeterLine::operator=(const CPerimeterLine& other) {
    if (this != &other)
        *data = *other.data;
    return *this;
}
void CPerimeterLine::SetNumPoints(int count) {
    data->points.resize(static_cast<size_t>(std::max(0, count)));
}
int CPerimeterLine::GetNumPoints() const {
    return static_cast<int>(data->points.size());
}
int CPerimeterLine::SetPoint(int index, float x, float y) {
    if (index < 0 || index >= GetNumPoints())
        return 0;
    data->points[static_cast<size_t>(index)] = {x, y};
    return 1;
}
int CPerimeterLine::GetPoint(int index, float* x, float* y) const {
    if (index < 0 || index >= GetNumPoints())
        return 0;
    // Either pointer may be null when only one coordinate is wanted. For an index outside the line
    // neither target is written.
    if (x)
        *x = data->points[static_cast<size_t>(index)].first;
    if (y)
        *y = data->points[static_cast<size_t>(index)].second;
    return 1;
}

struct CPerimeter::Data {
    std::vector<CPerimeterLine> lines;
};

CPerimeter::CPerimeter() : data(std::make_unique<Data>()) {}
CPerimeter::~CPerimeter() = default;
CPerimeter::CPerimeter(const CPerimeter& other) : data(std::make_unique<Data>(*other.data)) {}
CPerimeter& CPerimeter::operator=(const CPerimeter& other) {
    if (this != &other)
        *data = *other.data;
    return *this;
}
void CPerimeter::SetNumLines(int count) {
    // Growing past the capacity copies every line already held, points included, because
    // CPerimeterLine has no move. Setting the count once and then filling the lines avoids this
    // and keeps GetLine pointers valid.
    data->lines.resize(static_cast<size_t>(std::max(0, count)));
}
int CPerimeter::GetNumLines() const {
    return static_cast<int>(data->lines.size());
}
CPerimeterLine* CPerimeter::GetLine(int index) {
    return index >= 0 && index < GetNumLines() ? &data->lines[static_cast<size_t>(index)] : nullptr;
}

// The engine

CMinTravelTime::CMinTravelTime() : engine(std::make_unique<Engine>()) {}
CMinTravelTime::~CMinTravelTime() = default;

int CMinTravelTime::SetLandscapeFile(const char* path) {
    // Any engine code other than Success, and any exception, is folded into 0, unlike the loads
    // below, which hand the code itself back.
    return Guarded([&] { return engine->SetLandscapeFile(path ? path : "") == trevasse::Success ? 1 : 0; },
                   0);
}
int CMinTravelTime::SetAnalysisArea(double east, double west, double north, double south) {
    return Guarded([&] { return engine->SetAnalysisArea(east, west, north, south); },
                   int(trevasse::ErrInternal));
}
int CMinTravelTime::LoadMTTInputs(const char* path) {
    // The flag is what separates the two kinds of inputs: false here, true for LoadTOMInputs. A
    // null path is passed on as an empty one.
    return Guarded([&] { return engine->LoadInputs(path ? path : "", false); }, int(trevasse::ErrInternal));
}
int CMinTravelTime::LoadTOMInputs(const char* path) {
    return Guarded([&] { return engine->LoadInputs(path ? path : "", true); }, int(trevasse::ErrInternal));
}
int CMinTravelTime::LaunchMTT() {
    return engine->Launch(false);
}
int CMinTravelTime::LaunchTOM() {
    return engine->Launch(true);
}
const char* CMinTravelTime::CommandFileError(int code) {
    // ErrorText is the fallback when the engine's own message can't be produced. As an argument it
    // is evaluated on every call, whether or not it is needed.
    return Guarded([&] { return engine->ErrorMessage(code); }, trevasse::ErrorText(code));
}
double CMinTravelTime::GetMTTProgress() {
    return engine->Progress();
}
void CMinTravelTime::CancelMTT() {
    engine->Cancel();
}
CQuenlor* CMinTravelTime::GetQuenlor() {
    return engine->Quenlor();
}
const char* CMinTravelTime::GetRunWarnings() {
    // The text is kept in a member because the returned pointer must outlive this call; the next
    // call overwrites it. An exception leaves an empty text.
    warningsText = Guarded([&] { return engine->Warnings(); }, std::string());
    return warningsText.c_str();
}
void CMinTravelTime::SetWindSolverIterations(int limit) {
    engine->SetWindSolverIterations(limit);
}

void CMinTravelTime::ResetMTT() {
    engine->Reset();
}
void CMinTravelTime::SetQuenlor(CQuenlor* launched) {
    engine->SetShared(launched);
}
void CMinTravelTime::SetMaxSimTime(long minutes) {
    engine->SetMaxSimTime(minutes);
}
void CMinTravelTime::SetResolution(double resolution) {
    engine->SetResolution(resolution);
}
void CMinTravelTime::SetNumLat(int depth) {
    engine->SetNumLat(depth);
}
void CMinTravelTime::SetNumVert(int depth) {
    engine->SetNumVert(depth);
}
int CMinTravelTime::SetIgnitionPoint(double x, double y) {
    // An exception gives the same 0 as a refused point, so the caller can't tell the two apart.
    return Guarded([&] { return engine->SetIgnitionPoint(x, y); }, 0);
}
void CMinTravelTime::SetFillBarriers(int fill) {
    engine->SetFillBarriers(fill != 0);
}
int CMinTravelTime::SetBarriers(const char* shapefile) {
    return Guarded([&] { return engine->SetBarriers(shapefile ? shapefile : ""); },
                   int(trevasse::ErrInternal));
}
void CMinTravelTime::SetSpotProbability(double probability) {
    engine->SetSpotProbability(probability);
}
void CMinTravelTime::SetSpotDelay(int minutes) {
    engine->SetSpotDelay(minutes);
}
void CMinTravelTime::SetNumProcessors(int processors) {
    engine->SetProcessors(processors);
}
void CMinTravelTime::SetStartProcessor(int processor) {
    engine->SetStartProcessor(processor);
}
int CMinTravelTime::LaunchMTTQuick() {
    return engine->LaunchQuick();
}
CPerimeter* CMinTravelTime::GetFirePerimeter(int) {
    // The fire number is ignored. The null is cast because a bare nullptr would make Guarded's
    // return type nullptr_t instead of a perimeter pointer.
    return Guarded([&] { return engine->Perimeter(); }, static_cast<CPerimeter*>(nullptr));
}

int CMinTravelTime::GetNumRows() {
    return engine->Rows();
}
int CMinTravelTime::GetNumCols() {
    return engine->Cols();
}
double CMinTravelTime::GetResolution() {
    return engine->Resolution();
}
double CMinTravelTime::GetWest() {
    return engine->West();
}
double CMinTravelTime::GetSouth() {
    return engine->South();
}
double* CMinTravelTime::GetArrivalTimeGrid() {
    return engine->Arrival();
}
long CMinTravelTime::GetNumBurnedCells() {
    const std::vector<int32_t>* burned = engine->Burned();
    // The engine may have no burned list at all; the count is then 0 and GetBurnedCells gives
    // null, so a loop over the count never touches the pointer.
    return burned ? static_cast<long>(burned->size()) : 0;
}
const int32_t* CMinTravelTime::GetBurnedCells() {
    const std::vector<int32_t>* burned = engine->Burned();
    return burned ? burned->data() : nullptr;
}
double* CMinTravelTime::GetROSGrid() {
    return engine->Ros();
}
double* CMinTravelTime::GetInfluenceGrid() {
    return engine->Influence();
}
double* CMinTravelTime::GetTreatmentGrid() {
    return engine->Treatment();
}
float* CMinTravelTime::GetFliMapGrid() {
    return engine->Fli();
}
float* CMinTravelTime::GetIgnitionGrid() {
    return engine->Ignitions();
}
float* CMinTravelTime::GetTreatOpportunitiesGrid() {
    return engine->Opportunities();
}
float* CMinTravelTime::GetQuenlorOutputLayer(int slot) {
    return engine->QuenlorLayer(slot);
}

long CMinTravelTime::GetNumMajorVecs() {
    // An exception reads as no paths, so a caller looping over the count does nothing.
    return Guarded([&] { return static_cast<long>(engine->MajorPaths().size()); }, 0L);
}
long CMinTravelTime::GetNumMajorVecPoints(long path) {
    return Guarded(
        [&] {
            // The pointer is used after this statement, so MajorPaths has to return a reference to
            // paths the engine keeps, not a temporary.
            const trevasse::Path* p = PathAt(engine->MajorPaths(), path);
            return p ? static_cast<long>(p->size()) : 0L;
        },
        0L);
}
float CMinTravelTime::GetMajorVecPointX(long path, long point) {
    return Guarded([&] { return PointX(engine->MajorPaths(), path, point); }, 0.0f);
}
float CMinTravelTime::GetMajorVecPointY(long path, long point) {
    return Guarded([&] { return PointY(engine->MajorPaths(), path, point); }, 0.0f);
}
long CMinTravelTime::GetNumFlowVecs() {
    return Guarded([&] { return static_cast<long>(engine->FlowPaths().size()); }, 0L);
}
long CMinTravelTime::GetNumFlowVecPoints(long path) {
    return Guarded(
        [&] {
            const trevasse::Path* p = PathAt(engine->FlowPaths(), path);
            return p ? static_cast<long>(p->size()) : 0L;
        },
        0L);
}
float CMinTravelTime::GetFlowVecPointX(long path, long point) {
    // The engine is asked for its paths again on each point read, and both indices are checked
    // each time.
    return Guarded([&] { return PointX(engine->FlowPaths(), path, point); }, 0.0f);
}
float CMinTravelTime::GetFlowVecPointY(long path, long point) {
    return Guarded([&] { return PointY(engine->FlowPaths(), path, point); }, 0.0f);
}

CMTTSpots* CMinTravelTime::GetFireSpots() {
    return engine->Spots();
}
int CMinTravelTime::GetSpottingSeed() {
    return engine->Seed();
}
void CMinTravelTime::SetSpottingSeed(int seed) {
    engine->FixSeed(seed);
}
int CMinTravelTime::WriteEmberCSV(const char* path) {
    // A null path fails with 0 before the engine is called, where the loaders would pass an empty
    // string on.
    return Guarded([&] { return path ? engine->WriteEmberCsv(path) : 0; }, 0);
}
