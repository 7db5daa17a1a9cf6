#pragma once
// Fire list files of random-ignition runs: one fire a line, "number x y" with blanks or commas
// between the values (a trailing comma allowed). Lines that are no fire or lie outside the area
// are skipped.

#include <functional>
#include <string>
#include <vector>

struct RandomNumberGenerator;

struct FireListPoints {
    std::vector<double> x, y;
    size_t Count() const { return x.size(); }
};

// False when the file cannot be opened. The area's bounds are included.
bool ReadFireList(const std::string& path, double east, double west, double north, double south,
                  FireListPoints& points);

// Random ignitions: for each of count points, x = west + U (east - west) then y = south + U (north - south),
// U the generator's next values; a point accept refuses is drawn again. False when drawLimit draws gave
// fewer points (an area where nothing can start a fire), or when stop() says so between draws.
bool DrawRandomIgnitions(RandomNumberGenerator& generator, double west, double east, double south,
                         double north, int count, long long drawLimit,
                         const std::function<bool(double, double)>& accept, const std::function<bool()>& stop,
                         FireListPoints& points);
