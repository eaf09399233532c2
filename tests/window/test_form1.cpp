// The main window, driven through its real widgets under the offscreen platform.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDropEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

#include "WindowFakes.h"
#include "engine/LineSource.h"
#include "engine/ProcedureTags.h"
#include "output/ClipboardCopy.h"
#include "output/OutputTarget.h"
#include "output/ResultsCommands.h"
#include "platform/OutwardAddresses.h"
#include "platform/PosixFileSystem.h"
#include "window/Form1.h"
#include "window/InputFilesModel.h"
#include "window/QtExtractionHost.h"
#include "window/ResultsModel.h"
#include "window/ResultsView.h"

namespace tarnwell {
namespace {

using namespace testing_fakes;
using platform::PointerState;

// The folder under which the shipped Samples and resources are read; the tests copy files from it
// into the window's program folder instead of pointing the window at it.
const std::string kSource = TARNWELL_SOURCE_DIR;

// Google Test builds a new fixture for each test, so every test starts with empty fakes, a fresh
// program folder and no window. Inheriting WindowFakes lets tests name dialogs, store, shell and
// the rest directly.
class Form1Test : public testing::Test, protected WindowFakes {
  protected:
    // SetUp runs before the test body, so the three samples are in place before any Load; the
    // sample test expects them listed in this order.
    void SetUp() override {
        // The program's folder: the shipped samples, nothing else unless a test adds it.
        for (const char* name : {"customer-list.txt", "invoice.txt", "prose-page.txt"}) {
            QFile sample(QString::fromStdString(kSource + "/Samples/" + name));
            sample.open(QIODevice::ReadOnly);
            app.File(std::string("Samples/") + name, sample.readAll());
        }
    }

    // Replacing the unique_ptr destroys any window from an earlier Load while the store and other
    // fakes stay, so a second Load acts as the next start of the program and reads what the first
    // one wrote. The draw lambda reads the member when it is called, so a test may change draw
    // between loads; the end lambda only counts.
    Form1& Load() {
        form = std::make_unique<Form1>(
            Environment([this] { return draw; }, [this] { ++programEnds; }));
        form->Form_Load();
        form->show();
        return *form;
    }

