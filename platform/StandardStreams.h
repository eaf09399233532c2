#pragma once

namespace tarnwell::platform {

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed, so that a file the
// program opens later cannot take the place of standard input, output or error (and
// receive error messages meant for the terminal). Call it first thing in main.
void OpenClosedStandardStreams() noexcept;

}  // namespace tarnwell::platform
