// Reader and scan in all ten modes, and the address parts of the strict rule's ZIP lines.
// The first byte picks the mode, the second the count typed into the box of modes 4 and 7
// (-8..7); the rest is the file. The line-break and digit masks of every form the processor
// has and the last word's test are checked against plain code.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Address.h"
#include "engine/LineBreaks.h"
#include "engine/ProcedureTags.h"
#include "engine/Scan.h"
#include "engine/StrictZip.h"
#include "engine/Zip.h"
#include "tests/support/ReferenceScan.h"

namespace {

using namespace tarnwell;

struct Collector : RowSink, Yielder, ErrorReporter {
    void AppendRow(std::string_view row) override {
        rows.push_back(row);  // the window modes send views into the file's buffer
        copies.emplace_back(row);
    }
    void Yield() override {}
    void Report(const ErrorReportEntry&) override { std::abort(); }  // nothing may fail here
    std::vector<std::string_view> rows;
    std::vector<std::string> copies;
};

void Check(bool condition) {
    if (!condition) std::abort();
}

// The last word's test as written plainly: the last space-separated word, made of digits
// and hyphens only, not longer than the longest candidate.
bool PlainHasZipCode(std::string_view text) {
    const std::size_t end = text.find_last_not_of(' ');
    if (end == std::string_view::npos) return false;
    const std::size_t space = text.rfind(' ', end);
    const std::size_t begin = space == std::string_view::npos ? 0 : space + 1;
    const std::string_view word = text.substr(begin, end + 1 - begin);
    if (word.size() > Zip::kMaxCandidateLength) return false;
    return word.find_first_not_of("0123456789-") == std::string_view::npos;
}

void CheckBreakMasks(std::string_view bytes) {
    // A line ends at each CR, and at each LF that does not follow a CR of the stretch.
    const auto ends = [&](std::size_t from, std::size_t at) {
        const char c = bytes[at];
        return c == '\r' || (c == '\n' && (at == from || bytes[at - 1] != '\r'));
    };
    const std::size_t blocks = bytes.size() / 64;
    std::vector<std::uint64_t> plain(blocks + 1), got(blocks + 1);
    for (std::size_t b = 0; b < blocks; ++b) {
        for (std::size_t i = 0; i < 64; ++i) {
            if (ends(0, 64 * b + i)) plain[b] |= std::uint64_t(1) << i;
        }
    }
    for (const BreakMasksFunction form :
         {BreakMasksPlain(), BreakMasksSse2(), BreakMasksAvx2(), &BreakMasks}) {
        if (form == nullptr) continue;
        std::fill(got.begin(), got.end(), 0);
        form(bytes.data(), blocks, got.data());
        Check(got == plain);
    }
    const std::size_t tail = bytes.size() % 64;
    std::uint64_t last = 0;
    for (std::size_t i = 0; i < tail; ++i) {
        if (ends(64 * blocks, 64 * blocks + i)) last |= std::uint64_t(1) << i;
    }
    Check(BreakMaskTail(bytes.data() + 64 * blocks, tail) == last);

    // The digits' masks, and where five digits in a row end, against the bytes.
    const auto digit = [&](std::size_t at) { return bytes[at] >= '0' && bytes[at] <= '9'; };
    std::fill(plain.begin(), plain.end(), 0);
    for (std::size_t b = 0; b < blocks; ++b) {
        for (std::size_t i = 0; i < 64; ++i) plain[b] |= std::uint64_t(digit(64 * b + i)) << i;
    }
    for (const BreakMasksFunction form :
         {DigitMasksPlain(), DigitMasksSse2(), DigitMasksAvx2(), &DigitMasks}) {
        if (form == nullptr) continue;
        std::fill(got.begin(), got.end(), 0);
        form(bytes.data(), blocks, got.data());
        Check(got == plain);
    }
    plain[blocks] = DigitMaskTail(bytes.data() + 64 * blocks, tail);
    std::uint64_t before = 0;
    for (std::size_t b = 0; b <= blocks; ++b) {
        const std::uint64_t ends = FiveDigitEnds(plain[b], before);
        for (std::size_t i = 0; i < 64 && 64 * b + i < bytes.size(); ++i) {
            const std::size_t at = 64 * b + i;
            const bool run = at >= 4 && digit(at) && digit(at - 1) && digit(at - 2) &&
                             digit(at - 3) && digit(at - 4);
            Check(((ends >> i) & 1) == std::uint64_t(run));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const int option = 1 + data[0] % 10;
    const std::string count = std::to_string(int(data[1] % 16) - 8);
    const bool strict = (data[1] & 0x80) != 0;  // the strict ZIP rule as well
    const FileLines lines(std::string_view(reinterpret_cast<const char*>(data + 2), size - 2));

    // The reader: at least one line, no line holds a line break, and the lines are the
    // file's bytes without them.
    Check(lines.size() >= 1);
    std::string joined;
    std::map<const char*, std::size_t> indexOf;  // every line starts at its own offset
    for (std::size_t i = 0; i < lines.size(); ++i) {
        Check(lines[i].find_first_of("\r\n") == std::string_view::npos);
        joined.append(lines[i]);
        Check(indexOf.emplace(lines[i].data(), i).second);
    }
    std::string stripped;
    for (char c : lines.bytes()) {
        if (c != '\r' && c != '\n') stripped.push_back(c);
    }
    Check(joined == stripped);
    CheckBreakMasks(lines.bytes());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        Check(Zip::hasZipCode(lines[i]) == PlainHasZipCode(lines[i]));
    }

    Collector out;
    FixedModeSource mode(option, count, count, strict);
    Trap trap(out, tags::kPushButton2);
    ScanContext context{mode, out, out, trap, strict ? ZipRule::Strict : ZipRule::Plain};
    ExtractAddressLines(lines, option == kParagraphOption, context);

    if (option == kParagraphOption) {
        // Every row is a whole non-blank line of the file.
        std::set<std::string_view> all;
        for (std::size_t i = 0; i < lines.size(); ++i) all.insert(lines[i]);
        for (const std::string& row : out.copies) Check(all.count(row) == 1);
        return 0;
    }
    // Every row is a line of the file, not a copy of one.
    std::vector<std::size_t> indices;
    for (std::string_view row : out.rows) {
        const auto found = indexOf.find(row.data());
        Check(found != indexOf.end() && lines[found->second].size() == row.size());
        indices.push_back(found->second);
    }
    if (!IsBelowGroup(option)) {
        // The above-modes never repeat a line: the rows stand in strictly rising order.
        for (std::size_t k = 1; k < indices.size(); ++k) Check(indices[k] > indices[k - 1]);
    }
    if (option == 1) {
        for (std::size_t k = 0; k < indices.size(); ++k) {
            const std::string_view line = lines[indices[k]];
            Check(strict ? Zip::IsStrictZipLine(Zip::ContextAt(lines, indices[k]))
                         : Zip::hasZipCode(line));
        }
    }
    if (strict) {
        // A strict ZIP line holds at least the five digits of a ZIP code (it may end in a
        // country or a punctuation mark, so the default rule need not take it).
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const Zip::LineContext context = Zip::ContextAt(lines, i);
            const bool taken = Zip::IsStrictZipLine(context);
            if (!Zip::hasStrictZipCode(lines[i]) && !taken) continue;
            std::size_t digits = 0;
            for (char c : lines[i]) digits += (c >= '0' && c <= '9');
            Check(digits >= 5);
            if (!taken) continue;
            // What the line alone refuses, no context takes; the parts of the address are
            // read, each a piece of the line it names, the ZIP code five digits and more.
            Check(Zip::MayBeStrictZipLine(lines[i]));
            Address::AddressParts parts;
            Check(Address::ReadAddress(context, parts));
            const auto inside = [&](std::string_view part, int line) {
                if (part.empty()) return;
                Check(line >= 0 && line <= context.aboveCount);
                const std::string_view whole =
                    line == 0 ? context.line : context.above[static_cast<std::size_t>(line - 1)];
                Check(part.data() >= whole.data() &&
                      part.data() + part.size() <= whole.data() + whole.size());
            };
            inside(parts.street, parts.streetLine);
            inside(parts.unit, parts.unitLine);
            inside(parts.city, parts.cityLine);
            inside(parts.zip, parts.zipLine);
            Check(parts.zip.size() >= 5 && std::string_view(parts.zip5).size() == 5);
            Check(parts.zip.substr(0, 5) == std::string_view(parts.zip5));
            Check(parts.street.empty() == (parts.streetLine < 0));
            Check(parts.city.empty() == (parts.cityLine < 0));
        }
    }
    return 0;
}
