#pragma once
// The landscape header in memory and its 7316-byte on-disk form at the start of a .lcp file.

#include <cstdint>
#include <cstdio>
#include <string>

struct LayerSummary {
    int32_t Low = 0;
    int32_t High = 0;
    int32_t ValueCount = 0;   // distinct values listed; -1 when there are more than 99
    int32_t Values[100] = {}; // entry 0 is -9999, entries 1..ValueCount the distinct values
};

class CHeaderData {
public:
    static constexpr int HeaderSize = 7316;
    static constexpr int LayerCount = 10;
    static constexpr int LayerFileWidth = 256;
    static constexpr int DescriptionWidth = 512;
    static constexpr int32_t FuelsAbsent = 20;
    static constexpr int32_t FuelsPresent = 21;
    static constexpr int16_t NoData = -9999;

    CHeaderData() = default;
    virtual ~CHeaderData() = default;
    CHeaderData(const CHeaderData&) = default;
    CHeaderData& operator=(const CHeaderData&) = default;

    // Writes the header at offset 0. Returns 0, or -1 when the file took less than the whole header.
    int Write(std::FILE* file) const;
    // Reads the header from offset 0. Returns 0, or -1 when the file holds less than a whole
    // header; the header is then left as it was.
    int Read(std::FILE* file);
    // Fills the header from a GeoTIFF landscape of at least 8 bands. Returns 0, or -1 (header
    // untouched) when the file cannot be opened, has no geotransform or too few bands.
    int ReadFromGdal(const std::string& path);

    bool HasCrownFuels() const { return CrownFuelFlag > 20; }
    bool HasGroundFuels() const { return GroundFuelFlag > 20; }

    // Bands in the cell block: 5, 7, 8 or 10.
    int BandCount() const;
    // Byte offset of a band's value of a cell in the file.
    int64_t CellOffset(int row, int column, int band) const;

    int32_t CrownFuelFlag = 0;
    int32_t GroundFuelFlag = 0;
    int32_t Latitude = 0;
    double WindowWest = 0;
    double WindowEast = 0;
    double WindowSouth = 0;
    double WindowNorth = 0;
    LayerSummary Layers[LayerCount];
    int32_t Columns = 0;
    int32_t Rows = 0;
    double EastEdge = 0;
    double WestEdge = 0;
    double NorthEdge = 0;
    double SouthEdge = 0;
    int32_t LinearUnit = 0; // 0 metres, 1 feet
    double CellWidth = 0;
    double CellHeight = 0;
    int16_t UnitCodes[LayerCount] = {};
    std::string LayerFiles[LayerCount];
    std::string Description;
};

// The unit codes of a landscape in standard units (metres, degrees, azimuth, percent cover,
// heights in metres x 10, bulk density in kg/m^3 x 100).
inline constexpr int16_t StandardUnitCodes[CHeaderData::LayerCount] = {0, 0, 2, 0, 1, 3, 3, 3, 1, 0};

class GDALRasterBand;
// True when any cell of the band, read as 32-bit integers row by row, is above 0.
bool GdalBandHasPositiveValue(GDALRasterBand* band);
