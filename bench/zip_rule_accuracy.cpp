// Precision and recall of the two ZIP rules on real US addresses, and how often the strict
// rule's address parts are right, in six sets:
//
// 1. District-office letters: every district office of the congressional district offices
//    file becomes one letter: a letterhead, a date, an order number, the office's address
//    block, a body with phone and fax numbers, references and a page footer. The address
//    block's lines come from the file's fields; a line is labelled a real ZIP line when it
//    ends in the office's own ZIP code (the city line, or an address field that already
//    holds city, state and ZIP).
// 2. The same offices with their last line written as people write it (state codes in
//    lower or mixed case, no state after the city, a country or a period after the ZIP
//    code, a 9-digit ZIP code, a state name split by a comma), each letter's body made of
//    real prose: consecutive lines of the Debian copyright files of this machine.
// 3. The copyright files themselves (/usr/share/doc/*/copyright), every line as it is.
// 4. Licence texts, READMEs, notices and scripts from Debian packages, kept in
//    bench/data/real with the address lines in them labelled by hand, with their parts.
// 5. The one-line test addresses of a public US address parser (an npm package's test
//    cases, bench/data/parser-test-addresses.tsv), each a file of its own: those with a US
//    ZIP code are real, its other cases (no ZIP code, Canadian) are not.
// 6. The one-line office addresses of the legislators file of the shared corpus.
// Lines of the copyright files are labelled by a list made by hand of the lines in them
// that hold an address's last line with its ZIP code (bench/data/copyright-address-lines.txt,
// compared without leading and trailing blanks); every other line is not an address's last
// line. The scan runs in mode 1 with each rule, and every line it takes is compared with the
// label. Where the parts of a real address are known (sets 1, 2, 4, 5 and 6), the strict
// rule's address block (Address::ReadAddress) is compared with them: street (as written,
// a unit line joined after a comma; in set 5 by house number and street name), city (case
// aside), state and first five ZIP digits.
//
//   zip_rule_accuracy [FILE.yaml] [--letters FOLDER] [--labels FILE] [--docs FOLDER]
//                     [--misses]
//
// --letters also writes the letters of the first two sets, one file each, for a look or a
// run of tarnwell-extract. --docs names the folder of the copyright files (/usr/share/doc).
// --misses prints the real ZIP lines the strict rule misses, the lines it takes wrongly and
// the addresses whose parts it reads wrongly.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "bench/DistrictOffices.h"
#include "engine/Address.h"
#include "engine/ModeSource.h"
#include "engine/Scan.h"
#include "tests/support/ReferenceScan.h"

#ifndef TARNWELL_DISTRICT_OFFICES
#define TARNWELL_DISTRICT_OFFICES ""
#endif
#ifndef TARNWELL_BENCH_DATA
#define TARNWELL_BENCH_DATA ""
#endif
#ifndef TARNWELL_ADDRESS_LABELS
#define TARNWELL_ADDRESS_LABELS ""
#endif