    // A missing widget is recorded as a failure naming it, and the null pointer is still returned
    // to the caller.
    template <class T>
    T* Find(const char* name) {
        T* widget = form->findChild<T*>(QString::fromUtf8(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // Button(10) looks up the widget named PushButton10; Option(n) follows the same pattern.
    QPushButton* Button(int n) {
        return Find<QPushButton>(("PushButton" + std::to_string(n)).c_str());
    }
    QRadioButton* Option(int n) {
        return Find<QRadioButton>(("Option" + std::to_string(n)).c_str());
    }
    std::vector<std::string> InputList() {
        std::vector<std::string> paths;
        // The input model counts from 1, so indices run from 1 up to and including Count.
        for (int i = 1; i <= form->Inputs().Count(); ++i) paths.push_back(form->Inputs().Text(i));
        return paths;
    }
    void MoveOver(QWidget* widget, QPoint at = QPoint(2, 2)) {
        // The move carries no button and goes straight to the widget, with the global point
        // derived from the local one. The real pointer never moves, so any change of pointer state
        // comes from the window's own event handling.
        QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(widget, &move);
    }
    // Runs `during` at the first moment the window processes its events inside `operation`.
    void During(const std::function<void()>& operation, const std::function<void()>& during) {
        // The call is queued on the window's thread, so it only runs when events are processed,
        // which inside a long operation means at its first yield. The sleep lets twice the yield
        // interval pass before the operation starts. The assertion fails the test if the operation
        // never processed events; `ran` and `during` are captured by reference and must still
        // exist when the call runs.
        bool ran = false;
        QMetaObject::invokeMethod(
            form.get(),
            [&] {
                ran = true;
                during();
            },
            Qt::QueuedConnection);
        std::this_thread::sleep_for(platform::qt::QtYielder::kInterval * 2);
        operation();
        ASSERT_TRUE(ran);
    }

    // What the environment's draw function returns at each Load. The start-up test uses 50 and
    // expects no page opened; the home-page test uses 7 and 8.
    int draw = 50;
    // Counts calls of the environment's end function; closing during work raises it to 1.
    int programEnds = 0;
};

// Start-up -------------------------------------------------------------------------------

TEST_F(Form1Test, FirstStartWritesEveryModeKeyBothBoxesAndTheSampleList) {
    // An empty store is a first start. The window writes every default back at once, so after one
    // Load and no user action the store holds exactly thirteen keys.
    Load();
    EXPECT_TRUE(reporter.entries.empty());
    EXPECT_TRUE(Option(1)->isChecked());
    EXPECT_EQ(Find<QLineEdit>("Text1")->text(), "5");
    EXPECT_EQ(Find<QLineEdit>("Text2")->text(), "5");
    EXPECT_EQ(store.values["Option1"], "True");
    for (int n = 2; n <= 10; ++n) EXPECT_EQ(store.values["Option" + std::to_string(n)], "False");
    EXPECT_EQ(store.values["Text1"], "5");
    EXPECT_EQ(store.values["Text2"], "5");
    // Only the presence of the sample list's value is checked, not its content.
    EXPECT_FALSE(store.values["Snapshot"].empty());
    EXPECT_EQ(store.values.size(), 13u);  // ten modes, two boxes, the sample list
    EXPECT_EQ(form->windowTitle(), "Tarnwell");
    EXPECT_FALSE(form->windowIcon().isNull());
    EXPECT_EQ(form->Inputs().Count(), 0);
    EXPECT_EQ(form->Results().RowCount(), 0u);
    EXPECT_EQ(Find<QTableView>("ListView1")->model()->headerData(0, Qt::Horizontal), "File(s)");
    EXPECT_EQ(Find<ResultsView>("ListView2")->HeaderText(), "Results");
    EXPECT_EQ(Find<QProgressBar>("ProgressBar1")->text(), "Progress Bar");
    EXPECT_TRUE(shell.opened.empty());
}

TEST_F(Form1Test, RestorePatterns) {
    struct Case {
        std::map<int, std::string> stored;  // the other modes are stored as "False"
        int selected;                       // 0: none
    };
    // Values are read without regard to case: True, true and TRUE all select. In the fourth case 0
    // leaves Option1 clear while -1 selects Option9. With no selecting value, no mode is checked
    // and every key ends False.
    const Case cases[] = {
        {{{5, "True"}}, 5},
        {{{5, "true"}}, 5},
        {{}, 0},
        {{{1, "0"}, {9, "-1"}}, 9},
        // Restoring Option1 counts as a click: it writes all ten keys before Option7 is read.
        {{{1, "True"}, {7, "TRUE"}}, 1},
    };
    // Each case starts from a cleared store with all ten keys preset to False, so only the case's
    // own entries differ; Load replaces the window of the previous case.
    for (const Case& c : cases) {
        store.values.clear();
        for (int n = 1; n <= 10; ++n) store.values["Option" + std::to_string(n)] = "False";
        for (const auto& [n, text] : c.stored) store.values["Option" + std::to_string(n)] = text;
        Load();
        EXPECT_TRUE(reporter.entries.empty());
        for (int n = 1; n <= 10; ++n) {
            const std::string key = "Option" + std::to_string(n);
            EXPECT_EQ(Option(n)->isChecked(), n == c.selected) << c.selected << " " << key;
            // The restore rewrites the keys in one form: true on Option5 reads back as True, and
            // so does -1 on Option9.
            EXPECT_EQ(store.values[key], n == c.selected ? "True" : "False") << key;
        }
    }
}

TEST_F(Form1Test, UnreadableModeIsReportedAtItsLineAndTheRestoreGoesOn) {
    // Option3 holds text that no boolean reading accepts; the keys after it and the two boxes must
    // still be restored.
    store.values["Option1"] = "False";
    store.values["Option3"] = "maybe";
    store.values["Option4"] = "True";
    store.values["Text1"] = "abc";
    store.values["Text2"] = "";
    Load();
    // Exactly one report, for Option3; the unreadable value does not stop Option4 from being
    // restored.
    ASSERT_EQ(reporter.entries.size(), 1u);
    EXPECT_EQ(reporter.entries[0].tag, tags::kFormLoad);
    EXPECT_EQ(reporter.entries[0].line, 138);
    EXPECT_EQ(reporter.entries[0].description, "Type mismatch");
    EXPECT_TRUE(Option(4)->isChecked());
    EXPECT_EQ(Find<QLineEdit>("Text1")->text(), "abc");
    EXPECT_EQ(Find<QLineEdit>("Text2")->text(), "");
    EXPECT_TRUE(dialogs.messages.empty());  // no numeric check at start-up
}

TEST_F(Form1Test, OneStartInAHundredVisitsTheHomePage) {
    // The draw is read at each Load: 7 opens the home page once and 8 opens nothing. Both windows
    // share the shell, so it is cleared between the loads.
    draw = 7;
    Load();
    EXPECT_EQ(shell.opened, std::vector<std::string>{addresses::kHomePage});
    shell.opened.clear();
    draw = 8;
    Load();
    EXPECT_TRUE(shell.opened.empty());
}

TEST_F(Form1Test, SkinAndHandCursorAreOptional) {
    // Without the skin or cursor file in the program folder, the face stays white and has no style
    // sheet. Both files are written into the program folder before the second Load, which then
    // takes its face from the application palette's button colour and gets a style sheet for push
    // buttons.
    Load();
    EXPECT_EQ(form->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_TRUE(form->styleSheet().isEmpty());
    EXPECT_FALSE(form->HasCustomCursor());

    QFile skin(QString::fromStdString(kSource + "/resources/x/o.cjs"));
    skin.open(QIODevice::ReadOnly);
    app.File("x/o.cjs", skin.readAll());
    QFile cursor(QString::fromStdString(kSource + "/resources/HAND-M.CUR"));
    cursor.open(QIODevice::ReadOnly);
    app.File("HAND-M.CUR", cursor.readAll());
    Load();
    EXPECT_TRUE(reporter.entries.empty());
    EXPECT_EQ(form->palette().color(QPalette::Window),
              QApplication::palette().color(QPalette::Button));
    EXPECT_TRUE(form->styleSheet().contains("QPushButton"));
    EXPECT_TRUE(form->HasCustomCursor());
}

// The contrast ratio of two colours as the web's accessibility guidelines measure it
// (1 to 21; body text wants at least 4.5).
double Contrast(const QColor& a, const QColor& b) {
    // Relative luminance: each channel is linearised and weighted, green most. Worked example:
    // white gives 1 and black gives 0, so their ratio is (1 + 0.05) / (0 + 0.05) = 21. Equal
    // colours give 1. The larger value is always divided by the smaller, so the order of the
    // arguments does not matter.
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) {
            // Low channel values scale linearly and the rest follow a power curve; a channel of
            // 0.5 gives ((0.5 + 0.055) / 1.055)^2.4, about 0.214.
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    const double la = luminance(a) + 0.05;
    const double lb = luminance(b) + 0.05;
    return la > lb ? la / lb : lb / la;
}

// A dark palette (Fusion's colours of a dark desktop): the options panel stays readable,
// its captions and buttons in the palette's light texts on the palette's dark face; and
// back on the light palette, the face is white as designed.
TEST_F(Form1Test, OptionsPanelIsReadableWithADarkPalette) {
    // The light palette is saved before the dark one is applied to the whole application, and the
    // window is then loaded under the dark one.
    const QPalette light = QApplication::palette();
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(53, 53, 53));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::Base, QColor(35, 35, 35));
    dark.setColor(QPalette::AlternateBase, QColor(53, 53, 53));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    dark.setColor(QPalette::Button, QColor(53, 53, 53));
    dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
    dark.setColor(QPalette::HighlightedText, Qt::black);
    QApplication::setPalette(dark);
    // The destructor puts the saved palette back even when an assertion ends the test early, so
    // later tests do not start dark.
    struct Restore {
        QPalette palette;
        ~Restore() { QApplication::setPalette(palette); }
    } restore{light};
    Load();
    auto* frame = Find<QGroupBox>("Frame1");
    std::vector<QWidget*> texts = {frame, Find<QCheckBox>("StrictZip")};
    for (int n = 1; n <= 10; ++n) texts.push_back(Option(n));
    // Each caption's text colour is measured against the window's face and must reach at least
    // 4.5.
    const QColor face = form->palette().color(QPalette::Window);
    for (QWidget* text : texts) {
        EXPECT_GE(Contrast(text->palette().color(QPalette::WindowText), face), 4.5)
            << text->objectName().toStdString();
    }
    // On the screen: the darkest and the lightest pixels of each caption differ enough.
    const QImage shot = frame->grab().toImage();
    for (int n = 1; n <= 10; ++n) {
        // The leftmost 20 pixels of each button are left out, and the rectangle is clipped to the
        // grabbed image so that no pixel outside it is read.
        const QRect caption = Option(n)->geometry().adjusted(20, 0, 0, 0) & shot.rect();
        // Starting from the opposite extremes makes the first pixel replace both.
        QColor darkest(Qt::white), lightest(Qt::black);
        for (int y = caption.top(); y <= caption.bottom(); ++y) {
            for (int x = caption.left(); x <= caption.right(); ++x) {
                const QColor pixel = shot.pixelColor(x, y);
                if (pixel.lightness() < darkest.lightness()) darkest = pixel;
                if (pixel.lightness() > lightest.lightness()) lightest = pixel;
            }
        }
        EXPECT_GE(Contrast(darkest, lightest), 4.5) << "Option" << n;
        // The caption's top-left pixel is taken as the face behind it; a lightness under 128 means
        // a dark face.
        EXPECT_LT(shot.pixelColor(caption.topLeft()).lightness(), 128)
            << "Option" << n << ": the face behind the caption is dark";
    }
    // Setting the light palette directly and then processing events shows that the open window
    // follows a palette change back to the white face; Restore sets the palette again on exit.
    QApplication::setPalette(light);
    QCoreApplication::processEvents();
    EXPECT_EQ(form->palette().color(QPalette::Window), QColor(Qt::white));
}

TEST_F(Form1Test, BrokenHandCursorIsReportedAtLine104AndTheWindowStillOpens) {
    // A file that is no cursor gives one report with the form-load tag. The window goes on with
    // the defaults and holds no custom cursor.
    app.File("HAND-M.CUR", "this is no cursor");
    Load();
    ASSERT_EQ(reporter.entries.size(), 1u);
    EXPECT_EQ(reporter.entries[0].tag, tags::kFormLoad);
    EXPECT_EQ(reporter.entries[0].line, 104);
    EXPECT_EQ(reporter.entries[0].description, "Invalid picture");
    EXPECT_FALSE(form->HasCustomCursor());
    EXPECT_TRUE(Option(1)->isChecked());
}

// Layout -----------------------------------------------------------------------------------

TEST_F(Form1Test, ControlsSitWhereTheTwipsSay) {
    Load();
    struct Place {
        const char* name;
        int left, top, width, height;
    };
    const Place places[] = {
        {"PushButton8", 120, 120, 7800, 405},    {"ListView1", 120, 630, 7800, 1815},
        {"PushButton1", 120, 2550, 3840, 405},   {"PushButton5", 4080, 2550, 3840, 405},
        {"PushButton3", 120, 3060, 3840, 405},   {"PushButton10", 4080, 3060, 3840, 405},
        {"Frame1", 120, 3540, 7800, 3495},       {"PushButton2", 120, 7170, 7800, 405},
        {"ListView2", 120, 7680, 7800, 2835},    {"PushButton6", 120, 10605, 3840, 405},
        {"PushButton4", 4080, 10605, 3840, 405}, {"PushButton9", 120, 11115, 3840, 405},
        {"PushButton7", 4080, 11115, 3840, 405}, {"ProgressBar1", 120, 11640, 7800, 405},
        {"Option1", 240, 300, 3255, 255},        {"Option4", 240, 1350, 4455, 255},
        {"Text1", 2760, 1320, 720, 315},         {"Text2", 2760, 2720, 720, 330},
        {"Option6", 4920, 390, 4695, 255},       {"Option10", 240, 3100, 3735, 255},
    };
    for (const Place& place : places) {
        QWidget* widget = Find<QWidget>(place.name);
        // The width is the difference of the converted edges, not the converted width, so the
        // expected size rounds the same way as the two edges it spans.
        const QRect expected(
            form->TwipsToPixelsX(place.left), form->TwipsToPixelsY(place.top),
            form->TwipsToPixelsX(place.left + place.width) - form->TwipsToPixelsX(place.left),
            form->TwipsToPixelsY(place.top + place.height) - form->TwipsToPixelsY(place.top));
        EXPECT_EQ(widget->geometry(), expected) << place.name;
    }
    // The height only has a lower bound, while the width must match exactly.
    EXPECT_GE(form->height(), form->TwipsToPixelsY(12045));
    EXPECT_EQ(form->width(), form->TwipsToPixelsX(8040));
    // Option4's caption is checked by its length, 59 characters, and Option7's by its exact run of
    // 23 spaces.
    EXPECT_EQ(Option(4)->text().size(), 59);
    EXPECT_EQ(Option(7)->text(), "Find zip code and extract" + QString(23, ' ') + "lines below");
    EXPECT_EQ(Find<QGroupBox>("Frame1")->title(), "Extract Options");
    EXPECT_EQ(Button(10)->text(), "Load Sa&mple/Example Files");
    EXPECT_EQ(Button(1)->font().pointSizeF(), 11.25);
    EXPECT_TRUE(Button(1)->font().bold());
    EXPECT_EQ(Option(1)->font().pointSizeF(), 9);
    EXPECT_EQ(Find<QTableView>("ListView1")->font().family(), "Arial");
    // Both lists use the same row height.
    EXPECT_EQ(Find<ResultsView>("ListView2")->RowHeight(),
              Find<QTableView>("ListView1")->verticalHeader()->defaultSectionSize());
    EXPECT_FALSE(Find<QTableView>("ListView1")->horizontalHeader()->isHidden());
    EXPECT_EQ(Find<QTableView>("ListView1")->toolTip(),
              "Drag and drop files here. Double-click item to remove it. Move | line to right "
              "and out of window to reveal full names.");
    EXPECT_EQ(Find<QTableView>("ListView1")->columnWidth(0), form->TwipsToPixelsX(7000));
}

TEST_F(Form1Test, TabOrderFollowsTheLayout) {
    Load();
    const char* order[] = {
        "PushButton8",  "ListView1",   "PushButton1", "PushButton5", "PushButton3",
        "PushButton10", "Option1",     "Option2",     "Option3",     "Option4",
        "Text1",        "Option5",     "Option9",     "Option8",     "Option7",
        "Text2",        "Option10",    "Option6",     "StrictZip",   "PushButton2",
        "ListView2",    "PushButton6", "PushButton4", "PushButton9", "PushButton7"};
    // The chain also holds widgets that never take the focus (viewports, the frame).
    const std::set<QString> named(std::begin(order), std::end(order));
    // For each neighbouring pair, the chain is walked from the earlier widget, skipping widgets
    // that are not in the list, until a named one comes; that widget must be the next name.
    for (std::size_t i = 1; i < std::size(order); ++i) {
        QWidget* next = Find<QWidget>(order[i - 1])->nextInFocusChain();
        while (!named.count(next->objectName())) next = next->nextInFocusChain();
        EXPECT_EQ(next->objectName(), order[i]) << order[i - 1];
    }
}

// The Tab key walks the layout's order; the mode buttons take one stop between them.
TEST_F(Form1Test, TabKeyWalksTheLayoutsOrder) {
    Load();
    // The window is made active so that the key clicks move keyboard focus within it.
    QApplication::setActiveWindow(form.get());
    Find<QWidget>("ListView1")->setFocus(Qt::TabFocusReason);
    const std::vector<std::string> expected = {
        "PushButton1", "PushButton5", "PushButton3", "PushButton10", "Option1",     "Text1",
        "Text2",       "StrictZip",   "PushButton2", "ListView2",    "PushButton6", "PushButton4",
        "PushButton9", "PushButton7", "PushButton8", "ListView1"};
    std::vector<std::string> seen;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Sixteen Tabs from ListView1 go once round the window and back to ListView1. After
        // Option1 the next stop is Text1, since the ten mode buttons share one stop.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        seen.push_back(QApplication::focusWidget()->objectName().toStdString());
    }
    EXPECT_EQ(seen, expected);
}

// Alt and a button's marked letter is its shortcut, each letter once; the captions' marks
// do not reach the names screen readers speak.
TEST_F(Form1Test, EveryButtonHasAMnemonic) {
    Load();
    QApplication::setActiveWindow(form.get());
    // Each pair is a button and the letter its caption marks; Alt with that letter must be its
    // shortcut.
    const std::pair<int, Qt::Key> keys[] = {
        {8, Qt::Key_H}, {1, Qt::Key_A}, {5, Qt::Key_F}, {3, Qt::Key_L}, {10, Qt::Key_M},
        {2, Qt::Key_S}, {6, Qt::Key_T}, {4, Qt::Key_C}, {9, Qt::Key_P}, {7, Qt::Key_R}};
    for (const auto& [button, key] : keys) {
        EXPECT_EQ(Button(button)->shortcut(), QKeySequence(Qt::ALT | key)) << button;
        // The accessible name carries no ampersand.
        EXPECT_FALSE(Button(button)->accessibleName().contains(u'&')) << button;
    }
    // Each letter is used once.
    std::set<QKeySequence> distinct;
    for (const auto& [button, key] : keys) distinct.insert(Button(button)->shortcut());
    // Ten shortcuts in the set means that no two buttons share a letter.
    EXPECT_EQ(distinct.size(), std::size(keys));
}

// Home and End in the input list go to its first and last row (it has one column); with
// Shift they select from the current row.
TEST_F(Form1Test, HomeAndEndMoveToTheFirstAndLastFile) {
    Load();
    QApplication::setActiveWindow(form.get());
    for (const char* path : {"/d/1", "/d/2", "/d/3", "/d/4"}) form->Inputs().Append(path);
    auto* list = Find<QTableView>("ListView1");
    list->setFocus(Qt::TabFocusReason);
    // From row 1, End goes to row 3 and Home to row 0. Shift+End from row 0 selects rows 0 to 3,
    // four rows. Then Home, Down to row 1 and Shift+Home select rows 1 and 0, two rows.
    list->setCurrentIndex(list->model()->index(1, 0));
    QTest::keyClick(list, Qt::Key_End);
    EXPECT_EQ(list->currentIndex().row(), 3);
    QTest::keyClick(list, Qt::Key_Home);
    EXPECT_EQ(list->currentIndex().row(), 0);
    QTest::keyClick(list, Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(list->selectionModel()->selectedRows().size(), 4);
    EXPECT_EQ(list->currentIndex().row(), 3);
    QTest::keyClick(list, Qt::Key_Home);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(list->selectionModel()->selectedRows().size(), 2);
    EXPECT_EQ(list->currentIndex().row(), 0);
}

// Tab and Shift+Tab leave a list that holds entries, instead of walking its rows.
TEST_F(Form1Test, TabLeavesAFilledList) {
    Load();
    QApplication::setActiveWindow(form.get());
    for (const char* path : {"/d/1", "/d/2", "/d/3"}) form->Inputs().Append(path);
    auto* list = Find<QTableView>("ListView1");
    list->setFocus(Qt::TabFocusReason);
    list->setCurrentIndex(list->model()->index(0, 0));
    // Tab leaves the list at once instead of stepping to row 1. Backtab comes back, a second
    // Backtab leaves backwards to PushButton8, and the current row is still 0.
    QTest::keyClick(list, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "PushButton1");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), list);
    QTest::keyClick(list, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "PushButton8");
    EXPECT_EQ(list->currentIndex().row(), 0);
}

// Enter and Return press the focused push button, as Space does.
TEST_F(Form1Test, EnterPressesTheFocusedButton) {
    Load();
    QApplication::setActiveWindow(form.get());
    QSignalSpy clicks(Button(3), &QPushButton::clicked);
    Button(3)->setFocus(Qt::TabFocusReason);
    // Each of the three keys on the focused button counts as one click, three in all.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        QTest::keyClick(Button(3), key);
    }
    EXPECT_EQ(clicks.count(), 3);
}

// A list whose column is wider than the view scrolls sideways to the column's end.
TEST_F(Form1Test, WideColumnScrollsSideways) {
    Load();
    // A 300-character path fills the row. Widening the column to three viewport widths needs a
    // horizontal bar, which shows once events are processed.
    form->Inputs().Append("/" + std::string(300, 'n') + ".txt");
    auto* list = Find<QTableView>("ListView1");
    list->setColumnWidth(0, list->viewport()->width() * 3);
    QCoreApplication::processEvents();
    QScrollBar* across = list->horizontalScrollBar();
    EXPECT_TRUE(across->isVisible());
    across->setValue(across->maximum());
    // Scrolled fully right, the column's right edge meets the viewport's right edge.
    EXPECT_EQ(list->columnViewportPosition(0) + list->columnWidth(0), list->viewport()->width());
}

// The lists' columns widen with the window (a maximised window shows long rows whole) and
// come back when it shrinks. The results column also fills its list's view, with or
// without the scroll bar, so a row is cut only where it is wider than the list; the input
// list keeps its designed column at the designed size. A column sized by hand keeps its
// width.
TEST_F(Form1Test, ListColumnsFollowTheListsWidth) {
    Load();
    auto* results = Find<ResultsView>("ListView2");
    auto* inputs = Find<QTableView>("ListView1");
    const int designed = form->TwipsToPixelsX(7000);
    // After events are processed, the input column is the designed width plus whatever the window
    // gained. The results column fills its viewport exactly, the viewport stays wider than the
    // input column, and the results list has no horizontal bar.
    const auto expectColumns = [&](int extra) {
        QCoreApplication::processEvents();
        EXPECT_EQ(inputs->columnWidth(0), designed + extra);
        EXPECT_GT(results->viewport()->width(), designed + extra);
        EXPECT_EQ(results->ColumnWidth(), results->viewport()->width());
        EXPECT_FALSE(results->horizontalScrollBar()->isVisible());
    };
    expectColumns(0);
    // 300 more pixels widen the input column by 300; taking them back restores it.
    form->resize(form->width() + 300, form->height());
    expectColumns(300);
    form->resize(form->width() - 300, form->height());
    expectColumns(0);
    const int noBar = results->viewport()->width();
    // 200 rows bring the vertical bar, which narrows the viewport; the results column follows it
    // down, below the width it had without the bar.
    for (int i = 0; i < 200; ++i) form->Results().AppendRow("Salem, OR 97301");
    form->Results().AnnouncePending();
    expectColumns(0);
    EXPECT_TRUE(results->verticalScrollBar()->isVisible());
    EXPECT_LT(results->ColumnWidth(), noBar);

    // Widths set by hand, 900 and 950, survive a further widening of 100 pixels.
    results->SetColumnWidth(900);
    inputs->setColumnWidth(0, 950);
    form->resize(form->width() + 100, form->height());
    QCoreApplication::processEvents();
    EXPECT_EQ(results->ColumnWidth(), 900);
    EXPECT_EQ(inputs->columnWidth(0), 950);
}

TEST_F(Form1Test, ArrowKeysSelectAndStoreTheMode) {
    Load();
    QApplication::setActiveWindow(form.get());
    Option(1)->setFocus(Qt::TabFocusReason);
    // Down on the checked Option1 moves both the check and the focus to Option2, and the store
    // follows at once.
    QTest::keyClick(Option(1), Qt::Key_Down);
    EXPECT_TRUE(Option(2)->isChecked());
    EXPECT_EQ(QApplication::focusWidget(), Option(2));
    EXPECT_EQ(store.values["Option2"], "True");
    EXPECT_EQ(store.values["Option1"], "False");
}

TEST_F(Form1Test, EveryControlHasAnAccessibleName) {
    Load();
    const std::pair<const char*, const char*> names[] = {
        {"PushButton1", "Add File(s)"},
        {"PushButton2", "Start Extracting Addresses"},
        {"PushButton3", "Clear List"},
        {"PushButton4", "Save As Comma Delimited"},
        {"PushButton5", "Add All File(s) In Folder"},
        {"PushButton6", "Save Results As Text File"},
        {"PushButton7", "Clear Results"},
        {"PushButton8", "Help"},
        {"PushButton9", "Copy Results To Clipboard"},
        {"PushButton10", "Load Sample/Example Files"},
        {"ListView1", "Input files"},
        {"ListView2", "Results"},
        {"Text1", "Lines above"},
        {"Text2", "Lines below"},
        {"Frame1", "Extract Options"},
        {"ProgressBar1", "Progress Bar"},
        {"Option1", "Find zip code and extract the line"},
        {"Option4", "Find zip code and extract lines above"},
        {"Option6", "(Old code) Extract all lines that look like an address"},
        {"Option7", "Find zip code and extract lines below"},
        {"StrictZip", "Strict US ZIP codes"},
    };
    // The names carry no ampersand, even where the caption has one.
    for (const auto& [control, name] : names) {
        EXPECT_EQ(Find<QWidget>(control)->accessibleName(), name) << control;
    }
    // The options not listed above must still have some name.
    for (int n = 1; n <= 10; ++n) EXPECT_FALSE(Option(n)->accessibleName().isEmpty()) << n;
}

// Options -----------------------------------------------------------------------------------

TEST_F(Form1Test, ClickingAModeWritesAllTen) {
    Load();
    // The click lands 5 pixels in and halfway down, on the button itself. Selecting Option9
    // rewrites all ten keys, with exactly one True.
    QTest::mouseClick(Option(9), Qt::LeftButton, {}, QPoint(5, Option(9)->height() / 2));
    EXPECT_TRUE(Option(9)->isChecked());
    for (int n = 1; n <= 10; ++n) {
        EXPECT_EQ(store.values["Option" + std::to_string(n)], n == 9 ? "True" : "False");
    }
}

TEST_F(Form1Test, TypedTextIsStoredAtOnceAndCheckedOnLeaving) {
    Load();
    QApplication::setActiveWindow(form.get());
    auto* text1 = Find<QLineEdit>("Text1");
    auto* text2 = Find<QLineEdit>("Text2");
    text1->setFocus();
    text1->selectAll();
    // Each key is stored as it is typed, so abc is in the store before the box is left.
    QTest::keyClicks(text1, "abc");
    EXPECT_EQ(store.values["Text1"], "abc");
    // Leaving for Text2 brings the message once and puts the focus back in Text1. The store still
    // holds abc, so the wrong text is not taken back.
    text2->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{"Must be a numeric entry."});
    EXPECT_TRUE(text1->hasFocus());
    EXPECT_EQ(store.values["Text1"], "abc");

