// The archive readers of the archives module: libarchive over memory or a read function,
// with the ZIP and tar formats, the gzip, bzip2, xz, zstd and lz4 filters, and the raw
// format for a compressed stream that holds no archive.
#include <archive.h>
#include <archive_entry.h>

#include <locale.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <vector>

#include "engine/documents/ArchiveModule.h"
#include "engine/documents/Converters.h"

namespace tarnwell::documents {
namespace {

// Member names come out as UTF-8 whatever the program's locale: libarchive converts them
// to the locale's character set, which this thread sets to UTF-8 while it asks for them (the
// C locale would lose every name that is not ASCII). Another thread's locale is untouched.
class Utf8Names {
  public:
    Utf8Names() : previous_(utf8() ? ::uselocale(utf8()) : nullptr) {}
    ~Utf8Names() {
        if (previous_) ::uselocale(previous_);
    }
    Utf8Names(const Utf8Names&) = delete;
    Utf8Names& operator=(const Utf8Names&) = delete;

  private:
    static locale_t utf8() {
        static const locale_t locale = [] {
            locale_t made = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
            return made ? made : ::newlocale(LC_CTYPE_MASK, "en_US.UTF-8", nullptr);
        }();
        return locale;
    }
    locale_t previous_;
};

class Reader {
  public:
    Reader() : archive_(archive_read_new()) {}
    ~Reader() {
        if (archive_) archive_read_free(archive_);
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Only decoders built into libarchive: a filter it would run as an outside program
    // (ARCHIVE_WARN) is not wanted, and the open then fails for such a stream.
    bool Configure(bool zip, std::string* error) {
        if (!archive_) {
            *error = failures::kTooLarge;
            return false;
        }
        using Support = int (*)(struct archive*);
        for (Support filter : {archive_read_support_filter_gzip, archive_read_support_filter_bzip2,
                               archive_read_support_filter_xz, archive_read_support_filter_zstd,
                               archive_read_support_filter_lz4}) {
            if (filter(archive_) != ARCHIVE_OK) {
                *error = failures::kDamagedArchive;
                return false;
            }
        }
        // A ZIP archive is read from memory, found by its first bytes; a stream's content
        // that is a ZIP archive (a compressed DOCX file) is its one member, read as what it is.
        if (zip) {
            archive_read_support_format_zip(archive_);
            // Names without the ZIP's UTF-8 flag are in the DOS code page, as archivers write.
            archive_read_set_format_option(archive_, "zip", "hdrcharset", "CP437");
        }
        archive_read_support_format_tar(archive_);
        archive_read_support_format_raw(archive_);
        return true;
    }

    bool OpenMemory(const char* bytes, std::size_t size, std::string* error) {
        Utf8Names names;
        return Configure(true, error) &&
               Opened(archive_read_open_memory(archive_, bytes, size), error);
    }

    bool OpenInput(ArchiveInput* input, std::string* error) {
        input_ = input;
        buffer_.resize(std::size_t(1) << 16);
        Utf8Names names;
        return Configure(false, error) &&
               Opened(archive_read_open(archive_, this, nullptr, &Reader::ReadInput, nullptr),
                      error);
    }

    // A ZIP archive (or what else the memory reader takes) read at offsets: libarchive's
    // seekable ZIP reader finds the members from the directory at the end, as it does in
    // memory, and reads each where it lies.
    bool OpenFile(ArchiveFile* file, std::string* error) {
        file_ = file;
        buffer_.resize(std::size_t(1) << 16);
        Utf8Names names;
        return Configure(true, error) &&
               Opened(archive_read_set_read_callback(archive_, &Reader::ReadFile), error) &&
               Opened(archive_read_set_seek_callback(archive_, &Reader::SeekFile), error) &&
               Opened(archive_read_set_callback_data(archive_, this), error) &&
               Opened(archive_read_open1(archive_), error);
    }

    int Next(std::string* name, std::string* error) {
        Utf8Names names;
        while (!ended_) {
            archive_entry* entry = nullptr;
            const int status = archive_read_next_header(archive_, &entry);
            if (status == ARCHIVE_EOF) break;
            if (status < ARCHIVE_WARN) return Fail(error);
            compressed_ = archive_format(archive_) == ARCHIVE_FORMAT_RAW;
            if (archive_entry_filetype(entry) != AE_IFREG && !compressed_) continue;
            const char* path = archive_entry_pathname(entry);
            if (!path) path = archive_entry_pathname_utf8(entry);
            // A name that is not text in its character set is still a member to read.
            *name = path ? path : "(member with an unreadable name)";
            encrypted_ = archive_entry_is_encrypted(entry) != 0;
            return 1;
        }
        // libarchive refuses to be asked again after its end: this reader answers the same.
        ended_ = true;
        return 0;
    }

    // The containers this reader opened in one: its filters (a gzip of a gzip is two) and the
    // archive inside them, a compressed tar archive counting as one.
    int Levels() const {
        const int filters = std::max(0, archive_filter_count(archive_) - 1);
        const bool archive = archive_format(archive_) != ARCHIVE_FORMAT_RAW;
        return std::max(filters, archive ? 1 : 0);
    }

    long Read(char* into, std::size_t capacity, std::string* error) {
        if (encrypted_) {
            *error = failures::kEncryptedMember;
            return -1;
        }
        const la_ssize_t n = archive_read_data(archive_, into, capacity);
        if (n < 0) {
            // libarchive reads the common ZIP methods (stored, deflate, bzip2, xz, lzma,
            // zstd) but not all, deflate64 among them: such a member is not damaged.
            const char* why = archive_error_string(archive_);
            if (why && std::strstr(why, "Unsupported ZIP compression method")) {
                *error = failures::kUnsupportedMethod;
                return -1;
            }
            return Fail(error);
        }
        return static_cast<long>(n);
    }

    bool IsCompressedStream() const { return compressed_; }

  private:
    bool Opened(int status, std::string* error) {
        if (status == ARCHIVE_OK) return true;
        // A compressed stream that holds nothing (an empty gzip file): each of the formats
        // read takes any content, so a filter found with no format (libarchive says EILSEQ)
        // is an empty content.
        if (archive_errno(archive_) == EILSEQ && archive_filter_count(archive_) > 1 &&
            inputFailure_.empty()) {
            ended_ = true;
            return true;
        }
        Fail(error);
        return false;
    }

    int Fail(std::string* error) {
        // The reason the input failed, when it was the input; else what libarchive says.
        if (!inputFailure_.empty()) {
            *error = inputFailure_;
        } else {
            *error = failures::kDamagedArchive;
            if (const char* why = archive_error_string(archive_)) {
                *error += " (";
                *error += why;
                *error += ")";
            }
        }
        return -1;
    }

    // Called from a callback's catch block: keeps what reading the input threw, for the
    // report, and tells libarchive the read failed.
    la_ssize_t FailReading(struct archive* archive) {
        try {
            throw;
        } catch (const std::exception& e) {
            inputFailure_ = e.what();
        } catch (...) {
            inputFailure_ = failures::kDamagedArchive;
        }
        archive_set_error(archive, EIO, "%s", inputFailure_.c_str());
        return -1;
    }

    static la_ssize_t ReadInput(struct archive* archive, void* self, const void** buffer) {
        auto& reader = *static_cast<Reader*>(self);
        try {
            const std::size_t n = (*reader.input_)(reader.buffer_.data(), reader.buffer_.size());
            *buffer = reader.buffer_.data();
            return static_cast<la_ssize_t>(n);
        } catch (...) {
            return reader.FailReading(archive);
        }
    }

    // Reads on from where the archive stands; where that is within the bytes read last (the
    // next member's header after a small member), those are handed on again instead.
    static la_ssize_t ReadFile(struct archive* archive, void* self, const void** buffer) {
        auto& reader = *static_cast<Reader*>(self);
        try {
            if (reader.at_ < reader.heldFrom_ || reader.at_ >= reader.heldFrom_ + reader.held_) {
                const ArchiveFile& file = *reader.file_;
                const std::uint64_t left = file.size - std::min(file.size, reader.at_);
                const auto want =
                    static_cast<std::size_t>(std::min<std::uint64_t>(left, reader.buffer_.size()));
                reader.heldFrom_ = reader.at_;
                reader.held_ = 0;
                reader.held_ = want == 0 ? 0 : file.readAt(reader.at_, reader.buffer_.data(), want);
                if (reader.held_ == 0) {
                    *buffer = reader.buffer_.data();
                    return 0;
                }
            }
            const auto skip = static_cast<std::size_t>(reader.at_ - reader.heldFrom_);
            *buffer = reader.buffer_.data() + skip;
            reader.at_ = reader.heldFrom_ + reader.held_;
            return static_cast<la_ssize_t>(reader.held_ - skip);
        } catch (...) {
            return reader.FailReading(archive);
        }
    }

    static la_int64_t SeekFile(struct archive*, void* self, la_int64_t offset, int whence) {
        auto& reader = *static_cast<Reader*>(self);
        const auto size = static_cast<la_int64_t>(reader.file_->size);
        la_int64_t from = 0;
        if (whence == SEEK_CUR) {
            from = static_cast<la_int64_t>(reader.at_);
        } else if (whence == SEEK_END) {
            from = size;
        } else if (whence != SEEK_SET) {
            return ARCHIVE_FATAL;
        }
        if ((offset < 0 && from + offset < 0) || (offset > 0 && offset > size - from)) {
            return ARCHIVE_FATAL;
        }
        reader.at_ = static_cast<std::uint64_t>(from + offset);
        return static_cast<la_int64_t>(reader.at_);
    }

    struct archive* archive_;
    ArchiveInput* input_ = nullptr;
    ArchiveFile* file_ = nullptr;
    std::uint64_t at_ = 0;        // where the next read of file_ starts
    std::uint64_t heldFrom_ = 0;  // where the bytes in buffer_ were read from file_
    std::size_t held_ = 0;        // and how many
    std::vector<char> buffer_;
    std::string inputFailure_;  // what reading the input threw
    bool compressed_ = false;
    bool encrypted_ = false;
    bool ended_ = false;  // after the last member
};

void* Open(const char* bytes, std::size_t size, ArchiveInput* input, std::string* error) {
    try {
        auto reader = std::make_unique<Reader>();
        const bool opened =
            bytes ? reader->OpenMemory(bytes, size, error) : reader->OpenInput(input, error);
        return opened ? reader.release() : nullptr;
    } catch (const std::exception&) {
        *error = failures::kTooLarge;
        return nullptr;
    }
}

int Next(void* reader, std::string* name, std::string* error) {
    try {
        return static_cast<Reader*>(reader)->Next(name, error);
    } catch (const std::exception&) {
        *error = failures::kTooLarge;
        return -1;
    }
}

long Read(void* reader, char* into, std::size_t capacity, std::string* error) {
    return static_cast<Reader*>(reader)->Read(into, capacity, error);
}

bool IsCompressedStream(void* reader) {
    return static_cast<Reader*>(reader)->IsCompressedStream();
}

int Levels(void* reader) {
    return static_cast<Reader*>(reader)->Levels();
}

void Close(void* reader) {
    delete static_cast<Reader*>(reader);
}

void* OpenFile(ArchiveFile* file, std::string* error) {
    try {
        auto reader = std::make_unique<Reader>();
        return reader->OpenFile(file, error) ? reader.release() : nullptr;
    } catch (const std::exception&) {
        *error = failures::kTooLarge;
        return nullptr;
    }
}

constexpr ArchiveModule kModule{Open, Next, Read, IsCompressedStream, Levels, Close, OpenFile};

}  // namespace
}  // namespace tarnwell::documents

extern "C" __attribute__((visibility("default"))) const tarnwell::documents::ArchiveModule*
tarnwell_archive_module() {
    return &tarnwell::documents::kModule;
}
