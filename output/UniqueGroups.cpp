#include "output/UniqueGroups.h"

#include <utf8proc.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>

#include "engine/MemoryBudget.h"

namespace tarnwell {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

bool IsPunctuation(char c) {
    return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') ||
           (c >= '{' && c <= '~');
}

bool IsAscii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

// Unicode blanks: spaces of every width (the no-break ones too) and line separators.
bool IsBlank(utf8proc_int32_t c) {
    if (c < 0x80) return IsBlank(static_cast<char>(c));
    const utf8proc_category_t category = utf8proc_category(c);
    return category == UTF8PROC_CATEGORY_ZS || category == UTF8PROC_CATEGORY_ZL ||
           category == UTF8PROC_CATEGORY_ZP || c == 0x85;
}

// Punctuation and symbols, as ASCII's punctuation holds both: curly quotes, dashes,
// guillemets, the middle dot.
bool IsPunctuation(utf8proc_int32_t c) {
    if (c < 0x80) return IsPunctuation(static_cast<char>(c));
    switch (utf8proc_category(c)) {
        case UTF8PROC_CATEGORY_PC:
        case UTF8PROC_CATEGORY_PD:
        case UTF8PROC_CATEGORY_PS:
        case UTF8PROC_CATEGORY_PE:
        case UTF8PROC_CATEGORY_PI:
        case UTF8PROC_CATEGORY_PF:
        case UTF8PROC_CATEGORY_PO:
        case UTF8PROC_CATEGORY_SM:
        case UTF8PROC_CATEGORY_SC:
        case UTF8PROC_CATEGORY_SK:
        case UTF8PROC_CATEGORY_SO:
            return true;
        default:
            return false;
    }
}

// What a kept key costs: its node in the set (the link, the string and the cached hash,
// 48 bytes, in a 64-byte block of the allocator), its buckets (one to two per key, and the
// old ones beside the new while the set grows), its place in the list of its file's keys
// (which may have twice the room it uses), and its characters in a block of their own when
// they do not fit inside the string (15 of them do).
std::size_t KeyCost(std::size_t size) {
    constexpr std::size_t kNode = 64;
    constexpr std::size_t kBuckets = 24;
    constexpr std::size_t kFileList = 16;
    constexpr std::size_t kInPlace = 15;
    const std::size_t characters = size <= kInPlace ? 0 : (size + 1 + 8 + 15) / 16 * 16;
    return kNode + kBuckets + kFileList + characters;
}

constexpr const char* kKeysPastTheirShare =
    "Out of memory: --unique cannot keep more different addresses within the memory budget";

}  // namespace

void GroupKey::Append(std::string_view row) {
    if (!IsAscii(row) && AppendUnicode(row)) return;
    blank_ = !text_.empty();  // rows are joined by a blank
    for (const char c : row) {
        if (IsBlank(c)) {
            EndWord();
            blank_ = !text_.empty();
        } else if (!IsPunctuation(c)) {
            if (blank_) text_.push_back(' ');
            blank_ = false;
            text_.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
        }
    }
    EndWord();
}

bool GroupKey::AppendUnicode(std::string_view row) {
    // Compatibility forms composed (NFKC: a no-break space is a space, a ligature its
    // letters, full-width digits ASCII's), then case folded ("\u00c9COLE" is "\u00e9cole").
    utf8proc_uint8_t* folded = nullptr;
    const utf8proc_ssize_t length = utf8proc_map(
        reinterpret_cast<const utf8proc_uint8_t*>(row.data()),
        static_cast<utf8proc_ssize_t>(row.size()), &folded,
        static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_COMPAT |
                                       UTF8PROC_CASEFOLD | UTF8PROC_IGNORE));
    if (length == UTF8PROC_ERROR_NOMEM) throw std::bad_alloc();
    if (length < 0) return false;  // not UTF-8: the bytes are kept as they are
    const std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> held(folded, &std::free);
    blank_ = !text_.empty();
    for (utf8proc_ssize_t at = 0; at < length;) {
        utf8proc_int32_t c = 0;
        const utf8proc_ssize_t size = utf8proc_iterate(folded + at, length - at, &c);
        if (size <= 0) break;  // cannot happen: utf8proc wrote it
        if (IsBlank(c)) {
            EndWord();
            blank_ = !text_.empty();
        } else if (!IsPunctuation(c)) {
            if (blank_) text_.push_back(' ');
            blank_ = false;
            text_.append(reinterpret_cast<const char*>(folded + at),
                         static_cast<std::size_t>(size));
        }
        at += size;
    }
    EndWord();
    return true;
}

