#include "output/UniqueGroups.h"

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

// What a kept key costs besides its characters: the set's node, hash and bucket.
constexpr std::size_t kKeyOverhead = 64;

}  // namespace

void GroupKey::Append(std::string_view row) {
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

UniqueGroups::UniqueGroups(std::unique_ptr<FileRowSink> inner) : inner_(std::move(inner)) {}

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
        const std::size_t cost = key.size() + kKeyOverhead;
        ProcessMemory().Take(cost);  // std::bad_alloc past the budget: the group is not lost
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
        const std::size_t cost = key->size() + kKeyOverhead;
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
