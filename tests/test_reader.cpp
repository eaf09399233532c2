/*
 * Checks how FileLines splits raw bytes into lines and how RFTSFSO::ReadTextFileLines loads a file
 * into one. The line tests need no disk. The reader tests write real files into a temporary folder
 * for this process. They then compare the kept bytes, the split lines and the exact text of each
 * failure, including a file refused for its size alone.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "engine/MemoryBudget.h"
#include "tests/support/WholeFileLines.h"
#include "window/ErrorReport.h"

namespace tarnwell {
namespace {

// Copies every line out through size() and operator[], so a whole split can be checked with one
// EXPECT_EQ.
std::vector<std::string> Lines(const FileLines& file) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < file.size(); ++i) lines.emplace_back(file[i]);
    return lines;
}

TEST(FileLinesTest, LineEnds) {
    // Any of \n, \r\n or a lone \r ends a line, and a final end adds no empty line after it; so
    // "a\r\r\nb" gives a, "", b, while empty input still gives one empty line. NUL bytes and bytes
    // that are not UTF-8 pass through unchanged.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"", {""}},
        {"\n", {""}},
        {"\r\n", {""}},
        {"\r", {""}},
        {"abc", {"abc"}},
        {"abc\n", {"abc"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\rb\rc", {"a", "b", "c"}},
        {"a\r\r\nb", {"a", "", "b"}},
        {"a\n\r\nb\n\n", {"a", "", "b", ""}},
        {"\n\n", {"", ""}},
        {"x\r\n\r", {"x", ""}},
        {std::string("n\0ul\nz", 6), {std::string("n\0ul", 4), "z"}},
        {"caf\xE9 \xC3\xA9\n", {"caf\xE9 \xC3\xA9"}},
    };
    for (const auto& [bytes, expected] : cases) {
        EXPECT_EQ(Lines(FileLines(bytes)), expected) << testing::PrintToString(bytes);
    }
}

// A default FileLines has no lines at all, unlike FileLines("") above, which holds one empty line.
TEST(FileLinesTest, NoLinesWhenNothingWasRead) {
    EXPECT_TRUE(FileLines().empty());
}

class ReaderTest : public testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps the folders of separate test processes apart.
        folder_ = std::filesystem::temp_directory_path() /
                  ("tarnwell-reader-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string Write(const std::string& name, const std::string& bytes) {
        const auto path = folder_ / name;
        // Binary mode writes \r\n and every other byte unchanged, so the tests see exactly the
        // bytes they chose.
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    std::filesystem::path folder_;
};

TEST_F(ReaderTest, ReadsTheWholeFileByteExact) {
    const std::string bytes = "Jane Roe\r\n12 Elm St\r\nSpringfield, IL 62704\r\n\xA9 1999";
    const FileLines lines = RFTSFSO::ReadTextFileLines(Write("a.txt", bytes));
    // bytes() keeps the line ends that the split lines drop.
    EXPECT_EQ(lines.bytes(), bytes);
    EXPECT_EQ(Lines(lines), (std::vector<std::string>{"Jane Roe", "12 Elm St",
                                                      "Springfield, IL 62704", "\xA9 1999"}));
}

TEST_F(ReaderTest, FailuresCarryTheSystemsDescription) {
    const std::string fifo = (folder_ / "pipe").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Each message is the system's description alone, with no path in it; a FIFO is refused as not
    // a regular file.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {(folder_ / "missing.txt").string(), "No such file or directory"},
        {folder_.string(), "Is a directory"},
        {fifo, "Not a regular file"},
        {Write("plain", "x") + "/below", "Not a directory"},
    };
    for (const auto& [path, description] : cases) {
        try {
            RFTSFSO::ReadTextFileLines(path);
            ADD_FAILURE() << path << " was read";
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), description) << path;
        }
    }
}

TEST_F(ReaderTest, FileLargerThanTheMemoryBudgetIsRefusedBeforeReading) {
    const std::string path = Write("huge.txt", "");
    // Sparse: it takes no room on disk, and it must not be read either.
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(MemoryBudget() + 1)), 0);
    try {
        RFTSFSO::ReadTextFileLines(path);
        ADD_FAILURE() << "read";
    } catch (const Failure& e) {
        EXPECT_STREQ(e.what(), "The file is too large to be read into memory");
    }
}

}  // namespace
}  // namespace tarnwell
