#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "engine/ExtractionRun.h"
#include "engine/run/ParallelRun.h"
#include "output/ResultRows.h"
#include "tests/StreamSources.h"

namespace tarnwell {
namespace {

// A window without a window: records everything the run does to it.
class FakeHost : public ExtractionHost, public ErrorReporter {
  public:
    FakeHost() : mode(1, "5", "5") {}

    int InputCount() override { return static_cast<int>(inputs.size()); }
    std::string InputItem(int position) override { return inputs.at(position - 1); }
    void SetProgressValue(double percent) override {
        progressValues.push_back(percent);
        log.push_back("value");
    }
    void SetProgressText(const std::string& text) override {
        progressTexts.push_back(text);
        log.push_back("text " + text);
    }
    void SetBusyPointer(bool on) override {
        busy = on;
        log.push_back(on ? "busy" : "default");
    }
    void Yield() override {
        if (onYield) onYield();
    }
    void AppendRow(std::string_view row) override { rows.emplace_back(row); }
    bool IsOption6Selected() override { return mode.SelectedOption() == 6; }
    ModeSource& Modes() override { return mode; }
    void ShowMessage(const std::string& text) override {
        messages.push_back(text);
        log.push_back("message " + text);
    }
    ErrorReporter& Reporter() override { return *this; }
    void Report(const ErrorReportEntry& entry) override {
        reports.push_back(entry);
        log.push_back("report " + std::to_string(entry.line));
    }

