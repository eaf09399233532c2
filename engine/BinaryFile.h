#pragma once

// What the start of a file is, as far as its first bytes tell: text, or one of the kinds of
// binary file that give no addresses when read as lines (executables, images, archives,
// compressed data, media, databases, or bytes that are mostly controls). The caller decides
// what to do with each kind: the run skips binary files, and a reader of scans may take the
// images instead. Plain C++, no allocation; safe to call from any thread.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tarnwell::binary {

// How many of a file's first bytes the test looks at.
inline constexpr std::size_t kStartBytes = 8192;

enum class Kind : std::uint8_t {
    Text,        // no known signature, and few control bytes
    Executable,  // ELF, PE (MZ), Mach-O, Java class, WebAssembly
    Image,       // PNG, JPEG, GIF, TIFF, BMP, WebP, ICO, JPEG 2000, HEIF/AVIF, PSD
    Archive,     // ZIP (other than the documents read as text), tar, 7z, RAR, ar, cpio, CAB
    Compressed,  // gzip, bzip2, xz, zstd, LZ4, zlib streams
    Media,       // audio and video: Ogg, FLAC, MP3 with ID3, RIFF WAVE/AVI, MP4/QuickTime,
                 // Matroska/WebM
    Database,    // SQLite, a Git index
    Data,        // no known signature, but a high share of NUL and control bytes
};

// What the start of a file is: its kind and, for a known signature, a short name of the
// format ("PNG image", "ELF executable"); the name is empty for Text and Data.
struct StartOfFile {
    Kind kind = Kind::Text;
    std::string_view format;

    bool IsText() const { return kind == Kind::Text; }
    bool IsImage() const { return kind == Kind::Image; }
};

// The known signature the bytes begin with (kind Text and an empty name when none).
// `head` is the file's first bytes, as many as are at hand.
StartOfFile KnownSignature(std::string_view head) noexcept;

// True when the first kStartBytes of `head` hold too many NUL and control bytes for text:
// more than 1 in 32 of them are NUL or a control other than TAB, LF, VT, FF, CR, backspace
// and ESC (text written by terminals and formatters holds those), and at least 8 of them.
// A text with a few stray NUL bytes is still text, however short. An empty head is text.
bool MostlyControlBytes(std::string_view head) noexcept;

// How many of the bytes count towards MostlyControlBytes (NUL, the controls it names and
// DEL); the widest form the processor has is chosen at the first call.
std::size_t CountControlBytes(std::string_view bytes) noexcept;

// The start of a file: its known signature, else Data when it holds mostly control bytes,
// else Text. Callers that have recognised encodings and documents of their own (UTF-16,
// PDF, DOCX) ask this only about what is left to read as bytes.
StartOfFile IdentifyStart(std::string_view head) noexcept;

}  // namespace tarnwell::binary
