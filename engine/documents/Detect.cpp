#include <algorithm>
#include <cctype>
#include <string>

#include "engine/documents/Converters.h"
#include "engine/documents/Documents.h"
#include "engine/documents/MailHeaders.h"

namespace tarnwell::documents {
namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

char Lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    return std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char a, char b) { return Lower(a) == Lower(b); });
}

bool HasExtension(std::string_view path, std::string_view extension) {
    const std::size_t slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    return name.size() > extension.size() &&
           StartsWithNoCase(name.substr(name.size() - extension.size()), extension);
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

std::string_view SkipBlanks(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    return text.substr(i);
}

// The markup after blanks, an XML declaration and comments; empty when one is not closed.
std::string_view SkipProlog(std::string_view text) {
    for (;;) {
        text = SkipBlanks(text);
        if (StartsWith(text, "<?xml")) {
            const std::size_t end = text.find("?>");
            if (end == std::string_view::npos) return {};
            text.remove_prefix(end + 2);
        } else if (StartsWith(text, "<!--")) {
            const std::size_t end = text.find("-->", 4);
            if (end == std::string_view::npos) return {};
            text.remove_prefix(end + 3);
        } else {
            return text;
        }
    }
}

// A page's markup begins, after the prolog, with a doctype naming html or with the html
// element itself.
bool LooksLikeHtml(std::string_view text) {
    text = SkipProlog(text);
    for (std::string_view opening : {std::string_view("<!doctype"), std::string_view("<html")}) {
        if (!StartsWithNoCase(text, opening)) continue;
        std::string_view rest = text.substr(opening.size());
        if (rest.empty() || (!IsBlank(rest[0]) && rest[0] != '>')) continue;
        if (opening == "<html") return true;
        return StartsWithNoCase(SkipBlanks(rest), "html");
    }
    return false;
}

// A flat XML OpenDocument text: the root office:document, its office:mimetype attribute
// (in the head) naming a text or one of its variants.
bool LooksLikeFlatOdt(std::string_view text) {
    text = SkipProlog(text);
    constexpr std::string_view kRoot = "<office:document";
    if (!StartsWith(text, kRoot) || text.size() == kRoot.size() || !IsBlank(text[kRoot.size()])) {
        return false;
    }
    const std::string_view tag = text.substr(0, text.find('>'));
    return tag.find("office:mimetype=\"application/vnd.oasis.opendocument.text") !=
           std::string_view::npos;
}

// A message begins with its header block (see FindHeaderBlock), whatever the file is
// named; an mbox begins with a message.
bool LooksLikeEmail(std::string_view text) {
    const std::optional<HeaderBlock> block = FindHeaderBlock(text);
    return block && block->IsMessage();
}

// UTF-16 without a mark, recognised only in text of the Latin range: no unit is U+0000,
// none is a control other than tab, line feed, form feed and carriage return, at most one
// unit in sixteen lies above U+00FF, and the zero high bytes stand on one side only. Plain
// text holds no NUL bytes at every second place, so it never passes; binary data rarely
// keeps the pattern over a whole head.
std::optional<Encoding> UnmarkedUtf16(std::string_view head, bool wholeFile) {
    if (head.size() < 8 || (wholeFile && head.size() % 2 != 0)) return std::nullopt;
    // Latin text in UTF-16 is mostly zero bytes on one side; with none, it is not that.
    if (head.find('\0') == std::string_view::npos) return std::nullopt;
    for (const bool big : {false, true}) {
        std::size_t units = head.size() / 2, wide = 0, blanks = 0;
        bool ok = true;
        for (std::size_t u = 0; u < units && ok; ++u) {
            const auto a = static_cast<unsigned char>(head[2 * u]);
            const auto b = static_cast<unsigned char>(head[2 * u + 1]);
            const unsigned low = big ? b : a, high = big ? a : b;
            const unsigned unit = (high << 8) | low;
            if (high != 0) {
                // A non-Latin character: allowed, but not too many, and never one whose
                // low byte is zero (that is the other byte order).
                ++wide;
                if (low == 0 || wide * 16 > units) ok = false;
                continue;
            }
            if (unit == 0) ok = false;
            if (unit < 0x20 && unit != '\t' && unit != '\n' && unit != '\r' && unit != '\f') {
                ok = false;
            }
            if (unit == ' ' || unit == '\t' || unit == '\n' || unit == '\r') ++blanks;
        }
        if (ok && blanks > 0) {
            return big ? Encoding::Utf16BE : Encoding::Utf16LE;
        }
    }
    return std::nullopt;
}

// Local file headers (PK 3 4) in the head and the names they carry; the extension only
// names what a damaged archive was meant to be, when its head does not tell.
Format ZipFormat(std::string_view head, std::string_view path) {
    static constexpr std::string_view kOdtMime = "mimetypeapplication/vnd.oasis.opendocument.text";
    if (head.find(kOdtMime) != std::string_view::npos) return Format::Odt;
    std::size_t at = 0;
    while ((at = head.find("PK\x03\x04", at)) != std::string_view::npos) {
        if (at + 30 > head.size()) break;
        const auto u16 = [&](std::size_t i) {
            return std::size_t(static_cast<unsigned char>(head[at + i])) |
                   std::size_t(static_cast<unsigned char>(head[at + i + 1])) << 8;
        };
        const std::string_view name = head.substr(at + 30, u16(26));
        if (StartsWith(name, "word/")) return Format::Docx;
        at += 4;
    }
    for (const std::string_view word : {".docx", ".dotx", ".docm", ".dotm"}) {
        if (HasExtension(path, word)) return Format::Docx;
    }
    if (HasExtension(path, ".odt") || HasExtension(path, ".ott")) return Format::Odt;
    return Format::Zip;
}

// The images scans come as: PNG, JPEG (JFIF, Exif or a bare start of frame), TIFF in either
// byte order.
bool IsImage(std::string_view head) {
    using namespace std::string_view_literals;
    for (const std::string_view magic :
         {"\x89PNG\r\n\x1A\n"sv, "\xFF\xD8\xFF"sv, "II*\0"sv, "MM\0*"sv}) {
        if (StartsWith(head, magic)) return true;
    }
    return false;
}

Format ContentFormat(std::string_view text, std::string_view path) {
    if (HasExtension(path, ".htm") || HasExtension(path, ".html") || LooksLikeHtml(text)) {
        return Format::Html;
    }
    if (HasExtension(path, ".eml") || LooksLikeEmail(text)) return Format::Email;
    if (HasExtension(path, ".fodt") || LooksLikeFlatOdt(text)) return Format::FlatOdt;
    return Format::Text;
}

}  // namespace

