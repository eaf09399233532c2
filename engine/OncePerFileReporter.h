#pragma once

#include <set>
#include <string>
#include <tuple>

#include "engine/Errors.h"

namespace tarnwell {

// Passes each distinct report (the same description, tag and line) on once per file: a
// cause that fails on every line of a file, such as a count box that overflows on every
// ZIP line, is shown once, not once per line. The run calls StartFile at each file.
class OncePerFileReporter : public ErrorReporter {
  public:
    explicit OncePerFileReporter(ErrorReporter& inner) : inner_(inner) {}
    void Report(const ErrorReportEntry& entry) override;
    void StartFile() { seen_.clear(); }

  private:
    ErrorReporter& inner_;
    std::set<std::tuple<std::string, std::string, int>> seen_;  // reported in this file
};

}  // namespace tarnwell
