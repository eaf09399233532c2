#include "engine/OpenInput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>
#include <system_error>
#include <utility>

#include "engine/BinaryFile.h"
#include "engine/Errors.h"
#include "engine/ExtractionRun.h"
#include "engine/MemoryBudget.h"
#include "engine/documents/Archives.h"
#include "engine/documents/Converters.h"
#include "engine/documents/Documents.h"
#include "engine/documents/MailHeaders.h"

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
    AccountedText(std::string text, std::size_t accounted, std::string notice)
        : MemorySource(std::move(text)), accounted_(accounted), notice_(std::move(notice)) {}
    ~AccountedText() override { ProcessMemory().Give(accounted_); }
    std::string TakeNotice() override { return std::exchange(notice_, {}); }

  private:
    std::size_t accounted_;
    std::string notice_;  // what the conversion left out
};

std::unique_ptr<LineSource> OpenStreamOrFile(const std::string& path, const InputOptions& options,
                                             FolderHandle* folder) {
    if (options.streams && path == kStandardInputPath) {
        struct stat info {};
        if (options.outputs && ::fstat(STDIN_FILENO, &info) == 0) {
            RFTSFSO::RefuseIfOutput(info, options.outputs);
        }
        return std::make_unique<DescriptorSource>(STDIN_FILENO, false);
    }
    return RFTSFSO::OpenTextFile(path, options.streams, folder, options.outputs);
}

