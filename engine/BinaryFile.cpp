#include "engine/BinaryFile.h"

#include <array>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace tarnwell::binary {
namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool At(std::string_view text, std::size_t offset, std::string_view bytes) {
    return text.size() >= offset + bytes.size() && text.substr(offset, bytes.size()) == bytes;
}

unsigned char Byte(std::string_view text, std::size_t i) {
    return static_cast<unsigned char>(text[i]);
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Signatures that are a fixed run of bytes at a fixed place. Each is chosen so that no
// text begins with it: it holds control bytes or bytes that are not text in any encoding a
// letter is written in, or it is a magic string no prose starts with.
struct Signature {
    std::size_t offset;
    std::string_view bytes;
    Kind kind;
    std::string_view format;
};

using namespace std::string_view_literals;

constexpr std::array kSignatures = {
    Signature{0,
              "\x7F"
              "ELF"sv,
              Kind::Executable, "ELF executable"},
    Signature{0, "\xFE\xED\xFA\xCE"sv, Kind::Executable, "Mach-O executable"},
    Signature{0, "\xFE\xED\xFA\xCF"sv, Kind::Executable, "Mach-O executable"},
    Signature{0, "\xCE\xFA\xED\xFE"sv, Kind::Executable, "Mach-O executable"},
    Signature{0, "\xCF\xFA\xED\xFE"sv, Kind::Executable, "Mach-O executable"},
    Signature{0, "\xCA\xFE\xBA\xBE"sv, Kind::Executable, "Java class or Mach-O executable"},
    Signature{0, "\0asm"sv, Kind::Executable, "WebAssembly module"},
    Signature{0, "\x89PNG\r\n\x1A\n"sv, Kind::Image, "PNG image"},
    Signature{0, "\xFF\xD8\xFF"sv, Kind::Image, "JPEG image"},
    Signature{0, "GIF87a"sv, Kind::Image, "GIF image"},
    Signature{0, "GIF89a"sv, Kind::Image, "GIF image"},
    Signature{0, "II*\0"sv, Kind::Image, "TIFF image"},
    Signature{0, "MM\0*"sv, Kind::Image, "TIFF image"},
    Signature{0, "\0\0\x01\0"sv, Kind::Image, "ICO image"},
    Signature{0, "\0\0\0\x0CjP  \r\n\x87\n"sv, Kind::Image, "JPEG 2000 image"},
    Signature{0, "8BPS\0\x01"sv, Kind::Image, "Photoshop image"},
    Signature{0, "PK\x03\x04"sv, Kind::Archive, "ZIP archive"},
    Signature{0, "PK\x05\x06"sv, Kind::Archive, "ZIP archive"},
    Signature{0, "PK\x07\x08"sv, Kind::Archive, "ZIP archive"},
    Signature{0, "7z\xBC\xAF\x27\x1C"sv, Kind::Archive, "7z archive"},
    Signature{0, "Rar!\x1A\x07"sv, Kind::Archive, "RAR archive"},
    Signature{0, "!<arch>\n"sv, Kind::Archive, "ar archive"},
    Signature{0, "MSCF\0\0\0\0"sv, Kind::Archive, "CAB archive"},
    Signature{257, "ustar"sv, Kind::Archive, "tar archive"},
    Signature{0, "\x1F\x8B"sv, Kind::Compressed, "gzip data"},
    Signature{0,
              "\xFD"
              "7zXZ\0"sv,
              Kind::Compressed, "xz data"},
    Signature{0, "\x28\xB5\x2F\xFD"sv, Kind::Compressed, "zstd data"},
    Signature{0, "\x04\x22\x4D\x18"sv, Kind::Compressed, "LZ4 data"},
    Signature{0, "OggS\0"sv, Kind::Media, "Ogg media"},
    Signature{0, "\x1A\x45\xDF\xA3"sv, Kind::Media, "Matroska or WebM media"},
    Signature{0, "SQLite format 3\0"sv, Kind::Database, "SQLite database"},
};

// The signatures that need more than a fixed run of bytes.
StartOfFile ShapedSignature(std::string_view head) {
    // A DOS or Windows executable: MZ, and a header that holds NUL bytes (prose that
    // begins with "MZ" holds none).
    if (StartsWith(head, "MZ") && head.size() >= 64 &&
        head.substr(2, 62).find('\0') != std::string_view::npos) {
        return {Kind::Executable, "PE executable"};
    }
    // BMP: BM, the file size, and two reserved 16-bit fields of zero.
    if (StartsWith(head, "BM") && At(head, 6, "\0\0\0\0"sv)) return {Kind::Image, "BMP image"};
    // RIFF containers: the form type after the size.
    if (StartsWith(head, "RIFF")) {
        if (At(head, 8, "WEBP")) return {Kind::Image, "WebP image"};
        if (At(head, 8, "WAVE")) return {Kind::Media, "WAVE audio"};
        if (At(head, 8, "AVI ")) return {Kind::Media, "AVI video"};
    }
    // ISO base media files: a box "ftyp" with a brand; HEIF and AVIF are still images.
    if (At(head, 4, "ftyp") && Byte(head, 0) == 0) {
        for (std::string_view brand : {"heic"sv, "heix"sv, "mif1"sv, "msf1"sv, "avif"sv}) {
            if (At(head, 8, brand)) return {Kind::Image, "HEIF image"};
        }
        return {Kind::Media, "MP4 or QuickTime media"};
    }
    // MP3 with an ID3 tag: its version (2 to 4) and a revision of 0.
    if (StartsWith(head, "ID3") && head.size() >= 5 && Byte(head, 3) >= 2 && Byte(head, 3) <= 4 &&
        Byte(head, 4) == 0) {
        return {Kind::Media, "MP3 audio"};
    }
    // FLAC: the marker, then the first metadata block, which is STREAMINFO (type 0).
    if (StartsWith(head, "fLaC") && head.size() >= 5 && (Byte(head, 4) & 0x7F) == 0) {
        return {Kind::Media, "FLAC audio"};
    }
    // bzip2: BZh, the block size 1 to 9, and the magic of a block or of the end.
    if (StartsWith(head, "BZh") && head.size() >= 10 && head[3] >= '1' && head[3] <= '9' &&
        (At(head, 4, "\x31\x41\x59\x26\x53\x59"sv) || At(head, 4, "\x17\x72\x45\x38\x50\x90"sv))) {
        return {Kind::Compressed, "bzip2 data"};
    }
    // A zlib stream (Git's loose objects): deflate with a 32 KiB window, the header's check
    // bits right. 78 5E ("x^") is left out: text can begin so.
    if (head.size() >= 2 && Byte(head, 0) == 0x78) {
        const unsigned second = Byte(head, 1);
        if (second == 0x01 || second == 0x9C || second == 0xDA)
            return {Kind::Compressed, "zlib data"};
    }
    // Git's index: DIRC and a version from 2 to 4.
    if (StartsWith(head, "DIRC\0\0\0"sv) && head.size() >= 8 && Byte(head, 7) >= 2 &&
        Byte(head, 7) <= 4) {
        return {Kind::Database, "Git index"};
    }
    // cpio in its portable ASCII forms: a header of 110 hexadecimal (or octal) digits.
    if (StartsWith(head, "07070") && head.size() >= 110 &&
        (head[5] == '1' || head[5] == '2' || head[5] == '7')) {
        bool digits = true;
        for (std::size_t i = 6; i < 76 && digits; ++i) digits = IsHexDigit(head[i]);
        if (digits) return {Kind::Archive, "cpio archive"};
    }
    return {};
}

// The controls that text holds: TAB, LF, VT, FF, CR, backspace (overstruck text) and ESC
// (terminal colours).
constexpr bool IsTextControl(unsigned char c) {
    return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == '\b' || c == 0x1B;
}

}  // namespace

