// The streaming reader and scan against the whole-file reader and scan: same lines, same
// rows, same origins, same reports and yields, whatever the buffer and read sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <tuple>
#include <vector>

#include "engine/BatchRead.h"
#include "engine/LineReader.h"
#include "engine/LineSource.h"
#include "engine/MemoryBudget.h"
#include "engine/ProcedureTags.h"
#include "engine/RangeScan.h"
#include "engine/Scan.h"
#include "tests/StreamSources.h"
#include "tests/output/TempFolder.h"
#include "tests/support/ReferenceScan.h"

namespace tarnwell {
namespace {

using testing::ChunkedSource;

struct Outcome {
    std::vector<std::tuple<std::string, std::uint64_t, std::uint64_t, bool>> rows;
    std::vector<std::pair<std::string, int>> reports;
    int yields = 0;
    bool operator==(const Outcome&) const = default;
};

class Recorder : public RowSink, public Yielder, public ErrorReporter {
  public:
    void AppendRow(std::string_view row) override { outcome.rows.emplace_back(row, 0, 0, false); }
    void AppendScannedRow(std::string_view row, const RowOrigin& o) override {
        outcome.rows.emplace_back(row, o.line, o.anchorLine, o.groupStart);
    }
    void Yield() override { ++outcome.yields; }
    void Report(const ErrorReportEntry& e) override {
        outcome.reports.emplace_back(e.description, e.line);
    }
    Outcome outcome;
};

Outcome Reference(const std::string& text, int option, const std::string& count) {
    Recorder r;
    FixedModeSource mode(option, count, count);
    Trap trap(r, tags::kPushButton2);
    ScanContext context{mode, r, r, trap};
    ExtractAddressLines(FileLines(text), option == kParagraphOption, context);
    return r.outcome;
}

Outcome Streamed(LineSource& source, int option, const std::string& count,
                 const StreamLimits& limits) {
    Recorder r;
    FixedModeSource mode(option, count, count);
    Trap trap(r, tags::kPushButton2);
    ScanContext context{mode, r, r, trap};
    ExtractAddressLines(source, option == kParagraphOption, context, limits);
    return r.outcome;
}

std::vector<std::string> ReadAll(LineSource& source, std::size_t bufferSize) {
    MemoryAccount memory(std::size_t(1) << 30);
    LineReader reader(source, memory, bufferSize);
    std::vector<std::string> lines;
    while (reader.ReadLine()) {
        lines.emplace_back(reader.Line(reader.LastRead()));
        reader.DropBefore(reader.LastRead());
    }
    EXPECT_EQ(memory.Used(), reader.MemoryTaken());
    return lines;
}

std::vector<std::string> Whole(const std::string& text) {
    const FileLines file(text);
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < file.size(); ++i) lines.emplace_back(file[i]);
    return lines;
}

// Text with every kind of line end, blank and space-only lines, ZIP lines and long lines.
std::string RandomText(std::mt19937& random, std::size_t lines) {
    static const std::vector<std::string> pieces = {"Jane Roe",
                                                    "12 Elm St",
                                                    "Springfield, IL 62704",
                                                    "62704",
                                                    "  ",
                                                    "",
                                                    "\t",
                                                    "Page 3",
                                                    "Box 9 -",
                                                    "x",
                                                    "Boston, MA 02101   ",
                                                    "no zip here",
                                                    std::string(300, 'w') + " 1"};
    static const std::vector<std::string> ends = {"\n", "\r\n", "\r", "\n", "\r\r\n", "\n\r"};
    std::string text;
    for (std::size_t i = 0; i < lines; ++i) {
        text += pieces[random() % pieces.size()];
        text += ends[random() % ends.size()];
    }
    if (random() % 2) text += pieces[random() % pieces.size()];  // a last line without an end
    return text;
}

TEST(LineReaderTest, LineEndsAcrossEveryBufferBoundary) {
    const std::vector<std::string> texts = {
        "",      "\n",      "\r\n",    "\r",           "abc",
        "abc\n", "a\r\nb",  "a\rb\rc", "a\r\r\nb",     "a\n\r\nb\n\n",
        "\n\n",  "x\r\n\r", "\r\r\r",  "a\r\n\r\nb\r", std::string("n\0ul\nz", 6)};
    for (const std::string& text : texts) {
        for (std::size_t buffer : {1, 2, 3, 7, 64}) {
            for (std::size_t chunk : {1, 2, 5, 100}) {
                ChunkedSource source(text, chunk, false);
                EXPECT_EQ(ReadAll(source, buffer), Whole(text))
                    << ::testing::PrintToString(text) << " buffer " << buffer << " chunk " << chunk;
            }
        }
    }
}

TEST(LineReaderTest, TextInMemoryIsReadWhereItLies) {
    const std::string text = "a\r\nb\rc\n";
    MemorySource owned(text);
    EXPECT_EQ(ReadAll(owned, 1), Whole(text));
    const auto viewing = MemorySource::Viewing(text);
    MemoryAccount memory(1 << 20);
    LineReader reader(*viewing, memory, 1);
    ASSERT_TRUE(reader.ReadLine());
    EXPECT_EQ(reader.Line(0).data(), text.data());
}

TEST(LineReaderTest, ALineLongerThanTheBufferGrowsItForThatStretchOnly) {
    const std::string text = "a\n" + std::string(10000, 'b') + "\nc\nd\ne\nf\n";
    ChunkedSource source(text, 4096, false);
    MemoryAccount memory(std::size_t(1) << 30);
    LineReader reader(source, memory, 64);
    std::size_t most = 0;
    while (reader.ReadLine()) {
        most = std::max(most, reader.MemoryTaken());
        reader.DropBefore(reader.LastRead());
    }
    EXPECT_GE(most, 10000u);
    EXPECT_LT(reader.MemoryTaken(), 64u + (std::size_t(1) << 20));
}

TEST(LineReaderTest, HoldingPastTheBudgetFailsWithoutTakingIt) {
    ChunkedSource source(std::string(300000, 'x'), 4096, false);
    MemoryAccount memory(200000);
    LineReader reader(source, memory, 1024);
    EXPECT_THROW(reader.ReadLine(), std::bad_alloc);
    EXPECT_LE(memory.Used(), memory.Budget());
}

// The streaming scan sends what the whole-file scan sends, in every mode, with counts
// below, at and beyond what the buffer holds, from sources that can and cannot read again.
TEST(StreamScanTest, SameRowsAsTheWholeFileScan) {
    std::mt19937 random(8);
    const std::vector<std::string> counts = {"0", "1", "3", "-1", "2.5", "40", "1e20", "many"};
    struct Limits {
        std::size_t buffer, held, chunk;
    };
    const std::vector<Limits> limits = {{1, 1, 1},       {2, 3, 2},    {3, 64, 7},
                                        {7, 1 << 20, 3}, {64, 16, 64}, {4096, 100, 1000}};
    for (int round = 0; round < 12; ++round) {
        const std::string text = RandomText(random, 1 + random() % 60);
        for (int option = 0; option <= 10; ++option) {
            for (const std::string& count : counts) {
                if (option != 4 && option != 7 && count != "3") continue;
                const Outcome expected = Reference(text, option, count);
                for (const Limits& l : limits) {
                    for (bool canReadAt : {true, false}) {
                        ChunkedSource source(text, l.chunk, canReadAt);
                        const Outcome got = Streamed(source, option, count, {l.buffer, l.held});
                        EXPECT_EQ(got, expected)
                            << "option " << option << " count " << count << " buffer " << l.buffer
                            << " held " << l.held << " readAt " << canReadAt << " text "
                            << ::testing::PrintToString(text);
                    }
                }
            }
        }
    }
    EXPECT_EQ(ProcessMemory().Used(), 0u);
}

// A sink like the command line's: nothing to yield to, and rows taken one by one, as lines
// gathered by the scan, or written by the scan in room the sink lends.
enum class Takes { Rows, Lines, Room };

class QuietRecorder : public RowSink, public Yielder, public ErrorReporter {
  public:
    explicit QuietRecorder(Takes takes) : takes_(takes) {}
    void AppendRow(std::string_view row) override { AppendScannedRow(row, {}); }
    void AppendScannedRow(std::string_view row, const RowOrigin& o) override {
        EXPECT_FALSE(lent_);
        outcome.rows.emplace_back(row, o.line, o.anchorLine, o.groupStart);
        lines.append(row).push_back('\n');
    }
    bool WritesRowsAsLines() const override { return takes_ != Takes::Rows; }
    void AppendRowLines(std::string_view text, std::size_t count) override {
        EXPECT_FALSE(lent_);
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), std::ptrdiff_t(count));
        lines.append(text);
    }
    char* RowLinesRoom(std::size_t least, std::size_t* size) override {
        if (takes_ != Takes::Room) return nullptr;
        EXPECT_FALSE(lent_);
        room_.assign(least, '\0');
        *size = least;
        lent_ = true;
        return room_.data();
    }
    void CommitRowLines(std::size_t bytes, std::size_t count) override {
        EXPECT_TRUE(lent_);
        ASSERT_LE(bytes, room_.size());
        const std::string_view text(room_.data(), bytes);
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), std::ptrdiff_t(count));
        lines.append(text);
        lent_ = false;
    }
    void Yield() override { ADD_FAILURE() << "a quiet scan yielded"; }
    bool DoesNothing() const override { return true; }
    void Report(const ErrorReportEntry& e) override {
        outcome.reports.emplace_back(e.description, e.line);
    }
    bool Lent() const { return lent_; }

    Outcome outcome;    // rows with their origins (taken one by one only)
    std::string lines;  // every row and a newline

  private:
    Takes takes_;
    std::string room_;
    bool lent_ = false;
};

