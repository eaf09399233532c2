// The shape of an HTML page as the tree builder will build it, found in one pass.
#include "engine/documents/HtmlShape.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

namespace tarnwell::documents {
namespace {

// What the tree builder does with an element, by its name.
enum Kind : std::uint32_t {
    kVoid = 1u << 0,          // never opened: nothing goes inside it
    kSpecial = 1u << 1,       // stops the search of a stray end tag
    kScope = 1u << 2,         // bounds "in scope"
    kButtonScope = 1u << 3,   // bounds "in button scope" too
    kListScope = 1u << 4,     // bounds "in list item scope" too
    kTableScope = 1u << 5,    // bounds "in table scope"
    kFormatting = 1u << 6,    // kept in the list of active formatting elements
    kClosesP = 1u << 7,       // its start tag closes an open paragraph
    kHeading = 1u << 8,       // h1 to h6
    kRawText = 1u << 9,       // its text holds no tags
    kForeignRoot = 1u << 10,  // svg, math
    kIntegration = 1u << 11,  // HTML again inside foreign content
    kBreakout = 1u << 12,     // leaves foreign content
    kMarker = 1u << 13,       // puts a marker on the list of formatting elements
    kPlaintext = 1u << 14,    // the rest of the page is its text
    kNoNest = 1u << 15,       // body, html, head, frameset: never opened again
};

struct KnownTag {
    const char* name;
    std::uint32_t kind;
};

constexpr std::uint32_t kBlock = kSpecial | kClosesP;
constexpr std::uint32_t kFormattingBreakout = kFormatting | kBreakout;

constexpr KnownTag kKnownTags[] = {
    {"a", kFormatting},
    {"address", kBlock},
    {"applet", kSpecial | kScope | kMarker},
    {"area", kSpecial | kVoid},
    {"article", kBlock},
    {"aside", kBlock},
    {"b", kFormattingBreakout},
    {"base", kSpecial | kVoid},
    {"basefont", kSpecial | kVoid},
    {"bgsound", kSpecial | kVoid},
    {"big", kFormattingBreakout},
    {"blockquote", kBlock | kBreakout},
    {"body", kSpecial | kNoNest | kBreakout},
    {"br", kSpecial | kVoid | kBreakout},
    {"button", kSpecial | kButtonScope},
    {"caption", kSpecial | kScope | kMarker},
    {"center", kBlock | kBreakout},
    {"code", kFormattingBreakout},
    {"col", kSpecial | kVoid},
    {"colgroup", kSpecial},
    {"dd", kBlock | kBreakout},
    {"details", kBlock},
    {"dialog", kSpecial},
    {"dir", kBlock},
    {"div", kBlock | kBreakout},
    {"dl", kBlock | kBreakout},
    {"dt", kBlock | kBreakout},
    {"em", kFormattingBreakout},
    {"embed", kSpecial | kVoid | kBreakout},
    {"fieldset", kBlock},
    {"figcaption", kBlock},
    {"figure", kBlock},
    {"font", kFormatting},  // leaves foreign content with a color, face or size
    {"footer", kBlock},
    {"form", kBlock},
    {"frame", kSpecial | kVoid},
    {"frameset", kSpecial | kNoNest},
    {"h1", kBlock | kHeading | kBreakout},
    {"h2", kBlock | kHeading | kBreakout},
    {"h3", kBlock | kHeading | kBreakout},
    {"h4", kBlock | kHeading | kBreakout},
    {"h5", kBlock | kHeading | kBreakout},
    {"h6", kBlock | kHeading | kBreakout},
    {"head", kSpecial | kNoNest | kBreakout},
    {"header", kBlock},
    {"hgroup", kBlock},
    {"hr", kBlock | kVoid | kBreakout},
    {"html", kSpecial | kScope | kTableScope | kNoNest},
    {"i", kFormattingBreakout},
    {"iframe", kSpecial | kRawText},
    {"image", kVoid},
    {"img", kSpecial | kVoid | kBreakout},
    {"input", kSpecial | kVoid},
    {"keygen", kSpecial | kVoid},
    {"li", kBlock | kBreakout},
    {"link", kSpecial | kVoid},
    {"listing", kBlock | kBreakout},
    {"main", kSpecial},
    {"marquee", kSpecial | kScope | kMarker},
    {"math", kForeignRoot},
    {"menu", kBlock | kBreakout},
    {"meta", kSpecial | kVoid | kBreakout},
    {"nav", kBlock},
    {"nobr", kFormattingBreakout},
    {"noembed", kSpecial | kRawText},
    {"noframes", kSpecial | kRawText},
    {"noscript", kSpecial},
    {"object", kSpecial | kScope | kMarker},
    {"ol", kBlock | kListScope | kBreakout},
    {"p", kBlock | kBreakout},
    {"param", kSpecial | kVoid},
    {"plaintext", kBlock | kPlaintext},
    {"pre", kBlock | kBreakout},
    {"ruby", kBreakout},
    {"s", kFormattingBreakout},
    {"script", kSpecial | kRawText},
    {"section", kBlock},
    {"select", kSpecial},
    {"small", kFormattingBreakout},
    {"source", kSpecial | kVoid},
    {"span", kBreakout},
    {"strike", kFormattingBreakout},
    {"strong", kFormattingBreakout},
    {"style", kSpecial | kRawText},
    {"sub", kBreakout},
    {"summary", kBlock},
    {"sup", kBreakout},
    {"svg", kForeignRoot},
    {"table", kSpecial | kScope | kTableScope | kBreakout},
    {"tbody", kSpecial},
    {"td", kSpecial | kScope | kMarker},
    {"template", kSpecial | kScope | kTableScope | kMarker},
    {"textarea", kSpecial | kRawText},
    {"tfoot", kSpecial},
    {"th", kSpecial | kScope | kMarker},
    {"thead", kSpecial},
    {"title", kSpecial | kScope | kRawText | kIntegration},
    {"tr", kSpecial},
    {"track", kSpecial | kVoid},
    {"tt", kFormattingBreakout},
    {"u", kFormattingBreakout},
    {"ul", kBlock | kListScope | kBreakout},
    {"var", kBreakout},
    {"wbr", kSpecial | kVoid},
    {"xmp", kBlock | kRawText},
    // MathML and SVG elements where HTML content may appear again
    {"mi", kSpecial | kScope | kIntegration},
    {"mo", kSpecial | kScope | kIntegration},
    {"mn", kSpecial | kScope | kIntegration},
    {"ms", kSpecial | kScope | kIntegration},
    {"mtext", kSpecial | kScope | kIntegration},
    {"annotation-xml", kSpecial | kScope | kIntegration},
    {"foreignobject", kSpecial | kScope | kIntegration},
    {"desc", kSpecial | kScope | kIntegration},
};

// The work of making an element, in steps of a walk over the stack (a few nanoseconds
// each): about a microsecond and a half; twice that for a formatting element opened again,
// which is a copy of another with its attributes.
constexpr std::uint64_t kElementWork = 400;
constexpr std::uint64_t kCopyWork = 2 * kElementWork;

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}
bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c + 32) : c;
}

