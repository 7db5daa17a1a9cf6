// The search on several threads: shared heaps of open nodes, relaxed in about the order of their
// times until none is open, then parents and the settling order made the one-thread search's.
#include "engines/trevasse/Errors.h"
#include "engines/trevasse/Heaps.h"
#include "engines/trevasse/LatticeWalk.h"
#include "engines/trevasse/Search.h"

#include <algorithm>
#include <atomic>
#include <barrier>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include <omp.h>
#include <sched.h>
#include <sys/mman.h>

namespace trevasse::detail {

namespace {

inline void CpuPause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Per-cell words that start at zero in pages taken only when first written: a fire touches only part
// of the grid, and clearing all of it held the threads back some 15 ms on 1000 x 1000 cells.
template <class T> class ZeroedCells {
public:
    explicit ZeroedCells(size_t count) : bytes(std::max<size_t>(1, count) * sizeof(T)) {
        void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED)
            throw std::bad_alloc();
        madvise(block, bytes, MADV_HUGEPAGE);
        cells = static_cast<T*>(block);
    }
    ~ZeroedCells() { munmap(cells, bytes); }
    ZeroedCells(const ZeroedCells&) = delete;
    ZeroedCells& operator=(const ZeroedCells&) = delete;
    T& operator[](size_t i) { return cells[i]; }

private:
    size_t bytes;
    T* cells;
};

// A time's bits, complemented so that zero is no time.
inline uint64_t TimeCode(double t) {
    uint64_t bits;
    std::memcpy(&bits, &t, sizeof bits);
    return ~bits;
}

// The open nodes of a search on several threads: heaps behind spin locks that any thread pushes to and
// pops from, a thread popping the best top of a few heaps (Rihani, Sanders and Dementiev 2015,
// MultiQueues), so that nodes leave in nearly the order of their times without any thread waiting for
// another; a thread the system pauses holds up only the nodes it holds. Every node has one heap, that
// of its tile of the grid, which keeps it once, at its least key (`slot`, as IndexedHeap).
class NodeQueues {
public:
    static constexpr uint64_t Empty = std::numeric_limits<uint64_t>::max();

    NodeQueues(size_t count, int32_t* slots) : queues(count), slot(slots) {}
    size_t Count() const { return queues.size(); }
    // A time a leg reaches a node at, for the node's heap.
    struct Offer {
        uint32_t heap;
        int32_t node;
        double time;
        uint64_t from; // the key of the leg's start
        bool operator<(const Offer& o) const { return heap < o.heap; }
    };
    // Takes the offers, sorted by heap, each heap's under its lock: `take(offer)` says whether the
    // offer is the node's new time, and the node goes into the heap or lowers its key there. Unless
    // told to wait, offers to a busy heap are kept for later. Returns the nodes added and counts the
    // offers taken.
    template <class Take>
    int64_t PushOrLower(std::vector<Offer>& offers, Take&& take, bool wait, int64_t& taken) {
        int64_t added = 0;
        size_t kept = 0;
        // The nodes' slots are read under the lock: fetch them before.
        for (const Offer& o : offers)
            __builtin_prefetch(slot + o.node);
        for (size_t k = 0; k < offers.size();) {
            const uint32_t q = offers[k].heap;
            Queue& queue = queues[q];
            if (wait)
                queue.Lock();
            else if (!queue.TryLock()) {
                for (; k < offers.size() && offers[k].heap == q; ++k)
                    offers[kept++] = offers[k];
                continue;
            }
            const Held held{queue};
            for (; k < offers.size() && offers[k].heap == q; ++k) {
                ++taken;
                if (!take(offers[k]))
                    continue;
                const int32_t node = offers[k].node;
                const uint64_t key = NodeHeap::Key(offers[k].time, node);
                size_t i = static_cast<size_t>(slot[node]);
                if (slot[node] < 0) {
                    i = queue.items.size();
                    queue.items.push_back(key);
                    ++added;
                } else if (key >= queue.items[i]) {
                    continue;
                }
                SiftUp(queue.items, i, key, Placer{slot});
            }
        }
        offers.resize(kept);
        return added;
    }
    // Pops up to `most` keys from the heap of the best top among a, b and c; false when all look empty
    // or that heap is busy.
    bool Pop(size_t a, size_t b, size_t c, size_t most, std::vector<uint64_t>& keys) {
        uint64_t best = queues[a].top.load(std::memory_order_relaxed);
        for (size_t q : {b, c})
            if (const uint64_t top = queues[q].top.load(std::memory_order_relaxed); top < best) {
                best = top;
                a = q;
            }
        Queue& queue = queues[a];
        if (best == Empty || !queue.TryLock())
            return false;
        const Held held{queue};
        while (keys.size() < most && !queue.items.empty()) {
            slot[NodeHeap::Node(queue.items.front())] = -1;
            keys.push_back(PopTop(queue.items, Placer{slot}));
        }
        return !keys.empty();
    }
    // The first heap from q on that holds keys, or Count().
    size_t NonEmpty(size_t q) const {
        for (size_t k = 0; k < queues.size(); ++k, q = (q + 1) % queues.size())
            if (queues[q].top.load(std::memory_order_relaxed) != Empty)
                return q;
        return queues.size();
    }
    // Nodes left by a cancelled search leave their slots as they found them.
    ~NodeQueues() {
        for (const Queue& queue : queues)
            for (uint64_t key : queue.items)
                slot[NodeHeap::Node(key)] = -1;
    }

private:
    struct Placer {
        int32_t* slot;
        void operator()(uint64_t key, size_t i) const { slot[NodeHeap::Node(key)] = static_cast<int32_t>(i); }
    };
    struct alignas(64) Queue {
        std::atomic<bool> locked{false};
        std::atomic<uint64_t> top{Empty};
        std::vector<uint64_t> items;
        bool TryLock() {
            return !locked.load(std::memory_order_relaxed) &&
                   !locked.exchange(true, std::memory_order_acquire);
        }
        void Lock() {
            for (int spins = 0; !TryLock(); ++spins)
                if (spins % 256 == 255)
                    sched_yield(); // the holder may have been paused
                else
                    CpuPause();
        }
    };
    // Publishes the heap's top and unlocks it, also when a push throws.
    struct Held {
        Queue& queue;
        ~Held() {
            queue.top.store(queue.items.empty() ? Empty : queue.items.front(), std::memory_order_relaxed);
            queue.locked.store(false, std::memory_order_release);
        }
    };
    std::vector<Queue> queues;
    int32_t* slot;
};

} // namespace