std::string AsLines(const Outcome& outcome) {
    std::string text;
    for (const auto& row : outcome.rows) text.append(std::get<0>(row)).push_back('\n');
    return text;
}

// The modes of one to three lines above, scanned for a sink with nothing to yield to, split
// lines without holding them and hand rows on in batches: the same rows, also where line
// ends fall across reads (CR LF split, a lone CR last), lines are longer than the buffer or
// than what may be held (read again), and reading fails part-way (the rows before the
// failure are sent before it is reported).
TEST(StreamScanTest, QuietScanOfTheFixedModesGivesTheSameRows) {
    std::mt19937 random(30);
    std::vector<std::string> texts = {
        "",
        "\r",
        "12345",
        "a\r\n12345\r\n\r\n 1 \r",
        "x\r12345\r\n\n\r98001-1234",
        std::string(300, 'a') + "\r\n" + std::string(200, 'b') + " 98001\n" + "c 1\r",
        "   \n\t1\n1\t\n-\n" + std::string(70, ' ') + "7\r\r\n"};
    for (int round = 0; round < 10; ++round) texts.push_back(RandomText(random, 1 + random() % 80));
    struct Limits {
        std::size_t buffer, held, chunk;
    };
    const std::vector<Limits> limits = {
        {1, 1, 1}, {3, 2, 2}, {7, 1 << 20, 3}, {64, 16, 63}, {4096, 100, 1000}};
    for (const std::string& text : texts) {
        for (int option : {1, 2, 3}) {
            const Outcome expected = Reference(text, option, "3");
            for (const Limits& l : limits) {
                for (bool canReadAt : {true, false}) {
                    for (Takes takes : {Takes::Rows, Takes::Lines, Takes::Room}) {
                        QuietRecorder r(takes);
                        FixedModeSource mode(option, "3", "3");
                        Trap trap(r, tags::kPushButton2);
                        ScanContext context{mode, r, r, trap};
                        ChunkedSource source(text, l.chunk, canReadAt);
                        ExtractAddressLines(source, false, context, {l.buffer, l.held});
                        const auto what = ::testing::Message()
                                          << "option " << option << " buffer " << l.buffer
                                          << " held " << l.held << " readAt " << canReadAt
                                          << " takes " << int(takes) << " text "
                                          << ::testing::PrintToString(text);
                        if (takes == Takes::Rows) {
                            EXPECT_EQ(r.outcome.rows, expected.rows) << what;
                        }
                        EXPECT_EQ(r.outcome.reports, expected.reports) << what;
                        EXPECT_EQ(r.lines, AsLines(expected)) << what;
                        EXPECT_FALSE(r.Lent()) << what;
                    }
                }
            }
            // Reading fails part-way: the rows read before it, then the failure.
            for (std::size_t failAfter : {std::size_t(0), text.size() / 2, text.size()}) {
                Recorder loud;
                QuietRecorder quiet(Takes::Lines);
                std::vector<bool> read;
                for (RowSink* sink : std::initializer_list<RowSink*>{&loud, &quiet}) {
                    ChunkedSource source(text, 5, false);
                    source.FailAfter(failAfter);
                    FixedModeSource mode(option, "3", "3");
                    ErrorReporter& reporter = sink == &loud ? static_cast<ErrorReporter&>(loud)
                                                            : static_cast<ErrorReporter&>(quiet);
                    Yielder& yielder =
                        sink == &loud ? static_cast<Yielder&>(loud) : static_cast<Yielder&>(quiet);
                    Trap trap(reporter, tags::kPushButton2);
                    ScanContext context{mode, *sink, yielder, trap};
                    read.push_back(ScanInput(source, false, context, {16, 64}));
                }
                EXPECT_EQ(read[0], read[1]) << failAfter;
                EXPECT_EQ(quiet.lines, AsLines(loud.outcome)) << failAfter;
                EXPECT_EQ(quiet.outcome.reports, loud.outcome.reports) << failAfter;
            }
        }
    }
    EXPECT_EQ(ProcessMemory().Used(), 0u);
}

