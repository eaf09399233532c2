/*
 * Watches a list and its viewport through an event filter and turns key presses, double-clicks and
 * file drags into calls of the ListHandlers it was given. Two public constructors adapt either a
 * plain QTableView or a ResultsView to one Selection of three functions (row count, first selected
 * row, select only one row). The private constructor installs the filters and makes the object a
 * child of the list, so it is destroyed with it. Removals by key or double-click go through
 * RemoveAndSelectNext, which compares the row count before and after to move the selection on.
 */
#include "window/ListEvents.h"

#include <QDir>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTableView>
#include <QUrl>
#include <algorithm>

#include "window/ResultsView.h"

#include "inputs/InputFileList.h"

namespace tarnwell {

namespace {

// Local files of a drag, in the drag's order; empty when the drag carries anything else.
std::vector<std::string> DroppedPaths(const QMimeData* data) {
    std::vector<std::string> paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls()) {
        // One non-local URL rejects the whole drag, so a mix of local files and anything else
        // yields no paths at all rather than some.
        if (!url.isLocalFile()) return {};
        paths.push_back(QDir::toNativeSeparators(url.toLocalFile()).toStdString());
    }
    return paths;
}

// The first selected row.
std::optional<std::size_t> FirstSelectedOf(const QTableView* list) {
    const QModelIndexList rows = list->selectionModel()->selectedRows();
    if (rows.isEmpty()) return std::nullopt;
    // selectedRows need not come in row order, so the least row is searched for.
    int first = rows.front().row();
    for (const QModelIndex& row : rows) first = std::min(first, row.row());
    return static_cast<std::size_t>(first);
}

// Makes the first or last row current: the only one selected, or with `extend` the rows
// from the current one to it.
void MoveToEnd(QTableView* table, bool last, bool extend) {
    QAbstractItemModel* model = table->model();
    const int rows = model->rowCount();
    // An empty model has no row to move to, and the selection is left alone.
    if (rows == 0) return;
    QItemSelectionModel* selection = table->selectionModel();
    const QModelIndex target = model->index(last ? rows - 1 : 0, 0);
    const QModelIndex from = selection->currentIndex();
    const auto flags = QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    if (extend && from.isValid()) {
        // The range is given top row first: End from current row 2 of 10 selects rows 2 to 9, and
        // Home selects rows 0 to 2; NoUpdate then moves the current index without clearing that
        // range.
        selection->select(QItemSelection(last ? from : target, last ? target : from), flags);
        selection->setCurrentIndex(target, QItemSelectionModel::NoUpdate);
    } else {
        selection->setCurrentIndex(target, flags);
    }
    table->scrollTo(target);
}

}  // namespace

int KeyCodeOf(int qtKey) {
    switch (qtKey) {
        case Qt::Key_Backspace:
            return 8;
        case Qt::Key_Tab:
            return 9;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return 13;
        case Qt::Key_Escape:
            return 27;
        case Qt::Key_Space:
            return 32;
        case Qt::Key_PageUp:
            return 33;
        case Qt::Key_PageDown:
            return 34;
        case Qt::Key_End:
            return 35;
        case Qt::Key_Home:
            return 36;
        case Qt::Key_Left:
            return 37;
        case Qt::Key_Up:
            return 38;
        case Qt::Key_Right:
            return 39;
        case Qt::Key_Down:
            return 40;
        case Qt::Key_Insert:
            return 45;
        case Qt::Key_Delete:
            return kDeleteKey;
        default:
            break;
    }
    if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)) {
        return qtKey;
    }
    // Keys without a code still reach the keyDown handler, as 0.
    return 0;
}