// Appends what `source` reads, from where it stands to its end or until `limit` bytes are
// held; false when the source holds more than `limit`.
bool ReadOn(LineSource& source, std::string& bytes, std::size_t limit) {
    constexpr std::size_t kChunk = std::size_t(1) << 16;
    // Where the size is known, room for all of it at once (and a byte more, where the end
    // shows), instead of growing step by step and moving what was read each time.
    const std::optional<std::uint64_t> size = source.SizeHint();
    const std::uint64_t at = source.Offset();
    if (size && *size >= at && *size - at < limit) {
        bytes.reserve(bytes.size() + static_cast<std::size_t>(*size - at) + 1);
    }
    for (;;) {
        const std::size_t held = bytes.size();
        // Reads fill the room there is, at least a chunk at a time.
        const std::size_t step = std::max(kChunk, bytes.capacity() - held);
        const std::size_t want = std::min(step, limit - std::min(limit, held) + 1);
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

// The memory of one OCR recogniser, taken for the rest of the run when it is made.
bool TakeOcrMemory() {
    return ProcessMemory().TryTake(kOcrReaderBytes);
}

// How an input is being opened: the run's options and how deep in containers it lies.
struct Opening {
    const InputOptions& options;
    const std::function<void()>& yield;
    int containers = 0;  // archives and compressed files around the input
};

std::unique_ptr<LineSource> OpenContent(std::unique_ptr<LineSource> source, const std::string& name,
                                        std::string_view detectPath, const Opening& opening);

// An archive being read and what it is read from; the reader goes first.
struct ArchiveState {
    ~ArchiveState() {
        reader.reset();
        ProcessMemory().Give(accounted);
    }
    std::unique_ptr<LineSource> input;  // the stream of a tar archive or compressed file
    std::string bytes;                  // a ZIP archive, held whole
    std::size_t accounted = 0;          // of bytes, against the process's memory account
    std::unique_ptr<documents::ArchiveReader> reader;
    // What the members have inflated to together, and the most they may (0: no limit). A
    // ZIP archive's members may share their compressed bytes, a few kilobytes standing for
    // gigabytes: past the limit the archive's remaining members are not read.
    std::uint64_t inflated = 0;
    std::uint64_t mostInflated = 0;
    bool exhausted = false;
    // Reading the current member failed, which was reported with the member: the archive
    // failing after it is the same damage.
    bool memberFailed = false;
};

// The most a ZIP archive's members may inflate to together: far more than any real archive
// of letters (text compresses some ten times), far less than the work a bomb asks for.
std::uint64_t MostInflated(std::size_t archiveSize) {
    constexpr std::uint64_t kFactor = 200;
    constexpr std::uint64_t kFloor = std::uint64_t(64) << 20;
    return std::max<std::uint64_t>(kFloor, std::uint64_t(archiveSize) * kFactor);
}

// The content of the current member of an archive (of a compressed file, its one member).
// A member read as a stream holds little memory whatever its size; one read whole is held
// to the memory budget by its reader. Past `limit` (when set), the member is refused.
class MemberSource final : public LineSource {
  public:
    MemberSource(std::shared_ptr<ArchiveState> archive, std::uint64_t limit)
        : archive_(std::move(archive)), limit_(limit) {}
    std::size_t Read(char* into, std::size_t capacity) override {
        std::size_t n = 0;
        try {
            n = archive_->reader->Read(into, capacity);
        } catch (...) {
            archive_->memberFailed = true;
            throw;
        }
        offset_ += n;
        if (limit_ > 0 && offset_ > limit_) throw Failure(documents::failures::kArchiveBomb);
        ArchiveState& archive = *archive_;
        archive.inflated += n;
        if (archive.mostInflated > 0 && archive.inflated > archive.mostInflated) {
            archive.exhausted = true;
            throw Failure(documents::failures::kArchiveInflatesTooMuch);
        }
        return n;
    }
    std::uint64_t Offset() const override { return offset_; }

  private:
    std::shared_ptr<ArchiveState> archive_;
    std::uint64_t limit_;
    std::uint64_t offset_ = 0;
};

// A path that would lead out of a folder the archive were unpacked into: absolute, with a
// drive, or with a ".." part (either separator counts).
bool LeavesArchive(std::string_view member) {
    if (member.empty() || member.front() == '/' || member.front() == '\\') return true;
    if (member.size() >= 2 && member[1] == ':') return true;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = member.find_first_of("/\\", start);
        if (member.substr(start, end - start) == "..") return true;
        if (end == std::string_view::npos) return false;
        start = end + 1;
    }
}

std::string_view FileNameOf(std::string_view member) {
    const std::size_t slash = member.find_last_of('/');
    return slash == std::string_view::npos ? member : member.substr(slash + 1);
}

class ArchiveSource final : public LineSource, public MemberList {
  public:
    ArchiveSource(std::shared_ptr<ArchiveState> archive, std::string name, bool firstPending,
                  std::string first, const Opening& opening)
        : archive_(std::move(archive)),
          name_(std::move(name)),
          pending_(firstPending),
          member_(std::move(first)),
          options_(opening.options),
          yield_(opening.yield),
          containers_(opening.containers) {}

    std::size_t Read(char*, std::size_t) override { return 0; }
    MemberList* Members() override { return this; }
    const std::string& Name() const override { return name_; }

    bool Next(std::string& name) override {
        for (;;) {
            if (archive_->exhausted) return false;
            if (pending_) {
                pending_ = false;
            } else {
                bool more = false;
                try {
                    more = archive_->reader->Next(member_);
                } catch (const OperationAbandoned&) {
                    throw;
                } catch (...) {
                    // A member that could not be read leaves a stream behind it that cannot
                    // be read either: its one report says so already.
                    if (archive_->memberFailed) return false;
                    throw;
                }
                archive_->memberFailed = false;
                if (!more) return false;
            }
            std::string_view member = member_;
            while (member.substr(0, 2) == "./") member.remove_prefix(2);
            const std::string_view file = FileNameOf(member);
            if (file.empty() || file.front() == '.' || file.front() == '~') continue;
            if (options_.takesMember && !options_.takesMember(member)) continue;
            name = name_ + "/" + std::string(member);
            current_ = name;
            path_ = std::string(member);
            return true;
        }
    }

    std::unique_ptr<LineSource> Open() override {
        if (LeavesArchive(path_)) throw Failure(documents::failures::kMemberLeavesArchive);
        const Opening inner{options_, yield_, containers_};
        return OpenContent(std::make_unique<MemberSource>(archive_, options_.mostInflatedBytes),
                           current_, path_, inner);
    }

  private:
    std::shared_ptr<ArchiveState> archive_;
    std::string name_;
    bool pending_;         // member_ is the first member, read to tell a stream from an archive
    std::string member_;   // the member's name as the archive gives it
    std::string path_;     // the same without a leading "./"
    std::string current_;  // its full name
    const InputOptions options_;
    const std::function<void()> yield_;
    int containers_;  // around the members, this archive included
};

// An mbox, held whole: its messages are its members, named MBOX/1, MBOX/2, ... in order,
// each read as a message.
class MboxSource final : public LineSource, public MemberList {
  public:
    MboxSource(std::string bytes, std::size_t accounted, std::string name, const Opening& opening)
        : bytes_(std::move(bytes)),
          accounted_(accounted),
          name_(std::move(name)),
          options_(opening.options),
          yield_(opening.yield),
          containers_(opening.containers + 1) {}
    ~MboxSource() override { ProcessMemory().Give(accounted_ + unescapedBytes_); }

    std::size_t Read(char*, std::size_t) override { return 0; }
    MemberList* Members() override { return this; }
    const std::string& Name() const override { return name_; }

    bool Next(std::string& name) override {
        if (next_ >= bytes_.size()) return false;
        const std::size_t end = documents::MboxMessageEnd(bytes_, next_);
        // The message without its separator line, so that it is read as one message.
        const std::size_t separatorEnd = bytes_.find('\n', next_);
        const std::size_t begin =
            std::min(end, separatorEnd == std::string::npos ? bytes_.size() : separatorEnd + 1);
        message_ = std::string_view(bytes_).substr(begin, end - begin);
        next_ = end;
        // Its lines as they were before the mbox escaped them (">From " for "From ").
        unescaped_.reset();
        ProcessMemory().Give(unescapedBytes_);
        unescapedBytes_ = 0;
        unescaped_ = documents::MboxUnescaped(message_);
        if (unescaped_) {
            if (!ProcessMemory().TryTake(unescaped_->size())) {
                unescaped_.reset();
                throw Failure(kTooLarge);
            }
            unescapedBytes_ = unescaped_->size();
            message_ = *unescaped_;
        }
        name = current_ = name_ + "/" + std::to_string(++count_);
        return true;
    }

    std::unique_ptr<LineSource> Open() override {
        const Opening inner{options_, yield_, containers_};
        return OpenContent(MemorySource::Viewing(message_), current_, "message.eml", inner);
    }

  private:
    std::string bytes_;
    std::size_t accounted_;  // of bytes_, against the process's memory account
    std::string name_;
    const InputOptions options_;
    const std::function<void()> yield_;
    int containers_;                        // around the messages, this mbox included
    std::size_t next_ = 0;                  // where the next message begins
    std::string_view message_;              // the current message
    std::optional<std::string> unescaped_;  // the current message's text, when it differs
    std::size_t unescapedBytes_ = 0;        // taken from the memory account for it
    std::string current_;                   // its full name
    std::uint64_t count_ = 0;               // messages met
};

// The name a compressed file's content goes by for detection: without the compressor's
// extension (letters.eml.gz is read as letters.eml).
std::string_view WithoutCompressorExtension(std::string_view path) {
    for (const std::string_view extension : {".gz", ".bz2", ".xz", ".zst", ".lz4"}) {
        if (path.size() > extension.size() &&
            path.substr(path.size() - extension.size()) == extension) {
            return path.substr(0, path.size() - extension.size());
        }
    }
    return path;
}

// An archive or compressed file, read from `state` (whose input or bytes are set): a
// compressed file is opened as its content, an archive as its members.
std::unique_ptr<LineSource> OpenArchive(std::shared_ptr<ArchiveState> state,
                                        const std::string& name, std::string_view detectPath,
                                        const Opening& opening) {
    if (opening.containers >= kMostContainers) {
        throw documents::DocumentError(documents::failures::kNestedTooDeeply);
    }
    std::string first;
    const bool any = state->reader->Next(first);
    // Bytes that start like a compressed stream and that libarchive passes through as they
    // are, no filter taking them (a stream cut inside its header), are a damaged stream.
    if (any && state->reader->IsCompressedStream() && state->reader->Levels() == 0) {
        throw documents::DocumentError(documents::failures::kDamagedArchive);
    }
    // libarchive opens a gzip file in a gzip file in one: each filter counts as a level.
    // Whatever it makes of the bytes, opening counts as one at least, so that bytes passed
    // through as they are cannot be opened again without end.
    const int containers = opening.containers + std::max(1, state->reader->Levels());
    if (containers > kMostContainers) {
        throw documents::DocumentError(documents::failures::kNestedTooDeeply);
    }
    const Opening inner{opening.options, opening.yield, containers};
    if (any && state->reader->IsCompressedStream()) {
        return OpenContent(
            std::make_unique<MemberSource>(std::move(state), opening.options.mostInflatedBytes),
            name, WithoutCompressorExtension(detectPath), inner);
    }
    return std::make_unique<ArchiveSource>(std::move(state), name, any, std::move(first), inner);
}

// The text of a document whose bytes are all held, or the bytes when they are no document
// this reads, or the members of a ZIP archive that is no document; held against the memory
// account while the scan reads it.
std::unique_ptr<LineSource> DocumentText(std::string bytes, const std::string& name,
                                         std::string_view detectPath, std::size_t left,
                                         const Opening& opening) {
    const documents::Format format =
        documents::Detect(std::string_view(bytes).substr(0, documents::kHeadBytes), detectPath)
            .format;
    if (format == documents::Format::Email && documents::StartsMbox(bytes)) {
        if (opening.containers >= kMostContainers) {
            throw documents::DocumentError(documents::failures::kNestedTooDeeply);
        }
        const std::size_t size = bytes.size();
        if (!ProcessMemory().TryTake(size)) throw Failure(kTooLarge);
        return std::make_unique<MboxSource>(std::move(bytes), size, name, opening);
    }
    std::optional<std::string> text;
    std::string notice;
    if (opening.options.convert) {
        documents::ReadOptions read;
        read.ocr = opening.options.ocr;
        read.pagesNotRead = [&](const std::string& pages) { notice = "not read: " + pages; };
        bool first = true;
        read.takeOcrMemory = &TakeOcrMemory;
        read.pageDone = opening.options.pageDone;
        read.readingScan = [&](int page) {
            if (opening.options.readingScan) opening.options.readingScan(name, page, first);
            first = false;
        };
        try {
            text = documents::ConvertToText(bytes, detectPath, left - std::min(left, bytes.size()),
                                            opening.yield, read);
        } catch (const documents::DocumentNotice& told) {
            throw Notice(told.what());
        }
    }
    // Unconverted (--list-files), an Office package is still a file, not an archive of its
    // parts: its list of content types or its mimetype entry comes first.
    if (!opening.options.convert && format == documents::Format::Zip) {
        const std::string_view head = std::string_view(bytes).substr(0, documents::kHeadBytes);
        if (head.find("[Content_Types].xml") != std::string_view::npos ||
            (head.size() >= 38 && head.substr(30, 8) == "mimetype")) {
            return std::make_unique<MemorySource>(std::string());
        }
    }
    if (!text && format == documents::Format::Zip) {
        auto state = std::make_shared<ArchiveState>();
        if (!ProcessMemory().TryTake(bytes.size())) throw Failure(kTooLarge);
        state->accounted = bytes.size();
        state->bytes = std::move(bytes);
        state->mostInflated = MostInflated(state->bytes.size());
        state->reader = documents::OpenArchive(state->bytes);
        return OpenArchive(std::move(state), name, detectPath, opening);
    }
    // An archive of a kind this does not open gives nothing but junk as bytes.
    if (!text &&
        !binary::IdentifyStart(std::string_view(bytes).substr(0, binary::kStartBytes)).IsText()) {
        throw Notice(kBinaryFileSkipped);
    }
    std::string kept = text ? std::move(*text) : std::move(bytes);
    const std::size_t size = kept.size();
    if (!ProcessMemory().TryTake(size)) throw Failure(kTooLarge);
    return std::make_unique<AccountedText>(std::move(kept), size, std::move(notice));
}

// A ZIP archive in a file, read member by member where it lies instead of held whole: its
// directory is read from the end, each member where it starts. None (the source untouched)
// for an Office package, which is converted from its bytes, and for what the archive reader
// does not list to its end (the whole bytes then meet it as before).
std::unique_ptr<LineSource> ZipInPlace(std::unique_ptr<LineSource>& source, const std::string& name,
                                       std::string_view detectPath, const Opening& opening) {
    const std::optional<std::uint64_t> size = source->SizeHint();
    if (!size || !source->CanReadAt() || source->InMemory() || source->Offset() != 0) {
        return nullptr;
    }
    const auto readAt = [](LineSource& from, std::uint64_t offset, char* into,
                           std::size_t capacity) {
        std::size_t got = 0;
        while (got < capacity) {
            const std::size_t n = from.ReadAt(offset + got, into + got, capacity - got);
            if (n == 0) break;
            got += n;
        }
        return got;
    };
    // The parts that make an Office package (its list of content types, a word body, an
    // OpenDocument's mimetype) send it to the converters.
    try {
        LineSource& from = *source;
        const auto names = documents::OpenArchive(
            documents::ArchiveFile{[&](std::uint64_t offset, char* into, std::size_t capacity) {
                                       return readAt(from, offset, into, capacity);
                                   },
                                   *size});
        std::string member;
        while (names->Next(member)) {
            if (member == "[Content_Types].xml" || member == "word/document.xml" ||
                member == "mimetype") {
                return nullptr;
            }
        }
        if (names->IsCompressedStream()) return nullptr;
    } catch (const documents::DocumentError&) {
        return nullptr;
    }
    std::shared_ptr<LineSource> input = std::move(source);
    auto state = std::make_shared<ArchiveState>();
    state->mostInflated = MostInflated(static_cast<std::size_t>(
        std::min<std::uint64_t>(*size, std::numeric_limits<std::size_t>::max())));
    state->reader = documents::OpenArchive(documents::ArchiveFile{
        [input, readAt](std::uint64_t offset, char* into, std::size_t capacity) {
            return readAt(*input, offset, into, capacity);
        },
        *size});
    return OpenArchive(std::move(state), name, detectPath, opening);
}

// Opens what a source holds: plain text as it is, a document as its text, a compressed
// file as its content, an archive as its members. `name` names the input in the run,
// `detectPath` is the path whose extension detection looks at.
std::unique_ptr<LineSource> OpenContent(std::unique_ptr<LineSource> source, const std::string& name,
                                        std::string_view detectPath, const Opening& opening) {
    // The first bytes tell a document; a file is asked at its start, a stream read ahead.
    std::string head;
    std::size_t got = 0;
    bool whole = false;  // the head holds the whole input
    if (source->CanReadAt()) {
        const std::uint64_t start = source->Offset();  // standard input may be read from
        const std::optional<std::uint64_t> size = source->SizeHint();
        // A file smaller than the head needs room for its bytes only (and one more, that
        // shows its end), not a whole head cleared first.
        std::size_t room = documents::kHeadBytes;
        if (size && *size >= start && *size - start < room) {
            room = static_cast<std::size_t>(*size - start) + 1;
        }
        head.resize(room);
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
            // The file grew past its size: its head is read as a whole head.
            if (got == head.size()) head.resize(documents::kHeadBytes);
        }
        head.resize(got);
    } else {
        head.clear();
        ReadOn(*source, head, documents::kHeadBytes - 1);  // stops at kHeadBytes
    }
    if (documents::IsArchiveOrCompressed(head)) {
        // Read as a stream, never whole: an archive may be far larger than memory.
        std::shared_ptr<LineSource> input;
        if (source->CanReadAt()) {
            input = std::move(source);
        } else {
            input = std::make_shared<HeadThenStream>(std::move(head), std::move(source));
        }
        auto state = std::make_shared<ArchiveState>();
        state->reader = documents::OpenArchive(
            [input](char* into, std::size_t capacity) { return input->Read(into, capacity); });
        return OpenArchive(std::move(state), name, detectPath, opening);
    }
    if (documents::Detect(head, detectPath).IsPlainText()) {
        if (!binary::IdentifyStart(head).IsText()) throw Notice(kBinaryFileSkipped);
        // A small file was read whole already: it is scanned from memory, not read again.
        if (whole) return std::make_unique<MemorySource>(std::move(head));
        if (source->CanReadAt()) return source;
        return std::make_unique<HeadThenStream>(std::move(head), std::move(source));
    }

    if (documents::Detect(head, detectPath).format == documents::Format::Zip) {
        if (std::unique_ptr<LineSource> archive = ZipInPlace(source, name, detectPath, opening)) {
            return archive;
        }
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
    return DocumentText(std::move(bytes), name, detectPath, left, opening);
}

}  // namespace

