#include "app/InputStreams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <system_error>

#include "engine/MemoryBudget.h"
#include "window/ErrorReport.h"

namespace tarnwell {
namespace {

constexpr const char* kTooLarge = "The input is too large to be read into memory";

[[noreturn]] void ThrowErrno(int error) {
    throw std::system_error(error, std::generic_category());
}

FileBuffer Allocate(std::size_t size) {
    try {
        return AllocateFileBuffer(size);
    } catch (const std::bad_alloc&) {
        throw Failure(kTooLarge);
    }
}

// Reads `fd` to its end. A regular file (standard input redirected from one) is taken in
// one piece of its size; a stream has no size to check beforehand, so its buffer doubles
// each time it fills, never past the memory budget.
FileLines ReadToEnd(int fd) {
    const std::size_t budget = MemoryBudget();
    std::size_t capacity = std::size_t(64) << 10;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        const auto size = static_cast<std::size_t>(info.st_size);
        if (size > budget) throw Failure(kTooLarge);
        capacity = std::max(capacity, size + 1);  // one more: the end shows at once
    }
    FileBuffer data = Allocate(capacity);
    std::size_t size = 0;
    for (;;) {
        if (size == capacity) {
            if (capacity >= budget) throw Failure(kTooLarge);
            const std::size_t larger = std::min(budget, capacity * 2);
            FileBuffer grown = Allocate(larger);
            std::memcpy(grown.get(), data.get(), size);
            data = std::move(grown);
            capacity = larger;
        }
        const ssize_t got = ::read(fd, data.get() + size, capacity - size);
        if (got < 0) {
            if (errno == EINTR) continue;
            ThrowErrno(errno);
        }
        if (got == 0) break;
        size += static_cast<std::size_t>(got);
    }
    try {
        return FileLines(std::move(data), size);
    } catch (const std::bad_alloc&) {
        throw Failure(kTooLarge);
    }
}

class OpenedStream {
  public:
    explicit OpenedStream(const std::string& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        if (fd_ < 0) ThrowErrno(errno);
    }
    ~OpenedStream() { ::close(fd_); }
    OpenedStream(const OpenedStream&) = delete;
    OpenedStream& operator=(const OpenedStream&) = delete;
    int fd() const { return fd_; }

  private:
    int fd_;
};

}  // namespace

std::string InputName(const std::string& path) {
    return path == kStandardInputPath ? std::string(kStandardInputName) : path;
}

FileLines ReadStandardInput() {
    return ReadToEnd(STDIN_FILENO);
}

FileLines ReadInputLines(const std::string& path) {
    if (path == kStandardInputPath) return ReadStandardInput();
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode))) {
        // Opened without O_NONBLOCK: a named pipe waits for its writer, as with cat.
        const OpenedStream stream(path);
        return ReadToEnd(stream.fd());
    }
    return RFTSFSO::ReadTextFileLines(path);
}

}  // namespace tarnwell
