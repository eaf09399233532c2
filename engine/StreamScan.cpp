// The scan of Scan.cpp over lines read as it goes (LineReader) instead of a whole file.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "engine/LineReader.h"
#include "engine/MemoryBudget.h"
#include "engine/RangeScan.h"
#include "engine/Scan.h"
#include "engine/ScanRules.h"
#include "engine/StrictZip.h"
#include "engine/Zip.h"

namespace tarnwell {
namespace {

// Lines are counted in a signed 32-bit index: the last index is at most this.
constexpr std::int64_t kLastLineIndex = std::numeric_limits<std::int32_t>::max() - 1;

constexpr std::size_t kRecordCost = 24;

using scan::IsBlank;
using scan::YieldsBefore;

// Which lines before the next ZIP line its window may take, as far as the scan can tell:
// all since the floor, or the last `back` of them.
struct KeepRule {
    bool all = true;
    std::int64_t back = 0;

    static KeepRule For(int option, std::int64_t k) {
        if (option == 5) return {true, 0};
        if (IsBelowGroup(option)) return {false, 0};
        return {false, std::max<std::int64_t>(k, 0)};
    }
};

// Reads the whole source from where it stands, or the lines of a range from its start on
// (and past its end, where a window below reaches on).
LineReader MakeReader(LineSource& source, MemoryAccount& memory, const StreamLimits& limits,
                      const LineRange* range) {
    return range == nullptr
               ? LineReader(source, memory, limits.bufferSize)
               : LineReader(source, memory, range->begin, range->firstLine, limits.bufferSize);
}

// True when line j, just read, is not one of the range's: it begins at or past the range's
// end, or it is the empty line a reader reports for no bytes at all, which only an input
// that starts there has (a range past the end of a file that shrank has no lines).
inline bool OutsideRange(const LineReader& reader, std::int64_t j, const LineRange& range) {
    // Every line read so far begins before the end: the common case, without a lookup.
    const bool first = j == range.firstLine;
    if (reader.ReadTo() <= range.end && (!first || range.startsInput)) return false;
    const std::uint64_t at = reader.OffsetOf(j);
    return at >= range.end || (first && !range.startsInput && reader.NextOffset(j) == at);
}

class WindowScan {
  public:
    WindowScan(LineSource& source, ScanContext& c, const StreamLimits& limits,
               const LineRange* range)
        : source_(source),
          c_(c),
          limits_(limits),
          memory_(ProcessMemory()),
          reader_(MakeReader(source, memory_, limits, range)),
          range_(range),
          canReread_(source.CanReadAt()),
          modeFixed_(!c.mode.CanChangeDuringRun()),
          yields_(!c.yielder.DoesNothing()),
          strict_(c.zipRule == ZipRule::Strict),
          floorOffset_(range != nullptr ? range->begin : source.Offset()),
          first_(range != nullptr ? range->firstLine : 0),
          floor_(first_) {
        if (modeFixed_) {
            // Nothing can change the mode: what it needs is known from the start.
            const int option = c.mode.SelectedOption();
            std::int64_t k = option == 2 ? 1 : option == 3 ? 2 : 0;
            if (option == 4) {
                const auto value = Zip::NumericValue(c.mode.Text1());
                if (value) k = static_cast<std::int64_t>(std::clamp(*value, -1e18, 1e18));
            }
            keep_ = KeepRule::For(option, k);
            // One, two or three lines above: the window's first line is the later of the
            // floor and k lines back, which no count can make fail.
            if (option >= 1 && option <= 3) knownAbove_ = k;
        }
    }

