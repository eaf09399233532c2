/*
 * Drives the in-memory scan over lines built in the test and checks what it sends to one recording
 * object, which stands in for row sink, yielder and error reporter at once. The two Scan helpers
 * join the lines into a FileLines, wrap the recorder in a Trap tagged kPushButton2 and a
 * ScanContext, then call ExtractAddressLines. Numbered and Pick build the input and the expected
 * rows by index, so each case reads as indices. Tests may pass their own mode and recorder to
 * change the option from a yield or to read origins and reports.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/ProcedureTags.h"
#include "engine/Scan.h"
#include "tests/support/ReferenceScan.h"

namespace tarnwell {
namespace {

// The events list interleaves "row" and "yield" in the order they happened; onYield runs inside
// each yield so a test can change the mode mid-scan.
class Recorder : public RowSink, public Yielder, public ErrorReporter {
  public:
    void AppendRow(std::string_view row) override {
        rows.emplace_back(row);
        events.push_back("row");
    }
    // The origin is stored before forwarding to AppendRow, so scanned rows also land in rows and
    // events; origins lines up with rows only when every row comes through here.
    void AppendScannedRow(std::string_view row, const RowOrigin& origin) override {
        origins.push_back(origin);
        AppendRow(row);
    }
    void Yield() override {
        ++yields;
        events.push_back("yield");
        if (onYield) onYield();
    }
    void Report(const ErrorReportEntry& entry) override { reports.push_back(entry); }

    std::vector<std::string> rows;
    std::vector<std::string> events;
    std::vector<ErrorReportEntry> reports;
    std::vector<RowOrigin> origins;
    int yields = 0;
    std::function<void()> onYield;
};

// Every line, the last included, gets a newline, so the joined text always ends with a line end.
std::string Join(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    return text;
}

// The paragraph flag is taken once from the option selected at the start; an option changed later
// through a yield does not switch this scan into or out of paragraph mode.
std::vector<std::string> Scan(const std::vector<std::string>& lines, ModeSource& mode,
                              Recorder& recorder) {
    FileLines file(Join(lines));
    Trap trap(recorder, tags::kPushButton2);
    ScanContext context{mode, recorder, recorder, trap};
    ExtractAddressLines(file, mode.SelectedOption() == kParagraphOption, context);
    return recorder.rows;
}

// text1 is the typed count above (used by option 4), text2 the typed count below (used by option
// 7).
std::vector<std::string> Scan(const std::vector<std::string>& lines, int option,
                              std::string text1 = "5", std::string text2 = "5") {
    Recorder recorder;
    FixedModeSource mode(option, std::move(text1), std::move(text2));
    return Scan(lines, mode, recorder);
}

// Lines named by their index, with ZIP lines at the given indices.
std::vector<std::string> Numbered(int count, std::vector<int> zipLines) {
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) lines.push_back("line" + std::to_string(i));
    // ZIP indices must lie below count; index 5 becomes "Town, ST 10005", so each ZIP line is
    // unique and traceable.
    for (int z : zipLines) lines[z] = "Town, ST 1000" + std::to_string(z);
    return lines;
}

// Indices may repeat, which is how overlapping windows that send a line twice are expected.
std::vector<std::string> Pick(const std::vector<std::string>& lines, std::vector<int> indices) {
    std::vector<std::string> picked;
    for (int i : indices) picked.push_back(lines[i]);
    return picked;
}

struct WindowCase {
    const char* name;
    int option;
    std::string text1;
    std::string text2;
    int count;
    std::vector<int> zipLines;
    // Indices of the rows in the order they are sent, repeats included.
    std::vector<int> expected;
};

TEST(ScanTest, WindowModes) {
    const std::vector<WindowCase> cases = {
        {"no zip line, option 5", 5, "5", "5", 6, {}, {}},
        {"no zip line, option 10", 10, "5", "5", 6, {}, {}},
        {"the line only", 1, "5", "5", 8, {2, 5}, {2, 5}},
        {"no option selected acts as option 1", 0, "5", "5", 8, {2, 5}, {2, 5}},
        {"1 above at index 0", 2, "5", "5", 4, {0}, {0}},
        {"2 above, adjacent zip lines never repeat", 3, "5", "5", 9, {5, 6}, {3, 4, 5, 6}},
        {"typed count above", 4, "2", "5", 9, {5}, {3, 4, 5}},
        {"typed count 0", 4, "0", "5", 9, {5}, {5}},
        {"typed 2.5 rounds to 2", 4, "2.5", "5", 9, {5}, {3, 4, 5}},
        {"typed 3.5 rounds to 4", 4, "3.5", "5", 9, {5}, {1, 2, 3, 4, 5}},
        {"typed -1 takes nothing but moves the floor", 4, "-1", "5", 9, {5, 7}, {}},
        {"typed text that is no number", 4, "many", "5", 9, {5}, {5}},
        {"all above", 5, "5", "5", 10, {3, 7}, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"2 below overlaps", 8, "5", "5", 10, {5, 6}, {5, 6, 7, 6, 7, 8}},
        {"2 below at the last line", 8, "5", "5", 6, {5}, {5}},
        {"1 below", 9, "5", "5", 6, {1}, {1, 2}},
        {"typed count below", 7, "5", "3", 10, {2}, {2, 3, 4, 5}},
        {"all below", 10, "5", "5", 10, {3, 7}, {3, 4, 5, 6, 7, 8, 9, 7, 8, 9}},
    };
    for (const WindowCase& c : cases) {
        const auto lines = Numbered(c.count, c.zipLines);
        EXPECT_EQ(Scan(lines, c.option, c.text1, c.text2), Pick(lines, c.expected)) << c.name;
    }
}

// Each row carries its 1-based line, its group's anchor line and whether it opens a group.
TEST(ScanTest, RowsCarryTheirLineAndGroup) {
    struct OriginCase {
        const char* name;
        int option;
        std::vector<std::string> lines;
        // Origins are compared as plain numbers, with the group-start flag as 0 or 1.
        std::vector<std::vector<std::uint64_t>> expected;  // line, anchor, group start
    };
    const std::vector<OriginCase> cases = {
        {"above, floor at the previous ZIP line",
         3,
         Numbered(6, {2, 3}),
         {{1, 3, 1}, {2, 3, 0}, {3, 3, 0}, {4, 4, 1}}},
        {"below, overlapping windows",
         8,
         Numbered(5, {1, 2}),
         {{2, 2, 1}, {3, 2, 0}, {4, 2, 0}, {3, 3, 1}, {4, 3, 0}, {5, 3, 0}}},
        {"paragraphs",
         6,
         {"x", "", "Jane", "Town 1", "", "", "Acme", "Town 2"},
         {{3, 4, 1}, {4, 4, 0}, {7, 8, 1}, {8, 8, 0}}},
    };
    for (const OriginCase& c : cases) {
        Recorder recorder;
        FixedModeSource mode(c.option, "5", "5");
        Scan(c.lines, mode, recorder);
        std::vector<std::vector<std::uint64_t>> got;
        for (const RowOrigin& o : recorder.origins)
            got.push_back({o.line, o.anchorLine, o.groupStart});
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST(ScanTest, BlankLinesAreTakenInsideWindowsAsRead) {
    const std::vector<std::string> lines = {"Jane Roe", "   ", "Springfield, IL 62704", "\t"};
    // The space-only line is sent because it falls inside the two-above window of the ZIP line.
    EXPECT_EQ(Scan(lines, 3),
              (std::vector<std::string>{"Jane Roe", "   ", "Springfield, IL 62704"}));
    // A line of spaces is blank and anchors nothing; a line of TABs is not blank.
    EXPECT_EQ(Scan({"   ", "  1  "}, 1), std::vector<std::string>{"  1  "});
}

TEST(ScanTest, ParagraphMode) {
    const std::vector<std::string> lines = {
        "Jane Roe",  // sent whole: last line ends in a ZIP word
        "12 Elm St",
        "Springfield, IL 62704",
        "",
        "John Doe",  // not sent: last line is a lone ZIP code
        "Springfield IL",
        "62704",
        "   ",  // spaces end a paragraph
        "Acme",
        "\t",  // a TAB line does not
        "Page 12",
        "",
        "no zip here",
        "Boston, MA 02101",  // the last paragraph counts without a blank after it
    };
    EXPECT_EQ(Scan(lines, 6),
              (std::vector<std::string>{"Jane Roe", "12 Elm St", "Springfield, IL 62704", "Acme",
                                        "\t", "Page 12", "no zip here", "Boston, MA 02101"}));
    // A paragraph that is only a lone ZIP code is sent, unlike the longer paragraph above that
    // ends in one.
    EXPECT_EQ(Scan({"62704"}, 6), std::vector<std::string>{"62704"});
    // Neither paragraph holds a ZIP line, so nothing is sent.
    EXPECT_TRUE(Scan({"a", "", "b"}, 6).empty());
}

TEST(ScanTest, YieldsBeforeEveryLineAndInsideLongWindows) {
    Recorder recorder;
    FixedModeSource mode(5, "5", "5");
    std::vector<std::string> lines(2500, "x");
    // The last line is the only ZIP line, so option 5 makes one window of all 2500 lines.
    lines.back() = "Z 1";
    Scan(lines, mode, recorder);
    ASSERT_EQ(recorder.rows.size(), 2500u);
    // One yield per line scanned, plus one before window elements 3, 1003 and 2003.
    EXPECT_EQ(recorder.yields, 2500 + 3);
}

TEST(ScanTest, ModeChangedDuringAYieldTakesEffectAtTheNextZipLine) {
    Recorder recorder;
    FixedModeSource mode(1, "5", "5");
    const auto lines = Numbered(8, {2, 5});
    int seen = 0;
    recorder.onYield = [&] {
        if (++seen == 4) mode.option_ = 9;  // before line 3, after the first ZIP line
    };
    EXPECT_EQ(Scan(lines, mode, recorder), Pick(lines, {2, 5, 6}));
}

TEST(ScanTest, CountOverflowIsReportedAndTheZipLineStillTaken) {
    Recorder recorder;
    // "1e20" is too large for the count, so the window cannot be worked out.
    FixedModeSource mode(4, "1e20", "5");
    const auto lines = Numbered(4, {2});
    EXPECT_EQ(Scan(lines, mode, recorder), Pick(lines, {2}));
    ASSERT_EQ(recorder.reports.size(), 1u);
    EXPECT_EQ(recorder.reports[0].line, 146);
}

}  // namespace
}  // namespace tarnwell