    // A numeric text leaves quietly.
    text1->selectAll();
    // With 7 typed, the box is left silently: there is still one message, and the focus reaches
    // Text2.
    QTest::keyClicks(text1, "7");
    text2->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(text2->hasFocus());
}

// The click that takes the focus out of a box holding no number never happens: the message
// answers it, and the focus goes back to the box. A click after that acts as usual.
TEST_F(Form1Test, ClickThatLeavesAWrongBoxDoesNotHappen) {
    Load();
    QApplication::setActiveWindow(form.get());
    auto* text1 = Find<QLineEdit>("Text1");
    text1->setFocus();
    text1->selectAll();
    QTest::keyClicks(text1, "abc");
    QSignalSpy clicks(Button(3), &QPushButton::clicked);
    // The mouse press would move the focus out of the box. The message answers it instead, and
    // Button3 never sees the click.
    QTest::mouseClick(Button(3), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{"Must be a numeric entry."});
    EXPECT_TRUE(text1->hasFocus());
    EXPECT_EQ(clicks.count(), 0);

    text1->selectAll();
    QTest::keyClicks(text1, "3");
    // With a number in the box, the same click counts once and brings no new message.
    QTest::mouseClick(Button(3), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(dialogs.messages.size(), 1u);
}

TEST_F(Form1Test, TwoWrongBoxesGiveOneMessageNotAnEndlessExchange) {
    // Both boxes start with text that is no number, read from the store at Load.
    store.values["Text1"] = "abc";
    store.values["Text2"] = "xyz";
    Load();
    QApplication::setActiveWindow(form.get());
    auto* text1 = Find<QLineEdit>("Text1");
    auto* text2 = Find<QLineEdit>("Text2");
    text2->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    text1->setFocus(Qt::TabFocusReason);  // leaves Text2: its message, focus back to Text2
    QCoreApplication::processEvents();
    // One message in all: the focus returning to Text2 does not check Text1 in turn.
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{"Must be a numeric entry."});
    EXPECT_TRUE(text2->hasFocus());
}

