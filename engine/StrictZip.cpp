#include "engine/StrictZip.h"

#include <array>

namespace tarnwell::Zip {
namespace {

// The USPS codes of the states, the District of Columbia, the territories and the
// military post offices.
constexpr std::array<std::string_view, 59> kStateCodes = {
    "AL", "AK", "AZ", "AR", "CA", "CO", "CT", "DE", "FL", "GA", "HI", "ID", "IL", "IN", "IA",
    "KS", "KY", "LA", "ME", "MD", "MA", "MI", "MN", "MS", "MO", "MT", "NE", "NV", "NH", "NJ",
    "NM", "NY", "NC", "ND", "OH", "OK", "OR", "PA", "RI", "SC", "SD", "TN", "TX", "UT", "VT",
    "VA", "WA", "WV", "WI", "WY", "DC", "PR", "VI", "GU", "AS", "MP", "AA", "AE", "AP"};

// Full names, lower case, words separated by one space.
constexpr std::array<std::string_view, 57> kStateNames = {"alabama",
                                                          "alaska",
                                                          "arizona",
                                                          "arkansas",
                                                          "california",
                                                          "colorado",
                                                          "connecticut",
                                                          "delaware",
                                                          "florida",
                                                          "georgia",
                                                          "hawaii",
                                                          "idaho",
                                                          "illinois",
                                                          "indiana",
                                                          "iowa",
                                                          "kansas",
                                                          "kentucky",
                                                          "louisiana",
                                                          "maine",
                                                          "maryland",
                                                          "massachusetts",
                                                          "michigan",
                                                          "minnesota",
                                                          "mississippi",
                                                          "missouri",
                                                          "montana",
                                                          "nebraska",
                                                          "nevada",
                                                          "new hampshire",
                                                          "new jersey",
                                                          "new mexico",
                                                          "new york",
                                                          "north carolina",
                                                          "north dakota",
                                                          "ohio",
                                                          "oklahoma",
                                                          "oregon",
                                                          "pennsylvania",
                                                          "rhode island",
                                                          "south carolina",
                                                          "south dakota",
                                                          "tennessee",
                                                          "texas",
                                                          "utah",
                                                          "vermont",
                                                          "virginia",
                                                          "washington",
                                                          "west virginia",
                                                          "wisconsin",
                                                          "wyoming",
                                                          "district of columbia",
                                                          "puerto rico",
                                                          "virgin islands",
                                                          "guam",
                                                          "american samoa",
                                                          "northern mariana islands"};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool AllDigits(std::string_view word) {
    for (char c : word) {
        if (!IsDigit(c)) return false;
    }
    return true;
}

// 12345 or 12345-6789.
bool IsZipWord(std::string_view word) {
    if (word.size() == 5) return AllDigits(word);
    return word.size() == 10 && word[5] == '-' && AllDigits(word.substr(0, 5)) &&
           AllDigits(word.substr(6));
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsLowered(std::string_view word, std::string_view lowered) {
    if (word.size() != lowered.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (Lower(word[i]) != lowered[i]) return false;
    }
    return true;
}

// The word that ends at or before `end` (spaces before it skipped): its start goes to
// `begin`. False when only spaces remain.
bool WordBefore(std::string_view text, std::size_t end, std::size_t& begin, std::size_t& wordEnd) {
    while (end > 0 && text[end - 1] == ' ') --end;
    if (end == 0) return false;
    std::size_t start = end;
    while (start > 0 && text[start - 1] != ' ') --start;
    begin = start;
    wordEnd = end;
    return true;
}

// Whether the words of `text` that end with `last` (its punctuation already removed)
// spell `name`; `lastBegin` is where `last` starts in the text.
bool SpellsName(std::string_view text, std::size_t lastBegin, std::string_view last,
                std::string_view name) {
    std::size_t nameEnd = name.size();
    std::size_t nameStart = name.rfind(' ');
    nameStart = nameStart == std::string_view::npos ? 0 : nameStart + 1;
    if (!EqualsLowered(last, name.substr(nameStart))) return false;
    std::size_t textEnd = lastBegin;
    while (nameStart > 0) {
        nameEnd = nameStart - 1;  // the space before the name's current word
        const std::size_t space = name.rfind(' ', nameEnd - 1);
        nameStart = space == std::string_view::npos ? 0 : space + 1;
        std::size_t begin = 0;
        std::size_t end = 0;
        if (!WordBefore(text, textEnd, begin, end)) return false;
        if (!EqualsLowered(text.substr(begin, end - begin),
                           name.substr(nameStart, nameEnd - nameStart))) {
            return false;
        }
        textEnd = begin;
    }
    return true;
}

}  // namespace

bool hasStrictZipCode(std::string_view text) noexcept {
    std::size_t zipBegin = 0;
    std::size_t zipEnd = 0;
    if (!WordBefore(text, text.size(), zipBegin, zipEnd)) return false;
    if (!IsZipWord(text.substr(zipBegin, zipEnd - zipBegin))) return false;

    std::size_t stateBegin = 0;
    std::size_t stateEnd = 0;
    if (!WordBefore(text, zipBegin, stateBegin, stateEnd)) return false;
    std::string_view state = text.substr(stateBegin, stateEnd - stateBegin);
    if (state.back() == ',' || state.back() == '.') state.remove_suffix(1);
    if (state.empty()) return false;
    for (std::string_view code : kStateCodes) {
        if (state == code) return true;
    }
    for (std::string_view name : kStateNames) {
        if (SpellsName(text, stateBegin, state, name)) return true;
    }
    return false;
}

}  // namespace tarnwell::Zip
