// tarnwell-extract: the extraction run of the window, for scripts and large batches.
#include <unistd.h>

#include <fcntl.h>
#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/ConsoleHost.h"
#include "app/ParallelRun.h"
#include "engine/ExtractionRun.h"
#include "inputs/AddFolder.h"
#include "inputs/PathList.h"
#include "output/ClipboardCopy.h"
#include "output/ResultRows.h"
#include "output/SaveComma.h"
#include "output/SaveList.h"
#include "output/StreamOutput.h"
#include "platform/PosixFileSystem.h"

#ifndef TARNWELL_VERSION
#define TARNWELL_VERSION "0.0.0"
#endif

namespace {

using namespace tarnwell;

// Rows as their bytes, each followed by a newline.
class RowsFormat : public RowSink {
  public:
    explicit RowsFormat(BufferedOutput& out) : out_(out) {}
    void AppendRow(std::string_view row) override {
        out_.Write(row);
        out_.Put('\n');
    }
    void BeginFile(int, std::string_view) override { fileStart_ = out_.Taken(); }
    // Rows written to a stream stay; those of --output's file are cut off again.
    void TakeBackFileRows() override { out_.RewindTo(fileStart_); }

  private:
    BufferedOutput& out_;
    std::uint64_t fileStart_ = 0;
};

// Writes the held rows as the window's text file, comma-delimited file or clipboard text,
// byte for byte; false after a failure that was reported.
bool WriteHeldRows(const std::string& format, const std::string& where, RowsTable& table,
                   Yielder& yielder, BufferedOutput& out, ConsoleReporter& reporter) {
    reporter.SetCurrentFile(where);
    StreamTarget target(out);
    if (format == "text") {
        return SaveList::SaveListviewProperlySpaced(table, target, where, nullptr, yielder,
                                                    reporter);
    }
    if (format == "csv") {
        return SaveComma::SaveListviewAsCommaDelimToFile(table, target, where, nullptr, yielder,
                                                         reporter);
    }
    Main::WriteClipboardText(table, yielder, out);
    return true;
}

struct Options {
    int mode = 1;
    std::string above = "5";
    std::string below = "5";
    std::string format = "rows";
    std::string output;
    std::string ext = "*";
    bool listFiles = false;
    int threads = 0;  // 0: the cores this process may use
    std::vector<std::string> paths;
};

class NoYield : public Yielder {
  public:
    void Yield() override {}
};

// The input list as the window's drop builds it: a folder adds the files of its whole
// tree that match "*." + ext, any other path is taken unchanged.
std::vector<std::string> ExpandFolders(const std::vector<std::string>& paths,
                                       const std::string& ext, ErrorReporter& reporter) {
    platform::PosixFileSystem files;
    NoYield yielder;
    PathList list;
    Trap trap(reporter, tags::kPushButton5);
    for (const std::string& path : paths) {
        if (files.IsFolder(path)) {
            AddFolder::AddFolderTreeToList(list, files, yielder, reporter, path, "*." + ext, &trap);
        } else {
            list.Append(path);
        }
    }
    return list.Paths();
}

int Run(const Options& options) {
    const bool onTerminal = ::isatty(STDERR_FILENO) == 1;
    std::optional<ReplacingFile> file;
    int fd = STDOUT_FILENO;
    if (!options.output.empty()) {
        try {
            file.emplace(options.output);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "tarnwell-extract: cannot create %s: %s\n",
                         EscapedPath(options.output).c_str(), e.what());
            return 1;
        }
        fd = file->fd();
    }
    BufferedOutput out(fd);
    if (file && file->OwnsTemporary()) out.AllowRewind();
    RowsFormat rows(out);
    ResultRows held;  // the other formats need every row before the first line is written
    RowsTable heldTable(held, kResultsHeader);
    const bool holdRows = options.format != "rows";
    FixedModeSource mode(options.mode, options.above, options.below);
    ConsoleReporter reporter(onTerminal);
    ConsoleHost host(options.paths, mode, holdRows ? static_cast<RowSink&>(heldTable) : rows,
                     reporter, onTerminal);
    const int threads = options.threads > 0 ? options.threads : UsableCores();
    if (threads > 1 && options.paths.size() > 1) {
        ParallelLimits limits;
        limits.threads = threads;
        RunExtractionInParallel(host, mode, limits);
    } else {
        ExtractionRun run(host);
        run.PushButton2_Click();
    }
    if (holdRows) {
        const std::string where = options.output.empty() ? "standard output" : options.output;
        if (!WriteHeldRows(options.format, where, heldTable, host, out, reporter)) return 1;
    }
    try {
        out.Flush();
        if (file) file->Commit();
    } catch (const std::exception& e) {
        const std::string where = options.output.empty() ? "standard output" : options.output;
        std::fprintf(stderr, "tarnwell-extract: cannot write %s: %s\n", EscapedPath(where).c_str(),
                     e.what());
        return 1;
    }
    return reporter.Count() > 0 || host.NothingToDo() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    CLI::App app{
        "Finds US postal addresses in plain-text files: every line whose last word is made of\n"
        "digits and hyphens (a ZIP code) anchors a window of lines, which are printed."};
    app.set_version_flag("--version", std::string("tarnwell-extract ") + TARNWELL_VERSION);
    app.add_option("--mode", options.mode,
                   "1 the line; 2, 3 one or two lines above; 4 --above lines above;\n"
                   "5 all lines above; 6 whole paragraphs; 7 --below lines below;\n"
                   "8, 9 two or one lines below; 10 all lines below")
        ->check(CLI::Range(1, 10))
        ->default_val(1);
    app.add_option("--above", options.above, "the count of lines above for mode 4")
        ->default_val("5");
    app.add_option("--below", options.below, "the count of lines below for mode 7")
        ->default_val("5");
    app.add_option("--format", options.format,
                   "rows: each row followed by a newline;\n"
                   "text: the column-aligned text file of the window's save;\n"
                   "csv: the comma-delimited file of the window's save;\n"
                   "clipboard: the window's clipboard text, as UTF-8")
        ->check(CLI::IsMember({"rows", "text", "csv", "clipboard"}))
        ->default_val("rows");
    app.add_option("--output", options.output, "write to FILE instead of standard output");
    app.add_option("--ext", options.ext,
                   "the extension of the files a folder PATH adds (* for all files)")
        ->default_val("*");
    app.add_option("-j,--threads", options.threads,
                   "files scanned at once (default: the cores this process may use)")
        ->check(CLI::Range(1, 1024));
    app.add_flag("--list-files", options.listFiles,
                 "print the files that would be read, one per line (control characters\n"
                 "and backslashes escaped as in C), and read none");
    app.add_option("PATH", options.paths, "files to read; a folder adds the files of its tree")
        ->required();
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        return code == 0 ? 0 : 2;
    }
    ConsoleReporter expansionReporter(false);
    options.paths = ExpandFolders(options.paths, options.ext, expansionReporter);
    const int failed = expansionReporter.Count() > 0 ? 1 : 0;
    if (options.listFiles) {
        for (const std::string& path : options.paths) {
            std::fputs(EscapedPath(path).c_str(), stdout);
            std::fputc('\n', stdout);
        }
        return std::fflush(stdout) == 0 ? failed : 1;
    }
    const int status = Run(options);
    return status != 0 ? status : failed;
}
