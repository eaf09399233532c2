#pragma once

// Documents and encoded text read as text: the first bytes of a file say whether it is a
// PDF, a DOCX or ODT text, an HTML page, an e-mail or a text with a byte order mark; such a
// file is converted to UTF-8 text lines in memory. Anything else is left to be read as the
// bytes it holds. Nothing here touches another file, runs anything or reaches the network.

#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tarnwell::documents {

// How many of a file's first bytes detection looks at.
inline constexpr std::size_t kHeadBytes = 8192;

enum class Encoding {
    Bytes,     // no byte order mark: the bytes as they are
    Utf8Mark,  // UTF-8 behind the mark EF BB BF
    Utf16LE,   // behind FF FE, or recognised by the zero high bytes of Latin text
    Utf16BE,   // behind FE FF, or as above
};

enum class Format {
    Text,     // read line by line as it is
    Pdf,      // begins with %PDF-
    Zip,      // a ZIP archive: a DOCX or ODT text when it holds one, else bytes
    Docx,     // a ZIP archive whose first entries name word/ parts, or named .docx and alike
    Odt,      // a ZIP archive whose mimetype entry says OpenDocument text, or named .odt/.ott
    FlatOdt,  // an XML office:document of an OpenDocument text (.fodt)
    Html,     // a doctype or <html> at the start, or the extension .htm or .html
    Email,    // the extension .eml, or a message's header block (an mbox's too)
    Image,    // a PNG, JPEG or TIFF image: a scan, read through OCR
};

struct Detection {
    Encoding encoding = Encoding::Bytes;
    Format format = Format::Text;
    bool IsPlainText() const { return encoding == Encoding::Bytes && format == Format::Text; }
};

// The kind of a file from its first bytes (at most kHeadBytes of them; all of them when the
// file is shorter) and its path, whose extension counts for HTML and e-mail only.
Detection Detect(std::string_view head, std::string_view path);

// A document that cannot be read: the description says why, for the file's one report.
class DocumentError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A document that holds nothing to read (a PDF of pictures in which OCR found no text):
// worth a notice, but no failure.
class DocumentNotice : public DocumentError {
  public:
    using DocumentError::DocumentError;
};

// Called between long steps of a conversion (PDF pages, archive parts).
using YieldFunction = std::function<void()>;

// How documents are read beyond what their bytes say.
struct ReadOptions {
    // Scans (images, PDF pages without a text layer) are read through OCR; off, an image is
    // reported and a PDF without text is "no text in this PDF". Off unless asked, since OCR
    // costs seconds a page: the programs ask for it by default (InputOptions).
    bool ocr = false;
    // Told before each page of a scan is read through OCR, with its number from 1.
    std::function<void(int page)> readingScan;
    // Told after each page of a PDF or a scan is read, with the number of its pages. Throws
    // nothing.
    std::function<void(int page, int pages)> pageDone;
    // Told which pages of a scan could not be read (too large, damaged) when the others
    // were: their text is kept, and the pages lost are worth a notice.
    std::function<void(const std::string& pages)> pagesNotRead;
    // Asked before OCR makes another recogniser (some 160 MB each): true when the memory is
    // granted. When it is not, pages wait for a recogniser in use. Null: no limit.
    bool (*takeOcrMemory)() = nullptr;
};

// The text of a document as UTF-8 lines, each ended by '\n': trailing blanks of each line
// removed, non-breaking spaces made spaces. A text with a byte order mark is decoded and
// otherwise kept as it is. Nothing when the bytes are no document this reads (plain text,
// a ZIP archive of another kind): the caller reads them as they are. Throws DocumentError
// when the document cannot be read, and when its text, or a part of it that must be held
// while converting, would take more than `budget` bytes.
std::optional<std::string> ConvertToText(std::string_view bytes, std::string_view path,
                                         std::size_t budget, const YieldFunction& yield = {},
                                         const ReadOptions& options = ReadOptions());

}  // namespace tarnwell::documents
