#include "engine/Address.h"

#include <algorithm>
#include <array>

namespace tarnwell::Address {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsUpperCase(char c) {
    return c >= 'A' && c <= 'Z';
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// No delivery line is longer than this; a longer line reads as prose.
constexpr std::size_t kLongestLine = 120;

// The street suffixes of the Postal Service's addressing standards (Publication 28,
// appendix C1: the primary names and their standard abbreviations, and the common variants),
// lower case without periods.
constexpr std::array<std::string_view, 277> kSuffixes = {
    "alley",   "aly",        "annex",     "anx",        "arcade",   "arc",       "avenue",
    "ave",     "av",         "bayou",     "byu",        "beach",    "bch",       "bend",
    "bnd",     "bluff",      "blf",       "bottom",     "btm",      "boulevard", "blvd",
    "branch",  "br",         "bridge",    "brg",        "brook",    "brk",       "burg",
    "bg",      "bypass",     "byp",       "camp",       "cp",       "canyon",    "cyn",
    "cape",    "cpe",        "causeway",  "cswy",       "center",   "ctr",       "centre",
    "circle",  "cir",        "cliff",     "clf",        "club",     "clb",       "common",
    "cmn",     "corner",     "cor",       "course",     "crse",     "court",     "ct",
    "courts",  "cts",        "cove",      "cv",         "creek",    "crk",       "crescent",
    "cres",    "crest",      "crst",      "crossing",   "xing",     "curve",     "curv",
    "dale",    "dl",         "divide",    "dv",         "drive",    "dr",        "drives",
    "drs",     "estate",     "est",       "expressway", "expy",     "extension", "ext",
    "falls",   "fls",        "ferry",     "fry",        "field",    "fld",       "fields",
    "flds",    "ford",       "frd",       "forest",     "frst",     "fork",      "frk",
    "fort",    "ft",         "freeway",   "fwy",        "garden",   "gdn",       "gardens",
    "gdns",    "gateway",    "gtwy",      "glen",       "gln",      "green",     "grn",
    "grove",   "grv",        "harbor",    "hbr",        "haven",    "hvn",       "heights",
    "hts",     "highway",    "hwy",       "hill",       "hl",       "hills",     "hls",
    "hollow",  "holw",       "island",    "is",         "junction", "jct",       "knoll",
    "knl",     "lake",       "lk",        "landing",    "lndg",     "lane",      "ln",
    "loop",    "mall",       "manor",     "mnr",        "meadows",  "mdws",      "mews",
    "mill",    "ml",         "mission",   "msn",        "mount",    "mt",        "mountain",
    "mtn",     "oval",       "park",      "parkway",    "pkwy",     "pass",      "path",
    "pike",    "place",      "pl",        "plaza",      "plz",      "point",     "pt",
    "port",    "prt",        "ridge",     "rdg",        "river",    "riv",       "road",
    "rd",      "route",      "rte",       "row",        "run",      "square",    "sq",
    "station", "sta",        "street",    "st",         "terrace",  "ter",       "trail",
    "trl",     "turnpike",   "tpke",      "valley",     "vly",      "view",      "vw",
    "way",     "wy",         "walk",      "village",    "vlg",      "vista",     "vis",
    "trace",   "trce",       "track",     "trak",       "viaduct",  "via",       "ville",
    "wells",   "wls",        "spur",      "spring",     "spg",      "springs",   "spgs",
    "shore",   "shr",        "shores",    "shrs",       "skyway",   "skwy",      "summit",
    "smt",     "stream",     "strm",      "rapids",     "rpds",     "ranch",     "rnch",
    "ramp",    "prairie",    "pr",        "plains",     "plns",     "pines",     "pnes",
    "orchard", "orch",       "overpass",  "opas",       "motorway", "mtwy",      "lodge",
    "ldg",     "lock",       "lck",       "light",      "lgt",      "key",       "ky",
    "isle",    "inlet",      "inlt",      "forge",      "frg",      "flat",      "flt",
    "commons", "cmns",       "crossroad", "xrd",        "terr",     "fall",      "wall",
    "rue",     "crossroads", "xrds",      "aven",       "avenu",    "avn",       "avnue",
    "str",     "strt",       "stra",      "stravenue",
};

// The secondary unit designators (Publication 28, appendix C2), lower case without periods.
constexpr std::array<std::string_view, 36> kUnits = {
    "apartment", "apt",   "basement", "bsmt",   "building", "bldg",      "department", "dept",
    "floor",     "fl",    "front",    "frnt",   "hangar",   "hngr",      "lobby",      "lbby",
    "lot",       "lower", "lowr",     "office", "ofc",      "penthouse", "ph",         "room",
    "rm",        "space", "spc",      "suite",  "ste",      "trailer",   "trlr",       "unit",
    "upper",     "uppr",  "pier",     "slip"};

// The designators that need no number after them (Publication 28, C2: "Lobby", "Rear").
constexpr std::array<std::string_view, 16> kBareUnits = {
    "basement", "bsmt", "front",     "frnt", "lobby", "lbby", "lower", "lowr",
    "office",   "ofc",  "penthouse", "ph",   "rear",  "side", "upper", "uppr"};

constexpr std::array<std::string_view, 16> kDirections = {
    "n",     "s",     "e",    "w",    "ne",        "nw",        "se",        "sw",
    "north", "south", "east", "west", "northeast", "northwest", "southeast", "southwest"};

constexpr std::array<std::string_view, 10> kOrdinals = {
    "first", "second", "third", "fourth", "fifth", "sixth", "seventh", "eighth", "ninth", "tenth"};

template <std::size_t N>
bool In(const std::array<std::string_view, N>& list, std::string_view word) {
    return std::find(list.begin(), list.end(), word) != list.end();
}

// A word of a line: [start, end) with `end` before a trailing comma, and its letters and
// digits lower-cased without periods.
struct Word {
    std::size_t start = 0;
    std::size_t end = 0;
    bool comma = false;  // a comma follows it
    char key[24] = {};
    std::size_t keyLength = 0;
    std::string_view Key() const { return {key, keyLength}; }
};

// The words of `text`, at most `most`; false when a word holds what no address line holds.
std::size_t Words(std::string_view text, Word* words, std::size_t most) {
    std::size_t n = 0;
    std::size_t at = 0;
    while (n < most) {
        while (at < text.size() && text[at] == ' ') ++at;
        if (at >= text.size()) break;
        Word& word = words[n];
        word = Word{};
        word.start = at;
        while (at < text.size() && text[at] != ' ' && text[at] != ',' && text[at] != ';') {
            const char c = text[at];
            if ((IsLetter(c) || IsDigit(c) || c == '#' || c == '/') &&
                word.keyLength < sizeof word.key) {
                word.key[word.keyLength++] = Lower(c);
            }
            ++at;
        }
        word.end = at;
        if (at < text.size() && (text[at] == ',' || text[at] == ';')) {
            word.comma = true;
            ++at;
        }
        if (word.end > word.start) ++n;
    }
    return n;
}

bool IsNumber(std::string_view key) {
    return !key.empty() && std::all_of(key.begin(), key.end(), IsDigit);
}

// House numbers written as words ("One Canal Plaza").
constexpr std::array<std::string_view, 10> kNumberWords = {"one", "two",   "three", "four", "five",
                                                           "six", "seven", "eight", "nine", "ten"};

// Suffixes a route's number follows ("US Highway 158", "Route 22", "FM 3167").
constexpr std::array<std::string_view, 10> kRoutes = {
    "highway", "hwy", "route", "rte", "expressway", "expy", "fm", "road", "rd", "pike"};

// A house number: digits, with a letter or a range after them ("12B", "12-14", "1/2").
bool IsHouseNumber(std::string_view written) {
    if (written.empty() || written.size() > 8 || !IsDigit(written[0])) return false;
    std::size_t i = 0;
    while (i < written.size() && IsDigit(written[i])) ++i;
    if (i == written.size()) return true;
    const std::string_view rest = written.substr(i);
    if (rest.size() == 1 && IsLetter(rest[0])) return true;
    // "12-14", "403-1/2", "127-B"
    return (rest[0] == '-' || rest[0] == '/') && rest.size() > 1 && rest.size() <= 5 &&
           std::all_of(rest.begin() + 1, rest.end(),
                       [](char c) { return IsDigit(c) || IsLetter(c) || c == '/'; });
}

// A house number of a grid of Wisconsin's ("N95W18855", "W180N8085"): a direction's
// letter and digits, then the crossing direction's letter and digits.
bool IsGridHouseNumber(std::string_view written) {
    if (written.size() < 4 || written.size() > 12) return false;
    const auto axis = [](char c) {
        c = Lower(c);
        return c == 'n' || c == 's' ? 1 : c == 'e' || c == 'w' ? 2 : 0;
    };
    const int first = axis(written[0]);
    std::size_t i = 1;
    while (i < written.size() && IsDigit(written[i])) ++i;
    if (first == 0 || i == 1 || i + 1 >= written.size()) return false;
    const int second = axis(written[i]);
    std::size_t j = i + 1;
    while (j < written.size() && IsDigit(written[j])) ++j;
    return second != 0 && second != first && j == written.size();
}

// A grid's street after a house number ("550 S 400 E", "6641 N 2200 W"): a direction, a
// number and the crossing direction.
bool IsGridStreet(const Word* words, std::size_t n) {
    if (n < 4 || words[1].comma || words[2].comma || !IsNumber(words[2].Key())) return false;
    const auto axis = [](std::string_view key) {
        if (key == "n" || key == "s" || key == "north" || key == "south") return 1;
        if (key == "e" || key == "w" || key == "east" || key == "west") return 2;
        return 0;
    };
    const int first = axis(words[1].Key());
    return first != 0 && axis(words[3].Key()) == 3 - first;
}

// A unit's identifier: letters and digits ("4B", "400", "A").
bool IsUnitId(std::string_view key) {
    if (key.size() == 1) return true;
    return !key.empty() && key.size() <= 6 &&
           std::any_of(key.begin(), key.end(), [](char c) { return IsDigit(c); });
}

// The units after word `i` of a delivery line ("Suite 400", "# 12", "Fifth Floor"): the
// index of the first word after them.
std::size_t UnitsAfter(const Word* words, std::size_t n, std::size_t i) {
    for (int units = 0; units < 2 && i < n; ++units) {
        const std::string_view key = words[i].Key();
        if (key == "#" && i + 1 < n && IsUnitId(words[i + 1].Key())) {
            i += 2;
        } else if (key.size() > 1 && key[0] == '#' && IsUnitId(key.substr(1))) {
            i += 1;
        } else if ((In(kUnits, key) || key == "suites") && i + 1 < n &&
                   IsUnitId(words[i + 1].Key())) {
            i += 2;
            // "Suites 1 & 2", "Suite A and B"
            if (i + 1 < n && (words[i].keyLength == 0 || words[i].Key() == "and") &&
                !words[i - 1].comma && IsUnitId(words[i + 1].Key())) {
                i += 2;
            }
        } else if ((In(kOrdinals, key) || (key.size() >= 3 && IsDigit(key[0]))) && i + 1 < n &&
                   (words[i + 1].Key() == "floor" || words[i + 1].Key() == "fl")) {
            i += 2;
        } else if ((key == "pmb" || key == "box") && i + 1 < n && IsUnitId(words[i + 1].Key())) {
            i += 2;
        } else if (In(kBareUnits, key)) {
            i += 1;
        } else {
            break;
        }
    }
    return i;
}

// The normalised start of a line: its letters and digits, lower case (periods and blanks
// dropped), with the position in the text after each.
bool StartsWithKey(std::string_view text, std::string_view key, std::size_t& after) {
    std::size_t k = 0;
    std::size_t at = 0;
    while (at < text.size() && k < key.size() && at < 32) {
        const char c = text[at];
        if (c == '.' || c == ' ') {
            ++at;
            continue;
        }
        if (Lower(c) != key[k]) return false;
        ++k;
        ++at;
    }
    after = at;
    return k == key.size();
}

// A PO box or rural route at the start: the end of its number, or 0.
std::size_t BoxLength(std::string_view text) {
    static constexpr std::array<std::string_view, 10> kBoxes = {
        "postofficebox", "pobox",           "pob", "pmb", "ruralroute", "rr",
        "rfd",           "highwaycontract", "hc",  "box"};
    for (const std::string_view key : kBoxes) {
        std::size_t after = 0;
        if (!StartsWithKey(text, key, after)) continue;
        // "Boxer" is no box: the key ends a word.
        if (after < text.size() && IsLetter(text[after])) continue;
        std::size_t at = after;
        while (at < text.size() && (text[at] == ' ' || text[at] == '#' || text[at] == '.')) ++at;
        const std::size_t number = at;
        while (at < text.size() && (IsDigit(text[at]) || IsLetter(text[at]) || text[at] == '-')) {
            ++at;
        }
        if (at == number || !IsDigit(text[number])) continue;
        // A rural route's box after it ("RR 2 Box 15").
        std::size_t more = at;
        while (more < text.size() && (text[more] == ' ' || text[more] == ',')) ++more;
        std::size_t boxAfter = 0;
        const std::string_view rest = text.substr(more);
        if (key != "box" && key != "pobox" && StartsWithKey(rest, "box", boxAfter)) {
            std::size_t end = more + boxAfter;
            while (end < text.size() && text[end] == ' ') ++end;
            const std::size_t digits = end;
            while (end < text.size() && IsDigit(text[end])) ++end;
            if (end > digits) at = end;
        }
        return at;
    }
    return 0;
}

// The text of a line without its opening marks and closing blanks and commas.
std::string_view Trimmed(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size() &&
           (text[start] == ' ' || text[start] == '\t' || text[start] == '*' || text[start] == ';' ||
            text[start] == '>' || text[start] == '"' || text[start] == '/' || text[start] == '\'' ||
            text[start] == '%' ||
            // a comment's mark, not a unit's ("#100")
            (text[start] == '#' && (start + 1 == text.size() || !IsDigit(text[start + 1]))))) {
        ++start;
    }
    std::size_t end = text.size();
    while (end > start && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == ',' ||
                           text[end - 1] == ';' || text[end - 1] == '"' || text[end - 1] == '\\' ||
                           text[end - 1] == '\r')) {
        --end;
    }
    return text.substr(start, end - start);
}

