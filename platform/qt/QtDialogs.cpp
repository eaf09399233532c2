#include "platform/qt/QtDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>

namespace tarnwell::platform::qt {

namespace {

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToUtf8(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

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
        filters << parts[i] + QStringLiteral(" (") + patterns.join(u' ') + u')';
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
    return box;
}

QtDialogs::QtDialogs(std::string applicationTitle, QWidget* owner)
    : title_(FromUtf8(applicationTitle)), owner_(owner) {}

void QtDialogs::Message(const std::string& text) {
    MakeBox(owner_, QMessageBox::NoIcon, title_, text, QMessageBox::Ok)->exec();
}

Answer QtDialogs::Question(const std::string& text) {
    auto box =
        MakeBox(owner_, QMessageBox::NoIcon, title_, text, QMessageBox::Yes | QMessageBox::No);
    return box->exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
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
    const QStringList chosen = QFileDialog::getOpenFileNames(
        owner_, FromUtf8(title), QString(), NameFilters(filter).join(QStringLiteral(";;")));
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
    return MakeBox(owner_, QMessageBox::Warning, QString::fromUtf8(kErrorReportTitle),
                   FormatErrorReport(entry.description, entry.tag, entry.line), QMessageBox::Ok);
}

void QtErrorReporter::Report(const ErrorReportEntry& entry) {
    MakeReportBox(entry)->exec();
}

}  // namespace tarnwell::platform::qt