    // Scans to the end of the input or of the range; returns the number of lines scanned.
    template <class ZipTest>
    std::int64_t Run() {
        if (modeFixed_ && knownAbove_ >= 0 && knownAbove_ < kStartsKept && !yields_) {
            if constexpr (std::is_same_v<ZipTest, Zip::PlainZipTest>) {
                FixedVisitor visitor{*this, RangeEnd(), knownAbove_ > 0};
                return RunFixed(visitor);
            } else {
                StrictFixedVisitor visitor{*this, RangeEnd()};
                return RunFixed(visitor);
            }
        }
        Trap& trap = c_.trap;
        for (std::int64_t j = first_;; ++j) {
            if (!reader_.Holds(j) && !reader_.ReadLine()) return j - first_;
            if (range_ != nullptr && OutsideRange(reader_, j, *range_)) return j - first_;
            if (j > kLastLineIndex) throw Failure("Overflow");
            if (yields_) {
                if (c_.scannedOffset != nullptr) *c_.scannedOffset = reader_.OffsetOf(j);
                trap(184, [&] { c_.yielder.Yield(); });
            }
            const std::string_view line = reader_.Line(j);
            if (IsBlank(line) || !IsZipLine<ZipTest>(j, line)) {  // [186], [190]
                Release(j);
                continue;
            }
            // The lines above a ZIP line that its window takes, where they are known without
            // reading the mode: from the start with a fixed mode, else while the mode has not
            // changed since the last ZIP line read it.
            std::optional<std::uint64_t> changes;
            if (!modeFixed_) {
                changes = c_.mode.ChangeCount();
                if (!changes || *changes != readAtChange_) knownAbove_ = -1;
            }
            if (knownAbove_ >= 0) {
                SendAbove(std::max(floor_, j - knownAbove_), j);
            } else {
                bool below = false;
                trap(192, [&] { below = IsBelowGroup(c_.mode.SelectedOption()); });
                Zip::WindowFacts facts;
                if (below) {
                    SendBelow(j, Zip::FindELinesBelow(static_cast<std::int32_t>(j), c_.mode,
                                                      trap.Reporter(), &counts_,
                                                      &facts));  // [194]
                } else {
                    const std::int32_t s = Zip::FindELines(
                        static_cast<std::int32_t>(floor_), static_cast<std::int32_t>(j), c_.mode,
                        trap.Reporter(), &counts_, &facts);  // [204]
                    SendAbove(s, j);
                }
                keep_ =
                    canReread_ || modeFixed_ ? KeepRule::For(facts.option, facts.k) : KeepRule{};
                if (changes && facts.option >= 1 && facts.option <= 3) {
                    knownAbove_ = facts.k;
                    readAtChange_ = *changes;
                }
            }
            floor_ = j + 1;  // [214]
            floorOffset_ = reader_.NextOffset(j);
            Release(j);
        }
    }

  private:
    // The scan of a fixed mode of up to three lines above a ZIP line, that has nothing to
    // yield to: the reader splits the lines without holding them, the scan keeps the starts
    // of the last few and hands rows written as lines on in batches.
    // The strict rule reads up to three lines above a line and the line below it: the
    // starts of the last eight lines are kept.
    static constexpr std::int64_t kStartsKept = 8;
    static constexpr std::size_t kBatchBytes = std::size_t(64) << 10;

    struct FixedVisitor {
        WindowScan& scan;
        const std::uint64_t rangeEnd;  // lines that begin there or later are not scanned
        const bool keepStarts;

        bool Line(std::int64_t j, std::uint64_t offset, const char* begin, const char* end,
                  std::uint32_t breakLength) {
            if (offset >= rangeEnd) return false;
            if (breakLength == 0 && scan.range_ != nullptr && OutsideRange(j, begin == end)) {
                return false;
            }
            if (j > kLastLineIndex) throw Failure("Overflow");
            if (keepStarts) scan.starts_[j & (kStartsKept - 1)] = offset;
            const std::string_view line(begin, static_cast<std::size_t>(end - begin));
            // The last word's test fails on a blank line too.
            if (!Zip::PlainZipTest::Test(line)) return true;  // [186], [190]
            if (keepStarts) {
                scan.SendFixed(j, line, offset + line.size() + breakLength);
            } else {
                // The ZIP line alone: no line above it is ever taken, so nothing is kept.
                const auto anchor = static_cast<std::uint64_t>(j) + 1;
                scan.Emit(line, {anchor, anchor, true});
            }
            return true;
        }
        // The empty line a reader reports for no bytes at all is not a range's own unless
        // the range starts the input (see OutsideRange above).
        bool OutsideRange(std::int64_t j, bool empty) const {
            return empty && j == scan.range_->firstLine && !scan.range_->startsInput;
        }
        std::uint64_t KeepFrom(std::uint64_t next) { return scan.KeepFrom(next); }
    };

