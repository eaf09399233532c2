// "Add All File(s) In Folder" and the folder walk, on an in-memory tree for the attribute
// rules the platform cannot produce and on real temporary trees for the rest.
#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/ProcedureTags.h"
#include "inputs/AddFolder.h"
#include "inputs/InputFileList.h"
#include "inputs/PathList.h"
#include "inputs/Settings.h"
#include "platform/PosixFileSystem.h"
#include "tests/inputs/Fakes.h"
#include "tests/inputs/TempTree.h"

namespace tarnwell {
namespace {

using Paths = std::vector<std::string>;

// Runs the walk of a drop (no trap) over a folder of the in-memory tree.
Paths Walk(fakes::Platform& fake, const std::string& folder, const std::string& pattern = "*.*") {
    PathList list;
    AddFolder::AddFolderTreeToList(list, fake.files, fake.yielder, fake.reporter, folder, pattern,
                                   nullptr);
    return list.Paths();
}

// The command line hears of each folder that could not be listed, once, with its cause;
// the walk leaves it out as before.
TEST(FolderWalkRules, AFolderThatCannotBeListedIsToldOfOnce) {
    fakes::Platform fake;
    fake.files.AddFolder("/A");
    fake.files.AddFile("/A/a");
    fake.files.AddFolder("/A/B");
    fake.files.AddFile("/A/B/b");
    fake.files.AddFolder("/A/C");
    fake.files.AddFile("/A/C/c");
    // Only /A/B fails to list; its file b is lost, while the sibling /A/C is still walked.
    fake.files.FailListing("/A/B", std::errc::permission_denied);
    std::vector<std::pair<std::string, std::error_code>> told;
    PathList list;
    AddFolder::AddFolderTreeToList(list, fake.files, fake.yielder, fake.reporter, "/A", "*.*",
                                   nullptr,
                                   [&](const std::string& folder, const std::error_code& why) {
                                       // The listener is called once per unlisted folder, with the
                                       // folder's path and the listing error.
                                       told.emplace_back(folder, why);
                                   });
    EXPECT_EQ(list.Paths(), (Paths{"/A/a", "/A/C/c"}));
    ASSERT_EQ(told.size(), 1u);
    // The folder reaches the listener with a trailing separator, unlike the window's report below.
    EXPECT_EQ(told[0].first, "/A/B/");
    EXPECT_EQ(told[0].second, std::errc::permission_denied);
    // Without a listener (the window), the same walk, silently.
    EXPECT_EQ(Walk(fake, "/A"), (Paths{"/A/a", "/A/C/c"}));
    // A listing failure is not an error report, with or without a listener.
    EXPECT_TRUE(fake.reporter.entries.empty());
}

// The window's import of a folder tree (the folder button, a dropped folder): hidden files
// and hidden folders below the chosen folder are left out, though a hidden folder chosen
// itself is read; the folders that cannot be listed come in one report, each named with
// its reason; a tree without a file says so.
TEST(FolderImportRules, HiddenLeftOutUnlistedReportedOnceNothingFoundSaid) {
    fakes::Platform fake;
    fake.files.AddFolder("/A");
    fake.files.AddFile("/A/a");
    fake.files.AddFile("/A/.hidden");
    fake.files.AddFolder("/A/.git");
    fake.files.AddFile("/A/.git/config");
    fake.files.AddFolder("/A/B");
    fake.files.AddFile("/A/B/b");
    fake.files.AddFolder("/A/C");
    fake.files.AddFolder("/A/D");
    fake.files.AddFolder("/.dots");
    fake.files.AddFile("/.dots/d");
    fake.files.AddFolder("/empty");
    fake.files.FailListing("/A/C", std::errc::permission_denied);
    fake.files.FailListing("/A/D", std::errc::permission_denied);

    PathList list;
    // The returned count is the files added: /A/a and /A/B/b, with /A/.hidden and everything in
    // /A/.git left out.
    EXPECT_EQ(AddFolder::ImportFolderTree(list, fake.services, fake.reporter, tags::kPushButton5,
                                          "/A", "*.*", nullptr),
              2u);
    EXPECT_EQ(list.Paths(), (Paths{"/A/a", "/A/B/b"}));
    ASSERT_EQ(fake.reporter.entries.size(), 1u);
    const ErrorReportEntry& report = fake.reporter.entries[0];
    EXPECT_EQ(report.tag, tags::kPushButton5);
    // Each unlisted folder is one line of the single report's details, named without a trailing
    // separator and followed by the error's message.
    EXPECT_EQ(report.details, (Paths{"/A/C: cannot list this folder: Permission denied",
                                     "/A/D: cannot list this folder: Permission denied"}));
    // No dialog message, since files were found.
    EXPECT_TRUE(fake.dialogs.messages.empty());

    fake.reporter.entries.clear();
    PathList dots;
    // Returns 1: the hidden-folder rule applies only below the chosen folder.
    EXPECT_EQ(AddFolder::ImportFolderTree(dots, fake.services, fake.reporter, tags::kPushButton5,
                                          "/.dots", "*.*", nullptr),
              1u);
    EXPECT_EQ(dots.Paths(), Paths{"/.dots/d"});  // chosen itself: read

    PathList none;
    EXPECT_EQ(AddFolder::ImportFolderTree(none, fake.services, fake.reporter, tags::kPushButton5,
                                          "/empty", "*.txt", nullptr),
              0u);
    // A count of zero shows this message, naming the pattern and the folder as given.
    EXPECT_EQ(fake.dialogs.messages, Paths{"No files matching *.txt were found in /empty."});
    EXPECT_TRUE(fake.reporter.entries.empty());

    // A chosen folder that cannot be listed is that one report, without the message.
    fake.files.FailListing("/empty", std::errc::permission_denied);
    fake.dialogs.messages.clear();
    AddFolder::ImportFolderTree(none, fake.services, fake.reporter, tags::kPushButton5, "/empty",
                                "*.txt", nullptr);
    ASSERT_EQ(fake.reporter.entries.size(), 1u);
    // The one failure is carried in the report's description.
    EXPECT_EQ(fake.reporter.entries[0].description,
              "/empty: cannot list this folder: Permission denied");
    EXPECT_TRUE(fake.dialogs.messages.empty());
}

TEST(FolderWalkRules, FilesOfEachLevelInTurn) {
    fakes::Platform fake;
    fake.files.AddFolder("/A");
    fake.files.AddFile("/A/a2");
    fake.files.AddFile("/A/a1");
    fake.files.AddFolder("/A/C");
    fake.files.AddFile("/A/C/c1");
    fake.files.AddFolder("/A/B");
    fake.files.AddFile("/A/B/b1");
    fake.files.AddFolder("/A/B/D");
    fake.files.AddFile("/A/B/D/d1");
    // Files come level by level: /A's own files first, then those of B and C, then D's from the
    // next level down, so /A/C/c1 precedes /A/B/D/d1; a1 precedes a2 although a2 was added first.
    EXPECT_EQ(Walk(fake, "/A"), (Paths{"/A/a1", "/A/a2", "/A/B/b1", "/A/C/c1", "/A/B/D/d1"}));
}

TEST(FolderWalkRules, HiddenSystemFoldersAndHiddenArchivedFilesAreLeftOut) {
    fakes::Platform fake;
    fake.files.AddFolder("/A");
    // The second argument is the attribute value. The expected result drops the folders given 22
    // and 1046 and the file given 34, the value SynthesisedAttributes shows for a dot file, while
    // folders given 18 and 1040, its values for a dot folder and a link to a folder, are walked.
    fake.files.AddFolder("/A/sys", 22);
    fake.files.AddFile("/A/sys/x");
    fake.files.AddFolder("/A/junction", 1046);
    fake.files.AddFile("/A/junction/x");
    fake.files.AddFolder("/A/hidden", 18);
    fake.files.AddFile("/A/hidden/x");
    fake.files.AddFolder("/A/link", 1040);
    fake.files.AddFile("/A/link/x");
    fake.files.AddFile("/A/f34", 34);
    fake.files.AddFile("/A/f2", 2);
    fake.files.AddFile("/A/f35", 35);
    fake.files.AddFile("/A/f33", 33);
    EXPECT_EQ(Walk(fake, "/A"), (Paths{"/A/f2", "/A/f33", "/A/f35", "/A/hidden/x", "/A/link/x"}));
}

TEST(FolderWalkRules, ChosenFolderKeepsItsOwnFilesWhateverItsAttributes) {
    fakes::Platform fake;
    // The chosen folder carries 22, the value that kept /A/sys out above; its own file is still
    // taken, but the expected list leaves out its sub-folder's file.
    fake.files.AddFolder("/S", 22);
    fake.files.AddFile("/S/own");
    fake.files.AddFolder("/S/below");
    fake.files.AddFile("/S/below/x");
    EXPECT_EQ(Walk(fake, "/S"), Paths{"/S/own"});
    // The root is walked although its attribute value is 22.
    fakes::Platform rooted;
    // The fake starts with a node for the root; giving it 22 does not stop the walk, its
    // sub-folder included.
    rooted.files.nodes.at("/").attributes = 22;
    rooted.files.AddFolder("/top");
    rooted.files.AddFile("/top/x");
    rooted.files.AddFile("/r");
    EXPECT_EQ(Walk(rooted, "/"), (Paths{"/r", "/top/x"}));
}

TEST(FolderWalkRules, ListingFailures) {
    fakes::Platform fake;
    fake.files.AddFolder("/A");
    fake.files.AddFile("/A/a");
    // Each failing folder gets a file of its own and a deeper sub-folder, to show how far each
    // kind of failure reaches.
    for (const char* name : {"denied", "gone", "broken"}) {
        fake.files.AddFolder(std::string("/A/") + name);
        fake.files.AddFile(std::string("/A/") + name + "/own");
        fake.files.AddFolder(std::string("/A/") + name + "/deeper");
        fake.files.AddFile(std::string("/A/") + name + "/deeper/x");
    }
    fake.files.FailListing("/A/denied", std::errc::permission_denied);
    fake.files.FailListing("/A/gone", std::errc::no_such_file_or_directory);
    fake.files.FailListing("/A/broken", std::errc::io_error);
    // Denied and missing folders leave with everything below; any other failure ends
    // only the listing of sub-folders, so the folder's own files still come.
    EXPECT_EQ(Walk(fake, "/A"), (Paths{"/A/a", "/A/broken/own"}));
    // None of the three failures is reported.
    EXPECT_TRUE(fake.reporter.entries.empty());
}

TEST(FolderWalkRules, EverySubfolderNameIsWalkedWhateverItsCharacters) {
    fakes::Platform fake;
    fake.files.AddFolder("/A");
    // In the fake's listing order.
    const std::string names[] = {"caf\u00e9", "ctl\x01",     "del\x7f", "euro\u20ac",
                                 "han\u4e2d", "quote\u201d", "what?",   "~temp"};
    Paths expected;
    for (const std::string& name : names) {
        fake.files.AddFolder("/A/" + name);
        fake.files.AddFile("/A/" + name + "/x");
        expected.push_back("/A/" + name + "/x");
    }
    // Even ~temp is walked: a leading tilde keeps a file out, not a folder.
    EXPECT_EQ(Walk(fake, "/A"), expected);
}

TEST(FolderWalkRules, YieldsForEveryFolderOpenedAndSubfolderMet) {
    fakes::Platform fake;
    fake.files.AddFolder("/A");
    fake.files.AddFolder("/A/B");
    fake.files.AddFolder("/A/C");
    fake.files.AddFolder("/A/B/D");
    Walk(fake, "/A");
    // Opened: A, B, C, D (4). Met below: B, C, D (3). Kept on the way back: D at the
    // second level, then B, C and D at the first (4).
    EXPECT_EQ(fake.yielder.count, 11);
}

TEST(FolderWalkRules, UnexpectedFailureIsReportedWithTheWalksTag) {
    fakes::Platform fake;
    fake.files.AddFolder("/A");
    fake.files.AddFolder("/A/B");
    fake.files.AddFile("/A/B/x");
    fake.yielder.onYield = [&] {
        // The first yield throws; the walk reports it once and carries on, so /A/B/x is still
        // found.
        if (fake.yielder.count == 1) throw std::runtime_error("Out of stack space");
    };
    EXPECT_EQ(Walk(fake, "/A"), Paths{"/A/B/x"});
    ASSERT_EQ(fake.reporter.entries.size(), 1u);
    EXPECT_EQ(fake.reporter.entries[0].tag, tags::kGetSubDirectories);
    EXPECT_EQ(fake.reporter.entries[0].line, 114);
    EXPECT_EQ(fake.reporter.entries[0].description, "Out of stack space");
}

// The real file system: a tree under the temporary folder.
class RealTreeTest : public ::testing::Test {
  protected:
    // Walks the real disk: fake is a PlatformOf the POSIX file system, so fake.files reads the
    // temporary tree while the yielder and reporter stay fakes.
    Paths Walk(const std::string& folder, const std::string& pattern = "*.*") {
        PathList list;
        AddFolder::AddFolderTreeToList(list, fake.files, fake.yielder, fake.reporter, folder,
                                       pattern, nullptr);
        return list.Paths();
    }
    std::string P(const std::string& relative) { return tree.Path(relative); }

