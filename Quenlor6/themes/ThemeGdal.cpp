// Grid theme makers and writers that go through GDAL: raster import, band reload, GeoTIFF export.

#include "Quenlor6/themes/GdalSupport.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/ThemeLegendData.h"

#include "Quenlor6/common/LayerTypes.h"
#include "platform/core/Paths.h"
#include "platform/core/RegularFile.h"
#include "platform/core/WorkFiles.h"

#include <cmath>
#include <cpl_conv.h>
#include <cpl_string.h>
#include <gdal_priv.h>
#include <mutex>

// std::call_once lets threads that arrive together wait for one registration instead of racing
// through it. Driver lookup and dataset opening find nothing before this has run, so ImportGdal
// and ExportGeoTiff call it first.
void EnsureGdalRegistered() {
    static std::once_flag once;
    std::call_once(once, [] { GDALAllRegister(); });
}

// Counts bands without touching a theme. The result is 0 when the path is not a regular file or
// when GDAL cannot open it as a raster, so a caller cannot tell those two cases apart.
int GdalRasterCount(const std::string& path) {
    if (GDALGetDriverCount() == 0)
        GDALAllRegister();
    if (!platform::IsRegularFileToRead(path))
        return 0;
    // Keeps GDAL silent while a file that may be no raster is tried. The previous error handler
    // comes back when this object leaves scope.
    CPLErrorHandlerPusher quiet(CPLQuietErrorHandler);
    GDALDatasetH dataset =
        GDALOpenEx(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    if (!dataset)
        return 0;
    int count = GDALGetRasterCount(dataset);
    GDALClose(dataset);
    return count;
}

namespace {

// raw must hold at least n values of T, which the caller ensures by sizing it from the band's
// type. Float has 24 bits of precision, so large integers are rounded: 16777217 becomes 16777216.
template <typename T> void Convert(const std::vector<unsigned char>& raw, float* out, int32_t n) {
    const T* values = reinterpret_cast<const T*>(raw.data());
    for (int32_t i = 0; i < n; ++i)
        out[i] = static_cast<float>(values[i]);
}

} // namespace

int CTheme::ImportGdalRaster(int32_t layerType, const std::string& path) {
    return ImportGdal(layerType, path, 1, false);
}

int CTheme::ImportGdalBand(int32_t layerType, const std::string& path, int32_t bandNumber) {
    return ImportGdal(layerType, path, bandNumber, true);
}

// Returns 1 on success, 0 on failure and -1 for a raster without a geotransform when no band was
// chosen. Apart from ReadError, the theme keeps its old fields until the file, band number and
// transform have passed their checks.
int CTheme::ImportGdal(int32_t layerType, const std::string& path, int32_t bandNumber, bool chosenBand) {
    EnsureGdalRegistered();
    // A save killed midway in this folder is finished first: never half an old set, half a new.
    if (!platform::FinishInterruptedSaves(platform::GetFolder(path), path)) {
        ReadError = platform::OpenCancelledText(path);
        return 0;
    }
    // GDAL would wait for ever on a FIFO.
    if (std::string why; !platform::IsRegularFileToRead(path, &why)) {
        ReadError = platform::FileFailureText(path, why);
        return 0;
    }
    GDALDatasetUniquePtr dataset(
        GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
    if (!dataset)
        return 0;
    if (bandNumber < 1 || dataset->GetRasterCount() < bandNumber)
        return 0;
    double transform[6];
    if (dataset->GetGeoTransform(transform) != CE_None)
        return chosenBand ? 0 : -1;

    LayerType = layerType;
    Rows = dataset->GetRasterYSize();
    Columns = dataset->GetRasterXSize();
    UnitsIndex = 0;
    // North-up rasters carry a negative y step, so the sizes are made positive before the edges
    // are derived. With North 5000, 100 rows and a step of -30, CellHeight is 30 and South is
    // 2000.
    CellWidth = std::fabs(transform[1]);
    CellHeight = std::fabs(transform[5]);
    if (CellWidth <= 0.0)
        CellWidth = 1.0;
    if (CellHeight <= 0.0)
        CellHeight = 1.0;
    North = transform[3];
    West = transform[0];
    East = West + Columns * CellWidth;
    South = North - Rows * CellHeight;
    if (chosenBand)
        BandNumber = bandNumber;

    GDALRasterBand* band = dataset->GetRasterBand(bandNumber);
    const std::string title = platform::GetFileTitle(path);
    Name = title.empty() ? path : title;
    // The description tells apart themes made from several bands of one file: title "area" and
    // description "slope" give "area - slope".
    if (chosenBand) {
        const char* description = band->GetDescription();
        if (description && *description)
            Name += std::string(" - ") + description;
    }
    SourcePath = path;

    int hasNoData = 0;
    const double noData = band->GetNoDataValue(&hasNoData);
    // Narrowed to float because the cells are floats too, and later tests compare the two for
    // exact equality.
    NoDataValue = hasNoData ? static_cast<float>(noData) : -9999.0f;
    const GDALDataType type = band->GetRasterDataType();
    bool signedBytes = false;
    // A declared no-data of -1 makes byte 255 read as -1. A band that declares none arrives here
    // with -9999, which becomes 255, so byte 255 then counts as missing.
    if (type == GDT_Byte && NoDataValue < 0.0f) {
        // A byte no-data value a signed byte can hold makes the bytes signed; any other
        // negative one (a band without no-data included) cannot occur in the cells.
        if (NoDataValue >= -128.0f)
            signedBytes = true;
        else
            NoDataValue = 255.0f;
    }

    // The size goes back to zero on failure so that no later loop runs over cells that were never
    // allocated.
    if (!AllocateRows()) {
        Rows = Columns = 0;
        return 0;
    }
    const int typeBytes = GDALGetDataTypeSizeBytes(type);
    bool known = true;
    // This list must stay in step with the conversion switch in the row loop. A type added only
    // here would be read but never converted, and one added only there would never be reached.
    switch (type) {
    case GDT_Byte:
    case GDT_UInt16:
    case GDT_Int16:
    case GDT_UInt32:
    case GDT_Int32:
    case GDT_Float32:
    case GDT_Float64:
        break;
    default:
        known = false; // cells stay 0
    }
    if (known) {
        // Holds one row in the band's own type, for example 2000 bytes for 1000 Int16 columns.
        // Reading the type unconverted leaves the choice between signed and unsigned bytes to this
        // code.
        std::vector<unsigned char> raw(static_cast<size_t>(Columns) * static_cast<size_t>(typeBytes));
        for (int32_t r = 0; r < Rows; ++r) {
            if (band->RasterIO(GF_Read, 0, r, Columns, 1, raw.data(), Columns, 1, type, 0, 0, nullptr) !=
                CE_None) {
                FreeRows();
                Rows = Columns = 0;
                return 0;
            }
            // Cells lie row after row from the north. The factors are widened before multiplying
            // because 50000 by 50000 cells would overflow 32 bits.
            float* out = cells.data() + static_cast<size_t>(r) * static_cast<size_t>(Columns);
            switch (type) {
            case GDT_Byte:
                if (signedBytes)
                    Convert<int8_t>(raw, out, Columns);
                else
                    Convert<uint8_t>(raw, out, Columns);
                break;
            case GDT_UInt16:
                Convert<uint16_t>(raw, out, Columns);
                break;
            case GDT_Int16:
                Convert<int16_t>(raw, out, Columns);
                break;
            case GDT_UInt32:
                Convert<uint32_t>(raw, out, Columns);
                break;
            case GDT_Int32:
                Convert<int32_t>(raw, out, Columns);
                break;
            case GDT_Float32:
                Convert<float>(raw, out, Columns);
                break;
            case GDT_Float64:
                Convert<double>(raw, out, Columns);
                break;
            default:
                break;
            }
        }
    }
    // The text belongs to the dataset, which closes on return, so it is copied.
    const char* projection = dataset->GetProjectionRef();
    ProjectionText = projection ? projection : "";
    return 1;
}

// Needs cells already allocated for Rows by Columns. A larger band is accepted and only its top
// left part is read; a smaller one is refused. When a read fails, the rows before it have already
// been overwritten.
int CTheme::ReadBandAsIntegers(GDALRasterBand* band) {
    if (!band || band->GetXSize() < Columns || band->GetYSize() < Rows)
        return 0;
    std::vector<int32_t> raw(static_cast<size_t>(Columns));
    for (int32_t r = 0; r < Rows; ++r) {
        if (band->RasterIO(GF_Read, 0, r, Columns, 1, raw.data(), Columns, 1, GDT_Int32, 0, 0, nullptr) !=
            CE_None)
            return 0;
        float* out = cells.data() + static_cast<size_t>(r) * static_cast<size_t>(Columns);
        for (int32_t c = 0; c < Columns; ++c) {
            // With layer type 0 a value of -5 stays -5, while other types turn it into
            // NoDataValue. A -9999 in layer type 0 passes unchanged and still counts as missing
            // when NoDataValue is -9999, as LoadLandscapeBand sets it.
            const int32_t v = raw[static_cast<size_t>(c)];
            // Negative landscape values are missing, except below-sea-level elevations.
            out[c] = (v < 0 && LayerType != 0) ? NoDataValue : static_cast<float>(v);
        }
    }
    return 1;
}

// Refills only a theme that holds its rows in memory. Without rows there is nothing to refresh,
// and the call still returns 1.
int CTheme::ReloadFromBand(GDALRasterBand* band) {
    if (hasRows)
        ReadBandAsIntegers(band);
    return 1;
}

int CTheme::ExportGeoTiff(const std::string& landscapeProjection, const std::string& path,
                          const CThemeLegendData& legend) const {
    EnsureGdalRegistered();
    CPLSetConfigOption("GDAL_PAM_ENABLED", "YES");
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
    if (!driver || Rows <= 0 || Columns <= 0)
        return 0;
    char** options = CSLSetNameValue(nullptr, "COMPRESS", "DEFLATE");
    // This profile keeps GDAL's own metadata out of the TIFF tags, so the band description and
    // metadata items set below go to the .aux.xml file.
    options = CSLSetNameValue(options, "PROFILE", "GeoTIFF");
    // The picture and its .aux.xml are made beside the old ones and replace them together.
    platform::FileSetReplacement files(platform::GetFolder(path));
    const std::string newPath = files.TempPathFor(path);
    // The returned name is not needed, since GDAL names the side file itself. The call makes that
    // file part of the set.
    files.TempPathFor(path + ".aux.xml");
    // Clears any older error, so the checks after flushing and closing see only failures of this
    // export.
    CPLErrorReset();
    GDALDataset* dataset =
        newPath.empty() ? nullptr : driver->Create(newPath.c_str(), Columns, Rows, 1, GDT_Float32, options);
    // The option list is owned here and no longer needed once Create has returned, whether or not
    // it succeeded.
    CSLDestroy(options);
    if (!dataset)
        return 0;
    if (!landscapeProjection.empty())
        dataset->SetProjection(landscapeProjection.c_str());
    // North-up with the cell height on the y axis.
    double transform[6] = {West, CellWidth, 0.0, South + Rows * CellHeight, 0.0, -CellHeight};
    // With South 2000, 100 rows and a cell height of 30 the top edge is 5000, and each row starts
    // 30 lower.
    dataset->SetGeoTransform(transform);
    GDALRasterBand* band = dataset->GetRasterBand(1);
    bool ok = true;
    std::vector<float> row(static_cast<size_t>(Columns));
    for (int32_t r = 0; ok && r < Rows; ++r) {
        ReadRow(r, 0, Columns, row.data());
        // Missing cells skip the unit conversion, which could move them off the no-data value
        // declared for the band.
        for (float& v : row) {
            if (v != NoDataValue)
                v = GetDisplayValue(v, legend);
        }
        ok = band->RasterIO(GF_Write, 0, r, Columns, 1, row.data(), Columns, 1, GDT_Float32, 0, 0, nullptr) ==
             CE_None;
    }
    // The cells keep the theme's own no-data value, so that is the one declared.
    const std::string units = legend.GetUnitsName();
    band->SetNoDataValue(NoDataValue);
    band->SetDescription(Name.c_str());
    band->SetUnitType(units.c_str());
    band->SetMetadataItem("RepresentationType", IsThematicLayer(LayerType, legend.IsUniqueValues() != 0)
                                                    ? "THEMATIC"
                                                    : "ATHEMATIC");
    band->SetMetadataItem("UnitOfMeasure", units.c_str());
    // GDAL may delay writing until the flush or the close, so a full disk can show up only there.
    // The error state is therefore checked after both.
    dataset->FlushCache(true);
    if (CPLGetLastErrorType() == CE_Failure)
        ok = false;
    GDALClose(GDALDataset::ToHandle(dataset));
    if (CPLGetLastErrorType() == CE_Failure)
        ok = false;
    // Commit comes after the close, because the new file is complete only then. If anything failed
    // it is not called, and the result is 0.
    return ok && files.Commit() ? 1 : 0;
}
