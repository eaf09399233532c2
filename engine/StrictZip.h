#pragma once

#include <string_view>

#include "engine/Zip.h"

namespace tarnwell::Zip {

// The strict rule: the last line of an address as people write it. The text ends with a
// US ZIP code (5 digits, 5+4 with a hyphen, or 9 digits), optionally followed by one
// punctuation mark (. , ; :) and/or a country (USA, U.S.A., US, U.S., United States,
// United States of America, in any case, with or without a comma before it). Before the
// ZIP code stands
//   - a state or territory: its USPS code or its full name, in any case, with one trailing
//     comma or period allowed, the words of a name also split by commas ("NEW, YORK"); or,
//   - without a state, a city: a word of letters ending in a comma ("Evanston, 60201").
// The ZIP code's first three digits must be a prefix the Postal Service assigns, and where
// a state is written, one that it assigns to that state: so "come in 12345" is no address
// (the prefix 123 is New York's, not Indiana's). Words are separated by spaces only, as
// in hasZipCode.
bool hasStrictZipCode(std::string_view text) noexcept;

// The parts of a line the strict rule accepts, for a mail merge.
struct ZipLineParts {
    std::string_view city;   // the words before the state (after the last comma before
                             // them), or before the ZIP code's comma; may be empty
    std::string_view state;  // the USPS code ("IL"), empty when no state is written
    std::string_view zip;    // the ZIP code as written ("02110-1301", "752011234")
    char zip5[6] = {};       // the ZIP code's first five digits, NUL-terminated
};

// The parts of `text` when the strict rule accepts it; false otherwise. `city` and `zip`
// view `text`; `state` views a constant.
bool ReadZipLine(std::string_view text, ZipLineParts& parts) noexcept;

// The strict rule as a scan's ZIP test.
struct StrictZipTest {
    static bool Test(std::string_view line) noexcept { return hasStrictZipCode(line); }
};

// The rule a run uses: the strict one, or the default hasZipCode.
inline bool PassesZipRule(std::string_view text, bool strict) noexcept {
    return strict ? hasStrictZipCode(text) : hasZipCode(text);
}

}  // namespace tarnwell::Zip
