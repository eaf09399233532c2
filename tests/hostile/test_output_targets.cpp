// What --output may and may not do to the file it names: devices, descriptor links,
// redirected files, files of other users, hard links, attributes, links that lead nowhere,
// runs that read nothing, interrupts, closed standard streams and full disks.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "Hostile.h"
#include "output/OutputTarget.h"

namespace tarnwell {
namespace {

using hostile::Clock;
using hostile::Lines;
using hostile::SecondsSince;
using hostile::Slurp;

// The single line the input file holds; the checks expect a successful run to leave exactly this
// text in its target.
constexpr const char* kRow = "1 A St, Elm WA 98001\n";
// Owner given to files and links that must belong to someone else; only root may chown, so every
// case that needs it is skipped for other users.
constexpr uid_t kNobody = 65534;

// Outcome of one child run: its exit code and the standard error text it left in the error file.
struct Finished {
    int status = -1;  // exit status; -1 when the program did not exit
    std::string err;
};

// Runs tarnwell-extract with `arguments`; `prepare` sets up the child's descriptors before
// the program starts (standard error goes to `errPath` unless `prepare` says otherwise).
pid_t Start(const std::vector<std::string>& arguments, const std::string& errPath,
            const std::function<void()>& prepare) {
    // The program path comes from the TARNWELL_EXTRACT macro and is both what execv runs and the
    // child's argv[0].
    std::vector<std::string> argv = {TARNWELL_EXTRACT};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // raw points into argv's strings, so argv must not change after this loop; the trailing null
    // is what execv needs to find the end.
    std::vector<char*> raw;
    for (std::string& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    // After the fork only the child rewires descriptors 0, 1 and 2 (null input, null output, the
    // error file); the parent's standard streams stay as they were.
    const pid_t child = ::fork();
    if (child == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open("/dev/null", O_WRONLY);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        // Only the originals above 2 are closed: if an open landed on 0, 1 or 2 because that slot
        // was free, closing it would undo the dup2 just made.
        for (int fd : {in, out, err}) {
            if (fd > 2) ::close(fd);
        }
        // prepare runs in the child after the standard rewiring and before execv, so it can
        // replace or close any of 0 to 2 and the program inherits exactly that; nothing it does
        // reaches the test process.
        if (prepare) prepare();
        ::execv(raw[0], raw.data());
        ::_exit(127);
    }
    // The parent returns at once without waiting; the caller must reap the child with Wait or
    // waitpid.
    return child;
}

// Polls every 2 ms; a child still running after 60 seconds is killed with SIGKILL and reaped, so a
// hung run fails its status check instead of hanging the test.
Finished Wait(pid_t child, const std::string& errPath) {
    Finished finished;
    int status = 0;
    const auto start = Clock::now();
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (SecondsSince(start) > 60) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            break;
        }
        ::usleep(2000);
    }
    // A child ended by a signal, including the SIGKILL above, reports -1, which matches no
    // expected exit code.
    finished.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Read only after the child is reaped, so every line it wrote is in the file.
    finished.err = Slurp(errPath);
    return finished;
}

// The error file sits in the scratch folder and is removed after reading, so each run starts with
// an empty one and the folder keeps only what the program itself left.
Finished RunWith(const std::vector<std::string>& arguments, const std::string& scratch,
                 const std::function<void()>& prepare = {}) {
    const std::string errPath = scratch + "/extract.err";
    const Finished finished = Wait(Start(arguments, errPath, prepare), errPath);
    ::unlink(errPath.c_str());
    return finished;
}

// lstat, so a link reports itself rather than its target; on failure info stays zeroed, so a
// missing path shows as mode 0 and inode 0, which the case loop relies on.
struct stat Stat(const std::string& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info;
}

// Names beginning with a dot in a folder: a temporary file left behind.
std::vector<std::string> HiddenEntries(const std::string& folder) {
    // Only the folder's direct entries are listed; the case loop expects none after a run, and the
    // interrupt test waits for exactly one during it.
    std::vector<std::string> hidden;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.front() == '.') hidden.push_back(name);
    }
    return hidden;
}

