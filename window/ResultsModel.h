#pragma once

#include <QAbstractListModel>
#include <QItemSelectionModel>
#include <QPointer>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Scan.h"
#include "output/ResultRows.h"
#include "output/Table.h"
#include "window/RepaintPace.h"

namespace tarnwell {

// The results list (ListView2). Rows are stored compactly so that millions fit: the row
// bytes in an arena of large blocks and one end offset per row, nothing else per row. A
// row is stored the moment it is appended; the view learns of appended rows in batches
// (AnnouncePending) when the window gets to process its events, at most a few times a
// second while rows keep coming (see RepaintPace).
class ResultsModel : public QAbstractListModel, public RowSink, public ResultsListView {
    Q_OBJECT

  public:
    explicit ResultsModel(QObject* parent = nullptr);

    void SetSelectionModel(QItemSelectionModel* selection) { selection_ = selection; }
    void SetHeaderText(const QString& text);

    // RowSink: stores the row at once and schedules its announcement to the view.
    void AppendRow(std::string_view row) final;
    // Tells the view about every row stored since the last announcement, up to the view's
    // row limit; the first time the store passes the limit, ViewLimitReached is emitted.
    void AnnouncePending();
    // AnnouncePending, unless the view was told of rows less than an interval ago.
    void AnnounceIfDue();
    // RowSink: the rows of the file that begins now can be taken back while it is read.
    // The mark follows the rows before it: clearing the list or removing one of them moves
    // it, so taking the file back removes its rows and nothing else.
    void BeginFile(int position, std::string_view path) override;
    void TakeBackFileRows() override;
    // RowSink: makes room ahead for the rows a file of this size is likely to give.
    void ExpectFileBytes(std::uint64_t bytes) override;
    // The bytes of text per row that the room made ahead counts with: about one row per
    // address block of a letter or a list.
    static constexpr std::uint64_t kBytesPerRowAhead = 128;
    // Keeps the first `count` rows (a file whose reading failed part-way takes its rows back).
    void TruncateRows(std::size_t count);

    // A view positions its rows in pixels counted with an int: rows times row height must
    // stay within that range, or it draws nothing. The most rows a view of rows this tall
    // can show.
    static std::size_t ViewRowLimit(int rowHeight);
    // Rows beyond the limit stay in the store: the saves and the copy take every row.
    void SetViewRowLimit(std::size_t rows);
    std::size_t ViewRowLimitInUse() const { return viewLimit_; }

    // Table and ResultsListView: every stored row, announced or not.
    int ColumnCount() override { return 1; }
    std::string Header(int column) override;
    std::size_t RowCount() override { return rows_.Size(); }
    std::string_view Cell(std::size_t row, int column) override;
    bool IsChecked(std::size_t) override { return true; }
    std::optional<std::size_t> SelectedRow() override;
    void RemoveRow(std::size_t row) override;
    void Clear() override;

    // QAbstractItemModel: the rows announced so far.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // Bytes of the stored rows, and bytes the arena holds for them (at most one block more,
    // plus the unused ends of full blocks, each shorter than the row that did not fit).
    std::size_t ArenaBytes() const;
    std::size_t ArenaCapacity() const;

    // The store's memory: row bytes, offsets and block list. An append that would take it
    // past the budget throws std::bad_alloc and stores nothing, so a run ends with one
    // "Out of memory" report before the system itself runs out (with overcommit it would
    // kill the program instead of failing an allocation).
    std::size_t MemoryUse() const;
    std::size_t MemoryBudget() const { return rows_.MemoryBudget(); }
    void SetMemoryBudget(std::size_t bytes) { rows_.SetMemoryBudget(bytes); }
    // ResultsMemoryBudget(): physical memory less a margin.
    static std::size_t DefaultMemoryBudget();

    static constexpr std::size_t kBlockSize = ResultRows::kBlockSize;

  signals:
    // The store holds more rows than the view can show; `shown` rows are shown.
    void ViewLimitReached(qulonglong shown);

  private:
    void QueueAnnouncement();

    ResultRows rows_;                  // every stored row, announced or not
    std::size_t announced_ = 0;        // rows the view knows of; <= rows_.Size()
    std::size_t fileStart_ = 0;        // rows before the current file's first; <= rows_.Size()
    bool announcementQueued_ = false;  // posted, or waiting on the timer
    RepaintPace pace_;                 // when the view was last told of rows
    QTimer announceTimer_;             // an announcement that waits for its turn
    std::size_t viewLimit_;            // the most rows the view is told of
    bool viewLimitReported_ = false;   // since the store last held no more than that
    QString header_;
    QPointer<QItemSelectionModel> selection_;
};

// The message shown once when a run passes the view's row limit.
std::string ViewLimitMessage(std::size_t shown);

}  // namespace tarnwell