namespace {

using namespace tarnwell;
using bench::Office;
using bench::ReadOffices;
const std::map<std::string, std::string> kStateNames = {{"AL", "Alabama"},
                                                        {"AK", "Alaska"},
                                                        {"AZ", "Arizona"},
                                                        {"AR", "Arkansas"},
                                                        {"CA", "California"},
                                                        {"CO", "Colorado"},
                                                        {"CT", "Connecticut"},
                                                        {"DE", "Delaware"},
                                                        {"FL", "Florida"},
                                                        {"GA", "Georgia"},
                                                        {"HI", "Hawaii"},
                                                        {"ID", "Idaho"},
                                                        {"IL", "Illinois"},
                                                        {"IN", "Indiana"},
                                                        {"IA", "Iowa"},
                                                        {"KS", "Kansas"},
                                                        {"KY", "Kentucky"},
                                                        {"LA", "Louisiana"},
                                                        {"ME", "Maine"},
                                                        {"MD", "Maryland"},
                                                        {"MA", "Massachusetts"},
                                                        {"MI", "Michigan"},
                                                        {"MN", "Minnesota"},
                                                        {"MS", "Mississippi"},
                                                        {"MO", "Missouri"},
                                                        {"MT", "Montana"},
                                                        {"NE", "Nebraska"},
                                                        {"NV", "Nevada"},
                                                        {"NH", "New Hampshire"},
                                                        {"NJ", "New Jersey"},
                                                        {"NM", "New Mexico"},
                                                        {"NY", "New York"},
                                                        {"NC", "North Carolina"},
                                                        {"ND", "North Dakota"},
                                                        {"OH", "Ohio"},
                                                        {"OK", "Oklahoma"},
                                                        {"OR", "Oregon"},
                                                        {"PA", "Pennsylvania"},
                                                        {"RI", "Rhode Island"},
                                                        {"SC", "South Carolina"},
                                                        {"SD", "South Dakota"},
                                                        {"TN", "Tennessee"},
                                                        {"TX", "Texas"},
                                                        {"UT", "Utah"},
                                                        {"VT", "Vermont"},
                                                        {"VA", "Virginia"},
                                                        {"WA", "Washington"},
                                                        {"WV", "West Virginia"},
                                                        {"WI", "Wisconsin"},
                                                        {"WY", "Wyoming"},
                                                        {"DC", "District of Columbia"},
                                                        {"PR", "Puerto Rico"},
                                                        {"VI", "Virgin Islands"},
                                                        {"GU", "Guam"},
                                                        {"AS", "American Samoa"},
                                                        {"MP", "Northern Mariana Islands"}};

// The parts a real ZIP line's address has, where they are known. The street is compared
// as written (case aside), or, with `streetByName`, by its house number and street name
// (a parser's test names them apart).
struct Parts {
    bool known = false;
    std::string street, city, state, zip5;
    bool streetByName = false;
    std::string number, name;
};

struct Line {
    std::string text;
    bool realZipLine;
    Parts parts = {};
};

bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The city line in one of the ways letters write it.
std::string CityLine(const Office& office, int variant) {
    const std::string& city = office.at("city");
    const std::string& state = office.at("state");
    const std::string& zip = office.at("zip");
    switch (variant % 10) {
        case 6:
            return city + " " + state + " " + zip;
        case 7: {
            const auto name = kStateNames.find(state);
            return city + ", " + (name == kStateNames.end() ? state : name->second) + " " + zip;
        }
        case 8: {
            std::string upper = city;
            for (char& c : upper)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            return upper + ", " + state + " " + zip;
        }
        case 9:
            return city + ", " + state + "  " + zip;
        default:
            return city + ", " + state + " " + zip;
    }
}

// The parts of an office's address: its street as the file gives it (the suite added by
// the letter), city, state and ZIP code.
Parts OfficeParts(const Office& office) {
    Parts parts;
    parts.known = true;
    const auto address = office.find("address");
    if (address != office.end()) parts.street = address->second;
    parts.city = office.at("city");
    parts.state = office.at("state");
    parts.zip5 = office.at("zip").substr(0, 5);
    return parts;
}

std::vector<Line> Letter(const Office& office, int n) {
    static constexpr std::array<const char*, 12> kMonths = {
        "January", "February", "March",     "April",   "May",      "June",
        "July",    "August",   "September", "October", "November", "December"};
    const std::string order = std::to_string(10000 + (n * 7919) % 90000);
    const std::string zip = office.at("zip");
    auto field = [&](const char* key) {
        const auto at = office.find(key);
        return at == office.end() ? std::string() : at->second;
    };
    std::vector<Line> lines = {
        {"Quenbry Supply Co.", false},
        {"Order Department, Suite " + std::to_string(100 + n % 900), false},
        {"Tel 202-555-" + std::to_string(1000 + n % 9000), false},
        {"", false},
        {std::string(kMonths[n % 12]) + " " + std::to_string(1 + n % 28) + ", 2026", false},
        {"", false},
        {"Order number " + order, false},
        {"", false},
        {"District Office", false},
    };
    Parts parts = OfficeParts(office);
    for (const char* key : {"building", "address", "suite"}) {
        std::string value = field(key);
        if (value.empty()) continue;
        if (std::string_view(key) == "suite" && !value.empty() &&
            value.find_first_not_of("0123456789") == std::string::npos) {
            value = "Suite " + value;  // a bare number is a suite
        }
        if (std::string_view(key) == "suite" && !parts.street.empty()) {
            parts.street += ", " + value;
        }
        lines.push_back({value, EndsWith(value, " " + zip)});
        if (lines.back().realZipLine) parts.known = false;  // a whole address on one line
    }
    lines.push_back({CityLine(office, n), true, parts});
    for (const Line& line : std::vector<Line>{
             {"", false},
             {"Dear Representative,", false},
             {"", false},
             {"Please find enclosed the papers for order " + order + ".", false},
             {"Our reference is 2026-" + std::to_string(1000 + n % 9000), false},
             {"-----", false},
             {"Call us at 202-555-0143 or see page 3", false},
         }) {
        lines.push_back(line);
    }
    if (!field("phone").empty()) lines.push_back({"Phone: " + field("phone"), false});
    if (!field("fax").empty()) lines.push_back({"Fax " + field("fax"), false});
    lines.push_back({"", false});
    lines.push_back({"Sincerely,", false});
    lines.push_back({"Page 1 of " + std::to_string(1 + n % 3), false});
    return lines;
}

// A city line as people write it (the second set): the office's city, state and ZIP code
// in one of sixteen forms. `street` is set when the form puts the street address on the
// same line, which the letter then leaves out of its block.
std::string WrittenCityLine(const Office& office, int n, bool& street) {
    std::string city = office.at("city");
    const std::string& state = office.at("state");
    const std::string& zip = office.at("zip");
    const auto name = kStateNames.find(state);
    const std::string stateName = name == kStateNames.end() ? state : name->second;
    const auto lower = [](std::string text) {
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    const auto upper = [](std::string text) {
        for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return text;
    };
    const std::string mixed = state.substr(0, 1) + lower(state.substr(1));
    street = false;
    switch (n % 16) {
        case 0:
            return city + ", " + mixed + " " + zip;
        case 1:
            return lower(city) + " " + lower(state) + " " + zip;
        case 2:
            return city + ", " + zip;
        case 3: {
            const auto address = office.find("address");
            if (address == office.end() || address->second.empty()) return city + ", " + zip;
            street = true;
            return address->second + ", " + city + ", " + zip;
        }
        case 4:
            return city + ", " + state + " " + zip + " USA";
        case 5:
            return lower(city) + ", " + lower(state) + " " + zip + ", usa";
        case 6:
            return city + ", " + state + " " + zip + ".";
        case 7:
            return city + ", " + state + " " + zip + ",";
        case 8: {
            // 9 digits: the office's ZIP+4 without its hyphen, or a made-up extension.
            std::string nine = zip.size() == 10 ? zip.substr(0, 5) + zip.substr(6)
                                                : zip + std::to_string(1000 + (n * 37) % 9000);
            return city + ", " + state + " " + nine;
        }
        case 9: {
            std::string split = upper(stateName);
            const std::size_t space = split.find(' ');
            if (space != std::string::npos) split.insert(space, ",");
            return upper(city) + ", " + split + " " + zip;
        }
        case 10:
            return city + ", " + state + " " + zip + " UNITED STATES";
        case 11:
            return city + ", " + state + " " + zip + " US";
        default:
            return CityLine(office, n);
    }
}

// The lines of the copyright files and which of them end an address.
struct Prose {
    std::vector<Line> lines;
    std::size_t next = 0;  // where the next letter's body starts
};

std::set<std::string> ReadLabels(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    std::set<std::string> labels;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) labels.insert(line);
    }
    return labels;
}

