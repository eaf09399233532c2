#include <gtest/gtest.h>

#include <string>
#include <vector>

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
