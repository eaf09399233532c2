#pragma once

#include <string>
#include <string_view>

#include "platform/Platform.h"

namespace tarnwell {

// The complete table of settings keys: every key the program reads or writes, and the
// text a read returns when the key is absent. No key is ever deleted.
namespace keys {
inline constexpr const char* kText1 = "Text1";
inline constexpr const char* kText2 = "Text2";
inline constexpr const char* kExtension = "Extension";
inline constexpr const char* kLastFolder = "LastFolder";
inline constexpr const char* kSnapshot = "Snapshot";
inline constexpr const char* kStrictZip = "StrictZip";
// "Option1" to "Option10".
std::string Option(int n);
}  // namespace keys

namespace defaults {
inline constexpr const char* kOption1 = "1";      // selected
inline constexpr const char* kOtherOption = "0";  // not selected
inline constexpr const char* kText = "5";
inline constexpr const char* kExtension = "txt";
inline constexpr const char* kLastFolder = "";
inline constexpr const char* kStrictZip = "False";
}  // namespace defaults

inline constexpr const char* kTrue = "True";
inline constexpr const char* kFalse = "False";

// The one owner of the settings store: typed accessors over the key table, so that no
// caller spells a key or a default of its own. Every write goes to the store at once.
class Settings {
  public:
    explicit Settings(platform::SettingsStore& store) : store_(store) {}

    std::string OptionText(int n);  // raw stored text; "1" for n == 1, else "0"
    void SetOption(int n, bool selected);

    std::string Text1();
    void SetText1(const std::string& text);
    std::string Text2();
    void SetText2(const std::string& text);
    std::string Extension();
    void SetExtension(const std::string& extension);
    std::string LastFolder();
    void SetLastFolder(const std::string& folder);
    // Two readers name different defaults: the start-up the empty text, the loader "False".
    std::string Snapshot(const std::string& defaultValue);
    void SetSnapshot(const std::string& scrambled);
    std::string StrictZipText();  // raw stored text; "False" when absent
    void SetStrictZip(bool strict);

  private:
    std::string Read(const std::string& key, std::string_view defaultValue);

    platform::SettingsStore& store_;
};

// A stored text as a truth value: "True" and "False" in any letter case, or a number
// (true when not zero). Anything else throws Failure("Type mismatch").
bool ToTruthValue(const std::string& text);

}  // namespace tarnwell
