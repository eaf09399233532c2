// tarnwell-extract: the extraction run of the window, for scripts and large batches.
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/ConsoleHost.h"
#include "app/ErrorLines.h"
#include "app/FileSummary.h"
#include "app/InputStreams.h"
#include "app/RowLimits.h"
#include "engine/ExtractionRun.h"
#include "engine/ProcedureTags.h"
#include "engine/Zip.h"
#include "engine/run/ParallelRun.h"
#include "inputs/AddFolder.h"
#include "inputs/FolderFiles.h"
#include "output/ClipboardCopy.h"
#include "output/JsonLines.h"
#include "output/OutputTarget.h"
#include "output/Records.h"
#include "output/ResultRows.h"
#include "output/RowLines.h"
#include "output/SaveComma.h"
#include "output/SaveList.h"
#include "output/StreamOutput.h"
#include "output/UniqueGroups.h"
#include "platform/PosixFileSystem.h"
#include "platform/StandardStreams.h"

#ifndef TARNWELL_VERSION
#define TARNWELL_VERSION "0.0.0"
#endif

namespace {

using namespace tarnwell;
namespace status = exit_status;

// Writes the held rows as the window's text file, comma-delimited file or clipboard text,
// byte for byte; false after a failure that was reported.
bool WriteHeldRows(const std::string& format, const std::string& where, Table& table,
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

// A table whose cells a spreadsheet would take for formulas are shown after a '
// (--spreadsheet-safe).
class SpreadsheetSafeTable final : public Table {
  public:
    explicit SpreadsheetSafeTable(Table& inner) : inner_(inner) {}
    int ColumnCount() override { return inner_.ColumnCount(); }
    std::string Header(int column) override { return inner_.Header(column); }
    std::size_t RowCount() override { return inner_.RowCount(); }
    std::string_view Cell(std::size_t row, int column) override {
        const std::string_view cell = inner_.Cell(row, column);
        if (!StartsFormula(cell)) return cell;
        cell_.assign(1, '\'');
        cell_ += cell;
        return cell_;  // valid until the next call
    }
    bool IsChecked(std::size_t row) override { return inner_.IsChecked(row); }

  private:
    Table& inner_;
    std::string cell_;
};

struct Options {
    int mode = 1;
    std::string above = "5";
    std::string below = "5";
    std::string format = "rows";
    std::string output;
    std::string ext = "*";
    bool listFiles = false;
    bool withFileName = false;
    bool noFileName = false;  // --no-filename
    bool lineNumber = false;
    bool nullAfterName = false;
    bool strict = false;
    bool unique = false;
    bool raw = false;
    bool noOcr = false;
    bool verbose = false;
    bool quiet = false;                     // -q
    bool noMessages = false;                // -s
    std::optional<std::uint64_t> maxCount;  // -m: groups per file
    bool followLinks = false;               // --follow
    bool spreadsheetSafe = false;           // --spreadsheet-safe
    bool singleFile = false;                // one PATH that is not a folder, no --files-from
    // Batch options.
    std::string filesFrom;             // --files-from: a list of PATHs, "-" standard input
    std::string label;                 // --label: the name of standard input
    bool filesWithAddresses = false;   // -l
    bool filesWithoutAddress = false;  // -L
    bool count = false;                // --count
    bool stats = false;                // --stats
    std::vector<std::string> globs;    // --glob, "!PATTERN" to leave out
    std::uint64_t skipped = 0;         // files of folders --glob left out
    int threads = 0;                   // 0: the cores this process may use
    std::uint64_t rangeBytes = 0;      // 0: large files are cut into ranges of the default size
    int batchFiles = -1;               // -1: listed files are read together as many as by default
    std::vector<std::string> paths;
    std::vector<bool> listed;  // per path: a folder listing showed it to be a regular file
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    // Standard output was closed at the start: it now holds /dev/null, where rows written
    // would be lost without a word, so writing to it fails as writing to a closed one does.
    bool standardOutputClosed = false;
};

// --output names descriptor 1 itself, which was closed at the start.
bool NamesClosedStandardOutput(const Options& options) {
    return options.standardOutputClosed &&
           (options.output == "/dev/stdout" || options.output == "/dev/fd/1" ||
            options.output == "/proc/self/fd/1");
}

// The descriptor rows go to when no --output is given: -1 (every write fails with EBADF)
// when standard output was closed.
int StandardOutput(const Options& options) {
    return options.standardOutputClosed ? -1 : STDOUT_FILENO;
}

// The formats that need every row before their first line is written.
bool HoldsRows(const std::string& format) {
    return format == "text" || format == "csv" || format == "clipboard";
}

// A count as the window's box takes it, or why the window would refuse or report it.
std::optional<std::string> CountProblem(const std::string& option, const std::string& text) {
    const std::optional<double> value = Zip::NumericValue(text);
    if (!value) return option + ": not a number: " + text;
    const double rounded = std::nearbyint(*value);
    if (rounded < 0) return option + ": not a count of lines (0 or more): " + text;
    if (!(rounded >= double(std::numeric_limits<std::int32_t>::min()) &&
          rounded <= double(std::numeric_limits<std::int32_t>::max()))) {
        return option + ": out of range (-2147483648 to 2147483647): " + text;
    }
    return std::nullopt;
}

// The input list as the window's drop builds it: a folder adds the files of its whole
// tree that match "*." + ext and the --glob patterns, any other path is taken unchanged
// ("-" always means standard input). Symbolic links in a folder's tree are left out, or
// with `followLinks` followed, each file then added once. `listed` tells which paths came
// from a folder's listing, which takes regular files only; `skipped` counts the files
// --glob left out.
std::vector<std::string> ExpandFolders(const std::vector<std::string>& paths,
                                       const FileChoice& choice, bool followLinks,
                                       ConsoleReporter& reporter, std::vector<bool>& listed,
                                       std::uint64_t& skipped) {
    FolderFiles folders(choice, followLinks);
    std::vector<std::string> list;
    listed.clear();
    for (const std::string& path : paths) {
        const bool folder = path != kStandardInputPath && folders.IsFolder(path);
        if (folder) {
            // A folder of the tree that cannot be listed is one failure of its own.
            folders.Add(path, list, reporter,
                        [&reporter](const std::string& unlisted, const std::error_code& why) {
                            ErrorReportEntry entry;
                            entry.description = "cannot list this folder: " + why.message();
                            reporter.SetCurrentFile(unlisted.size() > 1 && unlisted.back() == '/'
                                                        ? unlisted.substr(0, unlisted.size() - 1)
                                                        : unlisted);
                            reporter.Report(entry);
                            reporter.SetCurrentFile("");
                        });
        } else {
            list.push_back(path);
        }
        listed.resize(list.size(), folder);
    }
    skipped = folders.Skipped();
    return list;
}

// The members of an archive a run reads: those a folder of the same files would add
// (--ext by the file's name, --glob by its path in the archive).
std::function<bool(std::string_view)> TakesMember(const Options& options) {
    return [choice = FileChoice(options.ext, options.globs)](std::string_view member) {
        return choice.TakesMember(member);
    };
}

// Appends the names of an archive's members (and of the members of an archive among them)
// to `text`; false when the archive is damaged (reported).
bool ListMembers(MemberList& members, const Options& options, std::string& text) {
    for (;;) {
        std::string name;
        try {
            if (!members.Next(name)) return true;
        } catch (const std::exception& e) {
            std::fputs(ErrorLine(members.Name(), e.what()).c_str(), stderr);
            return false;
        }
        std::unique_ptr<LineSource> member;
        try {
            member = members.Open();
        } catch (const std::exception&) {
            // Listed: the run reports it when it reads it.
        }
        if (member && member->Members()) {
            if (!ListMembers(*member->Members(), options, text)) return false;
        } else {
            text += NameField(name, options.nullAfterName, '\n');
        }
    }
}

std::unique_ptr<FileRowSink> MakeRowSink(const Options& options, BufferedOutput& out, RowSink& held,
                                         const ConsoleReporter& reporter) {
    if (options.filesWithAddresses || options.filesWithoutAddress || options.count) {
        const FileSummary::Kind kind = options.count ? FileSummary::Kind::Count
                                       : options.filesWithAddresses
                                           ? FileSummary::Kind::WithAddresses
                                           : FileSummary::Kind::WithoutAddress;
        auto summary = std::make_unique<FileSummary>(
            out, kind, options.nullAfterName, [&reporter] { return reporter.FailedReads(); });
        summary->SetNames(options.withFileName ? FileSummary::Names::Always
                          : options.noFileName ? FileSummary::Names::Never
                          : options.singleFile ? FileSummary::Names::WhenSeveral
                                               : FileSummary::Names::Always);
        return summary;
    }
    if (options.quiet) return std::make_unique<QuietExit>();
    if (options.format == "jsonl") return std::make_unique<JsonLines>(out, options.strict);
    if (options.format == "records") {
        return std::make_unique<Records>(out, options.spreadsheetSafe);
    }
    if (HoldsRows(options.format)) return std::make_unique<RowsOnly>(held);
    RowLines::Prefix prefix;
    prefix.fileName = options.withFileName;
    prefix.lineNumber = options.lineNumber;
    const bool nul = options.nullAfterName;
    prefix.nameField = [nul](std::string_view name) { return NameField(name, nul, ':'); };
    return std::make_unique<RowLines>(out, std::move(prefix));
}

// -v: "Reading scan: NAME" on standard error for each file read through OCR, as its first
// page is read.
std::function<void(const std::string&, int, bool)> ScanNotice(const Options& options) {
    if (!options.verbose) return {};
    const std::string label =
        options.label.empty() ? std::string(kStandardInputName) : options.label;
    return [label](const std::string& name, int, bool first) {
        if (!first) return;
        const std::string line =
            ErrorLine("", std::string(kReadingScanPrefix) + EscapedPath(InputName(name, label)));
        std::fputs(line.c_str(), stderr);
    };
}

// "1 row", "2 rows".
std::string Counted(std::uint64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// --stats: one line on standard error at the end of the run; the rows and groups are those
// written (after --unique and -m).
void PrintStats(const Options& options, const ConsoleHost& host, const CountedRows& rows,
                const ConsoleReporter& reporter) {
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - options.started).count();
    const std::uint64_t notBegun =
        host.Paths().size() - std::min<std::uint64_t>(host.Paths().size(), host.FilesBegun());
    const std::string line = Counted(host.FilesRead(), "file", "files") + " read, " +
                             std::to_string(reporter.FailedReads()) + " failed, " +
                             std::to_string(options.skipped + notBegun) + " skipped; " +
                             Counted(rows.Rows(), "row", "rows") + " in " +
                             Counted(rows.Groups(), "group", "groups") + "; ";
    std::fprintf(stderr, "%s: %s%.2f s\n", std::string(kProgramName).c_str(), line.c_str(),
                 seconds);
}

// The paths move into the run's host: a list of a million names is held once.
int Run(Options& options) {
    const bool onTerminal = ::isatty(STDERR_FILENO) == 1;
    std::optional<ReplacingFile> file;
    int fd = StandardOutput(options);
    if (!options.output.empty() && !NamesClosedStandardOutput(options)) {
        try {
            file.emplace(options.output);
        } catch (const std::exception& e) {
            std::fputs(ErrorLine(options.output, e.what()).c_str(), stderr);
            return status::kTrouble;
        }
        fd = file->fd();
    }
    const std::string where =
        options.output.empty() ? std::string(kStandardOutputName) : options.output;
    BufferedOutput out(fd);
    if (file && file->OwnsTemporary()) out.AllowRewind();
    ResultRows held;  // the held formats need every row before the first line is written
    RowsTable heldTable(held, kResultsHeader);
    ConsoleReporter reporter(onTerminal);
    reporter.SetSilent(options.noMessages);
    // The rows go through --unique, then -m, then are counted, then written.
    auto countedRows =
        std::make_unique<CountedRows>(MakeRowSink(options, out, heldTable, reporter));
    const CountedRows& counted = *countedRows;
    std::unique_ptr<FileRowSink> rows = std::move(countedRows);
    if (options.maxCount) {
        rows = std::make_unique<MaxGroupsPerFile>(std::move(rows), *options.maxCount);
    }
    if (options.unique) rows = std::make_unique<UniqueGroups>(std::move(rows));
    FixedModeSource mode(options.mode, options.above, options.below, options.strict);
    ConsoleHost host(std::move(options.paths), mode, *rows, reporter, onTerminal);
    const std::vector<std::string>& paths = host.Paths();
    host.SetListed(options.listed);
    if (!options.label.empty()) host.SetStandardInputLabel(options.label);
    if (options.stats) host.CountGroups();
    // --stats is written however the run ends.
    struct Stats {
        const Options& options;
        const ConsoleHost& host;
        const CountedRows& rows;
        const ConsoleReporter& reporter;
        ~Stats() {
            if (options.stats) PrintStats(options, host, rows, reporter);
        }
    } stats{options, host, counted, reporter};
    const int threads = options.threads > 0 ? options.threads : UsableCores();
    // Where the rows go is not read as an input: standard output when it is a file, and
    // --output's file, as it stands and as its temporary file.
    OutputFiles outputs;
    const auto addOutput = [&outputs](bool known, const struct stat& info) {
        if (known && S_ISREG(info.st_mode)) {
            outputs.push_back({std::uint64_t(info.st_dev), std::uint64_t(info.st_ino)});
        }
    };
    struct stat info {};
    addOutput(::fstat(StandardOutput(options), &info) == 0, info);
    addOutput(::fstat(fd, &info) == 0, info);
    if (!options.output.empty()) addOutput(::stat(options.output.c_str(), &info) == 0, info);
    ParallelLimits limits;
    limits.threads = threads;
    limits.input.documents = !options.raw;
    limits.input.outputs = &outputs;
    limits.input.ocr = !options.noOcr;
    limits.input.readingScan = ScanNotice(options);
    limits.input.takesMember = TakesMember(options);
    if (options.rangeBytes > 0) limits.splitFilesOver = limits.rangeBytes = options.rangeBytes;
    if (options.batchFiles >= 0) limits.batchFiles = static_cast<std::size_t>(options.batchFiles);
    if (threads > 1 &&
        (paths.size() > 1 || (paths.size() == 1 && LargeEnoughToSplit(paths.front(), limits)))) {
        std::vector<RunInput> inputs(paths.size());
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            inputs[i].name = paths[i];
            inputs[i].listed = i < options.listed.size() && options.listed[i];
        }
        ConsoleRunSink sink(host);
        RunExtractionInParallel(inputs, sink, mode, limits);
    } else {
        ExtractionRun run(host);
        run.SetReadDocuments(!options.raw);
        run.SetOutputs(&outputs);
        run.SetReadScans(!options.noOcr);
        run.SetReadingScan(ScanNotice(options));
        run.SetTakesMember(TakesMember(options));
        run.PushButton2_Click();
    }
    rows->Finish();
    // A run that read no file leaves --output as it was.
    const bool keepOld = !options.output.empty() && host.FilesRead() == 0;
    if (keepOld) {
        std::fputs(ErrorLine(options.output, "not written: no input file was read").c_str(),
                   stderr);
        return reporter.Count() > 0 ? status::kTrouble : status::kNotFound;
    }
    SpreadsheetSafeTable safeTable(heldTable);
    Table& heldRows = options.spreadsheetSafe ? static_cast<Table&>(safeTable) : heldTable;
    if (!options.quiet && HoldsRows(options.format) &&
        !WriteHeldRows(options.format, where, heldRows, host, out, reporter)) {
        return status::kTrouble;
    }
    try {
        out.Flush();
        if (file) file->Commit();
    } catch (const std::exception& e) {
        std::fputs(ErrorLine(where, e.what()).c_str(), stderr);
        return status::kTrouble;
    }
    if (reporter.Count() > 0) return status::kTrouble;
    return counted.Rows() > 0 ? status::kFound : status::kNotFound;
}

// --list-files: the names, one per line (or each followed by a NUL with -0).
// An archive's members are listed in its place, by the names the run gives their rows.
int ListFiles(const Options& options) {
    const std::string label =
        options.label.empty() ? std::string(kStandardInputName) : options.label;
    std::string text;
    bool failed = false;
    InputOptions input;
    input.documents = !options.raw;
    input.convert = false;
    input.takesMember = TakesMember(options);
    for (const std::string& path : options.paths) {
        std::unique_ptr<LineSource> source;
        if (path != kStandardInputPath && input.documents) {
            try {
                source = OpenInput(path, input, [] {});
            } catch (const std::exception&) {
                // Listed: the run reports it when it reads it.
            }
        }
        if (source && source->Members()) {
            failed = !ListMembers(*source->Members(), options, text) || failed;
        } else {
            text += NameField(InputName(path, label), options.nullAfterName, '\n');
        }
    }
    BufferedOutput out(StandardOutput(options));
    out.Write(text);
    try {
        out.Flush();
    } catch (const std::exception& e) {
        std::fputs(ErrorLine(kStandardOutputName, e.what()).c_str(), stderr);
        return status::kTrouble;
    }
    if (failed) return status::kTrouble;
    return options.paths.empty() ? status::kNotFound : status::kFound;
}

CLI::Validator NotEmpty(const char* what) {
    return CLI::Validator(
        [what](const std::string& text) {
            return text.empty() ? std::string("an empty ") + what : "";
        },
        what);
}

// The options for large batches; the outputs of -l, -L and --count exclude each other,
// --list-files and --format.
void AddBatchOptions(CLI::App& app, Options& options, const std::vector<CLI::Option*>& others) {
    std::vector<CLI::Option*> outputs;
    app.add_option("--files-from", options.filesFrom,
                   "read the PATHs to read from FILE (- for standard input), one per line,\n"
                   "or each ended by a NUL with -0 (find -print0)")
        ->check(NotEmpty("FILE"));
    app.add_option("--label", options.label,
                   "the name standard input takes in prefixes, records and messages")
        ->check(NotEmpty("NAME"));
    outputs.push_back(app.add_flag("-l,--files-with-addresses", options.filesWithAddresses,
                                   "print only the names of the files that gave rows"));
    outputs.push_back(app.add_flag("-L,--files-without-address", options.filesWithoutAddress,
                                   "print only the names of the files read that gave no row"));
    outputs.push_back(app.add_flag("--count", options.count,
                                   "print only each file's count of rows: N for one file, NAME:N\n"
                                   "for several (see -H, --no-filename)"));
    for (CLI::Option* one : outputs) {
        for (CLI::Option* other : outputs) {
            if (one != other) one->excludes(other);
        }
        for (CLI::Option* other : others) one->excludes(other);
    }
    app.add_flag("--stats", options.stats,
                 "at the end, write the files read, failed and skipped, the rows, the\n"
                 "groups and the time taken to standard error");
    app.add_option("--glob", options.globs,
                   "a folder PATH adds only the files whose name (or path below the\n"
                   "folder, for a PATTERN with a /) matches PATTERN; !PATTERN leaves\n"
                   "matching files and folders out; may be repeated")
        ->allow_extra_args(false)  // one PATTERN each time: the PATHs follow
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->check(NotEmpty("PATTERN"));
}

// The names of --files-from: one a line, or each ended by a NUL with -0; empty names are
// skipped. None after a failure, which was reported.
std::optional<std::vector<std::string>> ReadFilesFrom(const std::string& from, bool nul) {
    const bool standardInput = from == kStandardInputPath;
    const int fd = standardInput ? STDIN_FILENO : ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    const std::string name = standardInput ? std::string(kStandardInputName) : from;
    if (fd < 0) {
        std::fputs(ErrorLine(name, std::strerror(errno)).c_str(), stderr);
        return std::nullopt;
    }
    std::string text;
    char buffer[1 << 16];
    int error = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            error = errno;
            break;
        }
    }
    if (!standardInput) ::close(fd);
    if (error != 0) {
        std::fputs(ErrorLine(name, std::strerror(error)).c_str(), stderr);
        return std::nullopt;
    }
    std::vector<std::string> names;
    const char end = nul ? '\0' : '\n';
    for (std::size_t at = 0; at < text.size();) {
        std::size_t stop = text.find(end, at);
        if (stop == std::string::npos) stop = text.size();
        // A list written on Windows ends its lines with CR LF: the CR is not the name's.
        const std::size_t length = stop - at - (!nul && stop > at && text[stop - 1] == '\r');
        if (length > 0) names.emplace_back(text, at, length);
        at = stop + 1;
    }
    return names;
}