// The tags of the page by number: the known ones first, then each other name as met.
class TagNames {
  public:
    TagNames() {
        for (const KnownTag& tag : kKnownTags) Add(tag.name, tag.kind);
    }
    int Id(const std::string& name) {
        const auto [at, added] = ids_.emplace(name, int(kinds_.size()));
        if (added) kinds_.push_back(0);
        return at->second;
    }
    std::uint32_t Kind(int id) const { return kinds_[std::size_t(id)]; }
    int Count() const { return int(kinds_.size()); }

  private:
    void Add(const char* name, std::uint32_t kind) {
        ids_.emplace(name, int(kinds_.size()));
        kinds_.push_back(kind);
    }
    std::unordered_map<std::string, int> ids_;
    std::vector<std::uint32_t> kinds_;
};

struct Token {
    bool end = false;
    bool selfClosing = false;
    std::string name;  // lower case
    std::size_t attributes = 0;
    std::uint64_t signature = 0;   // the attributes' names and values, in any order
    bool colorFaceOrSize = false;  // one of these attributes is among them
};

// The tree builder's stack of open elements and list of active formatting elements, with
// what answers "is it open, and where" in constant time.
class Builder {
  public:
    Builder(TagNames& names, const HtmlLimits& limits, HtmlShape& shape)
        : names_(names), limits_(limits), shape_(shape) {
        html_ = names_.Id("html");
        Push(html_, false, -1);
        Push(names_.Id("body"), false, -1);
        p_ = names_.Id("p");
        a_ = names_.Id("a");
        li_ = names_.Id("li");
        dd_ = names_.Id("dd");
        dt_ = names_.Id("dt");
        table_ = names_.Id("table");
        tbody_ = names_.Id("tbody");
        tr_ = names_.Id("tr");
        td_ = names_.Id("td");
        th_ = names_.Id("th");
        form_ = names_.Id("form");
        nobr_ = names_.Id("nobr");
        button_ = names_.Id("button");
        option_ = names_.Id("option");
        optgroup_ = names_.Id("optgroup");
        caption_ = names_.Id("caption");
        colgroup_ = names_.Id("colgroup");
        select_ = names_.Id("select");
        div_ = names_.Id("div");
        address_ = names_.Id("address");
        font_ = names_.Id("font");
        for (const char* part : {"tbody", "thead", "tfoot"}) sections_.push_back(names_.Id(part));
        for (const char* h : {"h1", "h2", "h3", "h4", "h5", "h6"})
            headings_.push_back(names_.Id(h));
    }