// Windows that do not fit are read again at their offsets instead of being kept.
TEST(StreamScanTest, LongWindowsAreReadAgainInsteadOfKept) {
    std::string text;
    for (int i = 0; i < 200; ++i) {
        text += (i % 50 == 49 ? "Elm WA 98001" : "line " + std::to_string(i) + "x") + "\n";
    }
    for (int option : {5, 10}) {
        ChunkedSource source(text, 64, true);
        const Outcome got = Streamed(source, option, "5", {64, 256});
        EXPECT_EQ(got, Reference(text, option, "5")) << option;
        EXPECT_GT(source.readsAt, 0) << option;
    }
}

// A mode changed during a yield takes effect at the next ZIP line, also when the lines its
// window needs were let go under the mode before.
TEST(StreamScanTest, ModeChangedDuringAYieldReadsWhatTheNewModeNeeds) {
    std::string text;
    for (int i = 0; i < 50; ++i)
        text += (i % 10 == 9 ? "Elm WA 98001" : "line") + std::string("\n");
    class Switcher : public Recorder {
      public:
        void Yield() override {
            Recorder::Yield();
            if (outcome.yields == 15) mode->option_ = 5;
        }
        FixedModeSource* mode = nullptr;
    };
    // The window's mode, which a yield may change.
    class SwitchableMode : public FixedModeSource {
      public:
        using FixedModeSource::FixedModeSource;
        bool CanChangeDuringRun() const override { return true; }
    };
    auto run = [&](auto scan) {
        Switcher r;
        SwitchableMode mode(1, "5", "5");
        r.mode = &mode;
        Trap trap(r, tags::kPushButton2);
        ScanContext context{mode, r, r, trap};
        scan(context);
        return r.outcome;
    };
    const Outcome expected =
        run([&](ScanContext& c) { ExtractAddressLines(FileLines(text), false, c); });
    ChunkedSource source(text, 8, true);
    const Outcome got = run([&](ScanContext& c) {
        ExtractAddressLines(source, false, c, {16, 1 << 20});
    });
    EXPECT_EQ(got, expected);
    EXPECT_EQ(expected.rows.size(), 41u);  // line 9, then 10 to 49 in windows of ten
}

