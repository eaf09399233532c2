#include "engine/Zip.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "engine/ProcedureTags.h"

namespace tarnwell::Zip {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Converts a count to a whole number, nearest value and ties to even, as the count
// boxes always have; a value outside the 32-bit range is an overflow.
std::int32_t ToCount(double value) {
    const double rounded = std::nearbyint(value);
    if (!(rounded >= double(std::numeric_limits<std::int32_t>::min()) &&
          rounded <= double(std::numeric_limits<std::int32_t>::max()))) {
        throw Failure("Overflow");
    }
    return static_cast<std::int32_t>(rounded);
}

std::int32_t CheckedResult(std::int64_t value) {
    if (value > std::numeric_limits<std::int32_t>::max() ||
        value < std::numeric_limits<std::int32_t>::min()) {
        throw Failure("Overflow");
    }
    return static_cast<std::int32_t>(value);
}

}  // namespace

bool hasOnlyZipChars(std::string_view word) noexcept {
    for (char c : word) {
        if (!IsZipChar(c)) return false;
    }
    return true;
}

std::optional<double> NumericValue(std::string_view text) {
    std::size_t i = 0;
    std::size_t n = text.size();
    while (i < n && IsBlank(text[i])) ++i;
    while (n > i && IsBlank(text[n - 1])) --n;
    std::string plain;  // the number without its grouping commas, for strtod
    if (i < n && (text[i] == '+' || text[i] == '-')) plain.push_back(text[i++]);
    bool digits = false;
    while (i < n && (IsDigit(text[i]) || text[i] == ',')) {
        if (text[i] != ',') plain.push_back(text[i]), digits = true;
        ++i;
    }
    if (i < n && text[i] == '.') {
        plain.push_back(text[i++]);
        while (i < n && IsDigit(text[i])) plain.push_back(text[i++]), digits = true;
    }
    if (!digits) return std::nullopt;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        plain.push_back(text[i++]);
        if (i < n && (text[i] == '+' || text[i] == '-')) plain.push_back(text[i++]);
        bool exponentDigits = false;
        while (i < n && IsDigit(text[i])) plain.push_back(text[i++]), exponentDigits = true;
        if (!exponentDigits) return std::nullopt;
    }
    if (i != n) return std::nullopt;
    errno = 0;
    const double value = std::strtod(plain.c_str(), nullptr);
    return value;  // a huge exponent gives infinity, which the conversion reports
}

bool IsNumeric(std::string_view text) {
    return NumericValue(text).has_value();
}

namespace {

// The statements of FindELines. `b` is the last line for a below option, unknown (absent)
// while a scan streams; the result is then the window's last line with kToTheEnd for "b".
std::int64_t FarEnd(std::int32_t a, std::optional<std::int32_t> b, ModeSource& mode,
                    ErrorReporter& reporter, CountCache* cache, WindowFacts* facts) {
    Trap trap(reporter, tags::kFindELines);
    std::int64_t result = 0;
    std::int64_t k = 0;
    int option = 0;
    // Reads a count box: not numeric gives 0 silently, out of range is reported.
    auto countFrom = [&](int testLine, int convertLine, std::string text, std::string* seen,
                         std::optional<double>* seenValue, bool* known) {
        std::optional<double> value;
        trap(testLine, [&] {
            if (cache != nullptr && *known && *seen == text) {
                value = *seenValue;
                return;
            }
            value = NumericValue(text);
            if (cache != nullptr) *seen = std::move(text), *seenValue = value, *known = true;
        });
        if (value) trap(convertLine, [&] { k = ToCount(*value); });
    };
    CountCache none;
    CountCache& counts = cache != nullptr ? *cache : none;

    trap(100, [&] { option = mode.SelectedOption(); });
    if (facts != nullptr) facts->option = option;
    if (IsBelowGroup(option)) {
        if (option == 9) k = 1;
        if (option == 8) k = 2;
        if (option == 7) {
            countFrom(114, 116, mode.Text2(), &counts.text2, &counts.value2, &counts.known2);
        }
        if (option == 10) {
            if (!b) {
                if (facts != nullptr) facts->k = INT64_MAX;
                return kToTheEnd;
            }
            k = *b;
        }
        if (facts != nullptr) facts->k = k;
        if (!b) {
            // The window's last line before it is cut at the last line of the file.
            std::int64_t end = kToTheEnd;
            trap(122, [&] { end = CheckedResult(std::int64_t(a) + k); });
            return end;
        }
        bool beyond = true;
        if (trap(122, [&] { beyond = CheckedResult(std::int64_t(a) + k) > *b; })) {
            result = beyond ? *b : a + k;
        } else {
            result = *b;
        }
    } else {
        if (!b) return a;
        if (option == 2) k = 1;
        if (option == 3) k = 2;
        if (option == 4) {
            countFrom(144, 146, mode.Text1(), &counts.text1, &counts.value1, &counts.known1);
        }
        if (option == 5) k = *b;
        if (facts != nullptr) facts->k = k;
        bool before = true;
        if (trap(152, [&] { before = CheckedResult(std::int64_t(*b) - k) < a; })) {
            result = before ? a : *b - k;
        } else {
            result = a;
        }
    }
    return result;
}

}  // namespace

std::int32_t FindELines(std::int32_t a, std::int32_t b, ModeSource& mode, ErrorReporter& reporter,
                        CountCache* cache, WindowFacts* facts) {
    return static_cast<std::int32_t>(FarEnd(a, b, mode, reporter, cache, facts));
}

std::int64_t FindELinesBelow(std::int32_t a, ModeSource& mode, ErrorReporter& reporter,
                             CountCache* cache, WindowFacts* facts) {
    return FarEnd(a, std::nullopt, mode, reporter, cache, facts);
}

}  // namespace tarnwell::Zip
