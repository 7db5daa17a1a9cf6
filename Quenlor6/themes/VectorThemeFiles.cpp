// Vector theme files: shapefiles in (with reprojection to the landscape) and out, and the binary
// copy kept in the project.

#include "Quenlor6/themes/OverlayBinary.h"
#include "Quenlor6/themes/ShapeSupport.h"
#include "Quenlor6/themes/ShapefileWriting.h"
#include "Quenlor6/themes/VectorTheme.h"

#include "platform/core/CFormat.h"
#include "platform/core/RegularFile.h"
#include "platform/core/Ui.h"

#include <cmath>
#include <strings.h>
#include <sys/file.h>

namespace {

// Copies a Shapelib record into an owned VectorShape, so the caller may free the record
// afterwards. X, Y and Z come out with the same length, which lets later loops index them
// together; a negative vertex count is treated as 0.
std::unique_ptr<VectorShape> FromShpObject(const SHPObject& object) {
    auto shape = std::make_unique<VectorShape>();
    shape->Type = object.nSHPType;
    const int n = std::max(0, object.nVertices);
    shape->X.assign(object.padfX, object.padfX + n);
    shape->Y.assign(object.padfY, object.padfY + n);
    if (object.padfZ)
        shape->Z.assign(object.padfZ, object.padfZ + n);
    else
        shape->Z.assign(static_cast<size_t>(n), 0.0);
    // Part starts are clamped to 0..n, so with 5 vertices a stored start of 9 becomes 5 and marks
    // an empty part instead of pointing outside the arrays.
    for (int p = 0; p < object.nParts; ++p)
        shape->PartStarts.push_back(std::clamp(object.panPartStart[p], 0, n));
    // Records without a part table, such as points, still get one part at vertex 0 when they have
    // vertices.
    if (shape->PartStarts.empty() && n > 0)
        shape->PartStarts.push_back(0);
    // These are the bounds stored in the record; ReadShapefile recomputes them if it reprojects
    // the vertices.
    shape->MinX = object.dfXMin;
    shape->MinY = object.dfYMin;
    shape->MaxX = object.dfXMax;
    shape->MaxY = object.dfYMax;
    return shape;
}

// Writes one shape (or a null shape for a missing one) as the file's type; the record number.
int WriteShape(SHPHandle file, int32_t fileType, const VectorShape* shape) {
    ShpObjectPtr object;
    // A missing or empty shape still takes up a record, so the returned number stays usable for
    // the matching attribute row.
    if (!shape || shape->X.empty()) {
        object.reset(SHPCreateSimpleObject(SHPT_NULL, 0, nullptr, nullptr, nullptr));
    } else {
        std::vector<int> starts(shape->PartStarts.begin(), shape->PartStarts.end());
        // Point and multipoint types have no rings or lines to divide, so no part table is passed
        // for them, whatever PartStarts holds.
        const bool hasParts =
            !(fileType == SHPT_POINT || fileType == SHPT_POINTZ || fileType == SHPT_POINTM ||
              fileType == SHPT_MULTIPOINT || fileType == SHPT_MULTIPOINTZ || fileType == SHPT_MULTIPOINTM);
        std::vector<double> z = shape->Z;
        // Shapelib reads as many Z values as there are vertices, so a short Z array is padded with
        // zeros first.
        z.resize(shape->X.size(), 0.0);
        object.reset(SHPCreateObject(fileType, -1, hasParts ? static_cast<int>(starts.size()) : 0,
                                     hasParts && !starts.empty() ? starts.data() : nullptr, nullptr,
                                     shape->VertexCount(), shape->X.data(), shape->Y.data(), z.data(),
                                     nullptr));
    }
    if (!object)
        return -1;
    // The -1 appends the shape as a new record. The result is its number, counted from 0, or -1 on
    // failure, and SaveShapefile uses it as the attribute row.
    return SHPWriteObject(file, -1, object.get());
}

} // namespace

