#include "engine/LineReader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace tarnwell {
namespace {

// The ring of held lines starts with room for this many.
constexpr std::size_t kRecordStep = 256;

// A grown buffer goes back to its size after this many reads that needed far less: long
// lines that come one after another do not make it shrink and grow again each time.
constexpr int kShortRefillsBeforeShrinking = 64;

}  // namespace

LineReader::LineReader(LineSource& source, MemoryAccount& memory, std::size_t bufferSize)
    : source_(source), memory_(memory), base_(source.Offset()), next_(base_) {
    if (const auto text = source.InMemory()) {
        // The text is in memory already: read it where it lies.
        borrowed_ = true;
        const std::size_t from = std::min<std::uint64_t>(base_, text->size());
        data_ = const_cast<char*>(text->data() + from);
        filled_ = capacity_ = text->size() - from;
        sourceEnded_ = true;
        return;
    }
    Init(bufferSize);
}

LineReader::LineReader(LineSource& source, MemoryAccount& memory, std::uint64_t offset,
                       std::int64_t firstIndex, std::size_t bufferSize)
    : source_(source),
      memory_(memory),
      atOffsets_(true),
      readOffset_(offset),
      base_(offset),
      next_(offset),
      firstHeld_(firstIndex),
      linesRead_(firstIndex) {
    if (const auto text = source.InMemory()) {
        borrowed_ = true;
        atOffsets_ = false;
        const std::size_t from = std::min<std::uint64_t>(offset, text->size());
        data_ = const_cast<char*>(text->data() + from);
        filled_ = capacity_ = text->size() - from;
        sourceEnded_ = true;
        return;
    }
    Init(bufferSize);
}

void LineReader::Init(std::size_t bufferSize) {
    baseCapacity_ = std::max<std::size_t>(bufferSize, 1);
    Resize(baseCapacity_);
}

LineReader::~LineReader() {
    if (!borrowed_) std::free(data_);
    memory_.Give(bufferTaken_ + recordsTaken_);
}

void LineReader::Resize(std::size_t capacity) {
    if (capacity > bufferTaken_) {
        memory_.Take(capacity - bufferTaken_);
    }
    char* grown = static_cast<char*>(std::realloc(data_, capacity));
    if (grown == nullptr) {
        if (capacity > bufferTaken_) memory_.Give(capacity - bufferTaken_);
        throw std::bad_alloc();
    }
    if (capacity < bufferTaken_) memory_.Give(bufferTaken_ - capacity);
    bufferTaken_ = capacity;
    data_ = grown;
    capacity_ = capacity;
}

bool LineReader::Refill() {
    // Everything from the first held line (or the line being split) on is still needed.
    return Refill(count_ == 0 ? next_ : At(firstHeld_).offset);
}

bool LineReader::Refill(std::uint64_t keepFrom) {
    if (sourceEnded_) return false;
    const std::size_t drop = static_cast<std::size_t>(keepFrom - base_);
    const std::size_t keep = filled_ - drop;
    if (drop > 0) {
        std::memmove(data_, data_ + drop, keep);
        base_ = keepFrom;
        filled_ = keep;
    }
    if (filled_ == capacity_) {
        Resize(capacity_ * 2);
        shortRefills_ = 0;
    } else if (capacity_ > baseCapacity_ && keep < baseCapacity_ / 2 &&
               ++shortRefills_ > kShortRefillsBeforeShrinking) {
        Resize(baseCapacity_);  // the long stretch is over
        shortRefills_ = 0;
    }
    const std::size_t room = capacity_ - filled_;
    const std::size_t got = atOffsets_ ? source_.ReadAt(readOffset_, data_ + filled_, room)
                                       : source_.Read(data_ + filled_, room);
    if (got == 0) {
        sourceEnded_ = true;
        return false;
    }
    readOffset_ += got;
    filled_ += got;
    return true;
}

void LineReader::GrowRing() {
    const std::size_t size = ringSize_ == 0 ? kRecordStep : 2 * ringSize_;
    memory_.Take(size * sizeof(Held));
    std::unique_ptr<Held[]> larger(new (std::nothrow) Held[size]);
    if (!larger) {
        memory_.Give(size * sizeof(Held));
        throw std::bad_alloc();
    }
    for (std::size_t k = 0; k < count_; ++k) larger[k] = ring_[(head_ + k) & ringMask_];
    memory_.Give(recordsTaken_);
    recordsTaken_ = size * sizeof(Held);
    ring_ = std::move(larger);
    ringSize_ = size;
    ringMask_ = size - 1;
    head_ = 0;
}

bool LineReader::ReadLineSlow() {
    if (ended_) return false;
    std::size_t searched = 0;  // bytes of this line already searched without a break
    for (;;) {
        const std::size_t start = static_cast<std::size_t>(next_ - base_);
        const char* begin = data_ + start;
        const char* end = data_ + filled_;
        const char* found = FindLineBreak(begin + searched, end);
        if (found != end) {
            const std::uint64_t length = static_cast<std::uint64_t>(found - begin);
            if (*found == '\n') {
                Hold(next_, length, 1);
                return true;
            }
            // A CR: its LF, if any, may come with the next read.
            if (found + 1 < end || sourceEnded_) {
                Hold(next_, length, found + 1 < end && found[1] == '\n' ? 2 : 1);
                return true;
            }
            searched = static_cast<std::size_t>(found - begin);
            if (!Refill()) continue;  // the input ended right after the CR
            continue;
        }
        searched = static_cast<std::size_t>(end - begin);
        if (Refill()) continue;
        // The input has ended: what is left is its last line, without a line end.
        ended_ = true;
        if (begin != end || linesRead_ == 0) {
            Hold(next_, static_cast<std::uint64_t>(end - begin), 0);
            return true;
        }
        return false;
    }
}

bool LineReader::ReadUpTo(std::int64_t index, std::size_t maxHeldBytes) {
    while (LastRead() < index) {
        if (HeldBytesFrom(firstHeld_) > maxHeldBytes) return false;
        if (!ReadLine()) return true;
    }
    return true;
}

}  // namespace tarnwell
