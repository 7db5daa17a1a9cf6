/*
 * Burns the polygons of a vector theme into a grid of landscape-sized cells and adds the result to
 * the document as a grid theme. The user picks a table field, RasterizeVectorTheme fills a float
 * grid with its values, and a temporary theme built on that grid is saved as an ASCII grid through
 * the active area. The theme that joins the document is then read back from that file, so it holds
 * what was written, not the grid in memory. Each step has to succeed before the next, and the
 * document is changed only at the end.
 */
#include "Quenlor6/commands/RasterFromVector.h"

#include "Quenlor6/commands/ThemeCommands.h"
#include "Quenlor6/document/DocDialogHooks.h"
#include "Quenlor6/document/Polygon.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/VectorTheme.h"
#include "platform/core/Paths.h"
#include "platform/core/RegularFile.h"
#include "platform/core/Ui.h"

#include <shapefil.h>

#include <algorithm>
#include <cmath>
#include <memory>

using platform::GetUi;

namespace {

// Marks cells that no outer ring covers; holes are burned with it too.
constexpr float NoData = -9999.0f;
// A grid the program can hold: more cells than this is refused with a message, not attempted.
constexpr double MaxCells = 1.0e9;

// Lets the unique_ptr close the table on every return path; it isn't called for a null table.
struct TableCloser {
    void operator()(DBFInfo* table) const { DBFClose(table); }
};
using Table = std::unique_ptr<DBFInfo, TableCloser>;

// The attribute table is looked for beside the theme's source file under the same name. A null
// result means there is no source path, no regular file or no table that opens, and callers must
// test for it.
Table OpenTable(const CVectorTheme& theme) {
    if (theme.SourcePath.empty())
        return nullptr;
    const std::string table = platform::ReplaceExtension(theme.SourcePath, ".dbf");
    // shapelib's open of a FIFO would wait for ever.
    if (platform::IsOtherThanRegularFile(table))
        return nullptr;
    return Table(DBFOpen(table.c_str(), "rb"));
}

// The cells whose centre may lie in [low, high] along one axis: a margin of one cell on each side,
// the exact test is made on the centre itself.
void CandidateRange(double low, double high, double origin, double step, int count, int& first, int& last) {
    const double a = (low - origin) / step;
    const double b = (high - origin) / step;
    // An endless or undefined bound gives the empty range 0 to -1, so the caller's loop doesn't
    // run.
    if (!std::isfinite(a) || !std::isfinite(b)) {
        first = 0;
        last = -1;
        return;
    }
    const double from = std::floor(std::min(a, b)) - 1;
    const double to = std::ceil(std::max(a, b)) + 1;
    // Clamped while still double, because converting a value too large for int is undefined. A
    // shape wholly past the grid gives first = count and last = count - 1, and one wholly before
    // it gives 0 and -1; both are empty ranges.
    first = from < 0 ? 0 : from >= count ? count : static_cast<int>(from);
    last = to < 0 ? -1 : to >= count ? count - 1 : static_cast<int>(to);
}

} // namespace

std::vector<std::string> RasterFieldNames(const CVectorTheme& theme) {
    std::vector<std::string> names;
    const Table table = OpenTable(theme);
    if (!table)
        return names;
    // Lists the fields in table order and leaves out text fields and other types that hold no
    // number.
    for (int field = 0; field < DBFGetFieldCount(table.get()); ++field) {
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        const DBFFieldType type = DBFGetFieldInfo(table.get(), field, name, nullptr, nullptr);
        if (type == FTInteger || type == FTDouble || type == FTLogical)
            names.emplace_back(name);
    }
    return names;
}

std::string RasterThemeName(const std::string& themeName, const std::string& field) {
    return themeName + "_" + field;
}

