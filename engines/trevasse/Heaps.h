// The 4-ary heaps of open nodes that the searches pop in the order of their arrival times.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace trevasse::detail {

// The 4-ary heap's two moves over packed keys; `placed(key, i)` hears of every key's new place (a
// heap that keeps its nodes' places listens, the plain one does not).
template <typename Placed>
void SiftUp(std::vector<uint64_t>& items, size_t i, uint64_t key, Placed&& placed) {
    while (i > 0) {
        const size_t up = (i - 1) / 4;
        if (items[up] <= key)
            break;
        items[i] = items[up];
        placed(items[i], i);
        i = up;
    }
    items[i] = key;
    placed(key, i);
}

// Takes the top off: the last key goes down from the root.
template <typename Placed> uint64_t PopTop(std::vector<uint64_t>& items, Placed&& placed) {
    const uint64_t top = items.front();
    const uint64_t last = items.back();
    items.pop_back();
    const size_t n = items.size();
    if (n == 0)
        return top;
    size_t i = 0;
    for (;;) {
        const size_t first = 4 * i + 1;
        if (first >= n)
            break;
        size_t best = first;
        const size_t end = std::min(first + 4, n);
        for (size_t c = first + 1; c < end; ++c)
            if (items[c] < items[best])
                best = c;
        if (last <= items[best])
            break;
        items[i] = items[best];
        placed(items[i], i);
        i = best;
    }
    items[i] = last;
    placed(last, i);
    return top;
}

// A 4-ary min-heap of (arrival, node) packed in 64 bits: a non-negative float's bits order like its
// value, so the packed keys compare as integers and ties go to the lower node.
class NodeHeap {
public:
    static uint64_t Key(double time, int32_t node) {
        const float t = static_cast<float>(time);
        uint32_t bits;
        std::memcpy(&bits, &t, sizeof bits);
        return (static_cast<uint64_t>(bits) << 32) | static_cast<uint32_t>(node);
    }
    static int32_t Node(uint64_t key) { return static_cast<int32_t>(key & 0xffffffffu); }
    static uint32_t TimeBits(uint64_t key) { return static_cast<uint32_t>(key >> 32); }

    bool Empty() const { return items.empty(); }
    void Reserve(size_t n) { items.reserve(n); }
    void Push(uint64_t key) {
        items.push_back(key);
        SiftUp(items, items.size() - 1, key, [](uint64_t, size_t) {});
    }
    uint64_t Pop() {
        return PopTop(items, [](uint64_t, size_t) {});
    }

private:
    std::vector<uint64_t> items;
};

// The same heap holding one entry per node, whose key a shorter path lowers in place: stale entries
// would outnumber live ones several times over. slot[node] is the node's place, -1 when not in it.
class IndexedHeap {
public:
    IndexedHeap(std::vector<uint64_t>& storage, int32_t* slots) : items(storage), slot(slots) {
        items.clear();
    }
    // Entries left (a search ended by its time limit) leave their nodes' slots as they found them.
    ~IndexedHeap() {
        for (uint64_t key : items)
            slot[NodeHeap::Node(key)] = -1;
        items.clear();
    }
    IndexedHeap(const IndexedHeap&) = delete;
    IndexedHeap& operator=(const IndexedHeap&) = delete;

    bool Empty() const { return items.empty(); }
    uint64_t Top() const { return items.front(); }
    // Adds the node, or lowers its key (never raises it).
    void PushOrLower(uint64_t key) {
        const int32_t node = NodeHeap::Node(key);
        size_t i = slot[node] >= 0 ? static_cast<size_t>(slot[node]) : items.size();
        if (i == items.size())
            items.push_back(key);
        SiftUp(items, i, key, Placer{slot});
    }
    uint64_t Pop() {
        slot[NodeHeap::Node(items.front())] = -1;
        return PopTop(items, Placer{slot});
    }

private:
    struct Placer {
        int32_t* slot;
        void operator()(uint64_t key, size_t i) const { slot[NodeHeap::Node(key)] = static_cast<int32_t>(i); }
    };
    std::vector<uint64_t>& items;
    int32_t* slot;
};

} // namespace trevasse::detail
