#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Address.h"
#include "engine/StrictZip.h"
#include "engine/Zip.h"

namespace tarnwell {
namespace {

struct ZipCase {
    std::string text;
    bool expected;
};

TEST(ZipTest, LastSpaceSeparatedWordDecides) {
    const std::vector<ZipCase> cases = {
        {"Springfield, IL 62704", true},
        {"Springfield, IL 62704-1234", true},
        {"Springfield, IL 62704   ", true},
        {"   62704", true},
        {"62704", true},
        {"Springfield, IL 62704 USA", false},
        {"IL 62704.", false},
        {"IL 62704,", false},
        {"Page 3", true},
        {"Tel 555-1234", true},
        {"------", true},
        {"-", true},
        {"IL\t62704", false},
        {"IL 62704\t", false},
        {"12a45", false},
        {"1234567890", true},
        {"", false},
        {"    ", false},
        {"IL 62704\xC2\xA0", false},             // a no-break space is part of the word
        {"IL \xEF\xBC\x96\xEF\xBC\x92", false},  // full-width digits are not digits
        {"IL 62704\xE2\x80\x93"
         "1234",
         false},                             // an en dash is not a hyphen
        {"Springfield IL\r\n62704", false},  // a paragraph whose last line has no space
        {"Springfield IL 62704\r\nX 62704", true},
    };
    for (const ZipCase& c : cases) {
        EXPECT_EQ(Zip::hasZipCode(c.text), c.expected) << '"' << c.text << '"';
    }
}

TEST(StrictZipTest, AddressLastLinesAsPeopleWriteThemAndTheirLookAlikes) {
    const std::vector<ZipCase> cases = {
        // ZIP codes: 5 digits, 5+4, 9 digits
        {"Dayton, OH 45402", true},
        {"Dayton, OH 45402-1817", true},
        {"Dayton, OH 45402   ", true},
        {"OH 45402", true},
        {"Dallas, TX 752011234", true},
        {"Dayton, OH 4540", false},
        {"Dayton, OH 454021", false},
        {"Dayton, OH 45402-181", false},
        {"Dayton, OH 45402--1817", false},
        {"Dayton, OH 4540-21817", false},
        {"Dayton, OH\t45402", false},
        {"45402", false},
        {"", false},
        // state codes in any case, one trailing comma or period
        {"Chicago, Il 60601", true},
        {"chicago il 60615", true},
        {"pembroke pines, fl 33029", true},
        {"Dayton OH, 45402", true},
        {"Dayton OH. 45402", true},
        {"Dayton OH,, 45402", false},
        {"Dayton, O.H. 45402", false},  // only the codes of names of two words take dots
        {"San Juan, PR 00901", true},
        {"Washington, DC 20515", true},
        {"APO AE 09012", true},
        {"FPO AP 96601-1234", true},
        {"Hagatna, GU 96910", true},
        {"Saipan, MP 96950", true},
        {"Pago Pago, AS 96799", true},
        {"Honolulu, HI 96813", true},
        {"St. Thomas, VI 00802", true},
        {"Ottawa, ON 45402", false},
        // full names in any case, several words, split by commas
        {"Dayton, Ohio 45402", true},
        {"Dayton, OHIO, 45402", true},
        {"Albany, New York 12207", true},
        {"Albany, new   york 12207", true},
        {"ROCHESTER, NEW, YORK 14606", true},
        {"Albany, York 12207", false},
        {"Charleston, West Virginia 25301", true},
        {"Washington, District of Columbia 20001", true},
        {"Saipan, Northern Mariana Islands 96950", true},
        {"Saipan, Mariana Islands 96950", false},
        // no state: a city right before the ZIP code, with a delivery line on the line
        {"Evanston, 60201", false},
        {"1044 Lake Shore Boulevard, Evanston, 60202", true},
        {"Winston-Salem, 27101", false},
        {"Evanston 60201", false},
        {"Version 2, 12345", false},
        {"Room 12, 60201", false},
        // a country after the ZIP code, punctuation after it
        {"Boston, MA 02110-1301 USA", true},
        {"Chicago, IL 60601 USA", true},
        {"San Antonio, TX 78236 US", true},
        {"pembroke pines, fl 33029, usa", true},
        {"Hauppauge, NY 11797 UNITED STATES", true},
        {"Austin, TX 78701, United States of America", true},
        {"Austin, TX 78701 U.S.A.", true},
        {"Austin, TX 78701, U.S.", true},
        {"Boston, MA 02110-1301, USA.", true},
        {"Houston, TX 77056.", true},
        {"Suite 500, Houston, TX, 77056.", true},
        {"Boston, MA 02110-1301,", true},
        {"Dayton, OH 45402..", true},
        // a whole last line followed by more text
        {"Dayton, OH 45402 Canada", true},
        {"Dayton, OH 45402 BUS", true},
        {"OH 45402 BUS", false},
        {"02110-1301 USA", false},
        // the prefix must be assigned, and be the written state's
        {"come in 12345", false},
        {"Come In 12345.", false},
        {"Chicago, IL 10001", false},
        {"Boston, MA 60601", false},
        {"Somewhere, 00123", false},
        {"Lincoln, NE 69500", false},
        {"Bloomington, in 47401", true},
        // the lines that the default rule takes
        {"Suite 220", false},
        {"Page 3", false},
        {"Tel 202-555-0143", false},
        {"-----", false},
        {"Order number 44521", false},
        {"December 12, 2026", false},
        {"Copyright 1999, 2000, 2001", false},
        // a paragraph's last line, with the lines before it as the lines above
        {"Springfield IL\r\n62704", true},
        {"Dayton,\r\nOH 45402", true},
        {"Acme Tools\r\nDayton, Ohio 45402", true},
    };
    for (const ZipCase& c : cases) {
        EXPECT_EQ(Zip::hasStrictZipCode(c.text), c.expected) << '"' << c.text << '"';
        EXPECT_EQ(Zip::PassesZipRule(c.text, true), c.expected) << '"' << c.text << '"';
    }
    EXPECT_TRUE(Zip::PassesZipRule("Page 3", false));
}

TEST(StrictZipTest, ReadsTheCityStateAndFiveDigitZip) {
    const struct {
        std::string text;
        std::string city, state, zip5;
    } cases[] = {
        {"Chicago, Il 60601", "Chicago", "IL", "60601"},
        {"chicago il 60615-1234", "chicago", "IL", "60615"},
        {"Dallas, TX 752011234", "Dallas", "TX", "75201"},
        {"Foundation, Inc., 51 Franklin St, Fifth Floor, Boston, MA 02110-1301, USA.", "Boston",
         "MA", "02110"},
        {"ROCHESTER, NEW, YORK 14606", "ROCHESTER", "NY", "14606"},
        {"Albany, New York 12207", "Albany", "NY", "12207"},
        {"1044 Lake Shore Boulevard, Evanston, 60202", "Evanston", "", "60202"},
        {"OH 45402", "", "OH", "45402"},
    };
    for (const auto& c : cases) {
        Zip::ZipLineParts parts;
        ASSERT_TRUE(Zip::ReadZipLine(c.text, parts)) << c.text;
        EXPECT_EQ(parts.city, c.city) << c.text;
        EXPECT_EQ(parts.state, c.state) << c.text;
        EXPECT_EQ(std::string(parts.zip5), c.zip5) << c.text;
        EXPECT_EQ(parts.zip.substr(0, 5), c.zip5) << c.text;
    }
    Zip::ZipLineParts parts;
    EXPECT_FALSE(Zip::ReadZipLine("Page 3", parts));
}

// A line with the lines above it (nearest last, as in the file) and the line below.
struct ContextCase {
    std::vector<std::string> above;
    std::string line;
    std::optional<std::string> below;
    bool expected;
};

Zip::LineContext MakeContext(const ContextCase& c) {
    Zip::LineContext context;
    context.line = c.line;
    for (auto it = c.above.rbegin(); it != c.above.rend() && context.aboveCount < 3; ++it) {
        if (Zip::IsBlankForAddress(*it)) break;
        context.above[static_cast<std::size_t>(context.aboveCount++)] = *it;
    }
    if (c.below) {
        context.below = *c.below;
        context.hasBelow = true;
    }
    return context;
}

TEST(StrictZipTest, LastLineShapesTakenAndRefusedWithTheLinesAround) {
    const std::vector<ContextCase> cases = {
        // states with dots, in other case, alternates; a hyphen or nothing before the ZIP
        {{}, "New York, N.Y. 10006", {}, true},
        {{}, "Washington, D.C. 20001", {}, true},
        {{}, "Austin Tx - 78755", {}, true},
        {{}, "MICH.49423-9576", {}, true},
        {{}, "Grand Rapids, Mich. 49503", {}, true},
        {{}, "Palo Alto, Calif. 94301", {}, true},
        {{}, "Pittsburgh, Penn. 15213", {}, true},
        {{}, "Santa Fe, N.Mex. 87501", {}, true},
        {{}, "Grand Rapids, mich. 49503", {}, false},  // "mich." is no proper name
        {{}, "Boston, Mich. 02110", {}, false},        // 021 is not Michigan's
        // the state again, a country, closing marks after the ZIP code
        {{}, "NY, 10017 NY", {}, true},
        {{}, "WOODBURY. NY 11797 UNITED STATES US", {}, true},
        {{}, "Boston, MA 02110-1301 U.S.A.", {}, true},
        {{}, " * Boston, MA 02110-1301 USA */", {}, true},
        {{}, "<p>Boston, MA 02110-1301</p>", {}, true},
        // a last line with more text after it, or in code
        {{}, "Boston, MA 02110-1301, USA. Phone +1-617-542-5942", {}, true},
        {{}, "  \"Boston, MA 02110-1301 USA\\n\"", {}, true},
        {{}, "printf(\"Boston, MA 02110-1301 USA\\n\");", {}, true},
        {{}, "Chicago, IL 10001 is here", {}, false},  // not Illinois's prefix
        {{}, "stored in 47401 rows", {}, false},       // no city, no capital
        {{}, "MA 02110 and so on", {}, false},
        // ZIP+4 with an en dash, a figure dash, spaces around the hyphen
        {{}, "Pittsburgh, PA 15213\u20133890", {}, true},
        {{}, "Pittsburgh, PA 15213\u20123890", {}, true},
        {{}, "Pittsburgh, PA 15213 - 3890", {}, true},
        {{}, "Pittsburgh, PA 15213-389", {}, false},
        // the +4 after a blank, where it ends the line
        {{}, "233 S Wacker Dr 60606 6306", {}, true},
        {{}, "233 S Wacker Dr 60606 6306 rows", {}, false},
        // a street without a house number, before a ZIP+4 only
        {{}, "S Wacker Dr 60606 6306", {}, true},
        {{}, "S Wacker Dr 60606", {}, false},
        // the last line split over two lines: the ZIP line is the anchor
        {{"Boston, MA"}, "02110-1301 USA", {}, true},
        {{"Boston, Massachusetts"}, "02110", {}, true},
        {{"Springfield IL"}, "62704", {}, true},
        {{"Boston, MA"}, "60601", {}, false},               // Illinois's prefix
        {{"Boston, MA", ""}, "02110-1301 USA", {}, false},  // a blank line between
        {{"I went to the store in"}, "46201", {}, false},
        {{}, "02110-1301 USA", {}, false},
        // no state: only with a delivery line on the line or the two lines above
        {{"123 Main St"}, "DUNN 28334", {}, true},
        {{"4 Elm Road", "Apt 2"}, "cumming, 30041", {}, true},
        {{"4 Elm Road", "Apt 2", "John Smith"}, "cumming, 30041", {}, false},
        {{}, "233 S Wacker Dr 60606-6306", {}, true},
        {{}, "233 S Wacker Dr lobby 60606", {}, true},  // a unit without a number
        {{}, "(233 S Wacker Dr lobby 60606)", {}, true},
        {{}, "N95W18855 Jay Dr 53051", {}, true},                // a grid's house number
        {{}, "12 Main St, Suite 200, 20350", {}, false},         // the street ends before the unit
        {{}, "1234 COUNTY HWY 60E, Town, CO 12345", {}, false},  // 123 is New York's
        {{}, "60 East Walton Street, 60611", {}, true},
        {{"PO Box 42"}, "Evanston, 60201", {}, true},
        {{"RR 2 Box 15"}, "Evanston 60201", {}, true},
        {{}, "ONE HEALING CENTER LLC, 16444", {}, false},
        {{"12 Main St"}, "ACME LLC, 16444", {}, false},
        {{"12 Main St"}, "Somewhere, 00123", {}, false},  // not an assigned prefix
        // a comment or quote mark opens the line
        {{}, "# Boston, MA 02110", {}, true},
        {{}, "// Boston, MA 02110", {}, true},
        {{}, "> Boston, MA 02110", {}, true},
        // the line below names another country
        {{"25 rue Leblanc"}, "immeuble Le Ponant D, 75015", std::string("Paris, France."), false},
        {{}, "Boston, MA 02110", std::string("France"), false},
        {{}, "Boston, MA 02110", std::string("Tel. 617-555-0100"), true},
        {{}, "Boston, MA 02110", std::string("USA"), true},
    };
    for (const ContextCase& c : cases) {
        EXPECT_EQ(Zip::IsStrictZipLine(MakeContext(c)), c.expected) << '"' << c.line << '"';
        // What the line alone refuses, no context takes.
        if (c.expected) {
            EXPECT_TRUE(Zip::MayBeStrictZipLine(c.line)) << '"' << c.line << '"';
        }
    }
}

TEST(StrictZipTest, APublicParsersOneLineAddressesAndItsNegative) {
    const struct {
        std::string text;
        std::string state, zip5;
    } found[] = {
        {"NY, 10017 NY", "NY", "10017"},
        {"Austin Tx - 78755", "TX", "78755"},
        {"MICH.49423-9576", "MI", "49423"},
        {"1600 Pennsylvania Ave NW, Washington, DC 20500", "DC", "20500"},
    };
    for (const auto& c : found) {
        Zip::ZipLineParts parts;
        ASSERT_TRUE(Zip::ReadZipLine(c.text, parts)) << c.text;
        EXPECT_EQ(parts.state, c.state) << c.text;
        EXPECT_EQ(std::string(parts.zip5), c.zip5) << c.text;
    }
    EXPECT_FALSE(Zip::hasStrictZipCode("ONE HEALING CENTER LLC, 16444"));
}

// The parts of the address a ZIP line ends; each part is a piece of its own line.
TEST(AddressBlockTest, ReadsTheStreetCityStateAndZipOfEachBlock) {
    const struct {
        std::vector<std::string> lines;  // the last is the ZIP line
        std::string street, unit, city, state, zip5;
        int streetLine, cityLine;
    } cases[] = {
        // one line
        {{"51 Franklin St, Fifth Floor, Boston, MA 02110-1301, USA."},
         "51 Franklin St, Fifth Floor",
         "",
         "Boston",
         "MA",
         "02110",
         0,
         0},
        {{"Free Software Foundation, Inc., 51 Franklin St, Boston, MA 02110-1301 USA"},
         "51 Franklin St",
         "",
         "Boston",
         "MA",
         "02110",
         0,
         0},
        {{"1600 Pennsylvania Ave NW Washington DC 20500"},
         "1600 Pennsylvania Ave NW",
         "",
         "Washington",
         "DC",
         "20500",
         0,
         0},
        {{"233 S Wacker Dr 60606-6306"}, "233 S Wacker Dr", "", "", "", "60606", 0, -1},
        {{"60 East Walton Street, 60611"}, "60 East Walton Street", "", "", "", "60611", 0, -1},
        {{"233 S Wacker Dr 60606 6306"}, "233 S Wacker Dr", "", "", "", "60606", 0, -1},
        {{"S Wacker Dr 60606 6306"}, "S Wacker Dr", "", "", "", "60606", 0, -1},
        {{"(233 S Wacker Dr lobby 60606)"}, "233 S Wacker Dr lobby", "", "", "", "60606", 0, -1},
        // grids: Utah's streets, Wisconsin's house numbers
        {{"550 S 400 E #3206, Salt Lake City UT 84111"},
         "550 S 400 E #3206",
         "",
         "Salt Lake City",
         "UT",
         "84111",
         0,
         0},
        {{"6641 N 2200 W Apt D304 Park City, UT 84098"},
         "6641 N 2200 W Apt D304",
         "",
         "Park City",
         "UT",
         "84098",
         0,
         0},
        {{"N95W18855 Jay Dr Menomonee Falls WI 53051"},
         "N95W18855 Jay Dr",
         "",
         "Menomonee Falls",
         "WI",
         "53051",
         0,
         0},
        // units joined ("Suites 1 & 2"); a street without a suffix right before the city
        {{"222 Lenox Rd., Suites 1 & 2, Brooklyn, NY 11226"},
         "222 Lenox Rd., Suites 1 & 2",
         "",
         "Brooklyn",
         "NY",
         "11226",
         0,
         0},
        {{"925 SW 102ND TE, Pembroke Pines, FL 33025, USA"},
         "925 SW 102ND TE",
         "",
         "Pembroke Pines",
         "FL",
         "33025",
         0,
         0},
        // two lines
        {{"Acme Tools", "120 Main Street", "Dayton, OH 45402"},
         "120 Main Street",
         "",
         "Dayton",
         "OH",
         "45402",
         1,
         0},
        {{"\t1234 Market St.", "\tPhiladelphia, PA 19107"},
         "1234 Market St.",
         "",
         "Philadelphia",
         "PA",
         "19107",
         1,
         0},
        {{" * 3200 Park Center Drive, Suite 100", " * Costa Mesa, CA 92626"},
         "3200 Park Center Drive, Suite 100",
         "",
         "Costa Mesa",
         "CA",
         "92626",
         1,
         0},
        // three lines, with a unit line
        {{"Jane Doe", "500 Oak Ave", "Apt. 4B", "Springfield, IL 62704"},
         "500 Oak Ave",
         "Apt. 4B",
         "Springfield",
         "IL",
         "62704",
         2,
         0},
        // a PO box, a rural route
        {{"P.O. Box 1234", "Austin, TX 78767"}, "P.O. Box 1234", "", "Austin", "TX", "78767", 1, 0},
        {{"RR 2 Box 15", "Dunn, NC 28334"}, "RR 2 Box 15", "", "Dunn", "NC", "28334", 1, 0},
        // the ZIP code alone under "City, ST"
        {{"# 51 Franklin Street, Fifth Floor", "# Boston, MA", "# 02110-1301 USA"},
         "51 Franklin Street, Fifth Floor",
         "",
         "Boston",
         "MA",
         "02110",
         2,
         1},
        // the city on the line above a ZIP line with a state and no city
        {{"200 Peabody Pl", "Memphis", "TN 38103"},
         "200 Peabody Pl",
         "",
         "Memphis",
         "TN",
         "38103",
         2,
         1},
        // no state, with a street above
        {{"123 Main St", "DUNN 28334"}, "123 Main St", "", "DUNN", "", "28334", 1, 0},
        // a company's name above is no street; prose above ends the block
        {{"Acme Widgets LLC", "Chicago, IL 60601"}, "", "", "Chicago", "IL", "60601", -1, 0},
        {{"12 Main St",
          "This paragraph goes on and on about something else entirely, long past the length "
          "of any address line one would write on an envelope.",
          "Chicago, IL 60601"},
         "",
         "",
         "Chicago",
         "IL",
         "60601",
         -1,
         0},
    };
    for (const auto& c : cases) {
        const std::vector<std::string_view> lines(c.lines.begin(), c.lines.end());
        const Zip::LineContext context = Zip::ContextAt(lines, lines.size() - 1);
        Address::AddressParts parts;
        ASSERT_TRUE(Address::ReadAddress(context, parts)) << c.lines.back();
        EXPECT_EQ(parts.street, c.street) << c.lines.back();
        EXPECT_EQ(parts.unit, c.unit) << c.lines.back();
        EXPECT_EQ(parts.city, c.city) << c.lines.back();
        EXPECT_EQ(parts.state, c.state) << c.lines.back();
        EXPECT_EQ(std::string(parts.zip5), c.zip5) << c.lines.back();
        EXPECT_EQ(parts.streetLine, c.streetLine) << c.lines.back();
        EXPECT_EQ(parts.cityLine, c.cityLine) << c.lines.back();
        // Every part lies inside the line it names.
        const auto inside = [&](std::string_view part, int line) {
            if (part.empty()) return;
            ASSERT_GE(line, 0);
            const std::string_view whole =
                line == 0 ? context.line : context.above[static_cast<std::size_t>(line - 1)];
            EXPECT_GE(part.data(), whole.data());
            EXPECT_LE(part.data() + part.size(), whole.data() + whole.size());
        };
        inside(parts.street, parts.streetLine);
        inside(parts.unit, parts.unitLine);
        inside(parts.city, parts.cityLine);
        inside(parts.zip, 0);
    }
    Address::AddressParts parts;
    EXPECT_FALSE(
        Address::ReadAddress(Zip::ContextAt(std::vector<std::string_view>{"Page 3"}, 0), parts));
}

TEST(ZipTest, CandidatesLongerThan32767CharactersAreNotZipCodes) {
    EXPECT_TRUE(Zip::hasZipCode("x " + std::string(32767, '7')));
    EXPECT_FALSE(Zip::hasZipCode("x " + std::string(32768, '7')));
    EXPECT_TRUE(Zip::hasOnlyZipChars(std::string(40000, '-')));
    EXPECT_TRUE(Zip::hasOnlyZipChars(""));
}

TEST(ZipTest, NumericTestAcceptsTheGeneralNumberForms) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"5", true},  {" 5 ", true},   {"-1", true},   {"+3", true},     {"2.5", true},
        {".5", true}, {"1,000", true}, {"1e3", true},  {"1E+3", true},   {"\t7", true},
        {"", false},  {" ", false},    {"abc", false}, {"5a", false},    {"-", false},
        {".", false}, {"1e", false},   {"e5", false},  {"1.2.3", false},
    };
    for (const auto& [text, numeric] : cases) {
        EXPECT_EQ(Zip::IsNumeric(text), numeric) << '"' << text << '"';
    }
    EXPECT_DOUBLE_EQ(*Zip::NumericValue("1,000.5"), 1000.5);
}