// Each test gets a fresh temporary tree; SetUp writes one input file holding kRow.
class OutputTargetTest : public ::testing::Test {
  protected:
    void SetUp() override { input = tree.File("in/input.txt", kRow); }
    // Maps a path relative to the tree's root to a full path without creating anything;
    // in/missing.txt is never made.
    std::string P(const std::string& relative) { return tree.Path(relative); }

    testing::TempTree tree;
    std::string input;
};

// One case of the table: `make` builds the target in its own folder and returns the
// --output argument, `inputs` are read, `check` judges the target afterwards.
struct TargetCase {
    std::string name;
    std::function<std::string(const std::string& folder)> make;  // empty: skip the case
    // Runs inside the child just before the program starts, given the case folder; used to put a
    // prepared file on standard output.
    std::function<void(const std::string& folder)> prepareChild;
    // Expected exit code; it also decides whether the earlier contents must survive and whether
    // the inode check applies.
    int status;
    std::function<void(const std::string& folder, const Finished& run)> check;
    // When true the run is given a file that does not exist instead of the real input.
    bool inputIsMissing = false;
};

// Each case runs in its own folder caseN, N being its index in the table, so the cases cannot see
// each other's files.
TEST_F(OutputTargetTest, EachKindOfTargetKeepsWhatItShould) {
    // Earlier contents placed in targets; checks compare against it to tell an untouched file from
    // a rewritten one.
    const std::string old = "earlier results\n";
    std::vector<TargetCase> cases;

    // Makes a character device node in the case folder; if this user may not, /dev/null is used
    // instead, and the check makes the same choice by whether the node exists.
    cases.push_back({"a device of the test's own",
                     [&](const std::string& f) {
                         const std::string node = f + "/null";
                         if (::mknod(node.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0) {
                             return node;
                         }
                         return std::string("/dev/null");
                     },
                     {},
                     0,
                     [&](const std::string& f, const Finished&) {
                         const std::string node =
                             std::filesystem::exists(f + "/null") ? f + "/null" : "/dev/null";
                         EXPECT_TRUE(S_ISCHR(Stat(node).st_mode));
                     }});

    // A descriptor link to the file the shell opened: appended to under ">>", written
    // after what the script wrote first under ">", never replaced.
    for (const char* link : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
        for (const bool append : {true, false}) {
            cases.push_back({std::string(link) + (append ? " under >>" : " after a header under >"),
                             [&, link](const std::string& f) {
                                 // tree.File takes a path relative to the root, so the root and
                                 // its slash are stripped from the absolute folder; the same idiom
                                 // recurs below.
                                 tree.File(f.substr(tree.Root().size() + 1) + "/redirected", old);
                                 return std::string(link);
                             },
                             [append](const std::string& f) {
                                 // Opens the prepared file with O_APPEND or O_TRUNC as the shell
                                 // would for ">>" or ">", and puts it on descriptor 1. Under ">" a
                                 // header is written first, so the run must write after it rather
                                 // than at offset 0; a failed header write exits 126 and fails the
                                 // status check.
                                 const std::string path = f + "/redirected";
                                 const int fd =
                                     ::open(path.c_str(), O_WRONLY | (append ? O_APPEND : O_TRUNC));
                                 ::dup2(fd, 1);
                                 ::close(fd);
                                 if (!append) {
                                     if (::write(1, "header\n", 7) != 7) ::_exit(126);
                                 }
                             },
                             0,
                             [&, append](const std::string& f, const Finished&) {
                                 // Under ">>" the earlier text stays before the row; under ">" the
                                 // header stays before it.
                                 EXPECT_EQ(Slurp(f + "/redirected"),
                                           (append ? old : std::string("header\n")) + kRow);
                             }});
        }
    }

    // Owned by kNobody through chown, which only root can do; the check asks that the contents
    // were replaced but owner and group were not.
    cases.push_back({"a file of another user",
                     [&](const std::string& f) {
                         const std::string path = f + "/theirs";
                         tree.File(path.substr(tree.Root().size() + 1), old);
                         if (::geteuid() != 0 || ::chown(path.c_str(), kNobody, kNobody) != 0) {
                             return std::string();
                         }
                         return path;
                     },
                     {},
                     0,
                     [&](const std::string& f, const Finished&) {
                         EXPECT_EQ(Slurp(f + "/theirs"), kRow);
                         EXPECT_EQ(Stat(f + "/theirs").st_uid, kNobody);
                         EXPECT_EQ(Stat(f + "/theirs").st_gid, kNobody);
                     }});

    // Both names must show the new row and still share one inode with a link count of 2, so the
    // file was written in place, not swapped for a new one.
    cases.push_back({"a file with a second hard link",
                     [&](const std::string& f) {
                         const std::string path = f + "/linked";
                         tree.File(path.substr(tree.Root().size() + 1), old);
                         EXPECT_EQ(::link(path.c_str(), (f + "/second").c_str()), 0);
                         return path;
                     },
                     {},
                     0,
                     [&](const std::string& f, const Finished&) {
                         EXPECT_EQ(Slurp(f + "/linked"), kRow);
                         EXPECT_EQ(Slurp(f + "/second"), kRow);
                         EXPECT_EQ(Stat(f + "/linked").st_ino, Stat(f + "/second").st_ino);
                         EXPECT_EQ(Stat(f + "/linked").st_nlink, 2u);
                     }});

    // setxattr fails where the file system has no user attributes, and the case is then skipped;
    // the check asks that the four-byte value survived the rewrite.
    cases.push_back(
        {"a file with an extended attribute",
         [&](const std::string& f) {
             const std::string path = f + "/tagged";
             tree.File(path.substr(tree.Root().size() + 1), old);
             if (::setxattr(path.c_str(), "user.origin", "kept", 4, 0) != 0) {
                 return std::string();  // not on this file system
             }
             return path;
         },
         {},
         0,
         [&](const std::string& f, const Finished&) {
             EXPECT_EQ(Slurp(f + "/tagged"), kRow);
             char value[16] = {};
             EXPECT_EQ(::getxattr((f + "/tagged").c_str(), "user.origin", value, sizeof value), 4);
             EXPECT_STREQ(value, "kept");
         }});

    // Mode 04750 on the test's own file; the check expects 0750, the set-user-ID bit dropped and
    // the other permission bits kept.
    cases.push_back({"a file of one's own with the set-user-ID bit",
                     [&](const std::string& f) {
                         const std::string path = f + "/program";
                         tree.File(path.substr(tree.Root().size() + 1), old);
                         ::chmod(path.c_str(), 04750);
                         return path;
                     },
                     {},
                     0,
                     [&](const std::string& f, const Finished&) {
                         EXPECT_EQ(Slurp(f + "/program"), kRow);
                         EXPECT_EQ(Stat(f + "/program").st_mode & 07777, 0750u);
                     }});

    // The output is named through a relative link; the file behind it gets the row and keeps mode
    // 0640, and the link stays a link.
    cases.push_back({"a plain file of one's own, through a link",
                     [&](const std::string& f) {
                         const std::string path = f + "/plain";
                         tree.File(path.substr(tree.Root().size() + 1), old);
                         ::chmod(path.c_str(), 0640);
                         EXPECT_EQ(::symlink("plain", (f + "/alias").c_str()), 0);
                         return f + "/alias";
                     },
                     {},
                     0,
                     [&](const std::string& f, const Finished&) {
                         EXPECT_EQ(Slurp(f + "/plain"), kRow);
                         EXPECT_EQ(Stat(f + "/plain").st_mode & 07777, 0640u);
                         EXPECT_TRUE(S_ISLNK(Stat(f + "/alias").st_mode));
                     }});

    // Expected exit 2 with one error line; the link stays and nothing is created at the name it
    // points to.
    cases.push_back({"a dangling link",
                     [&](const std::string& f) {
                         EXPECT_EQ(::symlink("nowhere", (f + "/dangling").c_str()), 0);
                         return f + "/dangling";
                     },
                     {},
                     2,
                     [&](const std::string& f, const Finished& run) {
                         EXPECT_TRUE(S_ISLNK(Stat(f + "/dangling").st_mode));
                         EXPECT_FALSE(std::filesystem::exists(f + "/nowhere"));
                         EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
                     }});

    // Two links pointing at each other; both must survive as links with one error line.
    cases.push_back({"a looping link",
                     [&](const std::string& f) {
                         EXPECT_EQ(::symlink("loop-b", (f + "/loop-a").c_str()), 0);
                         EXPECT_EQ(::symlink("loop-a", (f + "/loop-b").c_str()), 0);
                         return f + "/loop-a";
                     },
                     {},
                     2,
                     [&](const std::string& f, const Finished& run) {
                         EXPECT_TRUE(S_ISLNK(Stat(f + "/loop-a").st_mode));
                         EXPECT_TRUE(S_ISLNK(Stat(f + "/loop-b").st_mode));
                         EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
                     }});

    // A world-writable sticky folder holds a link owned by kNobody pointing at the test's file;
    // lchown needs root. The run must refuse with "Permission denied" and leave the file it points
    // to unchanged.
    cases.push_back({"another user's link in a shared sticky folder",
                     [&](const std::string& f) {
                         const std::string victim = f + "/victim";
                         tree.File(victim.substr(tree.Root().size() + 1), old);
                         const std::string shared = f + "/shared";
                         ::mkdir(shared.c_str(), 0777);
                         ::chmod(shared.c_str(), 01777);
                         EXPECT_EQ(::symlink(victim.c_str(), (shared + "/link").c_str()), 0);
                         if (::geteuid() != 0 ||
                             ::lchown((shared + "/link").c_str(), kNobody, kNobody) != 0) {
                             return std::string();
                         }
                         return shared + "/link";
                     },
                     {},
                     2,
                     [&](const std::string& f, const Finished& run) {
                         EXPECT_EQ(Slurp(f + "/victim"), old);
                         EXPECT_NE(run.err.find("Permission denied"), std::string::npos) << run.err;
                     }});

    // make returns this marker instead of an empty string because an empty return means skip; the
    // case loop turns it back into the empty name before running.
    cases.push_back({"an empty name",
                     [&](const std::string&) { return std::string("\x01"); },
                     {},
                     2,
                     [&](const std::string&, const Finished&) {}});

    // The last field sends a missing input, so no file is read; the target must keep its earlier
    // text and the message says why it was not written.
    cases.push_back(
        {"a run that read no file",
         [&](const std::string& f) {
             tree.File(f.substr(tree.Root().size() + 1) + "/kept", old);
             return f + "/kept";
         },
         {},
         2,
         [&](const std::string& f, const Finished& run) {
             EXPECT_EQ(Slurp(f + "/kept"), old);
             EXPECT_NE(run.err.find("not written: no input file was read"), std::string::npos)
                 << run.err;
         },
         true});

    for (const TargetCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = tree.Folder("case" + std::to_string(&c - cases.data()));
        std::string target = c.make(folder);
        // Cases whose setup could not be made here are reported on standard output and skipped.
        if (target.empty()) {
            std::printf("[ SKIPPED  ] %s: not possible for this user or file system\n",
                        c.name.c_str());
            continue;
        }
        if (target == "\x01") target.clear();  // the empty name itself
        // Taken before the run; earlier contents are kept only for a regular file, for comparison
        // when the run fails.
        const struct stat was = Stat(target);
        const std::string before = S_ISREG(was.st_mode) ? Slurp(target) : "";
        const std::string read = c.inputIsMissing ? P("in/missing.txt") : input;
        // The child's extra setup is wrapped so cases without one pass an empty function.
        const Finished run = RunWith({"--output", target, read}, folder, [&] {
            if (c.prepareChild) c.prepareChild(folder);
        });
        EXPECT_EQ(run.status, c.status) << run.err;
        c.check(folder, run);
        // No dot-named entry may be left in the case folder, whatever the outcome.
        EXPECT_EQ(HiddenEntries(folder), std::vector<std::string>{});
        // What was in place stays the same file, whatever happened to its contents.
        if (!target.empty() && was.st_ino != 0 && c.status == 0 && !S_ISLNK(was.st_mode) &&
            c.name.find("plain") == std::string::npos &&
            c.name.find("set-user-ID") == std::string::npos) {
            // Applies only to successful runs on something that existed and was not a link; the
            // cases named "plain" and "set-user-ID" are left out of this check.
            EXPECT_EQ(Stat(target).st_ino, was.st_ino);
        }
        // A failed run leaves an existing regular file byte for byte as it was.
        if (c.status != 0 && S_ISREG(was.st_mode)) {
            EXPECT_EQ(Slurp(target), before);
        }
    }
}

// An interrupted run removes its temporary file and ends with 128 + the signal; the old
// output stays. The run is held mid-way by a standard error nobody reads: its error lines
// fill the pipe and the next one waits.
TEST_F(OutputTargetTest, InterruptedRunLeavesNoTemporaryFile) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        const std::string folder = tree.Folder("signal" + std::to_string(signal));
        const std::string target =
            tree.File(folder.substr(tree.Root().size() + 1) + "/out.txt", "earlier results\n");
        std::vector<std::string> arguments = {"--output", target, input};
        // The real input first, then 3000 missing files, each adding an error line; with no reader
        // on the pipe the program blocks partway with its temporary file in place.
        for (int i = 0; i < 3000; ++i) arguments.push_back(P("in/missing.txt"));
        int pipe[2];
        ASSERT_EQ(::pipe(pipe), 0);
        // The error file is /dev/null, and prepare then puts the pipe's write end on descriptor 2
        // and closes both original ends in the child.
        const pid_t child = Start(arguments, "/dev/null", [&] {
            ::dup2(pipe[1], 2);
            ::close(pipe[0]);
            ::close(pipe[1]);
        });
        ::close(pipe[1]);
        const auto start = Clock::now();
        while (HiddenEntries(folder).empty() && SecondsSince(start) < 60) ::usleep(2000);
        ASSERT_EQ(HiddenEntries(folder).size(), 1u);
        ASSERT_EQ(::kill(child, signal), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ::close(pipe[0]);
        ASSERT_TRUE(WIFEXITED(status));
        // 128 + the signal with a normal exit means the program caught the signal and ended
        // itself, after cleaning up.
        EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
        EXPECT_EQ(HiddenEntries(folder), std::vector<std::string>{});
        EXPECT_EQ(Slurp(target), "earlier results\n");
    }
}

