#pragma once

#include <QUrl>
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

class QtClipboard : public Clipboard {
  public:
    bool Clear() override;
    bool SetText(const std::u16string& text) override;
};

}  // namespace tarnwell::platform::qt
