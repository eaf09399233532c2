#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarnwell::platform {

// A folder of a cgroup hierarchy that holds the limits of a group the process belongs to
// (or of a group enclosing it).
struct CgroupFolder {
    std::string path;
    bool v2 = false;  // the unified hierarchy (memory.max, cpu.max); else a v1 controller's
};

// Every folder whose limits bind a process, from its own group up to each hierarchy's
// root: `membership` is the text of its /proc/PID/cgroup, `root` the folder the cgroup file
// systems are mounted under (/sys/fs/cgroup). A v2 group ("0::PATH") is looked up in `root`
// and in `root`/unified; a v1 group only for `v1Controller` (e.g. "memory"), in
// `root`/CONTROLLER, and for none when it is empty. A path that leaves its mount is skipped.
std::vector<CgroupFolder> CgroupFolders(const std::string& root, std::string_view membership,
                                        std::string_view v1Controller);

// The text of /proc/self/cgroup; empty where there is none.
std::string OwnCgroupMembership();

// The first line of a small file such as a cgroup limit; empty when it cannot be read.
std::string ReadFirstLine(const std::string& path);

}  // namespace tarnwell::platform
