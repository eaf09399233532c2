#include "platform/qt/QtDialogs.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>

namespace tarnwell::platform::qt {

namespace {

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToUtf8(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// The open dialog of "Add File(s)": several files, and a typed name that does not exist is
// taken as typed (the run reports a missing file as it reports any unreadable one). Qt's
// own dialog is used, since only it lets the choice through unchecked.
class AddFilesDialog : public QFileDialog {
  public:
    AddFilesDialog(QWidget* owner, const QString& title, const QStringList& filters)
        : QFileDialog(owner, title) {
        setOption(QFileDialog::DontUseNativeDialog);
        setFileMode(QFileDialog::ExistingFiles);
        setAcceptMode(QFileDialog::AcceptOpen);
        setNameFilters(filters);
        if (auto* box = findChild<QDialogButtonBox*>()) open_ = box->button(QDialogButtonBox::Open);
        nameEdit_ = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        // The dialog disables Open while a typed name does not exist; a typed name is
        // enough. Connected after the dialog's own check, so it has the last word.
        if (open_ && nameEdit_) {
            connect(nameEdit_, &QLineEdit::textChanged, this, [this](const QString& text) {
                if (!text.trimmed().isEmpty()) open_->setEnabled(true);
            });
        }
    }

    QStringList Chosen() const { return chosen_; }

  protected:
    void accept() override {
        const QStringList files = selectedFiles();
        bool anyMissing = false;
        for (const QString& file : files) anyMissing = anyMissing || !QFileInfo::exists(file);
        if (!anyMissing || files.isEmpty()) {
            chosen_.clear();
            QFileDialog::accept();  // existing names, or a folder to open
            if (result() == QDialog::Accepted) chosen_ = selectedFiles();
            return;
        }
        chosen_ = files;
        QDialog::accept();
    }

  private:
    QPushButton* open_ = nullptr;
    QLineEdit* nameEdit_ = nullptr;
    QStringList chosen_;
};

}  // namespace

QString BoxText(const std::string& text) {
    std::string lines;
    lines.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            lines += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;  // CR LF is one break
        } else {
            lines += text[i];
        }
    }
    return FromUtf8(lines);
}

QStringList NameFilters(const std::string& filter) {
    QStringList parts = FromUtf8(filter).split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty() && parts[i + 1].isEmpty()) continue;
        QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
        for (QString& pattern : patterns) {
            pattern = pattern.trimmed();
            if (pattern == QStringLiteral("*.*")) pattern = QStringLiteral("*");
        }
        // The name may show its patterns already ("Text Files (*.txt)"); Qt reads the
        // patterns from the label's last parentheses, so they are shown once, as Qt uses them.
        QString name = parts[i].trimmed();
        if (name.endsWith(u')')) {
            const qsizetype open = name.lastIndexOf(QStringLiteral(" ("));
            if (open > 0) name.truncate(open);
        }
        filters << name + QStringLiteral(" (") + patterns.join(u' ') + u')';
    }
    return filters;
}

std::size_t SelectionTextLength(const std::vector<std::string>& paths) {
    if (paths.empty()) return 0;
    if (paths.size() == 1) return static_cast<std::size_t>(FromUtf8(paths.front()).size());
    auto length = static_cast<std::size_t>(QFileInfo(FromUtf8(paths.front())).path().size());
    for (const std::string& path : paths) {
        length += 1 + static_cast<std::size_t>(QFileInfo(FromUtf8(path)).fileName().size());
    }
    return length;
}

std::unique_ptr<QMessageBox> MakeBox(QWidget* owner, QMessageBox::Icon icon, const QString& title,
                                     const std::string& text,
                                     QMessageBox::StandardButtons buttons) {
    auto box = std::make_unique<QMessageBox>(icon, title, BoxText(text), buttons, owner);
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
    // Wide enough for its title beside the title bar's buttons: a short text ("Done.")
    // would otherwise make a box whose title the window manager cuts.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
        const int width = box->fontMetrics().horizontalAdvance(title) + kTitleBarButtonsWidth;
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    return box;
}

int ExecActive(QMessageBox& box) {
    // Shown and made the active window before it runs, so that its default button has the
    // keyboard focus (Enter closes it) even when it opens from inside a focus change.
    box.show();
    box.raise();
    box.activateWindow();
    return box.exec();
}

QtDialogs::QtDialogs(std::string applicationTitle, QWidget* owner)
    : title_(FromUtf8(applicationTitle)), owner_(owner) {}

void QtDialogs::Message(const std::string& text) {
    ExecActive(*MakeBox(owner_, QMessageBox::NoIcon, title_, text, QMessageBox::Ok));
}

Answer QtDialogs::Question(const std::string& text) {
    auto box =
        MakeBox(owner_, QMessageBox::NoIcon, title_, text, QMessageBox::Yes | QMessageBox::No);
    return ExecActive(*box) == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

std::optional<std::string> QtDialogs::InputBox(const std::string& prompt,
                                               const std::string& defaultAnswer) {
    bool ok = false;
    const QString answer = QInputDialog::getText(owner_, title_, BoxText(prompt), QLineEdit::Normal,
                                                 FromUtf8(defaultAnswer), &ok);
    if (!ok) return std::nullopt;
    return ToUtf8(answer);
}

Dialogs::OpenFilesResult QtDialogs::OpenFiles(const std::string& title, const std::string& filter) {
    OpenFilesResult result;
    AddFilesDialog dialog(owner_, FromUtf8(title), NameFilters(filter));
    if (dialog.exec() != QDialog::Accepted) return result;
    const QStringList chosen = dialog.Chosen();
    if (chosen.isEmpty()) return result;
    for (const QString& path : chosen) result.paths.push_back(ToUtf8(path));
    if (SelectionTextLength(result.paths) > kFileNameBufferLength) {
        result.paths.clear();
        result.outcome = OpenFilesResult::Outcome::TooMany;
        return result;
    }
    result.outcome = OpenFilesResult::Outcome::Chosen;
    return result;
}

std::string QtDialogs::SaveFile(const std::string& title, const std::string& filter) {
    // The callers ask their own overwrite question; the dialog must not ask a second one.
    return ToUtf8(QFileDialog::getSaveFileName(owner_, FromUtf8(title), QString(),
                                               NameFilters(filter).join(QStringLiteral(";;")),
                                               nullptr, QFileDialog::DontConfirmOverwrite));
}

std::string QtDialogs::BrowseForFolder(const std::string& prompt,
                                       const std::string& initialFolder) {
    return ToUtf8(
        QFileDialog::getExistingDirectory(owner_, BoxText(prompt), FromUtf8(initialFolder)));
}

std::unique_ptr<QMessageBox> QtErrorReporter::MakeReportBox(const ErrorReportEntry& entry) {
    auto box =
        MakeBox(owner_, QMessageBox::Warning, QString::fromUtf8(kErrorReportTitle),
                FormatErrorReport(entry.description, entry.tag, entry.line), QMessageBox::Ok);
    // The report's text can be selected and copied, as can the list of a summary.
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    if (!entry.details.empty()) {
        std::string lines;
        for (const std::string& line : entry.details) {
            lines += line;
            lines += '\n';
        }
        box->setDetailedText(BoxText(lines));
    }
    return box;
}

void QtErrorReporter::Report(const ErrorReportEntry& entry) {
    ExecActive(*MakeReportBox(entry));
}

}  // namespace tarnwell::platform::qt
