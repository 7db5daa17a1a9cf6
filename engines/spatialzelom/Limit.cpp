// The limiting polygons of a run, read with shapelib.
#include "engines/firescience/RegularInput.h"
#include "engines/spatialzelom/Engine.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include <ogr_spatialref.h>
#include <shapefil.h>

namespace spatialzelom {

namespace {

// These deleters let each early return below release its shapelib and GDAL objects without cleanup
// code.
struct ShpCloser {
    void operator()(SHPInfo* h) const { SHPClose(h); }
};
struct ObjectDestroyer {
    void operator()(SHPObject* o) const { SHPDestroyObject(o); }
};
struct LimitTransformDestroyer {
    void operator()(OGRCoordinateTransformation* t) const { OGRCoordinateTransformation::DestroyCT(t); }
};

} // namespace

// The rings of all shapes and parts go into one flat list. Holes need no mark: a point in a hole
// lies inside two rings, an even count, and so counts as outside. After a false return the list
// may hold only part of the rings.
bool ReadLimitingPolygons(const std::string& path, const std::string& rasterWkt, Polygons& polygons,
                          std::string& detail) {
    polygons.rings.clear();
    // A FIFO among the shapefile's files (.shp, .shx, .dbf, .prj) would hold the open for ever.
    detail = firescience::NotRegularWithSideFiles(path);
    if (!detail.empty())
        return false;
    std::unique_ptr<SHPInfo, ShpCloser> shp(SHPOpen(path.c_str(), "rb"));
    if (!shp) {
        detail = path + " does not open";
        return false;
    }
    int count = 0, type = 0;
    SHPGetInfo(shp.get(), &count, &type, nullptr, nullptr);
    if (type != SHPT_POLYGON && type != SHPT_POLYGONZ && type != SHPT_POLYGONM) {
        detail = path + " holds no polygons";
        return false;
    }

    // The shapefile's coordinate system from its .prj, when both it and the raster have one.
    std::unique_ptr<OGRCoordinateTransformation, LimitTransformDestroyer> transform;
    std::filesystem::path prj = std::filesystem::path(path).replace_extension(".prj");
    std::error_code ec;
    // Without a .prj or a raster system the coordinates are taken as they stand; the error code
    // form of exists reports trouble without throwing.
    if (!rasterWkt.empty() && std::filesystem::exists(prj, ec)) {
        std::ifstream in;
        firescience::OpenRegularInput(in, prj.string(), std::ios::in);
        std::stringstream text;
        text << in.rdbuf();
        OGRSpatialReference from, to;
        // Keeps x (longitude) first on both sides, as padfX and padfY are passed below; otherwise
        // GDAL may expect latitude first for geographic systems.
        from.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        to.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        // The text itself, never a file or address it might name.
        if (from.SetFromUserInput(text.str().c_str(),
                                  OGRSpatialReference::SET_FROM_USER_INPUT_LIMITATIONS_get()) ==
                OGRERR_NONE &&
            to.SetFromUserInput(rasterWkt.c_str()) == OGRERR_NONE && !from.IsSame(&to)) {
            transform.reset(OGRCreateCoordinateTransformation(&from, &to));
            if (!transform) {
                detail = path + ": its coordinate system does not convert to the fuelbed raster's";
                return false;
            }
        }
    }

    for (int i = 0; i < count; ++i) {
        std::unique_ptr<SHPObject, ObjectDestroyer> shape(SHPReadObject(shp.get(), i));
        if (!shape || shape->nVertices <= 0)
            continue;
        // A shape that lists no parts is taken as one ring of all its vertices. With part starts 0
        // and 5 and 9 vertices, the rings are vertices 0 to 4 and 5 to 8.
        for (int part = 0; part < std::max(shape->nParts, 1); ++part) {
            const int begin = shape->nParts > 0 ? shape->panPartStart[part] : 0;
            const int end = part + 1 < shape->nParts ? shape->panPartStart[part + 1] : shape->nVertices;
            // Part offsets come from the file, so they are checked before they serve as pointer
            // bounds; fewer than 3 vertices enclose no area.
            if (begin < 0 || end > shape->nVertices || end - begin < 3)
                continue;
            // Copies, since Transform overwrites the coordinates in place.
            std::vector<double> x(shape->padfX + begin, shape->padfX + end);
            std::vector<double> y(shape->padfY + begin, shape->padfY + end);
            // A ring that does not convert ends the read, as leaving it out would change the
            // limited area.
            if (transform && !transform->Transform(static_cast<int>(x.size()), x.data(), y.data())) {
                detail = path + ": a polygon does not convert to the fuelbed raster's coordinate system";
                return false;
            }
            std::vector<std::pair<double, double>> ring(x.size());
            for (size_t k = 0; k < x.size(); ++k)
                ring[k] = {x[k], y[k]};
            polygons.rings.push_back(std::move(ring));
        }
    }
    // Also reached when the type is right but each shape was empty or had its parts skipped.
    if (polygons.rings.empty()) {
        detail = path + " holds no polygons";
        return false;
    }
    return true;
}

} // namespace spatialzelom
