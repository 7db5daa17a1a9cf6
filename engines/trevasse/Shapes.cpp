/*
 * Moves shapes between vector form and the engine's row-by-row grid by way of in-memory GDAL
 * datasets, which the owning pointers close on every return. In one direction a file's geometries
 * are copied to scratch layers, burned into a byte raster and read out as a mask. In the other,
 * node indices are painted into a small raster, traced into polygons, and the rings copied into a
 * perimeter. Both directions register GDAL's drivers first, since neither can look up a memory
 * driver before that. They share nothing else, and failure is reported as text by the first and as
 * an empty perimeter by the second.
 */
#include "engines/trevasse/Shapes.h"

#include "engines/firescience/RegularInput.h"
#include "engines/trevasse/Trevasse.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include <cpl_conv.h>
#include <gdal.h>
#include <gdal_alg.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

namespace trevasse {

namespace {

// Drivers must be registered before any lookup by name. The once flag makes concurrent first
// callers wait until one of them has finished the registration.
void RegisterGdal() {
    static std::once_flag once;
    std::call_once(once, [] { GDALAllRegister(); });
}

struct DatasetCloser {
    void operator()(void* ds) const {
        if (ds)
            GDALClose(ds);
    }
};
using Dataset = std::unique_ptr<void, DatasetCloser>;

// A one-band byte raster whose upper left corner is at (west, north). GDAL takes columns before
// rows, and the negative row step makes row 0 the northernmost, as in the grid. With north 1000
// and cell size 30, row 2 starts at y = 940.
Dataset MemRaster(int rows, int cols, double west, double north, double cellSize, const std::string& wkt) {
    GDALDriverH mem = GDALGetDriverByName("MEM");
    if (!mem)
        return nullptr;
    Dataset ds(GDALCreate(mem, "", cols, rows, 1, GDT_Byte, nullptr));
    if (!ds)
        return nullptr;
    double transform[6] = {west, cellSize, 0, north, 0, -cellSize};
    GDALSetGeoTransform(ds.get(), transform);
    if (!wkt.empty())
        GDALSetProjection(ds.get(), wkt.c_str());
    return ds;
}

Dataset MemVector() {
    GDALDriverH mem = GDALGetDriverByName("Memory");
    return Dataset(mem ? GDALCreate(mem, "", 0, 0, 0, GDT_Unknown, nullptr) : nullptr);
}

} // namespace

std::string RasterizeShapes(const std::string& path, const GridGeometry& grid, const std::string& wkt,
                            bool fillPolygons, std::vector<uint8_t>& mask) {
    RegisterGdal();
    // Cleared before the first check, so a return ahead of the final read leaves a mask of full
    // size with nothing marked.
    mask.assign(grid.Count(), 0);
    if (path.empty())
        return "No file was given.";
    // A FIFO among the shapefile's files would hold the open for ever.
    if (std::string refusal = firescience::NotRegularWithSideFiles(path); !refusal.empty())
        return refusal;
    Dataset src(GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
    if (!src)
        return path + " cannot be opened as a shapefile.";
    Dataset shapes = MemVector();
    Dataset raster = MemRaster(grid.rows, grid.cols, grid.west, grid.north, grid.cellSize, wkt);
    if (!shapes || !raster)
        return "GDAL's memory drivers are missing.";
    // Shapes without a coordinate system are taken to be in the grid's; a grid without one takes the
    // shapes'. GDAL reprojects only between two known systems.
    OGRSpatialReferenceH gridSrs = nullptr;
    if (!wkt.empty()) {
        gridSrs = OSRNewSpatialReference(wkt.c_str());
        if (gridSrs)
            OSRSetAxisMappingStrategy(gridSrs, OAMS_TRADITIONAL_GIS_ORDER);
    }
    // Releases the grid's system on every way out, and tolerates the null of a grid without one.
    std::unique_ptr<void, void (*)(void*)> gridSrsOwner(gridSrs, [](void* p) {
        if (p)
            OSRRelease(p);
    });
    std::vector<OGRLayerH> layers;
    const int layerCount = GDALDatasetGetLayerCount(src.get());
    // Only shapes with a system of their own over a grid with one may need reprojecting. The others go
    // onto the grid through its geotransform alone: GDAL's transformer would open the projection
    // database just to compare the systems.
    bool reproject = false;
    for (int l = 0; l < layerCount && gridSrs; ++l)
        reproject = reproject || OGR_L_GetSpatialRef(GDALDatasetGetLayer(src.get(), l)) != nullptr;
    for (int l = 0; l < layerCount; ++l) {
        OGRLayerH in = GDALDatasetGetLayer(src.get(), l);
        OGRSpatialReferenceH srs = nullptr;
        // Once one layer needs reprojecting, GDAL builds the transform for all of them, so a layer
        // without a system is labelled with the grid's. Otherwise the scratch layers carry none
        // and their coordinates are used as they are.
        if (reproject)
            srs = OGR_L_GetSpatialRef(in) ? OGR_L_GetSpatialRef(in) : gridSrs;
        // The layer number keeps the names distinct within the one scratch dataset.
        OGRLayerH out = GDALDatasetCreateLayer(shapes.get(), ("shapes" + std::to_string(l)).c_str(), srs,
                                               wkbUnknown, nullptr);
        if (!out)
            continue;
        OGR_L_ResetReading(in);
        while (OGRFeatureH f = OGR_L_GetNextFeature(in)) {
            OGRGeometryH g = OGR_F_GetGeometryRef(f);
            if (g && !OGR_G_IsEmpty(g)) {
                const OGRwkbGeometryType type = wkbFlatten(OGR_G_GetGeometryType(g));
                const bool polygon = type == wkbPolygon || type == wkbMultiPolygon;
                // Outline only: the polygon's rings as lines.
                OGRGeometryH burn = polygon && !fillPolygons ? OGR_G_Boundary(g) : OGR_G_Clone(g);
                if (burn) {
                    OGRFeatureH copy = OGR_F_Create(OGR_L_GetLayerDefn(out));
                    // The copy takes over the geometry, so destroying the copy frees it too and it
                    // must not be destroyed separately.
                    OGR_F_SetGeometryDirectly(copy, burn);
                    if (OGR_L_CreateFeature(out, copy) != OGRERR_NONE) {
                        OGR_F_Destroy(copy);
                        OGR_F_Destroy(f);
                        return "A shape of " + path + " cannot be read.";
                    }
                    OGR_F_Destroy(copy);
                }
            }
            OGR_F_Destroy(f);
        }
        layers.push_back(out);
    }
    if (layers.empty())
        return path + " holds no shapes.";
    int band = 1;
    // One burn value per layer, matching the layers that were really created rather than those of
    // the file.
    std::vector<double> burnValues(layers.size(), 1.0);
    // Without this option GDAL would burn a filled polygon only into cells whose centre lies
    // inside, and thin lines would skip cells they merely clip.
    char allTouched[] = "ALL_TOUCHED=TRUE";
    char* options[] = {allTouched, nullptr};
    // With no source dataset the transformer goes straight from map coordinates to the raster's
    // pixels. It stays null when reprojecting, which makes GDALRasterizeLayers build its own from
    // each layer's system to the raster's.
    std::unique_ptr<void, void (*)(void*)> plain(
        reproject ? nullptr : GDALCreateGenImgProjTransformer2(nullptr, raster.get(), nullptr), [](void* p) {
            if (p)
                GDALDestroyGenImgProjTransformer(p);
        });
    if (!reproject && !plain)
        return path + " cannot be rasterised onto the grid.";
    if (GDALRasterizeLayers(raster.get(), 1, &band, static_cast<int>(layers.size()), layers.data(),
                            plain ? GDALGenImgProjTransform : nullptr, plain.get(), burnValues.data(),
                            options, nullptr, nullptr) != CE_None)
        return path + " cannot be rasterised onto the grid.";
    // The band comes out row by row from the north, so the cell at row r and column c lands at r *
    // cols + c, the order of the grid's nodes.
    GDALRasterBandH b = GDALGetRasterBand(raster.get(), 1);
    if (GDALRasterIO(b, GF_Read, 0, 0, grid.cols, grid.rows, mask.data(), grid.cols, grid.rows, GDT_Byte, 0,
                     0) != CE_None)
        return path + " cannot be rasterised onto the grid.";
    return {};
}

void OutlineNodes(const GridGeometry& grid, const std::vector<int32_t>& nodes, CPerimeter& perimeter) {
    RegisterGdal();
    // Emptied first, so no nodes or a GDAL failure leaves a perimeter without lines instead of the
    // previous outline.
    perimeter.SetNumLines(0);
    if (nodes.empty())
        return;
    // Only the bounding box of the nodes is rastered, which keeps the work in proportion to the
    // fire and not the grid. In a grid of 100 columns, node 305 is row 3, column 5. The starting
    // values lie outside the grid, so the first node replaces all four.
    int r0 = grid.rows, r1 = -1, c0 = grid.cols, c1 = -1;
    for (int32_t n : nodes) {
        const int r = n / grid.cols, c = n % grid.cols;
        r0 = std::min(r0, r);
        r1 = std::max(r1, r);
        c0 = std::min(c0, c);
        c1 = std::max(c1, c);
    }
    const int rows = r1 - r0 + 1, cols = c1 - c0 + 1;
    std::vector<uint8_t> burned(static_cast<size_t>(rows) * cols, 0);
    for (int32_t n : nodes)
        burned[static_cast<size_t>(n / grid.cols - r0) * cols + (n % grid.cols - c0)] = 1;
    // The origin moves with the box: with 30 m cells and c0 = 5, its west edge lies 150 m east of
    // the grid's, so the traced coordinates are already map coordinates.
    Dataset raster = MemRaster(rows, cols, grid.west + c0 * grid.cellSize, grid.north - r0 * grid.cellSize,
                               grid.cellSize, "");
    Dataset shapes = MemVector();
    if (!raster || !shapes)
        return;
    GDALRasterBandH band = GDALGetRasterBand(raster.get(), 1);
    if (GDALRasterIO(band, GF_Write, 0, 0, cols, rows, burned.data(), cols, rows, GDT_Byte, 0, 0) != CE_None)
        return;
    OGRLayerH layer = GDALDatasetCreateLayer(shapes.get(), "outline", nullptr, wkbPolygon, nullptr);
    if (!layer)
        return;
    // GDALPolygonize writes each polygon's cell value to field 0, which is this one.
    OGRFieldDefnH field = OGR_Fld_Create("burned", OFTInteger);
    OGR_L_CreateField(layer, field, TRUE);
    OGR_Fld_Destroy(field);
    char connected[] = "8CONNECTED=8";
    char* options[] = {connected, nullptr};
    // The band serves as its own mask: cells of value 0 are left out, so the unburned surroundings
    // and islands give no polygons of their own.
    if (GDALPolygonize(band, band, layer, 0, options, nullptr, nullptr) != CE_None)
        return;
    // The rings are borrowed from the features, so the features are kept until the points have
    // been copied.
    std::vector<OGRGeometryH> rings;
    std::vector<OGRFeatureH> features;
    OGR_L_ResetReading(layer);
    while (OGRFeatureH f = OGR_L_GetNextFeature(layer)) {
        features.push_back(f);
        OGRGeometryH g = OGR_F_GetGeometryRef(f);
        if (!g)
            continue;
        // A polygon's first ring is its outer one and the rest are its holes; each becomes a line
        // of its own.
        for (int k = 0; k < OGR_G_GetGeometryCount(g); ++k)
            rings.push_back(OGR_G_GetGeometryRef(g, k));
    }
    perimeter.SetNumLines(static_cast<int>(rings.size()));
    for (size_t k = 0; k < rings.size(); ++k) {
        CPerimeterLine* line = perimeter.GetLine(static_cast<int>(k));
        const int points = OGR_G_GetPointCount(rings[k]);
        line->SetNumPoints(points);
        for (int p = 0; p < points; ++p)
            line->SetPoint(p, static_cast<float>(OGR_G_GetX(rings[k], p)),
                           static_cast<float>(OGR_G_GetY(rings[k], p)));
    }
    for (OGRFeatureH f : features)
        OGR_F_Destroy(f);
}

} // namespace trevasse
