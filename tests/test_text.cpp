#include <gtest/gtest.h>

#include <string>

#include "engine/Text.h"

namespace tarnwell {
namespace {

struct TextCase {
    std::string bytes;
    std::u16string text;
};

TEST(TextTest, RowsDecodeAsUtf8WhenValidElseWindows1252) {
    const std::vector<TextCase> cases = {
        {"Boston, MA 02101", u"Boston, MA 02101"},
        {"", u""},
        {"Caf\xC3\xA9", u"Caf\u00E9"},  // UTF-8
        {"Caf\xE9", u"Caf\u00E9"},      // Windows-1252
        {"\x80 5 \x93quoted\x94", u"\u20AC 5 \u201Cquoted\u201D"},
        {"\x81\x8D", u"\u0081\u008D"},            // unassigned codes keep their value
        {"\xF0\x9F\x8F\xA0 1", u"\U0001F3E0 1"},  // a surrogate pair
        {"\xC0\xAF", u"\u00C0\u00AF"},            // an overlong form is not UTF-8
        {"\xED\xA0\x80", u"\u00ED\u00A0\u20AC"},  // nor is an encoded surrogate
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(DecodeRow(c.bytes), c.text) << testing::PrintToString(c.bytes);
        EXPECT_EQ(RowLength(c.bytes), c.text.size()) << testing::PrintToString(c.bytes);
    }
}

TEST(TextTest, RowToUtf8KeepsUtf8AndConvertsWindows1252) {
    EXPECT_EQ(RowToUtf8("Caf\xC3\xA9"), "Caf\xC3\xA9");
    EXPECT_EQ(RowToUtf8("Caf\xE9 \x80"), "Caf\xC3\xA9 \xE2\x82\xAC");
}

}  // namespace
}  // namespace tarnwell