// The first two bytes of every signature that starts at the file's start, fixed or shaped,
// as bits: a head whose first two bytes are none of them can only be a tar archive, and
// most text is told so with one look.
constexpr std::array<std::uint64_t, 1024> kFirstPairs = [] {
    std::array<std::uint64_t, 1024> bits{};
    const auto add = [&bits](unsigned first, unsigned second) {
        const unsigned pair = (first << 8) | second;
        bits[pair >> 6] |= std::uint64_t(1) << (pair & 63);
    };
    for (const Signature& signature : kSignatures) {
        if (signature.offset == 0) {
            add(static_cast<unsigned char>(signature.bytes[0]),
                static_cast<unsigned char>(signature.bytes[1]));
        }
    }
    for (std::string_view start :
         {"MZ"sv, "BM"sv, "RI"sv, "ID"sv, "fL"sv, "BZ"sv, "DI"sv, "07"sv}) {
        add(static_cast<unsigned char>(start[0]), static_cast<unsigned char>(start[1]));
    }
    for (unsigned second : {0x01u, 0x9Cu, 0xDAu}) add(0x78, second);   // zlib
    for (unsigned second = 0; second < 256; ++second) add(0, second);  // ISO base media
    return bits;
}();

StartOfFile KnownSignature(std::string_view head) noexcept {
    const unsigned pair = head.size() >= 2 ? (unsigned(Byte(head, 0)) << 8) | Byte(head, 1) : 0;
    if (head.size() < 2 || ((kFirstPairs[pair >> 6] >> (pair & 63)) & 1) == 0) {
        if (At(head, 257, "ustar")) return {Kind::Archive, "tar archive"};
        return {};
    }
    for (const Signature& signature : kSignatures) {
        if (At(head, signature.offset, signature.bytes)) {
            return {signature.kind, signature.format};
        }
    }
    return ShapedSignature(head);
}

