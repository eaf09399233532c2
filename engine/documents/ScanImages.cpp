#include "engine/documents/ScanImages.h"

// clang-format off
#include <cstdio>  // before jpeglib.h, which uses FILE without including it
#include <jpeglib.h>
// clang-format on
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <string_view>

// libpng and libjpeg leave a failure by longjmp, past every frame between: the functions
// that call them and the callbacks they call hold plain data only, nothing to destroy.

namespace tarnwell::documents {
namespace {

// A pixel of `value` with opacity `alpha` laid over white paper.
unsigned OverWhite(unsigned value, unsigned alpha) {
    return (value * alpha + 255 * (255 - alpha) + 127) / 255;
}

// Puts a decoded row of `channels` bytes per pixel (gray, gray and alpha, or RGB and alpha)
// into line `y` of `pix`.
void PutRow(Pix* pix, int y, const unsigned char* row, int channels) {
    const int width = pixGetWidth(pix);
    l_uint32* line = pixGetData(pix) + static_cast<std::ptrdiff_t>(y) * pixGetWpl(pix);
    for (int x = 0; x < width; ++x) {
        const unsigned char* p = row + static_cast<std::ptrdiff_t>(x) * channels;
        if (channels == 1) {
            SET_DATA_BYTE(line, x, p[0]);
        } else if (channels == 2) {
            SET_DATA_BYTE(line, x, OverWhite(p[0], p[1]));
        } else {
            composeRGBPixel(static_cast<l_int32>(OverWhite(p[0], p[3])),
                            static_cast<l_int32>(OverWhite(p[1], p[3])),
                            static_cast<l_int32>(OverWhite(p[2], p[3])), line + x);
        }
    }
}

// --- PNG, read progressively: libpng then skips the compressed data that follows the
// image's last row instead of inflating it to its end, however much it holds.

struct PngState {
    double mostPixels = 0;
    Pix* pix = nullptr;
    // The rows as decoded: the whole image when it is interlaced (its passes fill it in
    // turn), else one row.
    unsigned char* raw = nullptr;
    std::size_t rowBytes = 0;
    int channels = 0;
    png_uint_32 height = 0;
    bool interlaced = false;
    int lastPass = 0;              // the last pass that holds pixels
    png_uint_32 lastPassRows = 0;  // the rows that pass holds
    png_uint_32 lastPassSeen = 0;  // the rows of it decoded
    bool header = false;
    bool tooLarge = false;
    bool ended = false;
};

[[noreturn]] void PngFail(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void PngQuiet(png_structp, png_const_charp) {}

void PngHeader(png_structp png, png_infop info) {
    auto* state = static_cast<PngState*>(png_get_progressive_ptr(png));
    png_uint_32 width = 0, height = 0;
    int depth = 0, color = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &color, &interlace, nullptr, nullptr);
    state->header = true;
    if (double(width) * double(height) > state->mostPixels) {
        state->tooLarge = true;
        png_longjmp(png, 1);
    }
    png_set_expand(png);  // a palette as RGB, gray below 8 bits as 8, transparency as alpha
    png_set_strip_16(png);
    const bool gray = (color & PNG_COLOR_MASK_COLOR) == 0;
    const bool alpha =
        (color & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS);
    if (!gray && !alpha) png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    state->interlaced = png_set_interlace_handling(png) > 1;
    png_read_update_info(png, info);
    state->channels = png_get_channels(png, info);
    state->rowBytes = png_get_rowbytes(png, info);
    state->height = height;
    if (state->rowBytes != std::size_t(width) * std::size_t(state->channels) ||
        (state->channels != 1 && state->channels != 2 && state->channels != 4)) {
        png_longjmp(png, 1);
    }
    if (state->interlaced) {
        for (int pass = 0; pass < 7; ++pass) {
            if (PNG_PASS_COLS(width, pass) > 0 && PNG_PASS_ROWS(height, pass) > 0) {
                state->lastPass = pass;
                state->lastPassRows = PNG_PASS_ROWS(height, pass);
            }
        }
    } else {
        state->lastPassRows = height;
    }
    state->raw = static_cast<unsigned char*>(
        std::calloc(state->interlaced ? std::size_t(height) : 1, state->rowBytes));
    state->pix = pixCreate(static_cast<l_int32>(width), static_cast<l_int32>(height),
                           gray && state->channels <= 2 ? 8 : 32);
    if (state->raw == nullptr || state->pix == nullptr) {
        state->tooLarge = true;
        png_longjmp(png, 1);
    }
    png_uint_32 x = 0, y = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &x, &y, &unit) && unit == PNG_RESOLUTION_METER) {
        pixSetResolution(state->pix, static_cast<l_int32>(x * 0.0254 + 0.5),
                         static_cast<l_int32>(y * 0.0254 + 0.5));
    }
}

