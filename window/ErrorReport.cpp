#include "window/ErrorReport.h"

#include <atomic>
#include <cstddef>
#include <new>
#include <system_error>

#include "window/OutwardAddresses.h"

namespace tarnwell {

std::string FormatErrorReport(std::string_view description, std::string_view tag, int line) {
    std::string text;
    text.reserve(description.size() + tag.size() + 96);
    text.append(description);
    text.append("\r\n");
    text.append(tag);
    text.append("at line ");
    text.append(std::to_string(line));
    text.append("\r\r");
    text.append("Please email screenshot of this message to ");
    text.append(addresses::kSupportEmail);
    return text;
}

std::string DescribeCurrentException() {
    try {
        throw;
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

void Trap::ReportOutOfMemory(int line) noexcept {
    if (char* held = reserve.exchange(nullptr)) delete[] held;
    try {
        Report(line, "Out of memory");
    } catch (...) {
        // Not even the reserve sufficed: the operation ends all the same.
    }
}

void Trap::Report(int line, std::string description) {
    reporter_.Report(ErrorReportEntry{std::move(description), std::string(tag_), line});
}

void Trap::ReportNotice(int line, std::string description) {
    reporter_.Report(ErrorReportEntry{std::move(description), std::string(tag_), line, true});
}

}  // namespace tarnwell
