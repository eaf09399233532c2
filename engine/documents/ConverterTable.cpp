// The table of converters behind a module's entry. Each module builds it with the family
// it holds defined (TARNWELL_CONVERTS_PDF, _OFFICE, _HTML, _EMAIL) and is only asked for
// that family's formats; the converters linked into tests and fuzz targets define all.
#include <new>

#include "engine/documents/ConverterModule.h"
#include "engine/documents/Converters.h"

namespace tarnwell::documents {
namespace {

// Each outcome is put in result rather than thrown: Converted with the text, NotADocument,
// NothingToRead or Failed with a description. Only DocumentNotice, DocumentError and
// std::bad_alloc are caught here.
void Convert(Format format, std::string_view bytes, std::size_t budget, const YieldFunction* yield,
             [[maybe_unused]] const PageReader* ocr, ConversionResult* result) {
    // A null yield is replaced by a default-constructed YieldFunction, so the converters always
    // get a reference. It is maybe_unused because a build with no family defined uses no
    // converter.
    const YieldFunction none;
    [[maybe_unused]] const YieldFunction& step = yield ? *yield : none;
    try {
        // Only the cases of the families defined for this build are compiled. Every other format
        // reaches default.
        switch (format) {
#ifdef TARNWELL_CONVERTS_PDF
            case Format::Pdf:
                result->text = PdfToText(bytes, budget, step, ocr);
                break;
#endif
#ifdef TARNWELL_CONVERTS_OFFICE
            case Format::Zip:
            case Format::Docx:
            case Format::Odt: {
                std::optional<std::string> text = OfficeToText(bytes, format, budget, step);
                // No text means the ZIP archive is no office document. The early return keeps
                // NotADocument instead of Converted.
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
#endif
#ifdef TARNWELL_CONVERTS_HTML
            case Format::Html:
                result->text = HtmlToText(bytes, budget);
                break;
#endif
#ifdef TARNWELL_CONVERTS_EMAIL
            case Format::Email: {
                std::optional<std::string> text = EmailToText(bytes, budget);
                if (!text) {
                    result->status = ConversionResult::Status::NotADocument;
                    return;
                }
                result->text = std::move(*text);
                break;
            }
#endif
            // The default sits with Text and Image, so a format of a module not built here is
            // answered as NotADocument, the same as text or an image.
            default:  // a format of another module
            case Format::Text:
            case Format::Image:
                result->status = ConversionResult::Status::NotADocument;
                return;
        }
        // Reached only after a case broke with its text set.
        result->status = ConversionResult::Status::Converted;
    } catch (const DocumentNotice& e) {
        result->status = ConversionResult::Status::NothingToRead;
        result->text = e.what();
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

// The entry is extern "C" with default visibility so that LoadModuleSymbol can find it by its
// plain name.
#define TARNWELL_CONVERTER_ENTRY(name)                                                            \
    extern "C" __attribute__((visibility("default"))) const tarnwell::documents::ConverterModule* \
    name() {                                                                                      \
        return &tarnwell::documents::kModule;                                                     \
    }
#if defined(TARNWELL_CONVERTS_PDF) && defined(TARNWELL_CONVERTS_OFFICE) && \
    defined(TARNWELL_CONVERTS_HTML) && defined(TARNWELL_CONVERTS_EMAIL)
// With all four families defined, the entry is the one of every converter. Otherwise it takes the
// name of the first family defined, which is the symbol kConverterModules holds for that family.
// With none defined, no entry is made.
TARNWELL_CONVERTER_ENTRY(tarnwell_document_converters)
#elif defined(TARNWELL_CONVERTS_PDF)
TARNWELL_CONVERTER_ENTRY(tarnwell_pdf_converters)
#elif defined(TARNWELL_CONVERTS_OFFICE)
TARNWELL_CONVERTER_ENTRY(tarnwell_office_converters)
#elif defined(TARNWELL_CONVERTS_HTML)
TARNWELL_CONVERTER_ENTRY(tarnwell_html_converters)
#elif defined(TARNWELL_CONVERTS_EMAIL)
TARNWELL_CONVERTER_ENTRY(tarnwell_email_converters)
#endif
