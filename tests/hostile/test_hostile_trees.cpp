// Folder trees the walk must survive: special files, a crowded folder, a deep tree, link
// loops and names no one should give a file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "Hostile.h"
#include "engine/ProcedureTags.h"
#include "inputs/AddFolder.h"
#include "inputs/PathList.h"
#include "platform/PosixFileSystem.h"

namespace tarnwell {
namespace {

using hostile::Clock;
using hostile::FeedFifo;
using hostile::Lines;
using hostile::RunExtract;
using hostile::SecondsSince;

class ListReporter : public ErrorReporter {
  public:
    void Report(const ErrorReportEntry& entry) override { entries.push_back(entry); }
    std::vector<ErrorReportEntry> entries;
};

// Notes the deepest stack address the walk reaches at its yields.
class StackProbe : public Yielder {
  public:
    StackProbe() {
        const char here = 0;
        top_ = lowest_ = reinterpret_cast<std::uintptr_t>(&here);
    }
    void Yield() override {
        const char here = 0;
        lowest_ = std::min(lowest_, reinterpret_cast<std::uintptr_t>(&here));
    }
    std::size_t Used() const { return top_ - lowest_; }

  private:
    std::uintptr_t top_;
    std::uintptr_t lowest_;
};

class HostileTreeTest : public ::testing::Test {
  protected:
    // The list a drop of the folder builds (no trap: failures are skipped silently), and
    // the same walk under a trap, whose reports are kept.
    std::vector<std::string> Dropped(const std::string& folder) {
        PathList list;
        AddFolder::AddFolderTreeToList(list, files, probe, reporter, folder, AddFolder::kAllFiles,
                                       nullptr);
        return list.Paths();
    }
    std::vector<std::string> Walked(const std::string& folder) {
        PathList list;
        Trap trap(reporter, tags::kPushButton5);
        AddFolder::AddFolderTreeToList(list, files, probe, reporter, folder, AddFolder::kAllFiles,
                                       &trap);
        return list.Paths();
    }
    std::string P(const std::string& relative) { return tree.Path(relative); }

