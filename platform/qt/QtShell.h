#pragma once

#include <QByteArray>
#include <QMimeData>
#include <QUrl>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Platform.h"

namespace tarnwell::platform::qt {

// A web or mail address as itself, anything else as a local path.
QUrl UrlFor(const std::string& folderOrAddress);

// Opens through the desktop's default handler; never through a command line.
class QtShell : public Shell {
  public:
    void Open(const std::string& folderOrAddress) override;
};

// A clipboard text built straight into the bytes the toolkit hands on.
class QtClipboardBuffer final : public ClipboardBuffer {
  public:
    void Reserve(std::size_t bytes) override;
    void Append(std::string_view bytes) override;
    void Shrink() override;
    std::string_view Bytes() const override;
    const QByteArray& Data() const { return bytes_; }

  private:
    QByteArray bytes_;
};

// Hands the system clipboard the text as data produced on request: the UTF-8 bytes it was
// built in for the programs that paste (shared, so neither placing the copy nor a paste
// copies it), UTF-16 only for a caller that asks for a string.
class QtClipboard : public Clipboard {
  public:
    bool Clear() override;
    std::shared_ptr<ClipboardBuffer> NewBuffer() override;
    bool SetText(std::shared_ptr<const ClipboardBuffer> utf8) override;
};

// The clipboard's data for one copied text.
class ClipboardTextData : public QMimeData {
    Q_OBJECT

  public:
    explicit ClipboardTextData(QByteArray utf8);

    bool hasFormat(const QString& mimeType) const override;
    QStringList formats() const override;
    // Bytes of the text this data holds.
    qsizetype HeldBytes() const { return bytes_.size(); }

  protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

  private:
    QByteArray bytes_;
};

}  // namespace tarnwell::platform::qt
