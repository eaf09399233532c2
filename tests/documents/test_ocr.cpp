// Scans through OCR: images of each format, every page of a TIFF, the pages of a PDF
// without a text layer; --no-ocr and missing OCR data reported; damaged PDFs told from
// PDFs without text. The pages are small, so that the tests stay quick under the sanitizers.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/documents/Converters.h"
#include "engine/documents/Documents.h"
#include "engine/documents/ScanImages.h"
#include "engine/documents/ScanPages.h"
#include "tests/documents/DocumentFixtures.h"
#include "tests/documents/ScanFixtures.h"
#include "tests/inputs/TempTree.h"
#include "tests/support/RunProgram.h"
#include "window/ErrorReport.h"

namespace tarnwell {
namespace {

using testing::ProgramResult;
using testing::ShellQuoted;

const std::vector<std::string> kLetter = {"Acme Supply Co", "1 Main St", "Springfield, IL 62704"};
const std::vector<std::string> kSecond = {"Beta Works", "22 Oak Ave", "Salem, OR 97301"};

class OcrTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!testing::OcrDataInstalled()) GTEST_SKIP() << "the English OCR data is not installed";
    }
    ProgramResult Extract(const std::string& arguments) {
        return testing::RunProgram(std::string(TARNWELL_EXTRACT) + " " + arguments, tree.Root());
    }
    testing::TempTree tree;
};

// A scan in each image format gives the letter's lines; -v says it was read by OCR.
TEST_F(OcrTest, ImagesAreReadThroughOcr) {
    const testing::PixHolder scan = testing::RenderScan(kLetter, 300, 0.8f, 6);
    for (const auto& [name, format] :
         {std::pair{"letter.png", IFF_PNG}, std::pair{"letter.jpg", IFF_JFIF_JPEG},
          std::pair{"letter.tif", IFF_TIFF_LZW}}) {
        const std::string path = tree.File(name, testing::WritePix(scan.get(), format));
        const ProgramResult r = Extract("-v --mode 3 " + ShellQuoted(path));
        EXPECT_EQ(r.out, "Acme Supply Co\n1 Main St\nSpringfield, IL 62704\n") << name;
        EXPECT_EQ(r.err, "tarnwell-extract: Reading scan: " + path + "\n") << name;
        EXPECT_EQ(r.status, 0) << name;
    }
}

// Every page of a TIFF file, and the page of a PDF without a text layer beside its page
// with one; read on the pool's threads, each file told once.
TEST_F(OcrTest, EveryPageOfATiffAndTheScannedPagesOfAPdf) {
    const testing::PixHolder first = testing::RenderScan(kLetter);
    const testing::PixHolder second = testing::RenderScan(kSecond, 200);
    const std::string tiff =
        tree.File("letters.tif", testing::WriteMultipageTiff({first.get(), second.get()}));
    const std::string pdf =
        tree.File("mixed.pdf", testing::MakeTextAndScanPdf(kLetter, second.get()));
    const std::string rows = "1 Main St\nSpringfield, IL 62704\n22 Oak Ave\nSalem, OR 97301\n";
    const ProgramResult r =
        Extract("-v -j 2 --mode 2 " + ShellQuoted(tiff) + " " + ShellQuoted(pdf));
    EXPECT_EQ(r.out, rows + rows) << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string told[] = {"tarnwell-extract: Reading scan: " + tiff + "\n",
                                "tarnwell-extract: Reading scan: " + pdf + "\n"};
    EXPECT_TRUE(r.err == told[0] + told[1] || r.err == told[1] + told[0]) << r.err;
}