    bool Stopped() const { return shape_.cut; }
    // Whether the element opened last is foreign content, where raw text does not apply.
    bool InForeign() const { return stack_.back().foreign; }

    // The tokenizer's share: the tokenizer compares each attribute with those before it.
    void Attributes(std::size_t count) {
        shape_.mostAttributes = std::max(shape_.mostAttributes, count);
        if (count > limits_.attributes) Stop();
        Charge(count * (count + 1) / 2);
    }

    void Text() {
        Charge(1);
        Reconstruct();
    }

    void Start(const Token& token) {
        Attributes(token.attributes);
        Charge(stack_.size());
        const int tag = names_.Id(token.name);
        std::uint32_t kind = names_.Kind(tag);
        if (tag == font_ && token.colorFaceOrSize) kind |= kBreakout;
        const Open& current = stack_.back();
        if (current.foreign && !(names_.Kind(current.tag) & kIntegration)) {
            if (!(kind & kBreakout) && !(kind & kForeignRoot)) {
                if (!token.selfClosing) Push(tag, true, -1);
                return;
            }
            // Back to HTML: the foreign elements are closed.
            std::size_t keep = stack_.size();
            while (keep > 0 && stack_[keep - 1].foreign) --keep;
            PopTo(keep);
        }
        if (kind & kNoNest) return;
        if (kind & kForeignRoot) {
            Reconstruct();
            if (!token.selfClosing) Push(tag, true, -1);
            return;
        }
        if (InTableBody()) {
            if (StartInTable(tag)) return;
        }
        if (tag == li_ || tag == dd_ || tag == dt_) {
            CloseListItem(tag);
        } else if (tag == td_ || tag == th_ || tag == tr_) {
            // Outside a table these tags are dropped.
            return;
        } else if (tag == a_) {
            if (FormattingAfterMarker(a_) >= 0) {
                EndFormatting(a_);
                RemoveFormatting(a_);
            }
        } else if (tag == nobr_) {
            Reconstruct();
            if (InScope(nobr_, kScope)) EndFormatting(nobr_);
        } else if (tag == button_) {
            if (InScope(button_, kScope)) CloseUpTo(TopOf(button_));
        } else if (tag == form_) {
            if (formOpen_) return;
            formOpen_ = true;
        } else if (tag == option_ || tag == optgroup_) {
            if (stack_.back().tag == option_) PopTo(stack_.size() - 1);
        }
        if (kind & kClosesP) {
            if (InScope(p_, kScope | kButtonScope)) CloseUpTo(TopOf(p_));
            if ((kind & kHeading) && (names_.Kind(stack_.back().tag) & kHeading)) {
                PopTo(stack_.size() - 1);
            }
        }
        if (tag == table_) {
            Push(tag, false, -1);
            return;
        }
        if (kind & kVoid) {
            Reconstruct();
            Charge(kElementWork);
            return;
        }
        if (!(kind & kBlock) || (kind & kFormatting)) Reconstruct();
        if (kind & kFormatting) {
            AddFormatting(tag, token.signature);
            return;
        }
        Push(tag, false, -1);
        if (kind & kMarker) formatting_.push_back({-1, 0, -1});
    }

