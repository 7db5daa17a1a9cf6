// The landscape, the inputs file, the ignitions and the barriers.
#include "engines/vantrel/Engine.h"

#include "engines/firescience/FmdFile.h"
#include "engines/firescience/RegularInput.h"
#include "engines/inputs/Errors.h"
#include "engines/inputs/GrowthSettings.h"
#include "engines/inputs/KeywordText.h"
#include "engines/inputs/Keywords.h"
#include "engines/vantrel/Growth.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

namespace vantrel {

using quenlor::CivilFromMinute;
using quenlor::MinuteOf;

namespace {

// Why GDAL opened no shapes from file, naming it.
std::string VectorFailure(const std::string& file) {
    // The error_code overload keeps exists from throwing. If the look-up itself fails it gives
    // false, and the message then says there is no such file.
    std::error_code ec;
    return firescience::FileFailureText(
        file, std::filesystem::exists(file, ec) ? "no vector layer GDAL reads" : "No such file or directory");
}

} // namespace

// Gives 1 for a file that can be opened and 0 otherwise, unlike the loaders below, which give
// Success or an error code. An empty refusal means the file passed.
int Engine::SetLandscapeFile(const std::string& path) {
    // Only a look at the file here: its cells are read when the inputs are, on the processors they ask for.
    landscapePath = path;
    // Makes the next LoadInputs open the landscape anew, even if the same path is set again.
    landscapeRead = false;
    std::ifstream in;
    std::string why;
    std::string refusal = firescience::NotRegularWithSideFiles(path);
    if (refusal.empty()) {
        firescience::OpenRegularInput(in, path, std::ios::in | std::ios::binary, &why);
        if (!in)
            refusal = firescience::FileFailureText(path, why);
    }
    // LoadInputs looks at this flag before it reads anything, so a refused landscape stops the
    // load there.
    landscapeLoaded = refusal.empty();
    if (!landscapeLoaded)
        Fail(quenlor::ErrLandscapeRead, refusal);
    return landscapeLoaded ? 1 : 0;
}

// Reads into locals (in, s, bps) and moves them into the engine only at the end, after the last
// check. The fuel models, the landscape and the analysis window are written on the way, so after a
// refusal loaded stays false and the members are not to be taken as one consistent set.
int Engine::LoadInputs(const std::string& path) {
    loaded = false;
    if (running.load())
        return Fail(quenlor::ErrBusy, "");
    {
        std::lock_guard lock(textMutex);
        inputWarnings.clear();
    }
    if (!landscapeLoaded)
        return Fail(quenlor::ErrNoLandscape, "");
    std::string text, why;
    if (!quenlor::text::ReadTextFile(path, text, &why))
        return Fail(quenlor::ErrInputsOpen, why);
    const std::string folder = std::filesystem::path(path).parent_path().string();
    std::vector<std::string> lines = quenlor::SplitInputLines(text);
    // The version is the first line as it stands, as the shared reader and the run import take it;
    // nothing of a file of another kind is read.
    if (lines.empty() || !quenlor::text::IsVersionLine(lines[0], "Vantrel-Inputs-File-Version-1"))
        return Fail(quenlor::ErrInputsVersion, "");
    {
        // Said whether or not the file then loads: a refusal may come of a line named here.
        std::lock_guard lock(textMutex);
        for (const std::string& warning : quenlor::keywords::SharedInputsWarnings(lines, 1))
            inputWarnings += warning + "\n";
    }
    // Two blocks of one kind make two different runs, whichever were read: neither is.
    std::string blockKey;
    // RepeatedBlock gives the text of the refusal and sets blockKey, which picks the error code. A
    // key not named in the chain falls through to the wind block's code. The casts give the
    // branches one common type.
    if (std::string twice = quenlor::keywords::RepeatedBlock(lines, 1, path, blockKey); !twice.empty())
        return Fail(blockKey == "VANTREL_BURN_PERIODS"  ? static_cast<int>(ErrBurnPeriodLine)
                    : blockKey == "FUEL_MOISTURES_DATA" ? static_cast<int>(quenlor::ErrMoistureBlock)
                    : blockKey == "RAWS"                ? static_cast<int>(quenlor::ErrRawsBlock)
                    : blockKey == "WEATHER_DATA"        ? static_cast<int>(quenlor::ErrWeatherBlock)
                                                        : static_cast<int>(quenlor::ErrWindBlock),
                    twice);
    quenlor::GrowthSettings g;
    const quenlor::GrowthRead growth = quenlor::ReadGrowthSettings(lines, path, g);
    // Turns the shared reader's refusals into this engine's codes. Refusals without a case of
    // their own come out as ErrVantrelValue, with the detail telling them apart.
    switch (growth.refusal) {
    case quenlor::GrowthRefusal::None:
        break;
    case quenlor::GrowthRefusal::TimeStep:
    case quenlor::GrowthRefusal::NoTimeStep:
        return Fail(ErrTimeStep, growth.detail);
    case quenlor::GrowthRefusal::BurnPeriod:
        return Fail(ErrBurnPeriodLine, growth.detail);
    case quenlor::GrowthRefusal::NoBurnPeriods:
        return Fail(ErrNoBurnPeriods, growth.detail);
    default:
        return Fail(ErrVantrelValue, growth.detail);
    }
    VantrelSettings s;
    // Assigns only the base part of s, the settings ReadGrowthSettings filled. What
    // VantrelSettings adds to it keeps its default values.
    static_cast<quenlor::GrowthSettings&>(s) = g;
    std::string rebuilt;
    // ParseInputsText takes one text, so the lines are joined again, each closed by a newline.
    for (const std::string& l : lines)
        rebuilt += l + "\n";
    std::string detail;
    quenlor::Inputs in;
    if (int rc = quenlor::ParseInputsText(rebuilt, folder, "Vantrel-Inputs-File-Version-1", in, detail, path);
        rc != Success)
        return Fail(rc, detail);
    // The dating of the first record below relies on this: without a stream it takes the front of
    // dailyWeather, which must not be empty.
    if (!in.hasStream && in.dailyWeather.empty())
        return Fail(quenlor::ErrRawsBlock, "Vantrel needs a weather stream or daily weather.");
    if (in.GriddedWinds())
        return Fail(ErrWindMode, "Wind grids from files are not a wind option of Vantrel; use an "
                                 "atmosphere file.");

    // ROS adjustments: "model factor" per line, each line whole; a line read in part would change a
    // spread rate without a word.
    if (!s.rosAdjustFile.empty()) {
        // Names in the inputs file are resolved against the folder of that file.
        const std::string file = quenlor::ResolveInputPath(folder, s.rosAdjustFile);
        std::string adjText, refusal;
        if (!quenlor::text::ReadTextFile(file, adjText, &why))
            return Fail(ErrRosAdjustFile, why);
        if (!quenlor::ReadAdjustText(adjText, file, s.rosAdjust, refusal))
            return Fail(ErrRosAdjustFile, refusal);
    }

    // The shapes and the atmosphere are read at the launch; a file among them, or a side file,
    // that is not a regular file is refused now, before anything is made for the run.
    for (const auto& [name, code] : {std::pair{s.ignitionFile, ErrIgnitionFile},
                                     {s.barrierFile, ErrBarrierFile},
                                     {s.atmFile, ErrAtmFile}})
        if (!name.empty())
            if (std::string refusal =
                    firescience::NotRegularWithSideFiles(quenlor::ResolveInputPath(folder, name));
                !refusal.empty())
                return Fail(code, refusal);

    // Place the dates on the weather's years.
    double firstRecord = 0;
    if (in.hasStream) {
        const quenlor::WeatherRecord* first = nullptr;
        // Records without a usable month or year are passed over, so a bad first line does not set
        // the year for the whole run.
        for (const auto& r : in.raws)
            if (r.month >= 1 && r.year > 0) {
                first = &r;
                break;
            }
        if (!first)
            return Fail(quenlor::ErrRawsBlock, "No weather record has a valid date.");
        firstRecord = MinuteOf(first->year, first->month, first->day, first->hhmm);
    } else {
        // Hourly weather from daily lines begins at the hour of the first day's first extreme.
        const auto& d = in.dailyWeather.front();
        // Integer division drops the minutes: extremes at 545 and 1430 give 545 / 100 * 100 = 500.
        // The clamp keeps the result an hour of the day, so 2400 becomes 2300.
        const int firstHhmm = std::clamp(std::min(d.minTimeHhmm, d.maxTimeHhmm) / 100 * 100, 0, 2300);
        // No year is taken from the daily line; 2001 is a fixed year from which the run's dates
        // below are counted.
        firstRecord = MinuteOf(2001, d.month, d.day, firstHhmm);
    }
    int year, fm, fd, fh;
    CivilFromMinute(firstRecord, year, fm, fd, fh);
    // The start has no year of its own, so it gets the first record's, or the next one if that
    // would put it before the weather. With a first record on 20 December 2001, a start on 5
    // January falls in 2002.
    double start = MinuteOf(year, s.startMonth, s.startDay, s.startHhmm);
    if (start < firstRecord)
        start = MinuteOf(++year, s.startMonth, s.startDay, s.startHhmm);
    int startYear = year;
    // The extra minute makes the last minute part of the run: an end at 2359 becomes midnight.
    double end = MinuteOf(startYear, s.endMonth, s.endDay, s.endHhmm) + 1;
    // The end moves into the next year only if its month comes before the start's. A run from 30
    // December to 2 January is carried over; one from 10 June to 5 June is refused below.
    if (end <= start && s.endMonth < s.startMonth)
        end = MinuteOf(startYear + 1, s.endMonth, s.endDay, s.endHhmm) + 1;
    if (end <= start)
        return Fail(ErrEndBeforeStart, "");
    std::vector<BurnPeriod> bps;
    int py = startYear;
    // Lets the first burn period begin up to a day before the start without being taken for one of
    // the next year.
    double last = start - 1440;
    for (const auto& bp : s.periods) {
        double a = MinuteOf(py, bp.month, bp.day, bp.startHhmm);
        // Periods are expected in date order. One that begins before its predecessor is put in the
        // following year, and py stays there for those after it, as with 31 December followed by 1
        // January. The small margin lets equal starts pass.
        if (a < last - 1e-6)
            a = MinuteOf(++py, bp.month, bp.day, bp.startHhmm);
        double b = MinuteOf(py, bp.month, bp.day, bp.endHhmm) + 1;
        last = a;
        // Periods are kept in minutes from the start, cut to the run. With a start at 1200 and a
        // period from 1000 to 2000 on the same day, a - start is -120 and becomes 0, and the end
        // is 480 + 1 = 481. A period whose end is not after its beginning is dropped.
        if (b > a)
            bps.push_back({std::max(0.0, a - start), std::min(end, b) - start});
    }
    // Conditioning from the first record to the end of the run.
    in.hasConditioning = true;
    in.startMonth = fm;
    in.startDay = fd;
    in.startHhmm = fh;
    int ey, em, ed, eh;
    // The end already holds its extra minute here. Its year only has to be received; the
    // conditioning dates carry month, day and time.
    CivilFromMinute(end, ey, em, ed, eh);
    in.endMonth = em;
    in.endDay = ed;
    in.endHhmm = eh;

    // Fuels.
    models = fs::FuelModelSet();
    // The set has just been made afresh, so custom models of an earlier load do not linger.
    if (!in.customFuelsFile.empty()) {
        std::string file = quenlor::ResolveInputPath(folder, in.customFuelsFile);
        fs::FmdParseResult fmd = fs::ReadFmdFile(file);
        // If the file could not be opened the error stands alone; otherwise the file's name is put
        // before it, or stands alone when there is no error text.
        if (!fmd.ok)
            return Fail(quenlor::ErrCustomFuelsFile,
                        fmd.unopened ? fmd.error : file + (fmd.error.empty() ? "" : ": " + fmd.error));
        for (const fs::FuelModel& m : fmd.models)
            models.Set(m);
    }
    // The cells are read once for each landscape set. Later loads of other inputs reuse them,
    // until SetLandscapeFile clears the flag. At least one processor is asked for, whatever the
    // inputs say.
    if (!landscapeRead) {
        const std::string error = landscape.Open(landscapePath, std::max(1, in.processors));
        if (!error.empty())
            return Fail(quenlor::ErrLandscapeRead, error);
        landscapeRead = true;
    }
    // Analysis window.
    row0 = col0 = 0;
    rows = landscape.rows;
    cols = landscape.cols;
    if (in.hasArea) {
        const double cw = landscape.cellWidth, ch = landscape.cellHeight;
        // West and north round down and east and south round up, so cells partly covered by the
        // area are taken in; c1 and r1 are one past the last. With 30 m cells, edges 60 m and 100
        // m from the landscape's west give columns 2 up to 4, two in number. The margin of a
        // millionth of a cell keeps an edge lying on a cell border from taking in a neighbour
        // through rounding.
        int c0 = static_cast<int>(std::floor((in.areaWest - landscape.west) / cw + 1e-6));
        int c1 = static_cast<int>(std::ceil((in.areaEast - landscape.west) / cw - 1e-6));
        int r0 = static_cast<int>(std::floor((landscape.north - in.areaNorth) / ch + 1e-6));
        int r1 = static_cast<int>(std::ceil((landscape.north - in.areaSouth) / ch - 1e-6));
        // Clipping comes before the test for emptiness, so an area wholly outside the landscape
        // ends with no rows or columns and is refused. Reversed edges are caught by the same test
        // and only get another message.
        c0 = std::max(0, c0);
        r0 = std::max(0, r0);
        c1 = std::min(landscape.cols, c1);
        r1 = std::min(landscape.rows, r1);
        if (c1 <= c0 || r1 <= r0)
            return Fail(quenlor::ErrAnalysisArea, in.areaEast > in.areaWest && in.areaNorth > in.areaSouth
                                                      ? "It does not lie within the landscape."
                                                      : "East must exceed west and north must exceed south.");
        // From here rows and cols are the window's size. Indexes of the landscape need row0 and
        // col0 added.
        row0 = r0;
        col0 = c0;
        rows = r1 - r0;
        cols = c1 - c0;
    }
    // Rows count southward from the north edge, so y falls as the row grows.
    west = landscape.west + col0 * landscape.cellWidth;
    north = landscape.north - row0 * landscape.cellHeight;
    south = north - rows * landscape.cellHeight;
    // One flag per model number, with room for the highest number itself, so each number is looked
    // up once however many cells carry it. Only cells of the window count: an undefined model
    // outside it does not stop the load.
    std::vector<uint8_t> fuelChecked(static_cast<size_t>(fs::kMaxFuelModelNumber) + 1, 0);
    for (int r = row0; r < row0 + rows; ++r)
        for (int c = col0; c < col0 + cols; ++c) {
            const int f = landscape.Raw(quenlor::LayerFuel, r, c);
            // The range tests must come first, as f is then used as an index into the flags.
            if (f <= 0 || f > fs::kMaxFuelModelNumber || fuelChecked[static_cast<size_t>(f)])
                continue;
            fuelChecked[static_cast<size_t>(f)] = 1;
            if (fs::IsNonBurnableNumber(f))
                continue;
            const fs::FuelModel* m = models.Find(f);
            if (!m)
                return Fail(quenlor::ErrUndefinedFuel, "Fuel model " + std::to_string(f));
            // A model that is defined but cannot burn needs no moisture.
            if (m->IsBurnable() && !in.MoistureFor(f))
                return Fail(quenlor::ErrMissingMoisture, "Fuel model " + std::to_string(f));
        }
    // Nothing can be refused after this point. The folder is kept because the ignition and barrier
    // names are resolved at the launch.
    inputs = std::move(in);
    inputs.folder = folder;
    settings = std::move(s);
    startAbsMinute = start;
    // Times of the run are minutes from its start, as the periods already are; startAbsMinute
    // leads back to calendar dates.
    endMinute = end - start;
    periods = std::move(bps);
    loaded = true;
    return Success;
}

// Appends to fires without clearing it, and fails if it is still empty at the end.
int Engine::ReadIgnitions(std::vector<Fire>& fires) {
    const std::string file = quenlor::ResolveInputPath(inputs.folder, settings.ignitionFile);
    // GDAL's open of a FIFO among the shapefile's files would wait for ever.
    if (std::string refusal = firescience::NotRegularWithSideFiles(file); !refusal.empty())
        return Fail(ErrIgnitionFile, refusal);
    std::unique_ptr<GDALDataset> ds(
        GDALDataset::Open(file.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
    if (!ds || ds->GetLayerCount() < 1)
        return Fail(ErrIgnitionFile, VectorFailure(file));
    OGRMultiPolygon all;
    for (auto* layer : ds->GetLayers())
        for (auto& feature : layer) {
            const OGRGeometry* g = feature->GetGeometryRef();
            if (!g)
                continue;
            // Flattening drops the Z and M variants, so a polygon with heights is treated as a
            // polygon.
            const auto type = wkbFlatten(g->getGeometryType());
            std::unique_ptr<OGRGeometry> area;
            // A zero buffer rebuilds a polygon's rings without widening it. For the other shapes,
            // 8 segments to the quarter circle turn a point into a ring of 32 sides.
            if (type == wkbPolygon || type == wkbMultiPolygon)
                area.reset(g->Buffer(0));
            else // points and lines start as a small burning patch around them
                area.reset(g->Buffer(PointIgnitionRadiusM, 8));
            std::vector<Fire> parts;
            // The fires begin at minute 0, the start of the run. A shape of several parts may give
            // several fires.
            CollectFires(area.get(), 0, parts);
            for (Fire& f : parts)
                fires.push_back(std::move(f));
        }
    return fires.empty() ? Fail(ErrIgnitionFile, file + ": no ignition shapes") : static_cast<int>(Success);
}

// Fills barrierLines with the outlines and, if the settings ask for it, marks in barrierCell the
// cells inside barrier polygons. Both are emptied first, so a run without a barrier file has
// neither.
int Engine::ReadBarriers() {
    barrierLines.clear();
    barrierCell.clear(); // only filled barrier polygons make it
    if (settings.barrierFile.empty())
        return Success;
    const std::string file = quenlor::ResolveInputPath(inputs.folder, settings.barrierFile);
    if (std::string refusal = firescience::NotRegularWithSideFiles(file); !refusal.empty())
        return Fail(ErrBarrierFile, refusal);
    std::unique_ptr<GDALDataset> ds(
        GDALDataset::Open(file.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
    if (!ds || ds->GetLayerCount() < 1)
        return Fail(ErrBarrierFile, VectorFailure(file));
    const double cs = landscape.cellWidth;
    for (auto* layer : ds->GetLayers())
        for (auto& feature : layer) {
            const OGRGeometry* g = feature->GetGeometryRef();
            if (!g)
                continue;
            // Areas are reduced to their outlines, so only line work is left to walk. The others
            // are cloned because boundary owns what it holds.
            std::unique_ptr<OGRGeometry> boundary(g->getDimension() == 2 ? g->Boundary() : g->clone());
            // The stack only borrows pointers into boundary, which must outlive the loop. Nested
            // collections are opened until lines are reached; points are dropped.
            std::vector<const OGRGeometry*> stack{boundary.get()};
            while (!stack.empty()) {
                const OGRGeometry* e = stack.back();
                stack.pop_back();
                const auto type = wkbFlatten(e->getGeometryType());
                if (type == wkbLineString || type == wkbLinearRing) {
                    const auto* ls = e->toSimpleCurve();
                    std::vector<Point> pts;
                    for (int i = 0; i < ls->getNumPoints(); ++i)
                        pts.push_back({ls->getX(i), ls->getY(i)});
                    if (pts.size() >= 2)
                        barrierLines.push_back(std::move(pts));
                } else if (type == wkbMultiLineString || type == wkbGeometryCollection) {
                    const auto* c = e->toGeometryCollection();
                    for (int i = 0; i < c->getNumGeometries(); ++i)
                        stack.push_back(c->getGeometryRef(i));
                }
            }
            if (settings.fillBarriers && g->getDimension() == 2) {
                // Only the rows and columns of the polygon's envelope can be inside it.
                OGREnvelope box;
                g->getEnvelope(&box);
                // A box reaching beyond the window is clamped to it, and one wholly outside leaves
                // an empty range. With west at 0 and 30 m cells, a box from x = 45 to 100 gives
                // columns 1 to 3.
                const int r0 = std::max(0, static_cast<int>(std::floor((north - box.MaxY) / cs)));
                const int r1 = std::min(rows - 1, static_cast<int>(std::floor((north - box.MinY) / cs)));
                const int c0 = std::max(0, static_cast<int>(std::floor((box.MinX - west) / cs)));
                const int c1 = std::min(cols - 1, static_cast<int>(std::floor((box.MaxX - west) / cs)));
                for (int r = r0; r <= r1; ++r)
                    for (int c = c0; c <= c1; ++c) {
                        // A cell is filled when its centre lies inside the polygon. A sliver
                        // between centres fills none, but its outline is still among barrierLines.
                        OGRPoint p(west + (c + 0.5) * cs, north - (r + 0.5) * cs);
                        if (p.Within(g)) {
                            // Makes the grid at the first filled cell. Later calls ask for the
                            // same size and so keep the marks already set.
                            barrierCell.resize(static_cast<size_t>(rows) * cols, 0);
                            barrierCell[static_cast<size_t>(r) * cols + c] = 1;
                        }
                    }
            }
        }
    return Success;
}

} // namespace vantrel