// Without OCR a scan is reported, not read as bytes; with OCR data missing it is reported
// as such; a PDF whose pages cannot be read is damaged, not a scan.
TEST_F(OcrTest, ScansNotReadAreReported) {
    const testing::PixHolder scan = testing::RenderScan(kLetter, 150);
    const std::string png = tree.File("letter.png", testing::WritePix(scan.get(), IFF_PNG));
    const std::string blank = tree.File("blank.pdf", testing::MakePdf({{}}));
    const std::string pdf = testing::MakePdf({{"Acme Co", "Springfield, IL 62704"}});
    const std::string cut = tree.File("cut.pdf", pdf.substr(0, pdf.find("stream")));
    struct Case {
        std::string options;
        std::string path;
        std::string report;
    };
    const std::vector<Case> cases = {
        {"--no-ocr", png, documents::failures::kScanWithoutOcr},
        {"--no-ocr", blank, documents::failures::kNoTextInPdf},
        {"", blank, documents::failures::kNoTextEvenByOcr},
        {"", cut, documents::failures::kDamagedPdf},
        {"--no-ocr", cut, documents::failures::kDamagedPdf},
    };
    for (const Case& c : cases) {
        // After the renderer has run (and the recogniser, where it reads), ASan's record of
        // dynamic thread-local blocks can hold one it misread (starting near address zero),
        // and the leak checker's tracer crashes on it at exit. Without that record the leak
        // check runs in full; the option means nothing to a build without the sanitizers.
        const std::string leaks = "ASAN_OPTIONS=\"$ASAN_OPTIONS:intercept_tls_get_addr=0\" ";
        const ProgramResult r = testing::RunProgram(
            leaks + TARNWELL_EXTRACT + " " + c.options + " " + ShellQuoted(c.path), tree.Root());
        EXPECT_EQ(r.err, "tarnwell-extract: " + c.path + ": " + c.report + "\n") << c.options;
        EXPECT_EQ(r.out, "");
        // Pictures in which OCR found no text are a notice: the status comes from the rows.
        EXPECT_EQ(r.status, c.report == documents::failures::kNoTextEvenByOcr ? 1 : 2);
    }
    const ProgramResult missing =
        testing::RunProgram("TESSDATA_PREFIX=" + tree.Folder("nothing") + " " +
                                std::string(TARNWELL_EXTRACT) + " " + ShellQuoted(png),
                            tree.Root());
    EXPECT_EQ(missing.err,
              "tarnwell-extract: " + png + ": " + documents::failures::kOcrNotInstalled + "\n");
    EXPECT_EQ(missing.status, 2);
}

// The user's stop while a PDF's scanned page is about to be read stays a stop: it reaches
// the run as such, not as a document that failed with its words.
TEST_F(OcrTest, StopBeforeAScannedPdfPageIsAStopNotAFailure) {
    const testing::PixHolder scan = testing::RenderScan(kSecond, 100);
    const std::string pdf = testing::MakeTextAndScanPdf(kLetter, scan.get());
    documents::ReadOptions options;
    options.ocr = true;
    int told = 0;
    options.readingScan = [&](int) {
        ++told;
        throw OperationStopped();
    };
    EXPECT_THROW(documents::ConvertToText(pdf, "mixed.pdf", std::size_t(1) << 30, {}, options),
                 OperationStopped);
    EXPECT_EQ(told, 1);
}

// A scan of several pages tells each page read, with the number of its pages, as a PDF
// does: a window's bar moves by them.
TEST_F(OcrTest, AScanTellsEachPageReadOfItsPages) {
    const testing::PixHolder first = testing::RenderScan(kLetter, 100);
    const testing::PixHolder second = testing::RenderScan(kSecond, 100);
    documents::ReadOptions options;
    options.ocr = true;
    std::vector<std::pair<int, int>> told;
    options.pageDone = [&](int page, int pages) { told.emplace_back(page, pages); };
    const std::optional<std::string> text =
        documents::ConvertToText(testing::WriteMultipageTiff({first.get(), second.get()}),
                                 "letters.tif", std::size_t(1) << 30, {}, options);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(told, (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}}));
}

