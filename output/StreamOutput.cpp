#include "output/StreamOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace tarnwell {

BufferedOutput::BufferedOutput(int fd, std::size_t capacity)
    : fd_(fd), buffer_(new char[capacity]), capacity_(capacity) {}

BufferedOutput::~BufferedOutput() = default;

void BufferedOutput::WriteSlow(std::string_view bytes) {
    Drain();
    if (bytes.size() >= capacity_) {
        WriteAll(bytes.data(), bytes.size());
        written_ += bytes.size();
    } else {
        std::char_traits<char>::copy(buffer_.get(), bytes.data(), bytes.size());
        used_ = bytes.size();
    }
}

void BufferedOutput::Drain() {
    WriteAll(buffer_.get(), used_);
    written_ += used_;
    used_ = 0;
}

bool BufferedOutput::RewindTo(std::uint64_t mark) {
    if (mark >= written_) {
        used_ = std::min<std::uint64_t>(used_, mark - written_);
        return true;
    }
    // Some are written already: a stream keeps them all rather than a part of them.
    if (!rewindable_ || error_ != 0) return false;
    used_ = 0;
    if (::ftruncate(fd_, static_cast<off_t>(mark)) != 0 ||
        ::lseek(fd_, static_cast<off_t>(mark), SEEK_SET) < 0) {
        error_ = errno;
        return false;
    }
    written_ = mark;
    return true;
}

void BufferedOutput::WriteAll(const char* data, std::size_t size) {
    while (size > 0 && error_ == 0) {
        const ssize_t done = ::write(fd_, data, size);
        if (done < 0) {
            if (errno == EINTR) continue;
            error_ = errno;
            break;
        }
        data += done;
        size -= static_cast<std::size_t>(done);
    }
}

void BufferedOutput::Flush() {
    Drain();
    if (error_ != 0) throw std::system_error(error_, std::generic_category());
}

ReplacingFile::ReplacingFile(std::string path) : path_(std::move(path)) {
    struct stat old {};
    const bool exists = ::stat(path_.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) {
        // A device or a pipe cannot be replaced, only written to.
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd_ < 0) throw std::system_error(errno, std::generic_category());
        direct_ = true;
        return;
    }
    // Replacing goes by the folder's permission, but a file the user may not write keeps
    // its contents: refuse as a plain write would (root may, as its plain write may).
    if (exists && ::access(path_.c_str(), W_OK) != 0) {
        throw std::system_error(errno, std::generic_category());
    }
    // Through a symbolic link, replace the file it names and keep the link.
    if (char* real = ::realpath(path_.c_str(), nullptr)) {
        path_ = real;
        std::free(real);
    }
    const std::size_t slash = path_.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path_.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path_ : path_.substr(slash + 1);
    std::string pattern = folder + "." + name + ".XXXXXX";
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) throw std::system_error(errno, std::generic_category());
    temporary_ = pattern;
    // Keep the permissions of the file being replaced; a new file gets the usual ones.
    if (exists) {
        ::fchmod(fd_, old.st_mode & 07777);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd_, 0666 & ~mask);
    }
}

ReplacingFile::~ReplacingFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_ && !direct_) ::unlink(temporary_.c_str());
}

void ReplacingFile::Commit() {
    if (direct_) {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) throw std::system_error(errno, std::generic_category());
        committed_ = true;
        return;
    }
    if (::fsync(fd_) != 0 && errno != EINVAL)
        throw std::system_error(errno, std::generic_category());
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) throw std::system_error(errno, std::generic_category());
    if (::rename(temporary_.c_str(), path_.c_str()) != 0) {
        throw std::system_error(errno, std::generic_category());
    }
    committed_ = true;
}

}  // namespace tarnwell
