#pragma once
// Layer types, unit labels and the unit lists of every layer type. Legends, themes, preferences
// and project files store positions in these lists, so their order is part of the stored formats.

#include <cstdint>
#include <string>

// Layer types 0..9 are the landscape layers, 10 the generic grid, 11..50 the engines' outputs.
inline constexpr int LandscapeLayerCount = 10;
inline constexpr int OutputLayerCount = 40;
inline constexpr int GenericGridLayerType = 10;
inline constexpr int FirstOutputLayerType = 11;
inline constexpr int LayerTypeCount = 51;
inline constexpr int UnitNameCount = 32;

inline constexpr const char* GenericGridName = "Generic Grid";

inline constexpr const char* LandscapeLayerNames[LandscapeLayerCount] = {"Elevation",
                                                                         "Slope",
                                                                         "Aspect",
                                                                         "Fuel Model",
                                                                         "Canopy Cover",
                                                                         "Stand Height",
                                                                         "Canopy Base Height",
                                                                         "Canopy Bulk Density",
                                                                         "Duff Loading",
                                                                         "Coarse Woody Fuels"};

inline constexpr const char* OutputLayerNames[OutputLayerCount] = {"Flame Length",
                                                                   "Rate of Spread",
                                                                   "Fireline Intensity",
                                                                   "Heat/Unit Area",
                                                                   "Crown Fire Activity",
                                                                   "Solar Radiation",
                                                                   "1hr Fuel Moisture",
                                                                   "10hr Fuel Moisture",
                                                                   "Midflame Windspeed",
                                                                   "Horizontal Movement Rate",
                                                                   "Max Spread Direction",
                                                                   "Elliptical Dimension a",
                                                                   "Elliptical Dimension b",
                                                                   "Elliptical Dimension c",
                                                                   "MAXSPOT (Combined)",
                                                                   "100hr Fuel Moisture",
                                                                   "1000hr Fuel Moisture",
                                                                   "Crown Fraction Burned",
                                                                   "Torching Index",
                                                                   "Crowning Index",
                                                                   "MAXSPOT Direction",
                                                                   "MAXSPOT Distance",
                                                                   "Wind Direction",
                                                                   "Wind Speed",
                                                                   "MTT ROS",
                                                                   "MTT Node Influence",
                                                                   "MTT Arrival Time",
                                                                   "MTT Fireline Intensity",
                                                                   "MTT Burn Probability",
                                                                   "Treatment",
                                                                   "Treat Opportunity",
                                                                   "Ignition",
                                                                   "Vantrel Reaction Intensity",
                                                                   "Fuelbed",
                                                                   "Emissions",
                                                                   "Fuel Consumption",
                                                                   "Percent Reduced",
                                                                   "Carbon Loading",
                                                                   "Duff Depth",
                                                                   "Mineral Soil Exposed"};

// Indexed by unit code. Code 7 stands in no list but keeps its place so later codes keep theirs.
inline constexpr const char* UnitNames[UnitNameCount] = {
    "Meters",    "Feet",    "Degrees",    "Percent",      "Radians",  "Class",      "kg/m^3",  "10lb/ft^3",
    "m/min",     "ft/min",  "kW/m",       "BTU/ft-s",     "kJ/m^2",   "BTU/ft^2",   "W/m^2",   "mph",
    "km/h",      "Mg/Ha",   "Tons/Acre",  "Chains/Hr",    "Fraction", "kg/m^3*100", "lb/ft^3", "lb/ft^3*1000",
    "Frequency", "Minutes", "kJ/min/m^2", "btu/min/ft^2", "m/sec",    "T/ac",       "lb/ac",   "in"};

// Unit lists: unit codes in display order, each ended by -1.
namespace unitlists {
inline constexpr int16_t Length[] = {0, 1, -1};
inline constexpr int16_t Slope[] = {2, 3, -1};
inline constexpr int16_t DegreesOnly[] = {2, -1};
inline constexpr int16_t ClassOnly[] = {5, -1};
inline constexpr int16_t PercentOnly[] = {3, -1};
inline constexpr int16_t BulkDensity[] = {6, 21, 22, 23, -1};
inline constexpr int16_t Duff[] = {17, 18, -1};
inline constexpr int16_t SpreadRate[] = {8, 9, 19, -1};
inline constexpr int16_t Intensity[] = {10, 11, -1};
inline constexpr int16_t HeatPerArea[] = {12, 13, -1};
inline constexpr int16_t Radiation[] = {14, -1};
inline constexpr int16_t FractionOnly[] = {20, -1};
inline constexpr int16_t WindSpeed[] = {15, 16, 28, 9, -1};
inline constexpr int16_t Direction[] = {4, 2, -1};
inline constexpr int16_t CrownIndex[] = {15, 16, -1};
inline constexpr int16_t FrequencyOnly[] = {24, -1};
inline constexpr int16_t MinutesOnly[] = {25, -1};
inline constexpr int16_t ReactionIntensity[] = {26, 27, -1};
inline constexpr int16_t PoundsPerAcre[] = {30, -1};
inline constexpr int16_t TonsPerAcre[] = {29, -1};
inline constexpr int16_t Inches[] = {31, -1};
} // namespace unitlists

