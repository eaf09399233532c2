#pragma once

#include <string>
#include <string_view>

#include "engine/Errors.h"
#include "engine/Scan.h"
#include "inputs/InputListView.h"
#include "platform/Platform.h"

namespace tarnwell {

class Settings;

// The key of the recorded sample list.
inline constexpr std::string_view kSampleKey = "marigold";
// The longest text the scrambling takes; its character counter is a signed 16-bit one.
inline constexpr std::size_t kMaxScrambleLength = 32767;
inline constexpr const char* kOpenSamplesQuestion =
    "Would you like this software to open the folder where these sample files are stored (so "
    "that you can view them before working with them)?";

// Adds the key's Windows-1252 codes to the text's, wrapping above 255 by 255, so no code
// of the result is 0. Both texts are UTF-8; the result is the UTF-8 of the Windows-1252
// characters of the scrambled codes, which survives any store that keeps text. A
// character Windows-1252 lacks counts as '?'. Yields once per character; throws Failure
// for a text longer than 32,767 characters.
std::string ScrambleText(std::string_view text, std::string_view key, Yielder& yielder);
// The inverse for texts of codes 1 to 255 and a key of letters.
std::string UnscrambleText(std::string_view text, std::string_view key, Yielder& yielder);

// The stored form of a sample list ("|" between the paths): the list's bytes are the
// codes that are scrambled with the sample key, so a path in any script is kept whole.
std::string ScrambleSampleList(std::string_view list, Yielder& yielder);
// The list back from its stored form. Each path's codes are its UTF-8 bytes when they are
// valid UTF-8, else the Windows-1252 codes of a list recorded from those characters, so
// every ASCII and Windows-1252 list stored before reads as it did.
std::string UnscrambleSampleList(std::string_view stored, Yielder& yielder);

// The example files of the Samples folder beside the program: recorded once, in scrambled
// form, under "Snapshot"; loaded into the input list on request.
class SampleFiles {
  public:
    SampleFiles(std::string applicationPath, platform::Services& services, Settings& settings);

    // Records the files of the Samples folder. No report of its own: failures go up to
    // the start-up's trap, and "Snapshot" then keeps its old value.
    void RecordSampleList();
    // "Load Sample/Example Files".
    void PushButton10_Click(InputListView& list, ErrorReporter& reporter);
    // Appends the recorded samples that exist and are not listed, then offers to open
    // the folder. No report of its own.
    void LoadSampleFiles(InputListView& list);

    std::string SamplesFolder() const;

  private:
    std::string applicationPath_;
    platform::Services& services_;
    Settings& settings_;
};

}  // namespace tarnwell