std::string Trimmed(std::string_view text) {
    const std::size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string_view::npos) return {};
    const std::size_t end = text.find_last_not_of(" \t\r");
    return std::string(text.substr(begin, end + 1 - begin));
}

Prose ReadCopyrightFiles(const std::string& docs, const std::set<std::string>& labels) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(docs, error)) {
        const std::filesystem::path file = entry.path() / "copyright";
        if (std::filesystem::is_regular_file(file, error)) files.push_back(file);
    }
    std::sort(files.begin(), files.end());
    Prose prose;
    for (const std::filesystem::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            const bool real = labels.count(Trimmed(line)) > 0;
            prose.lines.push_back({std::move(line), real});
        }
    }
    return prose;
}

class Taken : public RowSink, public Yielder, public ErrorReporter {
  public:
    void AppendRow(std::string_view) override {}
    void AppendScannedRow(std::string_view, const RowOrigin& origin) override {
        lines.push_back(origin.line);
    }
    void Yield() override {}
    void Report(const ErrorReportEntry&) override {}
    std::vector<std::uint64_t> lines;
};

struct Score {
    long found = 0;
    long right = 0;
};

// How often the strict rule's parts are right, over the real ZIP lines it found whose parts
// are known.
struct PartsScore {
    long checked = 0;
    long street = 0, city = 0, state = 0, zip5 = 0;
    long all = 0;  // street, city, state and zip5 all right
};

std::string Lowered(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lowered;
}

bool SameText(std::string_view a, std::string_view b) {
    return Lowered(a) == Lowered(b);
}

