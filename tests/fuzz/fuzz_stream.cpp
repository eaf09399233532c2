// The streaming scan against the whole-file scan. The first byte picks the mode, the second
// the count typed into the box of modes 4 and 7 (-8..7) in its low bits and, in its high
// bits, the size of the ranges the file is also cut into (none for 0), the third the buffer size
// (1..64), the fourth how many bytes a read hands out and how much the scan may hold before it
// reads a window again, and whether the source can read at offsets; the rest is the file. The rows,
// their origins, the reports and the yields must be the same; scanned range by range, the rows,
// their origins and the reports. A sink like the command line's (nothing to yield to, rows
// taken one by one, as lines, or written in room it lends) takes the lines-only scan of the
// fixed modes, which must give the same rows and reports.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/ProcedureTags.h"
#include "engine/RangeScan.h"
#include "engine/Scan.h"
#include "tests/StreamSources.h"
#include "tests/support/ReferenceScan.h"

namespace {

using namespace tarnwell;

struct Recorder : RowSink, Yielder, ErrorReporter {
    void AppendRow(std::string_view) override { std::abort(); }  // rows come with their origin
    void AppendScannedRow(std::string_view row, const RowOrigin& o) override {
        rows.emplace_back(std::string(row), o.line, o.anchorLine, o.groupStart);
    }
    void Yield() override { ++yields; }
    void Report(const ErrorReportEntry& e) override { reports.emplace_back(e.description, e.line); }
    std::vector<std::tuple<std::string, std::uint64_t, std::uint64_t, bool>> rows;
    std::vector<std::pair<std::string, int>> reports;
    int yields = 0;
};

void Check(bool condition) {
    if (!condition) std::abort();
}

// How a quiet sink takes rows.
enum class Takes { Rows, Lines, Room };

struct QuietRecorder : RowSink, Yielder, ErrorReporter {
    explicit QuietRecorder(Takes takes) : takes(takes) {}
    void AppendRow(std::string_view) override { std::abort(); }
    void AppendScannedRow(std::string_view row, const RowOrigin& o) override {
        Check(!lent);
        rows.emplace_back(std::string(row), o.line, o.anchorLine, o.groupStart);
        text.append(row).push_back('\n');
        ++count;
    }
    bool WritesRowsAsLines() const override { return takes != Takes::Rows; }
    void AppendRowLines(std::string_view lines, std::size_t n) override {
        Check(!lent && takes != Takes::Rows);
        Check(static_cast<std::size_t>(std::count(lines.begin(), lines.end(), '\n')) == n);
        Check(!lines.empty() && lines.back() == '\n');
        text.append(lines);
        count += n;
    }
    char* RowLinesRoom(std::size_t least, std::size_t* size) override {
        Check(!lent);
        if (takes != Takes::Room) return nullptr;
        // Exactly what is asked, so the scan's checks of what fits are tried at the edge.
        room.assign(least, '\0');
        *size = least;
        lent = true;
        return room.data();
    }
    void CommitRowLines(std::size_t bytes, std::size_t n) override {
        Check(lent && bytes <= room.size());
        const std::string_view lines(room.data(), bytes);
        Check(static_cast<std::size_t>(std::count(lines.begin(), lines.end(), '\n')) == n);
        text.append(lines);
        count += n;
        lent = false;
    }
    void Yield() override { std::abort(); }
    bool DoesNothing() const override { return true; }
    void Report(const ErrorReportEntry& e) override { reports.emplace_back(e.description, e.line); }

