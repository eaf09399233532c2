#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <climits>
#include <memory>
#include <mutex>

#include "engine/documents/Converters.h"

namespace tarnwell::documents {
namespace {

// poppler writes what it finds wrong in a file to standard error; a damaged document
// gets its one report from us instead.
void IgnorePopplerMessage(const std::string&, void*) {}

}  // namespace

std::string PdfToText(std::string_view bytes, std::size_t budget, const YieldFunction& yield) {
    static std::once_flag quiet;
    std::call_once(quiet, [] { poppler::set_debug_error_function(IgnorePopplerMessage, nullptr); });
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
    for (int i = 0; i < pages; ++i) {
        if (yield && i > 0) yield();
        std::unique_ptr<poppler::page> page(document->create_page(i));
        if (!page) continue;
        const poppler::byte_array utf8 =
            page->text(poppler::rectf(), poppler::page::non_raw_non_physical_layout).to_utf8();
        std::string_view text(utf8.data(), utf8.size());
        // Blank lines at the start and end of a page, and the page's form feed, go.
        constexpr std::string_view kBlanks = " \t\r\n\f\v";
        const std::size_t first = text.find_first_not_of(kBlanks);
        if (first == std::string_view::npos) continue;
        text = text.substr(0, text.find_last_not_of(kBlanks) + 1);
        text.remove_prefix(
            text.rfind('\n', first) == std::string_view::npos ? 0 : text.rfind('\n', first) + 1);
        if (anyText) out.BlankLines(1);  // one blank line between pages
        for (char c : text) out.Append(c == '\f' ? '\n' : c);
        out.EndLineIfAny();
        anyText = true;
    }
    if (!anyText) throw DocumentError(failures::kNoTextInPdf);
    return out.Take();
}

}  // namespace tarnwell::documents
