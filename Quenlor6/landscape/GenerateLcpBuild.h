#pragma once
// The build of a new landscape file from eight themes, each a grid file or a typed constant, on
// one grid definition. The .lcp is written by the landscape writer.

#include "Quenlor6/landscape/GenerateLcpGrid.h"

#include <string>

struct GenerateLcpTheme {
    int units = 0;          // index into the theme's units list
    bool constant = false;  // the Constant box
    double value = 0;       // the constant
    std::string gridPath;   // empty when none
    bool useSource = false; // from the source landscape
};

struct GenerateLcpSettings {
    GenerateLcpSettings();
    GenerateLcpTheme themes[8]; // elevation, slope, aspect, fuel model, cover, height, base, density
    bool includeCrown = false;
    int gridUnits = 0; // 0 metres, 1 feet, 2 kilometres
    std::string description;
    GenerateLcpGrid grid; // columns, rows, lower-left corner, cell size, latitude, projection text
    std::string projectionFile;
    std::string sourcePath; // the source landscape (.lcp or GeoTIFF); empty when none
};

// The units lists of the eight themes and of the grid distance units.
const char* GenerateLcpUnitText(int theme, int units);
const char* GenerateLcpGridUnitText(int units);

// Builds and writes the landscape: .lcp for a path ending in "lcp" in any case, else an 8-band
// Int32 GeoTIFF in standard units. 0 on success;
// -1, -2, -3 the source landscape cannot be read; -4 a grid does not load or a cell does not fit the file; -5
// the file cannot be written; -6 no projection for a GeoTIFF; -7 the user declined. Messages go through the
// Ui seam.
int BuildLandscape(const GenerateLcpSettings& settings, const std::string& outputPath);
