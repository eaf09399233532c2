#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarnwell {

// Rows are kept as the bytes of their input line. When a row must become text for a
// person (display, clipboard, a column's width), it is read as UTF-8 when it is valid
// UTF-8 and as Windows-1252 otherwise. These functions are the only place that decides.

bool IsValidUtf8(std::string_view bytes);

// The row as UTF-16 text.
std::u16string DecodeRow(std::string_view bytes);

// The row as UTF-8 text (unchanged when it already is valid UTF-8).
std::string RowToUtf8(std::string_view bytes);

// The Unicode character of a Windows-1252 code; the five unassigned codes map to the C1
// control of the same value, as the Windows conversion does.
char16_t Cp1252ToUnicode(unsigned char code);

// Appends the UTF-8 form of a character of the Basic Multilingual Plane.
void AppendUtf8(std::string& out, char16_t unit);

// The row's length in UTF-16 units of its decoded text, without building the text.
std::size_t RowLength(std::string_view bytes);

}  // namespace tarnwell