    testing::TempTree tree;
    platform::PosixFileSystem files;
    StackProbe probe;
    ListReporter reporter;
};

TEST_F(HostileTreeTest, FifosAndDevicesInADroppedFolderAreNeitherAddedNorOpened) {
    tree.File("in/a.txt");
    ASSERT_EQ(::mkfifo(P("in/pipe").c_str(), 0644), 0);
    tree.Link("/dev/zero", "in/zero");
    tree.Link("/dev/null", "in/null");
    tree.Link(P("in/pipe"), "in/pipe-link");
    // A device node of its own where the system allows making one.
    ::mknod(P("in/device").c_str(), S_IFCHR | 0644, makedev(1, 3));
    tree.File("in/sub/b.txt");
    ASSERT_EQ(::mkfifo(P("in/sub/pipe").c_str(), 0644), 0);

    const std::vector<std::string> expected = {P("in/a.txt"), P("in/sub/b.txt")};
    EXPECT_EQ(Dropped(P("in")), expected);
    EXPECT_EQ(Walked(P("in")), expected);
    EXPECT_TRUE(reporter.entries.empty());

    // tarnwell-extract, given the folder, reads its two files and nothing else.
    const auto run = RunExtract({"--list-files", P("in")}, tree.Root(), 20);
    ASSERT_FALSE(run.hung);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Lines(run.out), expected);
    // Named directly, a FIFO is read as a stream, as cat reads it.
    std::thread writer = FeedFifo(P("in/pipe"), "9 Fifo Rd, Elm WA 98009\n");
    const auto direct = RunExtract({P("in/pipe"), P("in/a.txt")}, tree.Root(), 20);
    writer.join();
    ASSERT_FALSE(direct.hung);
    EXPECT_EQ(direct.status, 0) << direct.err;
    EXPECT_EQ(direct.out, "9 Fifo Rd, Elm WA 98009\n");
}

TEST_F(HostileTreeTest, AFolderOfAHundredThousandFilesIsListedWholeAndInOrder) {
    constexpr int kFiles = 100000;
    const std::string folder = tree.Folder("crowd");
    auto start = Clock::now();
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(dir, 0);
    char name[32];
    for (int i = 0; i < kFiles; ++i) {
        std::snprintf(name, sizeof name, "f%06d.txt", kFiles - 1 - i);
        const int fd = ::openat(dir, name, O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    ::close(dir);
    const double made = SecondsSince(start);

    start = Clock::now();
    const std::vector<std::string> list = Dropped(folder);
    const double walked = SecondsSince(start);
    std::printf("[ measured ] 100,000 files made in %.2f s, walked in %.2f s\n", made, walked);
    ASSERT_EQ(list.size(), std::size_t(kFiles));
    EXPECT_EQ(list.front(), folder + "/f000000.txt");
    EXPECT_EQ(list.back(), folder + "/f099999.txt");
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
}

// The walk goes one call deeper per level: a thousand levels, and the deepest tree the
// path length limit lets it enter (about 2,000 levels of one-letter names), must fit the
// stack easily, also under the sanitizers; the walk ends at the limit without a word.
TEST_F(HostileTreeTest, AThousandLevelsAreWalkedWithinTheStack) {
    struct Case {
        const char* name;
        int depth;
        bool bottomReached;
    };
    for (const Case& c : {Case{"d", 1000, true}, Case{"e", 2100, false}}) {
        SCOPED_TRACE(c.name);
        const std::string root = tree.Folder(std::string("deep-") + c.name);
        ASSERT_EQ(hostile::FolderChain(root, c.name, c.depth), c.depth);
        const auto start = Clock::now();
        const std::vector<std::string> list = Walked(root);
        std::printf("[ measured ] %d levels of \"%s\" walked in %.2f s, %zu KB of stack\n", c.depth,
                    c.name, SecondsSince(start), probe.Used() / 1024);
        EXPECT_TRUE(reporter.entries.empty());
        ASSERT_EQ(list.size(), c.bottomReached ? 1u : 0u);
        if (c.bottomReached) {
            EXPECT_EQ(std::count(list[0].begin(), list[0].end(), '/'),
                      std::count(root.begin(), root.end(), '/') + c.depth + 1);
        }
        EXPECT_LT(probe.Used(), std::size_t(4) << 20);
        hostile::RemoveDeepTree(root);
    }
}

TEST_F(HostileTreeTest, SymbolicLinkLoopsEndTheWalkAndEveryFileComesOnce) {
    tree.File("top/a.txt");
    tree.File("top/sub/b.txt");
    tree.Link("..", "top/sub/up");         // back to the top
    tree.Link(P("top"), "top/sub/again");  // the top by its full path
    tree.Link("self", "top/self");         // a link to itself
    tree.Link("ping", "top/pong");         // two links naming each other
    tree.Link("pong", "top/ping");
    tree.Link("sub", "top/sub-link");  // a second way into the tree

    const std::vector<std::string> expected = {P("top/a.txt"), P("top/sub/b.txt")};
    EXPECT_EQ(Walked(P("top")), expected);
    EXPECT_EQ(Dropped(P("top")), expected);
    EXPECT_TRUE(reporter.entries.empty());
    const auto run = RunExtract({"--list-files", P("top")}, tree.Root(), 20);
    ASSERT_FALSE(run.hung);
    EXPECT_EQ(Lines(run.out), expected);
}

// Names with line breaks, control characters and bytes that are not UTF-8: the walk takes
// such files and enters such folders, the run reads them, and --list-files keeps one line
// per file by escaping what would break the line.
TEST_F(HostileTreeTest, NamesWithLineBreaksControlsAndInvalidUtf8) {
    const std::string newline = tree.File("odd/new\nline.txt", "1 A St, Elm WA 98001\n");
    const std::string tab = tree.File("odd/tab\there.txt", "2 B St, Elm WA 98002\n");
    const std::string invalid = tree.File("odd/bad\xff\xfe.txt", "3 C St, Elm WA 98003\n");
    tree.File("odd/ctrl\x01\x1b[31m\\.txt", "4 D St, Elm WA 98004\n");
    const std::string inside = tree.File("odd/sub\nfolder/inside.txt");

    const std::vector<std::string> walked = Walked(P("odd"));
    EXPECT_TRUE(reporter.entries.empty());
    ASSERT_EQ(walked.size(), 5u);
    EXPECT_NE(std::find(walked.begin(), walked.end(), newline), walked.end());
    EXPECT_EQ(walked.back(), inside);
    EXPECT_NE(std::find(walked.begin(), walked.end(), invalid), walked.end());

    const auto list = RunExtract({"--list-files", P("odd")}, tree.Root(), 20);
    EXPECT_EQ(list.status, 0) << list.err;
    const std::vector<std::string> lines = Lines(list.out);
    ASSERT_EQ(lines.size(), 5u) << list.out;
    const std::string folder = P("odd/");
    EXPECT_NE(std::find(lines.begin(), lines.end(), folder + "new\\nline.txt"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), folder + "tab\\there.txt"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), folder + "ctrl\\x01\\x1b[31m\\\\.txt"),
              lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), folder + "bad\xff\xfe.txt"), lines.end());
    EXPECT_EQ(lines.back(), folder + "sub\\nfolder/inside.txt");

    const auto run = RunExtract({P("odd")}, tree.Root(), 20);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Lines(run.out).size(), 4u) << run.out;

    // A report names such a file on its one line, escaped as in the list.
    const auto gone = RunExtract({P("odd/gone\nfile.txt"), newline}, tree.Root(), 20);
    EXPECT_EQ(gone.status, 2);
    ASSERT_EQ(Lines(gone.err).size(), 1u) << gone.err;
    EXPECT_EQ(gone.err.rfind("tarnwell-extract: " + folder + "gone\\nfile.txt: ", 0), 0u)
        << gone.err;
}

}  // namespace
}  // namespace tarnwell