// A file cut into ranges scanned one by one, each range's line numbers moved by the lines
// before it, gives the rows and reports of the whole-file scan in every mode, under both ZIP
// rules, wherever the cuts fall: inside CR LF pairs, at ZIP lines, past long stretches with
// no ZIP line, near an end with or without a line end.
TEST(StreamScanTest, RangesTogetherGiveTheRowsOfOnePass) {
    std::mt19937 random(21);
    std::vector<std::string> texts;
    for (int round = 0; round < 8; ++round) texts.push_back(RandomText(random, 20 + random() % 60));
    std::string sparse = "Boston, MA 02101\r\n";
    for (int i = 0; i < 120; ++i) sparse += i % 7 ? "line\r\n" : "\r\n";
    texts.push_back(sparse + "Springfield, IL 62704");
    texts.push_back(sparse + "Springfield, IL 62704\n");
    texts.push_back("a\r\r\n62704\n\n\r\n  \n62704\r\n");
    texts.push_back("lone\rcarriage\rreturns 62704\ronly\r");
    // The strict rule reads the lines around a line: a ZIP code under its city, a city and
    // ZIP code under a street, a foreign address, blank lines between.
    std::string blocks;
    for (int i = 0; i < 6; ++i) {
        blocks +=
            "Boston, MA\r\n02110-1301 USA\r\n\r\n12 Main St\nDUNN 28334\n\nx\n"
            "25 Main St\nLe Ponant D, 75015\nParis, France.\n\n  \nBoston, MA 02110\n";
    }
    texts.push_back(blocks);
    const std::vector<std::string> counts = {"0", "1", "3", "-2", "200", "many"};
    std::vector<int> splitOptions;  // the options whose text was cut at least once
    for (const std::string& text : texts) {
        for (int option = 1; option <= 10; ++option) {
            for (const std::string& count : counts) {
                if (option != 4 && option != 7 && count != "3") continue;
                for (const ZipRule rule : {ZipRule::Plain, ZipRule::Strict}) {
                    Recorder whole;
                    {
                        FixedModeSource mode(option, count, count);
                        Trap trap(whole, tags::kPushButton2);
                        ScanContext context{mode, whole, whole, trap, rule};
                        ExtractAddressLines(FileLines(text), option == kParagraphOption, context);
                    }
                    for (const std::size_t rangeBytes : {1, 2, 3, 5, 11, 40}) {
                        ChunkedSource source(text, 7, true);
                        const std::vector<std::uint64_t> cuts = FindRangeCuts(
                            source, 0, text.size(), option, rule, rangeBytes, rangeBytes);
                        if (!cuts.empty()) splitOptions.push_back(option);
                        std::vector<LineRange> ranges;
                        std::uint64_t from = 0;
                        for (const std::uint64_t cut : cuts) {
                            ranges.push_back({from, cut, from == 0});
                            from = cut;
                        }
                        ranges.push_back({from, UINT64_MAX, from == 0});
                        // With odd sizes the last range numbers its lines in the whole text.
                        const bool lastNumbered = rangeBytes % 2 == 1;
                        Recorder parts;
                        std::uint64_t base = 0;
                        for (LineRange range : ranges) {
                            const bool numbered = lastNumbered && range.end == UINT64_MAX;
                            if (numbered) range.firstLine = static_cast<std::int64_t>(base);
                            const std::uint64_t shift = numbered ? 0 : base;
                            Recorder part;
                            FixedModeSource mode(option, count, count);
                            Trap trap(part, tags::kPushButton2);
                            ScanContext context{mode, part, part, trap, rule};
                            const std::int64_t lines = ExtractAddressLines(
                                source, option == kParagraphOption, context, {3, 16}, range);
                            for (const auto& [row, line, anchor, start] : part.outcome.rows) {
                                parts.outcome.rows.emplace_back(row, line + shift, anchor + shift,
                                                                start);
                            }
                            base += static_cast<std::uint64_t>(lines);
                            parts.outcome.reports.insert(parts.outcome.reports.end(),
                                                         part.outcome.reports.begin(),
                                                         part.outcome.reports.end());
                        }
                        EXPECT_EQ(parts.outcome.rows, whole.outcome.rows)
                            << "option " << option << " count " << count << " strict "
                            << (rule == ZipRule::Strict) << " range " << rangeBytes << " text "
                            << ::testing::PrintToString(text);
                        EXPECT_EQ(parts.outcome.reports, whole.outcome.reports);
                    }
                }
            }
        }
    }
    for (int option = 1; option <= 10; ++option) {
        EXPECT_NE(std::find(splitOptions.begin(), splitOptions.end(), option), splitOptions.end())
            << option;
    }
    EXPECT_EQ(ProcessMemory().Used(), 0u);
}