// The same search on several threads. Its arrival times are the least solution of
// arrival(m) = min over legs p -> m of arrival(p) + cost(p -> m), which does not depend on the order
// legs are relaxed in: the threads relax open nodes in about the order of their times, from shared
// queues, a node again whenever its time improves, until no node is open. Then, of the parents
// reaching a node at its time, the one the one-thread search settles first (the lowest arrival key,
// then the lowest node) is kept, and the settling order is sorted by arrival key, as the one-thread
// heap pops nodes, so arrivals, parents and order are the one-thread search's bit for bit.
int ParallelSearch(const SpreadField& field, const uint8_t* barriers, const Neighbourhood& hood,
                   const std::vector<int32_t>& seeds, const SearchSettings& settings, SearchState& st,
                   const SearchProgress& report) {
    const GridGeometry& g = field.grid;
    const int cols = g.cols;
    const size_t count = g.Count();
    const CellSlowness* cell = field.cells.data();
    double* arrival = st.arrival.data();
    uint8_t* state = st.state.data();
    int32_t* parent = st.parent.data();
    const double maxTime = settings.maxTime > 0 ? settings.maxTime : std::numeric_limits<double>::infinity();
    const SearchLattice& lattice = LatticeFor(field, hood);
    const int threads = settings.threads;
    // One heap a thread: more heaps pop further from the order of times and relax more nodes twice.
    // A thread pops a few nodes at a time; their offers wait until all are searched, so more would be
    // searched at times that later improve.
    constexpr size_t PopMost = 8;

    constexpr uint8_t Open = 1, Settled = 2;

    // Each node's parent key (complemented: 0 none), changed with its arrival under the lock of its
    // heap, and the time it was last relaxed from (its code; 0 never), so that it is relaxed once at
    // each time.
    ZeroedCells<uint64_t> parentKey(count), relaxedAt(count);
    auto timeAt = [&](int32_t n) {
        return std::atomic_ref<double>(arrival[n]).load(std::memory_order_relaxed);
    };

    struct alignas(64) Local {
        std::vector<int32_t> settled, touched; // nodes this thread relaxed first, and reached first
        std::vector<NodeQueues::Offer> offers;
        std::vector<uint64_t> popped;
        std::atomic<size_t> fresh{0};
        std::vector<size_t> bucketCount, place; // of settled by bucket of time; where the next goes
    };
    std::vector<Local> locals(static_cast<size_t>(threads));
    if (st.heapSlot.size() != count)
        AssignCells(st.heapSlot, count, -1);
    NodeQueues queues(static_cast<size_t>(threads), st.heapSlot.data());
    // A node's heap is that of its tile, tiles dealt out at random: the front crosses many tiles, and
    // neighbours mostly share one.
    auto heapOf = [&, heaps = static_cast<uint32_t>(queues.Count())](int32_t n) {
        constexpr int TileBits = 4; // 16 x 16 cells
        const uint32_t r = static_cast<uint32_t>(n / cols) >> TileBits,
                       c = static_cast<uint32_t>(n % cols) >> TileBits;
        const uint32_t h = (r * 0x9e3779b1u) ^ (c * 0x85ebca77u);
        return (h ^ (h >> 15)) % heaps;
    };

    std::vector<NodeQueues::Offer> seedKeys;
    for (int32_t n : seeds) {
        if (n < 0 || static_cast<size_t>(n) >= count || field.IsClosed(n) || (barriers && barriers[n]))
            continue;
        if (state[n] == 0) {
            st.touched.push_back(n);
            state[n] = Open;
            arrival[n] = 0.0;
            seedKeys.push_back({heapOf(n), n, 0.0, 0});
        }
    }
    if (seedKeys.empty())
        return Success;
    // Keys pushed and not yet searched through: the search is over when none is left.
    std::sort(seedKeys.begin(), seedKeys.end());
    int64_t seeded = 0;
    std::atomic<int64_t> pending{queues.PushOrLower(
        seedKeys, [](const NodeQueues::Offer&) { return true; }, true, seeded)};

    const double burnable = std::max<double>(1.0, static_cast<double>(field.burnable));
    std::barrier sync(threads);
    std::atomic<bool> stop{false}, failed{false}, cancelled{false};
    std::exception_ptr failure;
    std::mutex failureMutex;
    // The settling order is put together by buckets of slots of time.
    int64_t lastSlot = 0;
    double perSlot = 1;
    size_t buckets = 1;
    std::unique_ptr<ZeroedCells<uint64_t>> extraListed;
    uint64_t* listed = nullptr;
    std::vector<size_t> bucketUnique, bucketStart;
    std::atomic<size_t> nextBucket{0};
    std::atomic<uint64_t> latest{0}; // the latest settled time's bits

    auto body = [&](int me) {
        Local& mine = locals[static_cast<size_t>(me)];
        // Runs f, and on an exception records it and stops every thread.
        auto guarded = [&](auto&& f) {
            if (failed.load(std::memory_order_relaxed))
                return;
            try {
                f();
            } catch (...) {
                {
                    std::lock_guard lock(failureMutex);
                    if (!failure)
                        failure = std::current_exception();
                }
                failed.store(true);
                stop.store(true);
            }
        };
        guarded([&] {
            uint64_t random = 0x9e3779b97f4a7c15ull * static_cast<uint64_t>(me + 1);
            auto pick = [&] {
                random ^= random << 13;
                random ^= random >> 7;
                random ^= random << 17;
                return random;
            };
            double shown = report.progress ? report.progress->load() : 0.0;
            uint64_t latestMine = 0;
            auto relaxFrom = [&](auto withBarriers, int32_t n, double tn) {
                constexpr bool Barriers = decltype(withBarriers)::value;
                const int r = n / cols, c = n % cols;
                const float timeLimit = TimeLimit(maxTime, tn);
                ForEachLeg(
                    field, hood, lattice, n, r, c, [&](const LegAt& leg, int) __attribute__((always_inline)) {
                        const int32_t m = static_cast<int32_t>(n + leg.offset);
                        const double old =
                            std::atomic_ref<double>(arrival[m]).load(std::memory_order_relaxed);
                        // n reaches no node earlier than itself.
                        if (old >= 0 && old < tn)
                            return;
                        // A loose limit: a leg that ties the best time must still be seen, for its parent.
                        const float limit =
                            old >= 0
                                ? std::min(static_cast<float>((old - tn) * (1 + 1e-5)) + 1e-6f, timeLimit)
                                : timeLimit;
                        const float cost = LegCost<Barriers>(cell, barriers, lattice, n, leg, limit);
                        if (!(cost < Closed))
                            return;
                        const double t = tn + static_cast<double>(cost);
                        if (t > maxTime || (old >= 0 && t > old))
                            return;
                        mine.offers.push_back({heapOf(m), m, t, NodeHeap::Key(tn, n)});
                    });
            };
            // Offers since the last call, and those kept because their heap was busy, which are
            // counted already: pending never falls to 0 while an offer may still open a node.
            size_t kept = 0;
            auto offer = [&](bool wait) {
                if (mine.offers.empty())
                    return;
                pending.fetch_add(static_cast<int64_t>(mine.offers.size() - kept), std::memory_order_relaxed);
                std::sort(mine.offers.begin(), mine.offers.end());
                for (const NodeQueues::Offer& o : mine.offers)
                    __builtin_prefetch(&parentKey[static_cast<size_t>(o.node)]);
                // A node's arrival and parent change only under its heap's lock: the earlier time
                // wins, and of equal times the parent of the lower key.
                int64_t taken = 0;
                const int64_t added = queues.PushOrLower(
                    mine.offers,
                    [&](const NodeQueues::Offer& o) {
                        std::atomic_ref<double> at(arrival[o.node]);
                        const double now = at.load(std::memory_order_relaxed);
                        uint64_t& from = parentKey[static_cast<size_t>(o.node)];
                        if (now < 0 || o.time < now) {
                            at.store(o.time, std::memory_order_relaxed);
                            from = ~o.from;
                            if (now < 0) {
                                std::atomic_ref<uint8_t>(state[o.node])
                                    .store(Open, std::memory_order_relaxed);
                                mine.touched.push_back(o.node);
                            }
                            return true;
                        }
                        if (o.time == now && o.from < ~from)
                            from = ~o.from;
                        return false;
                    },
                    wait, taken);
                pending.fetch_sub(taken - added, std::memory_order_relaxed);
                kept = mine.offers.size();
            };
            const size_t queueCount = queues.Count();
            const size_t home = static_cast<size_t>(me);
            size_t rounds = 0;
            while (!stop.load(std::memory_order_relaxed)) {
                mine.popped.clear();
                // The thread's own heap, whose tiles it searched last (it stays in cache), against
                // two others: the best top of the three.
                if (!queues.Pop(home, pick() % queueCount, pick() % queueCount, PopMost, mine.popped)) {
                    const size_t q = queues.NonEmpty(pick() % queueCount);
                    if (q == queueCount || !queues.Pop(q, q, q, PopMost, mine.popped)) {
                        if (kept > 0)
                            offer(true);
                        else if (pending.load(std::memory_order_acquire) == 0)
                            break;
                        else
                            CpuPause();
                        if (me == 0 && (++rounds % 1024) == 0 && report.cancel &&
                            report.cancel->load(std::memory_order_relaxed)) {
                            cancelled.store(true);
                            stop.store(true);
                        }
                        continue;
                    }
                }
                for (uint64_t key : mine.popped) {
                    const int32_t n = NodeHeap::Node(key);
                    // A node is searched at its time when it leaves its heap, which may be earlier
                    // than its key there; nodes relaxed at this time already are not. Two threads may
                    // both relax a node at one time: that only repeats work.
                    const double tn = timeAt(n);
                    std::atomic_ref<uint64_t> done(relaxedAt[static_cast<size_t>(n)]);
                    const uint64_t was = done.load(std::memory_order_relaxed), mark = TimeCode(tn);
                    if (was == mark)
                        continue;
                    done.store(mark, std::memory_order_relaxed);
                    if (was == 0) {
                        mine.settled.push_back(n);
                        mine.fresh.store(mine.settled.size(), std::memory_order_relaxed);
                    }
                    latestMine = std::max(latestMine, key);
                    if (barriers)
                        relaxFrom(std::true_type(), n, tn);
                    else
                        relaxFrom(std::false_type(), n, tn);
                }
                offer(false);
                pending.fetch_sub(static_cast<int64_t>(mine.popped.size()), std::memory_order_release);
                if (me == 0 && (++rounds % 1024) == 0) {
                    if (report.cancel && report.cancel->load(std::memory_order_relaxed)) {
                        cancelled.store(true);
                        stop.store(true);
                    }
                    if (report.progress) {
                        size_t settledNow = 0;
                        for (const Local& l : locals)
                            settledNow += l.fresh.load(std::memory_order_relaxed);
                        double f = static_cast<double>(settledNow) / burnable;
                        if (std::isfinite(maxTime)) {
                            const uint32_t bits = NodeHeap::TimeBits(latestMine);
                            float t;
                            std::memcpy(&t, &bits, sizeof t);
                            f = std::max(f, t / maxTime);
                        }
                        const double p = report.from + (report.to - report.from) * std::min(f, 1.0);
                        if (p > shown) {
                            shown = p;
                            report.progress->store(p);
                        }
                    }
                }
            }
            uint64_t was = latest.load(std::memory_order_relaxed);
            while (latestMine > was &&
                   !latest.compare_exchange_weak(was, latestMine, std::memory_order_relaxed)) {
            }
        });
        sync.arrive_and_wait();
        if (stop.load(std::memory_order_relaxed))
            return;

        // Every arrival and parent is final.
        guarded([&] {
            if (me == 0) {
                // Buckets of slots of the time's float: equal keys fall in one bucket, and every key
                // of a bucket is below every key of the next.
                const uint32_t bits = NodeHeap::TimeBits(latest.load());
                float last;
                std::memcpy(&last, &bits, sizeof last);
                buckets = std::max<size_t>(1, 16 * static_cast<size_t>(threads) * 64);
                perSlot = static_cast<double>(buckets - 1) / std::max(1e-30, static_cast<double>(last));
                lastSlot = static_cast<int64_t>(buckets - 1);
            }
        });
        sync.arrive_and_wait();
        if (failed.load(std::memory_order_relaxed))
            return;
        auto bucketOf = [&](int32_t n) {
            const double t = static_cast<double>(static_cast<float>(arrival[n]));
            return static_cast<size_t>(std::min<int64_t>(lastSlot, static_cast<int64_t>(t * perSlot)));
        };
        guarded([&] {
            mine.bucketCount.assign(buckets, 0);
            mine.place.resize(buckets);
            for (int32_t n : mine.settled)
                ++mine.bucketCount[bucketOf(n)];
            if (me == 0) {
                size_t total = 0;
                for (const Local& l : locals)
                    total += l.settled.size();
                // In the pages of the relaxation times, no longer needed and mostly faulted in
                // already: a new block's faults on one thread cost some 10 ms.
                if (total <= count) {
                    listed = &relaxedAt[0];
                } else {
                    extraListed = std::make_unique<ZeroedCells<uint64_t>>(total);
                    listed = &(*extraListed)[0];
                }
                st.order.resize(total);
                bucketUnique.assign(buckets, 0);
                bucketStart.assign(buckets + 1, 0);
            }
        });
        sync.arrive_and_wait();
        if (failed.load(std::memory_order_relaxed))
            return;
        // Nothing below throws: no thread waits at the barrier again before the end.
        if (me == 0) {
            size_t at = 0;
            for (size_t b = 0; b < buckets; ++b) {
                bucketStart[b] = at;
                for (const Local& l : locals)
                    at += l.bucketCount[b];
            }
            bucketStart[buckets] = at;
        }
        sync.arrive_and_wait();
        // This thread's keys go into each bucket after those of the threads before it.
        for (size_t b = 0; b < buckets; ++b) {
            size_t before = bucketStart[b];
            for (int t = 0; t < me; ++t)
                before += locals[static_cast<size_t>(t)].bucketCount[b];
            mine.place[b] = before;
        }
        for (int32_t n : mine.settled)
            listed[mine.place[bucketOf(n)]++] = NodeHeap::Key(arrival[n], n);
        sync.arrive_and_wait();
        for (size_t b; (b = nextBucket.fetch_add(1, std::memory_order_relaxed)) < buckets;) {
            uint64_t* first = listed + bucketStart[b];
            uint64_t* last = listed + bucketStart[b + 1];
            std::sort(first, last);
            last = std::unique(first, last);
            for (uint64_t* k = first; k != last; ++k) {
                const int32_t n = NodeHeap::Node(*k);
                const uint64_t from = parentKey[static_cast<size_t>(n)];
                st.order[bucketStart[b] + static_cast<size_t>(k - first)] = n;
                state[n] = Settled;
                parent[n] = from == 0 ? -1 : NodeHeap::Node(~from);
            }
            bucketUnique[b] = static_cast<size_t>(last - first);
        }
    };
    // On the OpenMP team the loops before started, rather than on threads started anew; threads it
    // does not grant (nested in another team, or over a limit) are started here.
#pragma omp parallel num_threads(threads)
    {
        const int me = omp_get_thread_num();
        std::vector<std::thread> extra;
        if (me == 0)
            for (int t = omp_get_num_threads(); t < threads; ++t)
                extra.emplace_back(body, t);
        body(me);
        for (std::thread& t : extra)
            t.join();
    }
    for (const Local& l : locals)
        st.touched.insert(st.touched.end(), l.touched.begin(), l.touched.end());
    if (failure)
        std::rethrow_exception(failure);
    if (cancelled.load())
        return ErrCancelled;
    // Buckets that listed a node twice leave gaps in the order.
    size_t out = 0;
    for (size_t b = 0; b < bucketUnique.size(); ++b) {
        if (out != bucketStart[b])
            std::memmove(st.order.data() + out, st.order.data() + bucketStart[b],
                         bucketUnique[b] * sizeof(int32_t));
        out += bucketUnique[b];
    }
    st.order.resize(out);
    if (report.cancel && report.cancel->load())
        return ErrCancelled;
    return Success;
}

} // namespace trevasse::detail
