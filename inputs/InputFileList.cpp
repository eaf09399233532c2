#include "inputs/InputFileList.h"

#include "engine/Main.h"
#include "engine/ProcedureTags.h"
#include "inputs/AddFolder.h"

namespace tarnwell {

using platform::Dialogs;

InputFileList::InputFileList(InputListView& list, platform::Services& services,
                             ErrorReporter& reporter)
    : list_(list), services_(services), reporter_(reporter) {}

bool InputFileList::IsBusy() {
    return services_.pointer.State() == platform::PointerState::Busy;
}

void InputFileList::PushButton1_Click() {
    Trap trap(reporter_, tags::kPushButton1);
    Dialogs::OpenFilesResult chosen;
    // [100 to 106] A fresh dialog each time: title, filter, multiple selection.
    trap(108, [&] { chosen = services_.dialogs.OpenFiles(kAddFilesTitle, kAddFilesFilter); });
    if (chosen.outcome == Dialogs::OpenFilesResult::Outcome::TooMany) {
        services_.dialogs.Message(kTooManyFiles);
        return;
    }
    if (chosen.outcome != Dialogs::OpenFilesResult::Outcome::Chosen) return;  // [110]
    if (chosen.paths.empty()) return;
    if (chosen.paths.size() == 1) {  // [114]
        trap(116, [&] { list_.Append(chosen.paths.front()); });
        return;
    }
    for (const std::string& path : chosen.paths) {  // [122 to 134]
        std::string normalized;
        trap(130, [&] { normalized = Main::NormalizeBackslashes(path); });
        trap(132, [&] { list_.Append(normalized); });
    }
}

void InputFileList::PushButton3_Click() {
    Trap trap(reporter_, tags::kPushButton3);
    trap(100, [&] {
        if (!IsBusy()) list_.Clear();
    });
}

void InputFileList::RemoveSelected() {
    // No report of its own: a failure leaves the list as it stands.
    try {
        if (IsBusy()) return;
        if (list_.Count() == 0) return;
        // From the last entry up, so that the entries still to go keep their positions.
        const std::vector<int> positions = list_.SelectedPositions();
        for (auto position = positions.rbegin(); position != positions.rend(); ++position) {
            if (*position >= 1 && *position <= list_.Count()) list_.RemoveAt(*position);
        }
    } catch (...) {
    }
}

void InputFileList::ListView1_KeyDown(int keyCode) {
    if (keyCode == kDeleteKey) RemoveSelected();
}

void InputFileList::ListView1_DblClick() {
    RemoveSelected();
}

void InputFileList::ListView1_OLEDragDrop(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        // A failing item is skipped; the drop goes on with the next path.
        try {
            if (services_.files.IsFolder(path)) {
                AddFolder::ImportFolderTree(list_, services_, reporter_, tags::kPushButton5, path,
                                            AddFolder::kAllFiles, nullptr);
            } else {
                list_.Append(path);
            }
        } catch (...) {
        }
    }
}

}  // namespace tarnwell
