#include "engine/LineSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "engine/Errors.h"

namespace tarnwell {
namespace {

[[noreturn]] void ThrowErrno(int error) {
    throw std::system_error(error, std::generic_category());
}

}  // namespace

std::size_t LineSource::ReadAt(std::uint64_t, char*, std::size_t) {
    ThrowErrno(ESPIPE);
}

DescriptorSource::DescriptorSource(int fd, bool owned) : fd_(fd), owned_(owned) {
    struct stat info {};
    if (::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode)) {
        seekable_ = true;
        size_ = static_cast<std::uint64_t>(info.st_size);
        // Where the descriptor stands now is where this source starts (a redirected
        // standard input may have been read from already).
        const off_t at = ::lseek(fd_, 0, SEEK_CUR);
        if (at > 0) position_ = static_cast<std::uint64_t>(at);
    }
}

std::unique_ptr<DescriptorSource> DescriptorSource::OverOpenedFile(int fd, std::uint64_t size) {
    return std::unique_ptr<DescriptorSource>(new DescriptorSource(fd, size));
}

DescriptorSource::~DescriptorSource() {
    if (owned_ && fd_ >= 0) ::close(fd_);
}

std::size_t DescriptorSource::Read(char* into, std::size_t capacity) {
    for (;;) {
        const ssize_t got = ::read(fd_, into, capacity);
        if (got >= 0) {
            position_ += static_cast<std::uint64_t>(got);
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) ThrowErrno(errno);
    }
}

std::size_t DescriptorSource::ReadAt(std::uint64_t offset, char* into, std::size_t capacity) {
    if (!seekable_) ThrowErrno(ESPIPE);
    for (;;) {
        const ssize_t got = ::pread(fd_, into, capacity, static_cast<off_t>(offset));
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) ThrowErrno(errno);
    }
}

std::size_t MemorySource::Read(char* into, std::size_t capacity) {
    const std::size_t n = std::min(capacity, text_.size() - position_);
    if (n > 0) std::memcpy(into, text_.data() + position_, n);
    position_ += n;
    return n;
}

std::size_t MemorySource::ReadAt(std::uint64_t offset, char* into, std::size_t capacity) {
    if (offset >= text_.size()) return 0;
    const std::size_t n = std::min<std::uint64_t>(capacity, text_.size() - offset);
    std::memcpy(into, text_.data() + offset, n);
    return n;
}

FolderHandle::~FolderHandle() {
    if (fd_ >= 0) ::close(fd_);
}

std::pair<int, const char*> FolderHandle::Locate(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash + 1 == path.size()) return {AT_FDCWD, path.c_str()};
    const std::string_view folder(path.data(), slash == 0 ? 1 : slash);
    if (fd_ < 0 || folder != folder_) {
        if (fd_ >= 0) ::close(fd_);
        folder_.assign(folder);
        fd_ = ::open(folder_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        // A folder that cannot be opened so: the file is opened by its whole path, which
        // then reports what is wrong.
        if (fd_ < 0) return {AT_FDCWD, path.c_str()};
    }
    return {fd_, path.c_str() + slash + 1};
}

namespace RFTSFSO {

void RefuseIfOutput(const struct stat& info, const OutputFiles* outputs) {
    if (outputs == nullptr || !S_ISREG(info.st_mode)) return;
    const FileIdentity identity{std::uint64_t(info.st_dev), std::uint64_t(info.st_ino)};
    if (std::find(outputs->begin(), outputs->end(), identity) != outputs->end()) {
        throw Failure(kInputIsOutput);
    }
}

std::unique_ptr<LineSource> OpenTextFile(const std::string& path, bool streams,
                                         FolderHandle* folder, const OutputFiles* outputs) {
    // Without streams, O_NONBLOCK keeps a FIFO from blocking the open; it is refused below.
    // With them, a FIFO is opened as cat opens it: waiting for a writer, and never opened
    // and closed again, which would lose what its writer wrote.
    const auto [from, name] =
        folder ? folder->Locate(path) : std::pair<int, const char*>(AT_FDCWD, path.c_str());
    const int fd = ::openat(from, name, O_RDONLY | O_CLOEXEC | (streams ? 0 : O_NONBLOCK));
    if (fd < 0) ThrowErrno(errno);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        ThrowErrno(error);
    }
    if (S_ISREG(info.st_mode)) {
        try {
            RefuseIfOutput(info, outputs);
        } catch (...) {
            ::close(fd);
            throw;
        }
        // A regular file: reads as usual from here on, also on file systems that would
        // otherwise answer a read with EAGAIN. Read-ahead is worth asking for only where
        // there is much to read.
        if (!streams && ::fcntl(fd, F_SETFL, O_RDONLY) != 0) {
            const int error = errno;
            ::close(fd);
            ThrowErrno(error);
        }
        if (info.st_size > (off_t(1) << 20)) ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
        return DescriptorSource::OverOpenedFile(fd, static_cast<std::uint64_t>(info.st_size));
    }
    if (streams && (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode))) {
        return std::make_unique<DescriptorSource>(fd, true);
    }
    ::close(fd);
    if (S_ISDIR(info.st_mode)) ThrowErrno(EISDIR);
    throw Failure("Not a regular file");
}

}  // namespace RFTSFSO
}  // namespace tarnwell
