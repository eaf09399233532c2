#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwell {

// Memory for a file's bytes, left uninitialised. Large buffers are mapped in huge pages,
// all at once, which costs far less than faulting them in one by one while reading.
struct FileBufferDeleter {
    std::size_t mappedSize = 0;  // 0: the buffer came from malloc
    void operator()(char* p) const noexcept;
};
using FileBuffer = std::unique_ptr<char[], FileBufferDeleter>;
FileBuffer AllocateFileBuffer(std::size_t size);  // throws std::bad_alloc

// The lines of one file: the file's bytes in one buffer and the lines as views into it.
// Lines end at CR LF, LF or a lone CR; a final line end adds no empty line, and an empty
// file is one empty line, so there is always at least one line.
class FileLines {
  public:
    FileLines() = default;  // no lines at all: what a file that could not be read gives
    // Takes the bytes of a whole file; size is the number of bytes in data.
    FileLines(FileBuffer data, std::size_t size);
    explicit FileLines(std::string_view bytes);

    std::size_t size() const { return starts_.empty() ? 0 : starts_.size() - 1; }
    bool empty() const { return size() == 0; }
    std::string_view operator[](std::size_t i) const {
        const std::size_t begin = StartOf(i);
        std::size_t end = StartOf(i + 1);
        const char* data = data_.get();
        if (end > begin && data[end - 1] == '\n') --end;
        if (end > begin && data[end - 1] == '\r') --end;
        return std::string_view(data + begin, end - begin);
    }
    std::string_view bytes() const { return {data_.get(), size_}; }

  private:
    std::size_t StartOf(std::size_t i) const {
        return highWords_.empty() ? starts_[i] : StartOfLarge(i);
    }
    std::size_t StartOfLarge(std::size_t i) const;

    void IndexLines();

    FileBuffer data_;  // the file's bytes, size_ of them
    std::size_t size_ = 0;
    // Offset of each line's first byte, low 32 bits, plus one entry past the last line
    // (the offset after the last line end). A line's content never holds CR or LF, so
    // its end is the next start minus the line break before it.
    std::vector<std::uint32_t> starts_;
    // For files of 4 GiB and more: the index of the first line whose start lies at or
    // beyond each further multiple of 4 GiB. Empty for smaller files.
    std::vector<std::size_t> highWords_;
};

namespace RFTSFSO {

// Reads the whole file. Throws std::system_error with the system's description when the
// path cannot be opened or read, or names something other than a regular file.
FileLines ReadTextFileLines(const std::string& path);

}  // namespace RFTSFSO
}  // namespace tarnwell
