// DOCX and ODT texts: the archive is read with libzip from memory, its XML parts with
// pugixml, which knows no external entities and fetches nothing.
#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>
#include <mutex>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "engine/documents/Converters.h"

namespace tarnwell::documents {
namespace {

constexpr std::string_view kWordNamespace =
    "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr std::string_view kCompatibilityNamespace =
    "http://schemas.openxmlformats.org/markup-compatibility/2006";
constexpr std::string_view kOdfTextNamespace = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
constexpr std::string_view kOdfTableNamespace = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
constexpr std::string_view kOdfOfficeNamespace = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
constexpr std::string_view kOdfStyleNamespace = "urn:oasis:names:tc:opendocument:xmlns:style:1.0";
constexpr std::string_view kSvgNamespace =
    "urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0";
constexpr std::string_view kContentTypesNamespace =
    "http://schemas.openxmlformats.org/package/2006/content-types";
constexpr std::string_view kSheetNamespace =
    "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view kDrawingNamespace =
    "http://schemas.openxmlformats.org/drawingml/2006/main";

// Fields whose value the office suite works out as it lays out the pages: what a file
// stores for them (often nothing, or a 0 in a template) is not the text shown.
bool IsPageField(std::string_view instruction) {
    const std::size_t start = instruction.find_first_not_of(' ');
    if (start == std::string_view::npos) return false;
    instruction.remove_prefix(start);
    const std::string_view name = instruction.substr(0, instruction.find(' '));
    return name == "PAGE" || name == "NUMPAGES" || name == "SECTIONPAGES";
}

// Any OpenDocument media type: a spreadsheet and a presentation are read as text, too.
bool IsOdfType(std::string_view type) {
    constexpr std::string_view kOdf = "application/vnd.oasis.opendocument.";
    return type.size() > kOdf.size() && type.substr(0, kOdf.size()) == kOdf;
}

// The media types of OpenDocument texts: a text, and its template, master document and
// web page variants ("application/vnd.oasis.opendocument.text-template", ...).
bool IsOdfTextType(std::string_view type) {
    constexpr std::string_view kText = "application/vnd.oasis.opendocument.text";
    return type.substr(0, kText.size()) == kText &&
           (type.size() == kText.size() || type[kText.size()] == '-');
}

// The content types of the main part of a WordprocessingML package: a document, a template,
// and both with macros. Spreadsheets and presentations have main parts of other types.
bool IsWordMainType(std::string_view type) {
    for (const std::string_view main :
         {"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml",
          "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml",
          "application/vnd.ms-word.document.macroEnabled.main+xml",
          "application/vnd.ms-word.template.macroEnabledTemplate.main+xml"}) {
        if (type == main) return true;
    }
    return false;
}

// The parsed XML of a part takes several times its size, more for many small elements:
// pugixml allocates through these, which charge the conversion's budget. A refused
// allocation makes the parse fail as out of memory.
thread_local Budget* tXmlBudget = nullptr;
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* AllocateXml(std::size_t size) {
    Budget* budget = tXmlBudget;
    if (size > SIZE_MAX - kHeader || (budget && size > budget->Left())) return nullptr;
    auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
    if (!block) return nullptr;
    *reinterpret_cast<std::size_t*>(block) = size;
    *reinterpret_cast<Budget**>(block + sizeof(std::size_t)) = budget;
    if (budget) budget->Take(size);
    return block + kHeader;
}

void DeallocateXml(void* pointer) {
    if (!pointer) return;
    auto* block = static_cast<unsigned char*>(pointer) - kHeader;
    Budget* budget = *reinterpret_cast<Budget**>(block + sizeof(std::size_t));
    if (budget) budget->Give(*reinterpret_cast<std::size_t*>(block));
    std::free(block);
}
static_assert(kHeader >= sizeof(std::size_t) + sizeof(Budget*));

// Charges the XML parsed while it lives to `budget`.
class XmlBudget {
  public:
    explicit XmlBudget(Budget& budget) : saved_(tXmlBudget) {
        static std::once_flag once;
        std::call_once(once,
                       [] { pugi::set_memory_management_functions(AllocateXml, DeallocateXml); });
        tXmlBudget = &budget;
    }
    ~XmlBudget() { tXmlBudget = saved_; }
    XmlBudget(const XmlBudget&) = delete;
    XmlBudget& operator=(const XmlBudget&) = delete;

