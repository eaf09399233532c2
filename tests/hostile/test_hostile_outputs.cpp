// Targets that refuse the results: a full disk, a missing folder, a read-only file, and a
// clipboard that never takes the text. One report each; nothing earlier is lost.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "Hostile.h"
#include "engine/ProcedureTags.h"
#include "output/OutputTarget.h"
#include "output/ResultsCommands.h"
#include "tests/output/Fakes.h"

namespace tarnwell {
namespace {

using hostile::Lines;
using hostile::RunExtract;
using hostile::Slurp;

bool IsCharacterDevice(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
}

class HostileOutputTest : public ::testing::Test {
  protected:
    void SetUp() override { input = tree.File("in.txt", "1 A St, Elm WA 98001\n"); }
    std::string P(const std::string& relative) { return tree.Path(relative); }

    testing::TempTree tree;
    std::string input;
};

TEST_F(HostileOutputTest, ExtractToAFullDiskFailsOnceAndTheDeviceStays) {
    if (!IsCharacterDevice("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    for (const char* format : {"rows", "text", "csv", "clipboard"}) {
        SCOPED_TRACE(format);
        const auto run =
            RunExtract({"--format", format, "--output", "/dev/full", input}, tree.Root(), 20);
        EXPECT_EQ(run.status, 2);
        const std::vector<std::string> reports = Lines(run.err);
        ASSERT_EQ(reports.size(), 1u) << run.err;
        EXPECT_NE(reports[0].find("No space left on device"), std::string::npos) << reports[0];
        EXPECT_TRUE(IsCharacterDevice("/dev/full"));
    }
}

TEST_F(HostileOutputTest, ExtractToAMissingFolderFailsOnceAndCreatesNothing) {
    const auto run = RunExtract({"--output", P("missing/out.txt"), input}, tree.Root(), 20);
    EXPECT_EQ(run.status, 2);
    ASSERT_EQ(Lines(run.err).size(), 1u) << run.err;
    EXPECT_NE(run.err.find("No such file or directory"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(P("missing")));
}

// Whoever may write the file may replace it: root overwrites a read-only file, as its
// plain write would, and the file keeps its read-only mode.
TEST_F(HostileOutputTest, ReadOnlyFileIsReplacedOnlyByWhoMayWriteIt) {
    const std::string target = tree.File("out.txt", "earlier results\n");
    ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
    const bool mayWrite = ::access(target.c_str(), W_OK) == 0;
    const auto run = RunExtract({"--output", target, input}, tree.Root(), 20);
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0444u);
    if (mayWrite) {
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(Slurp(target), "1 A St, Elm WA 98001\n");
    } else {
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("Permission denied"), std::string::npos) << run.err;
        EXPECT_EQ(Slurp(target), "earlier results\n");
    }
}

// Someone else's read-only file in a folder anyone may write to: renaming over it would
// succeed, but its owner said it is not to be changed, so the replacement is refused.
TEST_F(HostileOutputTest, ReadOnlyFileOfAnotherUserIsNotReplacedThroughTheFolder) {
    const std::string target = tree.File("theirs.txt", "earlier results\n");
    ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
    ASSERT_EQ(::chmod(tree.Root().c_str(), 0777), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // As an ordinary user when the test runs as root; as the same user otherwise.
        if (::geteuid() == 0 && ::setuid(65534) != 0) ::_exit(3);
        try {
            ReplacingFile file(target);
            ::_exit(1);  // accepted: wrong
        } catch (const std::system_error& e) {
            ::_exit(e.code() == std::errc::permission_denied ? 0 : 2);
        }
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "this system lets root become no other user";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Slurp(target), "earlier results\n");
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tree.Root()),
                            std::filesystem::directory_iterator()),
              2);
}

// The window's save commands: the confirmed save to a full disk, a missing folder or a
// read-only file gives one report at most, and the device is never replaced.
TEST_F(HostileOutputTest, SaveCommandsToHostileTargets) {
    if (!IsCharacterDevice("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    const std::string readOnly = tree.File("kept.txt", "earlier results\n");
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    const bool rootMayWrite = ::access(readOnly.c_str(), W_OK) == 0;
    struct Case {
        std::string path;
        int reports;
    };
    const std::vector<Case> cases = {
        {"/dev/full", 1}, {P("missing/out.txt"), 1}, {readOnly, rootMayWrite ? 0 : 1}};
    for (const Case& c : cases) {
        for (const bool comma : {false, true}) {
            SCOPED_TRACE(c.path + (comma ? " comma" : " spaced"));
            testing::FakePlatform p;
            testing::FakeResults results({"1 A St, Elm WA 98001"});
            ResultsListCommands commands(results, p.services, p.progress, p.reporter);
            p.dialogs.savePath = c.path;
            p.dialogs.answer = platform::Answer::Yes;
            if (comma) {
                commands.PushButton4_Click();
            } else {
                commands.PushButton6_Click();
            }
            EXPECT_EQ(p.reporter.entries.size(), std::size_t(c.reports));
            EXPECT_EQ(results.RowCount(), 1u);
            EXPECT_TRUE(IsCharacterDevice("/dev/full"));
            EXPECT_FALSE(std::filesystem::exists(P("missing")));
        }
    }
}

// A clipboard that never takes the text: the copy says so once, and does not claim the
// results were copied.
TEST(HostileClipboardTest, UnavailableClipboardIsReportedOnceInsteadOfConfirmed) {
    testing::FakePlatform p;
    testing::FakeResults results({"1 A St, Elm WA 98001"});
    ResultsListCommands commands(results, p.services, p.progress, p.reporter);
    p.clipboard.failures = 1 << 20;
    commands.PushButton9_Click();
    ASSERT_EQ(p.reporter.entries.size(), 1u);
    EXPECT_EQ(p.reporter.entries[0].tag, tags::kPushButton9);
    EXPECT_EQ(p.reporter.entries[0].line, 100);
    EXPECT_EQ(p.reporter.entries[0].description, "The clipboard is not available");
    EXPECT_TRUE(p.dialogs.messages.empty());
    EXPECT_EQ(results.RowCount(), 1u);
}

}  // namespace
}  // namespace tarnwell
