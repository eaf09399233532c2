/*
 * Turns the text of /proc/self/cgroup into the folders whose limits apply to the process. For each
 * membership line, AddTheWayUp lists the group's folder and every folder above it under the mount.
 * The two readers supply that text and a limit file's first line, giving an empty string when the
 * file cannot be opened.
 */
#include "platform/Cgroups.h"

#include <fstream>
#include <iterator>

namespace tarnwell::platform {
namespace {

// The folder `group` under `mount` and every folder above it up to `mount` itself.
void AddTheWayUp(std::vector<CgroupFolder>& folders, const std::string& mount, std::string group,
                 bool v2) {
    while (true) {
        folders.push_back({mount + group, v2});
        // With mount M and group "/a/b", this adds M/a/b, M/a, then M itself once the group
        // becomes empty; a group of "/" adds only M/.
        if (group.empty() || group == "/") break;
        const std::size_t slash = group.rfind('/');
        group.erase(slash == std::string::npos ? 0 : slash);
    }
}

bool NamesController(std::string_view controllers, std::string_view wanted) {
    for (std::string_view rest = controllers; !rest.empty();) {
        const std::size_t comma = rest.find(',');
        // Controllers are comma-separated: "cpu,cpuacct" matches "cpuacct" as a whole item, but
        // not "cpu" inside "cpuacct".
        if (rest.substr(0, comma) == wanted) return true;
        rest.remove_prefix(comma == std::string_view::npos ? rest.size() : comma + 1);
    }
    return false;
}

}  // namespace

std::vector<CgroupFolder> CgroupFolders(const std::string& root, std::string_view membership,
                                        std::string_view v1Controller) {
    std::vector<CgroupFolder> folders;
    while (!membership.empty()) {
        const std::size_t newline = membership.find('\n');
        const std::string_view line = membership.substr(0, newline);
        membership.remove_prefix(newline == std::string_view::npos ? membership.size()
                                                                   : newline + 1);
        // "ID:CONTROLLERS:PATH"; the path may itself hold colons.
        const std::size_t first = line.find(':');
        const std::size_t second =
            first == std::string_view::npos ? first : line.find(':', first + 1);
        // A line with fewer than two colons is skipped.
        if (second == std::string_view::npos) continue;
        const std::string_view controllers = line.substr(first + 1, second - first - 1);
        const std::string group(line.substr(second + 1));
        if (group.find("/..") != std::string::npos) continue;  // not a path under the mount
        // Hierarchy ID "0" with an empty controller list marks a v2 group.
        if (line.substr(0, first) == "0" && controllers.empty()) {
            // Both mounts are listed whether or not either exists.
            for (const std::string& mount : {root, root + "/unified"}) {
                AddTheWayUp(folders, mount, group, true);
            }
        } else if (!v1Controller.empty() && NamesController(controllers, v1Controller)) {
            AddTheWayUp(folders, root + "/" + std::string(v1Controller), group, false);
        }
    }
    return folders;
}

std::string OwnCgroupMembership() {
    std::ifstream in("/proc/self/cgroup");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ReadFirstLine(const std::string& path) {
    std::ifstream in(path);
    std::string text;
    std::getline(in, text);
    return text;
}

}  // namespace tarnwell::platform
