#include "tests/support/WholeFileLines.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <system_error>

#include "engine/Errors.h"
#include "engine/MemoryBudget.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarnwell {
namespace {

constexpr const char* kTooLarge = "The file is too large to be read into memory";

[[noreturn]] void ThrowErrno(int error) {
    throw std::system_error(error, std::generic_category());
}

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

// read() until the buffer is full or the file ends; returns the bytes read.
std::size_t ReadFully(int fd, char* into, std::size_t capacity) {
    std::size_t filled = 0;
    while (filled < capacity) {
        const ssize_t got = ::read(fd, into + filled, capacity - filled);
        if (got < 0) {
            if (errno == EINTR) continue;
            ThrowErrno(errno);
        }
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    return filled;
}

}  // namespace

void FileBufferDeleter::operator()(char* p) const noexcept {
    if (mappedSize != 0) {
        ::munmap(p, mappedSize);
    } else {
        std::free(p);
    }
}

FileBuffer AllocateFileBuffer(std::size_t size) {
    constexpr std::size_t kMapFrom = std::size_t(1) << 20;
    if (size >= kMapFrom) {
        void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        // Huge pages, then every page at once: a 200 MB file costs a third less system time
        // than with pages faulted in one by one. Both are advice; the buffer works without.
        ::madvise(p, size, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
        ::madvise(p, size, MADV_POPULATE_WRITE);
#endif
        return FileBuffer(static_cast<char*>(p), FileBufferDeleter{size});
    }
    void* p = std::malloc(size == 0 ? 1 : size);
    if (!p) throw std::bad_alloc();
    return FileBuffer(static_cast<char*>(p));
}

FileLines::FileLines(FileBuffer data, std::size_t size) : data_(std::move(data)), size_(size) {
    IndexLines();
}

FileLines::FileLines(std::string_view bytes)
    : data_(AllocateFileBuffer(bytes.size() + 1)), size_(bytes.size()) {
    std::memcpy(data_.get(), bytes.data(), bytes.size());
    IndexLines();
}

void FileLines::IndexLines() {
    const char* data = data_.get();
    const std::size_t size = size_;
    starts_.reserve(size / 40 + 64);
    std::size_t nextHighWord = std::size_t(1) << 32;  // where the next 4 GiB stretch begins
    auto push = [&](std::size_t offset) __attribute__((always_inline)) {
        if (offset >= nextHighWord) [[unlikely]] {
            while (offset >= nextHighWord) {
                highWords_.push_back(starts_.size());
                nextHighWord += std::size_t(1) << 32;
            }
        }
        starts_.push_back(static_cast<std::uint32_t>(offset));
    };
    // Every LF ends a line, and so does every CR that is not followed by a LF.
    auto lineBreakAt = [&](std::size_t p) {
        if (data[p] == '\r' && p + 1 < size && data[p + 1] == '\n') return;
        push(p + 1);
    };

    push(0);
    std::size_t pos = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time: bit masks of the LFs and the CRs give the line breaks.
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    for (; pos + 16 <= size; pos += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + pos));
        unsigned breaks = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, lf)));
        const unsigned crs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, cr)));
        if (crs != 0) {
            unsigned crBeforeLf = crs & (breaks >> 1);
            if ((crs & 0x8000u) && pos + 16 < size && data[pos + 16] == '\n') crBeforeLf |= 0x8000u;
            breaks |= crs & ~crBeforeLf;
        }
        while (breaks != 0) {
            push(pos + static_cast<std::size_t>(__builtin_ctz(breaks)) + 1);
            breaks &= breaks - 1;
        }
    }
#endif
    for (; pos < size; ++pos) {
        if (data[pos] == '\n' || data[pos] == '\r') lineBreakAt(pos);
    }
    // After a final line break the end is already recorded; otherwise the last line
    // runs to the end of the file. An empty file gets its one empty line here too.
    if (starts_.size() == 1 || StartOf(starts_.size() - 1) != size) push(size);
}

std::size_t FileLines::StartOfLarge(std::size_t i) const {
    const std::size_t high =
        std::upper_bound(highWords_.begin(), highWords_.end(), i) - highWords_.begin();
    return (high << 32) | starts_[i];
}

namespace RFTSFSO {

FileLines ReadTextFileLines(const std::string& path) {
    // O_NONBLOCK keeps a FIFO from blocking the open; anything but a file is refused below.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) ThrowErrno(errno);
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) ThrowErrno(errno);
    if (S_ISDIR(info.st_mode)) ThrowErrno(EISDIR);
    if (!S_ISREG(info.st_mode)) throw Failure("Not a regular file");
    // Refused before anything is allocated: with overcommit, taking more than the
    // machine has would get the program killed instead of failing the allocation.
    if (static_cast<std::size_t>(info.st_size) > MemoryBudget()) throw Failure(kTooLarge);

    std::size_t capacity = static_cast<std::size_t>(info.st_size) + 1;
    FileBuffer data;
    try {
        data = AllocateFileBuffer(capacity);
    } catch (const std::bad_alloc&) {
        // Only this file is lost; the run reports it and goes on with the next one.
        throw Failure(kTooLarge);
    }
    std::size_t size = ReadFully(fd.get(), data.get(), capacity);
    while (size == capacity) {
        // The file grew since it was measured: keep reading until its real end.
        const std::size_t larger = capacity + capacity / 2 + 4096;
        FileBuffer grown;
        try {
            grown = AllocateFileBuffer(larger);
        } catch (const std::bad_alloc&) {
            throw Failure(kTooLarge);
        }
        std::memcpy(grown.get(), data.get(), size);
        data = std::move(grown);
        capacity = larger;
        size += ReadFully(fd.get(), data.get() + size, capacity - size);
    }
    try {
        return FileLines(std::move(data), size);
    } catch (const std::bad_alloc&) {
        throw Failure(kTooLarge);
    }
}

}  // namespace RFTSFSO
}  // namespace tarnwell
