// Documents built to hurt: nesting deeper than any stack, markup that multiplies, parts
// that lie about their size. Each converts or fails with its one description; none may
// crash the program or take memory beyond the budget.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/documents/Converters.h"
#include "engine/documents/Documents.h"
#include "tests/documents/DocumentFixtures.h"

namespace tarnwell::documents {
namespace {

constexpr std::size_t kBudget = std::size_t(256) << 20;

std::string Outcome(const std::string& bytes, const std::string& path,
                    std::size_t budget = kBudget) {
    try {
        const std::optional<std::string> text = ConvertToText(bytes, path, budget);
        return text ? *text : "<not a document>";
    } catch (const DocumentError& e) {
        return std::string("failure: ") + e.what();
    }
}

std::string Repeat(const std::string& piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

TEST(HostileDocumentTest, DeeplyNestedMarkupIsWalkedWithoutRecursion) {
    constexpr std::size_t kDepth = 100000;
    EXPECT_EQ(Outcome("<!DOCTYPE html>" + Repeat("<div>", 5000) + "9 Elm St, Elm WA 98001",
                      "/in/deep.html"),
              "9 Elm St, Elm WA 98001\n");
    // Deeper than any real page: refused before the parser would spend minutes on it.
    EXPECT_EQ(Outcome("<!DOCTYPE html>" + Repeat("<div>", kDepth), "/in/deeper.html"),
              std::string("failure: ") + failures::kHtmlTooDeep);
    // Paragraphs and list items left open do not nest (a paragraph in an item is a line).
    EXPECT_EQ(
        Outcome("<!DOCTYPE html>" + Repeat("<p>a<li>b", kDepth / 10), "/in/flat.html").substr(0, 8),
        "a\n\nb\na\nb");
    EXPECT_EQ(Outcome(testing::MakeDocx(Repeat("<w:sdt><w:sdtContent>", kDepth) +
                                        testing::WordParagraph("9 Elm St, Elm WA 98001") +
                                        Repeat("</w:sdtContent></w:sdt>", kDepth)),
                      "/in/deep.docx"),
              "9 Elm St, Elm WA 98001\n");
}

TEST(HostileDocumentTest, DeeplyNestedMessagesAreReadOrRefused) {
    const std::string address = "Content-Type: text/plain\r\n\r\n9 Elm St, Elm WA 98001\r\n";
    // Multiparts inside multiparts, each with its own boundary; forwarded messages inside
    // forwarded messages.
    const auto multiparts = [&](int depth) {
        std::string mail = "From: a@example.com\r\nMIME-Version: 1.0\r\n";
        for (int i = 0; i < depth; ++i) {
            mail += "Content-Type: multipart/mixed; boundary=\"b" + std::to_string(i) +
                    "\"\r\n\r\n--b" + std::to_string(i) + "\r\n";
        }
        return mail + address;
    };
    const auto forwarded = [&](int depth) {
        std::string mail = "From: a@example.com\r\nMIME-Version: 1.0\r\n";
        for (int i = 0; i < depth; ++i) mail += "Content-Type: message/rfc822\r\n\r\n";
        return mail + address;
    };
    // What the parser follows is read; past its own limit, one report instead of silence.
    const std::string read = "9 Elm St, Elm WA 98001\n";
    const std::string refused = std::string("failure: ") + failures::kEmailTooDeep;
    const struct {
        std::function<std::string(int)> make;
        int depth;
        const std::string& outcome;
    } cases[] = {
        {multiparts, 5, read},        {multiparts, 1000, read}, {multiparts, 5000, refused},
        {multiparts, 20000, refused}, {forwarded, 5, read},     {forwarded, 1000, refused},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Outcome(c.make(c.depth), "/in/deep.eml"), c.outcome) << c.depth;
    }
}

TEST(HostileDocumentTest, MarkupThatMultipliesStaysWithinTheBudget) {
    // A million tiny elements: the parse takes many times the page's size.
    EXPECT_EQ(Outcome("<!DOCTYPE html>" + Repeat("<br>", 1000000), "/in/many.html",
                      std::size_t(16) << 20),
              std::string("failure: ") + failures::kTooLarge);
    EXPECT_EQ(Outcome(testing::MakeDocx(Repeat("<w:p/>", 1000000)), "/in/many.docx",
                      std::size_t(16) << 20),
              std::string("failure: ") + failures::kTooLarge);
}

// A small archive that would expand a thousand times over is refused for that, early,
// however much memory there is.
TEST(HostileDocumentTest, ADocumentThatGrowsPastAThousandTimesItsSizeIsRefused) {
    const std::string bomb = testing::MakeDocx(Repeat("<w:p/>", 4000000));
    ASSERT_LT(bomb.size() * 1000, std::size_t(64) << 20);
    EXPECT_EQ(Outcome(bomb, "/in/bomb.docx", std::size_t(1) << 40),
              std::string("failure: ") + failures::kGrowsTooMuch);
    // Below the floor, the same growth is read.
    const std::string small = testing::MakeDocx(Repeat("<w:p/>", 40000) +
                                                testing::WordParagraph("9 Elm St, Elm WA 98001"));
    EXPECT_EQ(Outcome(small, "/in/small.docx", std::size_t(1) << 40).substr(0, 4), "\n\n\n\n");
}

}  // namespace
}  // namespace tarnwell::documents
