/*
 * Keeps every result row in ResultRows and tells the attached ResultsView about new rows in paced
 * batches. AppendRow stores a row and queues at most one announcement, either posted at once or
 * left on the single-shot timer until RepaintPace allows it. AnnouncePending then raises
 * announced_ to the stored count and notifies the view. Truncation, removal and clearing keep
 * announced_ and fileStart_ at or below the row count, and the view hears only of changes to rows
 * it already knows.
 */
#include "window/ResultsModel.h"

#include <QMetaObject>
#include <algorithm>
#include <cstring>
#include <new>

#include "engine/Text.h"
#include "output/ResultRows.h"
#include "window/ErrorReport.h"

namespace tarnwell {

ResultsModel::ResultsModel(QObject* parent) : QObject(parent) {
    announceTimer_.setSingleShot(true);
    connect(&announceTimer_, &QTimer::timeout, this, &ResultsModel::AnnouncePending);
}

ResultsModel::~ResultsModel() {
    // Detaching makes the view reset to zero rows, so it does not read from a model that is going
    // away.
    if (view_) view_->SetRows(nullptr);
}

void ResultsModel::SetView(ResultsView* view) {
    view_ = view;
    if (!view) return;
    view->SetRows(this);
    view->SetHeaderText(header_);
}

void ResultsModel::SetHeaderText(const QString& text) {
    header_ = text;
    if (view_) view_->SetHeaderText(text);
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
    // Appends that come while an announcement is queued simply ride on it.
    if (announcementQueued_) return;
    announcementQueued_ = true;
    const RepaintPace::Clock::duration wait = pace_.Wait();
    if (wait == RepaintPace::Clock::duration::zero()) {
        // Posted rather than called, so even a due announcement waits for the event loop and
        // covers every row appended before it runs.
        QMetaObject::invokeMethod(this, &ResultsModel::AnnouncePending, Qt::QueuedConnection);
    } else {
        announceTimer_.start(RepaintPace::Milliseconds(wait));
    }
}

void ResultsModel::AnnounceIfDue() {
    if (announced_ < rows_.Size() && pace_.Due()) AnnouncePending();
}

void ResultsModel::AnnouncePending() {
    announcementQueued_ = false;
    announceTimer_.stop();
    // With nothing new the pace is left alone, so the next real batch is not delayed.
    if (announced_ >= rows_.Size()) return;
    pace_.Drawn();
    announced_ = rows_.Size();
    if (view_) view_->RowsAppended();
}

void ResultsModel::BeginFile(int, std::string_view) {
    fileStart_ = rows_.Size();
}

void ResultsModel::ExpectFileBytes(std::uint64_t bytes) {
    // Example: a 1 MiB file reserves room for 1048576 / 128 = 8192 rows.
    rows_.ReserveRows(static_cast<std::size_t>(bytes / kBytesPerRowAhead));
}

void ResultsModel::TakeBackFileRows() {
    TruncateRows(fileStart_);
}

void ResultsModel::TruncateRows(std::size_t count) {
    // Clamping the mark first keeps it at or below the row count after the cut.
    fileStart_ = std::min(fileStart_, count);
    if (count >= rows_.Size()) return;
    rows_.Truncate(count);
    // Rows the view was never told of vanish silently; the view hears only of rows it showed.
    if (announced_ > count) {
        announced_ = count;
        if (view_) view_->RowsTruncated(count);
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
    if (!view_) return std::nullopt;
    const std::optional<std::size_t> row = view_->SelectedRow();
    // An index past the announced rows counts as no selection.
    if (row && *row >= announced_) return std::nullopt;
    return row;
}

std::vector<std::pair<std::size_t, std::size_t>> ResultsModel::SelectedRanges() {
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    if (!view_) return ranges;
    // Only rows the view shows can be selected.
    for (const auto& [first, last] : view_->Selection().Ranges()) {
        if (first >= announced_) break;
        // The loop stops at the first range that begins past the announced rows, and the last
        // range kept is clipped to the last announced row.
        ranges.emplace_back(first, std::min(last, announced_ - 1));
    }
    return ranges;
}

void ResultsModel::RemoveRow(std::size_t row) {
    if (row >= rows_.Size()) throw Failure(kIndexOutOfBounds);
    const bool visible = row < announced_;
    // visible is taken before the removal. Removing a row before the current file's mark moves the
    // mark down one, so it still points at the file's first row.
    if (row < fileStart_) --fileStart_;
    rows_.Remove(row);
    if (visible) {
        --announced_;
        if (view_) view_->RowRemoved(row);
    }
}

void ResultsModel::Clear() {
    rows_.Clear();
    announced_ = 0;
    fileStart_ = 0;
    // The emptied list shows the next rows at once: an announcement that waits for its
    // turn gives way to one queued with the next row.
    pace_.Reset();
    announceTimer_.stop();
    announcementQueued_ = false;
    if (view_) view_->RowsReset();
}

QString ResultsModel::ViewRowText(std::size_t row) const {
    if (row >= rows_.Size()) return {};
    return QString::fromStdU16String(DecodeRow(rows_.Row(row)));
}

}  // namespace tarnwell