    void End(const Token& token) {
        Attributes(token.attributes);
        Charge(stack_.size());
        const int tag = names_.Id(token.name);
        const std::uint32_t kind = names_.Kind(tag);
        if (tag == p_) {
            if (InScope(p_, kScope | kButtonScope)) CloseUpTo(TopOf(p_));
            return;
        }
        if (kind & kNoNest) return;
        if (tag == li_) {
            if (InScope(li_, kScope | kListScope)) CloseUpTo(TopOf(li_));
            return;
        }
        if (kind & kHeading) {
            std::size_t top = 0;
            for (int h : headings_) top = std::max(top, TopOf(h));
            if (top > 0 && top > TopOfKind(kScope)) CloseUpTo(top);
            return;
        }
        if (tag == form_) {
            formOpen_ = false;
            return;  // the form leaves the stack alone, where it is: kept here
        }
        if (kind & kFormatting) {
            EndFormatting(tag);
            return;
        }
        if (tag == table_ || tag == tr_ || tag == caption_ || tag == colgroup_ ||
            std::find(sections_.begin(), sections_.end(), tag) != sections_.end()) {
            if (InScope(tag, kTableScope)) CloseUpTo(TopOf(tag));
            return;
        }
        if (tag == td_ || tag == th_) {
            if (InScope(tag, kTableScope)) {
                CloseUpTo(TopOf(tag));
                ClearToMarker();
            }
            return;
        }
        if (kind & kMarker) {
            if (InScope(tag, kScope)) {
                CloseUpTo(TopOf(tag));
                ClearToMarker();
            }
            return;
        }
        if (kind & kSpecial) {
            if (InScope(tag, kScope)) CloseUpTo(TopOf(tag));
            return;
        }
        // Any other end tag closes the element of its name unless a special element is
        // open above it.
        const std::size_t top = TopOf(tag);
        if (top > 0 && top > TopOfKind(kSpecial)) CloseUpTo(top);
    }

  private:
    struct Open {
        int tag;
        bool foreign;
        int entry;  // its entry on the formatting list (an id), or -1
    };
    struct Entry {
        int tag;  // -1: a marker
        std::uint64_t signature;
        int id;
        int position = -1;  // on the stack, or -1
    };

    void Stop() { shape_.cut = true; }
    void Charge(std::uint64_t steps) {
        shape_.work += steps;
        if (shape_.work > limits_.work) Stop();
    }

