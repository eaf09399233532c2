/*
 * Matches --glob patterns against paths below a folder given. The constructor sorts each pattern
 * into include_ or exclude_ and trims its outer slashes. Takes first requires a match among the
 * including patterns, if there are any. It then rejects the path when an excluding pattern matches
 * the file or any folder on its way. A pattern with a slash is compared segment by segment, and a
 * pattern without one only against a last name.
 */
#include "inputs/Globs.h"

#include <fnmatch.h>

#include <algorithm>

namespace tarnwell {
namespace {

// Splits at every '/' and keeps empty segments: "a//b" gives "a", "", "b", and "" gives one empty
// segment.
std::vector<std::string_view> Segments(std::string_view path) {
    std::vector<std::string_view> segments;
    for (;;) {
        const std::size_t slash = path.find('/');
        segments.push_back(path.substr(0, slash));
        if (slash == std::string_view::npos) return segments;
        path.remove_prefix(slash + 1);
    }
}

bool SegmentMatches(std::string_view pattern, std::string_view name) {
    // Flags 0 are enough because a segment never holds a '/'; the copies supply the terminating
    // zero that fnmatch needs.
    return ::fnmatch(std::string(pattern).c_str(), std::string(name).c_str(), 0) == 0;
}

// Segment by segment; a "**" segment stands for any number of folders, none included.
bool SegmentsMatch(const std::vector<std::string_view>& pattern, std::size_t p,
                   const std::vector<std::string_view>& path, std::size_t at) {
    for (; p < pattern.size(); ++p, ++at) {
        if (pattern[p] == "**") {
            for (std::size_t skip = at; skip <= path.size(); ++skip) {
                if (SegmentsMatch(pattern, p + 1, path, skip)) return true;
            }
            return false;
        }
        if (at >= path.size() || !SegmentMatches(pattern[p], path[at])) return false;
    }
    // The whole path must be used up: "a" does not match "a/b".
    return at == path.size();
}

bool PathMatches(std::string_view pattern, std::string_view path) {
    return SegmentsMatch(Segments(pattern), 0, Segments(path), 0);
}

bool HasSlash(std::string_view pattern) {
    return pattern.find('/') != std::string_view::npos;
}

std::string_view NameOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

Globs::Globs(const std::vector<std::string>& patterns) {
    for (const std::string& pattern : patterns) {
        std::string_view kept = pattern;
        const bool excludes = !kept.empty() && kept.front() == '!';
        // At least one character is kept, so "/" stays "/", and "!" with nothing after it adds an
        // empty excluding pattern.
        if (excludes) kept.remove_prefix(1);
        // "/a" is "a" from the folder given; "a/" is a folder, matched as such below.
        while (kept.size() > 1 && kept.front() == '/') kept.remove_prefix(1);
        while (kept.size() > 1 && kept.back() == '/') kept.remove_suffix(1);
        (excludes ? exclude_ : include_).emplace_back(kept);
    }
}

bool Globs::Takes(std::string_view path) const {
    const std::string_view name = NameOf(path);
    const auto matches = [&](std::string_view pattern, std::string_view text) {
        return HasSlash(pattern) ? PathMatches(pattern, text) : SegmentMatches(pattern, name);
    };
    // An including pattern is matched only against the file, never against its folders, so
    // "drafts" alone does not take the files below a folder "drafts".
    if (!include_.empty() &&
        std::none_of(include_.begin(), include_.end(),
                     [&](const std::string& pattern) { return matches(pattern, path); })) {
        return false;
    }
    for (const std::string& pattern : exclude_) {
        if (matches(pattern, path)) return false;
        // A folder on the way: "!drafts" leaves out everything below a folder "drafts",
        // "!sub/deep" everything below the folder "sub/deep".
        for (std::size_t slash = path.find('/'); slash != std::string_view::npos;
             slash = path.find('/', slash + 1)) {
            // Each prefix ending before a '/': for "x/drafts/n.txt" these are "x" and "x/drafts",
            // and "!drafts" matches the name of the second.
            const std::string_view folder = path.substr(0, slash);
            if (HasSlash(pattern) ? PathMatches(pattern, folder)
                                  : SegmentMatches(pattern, NameOf(folder))) {
                return false;
            }
        }
    }
    return true;
}

std::string PathBelow(std::string_view folder, std::string_view file) {
    while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
    // A file equal to the folder, or shorter than it, gets its name.
    if (file.size() > folder.size() && file.substr(0, folder.size()) == folder) {
        std::string_view rest = file.substr(folder.size());
        // A shared prefix that is not a whole folder: with folder "a", "ab/c" is not below it and
        // gives "c".
        if (folder != "/" && !rest.empty() && rest.front() != '/') return std::string(NameOf(file));
        while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
        return std::string(rest);
    }
    return std::string(NameOf(file));
}

}  // namespace tarnwell
