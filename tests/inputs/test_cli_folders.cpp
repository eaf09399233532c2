// tarnwell-extract with folders: the expanded list and the run over it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "tests/inputs/TempTree.h"

namespace tarnwell {
namespace {

using Paths = std::vector<std::string>;

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Quoted(const std::string& argument) {
    std::string quoted = "'";
    for (char c : argument) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

class ExtractFoldersTest : public ::testing::Test {
  protected:
    // Runs the real program with the arguments, capturing both streams.
    Result Run(const Paths& arguments) {
        std::string command = TARNWELL_EXTRACT;
        for (const std::string& argument : arguments) command += " " + Quoted(argument);
        const std::string out = tree.Path("stdout");
        const std::string err = tree.Path("stderr");
        command += " >" + Quoted(out) + " 2>" + Quoted(err);
        const int raw = std::system(command.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(out), Slurp(err)};
    }
    std::string P(const std::string& relative) { return tree.Path(relative); }

    testing::TempTree tree;
};

TEST_F(ExtractFoldersTest, ListFilesPrintsTheExpandedListInOrder) {
    tree.File("in/b.txt");
    tree.File("in/a.TXT");
    tree.File("in/.hidden.txt");
    tree.File("in/~lock.txt");
    tree.File("in/notes.md");
    tree.File("in/sub/c.txt");
    tree.File("loose/~draft.txt");
    const Result all = Run({"--list-files", P("in"), P("loose/~draft.txt"), P("none.txt")});
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(all.out, P("in/a.TXT") + "\n" + P("in/b.txt") + "\n" + P("in/notes.md") + "\n" +
                           P("in/sub/c.txt") + "\n" + P("loose/~draft.txt") + "\n" + P("none.txt") +
                           "\n");

    const Result text = Run({"--list-files", "--ext", "txt", P("in/")});
    EXPECT_EQ(text.out, P("in/a.TXT") + "\n" + P("in/b.txt") + "\n" + P("in/sub/c.txt") + "\n");
    const Result dotted = Run({"--list-files", "--ext", ".txt", P("in")});
    EXPECT_EQ(dotted.status, 0);
    EXPECT_EQ(dotted.out, "");
}

TEST_F(ExtractFoldersTest, ExtractsFromEveryFileOfTheTree) {
    tree.File("in/one.txt", "Ann Lee\r\n12 Elm St\r\nSalem, OR 97301\r\n");
    tree.File("in/deeper/two.txt", "Bo Chan\n9 Oak Ave\nDover, DE 19901-2020\n");
    tree.File("in/skip.csv", "Nobody\nNowhere, KS 66002\n");
    const Result result = Run({"--ext", "txt", "--mode", "2", P("in")});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "12 Elm St\nSalem, OR 97301\n9 Oak Ave\nDover, DE 19901-2020\n");
}

TEST_F(ExtractFoldersTest, FolderWithoutMatchingFilesIsNothingToDo) {
    tree.File("in/a.csv");
    const Result result = Run({"--ext", "txt", P("in")});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("No files added."), std::string::npos) << result.err;
}

}  // namespace
}  // namespace tarnwell
