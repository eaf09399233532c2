/*
 * Turns a row's raw bytes into text for a person: the whole row is read as UTF-8 when every
 * sequence in it is well formed, and otherwise every byte is read as one Windows-1252 character.
 * DecodeUtf8At is the one validator, used by IsValidUtf8 and by the decoding loops in DecodeRow
 * and RowLength. Those loops run only after the whole row has passed validation, so they never see
 * a zero length and always advance. RowLength counts exactly the UTF-16 units DecodeRow would
 * emit.
 */
#include "engine/Text.h"

#include <array>
#include <cstdint>

namespace tarnwell {
namespace {

// Windows-1252 for 0x80..0x9F; the five unassigned codes map to the C1 control of the
// same value, as the Windows conversion does. Every other byte is its own code point.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Length of the UTF-8 sequence starting at bytes[i] and its code point, or 0 when the
// bytes there are not a well-formed sequence (overlong forms and surrogates included).
std::size_t DecodeUtf8At(std::string_view bytes, std::size_t i, char32_t& cp) {
    const auto b0 = static_cast<unsigned char>(bytes[i]);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    std::size_t len;
    char32_t min;
    // C0 and C1 are left out because they could only start overlong two-byte forms, and F5 and
    // above would exceed 0x10FFFF.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the row fails here rather than reading past it.
    if (bytes.size() - i < len) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(bytes[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // The minimum rejects overlong forms: E0 80 80 decodes to 0, which is below 0x800.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

bool IsAscii(std::string_view bytes) {
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

}  // namespace

char16_t Cp1252ToUnicode(unsigned char code) {
    // Example: 0x80 gives U+20AC, while 0xA9 stays U+00A9.
    return (code >= 0x80 && code <= 0x9F) ? kCp1252High[code - 0x80] : char16_t(code);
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

bool IsValidUtf8(std::string_view bytes) {
    char32_t cp;
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t len = DecodeUtf8At(bytes, i, cp);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

std::u16string DecodeRow(std::string_view bytes) {
    std::u16string text;
    text.reserve(bytes.size());
    if (IsValidUtf8(bytes)) {
        char32_t cp;
        for (std::size_t i = 0; i < bytes.size();) {
            i += DecodeUtf8At(bytes, i, cp);
            // Example: U+1F600 minus 0x10000 is 0xF600, which gives D83D then DE00.
            if (cp >= 0x10000) {
                cp -= 0x10000;
                text.push_back(char16_t(0xD800 + (cp >> 10)));
                text.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
            } else {
                text.push_back(char16_t(cp));
            }
        }
    } else {
        // One bad sequence anywhere sends the whole row to Windows-1252, one unit per byte.
        for (char c : bytes) text.push_back(Cp1252ToUnicode(static_cast<unsigned char>(c)));
    }
    return text;
}

std::string RowToUtf8(std::string_view bytes) {
    // ASCII is also valid UTF-8; the ASCII check is only a faster first test.
    if (IsAscii(bytes) || IsValidUtf8(bytes)) return std::string(bytes);
    std::string text;
    text.reserve(bytes.size() * 2);
    for (char c : bytes) AppendUtf8(text, Cp1252ToUnicode(static_cast<unsigned char>(c)));
    return text;
}

std::size_t RowLength(std::string_view bytes) {
    if (IsAscii(bytes)) return bytes.size();
    if (!IsValidUtf8(bytes)) return bytes.size();  // one unit per Windows-1252 byte
    std::size_t units = 0;
    char32_t cp;
    for (std::size_t i = 0; i < bytes.size();) {
        i += DecodeUtf8At(bytes, i, cp);
        units += cp >= 0x10000 ? 2 : 1;
    }
    return units;
}

}  // namespace tarnwell
