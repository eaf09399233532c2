// The window against a broken settings store, odd file names and a run that outgrows
// memory, under the offscreen platform with a throwaway configuration folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QDir>

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <functional>
#include <new>

#include "engine/ProcedureTags.h"
#include "platform/PosixFileSystem.h"
#include "platform/qt/QtSettingsStore.h"
#include "tests/window/FakePlatform.h"
#include "window/Form1.h"
#include "window/InputFilesModel.h"
#include "window/ResultsModel.h"

namespace tarnwell {
namespace {

using namespace testing_fakes;

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

class HostileWindowTest : public ::testing::Test {
  protected:
    Form1& Load(platform::SettingsStore& store) {
        form = std::make_unique<Form1>(Form1Environment{dialogs, store, files, shell, clipboard,
                                                        reporter, app.Path(), [] { return 50; },
                                                        [] {}});
        form->Form_Load();
        form->show();
        return *form;
    }
    template <class T>
    T* Find(const std::string& name) {
        T* widget = form->findChild<T*>(QString::fromStdString(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // The state of a first start: mode 1, both counts 5.
    void ExpectDefaults() {
        EXPECT_TRUE(Find<QRadioButton>("Option1")->isChecked());
        for (int n = 2; n <= 10; ++n) {
            EXPECT_FALSE(Find<QRadioButton>("Option" + std::to_string(n))->isChecked()) << n;
        }
        EXPECT_EQ(Find<QLineEdit>("Text1")->text(), QStringLiteral("5"));
        EXPECT_EQ(Find<QLineEdit>("Text2")->text(), QStringLiteral("5"));
    }

    TempFolder app;
    TempFolder config;
    FakeDialogs dialogs;
    platform::PosixFileSystem files;
    FakeShell shell;
    FakeClipboard clipboard;
    RecordingReporter reporter;
    std::unique_ptr<Form1> form;
};

// A settings file the store cannot parse: the window starts with the defaults and says
// nothing; the broken file is kept beside the new one for whoever wants to look at it.
TEST_F(HostileWindowTest, CorruptSettingsFileStartsWithDefaultsSilently) {
    const QByteArray broken("[Tarnwell\nOption7=True\nText1=9\n\xff\xfe\0garbage\n[[[\n", 40);
    const std::string path = config.File("Tarnwell.conf", broken);
    platform::qt::QtSettingsStore store(QString::fromStdString(path));
    Load(store);
    EXPECT_TRUE(reporter.entries.empty());
    EXPECT_TRUE(dialogs.messages.empty());
    ExpectDefaults();
    EXPECT_EQ(ReadAll(QString::fromStdString(path + ".corrupt")), broken);

    // The new file holds the settings, and a second start reads them back.
    QTest::mouseClick(Find<QRadioButton>("Option3"), Qt::LeftButton);
    form.reset();
    platform::qt::QtSettingsStore again(QString::fromStdString(path));
    Load(again);
    EXPECT_TRUE(reporter.entries.empty());
    EXPECT_TRUE(Find<QRadioButton>("Option3")->isChecked());
}

// A store that cannot be written (a folder where the file belongs, or a file where its
// folder belongs): one report that the settings will not be kept, then silence; the
// window works with the settings it was given until it closes.
TEST_F(HostileWindowTest, UnwritableSettingsAreReportedOnceAndTheWindowWorks) {
    const std::vector<std::pair<const char*, std::function<std::string()>>> cases = {
        {"a folder in place of the file", [&] { return config.Folder("folder/Tarnwell.conf"); }},
        {"a file in place of its folder",
         [&] { return config.File("plain", "x") + "/Tarnwell.conf"; }},
    };
    for (const auto& [what, make] : cases) {
        SCOPED_TRACE(what);
        reporter.entries.clear();
        const std::string path = make();
        platform::qt::QtSettingsStore store(QString::fromStdString(path));
        Load(store);
        ASSERT_EQ(reporter.entries.size(), 1u);
        EXPECT_EQ(reporter.entries[0].tag, tags::kFormLoad);
        EXPECT_EQ(reporter.entries[0].description, "The settings could not be written to " + path);
        ExpectDefaults();
        QTest::mouseClick(Find<QRadioButton>("Option4"), Qt::LeftButton);
        EXPECT_EQ(reporter.entries.size(), 1u);
        EXPECT_EQ(store.Read("Option4"), std::optional<std::string>("True"));
        form.reset();
    }
}

// A settings file that is a link to a character device (to keep no settings): the device
// is never replaced by a file, nothing is created beside it, the user hears once that the
// settings are not kept, and the window works with them in memory.
TEST_F(HostileWindowTest, SettingsLinkedToADeviceLeaveTheDeviceAlone) {
    const std::string device = config.Folder("dev") + "/null";
    if (::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0) {
        GTEST_SKIP() << "this user may not make a device node here";
    }
    const std::string path = config.Folder("conf") + "/Tarnwell.conf";
    ASSERT_EQ(::symlink(device.c_str(), path.c_str()), 0);
    platform::qt::QtSettingsStore store(QString::fromStdString(path));
    Load(store);
    ASSERT_EQ(reporter.entries.size(), 1u);
    EXPECT_EQ(reporter.entries[0].tag, tags::kFormLoad);
    EXPECT_EQ(reporter.entries[0].description,
              "The settings could not be written to " + path + ": not a regular file");
    ExpectDefaults();
    QTest::mouseClick(Find<QRadioButton>("Option4"), Qt::LeftButton);
    EXPECT_EQ(store.Read("Option4"), std::optional<std::string>("True"));
    EXPECT_EQ(reporter.entries.size(), 1u);
    form.reset();

    struct stat info {};
    ASSERT_EQ(::lstat(device.c_str(), &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(QDir(QString::fromStdString(config.Folder("conf")))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                  .size(),
              1);
    EXPECT_EQ(QDir(QString::fromStdString(config.Folder("dev")))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                  .size(),
              1);
}

// Names are shown on one line each, whatever bytes they hold; the list keeps the bytes.
TEST(HostileNamesTest, ListShowsOddNamesOnOneLineAndKeepsTheirBytes) {
    InputFilesModel model;
    struct Case {
        std::string path;
        QString shown;
    };
    const std::vector<Case> cases = {
        {"/in/new\nline.txt", QStringLiteral("/in/new\u240Aline.txt")},
        {"/in/tab\there\r.txt", QStringLiteral("/in/tab\u2409here\u240D.txt")},
        {"/in/esc\x1b[31m\x7f.txt", QStringLiteral("/in/esc\u241B[31m\u2421.txt")},
        // A Latin-1 name shows its letters; UTF-8 reads as UTF-8.
        {"/in/bad\xff.txt", QStringLiteral("/in/bad\u00FF.txt")},
        {"/in/caf\xe9 r\xe9sum\xe9.txt", QStringLiteral("/in/caf\u00E9 r\u00E9sum\u00E9.txt")},
        {"/in/caf\xc3\xa9.txt", QStringLiteral("/in/caf\u00E9.txt")},
    };
    for (const Case& c : cases) model.Append(c.path);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].path);
        const int row = static_cast<int>(i);
        EXPECT_EQ(model.data(model.index(row, 0)).toString(), cases[i].shown);
        EXPECT_EQ(model.Text(row + 1), cases[i].path);
    }
}

// The results store refuses to grow beyond its budget as if memory ran out: the append
// that would pass it throws and changes nothing, and the rows before it stay.
TEST(HostileResultsTest, ResultsStoreStopsAtItsBudgetAndKeepsItsRows) {
    ResultsModel model;
    EXPECT_GT(model.MemoryBudget(), std::size_t(64) << 20);
    model.SetMemoryBudget(std::size_t(3) << 20);
    const std::string row(1000, 'r');
    std::size_t stored = 0;
    try {
        for (; stored < 100000; ++stored) model.AppendRow(row);
        FAIL() << "the budget was never reached";
    } catch (const std::bad_alloc&) {
    }
    EXPECT_GT(stored, 1000u);
    EXPECT_EQ(model.RowCount(), stored);
    EXPECT_LE(model.MemoryUse(), model.MemoryBudget());
    EXPECT_EQ(model.Cell(stored - 1, 0), row);
    // A smaller row may still fit, and Clear gives the whole budget back.
    model.Clear();
    EXPECT_NO_THROW(model.AppendRow(row));
}

// Mode 10 over a file of address lines is quadratic: the run stops at the store's budget
// with one report of running out of memory, keeps what it found and ends as usual.
TEST_F(HostileWindowTest, RunThatOutgrowsTheResultsBudgetStopsWithOneReport) {
    MemoryStore store;
    Load(store);
    QByteArray text;
    for (int i = 0; i < 3000; ++i) text += QByteArray::number(i) + " Elm St, Elm WA 98001\n";
    const std::string input = app.File("many.txt", text);
    form->Results().SetMemoryBudget(std::size_t(4) << 20);
    QTest::mouseClick(Find<QRadioButton>("Option10"), Qt::LeftButton);
    form->Inputs().Append(input);
    form->Inputs().Append(input);
    QTest::mouseClick(Find<QPushButton>("PushButton2"), Qt::LeftButton);

    ASSERT_EQ(reporter.entries.size(), 1u);
    EXPECT_EQ(reporter.entries[0].tag, tags::kPushButton2);
    EXPECT_EQ(reporter.entries[0].description, input + ": Out of memory");
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{"Done."});
    const std::size_t rows = form->Results().RowCount();
    EXPECT_GT(rows, 10000u);
    EXPECT_EQ(form->Results().Cell(0, 0), "0 Elm St, Elm WA 98001");
    EXPECT_NE(form->State(), platform::PointerState::Busy);
}

}  // namespace
}  // namespace tarnwell
