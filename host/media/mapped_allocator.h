#pragma once
// An allocator for large pixel buffers: their pages are mapped in one call
// when the buffer is made, where touching each new page would cost a fault
// of some microseconds (a thousand of them for a window's picture), and
// elements made without a value are left as the system gives them, zero,
// not written over once more.
#include <cstddef>
#include <memory>
#include <new>
#include <sys/mman.h>
#include <utility>

namespace host::media {

template <typename T>
struct MappedAllocator {
    using value_type = T;
    // Smaller buffers come from the heap.
    static constexpr std::size_t kMapped = std::size_t{1} << 20;

    MappedAllocator() = default;
    template <typename U>
    explicit MappedAllocator(const MappedAllocator<U>&) {}

    T* allocate(std::size_t n) {
        if (n * sizeof(T) < kMapped) return std::allocator<T>().allocate(n);
#if defined(MAP_POPULATE)
        constexpr int kFlags = MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE;
#else
        constexpr int kFlags = MAP_PRIVATE | MAP_ANONYMOUS;
#endif
        void* p = mmap(nullptr, n * sizeof(T), PROT_READ | PROT_WRITE, kFlags, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t n) {
        if (n * sizeof(T) < kMapped) return std::allocator<T>().deallocate(p, n);
        munmap(p, n * sizeof(T));
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        if constexpr (sizeof...(Args) == 0) {
            ::new (static_cast<void*>(p)) U;
        } else {
            ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
        }
    }
    bool operator==(const MappedAllocator&) const { return true; }
};

}  // namespace host::media
