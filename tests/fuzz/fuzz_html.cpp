// HTML: any page gives text of the converted form; valid UTF-8 in gives valid UTF-8 out;
// nothing inside a script element ever reaches the text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/documents/Converters.h"
#include "tests/fuzz/DocumentChecks.h"

using namespace tarnwell::documents;
using tarnwell::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string page(reinterpret_cast<const char*>(data), size);
    try {
        const std::string text = HtmlToText(page, std::size_t(1) << 24);
        tarnwell::fuzz::CheckConvertedText(text);
        Check(tarnwell::fuzz::IsUtf8(text));
        // A script placed first in the body holds a marker that no visible text holds.
        if (page.find("\x01") == std::string::npos) {
            const std::string wrapped =
                HtmlToText("<body><script>\x01secret\x01</script>" + page, std::size_t(1) << 24);
            Check(wrapped.find("\x01secret") == std::string::npos);
        }
    } catch (const DocumentError&) {
    }
    return 0;
}
