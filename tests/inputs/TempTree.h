/*
 * Makes a uniquely named folder under the system temporary folder when built, and removes it with
 * everything under it when destroyed. Copying is deleted, so only one object ever removes a given
 * tree. The helpers build paths below that root and create folders, files (with any missing parent
 * folders) and symbolic links there, returning the full path.
 */
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace tarnwell::testing {

// A real folder tree under the temporary folder, removed with everything in it at the end.
class TempTree {
  public:
    TempTree() {
        // mkdtemp rewrites the six X's in place, so the name must end in them and be a writable
        // buffer.
        std::string templ = (std::filesystem::temp_directory_path() / "tarnwell-XXXXXX").string();
        if (::mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        root_ = templ;
    }
    ~TempTree() {
        // Unreadable folders made by a test must become readable again to be removed.
        std::error_code ignored;
        for (auto it = std::filesystem::recursive_directory_iterator(
                 root_, std::filesystem::directory_options::skip_permission_denied, ignored);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
            // chmod follows links, so links to folders are skipped; each folder is opened up as it
            // is met, before the iterator descends into it.
            if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
                ::chmod(it->path().c_str(), 0755);
            }
        }
        ::chmod(root_.c_str(), 0755);
        std::filesystem::remove_all(root_, ignored);
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::string& Root() const { return root_; }
    std::string Path(const std::string& relative) const { return root_ + "/" + relative; }

    std::string Folder(const std::string& relative) const {
        std::filesystem::create_directories(Path(relative));
        return Path(relative);
    }
    std::string File(const std::string& relative, const std::string& content = "text\n") const {
        std::filesystem::create_directories(std::filesystem::path(Path(relative)).parent_path());
        std::ofstream(Path(relative), std::ios::binary) << content;
        return Path(relative);
    }
    void Link(const std::string& target, const std::string& relative) const {
        std::filesystem::create_symlink(target, Path(relative));
    }

  private:
    std::string root_;
};

}  // namespace tarnwell::testing