    // The same scan under the strict rule. Whether a line is a ZIP line is known once the
    // line below it is split: a line that may be one waits for it (`pending`). The lines
    // its test reads stay in the buffer (StrictKeepFrom): the three lines above it and itself.
    struct StrictFixedVisitor {
        static constexpr bool kFiveDigits = true;
        WindowScan& scan;
        const std::uint64_t rangeEnd;
        std::int64_t pending = -1;  // a line that may be a ZIP line, waiting for the line below
        std::size_t pendingLength = 0;
        std::uint32_t pendingBreak = 0;

        bool Line(std::int64_t j, std::uint64_t offset, const char* begin, const char* end,
                  std::uint32_t breakLength, std::size_t five) {
            const std::string_view line(begin, static_cast<std::size_t>(end - begin));
            if (offset >= rangeEnd) {
                Decide(&line);  // a line past the range is still the line below its last
                return false;
            }
            if (breakLength == 0 && scan.range_ != nullptr && begin == end &&
                j == scan.range_->firstLine && !scan.range_->startsInput) {
                return false;  // no bytes at all: see OutsideRange above
            }
            if (j > kLastLineIndex) throw Failure("Overflow");
            scan.starts_[j & (kStartsKept - 1)] = offset;
            if (pending >= 0) Decide(&line);
            // Most lines hold no five digits in a row, and so no ZIP code: the reader tells,
            // and where the first such digits stand.
            if (five != std::string_view::npos && Zip::MayBeStrictZipLine(line, five)) {
                pending = j;
                pendingLength = line.size();
                pendingBreak = breakLength;
            }
            return true;
        }
        // Tests the waiting line with the line below it (none at the end of the input) and
        // sends its window when it is a ZIP line.
        void Decide(const std::string_view* below) {
            if (pending < 0) return;
            const std::int64_t j = pending;
            pending = -1;
            const std::uint64_t start = scan.starts_[j & (kStartsKept - 1)];
            Zip::LineContext context;
            context.line = std::string_view(scan.reader_.BytesAt(start), pendingLength);
            for (std::int64_t i = j - 1; i >= scan.first_ && context.aboveCount < 3; --i) {
                const std::string_view above = scan.HeldLine(i);
                if (Zip::IsBlankForAddress(above)) break;
                context.above[static_cast<std::size_t>(context.aboveCount++)] = above;
            }
            if (below != nullptr) {
                context.below = *below;
                context.hasBelow = true;
            }
            if (Zip::IsStrictZipLine(context)) {
                scan.SendFixed(j, context.line, start + pendingLength + pendingBreak);
            }
        }
        std::uint64_t KeepFrom(std::uint64_t next) { return scan.StrictKeepFrom(next); }
    };

    std::uint64_t RangeEnd() const {
        return range_ != nullptr ? range_->end : std::numeric_limits<std::uint64_t>::max();
    }

    template <class Visitor>
    std::int64_t RunFixed(Visitor& visitor) {
        try {
            if (reader_.SplitLines(visitor)) {
                if constexpr (std::is_same_v<Visitor, StrictFixedVisitor>) visitor.Decide(nullptr);
            }
        } catch (...) {
            Flush();  // the rows before the failure are sent first, as they would have been
            throw;
        }
        Flush();
        return reader_.FirstHeld() - first_;
    }

    // Line i of the fixed scan, from the starts kept and the buffer: line i + 1 has been
    // split, and the bytes of line i were kept.
    std::string_view HeldLine(std::int64_t i) const {
        const std::uint64_t from = starts_[i & (kStartsKept - 1)];
        const std::uint64_t to = starts_[(i + 1) & (kStartsKept - 1)];
        const char* begin = reader_.BytesAt(from);
        const char* end = reader_.BytesAt(to) - 1;  // the break's last byte
        if (*end == '\n' && end > begin && end[-1] == '\r') --end;
        return {begin, static_cast<std::size_t>(end - begin)};
    }