// A PDF made from a scan whose image has no resolution (2550 by 3300 pixels taken as 72 dpi:
// a page of 35.4 by 45.8 inches) is read at the image's own pixels, not refused as a bomb
// for the size the page would have at 300 dpi.
TEST_F(OcrTest, AScanWithoutResolutionIsReadAtItsOwnPixels) {
    testing::PixHolder scan =
        testing::RenderPage(testing::MakeTextPage(kLetter, 612, 792), 300, 0, 0);
    ASSERT_EQ(pixGetWidth(scan.get()), 2550);
    pixSetResolution(scan.get(), 72, 72);
    const std::string pdf =
        tree.File("nodpi.pdf", testing::MakeTextAndScanPdf(kSecond, scan.get()));
    // Small: rendered at 300 dpi, its page would take more than 1,000 times its size.
    ASSERT_LT(testing::ReadWholeFile(pdf).size(), std::size_t(140000));
    const ProgramResult r = Extract("--mode 2 " + ShellQuoted(pdf));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "22 Oak Ave\nSalem, OR 97301\n1 Main St\nSpringfield, IL 62704\n");
    EXPECT_EQ(r.status, 0);
}

#if !defined(__SANITIZE_ADDRESS__)  // its shadow memory does not fit under the limit
// Under a memory limit that holds one recogniser (the budget is 256 MiB under this limit,
// a recogniser 160 MiB), two threads read every scan: pages wait for the recogniser in use
// instead of failing.
TEST_F(OcrTest, ScansWaitForARecogniserUnderAMemoryLimit) {
    const testing::PixHolder scan = testing::RenderScan(kLetter, 150);
    const std::string png = testing::WritePix(scan.get(), IFF_PNG);
    std::string paths, rows;
    for (int i = 1; i <= 4; ++i) {
        paths += " " + ShellQuoted(tree.File("scan" + std::to_string(i) + ".png", png));
        rows += "Springfield, IL 62704\n";
    }
    const ProgramResult r = testing::RunProgram(
        "ulimit -v 716800; " + std::string(TARNWELL_EXTRACT) + " -j 2" + paths, tree.Root());
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, rows);
    EXPECT_EQ(r.status, 0);
}
#endif

// Sets the value of `tag` in the directory of page `page` (from 1) of a classic TIFF file.
void SetTiffTag(std::string& tiff, int page, int tag, std::uint16_t value) {
    const bool little = tiff[0] == 'I';
    const auto get = [&](std::size_t at, int width) {
        std::uint32_t v = 0;
        for (int i = 0; i < width; ++i) {
            const auto byte =
                static_cast<unsigned char>(tiff[at + std::size_t(little ? i : width - 1 - i)]);
            v |= std::uint32_t(byte) << (8 * i);
        }
        return v;
    };
    std::size_t directory = get(4, 4);
    for (int n = 1; n < page; ++n) directory = get(directory + 2 + 12 * get(directory, 2), 4);
    for (std::uint32_t i = 0; i < get(directory, 2); ++i) {
        const std::size_t entry = directory + 2 + 12 * i;
        if (get(entry, 2) != std::uint32_t(tag)) continue;
        tiff[entry + (little ? 8 : 9)] = static_cast<char>(little ? value & 0xFF : value >> 8);
        tiff[entry + (little ? 9 : 8)] = static_cast<char>(little ? value >> 8 : value & 0xFF);
        return;
    }
    throw std::runtime_error("no such tag");
}