  private:
    Budget* saved_;
};

// The prefix ("w:", or "" for the default namespace) that the root element binds to a
// namespace; `usual` when it binds none.
std::string PrefixOf(pugi::xml_node root, std::string_view uri, std::string_view usual) {
    for (pugi::xml_attribute attribute : root.attributes()) {
        const std::string_view name = attribute.name();
        if (std::string_view(attribute.value()) != uri) continue;
        if (name == "xmlns") return "";
        if (name.substr(0, 6) == "xmlns:") return std::string(name.substr(6)) + ":";
    }
    return std::string(usual);
}

// The element's name without the prefix, or empty when it carries another prefix.
std::string_view LocalName(pugi::xml_node node, std::string_view prefix) {
    if (node.type() != pugi::node_element) return {};
    const std::string_view name = node.name();
    if (name.substr(0, prefix.size()) != prefix) return {};
    const std::string_view local = name.substr(prefix.size());
    return local.find(':') == std::string_view::npos ? local : std::string_view();
}

// Walks the tree below `root` in document order without recursion (a document may nest
// deeper than the stack allows). `enter` returns false to skip an element's content;
// `leave` is called for every node entered, after its content.
template <class Enter, class Leave>
void Walk(pugi::xml_node root, Enter enter, Leave leave) {
    pugi::xml_node node = root.first_child();
    while (node) {
        const bool descend = enter(node);
        if (descend && node.first_child()) {
            node = node.first_child();
            continue;
        }
        if (descend) leave(node);
        while (!node.next_sibling()) {
            node = node.parent();
            if (!node || node == root) return;
            leave(node);
        }
        node = node.next_sibling();
    }
}

// A paragraph is a line; an empty paragraph an empty line. A paragraph inside another (in
// a text box, a note) starts a line of its own, and the outer one then adds no empty line.
class ParagraphEnds {
  public:
    explicit ParagraphEnds(TextBuilder& out) : out_(out) {}
    void Open() {
        out_.EndLineIfAny();
        starts_.push_back(out_.size());
    }
    void Close() {
        const std::size_t start = starts_.back();
        starts_.pop_back();
        if (!out_.CurrentLineEmpty() || out_.size() == start) out_.EndLine();
    }
    bool Inside() const { return !starts_.empty(); }