    // The strict scan keeps the four lines before the one being split (FirstHeld; it begins
    // at `next`): a line waiting for the line below and the three above it, which hold every
    // window of one to three lines.
    std::uint64_t StrictKeepFrom(std::uint64_t next) const {
        const std::int64_t nextLine = reader_.FirstHeld();
        const std::int64_t from = std::max(first_, nextLine - 4);
        return from >= nextLine ? next : starts_[from & (kStartsKept - 1)];
    }

    // The source offset from which the lines a later window may take must stay in the
    // reader's buffer; `next` is where the line being split begins. Where they can be read
    // again and would take more than the limit, they are let go.
    std::uint64_t KeepFrom(std::uint64_t next) {
        const std::int64_t nextLine = reader_.FirstHeld();
        const std::int64_t from = std::max({floor_, nextLine - knownAbove_, lostBefore_});
        if (from >= nextLine) return next;
        const std::uint64_t at = starts_[from & (kStartsKept - 1)];
        if (canReread_ && next - at > limits_.maxHeldBytes) {
            lostBefore_ = nextLine;
            return next;
        }
        return at;
    }

    // Sends the window of the ZIP line j, `line`, whose next line starts at `next`.
    void SendFixed(std::int64_t j, std::string_view line, std::uint64_t next) {
        const std::int64_t s = std::max(floor_, j - knownAbove_);
        const auto anchor = static_cast<std::uint64_t>(j) + 1;
        if (s < lostBefore_) {
            // Some were let go: read again from the floor.
            LineReader again(source_, memory_, floorOffset_, floor_, limits_.bufferSize);
            for (std::int64_t i = floor_; i < j && again.ReadLine(); ++i) {
                if (i >= s)
                    Emit(again.Line(i), {static_cast<std::uint64_t>(i) + 1, anchor, i == s});
                again.DropBefore(i + 1);
            }
        } else {
            for (std::int64_t i = s; i < j; ++i) {
                Emit(HeldLine(i), {static_cast<std::uint64_t>(i) + 1, anchor, i == s});
            }
        }
        Emit(line, {anchor, anchor, s == j});
        floor_ = j + 1;  // [214]
        floorOffset_ = next;
    }

    [[gnu::always_inline]] void Emit(std::string_view row, const RowOrigin& origin) {
        if (!batching_) {
            Send(210, row, origin);
            return;
        }
        if (row.size() < batchSize_ - batchUsed_) {
            char* to = batch_ + batchUsed_;
            if (!row.empty()) std::memcpy(to, row.data(), row.size());
            to[row.size()] = '\n';
            batchUsed_ += row.size() + 1;
            ++batchRows_;
            return;
        }
        EmitSlow(row, origin);
    }

    [[gnu::noinline]] void EmitSlow(std::string_view row, const RowOrigin& origin) {
        Flush();
        if (NewBatch(row.size() + 1)) {
            Emit(row, origin);
            return;
        }
        Send(210, row, origin);  // a row larger than any batch
    }

    // Room for the next rows, at least `least` bytes: lent by the sink, where it writes
    // them in place, else a buffer of the scan's own; false when neither holds that much.
    bool NewBatch(std::size_t least) {
        std::size_t size = 0;
        char* room = nullptr;
        c_.trap(210, [&] { room = c_.sink.RowLinesRoom(std::max(least, kBatchBytes), &size); });
        lent_ = room != nullptr;
        if (lent_) {
            batch_ = room;
            batchSize_ = size;
            return true;
        }
        if (!ownBatch_) ownBatch_ = std::make_unique<char[]>(kBatchBytes);
        batch_ = ownBatch_.get();
        batchSize_ = kBatchBytes;
        return least <= kBatchBytes;
    }

    void Flush() {
        if (batchRows_ > 0) {
            c_.trap(210, [&] {
                if (lent_) {
                    c_.sink.CommitRowLines(batchUsed_, batchRows_);
                } else {
                    c_.sink.AppendRowLines(std::string_view(batch_, batchUsed_), batchRows_);
                }
            });
        }
        batch_ = nullptr;
        batchSize_ = batchUsed_ = batchRows_ = 0;
    }

    template <class ZipTest>
    bool IsZipLine(std::int64_t j, std::string_view line) {
        if constexpr (std::is_same_v<ZipTest, Zip::StrictZipTest>) {
            return Zip::MayBeStrictZipLine(line) && Zip::IsStrictZipLine(StrictContext(j));
        } else {
            return ZipTest::Test(line);
        }
    }

