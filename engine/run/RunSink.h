#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "engine/Errors.h"
#include "engine/Scan.h"

namespace tarnwell {

// One input of a run: a path to open, or a document already in memory under a name.
struct RunInput {
    // The path ("-" is standard input where the limits read streams), or the name of the
    // document in memory, as the run's sink and messages see it.
    std::string name;
    // The whole document, kept alive by the caller until the run returns; its kind is told
    // by its content, as for a file. None: `name` is opened.
    std::optional<std::string_view> content;
    // A folder listing showed the path to be a regular file: it may be read together with
    // the next listed files (see ParallelLimits::batchFiles).
    bool listed = false;
};

// Receives what a run gives, from one thread at a time, in the inputs' order: per input,
// SelectInput, the progress text, BeginFile, then the input's rows with their origins, its
// reports (through Reporter, naming the input) and, after a read failing part-way,
// TakeBackFileRows; the idle progress text at the end.
class RunSink : public RowSink {
  public:
    // The input at `position` (1 to the inputs' count) is the next one written.
    virtual void SelectInput(int position, std::string_view name) {
        (void)position;
        (void)name;
    }
    virtual void SetProgressText(const std::string& text) { (void)text; }
    virtual ErrorReporter& Reporter() = 0;
};

}  // namespace tarnwell