    Takes takes;
    std::vector<std::tuple<std::string, std::uint64_t, std::uint64_t, bool>> rows;
    std::string text;  // every row and a newline, as written
    std::size_t count = 0;
    std::vector<std::pair<std::string, int>> reports;
    std::string room;
    bool lent = false;
};

// The rows as a sink that writes them as lines writes them.
std::string AsLines(const Recorder& recorder) {
    std::string text;
    for (const auto& row : recorder.rows) text.append(std::get<0>(row)).push_back('\n');
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const int option = data[0] % 11;  // 0: no option selected
    const std::string count = std::to_string(int(data[1] % 16) - 8);
    const std::size_t buffer = 1 + data[2] % 64;
    const std::size_t chunk = 1 + (data[3] & 31);
    const std::size_t held = 1 + ((data[3] >> 5) & 3) * 40;
    const bool canReadAt = (data[2] & 64) != 0;
    const ZipRule rule = (data[2] & 128) != 0 ? ZipRule::Strict : ZipRule::Plain;
    const std::string text(reinterpret_cast<const char*>(data + 4), size - 4);

    Recorder expected;
    {
        FixedModeSource mode(option, count, count);
        Trap trap(expected, tags::kPushButton2);
        ScanContext context{mode, expected, expected, trap, rule};
        ExtractAddressLines(FileLines(text), option == kParagraphOption, context);
    }
    Recorder got;
    {
        FixedModeSource mode(option, count, count);
        Trap trap(got, tags::kPushButton2);
        ScanContext context{mode, got, got, trap, rule};
        testing::ChunkedSource source(text, chunk, canReadAt);
        ExtractAddressLines(source, option == kParagraphOption, context, {buffer, held});
    }
    Check(got.rows == expected.rows);
    Check(got.reports == expected.reports);
    Check(got.yields == expected.yields);

    const std::string lines = AsLines(expected);
    for (const Takes takes : {Takes::Rows, Takes::Lines, Takes::Room}) {
        QuietRecorder quiet(takes);
        FixedModeSource mode(option, count, count);
        Trap trap(quiet, tags::kPushButton2);
        ScanContext context{mode, quiet, quiet, trap, rule};
        testing::ChunkedSource source(text, chunk, canReadAt);
        ExtractAddressLines(source, option == kParagraphOption, context, {buffer, held});
        Check(!quiet.lent);
        if (takes == Takes::Rows) Check(quiet.rows == expected.rows);
        Check(quiet.text == lines && quiet.count == expected.rows.size());
        Check(quiet.reports == expected.reports);
    }

    const std::size_t rangeBytes = data[1] >> 4;
    if (rangeBytes == 0 || option == 0) return 0;
    testing::ChunkedSource source(text, chunk, true);
    const std::vector<std::uint64_t> cuts =
        FindRangeCuts(source, 0, text.size(), option, rule, rangeBytes, rangeBytes);
    Recorder ranges;
    std::uint64_t from = 0;
    std::uint64_t base = 0;
    for (std::size_t i = 0; i <= cuts.size(); ++i) {
        const std::uint64_t to = i < cuts.size() ? cuts[i] : UINT64_MAX;
        Check(i == cuts.size() || (cuts[i] > from && text[cuts[i] - 1] == '\n'));
        Recorder part;
        FixedModeSource mode(option, count, count);
        Trap trap(part, tags::kPushButton2);
        ScanContext context{mode, part, part, trap, rule};
        const std::int64_t lines = ExtractAddressLines(source, option == kParagraphOption, context,
                                                       {buffer, held}, {from, to, i == 0});
        for (const auto& [row, line, anchor, start] : part.rows) {
            ranges.rows.emplace_back(row, line + base, anchor + base, start);
        }
        ranges.reports.insert(ranges.reports.end(), part.reports.begin(), part.reports.end());
        base += static_cast<std::uint64_t>(lines);
        from = to;
    }
    Check(ranges.rows == expected.rows);
    Check(ranges.reports == expected.reports);

    // The same ranges through a quiet sink that takes rows as lines.
    QuietRecorder quiet(Takes::Lines);
    from = 0;
    for (std::size_t i = 0; i <= cuts.size(); ++i) {
        const std::uint64_t to = i < cuts.size() ? cuts[i] : UINT64_MAX;
        FixedModeSource mode(option, count, count);
        Trap trap(quiet, tags::kPushButton2);
        ScanContext context{mode, quiet, quiet, trap, rule};
        ExtractAddressLines(source, option == kParagraphOption, context, {buffer, held},
                            {from, to, i == 0});
        from = to;
    }
    Check(quiet.text == lines && quiet.count == expected.rows.size());
    Check(quiet.reports == expected.reports);
    return 0;
}