    // Positions are counted from 1, so that 0 means "not open".
    std::size_t TopOf(int tag) const {
        if (std::size_t(tag) >= open_.size()) return 0;  // a name met since the last opening
        const auto& at = open_[std::size_t(tag)];
        return at.empty() ? 0 : at.back();
    }
    std::size_t TopOfKind(std::uint32_t kind) const {
        for (std::size_t bit = 0; bit < 32; ++bit) {
            if (kind == (1u << bit)) return byKind_[bit].empty() ? 0 : byKind_[bit].back();
        }
        return 0;
    }
    // `tag` is open above every element that bounds the scope (`bounds`: kinds, any of).
    bool InScope(int tag, std::uint32_t bounds) const { return AboveBounds(TopOf(tag), bounds); }
    bool AboveBounds(std::size_t top, std::uint32_t bounds) const {
        if (top == 0) return false;
        for (std::size_t bit = 0; bit < 32; ++bit) {
            if ((bounds & (1u << bit)) && !byKind_[bit].empty() && byKind_[bit].back() > top) {
                return false;
            }
        }
        return true;
    }

    void Push(int tag, bool foreign, int entry) {
        if (open_.size() < std::size_t(names_.Count())) open_.resize(std::size_t(names_.Count()));
        stack_.push_back({tag, foreign, entry});
        const std::size_t position = stack_.size();
        open_[std::size_t(tag)].push_back(position);
        const std::uint32_t kind =
            foreign ? names_.Kind(tag) & (kIntegration | kScope | kSpecial) : names_.Kind(tag);
        for (std::size_t bit = 0; bit < 32; ++bit) {
            if (kind & (1u << bit)) byKind_[bit].push_back(position);
        }
        if (entry >= 0) {
            if (Entry* listed = Find(entry)) listed->position = int(position);
        }
        shape_.deepest = std::max(shape_.deepest, stack_.size());
        if (stack_.size() > limits_.depth) Stop();
        Charge(kElementWork);
    }
    // Closes the elements at `position` (from 1) and above it.
    void PopTo(std::size_t position) {
        while (stack_.size() >= std::max<std::size_t>(position, 3)) {
            const Open top = stack_.back();
            const std::size_t at = stack_.size();
            open_[std::size_t(top.tag)].pop_back();
            for (auto& positions : byKind_) {
                if (!positions.empty() && positions.back() == at) positions.pop_back();
            }
            if (top.entry >= 0) {
                if (Entry* entry = Find(top.entry)) entry->position = -1;
            }
            stack_.pop_back();
            Charge(1);
        }
    }
    void CloseUpTo(std::size_t position) {
        if (position > 0) PopTo(position);
    }

    bool InTableBody() const {
        const int top = stack_.back().tag;
        return !stack_.back().foreign &&
               (top == table_ || top == tr_ ||
                std::find(sections_.begin(), sections_.end(), top) != sections_.end());
    }
    // A start tag where a table's rows go; true when it was handled here.
    bool StartInTable(int tag) {
        if (tag == td_ || tag == th_) {
            if (stack_.back().tag != tr_) {
                if (stack_.back().tag == table_) Push(tbody_, false, -1);
                Push(tr_, false, -1);
            }
            Push(tag, false, -1);
            formatting_.push_back({-1, 0, -1});
            return true;
        }
        if (tag == tr_) {
            CloseUpTo(TopOf(tr_) > TopOfKind(kTableScope) ? TopOf(tr_) : 0);
            if (stack_.back().tag == table_) Push(tbody_, false, -1);
            Push(tag, false, -1);
            return true;
        }
        if (tag == table_) {
            CloseUpTo(TopOf(table_));  // a table directly in a table ends the first
            Push(tag, false, -1);
            return true;
        }
        return false;
    }

    void CloseListItem(int tag) {
        // An open item of the same list ends unless a block other than address, div and
        // p lies above it; dd and dt end each other.
        std::size_t item = TopOf(tag);
        if (tag != li_) item = std::max(TopOf(dd_), TopOf(dt_));
        if (item == 0) return;
        for (std::size_t at = stack_.size(); at > item; --at) {
            Charge(1);
            const Open& node = stack_[at - 1];
            const std::uint32_t kind = names_.Kind(node.tag);
            const bool allowed = node.tag == p_ || node.tag == div_ || node.tag == address_;
            if ((kind & kSpecial) && !allowed) return;
        }
        CloseUpTo(item);
    }

