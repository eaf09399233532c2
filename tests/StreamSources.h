#pragma once

// Sources for the streaming tests: text handed out in small pieces, with or without reads
// at offsets, and failing after a given number of bytes.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "engine/LineSource.h"

namespace tarnwell::testing {

class ChunkedSource : public LineSource {
  public:
    ChunkedSource(std::string text, std::size_t chunk, bool canReadAt)
        : text_(std::move(text)), chunk_(std::max<std::size_t>(chunk, 1)), canReadAt_(canReadAt) {}

    std::size_t Read(char* into, std::size_t capacity) override {
        if (failAfter_ != std::string::npos && position_ >= failAfter_) {
            throw std::system_error(EIO, std::generic_category());
        }
        std::size_t n = std::min({capacity, chunk_, text_.size() - position_});
        if (failAfter_ != std::string::npos) n = std::min(n, failAfter_ - position_);
        std::memcpy(into, text_.data() + position_, n);
        position_ += n;
        return n;
    }
    bool CanReadAt() const override { return canReadAt_; }
    std::size_t ReadAt(std::uint64_t offset, char* into, std::size_t capacity) override {
        ++readsAt;
        if (offset >= text_.size()) return 0;
        const std::size_t n = std::min<std::uint64_t>({capacity, chunk_, text_.size() - offset});
        std::memcpy(into, text_.data() + offset, n);
        return n;
    }
    std::uint64_t Offset() const override { return position_; }

    // Read fails with EIO once this many bytes were read.
    void FailAfter(std::size_t bytes) { failAfter_ = bytes; }
    int readsAt = 0;

  private:
    std::string text_;
    std::size_t chunk_;
    bool canReadAt_;
    std::size_t position_ = 0;
    std::size_t failAfter_ = std::string::npos;
};

}  // namespace tarnwell::testing
