/*
 * Shortens a product name to at most kMaxTitleLength characters by dropping trailing words,
 * cutting a name with no blank at the limit.
 */
#include "window/ApplicationTitle.h"

namespace tarnwell {

std::string ApplicationTitle(std::string_view productName) {
    std::string title(productName);
    while (title.size() > kMaxTitleLength) {
        const std::size_t blank = title.rfind(' ');
        if (blank == std::string::npos) {
            title.resize(kMaxTitleLength);
            break;
        }
        title.resize(blank);
    }
    return title;
}

}  // namespace tarnwell
