/*
 * Holds an input list in a plain vector of paths, with 1-based positions mapped to indices by
 * Index. Text and RemoveAt throw std::out_of_range for a position outside 1 to Count() instead of
 * reaching past the vector.
 */
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "inputs/InputListView.h"

namespace tarnwell {

// An input list without a window: the command line's list, and the tests'.
class PathList : public InputListView {
  public:
    int Count() override { return static_cast<int>(paths_.size()); }
    std::string Text(int position) override { return paths_.at(Index(position)); }
    void Append(const std::string& path) override { paths_.push_back(path); }
    void RemoveAt(int position) override {
        paths_.erase(paths_.begin() + static_cast<std::ptrdiff_t>(Index(position)));
    }
    void Clear() override { paths_.clear(); }
    int SelectedPosition() override { return selected_; }

    // Not checked against the list, and neither RemoveAt nor Clear resets it, so SelectedPositions
    // may name a position that is gone.
    void Select(int position) { selected_ = position; }
    const std::vector<std::string>& Paths() const { return paths_; }
    // Leaves paths_ as a moved-from vector, valid but unspecified, so call Clear before appending
    // again.
    std::vector<std::string> TakePaths() { return std::move(paths_); }

  private:
    std::size_t Index(int position) const {
        // Position 0, the "none" of SelectedPosition, throws here as well.
        if (position < 1 || position > static_cast<int>(paths_.size())) {
            throw std::out_of_range("no entry at position " + std::to_string(position));
        }
        return static_cast<std::size_t>(position - 1);
    }

    std::vector<std::string> paths_;
    int selected_ = 0;  // 0 when none
};

}  // namespace tarnwell
