#pragma once
// What the "Project Properties" dialog shows: the landscape file, cell sizes, latitude, cell
// counts and bounds of the landscape or of one analysis area, and the window title.

#include <string>

class CQNL4Doc;
class CQuenlor2WorkArea;

struct ProjectPropertyTexts {
    std::string LandscapeFile; // edit 1025
    std::string CellResX;      // 1086 "%.0f"
    std::string CellResY;      // 1087 "%.0f"
    std::string Latitude;      // 1081 "%ld"
    std::string NumCellsEast;  // 1088 "%ld"
    std::string NumCellsNorth; // 1089 "%ld"
    std::string UtmEast;       // 1084 "%.6f"
    std::string UtmNorth;      // 1082
    std::string UtmSouth;      // 1083
    std::string UtmWest;       // 1085
    std::string Caption = "Project Properties";
};

// Without a landscape only the file and the fixed caption; with an area its own bounds and cell
// counts on its fuel-model grid, and its name as the caption.
ProjectPropertyTexts MakeProjectPropertyTexts(const CQNL4Doc& document, const CQuenlor2WorkArea* area);