class RecordingReporter : public ErrorReporter {
  public:
    void Report(const ErrorReportEntry& entry) override { entries.push_back(entry); }
    std::vector<ErrorReportEntry> entries;
};

struct FindCase {
    int option;
    std::string text1;
    std::string text2;
    std::int32_t a;
    std::int32_t b;
    std::int32_t expected;
    int reportedLine;  // 0: no report
};

TEST(FindELinesTest, WindowEndsAndOverflowReports) {
    const std::vector<FindCase> cases = {
        // above group: a = floor, b = ZIP line, result = first line of the window
        {1, "5", "5", 0, 7, 7, 0},
        {2, "5", "5", 0, 7, 6, 0},
        {2, "5", "5", 0, 0, 0, 0},
        {3, "5", "5", 6, 7, 6, 0},
        {4, "5", "5", 0, 7, 2, 0},
        {4, "0", "5", 0, 7, 7, 0},
        {4, "2.5", "5", 0, 7, 5, 0},  // ties round to even: 2
        {4, "3.5", "5", 0, 7, 3, 0},  // 4
        {4, "-1", "5", 0, 7, 8, 0},   // an empty window
        {4, "abc", "5", 0, 7, 7, 0},  // not numeric: the ZIP line alone, no report
        {4, "99999999999", "5", 0, 7, 7, 146},
        {4, "-2147483645", "5", 2, 7, 2, 152},
        {5, "5", "5", 3, 7, 3, 0},
        {0, "5", "5", 0, 7, 7, 0},  // no option selected
        // below group: a = ZIP line, b = last line, result = last line of the window
        {9, "5", "5", 5, 10, 6, 0},
        {8, "5", "5", 10, 10, 10, 0},
        {7, "5", "3", 2, 10, 5, 0},
        {7, "5", "1e9", 2, 10, 10, 0},
        {7, "5", "9999999999", 2, 10, 2, 116},
        {7, "5", "2147483647", 2, 10, 10, 122},
        {10, "5", "5", 3, 9, 9, 0},
    };
    for (const FindCase& c : cases) {
        RecordingReporter reporter;
        FixedModeSource mode(c.option, c.text1, c.text2);
        EXPECT_EQ(Zip::FindELines(c.a, c.b, mode, reporter), c.expected)
            << "option " << c.option << " text1 " << c.text1 << " text2 " << c.text2;
        if (c.reportedLine == 0) {
            EXPECT_TRUE(reporter.entries.empty());
        } else {
            ASSERT_EQ(reporter.entries.size(), 1u);
            EXPECT_EQ(reporter.entries[0].line, c.reportedLine);
            EXPECT_EQ(reporter.entries[0].description, "Overflow");
            EXPECT_EQ(reporter.entries[0].tag, "in Pellucor2021/08/31.Zip.FindELines ");
        }
    }
}

}  // namespace
}  // namespace tarnwell
