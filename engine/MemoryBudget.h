#pragma once

#include <atomic>
#include <cstddef>
#include <string_view>

namespace tarnwell {

// How much memory what grows with the input may take (kept lines, paragraphs, held rows,
// clipboard text): the memory the process may use, less the larger of a quarter of it and
// 1 GiB, and never less than 256 MiB. The memory the process may use is the machine's
// physical memory, or a cgroup's memory.max when that is lower. With overcommit the system
// kills a program that takes more instead of failing the allocation, so the program holds
// itself to this budget and reports when something would not fit. Computed once.
std::size_t MemoryBudget();

// The same computation from its inputs: physical memory and the text of a cgroup's
// memory.max ("max" or a number of bytes; empty when there is none).
std::size_t MemoryBudgetFor(std::size_t physical, std::string_view cgroupMax);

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

// The process's account, with MemoryBudget() as its budget.
MemoryAccount& ProcessMemory();

}  // namespace tarnwell
