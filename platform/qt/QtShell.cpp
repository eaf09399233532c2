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

std::shared_ptr<ClipboardBuffer> QtClipboard::NewBuffer() {
    return std::make_shared<QtClipboardBuffer>();
}

bool QtClipboard::SetText(std::shared_ptr<const ClipboardBuffer> utf8) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard || !utf8) return false;
    QByteArray bytes;
    if (const auto* own = dynamic_cast<const QtClipboardBuffer*>(utf8.get())) {
        bytes = own->Data();  // shared
    } else {
        const std::string_view text = utf8->Bytes();
        bytes = QByteArray(text.data(), static_cast<qsizetype>(text.size()));
    }
    clipboard->setMimeData(new ClipboardTextData(std::move(bytes)));
    return true;
}

void QtClipboardBuffer::Reserve(std::size_t bytes) {
    bytes_.reserve(static_cast<qsizetype>(bytes));
}

void QtClipboardBuffer::Append(std::string_view bytes) {
    bytes_.append(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

void QtClipboardBuffer::Shrink() {
    bytes_.squeeze();
}

std::string_view QtClipboardBuffer::Bytes() const {
    return {bytes_.constData(), static_cast<std::size_t>(bytes_.size())};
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

ClipboardTextData::ClipboardTextData(QByteArray utf8) : bytes_(std::move(utf8)) {}

bool ClipboardTextData::hasFormat(const QString& mimeType) const {
    return mimeType == TextPlain() || mimeType == TextPlainUtf8();
}

QStringList ClipboardTextData::formats() const {
    return {TextPlain(), TextPlainUtf8()};
}

QVariant ClipboardTextData::retrieveData(const QString& mimeType, QMetaType type) const {
    if (!hasFormat(mimeType)) return {};
    if (type.id() == QMetaType::QString) return QString::fromUtf8(bytes_);
    return bytes_;  // shared, not copied
}

}  // namespace tarnwell::platform::qt
