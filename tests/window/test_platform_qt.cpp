/*
 * Checks the Qt side of the platform layer and small window helpers: how message boxes convert and
 * show their text, how file-dialog filters and selection lengths are worked out, how settings are
 * stored, how shell targets become URLs, how the clipboard takes its buffers, how cursor files
 * load, how often the yielder processes events, and how titles, key codes, the application path
 * and the progress bar behave. Each test builds the object under test directly and checks its
 * visible Qt state. The modal tests queue timer callbacks before the blocking call, because the
 * dialog's own event loop runs them and the call returns only once the dialog closes.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>
#include <thread>

#include "FakePlatform.h"
#include "engine/ProcedureTags.h"
#include "platform/OutwardAddresses.h"
#include "platform/qt/QtDialogs.h"
#include "platform/qt/QtSettingsStore.h"
#include "platform/qt/QtShell.h"
#include "window/ApplicationTitle.h"
#include "window/CursorFile.h"
#include "window/Form1.h"
#include "window/ListEvents.h"
#include "window/QtExtractionHost.h"
#include "window/QtYielder.h"

namespace tarnwell {
namespace {

using namespace platform::qt;

// Boxes --------------------------------------------------------------------------------

TEST(BoxTextTest, EachCarriageReturnOrCrLfIsOneLineBreak) {
    // A lone CR and a CRLF pair each become one LF, and an LF already present stays as it is, so
    // "a\r\n\rb" gives two breaks, not three; a trailing CR still becomes a trailing LF, and
    // non-ASCII bytes come through as UTF-8.
    const std::pair<std::string, QString> cases[] = {
        {"Done.", "Done."},
        {"a\r\rb", "a\n\nb"},
        {"a\r\nb", "a\nb"},
        {"a\r\n\rb", "a\n\nb"},
        {"a\nb", "a\nb"},
        {"end\r", "end\n"},
        {"caf\xc3\xa9", QString::fromUtf8("caf\xc3\xa9")},
    };
    // The input text is streamed after a failed expectation, so the report names the case that
    // failed.
    for (const auto& [text, shown] : cases) EXPECT_EQ(BoxText(text), shown) << text;
}

TEST(BoxTest, MessageBoxCarriesTitleTextIconAndButtons) {
    // The CR CR in the text comes back as two LFs, so MakeBox passes its text through the same
    // conversion as BoxText.
    auto box = MakeBox(nullptr, QMessageBox::NoIcon, "Tarnwell",
                       "You've selected too many files to add.\r\rPlease try adding via the "
                       "\"Add All\" button.",
                       QMessageBox::Ok);
    EXPECT_EQ(box->windowTitle(), "Tarnwell");
    EXPECT_EQ(box->text(),
              "You've selected too many files to add.\n\nPlease try adding via the \"Add All\" "
              "button.");
    EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
    EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
    // Plain text format makes quotes and angle brackets in a message show literally instead of
    // being read as rich text.
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
}

// A box with a short text is still as wide as its title and the title bar's buttons need.
TEST(BoxTest, ShortTextBoxIsWideEnoughForItsTitle) {
    auto box = MakeBox(nullptr, QMessageBox::NoIcon, "Tarnwell", "Done.", QMessageBox::Ok);
    // adjustSize sets the box to its size hint; without it the width would be the widget's default
    // and would say nothing about the layout.
    box->adjustSize();
    EXPECT_GE(box->width(), box->fontMetrics().horizontalAdvance(QStringLiteral("Tarnwell")) +
                                kTitleBarButtonsWidth);
}

// A box opened while another window is active takes the focus: Enter closes it.
TEST(BoxTest, BoxTakesTheFocusSoEnterClosesIt) {
    // An active main window with focus in a line edit gives the box something to take the focus
    // from.
    QWidget main;
    auto* field = new QLineEdit(&main);
    main.show();
    main.activateWindow();
    field->setFocus();
    // Lets the show, the activation and the focus take effect before the box opens.
    QCoreApplication::processEvents();
    auto box = MakeBox(&main, QMessageBox::NoIcon, "Tarnwell", "Must be a numeric entry.",
                       QMessageBox::Ok);
    QWidget* active = nullptr;
    QTimer poll;
    // Runs every 5 ms inside the box's modal loop; a key sent before the box is active would go to
    // the line edit instead.
    poll.callOnTimeout([&] {  // once the box is active, Enter goes to where its focus is
        if (QApplication::activeWindow() != box.get()) return;
        poll.stop();
        active = QApplication::activeWindow();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    poll.start(5);
    // If Enter never closes the box, this ends the modal loop after five seconds so the test fails
    // instead of hanging.
    QTimer::singleShot(5000, box.get(), &QMessageBox::reject);  // a failed test ends too
    EXPECT_EQ(ExecActive(*box), QMessageBox::Ok);
    EXPECT_EQ(active, box.get());
}

TEST(BoxTest, ErrorReportIsAWarningTitledApplicationError) {
    QtErrorReporter reporter;
    // The entry holds the message, the procedure's tag, the line number, the kind and a list of
    // details, which is empty here; the text is the message, an "in ... at line N" line, a blank
    // line and the request to email a screenshot.
    auto box = reporter.MakeReportBox(ErrorReportEntry{
        "File not found", std::string(tags::kPushButton2), 124, ReportKind::ReadFailure, {}});
    EXPECT_EQ(box->windowTitle(), "Application Error");
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
    EXPECT_EQ(box->text(), QString("File not found\nin Pellucor2021/08/31.Form1.PushButton2_Click "
                                   "at line 124\n\nPlease email screenshot of this message to ") +
                               addresses::kSupportEmail);
    EXPECT_TRUE(box->detailedText().isEmpty());
    // Selectable text lets the user copy the report.
    EXPECT_TRUE(box->textInteractionFlags() & Qt::TextSelectableByMouse);

    // A summary carries its list of files as the box's details, to read and to copy.
    ErrorReportEntry summary{"a.txt: No such file\r\n(2 problems in all)",
                             std::string(tags::kPushButton2),
                             124,
                             ReportKind::ReadFailure,
                             {"a.txt: No such file", "b.txt: Permission denied"}};
    // The summary's CRLF shows as one LF in the main text, and each detail becomes one LF-ended
    // line of the detailed text.
    auto listing = reporter.MakeReportBox(summary);
    EXPECT_TRUE(listing->text().startsWith("a.txt: No such file\n(2 problems in all)\nin "));
    EXPECT_EQ(listing->detailedText(), "a.txt: No such file\nb.txt: Permission denied\n");
}

// Each entry's label shows its patterns once, as the dialog filters with them.
TEST(FileDialogTest, FilterBecomesQtNameFilters) {
    const struct {
        const char* filter;
        QStringList expected;
    } cases[] = {
        {"All Files (*.*)|*.*|", {"All Files (*)"}},
        {"Text Files (*.txt)|*.txt|", {"Text Files (*.txt)"}},
        {"Text (*.txt)|*.txt|CSV|*.csv;*.CSV|", {"Text (*.txt)", "CSV (*.csv *.CSV)"}},
        {"Notes (2024) (*.txt)|*.txt|", {"Notes (2024) (*.txt)"}},
        {"Plain|*.txt|", {"Plain (*.txt)"}},
    };
    // Each label|patterns pair becomes one Qt filter: "*.*" becomes "*", semicolons between
    // patterns become spaces, a label that already ends in its patterns in parentheses is kept as
    // it is, and a bare label gets them added, so "CSV" with "*.csv;*.CSV" gives "CSV (*.csv
    // *.CSV)".
    for (const auto& c : cases) EXPECT_EQ(NameFilters(c.filter), c.expected) << c.filter;
}

// "Add File(s)" takes a typed name that does not exist; the run reports it when it gets there.
TEST(FileDialogTest, AddFilesTakesATypedNameThatDoesNotExist) {
    QTemporaryDir folder;
    QtDialogs dialogs("Tarnwell");
    bool openWasEnabled = false;
    // The zero-delay timer fires once OpenFiles has started the dialog's loop, where the dialog is
    // the active modal widget.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        dialog->setDirectory(folder.path());
        // Looks the name field up by the object name of Qt's own widget-based file dialog, so the
        // test drives that dialog rather than a native one.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QPushButton* open = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open);
        if (name && open) {
            name->setText(QStringLiteral("missing.txt"));
            // Reads the button's state before clicking, because a click on a disabled button does
            // nothing.
            openWasEnabled = open->isEnabled();
            open->click();
        }
        // If the dialog refused the name and stayed open, rejecting it lets OpenFiles return.
        if (dialog->isVisible()) dialog->reject();
    });
    const platform::Dialogs::OpenFilesResult result = dialogs.OpenFiles(
        "Add File(s) - Hold Ctrl to select multiple files", "All Files (*.*)|*.*|");
    EXPECT_TRUE(openWasEnabled);
    EXPECT_EQ(result.outcome, platform::Dialogs::OpenFilesResult::Outcome::Chosen);
    EXPECT_EQ(result.paths,
              std::vector<std::string>{QDir(folder.path()).filePath("missing.txt").toStdString()});
}

TEST(FileDialogTest, SelectionLengthIsFolderThenEachNameWithNulBetween) {
    // One path counts whole: "/data/a.txt" is 11; with several, the folder counts once and each
    // name follows after a NUL, so the pair gives 5 + 1 + 5 + 1 + 6 = 18.
    EXPECT_EQ(SelectionTextLength({}), 0u);
    EXPECT_EQ(SelectionTextLength({"/data/a.txt"}), 11u);
    // "/data" NUL "a.txt" NUL "bb.txt"
    EXPECT_EQ(SelectionTextLength({"/data/a.txt", "/data/bb.txt"}), 5u + 1 + 5 + 1 + 6);
    std::vector<std::string> many;
    // Names "file1000" to "file4999" are 8 characters each, so the text comes to 5 + 4000 × 9 =
    // 36005, which must exceed the buffer length.
    for (int i = 0; i < 4000; ++i) many.push_back("/data/file" + std::to_string(1000 + i));
    EXPECT_GT(SelectionTextLength(many), kFileNameBufferLength);
}

// Settings -----------------------------------------------------------------------------

TEST(SettingsStoreTest, UserStoreIsTheConfFileOfQuenbry) {
    EXPECT_TRUE(QtSettingsStore::UserStorePath().endsWith("/Quenbry/Tarnwell.conf"));
}

TEST(SettingsStoreTest, TextsComeBackExactlyAndReachTheDiskAtOnce) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Tarnwell.conf");
    std::string everyCode;
    // Every code from 1 to 255 is encoded as UTF-8, so codes from 128 up become two bytes; code 0
    // is left out.
    for (int c = 1; c < 256; ++c) {
        everyCode += QString(QChar(c)).toUtf8().toStdString();
    }
    // The values hold an empty text, padding blanks, commas, semicolons, an equals sign, quotes,
    // backslashes and a leading @, which QSettings uses to mark typed values, so each must be
    // stored escaped and read back unchanged.
    const std::pair<std::string, std::string> values[] = {
        {"Option1", "True"},
        {"Text1", ""},
        {"Text2", "  5 "},
        {"Extension", "a, b;c=d"},
        {"LastFolder", "/home/x/with \"quotes\" and \\back"},
        {"Snapshot", everyCode},
        {"Option2", "@at"},
    };
    QtSettingsStore store(path);
    for (const auto& [key, value] : values) store.Write(key, value);
    // The first store is still alive, so the second can read the values only if Write has put them
    // on disk already.
    QtSettingsStore reread(path);  // another reader of the same file sees every value
    for (const auto& [key, value] : values) {
        EXPECT_EQ(reread.Read(key), value) << key;
    }
    // A key never written reads as nullopt, unlike Text1, which reads back as an empty string.
    EXPECT_EQ(reread.Read("Option3"), std::nullopt);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("[Tarnwell]"));
}

// Shell ----------------------------------------------------------------------------------

TEST(ShellTest, AddressesStayAddressesAndEverythingElseIsALocalPath) {
    // A value with a scheme stays a URL of that scheme, and anything else becomes a local file
    // URL.
    EXPECT_EQ(UrlFor(addresses::kHomePage).scheme(), "https");
    EXPECT_EQ(UrlFor("mailto:support@quenbry.example").scheme(), "mailto");
    const QUrl folder = UrlFor("/opt/tarnwell/Samples/");
    EXPECT_TRUE(folder.isLocalFile());
    EXPECT_EQ(folder.toLocalFile(), "/opt/tarnwell/Samples/");
    // A name with URL characters is still the file of that name, never a query or a command.
    const QUrl odd = UrlFor("/tmp/a?b#c;rm -rf x");
    EXPECT_TRUE(odd.isLocalFile());
    EXPECT_EQ(odd.toLocalFile(), "/tmp/a?b#c;rm -rf x");
}

// Cursor file ----------------------------------------------------------------------------

// The clipboard takes the text in the buffer it was built in: placing it and a paste's
// request hand on those very bytes; a string is made only for a caller that asks for one,
// and a buffer of another kind is copied in. The lines end in LF, as this system has them.
TEST(ClipboardTest, TextIsHandedOnInTheBufferItWasBuiltIn) {
    const std::string copied = "Caf\xc3\xa9, Salem, OR 97301\r\n1 Main St\r\n";
    const std::string utf8 = "Caf\xc3\xa9, Salem, OR 97301\n1 Main St\n";
    platform::qt::QtClipboard clipboard;
    const std::shared_ptr<platform::ClipboardBuffer> buffer = clipboard.NewBuffer();
    buffer->Reserve(1000);
    // The first LF is the second byte of the first CRLF, so the second piece ends on the CR and
    // the third starts with the LF: the conversion has to join a CRLF split across two Appends.
    const std::size_t betweenCrAndLf = copied.find('\n');
    buffer->Append(copied.substr(0, 10));
    buffer->Append(copied.substr(10, betweenCrAndLf - 10));
    buffer->Append(copied.substr(betweenCrAndLf));
    // Shrink gives back the capacity Reserve took beyond the bytes actually appended.
    buffer->Shrink();
    ASSERT_EQ(buffer->Bytes(), utf8);
    ASSERT_TRUE(clipboard.SetText(buffer));

    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasText());
    EXPECT_TRUE(data->hasFormat(QStringLiteral("text/plain;charset=utf-8")));
    EXPECT_FALSE(data->hasFormat(QStringLiteral("text/html")));
    // The clipboard holds the store's own mime-data class, which keeps the buffer itself;
    // HeldBytes counts its bytes.
    const auto* own = qobject_cast<const platform::qt::ClipboardTextData*>(data);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->HeldBytes(), static_cast<qsizetype>(utf8.size()));
    for (const char* format : {"text/plain", "text/plain;charset=utf-8"}) {
        const QByteArray pasted = data->data(QString::fromLatin1(format));
        EXPECT_EQ(pasted.toStdString(), utf8);
        // Both text formats return a QByteArray over the buffer's own memory, so the pointers
        // match.
        EXPECT_EQ(pasted.constData(), buffer->Bytes().data()) << format;  // not copied
    }
    // Only this call builds a QString from the bytes.
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), utf8);
    EXPECT_TRUE(data->data(QStringLiteral("image/png")).isEmpty());

    // A string buffer is another kind of buffer; it is copied in, and its CRLFs still come out as
    // LFs.
    ASSERT_TRUE(clipboard.SetText(std::make_shared<const platform::StringClipboardBuffer>(copied)));
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), utf8);
    EXPECT_TRUE(clipboard.Clear());
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
}

TEST(CursorFileTest, HandCursorLoadsWithTheHotSpotOfItsHeader) {
    // TARNWELL_SOURCE_DIR comes from the build, so the test reads the cursor from the source tree.
    const std::string path = std::string(TARNWELL_SOURCE_DIR) + "/resources/HAND-M.CUR";
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // CursorHotSpot reads the hot spot from the file's header bytes alone; the loaded cursor must
    // report the same point.
    EXPECT_EQ(CursorHotSpot(file.readAll()), QPoint(6, 0));
    const QCursor cursor = LoadCursorFile(path);
    // A cursor built from the file's image is a bitmap cursor, with a 32×32 pixmap here.
    EXPECT_EQ(cursor.shape(), Qt::BitmapCursor);
    EXPECT_EQ(cursor.hotSpot(), QPoint(6, 0));
    EXPECT_EQ(cursor.pixmap().size(), QSize(32, 32));
}

TEST(CursorFileTest, AnythingButACursorIsAnInvalidPicture) {
    testing_fakes::TempFolder folder;
    // Text yields no hot spot, and LoadCursorFile throws Failure for text, for a header with no
    // image after it, and for a missing file.
    EXPECT_EQ(CursorHotSpot(QByteArray("not a cursor at all, just text")), std::nullopt);
    EXPECT_THROW(LoadCursorFile(folder.File("text.cur", "not a cursor at all, just text")),
                 Failure);
    QByteArray header("\0\0\2\0\1\0", 6);  // a cursor header without its image
    header += QByteArray(16, '\0');
    EXPECT_THROW(LoadCursorFile(folder.File("empty.cur", header)), Failure);
    EXPECT_THROW(LoadCursorFile(folder.Path() + "/missing.cur"), Failure);
}

// Yield --------------------------------------------------------------------------------

TEST(YielderTest, QuickCallsProcessEventsOnlyOnceTheIntervalHasPassed) {
    QtYielder yielder;
    int processed = 0;
    yielder.SetBeforeEvents([&] { ++processed; });
    // YieldNow runs the hook unconditionally and starts the interval, so the count is reset after
    // it and only the quick calls are counted.
    yielder.YieldNow();
    processed = 0;
    const auto start = QtYielder::Clock::now();
    for (int i = 0; i < 200000; ++i) yielder.Yield();
    const auto elapsed = QtYielder::Clock::now() - start;
    // Dividing one duration by another gives a whole count: if 35 ms passed with a 10 ms interval,
    // at most 35 / 10 + 1 = 4 of the 200000 calls may process events.
    EXPECT_LE(processed, elapsed / QtYielder::kInterval + 1);
}

TEST(YielderTest, SlowCallsProcessEventsEachTime) {
    QtYielder yielder;
    int processed = 0;
    bool insideDuringEvents = false;
    // The hook queues a call that the processing after it runs, so it records InsideYield while
    // events are being processed.
    yielder.SetBeforeEvents([&] {
        ++processed;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&] { insideDuringEvents = yielder.InsideYield(); },
            Qt::QueuedConnection);
    });
    for (int i = 0; i < 5; ++i) {
        // Each sleep goes 5 ms past the interval, so every Yield finds the interval over and
        // processes events.
        std::this_thread::sleep_for(QtYielder::kInterval + std::chrono::milliseconds(5));
        yielder.Yield();
    }
    EXPECT_EQ(processed, 5);
    EXPECT_TRUE(insideDuringEvents);
    // InsideYield is true only while a Yield is processing events.
    EXPECT_FALSE(yielder.InsideYield());
}

// Small pieces of the window ----------------------------------------------------------------

TEST(ApplicationTitleTest, CutAtBlanksToFortyCharacters) {
    const std::pair<std::string, std::string> cases[] = {
        {"Tarnwell", "Tarnwell"},
        {"", ""},
        {std::string(40, 'x'), std::string(40, 'x')},
        {"Tarnwell Address Finder for Plain Text Files Pro",
         "Tarnwell Address Finder for Plain Text"},
        {"Tarnwell " + std::string(45, 'y'), "Tarnwell"},
        {std::string(45, 'z'), std::string(40, 'z')},
    };
    // The title keeps at most 40 characters, cut at the last blank that fits: the 48-character
    // name ends after "Text" at 38, since " Files" would pass 40; a name with no blank that fits
    // is cut at 40 characters, and a trailing blank is dropped.
    for (const auto& [name, title] : cases) EXPECT_EQ(ApplicationTitle(name), title) << name;
}

TEST(KeyCodeTest, DeleteIsFortySixAndLettersKeepTheirCodes) {
    // Delete maps to 46, letters and digits keep their ASCII codes, Return is 13, and a key with
    // no mapping such as F1 gives 0.
    EXPECT_EQ(KeyCodeOf(Qt::Key_Delete), 46);
    EXPECT_EQ(KeyCodeOf(Qt::Key_A), 65);
    EXPECT_EQ(KeyCodeOf(Qt::Key_5), 53);
    EXPECT_EQ(KeyCodeOf(Qt::Key_Return), 13);
    EXPECT_EQ(KeyCodeOf(Qt::Key_F1), 0);
}

TEST(ApplicationPathTest, InstalledProgramUsesItsShareFolder) {
    testing_fakes::TempFolder prefix;
    const std::string bin = prefix.Folder("bin");
    // With no share/tarnwell folder under the prefix, the path is the bin folder itself; once
    // TempFolder has made that folder, it is the path.
    EXPECT_EQ(ApplicationPathFor(QString::fromStdString(bin)), bin);
    const std::string share = prefix.Folder("share/tarnwell");
    EXPECT_EQ(ApplicationPathFor(QString::fromStdString(bin)), share);
}

TEST(ProgressBarTest, ShowsTheTextLiterallyAndThePercentage) {
    TextProgressBar bar;
    ProgressBarDisplay display(&bar);
    // '%' and "%p" must show as typed, although QProgressBar's format would replace %p with the
    // percentage.
    display.SetText("Processing: 100% sure %p.txt");
    EXPECT_EQ(display.Text(), "Processing: 100% sure %p.txt");
    display.Show();
    EXPECT_EQ(bar.text(), "Processing: 100% sure %p.txt");
    const std::pair<double, int> values[] = {
        {0, 0}, {100.0 / 3, 3333}, {100, 10000}, {100.0000001, 10000}, {-1, 0}};
    for (const auto& [percent, steps] : values) {
        display.SetValue(percent);
        display.Show();
        EXPECT_EQ(bar.value(), steps) << percent;
    }
}

// A change reaches the bar with the window's next events, never later than one interval
// after the last; the bar keeps drawing its last state meanwhile.
TEST(ProgressBarTest, ChangesReachTheBarWithTheNextEvents) {
    TextProgressBar bar;
    ProgressBarDisplay display(&bar);
    // Neither setter reaches the bar at once; both changes arrive together with later events.
    display.SetValue(25);
    display.SetText("Processing: a.txt");
    // Updates stay enabled while a change waits, so the bar keeps drawing its last state.
    EXPECT_TRUE(bar.updatesEnabled());
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar.value() == 2500; }, 1000));
    EXPECT_EQ(bar.text(), "Processing: a.txt");  // with the value it was set with
    display.SetValue(50);
    // A change made after the last one was drawn waits for the next turn instead of showing at
    // once.
    EXPECT_EQ(bar.value(), 2500);  // its turn comes later
    EXPECT_TRUE(bar.updatesEnabled());
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar.value() == 5000; }, 1000));
}

}  // namespace
}  // namespace tarnwell
