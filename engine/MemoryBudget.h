#pragma once

#include <atomic>
#include <cstddef>
#include <new>
#include <string_view>

namespace tarnwell {

// How much memory what grows with the input may take (kept lines, paragraphs, held rows,
// clipboard text): the memory the process may use, less the larger of a quarter of it and
// 1 GiB, and never less than 256 MiB (under a hard limit lower than that, three quarters of
// the limit). The memory the process may use is the lowest of the machine's physical and
// available memory, the memory limits of the process's cgroups (v2 or v1, its own group
// and every group above it) and its RLIMIT_AS and RLIMIT_DATA. With overcommit the system
// (or the cgroup) kills a program that takes more instead of failing the allocation, so
// the program holds itself to this budget and reports when something would not fit.
// Computed once.
std::size_t MemoryBudget();

// What the budget is computed from; 0 where a source sets no limit.
struct MemorySources {
    std::size_t physical = 0;
    std::size_t available = 0;  // MemAvailable of /proc/meminfo
    std::size_t cgroup = 0;     // the lowest limit of the process's cgroups
    std::size_t rlimit = 0;     // the lower of RLIMIT_AS and RLIMIT_DATA
};
std::size_t MemoryBudgetFor(const MemorySources& sources);

// The same from physical memory and the text of a cgroup's memory.max ("max" or a number
// of bytes; empty when there is none).
std::size_t MemoryBudgetFor(std::size_t physical, std::string_view cgroupMax);

// The lowest memory limit of the cgroups a process belongs to, 0 when none is set:
// `membership` is the text of its /proc/PID/cgroup, `root` the folder the cgroup file
// systems are mounted under (/sys/fs/cgroup). Under v2 (a "0::PATH" line) the memory.max
// of PATH and of every folder above it is read, in `root` and in `root`/unified; under v1
// (a line naming the memory controller) memory.limit_in_bytes of the same walk in
// `root`/memory. Files that are missing or unreadable set no limit.
std::size_t CgroupMemoryLimit(const std::string& root, std::string_view membership);

// The one account of the process against the budget: everything that grows with the input
// takes its bytes here before it grows and gives them back when it shrinks, so all of it
// together is checked, from any thread.
class MemoryAccount {
  public:
    explicit MemoryAccount(std::size_t budget) : budget_(budget) {}
    MemoryAccount(const MemoryAccount&) = delete;
    MemoryAccount& operator=(const MemoryAccount&) = delete;

    // Takes the bytes, or throws std::bad_alloc taking nothing when they would pass the budget.
    void Take(std::size_t bytes);
    // False, taking nothing, when the bytes would pass the budget.
    bool TryTake(std::size_t bytes);
    void Give(std::size_t bytes) noexcept { used_.fetch_sub(bytes, std::memory_order_relaxed); }
    std::size_t Used() const { return used_.load(std::memory_order_relaxed); }
    std::size_t Budget() const { return budget_; }

  private:
    std::size_t budget_;
    std::atomic<std::size_t> used_{0};
};

// Running out of memory for a reason the user can act on: reported as running out of
// memory is, with the reason in place of the bare "Out of memory". `reason` is a string
// literal, so that neither throwing nor reporting needs memory of its own.
class OutOfMemory : public std::bad_alloc {
  public:
    explicit OutOfMemory(const char* reason) noexcept : reason_(reason) {}
    const char* what() const noexcept override { return reason_; }

  private:
    const char* reason_;
};

// The process's account, with MemoryBudget() as its budget.
MemoryAccount& ProcessMemory();

}  // namespace tarnwell
