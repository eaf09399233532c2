#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "output/StreamOutput.h"

namespace tarnwell {

// Where a writer's text goes. The writers produce the same bytes whatever the target, so
// the window's saves and tarnwell-extract cannot drift apart.
class OutputTarget {
  public:
    virtual ~OutputTarget() = default;
    // Opens the target for writing; throws std::system_error when it cannot be created.
    virtual BufferedOutput& Create() = 0;
    // Writes out everything; throws std::system_error when any of it failed.
    virtual void Close() = 0;
};

// A file that replaces the file at its path only when Close succeeds; until then, and
// after any failure, the old file stays as it was.
class FileTarget final : public OutputTarget {
  public:
    explicit FileTarget(std::string path) : path_(std::move(path)) {}
    BufferedOutput& Create() override;
    void Close() override;

  private:
    std::string path_;
    std::optional<ReplacingFile> file_;
    std::optional<BufferedOutput> out_;  // declared after file_: destroyed before it
};

// An output that is already open (standard output, or a file its owner commits).
class StreamTarget final : public OutputTarget {
  public:
    explicit StreamTarget(BufferedOutput& out) : out_(out) {}
    BufferedOutput& Create() override { return out_; }
    void Close() override { out_.Flush(); }

  private:
    BufferedOutput& out_;
};

// Writes `count` blanks.
void WriteBlanks(BufferedOutput& out, std::size_t count);

// Throws the first write error of `out` at once, instead of at its next Flush.
void ThrowIfFailed(BufferedOutput& out);

}  // namespace tarnwell
