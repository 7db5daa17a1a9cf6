// One launch of growth: its inputs in order, then the main loop.
#include "engines/vantrel/Growth.h"

#include "engines/inputs/Errors.h"

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vantrel {

using quenlor::Resample;

// Carries one launch from its inputs to its perimeters and burned cells. The constructor ties the
// run to the engine's inputs, outputs and progress counters and sizes the per-thread lists to the
// team. Run reads the inputs, ignites the first cells, then moves the clock t through report
// steps, cut at burn period limits and clock hours. Each sub-step grows the fires, rebuilds their
// rings and marks the cells they reached, in that order.
Growth::Growth(Engine& e)
    : engine(e), landscape(e.landscape), inputs(e.inputs), settings(e.settings), models(e.models),
      row0(e.row0), col0(e.col0), rows(e.rows), cols(e.cols), west(e.west), north(e.north),
      cs(e.landscape.cellWidth), startAbsMinute(e.startAbsMinute.load()), periods(e.periods),
      endMinute(e.endMinute), burnedCell(e.burnedCell), burned(e.burned), barrierCell(e.barrierCell),
      barrierLines(e.barrierLines), perimeters(e.perimeters), spots(e.spots), windSeries(e.windSeries),
      windModel(e.windModel), progress(e.progress), simMinute(e.simMinute),
      cancelRequested(e.cancelRequested), totalVertices(e.totalVertices), spotFires(e.spotFires),
      currentFires(e.currentFires), vertexMoves(e.vertexMoves), threads(std::max(1, e.inputs.processors)),
      team(threads), burnedOf(rows, cols, -1), metBits(rows, (cols + 63) / 64, 0), stateOf(rows, cols, -1),
      dueOf(static_cast<size_t>(team.Size())), rateOf(static_cast<size_t>(team.Size())),
      xsOf(static_cast<size_t>(team.Size())), metOf(static_cast<size_t>(team.Size())) {}

// Takes the same mutex as Engine::ProgressText, which may be reading from another thread.
void Growth::SetPhase(const std::string& text) {
    std::lock_guard lock(engine.textMutex);
    engine.phaseText = text;
}

// With closedEnd a period's last minute counts. For a period from 600 to 1200, t = 1200 is inside
// only then, so a perimeter falling on the end is still recorded.
bool Growth::InPeriod(double t, bool closedEnd) const {
    for (const BurnPeriod& p : periods)
        if (t >= p.start - 1e-6 && (closedEnd ? t <= p.end + 1e-6 : t < p.end - 1e-6))
            return true;
    return false;
}

void Growth::CountVertices() {
    long n = 0;
    for (const Fire& f : fires)
        for (const Ring& r : f.rings)
            n += static_cast<long>(r.size());
    totalVertices.store(static_cast<int>(n));
    currentFires.store(static_cast<int>(fires.size()));
}

void Growth::Record(double t) {
    PerimeterRecord rec;
    rec.elapsed = t;
    ClockOf(t, rec.month, rec.day, rec.hhmm);
    // A full copy, since the fires go on changing after the record.
    rec.fires = fires;
    perimeters.push_back(std::move(rec));
}

// Returns at the first step that fails, passing on its code; Launch then clears the outputs.
int Growth::Run() {
    progress.store(0.0);
    simMinute.store(0.0);
    SetPhase("Loading ignitions");
    engine.resultsReady = false;
    engine.ClearOutputs();
    perimeters.clear();
    spots.clear();
    spotFires.store(0);
    vertexMoves.store(0);
    // A seed of zero or less is replaced by one from the clock, masked to 31 bits so it is not
    // negative. It is kept in the engine so that Seed() can report it and a run can be repeated.
    engine.seed =
        settings.seed > 0
            ? settings.seed
            : static_cast<int>(std::chrono::steady_clock::now().time_since_epoch().count() & 0x7fffffff);
    rng.seed(static_cast<uint32_t>(engine.seed));

    if (int rc = engine.ReadIgnitions(fires); rc != Success)
        return rc;
    if (int rc = engine.ReadBarriers(); rc != Success)
        return rc;
    if (int rc = ReadAtmosphere(); rc != Success)
        return rc;
    if (int rc = ReadWeather(); rc != Success)
        return rc;
    crownMethod = inputs.crownMethod == quenlor::CrownFinney ? fs::CrownFireMethod::Finney
                                                             : fs::CrownFireMethod::ScottReinhardt;
    stepClock = firstStep - startAbsMinute;
    ConditionTo(0);

    SetPhase("Generating terrain winds");
    if (int rc = engine.PrepareTerrainWinds(threads); rc != Success)
        return rc;
    // Must come before the resampling below, so that the first cells follow the ignitions as read
    // and not their respaced rings.
    if (int rc = IgniteStart(); rc != Success)
        return rc;
    for (Fire& f : fires)
        for (Ring& r : f.rings)
            Resample(r, settings.perimeterRes, settings.perimeterRes / 5);
    CountVertices();
    if (InPeriod(0, true))
        Record(0);
    PrepareBarrierStrip();
    // Main loop: report steps, inside them burn periods and clock hours.
    const double total = std::max(1.0, endMinute);
    std::vector<Fire> before; // the fires at the start of a sub-step
    double t = 0;
    // A value no clock hour has, so the first burning moment always calls BeginHour.
    long hourIndex = LONG_MIN;
    // The last step is cut short at the end: a step of 60 and an end of 150 stop at 60, 120 and
    // 150. The small tolerances keep rounding from adding a sliver of a step.
    for (double stepEnd = std::min(settings.timeStep, endMinute); t < endMinute - 1e-9;
         stepEnd = std::min(stepEnd + settings.timeStep, endMinute)) {
        while (t < stepEnd - 1e-9) {
            if (cancelRequested.load())
                return Fail(quenlor::ErrCancelled, "");
            const BurnPeriod* current = nullptr;
            for (const BurnPeriod& p : periods)
                if (t >= p.start - 1e-9 && t < p.end - 1e-9)
                    current = &p;
            // Outside the periods the clock jumps to the next start or the step's end, whichever
            // is first. From 0 with a step of 120 and a period starting at 90, it goes to 90.
            if (!current) {
                double next = stepEnd;
                for (const BurnPeriod& p : periods)
                    if (p.start > t + 1e-9)
                        next = std::min(next, p.start);
                t = next;
                simMinute.store(t);
                continue;
            }
            const double abs = startAbsMinute + t;
            // Hours are those of the clock, not of the run; the tolerance puts a time just short
            // of the hour into the new one.
            const long h = static_cast<long>(std::floor(abs / 60.0 + 1e-9));
            if (h != hourIndex) {
                {
                    int m, d, hhmm;
                    ClockOf(t, m, d, hhmm);
                    char text[96];
                    std::snprintf(text, sizeof text, "Fire behaviour for %02d/%02d %04d", m, d, hhmm);
                    SetPhase(text);
                }
                if (int rc = BeginHour(t); rc != Success)
                    return rc;
                hourIndex = h;
                IgniteSpots(t);
            }
            // For a start at 10:30 the first hour ends at simulation minute 30. A segment
            // therefore stays within one report step, one burn period and one hour's conditions.
            const double hourEnd = (static_cast<double>(h) + 1) * 60.0 - startAbsMinute;
            const double segEnd = std::min({stepEnd, current->end, hourEnd});
            {
                int m, d, hhmm;
                ClockOf(t, m, d, hhmm);
                char text[96];
                std::snprintf(text, sizeof text, "Growing fires %02d/%02d %04d", m, d, hhmm);
                SetPhase(text);
            }
            while (t < segEnd - 1e-9) {
                if (cancelRequested.load())
                    return Fail(quenlor::ErrCancelled, "");
                // Rebuild needs the rings as they were before GrowStep moves them.
                before = fires;
                // GrowStep may use less than the time offered, so the loop goes on until the
                // segment is filled.
                const double dt = GrowStep(t, segEnd - t);
                Rebuild(before, t);
                // Needs the rebuilt rings, and t still at the start of the sub-step, because
                // arrivals are held between the two times.
                MarkCells(t, t + dt);
                t += dt;
                IgniteSpots(t);
                CountVertices();
                if (std::getenv("VANTREL_TRACE"))
                    std::fprintf(stderr, "t %.2f dt %.3f fires %d vertices %d\n", t, dt, currentFires.load(),
                                 totalVertices.load());
                simMinute.store(t);
                progress.store(std::min(0.999, t / total));
            }
        }
        // Runs once for each report step, idle ones included, and before the perimeter is
        // recorded.
        LaunchEmbers(stepEnd);
        if (InPeriod(stepEnd, true))
            Record(stepEnd);
        // Sets t to the exact step end, so rounding from the sub-steps does not build up.
        t = stepEnd;
        simMinute.store(t);
        progress.store(std::min(0.999, t / total));
    }
    SetPhase("Done");
    return Success;
}

} // namespace vantrel
