#include "inputs/AddFolder.h"

#include <algorithm>
#include <system_error>

#include "engine/Main.h"
#include "engine/ProcedureTags.h"
#include "engine/Text.h"
#include "inputs/Settings.h"

namespace tarnwell {
namespace AddFolder {
namespace {

constexpr char kSeparator = Main::kPathSeparator;

// Upper case of the letters of ASCII, Latin-1, basic Greek and Cyrillic; anything else is
// its own upper case. Enough for the names people give files; no locale is consulted.
char16_t UpperOf(char16_t u) {
    if (u >= u'a' && u <= u'z') return char16_t(u - 0x20);
    if (u >= 0xE0 && u <= 0xFE && u != 0xF7) return char16_t(u - 0x20);
    if (u == 0xFF) return 0x178;
    if (u >= 0x3B1 && u <= 0x3C9 && u != 0x3C2) return char16_t(u - 0x20);
    if (u >= 0x430 && u <= 0x44F) return char16_t(u - 0x20);
    if (u >= 0x450 && u <= 0x45F) return char16_t(u - 0x50);
    return u;
}

std::u16string UpperText(std::string_view text) {
    std::u16string units = DecodeRow(text);
    for (char16_t& u : units) u = UpperOf(u);
    return units;
}

bool IsDeniedOrMissing(const std::system_error& e) {
    return e.code() == std::errc::permission_denied ||
           e.code() == std::errc::no_such_file_or_directory;
}

bool IsWalkableAttribute(std::uint32_t value) {
    return value != kHiddenSystemFolder && value != kHiddenSystemReparseFolder;
}

}  // namespace

namespace {

bool IsAscii(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 0x20) : c;
}

// '*' and '?' over two texts whose units compare after `same`.
template <class Text, class Same>
bool MatchUnits(const Text& p, const Text& n, Same same) {
    std::size_t pi = 0, ni = 0;
    std::size_t star = Text::npos, resume = 0;
    while (ni < n.size()) {
        if (pi < p.size() && (p[pi] == '?' || (p[pi] != '*' && same(p[pi], n[ni])))) {
            ++pi, ++ni;
        } else if (pi < p.size() && p[pi] == '*') {
            star = pi++;
            resume = ni;
        } else if (star != Text::npos) {
            pi = star + 1;
            ni = ++resume;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '*') ++pi;
    return pi == p.size();
}

}  // namespace

bool WildcardMatch(std::string_view pattern, std::string_view name) {
    if (pattern == kAllFiles) return true;
    if (IsAscii(pattern) && IsAscii(name)) {
        // Plain ASCII, the usual case: compared in place, nothing decoded.
        return MatchUnits(pattern, name,
                          [](char a, char b) { return AsciiUpper(a) == AsciiUpper(b); });
    }
    return MatchUnits(UpperText(pattern), UpperText(name),
                      [](char16_t a, char16_t b) { return a == b; });
}

namespace {

// The positions of `names` ordered by their keys, ties broken by the names' bytes.
template <class Key>
std::vector<std::size_t> OrderByKeys(const std::vector<Key>& keys,
                                     const std::vector<std::string_view>& names) {
    std::vector<std::size_t> order(names.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (const int c = keys[a].compare(keys[b]); c != 0) return c < 0;
        return names[a] < names[b];
    });
    return order;
}

}  // namespace

std::vector<std::size_t> ListingOrder(const std::vector<std::string_view>& names) {
    if (std::all_of(names.begin(), names.end(), [](std::string_view n) { return IsAscii(n); })) {
        // All ASCII: the upper-cased bytes order the names as their UTF-16 form would.
        std::vector<std::string> keys;
        keys.reserve(names.size());
        for (std::string_view name : names) {
            std::string& key = keys.emplace_back(name);
            for (char& c : key) c = AsciiUpper(c);
        }
        return OrderByKeys(keys, names);
    }
    // Each name's upper-cased form is made once, not at every comparison.
    std::vector<std::u16string> keys;
    keys.reserve(names.size());
    for (std::string_view name : names) keys.push_back(UpperText(name));
    return OrderByKeys(keys, names);
}

void SortInListingOrder(std::vector<std::string>& names) {
    const std::vector<std::size_t> order =
        ListingOrder(std::vector<std::string_view>(names.begin(), names.end()));
    std::vector<std::string> sorted;
    sorted.reserve(names.size());
    for (std::size_t i : order) sorted.push_back(std::move(names[i]));
    names = std::move(sorted);
}

std::vector<platform::FileSystem::ListedFile> ListFileEntriesInFolder(platform::FileSystem& files,
                                                                      std::string folder,
                                                                      const std::string& pattern) {
    if (folder.empty() || folder.back() != kSeparator) folder.push_back(kSeparator);
    std::vector<platform::FileSystem::ListedFile> entries = files.ListFileEntries(folder);
    // The names the pattern takes, in listing order.
    std::vector<std::string_view> names;
    std::vector<std::size_t> taken;
    names.reserve(entries.size());
    taken.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!WildcardMatch(pattern, entries[i].name)) continue;
        names.push_back(entries[i].name);
        taken.push_back(i);
    }
    std::vector<platform::FileSystem::ListedFile> kept;
    kept.reserve(names.size());
    for (std::size_t at : ListingOrder(names)) {
        platform::FileSystem::ListedFile& entry = entries[taken[at]];
        // The listing's word suffices for a regular file; anything else is asked about.
        if (entry.regular || files.IsExistingFile(folder + entry.name)) {
            kept.push_back(std::move(entry));
        }
    }
    return kept;
}

