#pragma once
// Sole ownership of an object whose class is only declared here. The deleter is taken where the
// object is handed over, where its class is complete, so run headers need no overlay or engine
// headers.

#include <utility>

template <class T> class Owned {
public:
    Owned() = default;
    template <class U> explicit Owned(U* object) : ptr(object), destroy(&Destroy<U>) {}
    // With a deleter of the caller's own.
    Owned(T* object, void (*deleter)(T*)) : ptr(object), destroy(deleter) {}
    ~Owned() { reset(); }
    Owned(Owned&& other) noexcept : ptr(std::exchange(other.ptr, nullptr)), destroy(other.destroy) {}
    Owned& operator=(Owned&& other) noexcept {
        if (this != &other) {
            reset();
            ptr = std::exchange(other.ptr, nullptr);
            destroy = other.destroy;
        }
        return *this;
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;

    T* get() const { return ptr; }
    T* operator->() const { return ptr; }
    explicit operator bool() const { return ptr != nullptr; }

    void reset() {
        if (ptr)
            destroy(std::exchange(ptr, nullptr));
    }
    template <class U> void reset(U* object) { *this = Owned(object); }
    // Gives up ownership without deleting.
    T* release() { return std::exchange(ptr, nullptr); }

private:
    template <class U> static void Destroy(T* object) { delete static_cast<U*>(object); }

    T* ptr = nullptr;
    void (*destroy)(T*) = nullptr;
};