constexpr const char* kDescription =
    "Finds US postal addresses in text files, PDF, Word and OpenDocument files, spreadsheets,\n"
    "presentations, web pages, e-mail, scans (through OCR) and archives: each address line\n"
    "anchors a window of lines, which are printed.\n"
    "For letters and other prose, use --strict: a line counts when it ends as a US address\n"
    "does. The default rule, for lists and tables with one address per entry, counts every\n"
    "line whose last word is made of digits and hyphens (a ZIP code, or a page number).\n"
    "  tarnwell-extract --strict --mode 3 letters/\n"
    "With no PATH, or with -, standard input is read.";

constexpr const char* kFooter =
    "Exit status: 0 when a row was found and nothing failed, 1 when no row was found and\n"
    "nothing failed, 2 for a usage error or when any file could not be read or the output\n"
    "not written (the other files are still read).";

}  // namespace

int main(int argc, char** argv) {
    const tarnwell::platform::ClosedStandardStreams closed =
        tarnwell::platform::OpenClosedStandardStreams();
    tarnwell::platform::PinLocalTimeZone();
    tarnwell::RemoveUnfinishedOutputsOnInterrupt();
    Options options;
    options.standardOutputClosed = closed.output;
    CLI::App app{kDescription, std::string(kProgramName)};
    app.footer(kFooter);
    // A repeated option takes its last value, as with grep.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.set_version_flag("-V,--version", std::string(kProgramName) + " " + TARNWELL_VERSION);
    app.add_option("--mode", options.mode,
                   "1 the line; 2, 3 one or two lines above; 4 --above lines above;\n"
                   "5 all lines above; 6 whole paragraphs; 7 --below lines below;\n"
                   "8, 9 two or one lines below; 10 all lines below")
        ->check(CLI::Range(1, 10))
        ->default_val(1);
    app.add_option("--above", options.above,
                   "the count of lines above for mode 4 (a number, 0 or more)")
        ->default_val("5");
    app.add_option("--below", options.below,
                   "the count of lines below for mode 7 (a number, 0 or more)")
        ->default_val("5");
    app.add_flag("--strict", options.strict,
                 "for prose: count a line only when it ends as an address does: a ZIP code\n"
                 "of the written state (USPS code or name, any case) or after \"CITY,\",\n"
                 "then perhaps a punctuation mark and a country (USA)");
    app.add_flag("--unique", options.unique,
                 "keep the first group of rows of each address: drop later groups of\n"
                 "the same text (Unicode case and forms, blanks, punctuation and ZIP+4\n"
                 "ignored), across files");
    CLI::Option* format =
        app.add_option("--format", options.format,
                       "rows: each row followed by a newline;\n"
                       "jsonl: one JSON object per row: file, line, block, text;\n"
                       "records: RFC 4180 CSV, one record per address: file, line, zip, city,\n"
                       "state, zip5, address;\n"
                       "text: the column-aligned text file of the window's save;\n"
                       "csv: the comma-delimited file of the window's save (cells unquoted,\n"
                       "a comma ending each line; for RFC 4180 CSV use records);\n"
                       "clipboard: the window's clipboard text, as UTF-8")
            ->check(CLI::IsMember({"rows", "jsonl", "records", "text", "csv", "clipboard"}))
            ->default_val("rows");
    CLI::Option* withFileName =
        app.add_flag("-H,--with-filename", options.withFileName,
                     "print the file's name before each row (NAME:ROW) and each --count");
    app.add_flag("--no-filename", options.noFileName,
                 "print no file name before rows or counts (--count prints names when\n"
                 "more than one file is read)")
        ->excludes(withFileName);
    app.add_flag("-n,--line-number", options.lineNumber,
                 "rows: print the row's line number before it (LINE:ROW, NAME:LINE:ROW)");
    app.add_flag("-0,--null", options.nullAfterName,
                 "end each file name with a NUL instead of ':' (-H, --count) or a\n"
                 "newline (--list-files, -l, -L), and write names unescaped; read the\n"
                 "names of --files-from NUL-separated");
    app.add_option("--output", options.output, "write to FILE instead of standard output")
        ->check(CLI::Validator(
            [](const std::string& name) { return name.empty() ? "an empty FILE" : ""; }, "FILE"));
    app.add_option("--ext", options.ext,
                   "the extension of the files a folder PATH adds, with or without its\n"
                   "dot (* for all files)")
        ->default_val("*");
    app.add_flag("--follow", options.followLinks,
                 "follow symbolic links in the folders a PATH adds (each file is read\n"
                 "once); without it they are left out");
    app.add_flag("--no-ocr", options.noOcr,
                 "do not read scans (PNG, JPEG, TIFF images, PDF pages without text)\n"
                 "through OCR: report them instead");
    app.add_flag("-v,--verbose", options.verbose,
                 "say on standard error which files are read through OCR");
    CLI::Option* quiet =
        app.add_flag("-q,--quiet", options.quiet,
                     "write nothing: the exit status alone tells whether a row was found\n"
                     "(0 at the first row, even after a failure)");
    app.add_option("-m,--max-count", options.maxCount,
                   "keep only the first N groups of rows of each file")
        ->type_name("N")
        ->check(CLI::NonNegativeNumber);
    app.add_flag("-s,--no-messages", options.noMessages,
                 "do not write the files that could not be read; they still make the exit\n"
                 "status 2");
    app.add_flag("--spreadsheet-safe", options.spreadsheetSafe,
                 "records, csv: write a ' before each cell that starts with =, +, -, @, a\n"
                 "TAB or a CR, so that a spreadsheet does not take it for a formula");
    app.add_flag("--raw", options.raw,
                 "read every file as the bytes it holds: no document, e-mail, scan or\n"
                 "archive is converted, no UTF-16 decoded, no byte order mark removed");
    app.add_option("-j,--threads", options.threads,
                   "files, or ranges of a large file, scanned at once (default: the cores\n"
                   "this process may use)")
        ->check(CLI::Range(1, 1024));
    // Not shown in the help: the size of the ranges a large file is cut into, and the size
    // from which it is cut, for checking the ranges on small files.
    app.add_option("--range-bytes", options.rangeBytes)->group("")->check(CLI::Range(1, 1 << 30));
    // Not shown either: how many listed files are read together (0: each by itself).
    app.add_option("--batch-files", options.batchFiles)->group("")->check(CLI::Range(0, 1024));
    CLI::Option* listFiles =
        app.add_flag("--list-files", options.listFiles,
                     "print the files that would be read, one per line (control characters\n"
                     "and backslashes escaped as in C), and read none");
    AddBatchOptions(app, options, {format, listFiles, quiet});
    quiet->excludes("--output")->excludes("--stats");
    app.add_option("PATH", options.paths,
                   "files to read; a folder adds the files of its tree; - is standard input");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        PrintUsageError(e.what());
        return status::kTrouble;
    }
    for (const auto& [option, text] :
         {std::pair{"--above", options.above}, std::pair{"--below", options.below}}) {
        if (const std::optional<std::string> problem = CountProblem(option, text)) {
            PrintUsageError(*problem);
            return status::kTrouble;
        }
    }
    if (options.output == "-") options.output.clear();  // standard output
    // "--ext .md" means what "--ext md" does.
    if (options.ext.size() > 1 && options.ext.front() == '.') options.ext.erase(0, 1);
    options.singleFile = options.filesFrom.empty() && options.paths.size() <= 1 &&
                         (options.paths.empty() || options.paths.front() == kStandardInputPath ||
                          !platform::PosixFileSystem().IsFolder(options.paths.front()));
    if (!options.filesFrom.empty()) {
        std::optional<std::vector<std::string>> names =
            ReadFilesFrom(options.filesFrom, options.nullAfterName);
        if (!names) return status::kTrouble;
        options.paths.insert(options.paths.end(), std::make_move_iterator(names->begin()),
                             std::make_move_iterator(names->end()));
        if (options.filesFrom == kStandardInputPath &&
            std::find(options.paths.begin(), options.paths.end(), kStandardInputPath) !=
                options.paths.end()) {
            PrintUsageError(
                "standard input cannot be both the list of files (--files-from -) and an input");
            return status::kTrouble;
        }
    } else if (options.paths.empty()) {
        if (::isatty(STDIN_FILENO) == 1) {
            PrintUsageError(
                "no PATH given: name the files or folders to read, or - to read "
                "standard input");
            return status::kTrouble;
        }
        options.paths.emplace_back(kStandardInputPath);
    }
    ConsoleReporter expansionReporter(false);
    expansionReporter.SetSilent(options.noMessages);
    options.paths =
        ExpandFolders(options.paths, FileChoice(options.ext, options.globs), options.followLinks,
                      expansionReporter, options.listed, options.skipped);
    const bool expansionFailed = expansionReporter.Count() > 0;
    const int result = options.listFiles ? ListFiles(options) : Run(options);
    return expansionFailed ? status::kTrouble : result;
}