// Whether a street starts with its house number, in digits or, as the parser reads a number
// written as a word ("Nine Park Avenue" is number 9), in a word.
bool StartsWithNumber(const std::string& street, const std::string& number) {
    static const char* const kWords[] = {"one", "two",   "three", "four", "five",
                                         "six", "seven", "eight", "nine", "ten"};
    if (street.rfind(number, 0) == 0) return true;
    for (int n = 1; n <= 10; ++n) {
        const std::string word = std::string(kWords[n - 1]) + ' ';
        if (number == std::to_string(n) && street.rfind(word, 0) == 0) return true;
    }
    return false;
}

// One set's lines and both rules' scores on them.
struct Set {
    bool showMisses = false;  // print the strict rule's misses and wrong takes
    long lines = 0;
    long real = 0;
    Score scores[2];

    void Add(const std::vector<Line>& text) {
        std::string bytes;
        for (const Line& line : text) {
            bytes += line.text;
            bytes += '\n';
            real += line.realZipLine;
        }
        lines += static_cast<long>(text.size());
        const FileLines fileLines(bytes);
        for (const bool strict : {false, true}) {
            Taken taken;
            FixedModeSource mode(1, "0", "0", strict);
            Trap trap(taken, "zip_rule_accuracy");
            ScanContext context{mode, taken, taken, trap,
                                strict ? ZipRule::Strict : ZipRule::Plain};
            ExtractAddressLines(fileLines, false, context);
            std::vector<bool> took(text.size());
            for (const std::uint64_t line : taken.lines) {
                ++scores[strict].found;
                scores[strict].right += text[line - 1].realZipLine;
                took[line - 1] = true;
                if (strict && text[line - 1].realZipLine && text[line - 1].parts.known) {
                    ScoreParts(fileLines, static_cast<std::size_t>(line - 1), text[line - 1].parts);
                }
                if (strict && showMisses && !text[line - 1].realZipLine) {
                    std::printf("strict took:   %s\n", text[line - 1].text.c_str());
                }
            }
            for (std::size_t i = 0; strict && showMisses && i < text.size(); ++i) {
                if (text[i].realZipLine && !took[i]) {
                    std::printf("strict missed: %s\n", text[i].text.c_str());
                }
            }
        }
    }

    PartsScore parts;

    void ScoreParts(const FileLines& fileLines, std::size_t index, const Parts& expected) {
        Address::AddressParts got;
        ++parts.checked;
        if (!Address::ReadAddress(Zip::ContextAt(fileLines, index), got)) return;
        std::string street(got.street);
        if (!got.unit.empty()) street += ", " + std::string(got.unit);
        const bool streetRight =
            expected.streetByName
                // no number: a PO box, which the parser does not name as a street
                ? (expected.number.empty()
                       ? true
                       : StartsWithNumber(Lowered(street), Lowered(expected.number)) &&
                             Lowered(street).find(Lowered(expected.name)) != std::string::npos)
                : SameText(street, expected.street);
        const bool cityRight = SameText(got.city, expected.city);
        const bool stateRight = got.state == expected.state;
        const bool zipRight = std::string_view(got.zip5) == expected.zip5;
        parts.street += streetRight;
        parts.city += cityRight;
        parts.state += stateRight;
        parts.zip5 += zipRight;
        parts.all += streetRight && cityRight && stateRight && zipRight;
        if (showMisses && !(streetRight && cityRight && stateRight && zipRight)) {
            std::printf(
                "parts wrong:   %s | street '%s' city '%.*s' state '%.*s' zip5 '%s' | "
                "expected '%s' '%s' '%s' '%s'\n",
                std::string(fileLines[index]).c_str(), street.c_str(),
                static_cast<int>(got.city.size()), got.city.data(),
                static_cast<int>(got.state.size()), got.state.data(), got.zip5,
                expected.streetByName ? (expected.number + " " + expected.name).c_str()
                                      : expected.street.c_str(),
                expected.city.c_str(), expected.state.c_str(), expected.zip5.c_str());
        }
    }

