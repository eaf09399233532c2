// Drives the real window under the offscreen platform over one large file (or a folder's files):
// the run to its "Done.", both saves, the clipboard copy and Clear Results, each timed, with the
// peak memory and what the results list holds.
//
//   window_bench [--mode N] [--size BYTES[K|M|G]] [--clear-rows N] [--run-only]
//                [--stop-after SECONDS] [--linger SECONDS] [FILE or FOLDER]
//
// --copy-rows N copies a list of N short rows instead of the run's rows.
// --run-only stops after the run (the saves, the copy and the clears are skipped), for
// timing and profiling the run alone. --linger keeps the window open and answering for
// that long after the run, to look at it (on a real display: QT_QPA_PLATFORM=xcb).
// --stop-after presses Escape that many seconds into the run and tells how long the run took
// to stop. Every run tells the longest time the window went without answering.
//
// Without FILE, a corpus of --size bytes (default 200M) is generated, in a child process so
// that its text does not count towards this process's peak memory.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/CorpusGenerator.h"
#include "platform/PosixFileSystem.h"
#include "platform/qt/QtShell.h"
#include "window/Form1.h"
#include "window/InputFilesModel.h"
#include "window/ResultsModel.h"

namespace {

using namespace tarnwell;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}
double MiB(double bytes) {
    return bytes / (1024.0 * 1024.0);
}

// A person who answers every box at once: Yes to questions, the set path to save dialogs.
class ScriptedDialogs : public platform::Dialogs {
  public:
    void Message(const std::string& text) override {
        lastMessage = text;
        messageAt = Clock::now();
    }
    platform::Answer Question(const std::string&) override { return platform::Answer::Yes; }
    std::optional<std::string> InputBox(const std::string&, const std::string&) override {
        return std::nullopt;
    }
    OpenFilesResult OpenFiles(const std::string&, const std::string&) override { return {}; }
    std::string SaveFile(const std::string&, const std::string&) override { return savePath; }
    std::string BrowseForFolder(const std::string&, const std::string&) override { return {}; }

    std::string savePath;
    std::string lastMessage;
    Clock::time_point messageAt;
};

class MemorySettings : public platform::SettingsStore {
  public:
    std::optional<std::string> Read(const std::string& key) override {
        if (key == "Snapshot") return std::string("bench");  // no example-file recording
        return std::nullopt;
    }
    void Write(const std::string&, const std::string&) override {}
};

class NoShell : public platform::Shell {
  public:
    void Open(const std::string&) override {}
};

class StderrReporter : public ErrorReporter {
  public:
    void Report(const ErrorReportEntry& entry) override {
        ++count;
        std::fprintf(stderr, "window_bench: report: %s (%s line %d)\n", entry.description.c_str(),
                     entry.tag.c_str(), entry.line);
    }
    int count = 0;
};

// Counts the paint events of the widgets it watches.
class PaintCounter : public QObject {
  public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return QObject::eventFilter(watched, event);
    }
    int paints = 0;
};

// Resident memory now, from /proc.
double ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(::sysconf(_SC_PAGESIZE));
}

double PeakResidentBytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) * 1024.0;
}

double FileBytes(const std::string& path) {
    struct stat s {};
    return ::stat(path.c_str(), &s) == 0 ? double(s.st_size) : 0.0;
}

// "200M" and the like; 0 when the text is not a size.
std::size_t ParseSize(const std::string& text) {
    char* end = nullptr;
    std::size_t size = std::strtoull(text.c_str(), &end, 10);
    const std::string unit = end ? end : "";
    if (unit == "G") return size << 30;
    if (unit == "M") return size << 20;
    if (unit == "K") return size << 10;
    return unit.empty() ? size : 0;
}