Detection Detect(std::string_view head, std::string_view path) {
    const bool wholeFile = head.size() < kHeadBytes;
    head = head.substr(0, kHeadBytes);
    if (StartsWith(head, "\xEF\xBB\xBF")) {
        return {Encoding::Utf8Mark, ContentFormat(head.substr(3), path)};
    }
    std::optional<Encoding> utf16;
    std::string_view units = head;
    if (StartsWith(head, "\xFF\xFE")) {
        utf16 = Encoding::Utf16LE;
        units.remove_prefix(2);
    } else if (StartsWith(head, "\xFE\xFF")) {
        utf16 = Encoding::Utf16BE;
        units.remove_prefix(2);
    } else if (StartsWith(head, "%PDF-")) {
        return {Encoding::Bytes, Format::Pdf};
    } else if (StartsWith(head, "PK\x03\x04")) {
        return {Encoding::Bytes, ZipFormat(head, path)};
    } else if (IsImage(head)) {
        return {Encoding::Bytes, Format::Image};
    } else {
        utf16 = UnmarkedUtf16(head, wholeFile);
    }
    if (utf16) {
        // The markup tests look at the decoded start; a cut unit at the end is harmless.
        Budget memory(kHeadBytes * 2);
        const std::string decoded = DecodeUtf16(units.substr(0, units.size() & ~std::size_t(1)),
                                                *utf16 == Encoding::Utf16BE, memory);
        return {*utf16, ContentFormat(decoded, path)};
    }
    return {Encoding::Bytes, ContentFormat(head, path)};
}

}  // namespace tarnwell::documents
