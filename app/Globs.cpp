/*
 * Decides whether a path relative to a searched folder passes a list of globs, where a leading '!'
 * excludes and other patterns include. A pattern holding a slash is matched against the whole
 * relative path, and any other against its last name only; FNM_PATHNAME keeps '*' from crossing a
 * slash.
 */
#include "app/Globs.h"

#include <fnmatch.h>

#include <algorithm>

namespace tarnwell {
namespace {

bool Matches(const std::string& pattern, const std::string& text) {
    return ::fnmatch(pattern.c_str(), text.c_str(), FNM_PATHNAME) == 0;
}

bool HasSlash(const std::string& pattern) {
    return pattern.find('/') != std::string::npos;
}

std::string_view NameOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

Globs::Globs(const std::vector<std::string>& patterns) {
    for (const std::string& pattern : patterns) {
        if (!pattern.empty() && pattern.front() == '!') {
            exclude_.push_back(pattern.substr(1));
        } else {
            include_.push_back(pattern);
        }
    }
}

bool Globs::Takes(std::string_view relative) const {
    const std::string path(relative);
    const std::string name(NameOf(relative));
    const auto matches = [&](const std::string& pattern) {
        return Matches(pattern, HasSlash(pattern) ? path : name);
    };
    // Any include pattern must match; with no include patterns, every path passes this step.
    if (!include_.empty() && std::none_of(include_.begin(), include_.end(), matches)) {
        return false;
    }
    for (const std::string& pattern : exclude_) {
        if (matches(pattern)) return false;
        if (HasSlash(pattern)) continue;
        // A folder on the way: "!drafts" leaves out everything below a folder "drafts".
        for (std::size_t from = 0, slash; (slash = path.find('/', from)) != std::string::npos;
             from = slash + 1) {
            // Tests each folder on the way but never the file name itself: "a/drafts/x.txt" with
            // "!drafts" tests "a", then "drafts", and is left out.
            if (Matches(pattern, path.substr(from, slash - from))) return false;
        }
    }
    return true;
}

std::string PathBelow(std::string_view folder, std::string_view file) {
    while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
    if (file.size() > folder.size() && file.substr(0, folder.size()) == folder) {
        std::string_view rest = file.substr(folder.size());
        // A shared prefix that ends mid-name, such as folder "/docs" and file "/docsold/f", is not
        // below the folder, so only the file's name is kept.
        if (folder != "/" && !rest.empty() && rest.front() != '/') return std::string(NameOf(file));
        while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
        return std::string(rest);
    }
    return std::string(NameOf(file));
}

}  // namespace tarnwell
