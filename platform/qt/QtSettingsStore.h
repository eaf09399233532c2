#pragma once

#include <QSettings>
#include <QString>
#include <map>
#include <memory>
#include <string>

#include "platform/Platform.h"

namespace tarnwell::platform::qt {

// The per-user store: an INI file of the user (~/.config/Quenbry/Tarnwell.conf), group
// "Tarnwell". Every write reaches the disk at once, so closing at any moment loses nothing.
class QtSettingsStore : public SettingsStore {
  public:
    // The user's own store, in INI format: ~/.config/Quenbry/Tarnwell.conf.
    QtSettingsStore();
    static QString UserStorePath();
    // A store in the given INI file (tests, other locations).
    explicit QtSettingsStore(const QString& iniPath);

    std::optional<std::string> Read(const std::string& key) override;
    // Throws Failure the first time the file cannot be written; later failures are silent.
    void Write(const std::string& key, const std::string& value) override;

  private:
    std::unique_ptr<QSettings> settings_;        // null: the store is not a file, see memory_
    std::string memoryOnlyPath_;                 // a store that is not a regular file
    std::map<std::string, std::string> memory_;  // its settings, while the program runs
    bool failureReported_ = false;               // a store that cannot be written is reported once
};

}  // namespace tarnwell::platform::qt
