/*
 * Writes a one-record polygon shapefile and its attribute table, giving tests a vector theme that
 * lies on a given landscape.
 */
#pragma once
#include "Quenlor6/common/HeaderData.h"

#include <shapefil.h>

#include <string>

// A polygon shapefile over the landscape's middle with a numeric field ("FM", 8) and a text one
// ("OWNER", "state").
inline void WritePolygonTheme(const std::string& path, const CHeaderData& header) {
    const double cx = (header.WestEdge + header.EastEdge) / 2, cy = (header.SouthEdge + header.NorthEdge) / 2;
    const double d = (header.EastEdge - header.WestEdge) / 6;
    // The ring runs clockwise from the top left, as shapefiles want an outer ring, and its fifth
    // point repeats the first to close it.
    double x[5] = {cx - d, cx + d, cx + d, cx - d, cx - d};
    double y[5] = {cy + d, cy + d, cy - d, cy - d, cy + d};
    SHPHandle file = SHPCreate(path.c_str(), SHPT_POLYGON);
    SHPObject* object = SHPCreateSimpleObject(SHPT_POLYGON, 5, x, y, nullptr);
    SHPWriteObject(file, -1, object);
    SHPDestroyObject(object);
    SHPClose(file);
    // Four characters are cut, so the path must end in a three-letter extension: "stands.shp"
    // gives "stands.dbf".
    DBFHandle table = DBFCreate((path.substr(0, path.size() - 4) + ".dbf").c_str());
    DBFAddField(table, "FM", FTInteger, 4, 0);
    DBFAddField(table, "OWNER", FTString, 10, 0);
    DBFWriteIntegerAttribute(table, 0, 0, 8);
    DBFWriteStringAttribute(table, 0, 1, "state");
    DBFClose(table);
}
