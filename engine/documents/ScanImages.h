#pragma once

// PNG and JPEG scans decoded into Leptonica images by libpng and libjpeg themselves, whose
// own messages (damaged data, odd chunks) would otherwise go to standard error beside the
// file's one report. The work is bounded by the image: the compressed data past its last
// row is not inflated.

#include <leptonica/allheaders.h>

#include <cstddef>

namespace tarnwell::documents {

enum class ImageOutcome {
    Read,        // the image is returned
    NotAnImage,  // not even its header could be read
    Damaged,     // its header reads and its pixels do not
    TooLarge,    // its size is past the pixels allowed
};

// The image, or null with `outcome` saying why. Gray images are 8 bits per pixel, others
// 32 (RGB); a transparent part is white, as on paper; the resolution is the file's.
Pix* DecodePng(const char* bytes, std::size_t size, double mostPixels, ImageOutcome* outcome);
Pix* DecodeJpeg(const char* bytes, std::size_t size, double mostPixels, ImageOutcome* outcome);

}  // namespace tarnwell::documents
