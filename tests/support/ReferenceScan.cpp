/*
 * Scans a whole file held in memory for address lines and sends each chosen line to c.sink with a
 * RowOrigin holding its 1-based line number, the 1-based number of the line it is grouped with,
 * and whether it opens its group. ExtractAddressLines picks one of two passes. The window pass
 * groups lines around each ZIP line. The paragraph pass sends whole paragraphs that pass the ZIP
 * rule. Each step runs inside c.trap under the statement number kept in its bracket comment, with
 * a yield once per line and, within a group, wherever YieldsBefore allows.
 */
#include "tests/support/ReferenceScan.h"

#include <cstdint>
#include <string>

#include "engine/ScanRules.h"
#include "engine/StrictZip.h"
#include "engine/Zip.h"

namespace tarnwell {
namespace {

using scan::IsBlank;
using scan::YieldsBefore;

void ScanWindows(const FileLines& lines, ScanContext& c) {
    Trap& trap = c.trap;
    ErrorReporter& reporter = trap.Reporter();
    // lines is never empty here, as ExtractAddressLines returns first on an empty file, so size -
    // 1 cannot wrap.
    const auto last = static_cast<std::int32_t>(lines.size() - 1);
    std::int32_t floor = 0;  // [180] the line after the latest ZIP line
    for (std::int32_t j = 0; j <= last; ++j) {
        trap(184, [&] { c.yielder.Yield(); });
        const std::string_view line = lines[j];
        if (IsBlank(line)) continue;  // [186]
        // [190] the strict rule reads the lines around the line too
        const bool zipLine = c.zipRule == ZipRule::Strict
                                 ? Zip::MayBeStrictZipLine(line) &&
                                       Zip::IsStrictZipLine(Zip::ContextAt(lines, std::size_t(j)))
                                 : Zip::hasZipCode(line);
        if (!zipLine) continue;
        bool below = false;
        // The selected option decides whether the group runs down from the ZIP line or up to it.
        trap(192, [&] { below = IsBelowGroup(c.mode.SelectedOption()); });
        if (below) {
            // Downward, the group runs from the ZIP line to the end FindELines gives, and the ZIP
            // line opens it; every row's anchor is the ZIP line's number, j + 1.
            const std::int32_t e = Zip::FindELines(j, last, c.mode, reporter);  // [194]
            const auto anchor = static_cast<std::uint64_t>(j) + 1;
            for (std::int64_t i = j; i <= e; ++i) {
                if (YieldsBefore(i)) trap(198, [&] { c.yielder.Yield(); });
                const RowOrigin origin{static_cast<std::uint64_t>(i) + 1, anchor, i == j};
                trap(200, [&] { c.sink.AppendScannedRow(lines[i], origin); });
            }
        } else {
            // Upward, the search starts at floor, so a group never takes lines at or above the
            // previous ZIP line; the first line found opens the group.
            const std::int32_t s = Zip::FindELines(floor, j, c.mode, reporter);  // [204]
            const auto anchor = static_cast<std::uint64_t>(j) + 1;
            for (std::int64_t i = s; i <= j; ++i) {
                if (YieldsBefore(i)) trap(208, [&] { c.yielder.Yield(); });
                const RowOrigin origin{static_cast<std::uint64_t>(i) + 1, anchor, i == s};
                trap(210, [&] { c.sink.AppendScannedRow(lines[i], origin); });
            }
        }
        // Only ZIP lines move floor; blank and other lines left this iteration earlier.
        floor = j + 1;  // [214]
    }
}

// Sends a finished paragraph (each line followed by CR LF) when its text ends in a ZIP
// code. `base` is the first statement number of this copy of the steps (142 or 164);
// `lastLine` is the 1-based number of the paragraph's last line.
void CloseParagraph(std::string& buffer, std::uint64_t lastLine, int base, ScanContext& c) {
    Trap& trap = c.trap;
    // buffer is never empty here and always ends in the CR LF appended by ScanParagraphs, so the
    // cut removes exactly that pair.
    const std::string_view text(buffer.data(), buffer.size() - 2);  // [base] cut CR LF
    if (Zip::PassesZipRule(text, c.zipRule == ZipRule::Strict)) {   // [base + 2]
        std::int64_t part = 0;
        std::size_t from = 0;
        // pieces is the number of CR LF separators plus one: for A CR LF B CR LF C with lastLine
        // 7, pieces is 3 and firstLine is 5.
        std::uint64_t pieces = 1;
        for (std::size_t at = text.find("\r\n"); at != std::string_view::npos;
             at = text.find("\r\n", at + 2)) {
            ++pieces;
        }
        const std::uint64_t firstLine = lastLine + 1 - pieces;
        for (;;) {  // [base + 4] split at CR LF, [base + 6] part loop
            const std::size_t to = text.find("\r\n", from);
            const std::string_view piece = text.substr(
                from, to == std::string_view::npos ? std::string_view::npos : to - from);
            if (YieldsBefore(part)) trap(base + 8, [&] { c.yielder.Yield(); });
            // Each piece carries its own line number and the paragraph's last line as its anchor,
            // and the first piece opens the group.
            const RowOrigin origin{firstLine + static_cast<std::uint64_t>(part), lastLine,
                                   part == 0};
            trap(base + 10, [&] { c.sink.AppendScannedRow(piece, origin); });
            if (to == std::string_view::npos) break;
            from = to + 2;
            ++part;
        }
    }
    // The buffer is emptied whether or not the paragraph passed.
    buffer.clear();  // [base + 14]
}

void ScanParagraphs(const FileLines& lines, ScanContext& c) {
    Trap& trap = c.trap;
    std::string buffer;  // [130] the open paragraph, each line followed by CR LF
    for (std::size_t j = 0; j < lines.size(); ++j) {
        trap(134, [&] { c.yielder.Yield(); });
        const std::string_view line = lines[j];
        if (!IsBlank(line)) {  // [136]
            trap(138, [&] {
                // LF bytes inside a line are dropped, so the only breaks in buffer are the
                // appended CR LF pairs that CloseParagraph splits on.
                if (line.find('\n') == std::string_view::npos) {
                    buffer.append(line);
                } else {
                    for (char ch : line) {
                        if (ch != '\n') buffer.push_back(ch);
                    }
                }
                buffer.append("\r\n");
            });
        } else if (!buffer.empty()) {  // [140]
            // The blank line is index j, so the paragraph's last line has 1-based number j.
            CloseParagraph(buffer, j, 142, c);
        }
    }
    // A paragraph still open at the end closes with the last line's number, lines.size(), under
    // the second statement block.
    if (!buffer.empty()) CloseParagraph(buffer, lines.size(), 164, c);  // [162] the last one
}

}  // namespace

void ExtractAddressLines(const FileLines& lines, bool paragraphMode, ScanContext& context) {
    // An empty file sends nothing.
    if (lines.empty()) return;
    if (paragraphMode) {
        ScanParagraphs(lines, context);
    } else {
        ScanWindows(lines, context);
    }
}

}  // namespace tarnwell