// The temporary files of outputs not yet committed are what an interrupt or a closing
// window removes; a committed output is the target itself and stays.
TEST_F(OutputTargetTest, UnfinishedOutputsAreRemovedOnRequest) {
    // Each live ReplacingFile holds one hidden temporary file beside its target;
    // RemoveUnfinishedOutputs deletes both while the objects still exist.
    const std::string target = tree.File("out.txt", "earlier results\n");
    {
        ReplacingFile first(target);
        ReplacingFile second(P("new.txt"));
        EXPECT_EQ(HiddenEntries(tree.Root()).size(), 2u);
        RemoveUnfinishedOutputs();
        EXPECT_EQ(HiddenEntries(tree.Root()), std::vector<std::string>{});
    }
    // Once committed the output is the target itself, so a later RemoveUnfinishedOutputs leaves
    // the written bytes; new.txt never appears because its writer was not committed.
    ReplacingFile done(target);
    ASSERT_EQ(::write(done.fd(), "x\n", 2), 2);
    done.Commit();
    RemoveUnfinishedOutputs();
    EXPECT_EQ(Slurp(target), "x\n");
    EXPECT_FALSE(std::filesystem::exists(P("new.txt")));
}

// With standard error closed, the error lines cannot land in the output file, which
// would take its descriptor.
TEST_F(OutputTargetTest, ClosedStandardStreamsTakeNoOutput) {
    // The missing file comes first, so an error line is written before any row; had it gone to the
    // output file, its contents would not equal kRow.
    const std::string target = P("out.txt");
    const Finished run =
        RunWith({"--output", target, P("in/missing.txt"), input}, tree.Root(), [] { ::close(2); });
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(Slurp(target), kRow);
}

