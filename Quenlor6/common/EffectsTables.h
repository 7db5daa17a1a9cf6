#pragma once
// Names of the fire-effects inputs and outputs; a grid row's position is its index here.

inline constexpr const char* CarbonPoolNames[7] = {"Litter Carbon", "Woody Carbon", "Duff Carbon",
                                                   "Herb Carbon",   "Shrub Carbon", "Foliage/Branch Carbon",
                                                   "Total Carbon"};

inline constexpr const char* EmissionSpeciesNames[7] = {"CO2", "CO", "CH4", "NOX", "SO2", "PM25", "PM10"};

inline constexpr const char* RegionNames[4] = {"InteriorWest", "PacificWest", "NorthEast", "SouthEast"};

inline constexpr const char* SeasonNames[4] = {"Spring", "Summer", "Fall", "Winter"};

// The double quote after a size is the inch sign and part of the name.
inline constexpr const char* FuelComponentNames[19] = {
    "Total Fuel",    "1 Hour Fuels", "10 Hour Fuels", "100 Hour Fuels", "Sound 3-6\"",
    "Sound 6-9\"",   "Sound 9-20\"", "Sound 20\"+",   "Rotten 3-6\"",   "Rotten 6-9\"",
    "Rotten 9-20\"", "Rotten 20\"+", "Duff",          "Litter",         "Herb",
    "Shrub",         "Foliage",      "Branch",        "Duff Depth (\")"};