// A range that starts where a file that shrank now ends has no lines: not even the empty
// line of an empty input, which only the range at the start of the input has.
TEST(StreamScanTest, ARangePastTheEndHasNoLines) {
    const std::string text = "Boston, MA 02101\n";
    for (const bool startsInput : {false, true}) {
        ChunkedSource source(text, 3, true);
        Recorder r;
        FixedModeSource mode(5, "3", "3");
        Trap trap(r, tags::kPushButton2);
        ScanContext context{mode, r, r, trap};
        EXPECT_EQ(ExtractAddressLines(source, false, context, {4, 16},
                                      {text.size(), UINT64_MAX, startsInput}),
                  startsInput ? 1 : 0);
        EXPECT_TRUE(r.outcome.rows.empty());
    }
}

TEST(MemoryBudgetTest, ACgroupLimitBelowPhysicalMemoryIsRespected) {
    constexpr std::size_t GiB = std::size_t(1) << 30;
    EXPECT_EQ(MemoryBudgetFor(16 * GiB, ""), 12 * GiB);
    EXPECT_EQ(MemoryBudgetFor(16 * GiB, "max"), 12 * GiB);
    EXPECT_EQ(MemoryBudgetFor(16 * GiB, std::to_string(4 * GiB)), 3 * GiB);
    EXPECT_EQ(MemoryBudgetFor(16 * GiB, std::to_string(64 * GiB)), 12 * GiB);
    EXPECT_EQ(MemoryBudgetFor(16 * GiB, std::to_string(512u << 20)), 384u << 20);
    EXPECT_EQ(MemoryBudgetFor(GiB, ""), std::size_t(256) << 20);
}

