/*
 * Implements the out-of-line parts of BufferedOutput: emptying the buffer into the descriptor,
 * writes that do not fit the room left, taking back bytes after a mark, and the loop that writes
 * every byte. Drain counts what it hands over in written_ and empties the buffer. WriteAll records
 * the first failing errno in error_ and writes nothing after it, though Drain still counts those
 * bytes as written. Flush raises that errno.
 */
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
    // After the drain, a write at least as large as the whole buffer goes straight to the
    // descriptor; a smaller one fits the emptied buffer.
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
    // With written_ 100, used_ 50 and mark 120, only the buffer is cut, to 20 bytes; a mark of 90
    // needs the truncate below.
    if (mark >= written_) {
        used_ = std::min<std::uint64_t>(used_, mark - written_);
        return true;
    }
    // Some are written already: a stream keeps them all rather than a part of them.
    if (!rewindable_ || error_ != 0) return false;
    // The buffered bytes all lie past the mark, so they are discarded before the file is cut and
    // the write position moved back to the mark.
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
            // A write interrupted by a signal is retried.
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

}  // namespace tarnwell
