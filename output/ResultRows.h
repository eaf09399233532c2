#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Scan.h"  // RowSink
#include "output/Table.h"

namespace tarnwell {

// Memory a store of results may take: physical memory less a margin for the file being
// read, the program and the system. With overcommit, growing past it would more likely get
// the program killed than make an allocation fail.
std::size_t ResultsMemoryBudget();

// The rows of the results list in a compact store: the bytes of all rows packed into large
// blocks, and one 16-byte record per row. Appending never moves stored bytes, so a view
// returned by Row() stays valid until Clear(), even when other rows are removed.
class ResultRows {
  public:
    ResultRows() = default;
    ResultRows(const ResultRows&) = delete;
    ResultRows& operator=(const ResultRows&) = delete;

    void Append(std::string_view row);
    std::size_t Size() const { return count_; }
    // Precondition: index < Size().
    std::string_view Row(std::size_t index) const {
        const Record& r = records_[index / kRecordsPerBlock][index % kRecordsPerBlock];
        return {r.data, r.size};
    }
    // Removes one row; the rows after it move up by one. Its bytes are kept until Clear().
    void Remove(std::size_t index);
    void Clear();
    // Bytes of memory held for the rows and their records.
    std::size_t MemoryUsed() const { return memoryUsed_; }
    // An append that would take MemoryUsed() past the budget throws std::bad_alloc and
    // stores nothing, so a run reports running out of memory once and keeps its rows.
    std::size_t MemoryBudget() const { return budget_; }
    void SetMemoryBudget(std::size_t bytes) { budget_ = bytes; }

  private:
    struct Record {
        const char* data;
        std::size_t size;
    };
    static constexpr std::size_t kRecordsPerBlock = std::size_t(1) << 16;
    static constexpr std::size_t kBytesPerBlock = std::size_t(1) << 20;

    const char* Store(std::string_view row);
    Record& At(std::size_t index) {
        return records_[index / kRecordsPerBlock][index % kRecordsPerBlock];
    }

    std::vector<std::unique_ptr<Record[]>> records_;  // full blocks, then the one being filled
    std::vector<std::unique_ptr<char[]>> blocks_;     // row bytes; rows never straddle blocks
    char* free_ = nullptr;                            // next free byte of the current block
    std::size_t freeLeft_ = 0;                        // bytes left after free_
    std::size_t count_ = 0;
    std::size_t memoryUsed_ = 0;
    std::size_t budget_ = ResultsMemoryBudget();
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

  private:
    ResultRows& rows_;
    std::string header_;
};

// The description of a read of a row or column that does not exist (any more).
inline constexpr const char* kIndexOutOfBounds = "Index out of bounds";

inline constexpr const char* kResultsHeader = "Results";

}  // namespace tarnwell