// The tightest limit counts: any source may be it, and a hard limit below the floor still
// leaves a quarter of it free.
TEST(MemoryBudgetTest, TheTightestSourceSetsTheBudget) {
    constexpr std::size_t GiB = std::size_t(1) << 30, MiB = std::size_t(1) << 20;
    struct Case {
        MemorySources sources;
        std::size_t budget;
    };
    const Case cases[] = {
        {{16 * GiB, 0, 0, 0}, 12 * GiB},
        {{16 * GiB, 8 * GiB, 0, 0}, 6 * GiB},
        {{16 * GiB, 12 * GiB, 4 * GiB, 0}, 3 * GiB},
        {{16 * GiB, 12 * GiB, 0, 2 * GiB}, 1 * GiB},
        {{16 * GiB, 12 * GiB, 64 * MiB, 0}, 48 * MiB},
        {{16 * GiB, 12 * GiB, 0, 64 * MiB}, 48 * MiB},
        {{16 * GiB, 900 * MiB, 0, 0}, 256 * MiB},
        {{0, 0, 0, 0}, 256 * MiB},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MemoryBudgetFor(c.sources), c.budget)
            << c.sources.physical << " " << c.sources.available << " " << c.sources.cgroup << " "
            << c.sources.rlimit;
    }
}

// The cgroup limits are read from a tree laid out as the kernel mounts it: the group's own
// limit, or a lower one of a group above it, under v2 and under v1 alike.
TEST(MemoryBudgetTest, CgroupLimitsOfTheGroupAndItsAncestorsUnderV1AndV2) {
    namespace fs = std::filesystem;
    const testing::TempFolder folder;
    const std::string root = folder.Path("cgroup");
    const auto limit = [&](const std::string& group, const char* file, const std::string& value) {
        fs::create_directories(root + group);
        std::ofstream(root + group + "/" + file) << value << "\n";
    };
    limit("/user.slice/user-1.slice/run.scope", "memory.max", "max");
    limit("/user.slice/user-1.slice", "memory.max", "8589934592");
    limit("/user.slice", "memory.max", "max");
    limit("/unified/hybrid.scope", "memory.max", "4294967296");
    limit("/memory/docker/abc", "memory.limit_in_bytes", "9223372036854771712");
    limit("/memory/docker", "memory.limit_in_bytes", "67108864");
    limit("/memory", "memory.limit_in_bytes", "9223372036854771712");

    EXPECT_EQ(CgroupMemoryLimit(root, "0::/user.slice/user-1.slice/run.scope\n"), 8589934592u);
    EXPECT_EQ(CgroupMemoryLimit(root, "0::/user.slice\n"), 0u);
    EXPECT_EQ(CgroupMemoryLimit(root, "0::/hybrid.scope\n"), 4294967296u);
    EXPECT_EQ(CgroupMemoryLimit(root, "12:pids:/docker/abc\n4:memory:/docker/abc\n0::/\n"),
              67108864u);
    EXPECT_EQ(CgroupMemoryLimit(root, "4:cpu,memory:/docker/abc\n"), 67108864u);
    // A group the mount does not show (a container's own view) still meets the mount's root.
    EXPECT_EQ(CgroupMemoryLimit(root, "4:memory:/elsewhere/x\n"), 9223372036854771712u);
    EXPECT_EQ(CgroupMemoryLimit(root, "4:cpu:/docker/abc\n"), 0u);
    EXPECT_EQ(CgroupMemoryLimit(root + "/none", "0::/a\n4:memory:/b\n"), 0u);
    EXPECT_EQ(CgroupMemoryLimit(root, "0::/../../etc\n"), 0u);
}

