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

// The exit status of a usage error, as tarnwell-extract has it.
constexpr int kUsageErrorStatus = 2;

const QCommandLineOption& VersionOption() {
    static const QCommandLineOption option(
        {QStringLiteral("v"), QStringLiteral("V"), QStringLiteral("version")},
        QStringLiteral("Displays version information."));
    return option;
}

void DescribeArguments(QCommandLineParser& parser) {
    parser.setApplicationDescription(QStringLiteral(
        "Finds US postal addresses in batches of files: text, PDF, Word, OpenDocument, web "
        "pages, e-mail, scans and archives. For letters and other prose, tick \"Strict US "
        "ZIP codes\"; the default rule, every line that ends in digits, is for lists. The "
        "files and folders named are added to the input list (folders with every file of "
        "their tree)."));
    parser.addHelpOption();
    parser.addOption(VersionOption());
    parser.addPositionalArgument(QStringLiteral("paths"),
                                 QStringLiteral("Files and folders to add to the input list."),
                                 QStringLiteral("[FILE|FOLDER...]"));
}

// The toolkit's own command-line options (QGuiApplication, QApplication and the X11
// platform), with a value or without. The toolkit takes them out of the arguments itself.
bool IsToolkitOption(const QString& argument, bool& takesValue) {
    static const QStringList withValue = {QStringLiteral("platform"),
                                          QStringLiteral("platformpluginpath"),
                                          QStringLiteral("platformtheme"),
                                          QStringLiteral("plugin"),
                                          QStringLiteral("qwindowgeometry"),
                                          QStringLiteral("geometry"),
                                          QStringLiteral("qwindowtitle"),
                                          QStringLiteral("title"),
                                          QStringLiteral("qwindowicon"),
                                          QStringLiteral("icon"),
                                          QStringLiteral("display"),
                                          QStringLiteral("name"),
                                          QStringLiteral("style"),
                                          QStringLiteral("stylesheet"),
                                          QStringLiteral("session"),
                                          QStringLiteral("qmljsdebugger"),
                                          QStringLiteral("visual"),
                                          QStringLiteral("ncols"),
                                          QStringLiteral("cmap")};
    static const QStringList withoutValue = {
        QStringLiteral("reverse"), QStringLiteral("widgetcount"), QStringLiteral("nograb"),
        QStringLiteral("dograb"),  QStringLiteral("sync"),        QStringLiteral("testability")};
    if (!argument.startsWith(QLatin1Char('-')) || argument == QStringLiteral("-")) return false;
    QString name = argument.mid(argument.startsWith(QStringLiteral("--")) ? 2 : 1);
    const qsizetype equals = name.indexOf(QLatin1Char('='));
    const bool inlineValue = equals >= 0;
    if (inlineValue) name.truncate(equals);
    if (withValue.contains(name)) {
        takesValue = !inlineValue;
        return true;
    }
    takesValue = false;
    return !inlineValue && withoutValue.contains(name);
}

// The arguments less the toolkit's own options and their values.
QStringList ArgumentsForUs(const QStringList& arguments) {
    QStringList ours;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (i > 0 && arguments[i] == QStringLiteral("--")) {
            ours.append(arguments.mid(i));
            break;
        }
        bool takesValue = false;
        if (i > 0 && IsToolkitOption(arguments[i], takesValue)) {
            if (takesValue) ++i;
            continue;
        }
        ours.append(arguments[i]);
    }
    return ours;
}

// Answers the help, the version and usage errors before any display is opened, so they
// work on a bare terminal; true when the program ends with `status`.
bool AnswerBeforeDisplay(int argc, char* argv[], int& status) {
    QCoreApplication probe(argc, argv);
    QCoreApplication::setApplicationName(QString::fromUtf8(kProgram));
    QCoreApplication::setApplicationVersion(QStringLiteral(TARNWELL_VERSION));
    QCommandLineParser parser;
    DescribeArguments(parser);
    if (!parser.parse(ArgumentsForUs(QCoreApplication::arguments()))) {
        std::fprintf(stderr, "%s: %s\n\n%s", kProgram, qPrintable(parser.errorText()),
                     qPrintable(parser.helpText()));
        status = kUsageErrorStatus;
        return true;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        status = 0;
        return true;
    }
    if (parser.isSet(VersionOption())) {
        std::printf("%s %s\n", kProgram, TARNWELL_VERSION);
        status = 0;
        return true;
    }
    return false;
}

// The status of a program that could not open its window.
constexpr int kNoWindowStatus = 1;

QtMessageHandler previousHandler = nullptr;

// While the application connects to the display: the toolkit's fatal message there (no
// display, or none it can reach) ends the program with a plain word and status 1 instead of
// an abort and the toolkit's advice to reinstall.
void NoDisplayHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg) {
        if (previousHandler) previousHandler(type, context, message);
        return;
    }
    std::fprintf(stderr,
                 "%s: cannot open the window: no display could be reached (is DISPLAY or "
                 "WAYLAND_DISPLAY set?); tarnwell-extract works without one\n",
                 kProgram);
    std::fflush(stderr);
    std::_Exit(kNoWindowStatus);
}

}  // namespace

int main(int argc, char* argv[]) {
    tarnwell::platform::OpenClosedStandardStreams();
    tarnwell::platform::PinLocalTimeZone();
    tarnwell::RemoveUnfinishedOutputsOnInterrupt();
    int status = 0;
    if (AnswerBeforeDisplay(argc, argv, status)) return status;

    previousHandler = qInstallMessageHandler(NoDisplayHandler);
    QApplication application(argc, argv);
    qInstallMessageHandler(previousHandler);
    QApplication::setApplicationName(QStringLiteral("Tarnwell"));
    QApplication::setOrganizationName(QStringLiteral("Quenbry"));
    QApplication::setApplicationVersion(QStringLiteral(TARNWELL_VERSION));
    // The desktop entry's name: Wayland compositors match the window to its icon with it.
    QGuiApplication::setDesktopFileName(QString::fromUtf8(kProgram));

    QCommandLineParser parser;
    DescribeArguments(parser);
    // The toolkit has taken its own options by now; the rest was judged before.
    parser.parse(QCoreApplication::arguments());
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
