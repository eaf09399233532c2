#include "output/ResultRows.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/MemoryBudget.h"
#include "window/ErrorReport.h"

namespace tarnwell {

std::size_t ResultsMemoryBudget() {
    return MemoryBudget();
}

const char* ResultRows::Store(std::string_view row) {
    if (row.empty()) return nullptr;
    if (row.size() > kBytesPerBlock / 4) {
        // A long row gets a block of its own, so the current block is not cut short.
        auto own = std::make_unique<char[]>(row.size());
        std::memcpy(own.get(), row.data(), row.size());
        blocks_.push_back(std::move(own));
        memoryUsed_ += row.size();
        return blocks_.back().get();
    }
    if (row.size() > freeLeft_) {
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBytesPerBlock));
        memoryUsed_ += kBytesPerBlock;
        free_ = blocks_.back().get();
        freeLeft_ = kBytesPerBlock;
    }
    char* stored = free_;
    std::memcpy(stored, row.data(), row.size());
    free_ += row.size();
    freeLeft_ -= row.size();
    return stored;
}

void ResultRows::Append(std::string_view row) {
    std::size_t growth =
        count_ == records_.size() * kRecordsPerBlock ? kRecordsPerBlock * sizeof(Record) : 0;
    if (row.size() > kBytesPerBlock / 4) {
        growth += row.size();
    } else if (row.size() > freeLeft_) {
        growth += kBytesPerBlock;
    }
    if (memoryUsed_ > budget_ || growth > budget_ - memoryUsed_) throw std::bad_alloc();
    if (count_ == records_.size() * kRecordsPerBlock) {
        records_.push_back(std::make_unique_for_overwrite<Record[]>(kRecordsPerBlock));
        memoryUsed_ += kRecordsPerBlock * sizeof(Record);
    }
    const char* data = Store(row);
    At(count_) = Record{data, row.size()};
    ++count_;
}

void ResultRows::Remove(std::size_t index) {
    if (index >= count_) throw Failure(kIndexOutOfBounds);
    for (std::size_t i = index; i + 1 < count_; ++i) At(i) = At(i + 1);
    --count_;
}

void ResultRows::Clear() {
    records_.clear();
    blocks_.clear();
    free_ = nullptr;
    freeLeft_ = 0;
    count_ = 0;
    memoryUsed_ = 0;
}

std::string RowsTable::Header(int column) {
    if (column != 0) throw Failure(kIndexOutOfBounds);
    return header_;
}

std::string_view RowsTable::Cell(std::size_t row, int column) {
    if (column != 0 || row >= rows_.Size()) throw Failure(kIndexOutOfBounds);
    return rows_.Row(row);
}

bool RowsTable::IsChecked(std::size_t row) {
    if (row >= rows_.Size()) throw Failure(kIndexOutOfBounds);
    return true;
}

}  // namespace tarnwell
