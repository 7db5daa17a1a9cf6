/*
 * Holds the rules behind the map's pointer modes, the shapes a user draws, their export as a
 * shapefile, and the order in which overlays are drawn. The drawing state sits in the document:
 * CurrentShape, Shapes, ShapeCount, ShapeType and ShapesFileCurrent, which the clear and delete
 * commands reset together. A save runs from SaveShapesCommand through SaveShapesToShapefile to
 * WriteShapesFiles, which builds a set of temporary files with shapelib and puts them in place in
 * one commit. Write errors travel beside that path in shapeFileError, filled by the file hooks.
 * The overlay functions edit DrawOrder, whose items each point to one theme.
 */
#include "Quenlor6/commands/UserShapes.h"

#include "Quenlor6/document/DocOverlays.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/map/MapToolRules.h"
#include "Quenlor6/themes/ShapeSupport.h"
#include "platform/core/CFormat.h"
#include "platform/core/Paths.h"
#include "platform/core/Ui.h"
#include "platform/core/WorkFiles.h"
#include "platform/core/WriteFailure.h"

#include <shapefil.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <vector>

namespace {

// Lets the commands run without a map window: a null map means there is nothing to redraw.
void Invalidate(MapModeTarget* map, bool erase) {
    if (map)
        map->InvalidateMap(erase);
}

// Compares the last four characters without regard to case, so "Fire.SHP" passes and "shp" is too
// short. The lambda takes unsigned char because tolower is undefined for negative values, which
// accented bytes can be.
bool EndsWithShp(const std::string& path) {
    if (path.size() < 4)
        return false;
    std::string tail = path.substr(path.size() - 4);
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
    return tail == ".shp";
}

} // namespace

const char* PointerModeText(int mode) {
    switch (mode) {
    case toolmode::ZoomIn:
        return "Map Mode: Zoom In";
    case toolmode::ZoomOut:
        return "Map Mode: Zoom Out";
    case toolmode::Pan:
        return "Map Mode: Pan";
    case toolmode::CreatePoints:
        return "Map Mode: Create Points";
    case toolmode::CreateLines:
        return "Map Mode: Create Lines";
    case toolmode::CreatePolygons:
        return "Map Mode: Create Polygons";
    case toolmode::MeasureLine:
        return "Map Mode: Measure Lines";
    case toolmode::MeasurePolygon:
        return "Map Mode: Measure Polygons";
    default:
        return "Map Mode: Identify";
    }
}

// The measure points go even without a map, so a measurement never carries over into the next
// mode.
void SetPointerMode(CQNL4Doc& doc, MapModeTarget* map, int mode) {
    if (map)
        map->SetToolMode(mode);
    doc.ClearMeasurePoints();
    Invalidate(map, true);
}

// The current type only chooses between the two kinds that were not requested: asking for points
// while lines exist names "lines", and any other current type names "polygons".
std::string ShapeModeConflictText(int requestedType, int currentType) {
    // Two blanks before "before", as the program has always shown it.
    switch (requestedType) {
    case toolmode::CreatePoints:
        return platform::Format("You must clear the current %s  before creating points",
                                currentType == toolmode::CreateLines ? "lines" : "polygons");
    case toolmode::CreateLines:
        return platform::Format("You must clear the current %s  before creating lines",
                                currentType == toolmode::CreatePoints ? "points" : "polygons");
    default:
        return platform::Format("You must clear the current %s  before creating polygons",
                                currentType == toolmode::CreateLines ? "lines" : "points");
    }
}

// Shapes block only a change of kind. With two finished lines, asking for lines again succeeds and
// drawing goes on, while asking for points is refused and leaves both mode and type as they were.
// A shape still being drawn blocks too, though ShapeCount does not include it.
bool SetShapeMode(CQNL4Doc& doc, MapModeTarget* map, int shapeType) {
    const bool free = doc.ShapeCount == 0 && doc.CurrentShape.empty();
    if (!free && doc.ShapeType != shapeType) {
        platform::GetUi().Message(ShapeModeConflictText(shapeType, doc.ShapeType));
        return false;
    }
    doc.ShapeType = shapeType;
    SetPointerMode(doc, map, shapeType);
    return true;
}

// ShapeType keeps its value, which does no harm: with nothing drawn, SetShapeMode accepts any
// kind.
void ClearShapes(CQNL4Doc& doc, MapModeTarget* map) {
    doc.CurrentShape.clear();
    doc.Shapes.clear();
    doc.ShapeCount = 0;
    // The drawn shapes no longer match the file last saved; only a successful save sets this
    // again.
    doc.ShapesFileCurrent = false;
    Invalidate(map, false);
}

