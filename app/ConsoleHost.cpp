#include "app/ConsoleHost.h"

#include <cstdio>

#include "app/ErrorLines.h"
#include "app/InputStreams.h"
#include "engine/ExtractionRun.h"

namespace tarnwell {

std::string EscapedPath(std::string_view path) {
    static constexpr std::string_view kControls = "\a\b\t\n\v\f\r";
    static constexpr std::string_view kLetters = "abtnvfr";
    static constexpr char kHex[] = "0123456789abcdef";
    std::string line;
    line.reserve(path.size());
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            line += "\\\\";
        } else if (const std::size_t at = kControls.find(c); at != std::string_view::npos) {
            line += '\\';
            line += kLetters[at];
        } else if (byte < 0x20 || byte == 0x7F) {
            line += "\\x";
            line += kHex[byte >> 4];
            line += kHex[byte & 15];
        } else {
            line += c;
        }
    }
    return line;
}

std::string NameField(std::string_view name, bool nullAfterName, char separator) {
    if (nullAfterName) return std::string(name) + '\0';
    return EscapedPath(name) + separator;
}

void ConsoleReporter::Report(const ErrorReportEntry& entry) {
    // A notice (a binary file skipped) is written but is no trouble for the exit status.
    if (entry.kind != ReportKind::Notice) ++count_;
    if (entry.kind == ReportKind::ReadFailure && !currentFailed_) {
        currentFailed_ = true;
        ++failedReads_;
    }
    if (silent_) return;
    // The window's location tag and statement number mean nothing to a shell user.
    std::string line = ErrorLine(currentFile_, entry.description);
    if (!written_.insert(line).second) return;
    if (onTerminal_) std::fputs("\r\033[K", stderr);  // over the progress line
    std::fputs(line.c_str(), stderr);
}

ConsoleHost::ConsoleHost(std::vector<std::string> paths, ModeSource& mode, FileRowSink& rows,
                         ConsoleReporter& reporter, bool showProgress)
    : paths_(std::move(paths)),
      mode_(mode),
      rows_(rows),
      reporter_(reporter),
      showProgress_(showProgress) {}

std::string ConsoleHost::InputItem(int position) {
    current_ = position;
    const std::string& path = paths_.at(static_cast<std::size_t>(position - 1));
    reporter_.SetCurrentFile(InputName(path, label_));
    return path;
}

void ConsoleHost::BeginFile(int position, std::string_view path) {
    current_ = position;
    std::string name = InputName(std::string(path), label_);
    // A member of an archive read from standard input goes by the input's name too.
    if (paths_.at(static_cast<std::size_t>(position - 1)) == kStandardInputPath &&
        path.substr(0, 2) == "-/") {
        name = label_ + std::string(path.substr(1));
    }
    reporter_.SetCurrentFile(name);
    rows_.StartFile(name);
    rows_.BeginFile(position, path);
    fileStartRowCount_ = rowCount_;
    fileStartGroupCount_ = groupCount_;
    // An archive's first member follows the archive's start: the archive is counted as the
    // files it holds, not as one more.
    const bool firstMember = !lastBegun_.empty() && path.size() > lastBegun_.size() &&
                             path[lastBegun_.size()] == '/' &&
                             path.substr(0, lastBegun_.size()) == lastBegun_;
    if (!firstMember) ++filesBegun_;
    lastBegun_ = path;
}

void ConsoleHost::SetProgressText(const std::string& text) {
    if (!showProgress_) return;
    if (text == kProgressIdleText) {
        std::fputs("\r\033[K", stderr);
    } else {
        std::fprintf(
            stderr, "\r\033[Kfile %d of %zu: %s", current_, paths_.size(),
            EscapedPath(InputName(paths_[static_cast<std::size_t>(current_ - 1)], label_)).c_str());
    }
    std::fflush(stderr);
}

void ConsoleHost::ShowMessage(const std::string& text) {
    if (text == kNoFilesAdded) {
        std::fprintf(stderr, "tarnwell-extract: %s\n", text.c_str());
    }
    // "Done." needs no words on the command line: the exit status says it.
}

}  // namespace tarnwell
