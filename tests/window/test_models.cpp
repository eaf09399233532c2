/*
 * Tests two list models: ResultsModel and InputFilesModel. ResultsModel stores each appended row's
 * bytes at once in fixed-size blocks, but its ResultsView only learns of new rows when they are
 * announced, either by AnnouncePending or by processing queued events. The tests check that the
 * view's rows, current row and selection follow take-back, removal and clear. They also check that
 * Cell returns the stored bytes while the view text is decoded, and that arena accounting stays
 * close to the payload. InputFilesModel is checked under QAbstractItemModelTester for 1-based
 * positions, duplicates and selection.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QStringListModel>

#include "window/ErrorReport.h"
#include "window/InputFilesModel.h"
#include "window/ResultsModel.h"

namespace tarnwell {
namespace {

class ResultsModelTest : public testing::Test {
  protected:
    // The view is attached before any test appends, so every announcement has a view to reach.
    void SetUp() override { model.SetView(&view); }

    // Returns the decoded text the view side holds, unlike Cell, which returns the stored bytes.
    QString Shown(std::size_t row) { return model.ViewRowText(row); }

    ResultsView view;
    ResultsModel model;
};

TEST_F(ResultsModelTest, RowsAreStoredAtOnceAndAnnouncedInOneBatch) {
    for (int i = 0; i < 1000; ++i) model.AppendRow("row " + std::to_string(i));
    EXPECT_EQ(model.RowCount(), 1000u);   // the writers see every row at once
    EXPECT_EQ(model.ViewRowCount(), 0u);  // the view learns of them when events are processed
    EXPECT_EQ(view.RowCount(), 0u);
    // The queued announcement covers all 1000 appends in one batch.
    QCoreApplication::processEvents();
    EXPECT_EQ(model.ViewRowCount(), 1000u);
    EXPECT_EQ(view.RowCount(), 1000u);
    EXPECT_EQ(Shown(999), "row 999");
    EXPECT_EQ(model.Cell(0, 0), "row 0");
}

// The view follows the store: rows taken back with a file, a removed row, a clear. The
// selection it holds is what the removal commands take.
TEST_F(ResultsModelTest, ViewFollowsTakeBackRemovalAndClear) {
    for (const char* row : {"a", "b"}) model.AppendRow(row);
    model.AnnouncePending();
    model.BeginFile(2, "next.txt");
    for (const char* row : {"c", "d", "e"}) model.AppendRow(row);
    model.AnnouncePending();
    // Rows 2 to 4 were appended after BeginFile, so the selected row 4 is among those taken back.
    view.SelectOnly(4);
    EXPECT_EQ(model.SelectedRow(), 4u);
    model.TakeBackFileRows();
    EXPECT_EQ(view.RowCount(), 2u);
    EXPECT_EQ(view.CurrentRow(), 1u);  // the current row stays on the list
    // The current row moves to row 1, the last remaining row, but it is no longer selected.
    EXPECT_EQ(model.SelectedRow(), std::nullopt);
    view.SelectOnly(0);
    model.RemoveRow(0);
    EXPECT_EQ(view.RowCount(), 1u);
    EXPECT_EQ(Shown(0), "b");
    model.Clear();
    EXPECT_EQ(view.RowCount(), 0u);
    EXPECT_EQ(view.CurrentRow(), std::nullopt);
}

TEST_F(ResultsModelTest, RowsKeepTheirBytesAndShowAsUtf8OrWindows1252) {
    // The last row is built with an explicit length of 10 so the embedded NUL and the bytes after
    // it are kept.
    const std::string rows[] = {"", "   ", "Caf\xc3\xa9 Ren\xc3\xa9", "Caf\xe9 \x93quoted\x94",
                                std::string("nul\0inside", 10)};
    for (const std::string& row : rows) model.AppendRow(row);
    model.AnnouncePending();
    for (std::size_t i = 0; i < std::size(rows); ++i) EXPECT_EQ(model.Cell(i, 0), rows[i]);
    EXPECT_EQ(Shown(2), QString::fromUtf8("Caf\xc3\xa9 Ren\xc3\xa9"));
    // Byte 0xE9 and the 0x93/0x94 pair are not valid UTF-8, so they are expected to show as their
    // Windows-1252 characters.
    EXPECT_EQ(Shown(3), QString::fromUtf8("Caf\xc3\xa9 \xe2\x80\x9cquoted\xe2\x80\x9d"));
    EXPECT_TRUE(model.IsChecked(3));
    EXPECT_EQ(model.Header(0), "");
    model.SetHeaderText("Results");
    EXPECT_EQ(model.Header(0), "Results");
    EXPECT_EQ(view.HeaderText(), "Results");
}

TEST_F(ResultsModelTest, StoreHoldsTheRowBytesWithLittleBesides) {
    std::size_t bytes = 0;
    for (int i = 0; i < 100000; ++i) {
        // Each row is 38 characters plus one digit, 39 bytes, so bytes ends at 3,900,000.
        const std::string row = "1200 Main Street, Springfield, IL 6270" + std::to_string(i % 10);
        bytes += row.size();
        model.AppendRow(row);
    }
    EXPECT_EQ(model.ArenaBytes(), bytes);
    EXPECT_EQ(model.RowCount(), 100000u);
    // One partly filled block, and the ends of full blocks that a row did not fit into.
    const std::size_t blocks = bytes / ResultsModel::kBlockSize + 1;
    // A row that does not fit leaves fewer than 39 unused bytes at the end of its block, so 40 per
    // block bounds that waste.
    EXPECT_LE(model.ArenaCapacity(), bytes + ResultsModel::kBlockSize + blocks * 40);
    EXPECT_EQ(model.Cell(99999, 0), "1200 Main Street, Springfield, IL 62709");
}

TEST_F(ResultsModelTest, RowsAcrossBlocksAndLongerThanABlock) {
    // The filler leaves 5 bytes free in its block, too few for the 10-byte row that follows.
    const std::string huge(ResultsModel::kBlockSize + 10, 'h');
    const std::string filler(ResultsModel::kBlockSize - 5, 'f');
    model.AppendRow(filler);
    model.AppendRow("0123456789");  // does not fit: the next block
    model.AppendRow(huge);          // a block of its own
    model.AppendRow("");
    model.AppendRow("tail");
    model.AnnouncePending();
    EXPECT_EQ(model.Cell(1, 0), "0123456789");
    EXPECT_EQ(model.Cell(2, 0), huge);
    EXPECT_EQ(model.Cell(3, 0), "");
    EXPECT_EQ(model.Cell(4, 0), "tail");
    model.RemoveRow(0);  // its block empties; the others move only in offset space
    EXPECT_EQ(model.Cell(0, 0), "0123456789");
    EXPECT_EQ(model.Cell(1, 0), huge);
    EXPECT_EQ(model.Cell(3, 0), "tail");
    // Removes the huge row, so "tail" moves from index 3 to 2.
    model.RemoveRow(1);
    EXPECT_EQ(model.Cell(0, 0), "0123456789");
    EXPECT_EQ(model.Cell(2, 0), "tail");
    model.AppendRow("after");
    model.AnnouncePending();
    EXPECT_EQ(model.Cell(3, 0), "after");
    EXPECT_EQ(Shown(3), "after");
    // Only "0123456789", "tail" and "after" remain; the empty row adds nothing.
    EXPECT_EQ(model.ArenaBytes(), 10u + 4 + 5);
}

TEST_F(ResultsModelTest, RemovingAndClearing) {
    for (const char* row : {"a", "bb", "ccc", "dddd"}) model.AppendRow(row);
    model.AnnouncePending();
    model.AppendRow("eeeee");  // stored, not yet announced
    model.RemoveRow(1);
    EXPECT_EQ(model.RowCount(), 4u);
    // Stored count: 5 - 1 = 4. Announced count: 4 - 1 = 3, since "eeeee" was never announced.
    EXPECT_EQ(model.ViewRowCount(), 3u);
    EXPECT_EQ(model.Cell(1, 0), "ccc");
    EXPECT_EQ(model.Cell(3, 0), "eeeee");
    model.RemoveRow(3);  // the unannounced row
    EXPECT_EQ(model.RowCount(), 3u);
    EXPECT_EQ(model.ViewRowCount(), 3u);
    // Any row at or past RowCount is out of range and throws.
    EXPECT_THROW(model.Cell(3, 0), Failure);
    EXPECT_THROW(model.RemoveRow(3), Failure);
    model.Clear();
    EXPECT_EQ(model.RowCount(), 0u);
    EXPECT_EQ(model.ViewRowCount(), 0u);
    EXPECT_EQ(model.ArenaBytes(), 0u);
    QCoreApplication::processEvents();  // an announcement queued before the clear finds nothing
    EXPECT_EQ(model.ViewRowCount(), 0u);
}

TEST_F(ResultsModelTest, SelectedRowIsTheViewsCurrentSelectedRow) {
    for (const char* row : {"a", "b", "c"}) model.AppendRow(row);
    model.AnnouncePending();
    EXPECT_EQ(model.SelectedRow(), std::nullopt);
    view.SelectOnly(2);
    EXPECT_EQ(model.SelectedRow(), 2u);
}

class InputFilesModelTest : public testing::Test {
  protected:
    InputFilesModel model;
    // Fatal mode stops the test at the first inconsistency the tester finds after any change to
    // the model.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
    QItemSelectionModel selection{&model};
};

TEST_F(InputFilesModelTest, PositionsRunFromOneAndDuplicatesStay) {
    model.SetSelectionModel(&selection);
    for (const char* path : {"/d/a.txt", "/d/b.txt", "/d/a.txt"}) model.Append(path);
    EXPECT_EQ(model.Count(), 3);
    // Text takes positions from 1, while index() takes Qt rows from 0, so index(1, 0) is position
    // 2.
    EXPECT_EQ(model.Text(1), "/d/a.txt");
    EXPECT_EQ(model.Text(3), "/d/a.txt");
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), "/d/b.txt");
    EXPECT_THROW(model.Text(0), Failure);
    EXPECT_THROW(model.Text(4), Failure);

    // Position 0 stands for no selection.
    EXPECT_EQ(model.SelectedPosition(), 0);
    selection.setCurrentIndex(model.index(1, 0), QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(model.SelectedPosition(), 2);
    // Removing "/d/b.txt" moves the second "/d/a.txt" to position 2.
    model.RemoveAt(2);
    EXPECT_EQ(model.Count(), 2);
    EXPECT_EQ(model.Text(2), "/d/a.txt");
    model.Clear();
    EXPECT_EQ(model.Count(), 0);
    EXPECT_EQ(model.SelectedPosition(), 0);
}

}  // namespace
}  // namespace tarnwell
