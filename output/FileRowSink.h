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
