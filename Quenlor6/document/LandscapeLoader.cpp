// Reading a landscape (.lcp through GDAL's LCP driver, or a multi-band GeoTIFF) into the document.
#include "Quenlor6/common/CheckedNumbers.h"
#include "Quenlor6/common/HeaderData.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/themes/Theme.h"
#include "engines/inputs/GeoTiffCells.h"
#include "platform/core/Paths.h"
#include "platform/core/RegularFile.h"
#include "platform/core/Ui.h"
#include "platform/core/WorkFiles.h"

#include <cpl_conv.h>
#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <mutex>

namespace {

// Unit or option metadata item of each landscape layer in a .lcp file.
constexpr const char* LcpUnitItems[10] = {
    "ELEVATION_UNIT", "SLOPE_UNIT", "ASPECT_UNIT", "FUEL_MODEL_OPTION", "CANOPY_COV_UNIT",
    "CANOPY_HT_UNIT", "CBH_UNIT",   "CBD_UNIT",    "DUFF_UNIT",         "CWD_OPTION"};

using DatasetPtr = GDALDatasetUniquePtr;

// Only the landscape formats: GDAL would otherwise pick any driver from the file's bytes.
DatasetPtr OpenReadOnly(const std::string& path) {
    return DatasetPtr(quenlor::OpenRasterWith(path, quenlor::LandscapeDrivers));
}

// GDAL keeps only its latest error, so this must be called right after the failing call. With no
// error recorded GDAL gives an empty text, and the fixed sentence is used instead.
std::string LastGdalError() {
    const char* text = CPLGetLastErrorMsg();
    return text && *text ? text : "Unable to open the landscape.";
}

bool BandHasPositiveValue(GDALDataset* dataset, int bandNumber) {
    // GDAL numbers bands from 1. Testing the range here lets callers ask for band 8 of a five-band
    // file and simply get false.
    if (bandNumber < 1 || bandNumber > dataset->GetRasterCount())
        return false;
    return GdalBandHasPositiveValue(dataset->GetRasterBand(bandNumber));
}

// Bands 6 to 8 are layers 5 to 7 of the unit table. Crown data counts as present only when each of
// the three has a positive value somewhere; one empty band makes the landscape count as one
// without crown fuels.
bool HasCrownBands(GDALDataset* dataset) {
    return BandHasPositiveValue(dataset, 6) && BandHasPositiveValue(dataset, 7) &&
           BandHasPositiveValue(dataset, 8);
}

// The header being filled is a copy of the document's, so summaries of an earlier state must go. A
// ValueCount of -1 is set for each layer, while the layers from 5 on, which a landscape may lack,
// also get their range and values zeroed.
void ClearLayerSummaries(CHeaderData& header) {
    for (int i = 0; i < CHeaderData::LayerCount; ++i) {
        LayerSummary& layer = header.Layers[i];
        layer.ValueCount = -1;
        if (i >= 5) {
            layer.Low = 0;
            layer.High = 0;
            std::fill(std::begin(layer.Values), std::end(layer.Values), 0);
        }
    }
}

// The projection as WKT and, when a geographic system and a transformation can be made, the
// latitude of the raster centre. Returns false when the text cannot be parsed.
bool ReadProjection(GDALDataset* dataset, std::string& projection, bool& haveLatitude, double& latitude) {
    // Set before the first return, so the caller can test it whatever the result is.
    haveLatitude = false;
    const char* text = dataset->GetProjectionRef();
    projection = text ? text : "";
    if (projection.empty())
        return false;
    OGRSpatialReference srs;
    // When parsing fails, the caller still has the raw text in projection; only the latitude is
    // missing.
    if (srs.importFromWkt(projection.c_str()) != OGRERR_NONE)
        return false;
    // Fixes the axis order to x = longitude, y = latitude. Without it GDAL may follow the
    // authority's order, and the y read below could then be a longitude.
    srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    char* wkt = nullptr;
    if (srs.exportToWkt(&wkt) == OGRERR_NONE && wkt)
        projection = wkt;
    // The text was allocated by GDAL and must go back through CPLFree, which also accepts null.
    CPLFree(wkt);
    // CloneGeogCS hands over a new object, so it is owned here and released by GDAL's own function
    // rather than by delete.
    std::unique_ptr<OGRSpatialReference, void (*)(OGRSpatialReference*)> geographic(
        srs.CloneGeogCS(), [](OGRSpatialReference* p) { OGRSpatialReference::DestroySpatialReference(p); });
    // A system without a geographic part, such as a local grid, is still a readable projection, so
    // this is a success without a latitude.
    if (!geographic)
        return true;
    geographic->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    std::unique_ptr<OGRCoordinateTransformation> transform(
        OGRCreateCoordinateTransformation(&srs, geographic.get()));
    if (!transform) {
        platform::GetUi().Message(LastGdalError());
        return true;
    }
    double g[6] = {};
    dataset->GetGeoTransform(g);
    const double columns = dataset->GetRasterXSize();
    const double rows = dataset->GetRasterYSize();
    // Centre of the raster, with the rotation terms g[2] and g[4] included. For a west edge of
    // 500000, cells of 30 and 1000 columns without rotation, x is 500000 + 30 * 500 = 515000.
    double x = g[0] + g[1] * columns / 2 + g[2] * rows / 2;
    double y = g[3] + g[4] * columns / 2 + g[5] * rows / 2;
    // NaN or a point off the globe (a file's odd projection) gives no latitude.
    if (transform->Transform(1, &x, &y) && std::fabs(y) <= 90.0) {
        haveLatitude = true;
        latitude = y;
    }
    return true;
}

// The cells a landscape claims, checked before any band is read: what a .lcp claims must be in the
// file, a GeoTIFF must be able to unpack them from its size, and no landscape may ask for more
// memory (four bytes a cell a band) than half the machine's.
bool LandscapeSizeUsable(GDALDataset* dataset, int bands, const std::string& path, bool lcp) {
    // 64-bit on purpose: 50000 by 50000 cells is 2.5 billion, which would overflow an int before
    // the limit below could refuse it.
    const int64_t columns = dataset->GetRasterXSize();
    const int64_t rows = dataset->GetRasterYSize();
    const int64_t cells = columns * rows;
    if (columns <= 0 || rows <= 0 || cells > std::numeric_limits<int32_t>::max()) {
        platform::GetUi().Message("Error opening " + path +
                                  "\nThe landscape's rows and columns are out of range.");
        return false;
    }
    // A .lcp stores two bytes a cell, so 1000 by 1000 cells in 8 bands need 16,000,000 bytes after
    // the header. A GeoTIFF may be compressed, so its size is judged by GeoTiffCanHoldItsCells
    // instead.
    if (lcp ? platform::GetFileSize(path) < CHeaderData::HeaderSize + cells * bands * 2
            : !quenlor::GeoTiffCanHoldItsCells(*dataset, static_cast<double>(platform::GetFileSize(path)))) {
        platform::GetUi().Message("Error opening " + path +
                                  "\nThe landscape holds fewer cells than its rows and columns claim.");
        return false;
    }
    if (cells * bands * 4 > platform::PhysicalMemoryBytes() / 2) {
        platform::GetUi().Message("Error opening " + path +
                                  "\nThe landscape is too large for this computer's memory.");
        return false;
    }
    return true;
}

// The raster's corner and cell size as the document keeps them.
bool GeoTransformUsable(const double g[6]) {
    // The y step g[5] is negative in a north-up raster, so both cell sizes are tested without
    // their sign.
    return IsUsableCoordinate(g[0]) && IsUsableCoordinate(g[3]) && IsUsableCellSize(std::fabs(g[1])) &&
           IsUsableCellSize(std::fabs(g[5]));
}

// Derives the edges from one corner, so Columns, Rows and both cell sizes must already be set.
// With west at 500000 and 1000 columns of 30, east becomes 530000. The window is opened to the
// full extent.
void SetBounds(CHeaderData& header, double west, double north) {
    header.WestEdge = west;
    header.EastEdge = west + header.Columns * header.CellWidth;
    header.NorthEdge = north;
    header.SouthEdge = north - header.Rows * header.CellHeight;
    header.WindowWest = header.WestEdge;
    header.WindowEast = header.EastEdge;
    header.WindowSouth = header.SouthEdge;
    header.WindowNorth = header.NorthEdge;
}

} // namespace

