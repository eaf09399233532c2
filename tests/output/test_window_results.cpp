// The results commands in the real window: buttons clicked, keys pressed and rows
// double-clicked on the widgets, with a fake platform behind them.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <QHeaderView>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <cstdlib>

#include "Fakes.h"
#include "TempFolder.h"
#include "engine/Text.h"
#include "platform/OutwardAddresses.h"
#include "window/Form1.h"
#include "window/InputFilesModel.h"
#include "window/ResultsModel.h"
#include "window/ResultsView.h"

namespace tarnwell {
namespace {

using testing::FakePlatform;
using testing::ReadFile;
using testing::TempFolder;

// Each test starts from a loaded, shown window whose results list holds three rows; p is built
// before window, whose environment is made from p's fakes, and folder is built last.
class WindowResultsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        window.Form_Load();
        window.show();
        // The third row has leading and trailing spaces, so each output shows how it treats them:
        // the text file pads them, the comma file keeps them, the clipboard drops only the
        // trailing ones.
        for (const char* row : {"77 Quarry Rd", "Barre, VT 05641", "  Suite 4  "}) {
            window.Results().AppendRow(row);
        }
        window.Results().AnnouncePending();
    }

    void Click(const char* button) {
        // Looked up by object name as a QAbstractButton, so push buttons and the Option radio
        // buttons both work; a failed ASSERT here returns from Click only, and the test carries
        // on.
        auto* b = window.findChild<QAbstractButton*>(QString::fromUtf8(button));
        ASSERT_NE(b, nullptr) << button;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    ResultsView* List() { return window.findChild<ResultsView*>(QStringLiteral("ListView2")); }
    void Select(std::size_t row) {
        // Exactly one row is selected and the view gets focus, so key clicks sent to the view act
        // on that row.
        List()->SelectOnly(row);
        List()->setFocus();
    }
    std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        // Reads column 0 of the model, not the view, so it shows what the window holds.
        for (std::size_t i = 0; i < window.Results().RowCount(); ++i) {
            rows.emplace_back(window.Results().Cell(i, 0));
        }
        return rows;
    }

    FakePlatform p;
    // The program path names nothing on disk.
    Form1 window{Form1Environment{p.dialogs, p.settings, p.files, p.shell, p.clipboard, p.reporter,
                                  "/nonexistent-tarnwell-program", [] { return 100; }, [] {}}};
    TempFolder folder;
};

TEST_F(WindowResultsTest, SaveButtonsWriteTheResultsList) {
    p.dialogs.savePath = folder.Path("results.txt");
    Click("PushButton6");
    // Every cell, the Results header included, is padded to the widest one, 15 characters for
    // Barre, VT 05641: Results gets 8 spaces and 77 Quarry Rd gets 3, and each line ends in a tab
    // and CR LF.
    EXPECT_EQ(
        ReadFile(p.dialogs.savePath),
        "Results        \t\r\n77 Quarry Rd   \t\r\nBarre, VT 05641\t\r\n  Suite 4      \t\r\n");
    p.dialogs.savePath = folder.Path("results.csv");
    Click("PushButton4");
    // The comma file has no header, keeps the spaces, and ends every row but the last with a
    // comma.
    EXPECT_EQ(ReadFile(p.dialogs.savePath), "77 Quarry Rd,\r\nBarre, VT 05641,\r\n  Suite 4  \r\n");
    EXPECT_TRUE(p.reporter.entries.empty());
    // After both saves nothing was reported and the pointer is back to Default.
    EXPECT_EQ(window.State(), platform::PointerState::Default);
    auto* bar = window.findChild<QProgressBar*>(QStringLiteral("ProgressBar1"));
    ASSERT_NE(bar, nullptr);
    // The bar is handed its final state within one repaint interval.
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() == 0; }, 2000)) << bar->value();
}

