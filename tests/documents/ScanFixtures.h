#pragma once

// Scans made in memory for the tests: lines of text set in a small PDF page, rendered by
// poppler as a gray image, slightly turned and noised where asked, and written by
// Leptonica as PNG, JPEG or (multi-page) TIFF; a PDF whose page is such an image.

#include <leptonica/allheaders.h>
#include <poppler-document.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/documents/DocumentFixtures.h"

namespace tarnwell::testing {

// Whether the English OCR data is installed where Tesseract looks for it.
inline bool OcrDataInstalled() {
    struct stat info {};
    const char* prefix = std::getenv("TESSDATA_PREFIX");
    const std::string data = prefix ? std::string(prefix) + "/eng.traineddata"
                                    : "/usr/share/tesseract-ocr/5/tessdata/eng.traineddata";
    return ::stat(data.c_str(), &info) == 0;
}

// A PDF of one page of `width` by `height` points holding `lines` in Helvetica of `size`.
inline std::string MakeTextPage(const std::vector<std::string>& lines, int width = 320,
                                int height = 110, int size = 14) {
    std::string content = "BT /F1 " + std::to_string(size) + " Tf " + std::to_string(size + 4) +
                          " TL 16 " + std::to_string(height - size - 12) + " Td\n";
    for (const std::string& line : lines) content += "(" + line + ") Tj T*\n";
    content += "ET\n";
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [4 0 R] /Count 1 >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(width) + " " +
            std::to_string(height) + "] /Resources << /Font << /F1 3 0 R >> >> /Contents 5 0 R >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
    };
    return WritePdf(objects);
}

// Text placed on a page: `x` and `y` in points from the top left corner.
struct PlacedText {
    int x = 0, y = 0;
    std::string text;
};

// A US Letter page holding `texts` in Helvetica of `size`.
inline std::string MakePlacedTextPage(const std::vector<PlacedText>& texts, int size = 11) {
    std::string content;
    for (const PlacedText& placed : texts) {
        content += "BT /F1 " + std::to_string(size) + " Tf " + std::to_string(placed.x) + " " +
                   std::to_string(792 - placed.y) + " Td (" + placed.text + ") Tj ET\n";
    }
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [4 0 R] /Count 1 >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R "
        ">> >> /Contents 5 0 R >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
    };
    return WritePdf(objects);
}

// `lines` as a column starting at `x`, `y`, a line every `pitch` points.
inline std::vector<PlacedText> Column(int x, int y, const std::vector<std::string>& lines,
                                      int pitch = 14) {
    std::vector<PlacedText> placed;
    for (const std::string& line : lines) {
        placed.push_back({x, y, line});
        y += pitch;
    }
    return placed;
}

struct PixDeleter {
    void operator()(Pix* pix) const { pixDestroy(&pix); }
};
using PixHolder = std::unique_ptr<Pix, PixDeleter>;

// The first page of `pdf` rendered at `dpi` as an 8-bit gray image, turned by `degrees`
// and noised with Gaussian noise of deviation `noise` when asked.
inline PixHolder RenderPage(const std::string& pdf, int dpi, float degrees, float noise) {
    std::unique_ptr<poppler::document> document(
        poppler::document::load_from_raw_data(pdf.data(), static_cast<int>(pdf.size())));
    std::unique_ptr<poppler::page> page(document->create_page(0));
    poppler::page_renderer renderer;
    renderer.set_image_format(poppler::image::format_gray8);
    renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
    renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
    const poppler::image image = renderer.render_page(page.get(), dpi, dpi);
    PixHolder pix(pixCreate(image.width(), image.height(), 8));
    for (int y = 0; y < image.height(); ++y) {
        const auto* row =
            reinterpret_cast<const unsigned char*>(image.const_data()) + y * image.bytes_per_row();
        l_uint32* line = pixGetData(pix.get()) + y * pixGetWpl(pix.get());
        for (int x = 0; x < image.width(); ++x) SET_DATA_BYTE(line, x, row[x]);
    }
    pixSetResolution(pix.get(), dpi, dpi);
    if (degrees != 0) {
        pix.reset(pixRotate(pix.get(), degrees * 3.14159265f / 180, L_ROTATE_AREA_MAP,
                            L_BRING_IN_WHITE, 0, 0));
    }
    if (noise > 0) pix.reset(pixAddGaussianNoise(pix.get(), noise));
    pixSetResolution(pix.get(), dpi, dpi);
    return pix;
}

// The lines set in a small page, rendered as RenderPage does.
inline PixHolder RenderScan(const std::vector<std::string>& lines, int dpi = 300, float degrees = 0,
                            float noise = 0) {
    return RenderPage(MakeTextPage(lines), dpi, degrees, noise);
}

inline std::string WritePix(Pix* pix, int format) {
    l_uint8* data = nullptr;
    size_t size = 0;
    if (pixWriteMem(&data, &size, pix, format) != 0) throw std::runtime_error("pixWriteMem");
    std::string bytes(reinterpret_cast<const char*>(data), size);
    lept_free(data);
    return bytes;
}

// Pages as one TIFF file.
inline std::string WriteMultipageTiff(const std::vector<Pix*>& pages) {
    Pixa* pixa = pixaCreate(0);
    for (Pix* page : pages) pixaAddPix(pixa, page, L_COPY);
    l_uint8* data = nullptr;
    size_t size = 0;
    pixaWriteMemMultipageTiff(&data, &size, pixa);
    pixaDestroy(&pixa);
    std::string bytes(reinterpret_cast<const char*>(data), size);
    lept_free(data);
    return bytes;
}

// A PDF whose first page has `lines` as its text layer and whose second page is `scan`,
// an image without text, as a scanner makes it (JPEG, drawn over the whole page).
inline std::string MakeTextAndScanPdf(const std::vector<std::string>& lines, Pix* scan) {
    const std::string jpeg = WritePix(scan, IFF_JFIF_JPEG);
    const int w = pixGetWidth(scan), h = pixGetHeight(scan);
    const int dpi = pixGetXRes(scan) > 0 ? pixGetXRes(scan) : 300;
    const std::string pw = std::to_string(w * 72 / dpi), ph = std::to_string(h * 72 / dpi);
    std::string text = "BT /F1 14 Tf 18 TL 16 80 Td\n";
    for (const std::string& line : lines) text += "(" + line + ") Tj T*\n";
    text += "ET\n";
    const std::string draw = "q " + pw + " 0 0 " + ph + " 0 0 cm /Im1 Do Q\n";
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [4 0 R 6 0 R] /Count 2 >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 320 110] /Resources << /Font << /F1 3 0 R "
        ">> >> /Contents 5 0 R >>",
        "<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "endstream",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + pw + " " + ph +
            "] /Resources << /XObject << /Im1 8 0 R >> >> /Contents 7 0 R >>",
        "<< /Length " + std::to_string(draw.size()) + " >>\nstream\n" + draw + "endstream",
        "<< /Type /XObject /Subtype /Image /Width " + std::to_string(w) + " /Height " +
            std::to_string(h) +
            " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /DCTDecode "
            "/Length " +
            std::to_string(jpeg.size()) + " >>\nstream\n" + jpeg + "\nendstream",
    };
    return WritePdf(objects);
}

}  // namespace tarnwell::testing