// The input list ------------------------------------------------------------------------------

TEST_F(Form1Test, AddFilesAppendsTheChosenPathsOrSaysTooMany) {
    Load();
    // A chosen result appends the paths in the order given.
    dialogs.openFiles.outcome = platform::Dialogs::OpenFilesResult::Outcome::Chosen;
    dialogs.openFiles.paths = {"/data/a.txt", "/data/b.txt"};
    QTest::mouseClick(Button(1), Qt::LeftButton);
    EXPECT_EQ(InputList(), (std::vector<std::string>{"/data/a.txt", "/data/b.txt"}));
    // The dialog is asked once, with the title and filter joined by the fake. The filter pairs
    // each description with its patterns, separated by bars, and ends in a bar.
    EXPECT_EQ(dialogs.openTitles,
              std::vector<std::string>{
                  "Add File(s) - Hold Ctrl to select multiple files|All Files (*.*)|*.*|"
                  "Documents (*.txt;*.pdf;*.docx;*.odt;*.htm;*.html;*.eml)|"
                  "*.txt;*.pdf;*.docx;*.odt;*.htm;*.html;*.eml|"});

    // TooMany adds nothing, so the count stays at 2, and the message points to the Add All button.
    dialogs.openFiles.outcome = platform::Dialogs::OpenFilesResult::Outcome::TooMany;
    dialogs.openFiles.paths.clear();
    QTest::mouseClick(Button(1), Qt::LeftButton);
    EXPECT_EQ(form->Inputs().Count(), 2);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0],
              "You've selected too many files to add.\r\rPlease try adding via the \"Add All\" "
              "button.");
}

TEST_F(Form1Test, DeleteKeyAndDoubleClickRemoveTheSelectedEntry) {
    Load();
    auto* list = Find<QTableView>("ListView1");
    // Delete removes the current row, /d/2; Space removes nothing.
    for (const char* path : {"/d/1", "/d/2", "/d/3", "/d/4"}) form->Inputs().Append(path);
    list->setCurrentIndex(list->model()->index(1, 0));
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(InputList(), (std::vector<std::string>{"/d/1", "/d/3", "/d/4"}));
    QTest::keyClick(list, Qt::Key_Space);  // other keys remove nothing
    EXPECT_EQ(form->Inputs().Count(), 3);

    QCoreApplication::processEvents();  // lays the rows out
    // After the removal, row 2 holds /d/4; its rectangle is read once the rows are laid out.
    const QRect third = list->visualRect(list->model()->index(2, 0));
    // A real double-click: the first press selects, the second click removes.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, third.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, third.center());
    EXPECT_EQ(InputList(), (std::vector<std::string>{"/d/1", "/d/3"}));

    // While busy, neither Delete nor Clear List (Button3) changes the list; back at Default, Clear
    // List empties it.
    form->SetState(PointerState::Busy);  // nothing goes while busy
    list->setCurrentIndex(list->model()->index(0, 0));
    QTest::keyClick(list, Qt::Key_Delete);
    QTest::mouseClick(Button(3), Qt::LeftButton);
    EXPECT_EQ(form->Inputs().Count(), 2);
    form->SetState(PointerState::Default);
    QTest::mouseClick(Button(3), Qt::LeftButton);
    EXPECT_EQ(form->Inputs().Count(), 0);
}

// After a Delete the row that moved up is the selected one, so Delete again removes it.
TEST_F(Form1Test, DeleteTwiceRemovesTwoRowsInBothLists) {
    Load();
    for (const char* path : {"/d/1", "/d/2", "/d/3", "/d/4"}) form->Inputs().Append(path);
    auto* inputs = Find<QTableView>("ListView1");
    // Deleting at row 1 removes /d/2. Then /d/3 moves up and is selected, and the second Delete
    // removes it, leaving /d/1 and /d/4.
    inputs->setCurrentIndex(inputs->model()->index(1, 0));
    QTest::keyClick(inputs, Qt::Key_Delete);
    QTest::keyClick(inputs, Qt::Key_Delete);
    EXPECT_EQ(InputList(), (std::vector<std::string>{"/d/1", "/d/4"}));
    QTest::keyClick(inputs, Qt::Key_Delete);  // the last row: the one above takes its place
    QTest::keyClick(inputs, Qt::Key_Delete);
    EXPECT_EQ(form->Inputs().Count(), 0);

    ResultsModel& results = form->Results();
    for (const char* row : {"r1", "r2", "r3"}) results.AppendRow(row);
    results.AnnouncePending();
    auto* rows = Find<ResultsView>("ListView2");
    // With r1 selected, two Deletes remove r1 and then r2, leaving r3.
    rows->SelectOnly(0);
    QTest::keyClick(rows, Qt::Key_Delete);
    QTest::keyClick(rows, Qt::Key_Delete);
    ASSERT_EQ(results.ViewRowCount(), 1u);
    EXPECT_EQ(results.ViewRowText(0), "r3");
}

// Selections act on every selected row: Ctrl+C copies them, Delete removes them (also in
// the input list), the row after them is selected next, also after a double-click; the
// results' context menu offers the same; Copy with no results says there is nothing.
TEST_F(Form1Test, SelectionsActOnEverySelectedRow) {
    Load();
    ResultsModel& results = form->Results();
    for (const char* row : {"r0", "r1", "r2", "r3", "r4", "r5", "r6"}) results.AppendRow(row);
    results.AnnouncePending();
    auto* rows = Find<ResultsView>("ListView2");
    // The texts the view shows, in view order.
    auto texts = [&] {
        std::vector<std::string> shown;
        for (std::size_t i = 0; i < results.ViewRowCount(); ++i) {
            shown.push_back(results.ViewRowText(i).toStdString());
        }
        return shown;
    };
    rows->setFocus();
    rows->SelectOnly(1);
    // Shift+Down from r1 selects r1 and r2. The two Ctrl+Down moves carry the current row to r4
    // without selecting, and Ctrl+Space adds r4.
    QTest::keyClick(rows, Qt::Key_Down, Qt::ShiftModifier);    // r1, r2
    QTest::keyClick(rows, Qt::Key_Down, Qt::ControlModifier);  // current r3, not selected
    QTest::keyClick(rows, Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClick(rows, Qt::Key_Space, Qt::ControlModifier);  // r4 joins
    QTest::keyClick(rows, Qt::Key_C, Qt::ControlModifier);
    // The copy joins the selected rows in list order, each ended by CR LF.
    EXPECT_EQ(clipboard.Text(), "r1\r\nr2\r\nr4\r\n");
    EXPECT_TRUE(dialogs.messages.empty());  // a key's copy says nothing
    QTest::keyClick(rows, Qt::Key_Delete);
    // Three rows are removed; r3 moves to index 1 and is selected.
    EXPECT_EQ(texts(), (std::vector<std::string>{"r0", "r3", "r5", "r6"}));
    EXPECT_EQ(rows->SelectedRow(), 1u);  // r3 took the first removed row's place

    // A double-click removes its row and selects the next.
    QCoreApplication::processEvents();
    // The point is halfway down the third row, index 2, which holds r5. After the double-click r0,
    // r3 and r6 remain, and r6, at index 2, is selected.
    const QPoint second(5, rows->RowHeight() * 2 + rows->RowHeight() / 2);  // r5
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, second);
    QTest::mouseDClick(rows->viewport(), Qt::LeftButton, {}, second);
    EXPECT_EQ(texts(), (std::vector<std::string>{"r0", "r3", "r6"}));
    EXPECT_EQ(rows->SelectedRow(), 2u);
    EXPECT_TRUE(rows->IsSelected(2));

    // The context menu: Copy Selected and Delete, for the selection.
    auto* menu = Find<QMenu>("ResultsMenu");
    auto* copy = Find<QAction>("CopySelected");
    auto* remove = Find<QAction>("DeleteSelected");
    // With no selection the menu still opens, but both actions are disabled.
    rows->ClearSelection();
    emit rows->customContextMenuRequested(QPoint(5, 5));
    EXPECT_TRUE(menu->isVisible());
    EXPECT_FALSE(copy->isEnabled());  // nothing selected
    EXPECT_FALSE(remove->isEnabled());
    menu->hide();
    rows->SelectOnly(0);
    // Shift+End from row 0 selects all three rows, and both actions become enabled.
    QTest::keyClick(rows, Qt::Key_End, Qt::ShiftModifier);
    emit rows->customContextMenuRequested(QPoint(5, 5));
    EXPECT_TRUE(copy->isEnabled());
    EXPECT_TRUE(remove->isEnabled());
    menu->hide();
    copy->trigger();
    EXPECT_EQ(clipboard.Text(), "r0\r\nr3\r\nr6\r\n");
    // Delete on the whole selection empties the results without any report.
    remove->trigger();
    EXPECT_EQ(results.RowCount(), 0u);
    EXPECT_TRUE(reporter.entries.empty());

    // Copy Results To Clipboard with no results says so and leaves the clipboard.
    QTest::mouseClick(Button(9), Qt::LeftButton);
    // With zero rows, the button shows only the nothing-to-copy message.
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{kNothingToCopyMessage});
    EXPECT_EQ(clipboard.Text(), "r0\r\nr3\r\nr6\r\n");

    // Delete in the input list removes every selected entry.
    for (const char* path : {"/d/1", "/d/2", "/d/3", "/d/4", "/d/5"}) form->Inputs().Append(path);
    auto* inputs = Find<QTableView>("ListView1");
    QItemSelectionModel* selection = inputs->selectionModel();
    // Rows 1 and 3, /d/2 and /d/4, are added to the selection without changing the current row.
    for (int row : {1, 3}) {
        selection->select(inputs->model()->index(row, 0),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    QTest::keyClick(inputs, Qt::Key_Delete);
    EXPECT_EQ(InputList(), (std::vector<std::string>{"/d/1", "/d/3", "/d/5"}));
    // Afterwards one row is selected: index 1, /d/3, the row that followed the first removed one.
    EXPECT_EQ(selection->selectedRows().size(), 1);
    EXPECT_EQ(selection->selectedRows().front().row(), 1);  // /d/3
}

// At the end of a long list, End and Delete remove the last rows one after the other, the
// new last row selected each time; Clear Results gives the store's memory back.
TEST_F(Form1Test, DeleteAtTheEndOfALongListAndClearGivesTheMemoryBack) {
    Load();
    // 300000 rows; End makes row 299999 current.
    constexpr std::size_t kRows = 300000;
    ResultsModel& results = form->Results();
    for (std::size_t i = 0; i < kRows; ++i) results.AppendRow("row " + std::to_string(i));
    results.AnnouncePending();
    auto* list = Find<ResultsView>("ListView2");
    list->setFocus();
    QTest::keyClick(list, Qt::Key_End);
    EXPECT_EQ(list->CurrentRow(), kRows - 1);
    QTest::keyClick(list, Qt::Key_Delete);
    QTest::keyClick(list, Qt::Key_Delete);
    // Two Deletes leave 299998 rows. The last index is 299997, and its text is row 299997 because
    // only the two rows after it went.
    ASSERT_EQ(results.RowCount(), kRows - 2);
    EXPECT_EQ(results.Cell(kRows - 3, 0), "row 299997");
    EXPECT_EQ(list->SelectedRow(), kRows - 3);
    // The bottom pixel of a full page, PageRows times RowHeight minus 1, lies in the last row, so
    // the view keeps the new last row at the bottom of its page.
    EXPECT_EQ(list->RowAt(QPoint(5, int(list->PageRows()) * list->RowHeight() - 1)), kRows - 3);
    const std::size_t held = results.MemoryUse();
    QTest::mouseClick(Button(7), Qt::LeftButton);
    EXPECT_EQ(list->RowCount(), 0u);
    // Clear Results must release more than 99 percent of what the store held.
    EXPECT_LT(results.MemoryUse(), held / 100);
}

TEST_F(Form1Test, DropsOfFilesAndFoldersAddFilesThenTrees) {
    Load();
    TempFolder dropped;
    // The single file's name starts with a tilde; inside the tree a hidden file and a tilde file
    // are added too.
    const std::string single = dropped.File("~single.txt", "x");
    dropped.File("tree/a.txt", "a");
    dropped.File("tree/sub/b.txt", "b");
    dropped.File("tree/.hidden", "h");
    dropped.File("tree/~temp.txt", "t");
    const std::string tree = dropped.Path() + "/tree";

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(single)),
                  QUrl::fromLocalFile(QString::fromStdString(tree))});
    QWidget* viewport = Find<QTableView>("ListView1")->viewport();
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    // Local file URLs make the drag acceptable.
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    // The dropped file comes first, even with its tilde, then the tree's files with subfolders
    // walked. The hidden file and the tilde file inside the tree are left out.
    EXPECT_EQ(InputList(),
              (std::vector<std::string>{single, tree + "/a.txt", tree + "/sub/b.txt"}));
}

