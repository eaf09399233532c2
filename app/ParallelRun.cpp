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

    void Run() {
        const int threads = std::max(1, limits_.threads);
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) workers.emplace_back([this] { Work(); });
        Write();
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        changed_.notify_all();
        for (std::thread& worker : workers) worker.join();
    }

  private:
    // A scan's row sink, reporter and yielder: collects into chunks and publishes them.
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

        void Publish(bool done) {
            pool_.Publish(file_, std::move(chunk_), done);
            chunk_ = {};
        }

      private:
        Pool& pool_;
        std::size_t file_;
        Trap* trap_ = nullptr;
        Chunk chunk_;
    };

    void Work() {
        for (;;) {
            const std::size_t file = next_.fetch_add(1);
            if (file >= slots_.size() || file > stopAfter_.load()) return;
            Scan(file);
        }
    }

    void Scan(std::size_t file) {
        Collector collector(*this, file);
        Trap trap(collector, tags::kPushButton2);
        collector.SetTrap(&trap);
        bool abandoned = false;
        try {
            std::unique_ptr<LineSource> source;
            trap(124, [&] { source = OpenInput(host_.Paths()[file], limits_.input, [] {}); });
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
        changed_.notify_all();
    }

    // Hands a chunk to the writer; waits while the rows of later files take too much memory.
    // Throws OperationAbandoned when the run no longer needs this file.
    void Publish(std::size_t file, Chunk chunk, bool done) {
        std::unique_lock lock(mutex_);
        const std::size_t bytes = chunk.bytes.size();
        if (!chunk.events.empty()) {
            slots_[file].ready.push_back(std::move(chunk));
            waitingBytes_ += bytes;
        }
        slots_[file].done = done;
        changed_.notify_all();
        changed_.wait(lock, [&] {
            return finished_ || file > stopAfter_.load() || file <= writing_ ||
                   waitingBytes_ <= limits_.maxWaitingBytes;
        });
        if (!done && (finished_ || file > stopAfter_.load())) throw OperationAbandoned();
    }

    void Write() {
        Trap trap(host_.Reporter(), tags::kPushButton2);
        const std::size_t n = slots_.size();
        try {
            for (std::size_t file = 0; file < n && file <= stopAfter_.load(); ++file) {
                {
                    std::lock_guard lock(mutex_);
                    writing_ = file;
                }
                changed_.notify_all();
                const int position = static_cast<int>(file) + 1;
                std::string path;
                trap(114, [&] { path = host_.InputItem(position); });
                trap(118, [&] {
                    host_.SetProgressText(kProcessingPrefix + Main::GetFileNameFromPath(path));
                });
                trap(124, [&] { host_.BeginFile(position, path); });
                WriteFile(file, trap);
            }
        } catch (const OperationAbandoned&) {
            StopAfter(0);
        }
        trap(224, [&] { host_.SetProgressText(kProgressIdleText); });
    }

    void WriteFile(std::size_t file, Trap& trap) {
        for (;;) {
            std::deque<Chunk> chunks;
            bool done = false;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock,
                              [&] { return !slots_[file].ready.empty() || slots_[file].done; });
                chunks.swap(slots_[file].ready);
                done = slots_[file].done;
                for (const Chunk& c : chunks) waitingBytes_ -= c.bytes.size();
            }
            changed_.notify_all();
            for (const Chunk& chunk : chunks) Replay(chunk, trap);
            if (done) return;
        }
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
    std::size_t writing_ = 0;       // the file the writer is on
    std::size_t waitingBytes_ = 0;  // row bytes published and not yet written
    bool finished_ = false;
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