// With standard output closed (">&-"), rows have nowhere to go: the run says so and
// fails, whether they go to standard output itself or to one of its names; a run that
// finds no row loses nothing and says nothing.
TEST_F(OutputTargetTest, ClosedStandardOutputIsAFailureOnceRowsCome) {
    // Holds a line with no address, so the run finds no row: exit 1 and nothing on standard error.
    const std::string empty = tree.File("in/empty.txt", "no address here\n");
    struct Case {
        std::vector<std::string> arguments;
        int status;
    };
    const Case cases[] = {
        {{input}, 2},
        {{"--format", "jsonl", input}, 2},
        {{"--format", "text", input}, 2},
        {{"--output", "/dev/stdout", input}, 2},
        {{"--list-files", input}, 2},
        {{empty}, 1},
    };
    for (const Case& c : cases) {
        // Descriptor 1 is closed in the child only.
        const Finished run = RunWith(c.arguments, tree.Root(), [] { ::close(1); });
        EXPECT_EQ(run.status, c.status) << c.arguments.front();
        if (c.status != 2) {
            EXPECT_EQ(run.err, "");
            continue;
        }
        // Each failing run must say so in exactly one line naming the closed descriptor.
        ASSERT_EQ(Lines(run.err).size(), 1u) << run.err;
        EXPECT_NE(run.err.find("Bad file descriptor"), std::string::npos) << run.err;
    }
}

