// Wind mode 4: the winds of the run generated over the terrain by the Zephyrion wind model.
#include "engines/firescience/Units.h"
#include "engines/inputs/Errors.h"
#include "engines/vantrel/Engine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <stdexcept>

namespace vantrel {

namespace fs = firescience;

// Builds a terrain wind model for the run's area and hands out one wind grid per distinct weather
// input, kept in windSeries. PrepareTerrainWinds must succeed with generated winds on before
// TerrainWindFor is called, as the latter uses windModel unchecked. Without diurnal heating the
// solving is done once up front and each wind is only combined from it; with heating each new grid
// costs its own solve. Solves that stop short of tolerance are counted under textMutex and
// reported by Warnings.
int Engine::PrepareTerrainWinds(int threads) {
    windSeries = WindSeries();
    windModel.reset();
    {
        // Clearing the count is enough to forget an earlier launch: NoteWindSolve overwrites the
        // stored report when the count is zero.
        std::lock_guard lock(textMutex);
        shortWindSolves = 0;
    }
    if (!inputs.generateWinds)
        return Success;
    // Without a requested resolution the cell width is rounded to whole units, never below 1: 29.6
    // gives 30, and 0.4 gives 1 rather than a zero spacing.
    const double resolution = inputs.generatedResolution > 0 ? inputs.generatedResolution
                                                             : std::max(1.0, std::round(landscape.cellWidth));
    const double cs = landscape.cellWidth;
    const double east = west + cols * cs;
    // One position, the centre of the area, serves the whole grid; it is kept for the later
    // diurnal solves.
    if (inputs.diurnal && !zephyrion::GeographicPosition(landscape.projectionWkt, 0.5 * (west + east),
                                                         0.5 * (north + south), windLatitude, windLongitude))
        return Fail(quenlor::ErrGeneratedWinds, "Diurnal winds need a landscape with a projection: the sun's "
                                                "position comes from the area's latitude and longitude.");

    zephyrion::LandscapeSample sample;
    sample.rows = rows;
    sample.cols = cols;
    sample.west = west;
    sample.north = north;
    sample.cellSize = cs;
    const size_t cells = static_cast<size_t>(rows) * cols;
    sample.elevationM.resize(cells);
    sample.canopyCoverPct.resize(cells);
    sample.standHeightM.resize(cells);
    sample.fuelDepthM.resize(cells);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const size_t i = static_cast<size_t>(r) * cols + c;
            // The raw value is tested first because Cell returns converted numbers. A cell without
            // elevation is marked so for the terrain builder, and its other three layers keep what
            // resize gave them.
            if (landscape.Raw(quenlor::LayerElevation, row0 + r, col0 + c) == quenlor::NoData16) {
                sample.elevationM[i] = zephyrion::NoData;
                continue;
            }
            const quenlor::SiteCell site = landscape.Cell(row0 + r, col0 + c);
            sample.elevationM[i] = static_cast<float>(site.elevationM);
            sample.canopyCoverPct[i] = static_cast<float>(site.coverPct);
            sample.standHeightM[i] = static_cast<float>(site.heightM);
            const fs::FuelModel* model = models.Find(site.fuel);
            // Fuel depth is converted from feet to metres; a missing or unburnable model counts as
            // bare ground with depth 0.
            sample.fuelDepthM[i] =
                model && model->IsBurnable() ? static_cast<float>(model->depthFt * fs::kMetersPerFoot) : 0.0f;
        }
    const zephyrion::GridGeometry grid = zephyrion::ComputeGridGeometry(west, south, east, north, resolution);
    zephyrion::Terrain terrain;
    if (std::string error = zephyrion::BuildTerrain(sample, grid, terrain); !error.empty())
        return Fail(quenlor::ErrGeneratedWinds, error);
    // The terrain now holds what the solver needs, so the four sample arrays are given up before
    // the solver takes its memory.
    sample = zephyrion::LandscapeSample();
    zephyrion::SolverOptions options;
    options.threads = threads;
    // Passed as a pointer, so a cancel requested while a solve is running can be seen by it.
    options.cancel = &cancelRequested;
    if (windSolverIterations > 0)
        options.maxIterations = windSolverIterations;
    // Remembered because Warnings quotes the tolerance after options is gone.
    windTolerance = options.tolerance;
    try {
        windModel = std::make_unique<zephyrion::WindModel>(std::move(terrain), options);
        // Without surface heating every wind is a sum of two unit solutions: two solves for the run.
        if (!inputs.diurnal) {
            const zephyrion::SolveStatus status = windModel->SolveNeutralBasis();
            if (status == zephyrion::SolveStatus::Cancelled)
                return Fail(quenlor::ErrCancelled, "");
            NoteWindSolve(status);
        }
    } catch (const std::bad_alloc&) {
        return Fail(quenlor::ErrOutOfMemory, "");
    } catch (const std::exception& e) {
        return Fail(quenlor::ErrGeneratedWinds, e.what());
    }
    // Set last, so that a failed preparation leaves the series empty.
    windSeries.grid = grid;
    windSeries.diurnal = inputs.diurnal;
    return Success;
}

// A solve short of its tolerance is still far closer to mass-consistent than its start: its winds
// are used, and the launch says how far the worst of them got.
void Engine::NoteWindSolve(zephyrion::SolveStatus status) {
    if (status != zephyrion::SolveStatus::NotConverged)
        return;
    const zephyrion::SolveReport& report = windModel->Report();
    std::lock_guard lock(textMutex);
    // Residuals of 0.02, 0.05 and 0.03 leave a count of 3 and the report with 0.05.
    if (shortWindSolves++ == 0 || report.residual > worstWindSolve.residual)
        worstWindSolve = report;
}

