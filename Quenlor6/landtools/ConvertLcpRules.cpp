/*
 * Holds the state of a conversion from a landscape file to GeoTIFF, from the user's choices to the
 * final run. Choosing a source opens it and settles whether its own projection serves or a
 * separate file is needed. Ok checks source, projection and destination in that order and passes
 * them to ConvertLcpToGeoTiff. The methods report through returned message text.
 */
#include "Quenlor6/landtools/ConvertLcpRules.h"

#include "Quenlor6/landscape/LandscapeWriters.h"
#include "Quenlor6/themes/GdalSupport.h"
#include "platform/core/Paths.h"
#include "platform/core/RegularFile.h"

#include <cpl_string.h>
#include <fstream>
#include <gdal_priv.h>
#include <ogr_spatialref.h>

void ConvertLcpRules::DatasetCloser::operator()(GDALDataset* dataset) const {
    GDALClose(dataset);
}

ConvertLcpRules::ConvertLcpRules() = default;
ConvertLcpRules::~ConvertLcpRules() = default;

std::string ConvertLcpRules::ChooseSource(const std::string& path) {
    EnsureGdalRegistered();
    // Closes the previous dataset before the next one is opened.
    source.reset();
    source.reset(GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
    if (!source)
        return "Invalid LCP file\n";
    sourceFile = path;
    const char* wkt = source->GetProjectionRef();
    if (wkt && *wkt) {
        projectionButton = false;
        projectionKnown = true;
        // An empty projectionWkt makes the converter use the source's own projection, so text from
        // an earlier choice must not linger.
        projectionWkt.clear();
        return {};
    }
    projectionKnown = false;
    projectionButton = true;
    return "No projection information found.\nPlease select the appropriate ESRI projection file (*.prj)";
}

std::string ConvertLcpRules::ChooseProjection(const std::string& path) {
    projectionWkt.clear();
    std::ifstream in;
    platform::OpenRegularStream(in, path, std::ios::in);
    std::string line;
    char** lines = nullptr;
    while (std::getline(in, line)) {
        // getline splits at the line feed only, so files with Windows line ends leave a carriage
        // return to strip.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The list may be reallocated as it grows, hence the reassignment. It holds copies of the
        // lines and is released by CSLDestroy below.
        lines = CSLAddString(lines, line.c_str());
    }
    std::string message;
    OGRSpatialReference srs;
    if (lines && srs.importFromESRI(lines) == OGRERR_NONE) {
        char* wkt = nullptr;
        if (srs.exportToWkt(&wkt) == OGRERR_NONE && wkt) {
            projectionWkt = wkt;
            projectionKnown = true;
        }
        CPLFree(wkt);
    } else {
        message = "Unrecognized projection.";
    }
    CSLDestroy(lines);
    projectionFile = projectionWkt.empty() ? std::string() : path;
    return message;
}

void ConvertLcpRules::ChooseDestination(const std::string& path) {
    destinationFile = path;
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder: "/runs.v2/out" gets ".tif", "/runs/out.tif"
    // stays. Without the npos test on slash, a bare "out.tif" would gain a second extension, as
    // npos exceeds every index.
    if (!path.empty() && (dot == std::string::npos || (slash != std::string::npos && dot < slash)))
        destinationFile += ".tif";
}

std::string ConvertLcpRules::Ok(bool& success) {
    success = false;
    // Both are tested because a failed open leaves sourceFile at the earlier path while source is
    // null.
    if (sourceFile.empty() || !source)
        return "Error. No source LCP file selected. Select an LCP file.";
    if (!projectionKnown)
        return "Error. No projection information. Please select an appropriate source projection file.";
    if (destinationFile.empty())
        return "Error. No destination GeoTIFF file selected. Select a destination file.";
    std::string why;
    if (ConvertLcpToGeoTiff(source.get(), destinationFile, projectionWkt, &why) != 0)
        return "Error converting to GeoTIFF." + (why.empty() ? std::string() : "\n" + why);
    success = true;
    return "Successfully created GeoTIFF landscape:\n" + destinationFile;
}
