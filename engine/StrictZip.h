#pragma once

#include <string_view>

#include "engine/Zip.h"

namespace tarnwell::Zip {

// The strict rule: the last space-separated word is a ZIP code of 5 digits, or 5 digits, a
// hyphen and 4 digits, and the word before it, less one trailing comma or period, names a
// US state or territory: a USPS code in capitals (the military AA, AE, AP included) or a
// full name in any letter case ("new york", "District of Columbia"). Words are separated by
// spaces only, as in hasZipCode.
bool hasStrictZipCode(std::string_view text) noexcept;

// The strict rule as a scan's ZIP test.
struct StrictZipTest {
    static bool Test(std::string_view line) noexcept { return hasStrictZipCode(line); }
};

// The rule a run uses: the strict one, or the default hasZipCode.
inline bool PassesZipRule(std::string_view text, bool strict) noexcept {
    return strict ? hasStrictZipCode(text) : hasZipCode(text);
}

}  // namespace tarnwell::Zip
