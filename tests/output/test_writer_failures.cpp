// The progress display of the two writers, and how they fail: one report per cause, the
// old file kept, the progress display reset.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "Fakes.h"
#include "TempFolder.h"
#include "engine/ProcedureTags.h"
#include "output/SaveComma.h"
#include "output/SaveList.h"

namespace tarnwell {
namespace {

using testing::FakePlatform;
using testing::FakeResults;
using testing::ReadFile;
using testing::TempFolder;

// Row i is its decimal number padded with x to width: 7 with width 8 gives 7xxxxxxx. A number
// longer than width would be cut, but no call here reaches that, as 5000 has four digits.
std::vector<std::string> NumberedRows(std::size_t count, std::size_t width = 8) {
    std::vector<std::string> rows;
    for (std::size_t i = 1; i <= count; ++i) {
        std::string r = std::to_string(i);
        r.resize(width, 'x');
        rows.push_back(r);
    }
    return rows;
}

// The spaced writer takes the yielder directly; the comma writer gets p.services, and its yields
// are still counted on p.yielder, as the test without a display shows.
bool Spaced(Table& table, const std::string& path, FakePlatform& p) {
    return SaveList::SaveListviewProperlySpaced(table, path, &p.progress, p.yielder, p.reporter);
}

bool Comma(Table& table, const std::string& path, FakePlatform& p) {
    return SaveComma::SaveListviewAsCommaDelimToFile(table, path, &p.progress, p.services,
                                                     p.reporter);
}

TEST(WriterProgressTest, SpacedWriterStagesAndEveryThousandRows) {
    TempFolder folder;
    FakePlatform p;
    FakeResults results(NumberedRows(2500));
    ASSERT_TRUE(Spaced(results, folder.Path("out.txt"), p));
    const std::string w = "Writing file: out.txt";
    // Three stage texts without a count come first, then one text at each thousandth row, then
    // Done. and the reset to Progress Bar.
    EXPECT_EQ(p.progress.texts, (std::vector<std::string>{w, w, w, w + " (1000)", w + " (2000)",
                                                          "Done.", "Progress Bar"}));
    const auto& v = p.progress.values;
    // Three stage values, one value per row, then 100 and 0.
    ASSERT_EQ(v.size(), 3u + 2500u + 2u);
    EXPECT_EQ(v[0], 1.0);
    EXPECT_EQ(v[1], 10.0);
    EXPECT_EQ(v[2], 20.0);
    // A row's value is (1 + its 1-based number) / rows * 100, so row 1 of 2500 gives 0.08 and row
    // 2500 gives 100.04.
    EXPECT_DOUBLE_EQ(v[3], (1.0 + 1.0) / 2500.0 * 100.0);
    EXPECT_DOUBLE_EQ(v[3 + 999], (1.0 + 1000.0) / 2500.0 * 100.0);
    EXPECT_DOUBLE_EQ(v[3 + 2499], (1.0 + 2500.0) / 2500.0 * 100.0);  // a little above 100
    EXPECT_EQ(v[v.size() - 2], 100.0);
    EXPECT_EQ(v.back(), 0.0);
    // The text of row 1000 follows that row's value.
    const auto at = std::find(p.log.begin(), p.log.end(), "text " + w + " (1000)");
    ASSERT_NE(at, p.log.end());
    EXPECT_EQ(*(at - 1), "value " + std::to_string((1.0 + 1000.0) / 2500.0 * 100.0));
    EXPECT_TRUE(p.reporter.entries.empty());
}

TEST(WriterProgressTest, CommaWriterStagesAndEveryThousandRows) {
    TempFolder folder;
    FakePlatform p;
    FakeResults results(NumberedRows(2000));
    ASSERT_TRUE(Comma(results, folder.Path("out.csv"), p));
    const std::string w = "Writing file: out.csv";
    // The comma writer has a single stage text and value, then the same per-row formula: row 2000
    // of 2000 gives 100.05.
    EXPECT_EQ(p.progress.texts,
              (std::vector<std::string>{w, w + " (1000)", w + " (2000)", "Done.", "Progress Bar"}));
    const auto& v = p.progress.values;
    ASSERT_EQ(v.size(), 1u + 2000u + 2u);
    EXPECT_EQ(v[0], 1.0);
    EXPECT_DOUBLE_EQ(v[1], 2.0 / 2000.0 * 100.0);
    EXPECT_DOUBLE_EQ(v[2000], 2001.0 / 2000.0 * 100.0);
    EXPECT_EQ(v[2001], 100.0);
    EXPECT_EQ(v[2002], 0.0);
}

TEST(WriterProgressTest, WithoutProgressDisplayTheWritersStillYieldPerRow) {
    TempFolder folder;
    FakePlatform p;
    FakeResults results(NumberedRows(10));
    ASSERT_TRUE(SaveList::SaveListviewProperlySpaced(results, folder.Path("a.txt"), nullptr,
                                                     p.yielder, p.reporter));
    // 10 yields while measuring widths, 1 for the header, then 2 per row: 31 in all.
    EXPECT_EQ(p.yielder.count, 10 + 1 + 10 * 2);  // widths, header, then row and cell
    p.yielder.count = 0;
    ASSERT_TRUE(SaveComma::SaveListviewAsCommaDelimToFile(results, folder.Path("a.csv"), nullptr,
                                                          p.services, p.reporter));
    // The comma writer yields once per row, and neither writer touched the display.
    EXPECT_EQ(p.yielder.count, 10);
    EXPECT_TRUE(p.progress.values.empty());
}

// name labels the trace; description is the system error text expected in the report.
struct FailureCase {
    const char* name;
    std::string path;  // "{file}" stands for an existing regular file of the folder
    std::string description;
};

std::string Expand(const std::string& path, const TempFolder& folder) {
    // plain.txt is written on every call, so the folder holds exactly that one file before a
    // writer runs.
    const std::string file = folder.Write("plain.txt", "plain");
    const auto at = path.find("{file}");
    // Only the first {file} is expanded: its 6 characters are replaced by the plain file's path,
    // and anything before them is dropped.
    return at == std::string::npos ? path : file + path.substr(at + 6);
}

// Paths that cannot be created, also for root.
const FailureCase kUncreatable[] = {
    {"missing folder", "/nonexistent-tarnwell-folder/out.txt", "No such file or directory"},
    {"path through a regular file", "{file}/out.txt", "Not a directory"},
};

TEST(WriterFailureTest, FileThatCannotBeCreatedGivesOneReportAndResetsTheDisplay) {
    // Each cause runs both writers with fresh fakes on the same 3000 rows; each writer reports
    // once at its own statement, 156 and 120, and the display ends at Progress Bar and 0.
    for (const FailureCase& c : kUncreatable) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string path = Expand(c.path, folder);
        FakeResults results(NumberedRows(3000));
        {
            FakePlatform p;
            EXPECT_FALSE(Spaced(results, path, p));
            ASSERT_EQ(p.reporter.entries.size(), 1u);
            EXPECT_EQ(p.reporter.entries[0].tag, tags::kSaveList);
            EXPECT_EQ(p.reporter.entries[0].line, 156);
            EXPECT_EQ(p.reporter.entries[0].description, c.description);
            EXPECT_EQ(p.progress.texts.back(), "Progress Bar");
            EXPECT_EQ(p.progress.values.back(), 0.0);
            // The spaced writer never reaches Done. when the file cannot be created.
            EXPECT_EQ(std::count(p.progress.texts.begin(), p.progress.texts.end(), "Done."), 0);
        }
        {
            FakePlatform p;
            EXPECT_FALSE(Comma(results, path, p));
            ASSERT_EQ(p.reporter.entries.size(), 1u);
            EXPECT_EQ(p.reporter.entries[0].tag, tags::kSaveComma);
            EXPECT_EQ(p.reporter.entries[0].line, 120);
            EXPECT_EQ(p.reporter.entries[0].description, c.description);
            EXPECT_EQ(p.progress.texts.back(), "Progress Bar");
            EXPECT_EQ(p.progress.values.back(), 0.0);
        }
        // The rows are untouched, and no new file of any kind is left in the folder.
        EXPECT_EQ(results.RowCount(), 3000u);
        EXPECT_EQ(folder.EntryCount(), 1u);  // the plain file only
    }
}

// A folder as target fails at the same statement as an uncreatable path, and the folder survives.
TEST(WriterFailureTest, FolderAsTargetIsReportedAndKept) {
    TempFolder folder;
    FakePlatform p;
    FakeResults results({"a"});
    const std::string target = folder.Path("sub");
    std::filesystem::create_directory(target);
    EXPECT_FALSE(Spaced(results, target, p));
    ASSERT_EQ(p.reporter.entries.size(), 1u);
    EXPECT_EQ(p.reporter.entries[0].line, 156);
    EXPECT_TRUE(std::filesystem::is_directory(target));
}

bool IsCharacterDevice(const char* path) {
    // stat follows links; a failed stat counts as no device.
    struct stat s {};
    return ::stat(path, &s) == 0 && S_ISCHR(s.st_mode);
}

// A full disk: /dev/full takes no byte. It is written in place, never replaced.
TEST(WriterFailureTest, FullDiskGivesOneReportAtTheFailingWrite) {
    // Where /dev/full is missing, the test fails here rather than at a misleading write.
    ASSERT_TRUE(IsCharacterDevice("/dev/full"));
    struct Case {
        std::size_t rows;
        int spacedLine;
        int commaLine;
    };
    // A short text fails when it is written out at the close; a long one at a row.
    for (const Case& c : {Case{3, 232, 182}, Case{5000, 222, 172}}) {
        SCOPED_TRACE(c.rows);
        FakeResults results(NumberedRows(c.rows, 400));
        FakePlatform p;
        EXPECT_FALSE(Spaced(results, "/dev/full", p));
        EXPECT_FALSE(Comma(results, "/dev/full", p));
        ASSERT_EQ(p.reporter.entries.size(), 2u);
        EXPECT_EQ(p.reporter.entries[0].line, c.spacedLine);
        EXPECT_EQ(p.reporter.entries[0].description, "No space left on device");
        EXPECT_EQ(p.reporter.entries[1].line, c.commaLine);
        // Across both writers' runs only one overwrite question is asked.
        EXPECT_EQ(p.dialogs.questions,
                  std::vector<std::string>{"Are you sure you wish to overwrite /dev/full ?"});
        EXPECT_EQ(std::count(p.progress.texts.begin(), p.progress.texts.end(), "Done."), 0);
        EXPECT_EQ(p.progress.texts.back(), "Progress Bar");
        // /dev/full is still the device afterwards, so neither writer replaced it with a file.
        EXPECT_TRUE(IsCharacterDevice("/dev/full"));
    }
}

// Rows cleared while the writer yields: one report naming the read that failed; the old
// file stays as it was and no temporary file is left behind.
TEST(WriterFailureTest, RowsVanishingDuringAYieldEndThePassWithOneReport) {
    struct Case {
        const char* name;
        // The yield number at which onYield clears the rows.
        int clearAtYield;
        int spacedLine;
        int commaLine;
    };
    const Case cases[] = {
        {"during the first pass", 3, 124, 156},
        {"late in the rows", 1500, 188, 156},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string old = folder.Write("kept.txt", "old contents\r\n");
        for (bool comma : {false, true}) {
            FakePlatform p;
            FakeResults results(NumberedRows(1000));
            // Clears the rows when the number given to onYield matches, in the middle of the
            // writer's pass.
            p.yielder.onYield = [&](int n) {
                if (n == c.clearAtYield) results.Clear();
            };
            const bool written = comma ? Comma(results, old, p) : Spaced(results, old, p);
            EXPECT_FALSE(written);
            ASSERT_EQ(p.reporter.entries.size(), 1u);
            EXPECT_EQ(p.reporter.entries[0].line, comma ? c.commaLine : c.spacedLine);
            EXPECT_EQ(p.reporter.entries[0].description, kIndexOutOfBounds);
            EXPECT_EQ(p.progress.texts.back(), "Progress Bar");
            // The old file is unchanged and is still the folder's only entry.
            EXPECT_EQ(ReadFile(old), "old contents\r\n");
            EXPECT_EQ(folder.EntryCount(), 1u);
        }
    }
}

// A 10000-byte file replaced by a two-line result keeps none of its old bytes; new is padded to
// the 7 characters of Results.
TEST(WriterFailureTest, SuccessfulSaveReplacesTheOldFileEntirely) {
    TempFolder folder;
    const std::string path = folder.Write("old.txt", std::string(10000, 'o'));
    FakePlatform p;
    FakeResults results({"new"});
    ASSERT_TRUE(Spaced(results, path, p));
    EXPECT_EQ(ReadFile(path), "Results\t\r\nnew    \t\r\n");
    EXPECT_EQ(folder.EntryCount(), 1u);
}

}  // namespace
}  // namespace tarnwell