// Paths from the command line or a file manager join the list as a drop of them would.
TEST_F(Form1Test, PathsFromOutsideAreAddedLikeADrop) {
    Load();
    form->Inputs().Append("/already/there.txt");
    TempFolder outside;
    const std::string single = outside.File("one.txt", "1");
    outside.File("tree/a.txt", "a");
    outside.File("tree/sub/b.txt", "b");
    const std::string tree = outside.Path() + "/tree";
    // The new entries come after the existing one, and a path that does not exist is kept as
    // given.
    form->AddFromOutside({single, tree, "/no/such/file.txt"});
    EXPECT_EQ(InputList(), (std::vector<std::string>{"/already/there.txt", single, tree + "/a.txt",
                                                     tree + "/sub/b.txt", "/no/such/file.txt"}));
}

TEST_F(Form1Test, DragsWithoutLocalFilesAreRefused) {
    Load();
    QWidget* viewport = Find<QTableView>("ListView1")->viewport();
    QMimeData text;
    text.setText("/etc/passwd");
    QMimeData web;
    web.setUrls({QUrl("https://www.quenbry.example/a.txt")});
    // Plain text and a web address both carry no local file, so the drag is refused, and a drop
    // sent anyway adds nothing.
    for (QMimeData* data : {&text, &web}) {
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        EXPECT_FALSE(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
    }
    EXPECT_EQ(form->Inputs().Count(), 0);
}

TEST_F(Form1Test, SampleFilesLoadAndTheFolderOpensOnYes) {
    Load();
    // The first click lists the three samples in SetUp's order and asks one question; the default
    // No answer opens nothing.
    QTest::mouseClick(Button(10), Qt::LeftButton);
    const std::string samples = app.Path() + "/Samples/";
    EXPECT_EQ(InputList(),
              (std::vector<std::string>{samples + "customer-list.txt", samples + "invoice.txt",
                                        samples + "prose-page.txt"}));
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_TRUE(shell.opened.empty());
    dialogs.answer = platform::Answer::Yes;
    // Answered Yes, a second click adds no duplicate and opens the Samples folder, whose path ends
    // in a slash.
    QTest::mouseClick(Button(10), Qt::LeftButton);
    EXPECT_EQ(form->Inputs().Count(), 3);  // all listed already
    EXPECT_EQ(shell.opened, std::vector<std::string>{samples});
}

TEST_F(Form1Test, AddAllFilesInFolderWalksTheChosenTreeUnderTheBusyPointer) {
    Load();
    TempFolder chosen;
    chosen.File("a.txt", "a");
    chosen.File("b.csv", "b");
    chosen.File("sub/c.TXT", "c");
    // txt answers the extension prompt, and the folder dialog answers with the tree.
    dialogs.inputAnswers.push_back(std::string("txt"));
    dialogs.folder = chosen.Path();
    std::vector<PointerState> states;
    // Each row insertion records the pointer state at that moment.
    QObject::connect(form->findChild<InputFilesModel*>(), &QAbstractItemModel::rowsInserted,
                     [&] { states.push_back(form->State()); });
    QTest::mouseClick(Button(5), Qt::LeftButton);
    // c.TXT matches txt despite its case, and b.csv does not. Both insertions saw Busy, and the
    // state is no longer Busy afterwards.
    EXPECT_EQ(InputList(),
              (std::vector<std::string>{chosen.Path() + "/a.txt", chosen.Path() + "/sub/c.TXT"}));
    EXPECT_EQ(states, (std::vector<PointerState>{PointerState::Busy, PointerState::Busy}));
    EXPECT_NE(form->State(), PointerState::Busy);
    // The extension and the folder are stored for next time.
    EXPECT_EQ(store.values["Extension"], "txt");
    EXPECT_EQ(store.values["LastFolder"], chosen.Path());
    EXPECT_TRUE(reporter.entries.empty());
}

// The strict check box is stored the moment it is clicked, comes back at the next start, and
// the run reads it with the mode.
TEST_F(Form1Test, StrictZipBoxIsSavedRestoredAndReadByTheRun) {
    Load();
    auto* box = Find<QCheckBox>("StrictZip");
    EXPECT_EQ(box->text(), "Strict US ZIP codes");
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(box->parentWidget()->objectName(), "Frame1");
    // No key is written until the box is first clicked.
    EXPECT_EQ(store.values.count("StrictZip"), 0u);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(store.values["StrictZip"], "True");

    Load();  // the next start
    box = Find<QCheckBox>("StrictZip");
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(reporter.entries.empty());
    // With the strict box restored, the run finds only the Dayton line in this letter.
    form->Inputs().Append(app.File("letter.txt", "Page 3\nDayton, OH 45402\nTel 555-0143\n"));
    QTest::mouseClick(Button(2), Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_EQ(form->Results().RowCount(), 1u);
    EXPECT_EQ(form->Results().ViewRowText(0).toStdString(), "Dayton, OH 45402");

    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
    EXPECT_EQ(store.values["StrictZip"], "False");
}

// The run ----------------------------------------------------------------------------------

TEST_F(Form1Test, RunFillsTheResultsWithTheProgressMoving) {
    Load();
    const std::string samples = app.Path() + "/Samples/";
    for (const char* name : {"customer-list.txt", "invoice.txt", "prose-page.txt"}) {
        form->Inputs().Append(samples + name);
    }
    auto* bar = Find<QProgressBar>("ProgressBar1");
    // Every value the bar takes is recorded.
    QSignalSpy values(bar, &QProgressBar::valueChanged);
    QTest::mouseClick(Button(2), Qt::LeftButton);
    QCoreApplication::processEvents();

    EXPECT_TRUE(reporter.entries.empty());
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{"Done."});
    std::vector<int> seen;
    for (const QList<QVariant>& value : values) seen.push_back(value[0].toInt());
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 0);
    // The values before the last never fall, and the last one, 0, resets the bar.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end() - 1));
    EXPECT_EQ(bar->text(), "Progress Bar");
    EXPECT_NE(form->State(), PointerState::Busy);
    const auto& results = form->Results();
    EXPECT_GT(results.ViewRowCount(), 10u);
    EXPECT_EQ(results.ViewRowCount(), form->Results().RowCount());
    // The first row is Albany, NY 12210.
    EXPECT_EQ(results.ViewRowText(0), "Albany, NY 12210");
}

// Many files in quick succession: the bar is handed a new state only a few times a
// second, only rising, and when "Done." shows, the list shows every row and the bar its
// final state. The bar draws all along: it is never left blank while a change waits.
TEST_F(Form1Test, ManyQuickFilesSetEveryValueAndDoneFindsTheLastStateShown) {
    Load();
    constexpr int kFiles = 40;
    // Forty one-line files, each holding a ZIP line that ends in a digit from 0 to 9.
    for (int i = 0; i < kFiles; ++i) {
        form->Inputs().Append(app.File("f" + std::to_string(i) + ".txt",
                                       "Salem, OR 9730" + QByteArray::number(i % 10) + "\n"));
    }
    auto* bar = Find<QProgressBar>("ProgressBar1");
    QSignalSpy values(bar, &QProgressBar::valueChanged);
    int shownAtDone = -1;
    bool barDrawsAtDone = false;
    QString barTextAtDone;
    // The callback sees the window's state at the moment Done. appears.
    dialogs.onMessage = [&](const std::string&) {
        shownAtDone = static_cast<int>(form->Results().ViewRowCount());
        barDrawsAtDone = bar->updatesEnabled();
        barTextAtDone = bar->text();
    };
    bool alwaysDraws = true;
    QTimer watch;
    // A zero-interval timer fires at each round of events inside the run and checks that the bar
    // never has updates turned off.
    watch.callOnTimeout([&] { alwaysDraws = alwaysDraws && bar->updatesEnabled(); });
    watch.start(0);
    QTest::mouseClick(Button(2), Qt::LeftButton);
    watch.stop();

    EXPECT_EQ(dialogs.messages, std::vector<std::string>{"Done."});
    ASSERT_GE(values.count(), 1);
    // At most ten values for 40 files.
    EXPECT_LE(values.count(), 10);
    // The loop skips the last value, the reset to 0.
    for (int i = 1; i + 1 < values.count(); ++i) {
        EXPECT_GE(values[i][0].toInt(), values[i - 1][0].toInt());
    }
    EXPECT_EQ(values.back()[0].toInt(), 0);
    EXPECT_EQ(shownAtDone, kFiles);
    EXPECT_TRUE(barDrawsAtDone);
    EXPECT_TRUE(alwaysDraws);
    EXPECT_EQ(barTextAtDone, "Progress Bar");
    EXPECT_EQ(form->Results().RowCount(), std::size_t(kFiles));
}

