// The commands of the results list with the fake platform.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Fakes.h"
#include "TempFolder.h"
#include "engine/MemoryBudget.h"
#include "engine/ProcedureTags.h"
#include "inputs/PathList.h"
#include "output/ResultsCommands.h"
#include "platform/OutwardAddresses.h"

namespace tarnwell {
namespace {

using testing::FakePlatform;
using testing::FakeResults;
using testing::Log;
using testing::ReadFile;
using testing::TempFolder;

// Each test gets a fresh fake platform, a three-row results list and a temporary folder. Members
// are built in declaration order, so p and results exist before commands takes references to them.
class ResultsCommandsTest : public ::testing::Test {
  protected:
    FakePlatform p;
    FakeResults results{{"r1", "r2", "r3"}};
    ResultsListCommands commands{results, p.services, p.progress, p.reporter};
    TempFolder folder;
};

// PushButton6 is the text save and PushButton4 the comma save, as the overwrite cases below pair
// them. With no save path set, both dialogs are cancelled, yet each records the title and filter
// it was opened with.
TEST_F(ResultsCommandsTest, SaveDialogsHaveTheirTitleAndFilter) {
    commands.PushButton6_Click();
    commands.PushButton4_Click();
    const std::vector<std::string> titles = {"Save", "Save"};
    // Both dialogs share one filter string, made of description and pattern pairs split by '|'.
    const std::vector<std::string> filters(2, "Text Files (*.txt)|*.txt|All Files (*.*)|*.*|");
    EXPECT_EQ(p.dialogs.saveTitles, titles);
    EXPECT_EQ(p.dialogs.saveFilters, filters);
}

// Only the two dialogs reach the log. A cancelled dialog brings no pointer change, question,
// progress or write.
TEST_F(ResultsCommandsTest, CancelledSaveDialogDoesNothingElse) {
    commands.PushButton6_Click();
    commands.PushButton4_Click();
    EXPECT_EQ(p.log, (Log{"save dialog", "save dialog"}));
}

// "r1     " is r1 padded with five blanks to the seven characters of the "Results" header. Every
// line ends in TAB and CRLF. The progress text last reads "Progress Bar".
TEST_F(ResultsCommandsTest, TextSaveToANewFileAsksNothing) {
    p.dialogs.savePath = folder.Path("new.txt");
    commands.PushButton6_Click();
    EXPECT_TRUE(p.dialogs.questions.empty());
    EXPECT_EQ(ReadFile(p.dialogs.savePath), "Results\t\r\nr1     \t\r\nr2     \t\r\nr3     \t\r\n");
    EXPECT_EQ(p.log.back(), "text Progress Bar");
    EXPECT_TRUE(p.reporter.entries.empty());
    EXPECT_TRUE(p.dialogs.messages.empty());  // no message after a successful save
}

// The comma text ends each row but the last with a comma. With No the file keeps "old"; with Yes
// it is replaced.
TEST_F(ResultsCommandsTest, OverwriteQuestionAnsweredNoOrYes) {
    struct Case {
        platform::Answer answer;
        bool comma;
        std::string expected;
    };
    const Case cases[] = {
        {platform::Answer::No, false, "old"},
        {platform::Answer::Yes, false, "Results\t\r\nr1     \t\r\nr2     \t\r\nr3     \t\r\n"},
        {platform::Answer::No, true, "old"},
        {platform::Answer::Yes, true, "r1,\r\nr2,\r\nr3\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.comma ? "comma " : "text ") +
                     (c.answer == platform::Answer::Yes ? "Yes" : "No"));
        // Log and questions are cleared so each case sees only its own entries.
        p.log.clear();
        p.dialogs.questions.clear();
        p.dialogs.answer = c.answer;
        // The file is rewritten every case because the Yes cases overwrite it.
        p.dialogs.savePath = folder.Write("old.txt", "old");
        c.comma ? commands.PushButton4_Click() : commands.PushButton6_Click();
        // The question names the full path, followed by " ?".
        EXPECT_EQ(p.dialogs.questions,
                  std::vector<std::string>{"Are you sure you wish to overwrite " +
                                           p.dialogs.savePath + " ?"});
        EXPECT_EQ(ReadFile(p.dialogs.savePath), c.expected);
        // The question comes before any progress is shown.
        const auto question = std::find(p.log.begin(), p.log.end(), "question");
        // rfind with position 0 is a starts-with test, so this finds the first progress text
        // entry.
        const auto firstText = std::find_if(p.log.begin(), p.log.end(),
                                            [](const auto& e) { return e.rfind("text ", 0) == 0; });
        // When no progress text was shown, firstText is end(), and the question still compares as
        // earlier.
        EXPECT_LT(question, firstText);
        if (c.answer == platform::Answer::No) {
            EXPECT_EQ(firstText, p.log.end());
        }
        // The pointer is back to default whether the save went ahead or not.
        EXPECT_EQ(p.pointer.state, platform::PointerState::Default);
    }
}

// The comma save shows the busy pointer right after the dialog, before the overwrite question. The
// yield hook records the pointer at each yield of the write.
TEST_F(ResultsCommandsTest, CommaSaveShowsTheBusyPointerThroughoutIncludingTheQuestion) {
    p.dialogs.savePath = folder.Write("old.csv", "old");
    std::vector<platform::PointerState> atYields;
    p.yielder.onYield = [&](int) { atYields.push_back(p.pointer.state); };
    commands.PushButton4_Click();
    EXPECT_EQ(p.log[0], "save dialog");
    EXPECT_EQ(p.log[1], "pointer busy");
    EXPECT_EQ(p.log[2], "question");
    EXPECT_EQ(p.log.back(), "pointer default");
    // This guard keeps the count check below from passing on an empty vector.
    ASSERT_FALSE(atYields.empty());
    // The size is cast to long to match the signed count std::count returns.
    EXPECT_EQ(std::count(atYields.begin(), atYields.end(), platform::PointerState::Busy),
              static_cast<long>(atYields.size()));
}

// A path inside a folder that does not exist cannot be opened. The failure gives one report with a
// fixed tag and position, the pointer is restored, and no row is lost.
TEST_F(ResultsCommandsTest, CommaSaveFailureIsReportedOnceAndThePointerReturns) {
    p.dialogs.savePath = "/nonexistent-tarnwell-folder/out.csv";
    commands.PushButton4_Click();
    ASSERT_EQ(p.reporter.entries.size(), 1u);
    EXPECT_EQ(p.reporter.entries[0].tag, tags::kSaveComma);
    EXPECT_EQ(p.reporter.entries[0].line, 120);
    EXPECT_EQ(p.pointer.state, platform::PointerState::Default);
    EXPECT_EQ(results.RowCount(), 3u);
}

// On a failed text save, the progress text still ends at "Progress Bar".
TEST_F(ResultsCommandsTest, TextSaveFailureIsReportedOnce) {
    p.dialogs.savePath = "/nonexistent-tarnwell-folder/out.txt";
    commands.PushButton6_Click();
    ASSERT_EQ(p.reporter.entries.size(), 1u);
    EXPECT_EQ(p.reporter.entries[0].tag, tags::kSaveList);
    EXPECT_EQ(p.reporter.entries[0].line, 156);
    EXPECT_EQ(p.log.back(), "text Progress Bar");
}

// Saving over a file of the input list (by any of its names) is refused with one report,
// and the file keeps what it held; a file beside it is saved as usual.
TEST_F(ResultsCommandsTest, ASaveOverAnInputFileIsRefusedOnce) {
    // other-name.txt is a hard link to letters.txt, so it is the same file under a name the list
    // does not hold. The missing file listed first makes the check go on past an entry that cannot
    // be opened.
    PathList inputs;
    const std::string input = folder.Write("letters.txt", "1 A St, Elm WA 98001\n");
    ASSERT_EQ(::link(input.c_str(), folder.Path("other-name.txt").c_str()), 0);
    inputs.Append(folder.Path("missing.txt"));
    inputs.Append(input);
    commands.SetInputList(&inputs);
    // Yes would allow an overwrite, so the refusal can come only from the input check.
    p.dialogs.answer = platform::Answer::Yes;
    for (const bool comma : {false, true}) {
        SCOPED_TRACE(comma);
        p.reporter.entries.clear();
        p.dialogs.savePath = folder.Path("other-name.txt");
        comma ? commands.PushButton4_Click() : commands.PushButton6_Click();
        ASSERT_EQ(p.reporter.entries.size(), 1u);
        EXPECT_EQ(p.reporter.entries[0].description, kSaveTargetIsInput);
        // The report carries the tag of the button pressed, not the tag of the writer.
        EXPECT_EQ(p.reporter.entries[0].tag, comma ? tags::kPushButton4 : tags::kPushButton6);
        EXPECT_EQ(ReadFile(input), "1 A St, Elm WA 98001\n");
        EXPECT_EQ(p.pointer.state, platform::PointerState::Default);

        p.dialogs.savePath = folder.Path(comma ? "beside.csv" : "beside.txt");
        comma ? commands.PushButton4_Click() : commands.PushButton6_Click();
        // The save beside the input adds no report and writes a non-empty file.
        EXPECT_EQ(p.reporter.entries.size(), 1u);
        EXPECT_NE(ReadFile(p.dialogs.savePath), "");
    }
}

// Clearing is allowed while the pointer is busy. Clearing an already empty list logs nothing and
// reports nothing.
TEST_F(ResultsCommandsTest, ClearResultsEmptiesTheListEvenWhileBusy) {
    p.pointer.state = platform::PointerState::Busy;
    commands.PushButton7_Click();
    EXPECT_EQ(results.RowCount(), 0u);
    commands.PushButton7_Click();  // an empty list: nothing happens, no error
    EXPECT_TRUE(p.reporter.entries.empty());
    EXPECT_TRUE(p.log.empty());
}

// Every row, the last included, ends in CRLF in the UTF-16 clipboard text. Only after the text is
// placed does the confirmation appear.
TEST_F(ResultsCommandsTest, CopyPlacesTheTextThenConfirms) {
    commands.PushButton9_Click();
    EXPECT_EQ(p.clipboard.text, u"r1\r\nr2\r\nr3\r\n");
    EXPECT_EQ(p.dialogs.messages,
              std::vector<std::string>{"Results have been copied to the clipboard.\r\rClick a "
                                       "text area where you normally type and press Ctrl+V to "
                                       "paste the clipboard."});
}

// An empty list makes no clear or set attempt on the clipboard. A message replaces the
// confirmation, and nothing is reported.
TEST_F(ResultsCommandsTest, CopyOfAnEmptyListLeavesTheClipboardAloneAndSaysSo) {
    results.Clear();
    p.clipboard.text = u"before";
    commands.PushButton9_Click();
    EXPECT_EQ(p.clipboard.text, u"before");
    EXPECT_EQ(p.clipboard.clearAttempts, 0);
    EXPECT_EQ(p.clipboard.setAttempts, 0);
    EXPECT_EQ(p.dialogs.messages, std::vector<std::string>{kNothingToCopyMessage});
    EXPECT_TRUE(p.reporter.entries.empty());
}

// The fake clipboard fails the given number of times. With 999 failures the 1000th attempt
// succeeds; with 5000 all 1000 attempts fail. Each attempt clears and then sets, so the two counts
// match.
TEST_F(ResultsCommandsTest, ClipboardFailuresAreRetriedUpToAThousandTimes) {
    struct Case {
        int failures;
        int attempts;
        bool placed;  // placed: confirmed; never placed: one report instead
    };
    for (const Case& c : {Case{999, 1000, true}, Case{5000, 1000, false}}) {
        SCOPED_TRACE(c.failures);
        // The clipboard is reset so counts and text from the earlier case do not carry over.
        p.clipboard = {};
        p.clipboard.failures = c.failures;
        p.dialogs.messages.clear();
        commands.PushButton9_Click();
        EXPECT_EQ(p.clipboard.clearAttempts, c.attempts);
        EXPECT_EQ(p.clipboard.setAttempts, c.attempts);
        EXPECT_EQ(p.clipboard.text.has_value(), c.placed);
        EXPECT_EQ(p.reporter.entries.size(), c.placed ? 0u : 1u);
        EXPECT_EQ(p.dialogs.messages.size(), c.placed ? 1u : 0u);
        p.reporter.entries.clear();
    }
}

// The hook clears the list at the second yield, in the middle of the copy. The copy then gives one
// report tagged with the button, leaves the clipboard as it was, and shows one message.
TEST_F(ResultsCommandsTest, RowsVanishingDuringTheCopyAreReportedOnceAndTheClipboardKept) {
    p.clipboard.text = u"before";
    p.yielder.onYield = [&](int n) {
        if (n == 2) results.Clear();
    };
    commands.PushButton9_Click();
    ASSERT_EQ(p.reporter.entries.size(), 1u);
    EXPECT_EQ(p.reporter.entries[0].tag, tags::kPushButton9);
    EXPECT_EQ(p.reporter.entries[0].line, 100);
    EXPECT_EQ(p.clipboard.text, u"before");
    EXPECT_EQ(p.dialogs.messages.size(), 1u);
}

// A copy that would pass the memory budget is one "Out of memory" report; the clipboard
// keeps what it held, and the memory taken for the attempt is given back.
TEST_F(ResultsCommandsTest, CopyPastTheMemoryBudgetIsReportedOnce) {
    // ProcessMemory is the process-wide account, so the filler leaves only 16 bytes free. The
    // three rows need 12 UTF-16 units, which is 24 bytes, so the copy cannot fit.
    MemoryAccount& memory = ProcessMemory();
    const std::size_t before = memory.Used();
    const std::size_t filler = memory.Budget() - before - 16;  // room for 16 bytes only
    memory.Take(filler);
    p.clipboard.text = u"before";
    commands.PushButton9_Click();
    // The filler is given back before any ASSERT can return early, so later tests find the budget
    // free.
    memory.Give(filler);
    ASSERT_EQ(p.reporter.entries.size(), 1u);
    EXPECT_EQ(p.reporter.entries[0].description, "Out of memory");
    EXPECT_EQ(p.clipboard.text, u"before");
    EXPECT_TRUE(p.dialogs.messages.empty());  // nothing copied: no confirmation
    // The memory taken for the failed copy has been returned in full.
    EXPECT_EQ(memory.Used(), before);
    commands.PushButton9_Click();  // with room again, the copy goes through
    EXPECT_EQ(p.clipboard.text, u"r1\r\nr2\r\nr3\r\n");
}

// The question embeds the contact page. Answering No opens nothing; answering Yes opens the
// extractor page.
TEST_F(ResultsCommandsTest, HelpOffersTheContactExtractorPage) {
    const std::string question =
        std::string(
            "This software is designed to work with US mailing addresses with zip "
            "codes.\r\rQuestions? Please contact Team Quenbry at\r") +
        addresses::kContactPage +
        "\r\rThere is another piece of software that extracts contact information. Would you "
        "like to see it?";
    p.dialogs.answer = platform::Answer::No;
    commands.PushButton8_Click();
    EXPECT_EQ(p.dialogs.questions, std::vector<std::string>{question});
    EXPECT_TRUE(p.shell.opened.empty());
    p.dialogs.answer = platform::Answer::Yes;
    commands.PushButton8_Click();
    EXPECT_EQ(p.shell.opened, std::vector<std::string>{addresses::kContactExtractorPage});
}

// Key 0 stands for a double-click. The cases named Delete send 46, and another key sends 45. Only
// the busy pointer blocks removal; the custom hand pointer does not.
TEST_F(ResultsCommandsTest, DeleteKeyAndDoubleClickRemoveTheSelectedRowUnlessBusy) {
    struct Case {
        const char* name;
        int key;  // 0: double-click
        std::optional<std::size_t> selected;
        platform::PointerState pointer;
        std::vector<std::string> expected;
    };
    using S = platform::PointerState;
    const Case cases[] = {
        {"Delete", 46, 1, S::Default, {"r1", "r3"}},
        {"Delete with the hand pointer", 46, 0, S::Custom, {"r2", "r3"}},
        {"double-click", 0, 2, S::Default, {"r1", "r2"}},
        {"another key", 45, 1, S::Default, {"r1", "r2", "r3"}},
        {"nothing selected", 46, std::nullopt, S::Default, {"r1", "r2", "r3"}},
        {"Delete while busy", 46, 1, S::Busy, {"r1", "r2", "r3"}},
        {"double-click while busy", 0, 1, S::Busy, {"r1", "r2", "r3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The list is rebuilt each time because earlier cases removed a row.
        results.Clear();
        for (const char* r : {"r1", "r2", "r3"}) results.rows.Append(r);
        results.selected = c.selected;
        p.pointer.state = c.pointer;
        c.key == 0 ? commands.ListView2_DblClick() : commands.ListView2_KeyDown(c.key);
        EXPECT_EQ(results.Texts(), c.expected);
    }
    // A selection left at row 0 on an empty list removes nothing and raises no failure.
    results.Clear();
    results.selected = 0;
    p.pointer.state = S::Default;
    commands.ListView2_KeyDown(46);  // an empty list with a stale selection: nothing
    EXPECT_EQ(results.RowCount(), 0u);
}

}  // namespace
}  // namespace tarnwell
