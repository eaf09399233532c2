#pragma once

#include "platform/Platform.h"

namespace tarnwell::platform {

// The file system as the folder walk sees it, through POSIX calls (no toolkit), so the
// command line can expand folders too. Attribute values are synthesised from the mode
// bits: 16 for a folder, 32 for a regular file, +2 for a name beginning with ".", +1 when
// the owner may not write, +1024 for a symbolic link. Names come in listing order.
// With `followLinks` false, listings leave symbolic links out (files and folders alike),
// so a walk reads each file under its real path only.
class PosixFileSystem : public FileSystem {
  public:
    explicit PosixFileSystem(bool followLinks = true) : followLinks_(followLinks) {}
    bool PathExists(const std::string& path) override;
    bool IsFolder(const std::string& path) override;
    bool IsExistingFile(const std::string& path) override;
    std::uint32_t Attributes(const std::string& path) override;
    bool IsDriveRoot(const std::string& path) override;
    std::vector<std::string> ListSubfolders(const std::string& folder) override;
    // Empty when the folder cannot be opened (missing, denied, not a folder).
    std::vector<std::string> ListFiles(const std::string& folder) override;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> FolderIdentity(
        const std::string& folder) override;
    // The entry types come from the folder listing; no file is queried on its own.
    std::vector<ListedFile> ListFileEntries(const std::string& folder) override;
    // One lstat for a file that is no link.
    std::optional<std::uint32_t> ExistingFileAttributes(const std::string& path) override;

  private:
    bool followLinks_;
};

}  // namespace tarnwell::platform
