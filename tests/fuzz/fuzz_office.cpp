// DOCX and ODT: the first byte chooses between an XML part given directly (each of the
// four kinds) and a whole archive; the text must have the converted form, and a failure
// must be one of the named ones. The budget is small, so that bombs meet it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/documents/Converters.h"
#include "tests/fuzz/DocumentChecks.h"

using namespace tarnwell::documents;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    constexpr std::size_t kBudget = std::size_t(1) << 24;
    try {
        const int choice = data[0] % 6;
        if (choice < 4) {
            Budget budget(kBudget);
            TextBuilder out(budget);
            OfficeXmlToText(bytes, static_cast<OfficePart>(choice), out);
            tarnwell::fuzz::CheckConvertedText(out.Take());
        } else {
            const auto text =
                OfficeToText(bytes, choice == 4 ? Format::Docx : Format::Zip, kBudget, {});
            if (text) tarnwell::fuzz::CheckConvertedText(*text);
        }
    } catch (const DocumentError&) {
    }
    return 0;
}
