#include "platform/qt/QtSettingsStore.h"

#include <stdio.h>
#include <sys/stat.h>

#include <QFile>
#include <QStandardPaths>

#include "window/ErrorReport.h"

namespace tarnwell::platform::qt {

namespace {

constexpr const char* kOrganisation = "Quenbry";
constexpr const char* kApplication = "Tarnwell";
constexpr const char* kGroup = "Tarnwell";

QString Key(const std::string& key) {
    return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

}  // namespace

QString QtSettingsStore::UserStorePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' +
           QLatin1String(kOrganisation) + u'/' + QLatin1String(kApplication) +
           QStringLiteral(".conf");
}

QtSettingsStore::QtSettingsStore() : QtSettingsStore(UserStorePath()) {}

QtSettingsStore::QtSettingsStore(const QString& iniPath) {
    // A store that is a device or a pipe (often a link to /dev/null, so that
    // nothing is kept) is never opened or replaced: the settings live in memory.
    struct stat info {};
    if (::stat(QFile::encodeName(iniPath).constData(), &info) == 0 && !S_ISREG(info.st_mode) &&
        !S_ISDIR(info.st_mode)) {
        memoryOnlyPath_ = iniPath.toStdString();
        return;
    }
    settings_ = std::make_unique<QSettings>(iniPath, QSettings::IniFormat);
    if (settings_->status() == QSettings::FormatError) {
        // A file that cannot be parsed: keep it aside for the user and start from the
        // defaults. QSettings would otherwise rewrite it, and its status would stay an
        // error after every good write.
        const QByteArray path = QFile::encodeName(iniPath);
        ::rename(path.constData(), (path + ".corrupt").constData());
        settings_ = std::make_unique<QSettings>(iniPath, QSettings::IniFormat);
    }
    settings_->beginGroup(kGroup);
}

std::optional<std::string> QtSettingsStore::Read(const std::string& key) {
    if (!settings_) {
        const auto found = memory_.find(key);
        if (found == memory_.end()) return std::nullopt;
        return found->second;
    }
    const QVariant value = settings_->value(Key(key));
    if (!value.isValid()) return std::nullopt;
    const QByteArray bytes = value.toString().toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void QtSettingsStore::Write(const std::string& key, const std::string& value) {
    if (!settings_) {
        memory_[key] = value;
        if (!failureReported_) {
            failureReported_ = true;
            throw Failure("The settings could not be written to " + memoryOnlyPath_ +
                          ": not a regular file");
        }
        return;
    }
    settings_->setValue(Key(key),
                        QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
    settings_->sync();
    // The value stays while the program runs either way; the user hears once that it is not kept.
    if (settings_->status() != QSettings::NoError && !failureReported_) {
        failureReported_ = true;
        throw Failure("The settings could not be written to " +
                      settings_->fileName().toStdString());
    }
}

}  // namespace tarnwell::platform::qt
