#pragma once

#include <string>
#include <string_view>

namespace tarnwell::Main {

// The separator of folders in a path on this platform. The rules about "the backslash"
// of the original Windows design all apply to this character.
inline constexpr char kPathSeparator = '/';

// The text after the last path separator; the whole path when it has none.
std::string GetFileNameFromPath(std::string_view path);

// Folds doubled separators into one, scanning once from the left without overlap (a run
// of three becomes two). A leading run of two or more separators becomes exactly two; a
// single leading separator, the start of every absolute path here, stays single.
std::string NormalizeBackslashes(std::string_view path);

}  // namespace tarnwell::Main
