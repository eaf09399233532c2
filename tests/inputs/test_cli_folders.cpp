// tarnwell-extract with folders: the expanded list and the run over it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "tests/inputs/TempTree.h"
#include "tests/support/RunProgram.h"

namespace tarnwell {
namespace {

using Paths = std::vector<std::string>;

using testing::ProgramResult;
using testing::ReadWholeFile;
using testing::ShellQuoted;

class ExtractFoldersTest : public ::testing::Test {
  protected:
    // Runs the real program with the arguments, capturing both streams.
    ProgramResult Run(const Paths& arguments) {
        // Each argument is shell-quoted so names with spaces, tildes or non-ASCII characters reach
        // the program whole; the tree's root, with a trailing slash, is the working folder.
        std::string command = TARNWELL_EXTRACT;
        for (const std::string& argument : arguments) command += " " + ShellQuoted(argument);
        return testing::RunProgram(command, tree.Path(""));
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
    // The folder expands to its own files, then its sub-folder's, with its dot and tilde files
    // dropped; a tilde file named directly is kept, and a path that does not exist is still listed
    // as given.
    const ProgramResult all = Run({"--list-files", P("in"), P("loose/~draft.txt"), P("none.txt")});
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(all.out, P("in/a.TXT") + "\n" + P("in/b.txt") + "\n" + P("in/notes.md") + "\n" +
                           P("in/sub/c.txt") + "\n" + P("loose/~draft.txt") + "\n" + P("none.txt") +
                           "\n");

    // --ext matches regardless of case, so a.TXT stays and notes.md goes; the trailing slash on
    // the folder yields no doubled separator.
    const ProgramResult text = Run({"--list-files", "--ext", "txt", P("in/")});
    EXPECT_EQ(text.out, P("in/a.TXT") + "\n" + P("in/b.txt") + "\n" + P("in/sub/c.txt") + "\n");
    const ProgramResult dotted = Run({"--list-files", "--ext", ".txt", P("in")});
    EXPECT_EQ(dotted.out, text.out);  // the dot may be written or not
}

// Folders named in any script are listed and read: Cyrillic, CJK, emoji.
TEST_F(ExtractFoldersTest, FoldersOfAnyScriptAreListedAndRead) {
    const Paths folders = {"\u041f\u0438\u0441\u044c\u043c\u0430", "\u4f4f\u6240", "\U0001F4EC"};
    std::string expected;
    for (const std::string& name : folders) {
        tree.File("in/" + name + "/a.txt", "Salem, OR 97301\n");
        expected += P("in/" + name + "/a.txt") + "\n";
    }
    const ProgramResult listed = Run({"--list-files", P("in")});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.out, expected);
    const ProgramResult read = Run({P("in")});
    EXPECT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(read.out, "Salem, OR 97301\nSalem, OR 97301\nSalem, OR 97301\n");
}

TEST_F(ExtractFoldersTest, ExtractsFromEveryFileOfTheTree) {
    tree.File("in/one.txt", "Ann Lee\r\n12 Elm St\r\nSalem, OR 97301\r\n");
    tree.File("in/deeper/two.txt", "Bo Chan\n9 Oak Ave\nDover, DE 19901-2020\n");
    tree.File("in/skip.csv", "Nobody\nNowhere, KS 66002\n");
    // The CRLF file comes out with plain line ends, skip.csv is left out by --ext, the top
    // folder's file precedes the sub-folder's, and with mode 2 the expected output keeps only the
    // last two lines of each file.
    const ProgramResult result = Run({"--ext", "txt", "--mode", "2", P("in")});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "12 Elm St\nSalem, OR 97301\n9 Oak Ave\nDover, DE 19901-2020\n");
}

TEST_F(ExtractFoldersTest, FolderWithoutMatchingFilesIsNothingToDo) {
    tree.File("in/a.csv");
    const ProgramResult result = Run({"--ext", "txt", P("in")});
    // Status 1, with the message on the error stream, when nothing remains to read.
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("No files added."), std::string::npos) << result.err;
}

}  // namespace
}  // namespace tarnwell
