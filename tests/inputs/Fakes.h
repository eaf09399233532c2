/*
 * Every fake works the same way: a test sets the public preset fields (answers, results,
 * callbacks) before the code under test runs, each override records what it was given in public
 * vectors and returns the preset, and the test reads those vectors afterwards. The in-memory file
 * system keeps a flat map from normalised path to node and works out a folder's children by
 * prefix, so a parent folder need not exist for a child to be added. PlatformOf builds all the
 * fakes together and hands references to them to one platform::Services, so the services and the
 * fakes share state for the life of the bundle.
 */
#pragma once

// Test doubles for the platform interfaces: dialogs answering preset answers and
// recording what they were asked, an in-memory settings store, an in-memory file system,
// and a pointer, shell, clipboard and yielder that record what happens to them.

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "inputs/AddFolder.h"
#include "platform/Platform.h"
#include "window/ErrorReport.h"

namespace tarnwell::fakes {

// Each method appends its arguments to the matching vector and returns the preset field; SaveFile
// records nothing and returns an empty name.
class Dialogs : public platform::Dialogs {
  public:
    void Message(const std::string& text) override {
        messages.push_back(text);
        // Runs after the message is recorded, so a test can act at the moment a message is shown.
        if (onMessage) onMessage();
    }
    platform::Answer Question(const std::string& text) override {
        questions.push_back(text);
        return answer;
    }
    std::optional<std::string> InputBox(const std::string& prompt,
                                        const std::string& defaultAnswer) override {
        inputPrompts.push_back(prompt);
        inputDefaults.push_back(defaultAnswer);
        return inputAnswer;
    }
    OpenFilesResult OpenFiles(const std::string& title, const std::string& filter) override {
        openTitles.push_back(title);
        openFilters.push_back(filter);
        return openResult;
    }
    std::string SaveFile(const std::string&, const std::string&) override { return {}; }
    std::string BrowseForFolder(const std::string& prompt,
                                const std::string& initialFolder) override {
        browsePrompts.push_back(prompt);
        browseInitials.push_back(initialFolder);
        return browseAnswer;
    }

    // Questions are declined unless a test sets another answer.
    platform::Answer answer = platform::Answer::No;
    std::optional<std::string> inputAnswer;
    OpenFilesResult openResult;
    std::string browseAnswer;
    std::function<void()> onMessage;

    std::vector<std::string> messages, questions, inputPrompts, inputDefaults, openTitles,
        openFilters, browsePrompts, browseInitials;
};

// Read gives nullopt for an unknown key; Write updates values and also appends to writes, so
// repeated writes of one key all show in writes while values keeps only the last.
class SettingsStore : public platform::SettingsStore {
  public:
    std::optional<std::string> Read(const std::string& key) override {
        const auto at = values.find(key);
        if (at == values.end()) return std::nullopt;
        return at->second;
    }
    void Write(const std::string& key, const std::string& value) override {
        values[key] = value;
        writes.emplace_back(key, value);
    }

    std::map<std::string, std::string> values;
    std::vector<std::pair<std::string, std::string>> writes;
};

class Pointer : public platform::Pointer {
  public:
    platform::PointerState State() override { return state; }
    void SetState(platform::PointerState next) override {
        state = next;
        // Every change is recorded in order, repeats included.
        history.push_back(next);
    }
    platform::PointerState state = platform::PointerState::Default;
    std::vector<platform::PointerState> history;
};

class Shell : public platform::Shell {
  public:
    void Open(const std::string& item) override { opened.push_back(item); }
    std::vector<std::string> opened;
};

class Clipboard : public platform::Clipboard {
  public:
    // Accepts every call and keeps nothing.
    bool Clear() override { return true; }
    bool SetText(std::shared_ptr<const platform::ClipboardBuffer>) override { return true; }
};

// Counts the yields and runs an optional action at each, to act in the middle of a loop.
class Yielder : public tarnwell::Yielder {
  public:
    void Yield() override {
        ++count;
        if (onYield) onYield();
    }
    int count = 0;
    std::function<void()> onYield;
};

class Reporter : public ErrorReporter {
  public:
    void Report(const ErrorReportEntry& entry) override { entries.push_back(entry); }
    std::vector<ErrorReportEntry> entries;
};

// A tree of folders and files in memory, addressed by paths with '/' as separator.
// Folders and files carry the attribute value the walk judges; any folder can be made
// to fail its listing with an error code.
class FileSystem : public platform::FileSystem {
  public:
    // The root exists from the start as a folder, so paths directly under "/" can be listed.
    FileSystem() { AddFolder("/", 16); }

