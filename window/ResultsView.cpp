/*
 * Draws the results as one text column, reading each row by index from ViewRows. It keeps only the
 * row count, top row, current row, anchor and a RowRanges selection. The model's notifications
 * refresh count_ from ViewRowCount and shift the selection and the current row to match.
 * UpdateScrollBars maps top_ onto the int scroll bar, scaling once there are more than 2^30
 * positions. Clicks, drags and keys go through MoveTo, which selects, scrolls and moves the
 * current row. A screen-reader interface is installed through a factory the first time a view is
 * built.
 */
#include "window/ResultsView.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyleOption>
#include <QStyleOptionViewItem>
#include <algorithm>
#include <limits>

namespace tarnwell {

namespace {

// The vertical scroll bar counts in an int. Up to this many positions it counts rows; past
// it, its range stays this and each step covers several rows.
constexpr std::size_t kScrollPositions = std::size_t(1) << 30;
// Products of a row index and a scroll position need more than 64 bits.
__extension__ typedef unsigned __int128 Wide;

// Screen readers meet the list as a list whose value is the current row's text, and whose
// description says where that row is.
class ResultsViewAccessible : public QAccessibleWidget {
  public:
    explicit ResultsViewAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::List) {}

    // Value is the current row's text. Description is one-based, so current row 0 of 5 gives "Row
    // 1 of 5"; with no current row it gives "5 rows".
    QString text(QAccessible::Text t) const override {
        const auto* view = static_cast<const ResultsView*>(widget());
        if (t == QAccessible::Value) return view->CurrentText();
        if (t == QAccessible::Description) {
            if (!view->CurrentRow()) return QStringLiteral("%1 rows").arg(view->RowCount());
            return QStringLiteral("Row %1 of %2")
                .arg(*view->CurrentRow() + 1)
                .arg(view->RowCount());
        }
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* ResultsViewAccessibleFactory(const QString& key, QObject* object) {
    // Only objects of the ResultsView class get this interface; returning nullptr for any other
    // object leaves it to Qt's other factories.
    if (key == QLatin1String(ResultsView::staticMetaObject.className()) && object &&
        object->isWidgetType()) {
        return new ResultsViewAccessible(static_cast<QWidget*>(object));
    }
    return nullptr;
}

}  // namespace

// RowRanges ---------------------------------------------------------------------------------

bool RowRanges::Contains(std::size_t row) const {
    // Ranges are inclusive, disjoint, and keyed by their first row. upper_bound finds the first
    // range starting after row, so the one before it is the only one that can hold it.
    auto it = ranges_.upper_bound(row);
    if (it == ranges_.begin()) return false;
    --it;
    return row <= it->second;
}

// Overlapping and adjacent ranges are merged into one. Example: with 2..4 and 7..9 stored, Add(5,
// 6) absorbs 2..4 because 4 + 1 == 5. It then absorbs 7..9 because 7 == 6 + 1, leaving the single
// range 2..9.
void RowRanges::Add(std::size_t first, std::size_t last) {
    if (last < first) return;
    auto it = ranges_.upper_bound(first);
    if (it != ranges_.begin()) {
        auto before = std::prev(it);
        if (before->second >= first || before->second + 1 == first) {
            first = before->first;
            last = std::max(last, before->second);
            it = ranges_.erase(before);
        }
    }
    while (it != ranges_.end() && (it->first <= last || it->first == last + 1)) {
        last = std::max(last, it->second);
        it = ranges_.erase(it);
    }
    ranges_[first] = last;
}

// Ranges that straddle a bound are split. Example: with 2..9 stored, Remove(4, 5) erases it and
// stores 2..3 and 6..9.
void RowRanges::Remove(std::size_t first, std::size_t last) {
    if (last < first) return;
    auto it = ranges_.upper_bound(first);
    // The search starts at the range before first, since that range may reach into the removed
    // span.
    if (it != ranges_.begin()) --it;
    while (it != ranges_.end() && it->first <= last) {
        const std::size_t from = it->first;
        const std::size_t to = it->second;
        if (to < first) {
            ++it;
            continue;
        }
        it = ranges_.erase(it);
        if (from < first) ranges_[from] = first - 1;
        if (to > last) ranges_[last + 1] = to;  // after `it`: the loop ends there
    }
}

void RowRanges::Toggle(std::size_t row) {
    if (Contains(row)) {
        Remove(row, row);
    } else {
        Add(row, row);
    }
}

std::optional<std::size_t> RowRanges::First() const {
    if (ranges_.empty()) return std::nullopt;
    return ranges_.begin()->first;
}

// The map is rebuilt through Add with every index past row moved down one, so ranges that become
// adjacent merge. Example: 2..4 and 6..8 with row 5 removed become 2..4 and 5..7, stored as 2..7.
void RowRanges::RowRemoved(std::size_t row) {
    Remove(row, row);
    std::map<std::size_t, std::size_t> before;
    before.swap(ranges_);
    for (const auto& [from, to] : before) {
        Add(from > row ? from - 1 : from, to > row ? to - 1 : to);
    }
}

void RowRanges::Truncate(std::size_t count) {
    // Drops every selected row from count upward.
    Remove(count, std::numeric_limits<std::size_t>::max());
}

// ResultsView -------------------------------------------------------------------------------

ResultsView::ResultsView(QWidget* parent) : QAbstractScrollArea(parent) {
    // A function-local static, so the factory is installed only once however many views are built.
    static const bool accessible = [] {
        QAccessible::installFactory(ResultsViewAccessibleFactory);
        return true;
    }();
    (void)accessible;

    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    // The header is a QHeaderView over an empty one-column model, used only to draw the title and
    // resize the column. Rows never pass through a Qt item model.
    headerModel_ = new QStandardItemModel(0, 1, this);
    header_ = new QHeaderView(Qt::Horizontal, this);
    header_->setModel(headerModel_);
    header_->setStretchLastSection(false);
    header_->setSectionsMovable(false);
    header_->setSectionsClickable(false);
    header_->setHighlightSections(false);
    header_->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header_->setFocusPolicy(Qt::NoFocus);
    // A resized column changes the horizontal scroll range as well as the drawing.
    connect(header_, &QHeaderView::sectionResized, this, [this] {
        UpdateScrollBars();
        viewport()->update();
    });
    UpdateRowHeight();
    UpdateHeaderGeometry();
}

ResultsView::~ResultsView() = default;

void ResultsView::SetRows(const ViewRows* rows) {
    rows_ = rows;
    RowsReset();
}

void ResultsView::SetHeaderText(const QString& text) {
    headerModel_->setHeaderData(0, Qt::Horizontal, text);
}

QString ResultsView::HeaderText() const {
    return headerModel_->headerData(0, Qt::Horizontal).toString();
}

int ResultsView::ColumnWidth() const {
    return header_->sectionSize(0);
}

void ResultsView::SetColumnWidth(int width) {
    header_->resizeSection(0, width);  // sectionResized updates the bars and redraws
}

// At least one row, even when the viewport is shorter than a row. Example: 95 px at 20 px per row
// gives 4.
std::size_t ResultsView::PageRows() const {
    return static_cast<std::size_t>(std::max(1, viewport()->height() / rowHeight_));
}

std::size_t ResultsView::MaxTop() const {
    const std::size_t page = PageRows();
    // The highest top row that still fills a page; 0 when every row fits.
    return count_ > page ? count_ - page : 0;
}

std::size_t ResultsView::TopForValue(int value) const {
    const std::size_t maxTop = MaxTop();
    const auto position = static_cast<std::size_t>(std::max(0, value));
    // Up to kScrollPositions a value is a row. Past it the value is scaled. Example: with maxTop =
    // 2^31, value 100 maps to top row 200.
    if (maxTop <= kScrollPositions) return std::min(position, maxTop);
    const auto scaled = static_cast<Wide>(position) * maxTop / kScrollPositions;
    return std::min(static_cast<std::size_t>(scaled), maxTop);
}

int ResultsView::ValueForTop(std::size_t top) const {
    const std::size_t maxTop = MaxTop();
    top = std::min(top, maxTop);
    if (maxTop <= kScrollPositions) return static_cast<int>(top);
    // Rounded up, so that the value maps back onto a row at or past `top`, never before it.
    const auto scaled = (static_cast<Wide>(top) * kScrollPositions + maxTop - 1) / maxTop;
    return static_cast<int>(scaled);
}

void ResultsView::UpdateScrollBars() {
    const std::size_t maxTop = MaxTop();
    top_ = std::min(top_, maxTop);
    // syncing_ keeps scrollContentsBy from rereading top_ out of a value this code sets. The
    // scaled mapping rounds, so reading it back could move the top row.
    syncing_ = true;
    QScrollBar* down = verticalScrollBar();
    const bool direct = maxTop <= kScrollPositions;
    down->setRange(0, static_cast<int>(direct ? maxTop : kScrollPositions));
    const std::size_t page = PageRows();
    // In scaled mode the page step is converted into scroll units, and it never drops below 1.
    down->setPageStep(static_cast<int>(
        direct ? page
               : std::max<std::size_t>(1, static_cast<std::size_t>(static_cast<Wide>(page) *
                                                                   kScrollPositions / maxTop))));
    down->setSingleStep(1);
    down->setValue(ValueForTop(top_));
    syncing_ = false;

    QScrollBar* across = horizontalScrollBar();
    const int width = viewport()->width();
    // The bar's range is how far the column reaches past the viewport width; 0 when it fits.
    across->setRange(0, std::max(0, ColumnWidth() - width));
    across->setPageStep(std::max(1, width));
    across->setSingleStep(std::max(1, fontMetrics().averageCharWidth() * 2));
}

void ResultsView::UpdateHeaderGeometry() {
    const int height = header_->sizeHint().height();
    // The header sits in the top margin, directly above the viewport.
    setViewportMargins(0, height, 0, 0);
    const QRect area = viewport()->geometry();
    header_->setGeometry(area.left(), area.top() - height, area.width(), height);
}

void ResultsView::UpdateRowHeight() {
    // At least 1, because row positions are divided by it.
    rowHeight_ = std::max(1, fontMetrics().height());
}

void ResultsView::SetTop(std::size_t top) {
    top_ = std::min(top, MaxTop());
    syncing_ = true;
    verticalScrollBar()->setValue(ValueForTop(top_));
    syncing_ = false;
    viewport()->update();
}

void ResultsView::ScrollTo(std::size_t row) {
    const std::size_t page = PageRows();
    // Scrolls only as far as needed. Example: page 10, top 0, row 15 gives top 6, with row 15 as
    // the page's last row.
    if (row < top_) {
        SetTop(row);
    } else if (row >= top_ + page) {
        SetTop(row + 1 - page);
    }
}

std::optional<std::size_t> ResultsView::RowAt(QPoint point) const {
    // The horizontal scroll offset is added, so a point past the column's end is on no row.
    if (point.y() < 0 || point.x() + horizontalScrollBar()->value() >= ColumnWidth()) {
        return std::nullopt;
    }
    const std::size_t row = top_ + static_cast<std::size_t>(point.y() / rowHeight_);
    if (row >= count_) return std::nullopt;
    return row;
}

QRect ResultsView::RowRect(std::size_t row) const {
    // Rows outside the page, plus one partly shown row, give an empty rect, so updating them
    // redraws nothing.
    if (row < top_ || row - top_ > PageRows() + 1) return {};
    const int y = static_cast<int>(row - top_) * rowHeight_;
    return QRect(-horizontalScrollBar()->value(), y, ColumnWidth(), rowHeight_);
}

QString ResultsView::CurrentText() const {
    // Empty when there are no rows, no current row, or the current row is past the count.
    if (!rows_ || !current_ || *current_ >= count_) return {};
    return rows_->ViewRowText(*current_);
}

std::optional<std::size_t> ResultsView::SelectedRow() const {
    // The current row wins when it is selected; otherwise the lowest selected row is used.
    if (current_ && selection_.Contains(*current_)) return current_;
    return selection_.First();
}

void ResultsView::SetCurrent(std::optional<std::size_t> row) {
    if (row == current_) return;
    const QRect before = current_ ? RowRect(*current_) : QRect();
    current_ = row;
    viewport()->update(before);
    if (current_) viewport()->update(RowRect(*current_));
    // Screen readers hear of the new current row only while accessibility is active.
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent changed(this, CurrentText());
        QAccessible::updateAccessibility(&changed);
    }
    emit CurrentRowChanged();
}

void ResultsView::SelectOnly(std::size_t row) {
    // The row is clamped to the last one; on an empty list nothing happens.
    if (count_ == 0) return;
    MoveTo(std::min(row, count_ - 1), Qt::NoModifier);
}

void ResultsView::ClearSelection() {
    selection_.Clear();
    viewport()->update();
}

void ResultsView::MoveTo(std::size_t row, Qt::KeyboardModifiers modifiers) {
    // With Shift, anchor..row is selected, added to the selection when Ctrl is also held and
    // replacing it otherwise. Example: anchor 3 with Shift to 7 selects 3..7. A plain move selects
    // only row and moves the anchor there. Ctrl alone moves only the current row.
    if (modifiers & Qt::ShiftModifier) {
        if (!(modifiers & Qt::ControlModifier)) selection_.Clear();
        selection_.Add(std::min(anchor_, row), std::max(anchor_, row));
    } else if (!(modifiers & Qt::ControlModifier)) {
        selection_.Clear();
        selection_.Add(row, row);
        anchor_ = row;
    }
    ScrollTo(row);
    SetCurrent(row);
    viewport()->update();
}

// Notifications ----------------------------------------------------------------------------

void ResultsView::RowsAppended() {
    const std::size_t before = count_;
    // The count is the announced rows, not every row the store holds.
    count_ = rows_ ? rows_->ViewRowCount() : 0;
    UpdateScrollBars();
    // Only rows that come into sight need drawing.
    if (before <= top_ + PageRows()) viewport()->update();
}

void ResultsView::RowRemoved(std::size_t row) {
    count_ = rows_ ? rows_->ViewRowCount() : 0;
    selection_.RowRemoved(row);
    // The anchor and the current row shift with the removed row. A current row left past the end
    // moves to the last row, or to none when the list is empty.
    if (anchor_ > row) --anchor_;
    if (current_ && *current_ > row) {
        current_ = *current_ - 1;
    } else if (current_ && *current_ >= count_) {
        current_ = count_ > 0 ? std::optional<std::size_t>(count_ - 1) : std::nullopt;
    }
    UpdateScrollBars();
    viewport()->update();
}

void ResultsView::RowsTruncated(std::size_t count) {
    count_ = rows_ ? rows_->ViewRowCount() : 0;
    selection_.Truncate(count);
    // The anchor is clamped to the new count, and a current row past the end moves to the last
    // row.
    anchor_ = std::min(anchor_, count);
    if (current_ && *current_ >= count_) {
        current_ = count_ > 0 ? std::optional<std::size_t>(count_ - 1) : std::nullopt;
    }
    UpdateScrollBars();
    viewport()->update();
}

void ResultsView::RowsReset() {
    count_ = rows_ ? rows_->ViewRowCount() : 0;
    // Every view state goes back to its start, since none of the old indexes can be trusted.
    selection_.Clear();
    current_.reset();
    anchor_ = 0;
    top_ = 0;
    UpdateScrollBars();
    viewport()->update();
}

// Events ------------------------------------------------------------------------------------

void ResultsView::paintEvent(QPaintEvent* event) {
    // Nothing is drawn without rows.
    if (!rows_ || count_ == 0) return;
    QPainter painter(viewport());
    const QRect area = event->rect();
    QStyleOptionViewItem option;
    option.initFrom(this);
    option.font = font();
    option.fontMetrics = fontMetrics();
    option.features = QStyleOptionViewItem::HasDisplay;
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    option.textElideMode = Qt::ElideRight;
    option.showDecorationSelected = true;
    option.viewItemPosition = QStyleOptionViewItem::OnlyOne;
    // The focus state is stripped from the base, so only the focus row gets it.
    const QStyle::State base = option.state & ~QStyle::State_HasFocus;
    const int left = -horizontalScrollBar()->value();
    const int width = ColumnWidth();
    // Drawing starts at the first row the exposed area touches. Example: rows of 20 px and an area
    // top of 45 give top_ + 2.
    const std::size_t first = top_ + static_cast<std::size_t>(std::max(0, area.top()) / rowHeight_);
    const std::size_t focusRow = current_.value_or(top_);
    for (std::size_t row = first; row < count_; ++row) {
        const int y = static_cast<int>(row - top_) * rowHeight_;
        // Stops at the first row below the exposed area.
        if (y > area.bottom()) break;
        option.rect = QRect(left, y, width, rowHeight_);
        option.text = rows_->ViewRowText(row);
        option.state = base;
        if (selection_.Contains(row)) option.state |= QStyle::State_Selected;
        // The focus shows on the current row, or on the top row while none is current.
        if (focusRow == row && hasFocus()) option.state |= QStyle::State_HasFocus;
        style()->drawControl(QStyle::CE_ItemViewItem, &option, &painter, this);
    }
    // An empty list shows its focus around its area.
    if (count_ == 0 && hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = viewport()->rect().adjusted(1, 1, -1, -1);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

void ResultsView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateHeaderGeometry();
    UpdateScrollBars();
}

void ResultsView::mousePressEvent(QMouseEvent* event) {
    // A click takes the focus first, so the focus row is drawn.
    setFocus(Qt::MouseFocusReason);
    const std::optional<std::size_t> row = RowAt(event->position().toPoint());
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (!row) {
        // A click below the rows or right of the column clears the selection, unless Ctrl or Shift
        // is held.
        if (!(modifiers & (Qt::ControlModifier | Qt::ShiftModifier))) ClearSelection();
        return;
    }
    // A right click on a selected row keeps the selection for the context menu.
    if (event->button() == Qt::RightButton && selection_.Contains(*row)) {
        SetCurrent(*row);
        viewport()->update();
        return;
    }
    // Ctrl without Shift toggles one row and makes it the anchor for a later Shift click.
    if ((modifiers & Qt::ControlModifier) && !(modifiers & Qt::ShiftModifier)) {
        selection_.Toggle(*row);
        anchor_ = *row;
        SetCurrent(*row);
        viewport()->update();
        return;
    }
    MoveTo(*row, modifiers);
}

void ResultsView::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton) || count_ == 0) return;
    // Dragging extends the selection from the anchor to the row under the pointer.
    const int y = std::clamp(static_cast<int>(event->position().y()), 0,
                             std::max(0, viewport()->height() - 1));
    const std::size_t row = std::min(count_ - 1, top_ + static_cast<std::size_t>(y / rowHeight_));
    // Staying on the same row does nothing.
    if (row == current_) return;
    // Shift is forced so the drag selects from the anchor, and Ctrl is kept so a Ctrl drag adds to
    // the selection.
    MoveTo(row, Qt::ShiftModifier | (event->modifiers() & Qt::ControlModifier));
}

