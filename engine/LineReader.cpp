#include "engine/LineReader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarnwell {
namespace {

// The first CR or LF in [p, end), or end.
const char* FindLineBreak(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    for (; end - p >= 16; p += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const unsigned mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, lf), _mm_cmpeq_epi8(chunk, cr))));
        if (mask != 0) return p + __builtin_ctz(mask);
    }
#endif
    for (; p < end; ++p) {
        if (*p == '\n' || *p == '\r') return p;
    }
    return end;
}

// Records are taken from the account in steps of this many.
constexpr std::size_t kRecordStep = 4096;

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
    if (sourceEnded_) return false;
    // Everything from the first held line (or the line being split) on is still needed.
    const std::uint64_t keepFrom = held_.empty() ? next_ : held_.front().offset;
    const std::size_t drop = static_cast<std::size_t>(keepFrom - base_);
    const std::size_t keep = filled_ - drop;
    if (drop > 0) {
        std::memmove(data_, data_ + drop, keep);
        base_ = keepFrom;
        filled_ = keep;
    }
    if (filled_ == capacity_) {
        Resize(capacity_ * 2);
    } else if (capacity_ > baseCapacity_ && keep < baseCapacity_ / 2) {
        Resize(baseCapacity_);  // the long stretch is over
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

void LineReader::Hold(std::uint64_t offset, std::uint64_t length, std::uint32_t breakLength) {
    if (held_.size() * sizeof(Held) >= recordsTaken_) {
        memory_.Take(kRecordStep * sizeof(Held));
        recordsTaken_ += kRecordStep * sizeof(Held);
    }
    held_.push_back(Held{offset, length, breakLength});
    next_ = offset + length + breakLength;
    ++linesRead_;
}

bool LineReader::ReadLine() {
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

void LineReader::DropBefore(std::int64_t index) {
    index = std::min(index, LastRead() + 1);
    while (firstHeld_ < index) {
        held_.pop_front();
        ++firstHeld_;
    }
    if (held_.empty() && recordsTaken_ > kRecordStep * sizeof(Held)) {
        held_.shrink_to_fit();
        memory_.Give(recordsTaken_ - kRecordStep * sizeof(Held));
        recordsTaken_ = kRecordStep * sizeof(Held);
    }
}

}  // namespace tarnwell
