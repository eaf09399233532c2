#include "output/LargeMemory.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace tarnwell {

namespace {

std::size_t MappedLength(std::size_t bytes) {
    return (bytes + kHugePageSize - 1) / kHugePageSize * kHugePageSize;
}

}  // namespace

void* AllocateLarge(std::size_t bytes) {
    if (bytes < kHugePageSize) return ::operator new(bytes);
    const std::size_t length = MappedLength(bytes);
    if (length < bytes || length + kHugePageSize < length) throw std::bad_alloc();
    // Map one huge page more than needed, then give back the parts before the first
    // aligned address and after the aligned length.
    void* mapped = ::mmap(nullptr, length + kHugePageSize, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + kHugePageSize - 1) & ~(kHugePageSize - 1);
    if (aligned > start) ::munmap(mapped, aligned - start);
    const std::uintptr_t end = start + length + kHugePageSize;
    if (end > aligned + length)
        ::munmap(reinterpret_cast<void*>(aligned + length), end - aligned - length);
    // Only a request: without huge pages the memory is used in small pages as before.
    ::madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

void FreeLarge(void* memory, std::size_t bytes) noexcept {
    if (memory == nullptr) return;
    if (bytes < kHugePageSize) {
        ::operator delete(memory);
        return;
    }
    ::munmap(memory, MappedLength(bytes));
}

}  // namespace tarnwell