int CQNL4Doc::BrowseAndLoadLandscape() {
    platform::FileRequest request;
    request.title = "Open Landscape";
    request.filter =
        "LCP and GeoTIFF Files (*.lcp;*.tif)|*.lcp;*.tif|Landscape Files (*.lcp)|*.lcp|GeoTIFF files "
        "(*.tif)|*.tif|All Files (*.*)|*.*||";
    request.overwritePrompt = true;
    const auto path = platform::GetUi().OpenFile(request);
    // A cancelled dialog returns -1, the same as a failed load, so callers can't tell the two
    // apart.
    if (!path)
        return -1;
    return LoadLandscape(*path);
}

// Note the two conventions: OpenLandscape reports success as 1, this method as 0. The area is made
// from the header's edges, so it can only follow a successful read, and the views are told last,
// when area and visible theme are in place.
int CQNL4Doc::LoadLandscape(const std::string& path) {
    if (OpenLandscape(path) != 1)
        return -1;
    CreateAnalysisArea(Header.NorthEdge, Header.EastEdge, Header.SouthEdge, Header.WestEdge, DefaultAreaName);
    SetVisibleTheme(GetThemeByType(3));
    SetModifiedFlag(true);
    SetTitle(GetTitle());
    UpdateAllViews(HintLandscapeOpened);
    return 0;
}

