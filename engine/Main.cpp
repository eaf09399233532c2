#include "engine/Main.h"

namespace tarnwell::Main {

std::string GetFileNameFromPath(std::string_view path) {
    const std::size_t last = path.rfind(kPathSeparator);
    return std::string(last == std::string_view::npos ? path : path.substr(last + 1));
}

}  // namespace tarnwell::Main
