#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "engine/Zip.h"

namespace tarnwell::Zip {

// A line and the lines around it, as the strict rule and the address block read them: up to
// three lines above, nearest first, stopping before a blank line (spaces and TABs only) or
// the start of the input, and the line below where there is one.
struct LineContext {
    std::string_view line;
    std::array<std::string_view, 3> above{};
    int aboveCount = 0;
    std::string_view below;
    bool hasBelow = false;
};

// A line of spaces and TABs only (or no characters): no address reaches across it.
inline bool IsBlankForAddress(std::string_view line) noexcept {
    for (const char c : line) {
        if (c != ' ' && c != '\t') return false;
    }
    return true;
}

// The context of line `j` of `lines` (anything indexed by position that yields string views,
// with size()).
template <class Lines>
LineContext ContextAt(const Lines& lines, std::size_t j) {
    LineContext context;
    context.line = lines[j];
    for (std::size_t i = j; i > 0 && context.aboveCount < 3; --i) {
        const std::string_view above = lines[i - 1];
        if (IsBlankForAddress(above)) break;
        context.above[static_cast<std::size_t>(context.aboveCount++)] = above;
    }
    if (j + 1 < lines.size()) {
        context.below = lines[j + 1];
        context.hasBelow = true;
    }
    return context;
}

// The strict rule: a line that ends an address, the last line as people write it. It holds
// a US ZIP code (5 digits, 5+4 with a hyphen, an en dash, a figure dash or spaces around the
// hyphen, or with a blank before a +4 that ends the line, or 9 digits) whose first three
// digits the Postal Service assigns, and
//   - before it a state (its USPS code in any case, with dots "N.Y.", a common alternate
//     "Mich.", "Calif.", "Tx", or its full name), with a comma, a period, a hyphen or no
//     blank between ("NY, 10017", "Tx - 78755", "MICH.49423"), the prefix being one that
//     state has; after it nothing but the state again, a country (US, USA, U.S.A., United
//     States, ...), closing punctuation, quotes and comment closers. Where a city stands
//     before the state ("Boston, MA 02110"), anything may follow on the line: the text or
//     code around an address, "... MA 02110-1301, USA. Phone ...";
//   - or the ZIP code alone, with the line above ending in a city and state ("Boston, MA"
//     above "02110-1301 USA");
//   - or no state, "City, ZIP" or "CITY ZIP", where a delivery line (a house number and a
//     street, a PO box, a rural route) stands on the line or on one of the two lines above
//     it, or a delivery line right before the ZIP code ("233 S Wacker Dr lobby 60606");
//     never a company's name ("... LLC, 16444").
// The line below must not name another country ("Paris, France."). Bounded work per line.
bool IsStrictZipLine(const LineContext& context) noexcept;

// The strict rule on a line or a paragraph (lines separated by CR LF): its last line, with
// the lines before it in the text as the lines above, and no line below.
bool hasStrictZipCode(std::string_view text) noexcept;

// What the line alone says, before the lines around it are read: false where no context can
// make it a ZIP line. The scans read the context only for the others. A caller that knows
// that no five digits in a row begin before `digitsFrom` says so.
bool MayBeStrictZipLine(std::string_view line, std::size_t digitsFrom = 0) noexcept;

// The parts of the last line the strict rule reads.
struct ZipLineParts {
    std::string_view city;   // the city where the line, or the line above, names one
    std::string_view state;  // the USPS code ("IL"), empty when no state is written
    std::string_view zip;    // the ZIP code as written ("02110-1301", "752011234")
    char zip5[6] = {};       // the ZIP code's first five digits, NUL-terminated
    int cityLine = 0;        // where the city is: 0 the line, 1 the line above
};

// The parts of a line the strict rule accepts, with its context; false otherwise. `city`
// and `zip` view the context's lines; `state` views a constant.
bool ReadZipLine(const LineContext& context, ZipLineParts& parts) noexcept;

// The same for a line or a paragraph, as hasStrictZipCode reads it.
bool ReadZipLine(std::string_view text, ZipLineParts& parts) noexcept;

// The strict rule as a scan's ZIP test: for a paragraph's text (its lines joined by CR LF),
// and, with the lines around, for one line.
struct StrictZipTest {
    static bool Test(std::string_view text) noexcept { return hasStrictZipCode(text); }
};

// The rule a run uses on a line or a paragraph: the strict one, or the default hasZipCode.
inline bool PassesZipRule(std::string_view text, bool strict) noexcept {
    return strict ? hasStrictZipCode(text) : hasZipCode(text);
}

}  // namespace tarnwell::Zip
