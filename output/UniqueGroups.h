#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "output/FileRowSink.h"

namespace tarnwell {

// The text by which two groups of rows count as the same address: the rows joined by a
// space, letters in lower case, punctuation removed, every run of blanks (spaces, TABs,
// CR, LF, the breaks between rows) one space, none at either end, and a ZIP+4 code cut to
// its five digits ("62704-1234" and "627041234" are "62704"). Beyond ASCII, a row in UTF-8
// is folded the same way: compatibility forms composed (NFKC), case folded, Unicode blanks
// (no-break spaces) as blanks, Unicode punctuation and symbols (curly quotes) removed; a row
// that is not UTF-8 keeps its other bytes as they are.
class GroupKey {
  public:
    void Append(std::string_view row);
    const std::string& Text() const { return text_; }
    void Clear() {
        text_.clear();
        blank_ = false;
    }

  private:
    // Cuts a ZIP+4 code that ends the key's last word.
    void EndWord();
    // Appends a row that holds bytes outside ASCII; false when it is not UTF-8.
    bool AppendUnicode(std::string_view row);

    std::string text_;
    bool blank_ = false;  // a blank is due before the next character kept
};

// Passes on the first group of rows of each address and drops later groups whose key
// (GroupKey) is the same, across all files of the run. A group's rows are held until the
// group ends (the next group, the next file, the end of the run). The keys seen are kept
// for the whole run: memory grows with the distinct groups only, and is taken from the
// process's memory account. The keys may take `mostKeyBytes` (by default half the memory
// budget), whatever else the run holds, so that a run stops at the same group however
// many threads read its files: past it, or past the budget, the group that does not fit
// throws std::bad_alloc (OutOfMemory, saying why, for the keys' share) and is not passed
// on. A file whose rows are taken back takes its keys back too.
class UniqueGroups final : public FileRowSink {
  public:
    explicit UniqueGroups(std::unique_ptr<FileRowSink> inner);
    UniqueGroups(std::unique_ptr<FileRowSink> inner, std::size_t mostKeyBytes);
    ~UniqueGroups() override;

    void StartFile(std::string_view name) override;
    void BeginFile(int position, std::string_view path) override;
    void AppendRow(std::string_view row) override { AppendScannedRow(row, RowOrigin{}); }
    void AppendScannedRow(std::string_view row, const RowOrigin& origin) override;
    void TakeBackFileRows() override;
    void Finish() override;
    // Rows must come one by one with their origins, to tell where groups begin.
    bool WritesRowsAsLines() const override { return false; }

    std::uint64_t GroupsDropped() const { return dropped_; }

  private:
    // Ends the open group: passes it on unless its key was seen. `remember` keeps its key
    // for the groups to come.
    void EndGroup(bool remember);
    void Hold(std::size_t bytes);
    void DropHeld();

    std::unique_ptr<FileRowSink> inner_;
    std::unordered_set<std::string> seen_;
    std::size_t seenBytes_ = 0;  // taken from the memory account for seen_
    std::size_t mostKeyBytes_;
    // The keys this file added, to forget when its rows are taken back.
    std::vector<const std::string*> fileKeys_;
    // The open group.
    bool open_ = false;
    GroupKey key_;
    std::string bytes_;                                    // its rows' bytes, one after the other
    std::vector<std::pair<std::size_t, RowOrigin>> rows_;  // each row's end in bytes_
    std::size_t heldBytes_ = 0;                            // taken for the open group
    std::uint64_t dropped_ = 0;
};

}  // namespace tarnwell
