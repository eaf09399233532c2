// Path folding of the input list and the scrambling of the recorded sample list.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/Main.h"
#include "inputs/Cp1252.h"
#include "inputs/Samples.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

std::string WithoutSeparators(std::string_view path) {
    std::string rest;
    for (char c : path) {
        if (c != tarnwell::Main::kPathSeparator) rest.push_back(c);
    }
    return rest;
}

struct NoYield : tarnwell::Yielder {
    void Yield() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    // Folding only removes separators, never adds or moves anything else.
    const std::string folded = tarnwell::Main::NormalizeBackslashes(input);
    Check(folded.size() <= input.size());
    Check(WithoutSeparators(folded) == WithoutSeparators(input));
    if (input.rfind("//", 0) == 0) Check(folded.rfind("//", 0) == 0 && folded.rfind("///", 0) != 0);

    // Scrambling keeps the length in characters and unscrambling gives the text back, for
    // every text of Windows-1252 codes 1 to 255 and any key of letters.
    if (size < 2) return 0;
    std::string key;
    for (std::size_t i = 0; i < 1 + data[0] % 8; ++i)
        key.push_back(char('a' + (data[i % size] % 26)));
    std::string codes;
    for (std::size_t i = 1; i < size && codes.size() < 2000; ++i) {
        if (data[i] != 0) codes.push_back(static_cast<char>(data[i]));
    }
    const std::string text = tarnwell::cp1252::Decode(codes);
    NoYield yielder;
    const std::string scrambled = tarnwell::ScrambleText(text, key, yielder);
    Check(tarnwell::cp1252::Encode(scrambled).size() == codes.size());
    Check(tarnwell::UnscrambleText(scrambled, key, yielder) == text);
    return 0;
}
