#pragma once

// Optical character recognition of scans (Tesseract, with Leptonica to decode the images)
// lives in a module of its own, loaded on the first scan. The calls across the module's
// edge throw nothing: failures come back as descriptions.

#include <cstddef>
#include <string>

namespace tarnwell::documents {

struct OcrModule {
    // kNotAnImage: the bytes only start like an image (no header can be read from them).
    enum Status { kRead = 1, kNotInstalled = 0, kFailed = -1, kStopped = -2, kNotAnImage = -3 };
    // The text of every page of an image file (PNG, JPEG, TIFF), pages set apart by a
    // blank line. `page`, when given, is called before each page with its number from 1 and
    // the number of pages; when it returns false the reading stops (kStopped). Pages of a TIFF file
    // that cannot be read (too large, damaged) while others were: kRead with `error` saying which.
    int (*readImage)(const char* bytes, std::size_t size, bool (*page)(void*, int, int),
                     void* context, std::string* text, std::string* error);
    // The text of a gray image, one byte per pixel, rows `stride` bytes apart; `dpi` 0 when
    // its resolution is not known (its pixels are then read as they are).
    int (*readGray)(const unsigned char* pixels, int width, int height, int stride, int dpi,
                    std::string* text, std::string* error);
    // `take` is asked before each recogniser is made (each holds some 160 MB): when it says
    // no, pages wait for one in use instead; without one at all they fail (kFailed). Null:
    // recognisers are made as needed.
    void (*setReaderMemory)(bool (*take)());
};

// Scans finer than kMostReadDpi are read at kReadDpi: letters read as well at it, and the
// page costs the recogniser a third less.
inline constexpr int kMostReadDpi = 250;
inline constexpr int kReadDpi = 200;

inline constexpr const char* kOcrModuleName = "libtarnwell-ocr.so";
inline constexpr const char* kOcrModuleSymbol = "tarnwell_ocr_module";

}  // namespace tarnwell::documents

extern "C" const tarnwell::documents::OcrModule* tarnwell_ocr_module();
