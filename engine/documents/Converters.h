#pragma once

// The converters behind ConvertToText, one per format, and the text builder they share.
// Exposed for the tests and the fuzz targets; callers outside use Documents.h.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "engine/documents/Documents.h"

namespace tarnwell::documents {

// The descriptions of the failures, one per cause.
namespace failures {
inline constexpr const char* kTooLarge = "The document's text does not fit into memory";
inline constexpr const char* kArchiveBomb =
    "The archive inflates past the memory budget (a ZIP bomb?)";
inline constexpr const char* kEncryptedPdf = "encrypted PDF";
inline constexpr const char* kNoTextInPdf = "no text in this PDF (a scanned image?)";
inline constexpr const char* kDamagedPdf = "damaged or truncated PDF file";
inline constexpr const char* kNoTextEvenByOcr = "no text in this PDF, none found by OCR either";
inline constexpr const char* kOcrNotInstalled =
    "OCR is not installed: the English OCR data (tesseract-ocr-eng) is missing";
inline constexpr const char* kNoOcrModule =
    "OCR is not installed: the program's libtarnwell-ocr.so is missing";
inline constexpr const char* kUnreadableScan = "damaged or unreadable image";
inline constexpr const char* kImageTooLarge =
    "image too large to be read (more than 128 million pixels)";
inline constexpr const char* kScanWithoutOcr = "a scanned image: not read, OCR is off";
inline constexpr const char* kOcrMemory = "OCR does not fit into the memory budget";
inline constexpr const char* kDamagedDocx = "damaged or truncated DOCX file";
inline constexpr const char* kDamagedOdt = "damaged or truncated ODT file";
inline constexpr const char* kDamagedWorkbook = "damaged or truncated workbook";
inline constexpr const char* kDamagedPresentation = "damaged or truncated presentation";
inline constexpr const char* kOtherOfficeKind =
    "not read: an Office file of another kind than a text, a workbook or a presentation";
inline constexpr const char* kEncryptedDocx = "encrypted DOCX file";
inline constexpr const char* kEncryptedOdt = "encrypted ODT file";
inline constexpr const char* kDamagedEmail = "damaged e-mail";
inline constexpr const char* kHtmlTooDeep = "HTML nested too deeply or too busy to be read";
inline constexpr const char* kHtmlTooManyAttributes =
    "HTML with an element of too many attributes to be read";
inline constexpr const char* kGrowsTooMuch =
    "The document grows past 1,000 times its size (a decompression bomb?)";
inline constexpr const char* kEmailTooDeep = "e-mail nested too deeply to be read";
inline constexpr const char* kNoArchiveModule =
    "Archives cannot be read: the program's libtarnwell-archives.so is missing";
inline constexpr const char* kDamagedArchive = "damaged or truncated archive";
inline constexpr const char* kEncryptedMember = "encrypted archive member";
inline constexpr const char* kUnsupportedMethod =
    "archive member compressed by a method that is not supported";
inline constexpr const char* kArchiveInflatesTooMuch =
    "The archive's members inflate to far more than its size (a ZIP bomb?): the rest is not "
    "read";
inline constexpr const char* kMemberLeavesArchive =
    "the member's path leads out of the archive: not read";
inline constexpr const char* kNestedTooDeeply =
    "archive nested in an archive within an archive: not read";
}  // namespace failures

// What one conversion may hold at once: inflated parts of an archive, parsed markup and the
// text made so far. Taking more than is left fails the conversion with `failure`.
class Budget {
  public:
    explicit Budget(std::size_t limit) : limit_(limit) {}
    std::size_t Left() const { return limit_ - used_; }
    void Take(std::size_t bytes, const char* failure = failures::kTooLarge) {
        if (bytes > Left()) throw DocumentError(failure);
        used_ += bytes;
    }
    void Give(std::size_t bytes) { used_ -= bytes < used_ ? bytes : used_; }

