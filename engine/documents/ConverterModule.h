#pragma once

// The converters that need the document libraries live in modules, one per family of
// formats, that a program loads on its first document of that family: a run over plain
// text loads none, a run over web pages only gumbo, not poppler with its fifty shared
// libraries. The programs and the Python module load them alike; tests and fuzz targets
// link every converter in instead, and the loader then uses those.

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/documents/Converters.h"
#include "engine/documents/Documents.h"

namespace tarnwell::documents {

struct ConversionResult {
    // NothingToRead: see DocumentNotice.
    enum class Status { Converted, NotADocument, Failed, NothingToRead };
    Status status = Status::Failed;
    std::string text;  // the text when converted, the description otherwise
};

struct ConverterModule {
    // Converts a PDF, ZIP, HTML or e-mail document (its encoding already decoded).
    // `ocr` reads the PDF pages without a text layer; null when scans are not read.
    void (*convert)(Format format, std::string_view bytes, std::size_t budget,
                    const YieldFunction* yield, const PageReader* ocr, ConversionResult* result);
};

// The families of formats, each converted by a module of its own.
enum class Family { Pdf, Office, Html, Email };
inline constexpr int kFamilies = 4;

inline Family FamilyOf(Format format) {
    switch (format) {
        case Format::Pdf:
            return Family::Pdf;
        case Format::Html:
            return Family::Html;
        case Format::Email:
            return Family::Email;
        default:
            return Family::Office;  // ZIP, DOCX, ODT, flat ODT
    }
}

// A family's module: its file (see LoadModuleSymbol), the symbol of its entry, and the
// report when it is missing.
struct ConverterModuleFile {
    const char* fileName;
    const char* symbol;
    const char* missing;
};
inline constexpr ConverterModuleFile kConverterModules[kFamilies] = {
    {"libtarnwell-pdf.so", "tarnwell_pdf_converters",
     "PDF files cannot be read: the program's libtarnwell-pdf.so is missing"},
    {"libtarnwell-office.so", "tarnwell_office_converters",
     "DOCX and ODT files cannot be read: the program's libtarnwell-office.so is missing"},
    {"libtarnwell-html.so", "tarnwell_html_converters",
     "HTML pages cannot be read: the program's libtarnwell-html.so is missing"},
    {"libtarnwell-email.so", "tarnwell_email_converters",
     "E-mails cannot be read: the program's libtarnwell-email.so is missing"},
};

// The address of `symbol` in the module `fileName`, or null when the module is not there.
// Modules are looked for where the binary that holds the engine lies (the program, or the
// Python module): beside it (a build folder), in its converters/ folder (the Python
// package) and in ../lib/tarnwell/converters (an installed program).
void* LoadModuleSymbol(const char* fileName, const char* symbol);

// The entry of such a module: what its function `symbol`, of type `const Module* ()`,
// returns, or null when the module is not there. The function is called through its own
// type.
template <class Module>
const Module* LoadModuleEntry(const char* fileName, const char* symbol) {
    using Entry = const Module* (*)();
    void* const address = LoadModuleSymbol(fileName, symbol);
    return address ? reinterpret_cast<Entry>(address)() : nullptr;
}

}  // namespace tarnwell::documents

// Every converter, when they are linked in.
extern "C" const tarnwell::documents::ConverterModule* tarnwell_document_converters();
