/*
 * Chooses the files a run takes from a folder tree, and tests archive members against the same
 * choice. FolderFiles::Add walks the tree through AddFolder into a PathList, then filters each
 * path: with links followed, a file whose device and inode were met before is dropped, and the
 * --glob patterns judge the path below the folder given. The set of met files and the skipped_
 * count grow over every Add on the same object.
 */
#include "inputs/FolderFiles.h"

#include <sys/stat.h>

#include "engine/ProcedureTags.h"
#include "inputs/PathList.h"

namespace tarnwell {
namespace {

// Hands out no turns, so the tree walk in Add runs to its end without yielding.
class NoYield : public Yielder {
  public:
    void Yield() override {}
};

}  // namespace

bool FileChoice::TakesMember(std::string_view member) const {
    const std::size_t slash = member.find_last_of('/');
    const std::string_view name =
        slash == std::string_view::npos ? member : member.substr(slash + 1);
    // With no --glob patterns Globs::Takes returns true, so the *.ext pattern on the name alone
    // decides.
    return AddFolder::WildcardMatch(pattern_, name) && globs_.Takes(member);
}

FolderFiles::FolderFiles(const FileChoice& choice, bool followLinks)
    : choice_(choice), followLinks_(followLinks), files_(followLinks) {}

void FolderFiles::Add(const std::string& folder, std::vector<std::string>& into,
                      ErrorReporter& reporter, const AddFolder::UnlistedFolderNote& unlisted) {
    NoYield yielder;
    PathList found;
    Trap trap(reporter, tags::kPushButton5);
    AddFolder::AddFolderTreeToList(found, files_, yielder, reporter, folder, choice_.Pattern(),
                                   &trap, unlisted);
    const Globs& globs = choice_.Patterns();
    for (std::string& file : found.TakePaths()) {
        // This check comes before the globs, so a file the globs leave out is still marked as met,
        // and a repeat is neither added nor counted in skipped_.
        if (followLinks_ && !FirstMeeting(file)) continue;
        if (globs.Empty() || globs.Takes(PathBelow(folder, file))) {
            into.push_back(std::move(file));
        } else {
            ++skipped_;
        }
    }
}

bool FolderFiles::FirstMeeting(const std::string& path) {
    struct stat info {};
    // stat follows links, so two links to one file give the same pair; a file that cannot be
    // stat'ed is always kept.
    if (::stat(path.c_str(), &info) != 0) return true;
    return met_.emplace(std::uint64_t(info.st_dev), std::uint64_t(info.st_ino)).second;
}

}  // namespace tarnwell
