#include "engines/vantrel/Engine.h"

#include "engines/firescience/FmdFile.h"
#include "engines/firescience/Solar.h"
#include "engines/firescience/Spotting.h"
#include "engines/firescience/Units.h"
#include "engines/inputs/Errors.h"
#include "engines/inputs/KeywordText.h"
#include "engines/inputs/WindGrid.h"

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <thread>
#include <type_traits>
#include <unordered_map>

#include <gdal_priv.h>
#include <ogr_geometry.h>
#include <ogrsf_frmts.h>
#include <omp.h>
#include <shapefil.h>
#include <sys/mman.h>

namespace vantrel {

namespace fs = firescience;
using quenlor::CivilFromMinute;
using quenlor::MinuteOf;
using quenlor::Resample;
using quenlor::SegmentsCross;
using quenlor::SignedArea;
using quenlor::text::Trim;
using quenlor::text::Upper;

namespace {

constexpr double NoData = -9999.0;
constexpr double ElevationBinM = 50.0, SlopeBinDeg = 5.0, AspectBinDeg = 15.0, CoverBinPct = 10.0;
// Point-source acceleration constant, 1/min (McAlpine and Wakimoto 1991).
constexpr double AccelerationPerMin = 0.115;
constexpr double PointIgnitionRadiusM = 0.5;

std::unique_ptr<OGRPolygon> ToPolygon(const Fire& f) {
    auto poly = std::make_unique<OGRPolygon>();
    for (const Ring& r : f.rings) {
        auto ring = std::make_unique<OGRLinearRing>();
        for (const Point& p : r)
            ring->addPoint(p.x, p.y);
        if (!r.empty())
            ring->addPoint(r.front().x, r.front().y);
        poly->addRingDirectly(ring.release());
    }
    return poly;
}

Ring FromRing(const OGRLinearRing* ring, bool outer) {
    Ring r;
    const int n = ring->getNumPoints();
    for (int i = 0; i + 1 < n; ++i)
        r.push_back({ring->getX(i), ring->getY(i)});
    if (r.size() >= 3 && ((SignedArea(r) > 0) != outer))
        std::reverse(r.begin(), r.end());
    return r;
}

// Polygons of a geometry, as fires.
void CollectFires(const OGRGeometry* g, double startMinute, std::vector<Fire>& out) {
    if (!g)
        return;
    const auto type = wkbFlatten(g->getGeometryType());
    if (type == wkbPolygon) {
        const auto* p = g->toPolygon();
        if (!p->getExteriorRing() || p->getExteriorRing()->getNumPoints() < 4)
            return;
        Fire f;
        f.startMinute = startMinute;
        f.rings.push_back(FromRing(p->getExteriorRing(), true));
        for (int i = 0; i < p->getNumInteriorRings(); ++i) {
            Ring r = FromRing(p->getInteriorRing(i), false);
            if (r.size() >= 3)
                f.rings.push_back(std::move(r));
        }
        if (f.rings.front().size() >= 3)
            out.push_back(std::move(f));
    } else if (type == wkbMultiPolygon || type == wkbGeometryCollection) {
        const auto* c = g->toGeometryCollection();
        for (int i = 0; i < c->getNumGeometries(); ++i)
            CollectFires(c->getGeometryRef(i), startMinute, out);
    }
}

// Twice the signed area of a, b, c: positive when c lies left of a-b.
double Turn(const Point& a, const Point& b, const Point& c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// Whether a fire's lone ring is already what a zero buffer would give back: no two edges meet but
// neighbours at their shared vertex, no edge folds back on the one before it, and it turns
// counter-clockwise. In doubt (touching or collinear edges) it says no, and the buffer mends the ring.
bool RingClean(const Ring& r, std::vector<std::array<double, 4>>& boxes, std::vector<uint32_t>& start,
               std::vector<uint32_t>& listed) {
    const size_t n = r.size();
    if (n < 3 || !(SignedArea(r) > 0))
        return false;
    boxes.resize(n);
    double x0 = 1e300, x1 = -1e300, extent = 0;
    for (size_t i = 0; i < n; ++i) {
        const Point &a = r[i], &b = r[(i + 1) % n];
        if (a.x == b.x && a.y == b.y)
            return false;
        boxes[i] = {std::min(a.x, b.x), std::max(a.x, b.x), std::min(a.y, b.y), std::max(a.y, b.y)};
        x0 = std::min(x0, boxes[i][0]);
        x1 = std::max(x1, boxes[i][1]);
        extent += boxes[i][1] - boxes[i][0];
    }
    // Edges listed under the strips of x they span (about two edges wide), so that only edges of one
    // strip are paired: two boxes that overlap share the strip of their overlap's western end, where
    // the pair is tested once. No sort is needed, so a ring costs a time in proportion to its edges.
    double width = std::max(2 * extent / static_cast<double>(n), (x1 - x0) / static_cast<double>(n));
    if (!(width > 0))
        width = 1;
    const size_t strips = std::min(n, static_cast<size_t>((x1 - x0) / width) + 1);
    auto stripOf = [&](double x) { return std::min(strips - 1, static_cast<size_t>((x - x0) / width)); };
    start.assign(strips + 1, 0);
    for (size_t i = 0; i < n; ++i)
        for (size_t s = stripOf(boxes[i][0]), e = stripOf(boxes[i][1]); s <= e; ++s)
            ++start[s + 1];
    for (size_t s = 0; s < strips; ++s)
        start[s + 1] += start[s];
    listed.resize(start[strips]);
    for (size_t i = 0; i < n; ++i)
        for (size_t s = stripOf(boxes[i][0]), e = stripOf(boxes[i][1]); s <= e; ++s)
            listed[start[s]++] = static_cast<uint32_t>(i);
    for (size_t s = strips; s > 0; --s)
        start[s] = start[s - 1];
    start[0] = 0;
    for (size_t s = 0; s < strips; ++s)
        for (uint32_t u = start[s]; u < start[s + 1]; ++u) {
            const size_t iu = listed[u];
            const auto& bu = boxes[iu];
            const Point &a = r[iu], &b = r[(iu + 1) % n];
            for (uint32_t v = u + 1; v < start[s + 1]; ++v) {
                const size_t iv = listed[v];
                const auto& bv = boxes[iv];
                if (bv[2] > bu[3] || bv[3] < bu[2] || bv[0] > bu[1] || bu[0] > bv[1] ||
                    stripOf(std::max(bu[0], bv[0])) != s)
                    continue;
                const Point &c = r[iv], &d = r[(iv + 1) % n];
                if (iv == (iu + 1) % n || iu == (iv + 1) % n) {
                    // Neighbours share a vertex; they overlap only when the second turns straight back.
                    const bool uFirst = iv == (iu + 1) % n;
                    const Point &p = uFirst ? a : c, &m = uFirst ? b : d, &q = uFirst ? d : b;
                    if (Turn(p, m, q) == 0 && (p.x - m.x) * (q.x - m.x) + (p.y - m.y) * (q.y - m.y) > 0)
                        return false;
                    continue;
                }
                const double t1 = Turn(a, b, c), t2 = Turn(a, b, d), t3 = Turn(c, d, a), t4 = Turn(c, d, b);
                if (((t1 <= 0 && t2 >= 0) || (t1 >= 0 && t2 <= 0)) &&
                    ((t3 <= 0 && t4 >= 0) || (t3 >= 0 && t4 <= 0)))
                    return false;
            }
        }
    return true;
}

// Threads kept for a launch, so each sub-step can share its parts among them without waking a new
// team for each part. A job must not throw before its last barrier (the others would wait for it).
class Team {
public:
    explicit Team(int threads) : size_(std::max(1, threads)), left_(size_) {
        for (int t = 1; t < size_; ++t)
            workers_.emplace_back([this, t] { Work(t); });
    }
    Team(const Team&) = delete;
    Team& operator=(const Team&) = delete;
    ~Team() {
        stop_.store(true);
        Start();
        for (std::thread& w : workers_)
            w.join();
    }
    int Size() const { return size_; }
    // Runs job(thread) on every thread of the team, this one as thread 0, and returns when all are
    // done; the first exception a thread threw is thrown again here.
    template <class F> void Run(F&& job) {
        job_ = [](void* f, int t) { (*static_cast<std::remove_reference_t<F>*>(f))(t); };
        jobArg_ = &job;
        Start();
        Call(0);
        Barrier();
        if (failed_) {
            std::exception_ptr e = std::exchange(failed_, nullptr);
            std::rethrow_exception(e);
        }
    }
    // Inside a job: returns when every thread of the team has come here.
    void Barrier() {
        if (size_ == 1)
            return;
        const uint32_t phase = phase_.load(std::memory_order_acquire);
        if (left_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            left_.store(size_, std::memory_order_relaxed);
            phase_.store(phase + 1, std::memory_order_release);
            phase_.notify_all();
            return;
        }
        Await(phase_, phase);
    }
    // Thread t's share [first, last) of n items among the first threads of the team.
    static std::pair<long, long> Share(long n, int t, int threads) {
        const long q = n / threads, r = n % threads, first = t * q + std::min<long>(t, r);
        return {first, first + q + (t < r ? 1 : 0)};
    }

private:
    // Waits through the short gaps between the parts of a sub-step without sleeping (waking a sleeping
    // thread costs more than a part), but gives the processor away as it waits: a thread spinning flat
    // out takes the time slice the thread it waits for needs. Past a millisecond it sleeps.
    static void Await(const std::atomic<uint32_t>& a, uint32_t old) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 1; a.load(std::memory_order_acquire) == old; ++i) {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
            if (i % 64 != 0)
                continue;
            if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(1)) {
                while (a.load(std::memory_order_acquire) == old)
                    a.wait(old, std::memory_order_acquire);
                return;
            }
            std::this_thread::yield();
        }
    }
    void Start() {
        start_.fetch_add(1, std::memory_order_acq_rel);
        start_.notify_all();
    }
    void Work(int t) {
        for (uint32_t seen = 0;;) {
            Await(start_, seen);
            seen = start_.load(std::memory_order_acquire);
            if (stop_.load())
                return;
            Call(t);
            Barrier();
        }
    }
    void Call(int t) {
        try {
            job_(jobArg_, t);
        } catch (...) {
            std::lock_guard lock(failMutex_);
            if (!failed_)
                failed_ = std::current_exception();
        }
    }
    const int size_;
    std::atomic<int> left_;
    std::atomic<uint32_t> phase_{0}, start_{0};
    std::atomic<bool> stop_{false};
    void (*job_)(void*, int) = nullptr;
    void* jobArg_ = nullptr;
    std::mutex failMutex_;
    std::exception_ptr failed_;
    std::vector<std::thread> workers_;
};

