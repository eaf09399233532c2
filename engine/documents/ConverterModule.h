#pragma once

// The converters that need the document libraries (poppler, libzip, pugixml, gumbo, GMime)
// live in a module that a program loads on its first document, so that a run over plain
// text does not pay at every start for loading some fifty shared libraries. Tests and fuzz
// targets link the converters in instead; the loader then uses those.

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/documents/Converters.h"
#include "engine/documents/Documents.h"

namespace tarnwell::documents {

struct ConversionResult {
    enum class Status { Converted, NotADocument, Failed };
    Status status = Status::Failed;
    std::string text;  // the text when converted, the description when failed
};

struct ConverterModule {
    // Converts a PDF, ZIP, HTML or e-mail document (its encoding already decoded).
    // `ocr` reads the PDF pages without a text layer; null when scans are not read.
    void (*convert)(Format format, std::string_view bytes, std::size_t budget,
                    const YieldFunction* yield, const PageReader* ocr, ConversionResult* result);
};

// The file name of the module, looked for beside the program and in ../lib/tarnwell/converters.
inline constexpr const char* kConverterModuleName = "libtarnwell-documents.so";
inline constexpr const char* kConverterModuleSymbol = "tarnwell_document_converters";

// The entry of a module beside the program or in ../lib/tarnwell/converters: the function
// `symbol` returns, or null when the module is not there.
const void* LoadModuleEntry(const char* fileName, const char* symbol);

}  // namespace tarnwell::documents

extern "C" const tarnwell::documents::ConverterModule* tarnwell_document_converters();
