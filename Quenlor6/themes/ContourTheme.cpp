// Contour themes: generation through GDAL, drawing, the binary project file and the shapefile.

#include "Quenlor6/themes/ContourTheme.h"

#include "Quenlor6/common/LayerTypes.h"
#include "Quenlor6/themes/DashedLine.h"
#include "Quenlor6/themes/GdalSupport.h"
#include "Quenlor6/themes/OverlayBinary.h"
#include "Quenlor6/themes/ShapeSupport.h"
#include "Quenlor6/themes/ShapefileWriting.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/ThemeLegendData.h"

#include "platform/core/CFormat.h"
#include "platform/core/Canvas.h"
#include "platform/core/ProgressChannel.h"
#include "platform/core/Ui.h"

#include <cpl_error.h>
#include <cpl_string.h>
#include <gdal_alg.h>
#include <gdal_priv.h>
#include <memory>
#include <ogrsf_frmts.h>
#include <shapefil.h>

namespace {

// GDAL calls this with the finished fraction from 0 to 1, so 0.579 is posted as 57. The argument
// must be the ProgressSink pointer that Generate passes. Returning TRUE lets GDAL carry on; a
// cancel request is looked at in Generate, before and after the GDAL run.
int CPL_STDCALL ContourProgress(double complete, const char*, void* arg) {
    auto* sink = static_cast<platform::ProgressSink*>(arg);
    const double percent = std::clamp(std::trunc(complete * 100.0), 0.0, 100.0);
    sink->PostPercent(static_cast<int>(percent));
    return TRUE;
}

// Copies one GDAL line into the theme as a new contour. A null line, such as the exterior ring of
// an empty polygon, adds nothing. Coordinates are narrowed to float, so a northing near 4,000,000
// is kept to the nearest 0.25.
void AppendLine(CContourTheme& theme, const OGRLineString* line, double level) {
    if (!line)
        return;
    ContourLine out;
    out.Level = static_cast<float>(level);
    const int n = line->getNumPoints();
    out.Points.reserve(static_cast<size_t>(std::max(n, 0)));
    for (int i = 0; i < n; ++i)
        out.Points.push_back({static_cast<float>(line->getX(i)), static_cast<float>(line->getY(i))});
    theme.Lines.push_back(std::move(out));
}

// A list built with CSLAddString must be released with CSLDestroy, which frees the strings as well
// as the array.
struct CslDeleter {
    void operator()(char** list) const { CSLDestroy(list); }
};

} // namespace

// Builds the option texts for GDALContourGenerateEx. A positive interval wins over the legend:
// interval 50 with base 10 gives LEVEL_INTERVAL=50.000000 and LEVEL_BASE=10.000000. Otherwise the
// class values become the levels, so classes 10 and 20 give FIXED_LEVELS=10.000000,20.000000. The
// field numbers are positions in the layer that Generate creates, where 0 is the ID field, so both
// places must change together.
std::vector<std::string> CContourTheme::BuildOptions(float interval, float base,
                                                     const CThemeLegendData* legend, bool polygons,
                                                     float noData) {
    std::vector<std::string> options;
    if (interval > 0) {
        options.push_back(platform::Format("LEVEL_INTERVAL=%f", interval));
        if (base > 0)
            options.push_back(platform::Format("LEVEL_BASE=%f", base));
    } else if (legend) {
        std::string levels = "FIXED_LEVELS=";
        for (int32_t i = 0; i < legend->GetClassCount(); ++i) {
            char value[32];
            std::snprintf(value, sizeof value, "%f", static_cast<double>(legend->GetClass(i).GetValue()));
            if (i > 0)
                levels += ",";
            levels += value;
        }
        options.push_back(levels);
    }
    if (polygons) {
        options.push_back("ELEV_FIELD_MIN=1");
        options.push_back("ELEV_FIELD_MAX=2");
        options.push_back("POLYGONIZE=YES");
    } else {
        options.push_back("ELEV_FIELD=1");
    }
    // Nineteen significant digits let the float marker survive the trip through text, however
    // large or small it is.
    options.push_back(platform::Format("NODATA=%.19g", static_cast<double>(noData)));
    return options;
}

