// The engine's outputs: grids from the burned cells, the perimeters and the spots.
#include "engines/vantrel/Engine.h"

#include "engines/inputs/Errors.h"
#include "engines/inputs/KeywordText.h"
#include "engines/vantrel/Growth.h"

#include <cstdio>
#include <fstream>

#include <shapefil.h>

namespace vantrel {

using quenlor::text::Upper;

// Picks one output of a burned cell's record; an unknown output gives NoData.
double Engine::Value(const BurnedCell& b, int which) {
    switch (which) {
    case GArrival:
        return b.arrival;
    case GFlame:
        return b.flame;
    case GRos:
        return b.ros;
    case GIntensity:
        return b.intensity;
    case GHeat:
        return b.heat;
    case GDirection:
        return b.direction;
    case GCrown:
        // A negative crown value marks a cell without one, and becomes NoData in the grid.
        return b.crown < 0 ? NoData : b.crown;
    case GReaction:
        return b.reaction;
    case GIgnition:
        return b.ignition;
    default:
        return NoData;
    }
}

// The grids and the row index are derived from the burned records and built only while empty, so
// they must be dropped together with them, or the next run would show old values.
void Engine::ClearOutputs() {
    std::lock_guard lock(gridMutex);
    grids.clear();
    rowStart.clear();
    rowOrder.clear();
    burned.clear();
    burnedCell.clear();
}

// Gives a whole grid, row by row from the north, built at its first request and kept. The pointer
// belongs to the engine and holds until ClearOutputs. It is null for an unknown output, without
// results or during a run.
double* Engine::Grid(int which) {
    if (which < 0 || which >= GCount || !resultsReady || running.load())
        return nullptr;
    std::lock_guard lock(gridMutex);
    if (grids.size() != GCount)
        grids.assign(GCount, {});
    std::vector<double>& g = grids[which];
    if (g.empty()) {
        g.assign(static_cast<size_t>(rows) * cols, NoData);
        // burned and burnedCell run in parallel: record k belongs to cell burnedCell[k]. Cells
        // without a record keep NoData.
        for (size_t k = 0; k < burned.size(); ++k)
            g[burnedCell[k]] = Value(burned[k], which);
    }
    return g.data();
}

// Fills a strip of rows without building the whole grid. The caller's buffer must hold count *
// cols floats.
bool Engine::GridRows(int which, int firstRow, int count, float* out) {
    // Written as rows - firstRow because firstRow + count could overflow. A firstRow beyond the
    // last row makes the difference negative, which refuses any count.
    if (which < 0 || which >= GCount || !resultsReady || running.load() || !out || firstRow < 0 ||
        count < 0 || count > rows - firstRow)
        return false;
    std::lock_guard lock(gridMutex);
    if (rowStart.empty()) {
        // A counting sort of the records by row: a strip then reads its own cells only.
        const size_t n = burned.size(), width = static_cast<size_t>(cols);
        // Counts go one place further on, so the running sum turns them into each row's first
        // position. Three records in rows 0, 2 and 0 of a three-row grid give counts 0, 2, 0, 1
        // and then starts 0, 2, 2, 3; row 1 runs from 2 to 2 and is empty.
        rowStart.assign(static_cast<size_t>(rows) + 1, 0);
        for (size_t k = 0; k < n; ++k)
            ++rowStart[burnedCell[k] / width + 1];
        for (size_t r = 0; r < static_cast<size_t>(rows); ++r)
            rowStart[r + 1] += rowStart[r];
        rowOrder.resize(n);
        // A copy is moved forward as records are placed, since rowStart itself must stay as it is
        // for the reads below. The three records above end up in the order 0, 2, 1.
        std::vector<uint32_t> next(rowStart.begin(), rowStart.end() - 1);
        for (size_t k = 0; k < n; ++k)
            rowOrder[next[burnedCell[k] / width]++] = static_cast<uint32_t>(k);
    }
    // Cell indexes count from the grid's first row, so the strip's own first index is taken off
    // before writing to out.
    const size_t first = static_cast<size_t>(firstRow) * cols;
    std::fill_n(out, static_cast<size_t>(count) * cols, static_cast<float>(NoData));
    for (uint32_t k = rowStart[static_cast<size_t>(firstRow)];
         k < rowStart[static_cast<size_t>(firstRow + count)]; ++k)
        out[burnedCell[rowOrder[k]] - first] = static_cast<float>(Value(burned[rowOrder[k]], which));
    return true;
}

int Engine::WritePerimeters(const std::string& path) {
    std::string base = path;
    if (base.size() > 4 && Upper(base.substr(base.size() - 4)) == ".SHP")
        base.resize(base.size() - 4);
    SHPHandle shp = SHPCreate(base.c_str(), SHPT_POLYGON);
    DBFHandle dbf = DBFCreate(base.c_str());
    // Either file may have opened without the other, so the one that did is closed before failing.
    if (!shp || !dbf) {
        if (shp)
            SHPClose(shp);
        if (dbf)
            DBFClose(dbf);
        return Fail(ErrWriteFile, path);
    }
    // The order matters: put writes the attributes by field number, 0 to 4.
    DBFAddField(dbf, "Month", FTInteger, 4, 0);
    DBFAddField(dbf, "Day", FTInteger, 4, 0);
    DBFAddField(dbf, "Hour", FTInteger, 6, 0);
    DBFAddField(dbf, "Elapsed_Mi", FTDouble, 14, 2);
    DBFAddField(dbf, "Fire_Type", FTString, 16, 0);
    bool ok = true;
    // Writes one shape with its rings as parts, and its attributes. A ring must have at least one
    // point, since its first is repeated to close it.
    auto put = [&](const std::vector<const Ring*>& rings, const PerimeterRecord& rec, const char* type) {
        std::vector<int> starts;
        std::vector<double> xs, ys;
        for (const Ring* r : rings) {
            starts.push_back(static_cast<int>(xs.size()));
            for (const Point& p : *r) {
                xs.push_back(p.x);
                ys.push_back(p.y);
            }
            xs.push_back(r->front().x);
            ys.push_back(r->front().y);
        }
        SHPObject* o =
            SHPCreateObject(SHPT_POLYGON, -1, static_cast<int>(starts.size()), starts.data(), nullptr,
                            static_cast<int>(xs.size()), xs.data(), ys.data(), nullptr, nullptr);
        // Sets the rings' directions as shapefiles want them for outlines and holes, so the order
        // of the points in a Ring does not matter.
        SHPRewindObject(shp, o);
        // Passing -1 appends the shape; the number it gets is also its row in the attribute table,
        // which keeps the two files in step.
        const int id = SHPWriteObject(shp, -1, o);
        SHPDestroyObject(o);
        ok = ok && id >= 0 && DBFWriteIntegerAttribute(dbf, id, 0, rec.month) &&
             DBFWriteIntegerAttribute(dbf, id, 1, rec.day) &&
             DBFWriteIntegerAttribute(dbf, id, 2, rec.hhmm) &&
             DBFWriteDoubleAttribute(dbf, id, 3, rec.elapsed) && DBFWriteStringAttribute(dbf, id, 4, type);
    };
    for (const PerimeterRecord& rec : perimeters) {
        // Whole fires come first, then each inner ring again as a shape of its own. A fire of
        // three rings gives one expanding shape of three parts and two enclaves.
        for (const Fire& f : rec.fires) {
            std::vector<const Ring*> rings;
            for (const Ring& r : f.rings)
                rings.push_back(&r);
            put(rings, rec, "Expanding Fire");
        }
        for (const Fire& f : rec.fires)
            for (size_t k = 1; k < f.rings.size(); ++k)
                put({&f.rings[k]}, rec, "Enclave Fire");
    }
    SHPClose(shp);
    DBFClose(dbf);
    if (!landscape.projectionWkt.empty()) {
        std::ofstream prj(base + ".prj", std::ios::binary);
        OGRSpatialReference srs;
        std::string wkt = landscape.projectionWkt;
        // If the projection cannot be read or turned into the ESRI form, its text is written as it
        // stands.
        if (srs.importFromWkt(wkt.c_str()) == OGRERR_NONE) {
            char* esri = nullptr;
            const char* options[] = {"FORMAT=WKT1_ESRI", nullptr};
            if (srs.exportToWkt(&esri, options) == OGRERR_NONE && esri)
                wkt = esri;
            CPLFree(esri);
        }
        prj << wkt;
        ok = ok && static_cast<bool>(prj);
    }
    return ok ? static_cast<int>(Success) : Fail(ErrWriteFile, path);
}

// Writes a header and one line per spot, numbered from 1.
int Engine::WriteSpots(const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    if (!out)
        return Fail(ErrWriteFile, path);
    out << "Spot,LaunchX,LaunchY,LandX,LandY,LaunchMinute,IgnitionMinute\r\n";
    char line[256];
    for (size_t i = 0; i < spots.size(); ++i) {
        const SpotRecord& s = spots[i];
        std::snprintf(line, sizeof line, "%zu,%.2f,%.2f,%.2f,%.2f,%.1f,%.1f\r\n", i + 1, s.launchX, s.launchY,
                      s.landX, s.landY, s.launchTime, s.landTime);
        out << line;
    }
    return out ? static_cast<int>(Success) : Fail(ErrWriteFile, path);
}

} // namespace vantrel