  private:
    TextBuilder& out_;
    std::vector<std::size_t> starts_;  // the text's size when each open paragraph began
};

// WordprocessingML: paragraphs and their breaks are lines, a table cell ends its line, a
// tab is a space. Of alternative content, only the first choice is read, so a text box
// given twice (as a shape and as its fallback picture) is read once.
void WordText(pugi::xml_node root, TextBuilder& out) {
    const std::string w = PrefixOf(root, kWordNamespace, "w:");
    const std::string mc = PrefixOf(root, kCompatibilityNamespace, "mc:");
    ParagraphEnds paragraphs(out);
    // The complex fields open at this point (begin ... separate ... end): whether each is a
    // page field, and whether its result has begun.
    struct Field {
        bool page = false;
        bool result = false;
    };
    std::vector<Field> fields;
    const auto inPageResult = [&fields] {
        return std::any_of(fields.begin(), fields.end(),
                           [](const Field& f) { return f.page && f.result; });
    };
    auto enter = [&](pugi::xml_node node) {
        if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
            const std::string_view parent = LocalName(node.parent(), w);
            if (parent == "t" && !inPageResult()) out.Append(node.value());
            return false;
        }
        const std::string_view name = LocalName(node, w);
        if (name == "fldChar") {
            const std::string_view type = node.attribute((w + "fldCharType").c_str()).value();
            if (type == "begin") {
                fields.push_back({});
            } else if (type == "separate" && !fields.empty()) {
                fields.back().result = true;
            } else if (type == "end" && !fields.empty()) {
                fields.pop_back();
            }
            return false;
        }
        if (name == "instrText") {
            if (!fields.empty() && !fields.back().result && IsPageField(node.child_value())) {
                fields.back().page = true;
            }
            return false;
        }
        if (name == "fldSimple" && IsPageField(node.attribute((w + "instr").c_str()).value())) {
            return false;
        }
        if (name == "p") {
            paragraphs.Open();
        } else if (name == "tab" || name == "ptab") {
            out.Append(' ');
        } else if (name == "br" || name == "cr") {
            out.EndLine();
        } else if (name == "noBreakHyphen") {
            out.Append('-');
        } else if (name == "delText" || name == "rPr" || name == "pPr") {
            return false;
        } else if (name.empty()) {
            const std::string_view other = LocalName(node, mc);
            if (other == "Fallback") return false;
            if (other == "Choice") {
                // Only the first choice of its alternatives.
                for (pugi::xml_node before = node.previous_sibling(); before;
                     before = before.previous_sibling()) {
                    if (LocalName(before, mc) == "Choice") return false;
                }
            }
        }
        return true;
    };
    auto leave = [&](pugi::xml_node node) {
        const std::string_view name = LocalName(node, w);
        if (name == "p") paragraphs.Close();
        if (name == "tc") out.EndLineIfAny();
    };
    Walk(root, enter, leave);
}

// OpenDocument text: paragraphs and headings are lines, line breaks end lines, a table cell
// ends its line, a tab is a space and <text:s text:c="n"/> n spaces. Notes' citation marks,
// tracked deletions, comments, the descriptions of pictures and page numbers and counts
// (worked out at layout) are left out.
void OdfText(pugi::xml_node root, TextBuilder& out) {
    const std::string text = PrefixOf(root, kOdfTextNamespace, "text:");
    const std::string table = PrefixOf(root, kOdfTableNamespace, "table:");
    const std::string office = PrefixOf(root, kOdfOfficeNamespace, "office:");
    const std::string svg = PrefixOf(root, kSvgNamespace, "svg:");
    ParagraphEnds paragraphs(out);
    auto enter = [&](pugi::xml_node node) {
        if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
            if (paragraphs.Inside()) out.Append(node.value());
            return false;
        }
        const std::string_view name = LocalName(node, text);
        if (name == "p" || name == "h") {
            paragraphs.Open();
        } else if (name == "line-break") {
            out.EndLine();
        } else if (name == "tab") {
            out.Append(' ');
        } else if (name == "s") {
            const unsigned count = node.attribute((text + "c").c_str()).as_uint(1);
            for (unsigned i = 0; i < std::min(count, 1024u); ++i) out.Append(' ');
        } else if (name == "note-citation" || name == "tracked-changes" || name == "page-number" ||
                   name == "page-count" || name == "page-continuation" ||
                   LocalName(node, office) == "annotation" || LocalName(node, svg) == "title" ||
                   LocalName(node, svg) == "desc") {
            return false;
        }
        return true;
    };
    auto leave = [&](pugi::xml_node node) {
        const std::string_view name = LocalName(node, text);
        if (name == "p" || name == "h") {
            paragraphs.Close();
        } else if (LocalName(node, table) == "table-cell") {
            out.EndLineIfAny();
        }
    };
    Walk(root, enter, leave);
}

// The archive, opened from memory.
class Archive {
  public:
    Archive(std::string_view bytes) {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
        if (source) {
            archive_ = zip_open_from_source(source, ZIP_RDONLY, &error);
            if (!archive_) zip_source_free(source);
        }
        zip_error_fini(&error);
    }
    ~Archive() {
        if (archive_) zip_discard(archive_);
    }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    bool IsOpen() const { return archive_ != nullptr; }
    bool Has(const char* name) const { return zip_name_locate(archive_, name, 0) >= 0; }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        const zip_int64_t count = zip_get_num_entries(archive_, 0);
        for (zip_int64_t i = 0; i < count; ++i) {
            const char* name = zip_get_name(archive_, static_cast<zip_uint64_t>(i), 0);
            if (name) names.emplace_back(name);
        }
        return names;
    }

    // The inflated bytes of an entry, charged to the budget: the size an entry declares is
    // checked first, and what it really inflates to while it is read. The caller gives
    // the bytes back to the budget when it lets them go.
    std::string Read(const char* name, Budget& budget, const char* damaged,
                     const char* encrypted) const {
        const zip_int64_t index = zip_name_locate(archive_, name, 0);
        if (index < 0) throw DocumentError(damaged);
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &stat) != 0) {
            throw DocumentError(damaged);
        }
        if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE) {
            throw DocumentError(encrypted);
        }
        if ((stat.valid & ZIP_STAT_SIZE) && stat.size > budget.Left()) {
            throw DocumentError(failures::kArchiveBomb);
        }
        zip_file_t* file = zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), 0);
        if (!file) throw DocumentError(damaged);
        std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> closer(file, zip_fclose);
        std::string data;
        if (stat.valid & ZIP_STAT_SIZE) data.reserve(static_cast<std::size_t>(stat.size));
        char buffer[65536];
        try {
            for (;;) {
                const zip_int64_t got = zip_fread(file, buffer, sizeof buffer);
                if (got < 0) throw DocumentError(damaged);
                if (got == 0) break;
                budget.Take(static_cast<std::size_t>(got), failures::kArchiveBomb);
                data.append(buffer, static_cast<std::size_t>(got));
            }
        } catch (...) {
            budget.Give(data.size());
            throw;
        }
        return data;
    }

  private:
    zip_t* archive_ = nullptr;
};

