/*
 * Asks for a destination and has the document or the run write a landscape, a run's rasters or its
 * wind grids there. Create and Save share one dialog, and the lower-cased extension of the chosen
 * path then picks the LCP or the GeoTIFF writer. Cancelling a dialog ends its command before
 * anything is written. Reload has no dialog and acts on the loaded landscape alone.
 */
#include "Quenlor6/commands/LandscapeCommands.h"

#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/landscape/LandscapeWriters.h"
#include "Quenlor6/runs/Run.h"
#include "platform/core/Ui.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>

using platform::GetUi;

namespace {

// Compares the paths as text without regard to case, then asks the file system, which also finds
// one file behind two spellings such as a relative path or a link. A path that doesn't exist yet
// sets ec instead of throwing and counts as a different file.
bool SameFile(const std::string& a, const std::string& b) {
    std::string x = a, y = b;
    auto lower = [](std::string& s) {
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    };
    lower(x);
    lower(y);
    if (x == y)
        return true;
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec) && !ec;
}

} // namespace

std::optional<std::string> AskLandscapeDestination() {
    platform::FileRequest request;
    request.title = "Select Destination file";
    request.defaultExt = "lcp";
    request.filter = "LCP and GeoTIFF Files (*.lcp;*.tif)|*.lcp;*.tif|Landscape Files (*.lcp)|*.lcp|GeoTIFF "
                     "files (*.tif)|*.tif||";
    request.overwritePrompt = true;
    return GetUi().SaveFile(request);
}

void SaveLandscapeTo(CQNL4Doc& document, const std::string& path) {
    HostWaitCursor wait(document.GetHost());
    const std::string extension = LowerExtension(path);
    if (extension == ".lcp")
        document.WriteLandscapeLcp(path);
    else if (extension == ".tif")
        document.SaveGeoTiffLandscape(path);
}

std::string LowerExtension(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder: "runs.v2/land" has no extension, while
    // "runs.v2/Land.LCP" gives ".lcp".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string extension = path.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return extension;
}

void OnCreateLandscape(CQNL4Doc& document) {
    const std::optional<std::string> path = AskLandscapeDestination();
    if (!path)
        return;
    // Refused before a writer starts, so the landscape file the document has in use is never the
    // target of its own export.
    if (SameFile(*path, document.LandscapeFile)) {
        GetUi().Message("Error! " + document.LandscapeFile + " is already in use");
        return;
    }
    HostWaitCursor wait(document.GetHost());
    const std::string extension = LowerExtension(*path);
    // The GeoTIFF branch calls a different document method from the one in SaveLandscapeTo, so the
    // two functions aren't interchangeable.
    if (extension == ".lcp")
        document.WriteLandscapeLcp(*path);
    else if (extension == ".tif")
        document.CreateGeoTiffLandscape(*path);
}

void OnSaveLandscape(CQNL4Doc& document) {
    if (!document.LandscapeLoaded)
        return;
    if (const std::optional<std::string> path = AskLandscapeDestination())
        SaveLandscapeTo(document, *path);
}

void OnReloadLandscape(CQNL4Doc& document) {
    if (!document.LandscapeLoaded)
        return;
    HostWaitCursor wait(document.GetHost());
    document.ReloadLandscape();
}

void OnRasterOutputsToGeoTiff(CQNL4Doc& document, const CRun& run) {
    platform::FileRequest request;
    request.defaultExt = "tif";
    request.filter = "GeoTIFF Files (*.tif)|*.tif||";
    request.overwritePrompt = true; // asks before a file is replaced
    const std::optional<std::string> path = GetUi().SaveFile(request);
    if (!path)
        return;
    HostWaitCursor wait(document.GetHost());
    document.WriteRunOutputsGeoTiff(run, *path);
}

void OnSaveSourceGrids(CRun& run) {
    platform::FileRequest request;
    request.defaultExt = "tif";
    request.filter = "GeoTIFF Files (*.tif)|*.tif||";
    request.overwritePrompt = true;
    request.companionExts = {"xml"}; // the grids' description beside them
    const std::optional<std::string> path = GetUi().SaveFile(request);
    if (!path)
        return;
    // The description path is derived from the chosen one.
    if (run.SaveVantrelWindGrids(*path, SourceGridsDescriptionPath(*path)) != 1) // 1: written
        GetUi().Message("Error writing " + *path);
}
