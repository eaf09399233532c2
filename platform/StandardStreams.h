#pragma once

namespace tarnwell::platform {

// Which of the standard descriptors were closed when the program started.
struct ClosedStandardStreams {
    bool input = false;
    bool output = false;
    bool error = false;
};

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed, so that a file the
// program opens later cannot take the place of standard input, output or error (and
// receive error messages meant for the terminal). Call it first thing in main. Tells which
// were closed: a program that writes results to standard output must not take the
// /dev/null in its place for a place where they were kept.
ClosedStandardStreams OpenClosedStandardStreams() noexcept;

// Names the system's local time zone in TZ when TZ is not set, as ":/etc/localtime" (the
// zone the C library takes by default, so local times stay the same): without it, every
// conversion to or from local time (a ZIP member's date) looks at that file again. Call it
// first thing in main, before any thread starts.
void PinLocalTimeZone() noexcept;

}  // namespace tarnwell::platform
