#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "inputs/AddFolder.h"
#include "inputs/Globs.h"
#include "platform/PosixFileSystem.h"

namespace tarnwell {

// The files a run takes, as --ext and --glob choose them (the command line's options, the
// Python module's `ext` and `glob`): a folder's file by its name ("*." + ext) and by its
// path below the folder given, an archive's member by its name and its path in the
// archive.
class FileChoice {
  public:
    FileChoice(const std::string& ext, const std::vector<std::string>& globs)
        : pattern_("*." + ext), globs_(globs), all_(ext == "*" && globs_.Empty()) {}

    const std::string& Pattern() const { return pattern_; }
    const Globs& Patterns() const { return globs_; }
    // Every file and member is taken (no --ext, no --glob).
    bool TakesAll() const { return all_; }
    // A member of an archive, by its path in the archive.
    bool TakesMember(std::string_view member) const;

  private:
    std::string pattern_;
    Globs globs_;
    bool all_;
};

// The files of folders as a run adds them, for the command line and the Python module
// alike: a folder adds the files of its whole tree that the choice takes, the folder's own
// files first, then level by level, each level in listing order. Symbolic links in the
// tree are left out, or with `followLinks` followed, each file then added once.
class FolderFiles {
  public:
    FolderFiles(const FileChoice& choice, bool followLinks = false);

    bool IsFolder(const std::string& path) { return files_.IsFolder(path); }

    // Appends the files of `folder`'s tree to `into`. A folder of the tree that cannot be
    // listed is told to `unlisted` (one failure each); what else fails while walking is
    // reported to `reporter`.
    void Add(const std::string& folder, std::vector<std::string>& into, ErrorReporter& reporter,
             const AddFolder::UnlistedFolderNote& unlisted);

    // The files of the folders added so far that --glob left out.
    std::uint64_t Skipped() const { return skipped_; }

  private:
    // False for a file met before (device and inode); the run reports a file it cannot stat.
    bool FirstMeeting(const std::string& path);

    const FileChoice& choice_;
    bool followLinks_;
    platform::PosixFileSystem files_;
    std::set<std::pair<std::uint64_t, std::uint64_t>> met_;
    std::uint64_t skipped_ = 0;
};

}  // namespace tarnwell