    void Print(const char* title) const {
        std::printf("%s: %ld lines, %ld real ZIP lines\n", title, lines, real);
        std::printf("%-8s %8s %8s %10s %8s\n", "rule", "found", "real", "precision", "recall");
        for (const bool strict : {false, true}) {
            const Score& s = scores[strict];
            std::printf("%-8s %8ld %8ld %10.4f %8.4f\n", strict ? "strict" : "default", s.found,
                        s.right, s.found ? double(s.right) / double(s.found) : 0.0,
                        real ? double(s.right) / double(real) : 0.0);
        }
        if (parts.checked > 0) {
            const auto share = [&](long n) { return double(n) / double(parts.checked); };
            std::printf(
                "parts of the %ld found with known parts: street %.4f, city %.4f, state "
                "%.4f, zip5 %.4f, all four %.4f\n",
                parts.checked, share(parts.street), share(parts.city), share(parts.state),
                share(parts.zip5), share(parts.all));
        }
        std::printf("\n");
    }
};

std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(
            line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

std::vector<std::string> ReadLines(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path.string());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
    }
    return lines;
}

// 4. Real files labelled by hand (bench/data/real: the files and labels.tsv), each a set
// of its own lines.
std::vector<std::vector<Line>> ReadRealFiles(const std::filesystem::path& folder) {
    std::map<std::string, std::map<std::size_t, Parts>> labels;
    for (const std::string& line : ReadLines(folder / "labels.tsv")) {
        if (line.empty() || line[0] == '#') continue;
        const std::vector<std::string> f = SplitTabs(line);
        if (f.size() != 6) throw std::runtime_error("bad label: " + line);
        Parts parts;
        parts.known = true;
        parts.street = f[2];
        parts.city = f[3];
        parts.state = f[4];
        parts.zip5 = f[5];
        labels[f[0]][std::stoul(f[1])] = parts;
    }
    std::vector<std::vector<Line>> files;
    for (const auto& [name, lines] : labels) {
        std::vector<Line> text;
        for (const std::string& line : ReadLines(folder / name)) {
            const auto label = lines.find(text.size() + 1);
            text.push_back(
                {line, label != lines.end(), label != lines.end() ? label->second : Parts{}});
        }
        files.push_back(std::move(text));
    }
    return files;
}

// 5. A public address parser's test addresses (bench/data/parser-test-addresses.tsv): each
// one a file of one line; real where the parser reads a US ZIP code in it.
std::vector<Line> ReadParserCases(const std::filesystem::path& path) {
    std::vector<Line> cases;
    for (const std::string& line : ReadLines(path)) {
        if (line.empty() || line[0] == '#') continue;
        const std::vector<std::string> f = SplitTabs(line);
        if (f.size() != 13) throw std::runtime_error("bad case: " + line);
        Parts parts;
        parts.known = true;
        parts.streetByName = true;
        parts.number = f[2];
        parts.name = f[4];
        parts.city = f[9];
        parts.state = f[10];
        parts.zip5 = f[11].substr(0, 5);
        // The parser keeps some US addresses among its Canadian ones: a US ZIP code decides.
        const bool real =
            f[11].size() >= 5 && std::all_of(f[11].begin(), f[11].begin() + 5,
                                             [](char c) { return c >= '0' && c <= '9'; });
        cases.push_back({f[1], real, real ? parts : Parts{}});
    }
    return cases;
}

// 6. The one-line office addresses of the legislators file of the shared corpus
// ("311 HART SENATE OFFICE BUILDING WASHINGTON DC 20510"), each different one once: the
// street is what comes before the city.
std::vector<Line> ReadOneLineAddresses(const std::filesystem::path& path) {
    std::set<std::string> seen;
    std::vector<Line> lines;
    const std::string key = "address: ";
    for (const std::string& line : ReadLines(path)) {
        const std::size_t at = line.find(key);
        if (at == std::string::npos || line.find_first_not_of(' ') != at) continue;
        std::string text = line.substr(at + key.size());
        if (!seen.insert(text).second) continue;
        Parts parts;
        const std::string lowered = Lowered(text);
        const std::size_t city = lowered.rfind("washington");
        const std::size_t zip = text.find_last_of(' ');
        if (city != std::string::npos && zip != std::string::npos) {
            parts.known = true;
            std::string street = text.substr(0, city);
            while (!street.empty() &&
                   (street.back() == ' ' || street.back() == ';' || street.back() == ',')) {
                street.pop_back();
            }
            parts.street = street;
            parts.city = text.substr(city, 10);
            parts.state = "DC";
            parts.zip5 = text.substr(zip + 1, 5);
        }
        lines.push_back({text, true, parts});
    }
    return lines;
}

void WriteLetter(const std::string& folder, int number, const std::vector<Line>& letter) {
    char name[32];
    std::snprintf(name, sizeof name, "letter%05d.txt", number);
    std::ofstream out(std::filesystem::path(folder) / name, std::ios::binary);
    for (const Line& line : letter) out << line.text << '\n';
}

}  // namespace

