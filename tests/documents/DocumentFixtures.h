#pragma once

// Small documents made in memory for the tests: a PDF with a text layer, DOCX and ODT
// archives written with libzip, UTF-16 text.

#include <zip.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tarnwell::testing {

// A PDF of the objects, numbered from 1 (the first the catalog), with its cross-reference.
inline std::string WritePdf(const std::vector<std::string>& objects) {
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        char entry[32];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

// A PDF whose pages hold the given lines in Helvetica, one under the other. A page with
// no lines draws a filled square instead, like a scan without a text layer.
inline std::string MakePdf(const std::vector<std::vector<std::string>>& pages) {
    std::vector<std::string> objects;
    const int firstPage = 4;
    std::string kids;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        kids += std::to_string(firstPage + 2 * i) + " 0 R ";
    }
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " +
                      std::to_string(pages.size()) + " >>");
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    for (std::size_t i = 0; i < pages.size(); ++i) {
        std::string content;
        if (pages[i].empty()) {
            content = "0 0 0 rg 72 72 400 400 re f\n";
        } else {
            content = "BT /F1 12 Tf 14 TL 72 720 Td\n";
            for (const std::string& line : pages[i]) {
                std::string escaped;
                for (char c : line) {
                    if (c == '(' || c == ')' || c == '\\') escaped += '\\';
                    escaped += c;
                }
                content += "(" + escaped + ") Tj T*\n";
            }
            content += "ET\n";
        }
        objects.push_back(
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources "
            "<< /Font << /F1 3 0 R >> >> /Contents " +
            std::to_string(firstPage + 2 * i + 1) + " 0 R >>");
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" +
                          content + "endstream");
    }
    return WritePdf(objects);
}

// A ZIP archive in memory with the entries in the given order; `stored` entries are not
// compressed (as an ODT file's mimetype must be).
struct ZipEntry {
    std::string name;
    std::string data;
    bool stored = false;
};

inline std::string MakeZip(const std::vector<ZipEntry>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = target ? zip_open_from_source(target, ZIP_TRUNCATE, &error) : nullptr;
    if (!archive) throw std::runtime_error("cannot make a ZIP archive");
    zip_source_keep(target);
    for (const ZipEntry& entry : entries) {
        zip_source_t* source = zip_source_buffer(archive, entry.data.data(), entry.data.size(), 0);
        const zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, 0);
        if (index < 0) throw std::runtime_error("cannot add " + entry.name);
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                                 entry.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 9);
    }
    if (zip_close(archive) != 0) throw std::runtime_error("cannot write the ZIP archive");
    std::string bytes;
    zip_stat_t stat;
    zip_source_stat(target, &stat);
    bytes.resize(static_cast<std::size_t>(stat.size));
    zip_source_open(target);
    zip_source_read(target, bytes.data(), bytes.size());
    zip_source_close(target);
    zip_source_free(target);
    zip_error_fini(&error);
    return bytes;
}

inline constexpr const char* kWordNs =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\"";

inline constexpr const char* kDocxMainType =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";

// A DOCX file: `body` is the content of <w:body>; each header and footer is the content of
// its <w:hdr> or <w:ftr>. The main part has the content type `mainType` (a template's, a
// macro-enabled file's) and the name `mainPart`, its headers and footers beside it.
inline std::string MakeDocx(const std::string& body, const std::vector<std::string>& headers = {},
                            const std::vector<std::string>& footers = {},
                            const std::string& mainType = kDocxMainType,
                            const std::string& mainPart = "word/document.xml") {
    const std::string folder = mainPart.substr(0, mainPart.find_last_of('/') + 1);
    std::vector<ZipEntry> entries = {
        {"[Content_Types].xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default "
         "Extension=\"xml\" ContentType=\"application/xml\"/><Override PartName=\"/" +
             mainPart + "\" ContentType=\"" + mainType + "\"/></Types>"},
        {"_rels/.rels",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
         "Id=\"rId1\" "
         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
         "officeDocument\" Target=\"" +
             mainPart + "\"/></Relationships>"},
        {mainPart, std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + "<w:document " +
                       kWordNs + "><w:body>" + body + "</w:body></w:document>"},
    };
    for (std::size_t i = 0; i < headers.size(); ++i) {
        entries.push_back({folder + "header" + std::to_string(i + 1) + ".xml",
                           std::string("<w:hdr ") + kWordNs + ">" + headers[i] + "</w:hdr>"});
    }
    for (std::size_t i = 0; i < footers.size(); ++i) {
        entries.push_back({folder + "footer" + std::to_string(i + 1) + ".xml",
                           std::string("<w:ftr ") + kWordNs + ">" + footers[i] + "</w:ftr>"});
    }
    return MakeZip(entries);
}

// A paragraph of one run with the text.
inline std::string WordParagraph(const std::string& text) {
    return "<w:p><w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:p>";
}

inline constexpr const char* kOdfNs =
    "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
    "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
    "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\"";

inline constexpr const char* kOdtType = "application/vnd.oasis.opendocument.text";

// An ODT file: `text` is the content of <office:text>; `masterPage` that of one
// <style:master-page> in styles.xml (its headers and footers); `type` its mimetype entry
// (a template's, ...).
inline std::string MakeOdt(const std::string& text, const std::string& masterPage = "",
                           const std::string& type = kOdtType) {
    std::vector<ZipEntry> entries = {
        {"mimetype", type, true},
        {"content.xml", std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") +
                            "<office:document-content " + kOdfNs + "><office:body><office:text>" +
                            text + "</office:text></office:body></office:document-content>"},
        {"styles.xml",
         std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + "<office:document-styles " +
             kOdfNs + "><office:master-styles><style:master-page style:name=\"Standard\">" +
             masterPage + "</style:master-page></office:master-styles></office:document-styles>"},
        {"META-INF/manifest.xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><manifest:manifest "
         "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\"><manifest:file-"
         "entry manifest:full-path=\"/\" "
         "manifest:media-type=\"" +
             type + "\"/></manifest:manifest>"},
    };
    return MakeZip(entries);
}

// A flat XML ODT file with the same parts as MakeOdt's, in one document.
inline std::string MakeFlatOdt(const std::string& text, const std::string& masterPage = "") {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + "<office:document " +
           kOdfNs + " office:version=\"1.3\" office:mimetype=\"" + kOdtType +
           "\"><office:master-styles><style:master-page style:name=\"Standard\">" + masterPage +
           "</style:master-page></office:master-styles><office:body><office:text>" + text +
           "</office:text></office:body></office:document>\n";
}

// UTF-8 text (Latin and BMP characters) as UTF-16, with or without its byte order mark.
inline std::string MakeUtf16(const std::string& utf8, bool bigEndian, bool mark) {
    std::u16string units;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        char32_t cp = b;
        std::size_t len = 1;
        if (b >= 0xE0) {
            cp = b & 0x0F, len = 3;
        } else if (b >= 0xC0) {
            cp = b & 0x1F, len = 2;
        }
        for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (utf8[i + k] & 0x3F);
        units.push_back(static_cast<char16_t>(cp));
        i += len;
    }
    std::string bytes;
    if (mark) units.insert(units.begin(), u'\uFEFF');
    for (char16_t unit : units) {
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

}  // namespace tarnwell::testing