    Entry* Find(int id) {
        for (std::size_t i = formatting_.size(); i > 0; --i) {
            Charge(1);
            if (formatting_[i - 1].id == id) return &formatting_[i - 1];
        }
        return nullptr;
    }
    // The index of the last entry of `tag` after the last marker, or -1.
    long FormattingAfterMarker(int tag) {
        for (std::size_t i = formatting_.size(); i > 0; --i) {
            Charge(1);
            if (formatting_[i - 1].tag == -1) return -1;
            if (formatting_[i - 1].tag == tag) return long(i - 1);
        }
        return -1;
    }
    void RemoveFormatting(int tag) {
        const long at = FormattingAfterMarker(tag);
        if (at >= 0) formatting_.erase(formatting_.begin() + at);
    }
    void ClearToMarker() {
        while (!formatting_.empty()) {
            const bool marker = formatting_.back().tag == -1;
            formatting_.pop_back();
            if (marker) break;
        }
    }

    void AddFormatting(int tag, std::uint64_t signature) {
        // Of identical formatting elements after the last marker, three are kept.
        int same = 0;
        std::size_t earliest = 0;
        for (std::size_t i = formatting_.size(); i > 0; --i) {
            Charge(1);
            const Entry& entry = formatting_[i - 1];
            if (entry.tag == -1) break;
            if (entry.tag == tag && entry.signature == signature) {
                ++same;
                earliest = i - 1;
            }
        }
        if (same >= 3) formatting_.erase(formatting_.begin() + long(earliest));
        const int id = nextId_++;
        formatting_.push_back({tag, signature, id});
        Push(tag, false, id);
    }

    // Opens again the formatting elements that a closed block took with it.
    void Reconstruct() {
        if (formatting_.empty()) return;
        const Entry& last = formatting_.back();
        if (last.tag == -1 || last.position >= 0) return;
        std::size_t first = formatting_.size() - 1;
        while (first > 0 && formatting_[first - 1].tag != -1 &&
               formatting_[first - 1].position < 0) {
            Charge(1);
            --first;
        }
        for (std::size_t i = first; i < formatting_.size() && !Stopped(); ++i) {
            formatting_[i].id = nextId_++;
            Push(formatting_[i].tag, false, formatting_[i].id);
            Charge(kCopyWork - kElementWork);
        }
    }

    // The end tag of a formatting element, as the adoption agency handles it. Its effect on
    // the stack is followed: the element leaves it, the non-formatting elements between it
    // and the first block above it leave it, and a copy of it opens above that block.
    void EndFormatting(int tag) {
        for (int round = 0; round < 8 && !Stopped(); ++round) {
            const long at = FormattingAfterMarker(tag);
            if (at < 0) {
                const std::size_t top = TopOf(tag);
                if (top > 0 && top > TopOfKind(kSpecial)) CloseUpTo(top);
                return;
            }
            Entry& element = formatting_[std::size_t(at)];
            if (element.position < 0) {
                formatting_.erase(formatting_.begin() + at);
                return;
            }
            const std::size_t position = std::size_t(element.position);
            if (!AboveBounds(position, kScope)) return;
            std::size_t block = 0;
            for (std::size_t i = position + 1; i <= stack_.size(); ++i) {
                Charge(1);
                if (names_.Kind(stack_[i - 1].tag) & kSpecial) {
                    block = i;
                    break;
                }
            }
            if (block == 0) {
                PopTo(position);
                formatting_.erase(formatting_.begin() + at);
                return;
            }
            // Rebuild the stack from the formatting element up.
            std::vector<Open> above(stack_.begin() + long(position), stack_.end());
            const std::uint64_t signature = element.signature;
            formatting_.erase(formatting_.begin() + at);
            PopTo(position);
            const std::size_t blockAt = block - position - 1;  // within `above`
            std::vector<Open> kept;
            int counter = 0;
            for (std::size_t i = blockAt; i > 0; --i) {
                const Open& node = above[i - 1];
                ++counter;
                if (node.entry < 0) continue;
                if (counter <= 3) {
                    kept.push_back(node);
                } else if (Entry* listed = Find(node.entry)) {
                    formatting_.erase(formatting_.begin() + (listed - formatting_.data()));
                }
            }
            std::reverse(kept.begin(), kept.end());
            for (const Open& node : kept) Push(node.tag, node.foreign, node.entry);
            for (std::size_t i = blockAt; i < above.size(); ++i) {
                Push(above[i].tag, above[i].foreign, above[i].entry);
                if (i == blockAt) {
                    const int id = nextId_++;
                    formatting_.push_back({tag, signature, id});
                    Push(tag, false, id);
                }
            }
        }
    }

