#pragma once

#include <cstddef>
#include <string_view>

#include "engine/StrictZip.h"

namespace tarnwell::Address {

// The parts of the address a strict ZIP line ends. Each part views the line it was read
// from (the ZIP line or one of the lines above it in the context); empty where none is
// found. Lines are told apart by their place: 0 the ZIP line, k the k-th line above it
// (LineContext::above[k - 1]).
struct AddressParts {
    std::string_view street;  // the delivery line as written, its units on the same line
                              // included ("51 Franklin St, Fifth Floor", "PO Box 123")
    std::string_view unit;    // a unit on a line of its own under the street ("Suite 400")
    std::string_view city;
    std::string_view state;  // the USPS code ("MA"), a constant
    std::string_view zip;    // the ZIP code as written ("02110-1301")
    char zip5[6] = {};       // its first five digits, NUL-terminated
    int streetLine = -1;
    int unitLine = -1;
    int cityLine = -1;
    int zipLine = 0;
};

// The address block a line ends, when the strict rule takes the line: the delivery line
// on the ZIP line or on the lines above it, up to a blank line or a line that reads as
// prose, a unit line between, and the city and state where they are written (on the line
// above where the ZIP line has none). False when the strict rule refuses the line.
bool ReadAddress(const Zip::LineContext& context, AddressParts& parts) noexcept;

// Where a line (or a part of one) starts with a delivery line: a house number and a street
// with its suffix (and directions and units after it), a PO box, a rural route or a
// highway contract; the length of that delivery part, or 0.
std::size_t DeliveryLength(std::string_view text) noexcept;

// A street named without a house number ("S Wacker Dr"): a direction, one to three words
// of a name and a suffix, the whole text; its length, or 0.
std::size_t NamedStreetLength(std::string_view text) noexcept;

// Whether a word is a unit designator ("Suite", "Apt.", "Rm"): never a city.
bool IsUnitWord(std::string_view word) noexcept;

// Whether a line is a unit of its own ("Suite 400", "Apt. 4B", "Fifth Floor", "Bldg 7").
bool IsUnitLine(std::string_view text) noexcept;

}  // namespace tarnwell::Address