TEST_F(WindowResultsTest, CopyClearAndHelpButtons) {
    Click("PushButton9");
    // Trailing spaces are cut but leading ones kept, and every row, the last one too, ends in CR
    // LF; one message confirms the copy.
    EXPECT_EQ(p.clipboard.text, u"77 Quarry Rd\r\nBarre, VT 05641\r\n  Suite 4\r\n");
    ASSERT_EQ(p.dialogs.messages.size(), 1u);
    EXPECT_EQ(p.dialogs.messages[0], kCopiedMessage);

    Click("PushButton7");
    // Clearing empties both the model and the view.
    EXPECT_EQ(window.Results().RowCount(), 0u);
    EXPECT_EQ(List()->RowCount(), 0u);

    // With Yes as the answer, the help button asks its one question and opens the contact page.
    p.dialogs.answer = platform::Answer::Yes;
    Click("PushButton8");
    EXPECT_EQ(p.dialogs.questions, std::vector<std::string>{HelpQuestion()});
    EXPECT_EQ(p.shell.opened, std::vector<std::string>{addresses::kContactExtractorPage});
}

TEST_F(WindowResultsTest, DeleteKeyAndDoubleClickRemoveTheSelectedRowUnlessBusy) {
    Select(1);
    // Row 1, Barre, VT 05641, is removed by Delete.
    QTest::keyClick(List(), Qt::Key_Delete);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"77 Quarry Rd", "  Suite 4  "}));

    Select(0);
    // x 10 and half a row height fall inside the first row, so the double click removes 77 Quarry
    // Rd.
    const QPoint first(10, List()->RowHeight() / 2);
    QTest::mouseDClick(List()->viewport(), Qt::LeftButton, Qt::NoModifier, first);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"  Suite 4  "}));

    // While Busy, Delete leaves the row; back at Default, Insert leaves it too, so only Delete and
    // double click remove rows.
    window.SetState(platform::PointerState::Busy);
    Select(0);
    QTest::keyClick(List(), Qt::Key_Delete);
    EXPECT_EQ(Rows().size(), 1u);
    window.SetState(platform::PointerState::Default);
    QTest::keyClick(List(), Qt::Key_Insert);
    EXPECT_EQ(Rows().size(), 1u);
}

// The window's run and its three texts against tarnwell-extract on the same file and mode.
TEST_F(WindowResultsTest, WindowTextsEqualTarnwellExtractFormats) {
    // CR LF lines, a tab, padded lines, a blank line ending the first paragraph, UTF-8 text and
    // lines with lone high bytes.
    const std::string input =
        folder.Write("letters.txt",
                     "Dear Sir,\r\n   Alvarez\tGarden, Supply   \r\n418 Birchwood Ave, Apt 2B\r\n"
                     "Dayton, OH 45402-1817\r\n\r\nM\xc3\xbcller Stra\xc3\x9f"
                     "e 5\r\nZ\xc3\xbcrich 10001\r\n"
                     "Caf\xe9 \x93Le Coin\x94\r\nNa\xefve Town, VT 05641   \r\n");
    // Runs the command-line program through the shell on the same input in mode 3 and returns the
    // file it wrote; a nonzero exit is recorded as a failure, but the output is still read.
    auto extract = [&](const std::string& format) {
        const std::string out = folder.Path("cli." + format);
        const std::string command = std::string(TARNWELL_EXTRACT) + " --mode 3 --format " + format +
                                    " --output " + out + " " + input;
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
        return ReadFile(out);
    };

    // The fixture's three rows are dropped so only the run's rows are compared.
    window.Results().Clear();
    window.Inputs().Append(input);
    // Option3 is chosen to match --mode 3; PushButton2 runs the scan, which ends with one Done.
    // message.
    Click("Option3");
    Click("PushButton2");
    ASSERT_EQ(p.dialogs.messages, std::vector<std::string>{"Done."});
    // More than five rows make sure the run produced rows before the outputs are compared.
    ASSERT_GT(window.Results().RowCount(), 5u);

    p.dialogs.savePath = folder.Path("window.txt");
    Click("PushButton6");
    EXPECT_EQ(ReadFile(p.dialogs.savePath), extract("text"));
    p.dialogs.savePath = folder.Path("window.csv");
    Click("PushButton4");
    EXPECT_EQ(ReadFile(p.dialogs.savePath), extract("csv"));
    Click("PushButton9");
    ASSERT_TRUE(p.clipboard.text.has_value());
    // The clipboard holds wide text, so the program's clipboard bytes go through DecodeRow before
    // the comparison.
    EXPECT_EQ(*p.clipboard.text, DecodeRow(extract("clipboard")));
    EXPECT_TRUE(p.reporter.entries.empty());
}

}  // namespace
}  // namespace tarnwell
