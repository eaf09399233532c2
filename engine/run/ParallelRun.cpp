#include "engine/run/ParallelRun.h"

#include "engine/OpenInput.h"

#include <sched.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "engine/BatchRead.h"
#include "engine/ExtractionRun.h"
#include "engine/LineSource.h"
#include "engine/Main.h"
#include "engine/ProcedureTags.h"
#include "engine/RangeScan.h"
#include "platform/Cgroups.h"

namespace tarnwell {
namespace {

constexpr std::size_t kChunkBytes = std::size_t(256) << 10;

// How far past each nominal point a cut between ranges is searched for.
constexpr std::uint64_t kMostCutSearch = std::uint64_t(1) << 20;

// A piece of work in the run's order: a file (part 0, or the whole file when it is not
// split) or one range of a split file.
struct Key {
    std::size_t file = 0;
    std::size_t part = 0;
    auto operator<=>(const Key&) const = default;
};
constexpr Key kNoLimit{std::numeric_limits<std::size_t>::max(), 0};

// What a file's scan produced, in order: rows (with the statement that sent them), reports,
// the taking back of the file's rows, and the beginning of an archive's member (its name).
// Rows sent one after the other by the same statement are one event: where the output
// takes rows as lines (Lines), gathered in that form; otherwise (Rows) as a run of the
// chunk's row records, handed on together.
struct Event {
    enum class Kind : std::uint8_t { Rows, Lines, Report, TakeBack, Begin } kind;
    int line = 0;             // Rows, Lines: the statement that sent them
    std::size_t at = 0;       // Lines, Begin: offset of the bytes in the chunk; Rows: of the
                              // first row record; Report: its index
    std::size_t size = 0;     // Lines, Begin: the bytes' length; Rows: the number of rows
    std::uint64_t count = 0;  // Lines: the number of rows
};

struct Chunk {
    std::string bytes;
    std::vector<Event> events;
    std::vector<BatchRow> rows;  // the rows' records, lines counted from their range's start
    std::vector<ErrorReportEntry> reports;
};

// What one range's scan (a whole file's, when it is not split) published and the writer
// has not taken yet.
struct Part {
    std::vector<Chunk> ready;  // empty without taking memory, as most parts' are
    bool done = false;
    std::int64_t lines = 0;  // the lines of the range, once done
    bool numbered = false;   // its rows' line numbers are those in the whole file already
};

// The memory a chunk holds: its rows' bytes and their records (short rows take more in
// their records than in their bytes).
std::size_t Cost(const Chunk& chunk) {
    return chunk.bytes.size() + chunk.events.size() * sizeof(Event) +
           chunk.rows.size() * sizeof(BatchRow);
}

// The memory the chunks of a part that wait to be written hold.
std::size_t Waiting(const Part& part) {
    std::size_t bytes = 0;
    for (const Chunk& chunk : part.ready) bytes += Cost(chunk);
    return bytes;
}

// One file of the run, in one part or in ranges. A run may hold a slot for each of
// hundreds of thousands of small files, so a file in one part takes no memory of its own.
struct Slot {
    Part first;
    std::vector<Part> later;  // the ranges after the first of a split file
    bool known = false;       // the parts are all there

    std::size_t PartCount() const { return 1 + later.size(); }
    Part& operator[](std::size_t part) { return part == 0 ? first : later[part - 1]; }
};

// A split file: its source, read at offsets by every range's scan, and its ranges.
struct SplitFile {
    std::unique_ptr<LineSource> source;
    std::vector<LineRange> ranges;
    bool lastNumbered = false;  // the last range waits for the others and numbers its lines
                                // in the whole file
};

struct RangeTask {
    Key key;
    std::shared_ptr<SplitFile> file;
    bool operator<(const RangeTask& other) const { return key < other.key; }
};

class Pool {
  public:
    Pool(const std::vector<RunInput>& inputs, RunSink& sink, const FixedModeSource& mode,
         const ParallelLimits& limits)
        : inputs_(inputs), sink_(sink), mode_(mode), limits_(limits), slots_(inputs.size()) {}

