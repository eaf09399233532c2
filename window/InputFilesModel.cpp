/*
 * Keeps the input list's paths as UTF-8 strings and serves them two ways: to the logic through
 * 1-based positions, and to a Qt table view through 0-based rows. Each change is wrapped in the
 * model's begin and end notifications so the attached view stays in step. The selection is read
 * from a selection model set from outside, and when none is set nothing counts as selected.
 */
#include "window/InputFilesModel.h"

#include <algorithm>

#include "engine/Text.h"
#include "window/ErrorReport.h"

namespace tarnwell {

InputFilesModel::InputFilesModel(QObject* parent) : QAbstractListModel(parent) {}

void InputFilesModel::SetHeaderText(const QString& text) {
    header_ = text;
    emit headerDataChanged(Qt::Horizontal, 0, 0);
}

// Positions run from 1 to Count(), so position 1 is paths_[0]; position 0 or anything past the end
// throws Failure.
std::string InputFilesModel::Text(int position) {
    if (position < 1 || position > Count()) {
        throw Failure("Index out of bounds");
    }
    return paths_[static_cast<std::size_t>(position - 1)];
}

void InputFilesModel::Append(const std::string& path) {
    // The new row's index is the count before the push, so with 3 paths the new one becomes row 3,
    // position 4.
    const int row = Count();
    beginInsertRows(QModelIndex(), row, row);
    paths_.push_back(path);
    endInsertRows();
}

void InputFilesModel::RemoveAt(int position) {
    if (position < 1 || position > Count()) {
        throw Failure("Index out of bounds");
    }
    beginRemoveRows(QModelIndex(), position - 1, position - 1);
    paths_.erase(paths_.begin() + (position - 1));
    endRemoveRows();
}

void InputFilesModel::Clear() {
    // An empty list returns early and sends no reset, so the view is not reset for nothing.
    if (paths_.empty()) return;
    beginResetModel();
    paths_.clear();
    paths_.shrink_to_fit();
    endResetModel();
}

std::vector<int> InputFilesModel::SelectedPositions() {
    std::vector<int> positions;
    if (!selection_) return positions;
    // Rows are turned into positions and then sorted, since the selection model may list them in
    // any order; selected rows 4 and 1 give {2, 5}.
    for (const QModelIndex& row : selection_->selectedRows()) positions.push_back(row.row() + 1);
    std::sort(positions.begin(), positions.end());
    return positions;
}

int InputFilesModel::SelectedPosition() {
    if (!selection_) return 0;
    const QModelIndex current = selection_->currentIndex();
    // The current row wins only while it is also selected; otherwise the first row the selection
    // model lists is used, and 0 means nothing is selected.
    if (current.isValid() && selection_->isSelected(current)) return current.row() + 1;
    const QModelIndexList rows = selection_->selectedRows();
    if (!rows.isEmpty()) return rows.front().row() + 1;
    return 0;
}

int InputFilesModel::rowCount(const QModelIndex& parent) const {
    // A flat list: rows exist only under the invalid root index.
    return parent.isValid() ? 0 : static_cast<int>(paths_.size());
}

QVariant InputFilesModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    if (role != Qt::DisplayRole) return {};
    const std::string& path = paths_[static_cast<std::size_t>(index.row())];
    // A name that is not UTF-8 (one written in Latin-1) shows its characters, not marks.
    QString shown = QString::fromStdU16String(DecodeRow(path));
    // Control characters in a name show as their pictures, so every entry stays one line.
    for (QChar& c : shown) {
        // Codes below 0x20 map into the Unicode Control Pictures block, so a line feed (0x0A)
        // shows as U+240A, and DEL shows as U+2421.
        if (c.unicode() < 0x20) {
            c = QChar(char16_t(0x2400 + c.unicode()));
        } else if (c.unicode() == 0x7F) {
            c = QChar(char16_t(0x2421));
        }
    }
    return shown;
}

QVariant InputFilesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && section == 0 && role == Qt::DisplayRole) return header_;
    return {};
}

}  // namespace tarnwell
