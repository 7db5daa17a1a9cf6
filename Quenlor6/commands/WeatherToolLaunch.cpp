/*
 * Starts the download tools and works out the geographic extent passed to the weather tool.
 * OnLaunchSkyfetch asks MakeSkyfetchArguments for the extent, which checks the document and leaves
 * the raster work to MakeLandscapeExtentArguments. Each step that fails there returns an empty
 * list, so the tool starts without an extent instead of not at all. The path comes from one folder
 * setting shared by all tools.
 */
#include "Quenlor6/commands/WeatherToolLaunch.h"

#include "Quenlor6/document/QNL4Doc.h"
#include "engines/inputs/GeoTiffCells.h"
#include "platform/core/CFormat.h"
#include "platform/core/Paths.h"
#include "platform/core/Ui.h"

#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <memory>

#include <unistd.h>

namespace {

// GDAL creates the transformation, so it must also be destroyed by GDAL rather than by a plain
// delete.
struct TransformDeleter {
    void operator()(OGRCoordinateTransformation* transform) const {
        OGRCoordinateTransformation::DestroyCT(transform);
    }
};

} // namespace

std::vector<std::string> MakeLandscapeExtentArguments(const std::string& landscapeFile) {
    GDALDatasetUniquePtr dataset(quenlor::OpenRasterWith(landscapeFile, quenlor::LandscapeDrivers));
    // A landscape moved away since it was loaded starts the tool as a failed transformation does.
    if (!dataset)
        return {};
    const OGRSpatialReference* source = dataset->GetSpatialRef();
    if (!source)
        return {};
    OGRSpatialReference target;
    if (target.SetWellKnownGeogCS("WGS84") != OGRERR_NONE)
        return {};
    // Longitude first, latitude second, whatever the EPSG axis order says.
    target.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    // The dataset owns its reference system and hands it out as const, so the axis order is set on
    // a copy.
    OGRSpatialReference sourceCopy(*source);
    sourceCopy.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    std::unique_ptr<OGRCoordinateTransformation, TransformDeleter> transform(
        OGRCreateCoordinateTransformation(&sourceCopy, &target));
    if (!transform)
        return {};
    double gt[6] = {0, 1, 0, 0, 0, 1};
    if (dataset->GetGeoTransform(gt) != CE_None)
        return {};
    const double west = gt[0];
    const double north = gt[3];
    // The origin is the north-west corner, and gt[5] is negative in a north-up raster. With an
    // origin of 500000, 4000000, cells of 30 and 100 columns by 200 rows, east is 503000 and south
    // 3994000.
    const double east = west + dataset->GetRasterXSize() * gt[1];
    const double south = north + dataset->GetRasterYSize() * gt[5];
    double nwX = west, nwY = north, seX = east, seY = south;
    if (!transform->Transform(1, &nwX, &nwY) || !transform->Transform(1, &seX, &seY))
        return {};
    // The order is south, west, north, east, so the two transformed corners are interleaved.
    return {platform::Format("%lf", seY), platform::Format("%lf", nwX), platform::Format("%lf", nwY),
            platform::Format("%lf", seX)};
}

std::vector<std::string> MakeSkyfetchArguments(const CQNL4Doc& document) {
    if (!document.LandscapeLoaded || !document.HasProjection())
        return {};
    return MakeLandscapeExtentArguments(document.LandscapeFile);
}

namespace {

std::string& ToolFolder() {
    static std::string folder;
    return folder;
}

} // namespace

void SetDownloadToolFolder(const std::string& folder) {
    ToolFolder() = folder;
}

std::string DownloadToolPath(const std::string& name) {
    const std::string& folder = ToolFolder();
    // The folder is looked up at each call, so a later SetDownloadToolFolder takes effect at once;
    // an empty one means the program's own folder.
    return platform::JoinPath(folder.empty() ? platform::ProgramFolder() : folder, name);
}

bool IsDownloadToolPresent(const std::string& name) {
    const std::string path = DownloadToolPath(name);
    return platform::FileExists(path) && access(path.c_str(), X_OK) == 0;
}

std::string SkyfetchProgramPath() {
    return DownloadToolPath("Skyfetch");
}

void StartDownloadTool(const std::string& name, const std::vector<std::string>& args) {
    const std::string path = DownloadToolPath(name);
    if (!platform::GetUi().StartProgram(path, args))
        platform::GetUi().Message(
            platform::Format("%s could not be started:\n%s", name.c_str(), path.c_str()), "Quenlor6",
            platform::MsgButtons::Ok, platform::MsgIcon::Warning);
}

void OnLaunchSkyfetch(CQNL4Doc& document) {
    StartDownloadTool("Skyfetch", MakeSkyfetchArguments(document));
}