int CQNL4Doc::OpenLandscape(const std::string& path) {
    // A project holds one landscape; a second read would double every band.
    if (LandscapeLoaded)
        return -1;
    HostWaitCursor wait(host);
    // A save killed midway in this folder is finished first: never half an old set, half a new.
    if (!platform::FinishInterruptedSaves(platform::GetFolder(path), path)) {
        platform::GetUi().Message(platform::OpenCancelledText(path));
        return -1;
    }
    // A FIFO or device would hold the program for ever in GDAL's open.
    if (platform::IsOtherThanRegularFile(path)) {
        platform::GetUi().Message(platform::NotRegularFileText(path));
        return -1;
    }
    // Stored before the read, so LandscapeLoaded, not this path, tells whether a landscape is
    // held.
    LandscapeFile = path;
    const size_t dot = path.find_last_of('.');
    std::string extension = dot == std::string::npos ? std::string() : path.substr(dot);
    // Makes the choice below independent of case: "Area.LCP" gives ".lcp". The parameter is
    // unsigned char because tolower is undefined for negative values, which bytes outside ASCII
    // can have.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Anything that is not .lcp, including a file without an extension, is tried as a GeoTIFF.
    const int result = extension == ".lcp" ? OpenLcpLandscape(path) : OpenGeoTiffLandscape(path);
    return result == 1 ? 1 : -1;
}

