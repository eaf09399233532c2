/*
 * Opens paths and web or mail addresses through the desktop's default handler, and places copied
 * text on the system clipboard. Text is built into a QtClipboardBuffer, whose Append turns CR LF
 * into LF as chunks arrive. SetText hands that buffer's QByteArray to a ClipboardTextData, which
 * Qt's clipboard takes over and then asks for bytes or a string on request.
 */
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
            // StrictMode leaves a malformed address invalid, so Open then does nothing with it.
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
    // Without a clipboard to reach, nothing is cleared and false tells the caller.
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
    // QByteArray is implicitly shared, so taking this buffer's data copies no bytes.
    if (const auto* own = dynamic_cast<const QtClipboardBuffer*>(utf8.get())) {
        bytes = own->Data();  // shared
    } else {
        // A buffer of another kind goes through Append, so its CR LF line ends become LF too.
        QtClipboardBuffer copy;
        copy.Append(utf8->Bytes());
        bytes = copy.Data();
    }
    clipboard->setMimeData(new ClipboardTextData(std::move(bytes)));
    return true;
}

void QtClipboardBuffer::Reserve(std::size_t bytes) {
    bytes_.reserve(static_cast<qsizetype>(bytes));
}

void QtClipboardBuffer::Append(std::string_view bytes) {
    // Lines on the clipboard end as this system's programs expect them: LF here, so the
    // copy's CR LF becomes LF (also when a chunk ends between the two).
    if (!bytes.empty() && bytes.front() == '\n' && bytes_.endsWith('\r')) bytes_.chop(1);
    std::size_t from = 0;
    // Trace for "a\r\nb": the first pass appends "a" and steps past the CR only, then the second
    // pass appends "\nb", giving "a\nb".
    for (;;) {
        const std::size_t at = bytes.find("\r\n", from);
        const std::size_t end = at == std::string_view::npos ? bytes.size() : at;
        bytes_.append(bytes.data() + from, static_cast<qsizetype>(end - from));
        if (at == std::string_view::npos) return;
        from = at + 1;  // the LF stays
    }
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
    // Any other format is refused, and retrieveData then returns an empty variant.
    return mimeType == TextPlain() || mimeType == TextPlainUtf8();
}

QStringList ClipboardTextData::formats() const {
    return {TextPlain(), TextPlainUtf8()};
}

QVariant ClipboardTextData::retrieveData(const QString& mimeType, QMetaType type) const {
    if (!hasFormat(mimeType)) return {};
    // A string request decodes the UTF-8 bytes into a new QString each time; any other type gets
    // the shared bytes.
    if (type.id() == QMetaType::QString) return QString::fromUtf8(bytes_);
    return bytes_;  // shared, not copied
}

}  // namespace tarnwell::platform::qt