    // The calling thread is one of the workers. There is no writer thread: whoever
    // publishes the rows of the work being written writes them, so no thread is woken per
    // file and no third thread competes for the cores.
    void Run() {
        if (!slots_.empty()) BeginWriting(0);
        const int threads = std::max(1, limits_.threads);
        std::vector<std::thread> workers;
        for (int t = 1; t < threads; ++t) workers.emplace_back([this] { Work(); });
        Work();
        for (std::thread& worker : workers) worker.join();
        {
            std::unique_lock lock(mutex_);
            Drain(lock);
        }
        writeTrap_(224, [&] { sink_.SetProgressText(kProgressIdleText); });
    }

  private:
    // A scan's row sink, reporter and yielder: collects into chunks and publishes them.
    class Collector : public RowSink, public ErrorReporter, public Yielder {
      public:
        // `room` is an emptied chunk to fill first, so that a scan does not grow its rows'
        // memory from nothing.
        Collector(Pool& pool, Key key, Chunk room)
            : pool_(pool), key_(key), chunk_(std::move(room)) {}
        void SetTrap(Trap* trap) { trap_ = trap; }

        void AppendRow(std::string_view row) override { AppendScannedRow(row, {}); }
        void AppendScannedRow(std::string_view row, const RowOrigin& origin) override {
            if (direct_) {
                RowOrigin moved = origin;
                moved.line += shift_;
                moved.anchorLine += shift_;
                pool_.sink_.AppendScannedRow(row, moved);
                return;
            }
            const int line = trap_->CurrentLine();
            if (pool_.lines_) {
                std::vector<Event>& events = chunk_.events;
                if (events.empty() || events.back().kind != Event::Kind::Lines ||
                    events.back().line != line) {
                    events.push_back({Event::Kind::Lines, line, chunk_.bytes.size(), 0, 0});
                }
                chunk_.bytes.append(row);
                chunk_.bytes.push_back('\n');
                events.back().size += row.size() + 1;
                ++events.back().count;
            } else {
                std::vector<Event>& events = chunk_.events;
                if (events.empty() || events.back().kind != Event::Kind::Rows ||
                    events.back().line != line) {
                    events.push_back({Event::Kind::Rows, line, chunk_.rows.size(), 0, 0});
                }
                chunk_.rows.push_back({chunk_.bytes.size(), row.size(), origin});
                chunk_.bytes.append(row);
                ++events.back().size;
            }
            if (Cost(chunk_) >= kChunkBytes) Publish(false);
        }
        bool WritesRowsAsLines() const override { return pool_.lines_; }
        void AppendRowLines(std::string_view lines, std::size_t count) override {
            if (direct_) {
                pool_.sink_.AppendRowLines(lines, count);
                return;
            }
            const int line = trap_->CurrentLine();
            std::vector<Event>& events = chunk_.events;
            if (events.empty() || events.back().kind != Event::Kind::Lines ||
                events.back().line != line) {
                events.push_back({Event::Kind::Lines, line, chunk_.bytes.size(), 0, 0});
            }
            chunk_.bytes.append(lines);
            events.back().size += lines.size();
            events.back().count += count;
            if (Cost(chunk_) >= kChunkBytes) Publish(false);
        }
        void Report(const ErrorReportEntry& entry) override {
            if (direct_) {
                pool_.sink_.Reporter().Report(entry);
                return;
            }
            chunk_.events.push_back({Event::Kind::Report, 0, chunk_.reports.size(), 0, 0});
            chunk_.reports.push_back(entry);
        }
        void TakeBackFileRows() override {
            if (direct_) {
                pool_.sink_.TakeBackFileRows();
                pool_.failed_ = true;
                return;
            }
            chunk_.events.push_back({Event::Kind::TakeBack, 0, 0, 0, 0});
        }
        void Yield() override {}
        bool DoesNothing() const override { return true; }
        // The rows that follow come from the archive member `name`.
        void BeginMember(const std::string& name) {
            if (direct_) {
                pool_.sink_.BeginFile(static_cast<int>(key_.file) + 1, name);
                pool_.failed_ = false;
                return;
            }
            chunk_.events.push_back({Event::Kind::Begin, 0, chunk_.bytes.size(), name.size(), 0});
            chunk_.bytes.append(name);
        }

