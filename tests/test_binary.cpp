/*
 * Checks the binary-file detection from engine/BinaryFile.h against built byte strings.
 * IdentifyStart must give the kind and format name of each known signature, and must keep text
 * that only begins like one as Text. MostlyControlBytes must flag noise and runs of NUL but pass
 * text with a few stray NULs or layout controls. CountControlBytes must agree with a byte-by-byte
 * count. Padded and Prose build the sample heads, and each table loop prints a failing head's
 * first bytes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/BinaryFile.h"

namespace tarnwell::binary {
namespace {

using namespace std::string_literals;

// A start of file padded as the rest of a real header would be: with NUL bytes for the
// binary formats, with prose for the look-alikes.
std::string Padded(std::string start, char fill = '\0', std::size_t size = 512) {
    // resize only grows the string: max keeps a start longer than size whole, while "GIF89a" (6
    // bytes) gets 506 fill bytes to reach 512.
    start.resize(std::max(start.size(), size), fill);
    return start;
}

// Appends a sentence, then repeats a line until the text reaches at least 400 bytes, so a
// look-alike is judged on a head that reads like a real letter.
std::string Prose(std::string start) {
    start += " Dear Ann, the meeting moved to our office at 12 Main St.\n";
    while (start.size() < 400) start += "Please bring the papers we talked about.\n";
    return start;
}

struct StartCase {
    std::string head;
    Kind kind;
    std::string_view format;
};

TEST(BinaryFileTest, KnownSignaturesAndTheirTextLookAlikes) {
    // The tar marker sits at offset 257, so the name is padded to 512 NUL-filled bytes first and
    // "ustar" then overwrites five of them.
    std::string tar = Padded("notes.txt"s);
    tar.replace(257, 5, "ustar");
    const StartCase cases[] = {
        {Padded("\x7F"
                "ELF\x02\x01\x01"s),
         Kind::Executable, "ELF executable"},
        {Padded("MZ\x90\0\x03"s), Kind::Executable, "PE executable"},
        {Padded("\xCA\xFE\xBA\xBE"s), Kind::Executable, "Java class or Mach-O executable"},
        {Padded("\x89PNG\r\n\x1A\n"s), Kind::Image, "PNG image"},
        {Padded("\xFF\xD8\xFF\xE0"s), Kind::Image, "JPEG image"},
        {Padded("GIF89a"s), Kind::Image, "GIF image"},
        {Padded("II*\0"s), Kind::Image, "TIFF image"},
        {Padded("BM\x36\x10\0\0\0\0\0\0"s), Kind::Image, "BMP image"},
        {Padded("RIFF\x10\0\0\0WEBPVP8 "s), Kind::Image, "WebP image"},
        {Padded("\0\0\0\x18"
                "ftypheic"s),
         Kind::Image, "HEIF image"},
        {Padded("\0\0\0\x18"
                "ftypisom"s),
         Kind::Media, "MP4 or QuickTime media"},
        {Padded("PK\x03\x04\x14\0"s), Kind::Archive, "ZIP archive"},
        {tar, Kind::Archive, "tar archive"},
        {Padded("!<arch>\ndebian-binary   "s), Kind::Archive, "ar archive"},
        {Padded("\x1F\x8B\x08\0"s), Kind::Compressed, "gzip data"},
        {Padded("BZh91AY&SY"s), Kind::Compressed, "bzip2 data"},
        {Padded("\xFD"
                "7zXZ\0"s),
         Kind::Compressed, "xz data"},
        {Padded("x\x01\x2B\x49"s), Kind::Compressed, "zlib data"},
        {Padded("ID3\x04\0"s), Kind::Media, "MP3 audio"},
        {Padded("SQLite format 3\0"s), Kind::Database, "SQLite database"},
        {Padded("DIRC\0\0\0\x02\0\0\0\x3D"s), Kind::Database, "Git index"},
        {Padded("\xCF\xFA\xED\xFE"s), Kind::Executable, "Mach-O executable"},
        {Padded("\0asm\x01\0\0\0"s), Kind::Executable, "WebAssembly module"},
        {Padded("\0\0\x01\0\x01\0"s), Kind::Image, "ICO image"},
        {Padded("\0\0\0\x0CjP  \r\n\x87\n"s), Kind::Image, "JPEG 2000 image"},
        {Padded("8BPS\0\x01"s), Kind::Image, "Photoshop image"},
        {Padded("7z\xBC\xAF\x27\x1C"s), Kind::Archive, "7z archive"},
        {Padded("Rar!\x1A\x07\0"s), Kind::Archive, "RAR archive"},
        {Padded("MSCF\0\0\0\0"s), Kind::Archive, "CAB archive"},
        {Padded("070701" + std::string(104, '0')), Kind::Archive, "cpio archive"},
        {Padded("\x28\xB5\x2F\xFD"s), Kind::Compressed, "zstd data"},
        {Padded("\x04\x22\x4D\x18"s), Kind::Compressed, "LZ4 data"},
        {Padded("OggS\0\x02"s), Kind::Media, "Ogg media"},
        {Padded("\x1A\x45\xDF\xA3"s), Kind::Media, "Matroska or WebM media"},
        {Padded("RIFF\x10\0\0\0WAVEfmt "s), Kind::Media, "WAVE audio"},
        {Padded("fLaC\0\0\0\x22"s), Kind::Media, "FLAC audio"},
        // Text that begins like a signature, without its binary bytes.
        {Prose("MZ Holdings"), Kind::Text, ""},
        {Prose("BM Consulting"), Kind::Text, ""},
        {Prose("BZh9 is the best level"), Kind::Text, ""},
        {Prose("x^2 + y^2"), Kind::Text, ""},
        {Prose("ID3 tags"), Kind::Text, ""},
        {Prose("070701 was the order number"), Kind::Text, ""},
        {Prose("RIFF raff"), Kind::Text, ""},
        {"", Kind::Text, ""},
    };
    // Both kind and format must match; a failure prints the first 16 bytes of the head so the case
    // can be told apart.
    for (const StartCase& c : cases) {
        const StartOfFile start = IdentifyStart(c.head);
        EXPECT_EQ(start.kind, c.kind) << ::testing::PrintToString(c.head.substr(0, 16));
        EXPECT_EQ(start.format, c.format) << ::testing::PrintToString(c.head.substr(0, 16));
    }
    // Checks IsImage apart from the table, on a PNG head.
    EXPECT_TRUE(IdentifyStart(Padded("\x89PNG\r\n\x1A\n"s)).IsImage());
}

TEST(BinaryFileTest, ShareOfControlBytes) {
    std::string noise;
    // 8192 bytes with values from 0 to 250 spread by the multiplier, so a large share of them are
    // control bytes.
    for (int i = 0; i < 8192; ++i) noise.push_back(static_cast<char>((i * 7919 + 13) % 251));
    const std::string letter = Prose("Hello");
    std::string strayNuls = letter;
    // Two NULs in more than 400 bytes of prose must still leave the text judged as text.
    strayNuls[20] = '\0';
    strayNuls[200] = '\0';
    // The same prose with 100 NULs appended must count as binary.
    std::string paddedLog = letter + std::string(100, '\0');
    // Text holds tabs, form feeds, CR LF, overstruck letters and terminal colours.
    const std::string formatted = "N\bNA\bAM\bME\bE\n\x1B[1mbold\x1B[0m\ttab\f\r\n" + letter;
    // Binary bytes past the first 8 KiB are not looked at.
    std::string lateBinary = letter;
    while (lateBinary.size() < kStartBytes) lateBinary += letter;
    // Cutting to exactly kStartBytes makes the 4096 NULs start at the first byte past the examined
    // window.
    lateBinary.resize(kStartBytes);
    lateBinary += std::string(4096, '\0');
    const struct {
        std::string head;
        bool binary;
    } cases[] = {
        {noise, true},
        {std::string(64, '\0'), true},
        {paddedLog, true},
        {"\x01\x02\x03\x04\x05\x06\x07\x0E", true},
        {letter, false},
        {strayNuls, false},
        {formatted, false},
        {lateBinary, false},
        {"\0\0\0\n\0\0\0"s, false},  // too few to tell
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MostlyControlBytes(c.head), c.binary)
            << ::testing::PrintToString(c.head.substr(0, 24));
        // For each of these heads, the kind is Text exactly when the share test says the head is
        // not binary.
        EXPECT_EQ(IdentifyStart(c.head).kind == Kind::Text, !c.binary);
    }
}

// The count behind the control-byte test, taken in wide steps, against one byte at a time:
// every byte value, at every position of a step and in the bytes left after the last step,
// and enough of one value that a lane's count would pass 255 if not added up in time.
TEST(BinaryFileTest, ControlBytesAreCountedAsOneByOne) {
    // Reference rule: bytes below 0x20 other than 8 through 13 and ESC, plus DEL (0x7F), are
    // counted.
    const auto counted = [](unsigned char c) {
        const bool textControl = (c >= 8 && c <= 13) || c == 0x1B;
        return (c < 0x20 && !textControl) || c == 0x7F;
    };
    std::string all;
    // Because 37 is odd, each run of 256 positions holds every byte value once; 3 × 256 + 17 gives
    // 785 bytes in all.
    for (int i = 0; i < 3 * 256 + 17; ++i) all.push_back(static_cast<char>((i * 37) % 256));
    // The lengths cover empty and one-byte input, values on either side of 32, and 785 bytes,
    // which leaves a 17-byte tail after three full runs.
    for (std::size_t length : {0, 1, 31, 32, 33, 95, 256, 3 * 256 + 17}) {
        const std::string_view bytes = std::string_view(all).substr(0, length);
        std::size_t expected = 0;
        for (char c : bytes) expected += counted(static_cast<unsigned char>(c)) ? 1 : 0;
        EXPECT_EQ(CountControlBytes(bytes), expected) << length;
    }
    for (int value = 0; value < 256; ++value) {
        // kStartBytes + 40 bytes of one value is far more than 255, so a lane's 8-bit count would
        // wrap unless it is added up in time; the expected total is either the whole size or 0.
        const std::string same(kStartBytes + 40, static_cast<char>(value));
        EXPECT_EQ(CountControlBytes(same),
                  counted(static_cast<unsigned char>(value)) ? same.size() : 0)
            << value;
    }
}

}  // namespace
}  // namespace tarnwell::binary