// A house number and a name without a suffix ("101 N Robinson", "300 E 8th", "1500
// Broadway"), up to a comma: a street only where the block around says so (right above
// the last line or a unit line). Its length, or 0.
std::size_t LooseDeliveryLength(std::string_view text) {
    if (text.empty() || text.size() > 60) return 0;
    std::array<Word, 8> words;
    const std::size_t n = Words(text, words.data(), words.size());
    if (n < 2 || n > 6 || words[0].comma) return 0;
    const bool numberWord = IsUpperCase(text[0]) && In(kNumberWords, words[0].Key());
    if (!numberWord && !IsHouseNumber(text.substr(words[0].start, words[0].end - words[0].start))) {
        return 0;
    }
    std::size_t last = 1;
    while (last + 1 < n && !words[last].comma) ++last;
    for (std::size_t i = 1; i <= last; ++i) {
        if (words[i].keyLength == 0) return 0;
    }
    return words[last].end;
}

// The delivery line at the start of one of the comma-separated segments of `text` before
// `end` (a name or a company may come first: "Acme, Inc., 51 Franklin St"), its units in
// the segments after it included: its span, or empty.
std::string_view DeliveryIn(std::string_view text, std::size_t end, bool loose = false) {
    std::size_t start = 0;
    for (int segment = 0; segment < 8 && start < end; ++segment) {
        while (start < end && (text[start] == ' ' || text[start] == '\t')) ++start;
        const std::string_view rest = text.substr(start, end - start);
        std::size_t length = DeliveryLength(rest);
        if (length == 0 && loose) length = LooseDeliveryLength(rest);
        if (length > 0) {
            std::size_t stop = start + length;
            // ", Fifth Floor", ", Suite 400": units in the segments after it
            for (int units = 0; units < 2; ++units) {
                std::size_t next = stop;
                while (next < end && (text[next] == ',' || text[next] == ' ')) ++next;
                std::size_t comma = text.find(',', next);
                if (comma == std::string_view::npos || comma > end) comma = end;
                if (next >= comma || !IsUnitLine(text.substr(next, comma - next))) break;
                stop = comma;
                while (stop > next && text[stop - 1] == ' ') --stop;
            }
            return text.substr(start, stop - start);
        }
        const std::size_t comma = text.find(',', start);
        if (comma == std::string_view::npos || comma >= end) break;
        start = comma + 1;
    }
    return {};
}

