// Grid themes over the bands of a landscape: attached to the landscape file or read through GDAL.

#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/ThemeSettings.h"

#include "Quenlor6/common/HeaderData.h"
#include "Quenlor6/common/LayerTypes.h"
#include "platform/core/RegularFile.h"

#include <cmath>
#include <gdal_priv.h>
#include <optional>

namespace {

// Types outside the table, negative ones included, take the general layer type name instead of
// indexing past its ends.
std::string LandscapeLayerName(int32_t layerType) {
    if (layerType >= 0 && layerType < LandscapeLayerCount)
        return LandscapeLayerNames[layerType];
    return GetLayerTypeName(layerType);
}

} // namespace

// East and North are kept as given, while West and South are moved when the edges do not fit the
// cell counts. With East 1000, West 0, 33 columns and a width of 30, West becomes 10. The fallback
// sizes of 1 come first, so neither division can be by zero.
void CTheme::SetExtentFromHeader(const CHeaderData& header) {
    Rows = header.Rows;
    Columns = header.Columns;
    East = header.EastEdge;
    West = header.WestEdge;
    North = header.NorthEdge;
    South = header.SouthEdge;
    CellWidth = header.CellWidth;
    CellHeight = header.CellHeight;
    if (CellWidth <= 0.0)
        CellWidth = 1.0;
    if (CellHeight <= 0.0)
        CellHeight = 1.0;
    if ((East - West) / CellWidth != Columns)
        West = East - Columns * CellWidth;
    if ((North - South) / CellHeight != Rows)
        South = North - Rows * CellHeight;
}

// Cells live in memory if the setting allows it and allocation succeeds; otherwise the landscape
// file is opened, with the header size, band count and band index kept to locate them. The extent
// is set first because it gives the grid size.
int CTheme::AttachLandscapeBand(int32_t layerType, const CHeaderData& header,
                                const std::string& landscapePath, int16_t unitsIndex, int64_t headerWords,
                                int32_t bandCount, int32_t bandIndex) {
    LayerType = layerType;
    SourcePath = landscapePath;
    landscapeHeaderWords = headerWords;
    landscapeBandCount = bandCount;
    landscapeBandIndex = bandIndex;
    SetExtentFromHeader(header);
    // Rows are filled later, row by row, by the landscape builder.
    if (!GetKeepLandscapeInMemory() || !AllocateRows()) {
        FreeRows();
        if (!landscapePath.empty())
            landscapeFile = platform::OpenRegularFile(landscapePath, "rb");
    }
    Name = LandscapeLayerName(layerType);
    UnitsIndex = unitsIndex;
    return 1;
}

int CTheme::LoadLandscapeBand(int32_t layerType, CHeaderData& header, GDALRasterBand* band,
                              int16_t unitsIndex) {
    LayerType = layerType;
    SetExtentFromHeader(header);
    Name = LandscapeLayerName(layerType);
    UnitsIndex = unitsIndex;
    // Set before the band is read, because ReadBandAsIntegers writes this value into missing
    // cells.
    NoDataValue = -9999.0f;
    if (!AllocateRows() || !ReadBandAsIntegers(band)) {
        FreeRows();
        return 0;
    }
    // Canopy cover classes become percent and the other aspect conventions azimuth degrees.
    std::optional<int32_t> low;
    int32_t high = -9999;
    for (float& v : cells) {
        if (layerType == 4 && unitsIndex == 0)
            v = ConvertUnits(v, 0, 1);
        else if (layerType == 2 && unitsIndex != 2 && v != NoDataValue)
            v = ConvertUnits(v, unitsIndex, 2);
        if (v == NoDataValue)
            continue;
        // The range is taken after unit conversion, and fractions are cut off: 12.7 counts as 12.
        const auto whole = static_cast<int32_t>(v);
        low = low ? std::min(*low, whole) : whole;
        high = std::max(high, whole);
    }
    // The header range describes the converted cells, and UnitsIndex follows them. If every cell
    // is missing, Low is 0 and High is -9999.
    if (layerType >= 0 && layerType < LandscapeLayerCount) {
        header.Layers[layerType].Low = low.value_or(0);
        header.Layers[layerType].High = high;
        if (layerType == 2)
            UnitsIndex = 2;
        else if (layerType == 4)
            UnitsIndex = 1;
    }
    return 1;
}
