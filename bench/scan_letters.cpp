// OCR of scanned one-page letters: how often the ZIP line is read exactly, how long a page
// takes on one thread, and how much memory the reader holds.
//
// Every n-th district office of the shared corpus becomes a one-page US Letter: a
// letterhead, a date, the office's address block, a short body. Each page is set in
// Helvetica of 10 to 12 points, rendered by poppler at 200, 250 or 300 dpi in gray, turned
// by up to 1.5 degrees either way and given Gaussian noise, then written as PNG, JPEG or TIFF
// as a scanner would, and read back through the program's own conversion (OCR on, one
// thread). A letter counts as read when one line of the text equals its ZIP line, blanks
// aside.
//
//   scan_letters [--letters N] [--write FOLDER] [--misses] [FILE.yaml]
//
// --write keeps the scans (letter-NNN.png/.jpg/.tif) for a look or a run of tarnwell-extract;
// --misses prints each letter whose ZIP line was not read, with what was read instead.
#include <leptonica/allheaders.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/DistrictOffices.h"
#include "engine/documents/Documents.h"
#include "tests/documents/ScanFixtures.h"

#ifndef TARNWELL_DISTRICT_OFFICES
#define TARNWELL_DISTRICT_OFFICES ""
#endif

namespace {

using namespace tarnwell;

// A field of the office, or nothing.
std::string Field(const bench::Office& office, const char* key) {
    const auto at = office.find(key);
    return at == office.end() ? std::string() : at->second;
}

// Text a PDF string and a Type 1 font can hold as it is: printable ASCII, parentheses and
// backslashes escaped; nothing when the text holds anything else.
bool PdfText(const std::string& text, std::string& out) {
    out.clear();
    for (const char c : text) {
        if (c < 0x20 || c > 0x7E) return false;
        if (c == '(' || c == ')' || c == '\\') out += '\\';
        out += c;
    }
    return true;
}

std::string WithoutBlanks(std::string_view text) {
    std::string kept;
    for (const char c : text) {
        if (c != ' ' && c != '\t' && c != '\r') kept += c;
    }
    return kept;
}

struct Letter {
    std::vector<std::string> lines;  // as set in the PDF (escaped)
    std::string zipLine;             // as written
};

// The letter to office `office`, number `n`; nothing when its text is not plain ASCII.
bool MakeLetter(const bench::Office& office, int n, Letter& letter) {
    static const char* const kMonths[] = {"January",   "February", "March",    "April",
                                          "May",       "June",     "July",     "August",
                                          "September", "October",  "November", "December"};
    const std::string city = Field(office, "city"), state = Field(office, "state"),
                      zip = Field(office, "zip");
    if (city.empty() || state.empty() || zip.size() < 5) return false;
    letter.zipLine = city + ", " + state + " " + zip;
    std::vector<std::string> text = {
        "Quenbry Supply Co.",
        "Order Department, Suite " + std::to_string(100 + n % 900),
        "",
        std::string(kMonths[n % 12]) + " " + std::to_string(1 + n % 28) + ", 2026",
        "",
        "District Office",
    };
    for (const char* key : {"building", "address", "suite"}) {
        const std::string value = Field(office, key);
        if (value.empty()) continue;
        const bool number = value.find_first_not_of("0123456789") == std::string::npos;
        text.push_back(std::string(key) == "suite" && number ? "Suite " + value : value);
    }
    text.push_back(letter.zipLine);
    for (const char* line :
         {"", "Dear Representative,", "",
          "Please find enclosed the papers for the order we spoke about last week.",
          "We would be glad to hear from your office before the end of the month.", "",
          "Sincerely,", "", "Quenbry Supply Co."}) {
        text.push_back(line);
    }
    letter.lines.clear();
    for (const std::string& line : text) {
        std::string escaped;
        if (!PdfText(line, escaped)) return false;
        letter.lines.push_back(escaped);
    }
    return true;
}

long KibibytesOf(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int letters = 40;
    bool misses = false;
    std::string writeTo;
    std::string path = TARNWELL_DISTRICT_OFFICES;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--letters" && i + 1 < argc) {
            letters = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--write" && i + 1 < argc) {
            writeTo = argv[++i];
        } else if (arg == "--misses") {
            misses = true;
        } else {
            path = arg;
        }
    }
    if (path.empty()) {
        std::fprintf(stderr, "scan_letters: name the district offices file (FILE.yaml)\n");
        return 2;
    }
    if (!testing::OcrDataInstalled()) {
        std::fprintf(stderr, "scan_letters: the English OCR data is not installed\n");
        return 2;
    }
    std::vector<bench::Office> offices;
    try {
        offices = bench::ReadOffices(path);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "scan_letters: %s\n", e.what());
        return 2;
    }
    if (!writeTo.empty()) std::filesystem::create_directories(writeTo);

    // The scans are made first, so that the memory measured is the reading's alone.
    struct Scan {
        Letter letter;
        std::string name, image;
        int dpi;
        float degrees;
    };
    std::vector<Scan> scans;
    int made = 0;
    const std::size_t step = std::max<std::size_t>(1, offices.size() / std::size_t(letters));
    for (std::size_t o = 0; o < offices.size() && made < letters; o += step) {
        Letter letter;
        if (!MakeLetter(offices[o], made, letter)) continue;
        const int n = made++;
        const int dpi = (n % 3 == 0) ? 300 : (n % 3 == 1 ? 250 : 200);
        const float degrees = static_cast<float>(((n * 37) % 31) - 15) / 10;  // -1.5 .. 1.5
        const int size = 10 + n % 3;
        const testing::PixHolder scan = testing::RenderPage(
            testing::MakeTextPage(letter.lines, 612, 792, size), dpi, degrees, 10);
        static const struct {
            int format;
            const char* extension;
        } kFormats[] = {{IFF_PNG, "png"}, {IFF_JFIF_JPEG, "jpg"}, {IFF_TIFF_LZW, "tif"}};
        const auto& format = kFormats[n % 3];
        const std::string image = testing::WritePix(scan.get(), format.format);
        char name[32];
        std::snprintf(name, sizeof name, "letter-%03d.%s", n, format.extension);
        if (!writeTo.empty()) {
            std::ofstream(std::filesystem::path(writeTo) / name, std::ios::binary) << image;
        }
        scans.push_back({std::move(letter), name, image, dpi, degrees});
    }

    documents::ReadOptions ocr;
    ocr.ocr = true;
    constexpr std::size_t kBudget = std::size_t(1) << 30;
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak from here on
    const long before = KibibytesOf("VmRSS:");
    int read = 0;
    double seconds = 0, firstSeconds = 0, slowest = 0;
    for (std::size_t n = 0; n < scans.size(); ++n) {
        const Scan& scan = scans[n];
        const Letter& letter = scan.letter;
        const char* name = scan.name.c_str();
        const auto start = std::chrono::steady_clock::now();
        std::string text;
        try {
            text = documents::ConvertToText(scan.image, scan.name, kBudget, {}, ocr).value_or("");
        } catch (const std::exception& e) {
            std::fprintf(stderr, "scan_letters: %s: %s\n", name, e.what());
            return 2;
        }
        const double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (n == 0) {
            firstSeconds = took;  // with the making of the reader
        } else {
            seconds += took;
            slowest = std::max(slowest, took);
        }
        bool found = false;
        const std::string wanted = WithoutBlanks(letter.zipLine);
        std::size_t from = 0;
        while (from < text.size() && !found) {
            std::size_t end = text.find('\n', from);
            if (end == std::string::npos) end = text.size();
            found = WithoutBlanks(std::string_view(text).substr(from, end - from)) == wanted;
            from = end + 1;
        }
        if (found) {
            ++read;
        } else if (misses) {
            std::printf("missed %s (%d dpi, %.1f degrees): %s\n%s\n", name, scan.dpi, scan.degrees,
                        letter.zipLine.c_str(), text.c_str());
        }
    }
    const long peak = KibibytesOf("VmHWM:");
    std::printf("letters: %d (US Letter, 200/250/300 dpi, skew up to 1.5 degrees, noise)\n", made);
    std::printf("ZIP line read exactly (blanks aside): %d of %d (%.1f%%)\n", read, made,
                made ? 100.0 * read / made : 0.0);
    std::printf("first page, with the making of the reader: %.2f s\n", firstSeconds);
    if (made > 1) {
        std::printf("per page after it, one thread: mean %.2f s, slowest %.2f s\n",
                    seconds / (made - 1), slowest);
    }
    std::printf(
        "memory: resident %.0f MiB before the first page, peak while reading %.0f MiB "
        "(+%.0f MiB)\n",
        before / 1024.0, peak / 1024.0, (peak - before) / 1024.0);
    return made > 0 ? 0 : 1;
}
