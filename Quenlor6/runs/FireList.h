#pragma once
// Fire list files of random-ignition runs, read by the travel-time engine's reader (one for the
// program and trevasse-run): one fire a line, "number x y" with blanks or commas between the values
// (a trailing comma allowed), each value whole. Lines that are no fire or lie outside the area are
// skipped, counted and named.

#include <functional>
#include <string>
#include <vector>

struct RandomNumberGenerator;

struct FireListPoints {
    std::vector<double> x, y;
    size_t Count() const { return x.size(); }
};

// False when the file cannot be opened or read. The area's bounds are included. skipped, when given,
// names the fires outside the area and the lines that are no fire ("the fire list PATH: 1 fire outside
// the analysis area (...) skipped, not counted (the first on line 2)."), empty when there are none.
bool ReadFireList(const std::string& path, double east, double west, double north, double south,
                  FireListPoints& points, std::string* skipped = nullptr);

// Random ignitions: for each of count points, x = west + U (east - west) then y = south + U (north - south),
// U the generator's next values; a point accept refuses is drawn again. False when drawLimit draws gave
// fewer points (an area where nothing can start a fire), or when stop() says so between draws.
bool DrawRandomIgnitions(RandomNumberGenerator& generator, double west, double east, double south,
                         double north, int count, long long drawLimit,
                         const std::function<bool(double, double)>& accept, const std::function<bool()>& stop,
                         FireListPoints& points);