    FixedModeSource mode;
    std::vector<std::string> inputs;
    std::vector<double> progressValues;
    std::vector<std::string> progressTexts;
    std::vector<std::string> rows;
    std::vector<std::string> messages;
    std::vector<std::string> log;
    std::vector<ErrorReportEntry> reports;
    std::function<void()> onYield;
    bool busy = false;
};

class RunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ =
            std::filesystem::temp_directory_path() / ("tarnwell-run-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string Write(const std::string& name, const std::string& bytes) {
        const auto path = folder_ / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    std::filesystem::path folder_;
    FakeHost host;
    ExtractionRun run{host};
};

TEST_F(RunTest, EmptyListSaysSoAndTouchesNothingElse) {
    run.PushButton2_Click();
    EXPECT_EQ(host.log, std::vector<std::string>{"message No files added."});
    EXPECT_FALSE(run.IsExtracting());
    host.inputs.push_back(Write("a.txt", "Boston, MA 02101\n"));
    run.PushButton2_Click();  // a later click works
    EXPECT_EQ(host.rows, std::vector<std::string>{"Boston, MA 02101"});
}

TEST_F(RunTest, ProgressRowsAndMessagesInOrder) {
    host.inputs = {Write("one.txt", "Jane\nBoston, MA 02101\n"), Write("two.txt", "nothing here"),
                   Write("three.txt", "x\r\nAustin, TX 73301\r\n")};
    host.mode.option_ = 2;
    run.PushButton2_Click();

    EXPECT_EQ(host.rows,
              (std::vector<std::string>{"Jane", "Boston, MA 02101", "x", "Austin, TX 73301"}));
    // By bytes: each file weighs its size plus one (23, 13 and 22 of 58). The first file
    // shows at once, before the sizes are taken.
    const std::vector<double> values = {0.0, 0.0, 2300.0 / 58, 3600.0 / 58, 100.0, 0.0};
    ASSERT_EQ(host.progressValues.size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_DOUBLE_EQ(host.progressValues[i], values[i]) << i;
    }
    EXPECT_EQ(
        host.progressTexts,
        (std::vector<std::string>{"Processing: one.txt", "Processing: one.txt",
                                  "Processing: two.txt", "Processing: three.txt", "Progress Bar"}));
    EXPECT_EQ(host.messages, std::vector<std::string>{"Done."});
    EXPECT_EQ(host.log.front(), "busy");
    EXPECT_EQ(host.log[host.log.size() - 4], "default");
    EXPECT_FALSE(host.busy);
    EXPECT_TRUE(host.reports.empty());
}

// Where each ZIP line takes every line below it, reading reaches the end at the first ZIP
// line while the rows are still to come: the bar follows the rows, not the reading.
TEST_F(RunTest, ProgressFollowsTheRowsWhenEachZipLineTakesAllBelow) {
    std::string text;
    for (int i = 0; i < 300; ++i) text += "x\nSalem, OR " + std::to_string(97301 + i) + "\n";
    host.inputs = {Write("all-below.txt", text)};
    host.mode.option_ = 10;
    const std::size_t rowsInAll = 300 * 300;  // ZIP line k (of 300) takes 2 * (300 - k) + 1
    double atHalf = -1;
    double last = 0;
    bool steady = true;
    host.onYield = [&] {
        const double now = run.ProgressPercent();
        steady = steady && now >= last;
        last = now;
        if (atHalf < 0 && host.rows.size() >= rowsInAll / 2) atHalf = now;
    };
    run.PushButton2_Click();
    ASSERT_EQ(host.rows.size(), rowsInAll);
    EXPECT_TRUE(steady);
    EXPECT_GT(atHalf, 40.0);
    EXPECT_LT(atHalf, 60.0);
}

TEST_F(RunTest, UnreadableFileIsReportedAndTheRunGoesOn) {
    host.inputs = {Write("a.txt", "Boston, MA 02101\n"), (folder_ / "gone.txt").string(),
                   Write("b.txt", "Austin, TX 73301\n")};
    run.PushButton2_Click();
    EXPECT_EQ(host.rows, (std::vector<std::string>{"Boston, MA 02101", "Austin, TX 73301"}));
    ASSERT_EQ(host.reports.size(), 1u);
    EXPECT_EQ(host.reports[0].description, "No such file or directory");
    EXPECT_EQ(host.reports[0].tag, "in Pellucor2021/08/31.Form1.PushButton2_Click ");
    EXPECT_EQ(host.reports[0].line, 124);
    EXPECT_EQ(host.messages, std::vector<std::string>{"Done. 1 file could not be read."});
}

// Binary files give no rows and no box each: the final message counts them once.
TEST_F(RunTest, BinaryFilesAreCountedInTheFinalMessage) {
    const std::string png = Write("photo.png", std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16));
    const std::string noise = Write("noise", std::string(100, '\x01') + "\nBoston, MA 02101\n");
    host.inputs = {png, Write("a.txt", "Boston, MA 02101\n"), noise};
    run.PushButton2_Click();
    EXPECT_EQ(host.rows, std::vector<std::string>{"Boston, MA 02101"});
    EXPECT_TRUE(host.reports.empty());
    EXPECT_EQ(host.messages, std::vector<std::string>{"Done. 2 binary files were skipped."});
    EXPECT_EQ(run.BinaryFilesSkipped(), 2);
    host.inputs = {png};
    run.PushButton2_Click();
    EXPECT_EQ(host.messages.back(), "Done. 1 binary file was skipped.");
    // Read as bytes, the binary file's line counts like any other.
    host.inputs = {noise};
    run.SetReadDocuments(false);
    run.PushButton2_Click();
    EXPECT_EQ(host.messages.back(), "Done.");
    EXPECT_EQ(host.rows.back(), "Boston, MA 02101");
    EXPECT_EQ(host.rows.size(), 2u);
}

// A count too large for the window arithmetic fails the same way on every ZIP line: it is
// reported once per file, and each ZIP line still takes every line below it. The run
// counts the files it read.
TEST_F(RunTest, OverflowingCountIsReportedOncePerFile) {
    host.mode = FixedModeSource(7, "5", "2147483647");
    const std::string three = Write("three.txt", "A 1\nB 2\nC 3\n");
    host.inputs = {three, (folder_ / "gone.txt").string(), three};
    run.PushButton2_Click();
    const std::vector<std::string> once = {"A 1", "B 2", "C 3", "B 2", "C 3", "C 3"};
    std::vector<std::string> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(host.rows, twice);
    std::vector<std::string> seen;
    for (const ErrorReportEntry& r : host.reports) {
        seen.push_back(r.description + " " + r.tag + std::to_string(r.line));
    }
    const std::string overflow = "Overflow in Pellucor2021/08/31.Zip.FindELines 122";
    EXPECT_EQ(
        seen,
        (std::vector<std::string>{
            overflow, "No such file or directory in Pellucor2021/08/31.Form1.PushButton2_Click 124",
            overflow}));
    EXPECT_EQ(run.FilesRead(), 2);
    host.inputs = {(folder_ / "gone.txt").string()};
    run.PushButton2_Click();
    EXPECT_EQ(run.FilesRead(), 0);
}

TEST_F(RunTest, SecondStartDuringAYieldIsIgnored) {
    host.inputs = {Write("a.txt", "Boston, MA 02101\n")};
    int nested = 0;
    host.onYield = [&] {
        if (nested++ == 0) run.PushButton2_Click();
        EXPECT_TRUE(run.IsExtracting());
    };
    run.PushButton2_Click();
    EXPECT_EQ(host.rows.size(), 1u);
    EXPECT_EQ(host.messages, std::vector<std::string>{"Done."});
    EXPECT_FALSE(run.IsExtracting());
}

TEST_F(RunTest, ParagraphModeIsChosenPerFile) {
    const std::string text = "Jane Roe\nSpringfield, IL 62704\n";
    host.inputs = {Write("a.txt", text), Write("b.txt", text)};
    int yields = 0;
    host.onYield = [&] {
        if (++yields == 4) host.mode.option_ = 6;  // while the first file is being read
    };
    run.PushButton2_Click();
    // The first file was begun in a window mode, which with option 6 selected takes the ZIP
    // line alone; the second file is scanned in paragraph mode.
    EXPECT_EQ(host.rows, (std::vector<std::string>{"Springfield, IL 62704", "Jane Roe",
                                                   "Springfield, IL 62704"}));
}

TEST_F(RunTest, SameFileTwiceAndTwoRunsAppend) {
    const std::string path = Write("a.txt", "Boston, MA 02101\n");
    host.inputs = {path, path};
    run.PushButton2_Click();
    run.PushButton2_Click();
    EXPECT_EQ(host.rows, std::vector<std::string>(4, "Boston, MA 02101"));
}

// A results list that can take only a few rows, as when memory runs out.
class FullHost : public FakeHost {
  public:
    void AppendRow(std::string_view row) override {
        if (rows.size() == 2) throw std::bad_alloc();
        FakeHost::AppendRow(row);
    }
};

TEST_F(RunTest, RunningOutOfMemoryIsReportedOnceAndKeepsTheRowsFound) {
    FullHost full;
    ExtractionRun fullRun(full);
    full.mode.option_ = 10;
    full.inputs = {Write("a.txt", "a 1\nb 2\nc 3\nd 4\n"), Write("b.txt", "e 5\n")};
    fullRun.PushButton2_Click();
    EXPECT_EQ(full.rows, (std::vector<std::string>{"a 1", "b 2"}));
    ASSERT_EQ(full.reports.size(), 1u);
    EXPECT_EQ(full.reports[0].description, "Out of memory");
    EXPECT_EQ(full.reports[0].line, 200);
    EXPECT_EQ(full.progressTexts.back(), "Progress Bar");
    EXPECT_EQ(full.messages, std::vector<std::string>{"Done."});
    EXPECT_FALSE(full.busy);
    EXPECT_FALSE(fullRun.IsExtracting());
}

// A read that fails part-way through a file is reported where a failed read is, and the
// rows that file had sent are taken back; the files before and after keep theirs.
TEST_F(RunTest, ReadFailingPartWayIsReportedAndTheFileContributesNoRows) {
    class TableHost : public FakeHost {
      public:
        TableHost() : table(held, kResultsHeader) {}
        void AppendRow(std::string_view row) override { table.AppendRow(row); }
        void BeginFile(int position, std::string_view path) override {
            table.BeginFile(position, path);
        }
        void TakeBackFileRows() override { table.TakeBackFileRows(); }
        ResultRows held;
        RowsTable table;
    } tableHost;
    ExtractionRun tableRun(tableHost);
    std::string failing;
    for (int i = 0; i < 100; ++i) failing += "Unit " + std::to_string(i) + ", Elm WA 98001\n";
    tableHost.inputs = {"a", "failing", "b"};
    tableRun.SetOpener([&](const std::string& path) -> std::unique_ptr<LineSource> {
        if (path != "failing") return std::make_unique<MemorySource>(path + " Elm WA 98001\n");
        auto source = std::make_unique<testing::ChunkedSource>(failing, 100, true);
        source->FailAfter(failing.size() / 2);
        return source;
    });
    tableRun.SetStreamLimits({64, 1024});
    tableRun.PushButton2_Click();

    ASSERT_EQ(tableHost.held.Size(), 2u);
    EXPECT_EQ(tableHost.held.Row(0), "a Elm WA 98001");
    EXPECT_EQ(tableHost.held.Row(1), "b Elm WA 98001");
    ASSERT_EQ(tableHost.reports.size(), 1u);
    EXPECT_EQ(tableHost.reports[0].description, "Input/output error");
    EXPECT_EQ(tableHost.reports[0].line, 124);
    EXPECT_EQ(tableHost.messages, std::vector<std::string>{"Done. 1 file could not be read."});
}

// Each file's rows are announced with the file they come from, before the file is read.
TEST_F(RunTest, SinkLearnsWhichFileTheRowsComeFrom) {
    class FileHost : public FakeHost {
      public:
        void BeginFile(int position, std::string_view path) override {
            rows.push_back("file " + std::to_string(position) + " " + std::string(path));
        }
    } fileHost;
    ExtractionRun fileRun(fileHost);
    fileHost.inputs = {Write("a.txt", "Boston, MA 02101\n"), (folder_ / "gone").string()};
    fileRun.PushButton2_Click();
    EXPECT_EQ(fileHost.rows,
              (std::vector<std::string>{"file 1 " + fileHost.inputs[0], "Boston, MA 02101",
                                        "file 2 " + fileHost.inputs[1]}));
}

// A file a folder listing showed, replaced by a named pipe before it is opened, is one
// "Not a regular file" report, whether the run has one thread or a pool (reading in
// batches or not); the files around it are read. The pipe has no writer: waiting for one
// would never end.
TEST_F(RunTest, AListedFileThatBecameAPipeIsRefusedWithoutWaiting) {
    const std::string before = Write("a.txt", "Boston, MA 02101\n");
    const std::string pipe = (folder_ / "b.txt").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string after = Write("c.txt", "Austin, TX 73301\n");
    const std::vector<std::string> expected = {"Boston, MA 02101", "Austin, TX 73301"};

    class ListingHost : public FakeHost {
      public:
        bool ReadsStreams() const override { return true; }
        bool InputListed(int) const override { return true; }
    } listing;
    listing.inputs = {before, pipe, after};
    ExtractionRun alone(listing);
    alone.PushButton2_Click();
    EXPECT_EQ(listing.rows, expected);
    ASSERT_EQ(listing.reports.size(), 1u);
    EXPECT_EQ(listing.reports[0].description, "Not a regular file");

    class Sink : public RunSink, public ErrorReporter {
      public:
        void AppendRow(std::string_view row) override { rows.emplace_back(row); }
        ErrorReporter& Reporter() override { return *this; }
        void Report(const ErrorReportEntry& entry) override { reports.push_back(entry); }
        std::vector<std::string> rows;
        std::vector<ErrorReportEntry> reports;
    };
    for (const std::size_t batch : {std::size_t(0), std::size_t(32)}) {
        Sink sink;
        ParallelLimits limits;
        limits.batchFiles = batch;
        std::vector<RunInput> inputs;
        for (const std::string& path : listing.inputs) inputs.push_back({path, std::nullopt, true});
        RunExtractionInParallel(inputs, sink, FixedModeSource(1, "5", "5"), limits);
        EXPECT_EQ(sink.rows, expected) << batch;
        ASSERT_EQ(sink.reports.size(), 1u) << batch;
        EXPECT_EQ(sink.reports[0].description, "Not a regular file");
    }
}

TEST_F(RunTest, ListThatShrinksDuringARunIsNotReadPastItsEnd) {
    host.inputs = {Write("a.txt", "Boston, MA 02101\n"), Write("b.txt", "Austin, TX 73301\n")};
    host.onYield = [&] { host.inputs.resize(1); };
    run.PushButton2_Click();
    EXPECT_EQ(host.rows, std::vector<std::string>{"Boston, MA 02101"});
    EXPECT_TRUE(host.reports.empty());
}

}  // namespace
}  // namespace tarnwell
