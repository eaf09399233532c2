#pragma once

#include <cstdint>
#include <string_view>

#include "engine/ModeSource.h"
#include "engine/RFTSFSO.h"
#include "window/ErrorReport.h"

namespace tarnwell {

// Where a scanned row came from. Lines are numbered from 1 as the reader splits them.
// A group is the rows taken for one ZIP line (or one paragraph in the paragraph mode);
// its anchor is that ZIP line (the paragraph's last line).
struct RowOrigin {
    std::uint64_t line = 0;        // the row's line in its file
    std::uint64_t anchorLine = 0;  // the group's anchor line
    bool groupStart = false;       // the first row of its group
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
};

// Lets the window process its pending events, then returns.
class Yielder {
  public:
    virtual ~Yielder() = default;
    virtual void Yield() = 0;
};

struct ScanContext {
    ModeSource& mode;
    RowSink& sink;
    Yielder& yielder;
    Trap& trap;              // the run's trap: the scan's statements are statements of the run
    bool strictZip = false;  // the ZIP rule of this file: Zip::PassesZipRule
};

// Sends the rows of one file's lines to the sink. In the window modes every non-blank
// line whose last word is a ZIP code anchors a window of lines above or below it; in the
// paragraph mode (option 6) whole paragraphs that end in a ZIP code are sent.
void ExtractAddressLines(const FileLines& lines, bool paragraphMode, ScanContext& context);

}  // namespace tarnwell
