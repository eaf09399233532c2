/*
 * Maps the standard input path to its label; other paths pass unchanged.
 */
#include "app/InputStreams.h"

namespace tarnwell {

std::string InputName(const std::string& path, std::string_view label) {
    return path == kStandardInputPath ? std::string(label) : path;
}

}  // namespace tarnwell
