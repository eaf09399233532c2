#include "engine/Errors.h"

#include <atomic>
#include <cstddef>
#include <new>
#include <system_error>
#include <utility>

namespace tarnwell {

std::string DescribeCurrentException() {
    try {
        throw;
    } catch (const OutOfMemory& e) {
        return e.what();
    } catch (const std::bad_alloc&) {
        return "Out of memory";
    } catch (const std::system_error& e) {
        return e.code().message();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown failure";
    }
}

namespace {

// Memory set aside from the start for the report of running out of memory: writing a report
// takes memory (its text, the line on the terminal, the list it is kept in), and there may
// be none left just then. Given back once, for the first such report.
constexpr std::size_t kReserveBytes = std::size_t(1) << 20;
std::atomic<char*> reserve{new char[kReserveBytes]};

}  // namespace

void Trap::ReportOutOfMemory(int line, const char* description) noexcept {
    if (char* held = reserve.exchange(nullptr)) delete[] held;
    try {
        Report(line, description);
    } catch (...) {
        // Not even the reserve sufficed: the operation ends all the same.
    }
}

void Trap::Report(int line, std::string description) {
    reporter_.Report(ErrorReportEntry{std::move(description), std::string(tag_), line, kind_, {}});
}

void Trap::ReportNotice(int line, std::string description) {
    reporter_.Report(
        ErrorReportEntry{std::move(description), std::string(tag_), line, ReportKind::Notice, {}});
}

void HeldReports::Report(const ErrorReportEntry& entry) {
    ErrorReportEntry named = entry;
    if (!file_.empty()) named.description = file_ + ": " + entry.description;
    if (holding_) {
        held_.push_back(std::move(named));
    } else {
        inner_.Report(named);
    }
}

void HeldReports::Release() {
    holding_ = false;
    file_.clear();
    if (held_.empty()) return;
    inner_.Report(Summary(std::exchange(held_, {})));
}

ErrorReportEntry HeldReports::Summary(std::vector<ErrorReportEntry> held) {
    if (held.empty()) return {};
    ErrorReportEntry summary = held.front();
    if (held.size() == 1) return summary;
    summary.details.reserve(held.size());
    for (ErrorReportEntry& entry : held) summary.details.push_back(std::move(entry.description));
    summary.description = summary.details.front() + "\r\n(" + std::to_string(held.size()) +
                          " problems in all; the details list each file and its reason)";
    return summary;
}

}  // namespace tarnwell
