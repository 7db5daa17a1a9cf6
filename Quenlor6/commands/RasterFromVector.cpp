#include "Quenlor6/commands/RasterFromVector.h"

#include "Quenlor6/commands/ThemeCommands.h"
#include "Quenlor6/document/DocDialogHooks.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/VectorTheme.h"
#include "platform/core/CFormat.h"
#include "platform/core/Paths.h"
#include "platform/core/Ui.h"

#include <gdal_alg.h>
#include <gdal_priv.h>
#include <ogr_geometry.h>
#include <shapefil.h>

#include <cmath>
#include <memory>

using platform::GetUi;

namespace {

struct DatasetCloser {
    void operator()(GDALDataset* dataset) const { GDALClose(dataset); }
};

std::unique_ptr<OGRPolygon> MakePolygon(const VectorShape& shape) {
    auto polygon = std::make_unique<OGRPolygon>();
    for (int32_t part = 0; part < shape.PartCount(); ++part) {
        OGRLinearRing ring;
        for (int32_t v = shape.PartBegin(part); v < shape.PartEnd(part); ++v)
            ring.addPoint(shape.X[static_cast<size_t>(v)], shape.Y[static_cast<size_t>(v)]);
        if (ring.getNumPoints() < 3)
            continue;
        ring.closeRings();
        polygon->addRing(&ring);
    }
    return polygon;
}

} // namespace

bool RasterizeVectorTheme(const CVectorTheme& theme, const std::string& field, double cellSize, double south,
                          double north, double west, double east, std::vector<float>& grid, int& rows,
                          int& columns) {
    grid.clear();
    rows = columns = 0;
    if (cellSize <= 0)
        return false;
    rows = static_cast<int>(std::lround((north - south) / cellSize));
    columns = static_cast<int>(std::lround((east - west) / cellSize));
    if (rows <= 0 || columns <= 0) {
        GetUi().Message("Can not create raster theme.\nThe landscape has no cells.");
        return false;
    }

    DBFHandle table = DBFOpen(platform::ReplaceExtension(theme.SourcePath, ".dbf").c_str(), "rb");
    const int fieldIndex = table ? DBFGetFieldIndex(table, field.c_str()) : -1;
    if (fieldIndex < 0) {
        if (table)
            DBFClose(table);
        GetUi().Message(
            platform::Format("Can not create raster theme.\nThe field '%s' can not be read.", field.c_str()));
        return false;
    }
    std::vector<std::unique_ptr<OGRPolygon>> polygons;
    std::vector<double> values;
    const int records = DBFGetRecordCount(table);
    for (int i = 0; i < theme.GetShapeCount() && i < records; ++i) {
        const VectorShape* shape = theme.Shapes[static_cast<size_t>(i)].get();
        if (!shape || DBFIsAttributeNULL(table, i, fieldIndex))
            continue;
        auto polygon = MakePolygon(*shape);
        if (polygon->IsEmpty())
            continue;
        values.push_back(DBFReadDoubleAttribute(table, i, fieldIndex));
        polygons.push_back(std::move(polygon));
    }
    DBFClose(table);

    GDALDriver* memory = GetGDALDriverManager()->GetDriverByName("MEM");
    std::unique_ptr<GDALDataset, DatasetCloser> raster(
        memory ? memory->Create("", columns, rows, 1, GDT_Float32, nullptr) : nullptr);
    if (!raster) {
        GetUi().Message("Can not create raster theme.\nOut of memory.");
        return false;
    }
    double transform[6] = {west, cellSize, 0, north, 0, -cellSize};
    raster->SetGeoTransform(transform);
    GDALRasterBand* band = raster->GetRasterBand(1);
    band->Fill(-9999.0);
    std::vector<OGRGeometryH> handles;
    for (auto& polygon : polygons)
        handles.push_back(OGRGeometry::ToHandle(polygon.get()));
    int bandList[1] = {1};
    if (!handles.empty() &&
        GDALRasterizeGeometries(GDALDataset::ToHandle(raster.get()), 1, bandList,
                                static_cast<int>(handles.size()), handles.data(), nullptr, nullptr,
                                values.data(), nullptr, nullptr, nullptr) != CE_None) {
        GetUi().Message("Can not create raster theme.");
        return false;
    }
    grid.resize(static_cast<size_t>(rows) * static_cast<size_t>(columns));
    if (band->RasterIO(GF_Read, 0, 0, columns, rows, grid.data(), columns, rows, GDT_Float32, 0, 0) !=
        CE_None) {
        grid.clear();
        return false;
    }
    return true;
}

bool OnCreateRasterTheme(CQNL4Doc& document, CVectorTheme& theme, bool runPerimeters) {
    HostWaitCursor wait(document.GetHost());
    if (theme.ShapeType != 5 || runPerimeters || theme.PerimeterFlag) {
        GetUi().Message("Can not create raster theme.\nVector theme must be a polygon theme and can not be "
                        "Quenlor/Vantrel burn perimeters");
        return false;
    }
    const auto& choose = GetDocDialogHooks().ChooseRasterField;
    if (!choose || !document.ActiveArea)
        return false;
    const std::optional<RasterThemeChoice> choice = choose(document, theme);
    if (!choice)
        return false;
    const CHeaderData& header = document.Header;
    std::vector<float> grid;
    int rows = 0, columns = 0;
    if (!RasterizeVectorTheme(theme, choice->Field, header.CellWidth, header.SouthEdge, header.NorthEdge,
                              header.WestEdge, header.EastEdge, grid, rows, columns))
        return false;
    CTheme temporary;
    if (temporary.CreateFromFloatGrid(choice->Name, header.SouthEdge, header.WestEdge, header.CellWidth,
                                      header.CellWidth, rows, columns, -9999.0f, grid.data(), 0, 10) <= 0)
        return false;
    grid = {};

    platform::FileRequest request;
    request.defaultExt = "asc";
    request.filter = "ASCII Grid files (*.asc)|*.asc||";
    request.overwritePrompt = true;
    const std::optional<std::string> path = GetUi().SaveFile(request);
    if (!path)
        return false;
    if (document.ActiveArea->SaveThemeAsAsciiGrid(&temporary, *path) != 0)
        return false;
    auto added = std::make_unique<CTheme>();
    if (added->LoadGridFile(10, *path) <= 0)
        return false;
    AddGridThemeToDocument(document, added.release());
    document.UpdateAllViews(HintListsChanged);
    document.SetModifiedFlag(true);
    if (document.PointDialog)
        document.PointDialog->Rebuild();
    return true;
}
