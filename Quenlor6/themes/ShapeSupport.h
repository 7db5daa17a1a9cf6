#pragma once
// What the overlay themes share about shapefiles and projections: the attribute-table and .prj
// names beside a shapefile, the landscape reprojection and the .prj writer.

#include <memory>
#include <string>

class OGRCoordinateTransformation;

// Landscape projection texts that stand for "no projection": empty and ["null"].
bool HasLandscapeProjection(const std::string& projection);

// The name every part of a shapefile takes (.shp, .shx, .dbf, .prj): the path without the
// extension of its file name, whatever that extension is, as shapelib names the .shp and .shx.
std::string ShapefileBasePath(const std::string& shapefilePath);

// The attribute table beside a shapefile: the base path with ".dbf".
std::string AttributeTablePath(const std::string& shapefilePath);

// The first line of the .prj beside a shapefile (the base path with ".prj"),
// its line end kept, at most 1022 characters; empty when there is none.
std::string ReadPrjFirstLine(const std::string& shapefilePath);

// A transformation from the .prj's system to the landscape's, with x first (easting or
// longitude); null when no reprojection is needed or possible.
struct CoordinateTransformDeleter {
    void operator()(OGRCoordinateTransformation* transform) const;
};
using CoordinateTransformPtr = std::unique_ptr<OGRCoordinateTransformation, CoordinateTransformDeleter>;
CoordinateTransformPtr MakeLandscapeTransform(const std::string& shapefilePath,
                                              const std::string& landscapeProjection);
// Transforms one point in place; false (point unchanged) when the transformation fails.
bool TransformPoint(OGRCoordinateTransformation* transform, double& x, double& y);

// Writes "<path without extension>.prj" in the ESRI form when GDAL reads the text, else as it is;
// nothing for an empty or "(null)" projection. False when the file cannot be written.
bool WriteOverlayPrj(const std::string& shapefilePath, const std::string& projection);
// The same for any data file and any projection text, an empty one included.
bool WriteEsriPrj(const std::string& dataPath, const std::string& projection);

// The title of a file: the text after the last '\' or '/', cut at its last dot.
std::string FileTitleFromPath(const std::string& path);
