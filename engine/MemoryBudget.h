#pragma once

#include <cstddef>

namespace tarnwell {

// How much memory one file's lines or the results may take: physical memory less the
// larger of a quarter of it and 1 GiB, and never less than 256 MiB. With overcommit the
// system kills a program that takes more instead of failing the allocation, so the
// program holds itself to this budget and reports when something would not fit.
std::size_t MemoryBudget();

}  // namespace tarnwell
