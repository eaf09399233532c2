/*
 * Each fake stands in for one platform interface and exposes plain public fields. Calls are
 * appended to recording vectors, and answers come from fields a test fills beforehand, so a test
 * arranges the fields, acts on the window, then inspects them. FakeDialogs hands out queued
 * InputBox answers front first, while its other dialogs return the same field on every call.
 * TempFolder writes files and folders under a QTemporaryDir that is deleted together with the
 * TempFolder.
 */
#pragma once

// A platform without a person in front of it: dialogs answer what the test set up and
// record what they were asked; the shell records what it would open.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "window/ErrorReport.h"

namespace tarnwell::testing_fakes {

class FakeDialogs : public platform::Dialogs {
  public:
    void Message(const std::string& text) override {
        messages.push_back(text);
        if (onMessage) onMessage(text);
    }
    platform::Answer Question(const std::string& text) override {
        questions.push_back(text);
        // Every question gets the same answer: No, unless the test sets another.
        return answer;
    }
    std::optional<std::string> InputBox(const std::string& prompt,
                                        const std::string& defaultAnswer) override {
        prompts.push_back(prompt + "|" + defaultAnswer);
        // An empty queue answers as a cancelled box would; a queued nullopt does the same for one
        // call.
        if (inputAnswers.empty()) return std::nullopt;
        auto next = inputAnswers.front();
        inputAnswers.pop_front();
        return next;
    }
    OpenFilesResult OpenFiles(const std::string& title, const std::string& filter) override {
        openTitles.push_back(title + "|" + filter);
        // The title and filter are recorded joined by a bar, and the same result is returned on
        // each call.
        return openFiles;
    }
    std::string SaveFile(const std::string&, const std::string&) override { return savePath; }
    std::string BrowseForFolder(const std::string&, const std::string&) override { return folder; }

    std::vector<std::string> messages;
    std::function<void(const std::string&)> onMessage;  // runs as each message shows
    std::vector<std::string> questions;
    std::vector<std::string> prompts;
    std::vector<std::string> openTitles;
    platform::Answer answer = platform::Answer::No;
    std::deque<std::optional<std::string>> inputAnswers;
    OpenFilesResult openFiles;
    std::string folder;
    std::string savePath;  // what the save dialog answers; empty: cancelled
};

class MemoryStore : public platform::SettingsStore {
  public:
    std::optional<std::string> Read(const std::string& key) override {
        auto it = values.find(key);
        // A missing key reads as nullopt, which differs from a key stored with an empty value.
        if (it == values.end()) return std::nullopt;
        return it->second;
    }
    void Write(const std::string& key, const std::string& value) override { values[key] = value; }
    std::map<std::string, std::string> values;
};

class FakeShell : public platform::Shell {
  public:
    void Open(const std::string& item) override { opened.push_back(item); }
    std::vector<std::string> opened;
};

// Keeps the text as handed over, shared: a large copy is not held up by the fake.
class FakeClipboard : public platform::Clipboard {
  public:
    bool Clear() override {
        bytes.reset();
        return true;
    }
    bool SetText(std::shared_ptr<const platform::ClipboardBuffer> utf8) override {
        // The buffer is kept by shared pointer, not copied, and setting it always reports success.
        bytes = std::move(utf8);
        return true;
    }
    // The text is only built when a test asks for it; with no buffer it is empty.
    std::string Text() const { return bytes ? std::string(bytes->Bytes()) : std::string(); }
    std::shared_ptr<const platform::ClipboardBuffer> bytes;
};

class RecordingReporter : public ErrorReporter {
  public:
    void Report(const ErrorReportEntry& entry) override { entries.push_back(entry); }
    std::vector<ErrorReportEntry> entries;
};

// A temporary folder with helpers to fill it.
class TempFolder {
  public:
    std::string Path() const { return dir_.path().toStdString(); }
    std::string File(const std::string& relative, const QByteArray& bytes) {
        const QString path = dir_.filePath(QString::fromStdString(relative));
        // Parent folders in the relative path are created first, so a name such as sub/c.TXT works
        // in an empty folder.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path.toStdString();
    }
    std::string Folder(const std::string& relative) {
        const QString path = dir_.filePath(QString::fromStdString(relative));
        QDir().mkpath(path);
        return path.toStdString();
    }

  private:
    QTemporaryDir dir_;
};

}  // namespace tarnwell::testing_fakes