// Shared by both shapefile loaders. It returns 0 only when the file can't be opened; by then
// SourcePath and Name are already replaced, but the shapes and bounds are still the old ones.
int CVectorTheme::ReadShapefile(const std::string& path, const std::string& landscapeProjection,
                                bool holdOpen, bool rewind) {
    SourcePath = path;
    Name = FileTitleFromPath(path);
    ShpPtr file = OpenShapefileForReading(path);
    if (!file)
        return 0;
    // A null transform means that the coordinates are kept as they are in the file.
    CoordinateTransformPtr transform = MakeLandscapeTransform(path, landscapeProjection);

    int count = 0;
    int type = 0;
    double minBounds[4] = {};
    double maxBounds[4] = {};
    SHPGetInfo(file.get(), &count, &type, minBounds, maxBounds);
    ShapeType = type;
    West = minBounds[0];
    South = minBounds[1];
    East = maxBounds[0];
    North = maxBounds[1];
    Shapes.clear();
    for (int i = 0; i < count; ++i) {
        ShpObjectPtr object(SHPReadObject(file.get(), i));
        if (!object) {
            // An unreadable record leaves a null entry rather than a gap, so shape i still matches
            // row i of the attribute table. Code that walks Shapes must therefore test for null.
            Shapes.push_back(nullptr);
            continue;
        }
        // Rewinding puts polygon rings into the vertex order that the shapefile format expects for
        // outer rings and holes. Perimeter loading turns it off and keeps the order as stored.
        if (rewind)
            SHPRewindObject(file.get(), object.get());
        Shapes.push_back(FromShpObject(*object));
    }
    // The Shapelib handle is closed before the same path is opened again below as a plain file to
    // hold.
    file.reset();

    // This runs even when holdOpen is false, so a file held by an earlier load is released before
    // the theme moves on to the new one.
    CloseHeldFile();
    if (holdOpen) {
        // Held for reading while the theme lives; the shared lock keeps out writers that ask.
        heldFile = platform::OpenRegularFile(path, "rb");
        // Holding the file is optional: if the open or the lock fails, the load still succeeds.
        // LOCK_NB makes flock return at once instead of waiting for another process.
        if (heldFile)
            (void)flock(fileno(heldFile), LOCK_SH | LOCK_NB);
    }

    if (transform) {
        TransformPoint(transform.get(), East, North);
        TransformPoint(transform.get(), West, South);
        // Vertices are changed in place, X and Y only; Z keeps its value. The bounds copied from
        // the records are still in the file's projection, so each shape's bounds are computed
        // again afterwards.
        for (auto& shape : Shapes) {
            if (!shape)
                continue;
            for (size_t k = 0; k < shape->X.size(); ++k)
                TransformPoint(transform.get(), shape->X[k], shape->Y[k]);
            shape->ComputeBounds();
        }
    }
    return 1;
}

int CVectorTheme::LoadShapefile(const std::string& path, const std::string& landscapeProjection,
                                bool holdOpen) {
    return ReadShapefile(path, landscapeProjection, holdOpen, true);
}

namespace {

// Field numbers of Month, Day, Hour, Elapsed_Mi and Fire_Type; false when any is missing.
bool FindPerimeterFields(DBFHandle table, int fields[5]) {
    static const char* const names[5] = {"Month", "Day", "Hour", "Elapsed_Mi", "Fire_Type"};
    static const DBFFieldType types[5] = {FTInteger, FTInteger, FTInteger, FTDouble, FTString};
    for (int k = 0; k < 5; ++k)
        fields[k] = -1;
    const int n = DBFGetFieldCount(table);
    int found = 0;
    for (int f = 0; f < n && found < 5; ++f) {
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        int width = 0;
        int decimals = 0;
        const DBFFieldType type = DBFGetFieldInfo(table, f, name, &width, &decimals);
        // The test for a negative entry keeps the first match, so a second column of the same name
        // is neither used nor counted towards the five.
        for (int k = 0; k < 5; ++k)
            if (fields[k] < 0 && type == types[k] && strcasecmp(name, names[k]) == 0) {
                fields[k] = f;
                ++found;
            }
    }
    return found == 5;
}

// Gives the index 1 to 3 of the matching entry in FireTypeNames, ignoring case. Null or unknown
// text gives 0, which SaveShapefile writes back as an empty string.
int FireTypeFromText(const char* text) {
    for (int k = 1; k <= 3; ++k)
        if (text && strcasecmp(text, FireTypeNames[k]) == 0)
            return k;
    return 0;
}

} // namespace

// The shapes must be loaded before the attributes, because the attribute arrays are sized from
// Shapes. The result is 1 even when the table is missing or lacks a field; PerimeterFlag tells
// whether the time stamps were found.
int CVectorTheme::LoadPerimeterShapefile(const std::string& path, const std::string& landscapeProjection,
                                         bool holdOpen) {
    if (!ReadShapefile(path, landscapeProjection, holdOpen, false))
        return 0;
    ReadPerimeterAttributes(path);
    return 1;
}

