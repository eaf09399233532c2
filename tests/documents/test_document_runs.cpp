// Documents through tarnwell-extract, the same run as the window's: each format's rows in
// mode 3 (the ZIP line and two lines above), a folder of all of them, the failures, and
// --raw for the rows of old.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/documents/MailHeaders.h"
#include "tests/documents/DocumentFixtures.h"
#include "tests/inputs/TempTree.h"
#include "tests/support/RunProgram.h"

namespace tarnwell {
namespace {

using testing::ProgramResult;
using testing::ShellQuoted;
using Rows = std::vector<std::string>;

struct Letter {
    const char* name;
    std::string bytes;
    Rows mode3;  // the rows of mode 3
};

std::vector<Letter> Letters() {
    using namespace testing;
    const std::string mail =
        "From: Mail Co <billing@example.com>\r\nSubject: Your order\r\nMIME-Version: 1.0\r\n"
        "Content-Type: multipart/alternative; boundary=\"alt\"\r\n\r\n"
        "--alt\r\nContent-Type: text/plain; charset=utf-8\r\n"
        "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
        "Mail Co\r\nAttn: Mail\r\n7 Post Rd\r\nKappa, ME =\r\n04009\r\n"
        "--alt\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
        "<p>Mail Co<br>Attn: Mail<br>7 Post Rd<br>Kappa, ME 04009</p>\r\n--alt--\r\n";
    return {
        {"plain.txt",
         "Plain Co\nAttn: Plain\n1 Text Rd\nAlpha, TX 75001\nThanks\n",
         {"Attn: Plain", "1 Text Rd", "Alpha, TX 75001"}},
        {"unicode.txt",
         MakeUtf16("Unicode Co\r\nAttn: Unicode\r\n2 Wide Ave\r\nBeta, WA 98002\r\n", false, true),
         {"Attn: Unicode", "2 Wide Ave", "Beta, WA 98002"}},
        {"marked.txt",
         "\xEF\xBB\xBF"
         "97003\nGamma, OR 97013\n",
         {"97003", "Gamma, OR 97013"}},
        {"letter.pdf",
         MakePdf({{"PDF Co", "Attn: PDF", "3 Page St", "Delta, NV 89004"},
                  {"Epsilon Ltd", "Zeta, AZ 85005"}}),
         {"Attn: PDF", "3 Page St", "Delta, NV 89004", "", "Epsilon Ltd", "Zeta, AZ 85005"}},
        {"letter.docx",
         MakeDocx(WordParagraph("Word Co") +
                  "<w:p><w:r><w:t>Attn:</w:t><w:tab/><w:t>Word</w:t></w:r></w:p>"
                  "<w:p><w:r><w:t>4 Para Ln</w:t><w:br/><w:t>Eta, CO\xC2\xA0"
                  "80006</w:t></w:r>"
                  "</w:p>"),
         {"Attn: Word", "4 Para Ln", "Eta, CO 80006"}},
        {"letter.odt",
         MakeOdt("<text:h>ODF Co</text:h><text:p>Attn: ODF</text:p>"
                 "<text:p>5 Open Way<text:line-break/>Theta, UT 84007</text:p>"),
         {"Attn: ODF", "5 Open Way", "Theta, UT 84007"}},
        {"page.html",
         "<html><head><title>Iota 1</title><script>a = '1 Fake St, Elm WA 98001'</script>"
         "</head><body><h2>HTML Co</h2><p>Attn: HTML<br>6 Web Ct<br>Iota,&nbsp;ID 83008</p>"
         "</body></html>",
         {"Attn: HTML", "6 Web Ct", "Iota, ID 83008"}},
        {"mail.eml", mail, {"Attn: Mail", "7 Post Rd", "Kappa, ME 04009"}},
        {"letter.ott",
         MakeOdt("<text:p>Template Co</text:p><text:p>Attn: Template</text:p>"
                 "<text:p>11 Form Rd</text:p><text:p>Omicron, OH 44011</text:p>",
                 "", "application/vnd.oasis.opendocument.text-template"),
         {"Attn: Template", "11 Form Rd", "Omicron, OH 44011"}},
        {"letter.dotm",
         MakeDocx(WordParagraph("Macro Co") + WordParagraph("Attn: Macro") +
                      WordParagraph("12 Script St") + WordParagraph("Pi, PA 15012"),
                  {}, {}, "application/vnd.ms-word.template.macroEnabledTemplate.main+xml"),
         {"Attn: Macro", "12 Script St", "Pi, PA 15012"}},
        {"letter.fodt",
         MakeFlatOdt("<text:p>Flat Co</text:p><text:p>Attn: Flat</text:p>"
                     "<text:p>13 Level Ave</text:p><text:p>Rho, RI 02813</text:p>"),
         {"Attn: Flat", "13 Level Ave", "Rho, RI 02813"}},
        // Messages that mail readers take although they bend the format: no empty line
        // after the fields (the boundary ends in digits), a blank before the first field,
        // no fields at all.
        {"nobreak.eml",
         "From: Lenient Co <a@example.com>\r\nMIME-Version: 1.0\r\n"
         "Content-Type: multipart/alternative; boundary=\"alt 60601\"\r\n"
         "--alt 60601\r\nContent-Type: text/plain\r\n\r\n"
         "Lenient Co\r\nAttn: Lenient\r\n8 Loose Ln\r\nLambda, IL 60602\r\n"
         "--alt 60601\r\nContent-Type: text/html\r\n\r\n"
         "<p>Lenient Co<br>8 Loose Ln<br>Lambda, IL 60602</p>\r\n--alt 60601--\r\n",
         {"Attn: Lenient", "8 Loose Ln", "Lambda, IL 60602"}},
        {"indented.eml",
         "\r\n From: Indent Co <x@example.com>\r\nMIME-Version: 1.0\r\n"
         "Content-Type: text/html\r\n\r\n"
         "<p>Indent Co<br>Attn: Indent<br>9 Space Ave<br>Mu, MN 55009</p>\r\n",
         {"Attn: Indent", "9 Space Ave", "Mu, MN 55009"}},
        {"digest.eml",
         "Saved digest\n\nNu Co\nAttn: Nu\n10 Plain Pl\nNu, NE 68010\n",
         {"Attn: Nu", "10 Plain Pl", "Nu, NE 68010"}},
    };
}

class DocumentRunTest : public ::testing::Test {
  protected:
    ProgramResult Extract(const std::string& arguments) {
        return testing::RunProgram(std::string(TARNWELL_EXTRACT) + " " + arguments, tree.Root());
    }
    static Rows Lines(const std::string& text) {
        Rows lines;
        std::size_t begin = 0;
        while (begin < text.size()) {
            const std::size_t end = text.find('\n', begin);
            lines.push_back(text.substr(begin, end - begin));
            begin = end + 1;
        }
        return lines;
    }
    testing::TempTree tree;
};

TEST_F(DocumentRunTest, EachFormatGivesTheRowsOfItsText) {
    for (const Letter& letter : Letters()) {
        const std::string path = tree.File(letter.name, letter.bytes);
        const ProgramResult r = Extract("--mode 3 " + ShellQuoted(path));
        EXPECT_EQ(r.status, 0) << letter.name << ": " << r.err;
        EXPECT_EQ(r.err, "") << letter.name;
        EXPECT_EQ(Lines(r.out), letter.mode3) << letter.name;
    }
}

// A folder of every format in one run: every ZIP line once, nothing else, no binary noise.
TEST_F(DocumentRunTest, AFolderOfDocumentsGivesEachAddressOnce) {
    Rows expected;
    for (const Letter& letter : Letters()) {
        tree.File("mixed/" + std::string(letter.name), letter.bytes);
        for (const std::string& row : letter.mode3) {
            const auto last = row.find_last_of(' ');
            if (!row.empty() && std::isdigit(static_cast<unsigned char>(row.back())) &&
                (last == std::string::npos ||
                 row.find_first_not_of("0123456789-", last + 1) == std::string::npos)) {
                expected.push_back(row);
            }
        }
    }
    const ProgramResult r = Extract("--mode 1 " + ShellQuoted(tree.Path("mixed")));
    EXPECT_EQ(r.status, 0) << r.err;
    Rows rows = Lines(r.out);
    for (const std::string& row : rows) {
        EXPECT_TRUE(std::all_of(row.begin(), row.end(), [](char c) {
            return static_cast<unsigned char>(c) >= 0x20;
        })) << row;
    }
    std::sort(rows.begin(), rows.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(rows, expected);
}

// A process loads the converter module of the documents it reads and no other: a page
// does not load poppler, a letter in plain text loads no module at all.
TEST_F(DocumentRunTest, EachKindOfDocumentLoadsOnlyItsOwnModule) {
    const std::vector<std::string> modules = {"pdf", "office", "html", "email", "archives"};
    struct Case {
        const char* name;
        std::string module;  // empty: none
    };
    const Case cases[] = {{"plain.txt", ""},         {"letter.pdf", "pdf"},
                          {"letter.docx", "office"}, {"letter.fodt", "office"},
                          {"page.html", "html"},     {"mail.eml", "email"}};
    for (const Case& c : cases) {
        for (const Letter& letter : Letters()) {
            if (letter.name != std::string(c.name)) continue;
            const std::string path = tree.File(letter.name, letter.bytes);
            // The dynamic loader names every library it loads on standard error.
            const ProgramResult r =
                testing::RunProgram("LD_DEBUG=files " + std::string(TARNWELL_EXTRACT) +
                                        " --mode 1 " + ShellQuoted(path),
                                    tree.Root());
            EXPECT_EQ(r.status, 0) << c.name;
            for (const std::string& module : modules) {
                const bool loaded = r.err.find("libtarnwell-" + module +
                                               ".so [0];  dynamically loaded") != std::string::npos;
                EXPECT_EQ(loaded, module == c.module) << c.name << " and " << module;
            }
            if (c.module != "pdf") {
                EXPECT_EQ(r.err.find("libpoppler"), std::string::npos) << c.name;
            }
        }
    }
}

// Each document that cannot be read is one report, naming the file and the reading
// statement, and the run goes on with the next file. (Without OCR, so that the page
// without text is one whatever OCR data is installed.)
TEST_F(DocumentRunTest, DocumentsThatCannotBeReadAreReportedOnceEach) {
    const std::string docx = testing::MakeDocx(testing::WordParagraph("9 Elm St, Elm WA 98001"));
    struct Case {
        std::string name;
        std::string bytes;
        std::string report;
    };
    const std::vector<Case> cases = {
        {"scan.pdf", testing::MakePdf({{}}), "no text in this PDF (a scanned image?)"},
        {"locked.pdf", testing::ReadWholeFile(std::string(TARNWELL_FIXTURES) + "/encrypted.pdf"),
         "encrypted PDF"},
        {"cut.docx", docx.substr(0, docx.size() / 2), "damaged or truncated DOCX file"},
    };
    std::string arguments = "--no-ocr --mode 1";
    for (const Case& c : cases) arguments += " " + ShellQuoted(tree.File(c.name, c.bytes));
    arguments += " " + ShellQuoted(tree.File("after.txt", "Box 9, Elm WA 98001\n"));
    const ProgramResult r = Extract(arguments);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "Box 9, Elm WA 98001\n");
    const Rows reports = Lines(r.err);
    ASSERT_EQ(reports.size(), cases.size()) << r.err;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(reports[i],
                  "tarnwell-extract: " + tree.Path(cases[i].name) + ": " + cases[i].report);
    }
}

// An mbox is read message by message, each named MBOX/N; a message is known by its header
// block whatever its name, and its header lines give no rows.
TEST_F(DocumentRunTest, MessagesAndMboxesAreReadAsMessages) {
    const std::string mbox =
        tree.File("box.mbox",
                  "From alice@example.com Mon Jan  1 00:00:00 2024\n"
                  "From: Alice <alice@example.com>\nSubject: Office 97201\n"
                  "Date: Mon, 1 Jan 2024 00:00:00 +0000\n\n"
                  "We moved to\n12 Main St\nSalem, OR 97301\n\n"
                  "From now on, write to\n\n"
                  "From bob@example.com Tue Jan  2 00:00:00 2024\n"
                  "From: Bob <bob@example.com>\nDate: Tue, 2 Jan 2024 00:00:00 +0000\n"
                  "MIME-Version: 1.0\nContent-Type: text/plain\n\nBarre, VT 05641\n");
    const std::string raw =
        tree.File("message.raw",
                  "Received: from mx.example.com by mail.example.com; Mon, 1 Jan 2024\n"
                  "From: Carol <carol@example.com>\nDate: Mon, 1 Jan 2024 00:00:00 +0000\n"
                  "Subject: Re: 12345\n\nAustin, TX 78701\n");
    const ProgramResult r = Extract("-H --mode 2 " + ShellQuoted(mbox) + " " + ShellQuoted(raw));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, mbox + "/1:12 Main St\n" + mbox + "/1:Salem, OR 97301\n" + mbox +
                         "/2:Barre, VT 05641\n" + raw + ":Austin, TX 78701\n");
    EXPECT_EQ(Extract("--list-files " + ShellQuoted(mbox)).out, mbox + "/1\n" + mbox + "/2\n");
}

