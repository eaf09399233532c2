/*
 * Ends the process at the first row, with exit status kFound.
 */
#include "app/RowLimits.h"

#include <unistd.h>

#include <cstdio>

#include "app/ErrorLines.h"

namespace tarnwell {

void QuietExit::AppendRow(std::string_view) {
    // _exit flushes no stdio buffers, so pending error messages are flushed first.
    std::fflush(stderr);
    ::_exit(exit_status::kFound);
}

}  // namespace tarnwell
