#include "engine/documents/Documents.h"

#include <dlfcn.h>
#include <limits.h>
#include <link.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <exception>
#include <mutex>
#include <new>

#include "engine/documents/ConverterModule.h"
#include "engine/documents/Converters.h"
#include "engine/documents/OcrModule.h"

// Defined when the converters and the OCR are linked in (tests, fuzz targets); else null.
extern "C" const tarnwell::documents::ConverterModule* tarnwell_document_converters()
    __attribute__((weak));
extern "C" const tarnwell::documents::OcrModule* tarnwell_ocr_module() __attribute__((weak));

namespace tarnwell::documents {
namespace {

// The converters of a family: linked in, or its module (see LoadModuleSymbol).
const ConverterModule* LoadConverters(Family family) {
    if (tarnwell_document_converters) return tarnwell_document_converters();
    const ConverterModuleFile& module = kConverterModules[static_cast<int>(family)];
    return LoadModuleEntry<ConverterModule>(module.fileName, module.symbol);
}

// The converters of a format's family, loaded once, on the first document of the family.
const ConverterModule& ConvertersOf(Format format) {
    static std::once_flag once[kFamilies];
    static const ConverterModule* loaded[kFamilies] = {};
    const Family family = FamilyOf(format);
    const int index = static_cast<int>(family);
    std::call_once(once[index], [&] { loaded[index] = LoadConverters(family); });
    if (!loaded[index]) throw DocumentError(kConverterModules[index].missing);
    return *loaded[index];
}

}  // namespace

namespace {

// The folder, with its final '/', of the binary this code is linked into: the program, or
// a shared module that holds the engine (the Python module, in whatever interpreter).
// Empty when it cannot be told.
std::string OwnFolder() {
    static const char anchor = 0;
    Dl_info info{};
    link_map* map = nullptr;
    std::string path;
    if (::dladdr1(&anchor, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) != 0 &&
        map != nullptr && map->l_name != nullptr && map->l_name[0] != '\0') {
        // A shared module, named as it was loaded (perhaps relative to the folder then).
        char resolved[PATH_MAX];
        if (::realpath(map->l_name, resolved) != nullptr) path = resolved;
    } else {
        // The program itself, which the loader names by no path of its own.
        char program[PATH_MAX];
        const ssize_t length = ::readlink("/proc/self/exe", program, sizeof program - 1);
        if (length > 0) path.assign(program, static_cast<std::size_t>(length));
    }
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

const std::string& OwnFolderOnce() {
    static const std::string folder = OwnFolder();
    return folder;
}

// Told when the binary is loaded: a module loaded by a relative path must be found before
// the process changes its folder.
[[maybe_unused]] const bool kOwnFolderTold = !OwnFolderOnce().empty();

}  // namespace

void* LoadModuleSymbol(const char* fileName, const char* symbol) {
    const std::string& folder = OwnFolderOnce();
    if (folder.empty()) return nullptr;
    for (const std::string& candidate : {folder + fileName, folder + "converters/" + fileName,
                                         folder + "../lib/tarnwell/converters/" + fileName}) {
        void* module = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) continue;
        if (void* address = ::dlsym(module, symbol)) return address;
    }
    return nullptr;
}

namespace {

const OcrModule* LoadOcr() {
    if (tarnwell_ocr_module) return tarnwell_ocr_module();
    return LoadModuleEntry<OcrModule>(kOcrModuleName, kOcrModuleSymbol);
}

// The OCR module, loaded on the first scan.
const OcrModule& Ocr() {
    static const OcrModule* const ocr = LoadOcr();
    if (!ocr) throw DocumentError(failures::kNoOcrModule);
    return *ocr;
}

// Reads the pages of a PDF that have no text layer, for the converters: the OCR module's
// failures come back as descriptions, never as exceptions through the module. What the
// caller's page hook throws (the user's stop) is held and thrown again once the
// converters have returned, so a stop stays a stop instead of a failed document.
struct PdfPageReader {
    const ReadOptions& options;
    std::exception_ptr thrown;

