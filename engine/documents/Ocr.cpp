// The OCR module: each thread reads with a Tesseract instance of its own, made on its first
// scan and kept for the thread's life, running one thread of its own (the run's threads
// decide how many pages are read at once).
#include <dlfcn.h>
#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>

#include <memory>
#include <mutex>

#include "engine/documents/Converters.h"
#include "engine/documents/OcrModule.h"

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

// The thread's Tesseract, or null with `error` set when the English data is missing.
tesseract::TessBaseAPI* ThreadReader(std::string* error) {
    thread_local std::unique_ptr<tesseract::TessBaseAPI> reader;
    thread_local bool failed = false;
    if (!reader && !failed) {
        OneOpenMpThread();
        auto made = std::make_unique<tesseract::TessBaseAPI>();
        // Tesseract's messages (resolution guesses, empty pages) go nowhere: a scan that
        // cannot be read gets its one report from us.
        made->SetVariable("debug_file", "/dev/null");
        if (made->Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY) == 0) {
            made->SetPageSegMode(tesseract::PSM_AUTO);
            reader = std::move(made);
        } else {
            failed = true;
        }
    }
    if (!reader) *error = failures::kOcrNotInstalled;
    return reader.get();
}

int ReadPix(Pix* pix, std::string* text, std::string* error) {
    tesseract::TessBaseAPI* reader = ThreadReader(error);
    if (!reader) return OcrModule::kNotInstalled;
    // An image without a resolution is taken as a 300 dpi scan.
    if (pixGetXRes(pix) < 70) pixSetResolution(pix, 300, 300);
    reader->SetImage(pix);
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
    return size >= 4 && (std::string_view(bytes, 4) == std::string_view("II*\0", 4) ||
                         std::string_view(bytes, 4) == std::string_view("MM\0*", 4));
}

// Pages larger than this (some 80 by 110 cm at 300 dpi) are not decoded: a few bytes of a
// crafted image could otherwise ask for gigabytes.
constexpr double kMostPixels = 128.0 * 1024 * 1024;

int ReadImage(const char* bytes, std::size_t size, bool (*page)(void*, int), void* context,
              std::string* text, std::string* error) {
    try {
        QuietLeptonica();
        const auto* data = reinterpret_cast<const l_uint8*>(bytes);
        l_int32 format = 0, width = 0, height = 0, bits = 0, samples = 0, colormap = 0;
        if (pixReadHeaderMem(data, size, &format, &width, &height, &bits, &samples, &colormap) !=
            0) {
            *error = failures::kUnreadableScan;
            return OcrModule::kNotAnImage;
        }
        if (double(width) * double(height) > kMostPixels) {
            *error = failures::kTooLarge;
            return OcrModule::kFailed;
        }
        const bool tiff = IsTiff(bytes, size);
        std::size_t offset = 0;  // of the next page of a TIFF file
        text->clear();
        for (int n = 1;; ++n) {
            PixPtr pix(tiff ? pixReadMemFromMultipageTiff(data, size, &offset)
                            : (n == 1 ? pixReadMem(data, size) : nullptr));
            if (!pix) {
                if (n > 1) return OcrModule::kRead;
                *error = failures::kUnreadableScan;
                return OcrModule::kFailed;
            }
            if (double(pixGetWidth(pix.get())) * double(pixGetHeight(pix.get())) > kMostPixels) {
                *error = failures::kTooLarge;
                return OcrModule::kFailed;
            }
            if (page && !page(context, n)) return OcrModule::kStopped;
            std::string pageText;
            const int status = ReadPix(pix.get(), &pageText, error);
            if (status != OcrModule::kRead) return status;
            if (!text->empty()) *text += "\n\n";
            *text += pageText;
            if (tiff && offset == 0) return OcrModule::kRead;  // that was the last page
        }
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

constexpr OcrModule kModule{ReadImage, ReadGray};

}  // namespace
}  // namespace tarnwell::documents

extern "C" __attribute__((visibility("default"))) const tarnwell::documents::OcrModule*
tarnwell_ocr_module() {
    return &tarnwell::documents::kModule;
}
