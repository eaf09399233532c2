#include "app/ParallelRun.h"

#include "engine/OpenInput.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/LineSource.h"
#include "engine/Main.h"

namespace tarnwell {
namespace {

constexpr std::size_t kChunkBytes = std::size_t(64) << 10;
// Written chunks kept to be filled again, at most.
constexpr std::size_t kSpareChunks = 16;

// What a file's scan produced, in order: rows (with the statement that sent them), reports,
// and the taking back of the file's rows.
struct Event {
    enum class Kind : std::uint8_t { Row, Report, TakeBack } kind;
    int line = 0;          // Row: the statement that sent it
    std::size_t at = 0;    // Row: offset of its bytes in the chunk; Report: its index
    std::size_t size = 0;  // Row: its length
    RowOrigin origin;
};

struct Chunk {
    std::string bytes;
    std::vector<Event> events;
    std::vector<ErrorReportEntry> reports;
};

// One file of the run: the chunks its scan published and the writer has not taken yet.
struct Slot {
    std::deque<Chunk> ready;
    bool done = false;
};

class Pool {
  public:
    Pool(ConsoleHost& host, const FixedModeSource& mode, const ParallelLimits& limits)
        : host_(host), mode_(mode), limits_(limits), slots_(host.Paths().size()) {}

    // The calling thread is one of the workers. There is no writer thread: whoever
    // publishes the rows of the file being written writes them, so no thread is woken
    // per file and no third thread competes for the cores.
    void Run() {
        const int threads = std::max(1, limits_.threads);
        std::vector<std::thread> workers;
        for (int t = 1; t < threads; ++t) workers.emplace_back([this] { Work(); });
        Work();
        for (std::thread& worker : workers) worker.join();
        {
            std::unique_lock lock(mutex_);
            Drain(lock);
        }
        writeTrap_(224, [&] { host_.SetProgressText(kProgressIdleText); });
    }

  private:
    class Collector : public RowSink, public ErrorReporter, public Yielder {
      public:
        Collector(Pool& pool, std::size_t file) : pool_(pool), file_(file) {}
        void SetTrap(Trap* trap) { trap_ = trap; }

        void AppendRow(std::string_view row) override { AppendScannedRow(row, {}); }
        void AppendScannedRow(std::string_view row, const RowOrigin& origin) override {
            Event event{Event::Kind::Row, trap_->CurrentLine(), chunk_.bytes.size(), row.size(),
                        origin};
            chunk_.bytes.append(row);
            chunk_.events.push_back(event);
            if (chunk_.bytes.size() >= kChunkBytes) Publish(false);
        }
        void Report(const ErrorReportEntry& entry) override {
            chunk_.events.push_back({Event::Kind::Report, 0, chunk_.reports.size(), 0, {}});
            chunk_.reports.push_back(entry);
        }
        void TakeBackFileRows() override {
            chunk_.events.push_back({Event::Kind::TakeBack, 0, 0, 0, {}});
        }
        void Yield() override {}
        bool DoesNothing() const override { return true; }

        void Publish(bool done) { chunk_ = pool_.Publish(file_, std::move(chunk_), done); }

      private:
        Pool& pool_;
        std::size_t file_;
        Trap* trap_ = nullptr;
        Chunk chunk_;
    };

    void Work() {
        FolderHandle folder;
        for (;;) {
            const std::size_t file = next_.fetch_add(1);
            if (file >= slots_.size() || file > stopAfter_.load()) return;
            Scan(file, folder);
        }
    }

    void Scan(std::size_t file, FolderHandle& folder) {
        Collector collector(*this, file);
        Trap trap(collector, tags::kPushButton2);
        collector.SetTrap(&trap);
        bool abandoned = false;
        try {
            std::unique_ptr<LineSource> source;
            trap(124, [&] {
                source = OpenInput(
                    host_.Paths()[file], limits_.input, [] {}, &folder);
            });
            if (source) {
                FixedModeSource mode(mode_.option_, mode_.text1_, mode_.text2_, mode_.strictZip_);
                ScanContext context{mode, collector, collector, trap,
                                    mode_.strictZip_ ? ZipRule::Strict : ZipRule::Plain};
                ScanInput(*source, mode_.option_ == kParagraphOption, context, limits_.stream);
            }
        } catch (const OperationAbandoned&) {
            abandoned = true;  // out of memory was reported, or the run has ended
        }
        if (abandoned) StopAfter(file);
        try {
            collector.Publish(true);
        } catch (const OperationAbandoned&) {
        }
    }

    void StopAfter(std::size_t file) {
        std::size_t current = stopAfter_.load();
        while (file < current && !stopAfter_.compare_exchange_weak(current, file)) {
        }
        std::lock_guard lock(mutex_);
        changed_.notify_all();
    }

