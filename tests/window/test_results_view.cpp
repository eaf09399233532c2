/*
 * Checks RowRanges, a set of selected rows kept as merged inclusive ranges, and ResultsView, a
 * list that gets its row count and texts from a ViewRows source. Row counts reach a billion and a
 * trillion, beyond what int pixel positions could address. The fixture shows the view over
 * CountedRows, whose texts are built from the row number, and drives it with real key and mouse
 * events. Each test changes rows.count before telling the view of a removal, truncation or reset,
 * so the view always finds the source already at its new size.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTest>
#include <cstddef>
#include <utility>
#include <vector>

#include "window/ResultsView.h"

namespace tarnwell {
namespace {

using Ranges = std::vector<std::pair<std::size_t, std::size_t>>;

// Rebuilds maximal runs of rows the set contains among rows 0 to upTo−1, so tests compare contents
// whatever the internal split: rows 2, 3, 4 and 7 give {2,4},{7,7}. Rows at or beyond upTo are not
// seen.
Ranges Of(const RowRanges& set, std::size_t upTo) {
    Ranges out;
    for (std::size_t row = 0; row < upTo; ++row) {
        if (!set.Contains(row)) continue;
        if (!out.empty() && out.back().second + 1 == row) {
            out.back().second = row;
        } else {
            out.emplace_back(row, row);
        }
    }
    return out;
}

TEST(RowRangesTest, AddRemoveToggleAndRowsMovingUp) {
    struct Case {
        const char* what;
        void (*apply)(RowRanges&);
        Ranges expected;
        // Checked apart from the contents, so ranges that touch must be stored merged, not only
        // report the right rows.
        std::size_t rangeCount;
    };
    // The lambdas chain calls with the comma operator. RowRemoved shifts every later row up by
    // one: 2–5 with 3 removed becomes 2–4, and 8 becomes 7. Truncate(6) drops rows 6 and up, so
    // 4–8 becomes 4–5.
    const Case cases[] = {
        {"adjacent ranges merge",
         [](RowRanges& s) { s.Add(2, 4), s.Add(5, 6), s.Add(0, 0); },
         {{0, 0}, {2, 6}},
         2},
        {"an overlapping add swallows the ranges it covers",
         [](RowRanges& s) { s.Add(1, 1), s.Add(3, 3), s.Add(5, 5), s.Add(0, 9); },
         {{0, 9}},
         1},
        {"removing the middle splits",
         [](RowRanges& s) { s.Add(0, 9), s.Remove(3, 5); },
         {{0, 2}, {6, 9}},
         2},
        {"removing across ranges trims both",
         [](RowRanges& s) { s.Add(0, 3), s.Add(6, 9), s.Remove(2, 7); },
         {{0, 1}, {8, 9}},
         2},
        {"toggle",
         [](RowRanges& s) { s.Add(0, 2), s.Toggle(1), s.Toggle(5); },
         {{0, 0}, {2, 2}, {5, 5}},
         3},
        {"a removed row inside a range shortens it",
         [](RowRanges& s) { s.Add(2, 5), s.Add(8, 8), s.RowRemoved(3); },
         {{2, 4}, {7, 7}},
         2},
        {"a removed unselected row closes the gap",
         [](RowRanges& s) { s.Add(0, 1), s.Add(3, 4), s.RowRemoved(2); },
         {{0, 3}},
         1},
        {"truncate",
         [](RowRanges& s) { s.Add(0, 1), s.Add(4, 8), s.Truncate(6); },
         {{0, 1}, {4, 5}},
         2},
    };
    for (const Case& c : cases) {
        RowRanges set;
        c.apply(set);
        EXPECT_EQ(Of(set, 20), c.expected) << c.what;
        EXPECT_EQ(set.RangeCount(), c.rangeCount) << c.what;
    }
    RowRanges huge;
    // Storage depends on the number of ranges, not rows, so a trillion rows take one range, with
    // the upper bound inclusive.
    huge.Add(0, 999'999'999'999);  // a trillion rows selected: one range
    EXPECT_TRUE(huge.Contains(999'999'999'999));
    EXPECT_FALSE(huge.Contains(1'000'000'000'000));
    EXPECT_EQ(huge.RangeCount(), 1u);
}

// Rows made on request: any number of them costs nothing.
class CountedRows : public ViewRows {
  public:
    // Texts are made from the row number on request, so a count of any size holds nothing per row.
    explicit CountedRows(std::size_t rows) : count(rows) {}
    std::size_t ViewRowCount() const override { return count; }
    QString ViewRowText(std::size_t row) const override {
        return QStringLiteral("row %1").arg(static_cast<qulonglong>(row));
    }
    std::size_t count;
};

class ResultsViewTest : public testing::Test {
  protected:
    void Show(std::size_t count) {
        // The count is set before SetRows so the view reads the new size when it takes the source.
        rows.count = count;
        view.SetRows(&rows);
        view.SetHeaderText(QStringLiteral("Results"));
        view.SetColumnWidth(300);
        view.resize(320, 200);
        view.show();
        // Activating the window and focusing the view makes key clicks reach it; processEvents
        // finishes showing before the test acts.
        QApplication::setActiveWindow(&view);
        view.setFocus();
        QCoreApplication::processEvents();
    }
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(&view, static_cast<Qt::Key>(key), modifiers);
    }
    void Click(std::size_t visibleRow, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // Aims at the middle of the given visible row, counted from the top of the viewport, so it
        // matches a list row only while the view shows row 0 at the top.
        const int y = static_cast<int>(visibleRow) * view.RowHeight() + view.RowHeight() / 2;
        QTest::mouseClick(view.viewport(), Qt::LeftButton, modifiers, QPoint(10, y));
    }
    // The lowest row wholly in sight.
    std::size_t BottomRow() {
        // The last pixel of the last whole page row; when RowAt finds no row there, the result is
        // 0.
        const int y = static_cast<int>(view.PageRows()) * view.RowHeight() - 1;
        const auto row = view.RowAt(QPoint(5, y));
        return row ? *row : 0;
    }

    // Declared before the view so the view, which holds a pointer to it, is destroyed first.
    CountedRows rows{0};
    ResultsView view;
};

// Far more rows than a view that positions rows in int pixels could hold (about 150
// million at 14 px): the last row is reached with End and with the scroll bar, drawn, and
// the scroll bar's middle is the list's middle.
TEST_F(ResultsViewTest, ABillionAndATrillionRowsScrollToTheirEnd) {
    for (const std::size_t count : {std::size_t(1'000'000'000), std::size_t(1'000'000'000'000)}) {
        Show(count);
        Key(Qt::Key_End);
        EXPECT_EQ(view.CurrentRow(), count - 1) << count;
        EXPECT_TRUE(view.IsSelected(count - 1));
        // After End, the last row sits at the bottom of a whole page, not merely somewhere in
        // view.
        EXPECT_EQ(BottomRow(), count - 1) << count;
        EXPECT_EQ(view.CurrentText(), QStringLiteral("row %1").arg(qulonglong(count - 1)));
        QScrollBar* bar = view.verticalScrollBar();
        EXPECT_EQ(bar->value(), bar->maximum());
        // A non-null grab means the view painted its rows at that depth.
        EXPECT_FALSE(view.grab().isNull());

        Key(Qt::Key_Home);
        EXPECT_EQ(view.TopRow(), 0u);
        bar->setValue(bar->maximum());
        EXPECT_EQ(BottomRow(), count - 1) << count;
        // The scroll bar maps rows in proportion, so half its range shows rows near the middle,
        // within 0.1% of the count.
        bar->setValue(bar->maximum() / 2);
        const double middle = double(view.TopRow()) / double(count);
        EXPECT_NEAR(middle, 0.5, 0.001) << count;
        bar->setValue(0);
        EXPECT_EQ(view.TopRow(), 0u);
        // A page down moves by the rows in sight, not by a scroll bar's step.
        Key(Qt::Key_PageDown);
        // From row 0, Page Down makes the row one page below current, as many rows as fit in
        // sight.
        EXPECT_EQ(view.CurrentRow(), view.PageRows());
    }
}

// The end of a long list: Shift extends the selection, a removed row moves the rows after
// it up, and the current row stays on the list when the last row goes.
TEST_F(ResultsViewTest, SelectionAndRemovalAtTheEndOfALongList) {
    const std::size_t count = 500'000'000;
    Show(count);
    Key(Qt::Key_End);
    // Two Shift+Up presses from the last row select its three rows as one range and make count−3
    // current; SelectedRow gives the current row when it is selected.
    Key(Qt::Key_Up, Qt::ShiftModifier);
    Key(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(view.CurrentRow(), count - 3);
    EXPECT_TRUE(view.IsSelected(count - 1));
    EXPECT_TRUE(view.IsSelected(count - 3));
    EXPECT_FALSE(view.IsSelected(count - 4));
    EXPECT_EQ(view.Selection().RangeCount(), 1u);
    EXPECT_EQ(view.SelectedRow(), count - 3);

    rows.count -= 1;
    // Removing count−3 moves the two rows after it up to count−3 and count−2, and they stay
    // selected.
    view.RowRemoved(count - 3);
    EXPECT_EQ(view.RowCount(), count - 1);
    EXPECT_TRUE(view.IsSelected(count - 3));  // the row after moved up
    EXPECT_TRUE(view.IsSelected(count - 2));
    EXPECT_FALSE(view.IsSelected(count - 1));

    // With count−1 rows left, the last row is count−2, so a row past the end selects it.
    view.SelectOnly(count);  // past the end: the last row
    EXPECT_EQ(view.CurrentRow(), count - 2);
    rows.count -= 1;
    view.RowRemoved(count - 2);
    // When the current row is removed and none follows it, the current row moves to the new last
    // row.
    EXPECT_EQ(view.CurrentRow(), count - 3);  // the new last row
    EXPECT_EQ(BottomRow(), count - 3);

    rows.count = 2;
    view.RowsTruncated(2);
    EXPECT_EQ(view.CurrentRow(), 1u);
    // Two rows fit in the view, so there is nothing to scroll.
    EXPECT_EQ(view.verticalScrollBar()->maximum(), 0);
    rows.count = 0;
    view.RowsReset();
    // With no rows there is neither a current nor a selected row.
    EXPECT_EQ(view.CurrentRow(), std::nullopt);
    EXPECT_EQ(view.SelectedRow(), std::nullopt);
}

TEST_F(ResultsViewTest, ClicksSelectAsAnExtendedSelectionList) {
    Show(50);
    Click(2);
    EXPECT_EQ(view.SelectedRow(), 2u);
    Click(4, Qt::ControlModifier);
    EXPECT_EQ(Of(view.Selection(), 50), (Ranges{{2, 2}, {4, 4}}));
    // Shift extends from the anchor, the last row clicked with Ctrl at 4, replacing the selection
    // with 4–6.
    Click(6, Qt::ShiftModifier);
    EXPECT_EQ(Of(view.Selection(), 50), (Ranges{{4, 6}}));
    EXPECT_EQ(view.CurrentRow(), 6u);
    Click(4, Qt::ControlModifier);
    EXPECT_EQ(Of(view.Selection(), 50), (Ranges{{5, 6}}));
    // The current row 4 was deselected, so SelectedRow falls back to the first selected row.
    EXPECT_EQ(view.SelectedRow(), 5u);  // the current row is not selected: the first is
    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Of(view.Selection(), 50), (Ranges{{0, 49}}));

    rows.count = 3;
    view.RowsTruncated(3);
    // A click below the last row selects nothing and clears the selection.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(10, view.viewport()->height() - 3));  // below the last row
    EXPECT_EQ(view.SelectedRow(), std::nullopt);
}

// Keys the list has no use for go on to the window: Escape stops a long operation there,
// Delete is the results commands'.
TEST_F(ResultsViewTest, KeysItDoesNotUseGoOnAndTheHeaderAndWidthWork) {
    Show(10);
    // Keys the list does not use stay unaccepted, so the event goes on to the parent widgets.
    for (const int key : {Qt::Key_Escape, Qt::Key_Delete, Qt::Key_F5}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &press);
        EXPECT_FALSE(press.isAccepted()) << key;
    }
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &down);
    EXPECT_TRUE(down.isAccepted());
    // With no current row, the first Down makes row 0 current.
    EXPECT_EQ(view.CurrentRow(), 0u);

    EXPECT_EQ(view.HeaderText(), "Results");
    EXPECT_EQ(view.Header()->model()->rowCount(), 0);  // nothing per row
    view.SetColumnWidth(view.viewport()->width() * 3);
    QScrollBar* across = view.horizontalScrollBar();
    // The horizontal range is the column width minus the viewport's width, and the header's offset
    // follows the scroll bar.
    EXPECT_EQ(across->maximum(), view.ColumnWidth() - view.viewport()->width());
    across->setValue(across->maximum());
    EXPECT_EQ(view.Header()->offset(), across->maximum());
}

TEST_F(ResultsViewTest, ScreenReadersHearTheCurrentRow) {
    Show(20);
    view.setAccessibleName(QStringLiteral("Results"));
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::List);
    EXPECT_EQ(face->text(QAccessible::Name), "Results");
    // The first Down makes row 0 current and the second row 1, whose text is the value; the
    // description counts from one, so it says "Row 2 of 20".
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    EXPECT_EQ(face->text(QAccessible::Value), "row 1");
    EXPECT_EQ(face->text(QAccessible::Description), "Row 2 of 20");
}

}  // namespace
}  // namespace tarnwell
