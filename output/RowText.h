#pragma once

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/Text.h"

namespace tarnwell {

// Pieces the row formats are written from, each straight into room the caller has sized.

// Copies `size` bytes to `to` and returns the end. Short copies, the most common by far in
// rows and their prefixes, are a few moves instead of a library call.
inline char* CopyBytes(char* to, const char* from, std::size_t size) {
    if (size <= 16) {
        if (size >= 8) {
            std::uint64_t head;
            std::uint64_t tail;
            std::memcpy(&head, from, 8);
            std::memcpy(&tail, from + size - 8, 8);
            std::memcpy(to, &head, 8);
            std::memcpy(to + size - 8, &tail, 8);
        } else if (size >= 4) {
            std::uint32_t head;
            std::uint32_t tail;
            std::memcpy(&head, from, 4);
            std::memcpy(&tail, from + size - 4, 4);
            std::memcpy(to, &head, 4);
            std::memcpy(to + size - 4, &tail, 4);
        } else {
            for (std::size_t i = 0; i < size; ++i) to[i] = from[i];
        }
        return to + size;
    }
    std::memcpy(to, from, size);
    return to + size;
}

inline char* CopyBytes(char* to, std::string_view bytes) {
    return CopyBytes(to, bytes.data(), bytes.size());
}

// The decimal digits of a number that mostly grows by one from one call to the next (line
// and block numbers): counting on in the digits already written costs less than writing
// the number anew.
class CountingDigits {
  public:
    [[gnu::always_inline]] std::string_view Of(std::uint64_t number) {
        char* const end = digits_.data() + digits_.size();
        if (number != number_ + 1 || number == 0 || length_ == 0 || end[-1] == '9') {
            return Anew(number);
        }
        ++end[-1];
        number_ = number;
        return {end - length_, length_};
    }

  private:
    // Counting on past a 9, or any other number.
    [[gnu::noinline]] std::string_view Anew(std::uint64_t number) {
        char* const end = digits_.data() + digits_.size();
        if (number == number_ + 1 && number != 0 && length_ > 0) {
            char* const first = end - length_;
            char* at = end;
            while (at != first && at[-1] == '9') *--at = '0';
            if (at != first) {
                ++at[-1];
            } else {
                first[-1] = '1';  // 999 + 1: one digit more
                ++length_;
            }
        } else {
            length_ = static_cast<std::size_t>(
                std::to_chars(digits_.data(), digits_.data() + digits_.size(), number).ptr -
                digits_.data());
            std::memmove(end - length_, digits_.data(), length_);
        }
        number_ = number;
        return {end - length_, length_};
    }

    std::array<char, 24> digits_{};  // the last number's digits, at the end
    std::size_t length_ = 0;
    std::uint64_t number_ = 0;
};

// Tests of eight bytes at a time (a word read in the machine's order): true when some byte
// is below `n` (at most 0x80), or equal to `c`.
constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
constexpr bool AnyBelow(std::uint64_t word, unsigned n) {
    return ((word - kOnes * n) & ~word & kHighBits) != 0;
}
constexpr bool AnyEqual(std::uint64_t word, unsigned char c) {
    const std::uint64_t x = word ^ (kOnes * c);
    return ((x - kOnes) & ~x & kHighBits) != 0;
}

// Applies `special` (a test of a word) to all of `bytes`, the last word overlapping the one
// before it; bytes short of a word are tested one by one with `byteSpecial`. True when
// no word or byte is special.
template <class WordTest, class ByteTest>
inline bool NoneSpecial(std::string_view bytes, WordTest special, ByteTest byteSpecial) {
    const std::size_t size = bytes.size();
    if (size < 8) {
        for (const char c : bytes) {
            if (byteSpecial(static_cast<unsigned char>(c))) return false;
        }
        return true;
    }
    std::uint64_t word;
    for (std::size_t i = 0; i + 8 < size; i += 8) {
        std::memcpy(&word, bytes.data() + i, 8);
        if (special(word)) return false;
    }
    std::memcpy(&word, bytes.data() + size - 8, 8);
    return !special(word);
}

// True when every byte is below 0x80.
inline bool AllAscii(std::string_view bytes) {
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + i, 8);
        if ((word & 0x8080808080808080ull) != 0) return false;
    }
    for (; i < bytes.size(); ++i) {
        if (static_cast<unsigned char>(bytes[i]) >= 0x80) return false;
    }
    return true;
}

