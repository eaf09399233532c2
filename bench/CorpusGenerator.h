#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tarnwell::bench {

// Deterministic synthetic text of the kind users feed the tool: letters with address
// blocks and signatures, customer lists, phone and page numbers, prose, blank lines,
// some Windows line ends. The same seed and size always give the same bytes.
std::string GenerateCorpus(std::size_t bytes, std::uint64_t seed = 20211231);

}  // namespace tarnwell::bench