// Each page of a TIFF file is checked before it is decoded: a page too large (a blank one
// of 12,000 by 12,000 pixels here) or damaged (of an unknown compression) is told in one
// notice naming the pages, and the pages after it are read. Not one page read is a failure.
TEST_F(OcrTest, TiffPagesThatCannotBeReadAreToldAndTheOthersRead) {
    const testing::PixHolder first = testing::RenderScan(kLetter, 150);
    const testing::PixHolder second = testing::RenderScan(kSecond, 150);
    const testing::PixHolder huge(pixCreate(12000, 12000, 1));
    std::string tiff =
        testing::WriteMultipageTiff({first.get(), huge.get(), first.get(), second.get()});
    SetTiffTag(tiff, 3, 259, 0x7777);  // the compression of page 3
    const std::string path = tree.File("pages.tif", tiff);
    const ProgramResult r = Extract("--mode 2 " + ShellQuoted(path));
    EXPECT_EQ(r.out, "1 Main St\nSpringfield, IL 62704\n22 Oak Ave\nSalem, OR 97301\n");
    EXPECT_EQ(r.err, "tarnwell-extract: " + path +
                         ": not read: page 2: " + documents::failures::kImageTooLarge +
                         "; page 3: " + documents::failures::kUnreadableScan + "\n");
    EXPECT_EQ(r.status, 0);

    // One page, damaged or too large, is a failure of the file, as for any image format.
    std::string damaged = testing::WriteMultipageTiff({first.get()});
    SetTiffTag(damaged, 1, 259, 0x7777);
    const testing::PixHolder wide(pixCreate(30000, 6000, 1));
    const testing::PixHolder small(pixCreate(40, 40, 8));
    std::string png = testing::WritePix(small.get(), IFF_PNG);
    png.resize(png.size() / 2);
    const struct {
        const char* name;
        std::string bytes;
        const char* report;
    } cases[] = {
        {"damaged.tif", damaged, documents::failures::kUnreadableScan},
        {"wide.tif", testing::WriteMultipageTiff({wide.get()}),
         documents::failures::kImageTooLarge},
        {"cut.png", png, documents::failures::kUnreadableScan},
    };
    for (const auto& c : cases) {
        const std::string file = tree.File(c.name, c.bytes);
        const ProgramResult one = Extract(ShellQuoted(file));
        EXPECT_EQ(one.err, "tarnwell-extract: " + file + ": " + c.report + "\n") << c.name;
        EXPECT_EQ(one.status, 2) << c.name;
    }
}

// A PNG file written by libpng: `pixels` of `channels` bytes each (gray, gray and alpha,
// RGB, RGB and alpha), row after row, interlaced when asked.
std::string WritePng(int width, int height, int channels, bool interlaced,
                     const std::vector<unsigned char>& pixels) {
    std::string file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &file,
        [](png_structp p, png_bytep data, png_size_t size) {
            static_cast<std::string*>(png_get_io_ptr(p))
                ->append(reinterpret_cast<const char*>(data), size);
        },
        nullptr);
    const int types[] = {0, PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                         PNG_COLOR_TYPE_RGB_ALPHA};
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 types[channels], interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_bytep> rows;
    for (int y = 0; y < height; ++y) {
        rows.push_back(const_cast<png_bytep>(pixels.data()) +
                       static_cast<std::size_t>(y * width * channels));
    }
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return file;
}

// Every kind of 8-bit PNG image, interlaced or not, decodes to its pixels, what is
// transparent laid over white: gray images as gray, the others as RGB.
TEST(ScanImageTest, PngImagesOfEveryKindDecodeToTheirPixels) {
    const int width = 13, height = 11;
    for (const int channels : {1, 2, 3, 4}) {
        std::vector<unsigned char> pixels(static_cast<std::size_t>(width * height * channels));
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            pixels[i] = static_cast<unsigned char>((i * 37 + i / 7) % 256);
        }
        for (const bool interlaced : {false, true}) {
            const std::string file = WritePng(width, height, channels, interlaced, pixels);
            documents::ImageOutcome outcome = documents::ImageOutcome::Damaged;
            testing::PixHolder pix(documents::DecodePng(file.data(), file.size(), 1e6, &outcome));
            ASSERT_EQ(outcome, documents::ImageOutcome::Read) << channels << interlaced;
            ASSERT_NE(pix, nullptr);
            EXPECT_EQ(pixGetDepth(pix.get()), channels <= 2 ? 8 : 32);
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    const unsigned char* p =
                        &pixels[static_cast<std::size_t>((y * width + x) * channels)];
                    const unsigned alpha = channels % 2 == 0 ? p[channels - 1] : 255;
                    const auto over = [alpha](unsigned v) {
                        return static_cast<int>((v * alpha + 255 * (255 - alpha) + 127) / 255);
                    };
                    l_uint32 value = 0;
                    pixGetPixel(pix.get(), x, y, &value);
                    if (channels <= 2) {
                        ASSERT_EQ(static_cast<int>(value), over(p[0])) << channels << interlaced;
                    } else {
                        l_int32 r = 0, g = 0, b = 0;
                        extractRGBValues(value, &r, &g, &b);
                        ASSERT_EQ(r, over(p[0])) << channels << interlaced << x << "," << y;
                        ASSERT_EQ(g, over(p[1])) << channels << interlaced;
                        ASSERT_EQ(b, over(p[2])) << channels << interlaced;
                    }
                }
            }
            // Cut inside its image data, or inside its header, it is damaged or no image.
            const std::string cut = file.substr(0, file.size() - 20);
            EXPECT_EQ(documents::DecodePng(cut.data(), cut.size(), 1e6, &outcome), nullptr);
            EXPECT_EQ(outcome, documents::ImageOutcome::Damaged);
            EXPECT_EQ(documents::DecodePng(file.data(), 30, 1e6, &outcome), nullptr);
            EXPECT_EQ(outcome, documents::ImageOutcome::NotAnImage);
        }
    }
}

