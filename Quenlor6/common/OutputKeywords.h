#pragma once
// Output keywords of the run logs and the header lines of the project file. A reader recognises a
// keyword line by its beginning, so no keyword may begin another.

#include <string_view>

inline constexpr const char* VantrelOutputKeywords[14] = {
    "#VANTREL_ARRIVAL",      "#VANTREL_FLAMELENGTH",        "#VANTREL_ROS",
    "#VANTREL_INTENSITY",    "#VANTREL_HEAT_PER_UNIT_AREA", "#VANTREL_SPREAD_DIRECTION",
    "#VANTREL_CROWN_FIRE",   "#VANTREL_REACTION_INTENSITY", "#VANTREL_IGNITION_GRID",
    "#VANTREL_PERIMETERS",   "#VANTREL_SPOT_LOCATIONS",     "#VANTREL_SPOT_LIST",
    "#VANTREL_WIND_VECTORS", "#VANTREL_SPREAD_VECTORS"};

inline constexpr const char* MttOutputKeywords[10] = {
    "#MTT_ROS",       "#MTT_INFLUENCE",  "#MTT_ARRIVAL", "#MTT_INTENSITY",       "#MTT_IGNITIONS",
    "#MTT_FLOWPATHS", "#MTT_MAJORPATHS", "#MTT_CONTOUR", "#MTT_EMBER_LOCATIONS", "#MTT_EMBER_LIST"};

inline constexpr const char* SorvikOutputKeywords[5] = {"#SORVIK_BURN_PROBABILITIES", "#SORVIK_PERIMETERS",
                                                        "#SORVIK_FLP_ENGLISH", "#SORVIK_FLP_METRIC",
                                                        "#SORVIK_FIRE_SIZE_LIST"};

inline constexpr const char* TomOutputKeywords[9] = {
    "#TOM_OPPORTUNITIES", "#TOM_TREATMENT", "#TOM_ROS",        "#TOM_INFLUENCE", "#TOM_ARRIVAL",
    "#TOM_INTENSITY",     "#TOM_FLOWPATHS", "#TOM_MAJORPATHS", "#TOM_CONTOUR"};

// Index v - 1 holds the header line of project-file version v; no trailing blank, no line end.
inline constexpr int ProjectFileVersionCount = 19;
inline constexpr int CurrentProjectFileVersion = 19;
inline constexpr const char* ProjectFileVersionHeaders[ProjectFileVersionCount] = {
    "Quenlor2 Project File Version 1",  "Quenlor2 Project File Version 2",
    "Quenlor2 Project File Version 3",  "Quenlor2 Project File Version 4",
    "Quenlor2 Project File Version 5",  "Quenlor2 Project File Version 6",
    "Quenlor2 Project File Version 7",  "Quenlor2 Project File Version 8",
    "Quenlor2 Project File Version 9",  "Quenlor5 Project File Version 10",
    "Quenlor5 Project File Version 11", "Quenlor5 Project File Version 12",
    "Quenlor5 Project File Version 13", "Quenlor5 Project File Version 14",
    "Quenlor6 Project File Version 15", "Quenlor6 Project File Version 16",
    "Quenlor6 Project File Version 17", "Quenlor6 Project File Version 18",
    "Quenlor6 Project File Version 19"};

// Version whose header equals the line exactly (versions tried from 1 upward); 0 when none does.
inline int ProjectFileVersionOf(std::string_view firstLine) {
    for (int v = 1; v <= ProjectFileVersionCount; ++v)
        if (firstLine == ProjectFileVersionHeaders[v - 1])
            return v;
    return 0;
}
