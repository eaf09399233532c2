// The scan decoders on hostile bytes: the first byte picks PNG or JPEG, the rest is the
// file. A decoded image has the size and depth promised and stays within the pixels
// allowed; an image that is refused comes back as nothing, with a reason.
#include <leptonica/allheaders.h>

#include <cstddef>
#include <cstdint>

#include "engine/documents/ScanImages.h"
#include "tests/fuzz/DocumentChecks.h"

using namespace tarnwell::documents;
using tarnwell::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    constexpr double kMostPixels = 1 << 20;  // small enough to keep every run quick
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    ImageOutcome outcome = ImageOutcome::NotAnImage;
    Pix* pix = (data[0] & 1) == 0 ? DecodePng(bytes, size - 1, kMostPixels, &outcome)
                                  : DecodeJpeg(bytes, size - 1, kMostPixels, &outcome);
    Check((pix != nullptr) == (outcome == ImageOutcome::Read));
    if (pix != nullptr) {
        const double pixels = double(pixGetWidth(pix)) * double(pixGetHeight(pix));
        Check(pixGetWidth(pix) > 0 && pixGetHeight(pix) > 0 && pixels <= kMostPixels);
        Check(pixGetDepth(pix) == 8 || pixGetDepth(pix) == 32);
        pixDestroy(&pix);
    }
    return 0;
}
