// The three texts of the results writers, byte for byte, for lists of every shape.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Fakes.h"
#include "TempFolder.h"
#include "engine/Text.h"
#include "output/ClipboardCopy.h"
#include "output/SaveComma.h"
#include "output/SaveList.h"

namespace tarnwell {
namespace {

using testing::FakePlatform;
using testing::GridTable;
using testing::ReadFile;
using testing::TempFolder;

// The four outputs of one table: the padded text file, the comma file, the clipboard text in
// UTF-16, and the same clipboard text written as UTF-8.
struct Texts {
    std::string spaced;
    std::string comma;
    std::u16string clipboard;
    std::string clipboardUtf8;
};

// Every text of a table through the real writers, without a progress display.
Texts WriteAll(Table& table) {
    // A fresh folder and platform for each table keep files and reports from mixing between cases.
    TempFolder folder;
    FakePlatform p;
    Texts texts;
    EXPECT_TRUE(SaveList::SaveListviewProperlySpaced(table, folder.Path("spaced.txt"), nullptr,
                                                     p.yielder, p.reporter));
    EXPECT_TRUE(SaveComma::SaveListviewAsCommaDelimToFile(table, folder.Path("comma.txt"), nullptr,
                                                          p.services, p.reporter));
    texts.spaced = ReadFile(folder.Path("spaced.txt"));
    texts.comma = ReadFile(folder.Path("comma.txt"));
    texts.clipboard = Main::ClipboardText(table, p.yielder);
    const std::string utf8Path = folder.Path("clipboard.txt");
    // The UTF-8 clipboard form goes through BufferedOutput to a file descriptor. The inner scope
    // ends the output object before the descriptor is closed.
    const int fd = ::open(utf8Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    {
        BufferedOutput out(fd);
        Main::WriteClipboardText(table, p.yielder, out);
        out.Flush();
    }
    ::close(fd);
    texts.clipboardUtf8 = ReadFile(utf8Path);
    // None of these tables may produce a report or ask a question.
    EXPECT_TRUE(p.reporter.entries.empty());
    EXPECT_TRUE(p.dialogs.questions.empty());
    return texts;
}

struct ResultsCase {
    const char* name;
    std::vector<std::string> rows;
    std::string spaced;
    std::string comma;
    std::string clipboard;  // UTF-8; the clipboard holds its UTF-16 form
};

// "Results" has 7 characters, and 7 plus 14 makes 21, the length of the longest row in the case
// below.
const std::string kPad14(14, ' ');

// The padded width is the larger of the header and the longest row. The comma text has no comma
// after its last row. The clipboard drops trailing blanks, as "trail  " becomes "trail". Widths
// count UTF-16 units: "Zoë Straße" is 10 units and "a" with an emoji is 3, padded with 7 blanks.
// Non-UTF-8 rows keep their bytes in both files, and the clipboard reads them as Windows-1252.
const ResultsCase kResultsCases[] = {
    {"empty list", {}, "Results\t\r\n", "", ""},
    {"one row", {"r1"}, "Results\t\r\nr1     \t\r\n", "r1\r\n", "r1\r\n"},
    {"rows shorter than the header",
     {"a", "abc", "ab"},
     "Results\t\r\na      \t\r\nabc    \t\r\nab     \t\r\n",
     "a,\r\nabc,\r\nab\r\n",
     "a\r\nabc\r\nab\r\n"},
    {"rows of 10, 11 and 21 characters",
     {"0123456789", "0123456789A", "0123456789ABCDEFGHIJK"},
     "Results" + kPad14 +
         "\t\r\n0123456789           \t\r\n0123456789A          \t\r\n"
         "0123456789ABCDEFGHIJK\t\r\n",
     "0123456789,\r\n0123456789A,\r\n0123456789ABCDEFGHIJK\r\n",
     "0123456789\r\n0123456789A\r\n0123456789ABCDEFGHIJK\r\n"},
    {"four rows",
     {"r1", "r2", "r3", "r4"},
     "Results\t\r\nr1     \t\r\nr2     \t\r\nr3     \t\r\nr4     \t\r\n",
     "r1,\r\nr2,\r\nr3,\r\nr4\r\n",
     "r1\r\nr2\r\nr3\r\nr4\r\n"},
    {"blanks-only and empty rows",
     {"   ", "", "x"},
     "Results\t\r\n       \t\r\n       \t\r\nx      \t\r\n",
     "   ,\r\n,\r\nx\r\n",
     "\r\n\r\nx\r\n"},
    {"leading and trailing blanks",
     {"  lead", "trail  ", " both "},
     "Results\t\r\n  lead \t\r\ntrail  \t\r\n both  \t\r\n",
     "  lead,\r\ntrail  ,\r\n both \r\n",
     "  lead\r\ntrail\r\n both\r\n"},
    {"TABs and commas inside rows",
     {"a\tb", "c,d,e", "x\t  "},
     "Results\t\r\na\tb    \t\r\nc,d,e  \t\r\nx\t     \t\r\n",
     "a\tb,\r\nc,d,e,\r\nx\t  \r\n",
     "a\tb\r\nc,d,e\r\nx\t\r\n"},
    {"UTF-8 rows count UTF-16 units",
     {"M\xc3\xbcller",
      "Zo\xc3\xab Stra\xc3\x9f"
      "e",
      "a\xf0\x9f\x98\x80"},
     "Results   \t\r\nM\xc3\xbcller    \t\r\nZo\xc3\xab Stra\xc3\x9f"
     "e\t\r\n"
     "a\xf0\x9f\x98\x80       \t\r\n",
     "M\xc3\xbcller,\r\nZo\xc3\xab Stra\xc3\x9f"
     "e,\r\na\xf0\x9f\x98\x80\r\n",
     "M\xc3\xbcller\r\nZo\xc3\xab Stra\xc3\x9f"
     "e\r\na\xf0\x9f\x98\x80\r\n"},
    {"Windows-1252 rows go out unchanged",
     {"Caf\xe9", "\x93Na\xefve\x94   "},
     "Results   \t\r\nCaf\xe9      \t\r\n\x93Na\xefve\x94   \t\r\n",
     "Caf\xe9,\r\n\x93Na\xefve\x94   \r\n",
     "Caf\xc3\xa9\r\n\xe2\x80\x9cNa\xc3\xafve\xe2\x80\x9d\r\n"},
};

TEST(ResultsTextsTest, OneColumnResultsList) {
    for (const ResultsCase& c : kResultsCases) {
        SCOPED_TRACE(c.name);
        testing::FakeResults results(c.rows);
        const Texts texts = WriteAll(results);
        EXPECT_EQ(texts.spaced, c.spaced);
        EXPECT_EQ(texts.comma, c.comma);
        EXPECT_EQ(texts.clipboardUtf8, c.clipboard);
        // The UTF-16 clipboard text must equal the decoded form of the expected UTF-8.
        EXPECT_EQ(texts.clipboard, DecodeRow(c.clipboard));
    }
}

struct GridCase {
    const char* name;
    std::vector<std::string> headers;
    std::vector<std::vector<std::string>> cells;
    std::vector<bool> checked;
    std::string spaced;
    std::string comma;
    std::string clipboard;
};

// Each column is padded to its widest header or cell. The comma file's header line ends with a
// comma, while its rows do not. The clipboard leaves out headers and the last cell's padding.
// Unchecked rows are kept only in the comma file.
const GridCase kGridCases[] = {
    {"two columns",
     {"Name", "Zip"},
     {{"Al", "12345"}, {"Barbara", ""}},
     {},
     "Name   \tZip  \t\r\nAl     \t12345\t\r\nBarbara\t     \t\r\n",
     "Name,Zip,\r\nAl,12345\r\nBarbara,\r\n",
     "Al     \t12345\r\nBarbara\t\r\n"},
    {"unchecked rows leave the text file and the clipboard, not the comma file",
     {"Name", "Zip"},
     {{"Al", "12345"}, {"Barbara", "9"}, {"Cy", "0"}},
     {true, false, true},
     "Name   \tZip  \t\r\nAl     \t12345\t\r\nCy     \t0    \t\r\n",
     "Name,Zip,\r\nAl,12345\r\nBarbara,9\r\nCy,0\r\n",
     "Al     \t12345\r\nCy     \t0\r\n"},
    {"headers count for the text file only",
     {"LongHeader", "B"},
     {{"x", "y"}},
     {},
     "LongHeader\tB\t\r\nx         \ty\t\r\n",
     "LongHeader,B,\r\nx,y\r\n",
     "x\ty\r\n"},
    {"two columns without rows", {"A", "B"}, {}, {}, "A\tB\t\r\n", "A,B,\r\n", ""},
    {"commas in cells are not quoted",
     {"A", "B"},
     {{"1,2", "\"q\""}},
     {},
     "A  \tB  \t\r\n1,2\t\"q\"\t\r\n",
     "A,B,\r\n1,2,\"q\"\r\n",
     "1,2\t\"q\"\r\n"},
};

// The same checks as above run on tables with more than one column.
TEST(ResultsTextsTest, GenericTables) {
    for (const GridCase& c : kGridCases) {
        SCOPED_TRACE(c.name);
        GridTable table(c.headers, c.cells, c.checked);
        const Texts texts = WriteAll(table);
        EXPECT_EQ(texts.spaced, c.spaced);
        EXPECT_EQ(texts.comma, c.comma);
        EXPECT_EQ(texts.clipboardUtf8, c.clipboard);
        EXPECT_EQ(texts.clipboard, DecodeRow(c.clipboard));
    }
}

}  // namespace
}  // namespace tarnwell
