#pragma once

#include <string>
#include <string_view>

namespace tarnwell {

inline constexpr const char* kProductName = "Tarnwell";
inline constexpr std::size_t kMaxTitleLength = 40;

// The product name cut back at its last blank, again and again, until it is at most 40
// characters long. A name without a blank to cut at is cut at 40 characters.
std::string ApplicationTitle(std::string_view productName);

}  // namespace tarnwell