    // The lines around line j that the strict rule reads: the line below is read now (the
    // loop takes it from the held lines next), the lines above are held (see Release).
    Zip::LineContext StrictContext(std::int64_t j) {
        if (!reader_.Holds(j + 1)) reader_.ReadLine();
        Zip::LineContext context;
        context.line = reader_.Line(j);
        for (std::int64_t i = j - 1;
             i >= first_ && i >= reader_.FirstHeld() && context.aboveCount < 3; --i) {
            const std::string_view above = reader_.Line(i);
            if (Zip::IsBlankForAddress(above)) break;
            context.above[static_cast<std::size_t>(context.aboveCount++)] = above;
        }
        if (reader_.Holds(j + 1)) {
            context.below = reader_.Line(j + 1);
            context.hasBelow = true;
        }
        return context;
    }

    void Send(int line, std::string_view row, const RowOrigin& origin) {
        c_.trap(line, [&] { c_.sink.AppendScannedRow(row, origin); });
    }

    // Lines j to e (cut at the last line), from the lines held or, when they would take
    // too much memory, read again from the source.
    void SendBelow(std::int64_t j, std::int64_t e) {
        if (e < j) return;
        const auto anchor = static_cast<std::uint64_t>(j) + 1;
        const std::size_t most =
            canReread_ ? limits_.maxHeldBytes : std::numeric_limits<std::size_t>::max();
        if (reader_.ReadUpTo(e, most)) {
            const std::int64_t last = std::min(e, reader_.LastRead());
            for (std::int64_t i = j; i <= last; ++i) {
                if (yields_ && YieldsBefore(i)) c_.trap(198, [&] { c_.yielder.Yield(); });
                Send(200, reader_.Line(i), {static_cast<std::uint64_t>(i) + 1, anchor, i == j});
            }
            return;
        }
        LineReader again(source_, memory_, reader_.OffsetOf(j), j, limits_.bufferSize);
        for (std::int64_t i = j; i <= e && again.ReadLine(); ++i) {
            if (i > kLastLineIndex) throw Failure("Overflow");
            if (yields_ && YieldsBefore(i)) c_.trap(198, [&] { c_.yielder.Yield(); });
            Send(200, again.Line(i), {static_cast<std::uint64_t>(i) + 1, anchor, i == j});
            again.DropBefore(i + 1);
        }
    }

    // Lines s to j, from the lines held or, when some were let go, read again from the floor.
    void SendAbove(std::int64_t s, std::int64_t j) {
        const auto anchor = static_cast<std::uint64_t>(j) + 1;
        if (s >= reader_.FirstHeld() || !canReread_) {
            for (std::int64_t i = std::max(s, reader_.FirstHeld()); i <= j; ++i) {
                if (yields_ && YieldsBefore(i)) c_.trap(208, [&] { c_.yielder.Yield(); });
                Send(210, reader_.Line(i), {static_cast<std::uint64_t>(i) + 1, anchor, i == s});
            }
            return;
        }
        LineReader again(source_, memory_, floorOffset_, floor_, limits_.bufferSize);
        for (std::int64_t i = floor_; i <= j && again.ReadLine(); ++i) {
            if (i >= s) {
                if (yields_ && YieldsBefore(i)) c_.trap(208, [&] { c_.yielder.Yield(); });
                Send(210, again.Line(i), {static_cast<std::uint64_t>(i) + 1, anchor, i == s});
            }
            again.DropBefore(i + 1);
        }
    }

    // After line j: lets go of the lines no later window can take. Where lines can be read
    // again, those behind j also go once they take more than the limit.
    void Release(std::int64_t j) {
        std::int64_t from = keep_.all ? floor_ : std::max(floor_, j + 1 - keep_.back);
        from = std::min(from, j + 1);
        // A held line costs its bytes and its record in the reader's ring.
        if (canReread_ && from <= j &&
            reader_.HeldBytesFrom(from) + static_cast<std::size_t>(j + 1 - from) * kRecordCost >
                limits_.maxHeldBytes) {
            from = j + 1;
        }
        // The strict rule reads the three lines above the next line too.
        if (strict_) from = std::min(from, j - 2);
        reader_.DropBefore(from);
    }

