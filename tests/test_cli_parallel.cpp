// Several threads give the same bytes as one: rows, reports and exit status, in every mode
// and format (block numbers and records included), over a folder with files of every size, failing
// paths among them.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/inputs/TempTree.h"
#include "tests/support/RunProgram.h"

namespace {

using tarnwell::testing::RunProgram;
using tarnwell::testing::ShellQuoted;

std::string Letters(std::mt19937& random, int blocks) {
    static const char* kLines[] = {"Jane Roe", "12 Elm St", "Springfield, IL 62704", "",
                                   "Page 3",   "   ",       "Boston, MA 02101",      "no zip",
                                   "\t"};
    std::string text;
    for (int i = 0; i < blocks; ++i) {
        text += kLines[random() % 9];
        text += random() % 3 ? "\n" : "\r\n";
    }
    return text;
}

TEST(ExtractParallelTest, ThreadsGiveTheSameBytesAsOne) {
    tarnwell::testing::TempTree tree;
    std::mt19937 random(3);
    for (int i = 0; i < 30; ++i) {
        tree.File("letters/" + std::to_string(i % 4) + "/l" + std::to_string(i) + ".txt",
                  Letters(random, i % 7 == 0 ? 0 : int(random() % 200)));
    }
    // Files read together hold all of a file when it fits, or give it to the usual reading:
    // both sides of that size (a ZIP line at the start and at the very end), and documents,
    // which are told by their first bytes.
    for (const std::size_t size : {std::size_t(65535), std::size_t(65536), std::size_t(65537)}) {
        std::string text = "Springfield, IL 62704\n";
        while (text.size() < size) text += "12 Elm St\n";
        text.resize(size - 6);
        text += "\n62704";
        tree.File("letters/edge/e" + std::to_string(size) + ".txt", text);
    }
    tree.File("letters/edge/page.html",
              "<html><body><p>12 Elm St</p><p>Springfield, IL 62704</p></body></html>\n");
    tree.File("letters/edge/note.eml",
              "From: a@example.com\nSubject: hi\n\nJane Roe\nBoston, MA 02101\n");
    // Files whose rows fill more than one published chunk (all lines below would make them
    // square in size, so that mode reads the small ones only).
    for (int i = 0; i < 3; ++i) tree.File("big/b" + std::to_string(i), Letters(random, 12000));
    const std::string letters = ShellQuoted(tree.Path("letters"));
    const std::string missing = ShellQuoted(tree.Path("missing.txt"));
    const std::string big = ShellQuoted(tree.Path("big"));
    for (const std::string mode :
         {"1", "3", "3 --strict", "4 --above 2", "5", "6", "7 --below 3", "9", "10"}) {
        const std::string inputs =
            letters + " " + missing + " " + (mode == "10" ? letters : big + " " + letters);
        for (const char* format : {"rows", "rows -n -H", "csv", "jsonl", "records"}) {
            const std::string arguments = " --mode " + mode + " --format " + format + " " + inputs;
            const auto one = RunProgram(TARNWELL_EXTRACT " -j 1" + arguments, tree.Root());
            for (const char* threads : {"2", "5", "2 --batch-files 3", "2 --batch-files 0"}) {
                const auto many = RunProgram(
                    TARNWELL_EXTRACT " -j " + std::string(threads) + arguments, tree.Root());
                SCOPED_TRACE(arguments + " with " + threads + " threads");
                EXPECT_EQ(many.status, one.status);
                EXPECT_EQ(many.err, one.err);
                EXPECT_TRUE(many.out == one.out) << many.out.size() << " vs " << one.out.size();
            }
            EXPECT_EQ(one.status, 2);  // the missing file
            EXPECT_NE(one.err.find("missing.txt: No such file or directory"), std::string::npos);
        }
    }
}

// One file cut into ranges scanned side by side gives the bytes of one pass: line numbers,
// block numbers and records run on across the cuts.
TEST(ExtractParallelTest, AFileInRangesGivesTheSameBytesAsOnePass) {
    tarnwell::testing::TempTree tree;
    std::mt19937 random(5);
    tree.File("large.txt", Letters(random, 8000) + "Austin, TX 73301");
    // All lines below grow with the square of the file: that mode reads a shorter one.
    tree.File("short.txt", Letters(random, 300));
    // Counts near the 32-bit limit: only the start of the file is cut into ranges, and the
    // last range numbers its lines in the whole file, after the others.
    for (const std::string mode :
         {"1", "2", "3 --strict", "4 --above 7", "4 --above -2", "4 --above 2147483000", "5", "6",
          "7 --below 40", "7 --below 2147483000", "8", "9", "10"}) {
        const bool square = mode == "10" || mode == "7 --below 2147483000";
        const std::string file = ShellQuoted(tree.Path(square ? "short.txt" : "large.txt"));
        for (const char* format : {"rows -n", "csv", "jsonl", "records"}) {
            const std::string arguments = " --mode " + mode + " --format " + format + " " + file;
            const auto one = RunProgram(TARNWELL_EXTRACT " -j 1" + arguments, tree.Root());
            for (const char* split : {"-j 2 --range-bytes 300", "-j 3 --range-bytes 4093"}) {
                const auto many =
                    RunProgram(TARNWELL_EXTRACT " " + std::string(split) + arguments, tree.Root());
                SCOPED_TRACE(arguments + " with " + split);
                EXPECT_EQ(many.status, one.status);
                EXPECT_EQ(many.err, one.err);
                EXPECT_TRUE(many.out == one.out) << many.out.size() << " vs " << one.out.size();
            }
            EXPECT_EQ(one.status,
                      mode == "4 --above -2" ? 2 : 0);  // a negative count is a usage error
        }
    }
}

}  // namespace
