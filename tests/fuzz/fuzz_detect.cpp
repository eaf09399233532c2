// Detection and the encodings: the first byte picks an extension for the path, the rest is
// the file. Detection must agree with the magic bytes it claims, leave text without NULs,
// marks, markup, header fields and signatures as plain text, and the decoders must give valid
// UTF-8.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/documents/Converters.h"
#include "engine/documents/Documents.h"
#include "tests/fuzz/DocumentChecks.h"

using namespace tarnwell::documents;
using tarnwell::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    static constexpr const char* kPaths[] = {"/a/b.txt",  "/a/b.html", "/a/b.eml",
                                             "/a/b.docx", "/a/b.odt",  "/a/b"};
    const std::string path = kPaths[data[0] % 6];
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    const Detection d = Detect(bytes.substr(0, kHeadBytes), path);
    if (d.format == Format::Pdf) Check(bytes.substr(0, 5) == "%PDF-");
    if (d.format == Format::Zip || d.format == Format::Docx || d.format == Format::Odt) {
        Check(bytes.substr(0, 4) == "PK\x03\x04");
    }
    // A scan is taken by its signature only; of the four, only PNG's has none of the bytes
    // that keep a text from looking plain below.
    const bool pngSignature = bytes.substr(0, 8) == std::string_view("\x89PNG\r\n\x1A\n", 8);
    if (d.format == Format::Image) {
        Check(pngSignature || bytes.substr(0, 3) == "\xFF\xD8\xFF" ||
              bytes.substr(0, 4) == std::string_view("II*\0", 4) ||
              bytes.substr(0, 4) == std::string_view("MM\0*", 4));
    }
    if (d.encoding == Encoding::Utf8Mark) Check(bytes.substr(0, 3) == "\xEF\xBB\xBF");
    const bool plainLooking =
        bytes.find_first_of(std::string_view("\0<:\xEF\xFE\xFF", 6)) == std::string_view::npos &&
        bytes.substr(0, 5) != "%PDF-" && bytes.substr(0, 4) != "PK\x03\x04" && !pngSignature;
    if (plainLooking && path == "/a/b.txt") Check(d.IsPlainText());

    Budget budget(std::size_t(1) << 24);
    for (const bool big : {false, true}) {
        const std::string text = DecodeUtf16(bytes, big, budget);
        Check(tarnwell::fuzz::IsUtf8(text));
        budget.Give(text.size());
    }
    const std::string latin = Cp1252ToUtf8(bytes, budget);
    Check(tarnwell::fuzz::IsUtf8(latin));
    Check(IsUtf8(latin));
    return 0;
}