// A full disk ends the run at the first failed write: the file after it is never read.
// Listing the files to a full disk says so.
TEST_F(OutputTargetTest, FullDiskStopsTheRunAndIsReportedOnce) {
    // Skipped where /dev/full is missing or not a character device.
    struct stat full {};
    if (::stat("/dev/full", &full) != 0 || !S_ISCHR(full.st_mode)) {
        GTEST_SKIP() << "no /dev/full here";
    }
    std::string many;
    // 60000 rows, so writing cannot fit in a buffer and fails while the file is read; the missing
    // file named after it would add a second error line if it were ever reached.
    for (int i = 0; i < 60000; ++i) many += std::to_string(i) + " Elm St, Elm WA 98001\n";
    const std::string big = tree.File("in/many.txt", many);
    const Finished run = RunWith({"--output", "/dev/full", big, P("in/missing.txt")}, tree.Root());
    EXPECT_EQ(run.status, 2);
    ASSERT_EQ(Lines(run.err).size(), 1u) << run.err;
    EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << run.err;

    // Standard output itself is put on /dev/full for the listing run.
    const Finished list = RunWith({"--list-files", tree.Folder("in")}, tree.Root(), [] {
        const int fd = ::open("/dev/full", O_WRONLY);
        ::dup2(fd, 1);
        ::close(fd);
    });
    EXPECT_EQ(list.status, 2);
    ASSERT_EQ(Lines(list.err).size(), 1u) << list.err;
    EXPECT_NE(list.err.find("No space left on device"), std::string::npos) << list.err;
}

}  // namespace
}  // namespace tarnwell