// Per-cell values kept in 64 x 64 tiles made on first write, so a fire pays for the cells near it
// rather than for the whole analysis area. Reads of a tile never written give the fill value.
template <class T> class TiledCells {
public:
    TiledCells(int rows, int cols, T fill)
        : cols_(static_cast<size_t>(cols)), tileCols_((static_cast<size_t>(cols) + 63) / 64), fill_(fill),
          tiles_(((static_cast<size_t>(rows) + 63) / 64) * tileCols_) {}
    T Get(size_t i) const {
        const auto [t, k] = Locate(i);
        return tiles_[t] ? tiles_[t][k] : fill_;
    }
    T Get(size_t r, size_t c) const {
        const auto [t, k] = Locate(r, c);
        return tiles_[t] ? tiles_[t][k] : fill_;
    }
    T& At(size_t i) { return At(i / cols_, i % cols_); }
    T& At(size_t r, size_t c) {
        const auto [t, k] = Locate(r, c);
        if (!tiles_[t]) {
            tiles_[t] = std::make_unique<T[]>(4096);
            std::fill_n(tiles_[t].get(), 4096, fill_);
        }
        return tiles_[t][k];
    }
    // The cells of row r from column c to the end of c's tile, made on first write.
    T* Run(size_t r, size_t c, size_t& count) {
        count = 64 - (c & 63);
        return &At(r, c);
    }

private:
    std::pair<size_t, size_t> Locate(size_t i) const { return Locate(i / cols_, i % cols_); }
    std::pair<size_t, size_t> Locate(size_t r, size_t c) const {
        return {(r >> 6) * tileCols_ + (c >> 6), ((r & 63) << 6) | (c & 63)};
    }
    size_t cols_, tileCols_;
    T fill_;
    std::vector<std::unique_ptr<T[]>> tiles_;
};

} // namespace

void* TakePages(size_t bytes) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    return p;
}

void GivePages(void* p, size_t bytes) {
    munmap(p, bytes);
}

const char* ErrorText(int code) {
    switch (code) {
    case Success:
        return "Vantrel completed successfully.";
    case ErrTimeStep:
        return "VANTREL_TIMESTEP must be greater than 0 minutes.";
    case ErrNoBurnPeriods:
        return "The Vantrel inputs file has no burn periods.";
    case ErrEndBeforeStart:
        return "VANTREL_END_TIME is not after VANTREL_START_TIME.";
    case ErrBurnPeriodLine:
        return "Invalid burn period line in the Vantrel inputs file.";
    case ErrVantrelValue:
        return "Invalid Vantrel setting in the inputs file.";
    case ErrIgnitionFile:
        return "Cannot read the Vantrel ignition file.";
    case ErrBarrierFile:
        return "Cannot read the Vantrel barrier file.";
    case ErrRosAdjustFile:
        return "Cannot read the ROS adjustment file.";
    case ErrAtmFile:
        return "Cannot read the Vantrel atmosphere file or its grids.";
    case ErrWindMode:
        return "This wind option is not available to Vantrel.";
    case ErrNotLoaded:
        return "Vantrel needs a landscape and an inputs file before a launch.";
    case ErrWriteFile:
        return "Cannot write the Vantrel output file.";
    case ErrNothingBurns:
        return "No ignition of the Vantrel run lies on burnable fuel inside the analysis area.";
    default:
        return quenlor::ErrorText(code);
    }
}

int Engine::Fail(int code, const std::string& detail) {
    return errors.Fail(code, detail);
}

const char* Engine::ErrorMessage(int code) {
    return errors.Message(code, ErrorText(code), Success);
}

std::string Engine::ProgressText() {
    std::lock_guard lock(textMutex);
    return phaseText;
}

bool Engine::SimTimes(int* elapsed, int* month, int* day, int* hour100, int* minute) {
    const double t = simMinute.load();
    int y, m, d, hhmm;
    CivilFromMinute(startAbsMinute + t, y, m, d, hhmm);
    if (elapsed)
        *elapsed = static_cast<int>(t);
    if (month)
        *month = m;
    if (day)
        *day = d;
    if (hour100)
        *hour100 = (hhmm / 100) * 100;
    if (minute)
        *minute = hhmm % 100;
    return loaded;
}

void Engine::ClockOf(double minute, int& month, int& day, int& hhmm) const {
    int y;
    CivilFromMinute(startAbsMinute + minute, y, month, day, hhmm);
}

void Engine::ClockOf(double minute, int& year, int& month, int& day, int& hhmm) const {
    CivilFromMinute(startAbsMinute + minute, year, month, day, hhmm);
}

int Engine::SetLandscapeFile(const std::string& path) {
    std::string error = landscape.Open(path, std::max(1, omp_get_num_procs()));
    landscapeLoaded = error.empty();
    if (!landscapeLoaded)
        Fail(quenlor::ErrLandscapeRead, error);
    return landscapeLoaded ? 1 : 0;
}

int Engine::LoadInputs(const std::string& path) {
    loaded = false;
    if (running.load())
        return Fail(quenlor::ErrBusy, "");
    if (!landscapeLoaded)
        return Fail(quenlor::ErrNoLandscape, "");
    std::string text;
    if (!quenlor::text::ReadTextFile(path, text))
        return Fail(quenlor::ErrInputsOpen, path);
    const std::string folder = std::filesystem::path(path).parent_path().string();
    std::vector<std::string> lines = quenlor::SplitInputLines(text);
    VantrelSettings s;
    bool sawStep = false;
    // Our keywords first; the shared reader then takes the rest (burn-period lines blanked).
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string line = Trim(lines[i]);
        std::string key, value;
        if (!quenlor::text::KeywordLine(line, key, value))
            continue;
        std::istringstream v(value);
        v.imbue(std::locale::classic());
        auto number = [&](double& out) {
            double x;
            if (!(v >> x) || !std::isfinite(x))
                return Fail(ErrVantrelValue, key + ": \"" + value + "\"");
            out = x;
            return static_cast<int>(Success);
        };
        int rc = Success;
        double x = 0;
        if (key == "VANTREL_TIMESTEP") {
            rc = number(s.timeStep);
            sawStep = true;
        } else if (key == "VANTREL_DISTANCE_RES")
            rc = number(s.distanceRes);
        else if (key == "VANTREL_PERIMETER_RES")
            rc = number(s.perimeterRes);
        else if (key == "VANTREL_SPOT_GRID_RESOLUTION")
            rc = number(s.spotGridRes);
        else if (key == "VANTREL_SPOT_PROBABILITY")
            rc = number(s.spotProbability);
        else if (key == "VANTREL_SPOT_IGNITION_DELAY") {
            rc = number(x);
            s.spotDelay = static_cast<int>(x);
        } else if (key == "VANTREL_MINIMUM_SPOT_DISTANCE")
            rc = number(s.minSpotDistance);
        else if (key == "VANTREL_ACCELERATION_ON") {
            rc = number(x);
            s.acceleration = x != 0;
        } else if (key == "VANTREL_FILL_BARRIERS") {
            rc = number(x);
            s.fillBarriers = x != 0;
        } else if (key == "VANTREL_BURN_PERIODS") {
            rc = number(x);
            const int n = static_cast<int>(x);
            if (rc == Success && n < 0)
                rc = Fail(ErrBurnPeriodLine, line);
            for (int k = 0; rc == Success && k < n; ++k) {
                size_t j = i + 1;
                while (j < lines.size() && Trim(lines[j]).empty())
                    ++j;
                if (j >= lines.size())
                    return Fail(ErrBurnPeriodLine, "Expected " + std::to_string(n) + " burn periods.");
                std::istringstream p(Trim(lines[j]));
                VantrelSettings::PeriodLine bp{};
                if (!(p >> bp.month >> bp.day >> bp.startHhmm >> bp.endHhmm) || bp.month < 1 ||
                    bp.month > 12 || bp.day < 1 || bp.day > 31 || bp.startHhmm < 0 || bp.startHhmm > 2400 ||
                    bp.endHhmm < 0 || bp.endHhmm > 2400)
                    return Fail(ErrBurnPeriodLine, Trim(lines[j]));
                s.periods.push_back(bp);
                lines[j].clear();
                i = j;
            }
        } else if (key == "VANTREL_START_TIME" || key == "VANTREL_END_TIME") {
            int m = 0, d = 0, h = 0;
            if (!(v >> m >> d >> h) || m < 1 || m > 12 || d < 1 || d > 31 || h < 0 || h > 2400)
                return Fail(ErrVantrelValue, key + ": \"" + value + "\"");
            (key == "VANTREL_START_TIME" ? s.startMonth : s.endMonth) = m;
            (key == "VANTREL_START_TIME" ? s.startDay : s.endDay) = d;
            (key == "VANTREL_START_TIME" ? s.startHhmm : s.endHhmm) = h;
        } else if (key == "VANTREL_IGNITION_FILE")
            s.ignitionFile = value;
        else if (key == "VANTREL_BARRIER_FILE")
            s.barrierFile = value;
        else if (key == "ROS_ADJUST_FILE")
            s.rosAdjustFile = value;
        else if (key == "VANTREL_ATM_FILE")
            s.atmFile = value;
        else if (key == "VANTREL_SPOTTING_SEED") {
            rc = number(x);
            s.seed = static_cast<int>(x);
        }
        if (rc != Success)
            return rc;
    }
    if (!sawStep || !(s.timeStep > 0))
        return Fail(ErrTimeStep, "");
    if (s.periods.empty())
        return Fail(ErrNoBurnPeriods, "");
    if (!(s.distanceRes > 0) || !(s.perimeterRes > 0) || s.spotProbability < 0 || s.spotProbability > 1)
        return Fail(ErrVantrelValue, "Resolutions must be positive, the spot probability 0 to 1.");
    std::string rebuilt;
    for (const std::string& l : lines)
        rebuilt += l + "\n";
    std::string detail;
    quenlor::Inputs in;
    if (int rc = quenlor::ParseInputsText(rebuilt, folder, "Vantrel-Inputs-File-Version-1", in, detail);
        rc != Success)
        return Fail(rc, detail);
    if (!in.hasStream && in.dailyWeather.empty())
        return Fail(quenlor::ErrRawsBlock, "Vantrel needs a weather stream or daily weather.");
    if (in.GriddedWinds())
        return Fail(ErrWindMode, "Wind grids from files are not a wind option of Vantrel; use an "
                                 "atmosphere file.");

    // ROS adjustments: "model factor" per line.
    if (!s.rosAdjustFile.empty()) {
        std::ifstream rf(quenlor::ResolveInputPath(folder, s.rosAdjustFile));
        if (!rf)
            return Fail(ErrRosAdjustFile, s.rosAdjustFile);
        std::string l;
        while (std::getline(rf, l)) {
            std::istringstream p(l);
            int model;
            double factor;
            if (p >> model >> factor) {
                if (model < 1 || model > fs::kMaxFuelModelNumber || factor < 0 || !std::isfinite(factor))
                    return Fail(ErrRosAdjustFile, Trim(l));
                s.rosAdjust[model] = factor;
            }
        }
    }

    // Place the dates on the weather's years.
    double firstRecord = 0;
    if (in.hasStream) {
        const quenlor::WeatherRecord* first = nullptr;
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
        const int firstHhmm = std::clamp(std::min(d.minTimeHhmm, d.maxTimeHhmm) / 100 * 100, 0, 2300);
        firstRecord = MinuteOf(2001, d.month, d.day, firstHhmm);
    }
    int year, fm, fd, fh;
    CivilFromMinute(firstRecord, year, fm, fd, fh);
    double start = MinuteOf(year, s.startMonth, s.startDay, s.startHhmm);
    if (start < firstRecord)
        start = MinuteOf(++year, s.startMonth, s.startDay, s.startHhmm);
    int startYear = year;
    double end = MinuteOf(startYear, s.endMonth, s.endDay, s.endHhmm) + 1;
    if (end <= start && s.endMonth < s.startMonth)
        end = MinuteOf(startYear + 1, s.endMonth, s.endDay, s.endHhmm) + 1;
    if (end <= start)
        return Fail(ErrEndBeforeStart, "");
    std::vector<BurnPeriod> bps;
    int py = startYear;
    double last = start - 1440;
    for (const auto& bp : s.periods) {
        double a = MinuteOf(py, bp.month, bp.day, bp.startHhmm);
        if (a < last - 1e-6)
            a = MinuteOf(++py, bp.month, bp.day, bp.startHhmm);
        double b = MinuteOf(py, bp.month, bp.day, bp.endHhmm) + 1;
        last = a;
        if (b > a)
            bps.push_back({std::max(0.0, a - start), std::min(end, b) - start});
    }
    // Conditioning from the first record to the end of the run.
    in.hasConditioning = true;
    in.startMonth = fm;
    in.startDay = fd;
    in.startHhmm = fh;
    int ey, em, ed, eh;
    CivilFromMinute(end, ey, em, ed, eh);
    in.endMonth = em;
    in.endDay = ed;
    in.endHhmm = eh;

    // Fuels.
    models = fs::FuelModelSet();
    if (!in.customFuelsFile.empty()) {
        std::string file = quenlor::ResolveInputPath(folder, in.customFuelsFile);
        fs::FmdParseResult fmd = fs::ReadFmdFile(file);
        if (!fmd.ok)
            return Fail(quenlor::ErrCustomFuelsFile, file);
        for (const fs::FuelModel& m : fmd.models)
            models.Set(m);
    }
    // Analysis window.
    row0 = col0 = 0;
    rows = landscape.rows;
    cols = landscape.cols;
    if (in.hasArea) {
        const double cw = landscape.cellWidth, ch = landscape.cellHeight;
        int c0 = static_cast<int>(std::floor((in.areaWest - landscape.west) / cw + 1e-6));
        int c1 = static_cast<int>(std::ceil((in.areaEast - landscape.west) / cw - 1e-6));
        int r0 = static_cast<int>(std::floor((landscape.north - in.areaNorth) / ch + 1e-6));
        int r1 = static_cast<int>(std::ceil((landscape.north - in.areaSouth) / ch - 1e-6));
        c0 = std::max(0, c0);
        r0 = std::max(0, r0);
        c1 = std::min(landscape.cols, c1);
        r1 = std::min(landscape.rows, r1);
        if (c1 <= c0 || r1 <= r0)
            return Fail(quenlor::ErrAnalysisArea, "");
        row0 = r0;
        col0 = c0;
        rows = r1 - r0;
        cols = c1 - c0;
    }
    west = landscape.west + col0 * landscape.cellWidth;
    north = landscape.north - row0 * landscape.cellHeight;
    south = north - rows * landscape.cellHeight;
    std::vector<uint8_t> fuelChecked(static_cast<size_t>(fs::kMaxFuelModelNumber) + 1, 0);
    for (int r = row0; r < row0 + rows; ++r)
        for (int c = col0; c < col0 + cols; ++c) {
            const int f = landscape.Raw(quenlor::LayerFuel, r, c);
            if (f <= 0 || f > fs::kMaxFuelModelNumber || fuelChecked[static_cast<size_t>(f)])
                continue;
            fuelChecked[static_cast<size_t>(f)] = 1;
            if (fs::IsNonBurnableNumber(f))
                continue;
            const fs::FuelModel* m = models.Find(f);
            if (!m)
                return Fail(quenlor::ErrUndefinedFuel, "Fuel model " + std::to_string(f));
            if (m->IsBurnable() && !in.MoistureFor(f))
                return Fail(quenlor::ErrMissingMoisture, "Fuel model " + std::to_string(f));
        }
    inputs = std::move(in);
    inputs.folder = folder;
    settings = std::move(s);
    startAbsMinute = start;
    endMinute = end - start;
    periods = std::move(bps);
    loaded = true;
    return Success;
}

