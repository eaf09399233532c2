#include "engine/StrictZip.h"

#include <array>
#include <cstdint>

namespace tarnwell::Zip {
namespace {

// The USPS codes of the states, the District of Columbia, the territories and the
// military post offices; a state's index here is its bit in the prefix table.
constexpr std::array<std::string_view, 59> kStateCodes = {
    "AL", "AK", "AZ", "AR", "CA", "CO", "CT", "DE", "FL", "GA", "HI", "ID", "IL", "IN", "IA",
    "KS", "KY", "LA", "ME", "MD", "MA", "MI", "MN", "MS", "MO", "MT", "NE", "NV", "NH", "NJ",
    "NM", "NY", "NC", "ND", "OH", "OK", "OR", "PA", "RI", "SC", "SD", "TN", "TX", "UT", "VT",
    "VA", "WA", "WV", "WI", "WY", "DC", "PR", "VI", "GU", "AS", "MP", "AA", "AE", "AP"};

// Full names, lower case, words separated by one space, in the order of the codes (the
// military post offices have none).
constexpr std::array<std::string_view, 56> kStateNames = {"alabama",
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

// The three-digit ZIP code prefixes the US Postal Service assigns, by state: the public
// "3-Digit ZIP Code Prefix Matrix" (USPS Domestic Mail Manual, exhibit L002) and the Postal
// Service's list of prefixes by state. Prefixes not listed are not assigned (000-004, 213,
// 269, 343, 345, 348, 353, 419, 428, 429, 459, 517-519, 529, 533, 536, 552, 568, 578, 579,
// 589, 621, 632, 642, 643, 659, 663, 682, 694-699, 702, 709, 715, 732, 742, 771, 817-819,
// 839, 848, 849, 854, 858, 861, 862, 866-869, 876, 886-888, 892, 896, 899, 909, 929, 987).
// A prefix may serve two: 967 is Hawaii's and American Samoa's (96799), 969 Guam's and the
// Northern Mariana Islands'.
struct PrefixRange {
    int first;
    int last;
    std::string_view state;
    std::string_view also = {};
};

constexpr std::array kPrefixes = {
    PrefixRange{5, 5, "NY"},     PrefixRange{6, 7, "PR"},
    PrefixRange{8, 8, "VI"},     PrefixRange{9, 9, "PR"},
    PrefixRange{10, 27, "MA"},   PrefixRange{28, 29, "RI"},
    PrefixRange{30, 38, "NH"},   PrefixRange{39, 49, "ME"},
    PrefixRange{50, 54, "VT"},   PrefixRange{55, 55, "MA"},
    PrefixRange{56, 59, "VT"},   PrefixRange{60, 69, "CT"},
    PrefixRange{70, 89, "NJ"},   PrefixRange{90, 98, "AE"},
    PrefixRange{100, 149, "NY"}, PrefixRange{150, 196, "PA"},
    PrefixRange{197, 199, "DE"}, PrefixRange{200, 200, "DC"},
    PrefixRange{201, 201, "VA"}, PrefixRange{202, 205, "DC"},
    PrefixRange{206, 212, "MD"}, PrefixRange{214, 219, "MD"},
    PrefixRange{220, 246, "VA"}, PrefixRange{247, 268, "WV"},
    PrefixRange{270, 289, "NC"}, PrefixRange{290, 299, "SC"},
    PrefixRange{300, 319, "GA"}, PrefixRange{320, 339, "FL"},
    PrefixRange{340, 340, "AA"}, PrefixRange{341, 342, "FL"},
    PrefixRange{344, 344, "FL"}, PrefixRange{346, 347, "FL"},
    PrefixRange{349, 349, "FL"}, PrefixRange{350, 352, "AL"},
    PrefixRange{354, 369, "AL"}, PrefixRange{370, 385, "TN"},
    PrefixRange{386, 397, "MS"}, PrefixRange{398, 399, "GA"},
    PrefixRange{400, 418, "KY"}, PrefixRange{420, 427, "KY"},
    PrefixRange{430, 458, "OH"}, PrefixRange{460, 479, "IN"},
    PrefixRange{480, 499, "MI"}, PrefixRange{500, 516, "IA"},
    PrefixRange{520, 528, "IA"}, PrefixRange{530, 532, "WI"},
    PrefixRange{534, 535, "WI"}, PrefixRange{537, 549, "WI"},
    PrefixRange{550, 551, "MN"}, PrefixRange{553, 567, "MN"},
    PrefixRange{569, 569, "DC"}, PrefixRange{570, 577, "SD"},
    PrefixRange{580, 588, "ND"}, PrefixRange{590, 599, "MT"},
    PrefixRange{600, 620, "IL"}, PrefixRange{622, 629, "IL"},
    PrefixRange{630, 631, "MO"}, PrefixRange{633, 641, "MO"},
    PrefixRange{644, 658, "MO"}, PrefixRange{660, 662, "KS"},
    PrefixRange{664, 679, "KS"}, PrefixRange{680, 681, "NE"},
    PrefixRange{683, 693, "NE"}, PrefixRange{700, 701, "LA"},
    PrefixRange{703, 708, "LA"}, PrefixRange{710, 714, "LA"},
    PrefixRange{716, 729, "AR"}, PrefixRange{730, 731, "OK"},
    PrefixRange{733, 733, "TX"}, PrefixRange{734, 741, "OK"},
    PrefixRange{743, 749, "OK"}, PrefixRange{750, 770, "TX"},
    PrefixRange{772, 799, "TX"}, PrefixRange{800, 816, "CO"},
    PrefixRange{820, 831, "WY"}, PrefixRange{832, 838, "ID"},
    PrefixRange{840, 847, "UT"}, PrefixRange{850, 853, "AZ"},
    PrefixRange{855, 857, "AZ"}, PrefixRange{859, 860, "AZ"},
    PrefixRange{863, 865, "AZ"}, PrefixRange{870, 875, "NM"},
    PrefixRange{877, 884, "NM"}, PrefixRange{885, 885, "TX"},
    PrefixRange{889, 891, "NV"}, PrefixRange{893, 895, "NV"},
    PrefixRange{897, 898, "NV"}, PrefixRange{900, 908, "CA"},
    PrefixRange{910, 928, "CA"}, PrefixRange{930, 961, "CA"},
    PrefixRange{962, 966, "AP"}, PrefixRange{967, 967, "HI", "AS"},
    PrefixRange{968, 968, "HI"}, PrefixRange{969, 969, "GU", "MP"},
    PrefixRange{970, 979, "OR"}, PrefixRange{980, 986, "WA"},
    PrefixRange{988, 994, "WA"}, PrefixRange{995, 999, "AK"},
};

constexpr int StateIndex(std::string_view code) {
    for (std::size_t i = 0; i < kStateCodes.size(); ++i) {
        if (kStateCodes[i] == code) return static_cast<int>(i);
    }
    return -1;
}

// Per prefix, the bits of the states it serves (none: not assigned).
constexpr std::array<std::uint64_t, 1000> kPrefixStates = [] {
    std::array<std::uint64_t, 1000> states{};
    for (const PrefixRange& range : kPrefixes) {
        std::uint64_t bits = std::uint64_t(1) << StateIndex(range.state);
        if (!range.also.empty()) bits |= std::uint64_t(1) << StateIndex(range.also);
        for (int prefix = range.first; prefix <= range.last; ++prefix) states[prefix] |= bits;
    }
    return states;
}();

// Per pair of letters (upper-cased), the state index plus one of that USPS code, or 0.
constexpr std::array<std::uint8_t, 26 * 26> kCodeIndex = [] {
    std::array<std::uint8_t, 26 * 26> index{};
    for (std::size_t i = 0; i < kStateCodes.size(); ++i) {
        index[(kStateCodes[i][0] - 'A') * 26 + (kStateCodes[i][1] - 'A')] =
            static_cast<std::uint8_t>(i + 1);
    }
    return index;
}();

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsMark(char c) {
    return c == '.' || c == ',' || c == ';' || c == ':';
}

bool EqualsLowered(std::string_view word, std::string_view lowered) {
    if (word.size() != lowered.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (Lower(word[i]) != lowered[i]) return false;
    }
    return true;
}

// The end of the text less trailing spaces.
std::size_t SkipSpacesBack(std::string_view text, std::size_t end) {
    while (end > 0 && text[end - 1] == ' ') --end;
    return end;
}

// The start of the word that ends at `end` (words are separated by spaces).
std::size_t WordStart(std::string_view text, std::size_t end) {
    while (end > 0 && text[end - 1] != ' ') --end;
    return end;
}

// The countries written after a ZIP code, lower case, longest first so that "united
// states of america" is not taken for "america" alone. The periods of the short forms are
// matched as written; a final period may have been taken as the line's punctuation.
constexpr std::array<std::string_view, 8> kCountries = {
    "united states of america", "united states", "u.s.a.", "u.s.a", "usa", "u.s.", "u.s", "us"};

// Where the text ends before a country that ends it (at `end`), or `end` when none does.
// The country must start a word: after a space or a comma, not inside a word.
std::size_t BeforeCountry(std::string_view text, std::size_t end) {
    const char last = Lower(text[end - 1]);
    if (last != 'a' && last != 's' && last != '.') return end;
    for (const std::string_view country : kCountries) {
        if (end < country.size() + 1) continue;
        const std::size_t start = end - country.size();
        const char before = text[start - 1];
        if (before != ' ' && before != ',') continue;
        // Words of the country are separated by one or more spaces in the text.
        std::size_t t = start;
        bool same = true;
        for (std::size_t c = 0; c < country.size() && same; ++c) {
            same = t < end && Lower(text[t]) == country[c];
            ++t;
        }
        if (same) return start;
        if (country.find(' ') != std::string_view::npos) {
            // Spaced out ("United  States"): match word by word from the end.
            std::size_t textEnd = end;
            std::size_t nameEnd = country.size();
            bool words = true;
            while (words) {
                const std::size_t space = country.rfind(' ', nameEnd - 1);
                const std::size_t nameStart = space == std::string_view::npos ? 0 : space + 1;
                const std::size_t wordStart = WordStart(text, textEnd);
                words = EqualsLowered(text.substr(wordStart, textEnd - wordStart),
                                      country.substr(nameStart, nameEnd - nameStart));
                if (!words) break;
                if (nameStart == 0) {
                    if (wordStart > 0 && text[wordStart - 1] != ' ' && text[wordStart - 1] != ',') {
                        break;
                    }
                    return wordStart;
                }
                nameEnd = nameStart - 1;
                textEnd = SkipSpacesBack(text, wordStart);
                if (textEnd == 0) break;
            }
        }
    }
    return end;
}

// Whether the words of `text` that end at `end` spell `name` (lower case, one space
// between words), each word of the text with one trailing comma allowed but the last
// ("New, York"); the start of the first word goes to `begin`.
bool SpellsName(std::string_view text, std::size_t end, std::string_view name, std::size_t& begin) {
    std::size_t nameEnd = name.size();
    std::size_t textEnd = end;
    bool last = true;
    for (;;) {
        const std::size_t space = name.rfind(' ', nameEnd - 1);
        const std::size_t nameStart = space == std::string_view::npos ? 0 : space + 1;
        textEnd = SkipSpacesBack(text, textEnd);
        if (textEnd == 0) return false;
        const std::size_t wordStart = WordStart(text, textEnd);
        std::string_view word = text.substr(wordStart, textEnd - wordStart);
        if (!last && word.size() > 1 && word.back() == ',') word.remove_suffix(1);
        if (!EqualsLowered(word, name.substr(nameStart, nameEnd - nameStart))) return false;
        if (nameStart == 0) {
            begin = wordStart;
            return true;
        }
        nameEnd = nameStart - 1;
        textEnd = wordStart;
        last = false;
    }
}

// A city's word before a ZIP code without a state: letters, with periods, hyphens and
// apostrophes inside ("St.", "Winston-Salem", "D'Iberville"), and at least one letter.
bool IsCityWord(std::string_view word) {
    bool letter = false;
    for (const char c : word) {
        if (IsLetter(c)) {
            letter = true;
        } else if (c != '.' && c != '-' && c != '\'') {
            return false;
        }
    }
    return letter;
}

// The city before `end`: the words after the last comma before it, trimmed.
std::string_view CityBefore(std::string_view text, std::size_t end) {
    end = SkipSpacesBack(text, end);
    if (end > 0 && text[end - 1] == ',') end = SkipSpacesBack(text, end - 1);
    std::size_t start = end;
    while (start > 0 && text[start - 1] != ',') --start;
    while (start < end && text[start] == ' ') ++start;
    return text.substr(start, end - start);
}

bool Read(std::string_view text, ZipLineParts* parts) {
    std::size_t end = SkipSpacesBack(text, text.size());
    if (end == 0) return false;
    // Quick refusal of most lines: an address ends in a digit, a mark or a country.
    const char last = text[end - 1];
    if (!IsDigit(last)) {
        if (!IsMark(last) && !IsLetter(last)) return false;
        // One mark, then perhaps a country and a comma before it, then one mark.
        if (IsMark(last)) --end;
        if (end == 0) return false;
        const std::size_t country = BeforeCountry(text, end);
        if (country != end) {
            end = SkipSpacesBack(text, country);
            if (end > 0 && text[end - 1] == ',') end = SkipSpacesBack(text, end - 1);
            if (end > 0 && IsMark(text[end - 1])) --end;  // "02110-1301., USA" is not written
        } else if (!IsMark(last)) {
            return false;
        }
        if (end == 0 || !IsDigit(text[end - 1])) return false;
    }

    // The ZIP code: 5 digits, 5-4, or 9 digits, a word of its own.
    const std::size_t zipStart = WordStart(text, end);
    const std::string_view zip = text.substr(zipStart, end - zipStart);
    if (zip.size() != 5 && zip.size() != 9 && zip.size() != 10) return false;
    for (std::size_t i = 0; i < zip.size(); ++i) {
        if (zip.size() == 10 && i == 5 ? zip[i] != '-' : !IsDigit(zip[i])) return false;
    }
    const int prefix = (zip[0] - '0') * 100 + (zip[1] - '0') * 10 + (zip[2] - '0');
    const std::uint64_t prefixStates = kPrefixStates[static_cast<std::size_t>(prefix)];
    if (prefixStates == 0) return false;

    // The word before it: a state, or a city with its comma.
    const std::size_t wordEnd = SkipSpacesBack(text, zipStart);
    if (wordEnd == 0) return false;
    const std::size_t wordStart = WordStart(text, wordEnd);
    std::string_view word = text.substr(wordStart, wordEnd - wordStart);
    const bool comma = word.back() == ',';
    if (comma || word.back() == '.') word.remove_suffix(1);
    int state = -1;
    std::size_t stateStart = wordStart;
    if (word.size() == 2 && IsLetter(word[0]) && IsLetter(word[1])) {
        const int index = kCodeIndex[(Lower(word[0]) - 'a') * 26 + (Lower(word[1]) - 'a')];
        if (index > 0) state = index - 1;
    }
    if (state < 0 && word.size() >= 4) {
        const std::size_t nameEnd = wordStart + word.size();
        for (std::size_t i = 0; i < kStateNames.size(); ++i) {
            if ((prefixStates >> i & 1) == 0) continue;  // only the prefix's states
            if (SpellsName(text, nameEnd, kStateNames[i], stateStart)) {
                state = static_cast<int>(i);
                break;
            }
        }
    }
    if (state >= 0) {
        if ((prefixStates >> state & 1) == 0) return false;
        if (parts) {
            parts->state = kStateCodes[static_cast<std::size_t>(state)];
            parts->city = CityBefore(text, stateStart);
        }
    } else {
        // No state: "CITY," right before the ZIP code.
        if (!comma || !IsCityWord(word)) return false;
        if (parts) {
            parts->state = {};
            parts->city = CityBefore(text, wordEnd);
        }
    }
    if (parts) {
        parts->zip = zip;
        for (std::size_t i = 0; i < 5; ++i) parts->zip5[i] = zip[i];
        parts->zip5[5] = '\0';
    }
    return true;
}

}  // namespace

bool hasStrictZipCode(std::string_view text) noexcept {
    return Read(text, nullptr);
}

bool ReadZipLine(std::string_view text, ZipLineParts& parts) noexcept {
    return Read(text, &parts);
}

}  // namespace tarnwell::Zip
