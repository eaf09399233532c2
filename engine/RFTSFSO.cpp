#include "engine/RFTSFSO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "window/ErrorReport.h"

namespace tarnwell {
namespace {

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

FileLines::FileLines(std::unique_ptr<char[]> data, std::size_t size)
    : data_(std::move(data)), size_(size) {
    IndexLines();
}

FileLines::FileLines(std::string_view bytes)
    : data_(new char[bytes.size() + 1]), size_(bytes.size()) {
    std::memcpy(data_.get(), bytes.data(), bytes.size());
    IndexLines();
}

void FileLines::IndexLines() {
    const char* data = data_.get();
    const std::size_t size = size_;
    starts_.reserve(size / 40 + 2);
    auto push = [&](std::size_t offset) {
        while ((offset >> 32) > highWords_.size()) highWords_.push_back(starts_.size());
        starts_.push_back(static_cast<std::uint32_t>(offset));
    };
    auto findCr = [&](std::size_t from) {
        const void* hit = from < size ? std::memchr(data + from, '\r', size - from) : nullptr;
        return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - data) : size;
    };

    push(0);
    std::size_t nextCr = findCr(0);  // files with LF line ends need no CR search per line
    std::size_t pos = 0;
    while (pos < size) {
        const void* lf = std::memchr(data + pos, '\n', size - pos);
        const std::size_t lineEnd = lf ? static_cast<const char*>(lf) - data : size;
        while (nextCr < lineEnd) {
            const std::size_t afterCr = nextCr + 1;
            // A CR right before the LF is part of a CR LF; any other CR ends a line.
            if (afterCr < lineEnd || !lf) push(afterCr);
            nextCr = findCr(afterCr);
        }
        if (!lf) break;
        pos = lineEnd + 1;
        push(pos);
    }
    // After a final line break the end is already recorded; otherwise the last line
    // runs to the end of the file. An empty file gets its one empty line here too.
    if (starts_.size() == 1 || StartOf(starts_.size() - 1) != size) push(size);
}

std::size_t FileLines::StartOf(std::size_t i) const {
    std::size_t high = 0;
    if (!highWords_.empty()) {
        high = std::upper_bound(highWords_.begin(), highWords_.end(), i) - highWords_.begin();
    }
    return (high << 32) | starts_[i];
}

std::string_view FileLines::operator[](std::size_t i) const {
    const std::size_t begin = StartOf(i);
    std::size_t end = StartOf(i + 1);
    const char* data = data_.get();
    if (end > begin && data[end - 1] == '\n') --end;
    if (end > begin && data[end - 1] == '\r') --end;
    return std::string_view(data + begin, end - begin);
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

    std::size_t capacity = static_cast<std::size_t>(info.st_size) + 1;
    std::unique_ptr<char[]> data(new char[capacity]);  // std::bad_alloc when it won't fit
    std::size_t size = ReadFully(fd.get(), data.get(), capacity);
    while (size == capacity) {
        // The file grew since it was measured: keep reading until its real end.
        const std::size_t larger = capacity + capacity / 2 + 4096;
        std::unique_ptr<char[]> grown(new char[larger]);
        std::memcpy(grown.get(), data.get(), size);
        data = std::move(grown);
        capacity = larger;
        size += ReadFully(fd.get(), data.get() + size, capacity - size);
    }
    return FileLines(std::move(data), size);
}

}  // namespace RFTSFSO
}  // namespace tarnwell
