/*
 * Writes one line per file for -l, -L or --count, closing each file when the next one starts and
 * the last one in Finish. A file whose failed-read total grew while it was open writes nothing,
 * since its failure is reported instead. Under WhenSeveral the first file's count is held until a
 * second file starts, then written with its name, or at Finish without one.
 */
#include "app/FileSummary.h"

#include "app/ConsoleHost.h"

namespace tarnwell {

void FileSummary::StartFile(std::string_view name) {
    // The first member of an archive follows the archive's start: the archive is no file of
    // its own beside its members (an archive without members keeps its line).
    if (open_ && rows_ == 0 && !name_.empty() && name.size() > name_.size() &&
        name[name_.size()] == '/' && name.substr(0, name_.size()) == name_) {
        open_ = false;
    }
    EndFile();
    // When the second file starts, the held first count gets its name after all: with "a" then
    // "b", "a:3" is written before "b" is counted.
    if (++files_ == 2 && first_) {
        WriteCount(first_->first, first_->second, true);
        first_.reset();
    }
    out_.StopIfFailed();
    open_ = true;
    name_ = name;
    rows_ = 0;
    failedBefore_ = failedReads_();
}

void FileSummary::EndFile() {
    if (!open_) return;
    open_ = false;
    // A changed total means this file's reading failed.
    if (failedReads_() != failedBefore_) return;
    switch (kind_) {
        case Kind::WithAddresses:
            if (rows_ > 0) out_.Write(NameField(name_, nullAfterName_, '\n'));
            break;
        case Kind::WithoutAddress:
            if (rows_ == 0) out_.Write(NameField(name_, nullAfterName_, '\n'));
            break;
        case Kind::Count:
            if (names_ == Names::WhenSeveral && files_ == 1) {
                first_.emplace(name_, rows_);
            } else {
                WriteCount(name_, rows_, names_ != Names::Never);
            }
            break;
    }
}

void FileSummary::WriteCount(std::string_view name, std::uint64_t rows, bool withName) {
    if (withName) out_.Write(NameField(name, nullAfterName_, ':'));
    out_.Write(std::to_string(rows));
    out_.Put('\n');
}

void FileSummary::Finish() {
    EndFile();
    if (first_) WriteCount(first_->first, first_->second, false);
    first_.reset();
}

}  // namespace tarnwell
