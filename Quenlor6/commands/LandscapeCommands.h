#pragma once
// The landscape writers' commands: Create, Save and Reload Landscape, a run's raster outputs as
// one GeoTIFF and the source grids of a run's generated winds.

#include <optional>
#include <string>

class CQNL4Doc;
class CRun;

void OnCreateLandscape(CQNL4Doc& document);
void OnSaveLandscape(CQNL4Doc& document);
void OnReloadLandscape(CQNL4Doc& document);
void OnRasterOutputsToGeoTiff(CQNL4Doc& document, const CRun& run);
void OnSaveSourceGrids(CRun& run);

// "Select Destination file" of a landscape (LCP or GeoTIFF); none when cancelled.
std::optional<std::string> AskLandscapeDestination();
// Writes the document's landscape as LCP or GeoTIFF by the path's extension (others write nothing).
void SaveLandscapeTo(CQNL4Doc& document, const std::string& path);

// The extension after the last "." in lower case, with its dot; empty without one.
std::string LowerExtension(const std::string& path);