void PngRow(png_structp png, png_bytep row, png_uint_32 number, int pass) {
    auto* state = static_cast<PngState*>(png_get_progressive_ptr(png));
    if (row == nullptr || number >= state->height) return;
    if (pass == state->lastPass) ++state->lastPassSeen;
    if (state->interlaced) {
        png_progressive_combine_row(png, state->raw + std::size_t(number) * state->rowBytes, row);
    } else {
        PutRow(state->pix, static_cast<int>(number), row, state->channels);
    }
}

void PngEnd(png_structp png, png_infop) {
    static_cast<PngState*>(png_get_progressive_ptr(png))->ended = true;
}

bool FeedPng(png_structp png, png_infop info, const char* bytes, std::size_t size,
             PngState* state) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_progressive_read_fn(png, state, PngHeader, PngRow, PngEnd);
    png_process_data(png, info, reinterpret_cast<png_bytep>(const_cast<char*>(bytes)), size);
    return state->ended && state->lastPassSeen >= state->lastPassRows;
}

// --- JPEG.

// Scans of a progressive JPEG file past this many are taken as damage: each scan passes
// over the whole image again, and a few bytes can make thousands of them.
constexpr int kMostJpegScans = 1000;

struct JpegErrors {
    jpeg_error_mgr manager;  // first: libjpeg's pointer to it points to the whole
    std::jmp_buf jump;
    int warnings;
};

[[noreturn]] void JpegFail(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

// Warnings (level -1: data damaged or cut short) are counted, not written; tracing is
// left out.
void JpegMessage(j_common_ptr info, int level) {
    if (level < 0) ++reinterpret_cast<JpegErrors*>(info->err)->warnings;
}

void JpegQuiet(j_common_ptr) {}

void JpegProgress(j_common_ptr info) {
    if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMostJpegScans) {
        JpegFail(info);
    }
}

struct JpegState {
    jpeg_decompress_struct decompress;
    JpegErrors errors;
    jpeg_progress_mgr progress;
    double mostPixels;
    Pix* pix;
    bool header;
    bool tooLarge;
};

