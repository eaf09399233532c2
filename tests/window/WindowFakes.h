#pragma once

#include <functional>
#include <memory>

#include "FakePlatform.h"
#include "platform/PosixFileSystem.h"
#include "window/Form1.h"

namespace tarnwell::testing_fakes {

// What a window under test is given: its program's folder, the real file system and fakes
// for the rest of the platform; the window itself once made.
struct WindowFakes {
    // The window's environment; `draw` answers the one-in-a-hundred draw, `end` is called
    // where the program would end.
    Form1Environment Environment(std::function<int()> draw, std::function<void()> end) {
        return Form1Environment{dialogs,  store,      files,           shell,         clipboard,
                                reporter, app.Path(), std::move(draw), std::move(end)};
    }

    TempFolder app;
    FakeDialogs dialogs;
    MemoryStore store;
    platform::PosixFileSystem files;
    FakeShell shell;
    FakeClipboard clipboard;
    RecordingReporter reporter;
    std::unique_ptr<Form1> form;
};

}  // namespace tarnwell::testing_fakes
