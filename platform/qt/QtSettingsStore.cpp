#include "platform/qt/QtSettingsStore.h"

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

QtSettingsStore::QtSettingsStore(const QString& iniPath)
    : settings_(std::make_unique<QSettings>(iniPath, QSettings::IniFormat)) {
    settings_->beginGroup(kGroup);
}

std::optional<std::string> QtSettingsStore::Read(const std::string& key) {
    const QVariant value = settings_->value(Key(key));
    if (!value.isValid()) return std::nullopt;
    const QByteArray bytes = value.toString().toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void QtSettingsStore::Write(const std::string& key, const std::string& value) {
    settings_->setValue(Key(key),
                        QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
    settings_->sync();
    if (settings_->status() != QSettings::NoError) {
        throw Failure("The settings could not be written to " +
                      settings_->fileName().toStdString());
    }
}

}  // namespace tarnwell::platform::qt
