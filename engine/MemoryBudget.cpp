#include "engine/MemoryBudget.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <new>
#include <string>

namespace tarnwell {
namespace {

// The memory.max of the cgroup this process belongs to (cgroup v2), or "" when none is set
// or it cannot be read.
std::string OwnCgroupMax() {
    std::ifstream groups("/proc/self/cgroup");
    std::string line;
    std::string group;
    while (std::getline(groups, line)) {
        if (line.rfind("0::", 0) == 0) group = line.substr(3);
    }
    // The limit of the group itself, else that of the root of the mounted hierarchy (as
    // inside a container, where the process's group is the mount's root).
    for (const std::string& path :
         {"/sys/fs/cgroup" + group + "/memory.max", std::string("/sys/fs/cgroup/memory.max")}) {
        std::ifstream in(path);
        std::string value;
        if (in >> value) return value;
    }
    return "";
}

std::size_t PhysicalMemory() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return 0;
    return std::size_t(pages) * std::size_t(pageSize);
}

}  // namespace

std::size_t MemoryBudgetFor(std::size_t physical, std::string_view cgroupMax) {
    constexpr std::size_t kFloor = std::size_t(256) << 20;
    std::size_t usable = physical;
    std::size_t limit = 0;
    const auto [end, error] =
        std::from_chars(cgroupMax.data(), cgroupMax.data() + cgroupMax.size(), limit);
    if (error == std::errc() && end == cgroupMax.data() + cgroupMax.size() && limit > 0) {
        usable = usable == 0 ? limit : std::min(usable, limit);
    }
    if (usable == 0) return kFloor;
    const std::size_t margin = std::max(usable / 4, std::size_t(1) << 30);
    if (usable > margin + kFloor) return usable - margin;
    // Under a tight cgroup limit, three quarters of it even below the floor: the cgroup
    // would kill the process past its limit.
    return limit != 0 && usable == limit ? usable / 4 * 3 : kFloor;
}

std::size_t MemoryBudget() {
    static const std::size_t budget = MemoryBudgetFor(PhysicalMemory(), OwnCgroupMax());
    return budget;
}

void MemoryAccount::Take(std::size_t bytes) {
    if (!TryTake(bytes)) throw std::bad_alloc();
}

bool MemoryAccount::TryTake(std::size_t bytes) {
    std::size_t used = used_.load(std::memory_order_relaxed);
    do {
        if (used > budget_ || bytes > budget_ - used) return false;
    } while (!used_.compare_exchange_weak(used, used + bytes, std::memory_order_relaxed));
    return true;
}

MemoryAccount& ProcessMemory() {
    static MemoryAccount account(MemoryBudget());
    return account;
}

}  // namespace tarnwell
