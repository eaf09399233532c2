#include "output/LargeMemory.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <new>
#include <thread>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14
#endif

namespace tarnwell {

namespace {

std::size_t MappedLength(std::size_t bytes) {
    return (bytes + kHugePageSize - 1) / kHugePageSize * kHugePageSize;
}

// One thread for the process that faults memory in, a huge page at a time, in the order
// asked. Memory is only ever faulted in for writing, never written: a range freed and mapped
// again for something else meanwhile would lose nothing. Still, FreeLarge takes its range
// out first and waits while the helper is inside it.
class FaultHelper {
  public:
    // Made on first use and never destroyed: memory may be freed while the program ends.
    static FaultHelper& Shared() {
        static FaultHelper* const helper = new FaultHelper;
        made_.store(true, std::memory_order_release);
        return *helper;
    }
    static bool Made() { return made_.load(std::memory_order_acquire); }

    void Ahead(char* begin, std::size_t bytes) {
        {
            std::lock_guard lock(mutex_);
            if (unsupported_) return;
            if (!started_) {
                std::thread(&FaultHelper::Work, this).detach();
                started_ = true;
            }
            for (std::size_t at = 0; at < bytes; at += kHugePageSize) {
                queue_.push_back({begin + at, std::min(kHugePageSize, bytes - at)});
            }
        }
        wake_.notify_one();
    }

    void Forget(char* begin, std::size_t bytes) {
        std::unique_lock lock(mutex_);
        const auto inside = [&](const Range& r) {
            return r.begin < begin + bytes && begin < r.begin + r.bytes;
        };
        std::erase_if(queue_, inside);
        idle_.wait(lock, [&] { return !inside(current_); });
    }

  private:
    struct Range {
        char* begin = nullptr;
        std::size_t bytes = 0;
    };

    void Work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return !queue_.empty(); });
            current_ = queue_.front();
            queue_.pop_front();
            lock.unlock();
            const int result = ::madvise(current_.begin, current_.bytes, MADV_POPULATE_WRITE);
            const bool unsupported = result != 0 && errno == EINVAL;
            lock.lock();
            current_ = {};
            if (unsupported) {
                unsupported_ = true;
                queue_.clear();
            }
            idle_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Range> queue_;
    Range current_;  // the range being faulted in; empty while none is
    bool unsupported_ = false;
    bool started_ = false;
    static inline std::atomic<bool> made_{false};
};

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
    if (FaultHelper::Made()) {
        FaultHelper::Shared().Forget(static_cast<char*>(memory), MappedLength(bytes));
    }
    ::munmap(memory, MappedLength(bytes));
}

void FaultInAhead(void* memory, std::size_t bytes) noexcept {
    if (memory == nullptr || bytes < kHugePageSize) return;
    try {
        FaultHelper::Shared().Ahead(static_cast<char*>(memory), bytes);
    } catch (const std::exception&) {
        // no thread or no memory for the request: the filling thread faults it in itself
    }
}

}  // namespace tarnwell
