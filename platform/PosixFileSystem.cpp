/*
 * Answers file-system questions through POSIX stat, lstat and directory reading. Every listing
 * goes through ForEachEntry, which classifies each entry from the directory's type field and falls
 * back to stat calls for links and unknown types; ListFiles, ListFileEntries and ListSubfolders
 * then keep either the folders or everything else. Attributes and ExistingFileAttributes judge the
 * entry itself with lstat on the path without trailing separators, and AttributesOf builds the
 * value, taking a link's target mode when it can. followLinks_, fixed at construction, decides
 * whether links appear in listings at all. IsDriveRoot compares FolderIdentity's device and inode
 * pair with that of "/".
 */
#include "platform/PosixFileSystem.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <system_error>

namespace tarnwell::platform {
namespace {

constexpr char kSeparator = '/';

// The path without trailing separators (the root stays the root), so that a symbolic
// link named with a trailing separator is judged as the link, not as its target.
std::string WithoutTrailingSeparators(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == kSeparator) trimmed.pop_back();
    return trimmed;
}

std::string Joined(const std::string& folder, const std::string& name) {
    // "a/" and "a" both give "a/name".
    if (!folder.empty() && folder.back() == kSeparator) return folder + name;
    return folder + kSeparator + name;
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using Directory = std::unique_ptr<DIR, DirCloser>;

Directory OpenDirectory(const std::string& folder) {
    // An empty folder name lists the current folder.
    Directory dir(::opendir(folder.empty() ? "." : folder.c_str()));
    if (!dir) throw std::system_error(errno, std::generic_category(), folder);
    return dir;
}

// Calls visit(name, isFolder, isRegular) for every entry but "." and "..". Links are judged by
// their target (and isRegular stays false for them), or left out unless `followLinks`; an
// entry that vanished in the meantime is left out.
template <class Visit>
void ForEachEntry(const std::string& folder, bool followLinks, Visit visit) {
    Directory dir = OpenDirectory(folder);
    while (true) {
        // readdir returns null both at the end and on failure; errno is cleared first so that only
        // a real failure leaves it nonzero.
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (entry == nullptr) {
            if (errno != 0) throw std::system_error(errno, std::generic_category(), folder);
            return;
        }
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        bool isFolder = entry->d_type == DT_DIR;
        // The listing already says this is a link, so it is skipped without any stat call.
        if (!followLinks && entry->d_type == DT_LNK) continue;
        // DT_UNKNOWN comes from file systems that do not fill d_type; the type must then come from
        // stat.
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            if (!followLinks) {
                struct stat own {};
                // For an unknown type the entry's own mode decides: a link is still left out, and
                // an entry that lstat cannot find has vanished since it was read.
                if (::lstat(Joined(folder, name).c_str(), &own) != 0 || S_ISLNK(own.st_mode)) {
                    continue;
                }
            }
            struct stat target {};
            // stat follows the link, so a link to a folder is listed as a folder.
            if (::stat(Joined(folder, name).c_str(), &target) == 0) {
                isFolder = S_ISDIR(target.st_mode);
            } else {
                struct stat link {};
                if (::lstat(Joined(folder, name).c_str(), &link) != 0) continue;
                isFolder = false;  // a dangling link is listed among the files
            }
        }
        // isRegular comes from d_type alone, so a regular file on a file system reporting
        // DT_UNKNOWN is passed as false.
        visit(name, isFolder, entry->d_type == DT_REG);
    }
}

// The attribute value of an entry from its own lstat, and from its target's stat for a link.
std::uint32_t AttributesOf(const std::string& trimmed, const struct stat& own) {
    std::uint32_t value = 0;
    struct stat judged = own;
    if (S_ISLNK(own.st_mode)) {
        value |= attributes::kReparsePoint;
        // For a dangling link the link's own mode is judged, so it gets kReparsePoint but neither
        // kDirectory nor kArchive.
        if (::stat(trimmed.c_str(), &judged) != 0) judged = own;
    }
    if (S_ISDIR(judged.st_mode)) value |= attributes::kDirectory;
    if (S_ISREG(judged.st_mode)) value |= attributes::kArchive;
    // A regular file ".profile" with mode 0444 gets kArchive, kReadOnly and kHidden.
    if ((judged.st_mode & S_IWUSR) == 0) value |= attributes::kReadOnly;
    // A name that begins with a dot is hidden.
    const std::size_t slash = trimmed.rfind(kSeparator);
    // trimmed has no trailing separator, so "dir/.git/" yields ".git"; for "/" the name is empty
    // and never hidden.
    const std::string_view name =
        std::string_view(trimmed).substr(slash == std::string::npos ? 0 : slash + 1);
    if (name.starts_with('.')) value |= attributes::kHidden;
    return value;
}

}  // namespace