std::vector<std::string> ListFilesInFolder(platform::FileSystem& files, std::string folder,
                                           const std::string& pattern) {
    std::vector<std::string> names;
    for (auto& entry : ListFileEntriesInFolder(files, std::move(folder), pattern)) {
        names.push_back(std::move(entry.name));
    }
    return names;
}

FolderWalk::FolderWalk(platform::FileSystem& files, Yielder& yielder, ErrorReporter& reporter)
    : files_(files), yielder_(yielder), reporter_(reporter) {}

bool FolderWalk::FirstVisit(const std::string& folder) {
    const auto identity = files_.FolderIdentity(folder);
    if (!identity) return true;  // cannot tell; the walk's own tests judge it further
    return seen_.insert(*identity).second;
}

bool FolderWalk::IsWalkable(const std::string& folder) {
    return files_.IsDriveRoot(folder) || IsWalkableAttribute(files_.Attributes(folder));
}

void FolderWalk::GetSubDirectories2016(std::vector<std::string>& folders, bool recurse) {
    // One call per level: what a level needs besides its two lists lives in the helpers'
    // frames, so a tree as deep as the path limit allows stays far from the stack's end.
    Trap trap(reporter_, tags::kGetSubDirectories);
    std::vector<std::string> found;  // [104] the folders of the next level
    FindNextLevel(folders, found, trap);

    // The recursion appends the levels below to `found`, each folder checked there already;
    // checking them again at every level above would make a deep tree cost depth cubed. It
    // may also have dropped some of this level's folders, so this level's part is measured
    // after it: the leading entries that are still this level's, in their order.
    const std::vector<std::string> thisLevel = found;
    if (recurse && !found.empty()) trap(150, [&] { GetSubDirectories2016(found, true); });
    std::size_t ownLevel = 0;
    for (const std::string& own : thisLevel) {
        if (ownLevel < found.size() && found[ownLevel] == own) ++ownLevel;
    }
    KeepNextLevel(folders, found, ownLevel, trap);
}

