#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/OpenInput.h"
#include "engine/Scan.h"
#include "engine/run/RunSink.h"

namespace tarnwell {

// The number of cores this process may use, at least 1: the cores of its CPU affinity,
// fewer where its control group's CPU quota (cgroup v2 `cpu.max`, of its own group or an
// enclosing one) allows less than that many cores' time, rounded up.
int UsableCores();

// The cores' worth of time a `cpu.max` text ("QUOTA PERIOD", or "max PERIOD" for none)
// allows, rounded up to whole cores; none when it sets no limit or cannot be read.
std::optional<int> CoresFromCpuMax(std::string_view text);

// Standard input and pipes read as streams, documents as their text.
inline InputOptions StreamsAndDocuments() {
    InputOptions options;
    options.streams = true;
    return options;
}

struct ParallelLimits {
    int threads = 2;
    // Rows of files later than the one being written wait in memory up to about this much;
    // past it, the threads scanning those files wait for the writer to catch up.
    std::size_t maxWaitingBytes = std::size_t(64) << 20;
    // The same for the rows of later ranges of the file being written: the writer is the
    // slower side there, and more rows waiting would only take memory.
    std::size_t maxWaitingRangeBytes = std::size_t(8) << 20;
    // A plain-text file larger than this is cut into ranges of about rangeBytes that the
    // threads scan side by side (where the ranges give exactly the rows of one pass).
    std::uint64_t splitFilesOver = std::uint64_t(64) << 20;
    std::uint64_t rangeBytes = std::uint64_t(4) << 20;
    // Files a folder listing showed to be regular files are read this many at a time, each
    // whole when it holds at most batchFileBytes (where the system allows: see BatchReader).
    // 0 reads every file by itself.
    std::size_t batchFiles = 32;
    std::size_t batchFileBytes = std::size_t(64) << 10;
    StreamLimits stream;
    InputOptions input = StreamsAndDocuments();
};

// True when `path` names a regular file large enough for its ranges to be scanned side by
// side (a run of that one file then takes the pool too).
bool LargeEnoughToSplit(const std::string& path, const ParallelLimits& limits);

// The extraction over a list of inputs, scanned by a pool of threads. The sink receives
// exactly what the single-threaded run gives, in the same order (see RunSink); a file
// scanned in ranges reads as one. Running out of memory ends the run after one report,
// keeping the rows written. The mode is fixed for the whole run.
void RunExtractionInParallel(const std::vector<RunInput>& inputs, RunSink& sink,
                             const FixedModeSource& mode, const ParallelLimits& limits);

}  // namespace tarnwell
