#include "engine/StrictZip.h"

#include <array>
#include <cstdint>

#include "engine/Address.h"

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

bool IsUpper(char c) {
    return c >= 'A' && c <= 'Z';
}

bool IsAlnum(char c) {
    return IsDigit(c) || IsLetter(c);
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

// No read goes further than this from where it starts: the work per line stays bounded
// however long the line is.
constexpr std::size_t kReach = 64;

// The end of the text less trailing spaces.
std::size_t SkipSpacesBack(std::string_view text, std::size_t end) {
    while (end > 0 && text[end - 1] == ' ') --end;
    return end;
}

// The start of the word that ends at `end` (words are separated by spaces).
std::size_t WordStart(std::string_view text, std::size_t end) {
    const std::size_t stop = end > kReach ? end - kReach : 0;
    while (end > stop && text[end - 1] != ' ') --end;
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
        std::size_t wordStart = WordStart(text, textEnd);
        // A quote or a parenthesis may open the name.
        while (wordStart < textEnd && !IsLetter(text[wordStart])) ++wordStart;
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

// The alternate abbreviations of state names in common use (the Postal Service lists them
// beside its codes; GPO style), lower case without their periods. "N.Mex." is "nmex".
struct Alternate {
    std::string_view written;
    std::string_view code;
};
constexpr std::array<Alternate, 37> kAlternates = {{
    {"ala", "AL"},  {"ariz", "AZ"}, {"ark", "AR"},  {"calif", "CA"}, {"cal", "CA"},  {"colo", "CO"},
    {"conn", "CT"}, {"del", "DE"},  {"fla", "FL"},  {"ill", "IL"},   {"ind", "IN"},  {"kans", "KS"},
    {"kan", "KS"},  {"mass", "MA"}, {"mich", "MI"}, {"minn", "MN"},  {"miss", "MS"}, {"mont", "MT"},
    {"nebr", "NE"}, {"neb", "NE"},  {"nev", "NV"},  {"nmex", "NM"},  {"ndak", "ND"}, {"okla", "OK"},
    {"ore", "OR"},  {"oreg", "OR"}, {"penn", "PA"}, {"penna", "PA"}, {"sdak", "SD"}, {"tenn", "TN"},
    {"tex", "TX"},  {"wash", "WA"}, {"wva", "WV"},  {"wis", "WI"},   {"wisc", "WI"}, {"wyo", "WY"},
    {"alas", "AK"},
}};

// The codes written with periods ("N.Y.", "D.C."): those of names of two words or more.
constexpr std::string_view kDottedCodes = "NH NJ NM NY NC ND RI SC SD WV DC PR VI";

[[gnu::always_inline]] inline int CodeIndex(char a, char b) {
    if (!IsLetter(a) || !IsLetter(b)) return -1;
    return kCodeIndex[(Lower(a) - 'a') * 26 + (Lower(b) - 'a')] - 1;
}

// A state written as one word at [start, end) (letters and periods, a trailing period
// already cut): its index, or -1. `capital` is set when it is written as a proper noun
// (the code in capitals, an alternate or a name with a capital).
int StateWord(std::string_view word, bool& capital) {
    capital = !word.empty() && IsUpper(word[0]);
    if (word.size() == 2) {
        capital = IsUpper(word[0]) && IsUpper(word[1]);
        return CodeIndex(word[0], word[1]);
    }
    char letters[8];
    std::size_t n = 0;
    bool dots = false;
    for (const char c : word) {
        if (c == '.') {
            dots = true;
            continue;
        }
        if (n == sizeof letters) return -1;
        letters[n++] = Lower(c);
    }
    if (n == 2 && dots) {
        // "N.Y": both letters capitals, a code of two words
        const int index = CodeIndex(letters[0], letters[1]);
        if (index < 0 || !IsUpper(word[0])) return -1;
        const std::string_view code = kStateCodes[static_cast<std::size_t>(index)];
        return kDottedCodes.find(code) == std::string_view::npos ? -1 : index;
    }
    if (!capital) return -1;  // "ill", "wash" in prose are no states
    const std::string_view lowered(letters, n);
    for (const Alternate& alternate : kAlternates) {
        if (alternate.written == lowered) return StateIndex(alternate.code);
    }
    return -1;
}

// The state whose written form ends at `end` in `text` (a trailing period or comma cut
// there already), among those of the prefix for full names: its index and start, or -1.
int StateEndingAt(std::string_view text, std::size_t end, std::uint64_t prefixStates,
                  std::size_t& start, bool& capital) {
    if (end == 0) return -1;
    std::size_t begin = end;
    const std::size_t stop = end > 12 ? end - 12 : 0;
    while (begin > stop && (IsLetter(text[begin - 1]) || text[begin - 1] == '.')) --begin;
    if (begin < end && (begin == 0 || !IsAlnum(text[begin - 1])) && IsLetter(text[begin])) {
        const int index = StateWord(text.substr(begin, end - begin), capital);
        if (index >= 0) {
            start = begin;
            return index;
        }
    }
    // A full name, of the prefix's states only: no name ends in a word of fewer than four
    // letters ("Guam" has four).
    if (end - begin < 4) return -1;
    for (std::size_t i = 0; i < kStateNames.size(); ++i) {
        if ((prefixStates >> i & 1) == 0) continue;
        if (SpellsName(text, end, kStateNames[i], start)) {
            capital = IsUpper(text[start]);
            return static_cast<int>(i);
        }
    }
    return -1;
}

// How a ZIP code is written at `at`: false when it is no ZIP code there. It starts a word
// (no letter or digit before it, and no number joined to it by a hyphen or a period).
struct ZipSpan {
    std::size_t start;  // the first of its five digits
    std::size_t end;    // after its last digit (the +4's where it has one)
    int prefix;         // its first three digits' number
};

// A dash between the ZIP code and its +4: the hyphen, the en dash and the figure dash (in
// UTF-8, and the en dash of Windows-1252). Its length at `at`, or 0.
[[gnu::always_inline]] inline std::size_t DashAt(std::string_view text, std::size_t at) {
    if (at >= text.size()) return 0;
    if (text[at] == '-' || text[at] == '\x96') return 1;
    if (at + 2 < text.size() && text[at] == '\xe2' && text[at + 1] == '\x80' &&
        (text[at + 2] == '\x93' || text[at + 2] == '\x92')) {
        return 3;
    }
    return 0;
}

[[gnu::always_inline]] inline std::size_t DigitsAt(std::string_view text, std::size_t at,
                                                   std::size_t most) {
    std::size_t n = 0;
    while (at + n < text.size() && IsDigit(text[at + n]) && n <= most) ++n;
    return n;
}

bool CleanTail(std::string_view text, std::size_t at, int state);

[[gnu::always_inline]] inline bool ReadZipAt(std::string_view text, std::size_t at, ZipSpan& zip) {
    if (at > 0) {
        const char before = text[at - 1];
        if (IsAlnum(before)) return false;
        // "555-12345", "1.12345": a number goes on before it
        if ((before == '-' || before == '.' || before == ',') && at > 1 && IsDigit(text[at - 2])) {
            return false;
        }
    }
    const std::size_t run = DigitsAt(text, at, 9);
    if (run != 5 && run != 9) return false;
    std::size_t end = at + run;
    if (run == 5) {
        // The +4: a dash, maybe with spaces around it.
        std::size_t p = end;
        while (p < text.size() && p - end < 2 && text[p] == ' ') ++p;
        const std::size_t dash = DashAt(text, p);
        if (dash > 0) {
            std::size_t q = p + dash;
            const bool spaced = p > end;
            while (q < text.size() && q - (p + dash) < 2 && text[q] == ' ') ++q;
            const std::size_t plus = DigitsAt(text, q, 4);
            if (plus == 4 && (q + 4 == text.size() || !IsAlnum(text[q + 4]))) {
                end = q + 4;
            } else if (!spaced && (plus > 0 || DashAt(text, q) > 0)) {
                return false;  // "45402-181", "45402--1817": a number, not a ZIP code
            }
        } else if (p == end + 1 && DigitsAt(text, p, 4) == 4 && CleanTail(text, p + 4, -1)) {
            end = p + 4;  // "60606 6306": the +4 after a blank, the last number of the line
        }
    }
    if (end < text.size() && IsAlnum(text[end])) return false;
    zip.start = at;
    zip.end = end;
    zip.prefix = (text[at] - '0') * 100 + (text[at + 1] - '0') * 10 + (text[at + 2] - '0');
    return true;
}

int PrefixOf(const ZipSpan& zip) {
    return zip.prefix;
}

// The start of a line's text after blanks and the marks that open a comment or a quote
// ("* ", "# ", "// ", "; ", "> ", '"').
std::size_t TextStart(std::string_view line) {
    std::size_t at = 0;
    const std::size_t stop = std::min(line.size(), kReach);
    while (at < stop) {
        const char c = line[at];
        if (c == ' ' || c == '\t' || c == '*' || c == '#' || c == ';' || c == '>' || c == '"' ||
            c == '\'' || c == '%' || c == '!' || c == '(' || c == '[' || c == '`') {
            ++at;
        } else if (c == '/' && at + 1 < line.size() &&
                   (line[at + 1] == '/' || line[at + 1] == '*')) {
            at += 2;
        } else if (c == '-' && at + 1 < line.size() && line[at + 1] == '-') {
            at += 2;
        } else {
            break;
        }
    }
    return at;
}

// Words a company's name ends in: never a city.
constexpr std::array<std::string_view, 16> kCompanyWords = {
    "llc", "inc", "corp", "corporation",  "ltd",     "co", "company", "lp",
    "llp", "plc", "gmbh", "incorporated", "limited", "pc", "pllc",    "assn"};

// A city's word: letters, with periods, hyphens and apostrophes inside ("St.",
// "Winston-Salem", "D'Iberville"), starting with a letter; no company word.
bool IsCityWord(std::string_view word) {
    if (word.empty() || !IsLetter(word[0])) return false;
    char lowered[16];
    std::size_t n = 0;
    for (const char c : word) {
        if (IsLetter(c)) {
            if (n < sizeof lowered) lowered[n] = Lower(c);
            ++n;
        } else if (c != '.' && c != '-' && c != '\'') {
            return false;
        }
    }
    if (n <= sizeof lowered) {
        const std::string_view letters(lowered, n);
        for (const std::string_view company : kCompanyWords) {
            if (letters == company) return false;
        }
    }
    return !Address::IsUnitWord(word);  // "Suite 20350"
}

// Characters that end a city's text going back: commas and the marks of code around it.
bool EndsCity(char c) {
    return c == ',' || c == ';' || c == ':' || c == '"' || c == '\'' || c == '(' || c == ')' ||
           c == '[' || c == ']' || c == '{' || c == '}' || c == '<' || c == '>' || c == '|' ||
           c == '\t' || c == '*' || c == '#' || c == '=' || c == '`';
}

// The city before `end` in a line whose text starts at `from`: the words after the last
// comma (or mark) before it, trimmed; a period right before `end` is cut ("WOODBURY. NY").
std::string_view CityBefore(std::string_view text, std::size_t from, std::size_t end) {
    end = SkipSpacesBack(text, end);
    if (end > from && (text[end - 1] == ',' || text[end - 1] == '.')) {
        // Keep the period of an abbreviation ("St. Louis" ends in no period; "Ft." alone
        // would be no city).
        end = SkipSpacesBack(text, end - 1);
    }
    if (end <= from) return {};
    std::size_t start = end;
    const std::size_t stop = end - from > kReach ? end - kReach : from;
    // An apostrophe between letters is the city's ("Coeur d'Alene").
    while (start > stop &&
           (!EndsCity(text[start - 1]) || (text[start - 1] == '\'' && start - 1 > stop &&
                                           IsLetter(text[start - 2]) && IsLetter(text[start])))) {
        --start;
    }
    if (start == stop && stop > from) start = WordStart(text, end);  // a long text: last word
    while (start < end && (text[start] == ' ' || text[start] == '/')) ++start;
    return text.substr(start, end - start);
}

// The last word of a city text.
std::string_view LastWordOf(std::string_view city) {
    const std::size_t space = city.rfind(' ');
    return space == std::string_view::npos ? city : city.substr(space + 1);
}

// After a ZIP code (from `at`): nothing but the state again, a country, punctuation,
// quotes, escapes of code ("\n") and comment closers.
bool CleanTail(std::string_view text, std::size_t at, int state) {
    const std::size_t stop = std::min(text.size(), at + 2 * kReach);
    while (at < stop) {
        const char c = text[at];
        if (c == ' ' || c == '\t' || c == '.' || c == ',' || c == ';' || c == ':' || c == '!' ||
            c == ')' || c == ']' || c == '}' || c == '"' || c == '\'' || c == '`' || c == '*' ||
            c == '/' || c == '>' || c == '-' || c == '<' || c == '#') {
            ++at;
            continue;
        }
        if (c == '\\' && at + 1 < text.size() && IsLetter(text[at + 1])) {
            at += 2;  // "\n" in a string literal
            continue;
        }
        if (!IsLetter(c)) return false;
        char word[16];
        std::size_t n = 0;
        std::size_t end = at;
        while (end < text.size() && (IsLetter(text[end]) || text[end] == '.')) {
            if (text[end] != '.') {
                if (n == sizeof word) return false;
                word[n++] = Lower(text[end]);
            }
            ++end;
        }
        const std::string_view lowered(word, n);
        bool known = lowered == "us" || lowered == "usa" || lowered == "united" ||
                     lowered == "states" || lowered == "of" || lowered == "america";
        if (!known && state >= 0) {
            bool capital = false;
            const std::string_view written = text.substr(at, end - at);
            std::size_t cut = written.size();
            while (cut > 0 && written[cut - 1] == '.') --cut;
            known = StateWord(written.substr(0, cut), capital) == state;
        }
        if (!known) return false;
        at = end;
    }
    return at >= text.size();
}

// How the line alone reads around one ZIP code.
enum class Verdict { Refused, Taken, NeedsCityAbove, NeedsDeliveryLine };

struct Reading {
    ZipSpan zip;
    int state = -1;
    std::string_view city;
    int cityLine = 0;
};

Verdict ReadAround(std::string_view line, std::size_t from, const ZipSpan& zip, Reading& reading) {
    const int prefix = PrefixOf(zip);
    const std::uint64_t prefixStates = kPrefixStates[static_cast<std::size_t>(prefix)];
    if (prefixStates == 0) return Verdict::Refused;
    reading.zip = zip;
    reading.state = -1;
    reading.city = {};
    reading.cityLine = 0;

    // What separates the state from the ZIP code: blanks, one comma, period or hyphen.
    std::size_t b = SkipSpacesBack(line, zip.start);
    if (b > from && (line[b - 1] == ',' || line[b - 1] == '-' || line[b - 1] == '.')) {
        b = SkipSpacesBack(line, b - 1);
    }
    if (b <= from) {
        // The ZIP code alone: the city and state are on the line above.
        if (SkipSpacesBack(line, zip.start) > from) return Verdict::Refused;
        return CleanTail(line, zip.end, -1) ? Verdict::NeedsCityAbove : Verdict::Refused;
    }
    std::size_t stateStart = 0;
    bool capital = false;
    const int state = StateEndingAt(line, b, prefixStates, stateStart, capital);
    if (state >= 0 && stateStart >= from) {
        if ((prefixStates >> state & 1) == 0) return Verdict::Refused;  // not that state's
        reading.state = state;
        reading.city = CityBefore(line, from, stateStart);
        if (CleanTail(line, zip.end, state)) return Verdict::Taken;
        // More text after it: a whole last line, a city before a state written as a name.
        const std::string_view last = LastWordOf(reading.city);
        if (capital && !last.empty() && IsUpper(last[0]) && IsCityWord(last)) {
            return Verdict::Taken;
        }
        return Verdict::Refused;
    }
    // No state: a city right before the ZIP code ("City, ZIP", "CITY ZIP").
    if (!CleanTail(line, zip.end, -1)) return Verdict::Refused;
    std::size_t wordEnd = SkipSpacesBack(line, zip.start);
    if (wordEnd > from && line[wordEnd - 1] == ',') wordEnd = SkipSpacesBack(line, wordEnd - 1);
    std::size_t wordStart = WordStart(line, wordEnd);
    if (wordStart < from) wordStart = from;
    // "233 S Wacker Dr lobby 60606": no city, a delivery line up to the ZIP code.
    if (!IsCityWord(line.substr(wordStart, wordEnd - wordStart)) &&
        (wordEnd <= from ||
         Address::DeliveryLength(line.substr(from, wordEnd - from)) != wordEnd - from)) {
        return Verdict::Refused;
    }
    reading.city = CityBefore(line, from, zip.start);
    return Verdict::NeedsDeliveryLine;
}

// What ReadAround refuses first, read cheaply: a prefix the Postal Service does not assign,
// or a state's two-letter code right before the ZIP code ("Salem, OR 52689") that the
// prefix does not serve. Most lines with a five-digit number that no line around can make
// a ZIP line are refused so. False where ReadAround must read on.
bool QuicklyRefused(std::string_view line, std::size_t from, const ZipSpan& zip) {
    const std::uint64_t prefixStates = kPrefixStates[static_cast<std::size_t>(zip.prefix)];
    if (prefixStates == 0) return true;
    // As ReadAround reads it: blanks, one comma, period or hyphen, blanks.
    std::size_t b = zip.start;
    while (b > 0 && line[b - 1] == ' ') --b;
    if (b > from && (line[b - 1] == ',' || line[b - 1] == '-' || line[b - 1] == '.')) {
        --b;
        while (b > 0 && line[b - 1] == ' ') --b;
    }
    // A word of two letters (StateEndingAt's word: no letter, digit or period before it).
    if (b < from + 2 || !IsLetter(line[b - 1]) || !IsLetter(line[b - 2])) return false;
    if (b > 2 && (IsAlnum(line[b - 3]) || line[b - 3] == '.')) return false;
    const int state = CodeIndex(line[b - 2], line[b - 1]);
    return state >= 0 && (prefixStates >> state & 1) == 0;
}

// The ZIP codes of a line, the last ones (at most 8), left to right.
struct Candidates {
    std::array<ZipSpan, 8> spans;
    std::size_t count = 0;  // found in all; the last min(count, 8) are kept
};

// From `at` on: no ZIP code begins before it, and no digit stands right before it.
void FindZips(std::string_view line, Candidates& found, std::size_t at = 0) {
    found.count = 0;
    const std::size_t size = line.size();
    // Five digits in a row hold the fifth character of any five characters they start in:
    // test every fifth character, and look around only at a digit. Before `at` stands no
    // digit (or the line's start).
    while (at + 5 <= size) {
        if (!IsDigit(line[at + 4])) {
            at += 5;
            continue;
        }
        std::size_t start = at + 4;
        while (start > at && IsDigit(line[start - 1])) --start;
        std::size_t end = at + 5;
        while (end < size && IsDigit(line[end])) ++end;
        // Five or nine digits, the ZIP code's; other runs are other numbers.
        ZipSpan zip;
        if ((end - start == 5 || end - start == 9) && ReadZipAt(line, start, zip)) {
            found.spans[found.count % found.spans.size()] = zip;
            ++found.count;
            at = zip.end;
            continue;
        }
        at = end;
    }
}

// The line above as a city and a state ("Boston, MA", "Springfield IL", "Dayton, Ohio").
bool CityStateLine(std::string_view above, const ZipSpan& zip, Reading& reading) {
    const std::size_t from = TextStart(above);
    std::size_t end = SkipSpacesBack(above, above.size());
    if (end > from && (above[end - 1] == ',' || above[end - 1] == '.')) --end;
    if (end <= from) return false;
    const std::uint64_t prefixStates = kPrefixStates[static_cast<std::size_t>(PrefixOf(zip))];
    std::size_t stateStart = 0;
    bool capital = false;
    const int state = StateEndingAt(above, end, prefixStates, stateStart, capital);
    if (state < 0 || stateStart < from || !capital || (prefixStates >> state & 1) == 0) {
        return false;
    }
    const std::string_view city = CityBefore(above, from, stateStart);
    if (city.empty() || !IsCityWord(LastWordOf(city))) return false;
    reading.state = state;
    reading.city = city;
    reading.cityLine = 1;
    return true;
}

// A delivery line on the line before `end`, or on one of the two lines above.
bool DeliveryNear(const LineContext& context, std::size_t from, std::size_t end) {
    if (Address::DeliveryLength(context.line.substr(from, end - from)) > 0) return true;
    for (int i = 0; i < context.aboveCount && i < 2; ++i) {
        const std::string_view above = context.above[static_cast<std::size_t>(i)];
        if (Address::DeliveryLength(above.substr(TextStart(above))) > 0) return true;
    }
    return false;
}

// A street named without a house number right before a ZIP code with its +4 ("S Wacker Dr
// 60606 6306"): the +4 says it is an address where no number does.
bool NamedStreetBefore(std::string_view line, std::size_t from, const ZipSpan& zip) {
    if (zip.end - zip.start < 9) return false;
    std::size_t end = SkipSpacesBack(line, zip.start);
    if (end > from && line[end - 1] == ',') end = SkipSpacesBack(line, end - 1);
    return end > from && Address::NamedStreetLength(line.substr(from, end - from)) > 0;
}

// The countries a line under an address may name instead of the United States, lower
// case: the line is then the last of a foreign address.
constexpr std::array<std::string_view, 62> kOtherCountries = {
    "france",         "germany",        "deutschland", "canada",    "mexico",       "uk",
    "england",        "scotland",       "wales",       "ireland",   "italy",        "italia",
    "spain",          "portugal",       "netherlands", "holland",   "belgium",      "switzerland",
    "austria",        "sweden",         "norway",      "denmark",   "finland",      "iceland",
    "poland",         "czech republic", "czechia",     "hungary",   "greece",       "turkey",
    "russia",         "ukraine",        "israel",      "india",     "china",        "japan",
    "korea",          "south korea",    "taiwan",      "singapore", "australia",    "new zealand",
    "brazil",         "argentina",      "chile",       "colombia",  "south africa", "egypt",
    "luxembourg",     "romania",        "bulgaria",    "croatia",   "slovenia",     "slovakia",
    "estonia",        "latvia",         "lithuania",   "hong kong", "philippines",  "malaysia",
    "united kingdom", "great britain"};

bool NamesOtherCountry(std::string_view below) {
    std::size_t start = TextStart(below);
    std::size_t end = below.size();
    while (end > start && !IsLetter(below[end - 1])) --end;
    if (end <= start || end - start > kReach) return false;
    std::size_t word = end;
    while (word > start && (IsLetter(below[word - 1]) || below[word - 1] == ' ')) --word;
    while (word < end && below[word] == ' ') ++word;
    const std::string_view name = below.substr(word, end - word);
    if (name.size() > 20) return false;
    for (const std::string_view country : kOtherCountries) {
        if (EqualsLowered(name, country)) return true;
        // "Paris France": the country as the last word(s)
        if (name.size() > country.size() && name[name.size() - country.size() - 1] == ' ' &&
            EqualsLowered(name.substr(name.size() - country.size()), country)) {
            return true;
        }
    }
    return false;
}

bool Read(const LineContext& context, Reading* out) {
    const std::string_view line = context.line;
    Candidates found;
    FindZips(line, found);
    if (found.count == 0) return false;
    const std::size_t from = TextStart(line);
    const std::size_t kept = std::min(found.count, found.spans.size());
    for (std::size_t k = 0; k < kept; ++k) {
        const ZipSpan& zip = found.spans[(found.count - 1 - k) % found.spans.size()];
        if (zip.start < from) continue;
        Reading reading;
        bool taken = false;
        switch (ReadAround(line, from, zip, reading)) {
            case Verdict::Refused:
                break;
            case Verdict::Taken:
                taken = true;
                break;
            case Verdict::NeedsCityAbove:
                taken = context.aboveCount > 0 && CityStateLine(context.above[0], zip, reading);
                break;
            case Verdict::NeedsDeliveryLine:
                taken = DeliveryNear(context, from, zip.start);
                if (!taken && NamedStreetBefore(line, from, zip)) {
                    taken = true;
                    reading.city = {};  // the words before the ZIP code are the street's
                }
                break;
        }
        if (!taken) continue;
        if (context.hasBelow && NamesOtherCountry(context.below)) return false;
        if (out != nullptr) *out = reading;
        return true;
    }
    return false;
}

// The last line of a text and up to three lines before it (lines separated by CR LF).
LineContext ParagraphContext(std::string_view text) {
    LineContext context;
    std::size_t end = text.size();
    std::size_t at = text.rfind("\r\n");
    context.line = at == std::string_view::npos ? text : text.substr(at + 2);
    while (at != std::string_view::npos && context.aboveCount < 3) {
        end = at;
        at = at == 0 ? std::string_view::npos : text.rfind("\r\n", at - 1);
        const std::size_t start = at == std::string_view::npos ? 0 : at + 2;
        const std::string_view above = text.substr(start, end - start);
        if (IsBlankForAddress(above)) break;
        context.above[static_cast<std::size_t>(context.aboveCount++)] = above;
    }
    return context;
}

void FillParts(const Reading& reading, const LineContext& context, ZipLineParts& parts) {
    parts.state = reading.state >= 0 ? kStateCodes[static_cast<std::size_t>(reading.state)]
                                     : std::string_view();
    parts.city = reading.city;
    parts.cityLine = reading.cityLine;
    parts.zip = context.line.substr(reading.zip.start, reading.zip.end - reading.zip.start);
    for (std::size_t i = 0; i < 5; ++i) parts.zip5[i] = parts.zip[i];
    parts.zip5[5] = '\0';
}

}  // namespace

bool IsStrictZipLine(const LineContext& context) noexcept {
    return Read(context, nullptr);
}

bool MayBeStrictZipLine(std::string_view line, std::size_t digitsFrom) noexcept {
    Candidates found;
    FindZips(line, found, std::min(digitsFrom, line.size()));
    if (found.count == 0) return false;
    const std::size_t from = TextStart(line);
    const std::size_t kept = std::min(found.count, found.spans.size());
    for (std::size_t k = 0; k < kept; ++k) {
        const ZipSpan& zip = found.spans[(found.count - 1 - k) % found.spans.size()];
        if (zip.start < from || QuicklyRefused(line, from, zip)) continue;
        Reading reading;
        if (ReadAround(line, from, zip, reading) != Verdict::Refused) return true;
    }
    return false;
}

bool hasStrictZipCode(std::string_view text) noexcept {
    return Read(ParagraphContext(text), nullptr);
}

bool ReadZipLine(const LineContext& context, ZipLineParts& parts) noexcept {
    Reading reading;
    if (!Read(context, &reading)) return false;
    FillParts(reading, context, parts);
    return true;
}

bool ReadZipLine(std::string_view text, ZipLineParts& parts) noexcept {
    const LineContext context = ParagraphContext(text);
    return ReadZipLine(context, parts);
}

}  // namespace tarnwell::Zip
