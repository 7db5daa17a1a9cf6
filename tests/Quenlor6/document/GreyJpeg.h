#pragma once
// A chart picture maker for tests without a display: a plain grey JPEG of the asked size.
#include "Quenlor6/landscape/CritiqueCharts.h"

#include <gdal_priv.h>

#include <string>

inline bool GreyJpeg(const std::string& path, const HistogramChart&, int width, int height) {
    GDALDriver* mem = GetGDALDriverManager()->GetDriverByName("MEM");
    GDALDriver* jpeg = GetGDALDriverManager()->GetDriverByName("JPEG");
    if (!mem || !jpeg)
        return false;
    GDALDataset* source = mem->Create("", width, height, 3, GDT_Byte, nullptr);
    if (!source)
        return false;
    for (int b = 1; b <= 3; ++b)
        source->GetRasterBand(b)->Fill(200);
    GDALDataset* out = jpeg->CreateCopy(path.c_str(), source, FALSE, nullptr, nullptr, nullptr);
    GDALClose(source);
    if (!out)
        return false;
    GDALClose(out);
    return true;
}