    static bool Read(void* context, const unsigned char* pixels, int width, int height, int stride,
                     int dpi, int page, std::string* text) {
        auto& self = *static_cast<PdfPageReader*>(context);
        try {
            if (self.options.readingScan) {
                try {
                    self.options.readingScan(page);
                } catch (...) {
                    self.thrown = std::current_exception();
                    *text = "Stopped";
                    return false;
                }
            }
            Ocr().setReaderMemory(self.options.takeOcrMemory);
            std::string error;
            if (Ocr().readGray(pixels, width, height, stride, dpi, text, &error) ==
                OcrModule::kRead) {
                return true;
            }
            *text = error;
        } catch (const std::exception& e) {
            *text = e.what();
        }
        return false;
    }
    static void PageDone(void* context, int page, int pages) {
        auto& self = *static_cast<PdfPageReader*>(context);
        if (self.options.pageDone) self.options.pageDone(page, pages);
    }
};

std::optional<std::string> ConvertWithModule(Format format, std::string_view bytes,
                                             std::size_t budget, const YieldFunction& yield,
                                             const ReadOptions& options = ReadOptions()) {
    const ConverterModule* const converters = &ConvertersOf(format);
    ConversionResult result;
    PdfPageReader pages{options, nullptr};
    const PageReader reader{options.ocr ? &PdfPageReader::Read : nullptr, &pages,
                            options.pageDone ? &PdfPageReader::PageDone : nullptr};
    const bool pagesRead = options.ocr || options.pageDone;
    converters->convert(format, bytes, budget, &yield, pagesRead ? &reader : nullptr, &result);
    if (pages.thrown) std::rethrow_exception(pages.thrown);
    switch (result.status) {
        case ConversionResult::Status::Converted:
            return std::move(result.text);
        case ConversionResult::Status::NotADocument:
            return std::nullopt;
        case ConversionResult::Status::NothingToRead:
            throw DocumentNotice(result.text);
        case ConversionResult::Status::Failed:
            break;
    }
    throw DocumentError(result.text);
}

// What one conversion may hold (inflated parts, parsed markup, text) is at most this
// multiple of the document's size, but never less than the floor: no real document comes
// near it, and a bomb that would expand past it is refused early instead of running for
// minutes towards the memory budget.
constexpr std::size_t kGrowthFactor = 1000;
constexpr std::size_t kGrowthFloor = std::size_t(64) << 20;

std::size_t GrowthLimit(std::size_t size) {
    if (size > SIZE_MAX / kGrowthFactor) return SIZE_MAX;
    return std::max(size * kGrowthFactor, kGrowthFloor);
}

// The text of a scanned image, every page of it, through OCR; nothing when the bytes only
// start like an image.
std::optional<std::string> ReadScan(std::string_view bytes, std::size_t budget,
                                    const ReadOptions& options) {
    if (!options.ocr) throw DocumentError(failures::kScanWithoutOcr);
    const OcrModule& ocr = Ocr();
    ocr.setReaderMemory(options.takeOcrMemory);
    // What the caller's page hook throws is held here and thrown again once the module has
    // returned: no exception crosses the module's edge.
    struct Pages {
        const ReadOptions& options;
        std::exception_ptr thrown;
        int pages = 0;
        static bool Begin(void* context, int page, int pages) {
            auto& self = *static_cast<Pages*>(context);
            self.pages = pages;
            try {
                if (page > 1 && self.options.pageDone) self.options.pageDone(page - 1, pages);
                if (self.options.readingScan) self.options.readingScan(page);
                return true;
            } catch (...) {
                self.thrown = std::current_exception();
                return false;
            }
        }
    } pages{options, nullptr};
    std::string text, error;
    const int status =
        ocr.readImage(bytes.data(), bytes.size(), &Pages::Begin, &pages, &text, &error);
    if (pages.thrown) std::rethrow_exception(pages.thrown);
    if (status == OcrModule::kNotAnImage) return std::nullopt;
    if (status == OcrModule::kRead && pages.pages > 0 && options.pageDone) {
        options.pageDone(pages.pages, pages.pages);
    }
    if (status != OcrModule::kRead) throw DocumentError(error);
    if (!error.empty() && options.pagesNotRead) options.pagesNotRead(error);
    Budget memory(budget);
    TextBuilder out(memory);
    out.Append(text);
    return out.Take();
}

}  // namespace

std::optional<std::string> ConvertToText(std::string_view bytes, std::string_view path,
                                         std::size_t budget, const YieldFunction& yield,
                                         const ReadOptions& options) {
    const Detection kind = Detect(bytes.substr(0, kHeadBytes), path);
    if (kind.IsPlainText()) return std::nullopt;
    const bool capped = GrowthLimit(bytes.size()) < budget;
    if (capped) budget = GrowthLimit(bytes.size());
    try {
        std::string decoded;
        std::string_view text = bytes;
        if (kind.encoding == Encoding::Utf8Mark) {
            text.remove_prefix(3);
        } else if (kind.encoding == Encoding::Utf16LE || kind.encoding == Encoding::Utf16BE) {
            const bool big = kind.encoding == Encoding::Utf16BE;
            const bool marked = bytes.substr(0, 2) == (big ? "\xFE\xFF" : "\xFF\xFE");
            Budget memory(budget);
            decoded = DecodeUtf16(bytes.substr(marked ? 2 : 0), big, memory);
            text = decoded;
        }
        // The decoded text of a file with a mark, as it is.
        auto asText = [&]() -> std::optional<std::string> {
            if (kind.encoding == Encoding::Bytes) return std::nullopt;
            if (kind.encoding == Encoding::Utf8Mark) {
                if (text.size() > budget) throw DocumentError(failures::kTooLarge);
                return std::string(text);
            }
            return std::move(decoded);
        };
        switch (kind.format) {
            case Format::Text:
                return asText();
            case Format::Image:
                return ReadScan(bytes, budget, options);
            case Format::Pdf:
                return ConvertWithModule(kind.format, bytes, budget, yield, options);
            case Format::Zip:
            case Format::Docx:
            case Format::Odt:
                return ConvertWithModule(kind.format, bytes, budget, yield);
            case Format::FlatOdt:
            case Format::Html:
                return ConvertWithModule(kind.format, text, budget, yield);
            case Format::Email: {
                // A .eml that holds no message is read as the text it is.
                std::optional<std::string> converted =
                    ConvertWithModule(kind.format, text, budget, yield);
                return converted ? std::move(converted) : asText();
            }
        }
    } catch (const std::bad_alloc&) {
        // Only this document is lost: its report says so and the run goes on.
        throw DocumentError(failures::kTooLarge);
    } catch (const DocumentError& e) {
        const std::string_view why = e.what();
        if (capped && (why == failures::kTooLarge || why == failures::kArchiveBomb)) {
            throw DocumentError(failures::kGrowsTooMuch);
        }
        throw;
    }
    return std::nullopt;
}

}  // namespace tarnwell::documents