// Drops only the shape being drawn; completed shapes and their count stay.
void DeleteCurrentShape(CQNL4Doc& doc, MapModeTarget* map) {
    doc.CurrentShape.clear();
    doc.ShapesFileCurrent = false;
    Invalidate(map, false);
}

void DeleteLastShape(CQNL4Doc& doc, MapModeTarget* map) {
    if (!doc.Shapes.empty())
        doc.Shapes.pop_back();
    // Taken from the list rather than counted down, so it stays 0 when there was nothing to
    // delete.
    doc.ShapeCount = static_cast<int>(doc.Shapes.size());
    doc.ShapesFileCurrent = false;
    Invalidate(map, false);
}

void SaveShapesCommand(CQNL4Doc& doc, int toolMode) {
    platform::FileRequest request;
    request.title = "Save As";
    request.filter = "Shapefiles (*.shp)|*.shp||";
    request.defaultExt = "shp";
    request.overwritePrompt = true;
    request.companionExts = {"shx", "dbf"}; // written with the .shp, replaced with it
    const auto path = platform::GetUi().SaveFile(request);
    if (!path)
        return;
    std::string failure;
    // The first line of the message names the kind of shape, the second the file and the system's
    // reason.
    if (!SaveShapesToShapefile(doc, *path, toolMode, &failure))
        platform::GetUi().Message(DrawnShapesFailureText(doc.ShapeType) + "\n" + failure);
}

std::string DrawnShapesFailureText(int shapeType) {
    // The drawn shapes are any set the user made: named by what they are, as their file's type
    // is chosen (the run pages, which save them as ignitions, say so themselves).
    const char* kind = shapeType == toolmode::CreatePoints  ? "point"
                       : shapeType == toolmode::CreateLines ? "line"
                                                            : "polygon";
    return std::string("Error: Unable to create ") + kind + " shapefile.";
}

