/*
 * Derives the names of a shapefile's companion files, reprojects its points into the landscape's
 * system and writes .prj files. For reading, the first .prj line and the landscape's text are
 * parsed into two spatial references, and the transformation made from them is then handed to
 * TransformPoint for each point. For writing, the projection text is turned into ESRI form where
 * GDAL can parse it and put in place by a replacing writer. GDAL's own error output is silenced
 * while projection texts are parsed, because a text it cannot read is an expected case.
 */
#include "Quenlor6/themes/ShapeSupport.h"

#include "Quenlor6/themes/GdalSupport.h"
#include "platform/core/Paths.h"
#include "platform/core/RegularFile.h"
#include "platform/core/TextLines.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cstdio>
#include <ogr_spatialref.h>

bool HasLandscapeProjection(const std::string& projection) {
    return !projection.empty() && projection != "[\"null\"]";
}

std::string ShapefileBasePath(const std::string& shapefilePath) {
    // shapelib's rule: the extension after the last dot of the file name goes, whatever it is.
    for (size_t i = shapefilePath.size(); i-- > 1;) {
        // The scan stops before index 0, so a bare ".shp" is returned whole. "a.b/roads" meets the
        // slash first and keeps its folder's dot; "roads.v2.shp" gives "roads.v2".
        const char c = shapefilePath[i];
        if (c == '/' || c == '\\')
            break;
        if (c == '.')
            return shapefilePath.substr(0, i);
    }
    return shapefilePath;
}

std::string AttributeTablePath(const std::string& shapefilePath) {
    return ShapefileBasePath(shapefilePath) + ".dbf";
}

std::string ReadPrjFirstLine(const std::string& shapefilePath) {
    std::FILE* file = platform::OpenRegularFile(ShapefileBasePath(shapefilePath) + ".prj", "r");
    if (!file)
        return {};
    char buffer[1023] = {};
    std::string line;
    if (std::fgets(buffer, sizeof buffer, file))
        line = buffer;
    std::fclose(file);
    return line;
}

void CoordinateTransformDeleter::operator()(OGRCoordinateTransformation* transform) const {
    OGRCoordinateTransformation::DestroyCT(transform);
}

CoordinateTransformPtr MakeLandscapeTransform(const std::string& shapefilePath,
                                              const std::string& landscapeProjection) {
    if (!HasLandscapeProjection(landscapeProjection))
        return nullptr;
    const std::string prj = ReadPrjFirstLine(shapefilePath);
    // The texts are compared character by character, so two different spellings of one system
    // still go on to a transformation.
    if (prj.empty() || prj == landscapeProjection)
        return nullptr;
    EnsureGdalRegistered();
    CPLErrorHandlerPusher quiet(CPLQuietErrorHandler);
    OGRSpatialReference target;
    OGRSpatialReference source;
    if (target.importFromWkt(landscapeProjection.c_str()) != OGRERR_NONE ||
        source.importFromWkt(prj.c_str()) != OGRERR_NONE)
        return nullptr;
    // Shapefiles and landscapes both keep x as easting (or longitude).
    target.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    // Both sides need this order: a system defined latitude first would otherwise take x as
    // latitude.
    source.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    return CoordinateTransformPtr(OGRCreateCoordinateTransformation(&source, &target));
}

bool TransformPoint(OGRCoordinateTransformation* transform, double& x, double& y) {
    // The transformation overwrites its arguments, so it works on copies and the caller's point
    // changes only on success.
    double tx = x;
    double ty = y;
    if (!transform || !transform->Transform(1, &tx, &ty))
        return false;
    x = tx;
    y = ty;
    return true;
}

bool WriteOverlayPrj(const std::string& shapefilePath, const std::string& projection) {
    if (projection.empty() || projection == "(null)")
        return true;
    EnsureGdalRegistered();
    return WriteEsriPrj(shapefilePath, projection);
}

bool WriteEsriPrj(const std::string& dataPath, const std::string& projection) {
    // Stays the raw text unless both the parse and the export below succeed.
    std::string text = projection;
    {
        CPLErrorHandlerPusher quiet(CPLQuietErrorHandler);
        OGRSpatialReference srs;
        if (srs.importFromWkt(projection.c_str()) == OGRERR_NONE) {
            const char* const options[] = {"FORMAT=WKT1_ESRI", nullptr};
            char* wkt = nullptr;
            if (srs.exportToWkt(&wkt, options) == OGRERR_NONE && wkt)
                text = wkt;
            // The exported string belongs to the caller, and freeing it is harmless when it is
            // still null.
            CPLFree(wkt);
        }
    }
    platform::CrlfWriter writer;
    if (!writer.Open(platform::ReplaceExtension(dataPath, ".prj"),
                     platform::CrlfWriter::Mode::ReplaceOnCommit))
        return false;
    writer.WriteBytes(text.data(), text.size());
    return writer.Commit();
}

std::string FileTitleFromPath(const std::string& path) {
    // The folder goes first, so a dot in a folder name cannot cut the title: "maps.v2/wind" gives
    // "wind". Unlike ShapefileBasePath, a leading dot counts too, and ".prj" gives an empty title.
    const size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos)
        name.resize(dot);
    return name;
}
