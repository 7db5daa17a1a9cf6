/*
 * Moves the landscape header between memory and its fixed-size block at the start of a file, and
 * can also fill one from a GeoTIFF. Write packs the fields into a buffer and Read unpacks them in
 * the same order, so the two sequences must change together. ReadFromGdal goes through GDAL
 * instead, scanning bands for crown fuels and transforming the raster's centre to get a latitude.
 * CellOffset locates cell values after the header and needs the column count and both fuel flags
 * to be set first.
 */
#include "Quenlor6/common/HeaderData.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <cpl_error.h>
#include <gdal_priv.h>
#include <ogr_spatialref.h>

namespace {

// Little-endian packing, whatever the host's byte order.
class Packer {
public:
    explicit Packer(uint8_t* out) : pos(out) {}
    void Int32(int32_t v) { Bytes(static_cast<uint32_t>(v), 4); }
    void Int16(int16_t v) { Bytes(static_cast<uint16_t>(v), 2); }
    void Double(double v) {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        Bytes(bits, 8);
    }
    void Text(const std::string& text, size_t width) {
        // Text longer than the field is cut, and text of exactly width bytes is stored with no
        // terminating zero, which Unpacker::Text allows for.
        const size_t n = std::min(text.size(), width);
        std::memcpy(pos, text.data(), n);
        std::memset(pos + n, 0, width - n);
        pos += width;
    }
    const uint8_t* Position() const { return pos; }

private:
    // The low byte goes first: the 16-bit value -9999 is 0xD8F1 and is stored as F1 D8.
    void Bytes(uint64_t v, int count) {
        for (int i = 0; i < count; ++i)
            *pos++ = static_cast<uint8_t>(v >> (8 * i));
    }
    uint8_t* pos;
};

class Unpacker {
public:
    explicit Unpacker(const uint8_t* in) : pos(in) {}
    int32_t Int32() { return static_cast<int32_t>(static_cast<uint32_t>(Bytes(4))); }
    int16_t Int16() { return static_cast<int16_t>(static_cast<uint16_t>(Bytes(2))); }
    double Double() {
        const uint64_t bits = Bytes(8);
        double v;
        std::memcpy(&v, &bits, 8);
        return v;
    }
    std::string Text(size_t width) {
        // With no zero byte inside the field the text fills it, so the whole width is taken; the
        // search stays within the field.
        const auto* end = static_cast<const uint8_t*>(std::memchr(pos, 0, width));
        std::string text(reinterpret_cast<const char*>(pos), end ? static_cast<size_t>(end - pos) : width);
        pos += width;
        return text;
    }
    const uint8_t* Position() const { return pos; }

private:
    uint64_t Bytes(int count) {
        uint64_t v = 0;
        for (int i = 0; i < count; ++i)
            v |= static_cast<uint64_t>(*pos++) << (8 * i);
        return v;
    }
    const uint8_t* pos;
};

} // namespace

int CHeaderData::Write(std::FILE* file) const {
    if (!file)
        return -1;
    std::vector<uint8_t> buffer(HeaderSize);
    Packer out(buffer.data());
    out.Int32(CrownFuelFlag);
    out.Int32(GroundFuelFlag);
    out.Int32(Latitude);
    out.Double(WindowWest);
    out.Double(WindowEast);
    out.Double(WindowSouth);
    out.Double(WindowNorth);
    for (const LayerSummary& layer : Layers) {
        out.Int32(layer.Low);
        out.Int32(layer.High);
        out.Int32(layer.ValueCount);
        for (int32_t value : layer.Values)
            out.Int32(value);
    }
    out.Int32(Columns);
    out.Int32(Rows);
    out.Double(EastEdge);
    out.Double(WestEdge);
    out.Double(NorthEdge);
    out.Double(SouthEdge);
    out.Int32(LinearUnit);
    out.Double(CellWidth);
    out.Double(CellHeight);
    for (int16_t code : UnitCodes)
        out.Int16(code);
    for (const std::string& name : LayerFiles)
        out.Text(name, LayerFileWidth);
    out.Text(Description, DescriptionWidth);
    // The packed fields must end exactly at HeaderSize, or cell offsets would not match the file;
    // a mismatch is caught before anything is written.
    if (out.Position() != buffer.data() + HeaderSize)
        return -1;

    if (std::fseek(file, 0, SEEK_SET) != 0)
        return -1;
    if (std::fwrite(buffer.data(), 1, buffer.size(), file) != buffer.size())
        return -1;
    // A full disk often shows only when the buffer is flushed.
    return std::fflush(file) == 0 ? 0 : -1;
}

int CHeaderData::Read(std::FILE* file) {
    if (!file)
        return -1;
    std::vector<uint8_t> buffer(HeaderSize);
    if (std::fseek(file, 0, SEEK_SET) != 0)
        return -1;
    // All bytes arrive before the first field is assigned, which is what keeps the header
    // unchanged after a short read.
    if (std::fread(buffer.data(), 1, buffer.size(), file) != buffer.size())
        return -1;

    Unpacker in(buffer.data());
    CrownFuelFlag = in.Int32();
    GroundFuelFlag = in.Int32();
    Latitude = in.Int32();
    WindowWest = in.Double();
    WindowEast = in.Double();
    WindowSouth = in.Double();
    WindowNorth = in.Double();
    for (LayerSummary& layer : Layers) {
        layer.Low = in.Int32();
        layer.High = in.Int32();
        layer.ValueCount = in.Int32();
        for (int32_t& value : layer.Values)
            value = in.Int32();
    }
    Columns = in.Int32();
    Rows = in.Int32();
    EastEdge = in.Double();
    WestEdge = in.Double();
    NorthEdge = in.Double();
    SouthEdge = in.Double();
    LinearUnit = in.Int32();
    CellWidth = in.Double();
    CellHeight = in.Double();
    for (int16_t& code : UnitCodes)
        code = in.Int16();
    for (std::string& name : LayerFiles)
        name = in.Text(LayerFileWidth);
    Description = in.Text(DescriptionWidth);
    return 0;
}

