#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace tarnwell {

class LineSource;

// The members of an archive, read one after the other. The archive's own source reads no
// bytes: each member is a source of its own.
class MemberList {
  public:
    virtual ~MemberList() = default;
    // The archive's name, as its members' names begin.
    virtual const std::string& Name() const = 0;
    // Moves to the next member a run reads; false after the last. `name` is the member's
    // full name, ARCHIVE/MEMBER. Throws when the archive is damaged.
    virtual bool Next(std::string& name) = 0;
    // The current member, opened as a file is (a document as its text, an archive as its
    // members); valid until the next call of Next. Throws as opening a file does.
    virtual std::unique_ptr<LineSource> Open() = 0;
};

// Where the bytes of one input come from, read front to back. A source over a regular file
// can also read at an offset, which lets the scan read a long window again instead of
// keeping it in memory; a pipe cannot, and the scan then keeps what it needs.
class LineSource {
  public:
    virtual ~LineSource() = default;
    // Reads up to `capacity` bytes at the current position; 0 at the end. Throws
    // std::system_error with the system's description when reading fails.
    virtual std::size_t Read(char* into, std::size_t capacity) = 0;
    // True when ReadAt works.
    virtual bool CanReadAt() const { return false; }
    // Reads up to `capacity` bytes at `offset` without moving the current position.
    virtual std::size_t ReadAt(std::uint64_t offset, char* into, std::size_t capacity);
    // The whole text when it already lies in memory (no copy is then needed to read it).
    virtual std::optional<std::string_view> InMemory() const { return std::nullopt; }
    // The size when it is known beforehand (a regular file's size at the start).
    virtual std::optional<std::uint64_t> SizeHint() const { return std::nullopt; }
    // Where Read stands, in the offsets ReadAt takes.
    virtual std::uint64_t Offset() const { return 0; }
    // An archive's members, when the source is an archive.
    virtual MemberList* Members() { return nullptr; }
    // What was left out of the text while the rest was read (pages of a scan that could
    // not be read), for a notice; empty when nothing was. Told once.
    virtual std::string TakeNotice() { return {}; }
};

// A file descriptor as a source. Over a regular file it reads at offsets too (pread); over
// a pipe, a FIFO or a terminal it streams only.
class DescriptorSource : public LineSource {
  public:
    // Takes the descriptor; it is closed with the source when `owned`.
    DescriptorSource(int fd, bool owned);
    ~DescriptorSource() override;
    DescriptorSource(const DescriptorSource&) = delete;
    DescriptorSource& operator=(const DescriptorSource&) = delete;

    // Over a regular file this program has just opened, of the size its fstat gave: asks
    // the system nothing more.
    static std::unique_ptr<DescriptorSource> OverOpenedFile(int fd, std::uint64_t size);

    std::size_t Read(char* into, std::size_t capacity) override;
    bool CanReadAt() const override { return seekable_; }
    std::size_t ReadAt(std::uint64_t offset, char* into, std::size_t capacity) override;
    std::optional<std::uint64_t> SizeHint() const override { return size_; }
    std::uint64_t Offset() const override { return position_; }

  private:
    DescriptorSource(int fd, std::uint64_t size)
        : fd_(fd), owned_(true), seekable_(true), size_(size) {}

    int fd_;
    bool owned_;
    bool seekable_ = false;
    std::uint64_t position_ = 0;  // bytes read so far; ReadAt does not move it
    std::optional<std::uint64_t> size_;
};

// Text already in memory, as a source: a converted document, a test's input.
class MemorySource : public LineSource {
  public:
    explicit MemorySource(std::string text) : owned_(std::move(text)), text_(owned_) {}
    MemorySource(const MemorySource&) = delete;
    MemorySource& operator=(const MemorySource&) = delete;
    // The text must outlive the source.
    static std::unique_ptr<MemorySource> Viewing(std::string_view text) {
        return std::unique_ptr<MemorySource>(new MemorySource(text, 0));
    }

    std::size_t Read(char* into, std::size_t capacity) override;
    bool CanReadAt() const override { return true; }
    std::size_t ReadAt(std::uint64_t offset, char* into, std::size_t capacity) override;
    std::optional<std::string_view> InMemory() const override { return text_; }
    std::optional<std::uint64_t> SizeHint() const override { return text_.size(); }
    std::uint64_t Offset() const override { return position_; }

  private:
    MemorySource(std::string_view text, int) : text_(text) {}
    std::string owned_;
    std::string_view text_;
    std::size_t position_ = 0;
};

// The folder of the last file opened, kept open so that the next file of the same folder is
// opened by its name alone: the system then looks up one name instead of the whole path.
// Held for the length of one run, by one thread.
class FolderHandle {
  public:
    FolderHandle() = default;
    ~FolderHandle();
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;

    // Where to open `path` from: a folder descriptor (or AT_FDCWD) and the name to open
    // relative to it. The name points into `path`.
    std::pair<int, const char*> Locate(const std::string& path);

  private:
    std::string folder_;
    int fd_ = -1;
};

// A file by its device and inode, whatever its names.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The files a run writes its results to. A regular file among its inputs that is one of
// them is refused: reading it would read the run's own rows back, without end while they
// grow.
using OutputFiles = std::vector<FileIdentity>;
inline constexpr const char* kInputIsOutput = "input file is also the output";

namespace RFTSFSO {

// Opens an input file for the run: the one place where a path becomes a source of lines.
// Throws std::system_error with the system's description when the path cannot be opened,
// names a folder (EISDIR), or names something other than a regular file (Failure "Not a
// regular file"). With `streams`, a named pipe or a device is read as a stream instead,
// and opening a named pipe waits for its writer.
// `folder`, when given, is where the previous file was opened from. A regular file among
// `outputs` is refused (Failure kInputIsOutput).
std::unique_ptr<LineSource> OpenTextFile(const std::string& path, bool streams = false,
                                         FolderHandle* folder = nullptr,
                                         const OutputFiles* outputs = nullptr);

// Throws Failure kInputIsOutput when the opened regular file `info` is among `outputs`.
void RefuseIfOutput(const struct stat& info, const OutputFiles* outputs);

}  // namespace RFTSFSO
}  // namespace tarnwell