// A unit's identifier alone on a line: one letter, or a short word of letters and digits
// with a digit ("B", "215B", "#B14", "B-7").
bool IsBareUnit(std::string_view text) {
    if (text.empty() || text.size() > 6) return false;
    if (text.size() == 1) return IsUpperCase(text[0]);
    bool digit = false;
    for (const char c : text) {
        if (IsDigit(c)) {
            digit = true;
        } else if (!IsLetter(c) && c != '-' && c != '#') {
            return false;
        }
    }
    return digit && !std::all_of(text.begin(), text.end(), [](char c) { return IsDigit(c); });
}

// A line of a city's words only ("Memphis", "Salt Lake City,"): at most four words of
// letters.
bool IsCityLine(std::string_view text) {
    if (text.empty() || text.size() > 40 || !IsLetter(text[0])) return false;
    int words = 1;
    for (const char c : text) {
        if (c == ' ') {
            ++words;
        } else if (!IsLetter(c) && c != '.' && c != '-' && c != '\'') {
            return false;
        }
    }
    return words <= 4;
}

}  // namespace

std::size_t DeliveryLength(std::string_view text) noexcept {
    if (text.size() > kLongestLine) text = text.substr(0, kLongestLine);
    if (text.empty()) return 0;
    std::array<Word, 14> words;
    const std::size_t n = Words(text, words.data(), words.size());
    if (n < 3 || words[0].comma) return IsDigit(text[0]) ? 0 : BoxLength(text);
    const bool numberWord = IsUpperCase(text[0]) && In(kNumberWords, words[0].Key());
    const std::string_view first = text.substr(words[0].start, words[0].end - words[0].start);
    if (!numberWord && !IsGridHouseNumber(first)) {
        if (!IsDigit(text[0])) return BoxLength(text);
        if (!IsHouseNumber(first)) return 0;
    }
    if (IsGridStreet(words.data(), n)) {
        std::size_t last = 3;
        if (!words[3].comma) last = std::max(last, UnitsAfter(words.data(), n, 4) - 1);
        return words[last].end;
    }
    for (std::size_t i = 1; i < n && i <= 8; ++i) {
        const std::string_view key = words[i].Key();
        if (key.empty()) return 0;
        // The suffix: after a name ("Main St"), or before a number ("Route 22"); Broadway
        // needs none.
        const bool suffix =
            (In(kSuffixes, key) && (i >= 2 || (i + 1 < n && IsNumber(words[i + 1].Key())))) ||
            key == "broadway";
        if (suffix) {
            std::size_t last = i;
            if (i == 1 && key != "broadway") ++last;  // the route's number
            // A route's number after it ("US Highway 158").
            if (i >= 2 && !words[i].comma && i + 1 < n && In(kRoutes, key) &&
                std::any_of(words[i + 1].key, words[i + 1].key + words[i + 1].keyLength,
                            [](char c) { return IsDigit(c); })) {
                ++last;
            }
            std::size_t next = last + 1;
            // A suffix word may be part of the name ("Park Center Drive").
            while (next < n && !words[last].comma && In(kSuffixes, words[next].Key())) {
                last = next++;
            }
            if (next < n && !words[last].comma && In(kDirections, words[next].Key())) {
                last = next++;
            }
            // Units on the line after the street ("Suite 400"); after a comma, DeliveryIn
            // reads them segment by segment.
            if (!words[last].comma) {
                const std::size_t after = UnitsAfter(words.data(), n, next);
                if (after > next) last = after - 1;
            }
            return words[last].end;
        }
        // A named building ("311 Hart Senate Office Building").
        if (i >= 2 && (key == "building" || key == "bldg" || key == "hob")) return words[i].end;
        if (words[i].comma) return 0;  // "12 Main, ...": no suffix before the comma
    }
    return 0;
}