void CVectorTheme::ReadPerimeterAttributes(const std::string& path) {
    // Without its five fields the file is shown as a plain polygon theme: there are no time
    // stamps to choose perimeters by.
    PerimeterFlag = 0;
    DbfPtr table(OpenShapeTable(AttributeTablePath(path)));
    if (!table)
        return;
    int fields[5];
    if (!FindPerimeterFields(table.get(), fields))
        return;
    const size_t n = Shapes.size();
    const int records = DBFGetRecordCount(table.get());
    // Every array gets one entry per shape and starts at zero. With 5 shapes and 3 table rows, the
    // last two shapes keep zeros; rows beyond the last shape are ignored.
    ElapsedMinutes.assign(n, 0.0);
    Month.assign(n, 0);
    Day.assign(n, 0);
    Hour.assign(n, 0);
    FireType.assign(n, 0);
    Acres.assign(n, 0.0);
    for (size_t i = 0; i < n && static_cast<int>(i) < records; ++i) {
        const int r = static_cast<int>(i);
        // The positions in fields follow the name list in FindPerimeterFields: 0 Month, 1 Day, 2
        // Hour, 3 Elapsed_Mi, 4 Fire_Type. Reordering that list would mix up these reads.
        ElapsedMinutes[i] = DBFReadDoubleAttribute(table.get(), r, fields[3]);
        Month[i] = DBFReadIntegerAttribute(table.get(), r, fields[0]);
        Day[i] = DBFReadIntegerAttribute(table.get(), r, fields[1]);
        Hour[i] = DBFReadIntegerAttribute(table.get(), r, fields[2]);
        FireType[i] = FireTypeFromText(DBFReadStringAttribute(table.get(), r, fields[4]));
    }
    PerimeterFlag = 1;
    ComputePerimeterAcres();
}

