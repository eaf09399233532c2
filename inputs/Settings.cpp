/*
 * Wraps the settings store in one method per key. Each getter returns the stored text or the key's
 * default, and each setter writes straight through to the store. ToTruthValue reads the texts that
 * either source produces as a boolean.
 */
#include "inputs/Settings.h"

#include <algorithm>
#include <cctype>

#include "engine/Errors.h"
#include "engine/Zip.h"

namespace tarnwell {

// No range check: any n forms a key, so "Option0" or "Option11" would be read and written like the
// rest.
std::string keys::Option(int n) {
    return "Option" + std::to_string(n);
}

std::string Settings::Read(const std::string& key, std::string_view defaultValue) {
    std::optional<std::string> value = store_.Read(key);
    // Only an absent key yields the default; a key stored as empty text returns the empty text.
    return value ? std::move(*value) : std::string(defaultValue);
}

std::string Settings::OptionText(int n) {
    return Read(keys::Option(n), n == 1 ? defaults::kOption1 : defaults::kOtherOption);
}

void Settings::SetOption(int n, bool selected) {
    // Writes "True" or "False" while the defaults are "1" and "0", so readers of OptionText need
    // ToTruthValue, which accepts both forms.
    store_.Write(keys::Option(n), selected ? kTrue : kFalse);
}

std::string Settings::Text1() {
    return Read(keys::kText1, defaults::kText);
}
void Settings::SetText1(const std::string& text) {
    store_.Write(keys::kText1, text);
}
std::string Settings::Text2() {
    return Read(keys::kText2, defaults::kText);
}
void Settings::SetText2(const std::string& text) {
    store_.Write(keys::kText2, text);
}

std::string Settings::Extension() {
    return Read(keys::kExtension, defaults::kExtension);
}
void Settings::SetExtension(const std::string& extension) {
    store_.Write(keys::kExtension, extension);
}

std::string Settings::LastFolder() {
    return Read(keys::kLastFolder, defaults::kLastFolder);
}
void Settings::SetLastFolder(const std::string& folder) {
    store_.Write(keys::kLastFolder, folder);
}

std::string Settings::Snapshot(const std::string& defaultValue) {
    return Read(keys::kSnapshot, defaultValue);
}
void Settings::SetSnapshot(const std::string& scrambled) {
    store_.Write(keys::kSnapshot, scrambled);
}

std::string Settings::StrictZipText() {
    return Read(keys::kStrictZip, defaults::kStrictZip);
}
void Settings::SetStrictZip(bool strict) {
    store_.Write(keys::kStrictZip, strict ? kTrue : kFalse);
}

bool ToTruthValue(const std::string& text) {
    const auto equalsIgnoringCase = [&](std::string_view word) {
        // The four-iterator std::equal also compares lengths, so "Tru" and "Trues" fail, while
        // "TRUE" and "false" match.
        return std::equal(text.begin(), text.end(), word.begin(), word.end(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) ==
                   std::tolower(static_cast<unsigned char>(b));
        });
    };
    if (equalsIgnoringCase(kTrue)) return true;
    if (equalsIgnoringCase(kFalse)) return false;
    // Tried only after both words, so numeric text such as the default "0" comes out false and "1"
    // comes out true.
    if (const std::optional<double> number = Zip::NumericValue(text)) return *number != 0.0;
    throw Failure("Type mismatch");
}

}  // namespace tarnwell