// Files opened one after another through the folder of the previous one read what opening
// each by its whole path reads, and fail as that would, whatever folder comes next.
TEST(FolderHandleTest, OpensWhatTheWholePathOpens) {
    namespace fs = std::filesystem;
    const testing::TempFolder folders;
    const fs::path root = fs::path(folders.Path("a")).parent_path();
    fs::create_directories(root / "a");
    fs::create_directories(root / "b");
    folders.Write("a/one.txt", "one");
    folders.Write("a/two.txt", "two");
    folders.Write("b/three.txt", "three");
    folders.Write("here.txt", "here");
    const fs::path cwd = fs::current_path();
    fs::current_path(root);

    struct Case {
        std::string path;
        std::string text;  // what it reads, or
        int error = 0;     // the error opening it gives
    };
    const std::string r = root.string();
    const std::vector<Case> cases = {
        {r + "/a/one.txt", "one"},
        {r + "/a/two.txt", "two"},
        {r + "/a/missing.txt", "", ENOENT},
        {r + "/b/three.txt", "three"},
        {r + "/nowhere/three.txt", "", ENOENT},
        {r + "/b/three.txt", "three"},
        {"a/one.txt", "one"},
        {"here.txt", "here"},
        {"a", "", EISDIR},
        {r + "/a/", "", EISDIR},
        {"./b/three.txt", "three"},
        {r + "/a/one.txt/x", "", ENOTDIR},
    };
    FolderHandle folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            const auto source = RFTSFSO::OpenTextFile(c.path, false, &folder);
            std::string text(64, '\0');
            text.resize(source->Read(text.data(), text.size()));
            EXPECT_EQ(c.error, 0);
            EXPECT_EQ(text, c.text);
        } catch (const std::system_error& e) {
            EXPECT_EQ(e.code().value(), c.error);
        }
    }
    fs::current_path(cwd);
}

// Files read together: each one's whole content when it fits, nothing for one that cannot be
// opened or read, holds more, or is empty (a pipe opened without waiting reads as empty:
// its caller reads it the usual way, which tells); the same ring serves batch after batch.
TEST(BatchReaderTest, GivesWholeFilesThatFitAndNothingElse) {
    constexpr std::size_t kBytes = 16;
    const auto batch = BatchReader::Make(4, kBytes);
    if (!batch) GTEST_SKIP() << "io_uring is not available here";
    const testing::TempFolder folder;
    std::filesystem::create_directories(folder.Path("sub"));
    struct Case {
        std::string name;
        std::optional<std::string> bytes;    // written, or nothing: no such file
        std::optional<std::string> content;  // what the batch gives
    };
    const std::vector<std::vector<Case>> batches = {
        {{"small.txt", "12 Elm St\n", "12 Elm St\n"},
         {"empty.txt", "", std::nullopt},
         {"exact.txt", std::string(kBytes, 'x'), std::string(kBytes, 'x')},
         {"over.txt", std::string(kBytes + 1, 'x'), std::nullopt}},
        {{"missing.txt", std::nullopt, std::nullopt},
         {"sub", std::nullopt, std::nullopt},  // a folder
         {"again.txt", "Boston, MA 02101", "Boston, MA 02101"}},
    };
    for (const auto& cases : batches) {
        std::vector<std::string> paths;
        for (const Case& c : cases) {
            if (c.bytes) folder.Write(c.name, *c.bytes);
            paths.push_back(folder.Path(c.name));
        }
        std::vector<const std::string*> names;
        for (const std::string& path : paths) names.push_back(&path);
        batch->Read(names);
        for (std::size_t i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE(cases[i].name);
            const std::optional<std::string_view> got = batch->Content(i);
            ASSERT_EQ(got.has_value(), cases[i].content.has_value());
            if (got) {
                EXPECT_EQ(*got, *cases[i].content);
            }
        }
    }
}

}  // namespace
}  // namespace tarnwell
