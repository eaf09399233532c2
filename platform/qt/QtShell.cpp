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

bool QtClipboard::SetText(std::shared_ptr<const std::string> utf8) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard || !utf8) return false;
    clipboard->setMimeData(new ClipboardTextData(std::move(utf8)));
    return true;
}

namespace {

const QString& TextPlain() {
    static const QString format = QStringLiteral("text/plain");
    return format;
}

const QString& TextPlainUtf8() {
    static const QString format = QStringLiteral("text/plain;charset=utf-8");
    return format;
}

}  // namespace

ClipboardTextData::ClipboardTextData(std::shared_ptr<const std::string> utf8)
    : text_(std::move(utf8)) {}

bool ClipboardTextData::hasFormat(const QString& mimeType) const {
    return mimeType == TextPlain() || mimeType == TextPlainUtf8();
}

QStringList ClipboardTextData::formats() const {
    return {TextPlain(), TextPlainUtf8()};
}

qsizetype ClipboardTextData::HeldBytes() const {
    return text_ ? static_cast<qsizetype>(text_->size()) : bytes_.size();
}

const QByteArray& ClipboardTextData::Bytes() const {
    // The first request makes the bytes the toolkit hands on (shared, never copied again)
    // and lets the string go, so the text is held once apart from this moment.
    if (text_) {
        bytes_ = QByteArray(text_->data(), static_cast<qsizetype>(text_->size()));
        text_.reset();
    }
    return bytes_;
}

QVariant ClipboardTextData::retrieveData(const QString& mimeType, QMetaType type) const {
    if (!hasFormat(mimeType)) return {};
    if (type.id() == QMetaType::QString) return QString::fromUtf8(Bytes());
    return Bytes();
}

}  // namespace tarnwell::platform::qt
