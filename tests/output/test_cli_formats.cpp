// tarnwell-extract --format text|csv|clipboard against the window's writers on the same rows.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Fakes.h"
#include "TempFolder.h"
#include "output/ClipboardCopy.h"
#include "output/SaveComma.h"
#include "output/SaveList.h"
#include "tests/support/RunProgram.h"

namespace tarnwell {
namespace {

using testing::FakePlatform;
using testing::FakeResults;
using testing::ReadFile;
using testing::TempFolder;

using testing::ProgramResult;

ProgramResult Extract(const TempFolder& folder, const std::string& arguments) {
    // Builds one command line from the extractor's path and the argument string, joined by a
    // single space, and hands the temporary folder's path to RunProgram as well.
    return testing::RunProgram(std::string(TARNWELL_EXTRACT) + " " + arguments, folder.Path(""));
}

std::vector<std::string> SplitRows(const std::string& text) {
    std::vector<std::string> rows;
    std::size_t start = 0;
    // Splits on LF only: a CR before an LF stays in the row, and a final piece without an LF is
    // dropped, so "a\nb\n" gives {"a","b"} but "a\nb" gives {"a"}.
    for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) {
        rows.push_back(text.substr(start, nl - start));
    }
    return rows;
}

// Lines with ZIP codes among others: blanks, TABs, commas, UTF-8 and Windows-1252 text.
const std::string kInput =
    "Dear Sir,\r\n"
    "   Alvarez\tGarden, Supply   \r\n"
    "418 Birchwood Ave, Apt 2B\r\n"
    "Dayton, OH 45402-1817\r\n"
    "\r\n"
    "M\xc3\xbcller Stra\xc3\x9f"
    "e 5\r\n"
    "Z\xc3\xbcrich Annex 10001\r\n"
    "    \r\n"
    "Caf\xe9 \x93Le Coin\x94\r\n"
    "Na\xefve Town, VT 05641   \r\n";

// The rows printed by --mode 3 are loaded into a fake results list and written by the window's
// three writers; each format the extractor prints must then match those bytes exactly.
TEST(ExtractFormatTest, FormatsAreTheWindowsTextsOfTheSameRows) {
    TempFolder folder;
    const std::string input = folder.Write("input.txt", kInput);
    const ProgramResult rows = Extract(folder, "--mode 3 " + input);
    ASSERT_EQ(rows.status, 0) << rows.err;
    FakeResults results(SplitRows(rows.out));
    // At least eight rows must come back, so the comparison does not pass trivially on a nearly
    // empty list.
    ASSERT_GE(results.RowCount(), 8u);

    FakePlatform p;
    ASSERT_TRUE(SaveList::SaveListviewProperlySpaced(results, folder.Path("w.txt"), nullptr,
                                                     p.yielder, p.reporter));
    ASSERT_TRUE(SaveComma::SaveListviewAsCommaDelimToFile(results, folder.Path("w.csv"), nullptr,
                                                          p.services, p.reporter));
    const std::string clipboardPath = folder.Path("w.clip");
    // The clipboard writer takes a raw descriptor, so the file is opened here with owner-only
    // permissions, and it is closed only after the inner block has flushed and destroyed out.
    const int fd = ::open(clipboardPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    {
        BufferedOutput out(fd);
        Main::WriteClipboardText(results, p.yielder, out);
        out.Flush();
    }
    ::close(fd);

    const struct {
        const char* format;
        std::string expected;
    } cases[] = {{"text", ReadFile(folder.Path("w.txt"))},
                 {"csv", ReadFile(folder.Path("w.csv"))},
                 {"clipboard", ReadFile(clipboardPath)}};
    // Each format runs twice, once to stdout and once to a file through --output, and both outputs
    // must equal the writer's bytes; the run to stdout must also leave stderr empty.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        const ProgramResult toStdout =
            Extract(folder, "--mode 3 --format " + std::string(c.format) + " " + input);
        EXPECT_EQ(toStdout.status, 0) << toStdout.err;
        EXPECT_EQ(toStdout.out, c.expected);
        EXPECT_EQ(toStdout.err, "");
        const std::string file = folder.Path(std::string("cli.") + c.format);
        const ProgramResult toFile = Extract(folder, "--mode 3 --format " + std::string(c.format) +
                                                         " --output " + file + " " + input);
        EXPECT_EQ(toFile.status, 0) << toFile.err;
        EXPECT_EQ(ReadFile(file), c.expected);
    }
    // The clipboard text is UTF-8 throughout, Windows-1252 rows included.
    EXPECT_NE(ReadFile(clipboardPath).find("Caf\xc3\xa9 \xe2\x80\x9cLe Coin\xe2\x80\x9d"),
              std::string::npos);
}

// For an input with no address, text output still writes its header line ending in CRLF, while csv
// and clipboard output write nothing at all.
TEST(ExtractFormatTest, NoRowsGiveTheTextsOfAnEmptyList) {
    TempFolder folder;
    const std::string input = folder.Write("none.txt", "no address\r\n");
    EXPECT_EQ(Extract(folder, "--format text " + input).out, "Results\t\r\n");
    EXPECT_EQ(Extract(folder, "--format csv " + input).out, "");
    EXPECT_EQ(Extract(folder, "--format clipboard " + input).out, "");
}

// Writing to /dev/full must end with status 2 and exactly one line on stderr; for text and csv,
// that line must also name the device and the system's error text.
TEST(ExtractFormatTest, FullDiskIsOneErrorAndAFailureStatus) {
    TempFolder folder;
    const std::string input = folder.Write("input.txt", kInput);
    for (const char* format : {"text", "csv"}) {
        SCOPED_TRACE(format);
        const ProgramResult r =
            Extract(folder, std::string("--format ") + format + " --output /dev/full " + input);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find("/dev/full: No space left on device"), std::string::npos) << r.err;
    }
    const ProgramResult clip = Extract(folder, "--format clipboard --output /dev/full " + input);
    EXPECT_EQ(clip.status, 2);
    EXPECT_EQ(std::count(clip.err.begin(), clip.err.end(), '\n'), 1) << clip.err;
}

