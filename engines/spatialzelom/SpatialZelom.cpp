/*
 * Passes each public call on to the Engine held by the object and keeps the exceptions of loading,
 * running and writing from reaching the caller. Those methods return the engine's own result
 * number, or turn an exception into one: memory running out and other failures of a load or run
 * get separate numbers, and a failed write has its own. The getters hand back what the engine
 * holds.
 */
#include "engines/spatialzelom/SpatialZelom.h"

#include "engines/spatialzelom/Codes.h"
#include "engines/spatialzelom/Engine.h"

#include <exception>
#include <new>

CSpatialZelom::CSpatialZelom() : engine(std::make_unique<spatialzelom::Engine>()) {}
// Defaulted here and not in the header, where Engine is only declared: unique_ptr needs the
// complete type to delete it.
CSpatialZelom::~CSpatialZelom() = default;

int CSpatialZelom::LoadInputsFile(const char* path) {
    try {
        // A null path goes on as an empty one.
        return engine->Load(path ? path : "");
    } catch (const std::bad_alloc&) {
        // Caught before std::exception, its base class, which would otherwise take it and report
        // SZ_ERR_INTERNAL.
        return SZ_ERR_OUT_OF_MEMORY;
    } catch (const std::exception&) {
        return SZ_ERR_INTERNAL;
    }
}
int CSpatialZelom::RunSpatialZelom() {
    try {
        return engine->Run();
    } catch (const std::bad_alloc&) {
        return SZ_ERR_OUT_OF_MEMORY;
    } catch (const std::exception&) {
        return SZ_ERR_INTERNAL;
    }
}
int CSpatialZelom::RunSpatialZelomInStrips(const std::function<bool(int, int, int, const float*)>& write,
                                           int stripRows) {
    // An empty function cannot be called, so it is refused before the run starts.
    if (!write)
        return SZ_ERR_INTERNAL;
    try {
        return engine->Run(write, stripRows);
    } catch (const std::bad_alloc&) {
        return SZ_ERR_OUT_OF_MEMORY;
    } catch (const std::exception&) {
        return SZ_ERR_INTERNAL;
    }
}
std::vector<std::pair<size_t, std::string>> CSpatialZelom::RefusedSettings(const std::string& text) {
    try {
        return spatialzelom::RefusedZelomSettings(text);
    } catch (const std::exception&) {
        return {};
    }
}
const char* CSpatialZelom::GetErrorMessage(int code) {
    return engine->ErrorText(code);
}
double CSpatialZelom::GetProgress() {
    return engine->Progress();
}
void CSpatialZelom::CancelSpatialZelom() {
    engine->Cancel();
}
double CSpatialZelom::GetResolution() {
    return engine->Resolution();
}
double CSpatialZelom::GetSouth() {
    return engine->South();
}
double CSpatialZelom::GetWest() {
    return engine->West();
}
int CSpatialZelom::GetNumberRows() {
    return engine->Rows();
}
int CSpatialZelom::GetNumberCols() {
    return engine->Cols();
}
const float* CSpatialZelom::GetOutputLayer(int code) {
    return engine->Layer(code);
}
int CSpatialZelom::WriteStatisticsCSV(const char* path) {
    try {
        return engine->WriteStatistics(path ? path : "");
    } catch (const std::exception&) {
        return SZ_ERR_WRITE_FILE;
    }
}
int CSpatialZelom::WriteWarningsLogFile(const char* path) {
    try {
        return engine->WriteWarnings(path ? path : "");
    } catch (const std::exception&) {
        return SZ_ERR_WRITE_FILE;
    }
}
const char* CSpatialZelom::GetProjection() {
    return engine->Projection().c_str();
}
int CSpatialZelom::GetWarningCount() {
    return engine->WarningCount();
}
void CSpatialZelom::SetThreadCount(int count) {
    engine->SetThreads(count);
}
const char* CSpatialZelom::GetOutputKeyword(int code) {
    const std::string& keyword = spatialzelom::OutputKeyword(code);
    // A code whose keyword is empty gives null, so callers test the pointer and not the text.
    return keyword.empty() ? nullptr : keyword.c_str();
}

const char* CSpatialZelom::GetOutputUnits(int code) {
    // CodeUnits fills all three, but only the grid's unit is wanted here; the total's unit and
    // factor are dropped.
    const char *units = nullptr, *totalUnits = nullptr;
    double factor = 1;
    spatialzelom::CodeUnits(code, units, totalUnits, factor);
    return units;
}
