#pragma once

#include <QMimeData>
#include <QUrl>
#include <memory>
#include <string>

#include "platform/Platform.h"

namespace tarnwell::platform::qt {

// A web or mail address as itself, anything else as a local path.
QUrl UrlFor(const std::string& folderOrAddress);

// Opens through the desktop's default handler; never through a command line.
class QtShell : public Shell {
  public:
    void Open(const std::string& folderOrAddress) override;
};

// Hands the system clipboard the text as data that is produced on request: UTF-8 bytes
// for the programs that paste (made once, on the first request, when the text gives way to
// them), UTF-16 only for a caller that asks for it. Placing a large copy takes no time.
class QtClipboard : public Clipboard {
  public:
    bool Clear() override;
    bool SetText(std::shared_ptr<const std::string> utf8) override;
};

// The clipboard's data for one copied text.
class ClipboardTextData : public QMimeData {
    Q_OBJECT

  public:
    explicit ClipboardTextData(std::shared_ptr<const std::string> utf8);

    bool hasFormat(const QString& mimeType) const override;
    QStringList formats() const override;
    // Bytes of the text this data holds now (the string, or the bytes made of it).
    qsizetype HeldBytes() const;

  protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

  private:
    const QByteArray& Bytes() const;

    mutable std::shared_ptr<const std::string> text_;
    mutable QByteArray bytes_;
};

}  // namespace tarnwell::platform::qt
