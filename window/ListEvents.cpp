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
        if (!url.isLocalFile()) return {};
        paths.push_back(QDir::toNativeSeparators(url.toLocalFile()).toStdString());
    }
    return paths;
}

// The row the removal commands take: the current row when it is selected, else the first
// selected row.
std::optional<std::size_t> SelectedRowOf(const QTableView* list) {
    const QItemSelectionModel* selection = list->selectionModel();
    const QModelIndex current = selection->currentIndex();
    if (current.isValid() && selection->isSelected(current)) {
        return static_cast<std::size_t>(current.row());
    }
    const QModelIndexList rows = selection->selectedRows();
    if (rows.isEmpty()) return std::nullopt;
    return static_cast<std::size_t>(rows.front().row());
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
    return 0;
}

ListEvents::ListEvents(QTableView* list, ListHandlers handlers)
    : ListEvents(list, std::move(handlers),
                 {.rowCount = [list] { return std::size_t(list->model()->rowCount()); },
                  .selectedRow = [list] { return SelectedRowOf(list); },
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
                  .selectedRow = [list] { return list->SelectedRow(); },
                  .selectOnly = [list](std::size_t row) { list->SelectOnly(row); }}) {}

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
    if (watched == list_ && type == QEvent::KeyPress && handlers_.keyDown) {
        return KeyPressed(static_cast<QKeyEvent*>(event)->key());
    }
    // The viewport as kept: while the list is being destroyed its events still come here,
    // and the list may no longer be asked for anything.
    if (watched != viewport_) return false;
    if (type == QEvent::MouseButtonDblClick && handlers_.doubleClick) {
        handlers_.doubleClick();
        return true;
    }
    if (handlers_.drop) return Dragged(event);
    return false;
}

bool ListEvents::KeyPressed(int qtKey) {
    const int code = KeyCodeOf(qtKey);
    const std::size_t before = selection_.rowCount();
    const std::optional<std::size_t> row = selection_.selectedRow();
    handlers_.keyDown(code);
    const std::size_t after = selection_.rowCount();
    if (after < before && row && after > 0) selection_.selectOnly(std::min(*row, after - 1));
    return code == kDeleteKey;
}

bool ListEvents::Dragged(QEvent* event) {
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (DroppedPaths(drag->mimeData()).empty()) {
                drag->ignore();
            } else {
                drag->acceptProposedAction();
            }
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