// Copies the grid into an in-memory raster, lets GDAL contour it into an in-memory vector layer,
// and reads the resulting features back as contour lines. Name, bounds, unit and style are set
// before most of the checks, so they may have changed even when the result is false. The old lines
// stay until GDAL has succeeded.
bool CContourTheme::Generate(CContourTheme& theme, const CTheme* grid, float interval, float base,
                             const CThemeLegendData* legend, const ContourStyle& style,
                             platform::ProgressSink* progress, bool polygons, bool outlines) {
    theme.PolygonFlag = polygons ? 1 : 0;
    if (!grid)
        return false;
    if (progress)
        progress->PostStatus("Contouring...");
    theme.Interval = interval;
    const int16_t unit = GetThemeUnitCode(grid->LayerType, legend ? legend->GetUnitsIndex() : 0);
    theme.UnitCode = unit < 0 ? 0 : unit;
    theme.Name = grid->Name;
    theme.North = grid->North;
    theme.East = grid->East;
    theme.South = grid->South;
    theme.West = grid->West;
    theme.Color = style.Color;
    theme.LineStyle = style.LineStyle;
    theme.LineWidth = style.LineWidth;
    // Fixed levels come from a legend: without one there is nothing to contour at.
    if (interval <= 0 && !legend)
        return false;
    if (grid->Rows <= 0 || grid->Columns <= 0)
        return false;

    EnsureGdalRegistered();
    // GDAL errors are silenced until this object goes out of scope, so failures show only through
    // the return values tested below.
    CPLErrorHandlerPusher quiet(CPLQuietErrorHandler);
    GDALDriver* memDriver = GetGDALDriverManager()->GetDriverByName("MEM");
    if (!memDriver)
        return false;
    std::unique_ptr<GDALDataset> raster(
        memDriver->Create("", grid->Columns, grid->Rows, 1, GDT_Float32, nullptr));
    if (!raster)
        return false;
    // The origin is the north-west corner and the row step is negative because row 0 is the
    // northernmost. With 30-unit cells, row 2 starts at North - 60. This makes GDAL return points
    // in map coordinates instead of cell numbers.
    double transform[6] = {grid->West, grid->CellWidth, 0, grid->North, 0, -grid->CellHeight};
    raster->SetGeoTransform(transform);
    GDALRasterBand* band = raster->GetRasterBand(1);
    std::vector<float> row(static_cast<size_t>(grid->Columns));
    for (int32_t r = 0; r < grid->Rows; ++r) {
        for (int32_t c = 0; c < grid->Columns; ++c) {
            float v = grid->GetCellValue(c, r);
            // Values are converted to the legend's display units, so interval and levels are in
            // those units too. No-data cells skip the conversion; a converted marker would no
            // longer equal the NODATA option and would be contoured as a real value.
            if (legend && v != grid->NoDataValue)
                v = grid->GetDisplayValue(v, *legend);
            row[static_cast<size_t>(c)] = v;
        }
        if (band->RasterIO(GF_Write, 0, r, grid->Columns, 1, row.data(), grid->Columns, 1, GDT_Float32, 0, 0,
                           nullptr) != CE_None)
            return false;
    }
    band->SetNoDataValue(grid->NoDataValue);

    GDALDriver* vectorDriver = GetGDALDriverManager()->GetDriverByName("Memory");
    std::unique_ptr<GDALDataset> source(
        vectorDriver ? vectorDriver->Create("memData", 0, 0, 0, GDT_Unknown, nullptr) : nullptr);
    if (!source)
        return false;
    // The layer belongs to the source dataset and is valid only as long as that lives.
    OGRLayer* layer = source->CreateLayer("memLayer", nullptr, wkbMultiLineString, nullptr);
    if (!layer)
        return false;
    // ID must be created first, to take index 0 and leave 1 and 2 for the level fields named in
    // the options.
    OGRFieldDefn idField("ID", OFTInteger);
    idField.SetWidth(8);
    bool fieldsMade = layer->CreateField(&idField) == OGRERR_NONE;
    const std::vector<std::string> levelNames =
        polygons ? std::vector<std::string>{theme.Name + "_MIN", theme.Name + "_MAX"}
                 : std::vector<std::string>{theme.Name};
    for (const std::string& name : levelNames) {
        OGRFieldDefn field(name.c_str(), OFTReal);
        fieldsMade = fieldsMade && layer->CreateField(&field) == OGRERR_NONE;
    }
    // The count guards those fixed indices: two fields are expected for lines and three for
    // polygons.
    if (!fieldsMade || layer->GetLayerDefn()->GetFieldCount() != 1 + static_cast<int>(levelNames.size())) {
        platform::GetUi().Message("Error, could not create the contour level fields.");
        return false;
    }
    // A polygon covers a band between two levels and is stored under the upper one: the band from
    // 100 to 150 gets level 150.
    const int levelField = polygons ? 2 : 1;

    const std::vector<std::string> optionTexts =
        BuildOptions(interval, base, legend, polygons, grid->NoDataValue);
    // GDAL still builds closed polygons, as the options ask, but the theme is marked as lines, so
    // SaveShapefile writes their outlines as arcs.
    if (polygons && outlines)
        theme.PolygonFlag = 0;
    char** optionList = nullptr;
    for (const std::string& text : optionTexts)
        optionList = CSLAddString(optionList, text.c_str());
    std::unique_ptr<char*, CslDeleter> options(optionList);

    // Last chance to cancel before the GDAL run, which the progress callback does not interrupt.
    if (progress && progress->CancelRequested())
        return false;
    if (GDALContourGenerateEx(band, layer, options.get(), progress ? ContourProgress : nullptr, progress) !=
        CE_None)
        return false;

    theme.Lines.clear();
    layer->ResetReading();
    bool result = true;
    for (OGRFeatureUniquePtr feature(layer->GetNextFeature()); feature;
         feature.reset(layer->GetNextFeature())) {
        const OGRGeometry* geometry = feature->GetGeometryRef();
        if (!geometry) {
            platform::GetUi().Message("Error, layer has no geometry.");
            continue;
        }
        const double level = feature->GetFieldAsDouble(levelField);
        // Flattening removes the Z and M variants of a geometry type, so 3D lines reach the same
        // cases as 2D ones. Each part of a multi-geometry becomes a contour of its own with the
        // same level, and only exterior rings are taken from polygons.
        switch (wkbFlatten(geometry->getGeometryType())) {
        case wkbLineString:
            AppendLine(theme, geometry->toLineString(), level);
            break;
        case wkbPolygon:
            AppendLine(theme, geometry->toPolygon()->getExteriorRing(), level);
            break;
        case wkbMultiPolygon: {
            const OGRMultiPolygon* multi = geometry->toMultiPolygon();
            if (multi->getNumGeometries() == 0) {
                result = false;
                // This leaves only the switch; the test of result after it ends the feature loop.
                break;
            }
            for (const OGRPolygon* polygon : *multi)
                AppendLine(theme, polygon->getExteriorRing(), level);
            break;
        }
        case wkbMultiLineString:
            for (const OGRLineString* line : *geometry->toMultiLineString())
                AppendLine(theme, line, level);
            break;
        default:
            break;
        }
        if (!result)
            break;
    }
    // A cancel during the GDAL run or the reading is reported here; the theme already holds the
    // new lines by then.
    if (result && progress && progress->CancelRequested())
        result = false;
    return result;
}

