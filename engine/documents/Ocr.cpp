// The OCR module: pages are read by Tesseract recognisers shared by the threads, as many
// as the memory granted allows.
#include <dlfcn.h>
#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string_view>
#include <vector>

#include "engine/documents/Converters.h"
#include "engine/documents/OcrModule.h"
#include "engine/documents/ScanImages.h"
#include "engine/documents/ScanPages.h"

namespace tarnwell::documents {
namespace {

struct PixFree {
    void operator()(Pix* pix) const { pixDestroy(&pix); }
};
using PixPtr = std::unique_ptr<Pix, PixFree>;

// Leptonica's messages (a damaged image) go nowhere: a scan that cannot be read gets its
// one report from us.
void QuietLeptonica() {
    static std::once_flag quiet;
    std::call_once(quiet, [] { setMsgSeverity(L_SEVERITY_NONE); });
}

// Tesseract runs parts of its recognition in OpenMP teams, which would compete with the
// run's own threads (these decide how many pages are read at once). Each thread that reads
// pages asks the OpenMP runtime Tesseract brought in, when it did, for no parallel levels:
// every team is then this one thread.
void OneOpenMpThread() {
    using SetLevels = void (*)(int);
    static const SetLevels setLevels = [] {
        void* runtime = ::dlopen("libgomp.so.1", RTLD_LAZY | RTLD_NOLOAD);
        return runtime ? reinterpret_cast<SetLevels>(::dlsym(runtime, "omp_set_max_active_levels"))
                       : nullptr;
    }();
    if (setLevels) setLevels(0);
}

// Asked before another recogniser is made: true when the memory it holds is granted.
std::atomic<bool (*)()> takeReaderMemory{nullptr};

// The recognisers, each holding its models (some 160 MB), made as pages need them and kept
// for the process's life. A page takes an idle one, or a new one while the memory granted
// allows; else it waits for one to be given back. Each runs one thread of its own (the run's
// threads decide how many pages are read at once).
class Readers {
  public:
    using Reader = std::unique_ptr<tesseract::TessBaseAPI>;

    // A recogniser, or null with `error` and `status` set: the English data is missing, or
    // the memory for even one is not there.
    Reader Take(std::string* error, int* status) {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (missing_) break;
            if (!idle_.empty()) {
                Reader reader = std::move(idle_.back());
                idle_.pop_back();
                return reader;
            }
            bool (*const take)() = takeReaderMemory.load();
            if (take == nullptr || take()) {
                ++made_;
                lock.unlock();
                Reader reader = Make();
                lock.lock();
                if (reader) return reader;
                --made_;
                missing_ = true;
                break;
            }
            if (made_ == 0) {
                *error = failures::kOcrMemory;
                *status = OcrModule::kFailed;
                return nullptr;
            }
            given_.wait(lock);
        }
        *error = failures::kOcrNotInstalled;
        *status = OcrModule::kNotInstalled;
        return nullptr;
    }

    void Give(Reader reader) {
        {
            std::lock_guard lock(mutex_);
            idle_.push_back(std::move(reader));
        }
        given_.notify_one();
    }

  private:
    static Reader Make() {
        auto made = std::make_unique<tesseract::TessBaseAPI>();
        // Tesseract's messages (resolution guesses, empty pages) go nowhere: a scan that
        // cannot be read gets its one report from us.
        made->SetVariable("debug_file", "/dev/null");
        if (made->Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY) != 0) return nullptr;
        return made;
    }

    std::mutex mutex_;
    std::condition_variable given_;
    std::vector<Reader> idle_;
    int made_ = 0;
    bool missing_ = false;  // the English data is not installed
};

Readers& AllReaders() {
    static Readers* const readers = new Readers;  // kept past the end: threads may still read
    return *readers;
}

int ReadPix(Pix* pix, std::string* text, std::string* error) {
    int status = OcrModule::kRead;
    Readers::Reader reader = AllReaders().Take(error, &status);
    if (!reader) return status;
    struct GiveBack {
        Readers::Reader& reader;
        ~GiveBack() { AllReaders().Give(std::move(reader)); }
    } giveBack{reader};
    OneOpenMpThread();
    // Fine scans are read at 200 dpi. An image without a resolution is read at its own
    // pixels, taken as a 300 dpi scan.
    const PixPtr scaled(AtReadResolution(pix));
    Pix* const read = scaled ? scaled.get() : pix;
    if (pixGetXRes(read) < 70) pixSetResolution(read, 300, 300);
    // A page of one column is read as one block of lines, without the layout analysis that
    // costs a third of a page; one with text side by side keeps it, so that columns and
    // blocks beside each other are not run together into lines.
    reader->SetPageSegMode(TextSideBySide(read) ? tesseract::PSM_AUTO
                                                : tesseract::PSM_SINGLE_BLOCK);
    reader->SetImage(read);
    std::unique_ptr<char[]> utf8(reader->GetUTF8Text());
    reader->Clear();
    if (!utf8) {
        *error = failures::kUnreadableScan;
        return OcrModule::kFailed;
    }
    *text = utf8.get();
    return OcrModule::kRead;
}

