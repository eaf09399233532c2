// The Tarnwell window: wires the Qt platform services to the main window and runs it.

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "output/OutputTarget.h"
#include "platform/PosixFileSystem.h"
#include "platform/StandardStreams.h"
#include "platform/qt/QtDialogs.h"
#include "platform/qt/QtSettingsStore.h"
#include "platform/qt/QtShell.h"
#include "window/ApplicationTitle.h"
#include "window/Form1.h"

namespace {

constexpr const char* kProgram = "tarnwell";

void DescribeArguments(QCommandLineParser& parser) {
    parser.setApplicationDescription(QStringLiteral(
        "Finds US postal addresses in batches of plain-text files. The files and folders "
        "named are added to the input list (folders with every file of their tree)."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("paths"),
                                 QStringLiteral("Files and folders to add to the input list."),
                                 QStringLiteral("[FILE|FOLDER...]"));
}

// Whether the arguments only ask for the help or the version, which are answered before
// any display is opened (so they work on a bare terminal). Unknown options may be the
// toolkit's own (-platform, -style); they are judged once the toolkit has taken its own.
bool AnswerHelpOrVersion(int argc, char* argv[], int& status) {
    QCoreApplication probe(argc, argv);
    QCoreApplication::setApplicationName(QString::fromUtf8(kProgram));
    QCoreApplication::setApplicationVersion(QStringLiteral(TARNWELL_VERSION));
    QCommandLineParser parser;
    DescribeArguments(parser);
    if (!parser.parse(QCoreApplication::arguments())) return false;
    if (parser.isSet(QStringLiteral("help"))) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        status = 0;
        return true;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        std::printf("%s %s\n", kProgram, TARNWELL_VERSION);
        status = 0;
        return true;
    }
    return false;
}

}  // namespace

int main(int argc, char* argv[]) {
    tarnwell::platform::OpenClosedStandardStreams();
    tarnwell::RemoveUnfinishedOutputsOnInterrupt();
    int status = 0;
    if (AnswerHelpOrVersion(argc, argv, status)) return status;

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarnwell"));
    QApplication::setOrganizationName(QStringLiteral("Quenbry"));
    QApplication::setApplicationVersion(QStringLiteral(TARNWELL_VERSION));
    // The desktop entry's name: Wayland compositors match the window to its icon with it.
    QGuiApplication::setDesktopFileName(QString::fromUtf8(kProgram));

    QCommandLineParser parser;
    DescribeArguments(parser);
    parser.process(application);  // reports an unknown option and ends
    std::vector<std::string> paths;
    for (const QString& argument : parser.positionalArguments()) {
        paths.push_back(QFileInfo(argument).absoluteFilePath().toStdString());
    }

    using namespace tarnwell;
    platform::qt::QtDialogs dialogs(ApplicationTitle(kProductName));
    platform::qt::QtErrorReporter reporter;
    platform::qt::QtSettingsStore settings;
    platform::PosixFileSystem files;
    platform::qt::QtShell shell;
    platform::qt::QtClipboard clipboard;

    std::mt19937 generator(std::random_device{}());
    Form1 window(Form1Environment{
        dialogs, settings, files, shell, clipboard, reporter,
        ApplicationPathFor(QCoreApplication::applicationDirPath()),
        [&generator] { return std::uniform_int_distribution<int>(1, 100)(generator); },
        [] { std::_Exit(0); }});
    dialogs.SetOwner(&window);
    reporter.SetOwner(&window);

    window.Form_Load();
    window.FitToScreen();
    window.show();
    // The files named on the command line join the list once the window is up.
    if (!paths.empty()) {
        QMetaObject::invokeMethod(
            &window, [&window, paths] { window.AddFromOutside(paths); }, Qt::QueuedConnection);
    }
    return QApplication::exec();
}