bool PosixFileSystem::PathExists(const std::string& path) {
    struct stat info {};
    // stat follows links, so a dangling link counts as absent; an empty path is false without a
    // call.
    return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

bool PosixFileSystem::IsFolder(const std::string& path) {
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool PosixFileSystem::IsExistingFile(const std::string& path) {
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::uint32_t PosixFileSystem::Attributes(const std::string& path) {
    const std::string trimmed = WithoutTrailingSeparators(path);
    struct stat own {};
    // lstat on the trimmed path, so "link/" is judged as the link itself, not its target.
    if (::lstat(trimmed.c_str(), &own) != 0) {
        throw std::system_error(errno, std::generic_category(), path);
    }
    return AttributesOf(trimmed, own);
}

std::optional<std::uint32_t> PosixFileSystem::ExistingFileAttributes(const std::string& path) {
    if (path.empty()) return std::nullopt;
    const std::string trimmed = WithoutTrailingSeparators(path);
    struct stat own {};
    if (::lstat(trimmed.c_str(), &own) != 0) return std::nullopt;
    // A link goes to the base version with the path as given.
    if (S_ISLNK(own.st_mode)) return FileSystem::ExistingFileAttributes(path);
    // Only a regular file named without a trailing separator counts: "file.txt/" and any folder
    // give nullopt.
    if (!S_ISREG(own.st_mode) || trimmed != path) return std::nullopt;
    return AttributesOf(trimmed, own);
}

std::vector<FileSystem::ListedFile> PosixFileSystem::ListFileEntries(const std::string& folder) {
    std::vector<ListedFile> entries;
    try {
        ForEachEntry(folder, followLinks_,
                     [&](const std::string& name, bool isFolder, bool isRegular) {
                         // The third field is false only for names beginning with a dot.
                         if (!isFolder)
                             entries.push_back({name, isRegular, !name.starts_with('.')});
                     });
    } catch (const std::system_error& e) {
        const std::error_code code = e.code();
        // A folder that is missing, denied or not a folder gives an empty list; any other failure
        // propagates, and entries already gathered are dropped.
        if (code != std::errc::no_such_file_or_directory && code != std::errc::permission_denied &&
            code != std::errc::not_a_directory) {
            throw;
        }
        return {};
    }
    return entries;
}

bool PosixFileSystem::IsDriveRoot(const std::string& path) {
    const auto folder = FolderIdentity(path);
    // A path that is no folder gives nullopt and so false; a link to "/" counts as the root, since
    // stat follows it.
    return folder && folder == FolderIdentity(std::string(1, kSeparator));
}

std::vector<std::string> PosixFileSystem::ListSubfolders(const std::string& folder) {
    std::vector<std::string> names;
    // No catch here, unlike ListFiles: a folder that cannot be opened throws std::system_error to
    // the caller.
    ForEachEntry(folder, followLinks_, [&](const std::string& name, bool isFolder, bool) {
        if (isFolder) names.push_back(name);
    });
    return names;
}

std::vector<std::string> PosixFileSystem::ListFiles(const std::string& folder) {
    std::vector<std::string> names;
    try {
        ForEachEntry(folder, followLinks_, [&](const std::string& name, bool isFolder, bool) {
            if (!isFolder) names.push_back(name);
        });
    } catch (const std::system_error& e) {
        const std::error_code code = e.code();
        if (code != std::errc::no_such_file_or_directory && code != std::errc::permission_denied &&
            code != std::errc::not_a_directory) {
            throw;
        }
        return {};
    }
    return names;
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> PosixFileSystem::FolderIdentity(
    const std::string& folder) {
    struct stat info {};
    if (folder.empty() || ::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return std::nullopt;
    }
    return std::pair<std::uint64_t, std::uint64_t>(info.st_dev, info.st_ino);
}

}  // namespace tarnwell::platform
