#pragma once
// The pointer-mode and shape commands of the document, the user-shapes shapefile and the overlay
// draw order. The map view is reached through MapModeTarget (MapToolRules.h) so the rules run
// without a window.

#include "Quenlor6/map/MapToolRules.h"

#include <string>

class CQNL4Doc;
class CVectorTheme;
class CContourTheme;
class CWindVectorTheme;

// Texts of the status pane for a pointer mode; "Map Mode: Identify" for any other value.
const char* PointerModeText(int mode);

// Commands 32858 to 32861: modes 0 to 3; the measure points go.
void SetPointerMode(CQNL4Doc& doc, MapModeTarget* map, int mode);
// Commands 32975, 32976, 32974 (4 points, 5 lines, 6 polygons): refused with a message while
// shapes of another kind exist. True when the mode changed.
bool SetShapeMode(CQNL4Doc& doc, MapModeTarget* map, int shapeType);
// The message a refused shape mode shows.
std::string ShapeModeConflictText(int requestedType, int currentType);

void ClearShapes(CQNL4Doc& doc, MapModeTarget* map);        // 32929
void DeleteCurrentShape(CQNL4Doc& doc, MapModeTarget* map); // 32930
void DeleteLastShape(CQNL4Doc& doc, MapModeTarget* map);    // 32931
// 32928: asks for a file and saves; a failure shows DrawnShapesFailureText and why.
void SaveShapesCommand(CQNL4Doc& doc, int toolMode);
// "Error: Unable to create point shapefile." (line, polygon) for the drawn shapes' type.
std::string DrawnShapesFailureText(int shapeType);

// Writes the completed shapes (and the one being drawn, completed first) as a shapefile with the
// numeric fields ENTITY and VALUE, and a .prj when the landscape has a projection. A path without
// ".shp" gets it appended. False when the shapefile or its table cannot be made.
// On failure, failure (when given) says which file could not be written and why.
bool SaveShapesToShapefile(CQNL4Doc& doc, const std::string& path, int toolMode,
                           std::string* failure = nullptr);

// Draw order: new items go to the tail; the head is drawn last, on top. Positions returned.
int AddVectorThemeToDisplay(CQNL4Doc& doc, CVectorTheme* theme);
int AddContourToDisplay(CQNL4Doc& doc, CContourTheme* theme);
// Also makes the theme's wind-vector legend and marks the document modified.
int AddWindVectorThemeToDisplay(CQNL4Doc& doc, CWindVectorTheme* theme);
// Drops the theme's first item and first legend; the theme itself stays.
void RemoveWindVectorThemeFromDisplay(CQNL4Doc& doc, CWindVectorTheme* theme);
// Moves the first item that holds the overlay to the head (false when none holds it).
bool BringOverlayToTop(CQNL4Doc& doc, const void* overlay);
// Commands 32862, 32864 and 32919: bring to top, re-render the map, rebuild the legend, modified.
void BringToTopCommand(CQNL4Doc& doc, const void* overlay);