int CQNL4Doc::OpenLcpLandscape(const std::string& path) {
    // The header's claimed size first: GDAL sizes its line buffers by it before reading a cell.
    {
        CHeaderData claimed;
        std::FILE* file = platform::OpenRegularFile(path, "rb");
        const bool read = file && claimed.Read(file) == 0;
        if (file)
            std::fclose(file);
        // A header that cannot be read is not reported here; the open below then decides and gives
        // its own error. The braces end before GDAL opens the file, and by then this handle is
        // closed.
        if (read && (claimed.Columns <= 0 || claimed.Rows <= 0 ||
                     // In double: the product of four file numbers can leave int64's range.
                     static_cast<double>(platform::GetFileSize(path)) <
                         CHeaderData::HeaderSize + static_cast<double>(claimed.Columns) * claimed.Rows *
                                                       claimed.BandCount() * 2.0)) {
            platform::GetUi().Message("Error opening " + path +
                                      "\nThe landscape holds fewer cells than its rows and columns claim.");
            return -1;
        }
    }
    DatasetPtr dataset = OpenReadOnly(path);
    if (!dataset) {
        platform::GetUi().Message(LastGdalError());
        return -1;
    }
    // Checks and changes are made on a copy. The document's Header is replaced only after the last
    // refusal, so a rejected file leaves it as it was.
    CHeaderData header = Header;
    const int bands = dataset->GetRasterCount();
    const char* latitudeItem = dataset->GetMetadataItem("LATITUDE");
    header.Latitude = static_cast<int32_t>(latitudeItem ? std::atol(latitudeItem) : 0);
    // The band count alone tells which groups are in the file: 5 base layers, plus 3 crown layers,
    // plus 2 ground layers. 21 marks a group as present and 20 as absent; so 7 is base and ground,
    // 8 is base and crown. Other counts are refused.
    switch (bands) {
    case 5:
        header.CrownFuelFlag = 20;
        header.GroundFuelFlag = 20;
        break;
    case 7:
        header.CrownFuelFlag = 20;
        header.GroundFuelFlag = 21;
        break;
    case 8:
        header.CrownFuelFlag = 21;
        header.GroundFuelFlag = 20;
        break;
    case 10:
        header.CrownFuelFlag = 21;
        header.GroundFuelFlag = 21;
        break;
    default:
        return -1;
    }
    if (!LandscapeSizeUsable(dataset.get(), bands, path, true))
        return -1;
    ClearLayerSummaries(header);
    header.Columns = dataset->GetRasterXSize();
    header.Rows = dataset->GetRasterYSize();
    double g[6] = {};
    if (dataset->GetGeoTransform(g) != CE_None)
        return -1;
    if (!GeoTransformUsable(g)) {
        platform::GetUi().Message("Error opening " + path +
                                  "\nThe landscape's corner or cell size is not usable.");
        return -1;
    }
    header.CellWidth = std::fabs(g[1]);
    header.CellHeight = std::fabs(g[5]);
    // The corner is cut to whole units, toward zero, before the edges are derived: 512345.7
    // becomes 512345. The far edges therefore shift with it and the extent keeps its size.
    SetBounds(header, std::trunc(g[0]), std::trunc(g[3]));
    const char* linearUnit = dataset->GetMetadataItem("LINEAR_UNIT");
    header.LinearUnit = linearUnit && EQUAL(linearUnit, "Feet") ? 1 : 0;

    // Maps band positions to layers, since a missing group leaves no gap in the file. In a
    // seven-band file the list is 0 to 4, 8, 9, so band 6 is layer 8; in an eight-band file band 6
    // is layer 5.
    std::vector<int> layers = {0, 1, 2, 3, 4};
    if (header.CrownFuelFlag == 21)
        layers.insert(layers.end(), {5, 6, 7});
    if (header.GroundFuelFlag == 21)
        layers.insert(layers.end(), {8, 9});
    BandCount = bands;
    // From here on the document is changed and nothing below returns a failure.
    Header = header;
    for (size_t i = 0; i < layers.size(); ++i) {
        const int layer = layers[i];
        GDALRasterBand* band = dataset->GetRasterBand(static_cast<int>(i) + 1);
        const char* item = band->GetMetadataItem(LcpUnitItems[layer]);
        // Set before the band is loaded, because the load is given both the header and this code.
        // A missing item counts as code 0.
        Header.UnitCodes[layer] = static_cast<int16_t>(item ? std::atoi(item) : 0);
        auto* theme = new CTheme;
        LandscapeThemes[layer] = theme;
        // A band whose rows cannot be held stays empty; the read goes on.
        theme->LoadLandscapeBand(layer, Header, band, Header.UnitCodes[layer]);
        // The same theme object is reachable both by layer, through LandscapeThemes, and in the
        // list of grids.
        GridThemes.push_back(theme);
    }

    bool haveLatitude = false;
    double latitude = 0;
    ReadProjection(dataset.get(), Projection, haveLatitude, latitude);
    // A latitude worked out from the projection replaces the file's own LATITUDE item, rounded to
    // the nearest degree: 46.6 becomes 47. Without one the item's value stays.
    if (haveLatitude)
        Header.Latitude = static_cast<int32_t>(std::lround(latitude));
    LandscapeLoaded = true;
    return 1;
}

