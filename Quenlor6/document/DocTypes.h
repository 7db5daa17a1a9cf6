#pragma once
// Plain records of the project document: map points, overlay draw-order entries, the Back/Forward
// history and window placements.

#include <cstdint>

class CVectorTheme;
class CContourTheme;
class CWindVectorTheme;
class CTheme;
class CQuenlor2WorkArea;

struct dPoint {
    double x = 0;
    double y = 0;
};

// One entry of the overlay draw order; exactly one pointer is set. The item does not own it.
struct CVectorThemeItem {
    CVectorTheme* VectorTheme = nullptr;
    CContourTheme* ContourTheme = nullptr;
    CWindVectorTheme* WindVectorTheme = nullptr;
};

// One entry of the Back/Forward history.
struct ViewState {
    double ScrollX = 0;
    double ScrollY = 0;
    double Scale = 1.0; // pixels per landscape unit
    CQuenlor2WorkArea* Area = nullptr;
    CTheme* Theme = nullptr;
};

// A window placement as the project file stores it.
struct DocWindowPlacement {
    uint32_t Length = 44;
    uint32_t Flags = 0;
    uint32_t ShowCmd = 1; // normal
    int32_t MinX = 0, MinY = 0;
    int32_t MaxX = 0, MaxY = 0;
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// The map view's scroll position, total scroll size and scale, as the project file keeps them.
struct MapLayout {
    int ScrollX = 0;
    int ScrollY = 0;
    int TotalCx = 0;
    int TotalCy = 0;
    double Scale = 1.0;
    bool Restored = false; // read from a project: the view applies it at its next initialisation
};