// A header or footer once: the text of one already read, or one without text, is left out.
// Either way its builder's text is given back to the budget, and kept text is charged
// again as part of `out`.
void AppendUnlessSeen(std::string text, std::vector<std::string>& seen, TextBuilder& out) {
    out.budget().Give(text.size());
    if (text.find_first_not_of('\n') == std::string::npos) return;
    if (std::find(seen.begin(), seen.end(), text) != seen.end()) return;
    out.Append(text);
    seen.push_back(std::move(text));
}

// The number in the name of word/header12.xml, for ordering; -1 when it is not such a part.
long PartNumber(std::string_view name, std::string_view stem) {
    if (name.substr(0, stem.size()) != stem || name.size() < stem.size() + 4 ||
        name.substr(name.size() - 4) != ".xml") {
        return -1;
    }
    const std::string_view digits = name.substr(stem.size(), name.size() - stem.size() - 4);
    if (digits.size() > 6) return -1;
    long number = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return -1;
        number = number * 10 + (c - '0');
    }
    return number;
}

// The text of the office:body below `root`.
void OdfBodyText(pugi::xml_node root, TextBuilder& out) {
    const std::string office = PrefixOf(root, kOdfOfficeNamespace, "office:");
    OdfText(root.child((office + "body").c_str()), out);
}

// Headers and footers live in the master pages below `root`, each kind once per page style.
void OdfHeadersAndFooters(pugi::xml_node root, TextBuilder& out) {
    const std::string office = PrefixOf(root, kOdfOfficeNamespace, "office:");
    const std::string style = PrefixOf(root, kOdfStyleNamespace, "style:");
    const pugi::xml_node pages = root.child((office + "master-styles").c_str());
    std::vector<std::string> seen;
    // The name outlives the loop: children() keeps a pointer to it.
    const std::string masterPage = style + "master-page";
    for (pugi::xml_node page : pages.children(masterPage.c_str())) {
        for (pugi::xml_node block : page.children()) {
            const std::string_view name = LocalName(block, style);
            if (name.substr(0, 6) != "header" && name.substr(0, 6) != "footer") continue;
            TextBuilder one(out.budget());
            OdfText(block, one);
            AppendUnlessSeen(one.Take(), seen, out);
        }
    }
}

// What a package's main part makes it.
enum class PackageKind { None, Word, Workbook, Presentation, Other };

struct MainPart {
    PackageKind kind = PackageKind::None;
    std::string part;  // without its leading slash
};

PackageKind KindOfMainType(std::string_view type) {
    if (IsWordMainType(type)) return PackageKind::Word;
    const auto has = [type](std::string_view word) {
        return type.find(word) != std::string_view::npos;
    };
    constexpr std::string_view kMain = ".main+xml";
    const bool main =
        (type.size() > kMain.size() && type.substr(type.size() - kMain.size()) == kMain) ||
        (type.size() > 5 && type.substr(type.size() - 5) == ".main");
    if (!main) return PackageKind::None;
    // A binary workbook (.xlsb) has no XML sheets to read.
    if (has("binary")) return PackageKind::Other;
    if (has("spreadsheetml") || has("ms-excel")) return PackageKind::Workbook;
    if (has("presentationml") || has("ms-powerpoint")) return PackageKind::Presentation;
    return PackageKind::Other;
}

