#pragma once

// What every converted text must be, whatever the document: lines ended by LF, no CR, no
// trailing blank on a line, no no-break space left.
#include <cstdlib>
#include <string>
#include <string_view>

namespace tarnwell::fuzz {

inline void Check(bool condition) {
    if (!condition) std::abort();
}

inline void CheckConvertedText(std::string_view text) {
    Check(text.empty() || text.back() == '\n');
    Check(text.find('\r') == std::string_view::npos);
    Check(text.find(" \n") == std::string_view::npos);
    Check(text.find("\t\n") == std::string_view::npos);
    Check(text.find("\xC2\xA0") == std::string_view::npos);
}

// Bytes that are valid UTF-8 (the decoders must produce nothing else).
inline bool IsUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        std::size_t len = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
        if (len == 0 || i + len > bytes.size()) return false;
        for (std::size_t k = 1; k < len; ++k) {
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
        }
        i += len;
    }
    return true;
}

}  // namespace tarnwell::fuzz