namespace {

// shapelib's closes and flushes drop write errors: a full disk would leave cut files that look
// whole. These hooks keep the first error of the save being written.
thread_local int shapeFileError = 0;

// Later errors are often consequences of the first, so the first is kept. EIO stands in when the C
// library reports a failure without setting errno, since 0 here means no error.
void NoteShapeFileError() {
    if (shapeFileError == 0)
        shapeFileError = errno != 0 ? errno : EIO;
}

// fwrite returns whole elements, not bytes, so a result below count means a short write. errno is
// cleared first so that an older value is not taken for this failure.
SAOffset WriteShapeBytes(void* bytes, SAOffset size, SAOffset count, SAFile file) {
    errno = 0;
    const SAOffset written = std::fwrite(bytes, size, count, reinterpret_cast<std::FILE*>(file));
    if (written < count)
        NoteShapeFileError();
    return written;
}

SAOffset SeekShapeFile(SAFile file, SAOffset offset, int whence) {
    // A seek writes out what is buffered first: where a full disk shows.
    errno = 0;
    const int result = std::fseek(reinterpret_cast<std::FILE*>(file), static_cast<long>(offset), whence);
    if (result != 0)
        NoteShapeFileError();
    return static_cast<SAOffset>(result);
}

int FlushShapeFile(SAFile file) {
    errno = 0;
    const int result = std::fflush(reinterpret_cast<std::FILE*>(file));
    if (result != 0)
        NoteShapeFileError();
    return result;
}

// fclose writes out what is still buffered, so a disk that fills on the last block shows only
// here.
int CloseShapeFile(SAFile file) {
    errno = 0;
    const int result = std::fclose(reinterpret_cast<std::FILE*>(file));
    if (result != 0)
        NoteShapeFileError();
    return result;
}

// The defaults are filled in first because only four hooks are replaced; opening, reading and the
// rest stay shapelib's own.
SAHooks ShapeSaveHooks() {
    SAHooks hooks;
    SASetupDefaultHooks(&hooks);
    hooks.FWrite = WriteShapeBytes;
    hooks.FSeek = SeekShapeFile;
    hooks.FFlush = FlushShapeFile;
    hooks.FClose = CloseShapeFile;
    return hooks;
}

// False with error set to the system's code when a file could not be made or written whole.
bool WriteShapesFiles(CQNL4Doc& doc, const std::string& path, int toolMode, int& error) {
    HostWaitCursor wait(doc.GetHost());
    // The table goes beside the shapefile; a name without the extension gets it.
    const std::string base = EndsWithShp(path) ? path.substr(0, path.size() - 4) : path;
    const std::string shpPath = base + ".shp";
    // All four files are written beside the old ones and replace them together.
    platform::FileSetReplacement files(platform::GetFolder(shpPath));
    // The variable outlives a save on its thread, so an error from an earlier one must be cleared.
    shapeFileError = 0;
    // A write that failed before (a full disk within the table's header, noted by the hooks) is
    // the reason a later open or read of that file fails: errno by then says nothing of it.
    const auto failed = [&error] {
        error = shapeFileError != 0 ? shapeFileError : errno;
        return false;
    };
    const std::string newShp = files.TempPathFor(shpPath);
    const std::string newShx = files.TempPathFor(base + ".shx");
    const std::string newDbf = files.TempPathFor(base + ".dbf");
    const std::string newPrj = files.TempPathFor(base + ".prj");
    if (newShp.empty() || newShx.empty() || newDbf.empty() || newPrj.empty())
        return failed();
    const int type = doc.ShapeType == toolmode::CreatePoints  ? SHPT_POINT
                     : doc.ShapeType == toolmode::CreateLines ? SHPT_ARC
                                                              : SHPT_POLYGON;
    SAHooks hooks = ShapeSaveHooks();
    SHPHandle shp = SHPCreateLL(newShp.c_str(), type, &hooks);
    if (!shp)
        return failed();
    const std::string& dbfPath = newDbf;
    DBFHandle dbf = DBFCreateLL(dbfPath.c_str(), "LDID/87", &hooks);
    if (!dbf) {
        // Records the reason before SHPClose, which may change errno. The return value is not
        // needed here.
        failed();
        SHPClose(shp);
        return false;
    }
    // A shape still being drawn is saved too.
    CompleteCurrentShape(doc, toolMode);
    const int entityField = DBFAddField(dbf, "ENTITY", FTDouble, 20, 0);
    const int valueField = DBFAddField(dbf, "VALUE", FTDouble, 20, 4);
    // Closing writes the table's header out, and the reopened handle reads the field definitions
    // back from the file. The two field indexes stay valid because the order of the fields is the
    // same.
    DBFClose(dbf);
    dbf = DBFOpenLL(dbfPath.c_str(), "rb+", &hooks);
    if (!dbf || entityField < 0 || valueField < 0) {
        failed();
        if (dbf)
            DBFClose(dbf);
        SHPClose(shp);
        return false;
    }
    bool written = true;
    for (const std::vector<dPoint>& shape : doc.Shapes) {
        // An empty shape gets no record, so the record numbers of the others run on without a gap.
        if (shape.empty())
            continue;
        std::vector<double> xs, ys;
        xs.reserve(shape.size());
        ys.reserve(shape.size());
        for (const dPoint& point : shape) {
            xs.push_back(point.x);
            ys.push_back(point.y);
        }
        SHPObject* object =
            SHPCreateSimpleObject(type, static_cast<int>(shape.size()), xs.data(), ys.data(), nullptr);
        if (!object)
            continue;
        // Puts polygon rings in the vertex order the shapefile format expects; shapelib leaves
        // points and lines alone.
        if (shape.size() > 1)
            SHPRewindObject(shp, object);
        // The -1 appends. The record number returned also picks the table row, which keeps
        // geometry and attributes paired.
        const int record = SHPWriteObject(shp, -1, object);
        SHPDestroyObject(object);
        // The loop goes on with the other shapes, but the cleared flag makes the whole save fail
        // before the commit.
        if (record < 0) {
            written = false;
            continue;
        }
        // The call stands before "&& written" so that it runs even after an earlier failure. Both
        // fields get the zero-based record number: the third shape written has ENTITY 2 and VALUE
        // 2.0000.
        written = DBFWriteDoubleAttribute(dbf, record, entityField, record) && written;
        written = DBFWriteDoubleAttribute(dbf, record, valueField, record) && written;
    }
    // Both files are closed before the error check, because closing still writes buffered data and
    // headers through the hooks.
    SHPClose(shp);
    DBFClose(dbf);
    if (shapeFileError != 0) {
        error = shapeFileError;
        return false;
    }
    if (!written)
        return failed();
    if (doc.HasProjection() && !WriteEsriPrj(newShp, doc.Projection))
        return failed();
    if (!files.Commit())
        return failed();
    // The document changes its file name only after the commit, so a failed save leaves the
    // previous name and flag in place.
    doc.ShapesFile = shpPath;
    doc.ShapesFileCurrent = true;
    return true;
}

} // namespace

