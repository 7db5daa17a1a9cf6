// Large grids in anonymous memory mapped with their pages at once: the outputs of a run are
// hundreds of megabytes written once, and faulting them in page by page on first touch costs
// more than computing them (several times more on virtual machines).
#pragma once

#include <cstddef>
#include <new>
#include <utility>

#include <sys/mman.h>

namespace spatialzelom {

template <class T> class Buffer {
public:
    Buffer() = default;
    explicit Buffer(size_t count) : bytes(count * sizeof(T)) {
        if (!bytes)
            return;
        void* p =
            mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        data = static_cast<T*>(p);
    }
    ~Buffer() { Free(); }
    Buffer(Buffer&& o) noexcept : data(std::exchange(o.data, nullptr)), bytes(std::exchange(o.bytes, 0)) {}
    Buffer& operator=(Buffer&& o) noexcept {
        if (this != &o) {
            Free();
            data = std::exchange(o.data, nullptr);
            bytes = std::exchange(o.bytes, 0);
        }
        return *this;
    }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    T* get() const { return data; }
    T& operator[](size_t i) const { return data[i]; }
    size_t size() const { return bytes / sizeof(T); }
    explicit operator bool() const { return data != nullptr; }

private:
    void Free() {
        if (data)
            munmap(data, bytes);
        data = nullptr;
        bytes = 0;
    }
    T* data = nullptr;
    size_t bytes = 0;
};

} // namespace spatialzelom
