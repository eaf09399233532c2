/*
 * Opens archives through the function table of the archives module and turns its status codes and
 * error strings into DocumentError exceptions. Module() finds that table once: from the linked-in
 * entry when the weak symbol is defined, otherwise from the module file. ModuleReader owns one
 * reader handle of the module and holds the input or file the handle points into. Each OpenArchive
 * overload builds a ModuleReader and then opens it. IsArchiveOrCompressed only looks at the first
 * bytes and needs no module.
 */
#include "engine/documents/Archives.h"

#include "engine/documents/ArchiveModule.h"
#include "engine/documents/ConverterModule.h"
#include "engine/documents/Converters.h"

// Defined when the archive readers are linked in (tests, fuzz targets); else null.
extern "C" const tarnwell::documents::ArchiveModule* tarnwell_archive_module()
    __attribute__((weak));

namespace tarnwell::documents {
namespace {

const ArchiveModule& Module() {
    // The static is set only once, so a module that failed to load is not looked for again: every
    // later call throws.
    static const ArchiveModule* const module =
        tarnwell_archive_module
            ? tarnwell_archive_module()
            : LoadModuleEntry<ArchiveModule>(kArchiveModuleName, kArchiveModuleSymbol);
    if (!module) throw DocumentError(failures::kNoArchiveModule);
    return *module;
}

class ModuleReader final : public ArchiveReader {
  public:
    ModuleReader(const ArchiveModule& module, ArchiveInput input)
        : module_(module), input_(std::move(input)) {}
    ModuleReader(const ArchiveModule& module, ArchiveFile file)
        : module_(module), file_(std::move(file)) {}
    // The handle is null when opening threw, so a reader freed by its unique_ptr after a failed
    // open does not call close.
    ~ModuleReader() override {
        if (reader_) module_.close(reader_);
    }
    ModuleReader(const ModuleReader&) = delete;
    ModuleReader& operator=(const ModuleReader&) = delete;

    void Open(std::string_view bytes, bool fromInput) {
        std::string error;
        // The module reads memory only when the bytes pointer is not null, so a reader over its
        // input passes null.
        reader_ = module_.open(fromInput ? nullptr : bytes.data(), bytes.size(), &input_, &error);
        if (!reader_) throw DocumentError(error);
    }

    void OpenFile() {
        std::string error;
        reader_ = module_.openFile(&file_, &error);
        if (!reader_) throw DocumentError(error);
    }

    bool Next(std::string& name) override {
        std::string error;
        const int status = module_.next(reader_, &name, &error);
        // The module answers 1 at a member, 0 after the last and -1 on failure; only -1 carries an
        // error.
        if (status < 0) throw DocumentError(error);
        return status > 0;
    }

    std::size_t Read(char* into, std::size_t capacity) override {
        std::string error;
        const long n = module_.read(reader_, into, capacity, &error);
        if (n < 0) throw DocumentError(error);
        return static_cast<std::size_t>(n);
    }

    bool IsCompressedStream() const override { return module_.isCompressedStream(reader_); }
    int Levels() const override { return module_.levels(reader_); }

  private:
    const ArchiveModule& module_;
    ArchiveInput input_;  // its address is the module's: it does not move
    ArchiveFile file_;    // the same
    void* reader_ = nullptr;
};

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

// Each test first checks the head's length, so a short head never matches. For example, a head of
// 100 bytes can still match gzip but never tar.
bool IsArchiveOrCompressed(std::string_view head) {
    using namespace std::string_view_literals;
    for (const std::string_view magic : {"\x1F\x8B\x08"sv,  // gzip, deflated
                                         "\xFD"
                                         "7zXZ\0"sv,               // xz
                                         "\x28\xB5\x2F\xFD"sv,     // zstd
                                         "\x04\x22\x4D\x18"sv}) {  // lz4
        if (StartsWith(head, magic)) return true;
    }
    // bzip2: "BZh", the block size, then a block's magic or the end of the stream (an
    // empty one), so that a text starting with "BZh" stays a text.
    if (head.size() >= 10 && StartsWith(head, "BZh") && head[3] >= '1' && head[3] <= '9' &&
        (head.substr(4, 6) == "1AY&SY" || head.substr(4, 6) == "\x17\x72\x45\x38\x50\x90")) {
        return true;
    }
    // A tar header's magic ("ustar" of POSIX and GNU archives) at offset 257.
    return head.size() >= 262 && head.substr(257, 5) == "ustar";
}

std::unique_ptr<ArchiveReader> OpenArchive(std::string_view bytes) {
    // The nullptr makes an empty ArchiveInput, which is never called because the module reads the
    // bytes. Module() runs first, so a missing module throws before anything is built.
    auto reader = std::make_unique<ModuleReader>(Module(), nullptr);
    reader->Open(bytes, false);
    return reader;
}

std::unique_ptr<ArchiveReader> OpenArchive(ArchiveInput input) {
    auto reader = std::make_unique<ModuleReader>(Module(), std::move(input));
    reader->Open({}, true);
    return reader;
}

std::unique_ptr<ArchiveReader> OpenArchive(ArchiveFile file) {
    auto reader = std::make_unique<ModuleReader>(Module(), std::move(file));
    reader->OpenFile();
    return reader;
}

}  // namespace tarnwell::documents
