#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/LineBreaks.h"
#include "engine/LineSource.h"
#include "engine/MemoryBudget.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarnwell {

// The first CR or LF in [p, end), or end.
inline const char* FindLineBreak(const char* p, const char* end) {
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

// Splits a source into lines through one reused buffer. Lines end at CR LF, LF or a lone
// CR (also when the CR ends one read and its LF starts the next); a final line end adds no
// line, and an empty input is one empty line. The reader holds the lines read and not yet
// dropped, as views into its buffer: the buffer keeps every byte from the first held line
// on, and grows only while the held lines (or one long line) need more than it has.
class LineReader {
  public:
    static constexpr std::size_t kDefaultBufferSize = std::size_t(256) << 10;

    // Reads the source front to back, from its current position.
    LineReader(LineSource& source, MemoryAccount& memory,
               std::size_t bufferSize = kDefaultBufferSize);
    // Reads the source at offsets, from `offset` on, numbering the first line `firstIndex`.
    // Precondition: source.CanReadAt().
    LineReader(LineSource& source, MemoryAccount& memory, std::uint64_t offset,
               std::int64_t firstIndex, std::size_t bufferSize = kDefaultBufferSize);
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // Reads one more line and holds it; false at the end of the input. Throws what the
    // source throws, and std::bad_alloc when the buffer would grow past the budget.
    [[gnu::always_inline]] bool ReadLine() {
        if (!ended_) {
            // The common case: the whole line and what follows its CR are in the buffer.
            const char* begin = data_ + (next_ - base_);
            const char* end = data_ + filled_;
            const char* found = FindLineBreak(begin, end);
            if (found != end && (*found == '\n' || found + 1 < end)) {
                const std::uint32_t breakLength = *found == '\r' && found[1] == '\n' ? 2 : 1;
                Hold(next_, static_cast<std::uint64_t>(found - begin), breakLength);
                return true;
            }
        }
        return ReadLineSlow();
    }
    // Reads and holds lines up to `index`, but stops once the held lines take more than
    // `maxHeldBytes`; true when line `index` is held or the input ended before it.
    bool ReadUpTo(std::int64_t index, std::size_t maxHeldBytes);

    std::int64_t LastRead() const { return firstHeld_ + std::int64_t(count_) - 1; }
    std::int64_t FirstHeld() const { return firstHeld_; }
    bool Holds(std::int64_t index) const { return index >= firstHeld_ && index <= LastRead(); }

    // A held line; valid until the next ReadLine, ReadUpTo or DropBefore.
    std::string_view Line(std::int64_t index) const {
        const Held& line = At(index);
        return {data_ + (line.offset - base_), line.length};
    }
    // Offset in the source of the line after a held line.
    std::uint64_t NextOffset(std::int64_t index) const {
        const Held& line = At(index);
        return line.offset + line.length + line.breakLength;
    }
    std::uint64_t OffsetOf(std::int64_t index) const { return At(index).offset; }
    // Offset in the source where the line after the last one read begins.
    std::uint64_t ReadTo() const { return next_; }
    // Bytes the held lines from `index` to the last one read take in the buffer.
    std::size_t HeldBytesFrom(std::int64_t index) const {
        if (count_ == 0 || index > LastRead()) return 0;
        return static_cast<std::size_t>(next_ - OffsetOf(std::max(index, firstHeld_)));
    }

    // Lets go of the lines before `index` (never of lines not read yet).
    void DropBefore(std::int64_t index) {
        index = std::min(index, LastRead() + 1);
        if (index <= firstHeld_) return;
        const auto n = static_cast<std::size_t>(index - firstHeld_);
        head_ = (head_ + n) & ringMask_;
        count_ -= n;
        firstHeld_ = index;
    }

    // Splits the lines from the next one on without holding any, for a scan that keeps
    // what it needs of them itself; the lines split this way count as read and dropped.
    // For each line, in order, calls
    //   bool visitor.Line(index, offset, begin, end, breakLength)
    // with the line's bytes [begin, end) (valid until the reader reads more) and the offset
    // of its first byte in the source; false stops before that line, which is then the next
    // one. Before reading more, `visitor.KeepFrom(offset)` gives the first source offset
    // whose bytes must stay in the buffer (at most `offset`, where the line being split
    // begins); bytes from there on stay readable through BytesAt. Returns false when the
    // visitor stopped, true at the end of the input; throws what the source throws.
    // A visitor with `static constexpr bool kFiveDigits = true` is also told where in the line
    // the first five ASCII digits in a row begin (npos where none stand in a row), as a last
    // argument: found from masks of the digits as the lines are split.
    template <class Visitor>
    bool SplitLines(Visitor& visitor);
    // The buffer's bytes at a source offset kept by SplitLines.
    const char* BytesAt(std::uint64_t offset) const { return data_ + (offset - base_); }

    // Bytes the reader takes from the memory account: its buffer and its held-line records.
    std::size_t MemoryTaken() const { return bufferTaken_ + recordsTaken_; }

  private:
    struct Held {
        std::uint64_t offset;       // of the line's first byte in the source
        std::uint64_t length;       // without the line break
        std::uint32_t breakLength;  // 0 (the input's last line), 1 or 2
    };

    void Init(std::size_t bufferSize);
    bool ReadLineSlow();
    // Moves the bytes still needed to the front, grows the buffer when they fill it, and
    // reads more; false when the input has ended.
    bool Refill();
    bool Refill(std::uint64_t keepFrom);
    void Resize(std::size_t capacity);
    const Held& At(std::int64_t index) const {
        return ring_[(head_ + static_cast<std::size_t>(index - firstHeld_)) & ringMask_];
    }
    void Hold(std::uint64_t offset, std::uint64_t length, std::uint32_t breakLength) {
        if (count_ == ringSize_) GrowRing();
        ring_[(head_ + count_) & ringMask_] = Held{offset, length, breakLength};
        ++count_;
        next_ = offset + length + breakLength;
        ++linesRead_;
    }
    void GrowRing();

    LineSource& source_;
    MemoryAccount& memory_;
    bool atOffsets_ = false;        // reads with ReadAt from readOffset_
    std::uint64_t readOffset_ = 0;  // with atOffsets_: where the next read starts
    bool borrowed_ = false;         // data_ is the source's own text in memory
    char* data_ = nullptr;          // buffer; bytes [0, filled_) are the source's from base_
    std::size_t capacity_ = 0;
    std::size_t baseCapacity_ = 0;  // the size the buffer returns to after growing
    std::size_t filled_ = 0;
    int shortRefills_ = 0;      // reads since the buffer last grew that needed less than half of it
    std::uint64_t base_ = 0;    // offset in the source of data_[0]
    std::uint64_t next_ = 0;    // offset in the source where the next line starts
    bool sourceEnded_ = false;  // the source returned 0
    bool ended_ = false;        // every line has been read
    std::int64_t firstHeld_ = 0;  // index of the oldest held line (or of the next line when empty)
    std::int64_t linesRead_ = 0;
    // The held lines, oldest first, in a ring whose size is a power of two: count_ of them
    // from ring_[head_] on, wrapping around. Records are written before they are read.
    std::unique_ptr<Held[]> ring_;
    std::size_t ringSize_ = 0;
    std::size_t ringMask_ = 0;  // ringSize_ - 1
    std::size_t head_ = 0;
    std::size_t count_ = 0;
    std::size_t bufferTaken_ = 0;
    std::size_t recordsTaken_ = 0;
};

template <class Visitor>
concept WantsFiveDigits = Visitor::kFiveDigits;

template <class Visitor>
bool LineReader::SplitLines(Visitor& visitor) {
    if (ended_ || count_ != 0) {
        // Lines held already: only the common reading applies (not used that way).
        return ended_;
    }
    constexpr bool kDigits = WantsFiveDigits<Visitor>;
    constexpr std::size_t kBlocksAtOnce = 64;
    std::uint64_t masks[kBlocksAtOnce];
    // For kDigits: where five digits in a row end, per block; the source offset where the
    // first of them ends in the line being split, once one is found (else kNone).
    constexpr std::uint64_t kNone = ~std::uint64_t(0);
    [[maybe_unused]] std::uint64_t runs[kDigits ? kBlocksAtOnce : 1];
    [[maybe_unused]] std::uint64_t runEnd = kNone;
    std::size_t start = static_cast<std::size_t>(next_ - base_);  // of the line being split
    std::size_t at = start;  // bytes before `at` have been searched
    std::int64_t index = linesRead_;
    for (;;) {
        // Held in locals: the visitor cannot change them, and the compiler cannot tell.
        const char* const data = data_;
        const std::size_t filled = filled_;
        const std::uint64_t base = base_;
        const std::size_t left = filled - at;
        std::size_t blocks = std::min(left / 64, kBlocksAtOnce);
        std::size_t tail = 0;
        if (blocks > 0) {
            BreakMasks(data + at, blocks, masks);
            if constexpr (kDigits) DigitMasks(data + at, blocks, runs);
        } else if (left > 0) {
            masks[0] = BreakMaskTail(data + at, left);
            if constexpr (kDigits) runs[0] = DigitMaskTail(data + at, left);
            blocks = 1;
            tail = left;
        }
        if constexpr (kDigits) {
            // The digits of the line's bytes just before `at` (no line's digits run on
            // across its break).
            std::uint64_t before = 0;
            for (std::size_t k = 1; k <= 4 && at >= start + k; ++k) {
                before |= std::uint64_t(data[at - k] >= '0' && data[at - k] <= '9') << (64 - k);
            }
            for (std::size_t b = 0; b < blocks; ++b) runs[b] = FiveDigitEnds(runs[b], before);
        }
        for (std::size_t b = 0; b < blocks; ++b) {
            std::uint64_t bits = masks[b];
            [[maybe_unused]] std::uint64_t run = 0;  // its ends in the line being split on
            if constexpr (kDigits) run = runs[b];
            const std::size_t from = at + 64 * b;
            while (bits != 0) {
                const unsigned bit = static_cast<unsigned>(__builtin_ctzll(bits));
                const std::size_t p = from + bit;
                bits &= bits - 1;
                if (p < start) continue;  // the LF of a CR LF
                std::uint32_t breakLength = 1;
                if (data[p] == '\r') {
                    if (p + 1 < filled) {
                        breakLength = data[p + 1] == '\n' ? 2 : 1;
                    } else if (!sourceEnded_) {
                        // Its LF may come with the next read: read on from the CR.
                        if constexpr (kDigits) {
                            const std::uint64_t in = run & ((std::uint64_t(1) << bit) - 1);
                            if (runEnd == kNone && in != 0)
                                runEnd = base + from + __builtin_ctzll(in);
                        }
                        at = p;
                        goto more;
                    }
                }
                bool stop = false;
                if constexpr (kDigits) {
                    std::size_t five = std::string_view::npos;
                    if ((run & ((std::uint64_t(1) << bit) - 1)) != 0 || runEnd != kNone) {
                        if (runEnd == kNone) runEnd = base + from + __builtin_ctzll(run);
                        // The run's first digit: the byte before it is no digit.
                        five = static_cast<std::size_t>(runEnd - 4 - (base + start));
                        runEnd = kNone;
                    }
                    run &= ~((std::uint64_t(2) << bit) - 1);
                    stop = !visitor.Line(index, base + start, data + start, data + p, breakLength,
                                         five);
                } else {
                    stop = !visitor.Line(index, base + start, data + start, data + p, breakLength);
                }
                if (stop) {
                    linesRead_ = firstHeld_ = index;
                    next_ = base + start;
                    return false;
                }
                ++index;
                start = p + breakLength;
            }
            if constexpr (kDigits) {
                if (runEnd == kNone && run != 0) runEnd = base + from + __builtin_ctzll(run);
            }
        }
        at += tail > 0 ? tail : 64 * blocks;
        if (at < filled) continue;
    more:
        linesRead_ = firstHeld_ = index;
        next_ = base + start;
        {
            const std::uint64_t searched = base + at;
            const bool read = Refill(visitor.KeepFrom(next_));
            start = static_cast<std::size_t>(next_ - base_);
            at = static_cast<std::size_t>(searched - base_);
            if (read) continue;
        }
        if (at < filled_) continue;  // a CR that ended the input: a lone CR
        // The input has ended: what is left is its last line, without a line end.
        if (start != filled_ || linesRead_ == 0) {
            bool stop = false;
            if constexpr (kDigits) {
                stop = !visitor.Line(index, base_ + start, data_ + start, data_ + filled_, 0,
                                     runEnd == kNone
                                         ? std::string_view::npos
                                         : static_cast<std::size_t>(runEnd - 4 - (base_ + start)));
            } else {
                stop = !visitor.Line(index, base_ + start, data_ + start, data_ + filled_, 0);
            }
            if (stop) return false;
            linesRead_ = firstHeld_ = index + 1;
            next_ = base_ + filled_;
        }
        ended_ = true;
        return true;
    }
}

}  // namespace tarnwell
