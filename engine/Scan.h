#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/Errors.h"
#include "engine/LineSource.h"
#include "engine/ModeSource.h"
#include "platform/Yielder.h"

namespace tarnwell {

// Where a scanned row came from. Lines are numbered from 1 as the reader splits them.
// A group is the rows taken for one ZIP line (or one paragraph in the paragraph mode);
// its anchor is that ZIP line (the paragraph's last line).
struct RowOrigin {
    std::uint64_t line = 0;        // the row's line in its file
    std::uint64_t anchorLine = 0;  // the group's anchor line
    bool groupStart = false;       // the first row of its group
};

// A row handed on in a batch: its bytes at `at` in the batch's bytes, and its origin.
struct BatchRow {
    std::size_t at = 0;
    std::size_t size = 0;
    RowOrigin origin;
};

// Receives the rows of a scan, one by one, in order. A row's view is valid only during
// the call: the sink copies what it keeps.
class RowSink {
  public:
    virtual ~RowSink() = default;
    virtual void AppendRow(std::string_view row) = 0;
    // The scan delivers through this; sinks that want the provenance override it.
    virtual void AppendScannedRow(std::string_view row, const RowOrigin& origin) {
        (void)origin;
        AppendRow(row);
    }
    // `count` rows in order, as AppendScannedRow takes them one by one, their bytes in
    // `bytes` and their line numbers (and anchor lines) moved on by `shift`.
    virtual void AppendScannedRows(const char* bytes, const BatchRow* rows, std::size_t count,
                                   std::uint64_t shift) {
        for (std::size_t i = 0; i < count; ++i) {
            RowOrigin origin = rows[i].origin;
            origin.line += shift;
            origin.anchorLine += shift;
            AppendScannedRow(std::string_view(bytes + rows[i].at, rows[i].size), origin);
        }
    }
    // True when the sink writes a row as its bytes and a newline and needs nothing else of
    // it (not its origin): rows gathered ahead in that form may then be handed on together
    // through AppendRowLines.
    virtual bool WritesRowsAsLines() const { return false; }
    // `count` rows, each as its bytes and a newline (rows hold no line break).
    virtual void AppendRowLines(std::string_view lines, std::size_t count) {
        (void)count;
        while (!lines.empty()) {
            const std::size_t end = lines.find('\n');
            AppendRow(lines.substr(0, end));
            lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + 1);
        }
    }
    // A sink that writes rows as lines may lend the scan room to write them in place: at
    // least `least` bytes (`*size` of them), or null when it lends none (the rows then go
    // through AppendRowLines). What is written there is taken with CommitRowLines, `count`
    // rows of `bytes` bytes in all; nothing else is written to the sink meanwhile.
    virtual char* RowLinesRoom(std::size_t least, std::size_t* size) {
        (void)least;
        (void)size;
        return nullptr;
    }
    virtual void CommitRowLines(std::size_t bytes, std::size_t count) {
        (void)bytes;
        (void)count;
    }
    // The rows that follow, until the next call, come from the run's file at `position`
    // (1-based in the input list) and `path`. Called before the file is opened.
    virtual void BeginFile(int position, std::string_view path) {
        (void)position;
        (void)path;
    }
    // Reading the current file failed part-way: takes back the rows sent since its
    // BeginFile where that is possible (rows already written to a stream stay).
    virtual void TakeBackFileRows() {}
    // The current file's size, where it is known before the file is read: a sink that
    // stores rows may make room ahead. Throws nothing.
    virtual void ExpectFileBytes(std::uint64_t bytes) { (void)bytes; }
};

// The ZIP test a scan applies; chosen once per file. Strict: the last word is a 5- or
// 9-digit ZIP code after a US state (Zip::hasStrictZipCode).
enum class ZipRule { Plain, Strict };

struct ScanContext {
    ModeSource& mode;
    RowSink& sink;
    Yielder& yielder;
    Trap& trap;  // the run's trap: the scan's statements are statements of the run
    ZipRule zipRule = ZipRule::Plain;
    // Where the line the scan stands at begins in the source, set before each of its yields
    // when not null: the rows sent follow it, while reading may run far ahead of it (a
    // window of all lines below reads to the end at its first ZIP line).
    std::uint64_t* scannedOffset = nullptr;
};

// How the streaming scan keeps its memory: its buffer's size (a few hundred KiB; tests use
// tiny ones) and the most bytes of lines it holds before reading a window again from the
// source instead (for sources that can read at an offset).
struct StreamLimits {
    std::size_t bufferSize = std::size_t(256) << 10;
    std::size_t maxHeldBytes = std::size_t(8) << 20;
};

// Sends the rows of one input's lines to the sink. In the window modes every non-blank
// line whose last word is a ZIP code anchors a window of lines above or below it; in the
// paragraph mode (option 6) whole paragraphs that end in a ZIP code are sent. The lines
// are read from the source as the scan goes: it keeps only the lines a window may still
// need (see StreamLimits), so memory does not grow with the file. The tests hold a
// reference over a whole file in memory that gives the same rows, in the same order, with
// the same statements, yields and reads of the mode. Throws what reading throws
// (std::system_error), Failure("Overflow") past the 32-bit line count, and std::bad_alloc when kept
// lines would pass the memory budget; the rows sent before stay sent.
void ExtractAddressLines(LineSource& source, bool paragraphMode, ScanContext& context,
                         const StreamLimits& limits = {});

// The streaming scan of one input of a run, its failures reported through the context's
// trap at the statement that reads files (124). Reading that fails part-way takes the
// file's rows back from the sink first; kept lines past the budget end the run (the trap
// throws OperationAbandoned). False when the file failed.
bool ScanInput(LineSource& source, bool paragraphMode, ScanContext& context,
               const StreamLimits& limits);

}  // namespace tarnwell