std::unique_ptr<LineSource> OpenInput(const std::string& path, const InputOptions& options,
                                      const std::function<void()>& yield, FolderHandle* folder) {
    std::unique_ptr<LineSource> source = OpenStreamOrFile(path, options, folder);
    if (!options.documents) return source;
    return OpenContent(std::move(source), path, path, Opening{options, yield});
}

std::unique_ptr<LineSource> OpenReadInput(const std::string& path, std::string_view content,
                                          const InputOptions& options,
                                          const std::function<void()>& yield) {
    if (!options.documents) return MemorySource::Viewing(content);
    const std::string_view head = content.substr(0, documents::kHeadBytes);
    if (!documents::IsArchiveOrCompressed(head) && documents::Detect(head, path).IsPlainText()) {
        if (!binary::IdentifyStart(head).IsText()) throw Notice(kBinaryFileSkipped);
        return MemorySource::Viewing(content);
    }
    const std::size_t left = BudgetLeft();
    if (content.size() > left) throw Failure(kTooLarge);
    return OpenContent(std::make_unique<MemorySource>(std::string(content)), path, path,
                       Opening{options, yield});
}

void ThrowNotice(LineSource& source) {
    const std::string notice = source.TakeNotice();
    if (!notice.empty()) throw Notice(notice);
}

void ReadInput(LineSource& source, Trap& trap,
               const std::function<void(const std::string& name)>& begin,
               const std::function<void(LineSource& source)>& scan, const StepRunner& aside) {
    MemberList* members = source.Members();
    if (!members) {
        scan(source);
        return;
    }
    const auto step = [&](const std::function<void()>& work) {
        if (aside) {
            aside(work);
        } else {
            work();
        }
    };
    for (;;) {
        std::string name;
        bool more = false;
        try {
            step([&] { more = members->Next(name); });
            if (!more) return;
        } catch (const OperationAbandoned&) {
            throw;
        } catch (...) {
            begin(members->Name());
            trap.Reading(kReadStatement, [] { throw; });
            return;
        }
        begin(name);
        std::unique_ptr<LineSource> member;
        trap.Reading(kReadStatement, [&] { step([&] { member = members->Open(); }); });
        if (member) trap.Reading(kReadStatement, [&] { ThrowNotice(*member); });
        if (member) ReadInput(*member, trap, begin, scan, aside);
    }
}

}  // namespace tarnwell
