#pragma once
// Builders of the vector overlays a basic run makes from its output themes. The overlay classes
// live with the map's overlays; their module installs a builder, and until one is installed the
// run simply makes no overlays.

#include "Quenlor6/runs/Owned.h"

#include <functional>

class CTheme;
class CWindVectorTheme;

class RunOverlayBuilder {
public:
    virtual ~RunOverlayBuilder() = default;
    // Each gives a new overlay with its vectors built, or an empty one when it cannot be made or
    // cancelled answered true while it was being built (asked once a row).
    using CancelCheck = std::function<bool()>;
    // Kind 0, from the wind-direction and wind-speed themes.
    virtual Owned<CWindVectorTheme> CreateWindVectors(CTheme* direction, CTheme* speed,
                                                      const CancelCheck& cancelled) = 0;
    // Kind 1, from the maximum-spread-direction and ellipse b themes; c may be null.
    virtual Owned<CWindVectorTheme> CreateSpreadVectors(CTheme* maxSpreadDirection, CTheme* ellipseB,
                                                        CTheme* ellipseC, const CancelCheck& cancelled) = 0;
    // Kind 2, from the "MAXSPOT (Combined)" theme.
    virtual Owned<CWindVectorTheme> CreateSpotVectors(CTheme* maxSpot, const CancelCheck& cancelled) = 0;
    // Sets the overlay's name ("Wind Vectors", "Spread Vectors", "Max Spot Vectors").
    virtual void SetName(CWindVectorTheme* overlay, const char* name) = 0;
};

RunOverlayBuilder* GetRunOverlayBuilder();
void SetRunOverlayBuilder(RunOverlayBuilder* builder);
