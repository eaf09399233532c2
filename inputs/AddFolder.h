#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/Errors.h"
#include "inputs/InputListView.h"
#include "platform/Platform.h"

namespace tarnwell {

class Settings;

namespace AddFolder {

// The platform's path length limit. A folder path this long or longer is not searched, a
// sub-folder name this long is skipped (names cannot reach it here; the rule stays).
inline constexpr std::size_t kMaxPath = 4096;

// Attribute values the walk leaves out: hidden system folders (with or without a reparse
// point) and hidden archived files. Other combinations are taken.
inline constexpr std::uint32_t kHiddenSystemFolder = 22;
inline constexpr std::uint32_t kHiddenSystemReparseFolder = 1046;
inline constexpr std::uint32_t kHiddenArchiveFile = 34;

inline constexpr const char* kAllFiles = "*.*";

// '*' matches any run, '?' one character, letter case is ignored; "*.*" matches every
// name, also names without a dot.
bool WildcardMatch(std::string_view pattern, std::string_view name);

// The order in which the file system lists names: by their upper-cased form, ties broken
// by plain comparison.
void SortInListingOrder(std::vector<std::string>& names);
// The positions of `names` in listing order.
std::vector<std::size_t> ListingOrder(const std::vector<std::string_view>& names);

// The names of the files of one folder that match the pattern and can be opened, in
// listing order; hidden files included.
std::vector<std::string> ListFilesInFolder(platform::FileSystem& files, std::string folder,
                                           const std::string& pattern);
// The same files with what the listing told of each.
std::vector<platform::FileSystem::ListedFile> ListFileEntriesInFolder(platform::FileSystem& files,
                                                                      std::string folder,
                                                                      const std::string& pattern);

// Told of a folder of the tree that could not be listed (it denied access or vanished
// during the walk) and why; the walk leaves it out either way.
using UnlistedFolderNote = std::function<void(const std::string& folder, const std::error_code&)>;

// The folder tree below the folders of a list, breadth-first. One walk never enters the
// same folder twice (device and inode), so a symbolic link back into the tree ends there.
class FolderWalk {
  public:
    FolderWalk(platform::FileSystem& files, Yielder& yielder, ErrorReporter& reporter);

    // Extends the folder list (each entry ending in one separator) with every walkable
    // folder below its entries, level by level: one level per call.
    void GetSubDirectories2016(std::vector<std::string>& folders, bool recurse);

    // Marks a folder as met; false when the walk met it before.
    bool FirstVisit(const std::string& folder);

    void SetUnlistedNote(UnlistedFolderNote note) { unlisted_ = std::move(note); }

  private:
    bool IsWalkable(const std::string& folder);
    // [106 to 148] The sub-folders of the entries, into `found`; entries that deny access
    // or vanished leave `folders`.
    [[gnu::noinline]] void FindNextLevel(std::vector<std::string>& folders,
                                         std::vector<std::string>& found, Trap& trap);
    // [152 to 160] The walkable folders of `found` join `folders`; those from `ownLevel`
    // on were checked by the deeper levels already.
    [[gnu::noinline]] void KeepNextLevel(std::vector<std::string>& folders,
                                         const std::vector<std::string>& found,
                                         std::size_t ownLevel, Trap& trap);

    platform::FileSystem& files_;
    Yielder& yielder_;
    ErrorReporter& reporter_;
    std::set<std::pair<std::uint64_t, std::uint64_t>> seen_;
    UnlistedFolderNote unlisted_;
};

// Appends the openable files of the whole tree below the folder that match the pattern:
// first the folder's own files, then those of each level below, folder by folder. The
// statements run under the trap when there is one; without one (a drop) a failing
// statement is skipped silently. `onUnlisted` hears of each folder of the tree that could
// not be listed.
void AddFolderTreeToList(InputListView& list, platform::FileSystem& files, Yielder& yielder,
                         ErrorReporter& reporter, const std::string& folder,
                         const std::string& pattern, Trap* trap,
                         const UnlistedFolderNote& onUnlisted = {});

// The files of a folder's tree as the window imports them (the folder button, a dropped
// folder): hidden files and the files of hidden folders below the folder are left out (a
// hidden folder chosen itself is read); the folders that cannot be listed are reported
// once, together, with `tag`; a tree that gave no file says so. The number of files added.
std::size_t ImportFolderTree(InputListView& list, platform::Services& services,
                             ErrorReporter& reporter, std::string_view tag,
                             const std::string& folder, const std::string& pattern, Trap* trap);

// What an import that found no file says.
std::string NoFilesFoundMessage(const std::string& folder, const std::string& pattern);

}  // namespace AddFolder

inline constexpr const char* kExtensionPrompt =
    "Enter file extension to load:\r\r"
    "(* for all files, txt for all text files, pdf for all PDF files, etc.)";
inline constexpr const char* kFolderPrompt = "Please select folder:";

// "Add All File(s) In Folder": asks for an extension and a folder, then adds the matching
// files of the folder's tree, with the busy pointer on meanwhile.
class FolderImport {
  public:
    FolderImport(InputListView& list, platform::Services& services, Settings& settings,
                 ErrorReporter& reporter);

    void PushButton5_Click();

    // Used by the drop handler too (no report there, no busy state).
    void AddFolderTreeToList(const std::string& folder, const std::string& pattern, Trap* trap);

  private:
    InputListView& list_;
    platform::Services& services_;
    Settings& settings_;
    ErrorReporter& reporter_;
};

}  // namespace tarnwell
