/*
 * Converts between UTF-8 text and single-byte Windows-1252 codes. Encode decodes the text to
 * UTF-16 and gives each unit one byte, with kUnrepresentable for a unit that has no code. Decode
 * maps each byte through Cp1252ToUnicode and appends that character's UTF-8.
 */
#include "inputs/Cp1252.h"

#include "engine/Text.h"

namespace tarnwell::cp1252 {
namespace {

unsigned char CodeOf(char16_t unit) {
    // ASCII and Latin-1 above 0x9F are their own codes; the 0x80..0x9F row is looked up.
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return static_cast<unsigned char>(unit);
    // Only the 32 codes from 0x80 to 0x9F are searched; a unit found among none of them falls
    // through to kUnrepresentable.
    for (unsigned code = 0x80; code <= 0x9F; ++code) {
        if (Cp1252ToUnicode(static_cast<unsigned char>(code)) == unit) {
            return static_cast<unsigned char>(code);
        }
    }
    return kUnrepresentable;
}

}  // namespace

std::string Encode(std::string_view text) {
    const std::u16string units = DecodeRow(text);
    std::string codes;
    codes.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        // A high surrogate followed by a low one is a single character, so the pair yields exactly
        // one byte, not two.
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
        AppendUtf8(text, Cp1252ToUnicode(code));
    }
    return text;
}

}  // namespace tarnwell::cp1252
