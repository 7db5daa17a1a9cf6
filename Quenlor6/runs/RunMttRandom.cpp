// The random-ignition and fire-list branch of a minimum-travel-time launch: one fire-behaviour
// solution, many single-ignition fires on OpenMP threads, and their burn probability, flame-length
// tables, fire sizes and perimeters.
#include "Quenlor6/common/OutputKeywords.h"
#include "Quenlor6/common/RandomGenerator.h"
#include "Quenlor6/runs/FireList.h"
#include "Quenlor6/runs/ProgressDialog.h"
#include "Quenlor6/runs/QuenlorEngine.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/runs/RunCollect.h"
#include "Quenlor6/runs/RunDocumentLink.h"
#include "Quenlor6/themes/Theme.h"
#include "Quenlor6/themes/VectorTheme.h"
#include "engines/quenlor/Quenlor.h"
#include "engines/trevasse/Errors.h"
#include "engines/trevasse/FireListLines.h"
#include "engines/trevasse/MttInputs.h"
#include "engines/trevasse/Trevasse.h"
#include "platform/core/CFormat.h"
#include "platform/core/Paths.h"
#include "platform/core/TextLines.h"
#include "platform/core/Ui.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>

using platform::Format;
using platform::FormatExact;

namespace {

// Zero means no count was requested, and LaunchMttRandom then takes the processor count. A launch
// reads this once, so a change made during a run applies from the next launch.
std::atomic<int> randomIgnitionThreads{0};

constexpr double SquareMetresPerAcre = 4046.85642;
constexpr int DrawsPerFire = 1000; // draws allowed per requested fire before the area counts as unburnable

// The fires' starting points as the run's ignition overlay, drawn over the burn probability.
std::unique_ptr<CVectorTheme> IgnitionPointsTheme(const char* name, const FireListPoints& fires) {
    // With an empty fire list the theme comes back without shapes and with its default extent,
    // since both are set only inside the loop.
    auto theme = std::make_unique<CVectorTheme>();
    theme->Name = name;
    theme->ShapeType = 1;
    theme->PointShape = 2;
    theme->PointColor = 0x0000FF; // red
    theme->PointWidth = 5;
    for (size_t i = 0; i < fires.Count(); ++i) {
        auto shape = std::make_unique<VectorShape>();
        shape->Type = 1;
        shape->PartStarts = {0};
        shape->X = {fires.x[i]};
        shape->Y = {fires.y[i]};
        // The point's number counts from 1 here, while the fire size records count from 0, so the
        // point with Z 1 belongs to fire 0.
        shape->Z = {static_cast<double>(i + 1)};
        shape->ComputeBounds();
        // The extent starts at the first point, so the theme's initial values never enter the
        // minimum and maximum below.
        if (i == 0) {
            theme->East = theme->West = fires.x[i];
            theme->North = theme->South = fires.y[i];
        }
        theme->East = std::max(theme->East, fires.x[i]);
        theme->West = std::min(theme->West, fires.x[i]);
        theme->North = std::max(theme->North, fires.y[i]);
        theme->South = std::min(theme->South, fires.y[i]);
        theme->Shapes.push_back(std::move(shape));
    }
    return theme;
}

// Codes 0 and below, 90 to 99 and those above 256 cannot burn. The limits are inclusive as
// written: 89, 100 and 256 pass as burnable, 90 and 99 do not.
bool Unburnable(double fuel) {
    return fuel <= 0 || (fuel >= 90 && fuel <= 99) || fuel > 256;
}

// Flame length in metres from the spread rate along the path and the head's ellipse and intensity
// (Byram 1959 with the intensity scaled by the spread rate), in the precision the tables keep.
float FlameLength(double rate, float ellipseB, float ellipseC, float headIntensity) {
    // The intensity is scaled by rate / (b + c), so a cell reached at the full head rate keeps its
    // whole head intensity. A scaled intensity of 1000 gives 0.0775 * 1000^0.46, about 1.86 m.
    // When the rate and both ellipse values are 0 the result is NaN, which the caller must sort
    // out.
    const float sum = ellipseB + ellipseC;
    const float ratio = static_cast<float>(rate / static_cast<double>(sum));
    const float product = ratio * headIntensity;
    return 0.0775f * std::pow(product, 0.46f);
}

} // namespace

