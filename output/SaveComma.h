#pragma once

#include <string>

#include "engine/Errors.h"
#include "engine/Scan.h"  // Yielder
#include "output/OutputTarget.h"
#include "output/Table.h"
#include "platform/Platform.h"

namespace tarnwell::SaveComma {

// Writes every row of `list` (checked or not) with its cells joined by commas, unquoted,
// CR LF line ends. Only a list of more than one column gets a header line (each header
// followed by a comma); in a one-column list every line but the last ends with a comma.
// Asks "Are you sure you wish to overwrite <path> ?" first when the path exists. The file
// is replaced only once the whole text is written; any failure is reported once and leaves
// the old file as it was. True when the file was written.
bool SaveListviewAsCommaDelimToFile(Table& list, const std::string& path,
                                    platform::ProgressDisplay* progress,
                                    platform::Services& services, ErrorReporter& reporter);

// The same text to any target, without the question; `name` is shown in the progress texts.
bool SaveListviewAsCommaDelimToFile(Table& list, OutputTarget& target, const std::string& name,
                                    platform::ProgressDisplay* progress, Yielder& yielder,
                                    ErrorReporter& reporter);

// The overwrite question, exactly as asked.
std::string OverwriteQuestion(const std::string& path);

}  // namespace tarnwell::SaveComma
