#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "output/FileRowSink.h"

namespace tarnwell {

// Counts the rows and groups handed on to the sink it wraps, less those taken back. Groups
// are counted only when rows come one by one with their origins.
class CountedRows final : public FileRowSink {
  public:
    explicit CountedRows(std::unique_ptr<FileRowSink> inner) : inner_(std::move(inner)) {}

    void StartFile(std::string_view name) override { inner_->StartFile(name); }
    void BeginFile(int position, std::string_view path) override {
        fileStartRows_ = rows_;
        fileStartGroups_ = groups_;
        inner_->BeginFile(position, path);
    }
    void AppendRow(std::string_view row) override {
        ++rows_;
        inner_->AppendRow(row);
    }
    void AppendScannedRow(std::string_view row, const RowOrigin& origin) override {
        ++rows_;
        if (origin.groupStart) ++groups_;
        inner_->AppendScannedRow(row, origin);
    }
    void AppendScannedRows(const char* bytes, const BatchRow* rows, std::size_t count,
                           std::uint64_t shift) override {
        rows_ += count;
        for (std::size_t i = 0; i < count; ++i) groups_ += rows[i].origin.groupStart ? 1 : 0;
        inner_->AppendScannedRows(bytes, rows, count, shift);
    }
    bool WritesRowsAsLines() const override { return inner_->WritesRowsAsLines(); }
    void AppendRowLines(std::string_view lines, std::size_t count) override {
        rows_ += count;
        inner_->AppendRowLines(lines, count);
    }
    void TakeBackFileRows() override {
        rows_ = fileStartRows_;
        groups_ = fileStartGroups_;
        inner_->TakeBackFileRows();
    }
    void ExpectFileBytes(std::uint64_t bytes) override { inner_->ExpectFileBytes(bytes); }
    void Finish() override { inner_->Finish(); }

    std::uint64_t Rows() const { return rows_; }
    std::uint64_t Groups() const { return groups_; }

  private:
    std::unique_ptr<FileRowSink> inner_;
    std::uint64_t rows_ = 0;
    std::uint64_t groups_ = 0;
    std::uint64_t fileStartRows_ = 0;
    std::uint64_t fileStartGroups_ = 0;
};

// -m N: hands on the rows of each file's first `limit` groups and drops the rest.
class MaxGroupsPerFile final : public FileRowSink {
  public:
    MaxGroupsPerFile(std::unique_ptr<FileRowSink> inner, std::uint64_t limit)
        : inner_(std::move(inner)), limit_(limit) {}

    void StartFile(std::string_view name) override {
        groups_ = 0;
        inner_->StartFile(name);
    }
    void BeginFile(int position, std::string_view path) override {
        groups_ = 0;
        inner_->BeginFile(position, path);
    }
    void AppendRow(std::string_view row) override { AppendScannedRow(row, RowOrigin{}); }
    void AppendScannedRow(std::string_view row, const RowOrigin& origin) override {
        // A row without an origin (none but the scan's) belongs to the group before it.
        if (origin.groupStart || groups_ == 0) ++groups_;
        if (groups_ <= limit_) inner_->AppendScannedRow(row, origin);
    }
    // Rows must come one by one with their origins, to tell where groups begin.
    bool WritesRowsAsLines() const override { return false; }
    void TakeBackFileRows() override {
        groups_ = 0;
        inner_->TakeBackFileRows();
    }
    void ExpectFileBytes(std::uint64_t bytes) override { inner_->ExpectFileBytes(bytes); }
    void Finish() override { inner_->Finish(); }

  private:
    std::unique_ptr<FileRowSink> inner_;
    std::uint64_t limit_;
    std::uint64_t groups_ = 0;  // of the current file, the one open included
};

// -q: the first row ends the process with status 0 (as grep -q does): nothing is written,
// so nothing is left unfinished.
class QuietExit final : public FileRowSink {
  public:
    void StartFile(std::string_view) override {}
    void AppendRow(std::string_view) override;
};

}  // namespace tarnwell
