#pragma once

// What the logic needs of the window system, the settings store, the file system and the
// shell. The window supplies the Qt implementation; tests supply fakes; the command line
// supplies what it can without a window. Every interface is passed in through
// constructors, never reached through a global.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Yielder.h"

namespace tarnwell::platform {

enum class Answer { Yes, No };

// Modal boxes and dialogs. Texts are UTF-8 and passed exactly as the logic builds them;
// the implementation shows each CR or CR LF as a line break. A box without a title of its
// own carries the application title.
class Dialogs {
  public:
    virtual ~Dialogs() = default;
    // OK only, no icon.
    virtual void Message(const std::string& text) = 0;
    // Yes and No, no icon.
    virtual Answer Question(const std::string& text) = 0;
    // A line of text; nothing when cancelled.
    virtual std::optional<std::string> InputBox(const std::string& prompt,
                                                const std::string& defaultAnswer) = 0;

    struct OpenFilesResult {
        enum class Outcome { Cancelled, Chosen, TooMany } outcome = Outcome::Cancelled;
        std::vector<std::string> paths;  // full paths, in the dialog's order
    };
    // Open-file dialog with multiple selection.
    virtual OpenFilesResult OpenFiles(const std::string& title, const std::string& filter) = 0;
    // Save-file dialog; empty when cancelled. `filter` uses the "Name|pattern|" form.
    virtual std::string SaveFile(const std::string& title, const std::string& filter) = 0;
    // Folder-browse dialog; empty when cancelled.
    virtual std::string BrowseForFolder(const std::string& prompt,
                                        const std::string& initialFolder) = 0;
};

// The per-user settings store: text values under the section of the application.
class SettingsStore {
  public:
    virtual ~SettingsStore() = default;
    virtual std::optional<std::string> Read(const std::string& key) = 0;
    virtual void Write(const std::string& key, const std::string& value) = 0;
};

// File attribute bits as the folder walk judges them.
namespace attributes {
inline constexpr std::uint32_t kReadOnly = 1;
inline constexpr std::uint32_t kHidden = 2;
inline constexpr std::uint32_t kSystem = 4;
inline constexpr std::uint32_t kDirectory = 16;
inline constexpr std::uint32_t kArchive = 32;
inline constexpr std::uint32_t kReparsePoint = 1024;
}  // namespace attributes

class FileSystem {
  public:
    virtual ~FileSystem() = default;
    // True when the path's last-modification time can be read. Never fails.
    virtual bool PathExists(const std::string& path) = 0;
    // True for an existing folder. Never fails.
    virtual bool IsFolder(const std::string& path) = 0;
    // True for an existing regular file that can be opened. Never fails.
    virtual bool IsExistingFile(const std::string& path) = 0;
    // The attribute value of a path; throws std::system_error when it cannot be read.
    virtual std::uint32_t Attributes(const std::string& path) = 0;
    // True for the root folder of the file system.
    virtual bool IsDriveRoot(const std::string& path) = 0;
    // The names of the sub-folders of a folder, in no particular order (the caller orders
    // them); throws std::system_error (EACCES, ENOENT, ...) when the folder cannot be listed.
    virtual std::vector<std::string> ListSubfolders(const std::string& folder) = 0;
    // The names of the files (not folders) of a folder, in no particular order; none when
    // the folder is missing or cannot be read. The caller picks and orders them.
    virtual std::vector<std::string> ListFiles(const std::string& folder) = 0;
    // Device and inode of a folder, to recognise a folder met twice; nothing on failure.
    virtual std::optional<std::pair<std::uint64_t, std::uint64_t>> FolderIdentity(
        const std::string& folder) = 0;

    // A file as a listing names it; `regular` when the listing itself says it is a regular
    // file (not a link), so that no further query is needed to know it; `visible` when the
    // listing also shows it is not hidden, so that its attributes need not be asked either.
    struct ListedFile {
        std::string name;
        bool regular = false;
        bool visible = false;
    };
    // ListFiles with what the listing tells of each name.
    virtual std::vector<ListedFile> ListFileEntries(const std::string& folder) {
        std::vector<ListedFile> entries;
        for (std::string& name : ListFiles(folder)) entries.push_back({std::move(name)});
        return entries;
    }
    // The attribute value of an existing regular file that can be opened; nothing for
    // anything else. Never fails. One query where IsExistingFile and Attributes take two.
    virtual std::optional<std::uint32_t> ExistingFileAttributes(const std::string& path) {
        if (!IsExistingFile(path)) return std::nullopt;
        try {
            return Attributes(path);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
};

// Opens a folder or a web address with its default handler; the outcome is not examined.
class Shell {
  public:
    virtual ~Shell() = default;
    virtual void Open(const std::string& folderOrAddress) = 0;
};

// Storage for a text being built for the clipboard. Each clipboard gives out storage of
// its own kind, which it can then hold as it is: the finished text is handed over, never
// copied.
class ClipboardBuffer {
  public:
    virtual ~ClipboardBuffer() = default;
    virtual void Reserve(std::size_t bytes) = 0;
    virtual void Append(std::string_view bytes) = 0;
    // Gives back room reserved beyond the text.
    virtual void Shrink() = 0;
    virtual std::string_view Bytes() const = 0;
};

// A buffer in a plain string, for clipboards without storage of their own.
class StringClipboardBuffer final : public ClipboardBuffer {
  public:
    StringClipboardBuffer() = default;
    explicit StringClipboardBuffer(std::string text) : text_(std::move(text)) {}
    void Reserve(std::size_t bytes) override { text_.reserve(bytes); }
    void Append(std::string_view bytes) override { text_.append(bytes); }
    void Shrink() override { text_.shrink_to_fit(); }
    std::string_view Bytes() const override { return text_; }

  private:
    std::string text_;
};

// The system clipboard. The text is UTF-8, built in the clipboard's own buffer and shared:
// the clipboard keeps it for as long as it holds the copy and converts it only when
// another program asks for another encoding, so a large copy is neither duplicated nor
// converted while the user waits, nor when a program pastes it.
class Clipboard {
  public:
    virtual ~Clipboard() = default;
    virtual bool Clear() = 0;
    virtual std::shared_ptr<ClipboardBuffer> NewBuffer() {
        return std::make_shared<StringClipboardBuffer>();
    }
    // `utf8` may come from any clipboard's NewBuffer; one of another kind is copied.
    virtual bool SetText(std::shared_ptr<const ClipboardBuffer> utf8) = 0;
};

// The main window's mouse pointer. Busy doubles as the marker of a long operation.
enum class PointerState { Default, Custom, Busy };

class Pointer {
  public:
    virtual ~Pointer() = default;
    virtual PointerState State() = 0;
    virtual void SetState(PointerState state) = 0;
};

// The progress bar: a percentage (values a little above 100 show as a full bar) and a text.
class ProgressDisplay {
  public:
    virtual ~ProgressDisplay() = default;
    virtual void SetValue(double percent) = 0;
    virtual void SetText(const std::string& text) = 0;
};

// Everything at once, for constructors that need several of them.
struct Services {
    Dialogs& dialogs;
    SettingsStore& settings;
    FileSystem& files;
    Shell& shell;
    Clipboard& clipboard;
    Pointer& pointer;
    Yielder& yielder;
};

}  // namespace tarnwell::platform
