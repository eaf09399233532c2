#pragma once

#include <memory>
#include <string>

#include "engine/Errors.h"
#include "engine/Scan.h"  // Yielder
#include "output/StreamOutput.h"
#include "output/Table.h"
#include "platform/Platform.h"

namespace tarnwell::Main {

// The clipboard text of `list`: for each checked row, its cells padded to their column's
// width (the widest cell over all rows; the header does not count) and joined by TABs,
// with the trailing blanks removed and CR LF after it. Throws tarnwell::Failure when a
// row vanishes while the builder yields.
std::u16string ClipboardText(Table& list, Yielder& yielder);

// The same text as UTF-8, written to `out`.
void WriteClipboardText(Table& list, Yielder& yielder, BufferedOutput& out);

inline constexpr const char* kClipboardUnavailable = "The clipboard is not available";

// The clipboard refused the text on every attempt: nothing was copied.
class ClipboardUnavailable : public Failure {
  public:
    ClipboardUnavailable() : Failure(kClipboardUnavailable) {}
};

// Places the clipboard text of `list` on the clipboard as UTF-8; an empty list leaves the
// clipboard alone. The text is built between yields, so the window answers throughout, and
// `progress` (when given) shows how far it got. A vanished row throws Failure; a clipboard
// that refuses the text on every attempt throws ClipboardUnavailable (a failure to clear
// it first is dropped).
void CopyListviewToClipboard(Table& list, platform::Clipboard& clipboard, Yielder& yielder,
                             platform::ProgressDisplay* progress = nullptr);

inline constexpr const char* kCopyingText = "Copying the results to the clipboard";

// Attempts to clear the clipboard, up to 1000 times while it fails; failures are silent.
void ClearClipboard(platform::Clipboard& clipboard);

// Attempts to place `text` (UTF-8, best built in the clipboard's own buffer) on the clipboard as
// plain text, up to 1000 times while it fails; true when the last attempt succeeded.
bool SetClipboardText(platform::Clipboard& clipboard,
                      const std::shared_ptr<const platform::ClipboardBuffer>& text);

inline constexpr int kClipboardAttempts = 1000;

}  // namespace tarnwell::Main
