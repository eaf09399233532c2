#pragma once

#include <string>
#include <vector>

#include "engine/Errors.h"
#include "inputs/InputListView.h"
#include "platform/Platform.h"

namespace tarnwell {

inline constexpr const char* kAddFilesTitle = "Add File(s) - Hold Ctrl to select multiple files";
// All files first, as before; then the documents the run reads as text.
inline constexpr const char* kAddFilesFilter =
    "All Files (*.*)|*.*|"
    "Documents (*.txt;*.pdf;*.docx;*.odt;*.htm;*.html;*.eml)|"
    "*.txt;*.pdf;*.docx;*.odt;*.htm;*.html;*.eml|";
inline constexpr const char* kTooManyFiles =
    "You've selected too many files to add.\r\rPlease try adding via the \"Add All\" button.";
inline constexpr int kDeleteKey = 46;

// The handlers of the input file list (ListView1) and its two buttons.
class InputFileList {
  public:
    InputFileList(InputListView& list, platform::Services& services, ErrorReporter& reporter);

    void PushButton1_Click();  // Add File(s)
    void PushButton3_Click();  // Clear List (not while busy)
    void ListView1_KeyDown(int keyCode);
    void ListView1_DblClick();
    // Folders add their whole tree (all files); anything else is appended unchanged.
    void ListView1_OLEDragDrop(const std::vector<std::string>& paths);

  private:
    bool IsBusy();
    void RemoveSelected();

    InputListView& list_;
    platform::Services& services_;
    ErrorReporter& reporter_;
};

}  // namespace tarnwell
