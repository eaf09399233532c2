// The Tarnwell window: wires the Qt platform services to the main window and runs it.

#include <QApplication>
#include <cstdlib>
#include <random>

#include "output/OutputTarget.h"
#include "platform/PosixFileSystem.h"
#include "platform/StandardStreams.h"
#include "platform/qt/QtDialogs.h"
#include "platform/qt/QtSettingsStore.h"
#include "platform/qt/QtShell.h"
#include "window/ApplicationTitle.h"
#include "window/Form1.h"

int main(int argc, char* argv[]) {
    tarnwell::platform::OpenClosedStandardStreams();
    tarnwell::RemoveUnfinishedOutputsOnInterrupt();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarnwell"));
    QApplication::setOrganizationName(QStringLiteral("Quenbry"));
    QApplication::setApplicationVersion(QStringLiteral(TARNWELL_VERSION));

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
    window.show();
    return QApplication::exec();
}
