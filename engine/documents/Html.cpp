// The visible text of an HTML page, parsed by gumbo (an HTML5 parser that loads nothing a
// page links to), with line breaks where a browser breaks lines.
#include <gumbo.h>

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstdlib>
#include <vector>

#include "engine/documents/Converters.h"
#include "engine/documents/HtmlShape.h"

namespace tarnwell::documents {
namespace {

// Every block gumbo takes is charged to the budget and kept on a list, so that the whole
// parse can be let go at once (gumbo's own release walks the tree recursively, which a
// deeply nested page would overflow) and so that a parse that outgrows the budget can be
// abandoned midway: the allocator then jumps back out of the parser, through its C frames
// only, and the list frees what it had taken.
struct Block {
    Block* previous;
    Block* next;
    std::size_t size;
};
constexpr std::size_t kBlockHeader = (sizeof(Block) + alignof(std::max_align_t) - 1) /
                                     alignof(std::max_align_t) * alignof(std::max_align_t);

struct ParseMemory {
    Budget* budget = nullptr;
    Block* blocks = nullptr;
    std::jmp_buf escape;
};

void* Allocate(void* userdata, std::size_t size) {
    auto* memory = static_cast<ParseMemory*>(userdata);
    if (size > memory->budget->Left() || size > SIZE_MAX - kBlockHeader) {
        std::longjmp(memory->escape, 1);
    }
    auto* block = static_cast<Block*>(std::malloc(kBlockHeader + size));
    if (!block) std::longjmp(memory->escape, 1);
    memory->budget->Take(size);
    *block = Block{nullptr, memory->blocks, size};
    if (memory->blocks) memory->blocks->previous = block;
    memory->blocks = block;
    return reinterpret_cast<unsigned char*>(block) + kBlockHeader;
}

void Deallocate(void* userdata, void* pointer) {
    if (!pointer) return;
    auto* memory = static_cast<ParseMemory*>(userdata);
    auto* block = reinterpret_cast<Block*>(static_cast<unsigned char*>(pointer) - kBlockHeader);
    if (block->previous) block->previous->next = block->next;
    if (block->next) block->next->previous = block->previous;
    if (memory->blocks == block) memory->blocks = block->next;
    memory->budget->Give(block->size);
    std::free(block);
}

void FreeAll(ParseMemory& memory) {
    while (memory.blocks) {
        Block* next = memory.blocks->next;
        memory.budget->Give(memory.blocks->size);
        std::free(memory.blocks);
        memory.blocks = next;
    }
}

// Only C frames lie between the setjmp here and the longjmp of the allocator.
GumboOutput* Parse(const GumboOptions* options, std::string_view html, ParseMemory* memory) {
    if (setjmp(memory->escape) != 0) return nullptr;
    return gumbo_parse_with_options(options, html.data(), html.size());
}

// How many line breaks an element asks for before and after itself: 2 (a blank line) for a
// paragraph and a rule, 1 for the other blocks, 0 for inline elements. A paragraph inside a
// list item is a line of its own: a list shows one item per line.
int BreaksAround(GumboTag tag, bool inListItem) {
    switch (tag) {
        case GUMBO_TAG_P:
            return inListItem ? 1 : 2;
        case GUMBO_TAG_HR:
            return 2;
        case GUMBO_TAG_ADDRESS:
        case GUMBO_TAG_ARTICLE:
        case GUMBO_TAG_ASIDE:
        case GUMBO_TAG_BLOCKQUOTE:
        case GUMBO_TAG_BODY:
        case GUMBO_TAG_CAPTION:
        case GUMBO_TAG_CENTER:
        case GUMBO_TAG_DD:
        case GUMBO_TAG_DETAILS:
        case GUMBO_TAG_DIR:
        case GUMBO_TAG_DIV:
        case GUMBO_TAG_DL:
        case GUMBO_TAG_DT:
        case GUMBO_TAG_FIELDSET:
        case GUMBO_TAG_FIGCAPTION:
        case GUMBO_TAG_FIGURE:
        case GUMBO_TAG_FOOTER:
        case GUMBO_TAG_FORM:
        case GUMBO_TAG_H1:
        case GUMBO_TAG_H2:
        case GUMBO_TAG_H3:
        case GUMBO_TAG_H4:
        case GUMBO_TAG_H5:
        case GUMBO_TAG_H6:
        case GUMBO_TAG_HEADER:
        case GUMBO_TAG_HGROUP:
        case GUMBO_TAG_LI:
        case GUMBO_TAG_LEGEND:
        case GUMBO_TAG_MAIN:
        case GUMBO_TAG_MENU:
        case GUMBO_TAG_NAV:
        case GUMBO_TAG_OL:
        case GUMBO_TAG_PRE:
        case GUMBO_TAG_SECTION:
        case GUMBO_TAG_SUMMARY:
        case GUMBO_TAG_TABLE:
        case GUMBO_TAG_TR:
        case GUMBO_TAG_UL:
        case GUMBO_TAG_LISTING:
        case GUMBO_TAG_PLAINTEXT:
        case GUMBO_TAG_XMP:
        case GUMBO_TAG_TEXTAREA:
        case GUMBO_TAG_TBODY:
        case GUMBO_TAG_THEAD:
        case GUMBO_TAG_TFOOT:
            return 1;
        default:
            return 0;
    }
}

bool IsHidden(const GumboNode* node) {
    switch (node->v.element.tag) {
        case GUMBO_TAG_HEAD:
        case GUMBO_TAG_SCRIPT:
        case GUMBO_TAG_STYLE:
        case GUMBO_TAG_TEMPLATE:
        case GUMBO_TAG_NOSCRIPT:
        case GUMBO_TAG_TITLE:
        case GUMBO_TAG_IFRAME:
        case GUMBO_TAG_NOFRAMES:
        case GUMBO_TAG_SELECT:
        case GUMBO_TAG_DATALIST:
        case GUMBO_TAG_OBJECT:
        case GUMBO_TAG_EMBED:
            return true;
        default:
            return gumbo_get_attribute(&node->v.element.attributes, "hidden") != nullptr;
    }
}

bool KeepsWhitespace(GumboTag tag) {
    return tag == GUMBO_TAG_PRE || tag == GUMBO_TAG_LISTING || tag == GUMBO_TAG_PLAINTEXT ||
           tag == GUMBO_TAG_XMP || tag == GUMBO_TAG_TEXTAREA;
}

bool IsCollapsible(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Writes the text as a browser lays it out: runs of white space are one space, none at
// the start or end of a line; blocks ask for line breaks, of which adjacent requests
// count once; a <br> always breaks; white space inside <pre> stays as it is.
class Layout {
  public:
    explicit Layout(TextBuilder& out) : out_(out) {}

    void Text(std::string_view text, bool keepWhitespace) {
        for (char c : text) {
            if (keepWhitespace) {
                Flush();
                out_.Append(c);
            } else if (IsCollapsible(c)) {
                space_ = true;
            } else {
                Flush();
                if (space_ && !out_.CurrentLineEmpty()) out_.Append(' ');
                space_ = false;
                out_.Append(c);
            }
        }
    }
    void Break() {
        Flush();
        out_.EndLine();
        space_ = false;
    }
    void AskBreaks(int count) { breaks_ = std::max(breaks_, count); }
    void Space() { space_ = true; }
    // A line laid out already (a row of a table), on a line of its own.
    void Line(std::string_view line) {
        Flush();
        out_.EndLineIfAny();
        out_.Append(line);
        out_.EndLine();
        space_ = false;
    }

  private:
    void Flush() {
        if (breaks_ == 0) return;
        if (breaks_ >= 2) {
            out_.BlankLines(breaks_ - 1);
        } else {
            out_.EndLineIfAny();
        }
        breaks_ = 0;
        space_ = false;
    }

    TextBuilder& out_;
    int breaks_ = 0;
    bool space_ = false;
};

// Tables within tables laid out in columns; the rows of deeper ones come cell after cell.
constexpr int kColumnTables = 8;

void WriteRow(const GumboNode* row, Layout& layout, TextBuilder& out, int tables,
              int keepWhitespace);

// Writes the content of `root` through `layout`. `tables` counts the table rows around it,
// `keepWhitespace` the elements around it that keep white space.
void WriteTree(const GumboNode* root, Layout& layout, TextBuilder& out, int tables,
               int keepWhitespace) {
    struct Open {
        const GumboNode* node;
        unsigned next;  // the child to visit next
    };
    std::vector<Open> stack{{root, 0}};
    int listItems = 0;  // list items open around the current node
    while (!stack.empty()) {
        Open& top = stack.back();
        const GumboVector* children = top.node->type == GUMBO_NODE_DOCUMENT
                                          ? &top.node->v.document.children
                                          : &top.node->v.element.children;
        if (top.next == children->length) {
            if (top.node->type == GUMBO_NODE_ELEMENT && stack.size() > 1) {
                const GumboTag tag = top.node->v.element.tag;
                layout.AskBreaks(BreaksAround(tag, listItems > 0));
                if (KeepsWhitespace(tag)) --keepWhitespace;
                if (tag == GUMBO_TAG_LI) --listItems;
            }
            stack.pop_back();
            continue;
        }
        const auto* child = static_cast<const GumboNode*>(children->data[top.next++]);
        switch (child->type) {
            case GUMBO_NODE_TEXT:
            case GUMBO_NODE_CDATA:
            case GUMBO_NODE_WHITESPACE:
                layout.Text(child->v.text.text, keepWhitespace > 0);
                break;
            case GUMBO_NODE_ELEMENT: {
                if (IsHidden(child)) break;
                const GumboTag tag = child->v.element.tag;
                if (tag == GUMBO_TAG_BR) {
                    layout.Break();
                    break;
                }
                if (tag == GUMBO_TAG_TR && tables < kColumnTables) {
                    WriteRow(child, layout, out, tables + 1, keepWhitespace);
                    break;
                }
                if ((tag == GUMBO_TAG_TD || tag == GUMBO_TAG_TH) &&
                    child->index_within_parent > 0) {
                    layout.Space();  // cells of a row stand side by side
                }
                if (tag == GUMBO_TAG_LI) ++listItems;
                layout.AskBreaks(BreaksAround(tag, listItems > 0));
                if (KeepsWhitespace(tag)) ++keepWhitespace;
                stack.push_back({child, 0});
                break;
            }
            default:
                break;  // comments and template contents are not shown
        }
    }
}

// A table row as a browser lays it out: its cells side by side, each a column of the lines
// of its own content (blocks inside a cell break lines in that column only). Line i of
// the row is line i of every cell that has one, a space between them; blank lines at the
// top and bottom of a cell go.
void WriteRow(const GumboNode* row, Layout& layout, TextBuilder& out, int tables,
              int keepWhitespace) {
    std::vector<std::string> texts;
    const GumboVector& children = row->v.element.children;
    for (unsigned i = 0; i < children.length; ++i) {
        const auto* cell = static_cast<const GumboNode*>(children.data[i]);
        if (cell->type != GUMBO_NODE_ELEMENT || IsHidden(cell) ||
            (cell->v.element.tag != GUMBO_TAG_TD && cell->v.element.tag != GUMBO_TAG_TH)) {
            continue;
        }
        TextBuilder one(out.budget());
        Layout cellLayout(one);
        WriteTree(cell, cellLayout, one, tables, keepWhitespace);
        texts.push_back(one.Take());
    }
    std::vector<std::vector<std::string_view>> columns;
    std::size_t lines = 0;
    for (const std::string& text : texts) {
        std::vector<std::string_view>& column = columns.emplace_back();
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = text.find('\n', at);
            column.push_back(std::string_view(text).substr(at, end - at));
            at = end + 1;
        }
        while (!column.empty() && column.back().empty()) column.pop_back();
        std::size_t first = 0;
        while (first < column.size() && column[first].empty()) ++first;
        column.erase(column.begin(), column.begin() + static_cast<std::ptrdiff_t>(first));
        lines = std::max(lines, column.size());
    }
    // The cells' texts make way for the row's; the lists of their lines count while the
    // row is laid out.
    std::size_t listed = 0;
    for (const std::vector<std::string_view>& column : columns) listed += column.size();
    listed *= sizeof(std::string_view);
    for (const std::string& text : texts) out.budget().Give(text.size());
    out.budget().Take(listed);
    layout.AskBreaks(1);
    // The columns that still have lines, so that a row of many cells beside one long cell
    // costs what its text costs.
    std::vector<std::size_t> active(columns.size());
    for (std::size_t c = 0; c < columns.size(); ++c) active[c] = c;
    std::string line;
    for (std::size_t i = 0; i < lines; ++i) {
        line.clear();
        std::size_t kept = 0;
        for (const std::size_t c : active) {
            const std::vector<std::string_view>& column = columns[c];
            if (i >= column.size()) continue;
            active[kept++] = c;
            if (column[i].empty()) continue;
            if (!line.empty()) line += ' ';
            line += column[i];
        }
        active.resize(kept);
        layout.Line(line);
    }
    out.budget().Give(listed);
    layout.AskBreaks(1);
}

void WriteText(const GumboNode* root, TextBuilder& out) {
    Layout layout(out);
    WriteTree(root, layout, out, 0, 0);
}

}  // namespace

void HtmlToText(std::string_view html, TextBuilder& out) {
    // The parser's time grows with the nesting depth at every tag and with the square of
    // a tag's attributes: a page that would keep it busy for long is refused first.
    HtmlLimits limits;
    limits.work = HtmlWorkLimit(html.size());
    const HtmlShape shape = MeasureHtml(html, limits);
    if (shape.mostAttributes > limits.attributes) {
        throw DocumentError(failures::kHtmlTooManyAttributes);
    }
    if (shape.cut) throw DocumentError(failures::kHtmlTooDeep);
    ParseMemory memory;
    memory.budget = &out.budget();
    GumboOptions options = kGumboDefaultOptions;
    options.allocator = Allocate;
    options.deallocator = Deallocate;
    options.userdata = &memory;
    options.max_errors = 0;  // the parse errors of a page are of no use here
    if (html.size() > (std::size_t(1) << 31)) throw DocumentError(failures::kTooLarge);
    const GumboOutput* output = Parse(&options, html, &memory);
    if (!output) {
        FreeAll(memory);
        throw DocumentError(failures::kTooLarge);
    }
    try {
        WriteText(output->document, out);
    } catch (...) {
        FreeAll(memory);
        throw;
    }
    FreeAll(memory);
}

std::string HtmlToText(std::string_view html, std::size_t budgetBytes) {
    Budget budget(budgetBytes);
    std::string decoded;
    if (!IsUtf8(html)) {
        // A page that is not UTF-8 is taken as Windows-1252, which browsers assume for
        // pages in English that declare nothing.
        decoded = Cp1252ToUtf8(html, budget);
        html = decoded;
    }
    TextBuilder out(budget);
    HtmlToText(html, out);
    return out.Take();
}

}  // namespace tarnwell::documents
