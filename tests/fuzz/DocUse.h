#pragma once
// What the program does with a theme once a reader has made it: the document's legend and map
// picture, and the binary theme file of a project saved and read back.

#include "FuzzSupport.h"

#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/RgbImage.h"
#include "Quenlor6/document/WorkArea.h"

#include <cmath>

namespace fuzz {

// A picture of the document's whole extent, or of a fixed window when it has none usable.
inline void RenderDocument(CQNL4Doc& doc) {
    double west = 0, north = 1000, east = 1000, south = 0;
    if (!doc.AnalysisAreas.empty()) {
        const CQuenlor2WorkArea* area = doc.AnalysisAreas.front();
        if (std::isfinite(area->West) && std::isfinite(area->East) && std::isfinite(area->North) &&
            std::isfinite(area->South) && area->East > area->West && area->North > area->South) {
            west = area->West;
            east = area->East;
            north = area->North;
            south = area->South;
        }
    }
    RgbImage image;
    doc.RenderMap(image, west, north, east, south, ClientRect{0, 0, 63, 47});
}

} // namespace fuzz
