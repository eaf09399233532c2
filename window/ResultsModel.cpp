#include "window/ResultsModel.h"

#include <QMetaObject>
#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "engine/Text.h"
#include "output/ResultRows.h"
#include "window/ErrorReport.h"

namespace tarnwell {

namespace {

// A view addresses rows with an int; the store may hold more, which the view never sees.
constexpr std::size_t kMaxViewRows = INT_MAX;

}  // namespace

ResultsModel::ResultsModel(QObject* parent) : QAbstractListModel(parent), viewLimit_(kMaxViewRows) {
    announceTimer_.setSingleShot(true);
    connect(&announceTimer_, &QTimer::timeout, this, &ResultsModel::AnnouncePending);
}

std::size_t ResultsModel::ViewRowLimit(int rowHeight) {
    // One row to spare, so the end of the last row stays within range as well.
    return rowHeight <= 1 ? kMaxViewRows - 1 : std::size_t(INT_MAX / rowHeight) - 1;
}

void ResultsModel::SetViewRowLimit(std::size_t rows) {
    viewLimit_ = std::min(rows, kMaxViewRows);
}

void ResultsModel::SetHeaderText(const QString& text) {
    header_ = text;
    emit headerDataChanged(Qt::Horizontal, 0, 0);
}

std::size_t ResultsModel::ArenaBytes() const {
    return rows_.Bytes();
}

std::size_t ResultsModel::ArenaCapacity() const {
    return rows_.Capacity();
}

std::size_t ResultsModel::MemoryUse() const {
    return rows_.MemoryUsed();
}

std::size_t ResultsModel::DefaultMemoryBudget() {
    return ResultsMemoryBudget();
}

void ResultsModel::AppendRow(std::string_view row) {
    rows_.Append(row);
    QueueAnnouncement();
}

void ResultsModel::QueueAnnouncement() {
    if (announcementQueued_) return;
    announcementQueued_ = true;
    const RepaintPace::Clock::duration wait = pace_.Wait();
    if (wait == RepaintPace::Clock::duration::zero()) {
        QMetaObject::invokeMethod(this, &ResultsModel::AnnouncePending, Qt::QueuedConnection);
    } else {
        announceTimer_.start(RepaintPace::Milliseconds(wait));
    }
}

void ResultsModel::AnnounceIfDue() {
    if (announced_ < std::min(rows_.Size(), viewLimit_) && pace_.Due()) AnnouncePending();
}

void ResultsModel::AnnouncePending() {
    announcementQueued_ = false;
    announceTimer_.stop();
    if (rows_.Size() <= viewLimit_) viewLimitReported_ = false;
    const std::size_t total = std::min(rows_.Size(), viewLimit_);
    if (rows_.Size() > viewLimit_ && !viewLimitReported_) {
        viewLimitReported_ = true;
        emit ViewLimitReached(static_cast<qulonglong>(viewLimit_));
    }
    if (announced_ >= total) return;
    pace_.Drawn();
    beginInsertRows(QModelIndex(), static_cast<int>(announced_), static_cast<int>(total - 1));
    announced_ = total;
    endInsertRows();
}

void ResultsModel::BeginFile(int, std::string_view) {
    fileStart_ = rows_.Size();
}

void ResultsModel::ExpectFileBytes(std::uint64_t bytes) {
    rows_.ReserveRows(static_cast<std::size_t>(bytes / kBytesPerRowAhead));
}

void ResultsModel::TakeBackFileRows() {
    TruncateRows(fileStart_);
}

void ResultsModel::TruncateRows(std::size_t count) {
    fileStart_ = std::min(fileStart_, count);
    if (count >= rows_.Size()) return;
    if (announced_ > count) {
        beginRemoveRows(QModelIndex(), static_cast<int>(count), static_cast<int>(announced_ - 1));
        rows_.Truncate(count);
        announced_ = count;
        endRemoveRows();
    } else {
        rows_.Truncate(count);
    }
}

std::string ResultsModel::Header(int column) {
    if (column != 0) throw Failure("Index out of bounds");
    return header_.toStdString();
}

std::string_view ResultsModel::Cell(std::size_t row, int column) {
    if (row >= rows_.Size() || column != 0) throw Failure(kIndexOutOfBounds);
    return rows_.Row(row);
}

std::optional<std::size_t> ResultsModel::SelectedRow() {
    if (!selection_) return std::nullopt;
    const QModelIndex current = selection_->currentIndex();
    if (current.isValid() && selection_->isSelected(current)) {
        return static_cast<std::size_t>(current.row());
    }
    const QModelIndexList rows = selection_->selectedRows();
    if (!rows.isEmpty()) return static_cast<std::size_t>(rows.front().row());
    return std::nullopt;
}

void ResultsModel::RemoveRow(std::size_t row) {
    if (row >= rows_.Size()) throw Failure(kIndexOutOfBounds);
    const bool visible = row < announced_;
    if (row < fileStart_) --fileStart_;
    if (visible) beginRemoveRows(QModelIndex(), static_cast<int>(row), static_cast<int>(row));
    rows_.Remove(row);
    if (visible) {
        --announced_;
        endRemoveRows();
    }
    if (rows_.Size() > announced_) QueueAnnouncement();  // a row beyond the limit moves up
}

void ResultsModel::Clear() {
    beginResetModel();
    rows_.Clear();
    announced_ = 0;
    fileStart_ = 0;
    viewLimitReported_ = false;
    // The emptied list shows the next rows at once: an announcement that waits for its
    // turn gives way to one queued with the next row.
    pace_.Reset();
    announceTimer_.stop();
    announcementQueued_ = false;
    endResetModel();
}

int ResultsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(announced_);
}

QVariant ResultsModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    if (role != Qt::DisplayRole) return {};
    return QString::fromStdU16String(DecodeRow(rows_.Row(static_cast<std::size_t>(index.row()))));
}

std::string ViewLimitMessage(std::size_t shown) {
    return "The results list shows only its first " + std::to_string(shown) +
           " rows. The rows after them are kept: the saves and the copy take every row.";
}

QVariant ResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && section == 0 && role == Qt::DisplayRole) return header_;
    return {};
}

}  // namespace tarnwell
