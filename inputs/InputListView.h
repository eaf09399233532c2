#pragma once

#include <string>
#include <vector>

namespace tarnwell {

// The input file list (ListView1) as the logic sees it: an ordered list of paths,
// positions 1 to Count(). Duplicates are allowed; entries are appended or removed.
class InputListView {
  public:
    virtual ~InputListView() = default;
    virtual int Count() = 0;
    virtual std::string Text(int position) = 0;
    virtual void Append(const std::string& path) = 0;
    virtual void RemoveAt(int position) = 0;
    virtual void Clear() = 0;
    // The selected (focused) entry, 0 when there is none.
    virtual int SelectedPosition() = 0;
    // Every selected entry, in ascending order; by default the one SelectedPosition names.
    virtual std::vector<int> SelectedPositions() {
        const int position = SelectedPosition();
        if (position == 0) return {};
        return {position};
    }
};

namespace Main {

// True when some entry of the list equals the text exactly (case-sensitive).
inline bool IsInList(InputListView& list, const std::string& text) {
    const int count = list.Count();
    for (int position = 1; position <= count; ++position) {
        if (list.Text(position) == text) return true;
    }
    return false;
}

}  // namespace Main

}  // namespace tarnwell
