#pragma once
// The document's overlay commands: vector and wind-vector themes from shapefiles, saving vector,
// contour and wind-vector themes as shapefiles, and contouring the visible theme.

#include <functional>
#include <optional>
#include <string>
#include <vector>

class CQNL4Doc;
class CContourTheme;
class CThemeLegendData;
class CVectorTheme;
class CWindVectorTheme;

// Reads each file as a vector theme in the landscape's projection ("Unrecognized file type" for a
// name not ending in ".shp", any case); each theme read goes to the tail of the draw order, then
// views hint 0, modified, legend window. Returns the number of themes added.
int AddVectorThemeFiles(CQNL4Doc& document, const std::vector<std::string>& paths);
// Command 32820: the open dialog, then AddVectorThemeFiles.
int OnNewVectorTheme(CQNL4Doc& document);

// Imports wind vectors inside the landscape's bounds; on success the theme, its draw-order item
// and its wind-vector legend join the document. A failed import changes nothing.
bool AddWindVectorThemeFile(CQNL4Doc& document, const std::string& path);
// Command 32913: the open dialog, then AddWindVectorThemeFile.
bool OnNewWindVectorTheme(CQNL4Doc& document);

// Commands 32932, 32849 and 32934: the save dialog, then the theme's shapefile writer with the
// document's projection. False on Cancel or when the writer failed (it reports why).
bool OnSaveVectorThemeAs(CQNL4Doc& document, const CVectorTheme& theme);
bool OnSaveContourAs(CQNL4Doc& document, const CContourTheme& theme);
bool OnSaveWindVectorThemeAs(CQNL4Doc& document, const CWindVectorTheme& theme);

// The choices of the "Contouring" dialog.
struct ContourChoice {
    float Interval = 0;
    float Offset = 0;
    bool CreatePolygons = false;
    bool UseLegendClasses = false;
};

// Opens "Contouring" on the visible theme's legend and its smallest and largest value in display
// units; nothing on Cancel. Installed by the wx side; without it the command does nothing.
using ContourDialogFn = std::function<std::optional<ContourChoice>(
    CQNL4Doc& document, const CThemeLegendData* legend, double smallest, double largest)>;
ContourDialogFn& ContourDialogOpener();

// Contours the visible theme as chosen; on success the contour joins the document and its draw
// order (views hint 0, legend window, modified). A failed contour changes nothing.
bool AddContourOfVisibleTheme(CQNL4Doc& document, const ContourChoice& choice);
// Commands 32816, 32830 and 32850: nothing without a visible theme; a theme of one value is refused
// with a message; else the dialog, then AddContourOfVisibleTheme.
bool OnContour(CQNL4Doc& document);