        void Publish(bool done, std::int64_t lines = 0) {
            if (direct_) {
                if (done) pool_.EndDirect(key_, lines, chunk_);
                return;
            }
            direct_ = pool_.Publish(key_, chunk_, done, lines, &shift_);
        }
        // Writes straight to the host from now on when this work is the one being written.
        void WriteDirectIfDue() {
            if (!direct_) direct_ = pool_.TryDirect(key_, &shift_);
        }

      private:
        Pool& pool_;
        Key key_;
        Trap* trap_ = nullptr;
        Chunk chunk_;
        // Holding the right to write while this work is the one being written: its rows
        // go to the host at once instead of waiting in chunks.
        bool direct_ = false;
        std::uint64_t shift_ = 0;  // added to the line numbers of rows written directly
    };

    // Takes the ranges of split files first, earliest first, then the next file, or the
    // next few listed files to be read together; waits while a file being opened may still
    // add ranges.
    void Work() {
        FolderHandle folder;  // the folder of this thread's previous file
        std::unique_ptr<BatchReader> batch;
        if (limits_.batchFiles > 1 && anyListed_) {
            batch = BatchReader::Make(limits_.batchFiles, limits_.batchFileBytes);
        }
        std::vector<const std::string*> paths;
        // Files taken one by one before batches are tried again, after a batch in which
        // most files were too large to be read whole: reading their start twice is waste.
        std::size_t alone = 0;
        for (;;) {
            RangeTask task;
            std::size_t files = 1;  // consecutive files taken, from task.key.file on
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] {
                    return !ranges_.empty() || next_ < slots_.size() || opening_ == 0 || finished_;
                });
                if (finished_) return;
                if (!ranges_.empty()) {
                    task = *ranges_.begin();
                    ranges_.erase(ranges_.begin());
                } else if (next_ < slots_.size()) {
                    task.key = {next_, 0};
                    files = BatchAt(next_, alone > 0 ? nullptr : batch.get());
                    alone -= std::min(alone, files);
                    next_ += files;
                    opening_ += static_cast<int>(files);
                } else {
                    return;
                }
            }
            if (task.file) {
                if (task.key <= StopKey()) ScanRange(task);
                continue;
            }
            if (files > 1) {
                paths.clear();
                for (std::size_t i = 0; i < files; ++i) {
                    paths.push_back(&inputs_[task.key.file + i].name);
                }
                batch->Read(paths);
                std::size_t whole = 0;
                for (std::size_t i = 0; i < files; ++i) whole += batch->Content(i) ? 1 : 0;
                if (2 * whole < files) alone = 4 * batch->MostFiles();
            }
            for (std::size_t i = 0; i < files; ++i) {
                const std::size_t file = task.key.file + i;
                if (Key{file, 0} > StopKey()) {
                    for (; i < files; ++i) Opened();
                    return;
                }
                std::optional<std::string_view> content;
                if (files > 1) content = batch->Content(i);
                // The run's own output is left to the usual opening, which refuses it.
                if (content && limits_.input.outputs &&
                    std::count(limits_.input.outputs->begin(), limits_.input.outputs->end(),
                               batch->Identity(i)) > 0) {
                    content.reset();
                }
                Scan(file, folder, content);
            }
        }
    }

    // How many files from `file` on to read together: listed files only, and no more than
    // leaves the other threads their share of what remains. The lock is held.
    std::size_t BatchAt(std::size_t file, BatchReader* batch) const {
        if (batch == nullptr || batch->MostFiles() < 2) return 1;
        const std::size_t threads = static_cast<std::size_t>(std::max(1, limits_.threads));
        const std::size_t most = std::min(
            batch->MostFiles(), std::max<std::size_t>(1, (slots_.size() - file) / threads));
        std::size_t files = 0;
        while (files < most && file + files < inputs_.size() && inputs_[file + files].listed) {
            ++files;
        }
        return std::max<std::size_t>(1, files);
    }

    void Opened() {
        {
            std::lock_guard lock(mutex_);
            --opening_;
        }
        changed_.notify_all();
    }

    // Opens a file and scans it, or its first range after handing the others to the pool.
    // `content`, when given, is the whole file read already.
    void Scan(std::size_t file, FolderHandle& folder, std::optional<std::string_view> content) {
        Collector collector(*this, {file, 0}, TakeSpare());
        Trap trap(collector, tags::kPushButton2);
        collector.SetTrap(&trap);
        bool abandoned = false;
        bool opened = false;
        std::int64_t lines = 0;
        try {
            std::unique_ptr<LineSource> source;
            trap.Reading(124, [&] {
                const RunInput& input = inputs_[file];
                if (!content) content = input.content;
                // A listed file is opened without waiting: should it have become a named
                // pipe since the listing, it is refused instead of waiting for a writer.
                InputOptions options = limits_.input;
                options.streams = options.streams && !input.listed;
                source = content ? OpenReadInput(input.name, *content, options, [] {})
                                 : OpenInput(
                                       input.name, options, [] {}, &folder);
            });
            if (source) trap.Reading(124, [&] { ThrowNotice(*source); });
            std::shared_ptr<SplitFile> split;
            if (source) split = Split(file, source);
            Opened();
            opened = true;
            if (split) {
                lines = ScanPart(*split, split->ranges[0], collector, trap);
            } else if (source) {
                collector.WriteDirectIfDue();
                FixedModeSource mode = ModeCopy();
                ScanContext context{mode, collector, collector, trap, Rule()};
                ReadInput(
                    *source, trap, [&](const std::string& name) { collector.BeginMember(name); },
                    [&](LineSource& input) {
                        ScanInput(input, mode_.option_ == kParagraphOption, context,
                                  limits_.stream);
                    });
            }
        } catch (const OperationAbandoned&) {
            abandoned = true;  // out of memory was reported, or the run has ended
        }
        if (!opened) Opened();
        Finish(collector, {file, 0}, abandoned, lines);
    }

    void ScanRange(const RangeTask& task) {
        Collector collector(*this, task.key, TakeSpare());
        Trap trap(collector, tags::kPushButton2);
        collector.SetTrap(&trap);
        bool abandoned = false;
        std::int64_t lines = 0;
        LineRange range = task.file->ranges[task.key.part];
        try {
            if (task.key.part + 1 == task.file->ranges.size() && task.file->lastNumbered) {
                range.firstLine = LinesBefore(task.key);
            }
            lines = ScanPart(*task.file, range, collector, trap);
        } catch (const OperationAbandoned&) {
            abandoned = true;
        }
        Finish(collector, task.key, abandoned, lines);
    }

    // Waits until the ranges of the file before `key` are scanned; the lines they have.
    // Throws OperationAbandoned when the run no longer needs this range.
    std::int64_t LinesBefore(Key key) {
        std::unique_lock lock(mutex_);
        Slot& slot = slots_[key.file];
        const auto before = [&] {
            for (std::size_t part = 0; part < key.part; ++part) {
                if (!slot[part].done) return false;
            }
            return true;
        };
        changed_.wait(lock, [&] { return finished_ || key > stopAfter_ || before(); });
        if (finished_ || key > stopAfter_) throw OperationAbandoned();
        std::int64_t lines = 0;
        for (std::size_t part = 0; part < key.part; ++part) lines += slot[part].lines;
        slot[key.part].numbered = true;
        return lines;
    }

    std::int64_t ScanPart(SplitFile& file, const LineRange& range, Collector& collector,
                          Trap& trap) {
        FixedModeSource mode = ModeCopy();
        ScanContext context{mode, collector, collector, trap, Rule()};
        std::int64_t lines = 0;
        collector.WriteDirectIfDue();
        ScanInputRange(*file.source, mode_.option_ == kParagraphOption, context, limits_.stream,
                       range, &lines);
        return lines;
    }

    // Each scan reads a copy of the run's mode of its own: threads share nothing it holds.
    FixedModeSource ModeCopy() const {
        return FixedModeSource(mode_.option_, mode_.text1_, mode_.text2_, mode_.strictZip_);
    }
    ZipRule Rule() const { return mode_.strictZip_ ? ZipRule::Strict : ZipRule::Plain; }

    void Finish(Collector& collector, Key key, bool abandoned, std::int64_t lines) {
        if (abandoned) StopAfter(key);
        try {
            collector.Publish(true, lines);
        } catch (const OperationAbandoned&) {
        }
    }

    // A large plain-text file read at offsets is cut into ranges when the ranges give what
    // one pass gives; its ranges after the first go to the pool. Null when it stays whole.
    std::shared_ptr<SplitFile> Split(std::size_t file, std::unique_ptr<LineSource>& source) {
        const std::optional<std::uint64_t> size = source->SizeHint();
        if (limits_.threads < 2 || inputs_[file].name == kStandardInputPath ||
            !source->CanReadAt() || source->InMemory() || !size ||
            *size <= limits_.splitFilesOver) {
            return nullptr;
        }
        // Ranges numbered from their own start end before the limit; the last one, when
        // the file reaches past it, is numbered in the whole file once the others are done.
        const std::uint64_t limit = RangeCutLimit(mode_.option_, mode_.text1_, mode_.text2_);
        const std::uint64_t begin = source->Offset();
        std::vector<std::uint64_t> cuts;
        try {
            cuts = FindRangeCuts(*source, begin, std::min(*size, limit), mode_.option_, Rule(),
                                 limits_.rangeBytes, std::min(limits_.rangeBytes, kMostCutSearch));
        } catch (const std::exception&) {
            return nullptr;  // the scan of the whole file meets the failure and reports it
        }
        if (cuts.empty()) return nullptr;
        auto split = std::make_shared<SplitFile>();
        std::uint64_t from = begin;
        for (const std::uint64_t cut : cuts) {
            split->ranges.push_back({from, cut, from == begin});
            from = cut;
        }
        split->ranges.push_back({from, std::numeric_limits<std::uint64_t>::max(), false});
        split->lastNumbered = *size >= limit;
        split->source = std::move(source);
        {
            std::lock_guard lock(mutex_);
            slots_[file].later.resize(split->ranges.size() - 1);
            slots_[file].known = true;
            for (std::size_t part = 1; part < split->ranges.size(); ++part) {
                ranges_.insert({{file, part}, split});
            }
        }
        changed_.notify_all();
        return split;
    }

    Key StopKey() {
        std::lock_guard lock(mutex_);
        return stopAfter_;
    }

    void StopAfter(Key key) {
        {
            std::lock_guard lock(mutex_);
            stopAfter_ = std::min(stopAfter_, key);
        }
        changed_.notify_all();
    }

    // Hands a chunk on and empties it, and writes what is due if no other thread is
    // writing; then waits while the rows of later work take too much memory. Throws
    // OperationAbandoned when the run no longer needs this work.
    // True when the caller now holds the right to write and writes its next rows directly.
    bool Publish(Key key, Chunk& chunk, bool done, std::int64_t lines, std::uint64_t* shift) {
        std::unique_lock lock(mutex_);
        const std::size_t bytes = Cost(chunk);
        Slot& slot = slots_[key.file];
        slot.known = true;
        Part& part = slot[key.part];
        if (!chunk.events.empty()) {
            part.ready.push_back(std::move(chunk));
            waitingBytes_ += bytes;
            // A scan that goes on fills a written chunk again, whose memory is in place
            // already.
            chunk = done ? Chunk{} : SpareChunk();
        } else if (done) {
            Recycle(chunk);
        }
        part.done = done;
        part.lines = lines;
        Drain(lock);
        changed_.notify_all();
        changed_.wait(lock, [&] {
            if (finished_ || key > stopAfter_ || key < writing_) return true;
            // The work being written waits only while another thread writes it and its rows
            // pile up faster than that thread writes them (as under --unique, whose writing
            // is the slower side).
            if (key == writing_) {
                return !draining_ ||
                       Waiting(slots_[key.file][key.part]) <= limits_.maxWaitingRangeBytes;
            }
            return waitingBytes_ <= (key.file == writing_.file ? limits_.maxWaitingRangeBytes
                                                               : limits_.maxWaitingBytes);
        });
        if (!done && (finished_ || key > stopAfter_)) throw OperationAbandoned();
        return !done && TakeRightToWrite(key, shift);
    }

    bool TryDirect(Key key, std::uint64_t* shift) {
        std::lock_guard lock(mutex_);
        return TakeRightToWrite(key, shift);
    }

    // Takes the right to write for `key` when it is the work being written, nothing of it
    // waits, and no other thread writes. The lock is held.
    bool TakeRightToWrite(Key key, std::uint64_t* shift) {
        if (draining_ || finished_ || failed_ || writing_ != key || key > stopAfter_) return false;
        const Part& part = slots_[key.file][key.part];
        if (!part.ready.empty()) return false;
        draining_ = true;
        *shift = part.numbered ? 0 : base_;
        return true;
    }

    // The end of work written directly: goes on with what waits after it, then lets go.
    void EndDirect(Key key, std::int64_t lines, Chunk& unused) {
        std::unique_lock lock(mutex_);
        Recycle(unused);
        Slot& slot = slots_[key.file];
        slot.known = true;
        Part& part = slot[key.part];
        part.done = true;
        part.lines = lines;
        DrainHeld(lock);
        changed_.notify_all();
    }

    // Writes, in the run's order, what the work from `writing_` on has published, up to
    // the first piece still being scanned; each range's line numbers moved by the lines of
    // the ranges before it. After a range whose reading failed (its rows taken back and the
    // failure reported), the later ranges of the file are dropped: the file contributes no
    // rows. One thread writes at a time; the others leave their rows waiting, and the
    // writing thread takes them before it lets go.
    void Drain(std::unique_lock<std::mutex>& lock) {
        if (draining_ || finished_) return;
        draining_ = true;
        DrainHeld(lock);
    }

    // Drain, by the thread that holds the right to write; lets go of it at the end.
    void DrainHeld(std::unique_lock<std::mutex>& lock) {
        bool wrote = false;
        try {
            while (writing_.file < slots_.size() && writing_ <= stopAfter_) {
                Slot& slot = slots_[writing_.file];
                if (!slot.known) break;
                Part& part = slot[writing_.part];
                if (part.ready.empty() && !part.done) break;
                std::vector<Chunk> chunks;
                chunks.swap(part.ready);
                const bool done = part.done;
                const bool numbered = part.numbered;
                const std::int64_t lines = part.lines;
                for (const Chunk& c : chunks) waitingBytes_ -= Cost(c);
                const Key key = writing_;
                Unlocked(lock, [&] {
                    for (const Chunk& chunk : chunks) {
                        failed_ =
                            Replay(chunk, writeTrap_, numbered ? 0 : base_, key.file, failed_);
                    }
                });
                wrote = true;
                for (Chunk& chunk : chunks) Recycle(chunk);
                if (!done) continue;
                base_ += static_cast<std::uint64_t>(lines);
                if (key.part + 1 < slot.PartCount()) {
                    writing_ = {key.file, key.part + 1};
                    continue;
                }
                writing_ = {key.file + 1, 0};
                base_ = 0;
                failed_ = false;
                if (writing_.file < slots_.size() && writing_ <= stopAfter_) {
                    // The next file is begun at once, so its name shows while it is scanned.
                    Unlocked(lock, [&] { BeginWriting(writing_.file); });
                }
            }
        } catch (const OperationAbandoned&) {
            // Writing failed (the report is made): nothing more is written.
            finished_ = true;
            stopAfter_ = {0, 0};
            wrote = true;
        }
        draining_ = false;
        if (wrote) changed_.notify_all();
    }

    // Runs `work` with the lock let go, and holds it again after, however `work` ends.
    template <class Work>
    static void Unlocked(std::unique_lock<std::mutex>& lock, Work&& work) {
        lock.unlock();
        struct Relock {
            std::unique_lock<std::mutex>& lock;
            ~Relock() { lock.lock(); }
        } relock{lock};
        work();
    }

    void BeginWriting(std::size_t file) {
        const int position = static_cast<int>(file) + 1;
        std::string path;
        writeTrap_(114, [&] {
            path = inputs_[file].name;
            sink_.SelectInput(position, path);
        });
        writeTrap_(118, [&] {
            sink_.SetProgressText(kProcessingPrefix + Main::GetFileNameFromPath(path));
        });
        writeTrap_.Reading(124, [&] { sink_.BeginFile(position, path); });
    }

    Chunk TakeSpare() {
        std::lock_guard lock(mutex_);
        return SpareChunk();
    }

    // A written chunk, emptied, or a new one. The lock is held.
    Chunk SpareChunk() {
        if (spare_.empty()) return {};
        Chunk chunk = std::move(spare_.back());
        spare_.pop_back();
        return chunk;
    }

    // Keeps a few written chunks, emptied, for the scans to fill again: filling memory in
    // place costs far less than growing fresh memory for every file. The lock is held.
    void Recycle(Chunk& chunk) {
        // As many as the rows of a range may take while they wait, so that a file whose rows
        // pile up does not take fresh memory for each chunk.
        const std::size_t most = 4 * static_cast<std::size_t>(std::max(1, limits_.threads)) +
                                 limits_.maxWaitingRangeBytes / kChunkBytes;
        if (spare_.size() >= most || (chunk.bytes.capacity() == 0 && chunk.events.capacity() == 0 &&
                                      chunk.rows.capacity() == 0)) {
            return;
        }
        chunk.bytes.clear();
        chunk.events.clear();
        chunk.rows.clear();
        chunk.reports.clear();
        spare_.push_back(std::move(chunk));
    }

    // Replays a chunk of `file`; `failed` when the rows of the file (or of its archive member)
    // were taken back in an earlier chunk: what follows them is dropped up to the next member.
    // True when the rows of the file or member being written were taken back.
    bool Replay(const Chunk& chunk, Trap& trap, std::uint64_t base, std::size_t file, bool failed) {
        bool tookBack = failed;
        bool dropping = failed;
        for (const Event& event : chunk.events) {
            if (event.kind == Event::Kind::Begin) {
                const std::string name(chunk.bytes.data() + event.at, event.size);
                trap.Reading(124, [&] { sink_.BeginFile(static_cast<int>(file) + 1, name); });
                tookBack = dropping = false;
                continue;
            }
            if (dropping) continue;
            switch (event.kind) {
                case Event::Kind::Rows:
                    trap(event.line, [&] {
                        sink_.AppendScannedRows(chunk.bytes.data(), chunk.rows.data() + event.at,
                                                event.size, base);
                    });
                    break;
                case Event::Kind::Lines:
                    trap(event.line, [&] {
                        sink_.AppendRowLines(
                            std::string_view(chunk.bytes.data() + event.at, event.size),
                            static_cast<std::size_t>(event.count));
                    });
                    break;
                case Event::Kind::Report:
                    sink_.Reporter().Report(chunk.reports[event.at]);
                    break;
                case Event::Kind::TakeBack:
                    sink_.TakeBackFileRows();
                    tookBack = true;
                    break;
                case Event::Kind::Begin:
                    break;
            }
        }
        return tookBack;
    }

    const std::vector<RunInput>& inputs_;
    RunSink& sink_;
    // A folder listing showed some input to be a regular file.
    const bool anyListed_ = std::any_of(inputs_.begin(), inputs_.end(),
                                        [](const RunInput& input) { return input.listed; });
    const FixedModeSource& mode_;
    const ParallelLimits& limits_;
    const bool lines_ = sink_.WritesRowsAsLines();  // rows wait as the lines written
    std::vector<Slot> slots_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::set<RangeTask> ranges_;    // ranges of split files not taken yet
    std::vector<Chunk> spare_;      // written chunks, empty, with their room
    std::size_t next_ = 0;          // the next file to open
    int opening_ = 0;               // files being opened, which may still add ranges
    Key stopAfter_ = kNoLimit;      // the last work the run still needs
    Key writing_;                   // the work being written: all before it is written
    std::size_t waitingBytes_ = 0;  // row bytes published and not yet written
    bool draining_ = false;         // a thread is writing
    bool finished_ = false;         // writing failed: the run ends
    // Used by the writing thread only.
    Trap writeTrap_{sink_.Reporter(), tags::kPushButton2};
    std::uint64_t base_ = 0;  // lines of the ranges of the file being written before writing_
    bool failed_ = false;     // a range of the file being written failed to read
};

}  // namespace