// Line numbers before rows, where the rows' lines follow one another and where they jump,
// across the numbers that take one digit more (9 to 10, 99 to 100, 999 to 1000).
TEST(ExtractFormatTest, LineNumbersCountOnAcrossEveryDigit) {
    const std::vector<int> zipLines = {1,  2,  3,   8,   9,   10,  11,  12,   19,   20,
                                       98, 99, 100, 101, 500, 998, 999, 1000, 1001, 1009};
    std::string text;
    std::string expected;
    std::size_t next = 0;
    for (int line = 1; line <= 1010; ++line) {
        // zipLines is ascending, so one index can walk it alongside the line counter.
        if (next < zipLines.size() && zipLines[next] == line) {
            const std::string row = "Town " + std::to_string(10000 + line);
            // Odd lines end in CRLF and even lines in LF, so both endings are tested; each
            // expected line is the line number, a colon and the row, ending in LF only.
            text += row + (line % 2 ? "\r\n" : "\n");
            expected += std::to_string(line) + ":" + row + "\n";
            ++next;
        } else {
            text += "line " + std::to_string(line) + ".\n";
        }
    }
    TempFolder folder;
    const std::string file = folder.Write("numbers.txt", text);
    // One thread and two threads must print the same numbered rows.
    for (const char* threads : {"-j 1", "-j 2"}) {
        const ProgramResult result = Extract(folder, std::string("-n ") + threads + " " + file);
        EXPECT_EQ(result.status, 0) << threads << result.err;
        EXPECT_EQ(result.out, expected) << threads;
    }
}

// An unknown --format value must exit with status 2 and write nothing to stdout.
TEST(ExtractFormatTest, UnknownFormatIsAUsageError) {
    TempFolder folder;
    const std::string input = folder.Write("input.txt", kInput);
    const ProgramResult r = Extract(folder, "--format xml " + input);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
}

}  // namespace
}  // namespace tarnwell
