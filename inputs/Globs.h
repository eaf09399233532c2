#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarnwell {

// The --glob patterns: a file a folder adds is taken when it matches one of the patterns
// that include (or there are none) and none of those that exclude ("!PATTERN"). A pattern
// without a '/' is matched against the file's name (an excluding one also against each
// folder name between the folder given and the file), a pattern with one against the
// file's path below the folder given (an excluding one also against each folder on the
// way). '*', '?' and [...] as in the shell; '*' does not match a '/', a "**" between
// slashes matches any number of folders ("**/*.md" matches "a/b/n.md" and "n.md");
// letter case counts.
class Globs {
  public:
    explicit Globs(const std::vector<std::string>& patterns);
    bool Empty() const { return include_.empty() && exclude_.empty(); }
    // `relative`: the file's path below the folder given.
    bool Takes(std::string_view relative) const;

  private:
    std::vector<std::string> include_;
    std::vector<std::string> exclude_;
};

// The path of `file` below `folder`, as a folder listing forms it ("a/" or "a//" and
// "a/b/c.txt" give "b/c.txt"); the file's name when it does not lie below.
std::string PathBelow(std::string_view folder, std::string_view file);

}  // namespace tarnwell
