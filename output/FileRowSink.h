#pragma once

#include <string_view>

#include "engine/Scan.h"

namespace tarnwell {

// A sink for the rows of a whole run that also learns which file each row comes from.
class FileRowSink : public RowSink {
  public:
    // Before the rows of each file: the file's name as messages show it.
    virtual void StartFile(std::string_view name) = 0;
    // After the last file: writes out what is still held.
    virtual void Finish() {}
    // True when a row is written as its bytes and a newline, nothing else: rows gathered
    // ahead in that form may then be handed on together.
    virtual bool WritesRowsAsLines() const { return false; }
    // `count` rows, each as its bytes and a newline (rows hold no line break).
    virtual void AppendRowLines(std::string_view lines, std::size_t count) {
        (void)count;
        while (!lines.empty()) {
            const std::size_t end = lines.find('\n');
            AppendRow(lines.substr(0, end));
            lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + 1);
        }
    }
};

// For a sink that keeps rows only (the results list the held formats write).
class RowsOnly final : public FileRowSink {
  public:
    explicit RowsOnly(RowSink& rows) : rows_(rows) {}
    void StartFile(std::string_view) override {}
    void AppendRow(std::string_view row) override { rows_.AppendRow(row); }
    void BeginFile(int position, std::string_view path) override {
        rows_.BeginFile(position, path);
    }
    void TakeBackFileRows() override { rows_.TakeBackFileRows(); }

  private:
    RowSink& rows_;
};

}  // namespace tarnwell
