#pragma once

#include <cstddef>
#include <string>

#include "app/ConsoleHost.h"
#include "engine/OpenInput.h"
#include "engine/Scan.h"

namespace tarnwell {

// The number of cores this process may run on (its CPU affinity), at least 1.
int UsableCores();

struct ParallelLimits {
    int threads = 2;
    // Rows of files later than the one being written wait in memory up to about this much;
    // past it, the threads scanning those files wait for the writer to catch up.
    std::size_t maxWaitingBytes = std::size_t(64) << 20;
    StreamLimits stream;
    InputOptions input{true, true};  // standard input and pipes as streams, documents read
};

// The run of tarnwell-extract over the host's input list, its files scanned by a pool of
// threads. The host receives exactly what the single-threaded run gives it, in the same
// order: per file in input order, BeginFile, then the file's rows with their origins, its
// reports (naming the file) and, after a read failing part-way, TakeBackFileRows; the
// progress text per file. Running out of memory ends the run after one report, keeping the
// rows written. The mode is fixed for the whole run.
void RunExtractionInParallel(ConsoleHost& host, const FixedModeSource& mode,
                             const ParallelLimits& limits);

}  // namespace tarnwell
