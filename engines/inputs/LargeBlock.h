// Memory for whole grids. Fresh pages are faulted in one by one, and in a virtual machine each
// fault is dear: grids of 2 MiB and more ask for huge pages, 512 times fewer faults.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>

#include <sys/mman.h>

namespace quenlor {

struct FreeLargeBlock {
    void operator()(void* p) const { std::free(p); }
};

// Uninitialised; throws std::bad_alloc.
inline void* AllocateLargeBlock(size_t bytes) {
    constexpr size_t HugePage = 2u << 20;
    bytes = std::max<size_t>(bytes, 1);
    void* p = nullptr;
    if (bytes >= HugePage) {
        p = std::aligned_alloc(HugePage, (bytes + HugePage - 1) / HugePage * HugePage);
        // Only a hint, and at the tail only for a huge page the grid fills at least half of: one it
        // barely uses would hold up to 2 MiB for nothing, one it mostly fills would otherwise be
        // faulted in 4 KiB page by page (a grid of 1000 x 1000 floats fills nine tenths of its second).
        const size_t whole = bytes / HugePage * HugePage;
        if (p)
            madvise(p, bytes - whole >= HugePage / 2 ? whole + HugePage : whole, MADV_HUGEPAGE);
    } else {
        p = std::malloc(bytes);
    }
    if (!p)
        throw std::bad_alloc();
    return p;
}

template <typename T> using LargeBlock = std::unique_ptr<T, FreeLargeBlock>;

template <typename T> LargeBlock<T> MakeLargeBlock(size_t count) {
    return LargeBlock<T>(static_cast<T*>(AllocateLargeBlock(count * sizeof(T))));
}

} // namespace quenlor