// The lock keeps the count and the worst report in step, should a solve be noted while the text is
// put together.
std::string Engine::Warnings() {
    std::lock_guard lock(textMutex);
    return inputWarnings +
           (shortWindSolves > 0
                ? zephyrion::NotConvergedWarning(worstWindSolve, windTolerance, shortWindSolves) + "\n"
                : std::string());
}

// Gives the grid for a minute's weather, reusing the newest one if its inputs match, else making
// and appending another. The result points into windSeries, which keeps ownership, so it does not
// outlast the next PrepareTerrainWinds.
int Engine::TerrainWindFor(double minute, double speedMph, double fromDeg, const fs::WeatherHour& sky,
                           const WindSeriesGrid*& out) {
    const int temperature = static_cast<int>(std::lround(sky.temperatureF));
    const int cloud = static_cast<int>(std::lround(sky.cloudCoverPercent));
    // The double fmod brings negative bearings round: -90 becomes 270.
    const auto direction =
        static_cast<int16_t>(std::lround(std::fmod(std::fmod(fromDeg, 360.0) + 360.0, 360.0)));
    if (!windSeries.grids.empty()) {
        WindSeriesGrid& last = windSeries.grids.back();
        // Speed is stored as float, so an exact comparison with the double would miss equal inputs
        // such as 10.1. Temperature and cloud are compared as whole numbers, and only when heating
        // matters: 70.2 and 70.4 share a grid.
        if (std::fabs(last.inputSpeedMph - speedMph) < 1e-3 && last.inputDirection == direction &&
            (!windSeries.diurnal || (last.airTemperatureF == temperature && last.cloudCoverPct == cloud))) {
            // Its endMinute already reaches the end of the run, so nothing needs extending.
            out = &last;
            return Success;
        }
    }
    WindSeriesGrid g;
    g.inputSpeedMph = static_cast<float>(speedMph);
    g.inputDirection = direction;
    g.airTemperatureF = temperature;
    g.cloudCoverPct = cloud;
    int year, month, day, hhmm;
    ClockOf(minute, year, month, day, hhmm);
    char text[32];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d", month, day, year, hhmm / 100, hhmm % 100);
    g.dateTime = text;
    zephyrion::SurfaceWind wind;
    try {
        // The wind is computed for the rounded direction, the same one the grid is stored and
        // matched under.
        const zephyrion::DomainWind domain{speedMph, static_cast<double>(direction)};
        if (windSeries.diurnal) {
            zephyrion::DiurnalInputs d;
            d.use = true;
            d.airTemperatureF = sky.temperatureF;
            d.cloudCoverPct = sky.cloudCoverPercent;
            d.year = year;
            d.month = month;
            d.day = day;
            // Clock time as decimal hours: 1430 becomes 14 + 30 / 60 = 14.5.
            d.clockHour = hhmm / 100 + (hhmm % 100) / 60.0;
            d.latitudeDeg = windLatitude;
            d.longitudeDeg = windLongitude;
            const zephyrion::SolveStatus status = windModel->Solve(domain, d, wind);
            // Returning here leaves the series as it was, since the previous grid is closed only
            // after a wind has been obtained.
            if (status == zephyrion::SolveStatus::Cancelled)
                return Fail(quenlor::ErrCancelled, "");
            NoteWindSolve(status);
        } else
            windModel->CombineNeutral(domain, wind);
    } catch (const std::bad_alloc&) {
        return Fail(quenlor::ErrOutOfMemory, "");
    } catch (const std::exception& e) {
        return Fail(quenlor::ErrGeneratedWinds, e.what());
    }
    g.speedMph = std::move(wind.speedMph);
    g.directionDeg.resize(g.speedMph.size());
    // The remainder follows the rounding, so 359.7 becomes 360 and then 0.
    for (size_t i = 0; i < g.directionDeg.size(); ++i)
        g.directionDeg[i] = static_cast<int16_t>(std::lround(wind.directionDeg[i]) % 360);
    // Each grid lasts until the next begins: grids made at minutes 60 and 120 leave the first
    // ending at 120 and the second at the run's end. Calls therefore have to come in order of
    // time.
    if (!windSeries.grids.empty())
        windSeries.grids.back().endMinute = minute;
    g.endMinute = endMinute;
    // Row pointers, southern row first (moving the grid into the list keeps its buffers).
    const int rowsW = windSeries.grid.rows, colsW = windSeries.grid.cols;
    g.speedRows.resize(static_cast<size_t>(rowsW));
    g.directionRows.resize(static_cast<size_t>(rowsW));
    for (int j = 0; j < rowsW; ++j) {
        // Values are stored northern row first, so with 4 rows of 5 columns pointer row 0 starts
        // at offset 15. The value arrays must not be resized after this, or the pointers would
        // dangle.
        const size_t offset = static_cast<size_t>(rowsW - 1 - j) * colsW;
        g.speedRows[static_cast<size_t>(j)] = g.speedMph.data() + offset;
        g.directionRows[static_cast<size_t>(j)] = g.directionDeg.data() + offset;
    }
    windSeries.grids.push_back(std::move(g));
    out = &windSeries.grids.back();
    return Success;
}

} // namespace vantrel