namespace {

// The bytes that count as controls in text: NUL and the controls other than those text
// written by terminals and formatters holds, and DEL.
constexpr std::array<std::uint8_t, 256> kCounts = [] {
    std::array<std::uint8_t, 256> counts{};
    for (unsigned c = 0; c < 0x20; ++c) {
        counts[c] = IsTextControl(static_cast<unsigned char>(c)) ? 0 : 1;
    }
    counts[0x7F] = 1;
    return counts;
}();

std::size_t CountControlsPlain(const char* p, std::size_t n) {
    std::size_t controls = 0;
    for (std::size_t i = 0; i < n; ++i) controls += kCounts[static_cast<unsigned char>(p[i])];
    return controls;
}

#if defined(__x86_64__) || defined(__i386__)
// 32 bytes at a time: a byte counts when it is at most 0x1F and not BS..CR (8..13) nor ESC,
// or when it is DEL. Each lane counts in a byte, added up before it could pass 255.
__attribute__((target("avx2"))) std::size_t CountControlsAvx2(const char* p, std::size_t n) {
    const __m256i top = _mm256_set1_epi8(0x1F);
    const __m256i eight = _mm256_set1_epi8(8);
    const __m256i five = _mm256_set1_epi8(5);
    const __m256i esc = _mm256_set1_epi8(0x1B);
    const __m256i del = _mm256_set1_epi8(0x7F);
    std::size_t controls = 0;
    std::size_t i = 0;
    while (n - i >= 32) {
        __m256i lanes = _mm256_setzero_si256();
        for (int round = 0; round < 128 && n - i >= 32; ++round, i += 32) {
            const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
            const __m256i low = _mm256_cmpeq_epi8(_mm256_min_epu8(x, top), x);
            const __m256i d = _mm256_sub_epi8(x, eight);
            const __m256i textual = _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_min_epu8(d, five), d),
                                                    _mm256_cmpeq_epi8(x, esc));
            const __m256i counted =
                _mm256_or_si256(_mm256_andnot_si256(textual, low), _mm256_cmpeq_epi8(x, del));
            lanes = _mm256_sub_epi8(lanes, counted);
        }
        const __m256i sums = _mm256_sad_epu8(lanes, _mm256_setzero_si256());
        controls += static_cast<std::size_t>(_mm256_extract_epi64(sums, 0)) +
                    static_cast<std::size_t>(_mm256_extract_epi64(sums, 1)) +
                    static_cast<std::size_t>(_mm256_extract_epi64(sums, 2)) +
                    static_cast<std::size_t>(_mm256_extract_epi64(sums, 3));
    }
    return controls + CountControlsPlain(p + i, n - i);
}

bool HasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
#endif

}  // namespace

std::size_t CountControlBytes(std::string_view bytes) noexcept {
#if defined(__x86_64__) || defined(__i386__)
    static const bool avx2 = HasAvx2();
    if (avx2) return CountControlsAvx2(bytes.data(), bytes.size());
#endif
    return CountControlsPlain(bytes.data(), bytes.size());
}

bool MostlyControlBytes(std::string_view head) noexcept {
    head = head.substr(0, kStartBytes);
    const std::size_t controls = CountControlBytes(head);
    // A few stray control bytes in a short file do not make it binary.
    constexpr std::size_t kFewest = 8;
    return controls >= kFewest && controls * 32 > head.size();
}

StartOfFile IdentifyStart(std::string_view head) noexcept {
    const StartOfFile known = KnownSignature(head);
    if (!known.IsText()) return known;
    if (MostlyControlBytes(head)) return {Kind::Data, {}};
    return {};
}

}  // namespace tarnwell::binary