bool IsUnitWord(std::string_view word) noexcept {
    char lowered[12];
    std::size_t n = 0;
    for (const char c : word) {
        if (c == '.') continue;
        if (n == sizeof lowered) return false;
        lowered[n++] = Lower(c);
    }
    const std::string_view key(lowered, n);
    return In(kUnits, key) || key == "suites" || key == "box" || key == "pmb";
}

std::size_t NamedStreetLength(std::string_view text) noexcept {
    if (text.empty() || text.size() > 60) return 0;
    std::array<Word, 6> words;
    const std::size_t n = Words(text, words.data(), words.size());
    if (n < 3 || n > 5 || !In(kDirections, words[0].Key()) || !In(kSuffixes, words[n - 1].Key())) {
        return 0;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (words[i].comma || words[i].keyLength == 0 || !IsLetter(text[words[i].start])) return 0;
    }
    return words[n - 1].end == text.size() ? text.size() : 0;
}

bool IsUnitLine(std::string_view text) noexcept {
    text = Trimmed(text);
    if (text.empty() || text.size() > 40) return false;
    std::array<Word, 6> words;
    const std::size_t n = Words(text, words.data(), words.size());
    if (n == 0 || n > 4) return false;
    if (UnitsAfter(words.data(), n, 0) == n) return true;
    // "Floor 5"
    return n == 2 && (words[0].Key() == "floor" || words[0].Key() == "fl") &&
           IsNumber(words[1].Key());
}

