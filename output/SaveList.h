#pragma once

#include <string>

#include "engine/Errors.h"
#include "engine/Scan.h"  // Yielder
#include "output/OutputTarget.h"
#include "output/Table.h"
#include "platform/Platform.h"

namespace tarnwell::SaveList {

// Writes `list` as column-aligned text: a header line and one line per checked row, each
// cell padded with blanks to its column's width (in UTF-16 units of its decoded text) and
// followed by a TAB, CR LF line ends. Cell bytes go out unchanged. The file at `path` is
// replaced only once the whole text is written; any failure is reported once and leaves
// the old file as it was. The progress display, when given, ends at 0 and "Progress Bar".
// True when the file was written.
bool SaveListviewProperlySpaced(Table& list, const std::string& path,
                                platform::ProgressDisplay* progress, Yielder& yielder,
                                ErrorReporter& reporter);

// The same text to any target; `name` is the name the progress texts show.
bool SaveListviewProperlySpaced(Table& list, OutputTarget& target, const std::string& name,
                                platform::ProgressDisplay* progress, Yielder& yielder,
                                ErrorReporter& reporter);

}  // namespace tarnwell::SaveList