bool IsTiff(const char* bytes, std::size_t size) {
    if (size < 4) return false;
    const std::string_view magic(bytes, 4);
    return magic == std::string_view("II*\0", 4) || magic == std::string_view("MM\0*", 4) ||
           magic == std::string_view("II+\0", 4) || magic == std::string_view("MM\0+", 4);
}

// Pages larger than this (some 80 by 110 cm at 300 dpi) are not decoded: a few bytes of a
// crafted image could otherwise ask for gigabytes.
constexpr double kMostPixels = 128.0 * 1024 * 1024;

// One page of a TIFF file: where its directory is and the size it says.
struct TiffPage {
    std::uint64_t directory = 0;
    std::uint64_t width = 0, height = 0;
};

// The pages of a TIFF file (classic or BigTIFF), found by walking its chain of page
// directories once, before any page is decoded. `broken` is set when the chain leads out of
// the file or back to a page already seen: the pages after that cannot be found.
std::vector<TiffPage> TiffPages(const char* bytes, std::size_t size, bool* broken) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes);
    const bool little = data[0] == 'I';
    const auto number = [&](std::uint64_t at, int width, std::uint64_t* value) {
        if (at > size || size - at < std::uint64_t(width)) return false;
        *value = 0;
        for (int i = 0; i < width; ++i) {
            const std::uint64_t byte =
                data[at + (little ? std::uint64_t(i) : std::uint64_t(width - 1 - i))];
            *value |= byte << (8 * i);
        }
        return true;
    };
    std::uint64_t magic = 0;
    number(2, 2, &magic);
    const bool big = magic == 43;
    const int offsetWidth = big ? 8 : 4, countWidth = big ? 8 : 2, entryWidth = big ? 20 : 12;
    std::vector<TiffPage> pages;
    std::set<std::uint64_t> seen;
    std::uint64_t directory = 0;
    *broken = !number(big ? 8 : 4, offsetWidth, &directory);
    constexpr std::size_t kMostPages = 100000;
    while (!*broken && directory != 0) {
        std::uint64_t count = 0;
        if (pages.size() >= kMostPages || !seen.insert(directory).second ||
            !number(directory, countWidth, &count) || count > size / std::uint64_t(entryWidth)) {
            *broken = true;
            break;
        }
        TiffPage page;
        page.directory = directory;
        const std::uint64_t entries = directory + std::uint64_t(countWidth);
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::uint64_t at = entries + i * std::uint64_t(entryWidth);
            std::uint64_t tag = 0, type = 0, value = 0;
            if (!number(at, 2, &tag) || !number(at + 2, 2, &type)) break;
            if (tag != 256 && tag != 257) continue;  // the width and the height
            const std::uint64_t field = at + (big ? 12 : 8);
            const int width = type == 3 ? 2 : type == 16 ? 8 : 4;  // SHORT, LONG8, LONG
            if (!number(field, width, &value)) break;
            (tag == 256 ? page.width : page.height) = value;
        }
        pages.push_back(page);
        const std::uint64_t next = entries + count * std::uint64_t(entryWidth);
        if (!number(next, offsetWidth, &directory)) *broken = true;
    }
    return pages;
}

bool IsPng(const char* bytes, std::size_t size) {
    return size >= 8 && std::string_view(bytes, 8) == std::string_view("\x89PNG\r\n\x1A\n", 8);
}

bool IsJpeg(const char* bytes, std::size_t size) {
    return size >= 3 && std::string_view(bytes, 3) == std::string_view("\xFF\xD8\xFF", 3);
}

// A PNG or JPEG image (decoded by its own library, whose messages stay quiet), read.
int ReadPngOrJpeg(const char* bytes, std::size_t size, bool (*page)(void*, int, int), void* context,
                  std::string* text, std::string* error) {
    ImageOutcome outcome = ImageOutcome::Read;
    PixPtr pix(IsPng(bytes, size) ? DecodePng(bytes, size, kMostPixels, &outcome)
                                  : DecodeJpeg(bytes, size, kMostPixels, &outcome));
    switch (outcome) {
        case ImageOutcome::Read:
            break;
        case ImageOutcome::NotAnImage:
            *error = failures::kUnreadableScan;
            return OcrModule::kNotAnImage;
        case ImageOutcome::Damaged:
            *error = failures::kUnreadableScan;
            return OcrModule::kFailed;
        case ImageOutcome::TooLarge:
            *error = failures::kImageTooLarge;
            return OcrModule::kFailed;
    }
    if (page && !page(context, 1, 1)) return OcrModule::kStopped;
    return ReadPix(pix.get(), text, error);
}

// Adds "page N: why" to the description of the pages not read.
void NotePage(std::string* notes, int page, const char* why) {
    if (!notes->empty()) *notes += "; ";
    *notes += "page " + std::to_string(page) + ": " + why;
}