    TagNames& names_;
    const HtmlLimits& limits_;
    HtmlShape& shape_;
    std::vector<Open> stack_;
    std::vector<std::vector<std::size_t>> open_;  // per tag, its positions on the stack
    std::vector<std::size_t> byKind_[32];         // per kind bit, positions on the stack
    std::vector<Entry> formatting_;
    int nextId_ = 0;
    bool formOpen_ = false;
    int html_, p_, a_, li_, dd_, dt_, table_, tbody_, tr_, td_, th_, form_, nobr_, button_, option_,
        optgroup_, caption_, colgroup_, select_, div_, address_, font_;
    std::vector<int> sections_, headings_;
};

// The tokenizer, as far as it decides where tags are.
class Tokenizer {
  public:
    explicit Tokenizer(std::string_view html) : html_(html) {}

    void Run(Builder& builder, TagNames& names) {
        while (at_ < html_.size() && !builder.Stopped()) {
            const std::size_t lt = html_.find('<', at_);
            if (lt != at_) {
                if (lt == std::string_view::npos) {
                    builder.Text();
                    return;
                }
                builder.Text();
            }
            at_ = lt + 1;
            if (at_ >= html_.size()) return;
            const char c = html_[at_];
            if (c == '!') {
                if (html_.substr(at_ + 1, 2) == "--") {
                    SkipComment();
                } else {
                    SkipTo('>');
                }
                continue;
            }
            if (c == '?') {
                SkipTo('>');
                continue;
            }
            if (c == '/') {
                ++at_;
                if (at_ < html_.size() && IsLetter(html_[at_])) {
                    Token token;
                    token.end = true;
                    if (!ReadTag(token)) return;
                    builder.End(token);
                } else if (at_ < html_.size() && html_[at_] == '>') {
                    ++at_;
                } else {
                    SkipTo('>');
                }
                continue;
            }
            if (!IsLetter(c)) continue;  // a '<' in the text
            Token token;
            if (!ReadTag(token)) return;
            builder.Start(token);
            const std::uint32_t kind = names.Kind(names.Id(token.name));
            if (builder.InForeign()) continue;
            if (kind & kPlaintext) return;
            if (kind & kRawText) SkipRawText(token.name);
        }
    }

