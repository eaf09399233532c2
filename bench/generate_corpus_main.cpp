// Writes a deterministic synthetic corpus.
//   generate-corpus SIZE [FILE]                      one file (SIZE takes K, M, G)
//   generate-corpus --folder COUNT MIN MAX DIR        COUNT files of MIN to MAX bytes each,
//                                                     spread over 100 subfolders of DIR
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/CorpusGenerator.h"

namespace {

std::size_t ParseSize(const char* text) {
    char* end = nullptr;
    std::size_t size = std::strtoull(text, &end, 10);
    switch (end && *end ? *end : ' ') {
        case 'G':
            size <<= 10;
            [[fallthrough]];
        case 'M':
            size <<= 10;
            [[fallthrough]];
        case 'K':
            size <<= 10;
            break;
        default:
            break;
    }
    return size;
}

bool WriteFile(const std::string& path, const std::string& text) {
    FILE* out = std::fopen(path.c_str(), "wb");
    const bool ok = out && std::fwrite(text.data(), 1, text.size(), out) == text.size();
    return out && std::fclose(out) == 0 && ok;
}

// Cuts one long corpus into files at line ends, so each file is whole letters and lists.
int Folder(std::size_t count, std::size_t low, std::size_t high, const std::string& dir) {
    const std::string text = tarnwell::bench::GenerateCorpus(count * (low + high) / 2 + high);
    ::mkdir(dir.c_str(), 0755);
    std::size_t at = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string sub = dir + "/d" + std::to_string(i % 100);
        ::mkdir(sub.c_str(), 0755);
        const std::size_t want = low + (high > low ? (i * 7919) % (high - low) : 0);
        std::size_t end = text.find('\n', std::min(text.size(), at + want));
        end = end == std::string::npos ? text.size() : end + 1;
        if (at >= text.size()) at = 0, end = text.find('\n', want) + 1;
        if (!WriteFile(sub + "/letter" + std::to_string(i) + ".txt", text.substr(at, end - at))) {
            std::perror(dir.c_str());
            return 1;
        }
        at = end;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 6 && std::string(argv[1]) == "--folder") {
        return Folder(std::strtoull(argv[2], nullptr, 10), ParseSize(argv[3]), ParseSize(argv[4]),
                      argv[5]);
    }
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: generate-corpus SIZE[K|M|G] [FILE]\n"
                     "       generate-corpus --folder COUNT MIN MAX DIR\n");
        return 2;
    }
    const std::string text = tarnwell::bench::GenerateCorpus(ParseSize(argv[1]));
    if (argc > 2 ? !WriteFile(argv[2], text)
                 : std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) {
        std::perror(argc > 2 ? argv[2] : "stdout");
        return 1;
    }
    return 0;
}
