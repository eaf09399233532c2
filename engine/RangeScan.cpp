#include "engine/RangeScan.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string_view>

#include "engine/ModeSource.h"
#include "engine/ScanRules.h"
#include "engine/StrictZip.h"
#include "engine/Zip.h"

namespace tarnwell {
namespace {

constexpr std::size_t kSearchBlock = std::size_t(64) << 10;

// What must end the line before a cut.
enum class CutAfter { ZipLine, BlankLine, AnyLine };

// The strict rule reads the lines around a line: a cut then lies after a blank line, where
// no line after it reads a line before it (see SearchCut for the cut after a ZIP line).
CutAfter CutRule(int option, ZipRule rule) {
    if (option == kParagraphOption) return CutAfter::BlankLine;
    if (IsBelowGroup(option))
        return rule == ZipRule::Strict ? CutAfter::BlankLine : CutAfter::AnyLine;
    return CutAfter::ZipLine;
}

// The magnitude of the count a window of `option` takes, when it is a number in range.
std::int64_t CountMagnitude(int option, const std::string& above, const std::string& below) {
    if (option == 2 || option == 8 || option == 9) return 2;
    if (option == 3) return 2;
    if (option != 4 && option != 7) return 0;  // 5 and 10 reach the floor or the last line
    const std::optional<double> value = Zip::NumericValue(option == 4 ? above : below);
    if (!value) return 0;
    const double rounded = std::fabs(std::nearbyint(*value));
    // Out of the 32-bit range: reported at every ZIP line alike, and the count is 0.
    if (!(rounded <= double(std::numeric_limits<std::int32_t>::max()))) return 0;
    return static_cast<std::int64_t>(rounded);
}

// The first cut in [from, limit), under the rule.
std::optional<std::uint64_t> SearchCut(LineSource& source, std::uint64_t from, std::uint64_t limit,
                                       CutAfter rule, ZipRule zipRule) {
    std::string data;
    std::uint64_t readTo = from;
    bool ended = false;
    auto more = [&] {
        if (ended || readTo >= limit) return false;
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(kSearchBlock, limit - readTo));
        const std::size_t held = data.size();
        data.resize(held + want);
        const std::size_t got = source.ReadAt(readTo, data.data() + held, want);
        data.resize(held + got);
        readTo += got;
        if (got == 0) ended = true;
        return got > 0;
    };
    // The first line that begins after `from`: the one after the first LF.
    std::size_t pos = 0;
    for (std::size_t searched = 0;;) {
        const std::size_t lf = data.find('\n', searched);
        if (lf != std::string::npos) {
            pos = lf + 1;
            break;
        }
        searched = data.size();
        if (!more()) return std::nullopt;
    }
    if (rule == CutAfter::AnyLine) return from + pos;
    // The line that begins at `start`: its end and the start of the next line; false when
    // it has no line end before the limit.
    auto lineAt = [&](std::size_t start, std::size_t& end, std::size_t& next) {
        for (std::size_t searched = start;;) {
            const std::size_t found = data.find_first_of("\r\n", searched);
            // A CR last in the data may be followed by a LF not read yet.
            if (found == std::string::npos || (data[found] == '\r' && found + 1 == data.size())) {
                searched = found == std::string::npos ? data.size() : found;
                if (!more()) return false;
                continue;
            }
            end = found;
            next = found + (data[found] == '\r' && data[found + 1] == '\n' ? 2 : 1);
            return true;
        }
    };
    // The strict rule reads the lines around a ZIP line: the last three lines read before
    // the current one (their starts and ends), and how many there are.
    std::array<std::pair<std::size_t, std::size_t>, 3> recent{};
    std::size_t seen = 0;
    std::size_t end = 0;
    std::size_t next = 0;
    if (!lineAt(pos, end, next)) return std::nullopt;
    for (;;) {
        const bool afterLf = data[next - 1] == '\n';
        if (rule == CutAfter::BlankLine) {
            if (afterLf && scan::IsBlank(std::string_view(data).substr(pos, end - pos))) {
                return from + next;
            }
        } else if (zipRule == ZipRule::Plain) {
            const std::string_view line = std::string_view(data).substr(pos, end - pos);
            if (afterLf && !scan::IsBlank(line) && Zip::hasZipCode(line)) return from + next;
        } else {
            // Under the strict rule, after a ZIP line followed by a blank line: the lines
            // after the cut then read nothing of the lines before it. The ZIP line's context
            // must lie in what was read: three lines above it, or a blank line among them.
            std::size_t belowEnd = 0;
            std::size_t belowNext = 0;
            const bool below = lineAt(next, belowEnd, belowNext);
            const std::string_view text(data);
            const std::string_view line = text.substr(pos, end - pos);
            if (afterLf && below && scan::IsBlank(text.substr(next, belowEnd - next)) &&
                !scan::IsBlank(line) && Zip::MayBeStrictZipLine(line)) {
                Zip::LineContext context;
                context.line = line;
                context.below = text.substr(next, belowEnd - next);
                context.hasBelow = true;
                bool known = false;
                for (std::size_t k = 0; k < std::min<std::size_t>(seen, 3); ++k) {
                    const auto [aboveStart, aboveEnd] = recent[(seen - 1 - k) % 3];
                    const std::string_view above = text.substr(aboveStart, aboveEnd - aboveStart);
                    if (Zip::IsBlankForAddress(above)) {
                        known = true;
                        break;
                    }
                    context.above[context.aboveCount++] = above;
                }
                if ((known || context.aboveCount == 3) && Zip::IsStrictZipLine(context)) {
                    return from + next;
                }
            }
            if (!below) return std::nullopt;
            recent[seen % 3] = {pos, end};
            ++seen;
            pos = next;
            end = belowEnd;
            next = belowNext;
            continue;
        }
        recent[seen % 3] = {pos, end};
        ++seen;
        pos = next;
        if (!lineAt(pos, end, next)) return std::nullopt;
    }
}

}  // namespace

std::uint64_t RangeCutLimit(int option, const std::string& above, const std::string& below) {
    if (option < 1 || option > 10) return 0;
    // Line indexes below this cannot reach the 32-bit limit in a window's arithmetic.
    constexpr std::uint64_t kSafe = std::uint64_t(std::numeric_limits<std::int32_t>::max()) - 2;
    const auto count = static_cast<std::uint64_t>(CountMagnitude(option, above, below));
    return count < kSafe ? kSafe - count : 0;
}

std::vector<std::uint64_t> FindRangeCuts(LineSource& source, std::uint64_t begin,
                                         std::uint64_t size, int option, ZipRule rule,
                                         std::uint64_t rangeBytes, std::uint64_t searchBytes) {
    std::vector<std::uint64_t> cuts;
    rangeBytes = std::max<std::uint64_t>(rangeBytes, 1);
    searchBytes = std::max<std::uint64_t>(searchBytes, 1);
    std::uint64_t last = begin;
    for (std::uint64_t at = begin + rangeBytes; at < size; at += rangeBytes) {
        if (at < last) continue;  // the search from the point before went past this one
        const std::optional<std::uint64_t> cut =
            SearchCut(source, at, std::min(size, at + searchBytes), CutRule(option, rule), rule);
        if (cut && *cut > last && *cut < size) {
            cuts.push_back(*cut);
            last = *cut;
        }
    }
    return cuts;
}

}  // namespace tarnwell