ListEvents::ListEvents(QTableView* list, ListHandlers handlers)
    : ListEvents(list, std::move(handlers),
                 {.rowCount = [list] { return std::size_t(list->model()->rowCount()); },
                  .firstSelected = [list] { return FirstSelectedOf(list); },
                  .selectOnly =
                      [list](std::size_t row) {
                          const QModelIndex next = list->model()->index(static_cast<int>(row), 0);
                          list->selectionModel()->setCurrentIndex(
                              next,
                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                      }}) {}

ListEvents::ListEvents(ResultsView* list, ListHandlers handlers)
    : ListEvents(list, std::move(handlers),
                 {.rowCount = [list] { return list->RowCount(); },
                  .firstSelected = [list] { return list->Selection().First(); },
                  .selectOnly = [list](std::size_t row) { list->SelectOnly(row); }}) {}

// Parenting to the list ties this filter's lifetime to the list's.
ListEvents::ListEvents(QAbstractScrollArea* list, ListHandlers handlers, Selection selection)
    : QObject(list),
      list_(list),
      viewport_(list->viewport()),
      handlers_(std::move(handlers)),
      selection_(std::move(selection)) {
    list->installEventFilter(this);
    viewport_->installEventFilter(this);
}

bool ListEvents::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == list_ && type == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Copy is checked first, so Ctrl+C never reaches keyDown.
        if (handlers_.copy && key->matches(QKeySequence::Copy)) {
            handlers_.copy();
            return true;
        }
        // Home and End move to the first and last row of a table list (not to its first
        // and last column, of which it has one), with Shift extending the selection.
        auto* table = qobject_cast<QTableView*>(list_);
        if (table && (key->key() == Qt::Key_Home || key->key() == Qt::Key_End) &&
            !(key->modifiers() & Qt::ControlModifier)) {
            MoveToEnd(table, key->key() == Qt::Key_End, key->modifiers() & Qt::ShiftModifier);
            return true;
        }
        // Only Delete is swallowed; every other key also reaches the list's own handling, such as
        // arrow movement.
        if (handlers_.keyDown) return KeyPressed(key->key());
    }
    // The viewport as kept: while the list is being destroyed its events still come here,
    // and the list may no longer be asked for anything.
    if (watched != viewport_) return false;
    if (type == QEvent::MouseButtonDblClick && handlers_.doubleClick) {
        RemoveAndSelectNext(handlers_.doubleClick);
        return true;
    }
    // Every other viewport event goes to Dragged when a drop handler is set, and Dragged passes on
    // anything that is not a drag.
    if (handlers_.drop) return Dragged(event);
    return false;
}

void ListEvents::RemoveAndSelectNext(const std::function<void()>& removal) {
    const std::size_t before = selection_.rowCount();
    const std::optional<std::size_t> row = selection_.firstSelected();
    removal();
    const std::size_t after = selection_.rowCount();
    // With 5 rows, first selected row 2, and rows 2 and 3 removed, 3 remain and row min(2, 2) = 2
    // is selected; removing rows 3 and 4 instead selects min(3, 2) = 2, the new last row. If
    // nothing was removed, nothing was selected, or the list is now empty, the selection is left
    // as it is.
    if (after < before && row && after > 0) selection_.selectOnly(std::min(*row, after - 1));
}

bool ListEvents::KeyPressed(int qtKey) {
    const int code = KeyCodeOf(qtKey);
    // The handler runs inside RemoveAndSelectNext for every key, but only a key whose handler
    // removes rows moves the selection.
    RemoveAndSelectNext([this, code] { handlers_.keyDown(code); });
    return code == kDeleteKey;
}

bool ListEvents::Dragged(QEvent* event) {
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            // Enter and move are accepted only while the drag carries local files, so other drags
            // are refused before any drop.
            if (DroppedPaths(drag->mimeData()).empty()) {
                drag->ignore();
            } else {
                drag->acceptProposedAction();
            }
            // Returning true keeps the view's own drag handling from acting on these events.
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const std::vector<std::string> paths = DroppedPaths(drop->mimeData());
            if (paths.empty()) {
                drop->ignore();
                return true;
            }
            drop->acceptProposedAction();
            handlers_.drop(paths);
            return true;
        }
        default:
            return false;
    }
}

}  // namespace tarnwell
