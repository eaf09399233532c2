#pragma once

#include "engine/Scan.h"
#include "tests/support/WholeFileLines.h"

namespace tarnwell {

// The reference scan the streaming one is checked against: the lines of a whole file in
// memory, each window taken by index. In the window modes every non-blank line whose last
// word is a ZIP code anchors a window of lines above or below it; in the paragraph mode
// (option 6) whole paragraphs that end in a ZIP code are sent.
void ExtractAddressLines(const FileLines& lines, bool paragraphMode, ScanContext& context);

}  // namespace tarnwell
