#pragma once

// A scanned page made ready for the recogniser: fine scans scaled down to the resolution
// at which letters read as well and cost a third less, and a cheap look at the page's
// layout that tells whether it can be read as one block of lines.

#include <leptonica/allheaders.h>

#include "engine/documents/OcrModule.h"

namespace tarnwell::documents {

// A copy of `pix` scaled down to kReadDpi (gray, or RGB where it is in colour) with its
// resolution set to match, or null when `pix` is not finer than kMostReadDpi. A resolution
// under 70 dpi counts as none: the page is read at its own pixels.
Pix* AtReadResolution(Pix* pix);

// True when some lines of text on the page stand beside others: columns, blocks side by
// side (a bill-to and a ship-to address), a table, a date on an address's line. Such a page
// needs the recogniser's layout analysis; any other reads as one block of lines.
bool TextSideBySide(Pix* pix);

}  // namespace tarnwell::documents
