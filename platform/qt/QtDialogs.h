#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "window/ErrorReport.h"

namespace tarnwell::platform::qt {

// The logic's texts carry CR or CR LF as line breaks; a Qt box wants LF.
QString BoxText(const std::string& text);

// "Name|pattern|Name|pattern|" as a Qt name filter list, one label per entry with its
// patterns once: "All Files (*.*)|*.*|" gives "All Files (*)", since "*.*" means every
// name here, also names without a dot.
QStringList NameFilters(const std::string& filter);

// The length of a selection as the old dialog returned it: the folder, then each file
// name, NUL between them (one full path alone when a single file was chosen).
std::size_t SelectionTextLength(const std::vector<std::string>& paths);

// The most the file-name buffer of "Add File(s)" holds.
inline constexpr std::size_t kFileNameBufferLength = 30000;

// A box as the program shows it: the title, the text with its line breaks, an icon and
// buttons. Kept apart from showing it so that tests can look at what would be shown.
std::unique_ptr<QMessageBox> MakeBox(QWidget* owner, QMessageBox::Icon icon, const QString& title,
                                     const std::string& text, QMessageBox::StandardButtons buttons);

// Room for the buttons and icon of a window manager's title bar, beside a box's title.
inline constexpr int kTitleBarButtonsWidth = 160;

// Runs a box as the active window, its default button focused; returns what exec returns.
int ExecActive(QMessageBox& box);

// The modal boxes and dialogs of the window. Boxes without a title of their own carry the
// application title.
class QtDialogs : public Dialogs {
  public:
    explicit QtDialogs(std::string applicationTitle, QWidget* owner = nullptr);
    void SetOwner(QWidget* owner) { owner_ = owner; }

    void Message(const std::string& text) override;
    Answer Question(const std::string& text) override;
    std::optional<std::string> InputBox(const std::string& prompt,
                                        const std::string& defaultAnswer) override;
    OpenFilesResult OpenFiles(const std::string& title, const std::string& filter) override;
    std::string SaveFile(const std::string& title, const std::string& filter) override;
    std::string BrowseForFolder(const std::string& prompt,
                                const std::string& initialFolder) override;

  private:
    QString title_;
    QPointer<QWidget> owner_;
};

// The error report as a modal warning box titled "Application Error".
class QtErrorReporter : public ErrorReporter {
  public:
    explicit QtErrorReporter(QWidget* owner = nullptr) : owner_(owner) {}
    void SetOwner(QWidget* owner) { owner_ = owner; }

    std::unique_ptr<QMessageBox> MakeReportBox(const ErrorReportEntry& entry);
    void Report(const ErrorReportEntry& entry) override;

  private:
    QPointer<QWidget> owner_;
};

}  // namespace tarnwell::platform::qt
