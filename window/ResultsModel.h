#pragma once

#include <QObject>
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
#include "window/ResultsView.h"

namespace tarnwell {

// The results list (ListView2). Rows are stored compactly so that millions fit: the row
// bytes in an arena of large blocks and one end offset per row, nothing else per row. A
// row is stored the moment it is appended; the view learns of appended rows in batches
// (AnnouncePending) when the window gets to process its events, at most a few times a
// second while rows keep coming (see RepaintPace). The view reads the rows by index and
// keeps nothing per row, so the list shows every row the store holds.
class ResultsModel : public QObject, public RowSink, public ResultsListView, public ViewRows {
    Q_OBJECT

  public:
    explicit ResultsModel(QObject* parent = nullptr);
    ~ResultsModel() override;

    // The view that shows the rows and holds their selection; told of every change.
    void SetView(ResultsView* view);
    void SetHeaderText(const QString& text);

    // RowSink: stores the row at once and schedules its announcement to the view.
    void AppendRow(std::string_view row) final;
    // Tells the view about every row stored since the last announcement.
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

    // Table and ResultsListView: every stored row, announced or not.
    int ColumnCount() override { return 1; }
    std::string Header(int column) override;
    std::size_t RowCount() override { return rows_.Size(); }
    std::string_view Cell(std::size_t row, int column) override;
    bool IsChecked(std::size_t) override { return true; }
    std::optional<std::size_t> SelectedRow() override;
    std::vector<std::pair<std::size_t, std::size_t>> SelectedRanges() override;
    void RemoveRow(std::size_t row) override;
    void Clear() override;

    // ViewRows: the rows announced so far, and a row's text as shown (UTF-8, or else
    // Windows-1252).
    std::size_t ViewRowCount() const override { return announced_; }
    QString ViewRowText(std::size_t row) const override;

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

  private:
    void QueueAnnouncement();

    ResultRows rows_;                  // every stored row, announced or not
    std::size_t announced_ = 0;        // rows the view knows of; <= rows_.Size()
    std::size_t fileStart_ = 0;        // rows before the current file's first; <= rows_.Size()
    bool announcementQueued_ = false;  // posted, or waiting on the timer
    RepaintPace pace_;                 // when the view was last told of rows
    QTimer announceTimer_;             // an announcement that waits for its turn
    QString header_;
    QPointer<ResultsView> view_;
};

}  // namespace tarnwell
