#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "output/FileRowSink.h"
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
    void AppendScannedRow(std::string_view row, const RowOrigin& origin) override;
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
    // The decimal digits of a line number.
    std::string_view LineDigits(std::uint64_t line);

    BufferedOutput& out_;
    // The digits of the last line number written, at the end of digits_.
    char digits_[24] = {};
    std::size_t digitsLength_ = 0;
    std::uint64_t digitsLine_ = 0;
    std::uint64_t fileStart_ = 0;
    Prefix prefix_;
    std::string nameField_;
};

}  // namespace tarnwell
