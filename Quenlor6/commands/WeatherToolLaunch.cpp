#include "Quenlor6/commands/WeatherToolLaunch.h"

#include "Quenlor6/document/QNL4Doc.h"
#include "platform/core/CFormat.h"
#include "platform/core/Paths.h"
#include "platform/core/Ui.h"

#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <memory>

namespace {

struct DatasetCloser {
    void operator()(GDALDataset* dataset) const { GDALClose(dataset); }
};
struct TransformDeleter {
    void operator()(OGRCoordinateTransformation* transform) const {
        OGRCoordinateTransformation::DestroyCT(transform);
    }
};

} // namespace

std::vector<std::string> MakeLandscapeExtentArguments(const std::string& landscapeFile) {
    std::unique_ptr<GDALDataset, DatasetCloser> dataset(
        GDALDataset::Open(landscapeFile.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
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
    const double east = west + dataset->GetRasterXSize() * gt[1];
    const double south = north + dataset->GetRasterYSize() * gt[5];
    double nwX = west, nwY = north, seX = east, seY = south;
    if (!transform->Transform(1, &nwX, &nwY) || !transform->Transform(1, &seX, &seY))
        return {};
    return {platform::Format("%lf", seY), platform::Format("%lf", nwX), platform::Format("%lf", nwY),
            platform::Format("%lf", seX)};
}

std::vector<std::string> MakeSkyfetchArguments(const CQNL4Doc& document) {
    if (!document.LandscapeLoaded || !document.HasProjection())
        return {};
    return MakeLandscapeExtentArguments(document.LandscapeFile);
}

std::string SkyfetchProgramPath() {
    return platform::JoinPath(platform::ProgramFolder(), "Skyfetch");
}

void OnLaunchSkyfetch(CQNL4Doc& document) {
    platform::GetUi().StartProgram(SkyfetchProgramPath(), MakeSkyfetchArguments(document));
}
