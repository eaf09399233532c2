#include "inputs/Cp1252.h"

#include <array>

#include "engine/Text.h"

namespace tarnwell::cp1252 {
namespace {

// Unicode of the codes 0x80..0x9F; every other code is its own code point.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

unsigned char CodeOf(char16_t unit) {
    for (std::size_t i = 0; i < kHigh.size(); ++i) {
        if (kHigh[i] == unit) return static_cast<unsigned char>(0x80 + i);
    }
    // ASCII and Latin-1 above 0x9F are their own codes; other C1 controls and everything
    // beyond Latin-1 have none.
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return static_cast<unsigned char>(unit);
    return kUnrepresentable;
}

void AppendUtf8(std::string& out, char16_t u) {
    if (u < 0x80) {
        out.push_back(char(u));
    } else if (u < 0x800) {
        out.push_back(char(0xC0 | (u >> 6)));
        out.push_back(char(0x80 | (u & 0x3F)));
    } else {
        out.push_back(char(0xE0 | (u >> 12)));
        out.push_back(char(0x80 | ((u >> 6) & 0x3F)));
        out.push_back(char(0x80 | (u & 0x3F)));
    }
}

}  // namespace

std::string Encode(std::string_view text) {
    const std::u16string units = DecodeRow(text);
    std::string codes;
    codes.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            ++i;  // one character beyond the Basic Multilingual Plane
            codes.push_back(char(kUnrepresentable));
            continue;
        }
        codes.push_back(char(CodeOf(u)));
    }
    return codes;
}

std::string Decode(std::string_view codes) {
    std::string text;
    text.reserve(codes.size() * 2);
    for (char c : codes) {
        const auto code = static_cast<unsigned char>(c);
        AppendUtf8(text, (code >= 0x80 && code <= 0x9F) ? kHigh[code - 0x80] : char16_t(code));
    }
    return text;
}

}  // namespace tarnwell::cp1252
