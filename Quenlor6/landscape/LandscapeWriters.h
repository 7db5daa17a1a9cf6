#pragma once
// Writers of a landscape (or of the part inside an analysis area): the .lcp file with its ".prj"
// and ".aux.xml", and the GeoTIFF landscape in standard units. Every writer writes a temporary
// file beside the destination and renames it over the destination only after everything
// succeeded, so a failure leaves the old file as it was and a landscape may be saved over the
// file its own themes were read from.

#include "Quenlor6/common/HeaderData.h"
#include "Quenlor6/themes/CellRect.h"

#include <cstdint>
#include <string>
#include <vector>

class CTheme;
class GDALDataset;
class GDALRasterBand;

// One summary of a landscape header from the theme's cells inside window (inclusive; null for the
// whole theme). No-data cells count as -9999, others are multiplied by scale. More than 99
// distinct values give count -1 and leave values as the caller filled them.
void BuildLcpThemeSummary(const CTheme& theme, int32_t& high, int32_t& low, int32_t& count,
                          int32_t values[100], float scale, const CellRect* window);

// The unit conversions of the first eight bands of a GeoTIFF landscape. Each rule works on single
// values; the window and whole-band forms below apply one rule to many cells.
namespace BandConversion {

enum class Rule {
    Copy,                  // a negative value becomes -9999
    Scaled,                // v x factor truncated; a negative result becomes -9999
    SlopePercentToDegrees, // atan(v / 100) in degrees, rounded half up
    AspectToAzimuth,       // the band loader's own conversion of aspect codes 0 and 1
    CoverClassesToPercent, // 1..4 become 25, 50, 75, 100; other values stay
    Fill,                  // -9999 everywhere
};

struct Conversion {
    Rule rule = Rule::Copy;
    double factor = 1.0;
    int aspectCode = 2;
    // Elevations below sea level are real values; only the no-data value stays no-data.
    bool keepNegative = false;
};

int32_t Apply(const Conversion& conversion, double value);

// The rule of band 1..8 for the code the source band carries (null when it carries none); false
// for a code the band knows no rule for.
bool ForBand(int band, const char* code, int sourceBandCount, Conversion& conversion);

// Window forms: destination row r - rect.firstRow takes the destination's width of cells from
// column rect.firstColumn of source row r. False (nothing written) when the window does not lie
// inside the source or a read or write fails.
bool ConvertBandWindow(GDALRasterBand* source, const CellRect& rect, GDALRasterBand* destination,
                       const Conversion& conversion);
bool ConvertThemeWindow(const CTheme& source, const CellRect& rect, GDALRasterBand* destination,
                        const Conversion& conversion);
// Whole-band forms: bands of different sizes are refused.
bool ConvertWholeBand(GDALRasterBand* source, GDALRasterBand* destination, const Conversion& conversion);

} // namespace BandConversion

// What the .lcp writer takes from the document.
struct LcpWriteSource {
    const CHeaderData* Header = nullptr;                // the landscape's header as loaded
    const CTheme* Themes[CHeaderData::LayerCount] = {}; // by layer type; any may be absent
    CellRect ReadRect{0, 0, 1, 1};                      // cells read
    CellRect SizeRect{0, 0, 1, 1};                      // columns and rows written
    double West = 0.0, South = 0.0;                     // the area's lower-left corner
    std::string Projection;                             // WKT; empty or ["null"] writes no ".prj"
};

// The header the writer puts in front of the cells.
CHeaderData MakeLcpHeader(const LcpWriteSource& source);

// Writes the .lcp, its ".prj" and its ".aux.xml". Empty on success, else the message to show.
std::string WriteLandscapeLcpFile(const LcpWriteSource& source, const std::string& destination);

// What the GeoTIFF landscape writer takes.
struct GeoTiffLandscapeSource {
    GDALDataset* Landscape = nullptr; // the landscape file, opened read-only through GDAL
    // Bands 1..8 from these themes when set (cells edited in memory); else from Landscape.
    const CTheme* Themes[8] = {};
    bool UseThemes = false;
    bool AspectHeld = false; // the aspect theme already holds azimuth degrees
    bool CoverHeld = false;  // the canopy cover theme already holds percent
    bool WholeBands = false; // the converter: every band whole, origin and size of the source
    CellRect ReadRect{0, 0, 1, 1};
    CellRect SizeRect{0, 0, 1, 1};
    double West = 0.0, North = 0.0; // origin of the output unless WholeBands
    std::string Projection;         // empty: the source's own
    bool RepresentationThematic = false;
    bool CrownBands = true; // false: bands 6 to 8 exist but are neither written nor labelled
};

// Writes the GeoTIFF landscape. Empty on success, else the message to show.
std::string WriteGeoTiffLandscapeFile(const GeoTiffLandscapeSource& source, const std::string& destination);

// The converter: the whole landscape file into a GeoTIFF landscape with projectionWkt (empty: the
// source's own). 0 on success, 1 when the source has no geotransform or the destination cannot be
// written; message then says why.
int ConvertLcpToGeoTiff(GDALDataset* source, const std::string& destination, const std::string& projectionWkt,
                        std::string* message = nullptr);

// Landscape band names and units of the eight first bands (1-based band numbers).
const char* LandscapeBandDescription(int band);
const char* LandscapeBandUnit(int band);

class CThemeLegendData;

// One band of a run's raster export: the theme in its legend's display units.
struct ThemeBand {
    const CTheme* Theme = nullptr;
    const CThemeLegendData* Legend = nullptr; // null: the stored values, no unit name
};

// All bands as Float32 of one GeoTIFF with the size and origin of the first band's theme.
// Empty on success, else the message to show.
std::string WriteThemeBandsGeoTiff(const std::vector<ThemeBand>& bands, const std::string& projection,
                                   const std::string& destination);

// "winds.day2.tif" gives "winds.day2.xml": only the last extension is replaced.
std::string SourceGridsDescriptionPath(const std::string& imagePath);
