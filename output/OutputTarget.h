#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "output/StreamOutput.h"

namespace tarnwell {

// The file the results go to, opened so that nothing is lost or changed that should not
// be. The bytes go to a temporary file beside the target first; Commit puts them in
// place, so a failure part-way, or no Commit at all, leaves the old target as it was.
//
// How they are put in place depends on what the path names:
// - the same file as one of the process's open descriptors (/dev/stdout under ">>", a
//   file the caller's shell opened): written through that descriptor, at its offset;
// - anything but a regular file (a device, a pipe): written in place;
// - a regular file with more than one link, owned by another user, or carrying extended
//   attributes or ACLs: the finished bytes are copied into it, so it keeps its owner,
//   links and attributes;
// - any other regular file, or none yet: the temporary file is renamed over it, with the
//   old file's permissions (less set-user-ID and set-group-ID) and group.
// A symbolic link is followed to the file it names and stays a link, but not one owned by
// another user in a sticky folder anyone may write to. A dangling or looping link, an
// empty path, and an existing file the user may not write are refused.
class ReplacingFile {
  public:
    explicit ReplacingFile(std::string path);  // throws std::system_error
    ~ReplacingFile();                          // removes the temporary file unless committed
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    int fd() const { return fd_; }
    // True when the bytes go to a temporary file of our own first (not a device or a
    // descriptor in place), so what was written can still be cut off again.
    bool OwnsTemporary() const { return !temporary_.empty(); }
    void Commit();  // throws std::system_error

    enum class Way { Rename, CopyInto, Direct };

  private:
    void OpenTemporary(const std::string& folder, const std::string& name, bool anywhere);
    void CopyIntoTarget();

    std::string path_;       // the file the bytes end up in (links followed)
    std::string temporary_;  // empty when the bytes go straight to the target
    int fd_ = -1;            // where the bytes are written now
    int targetFd_ = -1;      // CopyInto: the target, open for writing from the start
    int slot_ = -1;          // the temporary file's entry among those removed on interrupt
    Way way_ = Way::Rename;
    bool committed_ = false;
};

// Removes the temporary files of every ReplacingFile not yet committed. Safe to call from
// a signal handler, and just before the process ends without running destructors.
void RemoveUnfinishedOutputs() noexcept;

// On SIGINT, SIGTERM and SIGHUP: RemoveUnfinishedOutputs, then end with 128 + the signal.
void RemoveUnfinishedOutputsOnInterrupt();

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
