#pragma once
// Shapefile fixtures written with shapelib, and projection texts made by OGR.

#include "tests/support/GdalRaster.h"

#include <ogr_spatialref.h>
#include <shapefil.h>
#include <string>
#include <vector>

// WKT of an EPSG code, as GDAL writes it.
inline std::string WktOf(int epsg) {
    return testgdal::EpsgWkt(epsg);
}

struct FixturePoint {
    double x, y;
};

// One shape per entry (each a single part); type is the shapelib type.
inline void WriteShapes(const std::string& path, int type,
                        const std::vector<std::vector<FixturePoint>>& shapes) {
    SHPHandle file = SHPCreate(path.c_str(), type);
    for (const auto& shape : shapes) {
        std::vector<double> x, y;
        for (const FixturePoint& p : shape) {
            x.push_back(p.x);
            y.push_back(p.y);
        }
        SHPObject* object =
            SHPCreateSimpleObject(type, static_cast<int>(x.size()), x.data(), y.data(), nullptr);
        SHPWriteObject(file, -1, object);
        SHPDestroyObject(object);
    }
    SHPClose(file);
}

inline void WritePrj(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// Field names and types of a .dbf.
inline std::vector<std::pair<std::string, DBFFieldType>> ReadFields(const std::string& dbfPath) {
    std::vector<std::pair<std::string, DBFFieldType>> fields;
    DBFHandle table = DBFOpen(dbfPath.c_str(), "rb");
    if (!table)
        return fields;
    for (int f = 0; f < DBFGetFieldCount(table); ++f) {
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        int width = 0, decimals = 0;
        const DBFFieldType type = DBFGetFieldInfo(table, f, name, &width, &decimals);
        fields.emplace_back(name, type);
    }
    DBFClose(table);
    return fields;
}
