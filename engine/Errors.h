#pragma once

#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/MemoryBudget.h"

// The vocabulary of failures shared by every part of the program: what a report says,
// where reports go, and the trap that runs a procedure's statements and reports each
// failure without ending the procedure.
namespace tarnwell {

// What a report stands for, so that each program can count it without reading its text.
enum class ReportKind {
    // A statement failed.
    Failure,
    // An input could not be opened or read: the command line's exit status and the
    // Python module's errors count these.
    ReadFailure,
    // Not a failure but a notice about a file (a binary file skipped): the command line
    // writes it without counting it as trouble; the window counts such notices and names
    // them once at the end of the run.
    Notice,
};

// One failure as the report names it.
struct ErrorReportEntry {
    std::string description;
    std::string tag;
    int line = 0;
    ReportKind kind = ReportKind::Failure;
    // Every problem a summary report stands for, one "FILE: reason" line each, for the
    // user to read and copy (empty for a report of one failure).
    std::vector<std::string> details;
};

// Where reports go: a modal box in the window, a line on stderr for the command line,
// a list in the tests. Report returns once the user has seen it.
class ErrorReporter {
  public:
    virtual ~ErrorReporter() = default;
    virtual void Report(const ErrorReportEntry& entry) = 0;
};

// Passes reports on to another reporter, or, while it holds them (a run over many files),
// keeps them, each naming the file it is about ("FILE: reason"), for one report once the
// run has ended instead of a modal box per file.
class HeldReports : public ErrorReporter {
  public:
    explicit HeldReports(ErrorReporter& inner) : inner_(inner) {}
    // The file the next reports are about; empty when none is.
    void SetFile(std::string name) { file_ = std::move(name); }
    void Report(const ErrorReportEntry& entry) override;
    // Keeps the reports from now on.
    void Hold() { holding_ = true; }
    // Passes the one report that stands for every kept one on (see Summary), if any was
    // kept, and stops keeping them.
    void Release();
    // The one report that stands for several: a single failure as it came, with its file
    // named; several as the first one's report, which says how many there were and
    // carries them all as its details.
    static ErrorReportEntry Summary(std::vector<ErrorReportEntry> held);

  private:
    ErrorReporter& inner_;
    bool holding_ = false;
    std::string file_;
    std::vector<ErrorReportEntry> held_;
};

// A failure with a description of our own, for conditions the code detects itself
// (arithmetic overflow, a row that vanished during a yield).
class Failure : public std::exception {
  public:
    explicit Failure(std::string description) : description_(std::move(description)) {}
    const char* what() const noexcept override { return description_.c_str(); }

  private:
    std::string description_;
};

// A statement that ends its work on purpose and tells the user why, without failing: the
// trap reports it as a notice (ErrorReportEntry::notice) and the procedure carries on.
class Notice : public std::exception {
  public:
    explicit Notice(std::string description) : description_(std::move(description)) {}
    const char* what() const noexcept override { return description_.c_str(); }

  private:
    std::string description_;
};

// Thrown after running out of memory has been reported: carrying on statement by
// statement would only fail again, once per row, so the operation ends instead. The
// procedure that started the operation catches it and runs its closing steps.
class OperationAbandoned : public std::exception {
  public:
    const char* what() const noexcept override { return "Operation abandoned"; }
};

// Thrown from a yield of a long operation (a run, a save, the clipboard copy) that the
// user asked to stop. It passes every statement's trap as OperationAbandoned does; the
// procedure that started the operation says once that it was stopped.
class OperationStopped : public OperationAbandoned {
  public:
    const char* what() const noexcept override { return "Operation stopped"; }
};

// The description a caught exception reports.
std::string DescribeCurrentException();

// Runs the numbered statements of one guarded procedure. A statement that throws is
// reported with the procedure's tag and the statement's number; the procedure then
// carries on with its next statement, as the report promises the user. Running out of
// memory is reported once and then ends the operation (OperationAbandoned).
class Trap {
  public:
    Trap(ErrorReporter& reporter, std::string_view tag) : reporter_(reporter), tag_(tag) {}

    // Runs one statement; false when it failed (and was reported).
    template <class Statement>
    bool operator()(int line, Statement&& statement) {
        return Run(line, ReportKind::Failure, std::forward<Statement>(statement));
    }

    // Runs a statement that opens or reads an input: its failure is a read failure.
    template <class Statement>
    bool Reading(int line, Statement&& statement) {
        return Run(line, ReportKind::ReadFailure, std::forward<Statement>(statement));
    }

    void Report(int line, std::string description);
    void ReportNotice(int line, std::string description);
    // Reports running out of memory with memory set aside for it; should even that fail,
    // the report is lost and the caller goes on ending the operation.
    void ReportOutOfMemory(int line, const char* description = "Out of memory") noexcept;
    int CurrentLine() const { return line_; }
    ErrorReporter& Reporter() { return reporter_; }

  private:
    template <class Statement>
    bool Run(int line, ReportKind kind, Statement&& statement) {
        line_ = line;
        kind_ = kind;
        try {
            std::forward<Statement>(statement)();
            return true;
        } catch (const OperationAbandoned&) {
            throw;  // already reported
        } catch (const Notice& notice) {
            ReportNotice(line, notice.what());
            return false;
        } catch (const OutOfMemory& e) {
            kind_ = kind;  // a statement run within this one may have set its own
            ReportOutOfMemory(line, e.what());
            throw OperationAbandoned();
        } catch (const std::bad_alloc&) {
            kind_ = kind;
            ReportOutOfMemory(line);
            throw OperationAbandoned();
        } catch (...) {
            kind_ = kind;
            Report(line, DescribeCurrentException());
            return false;
        }
    }

    ErrorReporter& reporter_;
    std::string_view tag_;
    int line_ = 100;
    // What a failure of the statement running stands for.
    ReportKind kind_ = ReportKind::Failure;
};

}  // namespace tarnwell
