#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/ModeSource.h"
#include "window/ErrorReport.h"

namespace tarnwell::Zip {

// Longest word that the character test examines; a longer last word is not a ZIP code.
inline constexpr std::size_t kMaxCandidateLength = 32767;

// True when every character of the word is a digit or a hyphen (an empty word too).
bool hasOnlyZipChars(std::string_view word) noexcept;

// True when the last space-separated word of the text is made only of digits and hyphens.
// Only the space separates words: a TAB, CR or LF belongs to the word it touches.
// Nothing in the test can fail, so it has no error report of its own.
bool hasZipCode(std::string_view text) noexcept;

// The general numeric test of the count boxes: blanks around, a sign, digit grouping
// with commas, a decimal point and an exponent are accepted; it needs at least one digit.
bool IsNumeric(std::string_view text);

// The value of a numeric text, or nothing when the text is not numeric.
std::optional<double> NumericValue(std::string_view text);

// The far end of a window. For the below options: a = the ZIP line, b = the last line,
// result = the last line of the window. For the others: a = the floor, b = the ZIP line,
// result = the first line of the window. Overflows are reported with FindELines' tag.
std::int32_t FindELines(std::int32_t a, std::int32_t b, ModeSource& mode, ErrorReporter& reporter);

}  // namespace tarnwell::Zip
