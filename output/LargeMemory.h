#pragma once

#include <cstddef>
#include <memory>

namespace tarnwell {

// Memory for large arrays that are filled front to back (the results store): requests of
// a huge page (2 MiB) or more are mapped from the system aligned to huge pages and marked
// for them, so that filling them costs one page fault per 2 MiB instead of one per 4 KiB
// where the system backs such memory with huge pages on request. Smaller requests go to
// operator new. Throws std::bad_alloc.
inline constexpr std::size_t kHugePageSize = std::size_t(2) << 20;
void* AllocateLarge(std::size_t bytes);
// `bytes` is what was asked of AllocateLarge.
void FreeLarge(void* memory, std::size_t bytes) noexcept;

// Asks a helper thread to fault in `bytes` of memory from `memory` on (memory from
// AllocateLarge of a huge page or more, not yet written), so that the thread that fills it
// later does not stop for page faults: on a machine that hands freed memory back to its
// host, each fresh page costs more than filling it. The contents are not touched. Where
// the system cannot do it, nothing happens. FreeLarge waits for the helper to let go.
void FaultInAhead(void* memory, std::size_t bytes) noexcept;

// The allocator of std::vector for such arrays.
template <class T>
struct LargeAllocator {
    using value_type = T;
    LargeAllocator() = default;
    template <class U>
    LargeAllocator(const LargeAllocator<U>&) noexcept {}
    T* allocate(std::size_t count) { return static_cast<T*>(AllocateLarge(count * sizeof(T))); }
    void deallocate(T* memory, std::size_t count) noexcept { FreeLarge(memory, count * sizeof(T)); }
    template <class U>
    bool operator==(const LargeAllocator<U>&) const noexcept {
        return true;
    }
};

// Frees what AllocateLarge gave, for std::unique_ptr.
struct LargeFree {
    std::size_t bytes = 0;
    void operator()(char* memory) const noexcept { FreeLarge(memory, bytes); }
};
using LargeBytes = std::unique_ptr<char[], LargeFree>;
inline LargeBytes MakeLargeBytes(std::size_t bytes) {
    return LargeBytes(static_cast<char*>(AllocateLarge(bytes)), LargeFree{bytes});
}

}  // namespace tarnwell