int CQNL4Doc::OpenGeoTiffLandscape(const std::string& path) {
    auto& ui = platform::GetUi();
    // The header first; nothing of the document changes until every check has passed.
    CHeaderData header = Header;
    std::string projection;
    {
        DatasetPtr dataset = OpenReadOnly(path);
        double g[6] = {};
        if (!dataset || dataset->GetGeoTransform(g) != CE_None || !GeoTransformUsable(g)) {
            ui.Message("Error reading Landscape Header from GDAL Datasource for " + path);
            return -1;
        }
        // A dataset that reports no bands is measured as if it had one, so the size tests still
        // mean something.
        if (!LandscapeSizeUsable(dataset.get(), std::max(dataset->GetRasterCount(), 1), path, false))
            return -1;
        const bool crown = HasCrownBands(dataset.get());
        header.CrownFuelFlag = crown ? 21 : 20;
        header.GroundFuelFlag = 20;
        header.Columns = dataset->GetRasterXSize();
        header.Rows = dataset->GetRasterYSize();
        header.CellWidth = std::fabs(g[1]);
        header.CellHeight = std::fabs(g[5]);
        // Unlike in the .lcp reader, the corner keeps its fraction here.
        SetBounds(header, g[0], g[3]);
        header.LinearUnit = 0;
        // The unit codes are the standard ones; no unit metadata is read from the GeoTIFF's bands.
        std::copy(std::begin(StandardUnitCodes), std::end(StandardUnitCodes), header.UnitCodes);
        ClearLayerSummaries(header);
        bool haveLatitude = false;
        double latitude = 0;
        ReadProjection(dataset.get(), projection, haveLatitude, latitude);
        // The latitude is cut, not rounded, so 46.6 becomes 46, and 35 is used when the projection
        // yields none.
        header.Latitude = haveLatitude ? static_cast<int32_t>(std::trunc(latitude)) : 35;
    }

    // The first dataset was closed with its scope; the bands are read from a fresh one, so the
    // open and its geotransform are tested again.
    DatasetPtr dataset = OpenReadOnly(path);
    if (!dataset) {
        ui.Message("Error creating GDAL Datasource for " + path);
        return -1;
    }
    double g[6] = {};
    if (dataset->GetGeoTransform(g) != CE_None) {
        ui.Message("Error creating GeoTransform from " + path);
        return -1;
    }
    const int rasterCount = dataset->GetRasterCount();
    // Eight bands are required even when the crown bands turn out to be empty and only five are
    // loaded, because the crown test has to look at bands 6 to 8.
    if (rasterCount < 8) {
        ui.Message("Error! GeoTIFF landscapes must contain at least 8 bands.\n" + path + " contains " +
                   std::to_string(rasterCount) + " bands.\n");
        return -1;
    }
    const bool crown = HasCrownBands(dataset.get());
    header.CrownFuelFlag = crown ? 21 : 20;
    // BandCount is the number of bands loaded, not the number in the file: a ten-band GeoTIFF
    // gives 8 or 5.
    BandCount = crown ? 8 : 5;
    Header = header;
    Projection = projection;
    for (int bandNumber = 1; bandNumber <= BandCount; ++bandNumber) {
        // Ground layers are not loaded from a GeoTIFF, so there is no gap to map and layer is
        // simply band minus one.
        const int layer = bandNumber - 1;
        auto* theme = new CTheme;
        LandscapeThemes[layer] = theme;
        theme->LoadLandscapeBand(layer, Header, dataset->GetRasterBand(bandNumber), StandardUnitCodes[layer]);
        GridThemes.push_back(theme);
    }
    LandscapeLoaded = true;
    return 1;
}

// Rereads bands into the existing themes, so pointers to them stay valid. When the file can't be
// opened, the themes keep their present cells.
void CQNL4Doc::ReloadGeoTiffLandscapeBands() {
    DatasetPtr dataset = OpenReadOnly(LandscapeFile);
    if (!dataset) {
        platform::GetUi().Message("Error creating GDAL Datasource for " + LandscapeFile);
        return;
    }
    // Positions are band numbers from 1, so 4 and 5 are layers 3 and 4; the crown layers 5 to 7
    // join only if they were loaded. The first three bands are not reread.
    std::vector<int> positions = {4, 5};
    if (BandCount == 8)
        positions.insert(positions.end(), {6, 7, 8});
    for (int position : positions) {
        CTheme* theme = LandscapeThemes[position - 1];
        // A layer without a theme, or a band the file no longer has, is skipped and the rest are
        // still reloaded.
        if (theme && position <= dataset->GetRasterCount())
            theme->ReloadFromBand(dataset->GetRasterBand(position));
    }
}
