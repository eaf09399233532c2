#include "engine/OpenInput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "engine/BinaryFile.h"
#include "engine/MemoryBudget.h"
#include "engine/documents/Documents.h"
#include "window/ErrorReport.h"

namespace tarnwell {
namespace {

constexpr const char* kTooLarge = "The document does not fit into memory";

// A stream whose first bytes were read ahead to tell its kind: serves them again, then
// the rest of the stream.
class HeadThenStream final : public LineSource {
  public:
    HeadThenStream(std::string head, std::unique_ptr<LineSource> rest)
        : head_(std::move(head)), rest_(std::move(rest)) {}

    std::size_t Read(char* into, std::size_t capacity) override {
        std::size_t n = 0;
        if (served_ < head_.size()) {
            n = std::min(capacity, head_.size() - served_);
            std::memcpy(into, head_.data() + served_, n);
            served_ += n;
        } else {
            n = rest_->Read(into, capacity);
        }
        offset_ += n;
        return n;
    }
    std::uint64_t Offset() const override { return offset_; }

  private:
    std::string head_;
    std::size_t served_ = 0;  // bytes of head_ already read
    std::unique_ptr<LineSource> rest_;
    std::uint64_t offset_ = 0;
};

// A document's text, held against the process's memory account while the scan reads it.
class AccountedText final : public MemorySource {
  public:
    AccountedText(std::string text, std::size_t accounted)
        : MemorySource(std::move(text)), accounted_(accounted) {}
    ~AccountedText() override { ProcessMemory().Give(accounted_); }

  private:
    std::size_t accounted_;
};

std::unique_ptr<LineSource> OpenStreamOrFile(const std::string& path, bool streams,
                                             FolderHandle* folder) {
    if (streams && path == kStandardInputPath) {
        return std::make_unique<DescriptorSource>(STDIN_FILENO, false);
    }
    return RFTSFSO::OpenTextFile(path, streams, folder);
}

// Appends what `source` reads, from where it stands to its end or until `limit` bytes are
// held; false when the source holds more than `limit`.
bool ReadOn(LineSource& source, std::string& bytes, std::size_t limit) {
    constexpr std::size_t kChunk = std::size_t(1) << 16;
    for (;;) {
        const std::size_t held = bytes.size();
        const std::size_t want = std::min(kChunk, limit - std::min(limit, held) + 1);
        bytes.resize(held + want);
        const std::size_t n = source.Read(bytes.data() + held, want);
        bytes.resize(held + n);
        if (n == 0) return true;
        if (bytes.size() > limit) return false;
    }
}

// What the process's memory budget has left.
std::size_t BudgetLeft() {
    MemoryAccount& memory = ProcessMemory();
    return memory.Budget() - std::min(memory.Budget(), memory.Used());
}

// The text of a document whose bytes are all held, or the bytes when they are no document
// this reads; held against the memory account while the scan reads it.
std::unique_ptr<LineSource> DocumentText(std::string bytes, const std::string& path,
                                         std::size_t left, const std::function<void()>& yield) {
    std::optional<std::string> text =
        documents::ConvertToText(bytes, path, left - std::min(left, bytes.size()), yield);
    // An archive of a kind this does not open gives nothing but junk as bytes.
    if (!text &&
        !binary::IdentifyStart(std::string_view(bytes).substr(0, binary::kStartBytes)).IsText()) {
        throw Notice(kBinaryFileSkipped);
    }
    std::string kept = text ? std::move(*text) : std::move(bytes);
    const std::size_t size = kept.size();
    if (!ProcessMemory().TryTake(size)) throw Failure(kTooLarge);
    return std::make_unique<AccountedText>(std::move(kept), size);
}

}  // namespace

std::unique_ptr<LineSource> OpenInput(const std::string& path, const InputOptions& options,
                                      const std::function<void()>& yield, FolderHandle* folder) {
    std::unique_ptr<LineSource> source = OpenStreamOrFile(path, options.streams, folder);
    if (!options.documents) return source;

    // The first bytes tell a document; a file is asked at its start, a stream read ahead.
    std::string head(documents::kHeadBytes, '\0');
    std::size_t got = 0;
    bool whole = false;  // the head holds the whole input
    if (source->CanReadAt()) {
        const std::uint64_t start = source->Offset();  // standard input may be read from
        const std::optional<std::uint64_t> size = source->SizeHint();
        while (got < head.size()) {
            const std::size_t want = head.size() - got;
            const std::size_t n = source->ReadAt(start + got, head.data() + got, want);
            got += n;
            // A file read short just where its size said it ends needs no second read to
            // see its end.
            if (n == 0 || (n < want && size && start + got == *size)) {
                whole = true;
                break;
            }
        }
        head.resize(got);
    } else {
        head.clear();
        ReadOn(*source, head, documents::kHeadBytes - 1);  // stops at kHeadBytes
    }
    if (documents::Detect(head, path).IsPlainText()) {
        if (!binary::IdentifyStart(head).IsText()) throw Notice(kBinaryFileSkipped);
        // A small file was read whole already: it is scanned from memory, not read again.
        if (whole) return std::make_unique<MemorySource>(std::move(head));
        if (source->CanReadAt()) return source;
        return std::make_unique<HeadThenStream>(std::move(head), std::move(source));
    }

    // A document: all its bytes, then its text, each within what the budget has left.
    const std::size_t left = BudgetLeft();
    std::string bytes;
    if (source->CanReadAt()) {
        if (source->SizeHint() && *source->SizeHint() > left) throw Failure(kTooLarge);
    } else {
        bytes = std::move(head);
    }
    if (!ReadOn(*source, bytes, left)) throw Failure(kTooLarge);
    return DocumentText(std::move(bytes), path, left, yield);
}

std::unique_ptr<LineSource> OpenReadInput(const std::string& path, std::string_view content,
                                          const InputOptions& options,
                                          const std::function<void()>& yield) {
    if (!options.documents) return MemorySource::Viewing(content);
    const std::string_view head = content.substr(0, documents::kHeadBytes);
    if (documents::Detect(head, path).IsPlainText()) {
        if (!binary::IdentifyStart(head).IsText()) throw Notice(kBinaryFileSkipped);
        return MemorySource::Viewing(content);
    }
    const std::size_t left = BudgetLeft();
    if (content.size() > left) throw Failure(kTooLarge);
    return DocumentText(std::string(content), path, left, yield);
}

}  // namespace tarnwell
