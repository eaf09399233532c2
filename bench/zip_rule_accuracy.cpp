// Precision and recall of the two ZIP rules on letters built from real US office addresses.
//
// Every district office of the congressional district offices file becomes one letter:
// a letterhead, a date, an order number, the office's address block, a body with phone and
// fax numbers, references and a page footer. The address block's lines come from the
// file's fields; a line is labelled a real ZIP line when it ends in the office's own ZIP
// code (the city line, or an address field that already holds city, state and ZIP). The
// scan runs in mode 1 with each rule, and every line it takes is compared with the label.
//
//   zip_rule_accuracy [FILE.yaml] [--letters FOLDER]
//
// --letters also writes the letters, one file each, for a look or a run of tarnwell-extract.
#include <yaml.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ModeSource.h"
#include "engine/Scan.h"

#ifndef TARNWELL_DISTRICT_OFFICES
#define TARNWELL_DISTRICT_OFFICES ""
#endif

namespace {

using namespace tarnwell;
using Office = std::map<std::string, std::string>;

// The offices of the file: every mapping under a person's "offices", as text fields.
std::vector<Office> ReadOffices(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) throw std::runtime_error("cannot open " + path);
    yaml_parser_t parser;
    yaml_document_t document;
    yaml_parser_initialize(&parser);
    yaml_parser_set_input_file(&parser, file);
    const bool loaded = yaml_parser_load(&parser, &document) != 0;
    yaml_parser_delete(&parser);
    std::fclose(file);
    if (!loaded) throw std::runtime_error("cannot parse " + path);

    const auto text = [&](yaml_node_t* node) {
        if (!node || node->type != YAML_SCALAR_NODE) return std::string();
        return std::string(reinterpret_cast<const char*>(node->data.scalar.value),
                           node->data.scalar.length);
    };
    const auto valueOf = [&](yaml_node_t* mapping, std::string_view key) -> yaml_node_t* {
        if (!mapping || mapping->type != YAML_MAPPING_NODE) return nullptr;
        for (yaml_node_pair_t* pair = mapping->data.mapping.pairs.start;
             pair < mapping->data.mapping.pairs.top; ++pair) {
            if (text(yaml_document_get_node(&document, pair->key)) == key) {
                return yaml_document_get_node(&document, pair->value);
            }
        }
        return nullptr;
    };
    const auto items = [&](yaml_node_t* sequence) {
        std::vector<yaml_node_t*> nodes;
        if (!sequence || sequence->type != YAML_SEQUENCE_NODE) return nodes;
        for (yaml_node_item_t* item = sequence->data.sequence.items.start;
             item < sequence->data.sequence.items.top; ++item) {
            nodes.push_back(yaml_document_get_node(&document, *item));
        }
        return nodes;
    };

    std::vector<Office> offices;
    for (yaml_node_t* person : items(yaml_document_get_root_node(&document))) {
        for (yaml_node_t* office : items(valueOf(person, "offices"))) {
            Office fields;
            for (yaml_node_pair_t* pair = office->data.mapping.pairs.start;
                 pair < office->data.mapping.pairs.top; ++pair) {
                fields[text(yaml_document_get_node(&document, pair->key))] =
                    text(yaml_document_get_node(&document, pair->value));
            }
            offices.push_back(std::move(fields));
        }
    }
    yaml_document_delete(&document);
    return offices;
}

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

struct Line {
    std::string text;
    bool realZipLine;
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
    for (const char* key : {"building", "address", "suite"}) {
        std::string value = field(key);
        if (value.empty()) continue;
        if (std::string_view(key) == "suite" && !value.empty() &&
            value.find_first_not_of("0123456789") == std::string::npos) {
            value = "Suite " + value;  // a bare number is a suite
        }
        lines.push_back({value, EndsWith(value, " " + zip)});
    }
    lines.push_back({CityLine(office, n), true});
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

}  // namespace

int main(int argc, char** argv) {
    std::string path = TARNWELL_DISTRICT_OFFICES;
    std::string letters;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--letters" && i + 1 < argc) {
            letters = argv[++i];
        } else {
            path = argument;
        }
    }
    if (path.empty()) {
        std::fprintf(stderr, "zip_rule_accuracy: name the district offices YAML file\n");
        return 2;
    }
    std::vector<Office> offices;
    try {
        offices = ReadOffices(path);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zip_rule_accuracy: %s\n", e.what());
        return 2;
    }
    if (!letters.empty()) std::filesystem::create_directories(letters);

    long lineCount = 0;
    long realLines = 0;
    long skipped = 0;
    int written = 0;
    Score scores[2];
    for (std::size_t n = 0; n < offices.size(); ++n) {
        const Office& office = offices[n];
        if (office.count("city") == 0 || office.count("state") == 0 || office.count("zip") == 0 ||
            office.at("zip").empty()) {
            ++skipped;  // no ZIP code to find
            continue;
        }
        const std::vector<Line> letter = Letter(office, static_cast<int>(n));
        std::string text;
        for (const Line& line : letter) {
            text += line.text;
            text += '\n';
            realLines += line.realZipLine;
        }
        lineCount += static_cast<long>(letter.size());
        if (!letters.empty()) {
            char name[32];
            std::snprintf(name, sizeof name, "letter%04d.txt", ++written);
            std::ofstream(std::filesystem::path(letters) / name, std::ios::binary) << text;
        }
        const FileLines lines(text);
        for (const bool strict : {false, true}) {
            Taken taken;
            FixedModeSource mode(1, "0", "0", strict);
            Trap trap(taken, "zip_rule_accuracy");
            ScanContext context{mode, taken, taken, trap,
                                strict ? ZipRule::Strict : ZipRule::Plain};
            ExtractAddressLines(lines, false, context);
            for (const std::uint64_t line : taken.lines) {
                ++scores[strict].found;
                scores[strict].right += letter[line - 1].realZipLine;
            }
        }
    }

    std::printf(
        "%zu offices, %ld without a ZIP code skipped: %zu letters, %ld lines, "
        "%ld real ZIP lines\n\n",
        offices.size(), skipped, offices.size() - static_cast<std::size_t>(skipped), lineCount,
        realLines);
    std::printf("%-8s %8s %8s %10s %8s\n", "rule", "found", "real", "precision", "recall");
    for (const bool strict : {false, true}) {
        const Score& s = scores[strict];
        std::printf("%-8s %8ld %8ld %10.4f %8.4f\n", strict ? "strict" : "default", s.found,
                    s.right, s.found ? double(s.right) / double(s.found) : 0.0,
                    realLines ? double(s.right) / double(realLines) : 0.0);
    }
    return 0;
}
