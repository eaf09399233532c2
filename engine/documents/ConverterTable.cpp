#include <new>

#include "engine/documents/ConverterModule.h"
#include "engine/documents/Converters.h"

namespace tarnwell::documents {
namespace {

void Convert(Format format, std::string_view bytes, std::size_t budget, const YieldFunction* yield,
             ConversionResult* result) {
    const YieldFunction none;
    const YieldFunction& step = yield ? *yield : none;
    try {
        switch (format) {
            case Format::Pdf:
                result->text = PdfToText(bytes, budget, step);
                break;
            case Format::Zip:
            case Format::Docx:
            case Format::Odt: {
                std::optional<std::string> text = OfficeToText(bytes, format, budget, step);
                if (!text) {
                    result->status = ConversionResult::Status::NotADocument;
                    return;
                }
                result->text = std::move(*text);
                break;
            }
            case Format::FlatOdt:
                result->text = FlatOdtToText(bytes, budget);
                break;
            case Format::Html:
                result->text = HtmlToText(bytes, budget);
                break;
            case Format::Email: {
                std::optional<std::string> text = EmailToText(bytes, budget);
                if (!text) {
                    result->status = ConversionResult::Status::NotADocument;
                    return;
                }
                result->text = std::move(*text);
                break;
            }
            case Format::Text:
                result->status = ConversionResult::Status::NotADocument;
                return;
        }
        result->status = ConversionResult::Status::Converted;
    } catch (const DocumentError& e) {
        result->status = ConversionResult::Status::Failed;
        result->text = e.what();
    } catch (const std::bad_alloc&) {
        result->status = ConversionResult::Status::Failed;
        result->text = failures::kTooLarge;
    }
}

constexpr ConverterModule kModule{Convert};

}  // namespace
}  // namespace tarnwell::documents

extern "C" __attribute__((visibility("default"))) const tarnwell::documents::ConverterModule*
tarnwell_document_converters() {
    return &tarnwell::documents::kModule;
}
