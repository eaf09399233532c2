#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Scan.h"  // RowSink
#include "output/LargeMemory.h"
#include "output/Table.h"

namespace tarnwell {

// Memory a store of results may take: physical memory less a margin for the file being
// read, the program and the system. With overcommit, growing past it would more likely get
// the program killed than make an allocation fail.
std::size_t ResultsMemoryBudget();

// The rows of the results list in a compact store: the bytes of all rows one after the
// other in large blocks, and one 8-byte end offset per row, nothing else per row. Appending
// never moves stored bytes; removing a row closes its gap inside its block. The blocks and
// the offsets are huge-page memory (LargeMemory.h): a run that stores millions of rows
// would otherwise spend more time on page faults than on finding them. The next block, and
// the offsets' room just past their end, are faulted in ahead by a helper thread.
class ResultRows {
  public:
    static constexpr std::size_t kBlockSize = kHugePageSize;

    ResultRows() = default;
    ~ResultRows();
    ResultRows(const ResultRows&) = delete;
    ResultRows& operator=(const ResultRows&) = delete;

    // Throws std::bad_alloc, storing nothing, when the append would pass the budget.
    void Append(std::string_view row);
    std::size_t Size() const { return ends_.size(); }
    // Precondition: index < Size().
    std::string_view Row(std::size_t index) const;
    // Removes one row; the rows after it move up by one. Throws Failure when out of range.
    void Remove(std::size_t index);
    // Keeps the first `count` rows and removes the others (nothing when count >= Size()).
    void Truncate(std::size_t count);
    // Makes room for the offsets of `more` rows beyond those stored, so that they need not
    // be copied as the store grows, where the budget has the room to spare; else nothing.
    // Throws nothing.
    void ReserveRows(std::size_t more) noexcept;
    void Clear();

    // Bytes of the stored rows, and bytes the blocks hold for them (at most one block
    // more, plus the unused ends of full blocks, each shorter than the row that did not fit).
    std::size_t Bytes() const { return ends_.empty() ? 0 : ends_.back(); }
    std::size_t Capacity() const { return capacity_; }
    // Bytes of memory held: the blocks, the offsets and the block list.
    std::size_t MemoryUsed() const;
    // An append that would take MemoryUsed() past the budget throws std::bad_alloc and
    // stores nothing, so a run reports running out of memory once and keeps its rows.
    std::size_t MemoryBudget() const { return budget_; }
    void SetMemoryBudget(std::size_t bytes) { budget_ = bytes; }

  private:
    // One piece of the arena. Rows never straddle blocks; a row longer than kBlockSize gets
    // a block of its own size.
    struct Block {
        LargeBytes bytes;
        std::size_t capacity = 0;
        std::size_t used = 0;
    };

    std::size_t BlockOf(std::uint64_t offset) const;

    // The rows' bytes in one offset space: block k holds the offsets
    // [starts_[k], starts_[k] + blocks_[k].used). starts_ ascends; starts_[0] == 0.
    using Offsets = std::vector<std::uint64_t, LargeAllocator<std::uint64_t>>;
    std::vector<Block> blocks_;
    // The next block, made ahead and faulted in by a helper thread while this one fills.
    LargeBytes ahead_;
    Offsets starts_;
    Offsets ends_;              // ends_[i]: offset just past row i; ascending
    std::size_t capacity_ = 0;  // sum of blocks_[k].capacity
    std::size_t budget_ = ResultsMemoryBudget();
    // Bytes taken from the process's memory account, which the reader's kept lines and the
    // paragraphs draw on too: MemoryUsed() after every change.
    std::size_t charged_ = 0;
    void Settle();
    // Makes room for a row of `rowSize` bytes and its offset: a new block, larger offset
    // arrays. Throws std::bad_alloc past the budget, and the row is not stored.
    void MakeRoom(std::size_t rowSize);
    // Makes the next block ahead where the budget allows.
    void PrepareAhead();
    // Has the offsets' room past the end, up to a few huge pages on, faulted in ahead.
    void FaultInEndsAhead();
};

// ResultRows as the one-column table that the writers read; every row counts as checked.
// Appending through RowSink lets an extraction run fill it directly.
class RowsTable : public Table, public RowSink {
  public:
    RowsTable(ResultRows& rows, std::string header) : rows_(rows), header_(std::move(header)) {}

    int ColumnCount() override { return 1; }
    std::string Header(int column) override;
    std::size_t RowCount() override { return rows_.Size(); }
    std::string_view Cell(std::size_t row, int column) override;
    bool IsChecked(std::size_t row) override;
    void AppendRow(std::string_view row) override { rows_.Append(row); }
    void BeginFile(int, std::string_view) override { fileStart_ = rows_.Size(); }
    void TakeBackFileRows() override { rows_.Truncate(fileStart_); }

  private:
    ResultRows& rows_;
    std::string header_;
    std::size_t fileStart_ = 0;  // rows before the current file's first
};

// The description of a read of a row or column that does not exist (any more).
inline constexpr const char* kIndexOutOfBounds = "Index out of bounds";

inline constexpr const char* kResultsHeader = "Results";

}  // namespace tarnwell
