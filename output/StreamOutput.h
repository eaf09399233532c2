#pragma once

#include "engine/Errors.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tarnwell {

// A byte sink with a large buffer in front of a file descriptor. Write errors are kept
// and thrown at the next Flush, so a full disk is reported once, not once per row.
class BufferedOutput {
  public:
    explicit BufferedOutput(int fd, std::size_t capacity = std::size_t(1) << 20);
    ~BufferedOutput();
    BufferedOutput(const BufferedOutput&) = delete;
    BufferedOutput& operator=(const BufferedOutput&) = delete;

    void Write(std::string_view bytes) {
        if (bytes.size() <= capacity_ - used_) {
            std::char_traits<char>::copy(buffer_.get() + used_, bytes.data(), bytes.size());
            used_ += bytes.size();
        } else {
            WriteSlow(bytes);
        }
    }
    void Put(char c) {
        if (used_ == capacity_) Drain();
        buffer_[used_++] = c;
    }
    // Room for at least `least` bytes at the end of the buffer (what is buffered is written
    // out first where less is left), to be filled and then taken with Commit; empty when
    // the buffer cannot hold `least` bytes at all.
    std::size_t RoomSize() const { return capacity_ - used_; }
    char* Room(std::size_t least) {
        if (least > capacity_) return nullptr;
        if (capacity_ - used_ < least) Drain();
        return buffer_.get() + used_;
    }
    void Commit(std::size_t bytes) { used_ += bytes; }
    // Writes out what is buffered; throws std::system_error when any write failed.
    void Flush();
    // True once a write has failed; later writes are dropped until Flush reports it.
    bool Failed() const { return error_ != 0; }
    // Ends the run at the first failed write (a full disk): nothing after it could land.
    // The run catches OperationAbandoned; the final flush reports the failure.
    void StopIfFailed() const {
        if (Failed()) throw OperationAbandoned();
    }

    // Bytes taken so far, written or still buffered.
    std::uint64_t Taken() const { return written_ + used_; }
    // Lets RewindTo cut what reached the descriptor (a file of our own, not a stream).
    void AllowRewind() { rewindable_ = true; }
    // Takes back the bytes taken after `mark`: where AllowRewind was given always, else
    // only when none of them was written yet. False when they stay.
    bool RewindTo(std::uint64_t mark);

  private:
    void WriteSlow(std::string_view bytes);
    void Drain();
    void WriteAll(const char* data, std::size_t size);

    int fd_;
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_;
    std::size_t used_ = 0;
    std::uint64_t written_ = 0;  // bytes handed to the descriptor (or dropped after a failure)
    bool rewindable_ = false;
    int error_ = 0;  // errno of the first failed write, 0 while all went well
};

}  // namespace tarnwell
