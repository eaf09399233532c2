// HTML laid out as a browser lays it out, checked against a text browser's dump: every
// line of the dump that holds a state and a ZIP Code is a line of the converted text, and
// every such line of the text is one of the dump. Real pages (tests/fixtures/documents/html)
// and pages made here with the shapes that matter: cells holding blocks, lists, rules.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "engine/documents/Documents.h"
#include "tests/inputs/TempTree.h"
#include "tests/support/RunProgram.h"

namespace tarnwell::documents {
namespace {

using testing::ProgramResult;
using testing::ShellQuoted;

// The words of a line without a browser's list marks ("•", "1.") and column padding.
std::string Normalised(const std::string& line) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while ((at = line.find_first_not_of(' ', at)) != std::string::npos) {
        const std::size_t end = std::min(line.find(' ', at), line.size());
        words.push_back(line.substr(at, end - at));
        at = end;
    }
    static const std::regex kMark("\xE2\x80\xA2|\\*|\\+|o|-|[0-9]+\\.|[a-z]\\.");
    std::size_t first = 0;
    while (first < words.size() && first < 1 && std::regex_match(words[first], kMark)) ++first;
    std::string joined;
    for (std::size_t i = first; i < words.size(); ++i) {
        if (!joined.empty()) joined += ' ';
        joined += words[i];
    }
    return joined;
}

std::set<std::string> AddressLines(const std::string& text) {
    static const std::regex kZipLine("\\b[A-Z]{2},? [0-9]{5}(-[0-9]{4})?\\b");
    std::set<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = text.substr(at, end - at);
        if (std::regex_search(line, kZipLine)) lines.insert(Normalised(line));
        at = end + 1;
    }
    return lines;
}

class HtmlLayoutTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::system("command -v w3m >/dev/null 2>&1") != 0) {
            GTEST_SKIP() << "w3m is not installed (scripts/install-deps installs it)";
        }
    }
    // The dump of a text browser wide enough that no line of a page wraps.
    std::string BrowserDump(const std::string& path) {
        const ProgramResult r = testing::RunProgram(
            "w3m -dump -cols 4000 -T text/html -I UTF-8 -O UTF-8 " + ShellQuoted(path),
            tree.Root());
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    }
    void ExpectBrowserAddressLines(const std::string& path) {
        const std::string page = testing::ReadWholeFile(path);
        const std::optional<std::string> text = ConvertToText(page, path, std::size_t(64) << 20);
        ASSERT_TRUE(text) << path;
        const std::set<std::string> ours = AddressLines(*text);
        const std::set<std::string> browser = AddressLines(BrowserDump(path));
        EXPECT_FALSE(browser.empty()) << path << " holds no address line";
        EXPECT_EQ(ours, browser) << path;
    }
    testing::TempTree tree;
};

TEST_F(HtmlLayoutTest, RealPagesGiveTheBrowsersAddressLines) {
    std::vector<std::string> pages;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(TARNWELL_FIXTURES) + "/html")) {
        if (entry.path().extension() == ".html") pages.push_back(entry.path());
    }
    ASSERT_FALSE(pages.empty());
    for (const std::string& page : pages) ExpectBrowserAddressLines(page);
}

// The shapes of generated documentation and of mail written as HTML: a field list whose
// cells hold paragraphs, a layout row of an address block beside short cells, an order
// table of paragraphs, list items holding paragraphs, rules, and a table in a table.
TEST_F(HtmlLayoutTest, TablesListsAndRulesGiveTheBrowsersAddressLines) {
    const std::string page =
        "<!DOCTYPE html><html><body>"
        "<table class=\"docutils field-list\"><tbody>"
        "<tr><th class=\"field-name\">Address:</th><td class=\"field-body\"><p>12 Main St, "
        "Springfield, IL 62701</p></td></tr>"
        "<tr><th>Contact:</th><td><p>Attn: Orders, 400 Elm Ave, Portland, OR 97205</p></td></tr>"
        "</tbody></table>"
        "<table><tr><td valign=\"top\"><div>Acme Supply</div><div>55 Dock St</div>"
        "<div>Tacoma, WA 98402</div></td><td valign=\"top\"><p>Qty</p></td>"
        "<td valign=\"top\"><p class=\"MsoNormal\">3</p></td></tr>"
        "<tr><td><p class=\"MsoNormal\">Ship to</p></td><td><p class=\"MsoNormal\">9 Oak Rd, "
        "Dayton, OH 45402</p></td><td><p>2</p></td></tr></table>"
        "<ul><li><p>Bill to PO Box 7, Austin, TX 78701</p></li>"
        "<li><p>Return to</p><ol><li>1 Loop Rd, Chicago, IL 60601-1234</li></ol></li></ul>"
        "<hr><p>Head office: 77 Bay St, Boston, MA 02110</p><hr>"
        "<table><tr><td><table><tr><td>Branch</td><td>5 Pine St, Denver, CO 80202</td></tr>"
        "</table></td><td>open</td></tr></table>"
        "</body></html>";
    ExpectBrowserAddressLines(tree.File("order.html", page));
}

}  // namespace
}  // namespace tarnwell::documents