// Within one large file the bar fills by the bytes read, with the file's name in its text.
TEST_F(Form1Test, ProgressRisesWithinOneLargeFile) {
    Load();
    QByteArray large;
    // 800000 lines of 16 bytes make 12.8 million bytes in one file.
    for (int i = 0; i < 800000; ++i) large += "Salem, OR 97301\n";
    form->Inputs().Append(app.File("large.txt", large));
    std::vector<int> seen;
    QString text;
    QTimer watch;
    watch.callOnTimeout([&] {
        // Only samples taken while the run extracts are counted.
        if (!form->Run().IsExtracting()) return;
        seen.push_back(form->Progress().Value());
        text = form->Progress().Text();
    });
    watch.start(0);
    QTest::mouseClick(Button(2), Qt::LeftButton);
    watch.stop();

    EXPECT_EQ(dialogs.messages, std::vector<std::string>{"Done."});
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    // A value strictly between 0 and 10000 shows that the bar moved while the run was still inside
    // the file.
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](int v) { return v > 0 && v < 10000; }))
        << seen.size() << " samples";
    EXPECT_EQ(text, "Processing: large.txt");
}

TEST_F(Form1Test, EmptyListSaysNoFilesAdded) {
    Load();
    // With no inputs, the run says so and the window is not left busy.
    QTest::mouseClick(Button(2), Qt::LeftButton);
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{"No files added."});
    EXPECT_NE(form->State(), PointerState::Busy);
}

TEST_F(Form1Test, DuringARunTheWindowIsBusyAndASecondStartIsIgnored) {
    Load();
    form->Inputs().Append(app.Path() + "/Samples/invoice.txt");
    form->Inputs().Append(app.Path() + "/Samples/prose-page.txt");
    auto* list = Find<QTableView>("ListView1");
    // A current row in the input list gives the Delete below something to refuse.
    list->setCurrentIndex(list->model()->index(0, 0));
    auto* bar = Find<QProgressBar>("ProgressBar1");
    PointerState during = PointerState::Default;
    Qt::CursorShape shape = Qt::ArrowCursor;
    QString progressText;
    QString caption;
    During([&] { QTest::mouseClick(Button(2), Qt::LeftButton); },
           [&] {
               during = form->State();
               shape = form->cursor().shape();
               QCoreApplication::processEvents();  // the bar shows the first file at once
               progressText = bar->text();
               caption = Button(2)->text();
               EXPECT_TRUE(form->Run().IsExtracting());
               form->Run().PushButton2_Click();        // ignored
               QTest::keyClick(list, Qt::Key_Delete);  // refused while busy
               MoveOver(Button(1));                    // the hourglass stays
           });
    // During the run the window was busy, showed the wait cursor, named the first file on the bar
    // and had turned the Start caption into Stop. The second start added no second Done.
    EXPECT_EQ(during, PointerState::Busy);
    EXPECT_EQ(shape, Qt::WaitCursor);
    EXPECT_EQ(progressText, "Processing: invoice.txt");
    EXPECT_EQ(caption, "&Stop Extracting");
    EXPECT_EQ(Button(2)->text(), "&Start Extracting Addresses");
    EXPECT_EQ(Button(2)->accessibleName(), "Start Extracting Addresses");
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{"Done."});
    // Delete during the run removed nothing, so both inputs remain.
    EXPECT_EQ(form->Inputs().Count(), 2);
    EXPECT_FALSE(form->Run().IsExtracting());
    EXPECT_NE(form->State(), PointerState::Busy);
}

// While a run, a save or the copy goes on, the commands that would conflict with it are
// disabled: a run keeps its Stop button, a save or copy says on the bar that Escape stops it.
// Afterwards every command is back.
TEST_F(Form1Test, CommandsThatWouldConflictAreDisabledDuringLongWork) {
    Load();
    // 300000 rows make a save or the copy last long enough to yield. savePath and the Yes answer
    // are what the save dialogs will return.
    for (int i = 0; i < 300000; ++i) form->Results().AppendRow("Salem, OR 97301");
    form->Inputs().Append(app.Path() + "/Samples/invoice.txt");
    dialogs.savePath = app.Path() + "/saved.txt";
    dialogs.answer = platform::Answer::Yes;
    auto* bar = Find<QProgressBar>("ProgressBar1");
    auto enabled = [&] {
        std::set<int> buttons;
        for (int n = 1; n <= 10; ++n) {
            if (Button(n)->isEnabled()) buttons.insert(n);
        }
        return buttons;
    };
    const std::set<int> all = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    struct Case {
        int button;
        std::set<int> enabledDuring;
        bool escapeHint;
    };
    // For each button: which buttons stay enabled during the work, and whether the bar mentions
    // Escape. A run keeps Start, now Stop, and Help; the saves and the copy keep only Help.
    const Case cases[] = {{2, {2, 8}, false}, {6, {8}, true}, {4, {8}, true}, {9, {8}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        std::set<int> during;
        QString barText;
        bool acceptsDrops = true;
        During([&] { QTest::mouseClick(Button(c.button), Qt::LeftButton); },
               [&] {
                   during = enabled();
                   acceptsDrops = Find<QTableView>("ListView1")->acceptDrops();
                   form->Progress().Show();
                   barText = bar->text();
                   // The click on the disabled Clear Results changes nothing, so the row count
                   // stays at 300000 or more after each case.
                   QTest::mouseClick(Button(7), Qt::LeftButton);  // disabled: nothing
               });
        EXPECT_EQ(during, c.enabledDuring);
        EXPECT_FALSE(acceptsDrops);
        EXPECT_EQ(barText.endsWith(" (Escape stops)"), c.escapeHint) << barText.toStdString();
        // Afterwards all ten buttons and drops are enabled again, and the bar's Escape hint is
        // gone.
        EXPECT_EQ(enabled(), all);
        EXPECT_TRUE(Find<QTableView>("ListView1")->acceptDrops());
        EXPECT_FALSE(bar->text().contains("Escape"));
        EXPECT_GE(form->Results().RowCount(), 300000u);
        EXPECT_TRUE(reporter.entries.empty());
    }
}

// Stopping a run, by Escape or by the Start button that reads "Stop Extracting" meanwhile:
// the run ends at its next yield, keeps the rows found so far and says once how far it came.
TEST_F(Form1Test, StoppedRunKeepsItsRowsAndSaysHowManyFilesWereRead) {
    const QByteArray block = "Salem, OR 97301\n";
    QByteArray large;
    for (int i = 0; i < 400000; ++i) large += block;
    // Each way of stopping runs with a fresh window and its own three files: small gives three
    // rows, large is where the stop comes, and never is not reached.
    for (const bool byEscape : {true, false}) {
        SCOPED_TRACE(byEscape ? "Escape" : "Stop button");
        const auto stop = [&] {
            if (byEscape) {
                QTest::keyClick(form.get(), Qt::Key_Escape);
            } else {
                QTest::mouseClick(Button(2), Qt::LeftButton);
            }
        };
        // The dialogs fake outlives the window, so its messages are cleared first.
        dialogs.messages.clear();
        Load();
        form->Inputs().Append(app.File("small.txt", block + block + block));
        form->Inputs().Append(app.File("large.txt", large));
        form->Inputs().Append(app.File("never.txt", block));
        auto* bar = Find<QProgressBar>("ProgressBar1");
        // Once the large file is begun, the stop comes with the next events processed.
        bool asked = false;
        QTimer watch;
        // The zero-interval timer fires at each round of events; once the bar names large.txt, it
        // asks for the stop, only once.
        watch.callOnTimeout([&] {
            if (asked || !form->Progress().Text().endsWith(QStringLiteral("large.txt"))) return;
            asked = true;
            stop();
        });
        watch.start(0);
        QTest::mouseClick(Button(2), Qt::LeftButton);
        watch.stop();

        ASSERT_TRUE(asked);
        // One of three files was read to the end: small only.
        EXPECT_EQ(dialogs.messages, std::vector<std::string>{RunEndMessage({true, 1, 3})});
        EXPECT_GE(form->Results().RowCount(), 3u);
        // At least small's three rows, and fewer than all of large's.
        EXPECT_LT(form->Results().RowCount(), 3u + 400000u);
        EXPECT_EQ(form->Results().Cell(0, 0), "Salem, OR 97301");
        EXPECT_TRUE(reporter.entries.empty());
        EXPECT_FALSE(form->Run().IsExtracting());
        EXPECT_EQ(Button(2)->text(), "&Start Extracting Addresses");
        EXPECT_EQ(bar->text(), "Progress Bar");
        EXPECT_NE(form->State(), PointerState::Busy);
        // The next run goes to the end, undisturbed by the stop before it.
        dialogs.messages.clear();
        // A fresh run after both lists are cleared ends with Done., so the stop does not linger.
        form->Results().Clear();
        form->Inputs().Clear();
        form->Inputs().Append(app.Path() + "/Samples/invoice.txt");
        QTest::mouseClick(Button(2), Qt::LeftButton);
        EXPECT_EQ(dialogs.messages, std::vector<std::string>{"Done."});
    }
}

TEST(RunEndMessageTest, DoneOrHowFarAStoppedRunCame) {
    // The fields, as the cases show, are: stopped, files read, files in all, binary files skipped,
    // files unreadable. The verb follows the read count and the noun the total, as in 0 of 1 file
    // were and 1 of 3 files was.
    EXPECT_EQ(RunEndMessage({false, 3, 3}), "Done.");
    EXPECT_EQ(RunEndMessage({true, 0, 1}),
              "Stopped. 0 of 1 file were read to the end; the rows found so far are kept.");
    EXPECT_EQ(RunEndMessage({true, 1, 3}),
              "Stopped. 1 of 3 files was read to the end; the rows found so far are kept.");
    EXPECT_EQ(RunEndMessage({false, 3, 4, 1}), DoneMessage(1));
    EXPECT_EQ(RunEndMessage({true, 2, 9, 2}),
              "Stopped. 2 of 9 files were read to the end; the rows found so far are kept. 2 "
              "binary files were skipped.");
    // The unreadable count comes before the binary count when both appear.
    EXPECT_EQ(RunEndMessage({false, 2, 3, 0, 1}), "Done. 1 file could not be read.");
    EXPECT_EQ(RunEndMessage({false, 1, 5, 1, 3}),
              "Done. 3 files could not be read. 1 binary file was skipped.");
    EXPECT_EQ(RunEndMessage({true, 1, 9, 0, 2}),
              "Stopped. 1 of 9 files was read to the end; the rows found so far are kept. 2 "
              "files could not be read.");
}

// A save or the copy stopped with Escape leaves the old file, or the clipboard, as it was.
TEST_F(Form1Test, StoppedSaveOrCopyLeavesTheOldFileAndTheClipboardAsTheyWere) {
    Load();
    for (int i = 0; i < 300000; ++i) form->Results().AppendRow("Salem, OR 97301");
    const std::string old = app.File("saved/results.txt", "the old results\n");
    const QDir saved(QString::fromStdString(app.Path() + "/saved"));
    dialogs.savePath = old;
    dialogs.answer = platform::Answer::Yes;
    // The clipboard starts with before, so an unchanged clipboard can be told from an emptied one.
    clipboard.bytes = std::make_shared<const platform::StringClipboardBuffer>("before");
    auto* bar = Find<QProgressBar>("ProgressBar1");
    for (int button : {6, 4, 9}) {
        SCOPED_TRACE(button);
        dialogs.messages.clear();
        During([&] { QTest::mouseClick(Button(button), Qt::LeftButton); },
               [&] { QTest::keyClick(form.get(), Qt::Key_Escape); });
        const std::string expected =
            button == 9 ? std::string(kCopyStoppedMessage) : SaveStoppedMessage(old);
        EXPECT_EQ(dialogs.messages, std::vector<std::string>{expected});
        QFile file(QString::fromStdString(old));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), "the old results\n");
        // One file in the folder: the old one, with no temporary file left behind.
        EXPECT_EQ(saved.entryList(QDir::Files | QDir::Hidden).size(), 1);  // no temporary left
        EXPECT_EQ(clipboard.Text(), "before");
        EXPECT_EQ(bar->text(), "Progress Bar");
        EXPECT_NE(form->State(), PointerState::Busy);
        EXPECT_TRUE(reporter.entries.empty());
    }
    EXPECT_EQ(form->Results().RowCount(), 300000u);
}

