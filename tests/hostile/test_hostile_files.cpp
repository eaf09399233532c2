// Files the run must survive: binary bytes, one enormous line, a gigabyte, and files that
// change between being listed and being read. Each is read by tarnwell-extract, the
// same run as the window's.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "Hostile.h"
#include "engine/ExtractionRun.h"
#include "engine/ProcedureTags.h"
#include "output/ResultRows.h"

namespace tarnwell {
namespace {

using hostile::FeedFifo;
using hostile::Lines;
using hostile::RunExtract;
using hostile::SparseFile;

class HostileFileTest : public ::testing::Test {
  protected:
    std::string P(const std::string& relative) { return tree.Path(relative); }
    testing::TempTree tree;
};

TEST_F(HostileFileTest, StrayNulsStayTextRandomBytesAreSkippedAndRawReadsThem) {
    const std::string nulRow("12 Main\0St\0, Springfield IL 62701", 33);
    tree.File("nul.txt", std::string("\0\0\0\n", 4) + nulRow + "\r\n\0\n");
    std::mt19937 random(5);
    std::string noise(1 << 20, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    tree.File("noise.bin", noise);
    tree.File("after.txt", "Box 9, Elm WA 98001\n");

    // Stray NULs leave a text a text; a megabyte of random bytes is skipped as binary with
    // one notice, unless --raw reads everything as bytes.
    const auto run = RunExtract({P("nul.txt"), P("noise.bin"), P("after.txt")}, tree.Root());
    ASSERT_FALSE(run.hung);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "tarnwell-extract: " + P("noise.bin") + ": binary file skipped\n");
    EXPECT_EQ(Lines(run.out), (std::vector<std::string>{nulRow, "Box 9, Elm WA 98001"}));

    const auto raw =
        RunExtract({"--raw", P("nul.txt"), P("noise.bin"), P("after.txt")}, tree.Root());
    ASSERT_FALSE(raw.hung);
    EXPECT_EQ(raw.status, 0) << raw.err;
    EXPECT_EQ(raw.err, "");
    const std::vector<std::string> rows = Lines(raw.out);
    ASSERT_GT(rows.size(), 2u);
    EXPECT_EQ(rows.front(), nulRow);
    EXPECT_EQ(rows.back(), "Box 9, Elm WA 98001");
}

// A count too large for the window arithmetic overflows on every ZIP line of a file: one
// report per file, not one per line, and each ZIP line still takes every line below it.
TEST_F(HostileFileTest, HugeCountIsReportedOncePerFile) {
    std::string text;
    for (int i = 0; i < 300; ++i) text += std::to_string(i) + " Elm St, Elm WA 98001\n";
    const std::string first = tree.File("many.txt", text);
    const std::string second = tree.File("more.txt", text);
    const auto run =
        RunExtract({"--mode", "7", "--below", "2147483647", first, second}, tree.Root());
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(Lines(run.err),
              (std::vector<std::string>{"tarnwell-extract: " + first + ": Overflow",
                                        "tarnwell-extract: " + second + ": Overflow"}));
    EXPECT_EQ(Lines(run.out).size(), std::size_t(2) * 300 * 301 / 2);
}

TEST_F(HostileFileTest, OneLineOfAHundredMegabytesIsOneRow) {
    constexpr off_t kSize = off_t(100) << 20;
    const std::string tail = " Springfield IL 62701";
    SparseFile(P("long.txt"), kSize, {{0, "1 Long Road"}, {kSize - off_t(tail.size()), tail}});

    // The sparse file's holes are NUL bytes: --raw reads it as the bytes it holds instead of
    // skipping it as binary.
    const auto run = RunExtract({"--raw", "--output", P("rows.txt"), P("long.txt")}, tree.Root());
    std::printf("[ measured ] a 100 MB line read and written in %.2f s, peak %ld MB\n", run.seconds,
                run.peakKilobytes / 1024);
    ASSERT_FALSE(run.hung);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(std::filesystem::file_size(P("rows.txt")), std::uintmax_t(kSize) + 1);
}

// Two gigabytes go through the reader's fixed buffer: memory stays far below the file's size.
// It follows the longest line (here a megabyte of NUL bytes), never the file.
TEST_F(HostileFileTest, TwoGigabytesAreReadThroughAFixedBuffer) {
    constexpr off_t kSize = off_t(2) << 30;
    constexpr off_t kStride = off_t(64) << 20;
    std::vector<std::pair<off_t, std::string>> addresses;
    std::vector<std::pair<off_t, std::string>> pieces;
    for (off_t at = kStride / 2; at < kSize; at += kStride) {
        addresses.emplace_back(at, "\nUnit " + std::to_string(at / kStride) + ", Elm WA 98001\n");
    }
    pieces = addresses;
    for (off_t at = 0; at < kSize; at += off_t(1) << 20) pieces.emplace_back(at, "\n");
    SparseFile(P("huge.txt"), kSize, pieces);

    // --raw: its holes make it binary to the run's test of a file's start.
    const auto run = RunExtract({"--raw", P("huge.txt")}, tree.Root(), 300);
    std::printf("[ measured ] 2 GB read and scanned in %.2f s, peak %ld MB\n", run.seconds,
                run.peakKilobytes / 1024);
    ASSERT_FALSE(run.hung);
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> rows = Lines(run.out);
    ASSERT_EQ(rows.size(), addresses.size());
    EXPECT_EQ(rows.back(), "Unit 31, Elm WA 98001");
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer's shadow memory and quarantine of freed blocks (up to 256 MB) come
    // on top: the file is read in ranges on several threads, each with its own buffer.
    EXPECT_LT(run.peakKilobytes, 512 * 1024);
#else
    EXPECT_LT(run.peakKilobytes, 32 * 1024);
#endif
}

// The run's host without a window: the listed paths, the rows, the reports; `beforeRead`
// acts on a path the moment the run takes it from the list, before it is read.
class ListHost : public ExtractionHost {
  public:
    int InputCount() override { return static_cast<int>(paths.size()); }
    std::string InputItem(int position) override {
        const std::string& path = paths.at(static_cast<std::size_t>(position - 1));
        if (beforeRead) beforeRead(path);
        return path;
    }
    void SetProgressValue(double) override {}
    void SetProgressText(const std::string&) override {}
    void SetBusyPointer(bool) override {}
    void Yield() override {
        if (onYield) onYield();
    }
    void AppendRow(std::string_view row) override {
        if (sink != nullptr) {
            sink->AppendRow(row);
        } else {
            rows.emplace_back(row);
        }
    }
    bool IsOption6Selected() override { return false; }
    ModeSource& Modes() override { return mode; }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    ErrorReporter& Reporter() override { return reporter; }

