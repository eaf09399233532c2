/*
 * Builds the text of the error report box from a description, a procedure tag and a line number,
 * ending with a request to email a screenshot to support.
 */
#include "window/ErrorReport.h"

#include "platform/OutwardAddresses.h"

namespace tarnwell {

std::string FormatErrorReport(std::string_view description, std::string_view tag, int line) {
    std::string text;
    text.reserve(description.size() + tag.size() + 96);
    text.append(description);
    text.append("\r\n");
    text.append(tag);
    text.append("at line ");
    text.append(std::to_string(line));
    text.append("\r\r");
    text.append("Please email screenshot of this message to ");
    text.append(addresses::kSupportEmail);
    return text;
}

}  // namespace tarnwell
