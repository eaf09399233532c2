#include "engine/documents/Documents.h"

#include <new>

#include "engine/documents/Converters.h"

namespace tarnwell::documents {

std::optional<std::string> ConvertToText(std::string_view bytes, std::string_view path,
                                         std::size_t budget, const YieldFunction& yield) {
    const Detection kind = Detect(bytes.substr(0, kHeadBytes), path);
    if (kind.IsPlainText()) return std::nullopt;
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
        switch (kind.format) {
            case Format::Text:
                if (kind.encoding == Encoding::Utf8Mark) {
                    if (text.size() > budget) throw DocumentError(failures::kTooLarge);
                    return std::string(text);
                }
                return decoded;
            case Format::Pdf:
                return PdfToText(bytes, budget, yield);
            case Format::Zip:
            case Format::Docx:
            case Format::Odt:
                return OfficeToText(bytes, kind.format, budget, yield);
            case Format::Html:
                return HtmlToText(text, budget);
            case Format::Email:
                return EmailToText(text, budget);
        }
    } catch (const std::bad_alloc&) {
        // Only this document is lost: its report says so and the run goes on.
        throw DocumentError(failures::kTooLarge);
    }
    return std::nullopt;
}

}  // namespace tarnwell::documents