void GroupKey::EndWord() {
    if (blank_) return;  // the last word was ended already
    const std::size_t space = text_.rfind(' ');
    const std::size_t start = space == std::string::npos ? 0 : space + 1;
    if (text_.size() - start != 9) return;
    for (std::size_t i = start; i < text_.size(); ++i) {
        if (text_[i] < '0' || text_[i] > '9') return;
    }
    text_.resize(start + 5);  // a ZIP+4 code, its hyphen removed with the punctuation
}

UniqueGroups::UniqueGroups(std::unique_ptr<FileRowSink> inner)
    : UniqueGroups(std::move(inner), ProcessMemory().Budget() / 2) {}

UniqueGroups::UniqueGroups(std::unique_ptr<FileRowSink> inner, std::size_t mostKeyBytes)
    : inner_(std::move(inner)), mostKeyBytes_(mostKeyBytes) {}

UniqueGroups::~UniqueGroups() {
    ProcessMemory().Give(seenBytes_ + heldBytes_);
}

void UniqueGroups::Hold(std::size_t bytes) {
    ProcessMemory().Take(bytes);  // std::bad_alloc past the budget
    heldBytes_ += bytes;
}

void UniqueGroups::DropHeld() {
    open_ = false;
    key_.Clear();
    bytes_.clear();
    rows_.clear();
    ProcessMemory().Give(heldBytes_);
    heldBytes_ = 0;
}

void UniqueGroups::StartFile(std::string_view name) {
    EndGroup(true);
    fileKeys_.clear();
    inner_->StartFile(name);
}

void UniqueGroups::BeginFile(int position, std::string_view path) {
    EndGroup(true);
    fileKeys_.clear();
    inner_->BeginFile(position, path);
}

void UniqueGroups::AppendScannedRow(std::string_view row, const RowOrigin& origin) {
    if (origin.groupStart || !open_) {
        EndGroup(true);
        open_ = true;
    }
    // The row, its key's growth and its record, held until the group ends.
    Hold(2 * row.size() + sizeof(rows_[0]));
    key_.Append(row);
    bytes_.append(row);
    rows_.emplace_back(bytes_.size(), origin);
}

void UniqueGroups::EndGroup(bool remember) {
    if (!open_) return;
    const std::string& key = key_.Text();
    bool first = seen_.count(key) == 0;
    if (first && remember) {
        const std::size_t cost = KeyCost(key.size());
        if (cost > mostKeyBytes_ - std::min(seenBytes_, mostKeyBytes_)) {
            throw OutOfMemory(kKeysPastTheirShare);
        }
        ProcessMemory().Take(cost);  // std::bad_alloc past the budget
        try {
            fileKeys_.push_back(&*seen_.insert(key).first);
        } catch (...) {
            ProcessMemory().Give(cost);
            throw;
        }
        seenBytes_ += cost;
    }
    if (first) {
        std::size_t begin = 0;
        for (const auto& [end, origin] : rows_) {
            inner_->AppendScannedRow(std::string_view(bytes_).substr(begin, end - begin), origin);
            begin = end;
        }
    } else {
        ++dropped_;
    }
    DropHeld();
}

void UniqueGroups::TakeBackFileRows() {
    DropHeld();
    for (const std::string* key : fileKeys_) {
        const std::size_t cost = KeyCost(key->size());
        seen_.erase(seen_.find(*key));
        ProcessMemory().Give(cost);
        seenBytes_ -= cost;
    }
    fileKeys_.clear();
    inner_->TakeBackFileRows();
}

void UniqueGroups::Finish() {
    EndGroup(false);  // no group comes after the last: its key need not be kept
    inner_->Finish();
}

}  // namespace tarnwell
