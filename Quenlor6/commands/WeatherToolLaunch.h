#pragma once
// Starting the weather download tool from a project, handing it the landscape's geographic extent
// so that its map opens on the project's area. The tool accepts exactly two command lines: none,
// or south latitude, west longitude, north latitude and east longitude in WGS84 degrees.

#include <string>
#include <vector>

class CQNL4Doc;

// The four numbers ("%lf", six decimals) for a landscape file in a projected or geographic
// system; empty when the file does not open, has no usable reference system or GDAL cannot
// transform it to WGS84. Rotation terms of the geotransform are ignored.
std::vector<std::string> MakeLandscapeExtentArguments(const std::string& landscapeFile);

// The arguments for the document: empty without a landscape or without a projection.
std::vector<std::string> MakeSkyfetchArguments(const CQNL4Doc& document);

// The download tools ("Terrafetch", "Skyfetch") live in one folder, beside the running program
// unless the application names another.
void SetDownloadToolFolder(const std::string& folder);
std::string DownloadToolPath(const std::string& name);
// The tool's program is there and may be run; its commands are greyed otherwise.
bool IsDownloadToolPresent(const std::string& name);

// The weather tool's program.
std::string SkyfetchProgramPath();

// Command 33105: starts the tool and does not wait (greyed while the tool is missing). A start
// that fails says so.
void OnLaunchSkyfetch(CQNL4Doc& document);
// Starts a download tool without arguments, saying so when it cannot be started.
void StartDownloadTool(const std::string& name, const std::vector<std::string>& args = {});
