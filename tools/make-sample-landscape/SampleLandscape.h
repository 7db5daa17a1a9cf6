#pragma once
// A synthetic but plausible landscape, weather stream and fuel-moisture file for demos and tests.
// Everything is drawn from one seed, so the same seed always gives the same files.

#include "Quenlor6/common/HeaderData.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace sample {

enum Band {
    Elevation,
    Slope,
    Aspect,
    FuelModel,
    CanopyCover,
    StandHeight,
    CanopyBaseHeight,
    BulkDensity,
    Duff,
    CoarseWoody
};
inline constexpr int BandCount = 10;

struct Landscape {
    int columns = 400;
    int rows = 300;
    double cellSize = 30.0; // metres
    double west = 600000.0; // UTM zone 11N (EPSG:32611)
    double north = 4890000.0;
    int latitude = 44;
    // Row-major, northern row first, in the landscape file's standard units.
    std::array<std::vector<int16_t>, BandCount> bands;

    int16_t At(int band, int row, int column) const {
        return bands[band][static_cast<size_t>(row) * columns + column];
    }
};

Landscape BuildLandscape(int32_t seed);
CHeaderData MakeHeader(const Landscape& landscape);

// Writes the .lcp and the ESRI .prj beside it. Returns false with a reason on failure.
bool WriteLandscape(const Landscape& landscape, const std::filesystem::path& lcpPath, std::string& error);

struct WeatherRecord {
    int year, month, day, hour;
    int temperature;      // F
    int humidity;         // percent
    double precipitation; // inches in the hour
    int windSpeed;        // mph
    int windDirection;    // degrees
    int cloudCover;       // percent
};

inline constexpr int WeatherElevationFeet = 5250;

// The landscape as if every stand were treated, the ideal landscape of treatment optimisation:
// brush and understory fuels cut to compact litter, ladder fuels pruned, crowns thinned.
Landscape TreatedLandscape(const Landscape& landscape);

// Three days of hourly observations, English units.
std::vector<WeatherRecord> BuildWeather(int32_t seed);
bool WriteWeatherStream(const std::vector<WeatherRecord>& records, const std::filesystem::path& path,
                        std::string& error);
// A default line (model 0) and one line per fuel model of the landscape that burns.
bool WriteFuelMoistures(const Landscape& landscape, const std::filesystem::path& path, std::string& error);

// Fire-effects fuelbeds of the landscape: 9000 + the fuel model on burnable cells (the default
// table's numbering), 0 (no fuel) on the non-burnable ones; row-major, northern row first.
std::vector<int16_t> BuildFuelbeds(const Landscape& landscape);
// The fuelbeds table that covers them: fine fuels of each fuel model, and on timber the duff,
// logs and crown fuel the landscape's own bands hold there (their means over the model's cells).
std::string FuelbedTableText(const Landscape& landscape);
// sample-fuelbed.tif (one Int16 band described "FCCS fuelbed", the landscape's grid and coordinate
// system) and sample-fuelbed.csv beside it.
bool WriteFuelbeds(const Landscape& landscape, const std::filesystem::path& folder, std::string& error);

// The sample's ignition point and barrier line (metres, UTM zone 11N), where the runners' sample
// inputs files name them (data/samples/sample-ignition.geojson and sample-barrier.geojson).
struct Shapes {
    double ignitionX, ignitionY;
    std::array<double, 4> barrier; // x0, y0, x1, y1
};
Shapes SampleShapes(const Landscape& landscape);
// sample-ignition.shp and sample-barrier.shp (with .shx, .dbf and .prj) in the folder, for the
// program's run pages, which read shapefiles.
bool WriteShapes(const Landscape& landscape, const std::filesystem::path& folder, std::string& error);

// sample.lcp, sample.prj, sample-treated.lcp (+ .prj), sample.wxs, sample.fms, sample-fuelbed.tif,
// sample-fuelbed.csv and the ignition and barrier shapefiles in the folder.
bool WriteSamples(const std::filesystem::path& folder, int32_t seed, std::string& error);

} // namespace sample