// Every page of a TIFF file, each checked before it is decoded: a page too large or
// damaged is noted in `error` and the next one read.
int ReadTiff(const char* bytes, std::size_t size, bool (*page)(void*, int, int), void* context,
             std::string* text, std::string* error) {
    bool broken = false;
    const std::vector<TiffPage> pages = TiffPages(bytes, size, &broken);
    if (pages.empty() || pages[0].width == 0 || pages[0].height == 0) {
        *error = failures::kUnreadableScan;
        return OcrModule::kNotAnImage;  // only starts like a TIFF file
    }
    const auto* data = reinterpret_cast<const l_uint8*>(bytes);
    std::string notes;
    int read = 0;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const int n = static_cast<int>(i) + 1;
        if (double(pages[i].width) * double(pages[i].height) > kMostPixels) {
            NotePage(&notes, n, failures::kImageTooLarge);
            continue;
        }
        if (page && !page(context, n, static_cast<int>(pages.size()))) return OcrModule::kStopped;
        std::size_t offset = pages[i].directory;
        PixPtr pix(pixReadMemFromMultipageTiff(data, size, &offset));
        if (!pix ||
            double(pixGetWidth(pix.get())) * double(pixGetHeight(pix.get())) > kMostPixels) {
            NotePage(&notes, n, pix ? failures::kImageTooLarge : failures::kUnreadableScan);
            continue;
        }
        std::string pageText;
        const int status = ReadPix(pix.get(), &pageText, error);
        if (status != OcrModule::kRead) return status;
        if (!text->empty()) *text += "\n\n";
        *text += pageText;
        ++read;
    }
    if (broken)
        NotePage(&notes, static_cast<int>(pages.size()) + 1,
                 "damaged, the pages from here on cannot be found");
    if (read == 0 && pages.size() == 1 && !notes.empty() && notes.find(';') == std::string::npos) {
        // A one-page file is reported as an image, not as a page.
        *error = double(pages[0].width) * double(pages[0].height) > kMostPixels
                     ? failures::kImageTooLarge
                     : failures::kUnreadableScan;
        return OcrModule::kFailed;
    }
    if (read == 0) {
        *error = notes.empty() ? failures::kUnreadableScan : notes;
        return OcrModule::kFailed;
    }
    *error = notes;
    return OcrModule::kRead;
}

int ReadImage(const char* bytes, std::size_t size, bool (*page)(void*, int, int), void* context,
              std::string* text, std::string* error) {
    try {
        QuietLeptonica();
        const auto* data = reinterpret_cast<const l_uint8*>(bytes);
        l_int32 format = 0, width = 0, height = 0, bits = 0, samples = 0, colormap = 0;
        text->clear();
        error->clear();
        if (IsTiff(bytes, size)) return ReadTiff(bytes, size, page, context, text, error);
        if (IsPng(bytes, size) || IsJpeg(bytes, size)) {
            return ReadPngOrJpeg(bytes, size, page, context, text, error);
        }
        // A file whose header cannot be read only starts like an image, whatever its format;
        // one whose header can be read and not its pixels is a damaged image.
        if (pixReadHeaderMem(data, size, &format, &width, &height, &bits, &samples, &colormap) !=
            0) {
            *error = failures::kUnreadableScan;
            return OcrModule::kNotAnImage;
        }
        if (double(width) * double(height) > kMostPixels) {
            *error = failures::kImageTooLarge;
            return OcrModule::kFailed;
        }
        PixPtr pix(pixReadMem(data, size));
        if (!pix) {
            *error = failures::kUnreadableScan;
            return OcrModule::kFailed;
        }
        if (page && !page(context, 1, 1)) return OcrModule::kStopped;
        return ReadPix(pix.get(), text, error);
    } catch (const std::exception&) {
        *error = failures::kTooLarge;
        return OcrModule::kFailed;
    }
}

int ReadGray(const unsigned char* pixels, int width, int height, int stride, int dpi,
             std::string* text, std::string* error) {
    try {
        QuietLeptonica();
        PixPtr pix(pixCreate(width, height, 8));
        if (!pix) {
            *error = failures::kTooLarge;
            return OcrModule::kFailed;
        }
        pixSetResolution(pix.get(), dpi, dpi);
        for (int y = 0; y < height; ++y) {
            l_uint32* line = pixGetData(pix.get()) + y * pixGetWpl(pix.get());
            const unsigned char* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
            for (int x = 0; x < width; ++x) SET_DATA_BYTE(line, x, row[x]);
        }
        return ReadPix(pix.get(), text, error);
    } catch (const std::exception&) {
        *error = failures::kTooLarge;
        return OcrModule::kFailed;
    }
}

void SetReaderMemory(bool (*take)()) {
    takeReaderMemory.store(take);
}

constexpr OcrModule kModule{ReadImage, ReadGray, SetReaderMemory};

}  // namespace
}  // namespace tarnwell::documents

extern "C" __attribute__((visibility("default"))) const tarnwell::documents::OcrModule*
tarnwell_ocr_module() {
    return &tarnwell::documents::kModule;
}