inline constexpr const int16_t* ThemeUnitCodes[LayerTypeCount] = {
    unitlists::Length,            // 0 Elevation
    unitlists::Slope,             // 1 Slope
    unitlists::DegreesOnly,       // 2 Aspect
    unitlists::ClassOnly,         // 3 Fuel Model
    unitlists::PercentOnly,       // 4 Canopy Cover
    unitlists::Length,            // 5 Stand Height
    unitlists::Length,            // 6 Canopy Base Height
    unitlists::BulkDensity,       // 7 Canopy Bulk Density
    unitlists::Duff,              // 8 Duff Loading
    unitlists::ClassOnly,         // 9 Coarse Woody Fuels
    unitlists::ClassOnly,         // 10 Generic Grid
    unitlists::Length,            // 11 Flame Length
    unitlists::SpreadRate,        // 12 Rate of Spread
    unitlists::Intensity,         // 13 Fireline Intensity
    unitlists::HeatPerArea,       // 14 Heat/Unit Area
    unitlists::ClassOnly,         // 15 Crown Fire Activity
    unitlists::Radiation,         // 16 Solar Radiation
    unitlists::FractionOnly,      // 17 1hr Fuel Moisture
    unitlists::FractionOnly,      // 18 10hr Fuel Moisture
    unitlists::WindSpeed,         // 19 Midflame Windspeed
    unitlists::SpreadRate,        // 20 Horizontal Movement Rate
    unitlists::Direction,         // 21 Max Spread Direction
    unitlists::SpreadRate,        // 22 Elliptical Dimension a
    unitlists::SpreadRate,        // 23 Elliptical Dimension b
    unitlists::SpreadRate,        // 24 Elliptical Dimension c
    unitlists::ClassOnly,         // 25 MAXSPOT (Combined)
    unitlists::FractionOnly,      // 26 100hr Fuel Moisture
    unitlists::FractionOnly,      // 27 1000hr Fuel Moisture
    unitlists::FractionOnly,      // 28 Crown Fraction Burned
    unitlists::CrownIndex,        // 29 Torching Index
    unitlists::CrownIndex,        // 30 Crowning Index
    unitlists::DegreesOnly,       // 31 MAXSPOT Direction
    unitlists::Length,            // 32 MAXSPOT Distance
    unitlists::DegreesOnly,       // 33 Wind Direction
    unitlists::WindSpeed,         // 34 Wind Speed
    unitlists::SpreadRate,        // 35 MTT ROS
    unitlists::FrequencyOnly,     // 36 MTT Node Influence
    unitlists::MinutesOnly,       // 37 MTT Arrival Time
    unitlists::Intensity,         // 38 MTT Fireline Intensity
    unitlists::FractionOnly,      // 39 MTT Burn Probability
    unitlists::ClassOnly,         // 40 Treatment
    unitlists::ClassOnly,         // 41 Treat Opportunity
    unitlists::ClassOnly,         // 42 Ignition
    unitlists::ReactionIntensity, // 43 Vantrel Reaction Intensity
    unitlists::ClassOnly,         // 44 Fuelbed
    unitlists::PoundsPerAcre,     // 45 Emissions
    unitlists::TonsPerAcre,       // 46 Fuel Consumption
    unitlists::PercentOnly,       // 47 Percent Reduced
    unitlists::TonsPerAcre,       // 48 Carbon Loading
    unitlists::Inches,            // 49 Duff Depth
    unitlists::PercentOnly,       // 50 Mineral Soil Exposed
};

inline constexpr int16_t WindVectorUnitCodes[] = {15, 16, 28, 9, -1};
inline constexpr int16_t SpreadVectorUnitCodes[] = {8, 9, 19, -1};
inline constexpr int16_t SpotVectorUnitCodes[] = {0, 1, -1};

// Name of a layer type; empty outside 0..50.
std::string GetLayerTypeName(int layerType);

// Number of codes in a -1 terminated unit list (0 for null).
int UnitCodeCount(const int16_t* list);

// Unit code at a units index of a list or of a layer type's list; -1 when there is none.
int16_t UnitCodeAt(const int16_t* list, int unitsIndex);
int16_t GetThemeUnitCode(int layerType, int unitsIndex);

// Label of a unit code; empty outside 0..31.
std::string GetUnitName(int unitCode);

// Label shown for a legend of a layer type at a units index; empty when out of range.
std::string GetThemeUnitsName(int layerType, int unitsIndex);

// True for layers whose cells are class codes (fuel models, crown fire activity, treatments...)
// rather than measures; a generic grid is one when its legend shows single values. Exported
// grids are marked THEMATIC or ATHEMATIC from this.
bool IsThematicLayer(int layerType, bool uniqueValuesLegend);