std::optional<int> CoresFromCpuMax(std::string_view text) {
    std::istringstream in{std::string(text)};
    std::string quotaText;
    std::int64_t period = 0;
    if (!(in >> quotaText >> period) || period <= 0 || quotaText == "max") return std::nullopt;
    std::int64_t quota = 0;
    const auto [end, error] =
        std::from_chars(quotaText.data(), quotaText.data() + quotaText.size(), quota);
    if (error != std::errc() || end != quotaText.data() + quotaText.size() || quota <= 0) {
        return std::nullopt;
    }
    const std::int64_t cores = quota / period + (quota % period != 0 ? 1 : 0);
    return static_cast<int>(std::min<std::int64_t>(cores, std::numeric_limits<int>::max()));
}

namespace {

// The smallest CPU quota of this process's cgroup v2 group and the groups enclosing it;
// none where there is no quota or no cgroup v2 hierarchy.
std::optional<int> CgroupCores() {
    std::optional<int> least;
    for (const platform::CgroupFolder& folder :
         platform::CgroupFolders("/sys/fs/cgroup", platform::OwnCgroupMembership(), "")) {
        if (const std::optional<int> cores =
                CoresFromCpuMax(platform::ReadFirstLine(folder.path + "/cpu.max"))) {
            least = least ? std::min(*least, *cores) : *cores;
        }
    }
    return least;
}

}  // namespace

int UsableCores() {
    int cores = 0;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof(set), &set) == 0) {
        cores = CPU_COUNT(&set);
    } else {
        cores = static_cast<int>(std::thread::hardware_concurrency());
    }
    if (const std::optional<int> quota = CgroupCores()) cores = std::min(cores, *quota);
    return std::max(1, cores);
}

bool LargeEnoughToSplit(const std::string& path, const ParallelLimits& limits) {
    struct stat info {};
    return path != kStandardInputPath && ::stat(path.c_str(), &info) == 0 &&
           S_ISREG(info.st_mode) &&
           static_cast<std::uint64_t>(info.st_size) > limits.splitFilesOver;
}

void RunExtractionInParallel(const std::vector<RunInput>& inputs, RunSink& sink,
                             const FixedModeSource& mode, const ParallelLimits& limits) {
    Pool pool(inputs, sink, mode, limits);
    pool.Run();
}

}  // namespace tarnwell
