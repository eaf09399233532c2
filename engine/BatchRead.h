#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/LineSource.h"

namespace tarnwell {

// Reads many small files with few system calls: the opening, reading and closing of a
// whole batch of files go to the kernel in one io_uring submission, where one file read
// the usual way takes four calls. Meant for files a folder listing showed to be regular
// files: a named pipe opened so would read as empty.
class BatchReader {
  public:
    // Null where io_uring cannot be used (an older kernel, a sandbox that forbids it): the
    // caller then opens its files one by one.
    static std::unique_ptr<BatchReader> Make(std::size_t mostFiles, std::size_t bytesPerFile);
    ~BatchReader();
    BatchReader(const BatchReader&) = delete;
    BatchReader& operator=(const BatchReader&) = delete;

    std::size_t MostFiles() const;

    // Reads the files named by `paths` (at most MostFiles() of them; the strings must stay
    // in place until it returns).
    void Read(const std::vector<const std::string*>& paths);

    // The whole content of the i-th file of the last Read, when it was opened and read to
    // its end within bytesPerFile bytes. Nothing for a file that could not be opened or
    // read, is empty, or holds more: its caller reads it the usual way, which also reports what
    // went wrong. The view is valid until the next Read.
    std::optional<std::string_view> Content(std::size_t i) const;
    // The device and inode of the i-th path of the last Read, as asked just before it was
    // opened (zeros when that failed).
    FileIdentity Identity(std::size_t i) const;

  private:
    struct Ring;
    explicit BatchReader(std::unique_ptr<Ring> ring);
    std::unique_ptr<Ring> ring_;
};

}  // namespace tarnwell