// The main part that [Content_Types].xml names, and what it makes the package; None when
// the list names none or cannot be read.
MainPart FindMainPart(std::string_view types, Budget& budget) {
    XmlBudget memory(budget);
    pugi::xml_document document;
    if (!document.load_buffer(types.data(), types.size())) return {};
    const pugi::xml_node root = document.document_element();
    const std::string prefix = PrefixOf(root, kContentTypesNamespace, "");
    MainPart found;
    const std::string overrideName = prefix + "Override";  // outlives the loop
    for (pugi::xml_node entry : root.children(overrideName.c_str())) {
        const PackageKind kind = KindOfMainType(entry.attribute("ContentType").value());
        if (kind == PackageKind::None) continue;
        std::string_view part = entry.attribute("PartName").value();
        while (!part.empty() && part.front() == '/') part.remove_prefix(1);
        found = {kind, std::string(part)};
        if (kind == PackageKind::Word) break;
    }
    return found;
}

// The parts whose names are `stem` + a number + ".xml", in the order of their numbers.
std::vector<std::string> NumberedParts(const Archive& archive, const std::string& stem) {
    std::vector<std::pair<long, std::string>> parts;
    for (std::string& name : archive.Names()) {
        const long number = PartNumber(name, stem);
        if (number >= 0) parts.emplace_back(number, std::move(name));
    }
    std::sort(parts.begin(), parts.end());
    std::vector<std::string> names;
    for (auto& part : parts) names.push_back(std::move(part.second));
    return names;
}

// The text below `node` of the elements named `t` (SpreadsheetML's runs and inline
// strings), in order; the phonetic guides (rPh) left out.
std::string RunsText(pugi::xml_node node, const std::string& prefix) {
    std::string text;
    Walk(
        node,
        [&](pugi::xml_node at) {
            if (at.type() == pugi::node_pcdata || at.type() == pugi::node_cdata) {
                if (LocalName(at.parent(), prefix) == "t") text += at.value();
                return false;
            }
            return LocalName(at, prefix) != "rPh";
        },
        [](pugi::xml_node) {});
    return text;
}

// A workbook's shared strings, each charged to the budget (the caller gives them back).
std::vector<std::string> SharedStrings(std::string_view xml, Budget& budget) {
    std::vector<std::string> strings;
    XmlBudget memory(budget);
    pugi::xml_document document;
    const pugi::xml_parse_result parsed =
        document.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata);
    if (parsed.status == pugi::status_out_of_memory) throw DocumentError(failures::kTooLarge);
    if (!parsed) throw DocumentError(failures::kDamagedWorkbook);
    const pugi::xml_node root = document.document_element();
    const std::string prefix = PrefixOf(root, kSheetNamespace, "");
    const std::string item = prefix + "si";  // outlives the loop
    for (pugi::xml_node one : root.children(item.c_str())) {
        std::string text = RunsText(one, prefix);
        budget.Take(text.size() + sizeof(std::string));
        strings.push_back(std::move(text));
    }
    return strings;
}

// A worksheet: each cell that holds something is a line, row by row.
void SheetText(std::string_view xml, const std::vector<std::string>& strings, TextBuilder& out) {
    XmlBudget memory(out.budget());
    pugi::xml_document document;
    const pugi::xml_parse_result parsed =
        document.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata);
    if (parsed.status == pugi::status_out_of_memory) throw DocumentError(failures::kTooLarge);
    if (!parsed) throw DocumentError(failures::kDamagedWorkbook);
    const pugi::xml_node root = document.document_element();
    const std::string prefix = PrefixOf(root, kSheetNamespace, "");
    const pugi::xml_node data = root.child((prefix + "sheetData").c_str());
    const std::string rowName = prefix + "row", cellName = prefix + "c";  // outlive the loops
    for (pugi::xml_node row : data.children(rowName.c_str())) {
        for (pugi::xml_node cell : row.children(cellName.c_str())) {
            const std::string_view type = cell.attribute("t").value();
            if (type == "inlineStr") {
                out.Append(RunsText(cell.child((prefix + "is").c_str()), prefix));
            } else {
                const std::string_view value = cell.child_value((prefix + "v").c_str());
                if (type == "s") {
                    const pugi::xml_text index = cell.child((prefix + "v").c_str()).text();
                    const unsigned long long at = index.as_ullong(strings.size());
                    if (at < strings.size()) out.Append(strings[at]);
                } else if (type != "e") {  // an error (#N/A) is no text
                    out.Append(value);
                }
            }
            out.EndLineIfAny();
        }
    }
}

