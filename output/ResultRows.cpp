#include "output/ResultRows.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "engine/Errors.h"
#include "engine/MemoryBudget.h"

namespace tarnwell {

std::size_t ResultsMemoryBudget() {
    return MemoryBudget();
}

namespace {

// Offsets per huge page, and how far past their end the offsets' room is faulted in ahead.
constexpr std::size_t kOffsetsPerPage = kHugePageSize / sizeof(std::uint64_t);
constexpr std::size_t kOffsetsAhead = 2 * kOffsetsPerPage;

}  // namespace

std::size_t ResultRows::MemoryUsed() const {
    return capacity_ + (ahead_ ? kBlockSize : 0) + blocks_.capacity() * sizeof(Block) +
           (starts_.capacity() + ends_.capacity()) * sizeof(std::uint64_t);
}

void ResultRows::Append(std::string_view row) {
    // Nearly every row fits the last block, with room for its offset and within the budget.
    if (blocks_.empty() || ends_.size() == ends_.capacity() ||
        blocks_.back().capacity - blocks_.back().used < row.size() || MemoryUsed() > budget_) {
        MakeRoom(row.size());
    }
    Block& block = blocks_.back();
    const std::uint64_t end = Bytes();
    if (!row.empty()) std::memcpy(block.bytes.get() + block.used, row.data(), row.size());
    block.used += row.size();
    ends_.push_back(end + row.size());
    if (ends_.size() % kOffsetsPerPage == 0) FaultInEndsAhead();
}

void ResultRows::MakeRoom(std::size_t rowSize) {
    const bool newBlock =
        blocks_.empty() || blocks_.back().capacity - blocks_.back().used < rowSize;
    // What this append may add: a block, and the doubling of the offset vectors, counted
    // with the old arrays still held while they are copied.
    const auto larger = [](std::size_t capacity) {
        return std::max<std::size_t>(16, 2 * capacity);
    };
    std::size_t growth = 0;
    const bool takesAhead = newBlock && ahead_ && rowSize <= kBlockSize;
    if (newBlock) {
        if (!takesAhead) growth += std::max(kBlockSize, rowSize);
        if (starts_.size() == starts_.capacity()) growth += larger(starts_.capacity()) * 8;
        if (blocks_.size() == blocks_.capacity()) {
            growth += larger(blocks_.capacity()) * sizeof(Block);
        }
    }
    if (ends_.size() == ends_.capacity()) growth += larger(ends_.capacity()) * 8;
    const std::size_t use = MemoryUsed();
    if (use > budget_ || growth > budget_ - use) throw std::bad_alloc();
    // The one budget of the process: what the run keeps besides the rows counts as well.
    if (growth > 0) ProcessMemory().Take(growth);
    charged_ += growth;

    // Every allocation first, so that a failing one leaves the store as it was.
    if (ends_.size() == ends_.capacity()) {
        ends_.reserve(larger(ends_.capacity()));
        FaultInEndsAhead();
    }
    if (newBlock) {
        if (starts_.size() == starts_.capacity()) starts_.reserve(larger(starts_.capacity()));
        if (blocks_.size() == blocks_.capacity()) blocks_.reserve(larger(blocks_.capacity()));
        Block block;
        block.capacity = std::max(kBlockSize, rowSize);
        block.bytes = takesAhead ? std::move(ahead_) : MakeLargeBytes(block.capacity);
        capacity_ += block.capacity;
        blocks_.push_back(std::move(block));
        starts_.push_back(Bytes());
    }
    if (growth > 0 || takesAhead) Settle();
    if (newBlock) PrepareAhead();
}

void ResultRows::PrepareAhead() {
    if (ahead_) return;
    const std::size_t use = MemoryUsed();
    if (use > budget_ || kBlockSize > budget_ - use) return;
    if (!ProcessMemory().TryTake(kBlockSize)) return;
    charged_ += kBlockSize;
    try {
        ahead_ = MakeLargeBytes(kBlockSize);
        FaultInAhead(ahead_.get(), kBlockSize);
    } catch (const std::bad_alloc&) {
        // the next block is made when it is needed
    }
    Settle();
}

void ResultRows::FaultInEndsAhead() {
    const std::size_t from = ends_.size();
    const std::size_t to = std::min(ends_.capacity(), from + kOffsetsAhead);
    if (to <= from) return;
    // Whole huge pages only, and only those past the one being filled.
    const auto base = reinterpret_cast<std::uintptr_t>(ends_.data());
    const std::uintptr_t begin =
        (base + from * sizeof(std::uint64_t) + kHugePageSize - 1) & ~(kHugePageSize - 1);
    const std::uintptr_t end = (base + to * sizeof(std::uint64_t)) & ~(kHugePageSize - 1);
    if (end > begin) FaultInAhead(reinterpret_cast<void*>(begin), end - begin);
}

void ResultRows::ReserveRows(std::size_t more) noexcept {
    if (more == 0 || more > ends_.max_size() - Size()) return;
    const std::size_t wanted = Size() + more;
    if (wanted <= ends_.capacity()) return;
    const std::size_t growth = (wanted - ends_.capacity()) * sizeof(std::uint64_t);
    // Most of the budget stays for the rows themselves: the room is a guess.
    const std::size_t use = MemoryUsed();
    if (use > budget_ || growth > (budget_ - use) / 4) return;
    if (!ProcessMemory().TryTake(growth)) return;
    charged_ += growth;
    try {
        ends_.reserve(wanted);
        FaultInEndsAhead();
    } catch (const std::bad_alloc&) {
        // the store grows as it goes instead
    }
    Settle();
}

ResultRows::~ResultRows() {
    ProcessMemory().Give(charged_);
}

void ResultRows::Settle() {
    const std::size_t use = MemoryUsed();
    if (charged_ > use) {
        ProcessMemory().Give(charged_ - use);
        charged_ = use;
    } else if (use > charged_ && ProcessMemory().TryTake(use - charged_)) {
        charged_ = use;
    }
}

std::size_t ResultRows::BlockOf(std::uint64_t offset) const {
    // The last block that starts at or before the offset.
    const auto after = std::upper_bound(starts_.begin(), starts_.end(), offset);
    return static_cast<std::size_t>(after - starts_.begin()) - 1;
}

std::string_view ResultRows::Row(std::size_t index) const {
    const std::uint64_t begin = index == 0 ? 0 : ends_[index - 1];
    const std::uint64_t length = ends_[index] - begin;
    if (length == 0) return {};
    const std::size_t k = BlockOf(begin);
    return std::string_view(blocks_[k].bytes.get() + (begin - starts_[k]), length);
}

void ResultRows::Remove(std::size_t index) {
    if (index >= ends_.size()) throw Failure(kIndexOutOfBounds);
    const std::uint64_t begin = index == 0 ? 0 : ends_[index - 1];
    const std::uint64_t length = ends_[index] - begin;
    if (length > 0) {
        // Close the gap inside the row's block; later blocks only move in offset space.
        const std::size_t k = BlockOf(begin);
        Block& block = blocks_[k];
        char* at = block.bytes.get() + (begin - starts_[k]);
        std::memmove(at, at + length, block.used - (begin - starts_[k]) - length);
        block.used -= length;
        for (std::size_t j = k + 1; j < starts_.size(); ++j) starts_[j] -= length;
    }
    ends_.erase(ends_.begin() + static_cast<std::ptrdiff_t>(index));
    for (std::size_t i = index; i < ends_.size(); ++i) ends_[i] -= length;
}

void ResultRows::Truncate(std::size_t count) {
    if (count >= ends_.size()) return;
    if (count == 0) {
        Clear();
        return;
    }
    const std::uint64_t end = ends_[count - 1];
    ends_.resize(count);
    // The block that holds the new end keeps its bytes up to it; later blocks go.
    std::size_t k = BlockOf(end);
    if (k > 0 && starts_[k] == end) --k;  // the end falls exactly where block k begins
    blocks_[k].used = static_cast<std::size_t>(end - starts_[k]);
    for (std::size_t b = k + 1; b < blocks_.size(); ++b) capacity_ -= blocks_[b].capacity;
    blocks_.resize(k + 1);
    starts_.resize(k + 1);
    Settle();
}

void ResultRows::Clear() {
    std::vector<Block>().swap(blocks_);
    ahead_.reset();
    Offsets().swap(starts_);
    Offsets().swap(ends_);
    capacity_ = 0;
    Settle();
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