// Crown fuels add three bands and ground fuels two, so a crown flag of 21 with a ground flag of 20
// gives 8.
int CHeaderData::BandCount() const {
    return 5 + (HasCrownFuels() ? 3 : 0) + (HasGroundFuels() ? 2 : 0);
}

// Cells are stored row by row with a cell's bands side by side, two bytes each, all indexes from
// 0. With 100 columns and 8 bands, row 2, column 3, band 1 is at 7316 + (203 * 8 + 1) * 2 = 10566.
// The row is widened first so that large grids do not overflow 32 bits.
int64_t CHeaderData::CellOffset(int row, int column, int band) const {
    return HeaderSize +
           ((static_cast<int64_t>(row) * Columns + column) * BandCount() + band) * static_cast<int64_t>(2);
}

// Holds one row at a time and stops at the first positive cell. A null band or a failed read gives
// false, and negative cells such as -9999 do not count.
bool GdalBandHasPositiveValue(GDALRasterBand* band) {
    if (!band)
        return false;
    const int width = band->GetXSize();
    const int height = band->GetYSize();
    std::vector<int32_t> row(static_cast<size_t>(std::max(width, 0)));
    for (int y = 0; y < height; ++y) {
        if (band->RasterIO(GF_Read, 0, y, width, 1, row.data(), width, 1, GDT_Int32, 0, 0) != CE_None)
            return false;
        for (int32_t value : row)
            if (value > 0)
                return true;
    }
    return false;
}

namespace {

// Latitude of a point in the raster's coordinate system; false when the projection text does not
// give a usable geographic transformation.
bool LatitudeOf(const char* projection, double x, double y, double& latitude) {
    if (!projection || !*projection)
        return false;
    // Failure here is reported by the return value alone, so GDAL's error output is silenced and
    // the caller's last error state is restored on exit.
    CPLErrorStateBackuper keepLastError;
    CPLErrorHandlerPusher quiet(CPLQuietErrorHandler);
    OGRSpatialReference projected;
    if (projected.importFromWkt(projection) != OGRERR_NONE)
        return false;
    // Traditional order puts longitude in x and latitude in y; without it an authority's own axis
    // order could swap them, and y would not be the latitude.
    projected.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    std::unique_ptr<OGRSpatialReference> geographic(projected.CloneGeogCS());
    if (!geographic)
        return false;
    geographic->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    std::unique_ptr<OGRCoordinateTransformation> transform(
        OGRCreateCoordinateTransformation(&projected, geographic.get()));
    if (!transform)
        return false;
    if (!transform->Transform(1, &x, &y))
        return false;
    latitude = y;
    return std::fabs(y) <= 90.0; // NaN or a point off the globe gives no latitude
}

} // namespace

int CHeaderData::ReadFromGdal(const std::string& path) {
    if (GetGDALDriverManager()->GetDriverCount() == 0)
        GDALAllRegister();
    GDALDatasetUniquePtr dataset(GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
    if (!dataset)
        return -1;
    const int width = dataset->GetRasterXSize();
    const int height = dataset->GetRasterYSize();
    double transform[6];
    if (dataset->GetGeoTransform(transform) != CE_None || dataset->GetRasterCount() < 8)
        return -1;

    // GDAL counts bands from 1, so these are the layers at indexes 5 to 7. Each of the three needs
    // a positive cell; a single band without one makes the flag 20.
    const bool crown = GdalBandHasPositiveValue(dataset->GetRasterBand(6)) &&
                       GdalBandHasPositiveValue(dataset->GetRasterBand(7)) &&
                       GdalBandHasPositiveValue(dataset->GetRasterBand(8));
    CrownFuelFlag = crown ? FuelsPresent : FuelsAbsent;
    GroundFuelFlag = FuelsAbsent;

    Columns = width;
    Rows = height;
    CellWidth = std::fabs(transform[1]);
    CellHeight = std::fabs(transform[5]);
    LinearUnit = 0;
    std::copy(std::begin(StandardUnitCodes), std::end(StandardUnitCodes), UnitCodes);

    WestEdge = WindowWest = transform[0];
    NorthEdge = WindowNorth = transform[3];
    EastEdge = WindowEast = transform[0] + Columns * CellWidth;
    SouthEdge = WindowSouth = transform[3] - Rows * CellHeight;

    for (int i = 0; i < LayerCount; ++i) {
        LayerSummary& layer = Layers[i];
        layer.ValueCount = -1;
        if (i >= 5) {
            layer.Low = 0;
            layer.High = 0;
            std::fill(std::begin(layer.Values), std::end(layer.Values), 0);
        }
    }

    // The rotation terms are included, so this is the centre even when the grid is not aligned
    // north.
    const double centreX = transform[0] + Columns * transform[1] / 2.0 + Rows * transform[2] / 2.0;
    const double centreY = transform[3] + Columns * transform[4] / 2.0 + Rows * transform[5] / 2.0;
    double latitude = 0;
    // Truncation drops the fraction toward zero, so -33.9 becomes -33; without a usable latitude
    // the header gets 35.
    if (LatitudeOf(dataset->GetProjectionRef(), centreX, centreY, latitude))
        Latitude = static_cast<int32_t>(std::trunc(latitude));
    else
        Latitude = 35;
    return 0;
}
