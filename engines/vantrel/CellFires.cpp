// Each cell's fire, made when the front can reach it and kept for the clock hour.
#include "engines/vantrel/Growth.h"

#include "engines/firescience/Units.h"

#include <algorithm>
#include <cmath>

namespace vantrel {

bool Growth::BurnableFuel(int fuel) const {
    // The range is tested before the lookup. A fuel also needs a moisture entry to count as
    // burnable, because SiteOf and FireOfDue dereference MoistureFor's result without a check.
    if (fuel <= 0 || fuel > fs::kMaxFuelModelNumber)
        return false;
    const fs::FuelModel* m = models.Find(fuel);
    return m && m->IsBurnable() && inputs.MoistureFor(fuel);
}

bool Growth::Burnable(size_t i) const {
    // An empty barrierCell means there are no barriers. The index is row-major in the growth grid
    // and row0 and col0 shift it into the landscape: with 100 columns, i = 250 is row 2, column
    // 50.
    return (barrierCell.empty() || !barrierCell[i]) &&
           BurnableFuel(landscape.Raw(quenlor::LayerFuel, row0 + static_cast<int>(i / cols),
                                      col0 + static_cast<int>(i % cols)));
}

int32_t Growth::SiteOf(size_t i) {
    // Cells alike in fuel and in binned terrain and cover share one site, so moisture and fuel
    // beds are worked out once for all of them. A cell that can't burn has no site and gives -1.
    if (!Burnable(i))
        return -1;
    const quenlor::SiteCell sc =
        landscape.Cell(row0 + static_cast<int>(i / cols), col0 + static_cast<int>(i % cols));
    SiteKey k{sc.fuel, static_cast<int>(std::lround(sc.elevationM / ElevationBinM)),
              static_cast<int>(std::lround(sc.slopeDeg / SlopeBinDeg)), 0,
              static_cast<int>(std::lround(sc.coverPct / CoverBinPct))};
    // Aspect stays 0 when the slope rounds to the flat bin, so flat cells don't split into sites
    // by aspect. The modulo folds bin 24 onto bin 0, both being north.
    if (k.slope != 0)
        k.aspect = static_cast<int>(std::lround(sc.aspectDeg / AspectBinDeg)) % 24;
    // The new index is the present size of sites, so the vectors filled below must each gain
    // exactly one element to stay in step.
    auto [it, added] = siteIndex.try_emplace(k.Key(), static_cast<int32_t>(sites.size()));
    if (added) {
        sites.push_back(k);
        fs::MoistureSite ms;
        // Terrain is taken from the bins, not from this cell, so a site's moisture doesn't depend
        // on which of its cells came first.
        ms.elevationFt = k.elevation * ElevationBinM * fs::kFeetPerMeter;
        ms.stationElevationFt = weather.stationElevationFt;
        ms.slopeDeg = k.slope * SlopeBinDeg;
        ms.aspectDeg = k.aspect * AspectBinDeg;
        ms.canopyCoverFraction = std::min(1.0, k.cover * CoverBinPct / 100.0);
        ms.latitudeDeg = landscape.latitude;
        const auto* m = inputs.MoistureFor(k.fuel);
        moisture.emplace_back(ms, m->m1 / 100.0, m->m10 / 100.0, m->m100 / 100.0, m->m1000 / 100.0);
        // No weather step has been applied yet; FireOfDue runs a new site through all the steps so
        // far.
        siteSteps.push_back(0);
        sitePrepared.push_back(-1);
        prepared.emplace_back();
    }
    return it->second;
}

void Growth::ListDue(const std::vector<long>& cells, std::vector<int32_t>& slots) {
    todo.clear();
    siteTodo.clear();
    for (size_t k = 0; k < cells.size(); ++k) {
        // Slots that already hold a state index are left as they are.
        if (slots[k] != Due)
            continue;
        const size_t i = static_cast<size_t>(cells[k]);
        int32_t& state = stateOf.At(i);
        if (state < 0) {
            state = static_cast<int32_t>(cellStates.size());
            CellState st;
            st.site = SiteOf(i);
            cellStates.push_back(st);
        }
        slots[k] = state;
        CellState& st = cellStates[static_cast<size_t>(state)];
        if (st.hour == hour)
            continue;
        st.hour = hour;
        if (st.site < 0)
            continue;
        todo.push_back(static_cast<uint32_t>(i));
        // The same marking queues a site once an hour however many cells share it, so a single
        // thread advances its moisture.
        if (sitePrepared[static_cast<size_t>(st.site)] != hour) {
            sitePrepared[static_cast<size_t>(st.site)] = hour;
            siteTodo.push_back(st.site);
        }
    }
}

void Growth::FireOfDue(int t, int n) {
    // Threads take interleaved blocks of four sites: with n = 3, thread 1 gets 4 to 7, then 16 to
    // 19.
    const long ns = static_cast<long>(siteTodo.size());
    const size_t steps = nextStep;
    for (long k0 = t * 4L; k0 < ns; k0 += n * 4L)
        for (long k = k0; k < std::min(ns, k0 + 4); ++k) {
            const size_t i = static_cast<size_t>(siteTodo[static_cast<size_t>(k)]);
            // Moisture depends on its history, so a site not needed for a while catches up in
            // order: with 5 steps done and nextStep at 8, it runs steps 5, 6 and 7.
            for (size_t j = siteSteps[i]; j < steps; ++j)
                moisture[i].Step(weather.steps[j].weather, sun[j], weather.steps[j].hours);
            siteSteps[i] = static_cast<uint32_t>(steps);
            const auto* m = inputs.MoistureFor(sites[i].fuel);
            fs::FuelMoistures moist =
                fs::FuelMoistures::FromPercent(m->m1, m->m10, m->m100, m->herb, m->woody, m->m1000);
            // The dead fuel values from the inputs are replaced by the modelled ones; the herb and
            // woody values stay as given.
            moist.dead1hFraction = moisture[i].Moisture1hFraction();
            moist.dead10hFraction = moisture[i].Moisture10hFraction();
            moist.dead100hFraction = moisture[i].Moisture100hFraction();
            moist.dead1000hFraction = moisture[i].Moisture1000hFraction();
            prepared[i] = fs::PreparedFuel(*models.Find(sites[i].fuel), moist);
        }
    if (n > 1)
        team.Barrier(); // the cells below need their sites' fuel beds
    const zephyrion::GridGeometry& windGrid = windSeries.grid;
    const long nc = static_cast<long>(todo.size());
    {
        fs::SurfaceFireScratch scratch;
        for (long k0 = t * 16L; k0 < nc; k0 += n * 16L)
            for (long k = k0; k < std::min(nc, k0 + 16); ++k) {
                const size_t i = todo[static_cast<size_t>(k)];
                const int r = static_cast<int>(i / cols), c = static_cast<int>(i % cols);
                CellState& st = cellStates[static_cast<size_t>(stateOf.Get(i))];
                CellSpread& out = st.spread;
                // Cleared first, so that a cell with no spread this hour doesn't keep last hour's
                // ellipse.
                out = CellSpread();
                const quenlor::SiteCell sc = landscape.Cell(row0 + r, col0 + c);
                fs::CellInputs ci;
                ci.slopeDeg = sc.slopeDeg;
                ci.aspectDeg = sc.aspectDeg;
                ci.crownMethod = crownMethod;
                ci.canopy = sc.Canopy(inputs.foliarMoisture);
                // The hour's single wind is the starting value; a terrain wind replaces it, and a
                // wind grid, tested last, replaces both.
                ci.wind20ftMiPerH = hourSpeed;
                ci.windFromDeg = hourFrom;
                if (hourTerrainWind) {
                    const double x = west + (c + 0.5) * cs, y = north - (r + 0.5) * cs;
                    // Takes the wind cell holding this cell's centre. The clamp gives centres
                    // outside the wind grid its nearest border cell.
                    const int wc =
                        std::clamp(static_cast<int>(std::floor((x - windGrid.west) / windGrid.cellSize)), 0,
                                   windGrid.cols - 1);
                    const int wr =
                        std::clamp(static_cast<int>(std::floor((windGrid.North() - y) / windGrid.cellSize)),
                                   0, windGrid.rows - 1);
                    const size_t w = static_cast<size_t>(wr) * windGrid.cols + wc;
                    const float sp = hourTerrainWind->speedMph[w];
                    ci.wind20ftMiPerH = sp < 0 ? 0.0 : sp;
                    ci.windFromDeg = hourTerrainWind->directionDeg[w];
                }
                if (hourGrid) {
                    const double x = west + (c + 0.5) * cs, y = north - (r + 0.5) * cs;
                    float sp = hourGrid->speed.At(x, y), d = hourGrid->direction.At(x, y);
                    // Negative speeds count as calm. A metric speed is converted to mi/h and
                    // divided by 1.15, so 37 km/h becomes about 20.
                    ci.wind20ftMiPerH = sp < 0 ? 0.0 : (atmMetric ? sp / fs::kKmPerHPerMiPerH / 1.15 : sp);
                    ci.windFromDeg = d < 0 ? 0.0 : d;
                }
                st.wind20 = static_cast<float>(ci.wind20ftMiPerH);
                st.windFrom = static_cast<float>(ci.windFromDeg);
                const fs::CellFire f = fs::EvaluateCell(prepared[static_cast<size_t>(st.site)], ci, &scratch);
                const fs::SurfaceFire& sf = f.surface;
                // Written as a negated comparison so that a NaN rate is skipped too.
                if (!(sf.rosFtPerMin > 0))
                    continue;
                double scale = 1.0;
                auto adj = settings.rosAdjust.find(sc.fuel);
                if (adj != settings.rosAdjust.end())
                    scale = adj->second;
                const fs::FireEllipse e = fs::CellFireEllipse(f);
                // One factor scales all three axes, so the ellipse keeps its shape: at 0.5, b = 10
                // and c = 8 become 5 and 4. Intensity and flame length below are not scaled.
                out.a = static_cast<float>(e.aFtPerMin * scale * fs::kMetersPerFoot);
                out.b = static_cast<float>(e.bFtPerMin * scale * fs::kMetersPerFoot);
                out.c = static_cast<float>(e.cFtPerMin * scale * fs::kMetersPerFoot);
                out.headDeg = static_cast<float>(e.headDeg);
                out.intensity =
                    static_cast<float>(f.crown.firelineIntensityBtuPerFtPerS * fs::kKwPerMPerBtuPerFtPerS);
                out.flameHead = static_cast<float>(f.crown.flameLengthFt * fs::kMetersPerFoot);
                out.heatArea = static_cast<float>(f.crown.heatPerAreaBtuPerFt2 * fs::kKjPerM2PerBtuPerFt2);
                out.reaction =
                    static_cast<float>(sf.reactionIntensityBtuPerFt2PerMin * fs::kKjPerM2PerBtuPerFt2);
                out.crown = static_cast<int8_t>(f.crown.activity);
                Wavelet& w = st.wavelet;
                const double hd = out.headDeg * fs::kDegToRad;
                // Headings run clockwise from north, so sine gives the east part and cosine the
                // north part: 90 degrees is (1, 0).
                w.hx = std::sin(hd);
                w.hy = std::cos(hd);
                w.a = out.a;
                w.b = out.b;
                w.c = out.c;
                // Aspect points downslope, so half a turn gives the upslope direction: aspect 180
                // faces south and yields (0, 1), north.
                const double up = (sc.aspectDeg + 180.0) * fs::kDegToRad;
                w.ux = std::sin(up);
                w.uy = std::cos(up);
                // Capping the slope at 89 degrees keeps the cosine above zero.
                w.cosS = std::cos(std::clamp(sc.slopeDeg, 0.0, 89.0) * fs::kDegToRad);
            }
    }
}

void Growth::Ensure(const std::vector<long>& cells, std::vector<int32_t>& slots) {
    slots.resize(cells.size());
    for (size_t k = 0; k < cells.size(); ++k)
        slots[k] = KnownSlot(cells[k]);
    // Must finish before the threads start: it can grow the state and site vectors, whose elements
    // FireOfDue then writes in place. Afterwards each slot that was Due holds its cell's state
    // index.
    ListDue(cells, slots);
    // Waking a team costs more than a few thousand cells take (much more on a busy machine): small
    // batches stay on this thread.
    if (siteTodo.size() > 256 || todo.size() > 4096)
        team.Run([&](int t) { FireOfDue(t, team.Size()); });
    else
        FireOfDue(0, 1);
}

} // namespace vantrel