void ResultsView::keyPressEvent(QKeyEvent* event) {
    // Keypad is dropped so the keypad's arrows and page keys act like the others.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (event->matches(QKeySequence::SelectAll)) {
        // Selects every row, leaving the current row and the anchor where they are.
        if (count_ > 0) selection_.Add(0, count_ - 1);
        viewport()->update();
        return;
    }
    const std::size_t page = PageRows();
    const std::size_t last = count_ > 0 ? count_ - 1 : 0;
    std::optional<std::size_t> target;
    switch (event->key()) {
        case Qt::Key_Up:
            // With no current row, Up, Down and PageUp go to row 0 and PageDown to row page.
            // Example: page 10 and current row 25, PageUp gives 15; from row 3 it gives 0.
            target = current_ ? (*current_ > 0 ? *current_ - 1 : 0) : 0;
            break;
        case Qt::Key_Down:
            target = current_ ? std::min(*current_ + 1, last) : 0;
            break;
        case Qt::Key_PageUp:
            target = current_ ? (*current_ > page ? *current_ - page : 0) : 0;
            break;
        case Qt::Key_PageDown:
            target = current_ ? std::min(*current_ + page, last) : std::min(page, last);
            break;
        case Qt::Key_Home:
            target = 0;
            break;
        case Qt::Key_End:
            target = last;
            break;
        case Qt::Key_Space:
            // Ctrl+Space toggles the current row. Space alone goes through MoveTo with its
            // modifiers, so Shift+Space selects from the anchor.
            if (current_ && (modifiers & Qt::ControlModifier)) {
                selection_.Toggle(*current_);
                viewport()->update();
                return;
            }
            if (current_) {
                MoveTo(*current_, modifiers);
                return;
            }
            event->ignore();
            return;
        default:
            if (event->matches(QKeySequence::Copy)) {
                emit CopyRequested();
                return;
            }
            event->ignore();  // Escape, Delete and the rest are the window's
            return;
    }
    // On an empty list navigation keys are taken and do nothing.
    if (count_ == 0) return;
    MoveTo(*target, modifiers);
}

void ResultsView::scrollContentsBy(int dx, int dy) {
    // top_ follows the bar only for scrolling this code did not start; syncing_ marks the values
    // it sets itself.
    if (dy != 0 && !syncing_) top_ = TopForValue(verticalScrollBar()->value());
    if (dx != 0) header_->setOffset(horizontalScrollBar()->value());
    viewport()->update();
}

void ResultsView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();  // the focus shows (see paintEvent)
    if (current_) viewport()->update(RowRect(*current_));
    // Gaining focus redraws the focus row and, when accessibility is active, announces the current
    // row's text.
    if (QAccessible::isActive() && current_) {
        QAccessibleValueChangeEvent changed(this, CurrentText());
        QAccessible::updateAccessibility(&changed);
    }
}

void ResultsView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void ResultsView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    // A font or style change alters the row and header heights, so the page size and scroll ranges
    // are recomputed.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        UpdateRowHeight();
        UpdateHeaderGeometry();
        UpdateScrollBars();
        viewport()->update();
    }
}

}  // namespace tarnwell
