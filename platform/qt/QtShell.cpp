#include "platform/qt/QtShell.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>

namespace tarnwell::platform::qt {

QUrl UrlFor(const std::string& folderOrAddress) {
    const QString text =
        QString::fromUtf8(folderOrAddress.data(), static_cast<qsizetype>(folderOrAddress.size()));
    for (const char* scheme : {"http://", "https://", "mailto:"}) {
        if (text.startsWith(QLatin1String(scheme), Qt::CaseInsensitive)) {
            return QUrl(text, QUrl::StrictMode);
        }
    }
    return QUrl::fromLocalFile(text);
}

void QtShell::Open(const std::string& folderOrAddress) {
    const QUrl url = UrlFor(folderOrAddress);
    if (url.isValid()) QDesktopServices::openUrl(url);
}

bool QtClipboard::Clear() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return false;
    clipboard->clear();
    return true;
}

bool QtClipboard::SetText(const std::u16string& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return false;
    clipboard->setText(QString::fromStdU16String(text));
    return true;
}

}  // namespace tarnwell::platform::qt
