// Each converter: what it takes from its format, what it leaves out, and its failures.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/documents/Converters.h"
#include "engine/documents/Documents.h"
#include "tests/documents/DocumentFixtures.h"
#include "tests/support/RunProgram.h"

namespace tarnwell::documents {
namespace {

using testing::MakeDocx;
using testing::MakeOdt;
using testing::MakePdf;
using testing::MakeUtf16;
using testing::WordParagraph;

// Sixty-four MiB (64 shifted left by 20 bits), far above any fixture here, so only the tests that
// hand Failure a smaller budget of their own reach kTooLarge or kArchiveBomb.
constexpr std::size_t kBudget = std::size_t(64) << 20;

// An empty optional means the bytes are no document and the caller reads them itself; it becomes a
// marker string so that every expectation compares plain strings. A DocumentError is not caught
// here, so it fails the test that meets it.
std::string Convert(const std::string& bytes, const std::string& path = "/in/file") {
    const std::optional<std::string> text = ConvertToText(bytes, path, kBudget);
    return text ? *text : "<not a document>";
}

// Returns the message of the DocumentError that conversion throws. A conversion that returns
// normally, whether with text or with nullopt, gives "<no failure>", which no expected failure
// equals.
std::string Failure(const std::string& bytes, std::size_t budget = kBudget,
                    const std::string& path = "/in/file") {
    try {
        ConvertToText(bytes, path, budget);
    } catch (const DocumentError& e) {
        return e.what();
    }
    return "<no failure>";
}

// One row of a table-driven test: what names the case in the failure message, input holds the
// file's bytes and text the exact conversion expected.
struct TextCase {
    const char* what;
    std::string input;
    std::string text;
};

// Every case shares one path, because for HTML and e-mail the extension takes part in deciding the
// format.
void ExpectTexts(const std::vector<TextCase>& cases, const std::string& path = "/in/file") {
    for (const TextCase& c : cases) EXPECT_EQ(Convert(c.input, path), c.text) << c.what;
}

TEST(ConvertTest, PlainTextIsNoDocument) {
    // CRLF ends, a trailing blank and a .txt name still leave plain text undecoded: nullopt, not
    // the text, so the caller keeps the bytes as they are. An empty file is no document either.
    EXPECT_EQ(ConvertToText("12 Main St\r\nElm WA 98001 \r\n", "/in/a.txt", kBudget), std::nullopt);
    EXPECT_EQ(ConvertToText("", "/in/empty", kBudget), std::nullopt);
}

TEST(ConvertTest, EncodedTextIsDecodedAndOtherwiseKept) {
    // Accented and euro characters, CRLF ends and a trailing blank make any change beyond removing
    // the encoding visible in the comparison.
    const std::string letter = "Caf\xC3\xA9 \xE2\x82\xAC\r\n9 Elm St \r\nElm WA 98001";
    // In the last case FF FE marks little-endian; the unit D800 is a high surrogate with no low
    // one after it, and the final lone byte C cannot form a unit, so each becomes U+FFFD, encoded
    // EF BF BD, while A and B pass through.
    ExpectTexts({
        // Only the mark goes: blanks, line ends and everything else stay.
        {"UTF-8 mark", "\xEF\xBB\xBF" + letter, letter},
        {"UTF-16 LE", MakeUtf16(letter, false, true), letter},
        {"UTF-16 BE", MakeUtf16(letter, true, true), letter},
        {"UTF-16 LE without a mark", MakeUtf16(letter, false, false), letter},
        {"a lone surrogate and an odd last byte",
         std::string("\xFF\xFE"
                     "A\0\x00\xD8"
                     "B\0C",
                     9),
         "A\xEF\xBF\xBD"
         "B\xEF\xBF\xBD"},
    });
}

TEST(ConvertTest, PdfGivesTheTextOfEveryPageWithABlankLineBetween) {
    // The empty middle page adds no separator of its own: a single blank line stands between the
    // first page's text and the third's, and the result ends with one newline.
    const std::string pdf = MakePdf(
        {{"Acme Supply", "12 Main St", "Springfield, IL 62701"}, {}, {"Page three (last)"}});
    EXPECT_EQ(Convert(pdf),
              "Acme Supply\n12 Main St\nSpringfield, IL 62701\n\nPage three (last)\n");
}

// A long conversion lets the window breathe: between pages, and between archive parts.
TEST(ConvertTest, LongConversionsYieldBetweenTheirSteps) {
    // The callback only counts calls. Yields fall between steps, never before the first or after
    // the last, so three pages give two.
    int yields = 0;
    const auto count = [&] { ++yields; };
    ConvertToText(MakePdf({{"one"}, {"two"}, {"three"}}), "/in/a.pdf", kBudget, count);
    EXPECT_EQ(yields, 2);
    yields = 0;
    const std::string header = WordParagraph("Header");
    // Yields are counted between archive parts here, so the expected number follows the parts this
    // package holds rather than the lines of text it gives.
    ConvertToText(MakeDocx(WordParagraph("Body"), {header, header}), "/in/a.docx", kBudget, count);
    EXPECT_EQ(yields, 3);
}

// A PDF tells each page read, with the number of pages, so that a bar can move by pages;
// with scans off too, and a PDF without text still says so.
TEST(ConvertTest, PdfTellsEachPageReadOfItsPages) {
    // With scanning off and on alike, every page is reported, the textless second one included,
    // and the result is the same text.
    for (const bool ocr : {false, true}) {
        std::vector<std::pair<int, int>> told;
        ReadOptions options;
        options.ocr = ocr;
        // Pages are counted from 1 and each call carries the total, so a caller can show page of
        // pages without counting itself.
        options.pageDone = [&](int page, int pages) { told.emplace_back(page, pages); };
        EXPECT_EQ(
            ConvertToText(MakePdf({{"one"}, {}, {"three"}}), "/in/a.pdf", kBudget, {}, options),
            "one\n\nthree\n");
        EXPECT_EQ(told, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
    }
    // With only a progress callback set, a PDF whose pages hold no text still fails with
    // kNoTextInPdf: reporting progress does not turn the failure into empty text.
    ReadOptions options;
    options.pageDone = [](int, int) {};
    try {
        ConvertToText(MakePdf({{}, {}}), "/in/empty.pdf", kBudget, {}, options);
        // Reached only if conversion returns instead of throwing; the failure is recorded and the
        // test goes on.
        ADD_FAILURE() << "no failure";
    } catch (const DocumentError& e) {
        EXPECT_STREQ(e.what(), failures::kNoTextInPdf);
    }
}

// A PDF whose pages hold no text is told from one none of whose pages can be read.
TEST(ConvertTest, PdfFailuresAreNamed) {
    // Two textless pages and no pages at all are told apart: the first is a readable PDF without
    // text, the second a damaged one.
    EXPECT_EQ(Failure(MakePdf({{}, {}})), failures::kNoTextInPdf);
    EXPECT_EQ(Failure(MakePdf({})), failures::kDamagedPdf);  // a PDF has a page
    // A download cut short: the page tree, written last, is lost with the end of the file.
    const std::string content = "BT /F1 12 Tf 72 720 Td (Springfield, IL 62704) Tj ET\n";
    // The references assume WritePdf numbers objects from 1 in list order: catalog and page point
    // to 5 0 R, the tree written last, the page's font to 2 0 R and its contents to 4 0 R.
    const std::string treeLast = testing::WritePdf({
        "<< /Type /Catalog /Pages 5 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Type /Page /Parent 5 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 2 0 R "
        ">> >> /Contents 4 0 R >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    });
    // Whole, the file converts even though its page tree comes after the page that names it.
    EXPECT_EQ(Convert(treeLast), "Springfield, IL 62704\n");
    // Cut at the first endstream: the content stream is unterminated and the page tree is never
    // written.
    EXPECT_EQ(Failure(treeLast.substr(0, treeLast.find("endstream"))), failures::kDamagedPdf);
    // Cut 20 bytes after the start of the tree's object: only its beginning survives, not the list
    // of kids that leads to the page.
    EXPECT_EQ(Failure(treeLast.substr(0, treeLast.find("5 0 obj") + 20)), failures::kDamagedPdf);
    // A PDF header is enough for the file to be taken as a PDF, so 200 bytes of filler after it
    // are a damaged PDF rather than plain text.
    EXPECT_EQ(Failure("%PDF-1.4\n" + std::string(200, 'x')), failures::kDamagedPdf);
    const std::string letter = MakePdf({{"Acme Co", "Springfield, IL 62704"}});
    // Cut before the first stream keyword, the letter keeps the start of its objects but loses its
    // page content.
    EXPECT_EQ(Failure(letter.substr(0, letter.find("stream"))), failures::kDamagedPdf);
    // The encrypted fixture is read from the TARNWELL_FIXTURES directory; encryption has its own
    // failure, distinct from damage.
    EXPECT_EQ(Failure(testing::ReadWholeFile(std::string(TARNWELL_FIXTURES) + "/encrypted.pdf")),
              failures::kEncryptedPdf);
}

TEST(ConvertTest, DocxParagraphsBreaksCellsAndTabsBecomeLines) {
    // The non-breaking space C2 A0 becomes a plain space and the two trailing blanks go, so the
    // first line reads "Acme Supply"; a tab becomes one space and w:br a line end inside its
    // paragraph.
    const std::string body =
        WordParagraph("Acme\xC2\xA0Supply  ") +
        "<w:p><w:r><w:t>12</w:t><w:tab/><w:t>Main St</w:t><w:br/><w:t>Springfield, IL "
        "62701</w:t></w:r></w:p>"
        "<w:p/>"
        "<w:tbl><w:tr><w:tc>" +
        WordParagraph("Cell one") + "</w:tc><w:tc>" + WordParagraph("Cell two") +
        WordParagraph("second paragraph") +
        "</w:tc></w:tr></w:tbl>"
        "<w:p><w:r><w:delText>deleted</w:delText><w:instrText>PAGE</w:instrText>"
        "<w:t>Kept</w:t></w:r></w:p>"
        // A text box comes as a shape and again as its fallback: read once.
        "<w:p><w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:txbxContent>" +
        WordParagraph("In a box") + "</w:txbxContent></mc:Choice><mc:Fallback><w:txbxContent>" +
        WordParagraph("In a box") +
        "</w:txbxContent></mc:Fallback></mc:AlternateContent></w:r></w:p>";
    const std::string header = WordParagraph("Header line");
    // The empty paragraph gives the blank line after the address, each cell and each paragraph in
    // a cell get a line of their own, and deleted text and field instructions are dropped. Header
    // and footer text follows the body, and a header repeating one already read is written once.
    EXPECT_EQ(Convert(MakeDocx(body, {header, header, WordParagraph("Other header")},
                               {WordParagraph("Footer line")})),
              "Acme Supply\n12 Main St\nSpringfield, IL 62701\n\nCell one\nCell two\nsecond "
              "paragraph\nKept\nIn a box\nHeader line\nOther header\nFooter line\n");
}

TEST(ConvertTest, OdtParagraphsBreaksSpacesAndCellsBecomeLines) {
    // A heading makes a line like a paragraph; text:tab gives one space, text:s with c="3" three
    // spaces and text:line-break a line end. The note's citation mark is dropped while its body
    // follows its paragraph as a line of its own; tracked-changes text is dropped.
    const std::string text =
        "<text:h>Acme Supply</text:h>"
        "<text:p>12<text:tab/>Main<text:s text:c=\"3\"/>St<text:line-break/>"
        "<text:span>Springfield, IL 62701</text:span><text:note><text:note-citation>1"
        "</text:note-citation><text:note-body><text:p>A note</text:p></text:note-body>"
        "</text:note></text:p>"
        "<text:p/>"
        "<table:table><table:table-row><table:table-cell><text:p>Cell one</text:p>"
        "</table:table-cell><table:table-cell><text:p>Cell two</text:p></table:table-cell>"
        "</table:table-row></table:table>"
        "<text:tracked-changes><text:p>deleted</text:p></text:tracked-changes>";
    // header-left repeats the header's text, and the expected output shows it once, before the
    // footer.
    const std::string master =
        "<style:header><text:p>Header line</text:p></style:header>"
        "<style:header-left><text:p>Header line</text:p></style:header-left>"
        "<style:footer><text:p>Footer line</text:p></style:footer>";
    EXPECT_EQ(Convert(MakeOdt(text, master)),
              "Acme Supply\n12 Main   St\nSpringfield, IL 62701\nA note\n\nCell one\nCell "
              "two\nHeader line\nFooter line\n");
}

TEST(ConvertTest, TemplatesAndVariantsAreReadByTheirContent) {
    const std::string body = WordParagraph("12 Main St") + WordParagraph("Springfield, IL 62701");
    const std::string header = WordParagraph("Acme Supply");
    const std::string odfText = "<text:p>12 Main St</text:p><text:p>Springfield, IL 62701</text:p>";
    const std::string odfMaster = "<style:header><text:p>Acme Supply</text:p></style:header>";
    // Body paragraphs first, then the header: the same order for every variant below, Word or
    // OpenDocument.
    const std::string letter = "12 Main St\nSpringfield, IL 62701\nAcme Supply\n";
    struct Variant {
        const char* what;
        std::string bytes;
    };
    // Each variant differs from a plain document only in its main part's content type, its main
    // part's name, or being one flat XML file.
    const Variant variants[] = {
        {"Word template",
         MakeDocx(
             body, {header}, {},
             "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml")},
        {"Word document with macros",
         MakeDocx(body, {header}, {}, "application/vnd.ms-word.document.macroEnabled.main+xml")},
        {"Word template with macros",
         MakeDocx(body, {header}, {},
                  "application/vnd.ms-word.template.macroEnabledTemplate.main+xml")},
        {"main part named otherwise",
         MakeDocx(body, {header}, {}, testing::kDocxMainType, "text/document2.xml")},
        {"OpenDocument template",
         MakeOdt(odfText, odfMaster, "application/vnd.oasis.opendocument.text-template")},
        {"OpenDocument master document",
         MakeOdt(odfText, odfMaster, "application/vnd.oasis.opendocument.text-master")},
        {"flat XML OpenDocument", testing::MakeFlatOdt(odfText, odfMaster)},
    };
    // The content decides: neither the extension nor its absence matters.
    for (const Variant& v : variants) {
        // No extension, a .zip, an OpenDocument template's and a Word macro template's extension:
        // none of them changes the text.
        for (const char* path : {"/in/file", "/in/letter.zip", "/in/letter.ott", "/in/l.dotm"}) {
            EXPECT_EQ(Convert(v.bytes, path), letter) << v.what << " as " << path;
        }
    }
    // A package whose main part is a workbook's is read as one, never as a text or an archive;
    // an OpenDocument drawing by its body, without the page furniture.
    EXPECT_EQ(Convert(MakeDocx(body, {}, {},
                               "application/vnd.openxmlformats-officedocument.spreadsheetml."
                               "sheet.main+xml",
                               "xl/workbook.xml")),
              "");
    // A drawing template: its body is read and the header in its master styles is left out.
    EXPECT_EQ(Convert(MakeOdt(odfText, odfMaster,
                              "application/vnd.oasis.opendocument.graphics-template")),
              "12 Main St\nSpringfield, IL 62701\n");
    // A flat file of another kind is left as it is; a cut flat text is reported.
    EXPECT_EQ(Convert("<?xml version=\"1.0\"?><office:document office:mimetype=\""
                      "application/vnd.oasis.opendocument.spreadsheet\"></office:document>"),
              "<not a document>");
    // Built without master styles; dropping its last 40 bytes cuts off the closing tags, so the
    // XML ends unclosed.
    const std::string flat = testing::MakeFlatOdt(odfText);
    EXPECT_EQ(Failure(flat.substr(0, flat.size() - 40)), failures::kDamagedOdt);
    // A cut template is named after what its extension says it was.
    const std::string dotm = MakeDocx(body);
    EXPECT_EQ(Failure(dotm.substr(0, 200), kBudget, "/in/letter.dotm"), failures::kDamagedDocx);
    const std::string ott = MakeOdt(odfText);
    EXPECT_EQ(Failure(ott.substr(0, 30), kBudget, "/in/letter.ott"), failures::kDamagedOdt);
}

TEST(ConvertTest, HtmlGivesTheVisibleTextWithItsLineBreaks) {
    // Blocks each take a line and a p is set off by blank lines; title, style and script give
    // nothing; blanks collapse and &nbsp; is a blank. Cells of a row are joined by one space line
    // by line: in the third case the first cell's lines Name, blank, Acme stand beside Phone's
    // single line, giving "Name Phone" and then the rest below.
    ExpectTexts(
        {
            {"blocks, breaks and collapsed blanks",
             "<!DOCTYPE html><html><head><title>T</title><style>p{}</style></head><body>"
             "<h1>Acme   Supply</h1><div>12&nbsp;Main   St<br>Springfield,\n  IL &#54;2701 </div>"
             "<script>var a = '1 Fake St, Elm WA 98001';</script><p>One</p><p>Two</p></body>",
             "Acme Supply\n12 Main St\nSpringfield, IL 62701\n\nOne\n\nTwo\n"},
            {"cells of a row stand side by side",
             "<table><tr><td>Name</td> <td>Street</td></tr><tr><td>A</td><td>B</td></tr></table>",
             "Name Street\nA B\n"},
            {"blocks inside cells break lines of their column only",
             "<table><tr><th><p>Qty</p></th><td><div>3</div></td></tr>"
             "<tr><td><p>Name</p><p>Acme</p></td><td>Phone</td></tr></table>",
             "Qty 3\nName Phone\n\nAcme\n"},
            {"an address cell beside a short one",
             "<table><tr><td>Acme<br>12 Main St<br>Springfield, IL 62701</td><td>Tel. "
             "555-0100</td></tr></table>",
             "Acme Tel. 555-0100\n12 Main St\nSpringfield, IL 62701\n"},
            {"a table in a cell",
             "<table><tr><td><table><tr><td>x</td><td>y</td></tr></table>"
             "</td><td>z</td></tr></table>",
             "x y z\n"},
            {"list items one per line, also when they hold paragraphs",
             "<ul><li><p>One</p></li><li>Two<ol><li>Three</li></ol></li></ul>After",
             "One\nTwo\nThree\nAfter\n"},
            {"a rule is a blank line", "a<hr>b", "a\n\nb\n"},
            {"pre keeps its blanks", "<pre>a   b\n  c</pre>d", "a   b\n  c\nd\n"},
            {"hidden and template content", "<div hidden>x</div><template>y</template><b>z</b>",
             "z\n"},
            {"Windows-1252 when not UTF-8", "<p>Caf\xE9 \x80</p>", "Caf\xC3\xA9 \xE2\x82\xAC\n"},
        },
        "/in/page.html");
}

TEST(ConvertTest, EmailGivesItsTextPartsDecoded) {
    // Fields shared by the first three cases; each case adds its own Content-Type after them.
    const std::string headers =
        "From: A <a@example.com>\r\nTo: b@example.com\r\nSubject: Order\r\nMIME-Version: 1.0\r\n";
    // In the first case =E9 is é in Latin-1 and comes out as UTF-8, the "=" at a line end joins
    // two lines, and the encoded trailing blank =20 is trimmed with its line. Of alternatives the
    // plain part wins; in mixed, the binary part gives nothing and a forwarded message gives its
    // body, not its fields, after a blank line.
    ExpectTexts(
        {
            {"quoted-printable in Latin-1",
             headers + "Content-Type: text/plain; charset=iso-8859-1\r\n"
                       "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
                       "Caf=E9 Supply=20\r\n12 Main St, Springfield, =\r\nIL 62701\r\n",
             "Caf\xC3\xA9 Supply\n12 Main St, Springfield, IL 62701\n"},
            {"of alternatives only the plain text",
             headers + "Content-Type: multipart/alternative; boundary=\"b1\"\r\n\r\n"
                       "--b1\r\nContent-Type: text/plain; charset=utf-8\r\n"
                       "Content-Transfer-Encoding: base64\r\n\r\n"
                       "MTIgTWFpbiBTdA0KU3ByaW5nZmllbGQsIElMIDYyNzAxDQo=\r\n"
                       "--b1\r\nContent-Type: text/html\r\n\r\n<p>12 Main St<br>Springfield, IL "
                       "62701</p>\r\n"
                       "--b1--\r\n",
             "12 Main St\nSpringfield, IL 62701\n"},
            {"the HTML when there is no plain text, parts and forwarded messages in order",
             headers + "Content-Type: multipart/mixed; boundary=\"m\"\r\n\r\n"
                       "--m\r\nContent-Type: multipart/alternative; boundary=\"a\"\r\n\r\n"
                       "--a\r\nContent-Type: text/html\r\n\r\n<div>First &amp; "
                       "foremost</div>\r\n--a--\r\n"
                       "--m\r\nContent-Type: application/octet-stream\r\n\r\nBINARY 12345\r\n"
                       "--m\r\nContent-Type: message/rfc822\r\n\r\n"
                       "From: c@example.com\r\nSubject: Fwd\r\n\r\nForwarded 9 Elm St\r\n"
                       "--m--\r\n",
             "First & foremost\n\nForwarded 9 Elm St\n"},
        },
        "/in/mail.eml");
}

// Messages that mail readers accept although they bend the format: the fields are found,
// the parts parsed, and neither boundaries nor markup come out as text.
TEST(ConvertTest, EmailIsReadAsLenientlyAsMailReadersReadIt) {
    // The boundary contains a blank, so the quoted value in Content-Type has to be taken whole for
    // the parts to be split.
    const std::string parts =
        "--alt 60601\r\nContent-Type: text/plain\r\n\r\n12 Main St\r\nSpringfield, IL "
        "62701\r\n--alt 60601\r\nContent-Type: text/html\r\n\r\n<p>12 Main St<br>Springfield, "
        "IL 62701</p>\r\n--alt 60601--\r\n";
    const std::string multipart =
        "MIME-Version: 1.0\r\nContent-Type: multipart/alternative; boundary=\"alt 60601\"\r\n";
    // The first message starts its parts right after the fields, the second begins with an empty
    // line and an indented first field, the third opens with an mbox separator and uses LF only,
    // the fourth has a blank before a colon; each gives only its text.
    ExpectTexts(
        {
            {"no empty line after the fields", "From: a@example.com\r\n" + multipart + parts,
             "12 Main St\nSpringfield, IL 62701\n"},
            {"a blank line and a blank before the first field",
             "\r\n From: a@example.com\r\nMIME-Version: 1.0\r\nContent-Type: text/html\r\n\r\n"
             "<div>12 Main St</div><div>Springfield, IL 62701</div>\r\n",
             "12 Main St\nSpringfield, IL 62701\n"},
            {"an mbox separator line and LF endings",
             "From a@example.com Mon Jan  5 09:00:00 2026\nFrom: a@example.com\nSubject: x\n"
             "12 Main St\n",
             "12 Main St\n"},
            {"a field with a blank before its colon",
             "Subject : Order\r\nFrom: a@example.com\r\n\r\n12 Main St\r\n", "12 Main St\n"},
        },
        "/in/mail.eml");
    // No field of a message at the start: the text as it is, read by the caller.
    EXPECT_EQ(Convert("Saved digest\n\n12 Main St\nSpringfield, IL 62701\n", "/in/mail.eml"),
              "<not a document>");
    // Even under an .eml name, a first line shaped like "Note: kept" does not make a message, and
    // the bytes go back to the caller undecoded.
    EXPECT_EQ(Convert("Note: kept\n12 Main St\n", "/in/mail.eml"), "<not a document>");
    // ... decoded when it carries a mark.
    EXPECT_EQ(Convert(MakeUtf16("Digest\r\n12 Main St\r\n", false, true), "/in/mail.eml"),
              "Digest\r\n12 Main St\r\n");
}

// Spreadsheets and presentations are read as text, never walked as archives: cells row by
// row, slides' paragraphs, each sheet or slide after a blank line.
TEST(ConvertTest, WorkbooksAndPresentationsAreReadAsText) {
    // Namespace shared by the workbook, the shared strings and both sheets.
    const std::string sheetNs =
        "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    // Builds a content-types part with a single override naming the main part and its type, which
    // decides the package's kind in these tests.
    const auto types = [](const std::string& part, const std::string& type) {
        return "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
               "<Override PartName=\"/" +
               part + "\" ContentType=\"" + type + "\"/></Types>";
    };
    // Sheet 1 holds shared-string indexes 0, 1 and 2, a number, an error cell and index 9, past
    // the three strings. The expected text keeps the number, drops #N/A and index 9 without a
    // failure, and joins the two runs of string 1 into "12 Main St"; each cell gets a line, sheet1
    // comes before sheet2 though stored after it, and the thumbnail gives nothing.
    const std::string xlsx = testing::MakeZip({
        {"[Content_Types].xml",
         types("xl/workbook.xml",
               "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml")},
        {"xl/workbook.xml", "<workbook " + sheetNs + "/>"},
        {"xl/sharedStrings.xml", "<sst " + sheetNs +
                                     "><si><t>Acme Co</t></si><si><r><t>12 Main </t></r><r><t>St"
                                     "</t></r></si><si><t>Salem, OR</t></si></sst>"},
        {"xl/worksheets/sheet2.xml",
         "<worksheet " + sheetNs +
             "><sheetData><row><c t=\"inlineStr\"><is><t>Barre, VT 05641</t></is></c></row>"
             "</sheetData></worksheet>"},
        {"xl/worksheets/sheet1.xml",
         "<worksheet " + sheetNs +
             "><sheetData><row><c t=\"s\"><v>0</v></c><c t=\"s\"><v>1</v></c></row><row><c "
             "t=\"s\"><v>2</v></c><c><v>97301</v></c><c t=\"e\"><v>#N/A</v></c><c t=\"s\"><v>9"
             "</v></c></row></sheetData></worksheet>"},
        {"docProps/thumbnail.jpeg", "\xFF\xD8\xFF not read"},
    });
    EXPECT_EQ(Convert(xlsx, "/in/book.xlsx"),
              "Acme Co\n12 Main St\nSalem, OR\n97301\n\nBarre, VT 05641\n");
    const std::string drawing = "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"";
    // Wraps the given paragraphs in one shape's text body on one slide.
    const auto slide = [&](const std::string& paragraphs) {
        return "<p:sld xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" " +
               drawing + "><p:cSld><p:spTree><p:sp><p:txBody>" + paragraphs +
               "</p:txBody></p:sp></p:spTree></p:cSld></p:sld>";
    };
    // slide10 is stored first, yet slide2 comes first in the text: slides go by number, not by
    // name or storage order. a:br gives a line end inside a paragraph.
    const std::string pptx = testing::MakeZip({
        {"[Content_Types].xml",
         types(
             "ppt/presentation.xml",
             "application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml")},
        {"ppt/slides/slide10.xml", slide("<a:p><a:r><a:t>Thanks</a:t></a:r></a:p>")},
        {"ppt/slides/slide2.xml",
         slide("<a:p><a:r><a:t>Our office</a:t></a:r></a:p><a:p><a:r><a:t>12 Main "
               "St</a:t></a:r><a:br/><a:r><a:t>Salem, OR 97301</a:t></a:r></a:p>")},
    });
    EXPECT_EQ(Convert(pptx, "/in/deck.pptx"),
              "Our office\n12 Main St\nSalem, OR 97301\n\nThanks\n");
    // OpenDocument spreadsheets and presentations: their body.
    for (const char* type : {"application/vnd.oasis.opendocument.spreadsheet",
                             "application/vnd.oasis.opendocument.spreadsheet-template",
                             "application/vnd.oasis.opendocument.presentation"}) {
        // For each of these types only the table's cells come out, one per line; the footer's text
        // is left out.
        EXPECT_EQ(
            Convert(MakeOdt("<table:table><table:table-row><table:table-cell><text:p>Acme"
                            "</text:p></table:table-cell><table:table-cell><text:p>Salem, "
                            "OR 97301</text:p></table:table-cell></table:table-row>"
                            "</table:table>",
                            "<style:footer><text:p>Page furniture</text:p></style:footer>", type)),
            "Acme\nSalem, OR 97301\n")
            << type;
    }
    // A package of another kind is one notice, not an archive of parts.
    try {
        // A Visio package is reported with a DocumentNotice carrying kOtherOfficeKind rather than
        // converted or walked as an archive.
        ConvertToText(
            MakeDocx("", {}, {}, "application/vnd.ms-visio.drawing.main+xml", "visio/document.xml"),
            "/in/plan.vsdx", kBudget);
        ADD_FAILURE() << "no notice";
    } catch (const DocumentNotice& e) {
        EXPECT_STREQ(e.what(), failures::kOtherOfficeKind);
    }
}

// A template of styles only has no text: no rows, no failure. Page numbers, worked out as
// pages are laid out, give no text of their own.
TEST(ConvertTest, StyleTemplatesAndPageFieldsGiveNoText) {
    // The page number and count fields hold 0 as their text; the expected "Page  of" shows both
    // dropped, leaving two blanks between the words and the trailing blank trimmed.
    const std::string footer =
        "<style:footer><text:p>Page <text:page-number text:select-page=\"current\">0"
        "</text:page-number> of <text:page-count>0</text:page-count></text:p></style:footer>";
    // Only styles.xml, no content.xml: the template's text is its master page's footer.
    const std::string styles =
        std::string("<office:document-styles ") + testing::kOdfNs +
        "><office:master-styles><style:master-page style:name=\"Standard\">" + footer +
        "</style:master-page></office:master-styles></office:document-styles>";
    EXPECT_EQ(Convert(testing::MakeZip(
                          {{"mimetype", "application/vnd.oasis.opendocument.text-template", true},
                           {"styles.xml", styles}}),
                      "/in/letterhead.ott"),
              "Page  of\n");
    // With a body, the footer's line follows it.
    EXPECT_EQ(Convert(MakeOdt("<text:p>Salem, OR 97301</text:p>", footer)),
              "Salem, OR 97301\nPage  of\n");
    // Every page style's footer, not only the first's.
    EXPECT_EQ(Convert(MakeOdt("",
                              "<style:footer><text:p>Acme Co</text:p></style:footer>"
                              "</style:master-page><style:master-page style:name=\"Two\">"
                              "<style:footer><text:p>Salem, OR 97301</text:p></style:footer>")),
              "Acme Co\nSalem, OR 97301\n");
    // A PAGE simple field's result is dropped, and its paragraph stays as an empty line.
    const std::string simple =
        "<w:p><w:fldSimple w:instr=\" PAGE \\* MERGEFORMAT\"><w:r><w:t>0"
        "</w:t></w:r></w:fldSimple></w:p>";
    // A complex NUMPAGES field: the instruction and the result "0" between begin and end are
    // dropped, while the text before begin, "Page ", stays, trimmed to "Page".
    const std::string complex =
        "<w:p><w:r><w:t xml:space=\"preserve\">Page </w:t></w:r><w:r><w:fldChar "
        "w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> NUMPAGES </w:instrText></w:r><w:r>"
        "<w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>0</w:t></w:r><w:r><w:fldChar "
        "w:fldCharType=\"end\"/></w:r></w:p>";
    // Unlike the page fields, a DATE field keeps its result.
    const std::string kept =
        "<w:p><w:fldSimple w:instr=\" DATE \"><w:r><w:t>5/1/2024</w:t></w:r>"
        "</w:fldSimple></w:p>";
    EXPECT_EQ(Convert(MakeDocx(WordParagraph("Salem, OR 97301"), {}, {simple + complex + kept})),
              "Salem, OR 97301\n\nPage\n5/1/2024\n");  // the page's paragraph stays, empty
}

TEST(ConvertTest, ArchivesOfOtherKindsAreNoDocuments) {
    // A ZIP without a document's parts is handed back as bytes.
    EXPECT_EQ(Convert(testing::MakeZip({{"notes.txt", "12 Main St"}})), "<not a document>");
    // An OpenDocument spreadsheet is read as one, even without a body.
    EXPECT_EQ(Convert(testing::MakeZip(
                  {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet", true},
                   {"content.xml", "<x/>"}})),
              "");
    // A damaged archive that does not look like a text document is read as its bytes.
    const std::string other = testing::MakeZip({{"a.bin", std::string(5000, 'a')}});
    // Half an archive of one binary entry: nothing marks it as a text document, so there is no
    // failure, only nullopt.
    EXPECT_EQ(Convert(other.substr(0, other.size() / 2)), "<not a document>");
}

TEST(ConvertTest, DamagedAndOversizedArchivesAreNamed) {
    // Cut short: what the first entries hold, else the name, says what it was.
    const std::string docx = MakeDocx(WordParagraph("12 Main St"));
    // Without its last 30 bytes the archive's first entries still show a Word document, so the
    // failure is named even under a name that tells nothing.
    EXPECT_EQ(Failure(docx.substr(0, docx.size() - 30)), failures::kDamagedDocx);
    // Cut to 200 bytes, the .docx name decides the failure; the same bytes named .zip below give
    // nullopt instead.
    EXPECT_EQ(Failure(docx.substr(0, 200), kBudget, "/in/letter.docx"), failures::kDamagedDocx);
    EXPECT_EQ(ConvertToText(docx.substr(0, 200), "/in/letter.zip", kBudget), std::nullopt);
    const std::string odt = MakeOdt("<text:p>12 Main St</text:p>");
    // The same for an OpenDocument text cut short at its end.
    EXPECT_EQ(Failure(odt.substr(0, odt.size() - 30)), failures::kDamagedOdt);
    // An unclosed w:t inside a complete archive: the XML fails and is reported as a damaged DOCX,
    // not as empty text.
    EXPECT_EQ(Failure(MakeDocx("<w:p><w:r><w:t>unclosed</w:r></w:p>")), failures::kDamagedDocx);

    // 16 MiB of blanks inflate from a few KiB: refused before they pass the budget.
    const std::string bomb = MakeDocx(WordParagraph(std::string(std::size_t(16) << 20, ' ')));
    EXPECT_LT(bomb.size(), std::size_t(1) << 20);
    EXPECT_EQ(Failure(bomb, std::size_t(4) << 20), failures::kArchiveBomb);
    // Text that would take more than the budget, and markup whose parse would.
    EXPECT_EQ(Failure("\xEF\xBB\xBF" + std::string(4096, 'x'), 1000), failures::kTooLarge);
    // About 100,000 bytes of HTML against a budget of 50,000: the parse itself would exceed it.
    EXPECT_EQ(Failure("<!DOCTYPE html>" + std::string(100000, 'x'), 50000), failures::kTooLarge);
}

}  // namespace
}  // namespace tarnwell::documents
