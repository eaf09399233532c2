#include "app/InputStreams.h"

namespace tarnwell {

std::string InputName(const std::string& path) {
    return path == kStandardInputPath ? std::string(kStandardInputName) : path;
}

}  // namespace tarnwell