// Writes the shapes and an attribute table whose columns depend on the kind of theme. Perimeters
// take precedence over spots, and spots over plain themes. The same tests select the columns and
// then the rows, so both chains must change together.
int CVectorTheme::SaveShapefile(const std::string& path, const std::string& projection) const {
    if (Shapes.empty()) {
        platform::GetUi().Message("Unable to save, no shapes present");
        return 0;
    }
    // A shapefile holds a single shape type besides null shapes, so the first shape decides for
    // all; ShapeType stands in when the first entry is null.
    const int32_t fileType = Shapes.front() ? Shapes.front()->Type : ShapeType;
    ShapefileOutput output(path);
    if (!output.Begin())
        return 0;
    ShpPtr file = CreateShapeFile(output, fileType);
    if (!file)
        return 0;
    const bool spots = EmberLandingFlag || SpotFireFlag;
    const bool fireNumbers = !FireRecords.empty();
    std::vector<DbfFieldSpec> fields;
    if (PerimeterFlag) {
        fields = {{"ENTITY", FTInteger, 20, 0}, {"Fire_Type", FTString, 64, 0}, {"Month", FTInteger, 2, 0},
                  {"Day", FTInteger, 2, 0},     {"Hour", FTInteger, 4, 0},      {"SimTime", FTDouble, 20, 4},
                  {"Acres", FTDouble, 20, 4},   {"Hectares", FTDouble, 20, 4}};
    } else if (spots) {
        fields = {{"ENTITY", FTInteger, 20, 0}};
        for (const char* name :
             {"LaunchX", "LaunchY", "LandX", "LandY", "LaunchTime", "LandTime", "Meters", "Feet"})
            fields.push_back({name, FTDouble, 20, 4});
    } else {
        fields = {{fireNumbers ? "FIRE_NUM" : "ENTITY", FTDouble, 20, 0}, {"VALUE", FTDouble, 20, 4}};
    }
    DbfPtr table = CreateShapeTable(output, fields);
    if (!table)
        return 0;
    DBFHandle t = table.get();
    bool ok = true;
    if (PerimeterFlag) {
        // Only the perimeters in DrawList are written, in that order. Record numbers therefore
        // count the written shapes and can differ from the index i, which is used to look up the
        // attributes.
        for (int32_t index : DrawList) {
            if (index < 0 || index >= GetShapeCount())
                continue;
            const auto i = static_cast<size_t>(index);
            const int record = WriteShape(file.get(), fileType, Shapes[i].get());
            // A failed shape is skipped and the rest are still written, but ok stays false and is
            // passed to Finish.
            if (record < 0) {
                ok = false;
                continue;
            }
            const int type = i < FireType.size() ? FireType[i] : 0;
            // Area is reported only for fire type 1; the other types get 0 in both area columns.
            const double acres = type == 1 && i < Acres.size() ? Acres[i] : 0.0;
            // The write stands to the left of && so that it is carried out even after an earlier
            // failure. With ok first, one failure would skip all later writes.
            ok = DBFWriteIntegerAttribute(t, record, 0, record) && ok;
            ok = DBFWriteStringAttribute(t, record, 1, type >= 1 && type <= 3 ? FireTypeNames[type] : "") &&
                 ok;
            ok = DBFWriteIntegerAttribute(t, record, 2, i < Month.size() ? Month[i] : 0) && ok;
            ok = DBFWriteIntegerAttribute(t, record, 3, i < Day.size() ? Day[i] : 0) && ok;
            ok = DBFWriteIntegerAttribute(t, record, 4, i < Hour.size() ? Hour[i] : 0) && ok;
            ok = DBFWriteDoubleAttribute(t, record, 5, i < ElapsedMinutes.size() ? ElapsedMinutes[i] : 0.0) &&
                 ok;
            ok = DBFWriteDoubleAttribute(t, record, 6, acres) && ok;
            // Acres to hectares: 100 acres are written as 40.4686.
            ok = DBFWriteDoubleAttribute(t, record, 7, acres * 0.404686) && ok;
        }
    } else if (spots) {
        // When both flags are set, the ember landings are the list that is saved.
        const std::vector<SpotRecord>& list = EmberLandingFlag ? EmberLandings : SpotFires;
        for (size_t i = 0; i < Shapes.size(); ++i) {
            // A shape without a spot record is left out of the file altogether, so no row lacks
            // its coordinates.
            if (i >= list.size())
                continue;
            const SpotRecord& s = list[i];
            const int record = WriteShape(file.get(), fileType, Shapes[i].get());
            if (record < 0) {
                ok = false;
                continue;
            }
            const double dx = s.LandX - s.LaunchX;
            const double dy = s.LandY - s.LaunchY;
            const double sum = dx * dx + dy * dy;
            // Straight distance from launch to landing: offsets of 3 and 4 give 5 metres, and the
            // last column then holds 16.4042 feet.
            const double metres = sum > 0 ? std::sqrt(sum) : 0.0;
            const double values[8] = {s.LaunchX,    s.LaunchY,  s.LandX, s.LandY,
                                      s.LaunchTime, s.LandTime, metres,  metres * 3.28084};
            ok = DBFWriteIntegerAttribute(t, record, 0, record) && ok;
            for (int f = 0; f < 8; ++f)
                ok = DBFWriteDoubleAttribute(t, record, f + 1, values[f]) && ok;
        }
    } else {
        // Fire indices are used only if there is exactly one per shape; otherwise the first column
        // falls back to the record number, even under the FIRE_NUM heading.
        const bool useFireIndex = fireNumbers && ShapeFireIndex.size() == Shapes.size();
        for (size_t i = 0; i < Shapes.size(); ++i) {
            const int record = WriteShape(file.get(), fileType, Shapes[i].get());
            if (record < 0) {
                ok = false;
                continue;
            }
            const double first = useFireIndex ? ShapeFireIndex[i] : record;
            ok = DBFWriteDoubleAttribute(t, record, 0, first) && ok;
            ok = DBFWriteDoubleAttribute(t, record, 1, 1.0) && ok;
        }
    }
    // Shapelib completes the file headers on closing, so both handles are closed before Finish
    // deals with the output.
    file.reset();
    table.reset();
    return output.Finish(projection, ok) ? 1 : 0;
}

