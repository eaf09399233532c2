#include "engine/BatchRead.h"

#include <fcntl.h>
#include <liburing.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cerrno>

namespace tarnwell {

// For each file, five requests linked so that each runs after the one before, whatever
// that one's result (a short read ends an ordinary link): ask the path's type and identity,
// open into a slot of the ring's
// own file table, read up to bytesPerFile from the start, read on from where that read
// ended, close the slot. The second read returning nothing is what shows the end of the
// file; a file whose second read finds more is left to the caller.
struct BatchReader::Ring {
    io_uring ring{};
    std::size_t mostFiles = 0;
    std::size_t bytesPerFile = 0;
    std::unique_ptr<char[]> buffers;  // bytesPerFile per file
    std::unique_ptr<char[]> probes;   // one byte per file, for the second read
    std::vector<int> firstRead;       // bytes of the first read, or -errno
    std::vector<int> secondRead;      // the same for the second read
    std::vector<bool> opened;
    std::vector<struct statx> stats;  // the type and identity of each path
    std::vector<int> statResult;      // 0, or -errno

    ~Ring() { io_uring_queue_exit(&ring); }
};

namespace {

enum Step : std::uint64_t { kStat, kOpen, kFirstRead, kSecondRead, kClose, kSteps };

}  // namespace

std::unique_ptr<BatchReader> BatchReader::Make(std::size_t mostFiles, std::size_t bytesPerFile) {
    if (mostFiles == 0 || bytesPerFile == 0 || bytesPerFile > (std::size_t(1) << 30)) {
        return nullptr;
    }
    auto ring = std::make_unique<Ring>();
    if (io_uring_queue_init(static_cast<unsigned>(mostFiles * kSteps), &ring->ring, 0) < 0) {
        return nullptr;
    }
    std::vector<int> empty(mostFiles, -1);
    if (io_uring_register_files(&ring->ring, empty.data(), static_cast<unsigned>(mostFiles)) < 0) {
        return nullptr;  // the ring is closed by its destructor
    }
    ring->mostFiles = mostFiles;
    ring->bytesPerFile = bytesPerFile;
    ring->buffers.reset(new char[mostFiles * bytesPerFile]);
    ring->probes.reset(new char[mostFiles]);
    ring->firstRead.assign(mostFiles, -EINVAL);
    ring->secondRead.assign(mostFiles, -EINVAL);
    ring->opened.assign(mostFiles, false);
    ring->stats.assign(mostFiles, {});
    ring->statResult.assign(mostFiles, -EINVAL);
    return std::unique_ptr<BatchReader>(new BatchReader(std::move(ring)));
}

BatchReader::BatchReader(std::unique_ptr<Ring> ring) : ring_(std::move(ring)) {}
BatchReader::~BatchReader() = default;

std::size_t BatchReader::MostFiles() const {
    return ring_->mostFiles;
}

void BatchReader::Read(const std::vector<const std::string*>& paths) {
    Ring& r = *ring_;
    const std::size_t count = std::min(paths.size(), r.mostFiles);
    for (std::size_t i = 0; i < r.mostFiles; ++i) {
        r.firstRead[i] = r.secondRead[i] = r.statResult[i] = -EINVAL;
        r.opened[i] = false;
    }
    std::size_t submitted = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned slot = static_cast<unsigned>(i);
        io_uring_sqe* stat = io_uring_get_sqe(&r.ring);
        io_uring_sqe* open = io_uring_get_sqe(&r.ring);
        io_uring_sqe* first = io_uring_get_sqe(&r.ring);
        io_uring_sqe* second = io_uring_get_sqe(&r.ring);
        io_uring_sqe* close = io_uring_get_sqe(&r.ring);
        if (stat == nullptr || open == nullptr || first == nullptr || second == nullptr ||
            close == nullptr) {
            break;
        }
        io_uring_prep_statx(stat, AT_FDCWD, paths[i]->c_str(), 0, STATX_TYPE | STATX_INO,
                            &r.stats[i]);
        // A slot of the ring is no descriptor of the process, so O_CLOEXEC does not apply
        // (the kernel refuses it). O_NONBLOCK: should the file have been replaced by a pipe
        // since it was listed, the open and the reads give up at once instead of waiting.
        io_uring_prep_openat_direct(open, AT_FDCWD, paths[i]->c_str(), O_RDONLY | O_NONBLOCK, 0,
                                    slot);
        io_uring_prep_read(first, static_cast<int>(slot), r.buffers.get() + i * r.bytesPerFile,
                           static_cast<unsigned>(r.bytesPerFile), static_cast<__u64>(-1));
        io_uring_prep_read(second, static_cast<int>(slot), r.probes.get() + i, 1,
                           static_cast<__u64>(-1));
        io_uring_prep_close_direct(close, slot);
        first->flags |= IOSQE_FIXED_FILE;
        second->flags |= IOSQE_FIXED_FILE;
        stat->flags |= IOSQE_IO_HARDLINK;
        open->flags |= IOSQE_IO_HARDLINK;
        first->flags |= IOSQE_IO_HARDLINK;
        second->flags |= IOSQE_IO_HARDLINK;
        stat->user_data = i * kSteps + kStat;
        open->user_data = i * kSteps + kOpen;
        first->user_data = i * kSteps + kFirstRead;
        second->user_data = i * kSteps + kSecondRead;
        close->user_data = i * kSteps + kClose;
        submitted += kSteps;
    }
    std::size_t completed = 0;
    while (completed < submitted) {
        const int sent =
            io_uring_submit_and_wait(&r.ring, static_cast<unsigned>(submitted - completed));
        if (sent < 0 && sent != -EINTR) break;
        io_uring_cqe* cqe = nullptr;
        unsigned head = 0;
        unsigned seen = 0;
        io_uring_for_each_cqe(&r.ring, head, cqe) {
            const std::size_t i = cqe->user_data / kSteps;
            switch (cqe->user_data % kSteps) {
                case kStat:
                    r.statResult[i] = cqe->res;
                    break;
                case kOpen:
                    r.opened[i] = cqe->res >= 0;
                    break;
                case kFirstRead:
                    r.firstRead[i] = cqe->res;
                    break;
                case kSecondRead:
                    r.secondRead[i] = cqe->res;
                    break;
                default:
                    break;
            }
            ++seen;
        }
        io_uring_cq_advance(&r.ring, seen);
        completed += seen;
        if (sent < 0 && seen == 0) break;
    }
    if (completed < submitted) {
        // The kernel stopped answering part-way: nothing of this batch is trusted, and
        // the ring is not used again with requests still out.
        for (std::size_t i = 0; i < r.mostFiles; ++i) r.opened[i] = false;
        r.mostFiles = 0;
    }
}

std::optional<std::string_view> BatchReader::Content(std::size_t i) const {
    const Ring& r = *ring_;
    // An empty result is not taken either: a named pipe put in a listed file's place reads
    // as empty when opened without waiting, and only opening it the usual way tells it
    // from an empty file.
    if (i >= r.mostFiles || !r.opened[i] || r.firstRead[i] <= 0 || r.secondRead[i] != 0 ||
        r.statResult[i] != 0 || !S_ISREG(r.stats[i].stx_mode)) {
        return std::nullopt;
    }
    return std::string_view(r.buffers.get() + i * r.bytesPerFile,
                            static_cast<std::size_t>(r.firstRead[i]));
}

FileIdentity BatchReader::Identity(std::size_t i) const {
    const Ring& r = *ring_;
    if (i >= r.mostFiles || r.statResult[i] != 0) return {};
    const struct statx& info = r.stats[i];
    return {std::uint64_t(makedev(info.stx_dev_major, info.stx_dev_minor)), info.stx_ino};
}

}  // namespace tarnwell
