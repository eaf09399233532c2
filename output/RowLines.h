#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "output/FileRowSink.h"
#include "output/RowText.h"
#include "output/StreamOutput.h"

namespace tarnwell {

// The rows format: each row's bytes and a newline, optionally after the file's name and
// the row's line number ("NAME:LINE:ROW").
class RowLines final : public FileRowSink {
  public:
    struct Prefix {
        bool fileName = false;
        bool lineNumber = false;
        // The name as written before a row, separator included ("a.txt:" or "a.txt\0").
        std::function<std::string(std::string_view)> nameField;
    };

    RowLines(BufferedOutput& out, Prefix prefix) : out_(out), prefix_(std::move(prefix)) {}

    void StartFile(std::string_view name) override;
    void AppendRow(std::string_view row) override {
        out_.Write(row);
        out_.Put('\n');
        out_.StopIfFailed();
    }
    void AppendScannedRow(std::string_view row, const RowOrigin& origin) override {
        Scanned(row, origin.line);
    }
    void AppendScannedRows(const char* bytes, const BatchRow* rows, std::size_t count,
                           std::uint64_t shift) override {
        for (std::size_t i = 0; i < count; ++i) {
            Scanned(std::string_view(bytes + rows[i].at, rows[i].size),
                    rows[i].origin.line + shift);
        }
    }
    bool WritesRowsAsLines() const override { return !prefix_.fileName && !prefix_.lineNumber; }
    void AppendRowLines(std::string_view lines, std::size_t) override {
        out_.Write(lines);
        out_.StopIfFailed();
    }
    char* RowLinesRoom(std::size_t least, std::size_t* size) override {
        if (!WritesRowsAsLines()) return nullptr;
        char* room = out_.Room(least);
        *size = out_.RoomSize();
        return room;
    }
    void CommitRowLines(std::size_t bytes, std::size_t) override {
        out_.Commit(bytes);
        out_.StopIfFailed();
    }
    void BeginFile(int, std::string_view) override { fileStart_ = out_.Taken(); }
    // Rows written to a stream stay; those of --output's file are cut off again.
    void TakeBackFileRows() override { out_.RewindTo(fileStart_); }

  private:
    // A row with its prefix, the whole line written in one pass where the buffer has room.
    void Scanned(std::string_view row, std::uint64_t line) {
        const std::size_t most = nameField_.size() + 21 + row.size() + 1;
        char* to = out_.Room(most);
        if (to == nullptr) return ScannedSlowly(row, line);
        char* const begin = to;
        if (prefix_.fileName) to = CopyBytes(to, nameField_);
        if (prefix_.lineNumber) {
            to = CopyBytes(to, lineDigits_.Of(line));
            *to++ = ':';
        }
        to = CopyBytes(to, row);
        *to++ = '\n';
        out_.Commit(static_cast<std::size_t>(to - begin));
        out_.StopIfFailed();
    }
    // The same, for a row longer than the buffer.
    void ScannedSlowly(std::string_view row, std::uint64_t line);

    BufferedOutput& out_;
    CountingDigits lineDigits_;
    std::uint64_t fileStart_ = 0;
    Prefix prefix_;
    std::string nameField_;
};

}  // namespace tarnwell
