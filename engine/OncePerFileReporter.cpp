/*
 * Forwards a report only when its description, tag and line were not yet seen since StartFile.
 */
#include "engine/OncePerFileReporter.h"

namespace tarnwell {

void OncePerFileReporter::Report(const ErrorReportEntry& entry) {
    if (!seen_.emplace(entry.description, entry.tag, entry.line).second) return;
    inner_.Report(entry);
}

}  // namespace tarnwell