// False means only that the list could not be read. A list that was read but has no fire inside
// the bounds still returns true with no points, so the caller has to test the count itself. Points
// on the edge of the area count as inside.
bool ReadFireList(const std::string& path, double east, double west, double north, double south,
                  FireListPoints& points, std::string* skipped) {
    // Both results are emptied before the file is opened, so a failed read leaves nothing from an
    // earlier list.
    points = FireListPoints();
    if (skipped)
        skipped->clear();
    trevasse::FireListLines list;
    if (trevasse::ReadFireListLines(path, list) != trevasse::FireListRead::Read)
        return false;
    trevasse::SkippedFireLines passed;
    const std::vector<trevasse::ListedFire> fires = trevasse::FiresInside(
        list, [&](double x, double y) { return x >= west && x <= east && y >= south && y <= north; }, passed);
    for (const trevasse::ListedFire& fire : fires) {
        points.x.push_back(fire.x);
        points.y.push_back(fire.y);
    }
    if (skipped)
        *skipped = trevasse::SkippedFireLinesText(path, passed, trevasse::AreaText(west, east, south, north));
    return true;
}

// Draws uniformly in the rectangle and keeps the points that accept takes, which spreads the fires
// evenly over the accepted ground. A refused point costs a draw but adds nothing. On false, points
// holds those found so far; a count of 0 succeeds without a draw.
bool DrawRandomIgnitions(RandomNumberGenerator& generator, double west, double east, double south,
                         double north, int count, long long drawLimit,
                         const std::function<bool(double, double)>& accept, const std::function<bool()>& stop,
                         FireListPoints& points) {
    points = FireListPoints();
    // The count is tested before the limit, so a last point found on the final permitted draw
    // still counts as success.
    for (long long draws = 0; static_cast<int>(points.Count()) < count; ++draws) {
        if (draws >= drawLimit || stop())
            return false;
        const double x = west + generator.Uniform() * (east - west);
        const double y = south + generator.Uniform() * (north - south);
        if (!accept(x, y))
            continue;
        points.x.push_back(x);
        points.y.push_back(y);
    }
    return true;
}

// Negative requests are stored as 0 and so mean the default count.
void CRun::SetRandomIgnitionThreads(int threads) {
    randomIgnitionThreads.store(std::max(0, threads));
}

