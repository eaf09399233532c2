#pragma once

#include <string>
#include <string_view>

namespace tarnwell::cp1252 {

// The character code that stands for a character Windows-1252 cannot represent.
inline constexpr unsigned char kUnrepresentable = 63;  // '?'

// The Windows-1252 codes of a text: the text is read by the rows' rule (UTF-8 when
// valid, else already Windows-1252), and every character the set lacks becomes 63.
std::string Encode(std::string_view text);

// UTF-8 of the Windows-1252 characters of the given codes; the five unassigned codes
// become the C1 controls of the same value, so every code comes back through Encode.
std::string Decode(std::string_view codes);

}  // namespace tarnwell::cp1252
