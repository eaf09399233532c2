// The input list's handlers: adding through the dialog, removing, clearing and drops.
#include <gtest/gtest.h>

#include "inputs/InputFileList.h"
#include "inputs/PathList.h"
#include "tests/inputs/Fakes.h"

namespace tarnwell {
namespace {

using Outcome = platform::Dialogs::OpenFilesResult::Outcome;
using Paths = std::vector<std::string>;

// Fixture where each test gets a fresh fake platform, an empty PathList and an InputFileList wired
// to that list and to the fake's services and reporter. The members are declared in this order so
// that fake and list already exist when handlers is built from them.
class InputFileListTest : public ::testing::Test {
  protected:
    // Sets what the fake open dialog hands back on the next PushButton1_Click. Paths default to
    // empty, which is what the Cancelled and TooMany outcomes use.
    void Choose(Outcome outcome, Paths paths = {}) {
        fake.dialogs.openResult = {outcome, std::move(paths)};
    }
    // Puts the pointer in the busy state, which the removal and clear handlers check before they
    // act.
    void Busy() { fake.pointer.state = platform::PointerState::Busy; }

    fakes::Platform fake;
    PathList list;
    InputFileList handlers{list, fake.services, fake.reporter};
};

// Cancelling still records the title and filter the dialog was asked with. It leaves the list
// unchanged and shows no message.
TEST_F(InputFileListTest, AddFilesAsksWithTitleAndFilter) {
    Choose(Outcome::Cancelled);
    handlers.PushButton1_Click();
    EXPECT_EQ(fake.dialogs.openTitles, Paths{"Add File(s) - Hold Ctrl to select multiple files"});
    // All files stay the first choice; the documents the run reads are offered beside them.
    EXPECT_EQ(fake.dialogs.openFilters,
              Paths{"All Files (*.*)|*.*|"
                    "Documents (*.txt;*.pdf;*.docx;*.odt;*.htm;*.html;*.eml)|"
                    "*.txt;*.pdf;*.docx;*.odt;*.htm;*.html;*.eml|"});
    EXPECT_TRUE(list.Paths().empty());
    EXPECT_TRUE(fake.dialogs.messages.empty());
}

// A single chosen path is kept as returned, doubled separator and all. Several paths are
// normalized, so "/data//x/a.txt" becomes "/data/x/a.txt", while a leading "//" such as
// "//server/share" stays. Each case clears the list first, so only that case's appends are
// compared.
TEST_F(InputFileListTest, AddFilesAppendsTheChosenPaths) {
    struct Case {
        Paths chosen;
        Paths listed;
    };
    const Case cases[] = {
        // One file comes exactly as the dialog returned it.
        {{"/data//a.txt"}, {"/data//a.txt"}},
        // Several, in the dialog's order, with doubled separators folded.
        {{"/data/b.txt", "/data/a.txt"}, {"/data/b.txt", "/data/a.txt"}},
        {{"//a.txt", "//b.txt"}, {"//a.txt", "//b.txt"}},
        {{"/data//x/a.txt", "/data//x/b.txt"}, {"/data/x/a.txt", "/data/x/b.txt"}},
        {{"//server/share/a.txt", "//server/share/b.txt"},
         {"//server/share/a.txt", "//server/share/b.txt"}},
    };
    for (const Case& c : cases) {
        list.Clear();
        Choose(Outcome::Chosen, c.chosen);
        handlers.PushButton1_Click();
        EXPECT_EQ(list.Paths(), c.listed);
    }
}

// Adding makes no duplicate check, so the same file chosen on two presses is listed twice.
TEST_F(InputFileListTest, SameFileTwiceGivesTwoEntries) {
    Choose(Outcome::Chosen, {"/data/a.txt"});
    handlers.PushButton1_Click();
    handlers.PushButton1_Click();
    EXPECT_EQ(list.Paths(), (Paths{"/data/a.txt", "/data/a.txt"}));
}

// TooMany shows the two-part message and returns before the list is touched. The entry added
// beforehand survives, and nothing reaches the reporter, so this outcome is not handled as a
// failure.
TEST_F(InputFileListTest, TooManyFilesSaysSoAndAddsNothing) {
    list.Append("/kept.txt");
    Choose(Outcome::TooMany);
    handlers.PushButton1_Click();
    EXPECT_EQ(fake.dialogs.messages, Paths{"You've selected too many files to add.\r\r"
                                           "Please try adding via the \"Add All\" button."});
    EXPECT_EQ(list.Paths(), Paths{"/kept.txt"});
    EXPECT_TRUE(fake.reporter.entries.empty());
}

// Runs the same setup twice, once through the delete key and once through a double-click.
// Select(2) picks "/b", so selection indices here count from 1.
TEST_F(InputFileListTest, DeleteAndDoubleClickRemoveTheSelectedEntry) {
    for (const bool byKey : {true, false}) {
        list.Clear();
        for (const char* path : {"/a", "/b", "/c"}) list.Append(path);
        list.Select(2);
        if (byKey) {
            handlers.ListView1_KeyDown(kDeleteKey);
        } else {
            handlers.ListView1_DblClick();
        }
        EXPECT_EQ(list.Paths(), (Paths{"/a", "/c"}));
    }
}

// Every call here is a case where removal must not happen. The list is checked only at the end, so
// a removal by any one of them fails the test.
TEST_F(InputFileListTest, RemovalDoesNothingWhenBusyEmptyUnselectedOrOtherKey) {
    handlers.ListView1_KeyDown(kDeleteKey);  // empty list
    handlers.ListView1_DblClick();
    list.Append("/a");
    list.Append("/b");
    handlers.ListView1_KeyDown(kDeleteKey);  // nothing selected
    list.Select(1);
    // Only kDeleteKey removes an entry; other key codes are ignored even with an entry selected.
    handlers.ListView1_KeyDown(8);  // Backspace
    handlers.ListView1_KeyDown(45);
    // A busy pointer blocks both removal paths even though an entry is selected.
    Busy();
    handlers.ListView1_KeyDown(kDeleteKey);
    handlers.ListView1_DblClick();
    EXPECT_EQ(list.Paths(), (Paths{"/a", "/b"}));
}

// Clearing is refused while the pointer is busy. The Custom pointer state does not count as busy,
// so the second press empties the list.
TEST_F(InputFileListTest, ClearListEmptiesUnlessBusy) {
    list.Append("/a");
    list.Append("/b");
    Busy();
    handlers.PushButton3_Click();
    EXPECT_EQ(list.Count(), 2);
    fake.pointer.state = platform::PointerState::Custom;
    handlers.PushButton3_Click();
    EXPECT_EQ(list.Count(), 0);
}

// Loose paths are appended as given, including a missing file, a name starting with "~" and a
// doubled separator. Each folder is expanded in place into its files, recursively and sorted
// ("a.csv" before "b.txt"), and "/two/" with its trailing slash still yields "/two/d.txt".
// Dropping "/one" twice adds its files twice.
TEST_F(InputFileListTest, DropAppendsFilesUnchangedAndExpandsFolders) {
    fake.files.AddFolder("/one");
    fake.files.AddFile("/one/b.txt");
    fake.files.AddFile("/one/a.csv");
    fake.files.AddFile("/one/~lock.txt");
    fake.files.AddFolder("/one/sub");
    fake.files.AddFile("/one/sub/c");
    fake.files.AddFolder("/two");
    fake.files.AddFile("/two/d.txt");
    handlers.ListView1_OLEDragDrop({"/loose//~draft.txt", "/one", "/missing.txt", "/two/", "/one"});
    EXPECT_EQ(list.Paths(),
              (Paths{"/loose//~draft.txt", "/one/a.csv", "/one/b.txt", "/one/sub/c", "/missing.txt",
                     "/two/d.txt", "/one/a.csv", "/one/b.txt", "/one/sub/c"}));
    EXPECT_TRUE(fake.pointer.history.empty());  // a drop never shows the busy pointer
    EXPECT_TRUE(fake.reporter.entries.empty());
}

// Unlike removal and clear, a drop does not check the busy pointer.
TEST_F(InputFileListTest, DropWhileBusyStillAdds) {
    Busy();
    handlers.ListView1_OLEDragDrop({"/a.txt"});
    EXPECT_EQ(list.Paths(), Paths{"/a.txt"});
}

// An input list whose appends fail for one path, as a window's list might.
class FailingList : public PathList {
  public:
    // Throws for any path that ends in failing, so a test can make exactly the chosen appends fail
    // while the rest go through.
    void Append(const std::string& path) override {
        if (path.ends_with(failing)) throw std::runtime_error("cannot add");
        PathList::Append(path);
    }
    std::string failing;
};

// Both "/bad.txt" and "/f/bad.txt" end in "bad.txt" and throw. The drop drops each failing item
// and carries on, so the good files still land in order, with no report and no message.
TEST_F(InputFileListTest, DropSkipsAFailingItemSilently) {
    FailingList failing;
    failing.failing = "bad.txt";
    // A separate handler object bound to the failing list; the fixture's handlers stay on the
    // plain list.
    InputFileList dropTarget{failing, fake.services, fake.reporter};
    fake.files.AddFolder("/f");
    fake.files.AddFile("/f/bad.txt");
    fake.files.AddFile("/f/good.txt");
    dropTarget.ListView1_OLEDragDrop({"/bad.txt", "/a.txt", "/f"});
    EXPECT_EQ(failing.Paths(), (Paths{"/a.txt", "/f/good.txt"}));
    EXPECT_TRUE(fake.reporter.entries.empty());
    EXPECT_TRUE(fake.dialogs.messages.empty());
}

}  // namespace
}  // namespace tarnwell