// A large copy keeps the window answering: a timer due every 5 ms is never held up for
// 100 ms, the bar shows the copy (and that Escape stops it) while its text is built, and every row
// reaches the clipboard as one UTF-8 text.
TEST_F(Form1Test, LargeCopyKeepsTheWindowAnswering) {
    Load();
    // Each row is 39 characters plus CR LF, so 200000 rows make 8200000 bytes.
    constexpr std::size_t kRows = 200000;
    const std::string row = "1200 Main Street, Springfield, IL 62704";
    for (std::size_t i = 0; i < kRows; ++i) form->Results().AppendRow(row);
    QCoreApplication::processEvents();
    auto* bar = Find<QProgressBar>("ProgressBar1");
    using Clock = std::chrono::steady_clock;
    Clock::duration longest{};
    Clock::time_point last{};
    bool barShowedTheCopy = false;
    QTimer ticker;
    ticker.setInterval(5);
    // The longest gap between 5 ms ticks measures how long the window went without processing
    // events.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        longest = std::max(longest, now - last);
        last = now;
        // The bar says what goes on and that Escape stops it.
        if (bar->text().toStdString() == std::string(Main::kCopyingText) + " (Escape stops)") {
            barShowedTheCopy = true;
        }
    });
    ticker.start();
    last = Clock::now();
    QTest::mouseClick(Button(9), Qt::LeftButton);
    // The gap from the last tick to the click's return counts too.
    longest = std::max(longest, Clock::now() - last);
    ticker.stop();
    // Two repaint intervals give the bar time to show its final text.
    QTest::qWait(2 * int(RepaintPace::Milliseconds(RepaintPace::kInterval)));  // the bar's turn
    EXPECT_LT(longest, std::chrono::milliseconds(100));
    EXPECT_TRUE(barShowedTheCopy);
    EXPECT_EQ(bar->text(), "Progress Bar");
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{kCopiedMessage});
    ASSERT_NE(clipboard.bytes, nullptr);
    // Every row is in the clipboard as one buffer, starting with the first row and its CR LF.
    EXPECT_EQ(clipboard.bytes->Bytes().size(), kRows * (row.size() + 2));
    EXPECT_EQ(clipboard.bytes->Bytes().substr(0, row.size() + 2), row + "\r\n");
    EXPECT_TRUE(reporter.entries.empty());
}

TEST_F(Form1Test, ClosingDuringARunEndsTheProgramThere) {
    Load();
    form->Inputs().Append(app.Path() + "/Samples/invoice.txt");
    // Closing at the first yield of a run calls the end function once.
    During([&] { QTest::mouseClick(Button(2), Qt::LeftButton); }, [&] { form->close(); });
    EXPECT_EQ(programEnds, 1);
    // Closed while idle, the window simply closes.
    form->close();
    // Closing again while idle does not call it; the window just hides.
    EXPECT_EQ(programEnds, 1);
    EXPECT_FALSE(form->isVisible());
}

// Closing the window in the middle of an operation removes the temporary file of a save
// that has not finished, before the program ends.
TEST_F(Form1Test, ClosingDuringAnOperationRemovesAnUnfinishedSave) {
    Load();
    form->Inputs().Append(app.Path() + "/Samples/invoice.txt");
    const QDir saved(QString::fromStdString(app.Folder("saved")));
    const auto hidden = [&] { return saved.entryList(QDir::Hidden | QDir::Files).size(); };
    // A replacing file on saved/results.txt that is not finished must leave one hidden file in the
    // folder.
    ReplacingFile unfinished(saved.filePath("results.txt").toStdString());
    qsizetype before = 0;
    During([&] { QTest::mouseClick(Button(2), Qt::LeftButton); },
           [&] {
               before = hidden();
               form->close();
           });
    EXPECT_EQ(programEnds, 1);
    EXPECT_EQ(before, 1);
    // After closing mid-run, the hidden file is gone and the end function has run once.
    EXPECT_EQ(hidden(), 0);
}

// The list shows every row a run finds: no limit and no message but "Done."; the copy
// takes every row.
TEST_F(Form1Test, RunShowsEveryRowAndTheCopyTakesThemAll) {
    Load();
    QByteArray text;
    // Eight ZIP lines, 97300 to 97307.
    for (int i = 0; i < 8; ++i) text += "Salem, OR 9730" + QByteArray::number(i) + "\n";
    form->Inputs().Append(app.File("eight.txt", text));
    QTest::mouseClick(Button(2), Qt::LeftButton);
    // The rows reach the list, and then the message the window, as events are processed.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{"Done."});
    EXPECT_EQ(form->Results().ViewRowCount(), 8u);
    EXPECT_EQ(Find<ResultsView>("ListView2")->RowCount(), 8u);
    EXPECT_EQ(form->Results().RowCount(), 8u);
    QTest::mouseClick(Button(9), Qt::LeftButton);
    const std::string copied = clipboard.Text();
    // The copy holds eight newlines, one per row.
    EXPECT_EQ(std::count(copied.begin(), copied.end(), '\n'), 8);
}

// A mode changed during a run takes effect at the next ZIP line: the run reads the mode
// again once the window's controls have changed, and only then.
TEST_F(Form1Test, ModeChangedDuringARunTakesEffectAtTheNextZipLine) {
    Load();
    // Option1 is selected first, so the run starts with ZIP lines alone.
    QTest::mouseClick(Option(1), Qt::LeftButton, {}, QPoint(5, Option(1)->height() / 2));
    ASSERT_TRUE(Option(1)->isChecked());
    constexpr std::size_t kBlocks = 400000;
    QByteArray text;
    for (std::size_t i = 0; i < kBlocks; ++i) {
        // Each block is a, b, then a ZIP line with its own code, 10000 plus the block number, so
        // each row can be matched to its block.
        text += "a\nb\nSalem, OR " + QByteArray::number(qulonglong(10000 + i)) + "\n";
    }
    form->Inputs().Append(app.File("blocks.txt", text));
    // Once the run has found rows (a round of events inside it, a yield interval or more
    // after the one before), three lines above are selected.
    std::function<void()> selectOnceRowsCome = [&] {
        if (form->Results().RowCount() == 0) {
            // Until rows exist, the call queues itself again, once per round of events.
            QMetaObject::invokeMethod(form.get(), selectOnceRowsCome, Qt::QueuedConnection);
            return;
        }
        Option(3)->click();
    };
    During(
        [&] { QTest::mouseClick(Button(2), Qt::LeftButton); },
        [&] { QMetaObject::invokeMethod(form.get(), selectOnceRowsCome, Qt::QueuedConnection); });
    QCoreApplication::processEvents();
    ASSERT_TRUE(Option(3)->isChecked());

    // ZIP lines alone up to the change, then each with its two lines above.
    auto& results = form->Results();
    std::vector<std::string> rows;
    for (std::size_t i = 0; i < results.RowCount(); ++i) {
        rows.push_back(results.ViewRowText(i).toStdString());
    }
    std::size_t alone = 0;
    while (alone < rows.size() && rows[alone].starts_with("Salem")) ++alone;
    ASSERT_GT(alone, 0u);
    ASSERT_LT(alone, kBlocks);
    // Example: if the change came after block 1000, there are 1000 lone ZIP rows and 3 rows for
    // each of the 399000 later blocks, 1198000 rows in all. The switch lands exactly between
    // blocks.
    ASSERT_EQ(rows.size(), alone + 3 * (kBlocks - alone));
    for (std::size_t i = 0; i < alone; ++i) {
        ASSERT_EQ(rows[i], "Salem, OR " + std::to_string(10000 + i));
    }
    for (std::size_t b = alone, i = alone; b < kBlocks; ++b, i += 3) {
        ASSERT_EQ(rows[i], "a");
        ASSERT_EQ(rows[i + 1], "b");
        ASSERT_EQ(rows[i + 2], "Salem, OR " + std::to_string(10000 + b));
    }
}

// A file whose reading fails with EIO three quarters in; `midway` runs once when half of it
// was read, as a click that the window processes during the read does.
class FailingSource : public LineSource {
  public:
    FailingSource(std::string text, std::function<void()> midway, std::function<void()> failing)
        : text_(std::move(text)), midway_(std::move(midway)), failing_(std::move(failing)) {}
    // Read hands out at most 64 bytes per call. Once half the text is handed out, midway runs a
    // single time and is cleared before it is called. At three quarters, failing runs and the read
    // throws EIO. For 4000 bytes read 64 at a time, midway runs at the read that starts at 2048,
    // and the failure comes at 3008.
    std::size_t Read(char* into, std::size_t capacity) override {
        if (position_ >= text_.size() / 2 && midway_) std::exchange(midway_, nullptr)();
        if (position_ >= text_.size() * 3 / 4) {
            failing_();
            throw std::system_error(EIO, std::generic_category());
        }
        const std::size_t n = std::min({capacity, std::size_t(64), text_.size() - position_});
        std::memcpy(into, text_.data() + position_, n);
        position_ += n;
        return n;
    }
    // The offset is the count of bytes handed out so far.
    std::uint64_t Offset() const override { return position_; }

  private:
    std::string text_;
    std::size_t position_ = 0;
    std::function<void()> midway_;
    std::function<void()> failing_;
};

