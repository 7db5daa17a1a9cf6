#pragma once
// A point shapefile of one point, made with GDAL, for the sheets' ignition and barrier files.

#include <gtest/gtest.h>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <string>

inline std::string WritePointShapefile(const std::string& path, double x, double y) {
    GDALAllRegister();
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("ESRI Shapefile");
    GDALDataset* data = driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    OGRLayer* layer = data->CreateLayer("points", nullptr, wkbPoint, nullptr);
    OGRFeature feature(layer->GetLayerDefn());
    OGRPoint point(x, y);
    feature.SetGeometry(&point);
    EXPECT_EQ(OGRERR_NONE, layer->CreateFeature(&feature));
    GDALClose(data);
    return path;
}