// The order is fixed: one shared fire-behaviour solution, then the ignitions, the parallel fires,
// the tables and themes, and last the log. Failures before the fires leave through FailMttLaunch.
// progressData must be set, as it is used without a test, and a cancel during the fires still
// passes through the collecting and logging steps.
int CRun::LaunchMttRandom() {
    UPDialogThreadData* data = progressData;
    randomIgnitionProgress.store(0.0);
    if (mtt.ignitionSource != 2 && mtt.ignitionSource != 3)
        return FailMttLaunch(
            Format("Unknown ignition source %d: choose From File, Random or From Fire List File.",
                   mtt.ignitionSource),
            "Unable to run MTT");
    // Each fire's engine takes whole minutes: a fraction is refused here as on the page, never cut.
    if (!trevasse::WholeMinutes(mtt.simulationTime))
        return FailMttLaunch(Format("Maximum Simulation Time %s minutes: %s",
                                    platform::ExactDecimal(mtt.simulationTime).c_str(),
                                    trevasse::ErrorText(trevasse::ErrSimTimeNotWhole)),
                             "Unable to run MTT");
    // The setting is read a single time because the count sizes both the OpenMP team and the list
    // of engines, which must agree.
    const int requested = randomIgnitionThreads.load();
    const int threadCount = requested > 0 ? requested : std::max(1, omp_get_num_procs());
    const double r = mtt.resolution;

    // Preparation: the shared fire-behaviour solution.
    std::string landscapeFile, inputsPath;
    double landscapeResolution = 0;
    bool boundsKnown = false;
    double areaEast = 0, areaWest = 0, areaNorth = 0, areaSouth = 0;
    // The lambda writes into locals by reference and the lines after it read them, so the call
    // must not return before the lambda has run.
    data->OnUiThread([&] {
        if (RunDocumentLink* link = GetRunDocumentLink()) {
            if (document) {
                landscapeFile = link->GetLandscapeFile(*document);
                landscapeResolution = link->GetLandscapeResolution(*document);
            }
            // Without an analysis area or its bounds this stays false, and the fire list is then
            // tested against the extent of the grid.
            boundsKnown = analysisArea && link->GetAnalysisAreaBounds(*analysisArea, areaEast, areaWest,
                                                                      areaNorth, areaSouth);
        }
    });
    std::unique_ptr<QuenlorEngine> sharedEngine = MakeQuenlorEngine(landscapeFile, outputs.processors);
    CQuenlor* shared = sharedEngine->GetCQuenlor();
    shared->ResetBurn();
    // The landscape is brought to resolution r before the solution is launched. Cell centres, fire
    // sizes and the output grid are later worked out from r, so the grid and r must stay in step.
    shared->ResampleLandscape(r);
    if (boundsKnown)
        shared->SetAnalysisArea(areaEast, areaWest, areaNorth, areaSouth);
    if (!WriteQuenlorInputsFile(inputsPath)) {
        // A failed write may still have produced a path, and that file is removed before leaving.
        if (!inputsPath.empty())
            platform::RemoveFile(inputsPath);
        return FailMttLaunch("", "Unable to run MTT");
    }
    shared->SetWindSolverIterations(windSolverIterations);
    int result = shared->CommandFileLoad(inputsPath.c_str());
    // The inputs file is removed before the result is tested, so neither outcome leaves it behind.
    platform::RemoveFile(inputsPath);
    if (result != 1) // the fires would run on a solution that never loaded
        return FailMttLaunch(sharedEngine->CommandFileError(result), "Unable to run MTT");
    // Slots 2, 12 and 13 are read back below for the flame lengths, so they must stay in this list
    // and be selected before the launch.
    for (int slot : {10, 11, 12, 13, 14, 2, 1})
        shared->SelectOutputLayer(slot, 1);
    result = shared->LaunchQuenlor(0);
    if (result != 1)
        return FailMttLaunch("", sharedEngine->CommandFileError(result));
    // These pointers come from the shared engine, which therefore has to live until the last fire
    // has read them.
    const float* intensity = shared->GetOutputLayer(2);
    const float* ellipseB = shared->GetOutputLayer(12);
    const float* ellipseC = shared->GetOutputLayer(13);
    const int rows = shared->GetNumRows();
    const int columns = shared->GetNumCols();
    const double west = shared->GetWest(), east = shared->GetEast();
    const double south = shared->GetSouth(), north = shared->GetNorth();
    // The product is formed in size_t because it can exceed an int: 50,000 rows by 50,000 columns
    // is 2.5 billion cells. A row or column count that is not positive gives 0 and is refused
    // below.
    const size_t cells =
        rows > 0 && columns > 0 ? static_cast<size_t>(rows) * static_cast<size_t>(columns) : 0;
    if (!intensity || !ellipseB || !ellipseC || cells == 0)
        return FailMttLaunch("The fire-behaviour grids of the random ignitions were not computed.",
                             "Unable to run MTT");

    // The ignitions.
    FireListPoints fires;
    std::string fireListSkipped; // the lines of the fire list passed over, said in the log
    if (mtt.ignitionSource == 2) {
        const int count = std::max(0, mtt.randomIgnitionCount);
        // The engine that will run a fire says whether its point can start one: a point on a cell that
        // does not spread (too wet, no ellipse) or on a barrier is no fire and is drawn again, so that
        // the fires burned are the fires asked for.
        CMinTravelTime check;
        check.SetQuenlor(shared);
        // The barriers are loaded before the first draw, from the same file and fill setting that
        // each fire's engine gets, so the acceptance test can take them into account.
        if (!mtt.barrierFile.empty()) {
            check.SetFillBarriers(mtt.fillBarriers);
            check.SetBarriers(mtt.barrierFile.c_str());
        }
        RandomNumberGenerator random;
        // The limit grows with the request: 5,000 fires allow 5,000,000 draws. It is computed in
        // long long because 3,000,000 fires already give 3 billion, beyond an int.
        const long long drawLimit = static_cast<long long>(DrawsPerFire) * std::max(1, count);
        const bool drawn = DrawRandomIgnitions(
            random, west, east, south, north, count, drawLimit,
            [&](double x, double y) {
                // The fuel code is tested first, so the engine is asked only about points whose
                // fuel can burn.
                return !Unburnable(shared->GetLayerValue(3, x, y)) && check.SetIgnitionPoint(x, y) == 1;
            },
            [&] { return data->cancelRequested.load(); }, fires);
        // A cancel during the drawing is not an error. The run goes on with the points found so
        // far, and the fire loop skips them while the cancel flag is set.
        if (!drawn && !data->cancelRequested.load())
            return FailMttLaunch(
                Format("No burnable ignition point was found in the analysis area after %lld "
                       "draws.",
                       drawLimit),
                "Unable to run MTT");
    } else {
        const double listEast = boundsKnown ? areaEast : east, listWest = boundsKnown ? areaWest : west;
        const double listNorth = boundsKnown ? areaNorth : north, listSouth = boundsKnown ? areaSouth : south;
        if (!ReadFireList(mtt.fireListFile, listEast, listWest, listNorth, listSouth, fires,
                          &fireListSkipped))
            return FailMttLaunch(Format("Error opening %s", mtt.fireListFile.c_str()), "Unable to run MTT");
        // An empty list ends the launch here. In the message the first character of the
        // skipped-lines text is replaced by a capital T so that it opens a sentence; the text must
        // therefore begin with a lower-case t. The log uses it unchanged.
        if (fires.Count() == 0)
            return FailMttLaunch(Format("The fire list file %s holds no fire inside the analysis area.",
                                        mtt.fireListFile.c_str()) +
                                     (fireListSkipped.empty() ? "" : "\n\nT" + fireListSkipped.substr(1)),
                                 "Unable to run MTT");
    }

    // The fires on parallel threads, each with its own engine and accumulators.
    const int fireCount = static_cast<int>(fires.Count());
    // Records and perimeters get one slot per fire before the threads start. Each fire writes only
    // its own slot, so no lock is needed, and the order follows the fire number rather than the
    // order of finishing.
    std::vector<VectorThemePoint> records(static_cast<size_t>(fireCount));
    std::vector<FirePerimeterLines> perimeters(static_cast<size_t>(fireCount));
    const bool english = mtt.outFlpEnglish != 0, metric = mtt.outFlpMetric != 0;
    // One set of counts shared by the threads: whole-number adds give the same sums in any order,
    // and the memory does not grow with the count of threads.
    std::vector<int32_t> burnCounts(cells, 0);
    // There is one full grid of counts per flame-length class, made only for the tables requested.
    // For a million cells the six English classes take 24 MB and the twenty metric ones 80 MB.
    std::vector<std::vector<int32_t>> englishCounts, metricCounts;
    if (english)
        englishCounts.assign(6, std::vector<int32_t>(cells, 0));
    if (metric)
        metricCounts.assign(20, std::vector<int32_t>(cells, 0));
    // Several fires may burn the same cell at once, so each add is atomic. Relaxed order is enough
    // because only the sums matter and they are read after the parallel loop has joined. Within
    // the loop the counts must be touched only through this helper.
    const auto count = [](int32_t& cell) {
        std::atomic_ref<int32_t>(cell).fetch_add(1, std::memory_order_relaxed);
    };
    std::vector<std::unique_ptr<CMinTravelTime>> engines;
    // The engines are indexed by OpenMP thread number, so there must be at least as many as the
    // threads requested for the loop.
    for (int t = 0; t < threadCount; ++t)
        engines.push_back(std::make_unique<CMinTravelTime>());
    std::atomic<int> completed{0};
    // The size given to a fire that did not run: at 30 m a cell is 900 / 4046.86, about 0.222
    // acres.
    const double cellAcres = r * r / SquareMetresPerAcre;
    // The cast loses nothing, because times that are not whole minutes were refused at the top.
    const long simMinutes = static_cast<long>(mtt.simulationTime);

#pragma omp parallel for schedule(dynamic, 1) num_threads(threadCount)
    // Fires are handed out one at a time, so a thread held by a long fire does not keep others
    // waiting behind it.
    for (int fire = 0; fire < fireCount; ++fire) {
        // An OpenMP loop cannot be left with break, so after a cancel the remaining fires are
        // passed over one by one. Fires already running are not interrupted by this test.
        if (data->cancelRequested.load())
            continue;
        const int t = omp_get_thread_num();
        CMinTravelTime& mttEngineOfThread = *engines[static_cast<size_t>(t)];
        const double x = fires.x[static_cast<size_t>(fire)], y = fires.y[static_cast<size_t>(fire)];
        // The engine served an earlier fire on this thread, so it is reset and every setting is
        // given again before the launch.
        mttEngineOfThread.ResetMTT();
        mttEngineOfThread.SetQuenlor(shared);
        mttEngineOfThread.SetMaxSimTime(simMinutes);
        mttEngineOfThread.SetResolution(r);
        mttEngineOfThread.SetNumLat(mtt.numLat);
        mttEngineOfThread.SetNumVert(mtt.numVert);
        mttEngineOfThread.SetIgnitionPoint(x, y);
        if (!mtt.barrierFile.empty()) {
            mttEngineOfThread.SetFillBarriers(mtt.fillBarriers);
            mttEngineOfThread.SetBarriers(mtt.barrierFile.c_str());
        }
        mttEngineOfThread.SetSpotProbability(mtt.spotProbability);
        mttEngineOfThread.SetSpotDelay(mtt.spotDelay);
        // Each engine gets a single processor because the parallelism lies across the fires; more
        // would multiply with the thread count.
        mttEngineOfThread.SetNumProcessors(1);
        mttEngineOfThread.SetStartProcessor(t);
        VectorThemePoint& record = records[static_cast<size_t>(fire)];
        // A fire that did not run adds nothing to the burn counts or to completed, so it stays out
        // of the probabilities. With 100 fires of which 3 fail, the divisor is 97.
        if (mttEngineOfThread.LaunchMTTQuick() != 1) {
            // A fire that did not run is shown as one cell and a small diamond.
            record = {fire, x, y, cellAcres};
            const float fx = static_cast<float>(x), fy = static_cast<float>(y);
            // The first corner is repeated as the fifth point to close the ring.
            perimeters[static_cast<size_t>(fire)] = {
                {{fx + 3.16f, fy}, {fx, fy + 3.16f}, {fx - 3.16f, fy}, {fx, fy - 3.16f}, {fx + 3.16f, fy}}};
            randomIgnitionProgress.store(static_cast<double>(completed.load()) / fireCount);
            continue;
        }
        const double* rate = mttEngineOfThread.GetROSGrid();
        // The fire's own cells, not the whole grid: most fires burn a small part of it.
        const int32_t* burnedList = mttEngineOfThread.GetBurnedCells();
        // If either array is absent the count is 0: the fire then has size 0 and adds no cells,
        // yet still counts as completed.
        const long long burnedCells = rate && burnedList ? mttEngineOfThread.GetNumBurnedCells() : 0;
        for (long long k = 0; k < burnedCells; ++k) {
            // One index serves the rate, the ellipse and intensity grids and the counts, so all of
            // them must share the same rows, columns and cell order.
            const size_t i = static_cast<size_t>(burnedList[k]);
            count(burnCounts[i]);
            const float fl = FlameLength(rate[i], ellipseB[i], ellipseC[i], intensity[i]);
            // Written as a negation so that NaN is caught too. Such a cell stays in the burn count
            // but falls in no class, so its class shares can add up to less than 1.
            if (!(fl >= 0))
                continue;
            if (metric) {
                // Classes are half a metre wide: 1.3 m gives 2.6 and so class 2, the column FIL3.
                // Everything from 9.5 m up goes into class 19, FIL20.
                const int cls = std::min(19, static_cast<int>(fl * 2.0f));
                count(metricCounts[static_cast<size_t>(cls)][i]);
            }
            if (english) {
                const float feet = fl * 3.2808f;
                // Truncation puts the edges at 1.5, 3.5, 5.5 and 7.5 feet. Raw class 5 is folded
                // into 4, so that class runs from 7.5 to 11.5 feet, and the last takes the rest.
                // For example, 3 m is 9.84 feet, which gives 5.17, raw class 5, and ends in class
                // 4, FIL5.
                int cls = static_cast<int>((feet + 0.5f) * 0.5f);
                if (cls == 5)
                    cls = 4;
                else if (cls > 5)
                    cls = 5;
                count(englishCounts[static_cast<size_t>(cls)][i]);
            }
        }
        // Size is counted in whole cells: 1,000 cells at 30 m are 900,000 square metres, about
        // 222.4 acres.
        record = {fire, x, y, r * r * static_cast<double>(burnedCells) / SquareMetresPerAcre};
        FirePerimeterLines lines;
        if (CPerimeter* perimeter = mttEngineOfThread.GetFirePerimeter(fire)) {
            // The points are copied out because this engine is reset for the thread's next fire. A
            // null line is kept as an empty one.
            for (int l = 0; l < perimeter->GetNumLines(); ++l) {
                const CPerimeterLine* line = perimeter->GetLine(l);
                std::vector<PerimeterPoint> points(
                    line ? static_cast<size_t>(std::max(0, line->GetNumPoints())) : 0);
                for (size_t p = 0; p < points.size(); ++p)
                    line->GetPoint(static_cast<int>(p), &points[p].x, &points[p].y);
                lines.push_back(std::move(points));
            }
        }
        perimeters[static_cast<size_t>(fire)] = std::move(lines);
#pragma omp critical(randomIgnitionCompleted)
        {
            // The increment and the store share one critical section; otherwise a thread holding
            // count 5 could store after the one holding 6 and move the bar back.
            const int done = ++completed;
            randomIgnitionProgress.store(static_cast<double>(done) / fireCount);
        }
    }
    // The fire engines were given the shared engine, so they are destroyed well before it is
    // released at the end.
    engines.clear();
    // This records whether the fires themselves were cut short. Later steps read the flag afresh,
    // because a cancel can also arrive while the outputs are written.
    const bool cancelled = data->cancelRequested.load();
    // The fires are done, whether or not each one ran: the monitor shows the bar whole and ends
    // before the tables below take the bar over or the completion is reported.
    if (!cancelled) {
        randomIgnitionProgress.store(1.0);
        data->Poke();
        data->WaitForMonitor(2 * data->pollInterval);
    }
    // Floats hold whole numbers exactly up to 16,777,216, so counts up to that many fires per cell
    // convert without loss.
    std::vector<float> burnTotals(burnCounts.begin(), burnCounts.end());
    burnCounts = {};

    // Outputs: the fire-behaviour themes always, the rest only when no cancel came.
    CollectMttQuenlorOutputs(*sharedEngine, shared->GetCellSize());
    // Writes one line per cell, row by row from the north-west corner. PBurn is burns over
    // completed fires, and each class column is its share of the cell's burns. With 200 fires, 50
    // burns and 10 of them in the third class, the line shows 0.25 and FIL3 0.2. It needs
    // burnTotals as counts, so it must run before they are divided below.
    auto classTable = [&](const char* status, const char* tableName, const char* header, int classes,
                          const std::vector<std::vector<int32_t>>& counts) {
        data->SendStatus(status);
        data->SetRange(rows);
        data->SendPosition(0);
        auto table = std::make_unique<platform::MemFile>(tableName, 1048576);
        table->Write(header);
        std::string line;
        for (int row = 0; row < rows && !data->cancelRequested.load(); ++row) {
            for (int column = 0; column < columns && !data->cancelRequested.load(); ++column) {
                const size_t i =
                    static_cast<size_t>(row) * static_cast<size_t>(columns) + static_cast<size_t>(column);
                // Coordinates are cell centres: with west at 0 and r of 30, column 2 lies at 75,
                // and row 0 lies 15 south of the north edge.
                const double cx = west + column * r + r / 2, cy = north - row * r - r / 2;
                // No completed fire leaves every cell with PBurn 0 rather than a division by 0.
                const float pburn =
                    completed > 0 ? burnTotals[i] / static_cast<float>(completed.load()) : 0.0f;
                line = Format("%lf, %lf, %f", cx, cy, static_cast<double>(pburn));
                for (int c = 0; c < classes; ++c) {
                    const float sum = static_cast<float>(counts[static_cast<size_t>(c)][i]);
                    line +=
                        Format(", %f", burnTotals[i] > 0 ? static_cast<double>(sum / burnTotals[i]) : 0.0);
                }
                line += "\r\n";
                table->Write(line);
            }
            data->SendPosition(row + 1);
        }
        // A cancel only ends the loops, so a table cut short is still handed over with the rows
        // written so far.
        KeepRunLog(*data, runLogs, std::move(table));
    };
    if (!cancelled && english)
        classTable("Creating FLP English", "FLP English",
                   "XPos, YPos, PBurn, FIL1, FIL2, FIL3, FIL4, FIL5, FIL6\r\n", 6, englishCounts);
    if (!data->cancelRequested.load() && metric)
        classTable("Creating FLP Metric", "FLP Metric",
                   "XPos, YPos, PBurn, FIL1, FIL2, FIL3, FIL4, FIL5, FIL6, FIL7, FIL8, FIL9, FIL10, FIL11, "
                   "FIL12, FIL13, FIL14, FIL15, FIL16, FIL17, FIL18, FIL19, FIL20\r\n",
                   20, metricCounts);
    englishCounts = {};
    metricCounts = {};
    // From here burnTotals holds probabilities instead of counts. The step belongs after both
    // class tables and before the Burn Probability theme; with no completed fire the zeros are
    // left as they are.
    if (completed > 0)
        for (float& total : burnTotals)
            total /= static_cast<float>(completed.load());
    // This list must be written before the perimeters, which take the records away by move. Fires
    // that did not run are listed too, with the size of one cell.
    if (!data->cancelRequested.load() && mtt.outFireSizeList) {
        data->SendStatus("Creating Fire Size List");
        auto table = std::make_unique<platform::MemFile>("FireSizeList", 1024);
        table->Write("FIRE_NUM, XStart, YStart, FireSize Acres, FireSize Ha\r\n");
        for (const VectorThemePoint& record : records)
            if (record.FireNumber >= 0)
                table->Write(Format("%d, %f, %f, %f, %f\r\n", record.FireNumber, record.IgnitionX,
                                    record.IgnitionY, record.FireSizeAcres, record.FireSizeAcres * 0.404686));
        KeepRunLog(*data, runLogs, std::move(table));
    }
    if (!data->cancelRequested.load() && mtt.outPerimeters) {
        data->SendStatus("Creating Perimeters");
        auto theme = std::make_unique<CVectorTheme>();
        theme->CreateFromPerimeters("MTT Perimeters", perimeters, std::move(records), r);
        HandOverOverlay(*data, *this, mttPerimeters, std::move(theme),
                        &RunDocumentLink::AddVectorThemeToDisplay, &RunDocumentLink::DeleteVectorTheme);
    }
    // This overlay depends on no output option and is made for either ignition source unless the
    // run was cancelled.
    if (!data->cancelRequested.load()) {
        std::unique_ptr<CVectorTheme> points =
            IgnitionPointsTheme(mtt.ignitionSource == 2 ? "Random Ignitions" : "Fire List Ignitions", fires);
        HandOverOverlay(*data, *this, mttIgnitionPoints, std::move(points),
                        &RunDocumentLink::AddVectorThemeToDisplay, &RunDocumentLink::DeleteVectorTheme);
    }
    if (!data->cancelRequested.load() && mtt.outBurnProbabilities) {
        data->SendStatus("Creating Burn Probabilities");
        auto theme = std::make_unique<CTheme>();
        theme->CreateFromFloatGrid("Burn Probability", south, west, r, r, rows, columns, -9999.0f,
                                   burnTotals.data(), 0, 39);
        // The release gives up ownership, so HandOverTheme is responsible for the theme from this
        // call on.
        HandOverTheme(*data, theme.release(), -1, nullptr);
    }
    themesReadyClock = static_cast<int>(ProcessClockMs());
    perimeters.clear();

    // The run log.
    randomIgnitionProgress.store(1.0);
    runEndClock = static_cast<int>(ProcessClockMs());
    std::string text = RunLogHeader("MTT Random Ignitions", landscapeFile, landscapeResolution);
    // The two counts differ when fires failed to run or were skipped by a cancel.
    text += Format("#NumFires: %d\r\n", fireCount);
    text += Format("#Number Fires Completed %d\r\n", completed.load());
    text += MoistureInputsLogLines(inputs);
    // The warnings have to be fetched while the shared engine still exists.
    std::string warnings = shared->GetRunWarnings();
    if (!fireListSkipped.empty())
        warnings += (warnings.empty() || warnings.back() == '\n' ? "" : "\n") + fireListSkipped + "\n";
    text += WarningLogLines(warnings);
    if (mtt.ignitionSource == 3)
        text += Format("#FireListFile: %s\r\n", mtt.fireListFile.c_str());
    text += "MTT_RESOLUTION: " + FormatExact("%f", mtt.resolution) + "\r\n";
    text += "MTT_SIM_TIME: " + FormatExact("%f", mtt.simulationTime) + "\r\n";
    text += "MTT_TRAVEL_PATH_INTERVAL: " + FormatExact("%f", mtt.travelPathInterval) + "\r\n";
    text += "MTT_SPOT_PROBABILITY: " + FormatExact("%f", mtt.spotProbability) + "\r\n";
    text += Format("MTT_SPOT_DELAY: %d\r\n", mtt.spotDelay);
    text += Format("TrevasseNumLat: %d\r\n", mtt.numLat);
    text += Format("TrevasseNumVert: %d\r\n", mtt.numVert);
    std::string inputsText, error;
    if (BuildQuenlorInputsText(inputsText, error))
        text += inputsText;
    // The flags are matched to SorvikOutputKeywords by position, so their order must follow the
    // first five keywords.
    const int selected[5] = {mtt.outBurnProbabilities, mtt.outPerimeters, mtt.outFlpEnglish, mtt.outFlpMetric,
                             mtt.outFireSizeList};
    for (int i = 0; i < 5; ++i)
        if (selected[i])
            text += Format("%s\r\n", SorvikOutputKeywords[i]);
    auto log = std::make_unique<platform::MemFile>("Run Log", 1048576);
    log->Write(text);
    KeepRunLog(*data, runLogs, std::move(log));
    // The grid pointers and shared must not be used after this line.
    sharedEngine.reset();
    // A cancelled run is not complete: its half-computed outputs must not count as current.
    if (!data->ReportSuccessUnlessCancelled())
        data->ReportCompletion(0);
    // The return value is 1 for a cancelled run too; the difference is reported only through data.
    return 1;
}

int CRun::CollectMttQuenlorOutputs(QuenlorEngine& engine, double cellSize) {
    UPDialogThreadData unattended;
    UPDialogThreadData& data = progressData ? *progressData : unattended;
    FireBehaviourLayers source;
    // The lambda holds the engine by reference, so source must not be used after the engine is
    // gone.
    source.layer = [&engine](int slot) -> const float* { return engine.GetOutputLayer(slot); };
    source.west = engine.GetWest();
    source.south = engine.GetSouth();
    source.rows = engine.GetNumRows();
    source.columns = engine.GetNumCols();
    // The fire-behaviour cells are square, so one size fills both fields. The wind grid has its
    // own rows, columns, cell size and corner, set separately below.
    source.cellWidth = source.cellHeight = cellSize;
    source.windRows = engine.GetNumWindRows();
    source.windColumns = engine.GetNumWindCols();
    source.windCellSize = static_cast<double>(engine.GetWindsResolution());
    engine.GetWindCorners(&source.windWest, &source.windSouth);
    CollectLayers(data, source);
    CollectVectorOverlays(data);
    return 1;
}
