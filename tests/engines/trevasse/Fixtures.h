// Landscapes, inputs files and shapefiles written by the engine's tests and benchmark.
#pragma once

#include "tests/engines/quenlor/TestLandscape.h"

#include <string>
#include <utility>
#include <vector>

#include <gdal.h>
#include <ogr_api.h>

namespace trevassetest {

using quenlortest::TestLandscape;
using quenlortest::WriteText;

// The north-west corner of the test landscapes (UTM metres).
inline constexpr double West = 500000, North = 4000000;

// The basic part of an inputs file: fixed moistures, a fixed wind and the given extra lines.
inline std::string BasicInputs(int windSpeed, int windDirection, int processors,
                               const std::string& extra = "") {
    return "Quenlor-Inputs-File-Version-1\r\nFUEL_MOISTURES_DATA: 1\r\n0 6 7 8 60 90 10\r\n\r\nWIND_SPEED: " +
           std::to_string(windSpeed) + "\r\nWIND_DIRECTION: " + std::to_string(windDirection) +
           "\r\nWIND_SPEED_UNITS: 0 (mph @ 20')\r\nFOLIAR_MOISTURE_CONTENT: 100.000000\r\n"
           "CROWN_FIRE_METHOD: ScottReinhardt\r\nNUMBER_PROCESSORS: " +
           std::to_string(processors) + "\r\n" + extra +
           "#SELECTED QUENLOR OUTPUTS\r\nFLAMELENGTH:\r\n#END SELECTED QUENLOR OUTPUTS\r\n";
}

// The MTT block the program appends.
inline std::string MttBlock(double resolution, double simTime, double interval, const std::string& ignition,
                            const std::string& barrier = "", int fill = 0, int numLat = 6, int numVert = 4,
                            double spotProbability = 0, int spotDelay = 0) {
    // An interval of 0 leaves its line out: no flow paths are traced.
    std::string s =
        "\nMTT_RESOLUTION: " + std::to_string(resolution) + "\nMTT_SIM_TIME: " + std::to_string(simTime) +
        (interval > 0 ? "\nMTT_TRAVEL_PATH_INTERVAL: " + std::to_string(interval) : std::string()) +
        "\nMTT_SPOT_PROBABILITY: " + std::to_string(spotProbability) +
        "\nMTT_SPOT_DELAY: " + std::to_string(spotDelay) + "\nMTT_IGNITION_FILE: " + ignition + "\n";
    if (!barrier.empty())
        s += "MTT_BARRIER_FILE: " + barrier + "\nMTT_FILL_BARRIERS: " + std::to_string(fill) + "\n";
    s += "TrevasseNumLat: " + std::to_string(numLat) + "\nTrevasseNumVert: " + std::to_string(numVert) + "\n";
    return s;
}

// A shapefile of points, lines or polygons (each shape a list of x, y).
inline bool WriteShapes(const std::string& path, OGRwkbGeometryType type,
                        const std::vector<std::vector<std::pair<double, double>>>& shapes) {
    GDALAllRegister();
    GDALDriverH driver = GDALGetDriverByName("ESRI Shapefile");
    if (!driver)
        return false;
    GDALDatasetH ds = GDALCreate(driver, path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    if (!ds)
        return false;
    OGRLayerH layer = GDALDatasetCreateLayer(ds, "shapes", nullptr, type, nullptr);
    bool ok = layer != nullptr;
    for (const auto& shape : shapes) {
        if (!ok)
            break;
        OGRGeometryH g = nullptr;
        if (type == wkbPoint) {
            g = OGR_G_CreateGeometry(wkbPoint);
            OGR_G_SetPoint_2D(g, 0, shape[0].first, shape[0].second);
        } else if (type == wkbLineString) {
            g = OGR_G_CreateGeometry(wkbLineString);
            for (const auto& [x, y] : shape)
                OGR_G_AddPoint_2D(g, x, y);
        } else {
            OGRGeometryH ring = OGR_G_CreateGeometry(wkbLinearRing);
            for (const auto& [x, y] : shape)
                OGR_G_AddPoint_2D(ring, x, y);
            OGR_G_AddPoint_2D(ring, shape[0].first, shape[0].second);
            g = OGR_G_CreateGeometry(wkbPolygon);
            OGR_G_AddGeometryDirectly(g, ring);
        }
        OGRFeatureH f = OGR_F_Create(OGR_L_GetLayerDefn(layer));
        OGR_F_SetGeometryDirectly(f, g);
        ok = OGR_L_CreateFeature(layer, f) == OGRERR_NONE;
        OGR_F_Destroy(f);
    }
    GDALClose(ds);
    return ok;
}

} // namespace trevassetest