// Strokes each contour as a dashed path, with map coordinates turned into pixels by the mapping of
// the given bounds onto the rectangle. Nothing is drawn for a hidden or empty theme or an unusable
// mapping.
void CContourTheme::Draw(Canvas& canvas, double west, double north, double east, double south,
                         const OverlayRect& rect) const {
    if (!Visible || Lines.empty())
        return;
    const OverlayMapping mapping{west, north, east, south, rect};
    if (!mapping.IsUsable())
        return;
    int32_t pattern[8];
    const uint32_t count = BuildDashPattern(pattern, LineWidth, LineStyle);
    DashPath path;
    CDashedLine dashed(path, pattern, count);
    for (const ContourLine& line : Lines) {
        if (line.Points.empty())
            continue;
        // One path object serves all the lines, so it is emptied first; otherwise each stroke
        // would include the contours before it.
        path.Clear();
        dashed.MoveTo(mapping.PixelX(line.Points[0].x), mapping.PixelY(line.Points[0].y));
        for (size_t i = 1; i < line.Points.size(); ++i)
            dashed.LineTo(mapping.PixelX(line.Points[i].x), mapping.PixelY(line.Points[i].y));
        StrokeDashedPath(Color, canvas, LineWidth, path);
    }
}

// Writes one shape and one table row per contour. The level goes into the VALUE column because
// plain arc and polygon shapes store no Z.
int CContourTheme::SaveShapefile(const std::string& path, const std::string& projection) const {
    ShapefileOutput output(path);
    if (!output.Begin())
        return 0;
    const int type = PolygonFlag ? SHPT_POLYGON : SHPT_ARC;
    ShpPtr file = CreateShapeFile(output, type);
    if (!file)
        return 0;
    DbfPtr table = CreateShapeTable(output, {{"ENTITY", FTDouble, 20, 0}, {"VALUE", FTDouble, 20, 4}});
    if (!table)
        return 0;
    bool ok = true;
    for (const ContourLine& line : Lines) {
        const size_t n = line.Points.size();
        std::vector<double> x(n), y(n), z(n, line.Level);
        for (size_t i = 0; i < n; ++i) {
            x[i] = line.Points[i].x;
            y[i] = line.Points[i].y;
        }
        ShpObjectPtr object(SHPCreateSimpleObject(type, static_cast<int>(n), x.data(), y.data(), z.data()));
        // Shape number -1 appends a new shape, and the returned index is also used as the table
        // row, which keeps the two files in step.
        const int record = object ? SHPWriteObject(file.get(), -1, object.get()) : -1;
        if (record < 0) {
            ok = false;
            continue;
        }
        // The write stands before "&& ok" so that it still runs after an earlier failure.
        ok = DBFWriteDoubleAttribute(table.get(), record, 0, record) && ok;
        ok = DBFWriteDoubleAttribute(table.get(), record, 1, line.Level) && ok;
    }
    // Both files must be closed before Finish, since shapelib completes their headers and pending
    // records on closing.
    file.reset();
    table.reset();
    return output.Finish(projection, ok) ? 1 : 0;
}

