/*
 * Writes the small landscapes that the document tests and benches load, and supplies their scratch
 * folders, fake host and GDAL setup. Both writers ask a fill function for every cell by band, row
 * and column, counted from 0; the pattern functions here serve as such fills. The LCP writer lays
 * out the bytes itself, while the TIFF writer needs GDAL's drivers registered first. The
 * environment at the end does that when googletest runs the tests, so a program with its own main
 * cannot rely on it.
 */
#include "DocFixtures.h"

#include "tests/support/GdalRaster.h"

#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

ScratchFolder::ScratchFolder() {
    // mkdtemp overwrites the X's in place, so this must be a writable array, and the path is taken
    // from it afterwards.
    char pattern[] = "/tmp/qnl-doc-XXXXXX";
    if (!mkdtemp(pattern))
        throw std::runtime_error("mkdtemp failed");
    path = pattern;
}

ScratchFolder::~ScratchFolder() {
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

void WriteLcp(const std::string& path, const LcpSpec& spec, const BandFill& fill) {
    CHeaderData header;
    // 21 marks a group of layers as present and 20 as absent: 7 bands have ground fuels, 8 have
    // crown fuels, 10 have both, and other counts neither.
    header.CrownFuelFlag = spec.bands == 8 || spec.bands == 10 ? 21 : 20;
    header.GroundFuelFlag = spec.bands == 7 || spec.bands == 10 ? 21 : 20;
    header.Latitude = spec.latitude;
    header.Columns = spec.columns;
    header.Rows = spec.rows;
    header.CellWidth = spec.cellSize;
    header.CellHeight = spec.cellSize;
    header.WestEdge = spec.west;
    header.EastEdge = spec.west + spec.columns * spec.cellSize;
    header.NorthEdge = spec.north;
    header.SouthEdge = spec.north - spec.rows * spec.cellSize;
    header.WindowWest = header.WestEdge;
    header.WindowEast = header.EastEdge;
    header.WindowSouth = header.SouthEdge;
    header.WindowNorth = header.NorthEdge;
    for (int i = 0; i < 10; ++i) {
        header.UnitCodes[i] = spec.unitCodes[i];
        header.Layers[i].ValueCount = -1;
        header.Layers[i].Values[0] = -9999;
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        throw std::runtime_error("cannot write " + path);
    header.Write(file);
    // The cells must start exactly at this offset, wherever writing the header left the file
    // position.
    std::fseek(file, CHeaderData::HeaderSize, SEEK_SET);
    // All bands of a cell stand together, two bytes each. With 12 columns and 8 bands, band 3 of
    // row 1, column 0 lies 2 * (12 * 8 + 3) = 198 bytes after the header.
    for (int r = 0; r < spec.rows; ++r)
        for (int c = 0; c < spec.columns; ++c)
            for (int b = 0; b < spec.bands; ++b) {
                // Fill values must fit 16 bits; larger ones would be cut.
                const int16_t v = static_cast<int16_t>(fill(b, r, c));
                std::fwrite(&v, 2, 1, file);
            }
    std::fclose(file);
    if (!spec.prjWkt.empty()) {
        OGRSpatialReference srs;
        srs.importFromWkt(spec.prjWkt.c_str());
        srs.morphToESRI();
        char* esri = nullptr;
        srs.exportToWkt(&esri);
        // Drops four characters, so the path must end in a dot and three letters: land.lcp gives
        // land.prj.
        const std::string prj = path.substr(0, path.size() - 4) + ".prj";
        std::FILE* p = std::fopen(prj.c_str(), "wb");
        std::fputs(esri, p);
        std::fclose(p);
        CPLFree(esri);
    }
}

std::string WriteLcpIn(const ScratchFolder& folder, const LcpSpec& spec, const BandFill& fill,
                       const std::string& name) {
    const std::string path = folder.File(name);
    WriteLcp(path, spec, fill);
    return path;
}

int FuelStripes(int band, int, int column) {
    return band == 3 ? 101 + column % 3 : 5;
}

// Changes only band 0 and leaves the rest to FuelStripes: row 2, column 3 has elevation 1023 and
// model 101.
int FuelStripesOnRise(int band, int row, int column) {
    return band == 0 ? 1000 + row * 10 + column : FuelStripes(band, row, column);
}

int FuelStripesUnderCover(int band, int row, int column) {
    return band == 4 ? 40 : FuelStripesOnRise(band, row, column);
}

int CrownStand(int band, int row, int column) {
    switch (band) {
    case 0:
        return 1500 + row * 100;
    case 3:
        return column == 0 ? 101 : 102;
    case 4:
        return 40;
    case 5:
        return 200;
    case 6:
        return 50;
    case 7:
        return 10;
    default:
        return 5;
    }
}

void WriteTiffLandscape(const std::string& path, int bands, int rows, int columns, double cellSize,
                        double west, double north, const BandFill& fill, const std::string& wkt) {
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
    GDALDataset* ds = driver->Create(path.c_str(), columns, rows, bands, GDT_Int32, nullptr);
    // The cell height is negative because rows run down from the north edge.
    double g[6] = {west, cellSize, 0, north, 0, -cellSize};
    ds->SetGeoTransform(g);
    if (!wkt.empty())
        ds->SetProjection(wkt.c_str());
    std::vector<int32_t> row(static_cast<size_t>(columns));
    for (int b = 0; b < bands; ++b)
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c)
                row[static_cast<size_t>(c)] = fill(b, r, c);
            // GDAL counts bands from 1, the fill from 0.
            if (ds->GetRasterBand(b + 1)->RasterIO(GF_Write, 0, r, columns, 1, row.data(), columns, 1,
                                                   GDT_Int32, 0, 0) != CE_None)
                throw std::runtime_error("RasterIO failed");
        }
    // Closing flushes the dataset; until then the file may be incomplete.
    GDALClose(ds);
}

// Ignores the image and hands out a recording canvas, so nothing is painted; the counter shows how
// many were asked for.
std::unique_ptr<Canvas> FakeDocumentHost::CreateImageCanvas(RgbImage&) {
    ++canvasesMade;
    return std::make_unique<RecordingCanvas>();
}

std::string Utm11Wkt() {
    return testgdal::EpsgWkt(32611);
}

#include "Quenlor6/themes/ThemeSettings.h"

#include <gtest/gtest.h>

namespace {
struct DocumentTestEnvironment : ::testing::Environment {
    void SetUp() override {
        GDALAllRegister();
        CPLSetConfigOption("CPL_LOG", "/dev/null");
        folder = std::make_unique<ScratchFolder>();
        SetThemeTempFolder(folder->Path());
    }
    // Removes the folder while the program is still running normally, not during static
    // destruction.
    void TearDown() override { folder.reset(); }
    std::unique_ptr<ScratchFolder> folder;
};
// Registered during static initialisation, before the tests run. Googletest owns the object and
// deletes it.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new DocumentTestEnvironment);
} // namespace
