/*
 * Handles the results window's buttons and list events: saving the results as comma-separated or
 * spaced text, clearing them, copying them to the clipboard, a help question, and removing
 * selected rows. Each step runs through a Trap that carries the handler's tag and a step number,
 * and its result tells whether the step went through. Saves and the copy run inside a
 * StoppableOperation. The Busy pointer set during the comma-separated save also keeps
 * RemoveSelectedRow from removing rows while that save runs.
 */
#include "output/ResultsCommands.h"

#include <sys/stat.h>

#include <functional>
#include <string>

#include "engine/ExtractionRun.h"  // kProgressIdleText

#include "engine/ProcedureTags.h"
#include "output/ClipboardCopy.h"
#include "output/SaveComma.h"
#include "output/SaveList.h"
#include "platform/OutwardAddresses.h"

namespace tarnwell {

// The dialog text breaks its lines with CR.
std::string HelpQuestion() {
    return std::string(
               "This software is designed to work with US mailing addresses with zip codes.\r\r"
               "Questions? Please contact Team Quenbry at\r") +
           addresses::kContactPage +
           "\r\rThere is another piece of software that extracts contact information. Would you "
           "like to see it?";
}

// Compares device and inode, so the same file reached through another path or a link is refused
// too. A target that does not exist yet, or an absent input list, refuses nothing. Inputs that
// cannot be stat'ed are skipped, and inputs are indexed from 1 to Count.
void ResultsListCommands::RefuseInputFile(const std::string& path) {
    struct stat target {};
    if (inputs_ == nullptr || ::stat(path.c_str(), &target) != 0) return;
    for (int i = 1; i <= inputs_->Count(); ++i) {
        struct stat input {};
        if (::stat(inputs_->Text(i).c_str(), &input) == 0 && input.st_dev == target.st_dev &&
            input.st_ino == target.st_ino) {
            throw Failure(kSaveTargetIsInput);
        }
    }
}

std::string SaveStoppedMessage(const std::string& path) {
    return "The save was stopped. " + path + " was left as it was.";
}

// Returns true whenever trap returns. A stop resets the progress bar and tells the user the file
// was left as it was. An abandoned save only resets the bar, since running out of memory was
// already reported.
bool ResultsListCommands::Stoppable(Trap& trap, int line, const std::function<void()>& save,
                                    const std::string& path) {
    try {
        StoppableOperation stoppable(services_.yielder);
        trap(line, save);
        return true;
    } catch (const OperationStopped&) {
        trap(line, [&] {
            progress_.SetValue(0.0);
            progress_.SetText(kProgressIdleText);
        });
        trap(line, [&] { services_.dialogs.Message(SaveStoppedMessage(path)); });
    } catch (const OperationAbandoned&) {
        // Out of memory was reported; the old file stays as it was.
        trap(line, [&] {
            progress_.SetValue(0.0);
            progress_.SetText(kProgressIdleText);
        });
    }
    return false;
}

void ResultsListCommands::PushButton4_Click() {
    Trap trap(reporter_, tags::kPushButton4);
    std::string path;
    trap(108, [&] { path = services_.dialogs.SaveFile(kSaveDialogTitle, kSaveDialogFilter); });
    // An empty path means the dialog was cancelled.
    if (path.empty()) return;
    // A throw from RefuseInputFile makes trap return false, and nothing is saved.
    if (!trap(110, [&] { RefuseInputFile(path); })) return;
    // Busy also makes RemoveSelectedRow do nothing while the rows are being written.
    trap(114, [&] { services_.pointer.SetState(platform::PointerState::Busy); });
    Stoppable(
        trap, 116,
        [&] {
            SaveComma::SaveListviewAsCommaDelimToFile(results_, path, &progress_, services_,
                                                      reporter_);
        },
        path);
    // Reached whether the save finished, was stopped or was abandoned, since Stoppable catches
    // those.
    trap(118, [&] { services_.pointer.SetState(platform::PointerState::Default); });
}

void ResultsListCommands::PushButton6_Click() {
    Trap trap(reporter_, tags::kPushButton6);
    std::string path;
    trap(108, [&] { path = services_.dialogs.SaveFile(kSaveDialogTitle, kSaveDialogFilter); });
    if (path.empty()) return;
    if (!trap(110, [&] { RefuseInputFile(path); })) return;
    bool exists = false;
    auto answer = platform::Answer::No;
    trap(114, [&] { exists = services_.files.PathExists(path); });
    // Only an existing file needs the overwrite question; if asking fails, answer stays No and
    // nothing is saved.
    if (exists) {
        trap(116, [&] { answer = services_.dialogs.Question(SaveComma::OverwriteQuestion(path)); });
    } else {
        answer = platform::Answer::Yes;
    }
    if (answer != platform::Answer::Yes) return;
    Stoppable(
        trap, 122,
        [&] {
            SaveList::SaveListviewProperlySpaced(results_, path, &progress_, services_.yielder,
                                                 reporter_);
        },
        path);
}

void ResultsListCommands::PushButton7_Click() {
    Trap trap(reporter_, tags::kPushButton7);
    trap(100, [&] { results_.Clear(); });
}

void ResultsListCommands::PushButton8_Click() {
    Trap trap(reporter_, tags::kPushButton8);
    auto answer = platform::Answer::No;
    // A failing question leaves the answer No, so the page is not opened.
    trap(100, [&] { answer = services_.dialogs.Question(HelpQuestion()); });
    if (answer != platform::Answer::Yes) return;
    trap(102, [&] { services_.shell.Open(addresses::kContactExtractorPage); });
}

void ResultsListCommands::PushButton9_Click() {
    Trap trap(reporter_, tags::kPushButton9);
    bool empty = false;
    trap(100, [&] { empty = results_.RowCount() == 0; });
    if (empty) {
        trap(102, [&] { services_.dialogs.Message(kNothingToCopyMessage); });
        return;
    }
    bool unavailable = false;
    // However the copy ends, the bar it moved goes back to idle.
    struct IdleBar {
        platform::ProgressDisplay& progress;
        // A destructor must not throw, so a failing display update is swallowed here.
        ~IdleBar() {
            try {
                progress.SetValue(0.0);
                progress.SetText(kProgressIdleText);
            } catch (...) {
                // the bar is only a display
            }
        }
    } idle{progress_};
    try {
        StoppableOperation stoppable(services_.yielder);
        trap(100, [&] {
            try {
                Main::CopyListviewToClipboard(results_, services_.clipboard, services_.yielder,
                                              &progress_);
            } catch (const Main::ClipboardUnavailable&) {
                unavailable = true;
                throw;
            }
        });
    } catch (const OperationStopped&) {
        trap(100, [&] { services_.dialogs.Message(kCopyStoppedMessage); });
        return;
    } catch (const OperationAbandoned&) {
        return;  // out of memory was reported; nothing was copied
    }
    if (unavailable) return;  // reported: confirming the copy would be untrue
    trap(102, [&] { services_.dialogs.Message(kCopiedMessage); });
}

void ResultsListCommands::ListView2_KeyDown(int keyCode) {
    if (keyCode == kDeleteKeyCode) RemoveSelectedRow();
}

void ResultsListCommands::ListView2_DblClick() {
    RemoveSelectedRow();
}

void ResultsListCommands::RemoveSelectedRow() {
    // No row is removed while a save has the pointer set to Busy.
    if (services_.pointer.State() == platform::PointerState::Busy) return;
    const std::size_t count = results_.RowCount();
    if (count == 0) return;
    const std::vector<std::pair<std::size_t, std::size_t>> ranges = results_.SelectedRanges();
    // Ranges are inclusive pairs. With five rows, a single range from 0 to 4 gives 4 + 1 >= 5, so
    // the list is cleared in one call instead of row by row.
    if (ranges.size() == 1 && ranges.front().first == 0 && ranges.front().second + 1 >= count) {
        results_.Clear();  // every row at once
        return;
    }
    // From the last row up, so that the rows still to go keep their indexes.
    for (auto range = ranges.rbegin(); range != ranges.rend(); ++range) {
        // Counts down from second to first; with ranges 1–2 and 4–4, rows 4, 2 and 1 are removed
        // in that order.
        for (std::size_t row = range->second + 1; row-- > range->first;) results_.RemoveRow(row);
    }
}

}  // namespace tarnwell
