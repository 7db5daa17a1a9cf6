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

// The weather tool beside the running program.
std::string SkyfetchProgramPath();

// Command 33105: starts the tool and does not wait; a missing tool goes unreported.
void OnLaunchSkyfetch(CQNL4Doc& document);
