/*
 * Gathers the process's memory limits from sysconf, /proc/meminfo, the cgroup files and getrlimit,
 * folds them into one budget, and keeps a process-wide atomic account against it. Every source
 * gives 0 for "no limit", and Lowest skips a 0, so the smallest real limit wins. MemoryBudget
 * computes the budget on its first call, and ProcessMemory builds its account from that budget on
 * its first call. Take and TryTake check the budget before they add any bytes.
 */
#include "engine/MemoryBudget.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <new>
#include <string>

#include "platform/Cgroups.h"

namespace tarnwell {
namespace {

// 256 MiB, the least budget given when no hard limit forces less.
constexpr std::size_t kFloor = std::size_t(256) << 20;

// A limit as a cgroup file or /proc/meminfo writes it; 0 for "max", for nothing and for
// anything else that is not a number.
std::size_t ParseLimit(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
    std::size_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Trailing text such as "max" or "12k" fails this check and reads as 0.
    if (error != std::errc() || end != text.data() + text.size()) return 0;
    return value;
}

std::size_t Lowest(std::size_t a, std::size_t b) {
    // A 0 stands for no limit, so Lowest(0, 0) is still 0.
    if (a == 0) return b;
    if (b == 0) return a;
    return std::min(a, b);
}

std::size_t PhysicalMemory() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    // sysconf gives -1 when it cannot tell.
    if (pages <= 0 || pageSize <= 0) return 0;
    return std::size_t(pages) * std::size_t(pageSize);
}

std::size_t AvailableMemory() {
    std::ifstream in("/proc/meminfo");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("MemAvailable:", 0) != 0) continue;
        std::string_view value(line);
        // 13 is the length of "MemAvailable:". For example, "MemAvailable:   8000 kB" leaves
        // "8000", which gives 8192000 bytes.
        value.remove_prefix(value.find_first_not_of(' ', 13) == std::string_view::npos
                                ? value.size()
                                : value.find_first_not_of(' ', 13));
        const std::size_t space = value.find(' ');
        return ParseLimit(value.substr(0, space)) * 1024;  // in kB
    }
    return 0;
}

std::size_t ResourceLimit() {
    std::size_t lowest = 0;
    for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        struct rlimit limit {};
        if (::getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
            // A limit of 0 is kept as 1, so that it is not read as no limit.
            lowest = Lowest(lowest, std::max<std::size_t>(limit.rlim_cur, 1));
        }
    }
    return lowest;
}

}  // namespace

std::size_t CgroupMemoryLimit(const std::string& root, std::string_view membership) {
    std::size_t lowest = 0;
    for (const platform::CgroupFolder& folder :
         platform::CgroupFolders(root, membership, "memory")) {
        const char* file = folder.v2 ? "/memory.max" : "/memory.limit_in_bytes";
        // An empty or missing file parses as 0 and sets no limit.
        lowest = Lowest(lowest, ParseLimit(platform::ReadFirstLine(folder.path + file)));
    }
    return lowest;
}

std::size_t MemoryBudgetFor(const MemorySources& sources) {
    const std::size_t hard = Lowest(sources.cgroup, sources.rlimit);
    const std::size_t usable = Lowest(Lowest(sources.physical, sources.available), hard);
    if (usable == 0) return kFloor;
    // For 16 GiB usable, the margin is 4 GiB and the budget 12 GiB. For 1 GiB usable, the margin
    // is 1 GiB, which leaves too little, so the budget is 768 MiB when 1 GiB is the hard limit and
    // 256 MiB otherwise.
    const std::size_t margin = std::max(usable / 4, std::size_t(1) << 30);
    if (usable > margin + kFloor) return usable - margin;
    // Under a tight cgroup limit or resource limit, three quarters of it even below the
    // floor: past its limit the process is killed or its allocations fail.
    return hard != 0 && usable == hard ? usable / 4 * 3 : kFloor;
}

std::size_t MemoryBudgetFor(std::size_t physical, std::string_view cgroupMax) {
    MemorySources sources;
    sources.physical = physical;
    sources.cgroup = ParseLimit(cgroupMax);
    return MemoryBudgetFor(sources);
}

std::size_t MemoryBudget() {
    // A static local is initialised once, even when several threads call at the same time.
    static const std::size_t budget = [] {
        MemorySources sources;
        sources.physical = PhysicalMemory();
        sources.available = AvailableMemory();
        sources.cgroup = CgroupMemoryLimit("/sys/fs/cgroup", platform::OwnCgroupMembership());
        sources.rlimit = ResourceLimit();
        return MemoryBudgetFor(sources);
    }();
    return budget;
}

void MemoryAccount::Take(std::size_t bytes) {
    if (!TryTake(bytes)) throw std::bad_alloc();
}

bool MemoryAccount::TryTake(std::size_t bytes) {
    std::size_t used = used_.load(std::memory_order_relaxed);
    do {
        // Testing used > budget_ first keeps budget_ - used from wrapping, and comparing against
        // the difference keeps used + bytes from overflowing.
        if (used > budget_ || bytes > budget_ - used) return false;
    } while (!used_.compare_exchange_weak(used, used + bytes, std::memory_order_relaxed));
    return true;
}

MemoryAccount& ProcessMemory() {
    static MemoryAccount account(MemoryBudget());
    return account;
}

}  // namespace tarnwell