double* Engine::Grid(int which) {
    if (which < 0 || which >= GCount || !resultsReady || running.load())
        return nullptr;
    std::lock_guard lock(gridMutex);
    if (grids.size() != GCount)
        grids.assign(GCount, {});
    std::vector<double>& g = grids[which];
    if (g.empty()) {
        g.assign(static_cast<size_t>(rows) * cols, NoData);
        for (size_t k = 0; k < burned.size(); ++k) {
            const BurnedCell& b = burned[k];
            double v = NoData;
            switch (which) {
            case GArrival:
                v = b.arrival;
                break;
            case GFlame:
                v = b.flame;
                break;
            case GRos:
                v = b.ros;
                break;
            case GIntensity:
                v = b.intensity;
                break;
            case GHeat:
                v = b.heat;
                break;
            case GDirection:
                v = b.direction;
                break;
            case GCrown:
                v = b.crown < 0 ? NoData : b.crown;
                break;
            case GReaction:
                v = b.reaction;
                break;
            case GIgnition:
                v = b.ignition;
                break;
            default:
                break;
            }
            g[burnedCell[k]] = v;
        }
    }
    return g.data();
}

int Engine::ReadIgnitions(std::vector<Fire>& fires) {
    const std::string file = quenlor::ResolveInputPath(inputs.folder, settings.ignitionFile);
    std::unique_ptr<GDALDataset> ds(
        GDALDataset::Open(file.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
    if (!ds || ds->GetLayerCount() < 1)
        return Fail(ErrIgnitionFile, file);
    OGRMultiPolygon all;
    for (auto* layer : ds->GetLayers())
        for (auto& feature : layer) {
            const OGRGeometry* g = feature->GetGeometryRef();
            if (!g)
                continue;
            const auto type = wkbFlatten(g->getGeometryType());
            std::unique_ptr<OGRGeometry> area;
            if (type == wkbPolygon || type == wkbMultiPolygon)
                area.reset(g->Buffer(0));
            else // points and lines start as a small burning patch around them
                area.reset(g->Buffer(PointIgnitionRadiusM, 8));
            std::vector<Fire> parts;
            CollectFires(area.get(), 0, parts);
            for (Fire& f : parts)
                fires.push_back(std::move(f));
        }
    return fires.empty() ? Fail(ErrIgnitionFile, file + ": no ignition shapes") : static_cast<int>(Success);
}

int Engine::ReadBarriers() {
    barrierLines.clear();
    barrierCell.clear(); // only filled barrier polygons make it
    if (settings.barrierFile.empty())
        return Success;
    const std::string file = quenlor::ResolveInputPath(inputs.folder, settings.barrierFile);
    std::unique_ptr<GDALDataset> ds(
        GDALDataset::Open(file.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
    if (!ds || ds->GetLayerCount() < 1)
        return Fail(ErrBarrierFile, file);
    const double cs = landscape.cellWidth;
    for (auto* layer : ds->GetLayers())
        for (auto& feature : layer) {
            const OGRGeometry* g = feature->GetGeometryRef();
            if (!g)
                continue;
            std::unique_ptr<OGRGeometry> boundary(g->getDimension() == 2 ? g->Boundary() : g->clone());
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
                const int r0 = std::max(0, static_cast<int>(std::floor((north - box.MaxY) / cs)));
                const int r1 = std::min(rows - 1, static_cast<int>(std::floor((north - box.MinY) / cs)));
                const int c0 = std::max(0, static_cast<int>(std::floor((box.MinX - west) / cs)));
                const int c1 = std::min(cols - 1, static_cast<int>(std::floor((box.MaxX - west) / cs)));
                for (int r = r0; r <= r1; ++r)
                    for (int c = c0; c <= c1; ++c) {
                        OGRPoint p(west + (c + 0.5) * cs, north - (r + 0.5) * cs);
                        if (p.Within(g)) {
                            barrierCell.resize(static_cast<size_t>(rows) * cols, 0);
                            barrierCell[static_cast<size_t>(r) * cols + c] = 1;
                        }
                    }
            }
        }
    return Success;
}

namespace {

struct SiteKey {
    int fuel, elevation, slope, aspect, cover;
    uint64_t Key() const {
        return (static_cast<uint64_t>(fuel) << 48) | (static_cast<uint64_t>(elevation & 0xFFFF) << 32) |
               (static_cast<uint64_t>(slope & 0xFF) << 24) | (static_cast<uint64_t>(aspect & 0xFF) << 16) |
               static_cast<uint64_t>(cover & 0xFFFF);
    }
};

// Outward front rate along the unit normal (nx, ny) of a cell's wavelet, and the move that goes with
// it: the support point of the ellipse mapped to the horizontal.
struct Wavelet {
    double hx, hy;       // head direction (unit)
    double a, b, c;      // m/min along the ground
    double ux, uy, cosS; // upslope direction (unit) and cos(slope)
};

// Horizontal velocity of a vertex with outward normal n.
void Move(const Wavelet& w, double nx, double ny, double& vx, double& vy) {
    // Map the normal into ground coordinates (M n, M shortening the upslope component by cos S).
    double nu = nx * w.ux + ny * w.uy;
    double gx = nx + (w.cosS - 1) * nu * w.ux, gy = ny + (w.cosS - 1) * nu * w.uy;
    const double nh = gx * w.hx + gy * w.hy;
    const double np = gx * w.hy - gy * w.hx; // component along p = (hy, -hx)
    const double d = std::sqrt(w.b * w.b * nh * nh + w.a * w.a * np * np);
    double mh = w.c, mp = 0;
    if (d > 1e-12) {
        mh += w.b * w.b * nh / d;
        mp = w.a * w.a * np / d;
    }
    double ex = mh * w.hx + mp * w.hy, ey = mh * w.hy - mp * w.hx;
    // Ground displacement back to the horizontal.
    const double eu = ex * w.ux + ey * w.uy;
    vx = ex + (w.cosS - 1) * eu * w.ux;
    vy = ey + (w.cosS - 1) * eu * w.uy;
}

} // namespace

int Engine::Launch() {
    if (!loaded)
        return Fail(ErrNotLoaded, "");
    bool expected = false;
    if (!running.compare_exchange_strong(expected, true))
        return Fail(quenlor::ErrBusy, "");
    int rc;
    try {
        rc = RunLaunch();
    } catch (const std::bad_alloc&) {
        rc = Fail(quenlor::ErrOutOfMemory, "");
    } catch (const std::exception& e) {
        rc = Fail(quenlor::ErrInternal, e.what());
    }
    resultsReady = rc == Success;
    if (rc != Success) {
        burned.clear();
        burnedCell.clear();
    }
    running.store(false);
    if (rc == Success)
        progress.store(1.0);
    return rc;
}

int Engine::RunLaunch() {
    progress.store(0.0);
    simMinute.store(0.0);
    const int threads = std::max(1, inputs.processors);
    Team team(threads);
    auto setPhase = [&](const std::string& t) {
        std::lock_guard lock(textMutex);
        phaseText = t;
    };
    setPhase("Loading ignitions");
    resultsReady = false;
    {
        std::lock_guard lock(gridMutex);
        grids.clear();
    }
    burned.clear();
    burnedCell.clear();
    TiledCells<int32_t> burnedOf(rows, cols, -1); // each cell's record; -1 not burned
    // A bit per cell burned or met by the cells-reached pass, 64 columns a word.
    TiledCells<uint64_t> metBits(rows, (cols + 63) / 64, 0);
    perimeters.clear();
    spots.clear();
    spotFires.store(0);
    vertexMoves.store(0);
    seed = settings.seed > 0
               ? settings.seed
               : static_cast<int>(std::chrono::steady_clock::now().time_since_epoch().count() & 0x7fffffff);
    std::mt19937 rng(static_cast<uint32_t>(seed));

    std::vector<Fire> fires;
    if (int rc = ReadIgnitions(fires); rc != Success)
        return rc;
    if (int rc = ReadBarriers(); rc != Success)
        return rc;

    // Atmosphere grids (wind mode 5): rows of month, day, hhmm, speed grid, direction grid.
    struct AtmRow {
        double minute;
        quenlor::WindGrid speed, direction;
    };
    std::vector<AtmRow> atm;
    bool atmMetric = false;
    if (!settings.atmFile.empty()) {
        setPhase("Loading atmosphere grids");
        const std::string atmPath = quenlor::ResolveInputPath(inputs.folder, settings.atmFile);
        std::ifstream af(atmPath);
        if (!af)
            return Fail(ErrAtmFile, atmPath);
        // Grid names resolve against the .atm file's folder; the working directory is never changed.
        const std::string atmFolder = std::filesystem::path(atmPath).parent_path().string();
        std::string l;
        int y0, m0, d0, h0;
        CivilFromMinute(startAbsMinute, y0, m0, d0, h0);
        while (std::getline(af, l)) {
            if (!l.empty() && l.back() == '\r')
                l.pop_back();
            std::istringstream p(l);
            std::string w;
            p >> w;
            if (w == "METRIC" || w == "ENGLISH") {
                atmMetric = w == "METRIC";
                continue;
            }
            int m, d, h;
            std::istringstream q(l);
            if (!(q >> m >> d >> h))
                continue;
            std::string rest;
            std::getline(q, rest);
            std::vector<std::string> names;
            for (size_t i = 0; i < rest.size();) {
                while (i < rest.size() && rest[i] == ' ')
                    ++i;
                if (i >= rest.size())
                    break;
                size_t j;
                if (rest[i] == '"') {
                    j = rest.find('"', i + 1);
                    names.push_back(rest.substr(i + 1, (j == std::string::npos ? rest.size() : j) - i - 1));
                    i = j == std::string::npos ? rest.size() : j + 1;
                } else {
                    j = rest.find(' ', i);
                    names.push_back(rest.substr(i, (j == std::string::npos ? rest.size() : j) - i));
                    i = j == std::string::npos ? rest.size() : j;
                }
            }
            if (names.size() < 2)
                continue;
            for (const std::string& n : names) {
                std::filesystem::path np(n);
                if (n.find("..") != std::string::npos && np.is_relative())
                    return Fail(ErrAtmFile, n);
            }
            AtmRow row;
            double t = MinuteOf(y0, m, d, h);
            if (t < startAbsMinute - 366.0 * 1440 / 2)
                t = MinuteOf(y0 + 1, m, d, h);
            row.minute = t - startAbsMinute;
            std::string e1 = quenlor::ReadWindGrid(quenlor::ResolveInputPath(atmFolder, names[0]), row.speed);
            std::string e2 =
                quenlor::ReadWindGrid(quenlor::ResolveInputPath(atmFolder, names[1]), row.direction);
            if (!e1.empty() || !e2.empty())
                return Fail(ErrAtmFile, e1.empty() ? e2 : e1);
            atm.push_back(std::move(row));
        }
        if (atm.empty())
            return Fail(ErrAtmFile, atmPath + ": no grid rows");
        std::stable_sort(atm.begin(), atm.end(),
                         [](const AtmRow& a, const AtmRow& b) { return a.minute < b.minute; });
    }

    // Conditioning weather, hourly from the first record.
    setPhase("Conditioning fuel moistures");
    quenlor::ConditioningWeather weather;
    {
        std::string detail;
        if (int rc = quenlor::BuildConditioningWeather(inputs, weather, detail, &cancelRequested);
            rc != Success)
            return Fail(rc, detail);
    }
    int fy, fm, fd, fh;
    // Station records with absolute minutes, for the winds in force.
    struct WindRecord {
        double minute, speed20ftMiPerH, fromDeg;
    };
    std::vector<WindRecord> winds;
    if (inputs.hasStream) {
        for (const auto& r : inputs.raws)
            if (r.month >= 1 && r.year > 0) {
                double s = inputs.rawsMetric ? r.windSpeed / fs::kKmPerHPerMiPerH / 1.15 : r.windSpeed;
                winds.push_back(
                    {MinuteOf(r.year, r.month, r.day, r.hhmm) - startAbsMinute, s, r.windDirection});
            }
    } else {
        int year = 2001, lastMonth = 0;
        for (const auto& w : inputs.dailyWinds) {
            if (w.month < lastMonth)
                ++year;
            lastMonth = w.month;
            double s = inputs.windMetric ? w.speed / fs::kKmPerHPerMiPerH / 1.15 : w.speed;
            winds.push_back({MinuteOf(year, w.month, w.day, w.hhmm) - startAbsMinute, s, w.direction});
        }
    }
    double firstStep = 0; // absolute minute of the first conditioning step
    {
        CivilFromMinute(startAbsMinute, fy, fm, fd, fh);
        firstStep = MinuteOf(fy, inputs.startMonth, inputs.startDay, inputs.startHhmm);
        if (firstStep > startAbsMinute)
            firstStep = MinuteOf(fy - 1, inputs.startMonth, inputs.startDay, inputs.startHhmm);
    }

    // A cell's fire is computed only when the front can reach it: when a vertex stands on it or the
    // burned area takes it in. It is kept for the clock hour it was computed for (the weather in
    // force); a site's dead-fuel moistures are stepped through the conditioning weather when a cell
    // of it is first needed in an hour, and its fuel bed prepared once per hour.
    const fs::CrownFireMethod crownMethod = inputs.crownMethod == quenlor::CrownFinney
                                                ? fs::CrownFireMethod::Finney
                                                : fs::CrownFireMethod::ScottReinhardt;
    std::vector<SiteKey> sites;
    std::unordered_map<uint64_t, int32_t> siteIndex;
    std::vector<fs::DeadFuelMoistureState> moisture;
    std::vector<uint32_t> siteSteps;   // conditioning steps taken by each site
    std::vector<int32_t> sitePrepared; // the hour each site's fuel bed was prepared for
    std::vector<fs::PreparedFuel> prepared;
    auto burnableFuel = [&](int fuel) {
        if (fuel <= 0 || fuel > fs::kMaxFuelModelNumber)
            return false;
        const fs::FuelModel* m = models.Find(fuel);
        return m && m->IsBurnable() && inputs.MoistureFor(fuel);
    };
    auto burnable = [&](size_t i) {
        return (barrierCell.empty() || !barrierCell[i]) &&
               burnableFuel(landscape.Raw(quenlor::LayerFuel, row0 + static_cast<int>(i / cols),
                                          col0 + static_cast<int>(i % cols)));
    };
    // The site of a burnable cell, added the first time it is met; -1 for cells that cannot burn.
    auto siteOf = [&](size_t i) -> int32_t {
        if (!burnable(i))
            return -1;
        const quenlor::SiteCell sc =
            landscape.Cell(row0 + static_cast<int>(i / cols), col0 + static_cast<int>(i % cols));
        SiteKey k{sc.fuel, static_cast<int>(std::lround(sc.elevationM / ElevationBinM)),
                  static_cast<int>(std::lround(sc.slopeDeg / SlopeBinDeg)), 0,
                  static_cast<int>(std::lround(sc.coverPct / CoverBinPct))};
        if (k.slope != 0)
            k.aspect = static_cast<int>(std::lround(sc.aspectDeg / AspectBinDeg)) % 24;
        auto [it, added] = siteIndex.try_emplace(k.Key(), static_cast<int32_t>(sites.size()));
        if (added) {
            sites.push_back(k);
            fs::MoistureSite ms;
            ms.elevationFt = k.elevation * ElevationBinM * fs::kFeetPerMeter;
            ms.stationElevationFt = weather.stationElevationFt;
            ms.slopeDeg = k.slope * SlopeBinDeg;
            ms.aspectDeg = k.aspect * AspectBinDeg;
            ms.canopyCoverFraction = std::min(1.0, k.cover * CoverBinPct / 100.0);
            ms.latitudeDeg = landscape.latitude;
            const auto* m = inputs.MoistureFor(k.fuel);
            moisture.emplace_back(ms, m->m1 / 100.0, m->m10 / 100.0, m->m100 / 100.0, m->m1000 / 100.0);
            siteSteps.push_back(0);
            sitePrepared.push_back(-1);
            prepared.emplace_back();
        }
        return it->second;
    };

    // The conditioning clock: steps due up to a minute, with the sun of each step.
    size_t nextStep = 0;
    double stepClock = firstStep - startAbsMinute; // simulation minute at which steps[nextStep] begins
    std::vector<fs::SunPosition> sun;
    auto conditionTo = [&](double minute) {
        while (nextStep < weather.steps.size() &&
               stepClock + weather.steps[nextStep].hours * 60 <= minute + 1e-6) {
            const fs::WeatherHour& w = weather.steps[nextStep].weather;
            sun.push_back(fs::ComputeSunPosition(fs::DayOfYear(w.year, w.month, w.day), w.hour,
                                                 static_cast<double>(landscape.latitude)));
            stepClock += weather.steps[nextStep++].hours * 60;
        }
    };
    conditionTo(0);

    setPhase("Generating terrain winds");
    if (int rc = PrepareTerrainWinds(threads); rc != Success)
        return rc;

    struct CellState {
        CellSpread spread;
        Wavelet wavelet{};
        float wind20 = 0, windFrom = 0; // the cell's 20-ft wind (mi/h) and where it comes from
        int32_t site = -1;
        int32_t hour = -1; // the weather the fire is of
    };
    TiledCells<int32_t> stateOf(rows, cols, -1);
    BlockList<CellState> cellStates;
    int32_t hour = -1; // weathers met so far, minus one
    // The weather in force for the hour.
    double hourSpeed = 0, hourFrom = 0;
    const AtmRow* hourGrid = nullptr;
    const WindSeriesGrid* hourTerrainWind = nullptr;
    auto beginHour = [&](double minute) -> int {
        conditionTo(minute);
        // Wind in force: the last record at or before the minute.
        hourSpeed = hourFrom = 0;
        size_t wi = 0;
        for (size_t k = 0; k < winds.size(); ++k)
            if (winds[k].minute <= minute + 1e-6)
                wi = k;
        if (!winds.empty()) {
            hourSpeed = winds[wi].speed20ftMiPerH;
            hourFrom = winds[wi].fromDeg;
        }
        hourGrid = nullptr;
        for (const AtmRow& a : atm)
            if (a.minute <= minute + 1e-6 || !hourGrid)
                hourGrid = &a;
        hourTerrainWind = nullptr;
        if (windModel) {
            // The sky of the hour for slope flows: the conditioning weather in force.
            const fs::WeatherHour sky =
                weather.steps.empty() ? fs::WeatherHour()
                                      : weather.steps[std::min(nextStep, weather.steps.size() - 1)].weather;
            if (int rc = TerrainWindFor(minute, hourSpeed, hourFrom, sky, hourTerrainWind); rc != Success)
                return rc;
        }
        ++hour;
        return static_cast<int>(Success);
    };

    // The fire of the hour of listed cells, in three parts so a team can share the work: the state of
    // each cell whose fire is of this hour already (reads only, so any thread may look), then on one
    // thread the states made and the cells and sites listed whose fire is due, then that fire.
    constexpr int32_t Due = -2;
    auto knownSlot = [&](long cell) -> int32_t {
        if (cell < 0)
            return -1;
        const int32_t state = stateOf.Get(static_cast<size_t>(cell));
        return state >= 0 && cellStates[static_cast<size_t>(state)].hour == hour ? state : Due;
    };
    std::vector<uint32_t> todo;
    std::vector<int32_t> siteTodo;
    const double cs = landscape.cellWidth;
    auto listDue = [&](const std::vector<long>& cells, std::vector<int32_t>& slots) {
        todo.clear();
        siteTodo.clear();
        for (size_t k = 0; k < cells.size(); ++k) {
            if (slots[k] != Due)
                continue;
            const size_t i = static_cast<size_t>(cells[k]);
            int32_t& state = stateOf.At(i);
            if (state < 0) {
                state = static_cast<int32_t>(cellStates.size());
                CellState st;
                st.site = siteOf(i);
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
            if (sitePrepared[static_cast<size_t>(st.site)] != hour) {
                sitePrepared[static_cast<size_t>(st.site)] = hour;
                siteTodo.push_back(st.site);
            }
        }
    };
    // Run by each thread t of n, in chunks dealt in turn (cells of one fuel and weather cost alike).
    auto fireOfDue = [&](int t, int n) {
        const long ns = static_cast<long>(siteTodo.size());
        const size_t steps = nextStep;
        for (long k0 = t * 4L; k0 < ns; k0 += n * 4L)
            for (long k = k0; k < std::min(ns, k0 + 4); ++k) {
                const size_t i = static_cast<size_t>(siteTodo[static_cast<size_t>(k)]);
                for (size_t j = siteSteps[i]; j < steps; ++j)
                    moisture[i].Step(weather.steps[j].weather, sun[j], weather.steps[j].hours);
                siteSteps[i] = static_cast<uint32_t>(steps);
                const auto* m = inputs.MoistureFor(sites[i].fuel);
                fs::FuelMoistures moist =
                    fs::FuelMoistures::FromPercent(m->m1, m->m10, m->m100, m->herb, m->woody, m->m1000);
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
                    out = CellSpread();
                    const quenlor::SiteCell sc = landscape.Cell(row0 + r, col0 + c);
                    fs::CellInputs ci;
                    ci.slopeDeg = sc.slopeDeg;
                    ci.aspectDeg = sc.aspectDeg;
                    ci.crownMethod = crownMethod;
                    ci.canopy = sc.Canopy(inputs.foliarMoisture);
                    ci.wind20ftMiPerH = hourSpeed;
                    ci.windFromDeg = hourFrom;
                    if (hourTerrainWind) {
                        const double x = west + (c + 0.5) * cs, y = north - (r + 0.5) * cs;
                        const int wc =
                            std::clamp(static_cast<int>(std::floor((x - windGrid.west) / windGrid.cellSize)),
                                       0, windGrid.cols - 1);
                        const int wr = std::clamp(
                            static_cast<int>(std::floor((windGrid.North() - y) / windGrid.cellSize)), 0,
                            windGrid.rows - 1);
                        const size_t w = static_cast<size_t>(wr) * windGrid.cols + wc;
                        const float sp = hourTerrainWind->speedMph[w];
                        ci.wind20ftMiPerH = sp < 0 ? 0.0 : sp;
                        ci.windFromDeg = hourTerrainWind->directionDeg[w];
                    }
                    if (hourGrid) {
                        const double x = west + (c + 0.5) * cs, y = north - (r + 0.5) * cs;
                        float sp = hourGrid->speed.At(x, y), d = hourGrid->direction.At(x, y);
                        ci.wind20ftMiPerH =
                            sp < 0 ? 0.0 : (atmMetric ? sp / fs::kKmPerHPerMiPerH / 1.15 : sp);
                        ci.windFromDeg = d < 0 ? 0.0 : d;
                    }
                    st.wind20 = static_cast<float>(ci.wind20ftMiPerH);
                    st.windFrom = static_cast<float>(ci.windFromDeg);
                    const fs::CellFire f =
                        fs::EvaluateCell(prepared[static_cast<size_t>(st.site)], ci, &scratch);
                    const fs::SurfaceFire& sf = f.surface;
                    if (!(sf.rosFtPerMin > 0))
                        continue;
                    double scale = 1.0;
                    auto adj = settings.rosAdjust.find(sc.fuel);
                    if (adj != settings.rosAdjust.end())
                        scale = adj->second;
                    const fs::FireEllipse e = fs::CellFireEllipse(f, ci.wind20ftMiPerH);
                    out.a = static_cast<float>(e.aFtPerMin * scale * fs::kMetersPerFoot);
                    out.b = static_cast<float>(e.bFtPerMin * scale * fs::kMetersPerFoot);
                    out.c = static_cast<float>(e.cFtPerMin * scale * fs::kMetersPerFoot);
                    out.headDeg = static_cast<float>(sf.maxSpreadDirDeg);
                    out.intensity = static_cast<float>(f.crown.firelineIntensityBtuPerFtPerS *
                                                       fs::kKwPerMPerBtuPerFtPerS);
                    out.flameHead = static_cast<float>(f.crown.flameLengthFt * fs::kMetersPerFoot);
                    out.heatArea =
                        static_cast<float>(f.crown.heatPerAreaBtuPerFt2 * fs::kKjPerM2PerBtuPerFt2);
                    out.reaction =
                        static_cast<float>(sf.reactionIntensityBtuPerFt2PerMin * fs::kKjPerM2PerBtuPerFt2);
                    out.crown = static_cast<int8_t>(f.crown.activity);
                    Wavelet& w = st.wavelet;
                    const double hd = out.headDeg * fs::kDegToRad;
                    w.hx = std::sin(hd);
                    w.hy = std::cos(hd);
                    w.a = out.a;
                    w.b = out.b;
                    w.c = out.c;
                    const double up = (sc.aspectDeg + 180.0) * fs::kDegToRad;
                    w.ux = std::sin(up);
                    w.uy = std::cos(up);
                    w.cosS = std::cos(std::clamp(sc.slopeDeg, 0.0, 89.0) * fs::kDegToRad);
                }
        }
    };
    // Makes the fire of the hour of every listed cell; returns each cell's state index (-1 outside).
    auto ensure = [&](const std::vector<long>& cells, std::vector<int32_t>& slots) {
        slots.resize(cells.size());
        for (size_t k = 0; k < cells.size(); ++k)
            slots[k] = knownSlot(cells[k]);
        listDue(cells, slots);
        // Waking a team costs more than a few thousand cells take (much more on a busy machine): small
        // batches stay on this thread.
        if (siteTodo.size() > 256 || todo.size() > 4096)
            team.Run([&](int t) { fireOfDue(t, team.Size()); });
        else
            fireOfDue(0, 1);
    };

    // Cell lookups.
    auto cellAt = [&](double x, double y) -> long {
        const double fc = (x - west) / cs, fr = (north - y) / cs;
        if (fc < 0 || fr < 0 || fc >= cols || fr >= rows)
            return -1;
        return static_cast<long>(fr) * cols + static_cast<long>(fc);
    };

    // Cells whose centres lie inside a fire, row by row, as runs of columns: visit(thread, row, first
    // column, last column, y). Each edge is listed under the rows it may cross, so a row looks at its own
    // few edges rather than the whole perimeter. With nt threads each takes a block of rows, in order.
    std::vector<uint32_t> rowStart, rowEdges;
    std::vector<std::pair<const Point*, const Point*>> edges;
    std::vector<std::vector<double>> xsOf(static_cast<size_t>(team.Size()));
    auto fillCells = [&](const Fire& f, auto&& visit, int nt) {
        double minY = 1e300, maxY = -1e300;
        for (const Point& p : f.rings.front()) {
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
        const int rTop = std::max(0, static_cast<int>(std::floor((north - maxY) / cs)));
        const int rBottom = std::min(rows - 1, static_cast<int>(std::floor((north - minY) / cs)));
        if (rBottom < rTop)
            return;
        const size_t span = static_cast<size_t>(rBottom - rTop + 1);
        edges.clear();
        for (const Ring& ring : f.rings)
            for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
                if (ring[j].y != ring[i].y)
                    edges.push_back({&ring[j], &ring[i]});
        // Rows an edge may cross, a row wider each way than the centres it spans.
        auto rowsOf = [&](const std::pair<const Point*, const Point*>& e) {
            const double lo = std::min(e.first->y, e.second->y), hi = std::max(e.first->y, e.second->y);
            const double r0 = std::floor((north - hi) / cs - 0.5), r1 = std::ceil((north - lo) / cs - 0.5);
            return std::pair<int, int>{
                static_cast<int>(std::clamp(r0, static_cast<double>(rTop), static_cast<double>(rBottom))),
                static_cast<int>(std::clamp(r1, static_cast<double>(rTop), static_cast<double>(rBottom)))};
        };
        rowStart.assign(span + 1, 0);
        for (const auto& e : edges) {
            const auto [a, b] = rowsOf(e);
            for (int r = a; r <= b; ++r)
                ++rowStart[static_cast<size_t>(r - rTop) + 1];
        }
        for (size_t r = 0; r < span; ++r)
            rowStart[r + 1] += rowStart[r];
        rowEdges.resize(rowStart[span]);
        {
            std::vector<uint32_t> fillAt(rowStart.begin(), rowStart.end() - 1);
            for (size_t k = 0; k < edges.size(); ++k) {
                const auto [a, b] = rowsOf(edges[k]);
                for (int r = a; r <= b; ++r)
                    rowEdges[fillAt[static_cast<size_t>(r - rTop)]++] = static_cast<uint32_t>(k);
            }
        }
        auto rowsPart = [&](int t) {
            const auto [first, last] = Team::Share(static_cast<long>(span), t, nt);
            std::vector<double>& xs = xsOf[static_cast<size_t>(t)];
            for (int r = rTop + static_cast<int>(first); r < rTop + static_cast<int>(last); ++r) {
                const double y = north - (r + 0.5) * cs;
                xs.clear();
                for (uint32_t k = rowStart[static_cast<size_t>(r - rTop)];
                     k < rowStart[static_cast<size_t>(r - rTop) + 1]; ++k) {
                    const Point &a = *edges[rowEdges[k]].first, &b = *edges[rowEdges[k]].second;
                    if ((a.y > y) != (b.y > y))
                        xs.push_back(a.x + (y - a.y) / (b.y - a.y) * (b.x - a.x));
                }
                std::sort(xs.begin(), xs.end());
                for (size_t k = 0; k + 1 < xs.size(); k += 2) {
                    int c0 = std::max(0, static_cast<int>(std::ceil((xs[k] - west) / cs - 0.5)));
                    int c1 = std::min(cols - 1, static_cast<int>(std::floor((xs[k + 1] - west) / cs - 0.5)));
                    if (c0 <= c1)
                        visit(t, r, c0, c1, y);
                }
            }
        };
        if (nt > 1)
            team.Run(rowsPart);
        else
            rowsPart(0);
    };
    // The record of a cell that burns now.
    auto burn = [&](size_t i) -> BurnedCell& {
        burnedOf.At(i) = static_cast<int32_t>(burned.size());
        const size_t r = i / static_cast<size_t>(cols), c = i % static_cast<size_t>(cols);
        metBits.At(r, c >> 6) |= uint64_t{1} << (c & 63);
        burnedCell.push_back(static_cast<uint32_t>(i));
        return burned.push_back(BurnedCell());
    };
    auto isBurned = [&](size_t i) { return burnedOf.Get(i) >= 0; };
    bool anyBurnable = false;
    auto igniteCell = [&](size_t i) {
        BurnedCell& b = burn(i);
        b.ignition = 1;
        b.arrival = 0;
        anyBurnable = anyBurnable || burnable(i);
    };
    for (const Fire& f : fires)
        fillCells(
            f,
            [&](int, int r, int c0, int c1, double) {
                for (int c = c0; c <= c1; ++c) {
                    const size_t i = static_cast<size_t>(r) * cols + c;
                    if (!isBurned(i))
                        igniteCell(i);
                }
            },
            1);
    for (const Fire& f : fires)
        for (const Point& p : f.rings.front()) {
            long i = cellAt(p.x, p.y);
            if (i >= 0) {
                if (burnable(static_cast<size_t>(i)))
                    anyBurnable = true;
                if (!isBurned(static_cast<size_t>(i)))
                    igniteCell(static_cast<size_t>(i));
            }
        }
    if (!anyBurnable)
        return Fail(ErrNothingBurns, "");

    auto inPeriod = [&](double t, bool closedEnd) {
        for (const BurnPeriod& p : periods)
            if (t >= p.start - 1e-6 && (closedEnd ? t <= p.end + 1e-6 : t < p.end - 1e-6))
                return true;
        return false;
    };
    auto countVertices = [&]() {
        long n = 0;
        for (const Fire& f : fires)
            for (const Ring& r : f.rings)
                n += static_cast<long>(r.size());
        totalVertices.store(static_cast<int>(n));
        currentFires.store(static_cast<int>(fires.size()));
    };
    auto record = [&](double t) {
        PerimeterRecord rec;
        rec.elapsed = t;
        ClockOf(t, rec.month, rec.day, rec.hhmm);
        rec.fires = fires;
        perimeters.push_back(std::move(rec));
    };
    for (Fire& f : fires)
        for (Ring& r : f.rings)
            Resample(r, settings.perimeterRes, settings.perimeterRes / 5);
    countVertices();
    if (inPeriod(0, true))
        record(0);

    // One sub-step of growth over dt minutes. A front of a few hundred vertices or more shares its work
    // in one team for the whole sub-step, its threads meeting at barriers between the parts; waking a
    // team per part would cost more than the parts take.
    constexpr long TeamVertices = 256;
    std::vector<long> vertexCells;
    std::vector<int32_t> vertexSlots;
    std::vector<Ring*> ringList;
    std::vector<double> ages;
    std::vector<size_t> offsets;
    std::vector<uint32_t> ringOf;
    std::vector<Point> vel;
    std::vector<long> dueOf(static_cast<size_t>(team.Size()));
    std::vector<double> rateOf(static_cast<size_t>(team.Size()));
    // Whether the team pays: on a busy machine its threads wait for one another's time slices. Now and
    // then a sub-step runs the other way, and the way with the lower time per vertex is kept; a team
    // that keeps losing is tried ever more rarely, as each try costs milliseconds then.
    double soloPerVertex = 0, teamPerVertex = 0;
    bool teamPays = false; // the last sub-step's way, for the cells it reached
    long bigSteps = 0, nextTry = 0, tryEvery = 32;
    auto growStep = [&](double t0, double maxDt) -> double {
        ringList.clear();
        ages.clear();
        for (Fire& f : fires)
            for (Ring& r : f.rings) {
                ringList.push_back(&r);
                ages.push_back(t0 - f.startMinute);
            }
        offsets.assign(ringList.size() + 1, 0);
        for (size_t k = 0; k < ringList.size(); ++k)
            offsets[k + 1] = offsets[k] + ringList[k]->size();
        const long total = static_cast<long>(offsets.back());
        vertexMoves.fetch_add(total, std::memory_order_relaxed);
        vel.resize(static_cast<size_t>(total));
        ringOf.resize(static_cast<size_t>(total));
        for (size_t k = 0; k < ringList.size(); ++k)
            std::fill(ringOf.begin() + static_cast<long>(offsets[k]),
                      ringOf.begin() + static_cast<long>(offsets[k + 1]), static_cast<uint32_t>(k));
        vertexCells.resize(static_cast<size_t>(total));
        vertexSlots.resize(static_cast<size_t>(total));
        double dt = maxDt;
        std::exception_ptr failed;
        const bool big = team.Size() > 1 && total >= TeamVertices;
        const bool teamWins = !(soloPerVertex > 0 && teamPerVertex > soloPerVertex);
        bool byTeam = big && teamWins;
        if (big && bigSteps++ == nextTry) {
            byTeam = !byTeam;
            tryEvery = teamWins ? 32 : std::min(2 * tryEvery, 4096L);
            nextTry = bigSteps + tryEvery;
        }
        const int nt = byTeam ? team.Size() : 1;
        teamPays = byTeam;
        bool shareFire = false;
        auto sync = [&] {
            if (nt > 1)
                team.Barrier();
        };
        auto part = [&](int t) {
            const auto [first, last] = Team::Share(total, t, nt);
            long due = 0;
            for (long g = first; g < last; ++g) {
                const size_t k = ringOf[static_cast<size_t>(g)];
                const Point& p = (*ringList[k])[static_cast<size_t>(g) - offsets[k]];
                vertexCells[static_cast<size_t>(g)] = cellAt(p.x, p.y);
                vertexSlots[static_cast<size_t>(g)] = knownSlot(vertexCells[static_cast<size_t>(g)]);
                due += vertexSlots[static_cast<size_t>(g)] == Due;
            }
            dueOf[static_cast<size_t>(t)] = due;
            sync();
            // Most sub-steps meet a few new cells, whose fire this thread makes while the others wait;
            // a new hour's many cells are shared.
            if (std::any_of(dueOf.begin(), dueOf.begin() + nt, [](long d) { return d > 0; })) {
                if (t == 0) {
                    try {
                        listDue(vertexCells, vertexSlots);
                    } catch (...) {
                        failed = std::current_exception();
                        todo.clear();
                        siteTodo.clear();
                    }
                    shareFire = nt > 1 && (todo.size() > 64 || siteTodo.size() > 8);
                    if (!shareFire)
                        fireOfDue(0, 1);
                }
                sync();
                if (shareFire) {
                    fireOfDue(t, nt);
                    sync();
                }
            }
            double rate_ = 0;
            for (long g = first; g < last; ++g) {
                const size_t k = ringOf[static_cast<size_t>(g)];
                const Ring& r = *ringList[k];
                const size_t n = r.size(), i = static_cast<size_t>(g) - offsets[k];
                Point& v = vel[static_cast<size_t>(g)];
                v = {0, 0};
                const int32_t slot = vertexSlots[static_cast<size_t>(g)];
                if (slot < 0 || !cellStates[static_cast<size_t>(slot)].spread.Burns())
                    continue;
                const Point &prev = r[(i + n - 1) % n], &next = r[(i + 1) % n];
                double tx = next.x - prev.x, ty = next.y - prev.y;
                const double len = std::hypot(tx, ty);
                if (len <= 0)
                    continue;
                Move(cellStates[static_cast<size_t>(slot)].wavelet, ty / len, -tx / len, v.x, v.y);
                const double rate = std::hypot(v.x, v.y);
                if (!(rate > 0))
                    continue;
                // A vertex held by a barrier or the edge of the area does not shorten the sub-step.
                const Point far{r[i].x + v.x / rate * settings.distanceRes,
                                r[i].y + v.y / rate * settings.distanceRes};
                bool held = cellAt(far.x, far.y) < 0;
                for (size_t b = 0; b < barrierLines.size() && !held; ++b)
                    for (size_t j = 0; j + 1 < barrierLines[b].size() && !held; ++j) {
                        double u;
                        held = SegmentsCross(r[i], far, barrierLines[b][j], barrierLines[b][j + 1], u);
                    }
                if (!held)
                    rate_ = std::max(rate_, rate);
            }
            rateOf[static_cast<size_t>(t)] = rate_;
            sync();
            // Every thread takes the same largest rate, so all size the sub-step alike.
            const double maxRate = *std::max_element(rateOf.begin(), rateOf.begin() + nt);
            if (!(maxRate > 0))
                return;
            const double step = std::min(maxDt, settings.distanceRes / maxRate);
            if (t == 0)
                dt = step;
            // Acceleration: the mean of 1 - exp(-k age) over the sub-step, so a new fire (age 0) still
            // moves and the distance is exact for steady cells; the sub-step is sized from the
            // equilibrium rate.
            size_t accelRing = SIZE_MAX;
            double accel = 1.0;
            // Move, stopping short of barriers.
            for (long g = first; g < last; ++g) {
                const size_t k = ringOf[static_cast<size_t>(g)];
                Point& p = (*ringList[k])[static_cast<size_t>(g) - offsets[k]];
                const Point& v = vel[static_cast<size_t>(g)];
                if (v.x == 0 && v.y == 0)
                    continue;
                if (k != accelRing) {
                    accelRing = k;
                    accel = 1.0;
                    if (settings.acceleration) {
                        const double a0 = std::max(0.0, ages[k]), k0 = AccelerationPerMin;
                        accel = 1 - (std::exp(-k0 * a0) - std::exp(-k0 * (a0 + step))) / (k0 * step);
                    }
                }
                Point q{p.x + v.x * accel * step, p.y + v.y * accel * step};
                double best = 1.0;
                for (const auto& line : barrierLines)
                    for (size_t j = 0; j + 1 < line.size(); ++j) {
                        double u;
                        if (SegmentsCross(p, q, line[j], line[j + 1], u))
                            best = std::min(best, u);
                    }
                if (best < 1.0) {
                    const double d = std::hypot(q.x - p.x, q.y - p.y);
                    const double f = d > 0 ? std::max(0.0, best - 0.1 / d) : 0.0;
                    q = {p.x + (q.x - p.x) * f, p.y + (q.y - p.y) * f};
                }
                p = q;
            }
        };
        const auto started = std::chrono::steady_clock::now();
        if (nt > 1)
            team.Run(part);
        else
            part(0);
        if (big) {
            const double perVertex =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() / total;
            double& mean = byTeam ? teamPerVertex : soloPerVertex;
            mean = mean > 0 ? 0.75 * mean + 0.25 * perVertex : perVertex;
        }
        if (failed)
            std::rethrow_exception(failed);
        return dt;
    };

    std::unique_ptr<OGRGeometry> barrierStrip;
    OGRMultiLineString barrierGeometry;
    if (!barrierLines.empty()) {
        for (const auto& line : barrierLines) {
            OGRLineString ls;
            for (const Point& p : line)
                ls.addPoint(p.x, p.y);
            barrierGeometry.addGeometry(&ls);
        }
        barrierStrip.reset(barrierGeometry.Buffer(0.5, 4));
    }

    // Rebuild rings: loops and crossings out, touching fires merged, barriers cut.
    std::vector<std::array<double, 4>> edgeBoxes;
    std::vector<uint32_t> edgeStrips, edgeListed;
    auto rebuild = [&](const std::vector<Fire>& before, double now) {
        // A front that crossed itself leaves loops: a zero buffer turns them into crumbs of burned
        // area beside the fire and pin-hole islands in it. Crumbs and pin holes smaller than a
        // quarter cell are dropped (the largest piece of a fire always stays, so young fires live).
        const double crumb = 0.25 * cs * cs;
        std::vector<Fire> pieces;
        for (const Fire& f : fires) {
            std::vector<Fire> parts;
            if (f.rings.size() == 1 && RingClean(f.rings.front(), edgeBoxes, edgeStrips, edgeListed)) {
                // A clean ring as the buffer gives it back (its shell comes clockwise and is turned
                // again on reading): one vertex on, so the resampling below drops the same vertices.
                parts.push_back(f);
                for (Ring& r : parts.back().rings)
                    std::rotate(r.begin(), r.begin() + 1, r.end());
            } else {
                std::unique_ptr<OGRGeometry> g(ToPolygon(f)->Buffer(0));
                if (!g || g->IsEmpty())
                    continue;
                CollectFires(g.get(), f.startMinute, parts);
            }
            double largest = 0;
            for (const Fire& p : parts)
                largest = std::max(largest, std::fabs(SignedArea(p.rings.front())));
            for (Fire& p : parts) {
                const double area = std::fabs(SignedArea(p.rings.front()));
                if (area < crumb && area < largest)
                    continue;
                p.rings.erase(std::remove_if(p.rings.begin() + 1, p.rings.end(),
                                             [&](const Ring& r) { return std::fabs(SignedArea(r)) < crumb; }),
                              p.rings.end());
                pieces.push_back(std::move(p));
            }
        }
        std::vector<Fire> out;
        if (pieces.size() == 1 && !barrierStrip) {
            // A lone piece is already clean: nothing to merge or cut.
            out = std::move(pieces);
        } else {
            std::unique_ptr<OGRGeometry> all;
            if (pieces.size() == 1)
                all = ToPolygon(pieces.front());
            else {
                OGRMultiPolygon mp;
                for (const Fire& p : pieces)
                    mp.addGeometryDirectly(ToPolygon(p).release());
                all.reset(mp.UnionCascaded());
            }
            if (all && barrierStrip) {
                all.reset(all->Difference(barrierStrip.get()));
            }
            CollectFires(all.get(), 0, out);
        }
        std::vector<Fire> kept;
        std::vector<OGREnvelope> boxes(before.size());
        for (size_t b = 0; b < before.size(); ++b)
            for (const Point& p : before[b].rings.front())
                boxes[b].Merge(p.x, p.y);
        for (Fire& f : out) {
            OGREnvelope box;
            for (const Point& p : f.rings.front())
                box.Merge(p.x, p.y);
            const auto poly = barrierStrip ? ToPolygon(f) : nullptr;
            double start = 1e300;
            bool touches = false;
            for (size_t b = 0; b < before.size(); ++b) {
                if (!box.Intersects(boxes[b]))
                    continue;
                // Without barriers nothing is cut off: overlapping boxes are enough.
                if (barrierStrip && !poly->Intersects(ToPolygon(before[b]).get()))
                    continue;
                touches = true;
                start = std::min(start, before[b].startMinute);
            }
            if (!touches)
                continue; // cut off beyond a barrier
            // Slivers the barrier strip leaves of an older fire are dropped; young fires start small.
            if (barrierStrip && now - start > settings.timeStep &&
                std::fabs(poly->get_Area()) < 0.25 * cs * cs)
                continue;
            f.startMinute = start;
            Fire cut = barrierStrip ? f : Fire();
            for (Ring& r : f.rings)
                Resample(r, settings.perimeterRes, settings.perimeterRes / 5);
            // Dropping vertices cuts corners: where the strip's edge turns (a barrier's end or bend)
            // a chord would cross the barrier, so such a fire keeps the vertices of the cut and only
            // gains vertices on its long edges.
            if (barrierStrip && ToPolygon(f)->Intersects(&barrierGeometry)) {
                f = std::move(cut);
                for (Ring& r : f.rings)
                    Resample(r, settings.perimeterRes, 0);
            }
            if (f.rings.front().size() >= 3) {
                f.rings.erase(std::remove_if(f.rings.begin() + 1, f.rings.end(),
                                             [](const Ring& r) { return r.size() < 3; }),
                              f.rings.end());
                kept.push_back(std::move(f));
            }
        }
        fires = std::move(kept);
    };

    // Cells reached: arrival interpolated back from the step end by distance to the new front over
    // the rate along its normal; fire along the nearest vertex's normal.
    struct Near {
        int64_t key;
        Point at, normal;
    };
    std::vector<Near> buckets;
    struct MetWord {
        int row, word;
        uint64_t fresh;
        double y;
    };
    std::vector<std::vector<MetWord>> metOf(static_cast<size_t>(team.Size()));
    std::vector<int64_t> nearKeys;
    // Kept from step to step: memory given back and taken again would be faulted in again.
    struct Reached {
        Point at;
        BurnedCell out;
    };
    std::vector<Reached> reached;
    std::vector<long> reachedCells;
    std::vector<int32_t> reachedSlots;
    auto markCells = [&](double t0, double t1) {
        const double bucket = std::max(settings.perimeterRes, cs);
        auto keyOf = [&](double x, double y) {
            return (static_cast<int64_t>(std::floor(x / bucket)) << 32) ^
                   (static_cast<int64_t>(std::floor(y / bucket)) & 0xffffffff);
        };
        // The cells newly inside the burned area, then their fire, then each one's arrival and fire on
        // its own (no cell depends on another).
        reached.clear();
        std::vector<long>& cells = reachedCells;
        cells.clear();
        // Most of a run lies in the burned area, looked at 64 cells a word; the threads that share the
        // rows only read, and the few words with cells met for the first time are taken in row order.
        const int nt = teamPays ? team.Size() : 1;
        for (const Fire& f : fires) {
            for (std::vector<MetWord>& m : metOf)
                m.clear();
            fillCells(
                f,
                [&](int t, int r, int c0, int c1, double y) {
                    for (int w = c0 >> 6; w <= c1 >> 6; ++w) {
                        const int lo = std::max(c0, w << 6) & 63, hi = std::min(c1, (w << 6) | 63) & 63;
                        const uint64_t span = (~uint64_t{0} >> (63 - hi)) & (~uint64_t{0} << lo);
                        const uint64_t fresh =
                            span & ~metBits.Get(static_cast<size_t>(r), static_cast<size_t>(w));
                        if (fresh)
                            metOf[static_cast<size_t>(t)].push_back({r, w, fresh, y});
                    }
                },
                nt);
            for (int t = 0; t < nt; ++t)
                for (const MetWord& m : metOf[static_cast<size_t>(t)]) {
                    metBits.At(static_cast<size_t>(m.row), static_cast<size_t>(m.word)) |= m.fresh;
                    for (uint64_t fresh = m.fresh; fresh; fresh &= fresh - 1) {
                        const int c = (m.word << 6) | std::countr_zero(fresh);
                        cells.push_back(static_cast<long>(m.row) * cols + c);
                        reached.push_back({{west + (c + 0.5) * cs, m.y}, BurnedCell()});
                    }
                }
        }
        // Vertices by bucket, in perimeter order within one, for the cells reached.
        buckets.clear();
        if (!cells.empty())
            for (const Fire& f : fires)
                for (const Ring& r : f.rings) {
                    const size_t n = r.size();
                    for (size_t i = 0; i < n; ++i) {
                        const Point &prev = r[(i + n - 1) % n], &next = r[(i + 1) % n];
                        double tx = next.x - prev.x, ty = next.y - prev.y, len = std::hypot(tx, ty);
                        if (len <= 0)
                            continue;
                        buckets.push_back({keyOf(r[i].x, r[i].y), r[i], {ty / len, -tx / len}});
                    }
                }
        std::stable_sort(buckets.begin(), buckets.end(),
                         [](const Near& a, const Near& b) { return a.key < b.key; });
        nearKeys.resize(buckets.size());
        for (size_t m = 0; m < buckets.size(); ++m)
            nearKeys[m] = buckets[m].key;
        std::vector<int32_t>& slots = reachedSlots;
        ensure(cells, slots);
        const long n = static_cast<long>(cells.size());
#pragma omp parallel for schedule(dynamic, 64) num_threads(threads) if (n > 4096)
        for (long k = 0; k < n; ++k) {
            const double x = reached[static_cast<size_t>(k)].at.x, y = reached[static_cast<size_t>(k)].at.y;
            const Near* best = nullptr;
            double bestD = 1e300;
            const int64_t bx = static_cast<int64_t>(std::floor(x / bucket)),
                          by = static_cast<int64_t>(std::floor(y / bucket));
            // The vertices of buckets with keys from lo to hi, in list order.
            auto nearest = [&](int64_t lo, int64_t hi) {
                for (size_t m = static_cast<size_t>(std::lower_bound(nearKeys.begin(), nearKeys.end(), lo) -
                                                    nearKeys.begin());
                     m < nearKeys.size() && nearKeys[m] <= hi; ++m) {
                    const Near& pv = buckets[m];
                    const double d = std::hypot(pv.at.x - x, pv.at.y - y);
                    if (d < bestD) {
                        bestD = d;
                        best = &pv;
                    }
                }
            };
            for (int reach = 1; reach <= 3 && !best; ++reach)
                for (int64_t dx = -reach; dx <= reach; ++dx) {
                    // A column's buckets follow one another in the list, but where the row number's sign
                    // changes.
                    const int64_t lo = ((bx + dx) << 32) ^ ((by - reach) & 0xffffffff),
                                  hi = ((bx + dx) << 32) ^ ((by + reach) & 0xffffffff);
                    if (hi - lo == 2 * reach)
                        nearest(lo, hi);
                    else
                        for (int64_t dy = -reach; dy <= reach; ++dy) {
                            const int64_t key = ((bx + dx) << 32) ^ ((by + dy) & 0xffffffff);
                            nearest(key, key);
                        }
                }
            const CellState& st = cellStates[static_cast<size_t>(slots[static_cast<size_t>(k)])];
            const CellSpread& cf = st.spread;
            double rate = cf.b + cf.c, dirDeg = cf.headDeg;
            if (best && cf.Burns()) {
                double vx, vy;
                Move(st.wavelet, best->normal.x, best->normal.y, vx, vy);
                const double rn = vx * best->normal.x + vy * best->normal.y;
                rate = std::max(0.0, rn);
                dirDeg = std::fmod(std::atan2(best->normal.x, best->normal.y) * fs::kRadToDeg + 360.0, 360.0);
            }
            double t = t1;
            if (best && rate > 0)
                t = std::clamp(t1 - bestD / rate, t0, t1);
            BurnedCell& out = reached[static_cast<size_t>(k)].out;
            out.arrival = t;
            if (!cf.Burns() && st.site < 0)
                continue;
            const double head = cf.b + cf.c;
            const double kk = head > 0 ? std::min(1.0, rate / head) : 0.0;
            const double intensity = cf.intensity * kk;
            out.ros = static_cast<float>(rate);
            out.intensity = static_cast<float>(intensity);
            out.flame = static_cast<float>(
                cf.crown >= 2 ? 0.0266 * std::pow(intensity, 2.0 / 3.0)
                              : 0.0775 * std::pow(intensity, 0.46)); // Thomas 1963, Byram 1959 (SI)
            out.heat = cf.heatArea;
            out.reaction = cf.reaction;
            out.direction = static_cast<float>(dirDeg);
            out.crown = cf.crown;
        }
        for (size_t k = 0; k < reached.size(); ++k)
            burn(static_cast<size_t>(cells[k])) = reached[k].out;
    };

    // Spotting: torching and crowning vertices launch one ember each per step.
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    struct PendingSpot {
        double minute;
        Point at;
    };
    std::vector<PendingSpot> pending;
    auto launchEmbers = [&](double t) {
        if (!(settings.spotProbability > 0) || hour < 0)
            return;
        vertexCells.clear();
        for (const Fire& f : fires)
            for (const Ring& r : f.rings)
                for (const Point& p : r)
                    vertexCells.push_back(cellAt(p.x, p.y));
        ensure(vertexCells, vertexSlots);
        size_t vertex = 0;
        for (const Fire& f : fires)
            for (const Ring& r : f.rings)
                for (const Point& p : r) {
                    const long cell = vertexCells[vertex];
                    const int32_t slot = vertexSlots[vertex++];
                    if (slot < 0 || cellStates[static_cast<size_t>(slot)].spread.crown < 2)
                        continue;
                    const quenlor::SiteCell sc = landscape.Cell(row0 + static_cast<int>(cell / cols),
                                                                col0 + static_cast<int>(cell % cols));
                    // The ember flies on the wind of the cell it leaves.
                    const CellState& st = cellStates[static_cast<size_t>(slot)];
                    const double maxM =
                        fs::SpotFromTorchingTrees(
                            fs::CellTorchingTrees(st.spread.crown == 3, sc.heightM, sc.coverPct, st.wind20))
                            .maxSpotDistanceMi *
                        fs::kFeetPerMile * fs::kMetersPerFoot;
                    const double dist = maxM * uniform(rng);
                    const double dir = fs::SpotDirectionDeg(st.windFrom) * fs::kDegToRad;
                    const double draw = uniform(rng);
                    Point land{p.x + dist * std::sin(dir), p.y + dist * std::cos(dir)};
                    // The spot grid's cell centre.
                    const double g = settings.spotGridRes > 0 ? settings.spotGridRes : cs;
                    land.x = west + (std::floor((land.x - west) / g) + 0.5) * g;
                    land.y = north - (std::floor((north - land.y) / g) + 0.5) * g;
                    if (dist < settings.minSpotDistance || draw > settings.spotProbability)
                        continue;
                    const long lc = cellAt(land.x, land.y);
                    if (lc < 0 || !burnable(static_cast<size_t>(lc)) || isBurned(static_cast<size_t>(lc)) ||
                        std::any_of(pending.begin(), pending.end(),
                                    [&](const PendingSpot& q) { return cellAt(q.at.x, q.at.y) == lc; }))
                        continue;
                    spots.push_back({p.x, p.y, land.x, land.y, t, t + settings.spotDelay});
                    pending.push_back({t + settings.spotDelay, land});
                }
    };
    auto igniteSpots = [&](double t) {
        for (auto it = pending.begin(); it != pending.end();) {
            if (it->minute > t + 1e-6) {
                ++it;
                continue;
            }
            const long lc = cellAt(it->at.x, it->at.y);
            if (lc >= 0 && !isBurned(static_cast<size_t>(lc))) {
                Fire f;
                f.startMinute = t;
                Ring r;
                for (int k = 0; k < 8; ++k) {
                    const double a = k * fs::kPi / 4;
                    r.push_back({it->at.x + PointIgnitionRadiusM * std::cos(a),
                                 it->at.y + PointIgnitionRadiusM * std::sin(a)});
                }
                f.rings.push_back(std::move(r));
                fires.push_back(std::move(f));
                BurnedCell& b = burn(static_cast<size_t>(lc));
                b.ignition = 2;
                b.arrival = t;
                spotFires.fetch_add(1);
            }
            it = pending.erase(it);
        }
    };

    // Main loop: report steps, inside them burn periods and clock hours.
    const double total = std::max(1.0, endMinute);
    std::vector<Fire> before; // the fires at the start of a sub-step
    double t = 0;
    long hourIndex = LONG_MIN;
    for (double stepEnd = std::min(settings.timeStep, endMinute); t < endMinute - 1e-9;
         stepEnd = std::min(stepEnd + settings.timeStep, endMinute)) {
        while (t < stepEnd - 1e-9) {
            if (cancelRequested.load())
                return Fail(quenlor::ErrCancelled, "");
            const BurnPeriod* current = nullptr;
            for (const BurnPeriod& p : periods)
                if (t >= p.start - 1e-9 && t < p.end - 1e-9)
                    current = &p;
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
            const long h = static_cast<long>(std::floor(abs / 60.0 + 1e-9));
            if (h != hourIndex) {
                {
                    int m, d, hhmm;
                    ClockOf(t, m, d, hhmm);
                    char text[96];
                    std::snprintf(text, sizeof text, "Fire behaviour for %02d/%02d %04d", m, d, hhmm);
                    setPhase(text);
                }
                if (int rc = beginHour(t); rc != Success)
                    return rc;
                hourIndex = h;
                igniteSpots(t);
            }
            const double hourEnd = (static_cast<double>(h) + 1) * 60.0 - startAbsMinute;
            const double segEnd = std::min({stepEnd, current->end, hourEnd});
            {
                int m, d, hhmm;
                ClockOf(t, m, d, hhmm);
                char text[96];
                std::snprintf(text, sizeof text, "Growing fires %02d/%02d %04d", m, d, hhmm);
                setPhase(text);
            }
            while (t < segEnd - 1e-9) {
                if (cancelRequested.load())
                    return Fail(quenlor::ErrCancelled, "");
                before = fires;
                const double dt = growStep(t, segEnd - t);
                rebuild(before, t);
                markCells(t, t + dt);
                t += dt;
                igniteSpots(t);
                countVertices();
                if (std::getenv("VANTREL_TRACE"))
                    std::fprintf(stderr, "t %.2f dt %.3f fires %d vertices %d\n", t, dt, currentFires.load(),
                                 totalVertices.load());
                simMinute.store(t);
                progress.store(std::min(0.999, t / total));
            }
        }
        launchEmbers(stepEnd);
        if (inPeriod(stepEnd, true))
            record(stepEnd);
        t = stepEnd;
        simMinute.store(t);
        progress.store(std::min(0.999, t / total));
    }
    setPhase("Done");
    return Success;
}

int Engine::WritePerimeters(const std::string& path) {
    std::string base = path;
    if (base.size() > 4 && Upper(base.substr(base.size() - 4)) == ".SHP")
        base.resize(base.size() - 4);
    SHPHandle shp = SHPCreate(base.c_str(), SHPT_POLYGON);
    DBFHandle dbf = DBFCreate(base.c_str());
    if (!shp || !dbf) {
        if (shp)
            SHPClose(shp);
        if (dbf)
            DBFClose(dbf);
        return Fail(ErrWriteFile, path);
    }
    DBFAddField(dbf, "Month", FTInteger, 4, 0);
    DBFAddField(dbf, "Day", FTInteger, 4, 0);
    DBFAddField(dbf, "Hour", FTInteger, 6, 0);
    DBFAddField(dbf, "Elapsed_Mi", FTDouble, 14, 2);
    DBFAddField(dbf, "Fire_Type", FTString, 16, 0);
    bool ok = true;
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
        SHPRewindObject(shp, o);
        const int id = SHPWriteObject(shp, -1, o);
        SHPDestroyObject(o);
        ok = ok && id >= 0 && DBFWriteIntegerAttribute(dbf, id, 0, rec.month) &&
             DBFWriteIntegerAttribute(dbf, id, 1, rec.day) &&
             DBFWriteIntegerAttribute(dbf, id, 2, rec.hhmm) &&
             DBFWriteDoubleAttribute(dbf, id, 3, rec.elapsed) && DBFWriteStringAttribute(dbf, id, 4, type);
    };
    for (const PerimeterRecord& rec : perimeters) {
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