bool ReadAddress(const Zip::LineContext& context, AddressParts& parts) noexcept {
    Zip::ZipLineParts last;
    if (!Zip::ReadZipLine(context, last)) return false;
    parts = AddressParts{};
    parts.state = last.state;
    parts.zip = last.zip;
    for (std::size_t i = 0; i < 6; ++i) parts.zip5[i] = last.zip5[i];
    parts.city = last.city;
    parts.cityLine = last.city.empty() ? -1 : last.cityLine;
    const std::string_view line = context.line;

    // On the ZIP line, before the city (or the ZIP code).
    if (last.cityLine == 0) {
        const std::size_t before =
            last.city.empty()
                ? static_cast<std::size_t>(last.zip.data() - line.data())
                : static_cast<std::size_t>(last.city.data() - line.data()) + last.city.size();
        std::size_t from = 0;
        while (from < before && !IsLetter(line[from]) && !IsDigit(line[from])) ++from;
        std::string_view street = DeliveryIn(line.substr(from), before - from);
        if (street.empty() && last.city.empty() && last.state.empty()) {
            // A street without a house number right before a ZIP+4 ("S Wacker Dr 60606 6306").
            std::size_t end = before;
            while (end > from && (line[end - 1] == ' ' || line[end - 1] == ',')) --end;
            if (end > from && NamedStreetLength(line.substr(from, end - from)) > 0) {
                street = line.substr(from, end - from);
            }
        }
        if (street.empty() && !last.city.empty()) {
            // Right before the city, a house number and a name are a street even without a
            // suffix ("925 SW 102ND TE, Pembroke Pines, FL 33025").
            std::string_view head =
                line.substr(from, static_cast<std::size_t>(last.city.data() - line.data()) - from);
            while (!head.empty() && head.back() == ' ') head.remove_suffix(1);
            if (!head.empty() && head.back() == ',') {
                head.remove_suffix(1);
                const std::size_t comma = head.rfind(',');
                const std::size_t start = comma == std::string_view::npos ? 0 : comma + 1;
                street = DeliveryIn(head.substr(start), head.size() - start, true);
            }
        }
        if (!street.empty()) {
            parts.street = street;
            parts.streetLine = 0;
            const char* streetEnd = street.data() + street.size();
            if (!last.city.empty() && last.city.data() < streetEnd) {
                // The city's text took the street in ("1600 Pennsylvania Ave NW Washington"):
                // the city is what follows the street.
                const char* cityEnd = last.city.data() + last.city.size();
                std::string_view rest(streetEnd, static_cast<std::size_t>(cityEnd - streetEnd));
                rest = Trimmed(rest);
                while (!rest.empty() && (rest[0] == ',' || rest[0] == ' ')) rest.remove_prefix(1);
                parts.city = rest;
                parts.cityLine = rest.empty() ? -1 : 0;
            }
        }
    }
    // The city on the line above a ZIP line that has a state and no city ("Memphis" above
    // "TN 38103", "..., Fifth Floor, Boston," above "MA 02110-1301, USA."): its last part.
    if (parts.city.empty() && !parts.state.empty() && parts.street.empty() &&
        context.aboveCount > 0) {
        const std::string_view above = Trimmed(context.above[0]);
        const std::size_t comma = above.rfind(',');
        const std::string_view city =
            comma == std::string_view::npos ? above : Trimmed(above.substr(comma + 1));
        if (IsCityLine(city)) {
            parts.city = city;
            parts.cityLine = 1;
        }
    }
    // The line that holds the city above the ZIP line may hold the street before it.
    int first = 0;
    if (parts.cityLine == 1) {
        const std::string_view above = context.above[0];
        const auto before = static_cast<std::size_t>(parts.city.data() - above.data());
        std::size_t from = 0;
        while (from < before && !IsLetter(above[from]) && !IsDigit(above[from])) ++from;
        const std::string_view street = DeliveryIn(above.substr(from), before - from);
        if (!street.empty()) {
            parts.street = street;
            parts.streetLine = 1;
        }
        first = 1;
    }
    // The lines above, nearest first, up to a line that reads as prose.
    for (int i = first; parts.street.empty() && i < context.aboveCount; ++i) {
        const std::string_view above = context.above[static_cast<std::size_t>(i)];
        if (above.size() > kLongestLine) break;
        const std::string_view text = Trimmed(above);
        // The last line of another address ends this one's block.
        if (Zip::hasStrictZipCode(above)) break;
        if (parts.unit.empty() && IsUnitLine(text)) {
            parts.unit = text;
            parts.unitLine = i + 1;
            continue;
        }
        // Right above the last line, a unit's identifier alone ("B", "#B14", "215B").
        if (parts.unit.empty() && i == first && IsBareUnit(text)) {
            parts.unit = text;
            parts.unitLine = i + 1;
            continue;
        }
        // Right above the last line, or above a unit line, a house number and a name are
        // a street even without a suffix.
        const bool adjacent = i == first || (!parts.unit.empty() && parts.unitLine == i);
        const std::string_view street = DeliveryIn(text, text.size(), adjacent);
        if (!street.empty()) {
            parts.street = street;
            parts.streetLine = i + 1;
        }
    }
    if (parts.street.empty() && !parts.unit.empty()) {
        // A unit with no street above it is the delivery line ("Suite 400").
        parts.street = parts.unit;
        parts.streetLine = parts.unitLine;
        parts.unit = {};
        parts.unitLine = -1;
    }
    return true;
}

}  // namespace tarnwell::Address