bool GenerateInChild(const std::string& path, std::size_t size) {
    const pid_t child = ::fork();
    if (child == 0) {
        const std::string text = bench::GenerateCorpus(size);
        std::ofstream out(path, std::ios::binary);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        std::_Exit(out.good() ? 0 : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    int mode = 1;
    long clearRows = 10000000;
    long copyRows = 0;
    bool runOnly = false;
    double linger = 0;
    double stopAfter = -1;
    std::size_t size = std::size_t(200) << 20;
    std::string input;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--mode" && i + 1 < argc) {
            mode = std::atoi(argv[++i]);
        } else if (arg == "--size" && i + 1 < argc) {
            size = ParseSize(argv[++i]);
        } else if (arg == "--clear-rows" && i + 1 < argc) {
            clearRows = std::atol(argv[++i]);
        } else if (arg == "--copy-rows" && i + 1 < argc) {
            copyRows = std::atol(argv[++i]);
        } else if (arg == "--linger" && i + 1 < argc) {
            linger = std::atof(argv[++i]);
        } else if (arg == "--stop-after" && i + 1 < argc) {
            stopAfter = std::atof(argv[++i]);
            runOnly = true;
        } else if (arg == "--run-only") {
            runOnly = true;
        } else if (!arg.empty() && arg[0] != '-') {
            input = arg;
        } else {
            std::fprintf(stderr,
                         "usage: window_bench [--mode N] [--size BYTES[K|M|G]] [--clear-rows N] "
                         "[--copy-rows N] [--run-only] [--stop-after SECONDS] [--linger SECONDS] "
                         "[FILE]\n");
            return 2;
        }
    }
    if (mode < 1 || mode > 10 || size == 0) {
        std::fprintf(stderr, "window_bench: --mode takes 1 to 10, --size a size such as 200M\n");
        return 2;
    }

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir work;
    if (!work.isValid()) {
        std::fprintf(stderr, "window_bench: no temporary folder\n");
        return 1;
    }
    const std::string folder = work.path().toStdString();
    if (input.empty()) {
        input = folder + "/corpus.txt";
        if (!GenerateInChild(input, size)) {
            std::fprintf(stderr, "window_bench: cannot generate %s\n", input.c_str());
            return 1;
        }
    }

    QApplication application(argc, argv);
    ScriptedDialogs dialogs;
    MemorySettings settings;
    platform::PosixFileSystem files;
    NoShell shell;
    platform::qt::QtClipboard clipboard;
    StderrReporter reporter;
    Form1 window(Form1Environment{dialogs, settings, files, shell, clipboard, reporter, folder,
                                  [] { return 100; }, [] { std::_Exit(0); }});
    window.Form_Load();
    window.show();
    QApplication::processEvents();

    auto click = [&window](const QString& name) {
        auto* button = window.findChild<QAbstractButton*>(name);
        if (!button) {
            std::fprintf(stderr, "window_bench: no %s\n", name.toUtf8().constData());
            std::exit(1);
        }
        button->click();
    };
    auto timed = [&](const QString& name) {
        const Clock::time_point start = Clock::now();
        click(name);
        return Seconds(Clock::now() - start);
    };

    click(QStringLiteral("Option%1").arg(mode));
    // A folder's files are listed in their name order, as a list of many small files.
    double inputBytes = 0;
    if (std::filesystem::is_directory(input)) {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(input)) {
            if (entry.is_regular_file()) names.push_back(entry.path().string());
        }
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            window.Inputs().Append(name);
            inputBytes += FileBytes(name);
        }
    } else {
        window.Inputs().Append(input);
        inputBytes = FileBytes(input);
    }
    std::printf("window_bench: mode %d, %s, %.0f bytes\n", mode, input.c_str(), inputBytes);

    // How often the results list and the progress bar are drawn during the run.
    PaintCounter listPaints, barPaints;
    if (auto* list = window.findChild<QAbstractScrollArea*>(QStringLiteral("ListView2"))) {
        list->viewport()->installEventFilter(&listPaints);
    }
    if (auto* bar = window.findChild<QProgressBar*>(QStringLiteral("ProgressBar1"))) {
        bar->installEventFilter(&barPaints);
    }

    // How long the window went without answering a timer due every 5 ms during the run; with
    // --stop-after, Escape is pressed that long into the run, and the time until the run
    // has ended is taken.
    Clock::duration longestGap{};
    Clock::time_point lastTick{};
    QTimer runTicker;
    runTicker.setInterval(5);
    QObject::connect(&runTicker, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        longestGap = std::max(longestGap, now - lastTick);
        lastTick = now;
    });
    Clock::time_point escapeAt{};
    QTimer escape;
    escape.setSingleShot(true);
    QObject::connect(&escape, &QTimer::timeout, [&] {
        escapeAt = Clock::now();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&window, &press);
    });
    if (stopAfter >= 0) escape.start(int(stopAfter * 1000));

    const double before = ResidentBytes();
    const Clock::time_point start = Clock::now();
    runTicker.start();
    lastTick = Clock::now();
    click(QStringLiteral("PushButton2"));
    runTicker.stop();
    const bool stopped = stopAfter >= 0 && dialogs.lastMessage.starts_with("Stopped.");
    if (dialogs.lastMessage != "Done." && !stopped) {
        std::fprintf(stderr, "window_bench: the run ended with \"%s\"\n",
                     dialogs.lastMessage.c_str());
        return 1;
    }
    const double runSeconds = Seconds(dialogs.messageAt - start);
    std::printf("answering:       longest wait for the window during the run %.0f ms\n",
                Seconds(longestGap) * 1e3);
    if (stopped) {
        std::printf("stop:            Escape at %.3f s, run ended %.0f ms later\n",
                    Seconds(escapeAt - start), Seconds(dialogs.messageAt - escapeAt) * 1e3);
    }
    const int listPaintsInRun = listPaints.paints;
    const int barPaintsInRun = barPaints.paints;
    QApplication::processEvents();
    for (const Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                          std::chrono::duration<double>(linger));
         Clock::now() < end;) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    ResultsModel& results = window.Results();
    const std::size_t rows = results.RowCount();
    double rowBytes = 0;
    for (std::size_t i = 0; i < rows; ++i) rowBytes += double(results.Cell(i, 0).size());
    const double held = ResidentBytes() - before;
    std::printf("run:             %8.3f s  %zu rows  peak memory %.1f MiB\n", runSeconds, rows,
                MiB(PeakResidentBytes()));
    std::printf("results list:    %8.1f MiB  (rows' bytes %.1f MiB + %.1f bytes per row)\n",
                MiB(held), MiB(rowBytes), rows ? (held - rowBytes) / double(rows) : 0.0);
    std::printf("drawn in the run: results list %d times, progress bar %d times\n", listPaintsInRun,
                barPaintsInRun);
    if (runOnly) return reporter.count == 0 ? 0 : 1;

    struct Save {
        const char* label;
        const char* button;
        const char* name;
    };
    for (const Save& save : {Save{"save text:", "PushButton6", "results.txt"},
                             Save{"save comma:", "PushButton4", "results.csv"}}) {
        dialogs.savePath = folder + "/" + save.name;
        const double seconds = timed(QString::fromUtf8(save.button));
        const double bytes = FileBytes(dialogs.savePath);
        std::remove(dialogs.savePath.c_str());
        // The same save to /dev/null (a device: written in place, never replaced) shows the
        // writer's own speed apart from the disk's.
        dialogs.savePath = "/dev/null";
        const double alone = timed(QString::fromUtf8(save.button));
        std::printf("%-16s %8.3f s  %.1f MB  %.0f MB/s  (to /dev/null: %.3f s, %.0f MB/s)\n",
                    save.label, seconds, bytes / 1e6, bytes / 1e6 / seconds, alone,
                    bytes / 1e6 / alone);
    }
    if (copyRows > 0) {
        // The copy of a list of this many short rows (12 bytes, 14 with the line end)
        // instead of the run's rows.
        results.Clear();
        for (long i = 0; i < copyRows; ++i) results.AppendRow("Ely NV 89301");
        QApplication::processEvents();
    }
    {
        // The copy: how long the window went without answering a timer due every 5 ms,
        // and the most memory it held beyond the results; then a paste's request for the
        // text, as another program makes it.
        Clock::duration longest{};
        Clock::time_point last{};
        double peak = 0;
        QTimer ticker;
        ticker.setInterval(5);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const Clock::time_point now = Clock::now();
            longest = std::max(longest, now - last);
            last = now;
            peak = std::max(peak, ResidentBytes());
        });
        const double base = ResidentBytes();
        ticker.start();
        last = Clock::now();
        const double seconds = timed(QStringLiteral("PushButton9"));
        longest = std::max(longest, Clock::now() - last);
        ticker.stop();
        peak = std::max(peak, ResidentBytes());
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        const Clock::time_point pasteStart = Clock::now();
        const QByteArray pasted = data ? data->data(QStringLiteral("text/plain")) : QByteArray();
        const double paste = Seconds(Clock::now() - pasteStart);
        const double pastePeak = ResidentBytes();
        const double text = double(pasted.size());
        std::printf(
            "copy clipboard:  %8.3f s  %.1f MB of text; longest wait for the window "
            "%.0f ms; memory +%.1f MiB (%.2f bytes per byte of text)\n",
            seconds, text / 1e6, Seconds(longest) * 1e3, MiB(peak - base),
            text > 0 ? (peak - base) / text : 0.0);
        std::printf(
            "paste request:   %8.3f s  memory +%.1f MiB over the results (%.2f bytes "
            "per byte of text)\n",
            paste, MiB(pastePeak - base), text > 0 ? (pastePeak - base) / text : 0.0);
    }
    const double beforeClear = ResidentBytes();
    const double clearSeconds = timed(QStringLiteral("PushButton7"));
    std::printf("clear results:   %8.1f ms  (%zu rows; resident memory %.1f MiB -> %.1f MiB)\n",
                clearSeconds * 1e3, rows, MiB(beforeClear), MiB(ResidentBytes()));

    if (clearRows > 0) {
        const std::string row = "1234 Example Street, Springfield, IL 62704";
        for (long i = 0; i < clearRows; ++i) results.AppendRow(row);
        QApplication::processEvents();
        const double seconds = timed(QStringLiteral("PushButton7"));
        std::printf("clear results:   %8.1f ms  (%ld rows)\n", seconds * 1e3, clearRows);
    }
    return reporter.count == 0 ? 0 : 1;
}
