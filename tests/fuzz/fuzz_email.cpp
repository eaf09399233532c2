// E-mail: any message gives text of the converted form, or the one failure of a message
// that cannot be parsed.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/documents/Converters.h"
#include "tests/fuzz/DocumentChecks.h"

using namespace tarnwell::documents;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string message(reinterpret_cast<const char*>(data), size);
    try {
        const std::optional<std::string> text = EmailToText(message, std::size_t(1) << 24);
        if (text) tarnwell::fuzz::CheckConvertedText(*text);
    } catch (const DocumentError&) {
    }
    return 0;
}