    LineSource& source_;
    ScanContext& c_;
    const StreamLimits& limits_;
    MemoryAccount& memory_;
    LineReader reader_;
    const LineRange* range_;
    const bool canReread_;
    const bool modeFixed_;
    // With a mode of one to three lines above: how many, for a fixed mode from the start,
    // else as read at the last ZIP line while the mode's change count stays at
    // readAtChange_; -1 when the mode must be read.
    std::int64_t knownAbove_ = -1;
    std::uint64_t readAtChange_ = 0;
    const bool yields_;
    const bool strict_;
    Zip::CountCache counts_;
    KeepRule keep_;
    std::uint64_t floorOffset_ = 0;  // where line floor_ starts in the source
    const std::int64_t first_;       // the index of the first line scanned
    std::int64_t floor_;             // [180] the line after the latest ZIP line
    // The fixed scan's: where the last lines began (by index, modulo kStartsKept), the
    // first line whose bytes are still in the reader's buffer as far as the windows go, and
    // the rows gathered as lines when the sink takes them that way.
    std::uint64_t starts_[kStartsKept] = {};
    std::int64_t lostBefore_ = 0;
    const bool batching_ = c_.sink.WritesRowsAsLines();
    char* batch_ = nullptr;  // the sink's room (lent_) or ownBatch_; batchSize_ bytes
    bool lent_ = false;
    std::unique_ptr<char[]> ownBatch_;
    std::size_t batchSize_ = 0;
    std::size_t batchUsed_ = 0;
    std::size_t batchRows_ = 0;
};

// The open paragraph, each line followed by CR LF; its growth is taken from the budget.
class ParagraphBuffer {
  public:
    explicit ParagraphBuffer(MemoryAccount& memory) : memory_(memory) {}
    ~ParagraphBuffer() { memory_.Give(taken_); }
    ParagraphBuffer(const ParagraphBuffer&) = delete;
    ParagraphBuffer& operator=(const ParagraphBuffer&) = delete;

    void Append(std::string_view line) {
        const std::size_t needed = text.size() + line.size() + 2;
        if (needed > taken_) {
            const std::size_t larger = std::max(needed, 2 * taken_);
            memory_.Take(larger - taken_);
            taken_ = larger;
            text.reserve(larger);
        }
        if (line.find('\n') == std::string_view::npos) {
            text.append(line);
        } else {
            for (char ch : line) {
                if (ch != '\n') text.push_back(ch);
            }
        }
        text.append("\r\n");
    }
    // Empties it; a paragraph that grew large gives its memory back.
    void Clear() {
        text.clear();
        if (taken_ > kKeep) {
            std::string().swap(text);
            memory_.Give(taken_);
            taken_ = 0;
        }
    }

    std::string text;