    class Reports : public ErrorReporter {
      public:
        void Report(const ErrorReportEntry& entry) override { entries.push_back(entry); }
        std::vector<ErrorReportEntry> entries;
    } reporter;
    FixedModeSource mode{1, "5", "5"};
    std::vector<std::string> paths;
    std::vector<std::string> rows;
    std::vector<std::string> messages;
    std::function<void(const std::string&)> beforeRead;
    std::function<void()> onYield;
    RowSink* sink = nullptr;  // where rows go instead of `rows`
};

// A file that grows or shrinks while the run reads it through a small buffer: the run
// reads what is there when it gets to it, reports nothing, and ends as usual.
TEST_F(HostileFileTest, FileThatGrowsOrShrinksWhileItIsRead) {
    struct Case {
        const char* what;
        int option;
        bool grow;
    };
    const std::vector<Case> cases = {{"grows, the line", 1, true},
                                     {"grows, all lines below", 10, true},
                                     {"shrinks, the line", 1, false},
                                     {"shrinks, all lines above", 5, false},
                                     {"shrinks, all lines below", 10, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::TempTree folder;
        std::string text;
        for (int i = 0; i < 400; ++i) text += "Unit " + std::to_string(i) + " x\nElm WA 98001\n";
        const std::string path = folder.File("changing.txt", text);
        ListHost host;
        host.mode.option_ = c.option;
        host.paths = {path};
        int yields = 0;
        host.onYield = [&] {
            if (++yields != 50) return;
            if (c.grow) {
                std::ofstream(path, std::ios::app) << "Added WA 98002\n";
            } else {
                std::filesystem::resize_file(path, 100);
            }
        };
        ListHost unchanged;
        unchanged.mode.option_ = c.option;
        unchanged.paths = {path};
        for (ListHost* h : {&unchanged, &host}) {
            ExtractionRun run(*h);
            run.SetStreamLimits({64, 256});
            run.PushButton2_Click();
            EXPECT_TRUE(h->reporter.entries.empty());
            EXPECT_EQ(h->messages, std::vector<std::string>{"Done."});
        }
        ASSERT_FALSE(host.rows.empty());
        if (c.grow) {
            EXPECT_EQ(host.rows.back(), "Added WA 98002");
        } else {
            EXPECT_LT(host.rows.size(), unchanged.rows.size());
        }
    }
}

// Each way a listed file can be gone or changed when the run comes to it. The run says so
// once for that file and goes on with the next; none of them blocks.
TEST_F(HostileFileTest, FilesChangedBetweenListingAndReadingAreReportedOnceEach) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> change;
        const char* description;
    };
    const auto replace = [](std::function<void(const std::string&)> make) {
        return [make](const std::string& p) {
            std::filesystem::remove(p);
            make(p);
        };
    };
    const std::vector<Case> cases = {
        {"removed", replace([](const std::string&) {}), "No such file or directory"},
        {"replaced by a folder",
         replace([](const std::string& p) { std::filesystem::create_directory(p); }),
         "Is a directory"},
        {"replaced by a FIFO", replace([](const std::string& p) { ::mkfifo(p.c_str(), 0644); }),
         "Not a regular file"},
        {"replaced by a link to an endless device",
         replace([](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); }),
         "Not a regular file"},
        {"replaced by a dangling link",
         replace([](const std::string& p) { std::filesystem::create_symlink(p + ".gone", p); }),
         "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::TempTree folder;
        ListHost host;
        host.paths = {folder.File("a.txt", "1 A St, Elm WA 98001\n"),
                      folder.File("b.txt", "2 B St, Elm WA 98002\n"),
                      folder.File("c.txt", "3 C St, Elm WA 98003\n")};
        host.beforeRead = [&](const std::string& path) {
            if (path == host.paths[1]) c.change(path);
        };
        ExtractionRun run(host);
        run.PushButton2_Click();
        EXPECT_EQ(host.rows,
                  (std::vector<std::string>{"1 A St, Elm WA 98001", "3 C St, Elm WA 98003"}));
        ASSERT_EQ(host.reporter.entries.size(), 1u);
        EXPECT_EQ(host.reporter.entries[0].description, c.description);
        EXPECT_EQ(host.reporter.entries[0].tag, tags::kPushButton2);
        EXPECT_EQ(host.messages, std::vector<std::string>{"Done. 1 file could not be read."});
    }
}

// The same from the command line, where the list is the paths given: one report line for
// the file that is gone, the others read, a named pipe as a stream once its writer comes.
TEST_F(HostileFileTest, ExtractNamesTheFileItCouldNotReadAndGoesOn) {
    const std::string before = tree.File("a.txt", "1 A St, Elm WA 98001\n");
    ASSERT_EQ(::mkfifo(P("pipe").c_str(), 0644), 0);
    const std::string after = tree.File("c.txt", "3 C St, Elm WA 98003\n");
    std::thread writer = FeedFifo(P("pipe"), "2 B St, Elm WA 98002\n");
    const auto run = RunExtract({before, P("pipe"), P("gone.txt"), after}, tree.Root(), 20);
    writer.join();
    ASSERT_FALSE(run.hung);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "1 A St, Elm WA 98001\n2 B St, Elm WA 98002\n3 C St, Elm WA 98003\n");
    EXPECT_EQ(run.err, "tarnwell-extract: " + P("gone.txt") + ": No such file or directory\n");
}

