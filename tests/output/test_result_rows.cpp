// The compact row store of the results list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/ResultRows.h"

namespace tarnwell {
namespace {

std::vector<std::string> Texts(const ResultRows& rows) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < rows.Size(); ++i) out.emplace_back(rows.Row(i));
    return out;
}

TEST(ResultRowsTest, KeepsRowsOfEveryLengthInOrder) {
    ResultRows rows;
    const std::string huge(3 << 20, 'h');  // larger than a block
    const std::vector<std::string> expected = {"",   "one", std::string(300000, 'l'),
                                               huge, "   ", std::string("a\0b", 3)};
    for (const auto& r : expected) rows.Append(r);
    EXPECT_EQ(Texts(rows), expected);
}

TEST(ResultRowsTest, ViewsStayValidWhileRowsAreAddedAndRemoved) {
    ResultRows rows;
    rows.Append("first");
    const std::string_view first = rows.Row(0);
    for (int i = 0; i < 200000; ++i) rows.Append("row " + std::to_string(i));
    rows.Remove(1);
    EXPECT_EQ(first, "first");
    EXPECT_EQ(rows.Size(), 200000u);
    EXPECT_EQ(rows.Row(1), "row 1");
    EXPECT_EQ(rows.Row(199999), "row 199999");
}

TEST(ResultRowsTest, RemoveMovesLaterRowsUpAcrossBlocks) {
    ResultRows rows;
    const std::size_t count = 70000;  // more than one block of records
    for (std::size_t i = 0; i < count; ++i) rows.Append(std::to_string(i));
    rows.Remove(0);
    rows.Remove(65535);
    rows.Remove(rows.Size() - 1);
    ASSERT_EQ(rows.Size(), count - 3);
    EXPECT_EQ(rows.Row(0), "1");
    EXPECT_EQ(rows.Row(65534), "65535");
    EXPECT_EQ(rows.Row(65535), "65537");
    EXPECT_EQ(rows.Row(rows.Size() - 1), std::to_string(count - 2));
    EXPECT_THROW(rows.Remove(rows.Size()), Failure);
}

// Room made ahead is taken only where the budget has it to spare, and the rows that
// fill it (and go past it, and are taken back) read as appended.
TEST(ResultRowsTest, RoomMadeAheadStaysWithinTheBudgetAndChangesNoRow) {
    ResultRows rows;
    rows.SetMemoryBudget(std::size_t(16) << 20);
    rows.Append("before");
    const std::size_t used = rows.MemoryUsed();
    rows.ReserveRows(std::size_t(1) << 40);  // far beyond the budget: nothing
    EXPECT_EQ(rows.MemoryUsed(), used);
    rows.ReserveRows(300000);
    EXPECT_GT(rows.MemoryUsed(), used + 290000 * 8);
    EXPECT_LE(rows.MemoryUsed(), rows.MemoryBudget());
    for (int i = 0; i < 400000; ++i) rows.Append(std::to_string(i));
    rows.Truncate(200001);
    ASSERT_EQ(rows.Size(), 200001u);
    EXPECT_EQ(rows.Row(0), "before");
    EXPECT_EQ(rows.Row(1), "0");
    EXPECT_EQ(rows.Row(200000), "199999");
    EXPECT_LE(rows.MemoryUsed(), rows.MemoryBudget());
}

TEST(ResultRowsTest, ClearEmptiesAndFreesAndTheStoreCanBeRefilled) {
    ResultRows rows;
    for (int i = 0; i < 100000; ++i) rows.Append("some row text");
    EXPECT_GT(rows.MemoryUsed(), 100000u * 13);
    rows.Clear();
    EXPECT_EQ(rows.Size(), 0u);
    EXPECT_EQ(rows.MemoryUsed(), 0u);
    rows.Append("again");
    EXPECT_EQ(Texts(rows), std::vector<std::string>{"again"});
}

TEST(ResultRowsTest, MemoryIsTheRowsBytesPlusLittlePerRow) {
    ResultRows rows;
    const std::size_t count = 1000000;
    const std::string row(40, 'x');
    for (std::size_t i = 0; i < count; ++i) rows.Append(row);
    // One partly filled block of bytes and one of records at most, beyond 16 bytes a row.
    EXPECT_LE(rows.MemoryUsed(), count * (row.size() + 24));
}

TEST(RowsTableTest, OneCheckedColumnUnderItsHeaderAndMissingRowsFail) {
    ResultRows rows;
    RowsTable table(rows, kResultsHeader);
    table.AppendRow("a");
    EXPECT_EQ(table.ColumnCount(), 1);
    EXPECT_EQ(table.Header(0), "Results");
    EXPECT_EQ(table.Cell(0, 0), "a");
    EXPECT_TRUE(table.IsChecked(0));
    EXPECT_THROW(table.Cell(1, 0), Failure);
    EXPECT_THROW(table.Cell(0, 1), Failure);
    EXPECT_THROW(table.IsChecked(1), Failure);
}

}  // namespace
}  // namespace tarnwell
