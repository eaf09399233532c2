#include "engine/ExtractionRun.h"

#include <cstdint>
#include <limits>

#include "engine/Main.h"
#include "engine/MemoryBudget.h"
#include "engine/OncePerFileReporter.h"
#include "engine/RFTSFSO.h"
#include "engine/documents/Documents.h"

namespace tarnwell {

void ExtractionRun::PushButton2_Click() {
    if (isExtracting_) return;  // [104] a second start during a run does nothing
    Trap trap(host_.Reporter(), tags::kPushButton2);
    isExtracting_ = true;  // [106]
    filesRead_ = 0;
    bool empty = false;
    trap(108, [&] { empty = host_.InputCount() == 0; });
    if (empty) {
        trap(228, [&] { host_.ShowMessage(kNoFilesAdded); });
    } else {
        trap(110, [&] { host_.SetBusyPointer(true); });
        try {
            ProcessFiles(trap);
        } catch (const OperationAbandoned&) {
            // Out of memory was reported; the rows found so far stay in the results.
        }
        trap(220, [&] { host_.SetBusyPointer(false); });
        trap(222, [&] { host_.SetProgressValue(0); });
        trap(224, [&] { host_.SetProgressText(kProgressIdleText); });
        trap(226, [&] { host_.ShowMessage(kDone); });
    }
    isExtracting_ = false;  // [230]
}

void ExtractionRun::ProcessFiles(Trap& runTrap) {
    // A cause is reported once per file, however many of its lines it fails on.
    OncePerFileReporter reporter(runTrap.Reporter());
    Trap trap(reporter, tags::kPushButton2);
    int n = 0;
    trap(112, [&] { n = host_.InputCount(); });
    // n is taken once; entries added meanwhile wait for the next run. Should the list
    // shrink during a yield, the run stops at its end instead of reading past it.
    for (int i = 1; i <= n && i <= host_.InputCount(); ++i) {
        reporter.StartFile();
        std::string path;
        FileLines lines;  // a file that cannot be read contributes no rows
        trap(114, [&] { path = host_.InputItem(i); });
        trap(116, [&] { host_.SetProgressValue(double(i) / double(host_.InputCount()) * 100.0); });
        trap(118,
             [&] { host_.SetProgressText(kProcessingPrefix + Main::GetFileNameFromPath(path)); });
        trap(120, [&] { host_.Yield(); });
        trap(122, [&] { host_.SetBusyPointer(true); });
        const bool read = trap(124, [&] {
            FileLines bytes = host_.ReadLines(path);
            // A document's first bytes give it away: its text replaces its bytes, and a
            // document that cannot be read contributes no rows, like a file.
            if (readDocuments_) {
                if (auto text = documents::ConvertToText(bytes.bytes(), path, MemoryBudget(),
                                                         [&] { host_.Yield(); })) {
                    bytes = FileLines(*text);
                }
            }
            lines = std::move(bytes);
            if (lines.size() > std::size_t(std::numeric_limits<std::int32_t>::max())) {
                lines = FileLines();
                throw Failure("Overflow");
            }
        });
        if (read) ++filesRead_;
        trap(126, [&] { host_.Yield(); });
        bool paragraphMode = false;
        bool strictZip = false;
        trap(128, [&] {
            paragraphMode = host_.IsOption6Selected();
            strictZip = host_.Modes().StrictZip();
        });
        ScanContext context{host_.Modes(), host_, host_, trap, strictZip};
        ExtractAddressLines(lines, paragraphMode, context);
    }
}

}  // namespace tarnwell