int main(int argc, char** argv) {
    std::string path = TARNWELL_DISTRICT_OFFICES;
    std::string labelsPath = TARNWELL_ADDRESS_LABELS;
    std::string docs = "/usr/share/doc";
    std::string letters;
    bool misses = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--letters" && i + 1 < argc) {
            letters = argv[++i];
        } else if (argument == "--labels" && i + 1 < argc) {
            labelsPath = argv[++i];
        } else if (argument == "--misses") {
            misses = true;
        } else if (argument == "--docs" && i + 1 < argc) {
            docs = argv[++i];
        } else {
            path = argument;
        }
    }
    if (path.empty()) {
        std::fprintf(stderr, "zip_rule_accuracy: name the district offices YAML file\n");
        return 2;
    }
    std::vector<Office> offices;
    Prose prose;
    try {
        offices = ReadOffices(path);
        if (!labelsPath.empty()) prose = ReadCopyrightFiles(docs, ReadLabels(labelsPath));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zip_rule_accuracy: %s\n", e.what());
        return 2;
    }
    if (!letters.empty()) std::filesystem::create_directories(letters);

    long skipped = 0;
    int written = 0;
    Set offices1, written2;
    offices1.showMisses = written2.showMisses = misses;
    for (std::size_t n = 0; n < offices.size(); ++n) {
        const Office& office = offices[n];
        if (office.count("city") == 0 || office.count("state") == 0 || office.count("zip") == 0 ||
            office.at("zip").empty()) {
            ++skipped;  // no ZIP code to find
            continue;
        }
        const std::vector<Line> letter = Letter(office, static_cast<int>(n));
        offices1.Add(letter);
        if (!letters.empty()) WriteLetter(letters, ++written, letter);

        // The same office, its last line as people write it, among real prose.
        bool street = false;
        const std::string cityLine = WrittenCityLine(office, static_cast<int>(n), street);
        std::vector<Line> second;
        for (const Line& line : letter) {
            const bool cityLineHere =
                line.realZipLine && line.text == CityLine(office, static_cast<int>(n));
            if (cityLineHere) {
                Parts parts = line.parts;
                if (n % 16 == 2 || n % 16 == 3) parts.state.clear();  // written without it
                if (street) parts.street = office.at("address");
                second.push_back({cityLine, true, parts});
            } else if (street && line.text == office.at("address")) {
                continue;  // on the city line
            } else if (line.text == "Dear Representative," && !prose.lines.empty()) {
                second.push_back(line);
                for (int k = 0; k < 12; ++k) {
                    second.push_back(prose.lines[prose.next]);
                    prose.next = (prose.next + 1) % prose.lines.size();
                }
            } else {
                second.push_back(line);
            }
        }
        written2.Add(second);
        if (!letters.empty()) WriteLetter(letters, ++written, second);
    }

    std::printf("%zu offices, %ld without a ZIP code skipped\n\n", offices.size(), skipped);
    offices1.Print("1. district-office letters");
    written2.Print("2. the same, last lines as people write them, among copyright-file prose");
    if (!prose.lines.empty()) {
        Set copyright;
        copyright.showMisses = misses;
        copyright.Add(prose.lines);
        copyright.Print("3. copyright files as they are");
    } else {
        std::printf("3. copyright files: no labels or no files in %s\n", docs.c_str());
    }
    try {
        const std::filesystem::path data = std::filesystem::path(TARNWELL_BENCH_DATA);
        Set real;
        real.showMisses = misses;
        for (const std::vector<Line>& file : ReadRealFiles(data / "real")) real.Add(file);
        real.Print("4. licence, notice and script files labelled by hand");
        Set parser;
        parser.showMisses = misses;
        for (const Line& line : ReadParserCases(data / "parser-test-addresses.tsv")) {
            parser.Add({line});
        }
        parser.Print("5. a public address parser's test addresses, one file each");
        Set oneLine;
        oneLine.showMisses = misses;
        const std::filesystem::path current =
            std::filesystem::path(path).parent_path() / "legislators-current.yaml";
        if (std::filesystem::exists(current)) {
            oneLine.Add(ReadOneLineAddresses(current));
            oneLine.Print("6. one-line office addresses of the legislators file");
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zip_rule_accuracy: %s\n", e.what());
        return 2;
    }
    return 0;
}
