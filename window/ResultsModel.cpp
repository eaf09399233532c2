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

ResultsModel::ResultsModel(QObject* parent) : QAbstractListModel(parent) {}

void ResultsModel::SetHeaderText(const QString& text) {
    header_ = text;
    emit headerDataChanged(Qt::Horizontal, 0, 0);
}

std::size_t ResultsModel::ArenaBytes() const {
    return ends_.empty() ? 0 : ends_.back();
}

std::size_t ResultsModel::ArenaCapacity() const {
    return arenaCapacity_;
}

std::size_t ResultsModel::MemoryUse() const {
    return ArenaCapacity() + blocks_.capacity() * sizeof(Block) +
           (starts_.capacity() + ends_.capacity()) * sizeof(std::uint64_t);
}

std::size_t ResultsModel::DefaultMemoryBudget() {
    return ResultsMemoryBudget();
}

void ResultsModel::AppendRow(std::string_view row) {
    const std::uint64_t end = ArenaBytes();
    const bool newBlock =
        blocks_.empty() || blocks_.back().capacity - blocks_.back().used < row.size();
    // What this append may add: a block, and the doubling of the offset vectors, counted
    // with the old arrays still held while they are copied.
    const auto larger = [](std::size_t capacity) {
        return std::max<std::size_t>(16, 2 * capacity);
    };
    std::size_t growth = 0;
    if (newBlock) {
        growth += std::max(kBlockSize, row.size());
        if (starts_.size() == starts_.capacity()) growth += larger(starts_.capacity()) * 8;
        if (blocks_.size() == blocks_.capacity()) {
            growth += larger(blocks_.capacity()) * sizeof(Block);
        }
    }
    if (ends_.size() == ends_.capacity()) growth += larger(ends_.capacity()) * 8;
    const std::size_t use = MemoryUse();
    if (use > budget_ || growth > budget_ - use) throw std::bad_alloc();

    // Every allocation first, so that a failing one leaves the store as it was.
    if (ends_.size() == ends_.capacity()) ends_.reserve(larger(ends_.capacity()));
    if (newBlock) {
        if (starts_.size() == starts_.capacity()) starts_.reserve(larger(starts_.capacity()));
        if (blocks_.size() == blocks_.capacity()) blocks_.reserve(larger(blocks_.capacity()));
        Block block;
        block.capacity = std::max(kBlockSize, row.size());
        block.bytes = std::make_unique<char[]>(block.capacity);
        arenaCapacity_ += block.capacity;
        blocks_.push_back(std::move(block));
        starts_.push_back(end);
    }
    Block& block = blocks_.back();
    if (!row.empty()) std::memcpy(block.bytes.get() + block.used, row.data(), row.size());
    block.used += row.size();
    ends_.push_back(end + row.size());
    if (!announcementQueued_) {
        announcementQueued_ = true;
        QMetaObject::invokeMethod(this, &ResultsModel::AnnouncePending, Qt::QueuedConnection);
    }
}

void ResultsModel::AnnouncePending() {
    announcementQueued_ = false;
    const std::size_t total = std::min(ends_.size(), kMaxViewRows);
    if (announced_ >= total) return;
    beginInsertRows(QModelIndex(), static_cast<int>(announced_), static_cast<int>(total - 1));
    announced_ = total;
    endInsertRows();
}

std::string ResultsModel::Header(int column) {
    if (column != 0) throw Failure("Index out of bounds");
    return header_.toStdString();
}

std::size_t ResultsModel::BlockOf(std::uint64_t offset) const {
    // The last block that starts at or before the offset.
    const auto after = std::upper_bound(starts_.begin(), starts_.end(), offset);
    return static_cast<std::size_t>(after - starts_.begin()) - 1;
}

std::string_view ResultsModel::Row(std::size_t row) const {
    const std::uint64_t begin = row == 0 ? 0 : ends_[row - 1];
    const std::uint64_t length = ends_[row] - begin;
    if (length == 0) return {};
    const std::size_t k = BlockOf(begin);
    return std::string_view(blocks_[k].bytes.get() + (begin - starts_[k]), length);
}

std::string_view ResultsModel::Cell(std::size_t row, int column) {
    if (row >= ends_.size() || column != 0) throw Failure("Index out of bounds");
    return Row(row);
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
    if (row >= ends_.size()) throw Failure("Index out of bounds");
    const std::uint64_t begin = row == 0 ? 0 : ends_[row - 1];
    const std::uint64_t length = ends_[row] - begin;
    const bool visible = row < announced_;
    if (visible) beginRemoveRows(QModelIndex(), static_cast<int>(row), static_cast<int>(row));
    if (length > 0) {
        // Close the gap inside the row's block; later blocks only move in offset space.
        const std::size_t k = BlockOf(begin);
        Block& block = blocks_[k];
        char* at = block.bytes.get() + (begin - starts_[k]);
        std::memmove(at, at + length, block.used - (begin - starts_[k]) - length);
        block.used -= length;
        for (std::size_t j = k + 1; j < starts_.size(); ++j) starts_[j] -= length;
    }
    ends_.erase(ends_.begin() + static_cast<std::ptrdiff_t>(row));
    for (std::size_t i = row; i < ends_.size(); ++i) ends_[i] -= length;
    if (visible) {
        --announced_;
        endRemoveRows();
    }
}

void ResultsModel::Clear() {
    beginResetModel();
    std::vector<Block>().swap(blocks_);
    arenaCapacity_ = 0;
    std::vector<std::uint64_t>().swap(starts_);
    std::vector<std::uint64_t>().swap(ends_);
    announced_ = 0;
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
    return QString::fromStdU16String(DecodeRow(Row(static_cast<std::size_t>(index.row()))));
}

QVariant ResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && section == 0 && role == Qt::DisplayRole) return header_;
    return {};
}

}  // namespace tarnwell
