// The pieces the row formats are written from: JSON strings and CSV fields escaped a word at
// a time, and line numbers counted on in their digits, against plain byte-by-byte readings.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "output/JsonLines.h"
#include "output/Records.h"
#include "output/RowText.h"

namespace tarnwell {
namespace {

// JSON string escaping as the format defines it, one byte at a time.
std::string JsonReference(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\b' || c == '\f' || c == '\n' || c == '\r' || c == '\t') {
            out += '\\';
            out += "bfnrt"[std::string_view("\b\f\n\r\t").find(c)];
        } else if (byte < 0x20) {
            out += "\\u00";
            out += "0123456789abcdef"[byte >> 4];
            out += "0123456789abcdef"[byte & 15];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string CsvReference(std::string_view field, bool safe) {
    const bool formula = safe && StartsFormula(field);
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        return (formula ? "'" : "") + std::string(field);
    }
    std::string out = formula ? "\"'" : "\"";
    for (const char c : field) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// Every length up to three words, with one byte of a kind at every place in it: the byte
// tested alone, in a whole word, or in the last word that overlaps the one before.
TEST(RowTextTest, EscapesMatchByteByByteReadingAtEveryPlace) {
    const std::vector<char> specials = {'"',    '\\',   '\n',   '\r', '\t', '\x01', '\x1f', ',',
                                        '\x7f', '\x80', '\xe9', ' ',  '=',  '\0',   '\b',   '\f'};
    for (std::size_t size = 0; size <= 25; ++size) {
        for (std::size_t at = 0; at <= size; ++at) {
            for (const char special : specials) {
                std::string text(size, 'a');
                if (at < size) text[at] = special;
                SCOPED_TRACE(testing::Message()
                             << "size " << size << ", byte "
                             << int(static_cast<unsigned char>(special)) << " at " << at);
                std::string json;
                AppendJsonString(json, text);
                EXPECT_EQ(json, JsonReference(text));
                const bool ascii =
                    text.find_first_of(std::string("\x80\xe9", 2)) == std::string::npos;
                EXPECT_EQ(PlainJsonAscii(text), ascii && JsonReference(text).size() == size + 2);
                for (const bool safe : {false, true}) {
                    std::string csv;
                    AppendCsvField(csv, text, safe);
                    EXPECT_EQ(csv, CsvReference(text, safe));
                }
            }
        }
    }
}

TEST(RowTextTest, CountingDigitsAgreeWithTheNumberWritten) {
    CountingDigits digits;
    std::vector<std::uint64_t> numbers;
    for (std::uint64_t n = 0; n <= 1100; ++n) numbers.push_back(n);  // across 9, 99 and 999
    for (const std::uint64_t n :
         {std::uint64_t(5), std::uint64_t(4), std::uint64_t(99999), std::uint64_t(100000),
          std::uint64_t(100001), std::uint64_t(7), std::uint64_t(8), std::uint64_t(9),
          std::uint64_t(10), std::uint64_t(18446744073709551614u),
          std::uint64_t(18446744073709551615u), std::uint64_t(0), std::uint64_t(1)}) {
        numbers.push_back(n);
    }
    for (const std::uint64_t n : numbers) EXPECT_EQ(digits.Of(n), std::to_string(n));
}

}  // namespace
}  // namespace tarnwell
