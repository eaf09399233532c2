// Writes a deterministic synthetic corpus: generate-corpus SIZE [FILE]. SIZE takes K, M, G.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/CorpusGenerator.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: generate-corpus SIZE[K|M|G] [FILE]\n");
        return 2;
    }
    char* end = nullptr;
    std::size_t size = std::strtoull(argv[1], &end, 10);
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
    const std::string text = tarnwell::bench::GenerateCorpus(size);
    FILE* out = argc > 2 ? std::fopen(argv[2], "wb") : stdout;
    if (!out || std::fwrite(text.data(), 1, text.size(), out) != text.size() ||
        std::fclose(out) != 0) {
        std::perror(argc > 2 ? argv[2] : "stdout");
        return 1;
    }
    return 0;
}
