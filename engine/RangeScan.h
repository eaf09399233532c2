#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/LineSource.h"
#include "engine/Scan.h"

namespace tarnwell {

// The lines of a source that begin in [begin, end): a stretch of a large file that one
// thread scans while others scan the stretches around it. Lines are numbered from
// `firstLine` at `begin`: their index in the whole input where it is known, else 0; a
// window below may read on past `end`.
struct LineRange {
    std::uint64_t begin = 0;
    std::uint64_t end = std::numeric_limits<std::uint64_t>::max();
    bool startsInput = true;  // begin is where the input starts (not a cut)
    std::int64_t firstLine = 0;
};

// For a file scanned in the fixed mode (option, count texts) range by range: the offset
// below which a range may end and still give the rows and reports of one pass with its
// lines numbered from 0, once its line numbers are moved by the lines before it. A line
// begins no later than its index in bytes, so below this no line index or window end can
// come near the 32-bit limit, where a single pass reports an overflow that depends on the
// line's index in the whole file. A range past it must be numbered in the whole file
// (LineRange::firstLine). 0 when the option is not one of the ten.
std::uint64_t RangeCutLimit(int option, const std::string& above, const std::string& below);

// Where a file of `size` bytes from `begin` on may be cut into ranges of about
// `rangeBytes`, read with ReadAt (precondition: source.CanReadAt()). Every cut lies right
// after a LF, so a line begins there whatever the line ends around it, and leaves each range
// needing nothing of the lines before it: in the options whose window reaches above, it
// follows a ZIP line (under `rule`), the floor of the next window; in the paragraph option,
// a blank line, where no paragraph is open; in the options whose window reaches below, any
// line start. A cut is searched for at most `searchBytes` past each nominal point; where
// there is none the range runs on to the next one. Cuts are increasing, after `begin` and
// before `size`. Throws what reading throws.
std::vector<std::uint64_t> FindRangeCuts(LineSource& source, std::uint64_t begin,
                                         std::uint64_t size, int option, ZipRule rule,
                                         std::uint64_t rangeBytes, std::uint64_t searchBytes);

// The streaming scan of the lines of one range; returns how many lines the range has. The
// rows' origins count from the range's first line; the yields are not those of one pass
// (ranges are for runs that do not yield).
std::int64_t ExtractAddressLines(LineSource& source, bool paragraphMode, ScanContext& context,
                                 const StreamLimits& limits, const LineRange& range);

// ScanInput for one range: its failures are reported and its rows taken back as ScanInput
// does for a whole file; `lines` receives the range's line count when it succeeded.
bool ScanInputRange(LineSource& source, bool paragraphMode, ScanContext& context,
                    const StreamLimits& limits, const LineRange& range, std::int64_t* lines);

}  // namespace tarnwell
