#pragma once
// What the measure window shows: the length of the path through the measure points and, in
// polygon mode, the area they enclose, in the units the user picks.

#include "Quenlor6/document/DocTypes.h"

#include <string>
#include <vector>

// Entries of the two unit lists, in their order.
inline constexpr const char* MeasureLengthUnits[4] = {"meters", "feet", "kilometers", "miles"};
inline constexpr const char* MeasureAreaUnits[6] = {"acres",    "square feet",   "square miles",
                                                    "hectares", "square meters", "square kilometers"};

// Factor from landscape units (linearUnit 1 feet, else metres) to a list entry; 0 for no entry.
double LengthUnitFactor(int entry, int linearUnit);
double AreaUnitFactor(int entry, int linearUnit);

// The path through the points in click order; in polygon mode the closing side back to the first
// point is included.
double MeasurePathLength(const std::vector<dPoint>& points, bool closed);
// Absolute area of the points as a polygon (0 for fewer than 3 points).
double MeasurePolygonArea(const std::vector<dPoint>& points);

struct MeasureTexts {
    std::string Length = "0.0";
    std::string Area = "0.0";
};
// The texts of the two result fields. polygonMode follows the map's pointer mode (8).
MeasureTexts ComputeMeasureTexts(const std::vector<dPoint>& points, bool polygonMode, int lengthEntry,
                                 int areaEntry, int linearUnit);

// Labels of the length field.
inline constexpr const char* LengthLabel = "Length:";
inline constexpr const char* PerimeterLabel = "Perimeter:";