void FolderWalk::FindNextLevel(std::vector<std::string>& folders, std::vector<std::string>& found,
                               Trap& trap) {
    // The entries as they were at the start: removing one below must not disturb the walk.
    const std::vector<std::string> entries = folders;
    for (const std::string& folder : entries) {
        bool isFolder = false;
        trap(108, [&] { isFolder = files_.IsFolder(folder); });
        if (!isFolder) continue;
        if (folder.size() >= kMaxPath) continue;  // [110]
        FirstVisit(folder);                       // [112] a starting folder is met, too
        trap(114, [&] { yielder_.Yield(); });

        // A folder that denies access or has vanished leaves the list with nothing below.
        bool deniedOrMissing = false;
        std::error_code why;
        bool walkable = false;
        trap(116, [&] {
            try {
                walkable = IsWalkable(folder);
            } catch (const std::system_error& e) {
                if (!IsDeniedOrMissing(e)) throw;
                deniedOrMissing = true;
                why = e.code();
            }
        });
        std::vector<std::string> subfolders;
        if (walkable) {
            try {
                subfolders = files_.ListSubfolders(folder);
                SortInListingOrder(subfolders);
            } catch (const std::system_error& e) {
                deniedOrMissing = IsDeniedOrMissing(e);  // [138] any other failure: no more
                why = e.code();
            } catch (const std::exception&) {
            }
        }
        if (why && unlisted_) unlisted_(folder, why);
        for (const std::string& name : subfolders) {  // [118]
            trap(120, [&] { yielder_.Yield(); });
            // Every name the file system gives can be opened here, whatever characters
            // it holds, so no name is skipped for its characters.
            if (name.size() >= kMaxPath) continue;      // [124]
            if (name == "." || name == "..") continue;  // [130]
            std::string path = folder + name;           // [132]
            path.push_back(kSeparator);                 // [134]
            if (FirstVisit(path)) found.push_back(std::move(path));
        }
        if (deniedOrMissing) {  // [140 to 148] the first entry that names this folder goes
            const auto at = std::find(folders.begin(), folders.end(), folder);
            if (at != folders.end()) folders.erase(at);
        }
    }
}

void FolderWalk::KeepNextLevel(std::vector<std::string>& folders,
                               const std::vector<std::string>& found, std::size_t ownLevel,
                               Trap& trap) {
    for (std::size_t i = 0; i < found.size(); ++i) {  // [152]
        const std::string& folder = found[i];
        if (i >= ownLevel) {
            trap(156, [&] { yielder_.Yield(); });
            folders.push_back(folder);  // [160] checked by the level it belongs to
            continue;
        }
        bool isFolder = false;
        trap(154, [&] { isFolder = files_.IsFolder(folder); });
        if (!isFolder) continue;
        trap(156, [&] { yielder_.Yield(); });
        trap(158, [&] {
            if (IsWalkable(folder)) folders.push_back(folder);  // [160]
        });
    }
}

void AddFolderTreeToList(InputListView& list, platform::FileSystem& files, Yielder& yielder,
                         ErrorReporter& reporter, const std::string& folder,
                         const std::string& pattern, Trap* trap,
                         const UnlistedFolderNote& onUnlisted) {
    const auto step = [trap](int line, auto&& statement) {
        if (trap != nullptr) {
            (*trap)(line, statement);
            return;
        }
        try {
            statement();
        } catch (...) {
        }
    };

    std::vector<std::string> folders;
    // [112] One separator at the end; a folder that already ends in one (the root) keeps it.
    step(112, [&] {
        std::string start = folder;
        if (start.empty() || start.back() != kSeparator) start.push_back(kSeparator);
        folders.push_back(std::move(start));
    });
    FolderWalk walk(files, yielder, reporter);
    walk.SetUnlistedNote(onUnlisted);
    step(114, [&] { walk.GetSubDirectories2016(folders, true); });

    for (const std::string& entry : folders) {  // [116]
        std::string path;
        step(118, [&] { path = entry.substr(0, entry.size() - 1); });
        std::vector<platform::FileSystem::ListedFile> entries;
        step(120, [&] { entries = ListFileEntriesInFolder(files, path, pattern); });
        for (const auto& listed : entries) {  // [122]
            const std::string& name = listed.name;
            if (!name.empty() && name.front() == '~') continue;  // [124]
            std::string filePath;
            step(126, [&] { filePath = path + kSeparator + name; });
            step(128, [&] {
                // A regular file the listing shows is not hidden cannot be a hidden archive
                // file: it is taken without a query.
                if (listed.regular && listed.visible) {
                    list.Append(Main::NormalizeBackslashes(filePath));
                    return;
                }
                // Otherwise one query tells both whether it is a file and its attributes.
                const auto attributes = files.ExistingFileAttributes(filePath);
                if (attributes && *attributes != kHiddenArchiveFile) {
                    list.Append(Main::NormalizeBackslashes(filePath));
                }
            });
        }
    }
}