// The order and width of these fields are the file format, and LoadBinary reads them back in the
// same sequence, including Reserved[1] before Reserved[0]. The polygon flag is part of what is
// written, so such a file has to be loaded with hasPolygonFlag set.
int CContourTheme::SaveBinary(const std::string& path) const {
    return SaveOverlayFile(path, [this](OverlayFileWriter& out) {
        out.Header(East, West, North, South, Name);
        out.Put<int32_t>(UnitCode);
        out.Put<float>(Reserved[1]);
        out.Put<float>(Reserved[0]);
        out.Put<float>(Interval);
        out.Put<uint8_t>(Visible);
        out.Put<int32_t>(static_cast<int32_t>(Color));
        out.Put<int32_t>(LineStyle);
        out.Put<int32_t>(LineWidth);
        out.Put<uint8_t>(PolygonFlag);
        out.Put<int32_t>(static_cast<int32_t>(Lines.size()));
        for (const ContourLine& line : Lines) {
            float maxX = 0, minY = 0, minX = 0, maxY = 0;
            for (size_t i = 0; i < line.Points.size(); ++i) {
                const fPoint& p = line.Points[i];
                // The first point sets all four bounds. Starting from 0 instead, a line with x
                // from 500 to 600 would keep a minimum of 0. A line without points writes zeros.
                if (i == 0 || p.x > maxX)
                    maxX = p.x;
                if (i == 0 || p.x < minX)
                    minX = p.x;
                if (i == 0 || p.y > maxY)
                    maxY = p.y;
                if (i == 0 || p.y < minY)
                    minY = p.y;
            }
            out.Put(maxX);
            out.Put(minY);
            out.Put(minX);
            out.Put(maxY);
            out.Put(line.Level);
            out.Put<int32_t>(static_cast<int32_t>(line.Points.size()));
            for (const fPoint& p : line.Points) {
                out.Put(p.x);
                out.Put(p.y);
            }
        }
    });
}

// Reads everything into local variables first and assigns the members only at the end, so a short
// or damaged file returns 0 and leaves the theme unchanged.
int CContourTheme::LoadBinary(const std::string& path, bool hasPolygonFlag) {
    OverlayFileReader in;
    double east = 0, west = 0, north = 0, south = 0;
    std::string name;
    if (!in.Open(path) || !in.Header(east, west, north, south, name))
        return 0;
    int32_t unit = 0, colour = 0, style = 0, width = 0, count = 0;
    float reserved1 = 0, reserved0 = 0, interval = 0;
    uint8_t visible = 0, polygon = 0;
    if (!in.Get(unit) || !in.Get(reserved1) || !in.Get(reserved0) || !in.Get(interval) || !in.Get(visible) ||
        !in.Get(colour) || !in.Get(style) || !in.Get(width))
        return 0;
    if (hasPolygonFlag && !in.Get(polygon))
        return 0;
    // A line takes at least 24 bytes: four bounds, the level and the point count, 4 bytes each.
    // Checking this before the vector is sized keeps a wrong count from causing a huge allocation;
    // 1000 lines need 24000 bytes. The points below are checked the same way at 8 bytes each.
    if (!in.Get(count) || count < 0 || !in.Has(static_cast<uint64_t>(count), 24))
        return 0;
    std::vector<ContourLine> lines(static_cast<size_t>(count));
    for (ContourLine& line : lines) {
        // The stored bounds are read only to move past them; nothing keeps them.
        float bounds[4];
        int32_t n = 0;
        for (float& b : bounds)
            if (!in.Get(b))
                return 0;
        if (!in.Get(line.Level) || !in.Get(n) || n < 0 || !in.Has(static_cast<uint64_t>(n), 8))
            return 0;
        line.Points.resize(static_cast<size_t>(n));
        for (fPoint& p : line.Points)
            if (!in.Get(p.x) || !in.Get(p.y))
                return 0;
    }
    East = east;
    West = west;
    North = north;
    South = south;
    Name = name;
    UnitCode = unit;
    Reserved[1] = reserved1;
    Reserved[0] = reserved0;
    Interval = interval;
    Visible = visible;
    Color = static_cast<uint32_t>(colour);
    LineStyle = style;
    LineWidth = width;
    // Files without the flag are taken as lines.
    PolygonFlag = hasPolygonFlag ? polygon : 0;
    // The loaded contours are added after those the theme already holds, whereas Generate replaces
    // them.
    for (ContourLine& line : lines)
        Lines.push_back(std::move(line));
    return 1;
}
