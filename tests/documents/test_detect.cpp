// Which files are documents: the first bytes decide, the extension only for HTML and
// e-mail; everything else stays plain text, read as its bytes.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine/documents/Documents.h"
#include "tests/documents/DocumentFixtures.h"

namespace tarnwell::documents {
namespace {

using testing::MakeUtf16;

// One detection case: what names it, head holds the first bytes, path the name whose extension
// some cases rely on, and encoding and format the expected result.
struct DetectCase {
    const char* what;
    std::string head;
    std::string path;
    Encoding encoding;
    Format format;
};

// Windows-1252 text and text with NULs stay Bytes, UTF-16 is found with or without a mark, and
// UTF-16 HTML is both decoded and recognised as HTML.
TEST(DetectTest, TheFirstBytesSayWhatAFileIs) {
    const std::string letter = "Acme Supply\r\n12 Main St\r\nSpringfield, IL 62701\r\n";
    // Small differences decide: "%PDF-" counts only at the very start and a .pdf name alone makes
    // no PDF; eleven bytes of alternating NULs stay Bytes, being an odd count. From and Subject
    // without MIME-Version stay text, while From with Date, a Received trace or an mbox line make
    // a message; a memo's To, From and Re stay text; and only the file's own extension counts, not
    // a folder's.
    const std::vector<DetectCase> cases = {
        {"plain text", letter, "/a/letter.txt", Encoding::Bytes, Format::Text},
        {"empty file", "", "/a/empty.txt", Encoding::Bytes, Format::Text},
        {"Windows-1252 text", "Caf\xE9 Ren\xE9\n9 Elm St, Elm WA 98001\n", "/a/x.txt",
         Encoding::Bytes, Format::Text},
        {"UTF-8 with a mark", "\xEF\xBB\xBF" + letter, "/a/x.txt", Encoding::Utf8Mark,
         Format::Text},
        {"UTF-16 LE with a mark", MakeUtf16(letter, false, true), "/a/x.txt", Encoding::Utf16LE,
         Format::Text},
        {"UTF-16 BE with a mark", MakeUtf16(letter, true, true), "/a/x.txt", Encoding::Utf16BE,
         Format::Text},
        {"UTF-16 LE without a mark", MakeUtf16(letter, false, false), "/a/x.txt", Encoding::Utf16LE,
         Format::Text},
        {"UTF-16 BE without a mark", MakeUtf16(letter, true, false), "/a/x.txt", Encoding::Utf16BE,
         Format::Text},
        {"UTF-16 without a mark and with accents",
         MakeUtf16("Z\xC3\xBCrich Stra\xC3\x9F"
                   "e 1\n",
                   false, false),
         "/a/x", Encoding::Utf16LE, Format::Text},
        {"UTF-16 HTML", MakeUtf16("<!DOCTYPE html><p>Hi</p>", false, true), "/a/x.txt",
         Encoding::Utf16LE, Format::Html},
        {"text with NULs", std::string("\0\0\0\n12 Main\0St\0, IL 62701\n", 26), "/a/x.txt",
         Encoding::Bytes, Format::Text},
        {"an odd number of bytes", std::string("A\0B\0C\0D\0\n\0E", 11), "/a/x.txt",
         Encoding::Bytes, Format::Text},
        {"PDF", "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n", "/a/x.txt", Encoding::Bytes, Format::Pdf},
        {"%PDF- later in a text", "About the %PDF- header\n", "/a/x.pdf", Encoding::Bytes,
         Format::Text},
        {"DOCX", testing::MakeDocx(testing::WordParagraph("Hi")), "/a/x.bin", Encoding::Bytes,
         Format::Docx},
        {"ODT", testing::MakeOdt("<text:p>Hi</text:p>"), "/a/x", Encoding::Bytes, Format::Odt},
        {"other ZIP archive", testing::MakeZip({{"a.txt", "hello"}}), "/a/x.zip", Encoding::Bytes,
         Format::Zip},
        {"HTML by its doctype", "\n  <!DOCTYPE html>\n<html><body>Hi", "/a/x.txt", Encoding::Bytes,
         Format::Html},
        {"HTML by its element", "<?xml version=\"1.0\"?><!-- saved --><HTML lang=en>", "/a/x",
         Encoding::Bytes, Format::Html},
        {"HTML by its extension", "<p>Hi</p>", "/a/page.HTM", Encoding::Bytes, Format::Html},
        {"markup named in a text", "Put <html> first.\n", "/a/x.txt", Encoding::Bytes,
         Format::Text},
        {"an element that only begins with html", "<htmlish>", "/a/x", Encoding::Bytes,
         Format::Text},
        {"flat XML ODT", testing::MakeFlatOdt("<text:p>Hi</text:p>"), "/a/x.xml", Encoding::Bytes,
         Format::FlatOdt},
        {"flat XML ODT by its extension", "<office:document>", "/a/x.fodt", Encoding::Bytes,
         Format::FlatOdt},
        {"flat XML spreadsheet",
         "<office:document office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\">",
         "/a/x.xml", Encoding::Bytes, Format::Text},
        {"e-mail after a blank line and a blank",
         "\r\n From: a@example.com\r\nMIME-Version: 1.0\r\n\r\nHi", "/a/x.txt", Encoding::Bytes,
         Format::Email},
        {"e-mail by its headers",
         "Received: from a\r\n\tby b\r\nFrom: A <a@example.com>\r\nMIME-Version: 1.0\r\n\r\nHi",
         "/a/x.txt", Encoding::Bytes, Format::Email},
        {"e-mail by its extension", "From: a@example.com\n\nHi\n", "/a/mail.eml", Encoding::Bytes,
         Format::Email},
        {"headers without MIME-Version", "From: a@example.com\nSubject: Hi\n\nMIME-Version: 1.0\n",
         "/a/x.txt", Encoding::Bytes, Format::Text},
        {"a message without MIME-Version: From and Date",
         "From: a@example.com\r\nDate: Mon, 1 Jan 2024 00:00:00 +0000\r\n\r\nHi", "/a/x.raw",
         Encoding::Bytes, Format::Email},
        {"a message without MIME-Version: a relay's trace",
         "Received: from a by b; Mon, 1 Jan 2024\nSubject: Hi\n\nHi", "/a/x.txt", Encoding::Bytes,
         Format::Email},
        {"an mbox", "From a@example.com Mon Jan  1 00:00:00 2024\nSubject: Hi\n\nHi\n", "/a/x",
         Encoding::Bytes, Format::Email},
        {"a memo's head", "To: Bob\nFrom: Ann\nRe: the move\n\nSalem, OR 97301\n", "/a/x.txt",
         Encoding::Bytes, Format::Text},
        {"a first line that is no header field", "Dear Sir: thanks\nMIME-Version: 1.0\n",
         "/a/x.txt", Encoding::Bytes, Format::Text},
        {"extension of a folder, not the file", "<p>Hi</p>", "/a.html/notes", Encoding::Bytes,
         Format::Text},
    };
    // Encoding and format are checked apart, so a failure shows which of the two is wrong.
    for (const DetectCase& c : cases) {
        const Detection d = Detect(c.head, c.path);
        EXPECT_EQ(d.encoding, c.encoding) << c.what;
        EXPECT_EQ(d.format, c.format) << c.what;
    }
}

// Random bytes and text in any single-byte code page are never taken for UTF-16.
TEST(DetectTest, NoiseAndSingleByteTextStayBytes) {
    // The fixed seed 7 makes every run draw the same bytes, so a failing round number can be
    // replayed.
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        // Exactly kHeadBytes of random bytes, filled one char at a time.
        std::string noise(kHeadBytes, '\0');
        for (char& c : noise) c = static_cast<char>(random());
        // Must hold in every one of the 200 rounds.
        EXPECT_TRUE(Detect(noise, "/a/noise.bin").IsPlainText()) << round;
        std::string text;
        while (text.size() < kHeadBytes) text += static_cast<char>(0x20 + random() % 0xE0);
        EXPECT_TRUE(Detect(text, "/a/text.txt").IsPlainText()) << round;
    }
}

}  // namespace
}  // namespace tarnwell::documents