// A PNG file: its signature, a header for `width` by `height` 8-bit gray pixels, and
// `data` as its image data in one chunk.
std::string GrayPng(std::uint32_t width, std::uint32_t height, const std::string& data) {
    const auto big = [](std::uint32_t n) {
        return std::string{static_cast<char>(n >> 24), static_cast<char>(n >> 16),
                           static_cast<char>(n >> 8), static_cast<char>(n)};
    };
    const auto chunk = [&big](const std::string& name, const std::string& body) {
        const std::string named = name + body;
        const auto crc = static_cast<std::uint32_t>(crc32(
            0, reinterpret_cast<const Bytef*>(named.data()), static_cast<uInt>(named.size())));
        return big(static_cast<std::uint32_t>(body.size())) + named + big(crc);
    };
    return std::string("\x89PNG\r\n\x1A\n", 8) +
           chunk("IHDR", big(width) + big(height) + std::string("\x08\0\0\0\0", 5)) +
           chunk("IDAT", data) + chunk("IEND", "");
}

// A zlib stream of `text` followed by `zeros` zero bytes.
std::string Deflated(const std::string& text, std::size_t zeros) {
    z_stream z{};
    deflateInit(&z, 9);
    std::string out;
    const std::string block(std::size_t(1) << 20, '\0');
    char buffer[1 << 16];
    const auto feed = [&](const std::string& in, int flush) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        z.avail_in = static_cast<uInt>(in.size());
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer);
            z.avail_out = sizeof buffer;
            deflate(&z, flush);
            out.append(buffer, sizeof buffer - z.avail_out);
        } while (z.avail_out == 0);
    };
    feed(text, Z_NO_FLUSH);
    for (std::size_t left = zeros; left > 0; left -= std::min(left, block.size())) {
        feed(block.substr(0, std::min(left, block.size())), Z_NO_FLUSH);
    }
    feed("", Z_FINISH);
    deflateEnd(&z);
    return out;
}