// A row as UTF-8 (see RowToUtf8): the row itself where it is UTF-8 already, else its
// Windows-1252 reading, made in `scratch`.
inline std::string_view RowAsUtf8(std::string_view row, std::string& scratch) {
    if (AllAscii(row) || IsValidUtf8(row)) return row;
    scratch = RowToUtf8(row);
    return scratch;
}

// How each byte is written inside a JSON string: 0 as it is; otherwise the letter after
// the backslash ('u' for \u00XX).
inline constexpr std::array<char, 256> kJsonEscapes = [] {
    std::array<char, 256> table{};
    for (int c = 0; c < 0x20; ++c) table[static_cast<std::size_t>(c)] = 'u';
    table['"'] = '"';
    table['\\'] = '\\';
    table['\b'] = 'b';
    table['\f'] = 'f';
    table['\n'] = 'n';
    table['\r'] = 'r';
    table['\t'] = 't';
    return table;
}();

// The most bytes WriteJsonString writes for `size` bytes of text.
constexpr std::size_t JsonStringRoom(std::size_t size) {
    return 6 * size + 2;
}

// True when `bytes` are ASCII that a JSON string holds as they are (no control, quote or
// backslash): the text is then written by a plain copy.
inline bool PlainJsonAscii(std::string_view bytes) {
    return NoneSpecial(
        bytes,
        [](std::uint64_t word) {
            return (word & kHighBits) != 0 || AnyBelow(word, 0x20) || AnyEqual(word, '"') ||
                   AnyEqual(word, '\\');
        },
        [](unsigned char c) { return c >= 0x80 || kJsonEscapes[c] != 0; });
}

// Writes `text` (UTF-8) as a JSON string, quotes included; returns the end.
inline char* WriteJsonString(char* to, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    *to++ = '"';
    if (NoneSpecial(
            text,
            [](std::uint64_t word) {
                return AnyBelow(word, 0x20) || AnyEqual(word, '"') || AnyEqual(word, '\\');
            },
            [](unsigned char c) { return kJsonEscapes[c] != 0; })) {
        to = CopyBytes(to, text);
        *to++ = '"';
        return to;
    }
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const char escape = kJsonEscapes[byte];
        if (escape == 0) {
            *to++ = c;
        } else if (escape != 'u') {
            *to++ = '\\';
            *to++ = escape;
        } else {
            std::memcpy(to, "\\u00", 4);
            to[4] = kHex[byte >> 4];
            to[5] = kHex[byte & 15];
            to += 6;
        }
    }
    *to++ = '"';
    return to;
}

// The bytes that make a CSV field quoted: the comma, the quote, CR and LF.
inline constexpr std::array<bool, 256> kCsvQuoted = [] {
    std::array<bool, 256> table{};
    table[','] = table['"'] = table['\r'] = table['\n'] = true;
    return table;
}();

// The most bytes WriteCsvField writes for a field of `size` bytes.
constexpr std::size_t CsvFieldRoom(std::size_t size) {
    return 2 * size + 3;
}

// True when a spreadsheet opening the text as a cell would take it for a formula: it
// starts with =, +, -, @, a TAB or a CR.
bool StartsFormula(std::string_view text);

// Writes one CSV field (see AppendCsvField); returns the end.
inline char* WriteCsvField(char* to, std::string_view field, bool spreadsheetSafe) {
    const bool formula = spreadsheetSafe && StartsFormula(field);
    const bool quoted = !NoneSpecial(
        field,
        [](std::uint64_t word) {
            return AnyEqual(word, ',') || AnyEqual(word, '"') || AnyEqual(word, '\r') ||
                   AnyEqual(word, '\n');
        },
        [](unsigned char c) { return kCsvQuoted[c]; });
    if (!quoted) {
        if (formula) *to++ = '\'';
        return CopyBytes(to, field);
    }
    *to++ = '"';
    if (formula) *to++ = '\'';
    for (const char c : field) {
        if (c == '"') *to++ = '"';
        *to++ = c;
    }
    *to++ = '"';
    return to;
}

}  // namespace tarnwell