// A line of a message that began with "From " is stored in an mbox as ">From " (">From "
// as ">>From ", and so on): read message by message, such a line loses one '>'.
TEST(MboxTest, EscapedFromLinesLoseOneQuote) {
    const struct {
        std::string stored;
        std::optional<std::string> read;  // none: as stored
    } cases[] = {
        {">From the office\n", "From the office\n"},
        {"Hi\n>From here\nBye\n", "Hi\nFrom here\nBye\n"},
        {"Hi\r\n>>From here\r\n>>>From there", "Hi\r\n>From here\r\n>>From there"},
        {"Hi\n> From here\n>from here\nSee >From here\n>From\n", std::nullopt},
        {"Hi\n>\n>>\n", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(documents::MboxUnescaped(c.stored), c.read) << c.stored;
    }
}

// Through the command line: the line above a message's ZIP line, as it was written.
TEST_F(DocumentRunTest, AnEscapedFromLineOfAnMboxMessageIsReadAsWritten) {
    const std::string mbox =
        tree.File("box.mbox",
                  "From alice@example.com Mon Jan  1 00:00:00 2024\n"
                  "From: Alice <alice@example.com>\nDate: Mon, 1 Jan 2024 00:00:00 +0000\n\n"
                  ">From our new office at 12 Main St\nSalem, OR 97301\n");
    const ProgramResult r = Extract("--mode 2 " + ShellQuoted(mbox));
    EXPECT_EQ(r.out, "From our new office at 12 Main St\nSalem, OR 97301\n") << r.err;
    EXPECT_EQ(r.status, 0);
}

// A workbook is read as its cells, never walked as an archive of parts: its thumbnail goes
// to no OCR, and --list-files lists the file itself.
TEST_F(DocumentRunTest, WorkbooksAreReadAsDocumentsNotArchives) {
    const std::string sheetNs =
        "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    const std::string book = tree.File(
        "book.xlsx",
        testing::MakeZip({
            {"[Content_Types].xml",
             "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
             "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/"
             "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/></Types>"},
            {"xl/workbook.xml", "<workbook " + sheetNs + "/>"},
            {"xl/worksheets/sheet1.xml",
             "<worksheet " + sheetNs +
                 "><sheetData><row><c t=\"inlineStr\"><is><t>Salem, OR 97301</t></is></c></row>"
                 "</sheetData></worksheet>"},
            {"docProps/thumbnail.png", "\x89PNG\r\n\x1A\n not a picture"},
        }));
    const ProgramResult r = Extract("--no-ocr -H " + ShellQuoted(book));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, book + ":Salem, OR 97301\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Extract("--list-files " + ShellQuoted(book)).out, book + "\n");
}

// --raw reads every file as its bytes, as before documents were read: the mark sticks to
// the first word, and UTF-16 text holds no ZIP line the test can see.
TEST_F(DocumentRunTest, RawReadsEveryFileAsItsBytes) {
    std::string arguments = "--raw --mode 1";
    for (const Letter& letter : Letters()) {
        if (std::string(letter.name) == "unicode.txt" || std::string(letter.name) == "marked.txt") {
            arguments += " " + ShellQuoted(tree.File(letter.name, letter.bytes));
        }
    }
    const ProgramResult r = Extract(arguments);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Gamma, OR 97013\n");
}

}  // namespace
}  // namespace tarnwell