// Clears errno first, so that a stale value is not reported as the reason for a failure that sets
// none.
bool SaveShapesToShapefile(CQNL4Doc& doc, const std::string& path, int toolMode, std::string* failure) {
    errno = 0;
    int error = 0;
    if (WriteShapesFiles(doc, path, toolMode, error))
        return true;
    if (failure) {
        // Builds the name by the same rule as WriteShapesFiles: "fire" and "fire.SHP" both give
        // "fire.shp".
        const std::string shpPath = (EndsWithShp(path) ? path.substr(0, path.size() - 4) : path) + ".shp";
        *failure = platform::NotWrittenText(shpPath, platform::WriteFailureReason(shpPath, error));
    }
    return false;
}

// The new item only points to the theme. With three items already in the list, the position
// returned is 3.
int AddVectorThemeToDisplay(CQNL4Doc& doc, CVectorTheme* theme) {
    auto* item = new CVectorThemeItem;
    item->VectorTheme = theme;
    doc.DrawOrder.push_back(item);
    return static_cast<int>(doc.DrawOrder.size()) - 1;
}

int AddContourToDisplay(CQNL4Doc& doc, CContourTheme* theme) {
    auto* item = new CVectorThemeItem;
    item->ContourTheme = theme;
    doc.DrawOrder.push_back(item);
    return static_cast<int>(doc.DrawOrder.size()) - 1;
}

int AddWindVectorThemeToDisplay(CQNL4Doc& doc, CWindVectorTheme* theme) {
    auto* item = new CVectorThemeItem;
    item->WindVectorTheme = theme;
    doc.DrawOrder.push_back(item);
    doc.CreateWindVectorLegend(theme);
    doc.SetModifiedFlag(true);
    return static_cast<int>(doc.DrawOrder.size()) - 1;
}

void RemoveWindVectorThemeFromDisplay(CQNL4Doc& doc, CWindVectorTheme* theme) {
    auto item =
        std::find_if(doc.DrawOrder.begin(), doc.DrawOrder.end(),
                     [theme](const CVectorThemeItem* entry) { return entry->WindVectorTheme == theme; });
    // Deletes the list's item before erasing its pointer, since erasing a raw pointer frees
    // nothing.
    if (item != doc.DrawOrder.end()) {
        delete *item;
        doc.DrawOrder.erase(item);
    }
    // Legends are kept apart from the draw order and are found by the theme that owns them, so
    // either can be missing without stopping the other's removal.
    auto legend = std::find_if(
        doc.WindVectorLegends.begin(), doc.WindVectorLegends.end(),
        [theme](const CWVLegendData* entry) { return GetWindVectorLegendOwner(entry) == theme; });
    if (legend != doc.WindVectorLegends.end()) {
        DeleteWindVectorLegendData(*legend);
        doc.WindVectorLegends.erase(legend);
    }
    doc.SetModifiedFlag(true);
    doc.RebuildLegendWindow();
}

bool BringOverlayToTop(CQNL4Doc& doc, const void* overlay) {
    auto item =
        std::find_if(doc.DrawOrder.begin(), doc.DrawOrder.end(), [overlay](const CVectorThemeItem* entry) {
            return static_cast<const void*>(entry->VectorTheme) == overlay ||
                   static_cast<const void*>(entry->ContourTheme) == overlay ||
                   static_cast<const void*>(entry->WindVectorTheme) == overlay;
        });
    // A null overlay is refused whatever the search found, as it could equal a pointer an item
    // does not use.
    if (!overlay || item == doc.DrawOrder.end())
        return false;
    // Moves one item and keeps the order of the rest: A, B, C, D with C chosen becomes C, A, B, D.
    // An item already at the head stays there and still counts as success.
    std::rotate(doc.DrawOrder.begin(), item, std::next(item));
    return true;
}

// The result of the move is not looked at: the redraw, the legend and the modified mark follow
// even when no item holds the overlay.
void BringToTopCommand(CQNL4Doc& doc, const void* overlay) {
    BringOverlayToTop(doc, overlay);
    if (MapViewHost* map = doc.GetMapView())
        map->OnUpdate(HintListsChanged);
    doc.RebuildLegendWindow();
    doc.SetModifiedFlag(true);
}
