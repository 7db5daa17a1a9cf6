// Winds generated over the terrain of the analysis area by the Zephyrion wind model.
#include "engines/firescience/Units.h"
#include "engines/inputs/Errors.h"
#include "engines/quenlor/Engine.h"
#include "engines/zephyrion/Zephyrion.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <new>
#include <stdexcept>

namespace quenlor {

namespace fs = firescience;

// The solve works on copies: the landscape cells go into a sample, the sample into a terrain, and
// the terrain into the model. The engine's wind grids are written after the last failure test, so
// an error or a cancel returns with speedGrid, directionGrid and windsGenerated as they were.
int Engine::GenerateWinds(const fs::FuelModelSet& models, int threads) {
    if (inputs.windDirection < 0)
        return Fail(ErrGeneratedWinds, "Generated winds need a wind direction in degrees.");
    // Without a resolution in the inputs the wind cells take the landscape's cell width as a whole
    // number, at least 1: a width of 29.7 gives 30, and 0.4 rounds to 0 and is raised to 1.
    const double resolution = inputs.generatedResolution > 0 ? inputs.generatedResolution
                                                             : std::max(1.0, std::round(landscape.cellWidth));

    zephyrion::DiurnalInputs diurnal;
    if (inputs.diurnal) {
        double lat = 0, lon = 0;
        // One position, the centre of the analysis area, stands for the whole area in the sun's
        // calculation.
        const double x = 0.5 * (West() + East()), y = 0.5 * (North() + South());
        if (!zephyrion::GeographicPosition(landscape.projectionWkt, x, y, lat, lon))
            return Fail(ErrGeneratedWinds,
                        "Diurnal winds need a landscape with a projection: the sun's position "
                        "comes from the area's latitude and longitude.");
        diurnal.use = true;
        diurnal.latitudeDeg = lat;
        diurnal.longitudeDeg = lon;
        diurnal.airTemperatureF = inputs.diurnalAirTemperatureF;
        diurnal.cloudCoverPct = inputs.diurnalCloudCoverPct;
        diurnal.year = inputs.diurnalYear;
        diurnal.month = inputs.diurnalMonth;
        diurnal.day = inputs.diurnalDay;
        // The clock time as decimal hours: 14:30:36 becomes 14 + 0.5 + 0.01 = 14.51.
        diurnal.clockHour = inputs.diurnalHour + inputs.diurnalMinute / 60.0 + inputs.diurnalSecond / 3600.0;
    }

    // The landscape cells of the analysis area, in the units the wind model works in.
    const GridWindow win = Window();
    zephyrion::LandscapeSample sample;
    sample.rows = win.rows;
    sample.cols = win.cols;
    sample.west = West();
    sample.north = North();
    sample.cellSize = landscape.cellWidth;
    // The cast comes before the product so that it is taken in size_t and not in int. The resizes
    // below fill with zeros, which is what a cell without elevation keeps for cover, height and
    // fuel depth.
    const size_t cells = static_cast<size_t>(win.rows) * win.cols;
    sample.elevationM.resize(cells);
    sample.canopyCoverPct.resize(cells);
    sample.standHeightM.resize(cells);
    sample.fuelDepthM.resize(cells);
    for (int r = 0; r < win.rows; ++r)
        for (int c = 0; c < win.cols; ++c) {
            const size_t i = static_cast<size_t>(r) * win.cols + c;
            // The raw value is tested before Cell converts it, because the marker is a value of
            // the file's own units and not an elevation in metres.
            if (landscape.Raw(LayerElevation, win.row0 + r, win.col0 + c) == NoData16) {
                sample.elevationM[i] = zephyrion::NoData;
                continue;
            }
            const SiteCell site = landscape.Cell(win.row0 + r, win.col0 + c);
            sample.elevationM[i] = static_cast<float>(site.elevationM);
            sample.canopyCoverPct[i] = static_cast<float>(site.coverPct);
            sample.standHeightM[i] = static_cast<float>(site.heightM);
            const fs::FuelModel* model = models.Find(site.fuel);
            // A fuel number without a model counts like a non-burnable one: depth 0.
            sample.fuelDepthM[i] =
                model && model->IsBurnable() ? static_cast<float>(model->depthFt * fs::kMetersPerFoot) : 0.0f;
        }
    // The wind model's share of the progress (fuel conditioning has its own from 0.1): a fifth for the
    // terrain, the rest for the solve.
    const double start = progress.load(), to = inputs.hasConditioning ? 0.1 : 0.45;
    // With start at 0 and conditioning to follow, to is 0.1 and from 0.02; without conditioning
    // they are 0.45 and 0.09.
    const double from = start + 0.2 * (to - start);
    const zephyrion::GridGeometry grid =
        zephyrion::ComputeGridGeometry(West(), South(), East(), North(), resolution);
    zephyrion::Terrain terrain;
    if (std::string error = zephyrion::BuildTerrain(sample, grid, terrain); !error.empty())
        return Fail(ErrGeneratedWinds, error);
    // The empty sample replaces the filled one to release its four cell arrays before the solve
    // takes its own memory.
    sample = zephyrion::LandscapeSample();
    if (cancelRequested.load())
        return Fail(ErrCancelled, "");
    progress.store(from);

    zephyrion::SolverOptions options;
    options.threads = threads;
    if (windSolverIterations > 0)
        options.maxIterations = windSolverIterations;
    // The solver gets the address of the engine's own flag, so a Cancel() from another thread can
    // reach it in the middle of a solve.
    options.cancel = &cancelRequested;
    // The residual does not fall steadily: the progress keeps the furthest point reached.
    options.progress = [this, from, to](double f) {
        const double reached = from + (to - from) * f;
        // A failed exchange reloads now, so the loop ends either with this value stored or with a
        // larger one already there.
        for (double now = progress.load(); reached > now && !progress.compare_exchange_weak(now, reached);) {
        }
    };
    zephyrion::SurfaceWind wind;
    zephyrion::SolveStatus status;
    zephyrion::SolveReport report;
    try {
        // The terrain is moved into the model and must not be read after this line.
        zephyrion::WindModel model(std::move(terrain), options);
        // The speed goes in as a 20-ft wind in mi/h, which is why GridSpeedTo20ft hands generated
        // speeds back unconverted.
        status =
            model.Solve({WindTo20ftMiPerH(inputs.windSpeed), double(inputs.windDirection)}, diurnal, wind);
        report = model.Report();
    } catch (const std::bad_alloc&) {
        // bad_alloc derives from std::exception, so this handler has to stand before the general
        // one to keep its own error code.
        return Fail(ErrOutOfMemory, "");
    } catch (const std::exception& e) {
        return Fail(ErrGeneratedWinds, e.what());
    }
    if (status == zephyrion::SolveStatus::Cancelled || cancelRequested.load())
        return Fail(ErrCancelled, "");
    // A solve short of its tolerance is still far closer to mass-consistent than its start: its
    // winds are used, and the launch says how far it got.
    if (status == zephyrion::SolveStatus::NotConverged) {
        std::lock_guard lock(textMutex);
        warnings += zephyrion::NotConvergedWarning(report, options.tolerance) + "\n";
    }

    // Both grids get the same geometry, so one cell index addresses the speed and the direction of
    // the same place.
    for (WindGrid* target : {&speedGrid, &directionGrid}) {
        target->rows = grid.rows;
        target->cols = grid.cols;
        target->west = grid.west;
        target->north = grid.North();
        target->cellSize = grid.cellSize;
    }
    speedGrid.values = std::move(wind.speedMph);
    directionGrid.values = std::move(wind.directionDeg);
    // From here GridSpeedTo20ft takes the grid's speeds as they are.
    windsGenerated = true;
    progress.store(to);
    return Success;
}

} // namespace quenlor
