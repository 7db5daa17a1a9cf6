#include "engines/spatialzelom/Engine.h"

#include "engines/spatialzelom/SpatialZelom.h"

namespace spatialzelom {

int Engine::Load(const std::string&) {
    return SZ_ERR_INTERNAL;
}
int Engine::Run() {
    return SZ_ERR_NOT_LOADED;
}
const char* Engine::ErrorText(int code) {
    errorText = code == SPATIALZELOM_OK ? "No error." : "SpatialZelom is not available yet.";
    return errorText.c_str();
}
const float* Engine::Layer(int) const {
    return nullptr;
}
int Engine::WriteStatistics(const std::string&) const {
    return SZ_ERR_NOT_RUN;
}
int Engine::WriteWarnings(const std::string&) const {
    return SZ_ERR_NOT_RUN;
}

} // namespace spatialzelom
