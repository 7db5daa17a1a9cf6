// The elliptic problem of the adjustment and its solver: conjugate gradients preconditioned by a
// multigrid V-cycle.
//
// The operator is the 7-point cell operator A = D K D^T of a terrain-following mesh: D sums the
// face fluxes of each cell, K is the conductance of each face. Conductances separate into a column
// part and a layer part, so a level stores only column arrays:
//   horizontal face of layer k: layerShare[k] * (column factor of that face)
//   vertical face between k and k+1: columnVertical * layerVertical[k] (k = layers-1: the top)
// Sides and top hold the multiplier at 0; the ground passes no flux.
//
// Storage: the multiplier is kept in double (the winds are its differences); the residual, the
// search direction and every preconditioner field in float, which is all a search direction needs.
// The residual's float rounding is relative to the residual itself, and the caller recomputes the
// true residual from the fluxes before a solve is called converged.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include <sys/mman.h>

namespace zephyrion {

// A large zero-filled array, mapped fresh (the kernel hands out zeroed pages) on huge pages where
// the kernel has them; pages are touched first by the loops that work on them.
template <class T> class BigArray {
public:
    void Allocate(size_t count) {
        constexpr size_t hugePage = 2u << 20;
        const size_t bytes = (std::max<size_t>(count, 1) * sizeof(T) + hugePage - 1) / hugePage * hugePage;
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        madvise(p, bytes, MADV_HUGEPAGE); // only a hint
        cells.reset(static_cast<T*>(p));
        cells.get_deleter().bytes = bytes;
        n = count;
    }
    T* data() { return cells.get(); }
    const T* data() const { return cells.get(); }
    size_t size() const { return n; }
    T& operator[](size_t i) { return cells.get()[i]; }
    const T& operator[](size_t i) const { return cells.get()[i]; }
    T* begin() { return cells.get(); }
    T* end() { return cells.get() + n; }

private:
    struct Unmap {
        size_t bytes = 0;
        void operator()(T* p) const { munmap(p, bytes); }
    };
    std::unique_ptr<T, Unmap> cells;
    size_t n = 0;
};

// The residual's yardstick per cell in 16 bits: the upper half of the float, rounded up, so a cell
// is never measured more leniently than asked (at most 0.8 % more strictly).
inline uint16_t PackYardstick(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    const uint32_t up = bits + 0xFFFFu;
    return static_cast<uint16_t>((up < bits ? bits : up) >> 16);
}
inline float UnpackYardstick(uint16_t v) {
    const uint32_t bits = static_cast<uint32_t>(v) << 16;
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Threads kept for the solver's many short loops. Between loops they sleep in the kernel instead of
// spinning: on a busy machine a spinning thread takes the core a working one is waiting for.
class Team {
public:
    explicit Team(int size);
    ~Team();
    Team(const Team&) = delete;
    Team& operator=(const Team&) = delete;
    int Size() const { return static_cast<int>(workers.size()) + 1; }
    // Runs task(member) for members 0 .. count-1, the caller as member 0; returns when all are done.
    void Run(int count, const std::function<void(int)>& task);

private:
    void Work(int member);

    std::vector<std::thread> workers;
    std::atomic<uint32_t> word{0}; // round << 16 | members in the round
    std::atomic<int> pending{0};
    int active = 0;
    bool stop = false;
    const std::function<void(int)>* current = nullptr;
};

struct MultigridLevel {
    int nx = 0, ny = 0;
    std::vector<double> kEast;     // to the eastern neighbour (0 on the east side)
    std::vector<double> kSouth;    // to the southern neighbour, row + 1 (0 on the south side)
    std::vector<double> kBoundary; // to the sides of the domain (held at 0)
    std::vector<double> kVertical; // column factor of the vertical faces
    BigArray<float> x, b;          // coarse levels only
};

struct PcgResult {
    int iterations = 0;
    double residual = 0; // largest |r| * scale, of the true residual
    bool converged = false;
    bool cancelled = false;
};

class Multigrid {
public:
    // layerShare and layerVertical have one entry per layer; the fine level's column arrays are given.
    void Build(MultigridLevel fine, std::vector<double> layerShare, std::vector<double> layerVertical,
               int threads);

    int Layers() const { return nz; }
    const MultigridLevel& Fine() const { return levels.front(); }
    size_t Cells() const { return static_cast<size_t>(levels.front().nx) * levels.front().ny * nz; }

    // Solves A x = b from x's start. r holds the residual b - A x of the start; trueResidual(x, r)
    // recomputes it from the problem itself, and is called before the solve is declared converged.
    // Stops when max |r_i| * yardstick_i <= tolerance.
    PcgResult Solve(double* x, float* r, const uint16_t* yardstick, double tolerance, int maxIterations,
                    const std::atomic<bool>* cancel, const std::function<void(double)>& progress,
                    const std::function<void(const double* x, float* r)>& trueResidual);

    // The solver's threads, for the caller's loops over the mesh.
    int Threads() const { return threads; }
    // body(begin, end) over [0, count) in chunks handed to the team's members as they come free.
    void For(int members, size_t count, size_t chunk, const std::function<void(size_t, size_t)>& body) const;
    // Sum or largest of body(begin, end) over the chunks, combined in chunk order so the result does
    // not depend on which member took which chunk.
    double Reduce(int members, size_t count, size_t chunk, bool largest,
                  const std::function<double(size_t, size_t)>& body) const;

private:
    // Largest |r| * yardstick.
    double Measure(const float* r, const uint16_t* yardstick) const;
    // Sum of p . A p on the fine level.
    double Curvature(const float* p) const;
    // x += alpha p and r -= alpha A p on the fine level; returns the new Measure.
    double Step(double alpha, const float* p, double* x, float* r, const uint16_t* yardstick) const;
    // fresh: x is taken as 0 before the sweep (whatever it holds).
    void Smooth(const MultigridLevel& level, const float* b, float* x, int color, bool fresh = false) const;
    void SmoothRow(const MultigridLevel& level, const float* b, float* x, int color, int row,
                   bool fresh) const;
    // The coarse right side: fine residuals b - A x summed over each coarse cell (a flux balance).
    void RestrictResidual(const MultigridLevel& fine, const float* b, const float* x,
                          MultigridLevel& coarse) const;
    void VCycle(size_t index, const float* b, float* x) const;
    void Coarsen(const MultigridLevel& fine, MultigridLevel& coarse) const;
    bool Cancelled() const { return cancelFlag && cancelFlag->load(std::memory_order_relaxed); }
    // Threads worth waking for n cells: on small levels the barriers cost more than the work.
    int ThreadsFor(size_t n) const;

    int nz = 0;
    int threads = 1;
    std::vector<double> share, vertical;
    mutable std::vector<MultigridLevel> levels;
    // Conjugate-gradient vectors: the preconditioned residual and the search direction.
    mutable BigArray<float> cgZ, cgP;
    const std::atomic<bool>* cancelFlag = nullptr;
    std::unique_ptr<Team> team;
};

} // namespace zephyrion
