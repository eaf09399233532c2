/*
 * Scrambles and unscrambles text with a cycling key over byte codes 1 to 255, and stores the list
 * of sample files that way under Settings' Snapshot. RecordSampleList joins the Samples folder's
 * files with '|' and stores the scrambled list. LoadSampleFiles unscrambles it and appends each
 * recorded path that exists and is not yet listed. Each scrambled code result goes through
 * cp1252::Decode, so that Encode gives the codes back when the text is read.
 */
#include "inputs/Samples.h"

#include "engine/Main.h"
#include "engine/ProcedureTags.h"
#include "engine/Text.h"
#include "inputs/AddFolder.h"
#include "inputs/Cp1252.h"
#include "inputs/Settings.h"

namespace tarnwell {
namespace {

constexpr char kSeparator = Main::kPathSeparator;
constexpr char kSampleDelimiter = '|';

// Wraps by 255, not 256, so that 0 never appears: 200 + 100 = 300 becomes 45.
int AddCodes(int c, int k) {
    int v = c + k;
    if (v > 255) v -= 255;
    return v;
}

// Undoes AddCodes: 45 - 100 = -55 becomes 200.
int SubtractCodes(int c, int k) {
    int v = c - k;
    if (v < 1) v += 255;
    return v;
}

// Walks the codes (bytes 1 to 255) with the key's, cycling through the key.
template <class Combine>
std::string TransformCodes(std::string_view codes, std::string_view key, Yielder& yielder,
                           Combine combine) {
    // The limit applies to the codes, which for a sample list are the UTF-8 bytes, so a path in a
    // non-Latin script reaches it sooner than its character count suggests.
    if (codes.size() > kMaxScrambleLength) throw Failure("Overflow");
    const std::string keyCodes = cp1252::Encode(key);
    std::string result;
    result.reserve(codes.size());
    std::size_t k = 0;
    for (char c : codes) {
        yielder.Yield();
        // An empty key gives key code 0, so every code passes through unchanged.
        const int keyCode = keyCodes.empty() ? 0 : static_cast<unsigned char>(keyCodes[k]);
        if (!keyCodes.empty()) k = (k + 1) % keyCodes.size();
        result.push_back(static_cast<char>(combine(static_cast<unsigned char>(c), keyCode)));
    }
    return result;
}

}  // namespace

std::string ScrambleText(std::string_view text, std::string_view key, Yielder& yielder) {
    return cp1252::Decode(TransformCodes(cp1252::Encode(text), key, yielder, AddCodes));
}

std::string UnscrambleText(std::string_view text, std::string_view key, Yielder& yielder) {
    return cp1252::Decode(TransformCodes(cp1252::Encode(text), key, yielder, SubtractCodes));
}

std::string ScrambleSampleList(std::string_view list, Yielder& yielder) {
    // The list's own bytes are the codes, with no Encode, so UTF-8 paths are scrambled byte by
    // byte and nothing becomes '?'.
    return cp1252::Decode(TransformCodes(list, kSampleKey, yielder, AddCodes));
}

std::string UnscrambleSampleList(std::string_view stored, Yielder& yielder) {
    // Encode turns the stored characters back into the scrambled codes, because Decode maps every
    // code to a character that Encode returns.
    const std::string codes =
        TransformCodes(cp1252::Encode(stored), kSampleKey, yielder, SubtractCodes);
    std::string list;
    list.reserve(codes.size());
    std::size_t start = 0;
    while (true) {
        const std::size_t end = codes.find(kSampleDelimiter, start);
        // Each path is converted separately, so bytes that are not valid UTF-8 in one path do not
        // change how the others read; the '|' separators themselves are kept.
        list += RowToUtf8(std::string_view(codes).substr(start, end - start));
        if (end == std::string::npos) break;
        list.push_back(kSampleDelimiter);
        start = end + 1;
    }
    return list;
}

SampleFiles::SampleFiles(std::string applicationPath, platform::Services& services,
                         Settings& settings)
    : applicationPath_(std::move(applicationPath)), services_(services), settings_(settings) {}

std::string SampleFiles::SamplesFolder() const {
    return applicationPath_ + kSeparator + "Samples";
}

void SampleFiles::RecordSampleList() {
    const std::string prefix = SamplesFolder() + kSeparator;
    std::string joined;
    for (const std::string& name :
         AddFolder::ListFilesInFolder(services_.files, SamplesFolder(), AddFolder::kAllFiles)) {
        // Every name gets a trailing '|' and the last one is dropped below. An empty folder stores
        // the scramble of the empty text.
        joined += prefix + name + kSampleDelimiter;
    }
    if (!joined.empty()) joined.pop_back();
    settings_.SetSnapshot(ScrambleSampleList(joined, services_.yielder));
}

void SampleFiles::PushButton10_Click(InputListView& list, ErrorReporter& reporter) {
    Trap trap(reporter, tags::kPushButton10);
    trap(100, [&] { LoadSampleFiles(list); });
}

void SampleFiles::LoadSampleFiles(InputListView& list) {
    // When Snapshot is absent, "False" is unscrambled like a stored list, and its result passes
    // the same existence check as any recorded path.
    const std::string recorded =
        UnscrambleSampleList(settings_.Snapshot(kFalse), services_.yielder);
    if (!recorded.empty()) {
        std::size_t start = 0;
        while (true) {
            const std::size_t end = recorded.find(kSampleDelimiter, start);
            const std::string path = recorded.substr(start, end - start);
            // IsInList also sees the paths appended earlier in this loop, so a path recorded twice
            // is added once.
            if (services_.files.PathExists(path) && !Main::IsInList(list, path)) {
                list.Append(path);
            }
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
    // The question is asked even when nothing was appended.
    if (services_.dialogs.Question(kOpenSamplesQuestion) == platform::Answer::Yes) {
        // The folder itself, with a trailing separator; the shell's outcome is not examined.
        services_.shell.Open(SamplesFolder() + kSeparator);
    }
}

}  // namespace tarnwell
