#pragma once

#include <QAbstractScrollArea>
#include <QString>
#include <cstddef>
#include <map>
#include <optional>
#include <utility>
#include <vector>

class QHeaderView;
class QStandardItemModel;

namespace tarnwell {

// What a ResultsView shows: a number of rows and each row's text, by the row's index.
class ViewRows {
  public:
    virtual ~ViewRows() = default;
    virtual std::size_t ViewRowCount() const = 0;
    virtual QString ViewRowText(std::size_t row) const = 0;
};

// A set of rows held as sorted, disjoint ranges: selecting a million rows with Shift+End
// costs one entry, not a million.
class RowRanges {
  public:
    bool Contains(std::size_t row) const;
    // Adds or removes the rows first..last (inclusive).
    void Add(std::size_t first, std::size_t last);
    void Remove(std::size_t first, std::size_t last);
    void Toggle(std::size_t row);
    void Clear() { ranges_.clear(); }
    bool Empty() const { return ranges_.empty(); }
    std::optional<std::size_t> First() const;
    // The ranges (first, last), in ascending order.
    std::vector<std::pair<std::size_t, std::size_t>> Ranges() const {
        return {ranges_.begin(), ranges_.end()};
    }
    // Row `row` is gone: the rows after it move up by one.
    void RowRemoved(std::size_t row);
    // Only the first `count` rows remain.
    void Truncate(std::size_t count);
    std::size_t RangeCount() const { return ranges_.size(); }

  private:
    std::map<std::size_t, std::size_t> ranges_;  // first row -> last row
};

// A one-column list that draws its rows straight from a ViewRows by index. It keeps
// nothing per row: the vertical position is a row index (the scroll bar maps onto it when
// the rows outnumber its int range), the selection is a set of ranges, and only the rows
// in sight are read and drawn. So any number of rows the store can hold is shown.
// Selection follows an extended-selection list: a click selects one row, Ctrl toggles,
// Shift extends from the anchor, the arrows, Page Up/Down, Home and End move (with Shift,
// extending), Ctrl+A selects all. Keys it has no use for go on to the window.
class ResultsView : public QAbstractScrollArea {
    Q_OBJECT

  public:
    explicit ResultsView(QWidget* parent = nullptr);
    ~ResultsView() override;

    // The rows shown; the view reads ViewRowCount() again on each notification below.
    void SetRows(const ViewRows* rows);
    // Notifications from the rows' owner.
    void RowsAppended();
    void RowRemoved(std::size_t row);
    void RowsTruncated(std::size_t count);
    void RowsReset();

    void SetHeaderText(const QString& text);
    QString HeaderText() const;
    // The header above the rows: one section, the column, which the user may widen.
    QHeaderView* Header() const { return header_; }
    int ColumnWidth() const;
    void SetColumnWidth(int width);
    int RowHeight() const { return rowHeight_; }

    // Rows as last told by the owner.
    std::size_t RowCount() const { return count_; }
    std::optional<std::size_t> CurrentRow() const { return current_; }
    bool IsSelected(std::size_t row) const { return selection_.Contains(row); }
    const RowRanges& Selection() const { return selection_; }
    // The row the removal commands take: the current row when it is selected, else the
    // first selected row.
    std::optional<std::size_t> SelectedRow() const;
    // Makes `row` (clamped to the last row) the current and only selected row, in sight.
    void SelectOnly(std::size_t row);
    void ClearSelection();

    std::size_t TopRow() const { return top_; }
    // Scrolls so that `row` is in sight (the least move).
    void ScrollTo(std::size_t row);
    // The row under a point of the viewport, if any.
    std::optional<std::size_t> RowAt(QPoint point) const;
    // Rows that fit wholly in the viewport (at least one).
    std::size_t PageRows() const;

    // The current row's text, for screen readers.
    QString CurrentText() const;

  signals:
    void CurrentRowChanged();
    // The copy key (Ctrl+C) was pressed.
    void CopyRequested();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void UpdateScrollBars();
    void UpdateHeaderGeometry();
    void SetTop(std::size_t top);
    std::size_t MaxTop() const;
    std::size_t TopForValue(int value) const;
    int ValueForTop(std::size_t top) const;
    void SetCurrent(std::optional<std::size_t> row);
    // Moves to `row` as a click or a key does, with the keyboard modifiers given.
    void MoveTo(std::size_t row, Qt::KeyboardModifiers modifiers);
    void UpdateRowHeight();
    QRect RowRect(std::size_t row) const;  // in the viewport; empty when out of sight

    const ViewRows* rows_ = nullptr;
    std::size_t count_ = 0;
    std::size_t top_ = 0;
    std::optional<std::size_t> current_;
    std::size_t anchor_ = 0;  // where Shift extends from
    RowRanges selection_;
    int rowHeight_ = 1;
    bool syncing_ = false;  // the view sets the vertical bar itself
    QHeaderView* header_ = nullptr;
    QStandardItemModel* headerModel_ = nullptr;  // one column, no rows: the header's text
};

}  // namespace tarnwell
