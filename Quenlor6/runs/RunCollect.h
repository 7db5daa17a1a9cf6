#pragma once
// What the output collections of the run kinds share: where the fire-behaviour layers come from
// and the run logs' time stamp.

#include <functional>
#include <string>

// The fire-behaviour layers an engine hands over and the grid each lies on.
struct FireBehaviourLayers {
    std::function<const float*(int slot)> layer; // null when the engine has none
    double west = 0, south = 0, cellWidth = 1, cellHeight = 1;
    int rows = 0, columns = 0;
    // Slots 22 and 23 lie on the wind grid.
    int windRows = 0, windColumns = 0;
    double windCellSize = 0, windWest = 0, windSouth = 0;
    // A missing layer is reported ("Error retrieving Quenlor output layer %s") or dropped silently.
    bool reportMissing = true;
};

// The current local time as "%Y-%m-%d %H:%M:%S".
std::string RunLogTimeText();
// A file's whole content (empty when it cannot be read).
std::string ReadWholeFile(const std::string& path);
