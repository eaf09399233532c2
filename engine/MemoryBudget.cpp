#include "engine/MemoryBudget.h"

#include <unistd.h>

#include <algorithm>

namespace tarnwell {

std::size_t MemoryBudget() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    constexpr std::size_t kFloor = std::size_t(256) << 20;
    if (pages <= 0 || pageSize <= 0) return kFloor;
    const std::size_t physical = std::size_t(pages) * std::size_t(pageSize);
    const std::size_t margin = std::max(physical / 4, std::size_t(1) << 30);
    return physical > margin + kFloor ? physical - margin : kFloor;
}

}  // namespace tarnwell
