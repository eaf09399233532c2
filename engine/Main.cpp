/*
 * Path text helpers. GetFileNameFromPath keeps what follows the last kPathSeparator.
 * NormalizeBackslashes keeps a leading run of separators as one or two, then folds doubled
 * separators in the rest.
 */
#include "engine/Main.h"

namespace tarnwell::Main {

std::string GetFileNameFromPath(std::string_view path) {
    const std::size_t last = path.rfind(kPathSeparator);
    // With no separator the whole path is returned; a trailing separator gives an empty name.
    return std::string(last == std::string_view::npos ? path : path.substr(last + 1));
}

namespace {

// Every pair of adjacent separators becomes one, pairs taken left to right without overlap.
std::string FoldDoubledSeparators(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        result.push_back(text[i]);
        if (text[i] == kPathSeparator && i + 1 < text.size() && text[i + 1] == kPathSeparator) {
            // Skips the pair's second separator, so a run of three leaves two.
            ++i;
        }
    }
    return result;
}

}  // namespace

std::string NormalizeBackslashes(std::string_view path) {
    std::size_t lead = 0;
    while (lead < path.size() && path[lead] == kPathSeparator) ++lead;
    if (lead == 0) return FoldDoubledSeparators(path);
    // Three leading separators before "a" give two, then "a".
    const std::string prefix(lead == 1 ? 1 : 2, kPathSeparator);
    return prefix + FoldDoubledSeparators(path.substr(lead));
}

}  // namespace tarnwell::Main