// A damaged PNG or JPEG file (cut short, its checksum or its compressed data wrong) gets
// the program's one report on standard error, nothing from the image libraries beside it.
TEST_F(OcrTest, DamagedPngAndJpegFilesGetOneReportAndNoLibraryLines) {
    const testing::PixHolder scan = testing::RenderScan(kLetter, 100);
    const std::string png = testing::WritePix(scan.get(), IFF_PNG);
    const std::string jpeg = testing::WritePix(scan.get(), IFF_JFIF_JPEG);
    std::string rows;
    for (int y = 0; y < 20; ++y) rows += '\0' + std::string(40, '\xFF');
    std::string badData = Deflated(rows, 0);
    for (std::size_t i = 2; i + 4 < badData.size(); ++i) badData[i] ^= 0x5A;
    std::string badSum = png;
    badSum[png.find("IDAT") + 40] ^= 0x01;
    std::string badJpeg = jpeg;
    for (std::size_t i = jpeg.size() / 2; i < jpeg.size() / 2 + 200; ++i) badJpeg[i] ^= 0x33;
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"cut.png", png.substr(0, png.size() / 2)},
        {"checksum.png", badSum},
        {"data.png", GrayPng(40, 20, badData)},
        {"short.png", GrayPng(40, 20, Deflated(rows.substr(0, rows.size() / 2), 0))},
        {"cut.jpg", jpeg.substr(0, jpeg.size() / 2)},
        {"data.jpg", badJpeg},
    };
    for (const auto& c : cases) {
        const std::string file = tree.File(c.name, c.bytes);
        const ProgramResult r = Extract(ShellQuoted(file));
        EXPECT_EQ(r.err,
                  "tarnwell-extract: " + file + ": " + documents::failures::kUnreadableScan + "\n")
            << c.name;
        EXPECT_EQ(r.status, 2) << c.name;
    }
}

// A small PNG file whose image data holds a compressed stream far longer than its image
// (64 MiB of zeros after the rows of a 40 by 20 image, some 64 KiB compressed): the image
// is read from its rows and the rest is not inflated; no line of libpng's about it.
TEST_F(OcrTest, APngWhoseDataRunsFarPastItsImageIsReadFromItsRows) {
    std::string rows;
    for (int y = 0; y < 20; ++y) rows += '\0' + std::string(40, '\xFF');
    const std::string bytes = GrayPng(40, 20, Deflated(rows, std::size_t(64) << 20));
    ASSERT_LT(bytes.size(), std::size_t(1) << 20);
    const std::string file = tree.File("long.png", bytes);
    const ProgramResult r = Extract(ShellQuoted(file));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 1);  // a blank image: read, no rows
    // Its size says how large the image is before any of it is inflated.
    const std::string large = tree.File("large.png", GrayPng(40000, 40000, Deflated(rows, 0)));
    const ProgramResult l = Extract(ShellQuoted(large));
    EXPECT_EQ(l.err,
              "tarnwell-extract: " + large + ": " + documents::failures::kImageTooLarge + "\n");
    EXPECT_EQ(l.status, 2);
}

// Pages of one column read as one block of lines; pages where text stands beside other
// text (blocks side by side, columns, a date on an address's line) get the recogniser's
// layout analysis. Each at 200 and 300 dpi, clean and as a noisy, slightly turned scan, and
// in black and white.
TEST(ScanPagesTest, TextSideBySideTellsColumnsAndBlocksFromOneColumn) {
    using testing::Column;
    using testing::PlacedText;
    const std::vector<std::string> address = {"District Office", "1710 Alabama Ave.", "Suite 247",
                                              "Jasper, AL 35501"};
    const std::vector<std::string> other = {"Quenbry Supply Co.", "201 West Central Avenue",
                                            "Suite 12", "Lake Wales, FL 33853"};
    std::vector<std::string> prose;
    for (int i = 0; i < 14; ++i) {
        prose.push_back(i % 3 == 2 ? "of the month, as agreed."
                                   : "we would be glad to hear from your office before the end");
    }
    const auto joined = [](std::vector<std::vector<PlacedText>> parts) {
        std::vector<PlacedText> page;
        for (const auto& part : parts) page.insert(page.end(), part.begin(), part.end());
        return page;
    };
    // Two columns of prose a quarter of an inch apart, as a newsletter sets them.
    std::vector<std::string> narrow;
    for (int i = 0; i < 16; ++i)
        narrow.push_back(i % 2 ? "the programs we run" : "all are welcome to ask");
    const struct {
        const char* name;
        std::vector<PlacedText> page;
        bool sideBySide;
    } cases[] = {
        {"letter",
         joined({Column(72, 72, other), Column(72, 160, address), Column(72, 240, prose)}), false},
        {"letterhead on the right", joined({Column(380, 60, other), Column(72, 170, address)}),
         false},
        {"bill-to and ship-to", joined({Column(72, 140, address), Column(330, 140, other)}), true},
        {"date on the address's line",
         joined({Column(72, 170, address), {{400, 170, "April 10, 2026"}}}), true},
        {"two columns", joined({Column(72, 100, narrow, 12), Column(212, 100, narrow, 12)}), true},
    };
    for (const auto& c : cases) {
        const std::string pdf = testing::MakePlacedTextPage(c.page);
        for (const int dpi : {200, 300}) {
            for (const bool scanned : {false, true}) {
                testing::PixHolder page =
                    testing::RenderPage(pdf, dpi, scanned ? 0.4f : 0, scanned ? 10 : 0);
                EXPECT_EQ(documents::TextSideBySide(page.get()), c.sideBySide)
                    << c.name << ", " << dpi << " dpi" << (scanned ? ", scanned" : "");
                if (scanned) continue;
                testing::PixHolder bits(pixThresholdToBinary(page.get(), 160));
                pixSetResolution(bits.get(), dpi, dpi);
                EXPECT_EQ(documents::TextSideBySide(bits.get()), c.sideBySide)
                    << c.name << ", " << dpi << " dpi, black and white";
            }
        }
    }
}

