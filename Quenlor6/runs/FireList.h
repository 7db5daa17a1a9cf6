#pragma once
// Fire list files of random-ignition runs: one fire a line, "number x y" with blanks or commas
// between the values (a trailing comma allowed). Lines that are no fire or lie outside the area
// are skipped.

#include <string>
#include <vector>

struct FireListPoints {
    std::vector<double> x, y;
    size_t Count() const { return x.size(); }
};

// False when the file cannot be opened. The area's bounds are included.
bool ReadFireList(const std::string& path, double east, double west, double north, double south,
                  FireListPoints& points);
