#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnwell {

// A list with column headers and rows of cells, as the writers read it. Cells are row
// bytes (see engine/Text.h for how they become text). Rows are numbered from 0.
class Table {
  public:
    virtual ~Table() = default;
    virtual int ColumnCount() = 0;
    virtual std::string Header(int column) = 0;  // column 0 .. ColumnCount()-1
    virtual std::size_t RowCount() = 0;
    // Throws tarnwell::Failure when the row no longer exists (removed during a yield).
    virtual std::string_view Cell(std::size_t row, int column) = 0;
    virtual bool IsChecked(std::size_t row) = 0;
};

// The results list (ListView2): a one-column table headed "Results" whose rows all
// count as checked, plus what its own commands do to it.
class ResultsListView : public Table {
  public:
    virtual std::optional<std::size_t> SelectedRow() = 0;
    // Every selected row, as ascending, disjoint ranges (first, last); by default the one
    // that SelectedRow names.
    virtual std::vector<std::pair<std::size_t, std::size_t>> SelectedRanges() {
        if (const std::optional<std::size_t> row = SelectedRow()) return {{*row, *row}};
        return {};
    }
    virtual void RemoveRow(std::size_t row) = 0;
    virtual void Clear() = 0;
};

}  // namespace tarnwell