  private:
    std::size_t limit_;
    std::size_t used_ = 0;
};

// Builds the text of a converted document line by line, within a byte budget: trailing
// blanks of each line go, a non-breaking space becomes a space, CR LF, LF and CR inside
// appended text end lines.
class TextBuilder {
  public:
    explicit TextBuilder(Budget& budget) : budget_(budget) {}
    Budget& budget() { return budget_; }

    void Append(std::string_view text);
    void Append(char c);
    // Ends the current line, also when it is empty.
    void EndLine();
    // Ends the current line unless nothing has been put on it.
    void EndLineIfAny() {
        if (!CurrentLineEmpty()) EndLine();
    }
    bool CurrentLineEmpty() const { return text_.size() == lineStart_; }
    // Ends the current line, if any, and makes sure the lines so far end in `count`
    // empty lines at least (no more than there are lines before them).
    void BlankLines(int count);
    std::size_t size() const { return text_.size(); }
    // The text, the last line ended.
    std::string Take();

  private:
    void Reserve(std::size_t more);

    std::string text_;
    std::size_t lineStart_ = 0;  // where the current, unfinished line begins in text_
    bool lastWasCr_ = false;     // the last character appended was a CR that ended a line
    Budget& budget_;
};

// UTF-16 (without its byte order mark) as UTF-8; a unit that is no character, such as a
// lone surrogate or an odd last byte, becomes U+FFFD.
std::string DecodeUtf16(std::string_view bytes, bool bigEndian, Budget& budget);

// Windows-1252 as UTF-8, for markup that is not valid UTF-8.
std::string Cp1252ToUtf8(std::string_view bytes, Budget& budget);
bool IsUtf8(std::string_view bytes);

// Reads the text of a page rendered as a gray image (one byte per pixel, rows `stride`
// bytes apart) at `dpi`, numbered `page` from 1: true with its text, or false with the
// description of why it cannot; null when scans are not read. Throws nothing. `pageDone`,
// when set, is told after each page of the document, with the number of its pages.
struct PageReader {
    bool (*read)(void* context, const unsigned char* pixels, int width, int height, int stride,
                 int dpi, int page, std::string* text);
    void* context;
    void (*pageDone)(void* context, int page, int pages) = nullptr;
};

// The text layer of every page; the pages without one read through `ocr` when it is given
// and reads.
std::string PdfToText(std::string_view bytes, std::size_t budget, const YieldFunction& yield,
                      const PageReader* ocr = nullptr);

// A DOCX or ODT text, an XLSX workbook (its cells, row by row) or PPTX presentation (its
// slides' text), or any other OpenDocument file's body (a spreadsheet, a presentation);
// nothing when the archive holds none of them. Throws DocumentNotice for an Office package
// of another kind. `format` is what detection saw in the first bytes: a damaged archive
// that looked like a DOCX or ODT text is reported, any other damaged archive is no
// document.
std::optional<std::string> OfficeToText(std::string_view bytes, Format format, std::size_t budget,
                                        const YieldFunction& yield);

// The text of one XML part: the main part (word/document.xml) or a header or footer part
// of a DOCX file; content.xml or styles.xml of an ODT file; a flat XML ODT file whole.
enum class OfficePart { WordBody, WordHeaderFooter, OdfBody, OdfStyles, OdfFlat };
void OfficeXmlToText(std::string_view xml, OfficePart part, TextBuilder& out);

// A flat XML OpenDocument text (.fodt): its body, then its headers and footers.
std::string FlatOdtToText(std::string_view xml, std::size_t budget);

// The visible text of a page, UTF-8 or else Windows-1252.
std::string HtmlToText(std::string_view html, std::size_t budget);
void HtmlToText(std::string_view html, TextBuilder& out);

// The text parts of a message; nothing when the bytes begin with no field of a message.
std::optional<std::string> EmailToText(std::string_view bytes, std::size_t budget);

}  // namespace tarnwell::documents