  private:
    static constexpr std::size_t kKeep = std::size_t(1) << 20;
    MemoryAccount& memory_;
    std::size_t taken_ = 0;
};

template <class ZipTest>
void CloseParagraph(ParagraphBuffer& buffer, std::uint64_t lastLine, int base, ScanContext& c,
                    bool yields) {
    Trap& trap = c.trap;
    const std::string_view text(buffer.text.data(), buffer.text.size() - 2);  // [base]
    if (ZipTest::Test(text)) {                                                // [base + 2]
        std::uint64_t pieces = 1;
        for (std::size_t at = text.find("\r\n"); at != std::string_view::npos;
             at = text.find("\r\n", at + 2)) {
            ++pieces;
        }
        const std::uint64_t firstLine = lastLine + 1 - pieces;
        std::int64_t part = 0;
        std::size_t from = 0;
        for (;;) {  // [base + 4] split at CR LF, [base + 6] part loop
            const std::size_t to = text.find("\r\n", from);
            const std::string_view piece = text.substr(
                from, to == std::string_view::npos ? std::string_view::npos : to - from);
            if (yields && YieldsBefore(part)) trap(base + 8, [&] { c.yielder.Yield(); });
            const RowOrigin origin{firstLine + static_cast<std::uint64_t>(part), lastLine,
                                   part == 0};
            trap(base + 10, [&] { c.sink.AppendScannedRow(piece, origin); });
            if (to == std::string_view::npos) break;
            from = to + 2;
            ++part;
        }
    }
    buffer.Clear();  // [base + 14]
}

template <class ZipTest>
std::int64_t StreamParagraphs(LineSource& source, ScanContext& c, const StreamLimits& limits,
                              const LineRange* range) {
    Trap& trap = c.trap;
    MemoryAccount& memory = ProcessMemory();
    LineReader reader = MakeReader(source, memory, limits, range);
    const bool yields = !c.yielder.DoesNothing();
    ParagraphBuffer buffer(memory);  // [130]
    const std::int64_t first = range != nullptr ? range->firstLine : 0;
    std::int64_t j = first;
    for (;; ++j) {
        reader.DropBefore(j);
        if (!reader.ReadLine()) break;
        if (range != nullptr && OutsideRange(reader, j, *range)) break;
        if (j > kLastLineIndex) throw Failure("Overflow");
        if (yields) trap(134, [&] { c.yielder.Yield(); });
        const std::string_view line = reader.Line(j);
        if (!IsBlank(line)) {  // [136]
            trap(138, [&] { buffer.Append(line); });
        } else if (!buffer.text.empty()) {  // [140]
            CloseParagraph<ZipTest>(buffer, static_cast<std::uint64_t>(j), 142, c, yields);
        }
    }
    if (!buffer.text.empty()) {  // [162] the last one
        CloseParagraph<ZipTest>(buffer, static_cast<std::uint64_t>(j), 164, c, yields);
    }
    return j - first;
}

template <class ZipTest>
std::int64_t Stream(LineSource& source, bool paragraphMode, ScanContext& context,
                    const StreamLimits& limits, const LineRange* range) {
    if (paragraphMode) return StreamParagraphs<ZipTest>(source, context, limits, range);
    WindowScan scan(source, context, limits, range);
    return scan.Run<ZipTest>();
}

std::int64_t Extract(LineSource& source, bool paragraphMode, ScanContext& context,
                     const StreamLimits& limits, const LineRange* range) {
    switch (context.zipRule) {
        case ZipRule::Plain:
            return Stream<Zip::PlainZipTest>(source, paragraphMode, context, limits, range);
        case ZipRule::Strict:
            return Stream<Zip::StrictZipTest>(source, paragraphMode, context, limits, range);
    }
    return 0;
}

bool Scan(LineSource& source, bool paragraphMode, ScanContext& context, const StreamLimits& limits,
          const LineRange* range, std::int64_t* lines) {
    try {
        const std::int64_t n = Extract(source, paragraphMode, context, limits, range);
        if (lines != nullptr) *lines = n;
        return true;
    } catch (const OperationAbandoned&) {
        throw;
    } catch (const std::bad_alloc&) {
        // The lines a window needs would pass the budget: reported once, the run ends and
        // keeps its rows.
        context.trap.Reading(124, [] { throw; });
    } catch (...) {
        // Reading failed part-way, as a failed read of the whole file would have: reported
        // at the same statement, and the file contributes no rows where they can be taken back.
        context.sink.TakeBackFileRows();
        context.trap.Reading(124, [] { throw; });
    }
    return false;
}

}  // namespace

void ExtractAddressLines(LineSource& source, bool paragraphMode, ScanContext& context,
                         const StreamLimits& limits) {
    Extract(source, paragraphMode, context, limits, nullptr);
}

std::int64_t ExtractAddressLines(LineSource& source, bool paragraphMode, ScanContext& context,
                                 const StreamLimits& limits, const LineRange& range) {
    return Extract(source, paragraphMode, context, limits, &range);
}

bool ScanInput(LineSource& source, bool paragraphMode, ScanContext& context,
               const StreamLimits& limits) {
    return Scan(source, paragraphMode, context, limits, nullptr, nullptr);
}

bool ScanInputRange(LineSource& source, bool paragraphMode, ScanContext& context,
                    const StreamLimits& limits, const LineRange& range, std::int64_t* lines) {
    return Scan(source, paragraphMode, context, limits, &range, lines);
}

}  // namespace tarnwell
