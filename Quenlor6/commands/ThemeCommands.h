#pragma once
// The document's grid-theme commands: adding themes from ASCII grids and GDAL rasters (every band
// of a multi-band file), saving the visible theme or the map picture, deleting themes, and the
// commands that open the theme dialogs and windows.

#include "Quenlor6/document/DocumentHost.h"

#include <string>
#include <vector>

class CQNL4Doc;
class CTheme;
class CVectorTheme;
class CContourTheme;
class CWindVectorTheme;
class RgbImage;

// Appends a grid theme: the first analysis area over its bounds when there is none (and the theme
// becomes visible), else a rectangle and a legend in every area.
void AddGridThemeToDocument(CQNL4Doc& document, CTheme* theme);

// Reads the files in order: ".asc" (any case) as one ASCII grid, anything else as one theme per
// GDAL band (nothing when GDAL cannot open it). Each theme read is added, then views hint 0,
// modified, point window rebuilt. Returns the number of themes added.
int AddGridThemeFiles(CQNL4Doc& document, const std::vector<std::string>& paths);
// Command 32818: the open dialog, then AddGridThemeFiles.
int OnNewGridTheme(CQNL4Doc& document);

// The picture entries of the save filter: BMP, GIF, JPEG, PNG, "|" separated, ending in "|".
// Empty when the picture writers are missing.
std::string GetPictureExporterFilter();
// Saves the map picture in the format the extension names (bmp, gif, jpg/jpeg/jpe, png).
bool SaveMapPicture(const RgbImage& image, const std::string& path);
// Saving by extension (lowered): "asc" and "tif" write the visible theme cut to the active area,
// anything else the map picture ("Save image failed." when it cannot be written).
bool SaveThemeOrPicture(CQNL4Doc& document, const RgbImage* mapImage, const std::string& path);
// Commands 32835 and 32833: the save dialog, then SaveThemeOrPicture. Without a picture given,
// the map view's (DocDialogHooks::MapPicture).
bool OnSaveThemeAs(CQNL4Doc& document, const RgbImage* mapImage);

// Deleting, after a Yes. Tree items are removed by handle.
bool OnDeleteGridTheme(CQNL4Doc& document, CTheme* theme, TreeItemHandle item, const std::string& itemText);
// Every grid theme of the group's children (theme, item); asks only when there are children.
bool OnDeleteAllGridThemes(CQNL4Doc& document,
                           const std::vector<std::pair<CTheme*, TreeItemHandle>>& children);
bool OnDeleteVectorTheme(CQNL4Doc& document, CVectorTheme* theme, TreeItemHandle item,
                         const std::string& itemText);
bool OnDeleteAllVectorThemes(CQNL4Doc& document,
                             const std::vector<std::pair<CVectorTheme*, TreeItemHandle>>& children);
bool OnDeleteContour(CQNL4Doc& document, CContourTheme* theme, TreeItemHandle item,
                     const std::string& itemText);
bool OnDeleteAllContours(CQNL4Doc& document,
                         const std::vector<std::pair<CContourTheme*, TreeItemHandle>>& children);
// A run's output (isRunOutput) is refused with a message naming the theme.
bool OnDeleteWindVectorTheme(CQNL4Doc& document, CWindVectorTheme* theme, bool isRunOutput,
                             const std::string& themeName, TreeItemHandle item, const std::string& itemText);
bool OnDeleteAllWindVectorThemes(CQNL4Doc& document,
                                 const std::vector<std::pair<CWindVectorTheme*, TreeItemHandle>>& children);

// Commands 32810, 32824, 32832: the legend editor on the visible theme; on OK legend window,
// views hint 1, modified.
bool OnThemeProperties(CQNL4Doc& document);
// Command 32938: the statistics sheet of the visible theme over the active area.
std::string StatisticsCaption(const CTheme& theme);
void OnThemeStatistics(CQNL4Doc& document);
// Commands 32793, 32836, 32899.
void OnViewLegend(CQNL4Doc& document);
void OnPointAttributes(CQNL4Doc& document, double x, double y);
void On3DWindow(CQNL4Doc& document);