// A slide: DrawingML paragraphs are lines, their breaks end lines.
void SlideText(std::string_view xml, TextBuilder& out) {
    XmlBudget memory(out.budget());
    pugi::xml_document document;
    const pugi::xml_parse_result parsed =
        document.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata);
    if (parsed.status == pugi::status_out_of_memory) throw DocumentError(failures::kTooLarge);
    if (!parsed) throw DocumentError(failures::kDamagedPresentation);
    const pugi::xml_node root = document.document_element();
    const std::string a = PrefixOf(root, kDrawingNamespace, "a:");
    ParagraphEnds paragraphs(out);
    auto enter = [&](pugi::xml_node node) {
        if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
            if (LocalName(node.parent(), a) == "t") out.Append(node.value());
            return false;
        }
        const std::string_view name = LocalName(node, a);
        if (name == "p") paragraphs.Open();
        if (name == "br") out.EndLine();
        return true;
    };
    auto leave = [&](pugi::xml_node node) {
        if (LocalName(node, a) == "p") paragraphs.Close();
    };
    Walk(root, enter, leave);
}

// A workbook's cells, sheet by sheet, or a presentation's slides, each set apart by a
// blank line.
std::string PackageText(const Archive& archive, const MainPart& main, Budget& budget,
                        const YieldFunction& yield) {
    const bool workbook = main.kind == PackageKind::Workbook;
    const char* damaged = workbook ? failures::kDamagedWorkbook : failures::kDamagedPresentation;
    const std::string folder = main.part.substr(0, main.part.find_last_of('/') + 1);
    std::vector<std::string> strings;
    std::size_t stringBytes = 0;
    const auto giveStrings = [&] { budget.Give(stringBytes); };
    if (workbook && archive.Has((folder + "sharedStrings.xml").c_str())) {
        const std::string xml =
            archive.Read((folder + "sharedStrings.xml").c_str(), budget, damaged, damaged);
        try {
            strings = SharedStrings(xml, budget);
        } catch (...) {
            budget.Give(xml.size());
            throw;
        }
        budget.Give(xml.size());
        for (const std::string& text : strings) stringBytes += text.size() + sizeof(std::string);
    }
    try {
        TextBuilder out(budget);
        const std::string stem = folder + (workbook ? "worksheets/sheet" : "slides/slide");
        for (const std::string& name : NumberedParts(archive, stem)) {
            if (yield) yield();
            const std::string xml = archive.Read(name.c_str(), budget, damaged, damaged);
            try {
                TextBuilder one(budget);
                if (workbook) {
                    SheetText(xml, strings, one);
                } else {
                    SlideText(xml, one);
                }
                std::string text = one.Take();
                budget.Give(text.size());
                if (text.find_first_not_of('\n') != std::string::npos) {
                    if (out.size() > 0) out.BlankLines(1);
                    out.Append(text);
                }
            } catch (...) {
                budget.Give(xml.size());
                throw;
            }
            budget.Give(xml.size());
        }
        giveStrings();
        return out.Take();
    } catch (...) {
        giveStrings();
        throw;
    }
}

}  // namespace

void OfficeXmlToText(std::string_view xml, OfficePart part, TextBuilder& out) {
    const bool word = part == OfficePart::WordBody || part == OfficePart::WordHeaderFooter;
    const char* damaged = word ? failures::kDamagedDocx : failures::kDamagedOdt;
    Budget& budget = out.budget();
    XmlBudget memory(budget);
    pugi::xml_document document;
    // Whitespace-only text is kept: a run may hold nothing but a space.
    const pugi::xml_parse_result parsed =
        document.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata);
    if (parsed.status == pugi::status_out_of_memory) throw DocumentError(failures::kTooLarge);
    if (!parsed) throw DocumentError(damaged);
    const pugi::xml_node root = document.document_element();
    switch (part) {
        case OfficePart::WordBody:
        case OfficePart::WordHeaderFooter:
            WordText(root, out);
            break;
        case OfficePart::OdfBody:
            OdfBodyText(root, out);
            break;
        case OfficePart::OdfStyles:
            OdfHeadersAndFooters(root, out);
            break;
        case OfficePart::OdfFlat:
            // One XML document holding both: the body, then the master pages.
            OdfBodyText(root, out);
            OdfHeadersAndFooters(root, out);
            break;
    }
}