    void AddFolder(const std::string& path, std::uint32_t attributes = 16) {
        // Each added node takes the next inode number; adding a path again replaces its node, with
        // a new inode and no listing failure.
        nodes[Key(path)] = Node{true, attributes, std::nullopt, next_++};
    }
    void AddFile(const std::string& path, std::uint32_t attributes = 32) {
        nodes[Key(path)] = Node{false, attributes, std::nullopt, next_++};
    }
    void FailListing(const std::string& folder, std::errc code) {
        // nodes.at throws std::out_of_range when the folder was never added.
        nodes.at(Key(folder)).listingFailure = code;
    }

    bool PathExists(const std::string& path) override { return nodes.count(Key(path)) > 0; }
    bool IsFolder(const std::string& path) override {
        const auto at = nodes.find(Key(path));
        return at != nodes.end() && at->second.folder;
    }
    bool IsExistingFile(const std::string& path) override {
        const auto at = nodes.find(Key(path));
        return at != nodes.end() && !at->second.folder;
    }
    // An unknown path throws a system_error for no such file instead of returning a value.
    std::uint32_t Attributes(const std::string& path) override {
        const auto at = nodes.find(Key(path));
        if (at == nodes.end()) {
            throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory));
        }
        return at->second.attributes;
    }
    bool IsDriveRoot(const std::string& path) override { return Key(path) == "/"; }
    // An unknown folder throws std::out_of_range through nodes.at, while ListFiles returns an
    // empty list for any path that is not a folder.
    std::vector<std::string> ListSubfolders(const std::string& folder) override {
        const Node& node = nodes.at(Key(folder));
        if (node.listingFailure)
            throw std::system_error(std::make_error_code(*node.listingFailure));
        return Children(folder, true, "*");
    }
    std::vector<std::string> ListFiles(const std::string& folder) override {
        if (!IsFolder(folder)) return {};
        return Children(folder, false, "*");
    }
    std::optional<std::pair<std::uint64_t, std::uint64_t>> FolderIdentity(
        const std::string& folder) override {
        const auto at = nodes.find(Key(folder));
        if (at == nodes.end() || !at->second.folder) return std::nullopt;
        // The first half is always 1, so two names are the same folder only if they reach the same
        // node and inode.
        return std::make_pair(std::uint64_t{1}, at->second.inode);
    }

    struct Node {
        bool folder;
        std::uint32_t attributes;
        std::optional<std::errc> listingFailure;
        std::uint64_t inode;
    };
    std::map<std::string, Node> nodes;

  private:
    // Trailing slashes are dropped except on the root: "/a/b//" becomes "/a/b", "/" stays "/".
    static std::string Key(std::string path) {
        while (path.size() > 1 && path.back() == '/') path.pop_back();
        return path;
    }
    std::vector<std::string> Children(const std::string& folder, bool folders,
                                      const std::string& pattern) {
        std::string prefix = Key(folder);
        // The separator is added so that folder "/a" does not claim "/ab".
        if (prefix != "/") prefix += '/';
        std::vector<std::string> names;
        for (const auto& [path, node] : nodes) {
            if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0) {
                continue;
            }
            const std::string name = path.substr(prefix.size());
            // Only direct children count: under "/a" the path "/a/b/c" leaves "b/c", which holds a
            // slash and is skipped.
            if (name.find('/') != std::string::npos || node.folder != folders) continue;
            if (AddFolder::WildcardMatch(pattern, name)) names.push_back(name);
        }
        // The map yields names in key order; they are then put in AddFolder's listing order.
        AddFolder::SortInListingOrder(names);
        return names;
    }
    std::uint64_t next_ = 1;
};

// Every fake at once, with the Services that hands them out; the file system is the
// in-memory one or the real one.
template <class Files>
struct PlatformOf {
    Dialogs dialogs;
    SettingsStore store;
    Files files;
    Shell shell;
    Clipboard clipboard;
    Pointer pointer;
    Yielder yielder;
    Reporter reporter;
    // Built from references to the members above, which are initialised first because they are
    // declared first; it must stay after them.
    platform::Services services{dialogs, store, files, shell, clipboard, pointer, yielder};
};
using Platform = PlatformOf<FileSystem>;

}  // namespace tarnwell::fakes