  private:
    void SkipTo(char c) {
        const std::size_t end = html_.find(c, at_);
        at_ = end == std::string_view::npos ? html_.size() : end + 1;
    }
    // From "<!--": ends at "-->" or "--!>", or at once for "<!-->" and "<!--->".
    void SkipComment() {
        at_ += 3;  // past "!--"
        if (at_ < html_.size() && html_[at_] == '>') {
            ++at_;
            return;
        }
        if (html_.substr(at_, 2) == "->") {
            at_ += 2;
            return;
        }
        while (at_ < html_.size()) {
            const std::size_t dash = html_.find("--", at_);
            if (dash == std::string_view::npos) break;
            std::size_t after = dash + 2;
            while (after < html_.size() && html_[after] == '-') ++after;
            if (after < html_.size() && html_[after] == '>') {
                at_ = after + 1;
                return;
            }
            if (html_.substr(after, 2) == "!>") {
                at_ = after + 2;
                return;
            }
            at_ = after;
        }
        at_ = html_.size();
    }
    // The text of a raw text element runs to the first "</name" that could end it.
    void SkipRawText(const std::string& name) {
        while (true) {
            const std::size_t close = html_.find("</", at_);
            if (close == std::string_view::npos) {
                at_ = html_.size();
                return;
            }
            std::size_t i = close + 2;
            std::size_t k = 0;
            while (k < name.size() && i < html_.size() && Lower(html_[i]) == name[k]) {
                ++i;
                ++k;
            }
            if (k == name.size() &&
                (i >= html_.size() || IsSpace(html_[i]) || html_[i] == '/' || html_[i] == '>')) {
                at_ = close;
                return;
            }
            at_ = close + 2;
        }
    }
    // A tag from its name on: false when the page ends inside it (the tag is dropped).
    bool ReadTag(Token& token) {
        while (at_ < html_.size() && !IsSpace(html_[at_]) && html_[at_] != '/' &&
               html_[at_] != '>') {
            token.name.push_back(Lower(html_[at_++]));
        }
        while (true) {
            while (at_ < html_.size() && (IsSpace(html_[at_]) || html_[at_] == '/')) {
                if (html_[at_] == '/' && at_ + 1 < html_.size() && html_[at_ + 1] == '>') {
                    token.selfClosing = true;
                }
                ++at_;
            }
            if (at_ >= html_.size()) return false;
            if (html_[at_] == '>') {
                ++at_;
                return true;
            }
            token.selfClosing = false;
            // An attribute: its name (a first '=' belongs to it), then perhaps a value.
            std::uint64_t hash = 1469598103934665603ull;
            const auto mix = [&hash](char c) {
                hash = (hash ^ std::uint8_t(c)) * 1099511628211ull;
            };
            std::string name(1, Lower(html_[at_]));
            ++at_;
            while (at_ < html_.size() && !IsSpace(html_[at_]) && html_[at_] != '/' &&
                   html_[at_] != '>' && html_[at_] != '=') {
                name.push_back(Lower(html_[at_++]));
            }
            for (const char c : name) mix(c);
            token.colorFaceOrSize =
                token.colorFaceOrSize || name == "color" || name == "face" || name == "size";
            ++token.attributes;
            while (at_ < html_.size() && IsSpace(html_[at_])) ++at_;
            if (at_ < html_.size() && html_[at_] == '=') {
                ++at_;
                mix('=');
                while (at_ < html_.size() && IsSpace(html_[at_])) ++at_;
                if (at_ >= html_.size()) return false;
                const char quote = html_[at_];
                if (quote == '"' || quote == '\'') {
                    const std::size_t end = html_.find(quote, at_ + 1);
                    if (end == std::string_view::npos) return false;
                    for (std::size_t i = at_ + 1; i < end; ++i) mix(html_[i]);
                    at_ = end + 1;
                } else {
                    while (at_ < html_.size() && !IsSpace(html_[at_]) && html_[at_] != '>') {
                        mix(html_[at_++]);
                    }
                }
            }
            token.signature += hash;
        }
    }

    std::string_view html_;
    std::size_t at_ = 0;
};

}  // namespace

HtmlShape MeasureHtml(std::string_view html, const HtmlLimits& limits) {
    HtmlShape shape;
    TagNames names;
    Builder builder(names, limits, shape);
    Tokenizer(html).Run(builder, names);
    return shape;
}

std::uint64_t HtmlWorkLimit(std::size_t bytes) {
    return std::uint64_t(20'000'000) + std::uint64_t(bytes) * 200;
}

}  // namespace tarnwell::documents