    testing::TempTree tree;
    fakes::PlatformOf<platform::PosixFileSystem> fake;
};

TEST_F(RealTreeTest, OrderAcrossLevelsAndListingOrderWithinEach) {
    tree.File("A/a2.txt");
    tree.File("A/A1.txt");
    tree.File("A/C/c1.txt");
    tree.File("A/b/b1.txt");
    tree.File("A/b/D/d1.txt");
    tree.File("A/b/E/e1.txt");
    tree.File("A/C/F/f1.txt");
    // Within a level the expected order is not plain byte order, since b precedes C; across levels
    // all files of A come first, then those of b and C, then D, E and F.
    EXPECT_EQ(Walk(P("A")), (Paths{P("A/A1.txt"), P("A/a2.txt"), P("A/b/b1.txt"), P("A/C/c1.txt"),
                                   P("A/b/D/d1.txt"), P("A/b/E/e1.txt"), P("A/C/F/f1.txt")}));
}

TEST_F(RealTreeTest, ExtensionPatterns) {
    tree.File("A/one.txt");
    tree.File("A/two.TXT");
    tree.File("A/three.txt.bak");
    tree.File("A/README");
    tree.File("A/sub/four.csv");
    struct Case {
        std::string pattern;
        Paths expected;
    };
    // *.txt matches two.TXT regardless of case but not three.txt.bak; *.* also takes README, which
    // has no dot, and four.csv below.
    const Case cases[] = {
        {"*.txt", {P("A/one.txt"), P("A/two.TXT")}},
        {"*.*",
         {P("A/one.txt"), P("A/README"), P("A/three.txt.bak"), P("A/two.TXT"),
          P("A/sub/four.csv")}},
        {"*..txt", {}},  // an answer typed with a leading dot
        {"*.csv", {P("A/sub/four.csv")}},
    };
    for (const Case& c : cases) EXPECT_EQ(Walk(P("A"), c.pattern), c.expected) << c.pattern;
}

TEST_F(RealTreeTest, DotFilesTildeFilesAndDotFolders) {
    tree.File("A/.hidden");
    tree.File("A/~$lock.txt");
    tree.File("A/kept~.txt");
    tree.File("A/.config/inside.txt");  // a hidden folder is walked
    tree.File("A/~backup/inside.txt");  // so is a folder whose name begins with "~"
    const std::string readOnlyDotFile = tree.File("A/.readonly");
    ::chmod(readOnlyDotFile.c_str(), 0444);  // 35, not 34: taken
    // Kept: the read-only dot file and kept~.txt; left out: .hidden and ~$lock.txt, whose names
    // start with a dot or a tilde.
    EXPECT_EQ(Walk(P("A")), (Paths{P("A/.readonly"), P("A/kept~.txt"), P("A/.config/inside.txt"),
                                   P("A/~backup/inside.txt")}));
}

// Cyrillic, CJK, emoji, typographic quotes, question marks and control characters: the
// file system gave the names, so the walk enters them all.
TEST_F(RealTreeTest, FoldersOfAnyNameAreWalked) {
    const std::vector<std::string> folders = {
        "ok",          "tab\there", "what?",        "\u041c\u043e\u0441\u043a\u0432\u0430",
        "\u2019quote", "\u20ac",    "\u65e5\u672c", "\U0001F600"};
    for (const std::string& name : folders) tree.File("A/" + name + "/x.txt");
    tree.File("A/\u65e5\u672c/\u6771\u4eac/\U0001F4E6.txt");
    Paths expected;
    for (const std::string& name : folders) expected.push_back(P("A/" + name + "/x.txt"));
    expected.push_back(P("A/\u65e5\u672c/\u6771\u4eac/\U0001F4E6.txt"));
    EXPECT_EQ(Walk(P("A")), expected);
}

TEST_F(RealTreeTest, SymbolicLinkLoopsEndAtTheFirstVisit) {
    tree.File("A/a.txt");
    tree.File("A/B/b.txt");
    // The relative target .. resolves from A/B to A, making a loop; A/link reaches B by a second
    // name; neither adds a path in the expected result.
    tree.Link("..", "A/B/up");                 // back to A
    tree.Link(P("A/B"), "A/link");             // B a second time, through another name
    tree.Link(P("A/a.txt"), "A/B/alias.txt");  // a link to a file is a file
    EXPECT_EQ(Walk(P("A")), (Paths{P("A/a.txt"), P("A/B/alias.txt"), P("A/B/b.txt")}));
}

TEST_F(RealTreeTest, BrokenLinksFifosAndMissingFolders) {
    tree.File("A/a.txt");
    tree.Link(P("A/nowhere"), "A/dangling.txt");
    // A FIFO named like a text file is still not listed, nor is the dangling link; a missing
    // folder gives an empty list and no report.
    ASSERT_EQ(::mkfifo(P("A/pipe.txt").c_str(), 0644), 0);
    EXPECT_EQ(Walk(P("A")), Paths{P("A/a.txt")});
    EXPECT_TRUE(Walk(P("missing")).empty());
    EXPECT_TRUE(fake.reporter.entries.empty());
}

TEST_F(RealTreeTest, FolderRemovedDuringTheWalkContributesNothing) {
    tree.File("A/a.txt");
    tree.File("A/B/b.txt");
    tree.File("A/B/C/c.txt");
    tree.File("A/D/d.txt");
    // The first yield removes A/B with its sub-folder C, then clears the callback so this runs
    // once; nothing of B or C comes through.
    fake.yielder.onYield = [&] {
        std::filesystem::remove_all(P("A/B"));
        fake.yielder.onYield = nullptr;
    };
    EXPECT_EQ(Walk(P("A")), (Paths{P("A/a.txt"), P("A/D/d.txt")}));
    EXPECT_TRUE(fake.reporter.entries.empty());
}

TEST_F(RealTreeTest, UnreadableFolderContributesNothing) {
    // The superuser can read a folder with no permission bits, so the test could not fail as
    // meant.
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    tree.File("A/a.txt");
    tree.File("A/closed/x.txt");
    tree.File("A/closed/deeper/y.txt");
    tree.File("A/open/z.txt");
    ::chmod(P("A/closed").c_str(), 0);
    EXPECT_EQ(Walk(P("A")), (Paths{P("A/a.txt"), P("A/open/z.txt")}));
    EXPECT_TRUE(fake.reporter.entries.empty());
}

TEST_F(RealTreeTest, TrailingSeparatorsAndTheRootGiveSingleSeparators) {
    tree.File("A/a.txt");
    tree.File("A/B/b.txt");
    EXPECT_EQ(Walk(P("A/")), (Paths{P("A/a.txt"), P("A/B/b.txt")}));
    // Repeated trailing separators collapse to one in every joined path.
    EXPECT_EQ(Walk(P("A//")), (Paths{P("A/a.txt"), P("A/B/b.txt")}));
}

TEST_F(RealTreeTest, SynthesisedAttributes) {
    // A PosixFileSystem of its own, asked directly rather than through the fake.
    platform::PosixFileSystem files;
    const std::string plain = tree.File("a.txt");
    const std::string dot = tree.File(".a");
    const std::string readOnly = tree.File("r.txt");
    ::chmod(readOnly.c_str(), 0444);
    const std::string folder = tree.Folder("dir");
    const std::string dotFolder = tree.Folder(".dir");
    tree.Link(folder, "dirlink");
    tree.Link(plain, "filelink");
    // Each kind of entry gets its own attribute value; a trailing separator on a folder does not
    // change it.
    EXPECT_EQ(files.Attributes(plain), 32u);
    EXPECT_EQ(files.Attributes(dot), 34u);
    EXPECT_EQ(files.Attributes(readOnly), 33u);
    EXPECT_EQ(files.Attributes(folder), 16u);
    EXPECT_EQ(files.Attributes(folder + "/"), 16u);
    EXPECT_EQ(files.Attributes(dotFolder), 18u);
    EXPECT_EQ(files.Attributes(P("dirlink/")), 1040u);
    EXPECT_EQ(files.Attributes(P("filelink")), 1056u);
    // A missing path throws std::system_error rather than returning a value.
    EXPECT_THROW(files.Attributes(P("none")), std::system_error);
    EXPECT_TRUE(files.IsDriveRoot("/"));
    // A doubled separator still counts as the root.
    EXPECT_TRUE(files.IsDriveRoot("//"));
    EXPECT_FALSE(files.IsDriveRoot(folder));
    // IsFolder and IsExistingFile follow links to their targets.
    EXPECT_TRUE(files.IsFolder(P("dirlink")));
    EXPECT_FALSE(files.IsFolder(plain));
    EXPECT_TRUE(files.IsExistingFile(P("filelink")));
    EXPECT_FALSE(files.IsExistingFile(folder));
    EXPECT_TRUE(files.PathExists(plain));
    EXPECT_FALSE(files.PathExists(""));
    EXPECT_FALSE(files.PathExists(P("none")));
}

// The button: the extension question, the folder dialog, the settings and the busy state.
class AddAllFilesTest : public RealTreeTest {
  protected:
    Settings settings{fake.store};
    PathList list;
    // import is declared after list and settings, so both are built before it is given them.
    FolderImport import{list, fake.services, settings, fake.reporter};
};

TEST_F(AddAllFilesTest, AsksForTheExtensionThenTheFolder) {
    tree.File("A/x.txt");
    tree.File("A/y.csv");
    fake.dialogs.inputAnswer = "csv";
    fake.dialogs.browseAnswer = P("A");
    import.PushButton5_Click();
    // The extension is asked first, with this prompt and the default txt, since no extension was
    // saved yet.
    EXPECT_EQ(fake.dialogs.inputPrompts,
              Paths{"Enter file extension to load:\r\r(* for all files, txt for all text "
                    "files, pdf for all PDF files, etc.)"});
    EXPECT_EQ(fake.dialogs.inputDefaults, Paths{"txt"});
    EXPECT_EQ(fake.dialogs.browsePrompts, Paths{"Please select folder:"});
    // With no saved LastFolder the folder dialog opens with an empty initial path.
    EXPECT_EQ(fake.dialogs.browseInitials, Paths{""});
    EXPECT_EQ(list.Paths(), Paths{P("A/y.csv")});
    EXPECT_EQ(fake.store.values["Extension"], "csv");
    // Both answers are saved, and the pointer is busy for the import and back to default after it.
    EXPECT_EQ(fake.store.values["LastFolder"], P("A"));
    using platform::PointerState;
    EXPECT_EQ(fake.pointer.history, (std::vector{PointerState::Busy, PointerState::Default}));

    // The next press offers the last answer and folder.
    import.PushButton5_Click();
    EXPECT_EQ(fake.dialogs.inputDefaults.back(), "csv");
    EXPECT_EQ(fake.dialogs.browseInitials.back(), P("A"));
    // A second import of the same folder appends its file again.
    EXPECT_EQ(list.Paths(), (Paths{P("A/y.csv"), P("A/y.csv")}));  // duplicates allowed
}

TEST_F(AddAllFilesTest, CancelledQuestionOrFolderStopsEarly) {
    fake.store.values["LastFolder"] = "/before";
    // Cancelling (nullopt) or an empty answer stops before the folder dialog and saves no
    // extension.
    fake.dialogs.inputAnswer = std::nullopt;
    import.PushButton5_Click();
    fake.dialogs.inputAnswer = "";
    import.PushButton5_Click();
    EXPECT_TRUE(fake.dialogs.browsePrompts.empty());
    EXPECT_EQ(fake.store.values.count("Extension"), 0u);

    fake.dialogs.inputAnswer = ".txt";
    fake.dialogs.browseAnswer = "";
    import.PushButton5_Click();
    EXPECT_EQ(fake.store.values["Extension"], ".txt");  // kept although the folder was not
    EXPECT_EQ(fake.store.values["LastFolder"], "/before");
    // With the folder cancelled the pointer never turns busy and nothing is added.
    EXPECT_TRUE(fake.pointer.history.empty());
    EXPECT_TRUE(list.Paths().empty());
}

TEST_F(AddAllFilesTest, RemovalWaitsWhileTheImportRuns) {
    tree.File("A/a.txt");
    tree.File("A/B/b.txt");
    // An entry from before, selected, to see whether removal acts on it during the import.
    list.Append("/earlier.txt");
    list.Select(1);
    InputFileList handlers{list, fake.services, fake.reporter};
    // While the import yields, the delete key, double-click and PushButton3 remove nothing, but a
    // drop still appends.
    fake.yielder.onYield = [&] {
        handlers.ListView1_KeyDown(kDeleteKey);
        handlers.ListView1_DblClick();
        handlers.PushButton3_Click();
        handlers.ListView1_OLEDragDrop({"/dropped.txt"});  // adding still acts
        fake.yielder.onYield = nullptr;
    };
    fake.dialogs.inputAnswer = "*";
    fake.dialogs.browseAnswer = P("A");
    import.PushButton5_Click();
    // The dropped file lands before the imported ones, and /earlier.txt, though selected,
    // survives.
    EXPECT_EQ(list.Paths(), (Paths{"/earlier.txt", "/dropped.txt", P("A/a.txt"), P("A/B/b.txt")}));
    // Once the import has ended the same button empties the list.
    handlers.PushButton3_Click();
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(AddAllFilesTest, FailureInAStatementIsReportedAndTheImportCarriesOn) {
    tree.File("A/a.txt");
    tree.File("A/b.txt");
    fake.dialogs.inputAnswer = "txt";
    fake.dialogs.browseAnswer = P("A");
    // The list refuses the first file; the second still comes and the pointer returns.
    class RefusingList : public PathList {
      public:
        // Append is overridden, so PathList's Append is virtual and the import goes through it.
        void Append(const std::string& path) override {
            if (path.ends_with("a.txt")) throw std::runtime_error("Out of memory");
            PathList::Append(path);
        }
    } refusing;
    FolderImport import2{refusing, fake.services, settings, fake.reporter};
    import2.PushButton5_Click();
    EXPECT_EQ(refusing.Paths(), Paths{P("A/b.txt")});
    ASSERT_EQ(fake.reporter.entries.size(), 1u);
    EXPECT_EQ(fake.reporter.entries[0].tag, tags::kPushButton5);
    EXPECT_EQ(fake.reporter.entries[0].line, 128);
    EXPECT_EQ(fake.pointer.state, platform::PointerState::Default);
}

}  // namespace
}  // namespace tarnwell