std::optional<std::string> OfficeToText(std::string_view bytes, Format format,
                                        std::size_t budgetBytes, const YieldFunction& yield) {
    const Archive archive(bytes);
    Budget budget(budgetBytes);
    // A package is told by its main part's content type, whatever the part's name and the
    // file's extension (.docx, .dotx, .docm, .dotm, .xlsx, .pptx, ...); a package without a
    // readable list of types by word/document.xml.
    MainPart main;
    if (archive.IsOpen() && archive.Has("[Content_Types].xml")) {
        try {
            const std::string types = archive.Read(
                "[Content_Types].xml", budget, failures::kDamagedDocx, failures::kEncryptedDocx);
            main = FindMainPart(types, budget);
            budget.Give(types.size());
        } catch (const DocumentError&) {
            main = {};
        }
    }
    if (main.kind == PackageKind::None && archive.IsOpen() && archive.Has("word/document.xml")) {
        main = {PackageKind::Word, "word/document.xml"};
    }
    if (main.kind == PackageKind::Other) throw DocumentNotice(failures::kOtherOfficeKind);
    if (main.kind == PackageKind::Workbook || main.kind == PackageKind::Presentation) {
        return PackageText(archive, main, budget, yield);
    }
    const bool docx = main.kind == PackageKind::Word;
    std::string mainPart = main.part;
    // An OpenDocument file: a template of styles only has no content.xml.
    const bool odt = archive.IsOpen() && !docx && archive.Has("mimetype") &&
                     (archive.Has("content.xml") || archive.Has("styles.xml"));
    if (!docx && !odt) {
        if (format == Format::Docx) throw DocumentError(failures::kDamagedDocx);
        if (format == Format::Odt) throw DocumentError(failures::kDamagedOdt);
        return std::nullopt;  // some other archive, or no archive at all: its bytes
    }
    TextBuilder out(budget);
    const char* damaged = docx ? failures::kDamagedDocx : failures::kDamagedOdt;
    const char* encrypted = docx ? failures::kEncryptedDocx : failures::kEncryptedOdt;
    // One part inflated, converted, and let go again.
    auto convert = [&](const char* name, OfficePart part, TextBuilder& into) {
        if (yield) yield();
        const std::string xml = archive.Read(name, budget, damaged, encrypted);
        try {
            OfficeXmlToText(xml, part, into);
        } catch (...) {
            budget.Give(xml.size());
            throw;
        }
        budget.Give(xml.size());
    };

    if (docx) {
        convert(mainPart.c_str(), OfficePart::WordBody, out);
        // Headers, then footers (beside the main part), in the order of their numbers; a
        // header repeated for the first page or for even pages is read once.
        const std::string folder = mainPart.substr(0, mainPart.find_last_of('/') + 1);
        std::vector<std::string> seen;
        for (const std::string& stem : {folder + "header", folder + "footer"}) {
            std::vector<std::pair<long, std::string>> parts;
            for (std::string& name : archive.Names()) {
                const long number = PartNumber(name, stem);
                if (number >= 0) parts.emplace_back(number, std::move(name));
            }
            std::sort(parts.begin(), parts.end());
            for (const auto& part : parts) {
                TextBuilder one(budget);
                convert(part.second.c_str(), OfficePart::WordHeaderFooter, one);
                AppendUnlessSeen(one.Take(), seen, out);
            }
        }
        return out.Take();
    }

    std::string mime = archive.Read("mimetype", budget, damaged, encrypted);
    budget.Give(mime.size());
    while (!mime.empty() && (mime.back() == '\n' || mime.back() == '\r' || mime.back() == ' ')) {
        mime.pop_back();
    }
    if (!IsOdfType(mime)) return std::nullopt;
    // An encrypted package lists the encryption of its parts in the manifest.
    if (archive.Has("META-INF/manifest.xml")) {
        const std::string manifest =
            archive.Read("META-INF/manifest.xml", budget, damaged, encrypted);
        budget.Give(manifest.size());
        if (manifest.find("encryption-data") != std::string::npos) throw DocumentError(encrypted);
    }
    if (archive.Has("content.xml")) convert("content.xml", OfficePart::OdfBody, out);
    // A text's headers and footers; a spreadsheet's or presentation's are page furniture.
    if (IsOdfTextType(mime) && archive.Has("styles.xml")) {
        convert("styles.xml", OfficePart::OdfStyles, out);
    }
    return out.Take();
}

std::string FlatOdtToText(std::string_view xml, std::size_t budgetBytes) {
    Budget budget(budgetBytes);
    TextBuilder out(budget);
    OfficeXmlToText(xml, OfficePart::OdfFlat, out);
    return out.Take();
}

}  // namespace tarnwell::documents
