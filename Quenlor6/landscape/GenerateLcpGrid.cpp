/*
 * Establishes the grid definition that the themes of a landscape share and checks further files
 * against it. The first file that passes a check supplies the size, corner and cell size, and
 * extentEstablished then turns later calls into pure comparisons. Text grids are checked by their
 * header lines, other rasters through CTheme. The latitude is computed from the centre of the
 * grid, so the extent must be filled in before a projection is applied.
 */
#include "Quenlor6/landscape/GenerateLcpGrid.h"

#include "Quenlor6/themes/Theme.h"
#include "platform/core/CFormat.h"
#include "platform/core/RegularFile.h"
#include "platform/core/Ui.h"

#include <ogr_spatialref.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

using platform::Format;

namespace {

constexpr int GenericGridLayer = 10;
constexpr double EdgeSlack = 1e-7; // far below any cell size, above the rounding of map coordinates

// A word of at most 255 characters; a longer one is cut, so it never matches a keyword.
bool ReadWord(std::FILE* file, std::string& word) {
    word.clear();
    int c = std::fgetc(file);
    while (c != EOF && std::isspace(c))
        c = std::fgetc(file);
    while (c != EOF && !std::isspace(c)) {
        // Characters beyond the limit are dropped but still read, so the next call starts after
        // the long word instead of inside it. Upper case lets the keywords match however the file
        // spells them.
        if (word.size() < 256)
            word.push_back(static_cast<char>(std::toupper(c)));
        c = std::fgetc(file);
    }
    return !word.empty();
}

// Reads one "KEYWORD number" header entry. It returns false at the end of the file or when the
// second word does not convert, and word may already be filled by then.
bool ReadPair(std::FILE* file, std::string& word, double& value) {
    std::string text;
    if (!ReadWord(file, word) || !ReadWord(file, text))
        return false;
    return platform::ToDouble(text, value);
}

// A dot counts only after the last slash: "maps/area.ASC" gives "asc", while "maps.old/area" gives
// an empty text.
std::string LowerExtension(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string extension = path.substr(dot);
    while (!extension.empty() && extension.front() == '.')
        extension.erase(0, 1);
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

} // namespace

// Expects the five header entries in a fixed order and stops at the first that is missing or
// different. On a first file each field is stored and then compared with itself, so the same code
// serves both cases. Values stored by a first file that fails are overwritten by the next one,
// because extentEstablished is still false.
bool GenerateLcpGrid::CheckAsciiGridHeader(const std::string& path) {
    std::FILE* file = platform::OpenRegularFile(path, "rb");
    if (!file) {
        platform::GetUi().Message(Format("Error opening %s", path.c_str()));
        return false;
    }
    const char* keywords[5] = {"NCOLS", "NROWS", "XLLCORNER", "YLLCORNER", "CELLSIZE"};
    std::string failure;
    for (int i = 0; i < 5 && failure.empty(); ++i) {
        std::string word;
        double value = 0;
        const bool read = ReadPair(file, word, value);
        if (!read || word != keywords[i]) {
            failure = Format("Error, %s field not found where it is supposed to be.", keywords[i]);
            break;
        }
        switch (i) {
        case 0:
            if (!extentEstablished)
                columns = static_cast<int>(value);
            // Both sides are compared as whole numbers, after the fraction has been cut.
            if (static_cast<int>(value) != columns)
                failure = Format("Error, incorrect NCOLS field.\nExpected %ld, found %ld",
                                 static_cast<long>(columns), static_cast<long>(value));
            break;
        case 1:
            if (!extentEstablished)
                rows = static_cast<int>(value);
            if (static_cast<int>(value) != rows)
                failure = Format("Error, incorrect NROWS field.\nExpected %ld, found %ld",
                                 static_cast<long>(rows), static_cast<long>(value));
            break;
        case 2:
            if (!extentEstablished)
                lowerLeftX = referenceX = value;
            // The comparison uses referenceX, which is set together with lowerLeftX, and it is
            // exact: a text header gets no tolerance, unlike the edges in CheckGeoTiffGrid.
            if (value != referenceX)
                failure =
                    Format("Error, incorrect XLLCORNER field.\nExpected %f, found %f", referenceX, value);
            break;
        case 3:
            if (!extentEstablished)
                lowerLeftY = referenceY = value;
            if (value != referenceY)
                failure =
                    Format("Error, incorrect YLLCORNER field.\nExpected %f, found %f", referenceY, value);
            break;
        default:
            if (!extentEstablished)
                cellSize = value;
            if (value != cellSize)
                failure = Format("Error, incorrect cell size field.\nExpected %f, found %f", cellSize, value);
            break;
        }
    }
    std::fclose(file);
    if (!failure.empty()) {
        platform::GetUi().Message(failure);
        return false;
    }
    // Set only once all five entries have passed, so a rejected file cannot become the measure for
    // later ones.
    extentEstablished = true;
    return true;
}

bool GenerateLcpGrid::CheckGeoTiffGrid(const std::string& path) {
    auto theme = std::make_unique<CTheme>();
    // A raster without a geotransform loads with only its size known: it lies nowhere, so it is
    // refused like a file that does not open.
    if (theme->LoadGridFile(GenericGridLayer, path) != 1) {
        platform::GetUi().Message(Format("Error opening %s as GeoTIFF", path.c_str()));
        return false;
    }
    // Tells whether this raster defines the grid or is compared with it. Each step below runs only
    // while failure is empty, so the first mismatch is the one reported and later fields are left
    // alone.
    const bool established = extentEstablished;
    std::string failure;
    if (!established)
        columns = theme->Columns;
    if (theme->Columns != columns)
        failure = Format("Error, incorrect number of columns.\nExpected %ld, found %ld",
                         static_cast<long>(columns), static_cast<long>(theme->Columns));
    if (failure.empty()) {
        if (!established)
            rows = theme->Rows;
        if (theme->Rows != rows)
            failure = Format("Error, incorrect number of rows\nExpected %ld, found %ld",
                             static_cast<long>(rows), static_cast<long>(theme->Rows));
    }
    if (failure.empty()) {
        if (!established)
            lowerLeftX = referenceX = theme->West;
        // Decimal edges are compared as decimals: a west edge 0.1 off passes, a south edge 0.1 off fails.
        if (!(std::fabs(theme->West - referenceX) <= 0.1 + EdgeSlack))
            failure =
                Format("Error, incorrect West bounds value.\nExpected %f, found %f", referenceX, theme->West);
    }
    if (failure.empty()) {
        if (!established)
            lowerLeftY = referenceY = theme->South;
        // The slack absorbs rounding in the subtraction: an edge 0.1 off may come out as
        // 0.09999999 and must still fail here. Writing the test as a negation also refuses NaN,
        // for which every such comparison is false.
        if (!(std::fabs(theme->South - referenceY) < 0.1 - EdgeSlack))
            failure = Format("Error, incorrect South bounds value.\nExpected %f, found %f", referenceY,
                             theme->South);
    }
    if (failure.empty()) {
        if (!established)
            cellSize = theme->CellWidth;
        if (theme->CellWidth != cellSize)
            failure = Format("Error, incorrect cell size field.\nExpected %f, found %f", cellSize,
                             theme->CellWidth);
    }
    if (!failure.empty()) {
        platform::GetUi().Message(failure);
        return false;
    }
    // Only the raster that defines the grid supplies the projection and latitude; one checked
    // after a text grid leaves them as they are. This must follow the steps above, since the
    // latitude is worked out from the stored extent.
    if (!established) {
        projectionText = theme->ProjectionText;
        SetLatitudeFromWkt(projectionText);
    }
    extentEstablished = true;
    return true;
}

// Takes over a file's extent without comparing it and without setting extentEstablished, so the
// next check of a file still defines the grid afresh.
void GenerateLcpGrid::ReadFirstGridExtent(const std::string& path) {
    if (LowerExtension(path) == "asc") {
        std::FILE* file = platform::OpenRegularFile(path, "rb");
        if (!file) {
            platform::GetUi().Message(Format("Error opening %s", path.c_str()));
            return;
        }
        // The entries are taken by position and their keywords are not looked at. Entries after
        // the first unreadable one stay 0, and BuildLandscape refuses a definition with 0 columns
        // or rows.
        double values[5] = {};
        std::string word;
        for (double& value : values)
            if (!ReadPair(file, word, value))
                break;
        std::fclose(file);
        columns = static_cast<int>(values[0]);
        rows = static_cast<int>(values[1]);
        lowerLeftX = referenceX = values[2];
        lowerLeftY = referenceY = values[3];
        cellSize = values[4];
        return;
    }
    CTheme theme;
    // A raster that does not load leaves the definition unchanged, and no message is shown from
    // here.
    if (theme.LoadGridFile(GenericGridLayer, path) != 1)
        return;
    cellSize = theme.CellWidth;
    rows = theme.Rows;
    columns = theme.Columns;
    lowerLeftX = referenceX = theme.West;
    lowerLeftY = referenceY = theme.South;
}

// Projects the centre of the grid to WGS84 and keeps its latitude in whole degrees. On an empty or
// unusable projection, or a failed transformation, the previous latitude stays.
void GenerateLcpGrid::SetLatitudeFromWkt(const std::string& wkt) {
    if (wkt.empty())
        return;
    OGRSpatialReference source;
    if (source.importFromWkt(wkt.c_str()) != OGRERR_NONE)
        return;
    // Without this order on both sides GDAL may follow the axis order of the definition, which for
    // WGS84 puts latitude first, and y would then return the longitude. It has to be set before
    // the transformation is created.
    source.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    OGRSpatialReference target;
    target.SetWellKnownGeogCS("WGS84");
    target.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    std::unique_ptr<OGRCoordinateTransformation> transform(
        OGRCreateCoordinateTransformation(&source, &target));
    if (!transform)
        return;
    // Half the extent is added to the lower left corner: from 1000 with 100 rows of 30, y becomes
    // 2500.
    double x = referenceX + columns * cellSize * 0.5;
    double y = referenceY + rows * cellSize * 0.5;
    if (!transform->Transform(1, &x, &y))
        return;
    latitude = std::round(y); // halves away from zero
}

bool ReadEsriPrj(const std::string& path, OGRSpatialReference& reference) {
    std::ifstream in;
    platform::OpenRegularStream(in, path, std::ios::in);
    if (!in)
        return false;
    std::stringstream text;
    text << in.rdbuf();
    const std::string lines = text.str();
    // The whole file goes in as a single entry of a null-terminated list. The entry points into
    // lines, which must stay alive during the import.
    const char* list[] = {lines.c_str(), nullptr};
    return reference.importFromESRI(const_cast<char**>(list)) == OGRERR_NONE;
}

std::string WktFromPrj(const std::string& path) {
    OGRSpatialReference reference;
    if (!ReadEsriPrj(path, reference))
        return {};
    char* wkt = nullptr;
    std::string result;
    if (reference.exportToWkt(&wkt) == OGRERR_NONE && wkt)
        result = wkt;
    // GDAL allocates the text, so it is released with CPLFree after being copied into result; this
    // also runs when the export failed.
    CPLFree(wkt);
    return result;
}

// Needs the extent to be set already, like SetLatitudeFromWkt; a file that gives no projection
// leaves the latitude as it was.
void GenerateLcpGrid::SetLatitudeFromPrj(const std::string& path) {
    const std::string wkt = WktFromPrj(path);
    if (!wkt.empty())
        SetLatitudeFromWkt(wkt);
}
