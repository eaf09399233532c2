#pragma once

#include <functional>
#include <string>

#include "engine/Errors.h"
#include "inputs/InputListView.h"
#include "output/Table.h"
#include "platform/Platform.h"

namespace tarnwell {

inline constexpr int kDeleteKeyCode = 46;

inline constexpr const char* kSaveDialogTitle = "Save";
inline constexpr const char* kSaveDialogFilter = "Text Files (*.txt)|*.txt|All Files (*.*)|*.*|";
inline constexpr const char* kCopiedMessage =
    "Results have been copied to the clipboard.\r\rClick a text area where you normally type "
    "and press Ctrl+V to paste the clipboard.";

inline constexpr const char* kNothingToCopyMessage =
    "There are no results to copy. The clipboard was left as it was.";
inline constexpr const char* kCopyStoppedMessage =
    "The copy was stopped. The clipboard was left as it was.";
// What a save that the user stopped says; the file at `path` is left as it was.
std::string SaveStoppedMessage(const std::string& path);

// The text of the Help question.
std::string HelpQuestion();

// The commands of the results list, as the window calls them.
class ResultsCommands {
  public:
    virtual ~ResultsCommands() = default;
    virtual void PushButton4_Click() = 0;  // Save As Comma Delimited
    virtual void PushButton6_Click() = 0;  // Save Results As Text File
    virtual void PushButton7_Click() = 0;  // Clear Results
    virtual void PushButton8_Click() = 0;  // Help
    virtual void PushButton9_Click() = 0;  // Copy Results To Clipboard
    virtual void ListView2_KeyDown(int keyCode) = 0;
    virtual void ListView2_DblClick() = 0;
};

// The commands of the results list (ListView2) and of the buttons below it, over the
// platform interfaces.
inline constexpr const char* kSaveTargetIsInput =
    "This file is in the input list: the results are not saved over a file they are read from";

class ResultsListCommands final : public ResultsCommands {
  public:
    ResultsListCommands(ResultsListView& results, platform::Services& services,
                        platform::ProgressDisplay& progress, ErrorReporter& reporter)
        : results_(results), services_(services), progress_(progress), reporter_(reporter) {}

    // Save As Comma Delimited: the save dialog, then the comma writer under the busy pointer.
    void PushButton4_Click() override;
    // Save Results As Text File: the save dialog, the overwrite question, the spaced writer.
    void PushButton6_Click() override;
    // Clear Results: removes every row at once, busy or not.
    void PushButton7_Click() override;
    // Help: the scope of the tool, and an offer to open the contact extractor's page.
    void PushButton8_Click() override;
    // Copy Results To Clipboard, then the confirmation.
    void PushButton9_Click() override;

    // The Delete key (46) or a double-click removes the selected rows, unless busy.
    void ListView2_KeyDown(int keyCode) override;
    void ListView2_DblClick() override;

    // The input list: a save over one of its files is refused with one report, as the
    // results would replace a file they were read from.
    void SetInputList(InputListView* inputs) { inputs_ = inputs; }

  private:
    void RemoveSelectedRow();
    // Throws Failure when `path` is the same file as an entry of the input list.
    void RefuseInputFile(const std::string& path);
    // Runs a save as statement `line` that the user may stop; a stopped save says so once
    // and leaves the file as it was. False when the save was stopped or abandoned.
    bool Stoppable(Trap& trap, int line, const std::function<void()>& save,
                   const std::string& path);

    ResultsListView& results_;
    platform::Services& services_;
    platform::ProgressDisplay& progress_;
    ErrorReporter& reporter_;
    InputListView* inputs_ = nullptr;
};

}  // namespace tarnwell
