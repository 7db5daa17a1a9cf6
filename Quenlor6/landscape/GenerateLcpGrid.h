#pragma once
// The grid definition of the landscape file generation: every grid that goes into a new landscape
// must lie on it. The first grid (or the source landscape) fixes it; later grids are checked
// against it. Messages go through the Ui seam.

#include <string>

class OGRSpatialReference;

// Reads an ESRI .prj file; false when it cannot be opened or holds no projection.
bool ReadEsriPrj(const std::string& path, OGRSpatialReference& reference);
// The projection of an ESRI .prj file as WKT; empty when it cannot be read.
std::string WktFromPrj(const std::string& path);

class GenerateLcpGrid {
public:
    int columns = 0;
    int rows = 0;
    double cellSize = 0;
    double lowerLeftX = -1.0, lowerLeftY = -1.0; // shown
    double referenceX = -1.0, referenceY = -1.0; // what later grids are checked against
    bool extentEstablished = false;              // also enables the projection button
    std::string projectionText;                  // of the first GeoTIFF grid that fixed the extent
    double latitude = 45;

    // The five header lines of an ASCII grid; true when it fits (or has just fixed the extent).
    bool CheckAsciiGridHeader(const std::string& path);
    // Any other grid, loaded as a theme.
    bool CheckGeoTiffGrid(const std::string& path);
    // Takes the grid definition from a grid without checking it; the extent flag stays.
    void ReadFirstGridExtent(const std::string& path);
    // The latitude of the grid's centre in the projection; unchanged when it cannot be found.
    void SetLatitudeFromWkt(const std::string& wkt);
    void SetLatitudeFromPrj(const std::string& path);
};