// The layout must match LoadBinary field by field. The perimeter, spot fire and ember flags are
// not stored, so whoever loads the file must set the same flags on the theme first.
int CVectorTheme::SaveBinary(const std::string& path) const {
    return SaveOverlayFile(path, [this](OverlayFileWriter& out) {
        out.Header(East, West, North, South, Name);
        out.Put<uint8_t>(Visible);
        // These nine values, from LineColor to PolygonWidth, are read back as the style array, so
        // their order is part of the format.
        out.Put<int32_t>(static_cast<int32_t>(LineColor));
        out.Put<int32_t>(LineStyle);
        out.Put<int32_t>(LineWidth);
        out.Put<int32_t>(static_cast<int32_t>(PointColor));
        out.Put<int32_t>(PointShape);
        out.Put<int32_t>(PointWidth);
        out.Put<int32_t>(static_cast<int32_t>(PolygonColor));
        out.Put<int32_t>(PolygonStyle);
        out.Put<int32_t>(PolygonWidth);
        out.Put<int32_t>(ShapeType);
        const auto count = static_cast<int32_t>(Shapes.size());
        out.Put<int32_t>(count);
        for (const auto& shape : Shapes) {
            // A null shape is stored with 0 vertices and comes back as an empty shape, which keeps
            // the shape count and the indices unchanged.
            const int32_t n = shape ? shape->VertexCount() : 0;
            out.Put<int32_t>(n);
            for (int32_t k = 0; k < n; ++k) {
                const auto i = static_cast<size_t>(k);
                out.Put(shape->X[i]);
                out.Put(shape->Y[i]);
                out.Put(i < shape->Z.size() ? shape->Z[i] : 0.0);
            }
        }
        out.Put<int32_t>(static_cast<int32_t>(FireRecords.size()));
        for (const VectorThemePoint& r : FireRecords) {
            out.Put(r.FireSizeAcres);
            out.Put<int32_t>(r.FireNumber);
            out.Put(r.IgnitionX);
            out.Put(r.IgnitionY);
        }
        // The reader takes one fire index per shape whenever there are fire records.
        if (!FireRecords.empty())
            for (size_t i = 0; i < Shapes.size(); ++i)
                out.Put<int32_t>(i < ShapeFireIndex.size() ? ShapeFireIndex[i] : 0);
        if (PerimeterFlag) {
            // No length is written for these lists, as the reader expects exactly one value per
            // shape. Short arrays are padded with zeros so that the sections after them stay in
            // place.
            auto ints = [&](const std::vector<int32_t>& v) {
                for (size_t i = 0; i < Shapes.size(); ++i)
                    out.Put<int32_t>(i < v.size() ? v[i] : 0);
            };
            ints(Month);
            ints(Day);
            ints(Hour);
            for (size_t i = 0; i < Shapes.size(); ++i)
                out.Put<double>(i < ElapsedMinutes.size() ? ElapsedMinutes[i] : 0.0);
            ints(FireType);
        }
        auto spotList = [&](const std::vector<SpotRecord>& list) {
            for (size_t i = 0; i < Shapes.size(); ++i) {
                const SpotRecord s = i < list.size() ? list[i] : SpotRecord();
                for (double v : {s.LaunchX, s.LaunchY, s.LandX, s.LandY, s.LaunchTime, s.LandTime})
                    out.Put(v);
            }
        };
        // Both lists can follow one another, spot fires first; the reader tests the flags in the
        // same order.
        if (SpotFireFlag)
            spotList(SpotFires);
        if (EmberLandingFlag)
            spotList(EmberLandings);
    });
}