    // Hands a chunk on, and writes what is due if no other thread is writing; then waits
    // while the rows of later files take too much memory. Throws OperationAbandoned when
    // the run no longer needs this file. Returns an empty chunk to fill next, one already
    // written where there is one, so that its memory serves again.
    Chunk Publish(std::size_t file, Chunk chunk, bool done) {
        std::unique_lock lock(mutex_);
        const std::size_t bytes = chunk.bytes.size();
        if (!chunk.events.empty()) {
            slots_[file].ready.push_back(std::move(chunk));
            waitingBytes_ += bytes;
        }
        slots_[file].done = done;
        Drain(lock);
        while (!(finished_ || file > stopAfter_.load() || file <= writing_ ||
                 waitingBytes_ <= limits_.maxWaitingBytes)) {
            ++waiters_;
            changed_.wait(lock);
            --waiters_;
        }
        if (!done && (finished_ || file > stopAfter_.load())) throw OperationAbandoned();
        if (spare_.empty()) {
            Chunk fresh;
            fresh.bytes.reserve(kChunkBytes + kChunkBytes / 4);
            return fresh;
        }
        Chunk reused = std::move(spare_.back());
        spare_.pop_back();
        return reused;
    }

    // Writes, in input order, what the files from `writing_` on have published, up to the
    // first file still being scanned. One thread at a time: the others leave their rows
    // waiting, and the writing thread takes them before it lets go.
    void Drain(std::unique_lock<std::mutex>& lock) {
        if (draining_ || finished_) return;
        draining_ = true;
        bool wrote = false;
        try {
            while (writing_ < slots_.size() && writing_ <= stopAfter_.load()) {
                Slot& slot = slots_[writing_];
                if (slot.ready.empty() && !slot.done) break;
                std::deque<Chunk> chunks;
                chunks.swap(slot.ready);
                const bool done = slot.done;
                for (const Chunk& c : chunks) waitingBytes_ -= c.bytes.size();
                const std::size_t file = writing_;
                lock.unlock();
                try {
                    if (begun_ != file) {
                        begun_ = file;
                        BeginWriting(file);
                    }
                    for (const Chunk& chunk : chunks) Replay(chunk, writeTrap_);
                } catch (...) {
                    lock.lock();
                    throw;
                }
                lock.lock();
                wrote = true;
                if (done) ++writing_;
                for (Chunk& chunk : chunks) {
                    if (spare_.size() >= kSpareChunks) break;
                    if (chunk.bytes.capacity() > 4 * kChunkBytes) continue;  // one huge row
                    chunk.bytes.clear();
                    chunk.events.clear();
                    chunk.reports.clear();
                    spare_.push_back(std::move(chunk));
                }
            }
        } catch (const OperationAbandoned&) {
            // Writing failed (the report is made): nothing more is written.
            finished_ = true;
            stopAfter_.store(0);
            wrote = true;
        }
        draining_ = false;
        if (wrote && waiters_ > 0) changed_.notify_all();
    }

    void BeginWriting(std::size_t file) {
        const int position = static_cast<int>(file) + 1;
        std::string path;
        writeTrap_(114, [&] { path = host_.InputItem(position); });
        writeTrap_(118, [&] {
            host_.SetProgressText(kProcessingPrefix + Main::GetFileNameFromPath(path));
        });
        writeTrap_(124, [&] { host_.BeginFile(position, path); });
    }

    void Replay(const Chunk& chunk, Trap& trap) {
        for (const Event& event : chunk.events) {
            switch (event.kind) {
                case Event::Kind::Row:
                    trap(event.line, [&] {
                        host_.AppendScannedRow(
                            std::string_view(chunk.bytes.data() + event.at, event.size),
                            event.origin);
                    });
                    break;
                case Event::Kind::Report:
                    host_.Reporter().Report(chunk.reports[event.at]);
                    break;
                case Event::Kind::TakeBack:
                    host_.TakeBackFileRows();
                    break;
            }
        }
    }

    ConsoleHost& host_;
    const FixedModeSource& mode_;
    const ParallelLimits& limits_;
    std::vector<Slot> slots_;
    std::atomic<std::size_t> next_{0};
    std::atomic<std::size_t> stopAfter_{std::numeric_limits<std::size_t>::max()};
    std::mutex mutex_;
    std::condition_variable changed_;
    Trap writeTrap_{host_.Reporter(), tags::kPushButton2};  // used by the writing thread only
    std::size_t writing_ = 0;  // the file being written: all before it are written
    std::size_t begun_ = std::numeric_limits<std::size_t>::max();  // the file last begun
    std::size_t waitingBytes_ = 0;  // row bytes published and not yet written
    int waiters_ = 0;               // threads waiting in Publish
    std::vector<Chunk> spare_;      // chunks written, kept to be filled again
    bool draining_ = false;         // a thread is writing
    bool finished_ = false;         // writing failed: the run ends
};

}  // namespace

int UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof(set), &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

void RunExtractionInParallel(ConsoleHost& host, const FixedModeSource& mode,
                             const ParallelLimits& limits) {
    Pool pool(host, mode, limits);
    pool.Run();
}

}  // namespace tarnwell