// A file that fails part-way takes back its own rows: the rows before it stay, and rows the
// user cleared while it was read do not come back, however many it had sent by then.
TEST_F(Form1Test, FileFailingPartWayTakesBackItsOwnRowsAndNothingClearedReturns) {
    Load();
    std::string failing;
    // 200 lines, each with a ZIP, so the failing file sends many rows before it fails.
    for (int i = 0; i < 200; ++i) failing += "Unit " + std::to_string(i) + ", Elm WA 98001\n";
    struct Case {
        bool clearMidway;
        std::vector<std::string> rows;
    };
    // Without the mid-read clear, the rows of before and after stay; with it, before's row is
    // cleared and only after's row remains.
    const Case cases[] = {{false, {"Salem, OR 97301", "Bend, OR 97701"}},
                          {true, {"Bend, OR 97701"}}};
    for (const char* path : {"before", "failing", "after"}) form->Inputs().Append(path);
    form->Run().SetStreamLimits({64, 1024});
    for (const Case& c : cases) {
        // Clear Results at the start of each case empties the previous case's rows.
        QTest::mouseClick(Button(7), Qt::LeftButton);
        reporter.entries.clear();
        dialogs.messages.clear();
        std::size_t rowsAtFailure = 0;
        form->Run().SetOpener([&](const std::string& path) -> std::unique_ptr<LineSource> {
            if (path == "before") return std::make_unique<MemorySource>("Salem, OR 97301\n");
            if (path == "after") return std::make_unique<MemorySource>("Bend, OR 97701\n");
            return std::make_unique<FailingSource>(
                failing,
                [&] {
                    // Clear Results is disabled during a run; the list is cleared as the
                    // command would clear it.
                    if (c.clearMidway) form->Results().Clear();
                },
                [&] { rowsAtFailure = form->Results().RowCount(); });
        });
        QTest::mouseClick(Button(2), Qt::LeftButton);
        QCoreApplication::processEvents();

        // The failing file had sent more rows than the list held before it.
        EXPECT_GT(rowsAtFailure, 10u) << c.clearMidway;
        std::vector<std::string> rows;
        for (std::size_t i = 0; i < form->Results().RowCount(); ++i) {
            rows.emplace_back(form->Results().Cell(i, 0));
        }
        EXPECT_EQ(rows, c.rows) << c.clearMidway;
        EXPECT_EQ(form->Results().ViewRowCount(), c.rows.size());
        ASSERT_EQ(reporter.entries.size(), 1u);
        // One report, carrying the line the run reports, and Done. counts the failing file.
        EXPECT_EQ(reporter.entries[0].line, 124);
        EXPECT_EQ(dialogs.messages, std::vector<std::string>{"Done. 1 file could not be read."});
    }
}

TEST_F(Form1Test, UnreadableFileIsReportedWithTheRunsTagAndTheRunGoesOn) {
    Load();
    // A missing file comes first; the run still reads the sample after it.
    const std::string missing = app.Path() + "/Samples/missing.txt";
    form->Inputs().Append(missing);
    form->Inputs().Append(app.Path() + "/Samples/customer-list.txt");
    QTest::mouseClick(Button(2), Qt::LeftButton);
    ASSERT_EQ(reporter.entries.size(), 1u);
    EXPECT_EQ(reporter.entries[0].tag, tags::kPushButton2);
    EXPECT_EQ(reporter.entries[0].line, 124);
    // The description is the path, a colon and the system's text for the missing file, and it has
    // no details.
    EXPECT_EQ(reporter.entries[0].description, missing + ": No such file or directory");
    EXPECT_TRUE(reporter.entries[0].details.empty());
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{"Done. 1 file could not be read."});
    EXPECT_GT(form->Results().RowCount(), 0u);
}

// Many files that cannot be read give one report at the end, after the run, naming every
// file and its reason in a list; "Done." says how many files failed.
TEST_F(Form1Test, ManyUnreadableFilesGiveOneReportThatListsEachFile) {
    Load();
    std::vector<std::string> expected;
    // Thirty missing files, then a folder and a readable sample.
    for (int i = 1; i <= 30; ++i) {
        const std::string path = app.Path() + "/missing-" + std::to_string(i) + ".txt";
        form->Inputs().Append(path);
        expected.push_back(path + ": No such file or directory");
    }
    const std::string folder = app.Folder("a folder");
    form->Inputs().Append(folder);
    form->Inputs().Append(app.Path() + "/Samples/customer-list.txt");
    std::size_t reportsDuringRun = 0;
    // The report count at the moment Done. shows; 1 means the combined report came before the
    // message.
    dialogs.onMessage = [&](const std::string&) { reportsDuringRun = reporter.entries.size(); };
    QTest::mouseClick(Button(2), Qt::LeftButton);

    ASSERT_EQ(reporter.entries.size(), 1u);
    const ErrorReportEntry& report = reporter.entries[0];
    EXPECT_EQ(reportsDuringRun, 1u);  // shown before "Done.", once
    EXPECT_EQ(report.tag, tags::kPushButton2);
    EXPECT_EQ(report.line, 124);
    // 31 details in input order: the 30 missing files, then the folder, whose reason text is not
    // pinned.
    ASSERT_EQ(report.details.size(), 31u);
    EXPECT_EQ(std::vector<std::string>(report.details.begin(), report.details.begin() + 30),
              expected);
    EXPECT_EQ(report.details[30].rfind(folder + ": ", 0), 0u) << report.details[30];
    // The description begins with the first problem, followed by a CR LF and the total.
    EXPECT_EQ(report.description.rfind(expected[0] + "\r\n(31 problems in all", 0), 0u)
        << report.description;
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{"Done. 31 files could not be read."});
    EXPECT_GT(form->Results().RowCount(), 0u);

    // The next run starts with nothing held: one file, one report of its own.
    form->Inputs().Clear();
    // The first missing path again, cut at its colon. Its report stands alone, with nothing
    // carried over from the last run.
    form->Inputs().Append(expected[0].substr(0, expected[0].find(": ")));
    reporter.entries.clear();
    dialogs.messages.clear();
    QTest::mouseClick(Button(2), Qt::LeftButton);
    ASSERT_EQ(reporter.entries.size(), 1u);
    EXPECT_EQ(reporter.entries[0].description, expected[0]);
}

// The pointer ------------------------------------------------------------------------------

TEST_F(Form1Test, PointerFollowsButtonsBackgroundAndLists) {
    // With the cursor file in the program folder, hovering over a button gives the custom bitmap.
    QFile cursor(QString::fromStdString(kSource + "/resources/HAND-M.CUR"));
    cursor.open(QIODevice::ReadOnly);
    app.File("HAND-M.CUR", cursor.readAll());
    Load();
    EXPECT_EQ(form->State(), PointerState::Default);
    MoveOver(Button(5));
    EXPECT_EQ(form->State(), PointerState::Custom);
    EXPECT_EQ(form->cursor().shape(), Qt::BitmapCursor);
    MoveOver(Option(3));  // the mode buttons keep the hand
    EXPECT_EQ(form->State(), PointerState::Custom);
    // A point near Frame1's right edge, outside any mode button, brings the arrow back.
    MoveOver(Find<QWidget>("Frame1"), QPoint(Find<QWidget>("Frame1")->width() - 3, 3 * 15));
    EXPECT_EQ(form->State(), PointerState::Default);
    EXPECT_EQ(form->cursor().shape(), Qt::ArrowCursor);
    MoveOver(Button(8));
    // Moving from a button onto the results list returns the pointer to the default, as does
    // moving onto the window's background.
    MoveOver(Find<ResultsView>("ListView2")->viewport());
    EXPECT_EQ(form->State(), PointerState::Default);
    QWidget* background = Find<QWidget>("Form1Canvas");  // the window's own background
    MoveOver(Button(8));
    MoveOver(background, QPoint(1, 1));
    EXPECT_EQ(form->State(), PointerState::Default);

    // While busy, moves change nothing: the wait cursor stays, on the text box too.
    form->SetState(PointerState::Busy);
    MoveOver(Button(8));
    MoveOver(background, QPoint(1, 1));
    EXPECT_EQ(form->State(), PointerState::Busy);
    EXPECT_EQ(form->cursor().shape(), Qt::WaitCursor);
    EXPECT_EQ(Find<QLineEdit>("Text1")->cursor().shape(), Qt::WaitCursor);
}

TEST_F(Form1Test, WithoutTheCursorFileTheHandIsTheDefaultPointer) {
    // Without the file, hovering still sets the custom state, but the shape stays the arrow.
    Load();
    MoveOver(Button(2));
    EXPECT_EQ(form->State(), PointerState::Custom);
    EXPECT_EQ(form->cursor().shape(), Qt::ArrowCursor);
}

// The results commands' hook -------------------------------------------------------------------

TEST_F(Form1Test, ResultButtonsAndListKeysReachTheResultsCommands) {
    // The recorder stores each command's call as a string.
    struct Recorder : ResultsCommands {
        std::vector<std::string> calls;
        void PushButton4_Click() override { calls.push_back("4"); }
        void PushButton6_Click() override { calls.push_back("6"); }
        void PushButton7_Click() override { calls.push_back("7"); }
        void PushButton8_Click() override { calls.push_back("8"); }
        void PushButton9_Click() override { calls.push_back("9"); }
        void ListView2_KeyDown(int code) override {
            calls.push_back("key " + std::to_string(code));
        }
        void ListView2_DblClick() override { calls.push_back("dblclick"); }
    } recorder;
    Load();
    // Once set, the window sends the results buttons, the list's keys and its double-clicks to the
    // recorder; Delete arrives as code 46.
    form->SetResultsCommands(&recorder);
    for (int n : {4, 6, 7, 8, 9}) QTest::mouseClick(Button(n), Qt::LeftButton);
    auto* list = Find<ResultsView>("ListView2");
    QTest::keyClick(list, Qt::Key_Delete);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(recorder.calls,
              (std::vector<std::string>{"4", "6", "7", "8", "9", "key 46", "dblclick"}));
}

TEST_F(Form1Test, ListHintShowsOverItemsAndEmptySpace) {
    Load();
    form->Inputs().Append("/d/a.txt");
    QCoreApplication::processEvents();
    auto* list = Find<QTableView>("ListView1");
    // The same hint shows over the first row and at a point lower in the viewport, in both lists.
    for (QPoint at : {list->visualRect(list->model()->index(0, 0)).center(), QPoint(5, 60)}) {
        QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &help);
        EXPECT_EQ(QToolTip::text(), list->toolTip()) << at.y();
        QToolTip::hideText();
    }
    form->Results().AppendRow("Salem, OR 97301");
    form->Results().AnnouncePending();
    auto* results = Find<ResultsView>("ListView2");
    for (QPoint at : {QPoint(5, results->RowHeight() / 2), QPoint(5, 60)}) {
        QHelpEvent help(QEvent::ToolTip, at, results->viewport()->mapToGlobal(at));
        QApplication::sendEvent(results->viewport(), &help);
        EXPECT_EQ(QToolTip::text(), results->toolTip()) << at.y();
        QToolTip::hideText();
    }
}

}  // namespace
}  // namespace tarnwell