// Scans finer than 250 dpi are read at 200 dpi, in gray (or in colour); others, and those
// without a resolution, at their own pixels.
TEST(ScanPagesTest, FineScansAreReadAt200Dpi) {
    const testing::PixHolder gray = testing::RenderScan(kLetter, 300);
    const testing::PixHolder bits(pixThresholdToBinary(gray.get(), 160));
    const testing::PixHolder colour(pixConvert8To32(gray.get()));
    const testing::PixHolder mapped(pixThresholdTo4bpp(gray.get(), 16, 1));
    for (Pix* pix : {bits.get(), colour.get(), mapped.get()}) pixSetResolution(pix, 300, 300);
    const struct {
        const char* name;
        Pix* pix;
        int depth;
    } scaled[] = {{"gray", gray.get(), 8},
                  {"black and white", bits.get(), 8},
                  {"colour", colour.get(), 32},
                  {"colour-mapped", mapped.get(), 8}};
    for (const auto& c : scaled) {
        const testing::PixHolder read(documents::AtReadResolution(c.pix));
        ASSERT_TRUE(read) << c.name;
        EXPECT_NEAR(pixGetWidth(read.get()), pixGetWidth(c.pix) * 2 / 3, 1) << c.name;
        EXPECT_NEAR(pixGetHeight(read.get()), pixGetHeight(c.pix) * 2 / 3, 1) << c.name;
        EXPECT_EQ(pixGetDepth(read.get()), c.depth) << c.name;
        EXPECT_EQ(pixGetXRes(read.get()), 200) << c.name;
        EXPECT_EQ(pixGetYRes(read.get()), 200) << c.name;
    }
    // Each pixel is the mean of those it covers: an even gray stays that gray, to the edges.
    const testing::PixHolder even(pixCreate(1275, 1650, 8));
    pixSetAllArbitrary(even.get(), 77);
    pixSetResolution(even.get(), 300, 300);
    const testing::PixHolder evenRead(documents::AtReadResolution(even.get()));
    ASSERT_TRUE(evenRead);
    l_int32 least = 0, most = 0;
    pixGetExtremeValue(evenRead.get(), 1, L_SELECT_MIN, nullptr, nullptr, nullptr, &least);
    pixGetExtremeValue(evenRead.get(), 1, L_SELECT_MAX, nullptr, nullptr, nullptr, &most);
    EXPECT_EQ(least, 77);
    EXPECT_EQ(most, 77);
    for (const int dpi : {0, 150, 200, 250}) {
        const testing::PixHolder page = testing::RenderScan(kLetter, 300);
        pixSetXRes(page.get(), dpi);
        pixSetYRes(page.get(), dpi);
        const testing::PixHolder read(documents::AtReadResolution(page.get()));
        EXPECT_EQ(read, nullptr) << dpi << " dpi";
    }
}

}  // namespace
}  // namespace tarnwell
