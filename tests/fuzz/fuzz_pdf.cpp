// The PDF glue: any bytes after "%PDF-" give text of the converted form or one of the
// named failures, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/documents/Converters.h"
#include "tests/fuzz/DocumentChecks.h"

using namespace tarnwell::documents;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (bytes.rfind("%PDF-", 0) != 0) bytes.insert(0, "%PDF-1.4\n");
    try {
        const std::string text = PdfToText(bytes, std::size_t(1) << 26, {});
        tarnwell::fuzz::CheckConvertedText(text);
        tarnwell::fuzz::Check(!text.empty());
    } catch (const DocumentError&) {
    }
    return 0;
}