// Everything is read into local variables and moved into the theme only at the end, so a short or
// damaged file returns 0 and leaves the theme unchanged. The theme's own flags decide which
// optional sections are expected.
int CVectorTheme::LoadBinary(const std::string& path, bool readFireIndices) {
    OverlayFileReader in;
    double east = 0, west = 0, north = 0, south = 0;
    std::string name;
    if (!in.Open(path) || !in.Header(east, west, north, south, name))
        return 0;
    uint8_t visible = 0;
    int32_t style[9] = {};
    int32_t shapeType = 0;
    int32_t count = 0;
    if (!in.Get(visible))
        return 0;
    for (int32_t& v : style)
        if (!in.Get(v))
            return 0;
    // Each shape takes at least 4 bytes for its vertex count, so the count is checked against the
    // file before memory is reserved for it. The vertex check below works likewise with 24 bytes,
    // three doubles.
    if (!in.Get(shapeType) || !in.Get(count) || count < 0 || !in.Has(static_cast<uint64_t>(count), 4))
        return 0;
    std::vector<std::unique_ptr<VectorShape>> shapes;
    shapes.reserve(static_cast<size_t>(count));
    for (int32_t s = 0; s < count; ++s) {
        int32_t n = 0;
        if (!in.Get(n) || n < 0 || !in.Has(static_cast<uint64_t>(n), 24))
            return 0;
        auto shape = std::make_unique<VectorShape>();
        shape->Type = shapeType;
        shape->X.resize(static_cast<size_t>(n));
        shape->Y.resize(static_cast<size_t>(n));
        shape->Z.resize(static_cast<size_t>(n));
        for (size_t k = 0; k < static_cast<size_t>(n); ++k)
            if (!in.Get(shape->X[k]) || !in.Get(shape->Y[k]) || !in.Get(shape->Z[k]))
                return 0;
        // The file holds no part starts, so a shape with vertices becomes a single part.
        if (n > 0)
            shape->PartStarts.push_back(0);
        shape->ComputeBounds();
        shapes.push_back(std::move(shape));
    }
    const auto n = static_cast<size_t>(count);
    std::vector<VectorThemePoint> records;
    std::vector<int32_t> fireIndex;
    // A file may end right after the shapes; it then simply has no fire records. Each record takes
    // 28 bytes: three doubles and a 4-byte fire number.
    if (!in.AtEnd()) {
        int32_t recordCount = 0;
        if (!in.Get(recordCount) || recordCount < 0 || !in.Has(static_cast<uint64_t>(recordCount), 28))
            return 0;
        records.resize(static_cast<size_t>(recordCount));
        for (VectorThemePoint& r : records)
            if (!in.Get(r.FireSizeAcres) || !in.Get(r.FireNumber) || !in.Get(r.IgnitionX) ||
                !in.Get(r.IgnitionY))
                return 0;
        // The caller must pass false for a file that has fire records but no index list, or the
        // bytes of the next section would be taken as indices.
        if (recordCount > 0 && readFireIndices) {
            fireIndex.resize(n);
            for (int32_t& v : fireIndex)
                if (!in.Get(v))
                    return 0;
        }
    }
    std::vector<int32_t> month, day, hour, fireType;
    std::vector<double> elapsed;
    if (PerimeterFlag) {
        auto ints = [&](std::vector<int32_t>& v) {
            v.resize(n);
            for (int32_t& x : v)
                if (!in.Get(x))
                    return false;
            return true;
        };
        if (!ints(month) || !ints(day) || !ints(hour))
            return 0;
        elapsed.resize(n);
        for (double& e : elapsed)
            if (!in.Get(e))
                return 0;
        if (!ints(fireType))
            return 0;
    }
    auto spotList = [&](std::vector<SpotRecord>& list) {
        list.resize(n);
        for (SpotRecord& s : list)
            if (!in.Get(s.LaunchX) || !in.Get(s.LaunchY) || !in.Get(s.LandX) || !in.Get(s.LandY) ||
                !in.Get(s.LaunchTime) || !in.Get(s.LandTime))
                return false;
        return true;
    };
    std::vector<SpotRecord> spotFires, emberLandings;
    if (SpotFireFlag && !spotList(spotFires))
        return 0;
    if (EmberLandingFlag && !spotList(emberLandings))
        return 0;

    // Nothing below can fail by reading, so the theme changes as a whole from here on.
    East = east;
    West = west;
    North = north;
    South = south;
    Name = name;
    Visible = visible;
    LineColor = static_cast<uint32_t>(style[0]);
    LineStyle = style[1];
    LineWidth = style[2];
    PointColor = static_cast<uint32_t>(style[3]);
    PointShape = style[4];
    PointWidth = style[5];
    PolygonColor = static_cast<uint32_t>(style[6]);
    PolygonStyle = style[7];
    PolygonWidth = style[8];
    ShapeType = shapeType;
    Shapes = std::move(shapes);
    FireRecords = std::move(records);
    ShapeFireIndex = std::move(fireIndex);
    // Only the lists whose flag is set are replaced. Acreage is not in the file and is computed
    // last, once the new shapes and fire types are in place.
    if (PerimeterFlag) {
        Month = std::move(month);
        Day = std::move(day);
        Hour = std::move(hour);
        ElapsedMinutes = std::move(elapsed);
        FireType = std::move(fireType);
        ComputePerimeterAcres();
    }
    if (SpotFireFlag)
        SpotFires = std::move(spotFires);
    if (EmberLandingFlag)
        EmberLandings = std::move(emberLandings);
    CloseHeldFile();
    return 1;
}
