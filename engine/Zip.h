#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/Errors.h"
#include "engine/ModeSource.h"

namespace tarnwell::Zip {

// Longest word that the character test examines; a longer last word is not a ZIP code.
inline constexpr std::size_t kMaxCandidateLength = 32767;

// Which bytes are digits or the hyphen: one load per byte where the test runs per line.
struct ZipCharTable {
    bool is[256] = {};
    constexpr ZipCharTable() {
        for (char c = '0'; c <= '9'; ++c) is[static_cast<unsigned char>(c)] = true;
        is[static_cast<unsigned char>('-')] = true;
    }
};
inline constexpr ZipCharTable kZipChars{};

inline bool IsZipChar(char c) noexcept {
    return kZipChars.is[static_cast<unsigned char>(c)];
}

// True when every character of the word is a digit or a hyphen (an empty word too).
bool hasOnlyZipChars(std::string_view word) noexcept;

// True when the last space-separated word of the text is made only of digits and hyphens.
// Only the space separates words: a TAB, CR or LF belongs to the word it touches.
// Nothing in the test can fail, so it has no error report of its own. Inline: the scan
// calls it for every non-blank line.
inline bool hasZipCode(std::string_view text) noexcept {
    // Walk back over trailing spaces to the end of the last word, then over the digits and
    // hyphens before it: they must be the whole word, with a space or the text's start
    // before them. Most lines stop at their last byte.
    const char* const first = text.data();
    const char* end = first + text.size();
    while (end != first && end[-1] == ' ') --end;
    const char* begin = end;
    while (begin != first && IsZipChar(begin[-1])) --begin;
    return begin != end && (begin == first || begin[-1] == ' ') &&
           static_cast<std::size_t>(end - begin) <= kMaxCandidateLength;
}

// The ZIP test as the scan uses it: a type, so that the scan's loop is compiled once per
// test and the test is inlined into it. Another test plugs in as another such type.
struct PlainZipTest {
    static bool Test(std::string_view line) noexcept { return hasZipCode(line); }
};

// The general numeric test of the count boxes: blanks around, a sign, digit grouping
// with commas, a decimal point and an exponent are accepted; it needs at least one digit.
bool IsNumeric(std::string_view text);

// The value of a numeric text, or nothing when the text is not numeric.
std::optional<double> NumericValue(std::string_view text);

// Keeps the value of the last count text converted, so an unchanged text is not parsed
// again at every ZIP line. One per scan; not shared between threads.
struct CountCache {
    std::string text1, text2;
    std::optional<double> value1, value2;
    bool known1 = false, known2 = false;
};

// What one computation of a window's far end found, besides the result.
struct WindowFacts {
    int option = 0;      // the option read at its first statement
    std::int64_t k = 0;  // the count it used (0 after a failure)
};

// The far end of a window. For the below options: a = the ZIP line, b = the last line,
// result = the last line of the window. For the others: a = the floor, b = the ZIP line,
// result = the first line of the window. Overflows are reported with FindELines' tag.
std::int32_t FindELines(std::int32_t a, std::int32_t b, ModeSource& mode, ErrorReporter& reporter,
                        CountCache* cache = nullptr, WindowFacts* facts = nullptr);

// For a scan that has not seen the last line yet: the last line of a below window anchored
// at a, or kToTheEnd when the window reaches the last line whatever it is; the window is
// then a to min(result, the last line). The same reads, statements and reports as
// FindELines for a below option; a mode that is no longer a below option gives a.
inline constexpr std::int64_t kToTheEnd = INT64_MAX;
std::int64_t FindELinesBelow(std::int32_t a, ModeSource& mode, ErrorReporter& reporter,
                             CountCache* cache = nullptr, WindowFacts* facts = nullptr);

}  // namespace tarnwell::Zip
