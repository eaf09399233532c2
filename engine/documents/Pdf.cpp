#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/documents/Converters.h"
#include "engine/documents/OcrModule.h"

namespace tarnwell::documents {
namespace {

// poppler writes what it finds wrong in a file to standard error; a damaged document gets
// its one report from us instead. The complaints made while this thread parses a page are
// counted: a page that gives no text after a complaint is damaged, not empty.
thread_local std::uint64_t popplerComplaints = 0;
void CountPopplerMessage(const std::string&, void*) {
    ++popplerComplaints;
}

// Scans are rendered for OCR at the resolution of the image they hold (one finer than OCR
// reads at is rendered straight at OCR's resolution: poppler's own downscaling costs less
// than drawing the image's pixels one for one and scaling them afterwards), else at this
// one; never past this many pixels (some 5,000 by 7,000).
constexpr double kScanDpi = 300;
constexpr double kMostScanPixels = 36.0 * 1024 * 1024;

// The width and height in pixels of the images a PDF file holds, read from their
// dictionaries (an image is a stream: its dictionary is never compressed).
std::vector<std::pair<double, double>> ImageSizes(std::string_view bytes) {
    std::vector<std::pair<double, double>> sizes;
    const auto number = [&](std::string_view dictionary, std::string_view key) {
        std::size_t at = dictionary.find(key);
        if (at == std::string_view::npos) return 0.0;
        at += key.size();
        while (at < dictionary.size() &&
               (dictionary[at] == ' ' || dictionary[at] == '\n' || dictionary[at] == '\r')) {
            ++at;
        }
        double value = 0;
        for (; at < dictionary.size() && dictionary[at] >= '0' && dictionary[at] <= '9'; ++at) {
            value = value * 10 + (dictionary[at] - '0');
            if (value > 1e6) return 0.0;
        }
        return value;
    };
    constexpr std::size_t kMostImages = 10000;
    for (const std::string_view subtype : {"/Subtype/Image", "/Subtype /Image"}) {
        for (std::size_t at = bytes.find(subtype);
             at != std::string_view::npos && sizes.size() < kMostImages;
             at = bytes.find(subtype, at + 1)) {
            // The dictionary around the key, as far as its ends can be told cheaply.
            const std::size_t start = bytes.rfind("<<", at);
            const std::size_t end = bytes.find(">>", at);
            if (start == std::string_view::npos || end == std::string_view::npos) continue;
            const std::string_view dictionary = bytes.substr(start, end - start);
            const double width = number(dictionary, "/Width");
            const double height = number(dictionary, "/Height");
            if (width > 0 && height > 0) sizes.emplace_back(width, height);
        }
    }
    return sizes;
}

// The resolution to render a page without text at: that of the largest image of the page's
// shape (a scan drawn over the whole page), so that the rendering has the image's own
// pixels; else kScanDpi.
double ScanDpi(const poppler::rectf& box, const std::vector<std::pair<double, double>>& images) {
    double best = 0, dpi = kScanDpi;
    if (box.width() <= 0 || box.height() <= 0) return dpi;
    for (const auto& [width, height] : images) {
        const double shape = (width / height) / (box.width() / box.height());
        if (shape < 0.98 || shape > 1.02 || width * height <= best) continue;
        best = width * height;
        dpi = width / (box.width() / 72);
    }
    return std::clamp(dpi, 50.0, 600.0);
}

// A page's text without its blank lines at the start and end and without the form feed.
std::string_view PageLines(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\r\n\f\v";
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    text = text.substr(0, text.find_last_not_of(kBlanks) + 1);
    const std::size_t lineStart = text.rfind('\n', first);
    return text.substr(lineStart == std::string_view::npos ? 0 : lineStart + 1);
}

// The text of a page without a text layer, read through OCR from its rendering; throws
// DocumentError with the reader's description when it cannot be read.
std::string ReadScannedPage(poppler::page& page, int number, const PageReader& ocr,
                            const std::vector<std::pair<double, double>>& images, Budget& memory) {
    const poppler::rectf box = page.page_rect();
    // A page larger than paper comes from an image without a resolution: its pixels are
    // read as they are.
    const bool paper = std::max(box.width(), box.height()) / 72 <= 20;
    double dpi = ScanDpi(box, images);
    if (paper && dpi > kMostReadDpi) dpi = kReadDpi;
    double pixels = (box.width() / 72 * dpi) * (box.height() / 72 * dpi);
    if (pixels > kMostScanPixels) {
        dpi *= std::sqrt(kMostScanPixels / pixels);
        pixels = kMostScanPixels;
    }
    const int told = paper ? static_cast<int>(std::lround(dpi)) : 0;  // 0: none
    poppler::page_renderer renderer;
    renderer.set_image_format(poppler::image::format_gray8);
    renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
    renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
    const std::size_t held = static_cast<std::size_t>(std::max(0.0, pixels)) + 1;
    memory.Take(held);
    const poppler::image image = renderer.render_page(&page, dpi, dpi);
    std::string text;
    const bool read =
        image.is_valid() &&
        ocr.read(ocr.context, reinterpret_cast<const unsigned char*>(image.const_data()),
                 image.width(), image.height(), image.bytes_per_row(), told, number, &text);
    memory.Give(held);
    if (!image.is_valid()) return {};
    if (!read) throw DocumentError(text);
    return text;
}

}  // namespace

std::string PdfToText(std::string_view bytes, std::size_t budget, const YieldFunction& yield,
                      const PageReader* ocr) {
    static std::once_flag quiet;
    std::call_once(quiet, [] { poppler::set_debug_error_function(CountPopplerMessage, nullptr); });
    if (bytes.size() > std::size_t(INT_MAX)) throw DocumentError(failures::kTooLarge);

    // The bytes stay the caller's: poppler reads them in place.
    std::unique_ptr<poppler::document> document(
        poppler::document::load_from_raw_data(bytes.data(), static_cast<int>(bytes.size())));
    if (!document) throw DocumentError(failures::kDamagedPdf);
    // A file that opens without a password (one that only restricts printing or copying)
    // is read; one that needs a password is not.
    if (document->is_locked()) throw DocumentError(failures::kEncryptedPdf);

    Budget memory(budget);
    TextBuilder out(memory);
    bool anyText = false;
    const int pages = document->pages();
    std::optional<std::vector<std::pair<double, double>>> images;  // found on the first scan
    // A page that gave text, or none without a complaint. A file without pages is one cut
    // short (its page tree lost): a PDF holds at least one page.
    if (pages <= 0) throw DocumentError(failures::kDamagedPdf);
    bool anyReadable = false;
    for (int i = 0; i < pages; ++i) {
        if (yield && i > 0) yield();
        if (i > 0 && ocr && ocr->pageDone) ocr->pageDone(ocr->context, i, pages);
        const std::uint64_t complaints = popplerComplaints;
        std::unique_ptr<poppler::page> page(document->create_page(i));
        if (!page) continue;
        const poppler::byte_array utf8 =
            page->text(poppler::rectf(), poppler::page::non_raw_non_physical_layout).to_utf8();
        std::string scanned;
        std::string_view text = PageLines(std::string_view(utf8.data(), utf8.size()));
        if (text.empty()) {
            if (popplerComplaints != complaints) continue;  // damaged, not empty
            anyReadable = true;
            if (!ocr || !ocr->read) continue;
            if (!images) images = ImageSizes(bytes);
            scanned = ReadScannedPage(*page, i + 1, *ocr, *images, memory);
            text = PageLines(scanned);
            if (text.empty()) continue;
        }
        anyReadable = true;
        if (anyText) out.BlankLines(1);  // one blank line between pages
        for (char c : text) out.Append(c == '\f' ? '\n' : c);
        out.EndLineIfAny();
        anyText = true;
    }
    if (ocr && ocr->pageDone) ocr->pageDone(ocr->context, pages, pages);
    if (!anyReadable) throw DocumentError(failures::kDamagedPdf);
    // Pictures without text are a document read to its end that holds no address; without
    // OCR they are a document not read.
    if (!anyText && ocr && ocr->read) throw DocumentNotice(failures::kNoTextEvenByOcr);
    if (!anyText) throw DocumentError(failures::kNoTextInPdf);
    return out.Take();
}

}  // namespace tarnwell::documents