bool FeedJpeg(JpegState* state, const char* bytes, std::size_t size) {
    jpeg_decompress_struct* decompress = &state->decompress;
    if (setjmp(state->errors.jump)) return false;
    jpeg_create_decompress(decompress);
    state->progress.progress_monitor = JpegProgress;
    decompress->progress = &state->progress;
    jpeg_mem_src(decompress, reinterpret_cast<const unsigned char*>(bytes),
                 static_cast<unsigned long>(size));
    if (jpeg_read_header(decompress, TRUE) != JPEG_HEADER_OK) return false;
    state->header = true;
    const JDIMENSION width = decompress->image_width, height = decompress->image_height;
    if (double(width) * double(height) > state->mostPixels) {
        state->tooLarge = true;
        return false;
    }
    const bool gray = decompress->num_components == 1;
    const bool cmyk =
        decompress->jpeg_color_space == JCS_CMYK || decompress->jpeg_color_space == JCS_YCCK;
    decompress->out_color_space = gray ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(decompress);
    const int components = decompress->output_components;
    if ((gray && components != 1) || (!gray && components != (cmyk ? 4 : 3))) return false;
    state->pix =
        pixCreate(static_cast<l_int32>(width), static_cast<l_int32>(height), gray ? 8 : 32);
    if (state->pix == nullptr) {
        state->tooLarge = true;
        return false;
    }
    if (decompress->density_unit == 1 || decompress->density_unit == 2) {
        const double scale = decompress->density_unit == 2 ? 2.54 : 1;
        pixSetResolution(state->pix, static_cast<l_int32>(decompress->X_density * scale + 0.5),
                         static_cast<l_int32>(decompress->Y_density * scale + 0.5));
    }
    JSAMPARRAY row = (*decompress->mem->alloc_sarray)(
        reinterpret_cast<j_common_ptr>(decompress), JPOOL_IMAGE, width * JDIMENSION(components), 1);
    while (decompress->output_scanline < height) {
        const JDIMENSION y = decompress->output_scanline;
        if (jpeg_read_scanlines(decompress, row, 1) != 1) return false;
        const unsigned char* p = row[0];
        l_uint32* line =
            pixGetData(state->pix) + static_cast<std::ptrdiff_t>(y) * pixGetWpl(state->pix);
        for (JDIMENSION x = 0; x < width; ++x) {
            if (gray) {
                SET_DATA_BYTE(line, x, p[x]);
            } else if (cmyk) {
                // As Adobe writes CMYK JPEG files: every channel inverted.
                const unsigned char* q = p + std::size_t(x) * 4;
                composeRGBPixel(q[0] * q[3] / 255, q[1] * q[3] / 255, q[2] * q[3] / 255, line + x);
            } else {
                const unsigned char* q = p + std::size_t(x) * 3;
                composeRGBPixel(q[0], q[1], q[2], line + x);
            }
        }
    }
    jpeg_finish_decompress(decompress);
    return state->errors.warnings == 0;
}

}  // namespace

Pix* DecodePng(const char* bytes, std::size_t size, double mostPixels, ImageOutcome* outcome) {
    PngState state;
    state.mostPixels = mostPixels;
    // The header chunk comes first, whole (its length, its name, 13 bytes, a checksum),
    // and its size is checked before any data is read: libpng tells it only at the image
    // data.
    const auto* data = reinterpret_cast<const unsigned char*>(bytes);
    const auto number = [data](std::size_t at) {
        return (png_uint_32(data[at]) << 24) | (png_uint_32(data[at + 1]) << 16) |
               (png_uint_32(data[at + 2]) << 8) | png_uint_32(data[at + 3]);
    };
    if (size < 33 || number(8) != 13 || std::string_view(bytes + 12, 4) != "IHDR") {
        *outcome = ImageOutcome::NotAnImage;
        return nullptr;
    }
    if (double(number(16)) * double(number(20)) > mostPixels) {
        *outcome = ImageOutcome::TooLarge;
        return nullptr;
    }
    state.header = true;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFail, PngQuiet);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool read = info != nullptr && FeedPng(png, info, bytes, size, &state);
    png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr);
    if (read && state.interlaced) {
        for (png_uint_32 y = 0; y < state.height; ++y) {
            PutRow(state.pix, static_cast<int>(y), state.raw + std::size_t(y) * state.rowBytes,
                   state.channels);
        }
    }
    std::free(state.raw);
    if (read) {
        *outcome = ImageOutcome::Read;
        return state.pix;
    }
    pixDestroy(&state.pix);
    *outcome = state.tooLarge ? ImageOutcome::TooLarge
               : state.header ? ImageOutcome::Damaged
                              : ImageOutcome::NotAnImage;
    return nullptr;
}

Pix* DecodeJpeg(const char* bytes, std::size_t size, double mostPixels, ImageOutcome* outcome) {
    JpegState state{};
    state.mostPixels = mostPixels;
    state.decompress.err = jpeg_std_error(&state.errors.manager);
    state.errors.manager.error_exit = JpegFail;
    state.errors.manager.emit_message = JpegMessage;
    state.errors.manager.output_message = JpegQuiet;
    const bool read = FeedJpeg(&state, bytes, size);
    jpeg_destroy_decompress(&state.decompress);
    if (read) {
        *outcome = ImageOutcome::Read;
        return state.pix;
    }
    pixDestroy(&state.pix);
    *outcome = state.tooLarge ? ImageOutcome::TooLarge
               : state.header ? ImageOutcome::Damaged
                              : ImageOutcome::NotAnImage;
    return nullptr;
}

}  // namespace tarnwell::documents
