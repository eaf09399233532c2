#pragma once

// Helpers for the hostile-input tests: a watched run of tarnwell-extract (time, peak
// memory, a hang turned into a failure) and quick makers of large or odd files.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/inputs/TempTree.h"

namespace tarnwell::hostile {

using Clock = std::chrono::steady_clock;

inline double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

inline std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Outcome {
    int status = -1;    // exit status; -1 when killed
    bool hung = false;  // still running at the deadline, then killed
    std::string out;
    std::string err;
    double seconds = 0;
    long peakKilobytes = 0;  // the child's maximum resident set
};

// Runs tarnwell-extract with the arguments, standard output and error into files of
// `scratch`, standard input from /dev/null; kills it after `deadline` seconds.
inline Outcome RunExtract(const std::vector<std::string>& arguments, const std::string& scratch,
                          int deadline = 60) {
    const std::string outPath = scratch + "/extract.out";
    const std::string errPath = scratch + "/extract.err";
    std::vector<std::string> argv = {TARNWELL_EXTRACT};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> raw;
    for (std::string& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);

    const auto start = Clock::now();
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::execv(raw[0], raw.data());
        ::_exit(127);
    }
    Outcome outcome;
    int status = 0;
    rusage usage{};
    while (true) {
        const pid_t done = ::wait4(child, &status, WNOHANG, &usage);
        if (done == child) break;
        if (SecondsSince(start) > deadline) {
            outcome.hung = true;
            ::kill(child, SIGKILL);
            ::wait4(child, &status, 0, &usage);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    outcome.seconds = SecondsSince(start);
    outcome.peakKilobytes = usage.ru_maxrss;
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.out = Slurp(outPath);
    outcome.err = Slurp(errPath);
    return outcome;
}

// Writes `text` into the FIFO at `path` once a reader has opened it, then closes it; gives
// up after `deadline` seconds without a reader. Join the thread after the run.
inline std::thread FeedFifo(const std::string& path, std::string text, int deadline = 20) {
    return std::thread([path, text = std::move(text), deadline] {
        const auto start = Clock::now();
        int fd = -1;
        while ((fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0 &&
               errno == ENXIO && SecondsSince(start) < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (fd < 0) return;
        ::fcntl(fd, F_SETFL, 0);  // blocking writes from here on
        if (::write(fd, text.data(), text.size()) < 0) {
            // the reader went away; the test sees the missing rows
        }
        ::close(fd);
    });
}

// The lines of a text, without their line ends.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find('\n', begin);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    return lines;
}

// A file of `size` bytes that takes no disk space but for `pieces`, each written at its
// offset: the rest reads as NUL bytes.
inline void SparseFile(const std::string& path, off_t size,
                       const std::vector<std::pair<off_t, std::string>>& pieces) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::ftruncate(fd, size) != 0) throw std::runtime_error("cannot make " + path);
    for (const auto& [offset, bytes] : pieces) {
        if (::pwrite(fd, bytes.data(), bytes.size(), offset) !=
            static_cast<ssize_t>(bytes.size())) {
            throw std::runtime_error("cannot write " + path);
        }
    }
    ::close(fd);
}

// Removes a tree of any depth (deeper than the path length limit, too).
inline void RemoveDeepTree(const std::string& path) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::execl("/bin/rm", "rm", "-rf", "--", path.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    if (child > 0) ::waitpid(child, &status, 0);
}

// A chain of `depth` folders named `name` below `root`, made through descriptors so the
// chain may outgrow the path length limit; returns the depth made.
inline int FolderChain(const std::string& root, const std::string& name, int depth) {
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int made = 0;
    for (; fd >= 0 && made < depth; ++made) {
        if (::mkdirat(fd, name.c_str(), 0755) != 0) break;
        const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
    }
    if (fd >= 0) {
        // The deepest folder holds one file.
        const int file = ::openat(fd, "bottom.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (file >= 0) ::close(file);
        ::close(fd);
    }
    return made;
}

}  // namespace tarnwell::hostile