// Mode 10 over a file of address lines is quadratic. The rows tarnwell-extract holds for
// its text, csv and clipboard formats stop at the store's budget: one report of running
// out of memory, the rows found so far kept, the run ended as usual.
TEST_F(HostileFileTest, HeldRowsPastTheBudgetEndTheRunWithOneReport) {
    std::string text;
    for (int i = 0; i < 3000; ++i) text += std::to_string(i) + " Elm St, Elm WA 98001\n";
    ResultRows held;
    EXPECT_GT(held.MemoryBudget(), std::size_t(64) << 20);
    held.SetMemoryBudget(std::size_t(8) << 20);
    RowsTable table(held, kResultsHeader);
    ListHost host;
    host.mode.option_ = 10;
    host.sink = &table;
    host.paths = {tree.File("many.txt", text), tree.File("more.txt", text)};
    ExtractionRun run(host);
    run.PushButton2_Click();

    ASSERT_EQ(host.reporter.entries.size(), 1u);
    EXPECT_EQ(host.reporter.entries[0].description, "Out of memory");
    EXPECT_EQ(host.reporter.entries[0].tag, tags::kPushButton2);
    EXPECT_EQ(host.messages, std::vector<std::string>{"Done."});
    EXPECT_GT(held.Size(), 10000u);
    EXPECT_LE(held.MemoryUsed(), held.MemoryBudget());
    EXPECT_EQ(held.Row(0), "0 Elm St, Elm WA 98001");
}

}  // namespace
}  // namespace tarnwell