namespace {

// Whether a path below `folder` passes through a hidden name (one that starts with '.').
bool IsHiddenBelow(std::string_view folder, std::string_view path) {
    if (!path.starts_with(folder)) return false;
    std::string_view below = path.substr(folder.size());
    while (!below.empty()) {
        if (below.front() == kSeparator) {
            below.remove_prefix(1);
            continue;
        }
        if (below.front() == '.') return true;
        const std::size_t next = below.find(kSeparator);
        if (next == std::string_view::npos) return false;
        below.remove_prefix(next);
    }
    return false;
}

// Takes the files of an import into the list, less the hidden ones, and counts them.
class VisibleFiles : public InputListView {
  public:
    VisibleFiles(InputListView& list, std::string folder)
        : list_(list), folder_(std::move(folder)) {
        if (folder_.empty() || folder_.back() != kSeparator) folder_.push_back(kSeparator);
    }
    int Count() override { return list_.Count(); }
    std::string Text(int position) override { return list_.Text(position); }
    void Append(const std::string& path) override {
        if (IsHiddenBelow(folder_, path)) return;
        list_.Append(path);
        ++added_;
    }
    void RemoveAt(int position) override { list_.RemoveAt(position); }
    void Clear() override { list_.Clear(); }
    int SelectedPosition() override { return list_.SelectedPosition(); }
    std::size_t Added() const { return added_; }

  private:
    InputListView& list_;
    std::string folder_;
    std::size_t added_ = 0;
};

}  // namespace

std::string NoFilesFoundMessage(const std::string& folder, const std::string& pattern) {
    return "No files matching " + pattern + " were found in " + folder + ".";
}

std::size_t ImportFolderTree(InputListView& list, platform::Services& services,
                             ErrorReporter& reporter, std::string_view tag,
                             const std::string& folder, const std::string& pattern, Trap* trap) {
    VisibleFiles visible(list, folder);
    std::vector<ErrorReportEntry> unlisted;
    AddFolderTreeToList(visible, services.files, services.yielder, reporter, folder, pattern, trap,
                        [&](const std::string& path, const std::error_code& why) {
                            ErrorReportEntry entry;
                            const std::string name = path.size() > 1 && path.back() == kSeparator
                                                         ? path.substr(0, path.size() - 1)
                                                         : path;
                            entry.description =
                                name + ": cannot list this folder: " + why.message();
                            entry.tag = std::string(tag);
                            entry.line = 114;
                            unlisted.push_back(std::move(entry));
                        });
    if (!unlisted.empty()) {
        reporter.Report(HeldReports::Summary(std::move(unlisted)));
    } else if (visible.Added() == 0) {
        services.dialogs.Message(NoFilesFoundMessage(folder, pattern));
    }
    return visible.Added();
}

}  // namespace AddFolder

FolderImport::FolderImport(InputListView& list, platform::Services& services, Settings& settings,
                           ErrorReporter& reporter)
    : list_(list), services_(services), settings_(settings), reporter_(reporter) {}

void FolderImport::PushButton5_Click() {
    Trap trap(reporter_, tags::kPushButton5);
    std::string answer;
    trap(100, [&] {
        answer = services_.dialogs.InputBox(kExtensionPrompt, settings_.Extension()).value_or("");
        if (!answer.empty()) settings_.SetExtension(answer);
    });
    if (answer.empty()) return;  // [102]
    trap(104, [&] { settings_.SetExtension(answer); });

    std::string chosen;
    trap(106, [&] {
        chosen = services_.dialogs.BrowseForFolder(kFolderPrompt, settings_.LastFolder());
    });
    if (chosen.empty()) return;  // [108]
    std::string lastFolder;
    trap(333, [&] { lastFolder = chosen; });
    trap(334, [&] { settings_.SetLastFolder(lastFolder); });

    trap(110, [&] { services_.pointer.SetState(platform::PointerState::Busy); });
    AddFolderTreeToList(chosen, "*." + answer, &trap);  // [112 to 130]
    trap(132, [&] { services_.pointer.SetState(platform::PointerState::Default); });
}

void FolderImport::AddFolderTreeToList(const std::string& folder, const std::string& pattern,
                                       Trap* trap) {
    AddFolder::ImportFolderTree(list_, services_, reporter_, tags::kPushButton5, folder, pattern,
                                trap);
}

}  // namespace tarnwell