bool RasterizeVectorTheme(const CVectorTheme& theme, const std::string& field, double cellSize, double south,
                          double north, double west, double east, std::vector<float>& grid, int& rows,
                          int& columns) {
    grid.clear();
    rows = columns = 0;
    // Truncated: a part cell at the east or south edge is no cell of the grid.
    const double columnCount = cellSize > 0 ? std::trunc((east - west) / cellSize) : 0;
    const double rowCount = cellSize > 0 ? std::trunc((north - south) / cellSize) : 0;
    // Negated so that NaN from bad bounds also ends here. A width of 95 with cells of 10 gives 9
    // columns.
    if (!(columnCount >= 1 && rowCount >= 1)) {
        GetUi().Message("Can not create raster theme.\nThe landscape has no cells.");
        return false;
    }
    // Compared as doubles before any conversion. Since both counts are at least 1, neither can
    // exceed the limit once their product passes, so the casts to int below can't overflow.
    if (columnCount * rowCount > MaxCells) {
        GetUi().Message("Can not create raster theme.\nThe landscape has too many cells.");
        return false;
    }
    columns = static_cast<int>(columnCount);
    rows = static_cast<int>(rowCount);
    grid.assign(static_cast<size_t>(rows) * static_cast<size_t>(columns), NoData);

    // Without a table the call still succeeds, and the grid is left entirely no-data.
    const Table table = OpenTable(theme);
    if (!table)
        return true;
    int fieldIndex = -1;
    DBFFieldType fieldType = FTInvalid;
    for (int f = 0; f < DBFGetFieldCount(table.get()); ++f) {
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        const DBFFieldType type = DBFGetFieldInfo(table.get(), f, name, nullptr, nullptr);
        // The name must match exactly, case included, and the first match wins. If none matches,
        // fieldIndex stays -1 and each shape burns its own index, so the third shape gives 2.
        if (field == name) {
            fieldIndex = f;
            fieldType = type;
            break;
        }
    }

    const double half = cellSize / 2;
    CPolygon ring;
    for (int i = 0; i < theme.GetShapeCount(); ++i) {
        const VectorShape* shape = theme.Shapes[static_cast<size_t>(i)].get();
        if (!shape)
            continue;
        // A null number reads 0, as the table's readers give it; a record the table lacks too.
        double value = i;
        if (fieldIndex >= 0) {
            if (fieldType == FTInteger)
                value = DBFReadIntegerAttribute(table.get(), i, fieldIndex);
            else if (fieldType == FTDouble)
                value = DBFReadDoubleAttribute(table.get(), i, fieldIndex);
            else
                value = 0;
        }
        int firstRow = 0, lastRow = -1, firstColumn = 0, lastColumn = -1;
        // Rows count down from the north, so y is negated to make it grow with the row number.
        // With north 100, cells of 10 and a shape from y 62 to 78, the limits are 1.7 and 3.3,
        // which widen to rows 0 to 5. The centre test below keeps rows 2 and 3, at y 75 and 65.
        CandidateRange(-shape->MaxY, -shape->MinY, half - north, cellSize, rows, firstRow, lastRow);
        CandidateRange(shape->MinX, shape->MaxX, west + half, cellSize, columns, firstColumn, lastColumn);
        for (int part = 0; part < shape->PartCount(); ++part) {
            const int begin = shape->PartBegin(part);
            const int end = shape->PartEnd(part);
            if (end <= begin)
                continue;
            // One polygon object is reused for all parts, so its vertex count must be set before
            // the vertices are filled in from index 0.
            ring.SetVertexCount(end - begin);
            for (int v = begin; v < end; ++v)
                ring.SetVertex(v - begin, shape->X[static_cast<size_t>(v)], shape->Y[static_cast<size_t>(v)]);
            // Shapefile order: outer rings run clockwise (negative area), holes the other way.
            const float cellValue = ring.GetArea() < 0 ? static_cast<float>(value) : NoData;
            // A ring writes over whatever its cells hold. A hole must therefore come after the
            // outer ring it cuts, and where two shapes overlap the later one wins.
            for (int row = firstRow; row <= lastRow; ++row) {
                const double y = north - half - row * cellSize;
                // The shape's bounding box drops the margin cells cheaply before the costlier
                // point-in-ring test.
                if (y < shape->MinY || y > shape->MaxY)
                    continue;
                // Widened to size_t before multiplying, so the offset isn't computed in int.
                float* line = grid.data() + static_cast<size_t>(row) * static_cast<size_t>(columns);
                for (int column = firstColumn; column <= lastColumn; ++column) {
                    const double x = west + half + column * cellSize;
                    if (x < shape->MinX || x > shape->MaxX)
                        continue;
                    if (ring.IsPointInside(x, y))
                        line[column] = cellValue;
                }
            }
        }
    }
    return true;
}

bool OnCreateRasterTheme(CQNL4Doc& document, CVectorTheme& theme) {
    HostWaitCursor wait(document.GetHost());
    // Type 5 is the shapefile code for plain polygons, the rings the burn loop relies on.
    if (theme.ShapeType != 5 || !theme.FireRecords.empty() || theme.PerimeterFlag) {
        GetUi().Message("Can not create raster theme.\nVector theme must be a polygon theme and can not be "
                        "Quenlor/Vantrel burn perimeters");
        return false;
    }
    const auto& choose = GetDocDialogHooks().ChooseRasterField;
    if (!choose)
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
                                      header.CellWidth, rows, columns, NoData, grid.data(), 0, 10) <= 0)
        return false;
    // The temporary theme is still read below, so this line depends on CreateFromFloatGrid having
    // taken its own copy of the cells.
    grid = {};

    platform::FileRequest request;
    request.defaultExt = "asc";
    request.filter = "ASCII Grid files (*.asc)|*.asc||";
    request.overwritePrompt = true;
    const std::optional<std::string> path = GetUi().SaveFile(request);
    if (!path)
        return false;
    // A project whose areas were all deleted writes the whole grid.
    CQuenlor2WorkArea whole;
    // The bounds come from the temporary theme, not the header, since whole cells may cover less
    // than the landscape: nine cells of 10 in a width of 95.
    whole.North = temporary.North;
    whole.South = temporary.South;
    whole.East = temporary.East;
    whole.West = temporary.West;
    CQuenlor2WorkArea* area = document.ActiveArea ? document.ActiveArea : &whole;
    // Zero is success here, whereas the create and load calls around it report success with a
    // positive number.
    if (area->SaveThemeAsAsciiGrid(&temporary, *path) != 0)
        return false;
    auto added = std::make_unique<CTheme>();
    // If the file can't be read back, the new theme is deleted and the document stays unchanged,
    // but the written file remains on disk.
    if (added->LoadGridFile(10, *path) <= 0)
        return false;
    // The unique_ptr gives up the theme here, so nothing in this function may delete it
    // afterwards.
    AddGridThemeToDocument(document, added.release());
    document.UpdateAllViews(HintListsChanged);
    document.SetModifiedFlag(true);
    if (document.PointDialog)
        document.PointDialog->Rebuild();
    return true;
}
