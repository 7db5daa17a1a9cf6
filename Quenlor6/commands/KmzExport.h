#pragma once
// KMZ exports for globe viewers: an analysis area's landscape (command 32961) and a run's results
// (command 32959). Pictures of the landscape layers and output grids are warped to WGS84 and
// coloured by their legends; legend and symbol pictures are drawn through the host's image canvas.

#include "Quenlor6/themes/Kmz.h"

#include <string>
#include <vector>

class CQNL4Doc;
class CQuenlor2WorkArea;
class CRun;
class CTheme;
class CThemeLegendData;

inline constexpr const char* KmzProjectionError = "Error, cannot resolve projection, no kmz will be written.";
inline constexpr const char* KmzTransformError =
    "Error, cannot complete coordinate transformation, no kmz will be written.";

// A ground-overlay picture (RGBA, one pixel per warped cell) and its bounds in degrees.
struct GroundOverlayImage {
    KmzPicture picture;
    std::vector<uint8_t> png; // the picture encoded; its pixels are released once encoded
    double west = 0, east = 0, south = 0, north = 0;
};
// The theme clipped to the area, warped to WGS84 and coloured; transparent where the value is one of
// the transparent values or the no-data value. False (after a message where one is due) when no
// picture could be made.
bool MakeGroundOverlayImage(CQNL4Doc& doc, GroundOverlayImage& image, CTheme& theme,
                            const CThemeLegendData* legend, CQuenlor2WorkArea& area,
                            const std::vector<float>& transparent);

// The exports; false when no file was written (the user has been told why).
bool WriteLandscapeKmz(CQNL4Doc& doc, CQuenlor2WorkArea& area, const std::string& path);
bool WriteRunKmz(CQNL4Doc& doc, CRun& run, const std::string& path);

// The commands: the save dialog, then the export under a wait cursor.
void OnCreateLandscapeKmz(CQNL4Doc& doc, CQuenlor2WorkArea& area);
void OnKmzOutput(CQNL4Doc& doc, CRun& run);
