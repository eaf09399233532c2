#include "engine/ExtractionRun.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/LineSource.h"
#include "engine/Main.h"
#include "engine/OncePerFileReporter.h"
#include "engine/OpenInput.h"

namespace tarnwell {
namespace {

// Counts the notices on their way to the host's reporter, and holds them back where the
// host names them only once, at the end.
class NoticeCounter : public ErrorReporter {
  public:
    NoticeCounter(ErrorReporter& inner, bool forward, int& count)
        : inner_(inner), forward_(forward), count_(count) {}
    void Report(const ErrorReportEntry& entry) override {
        if (entry.notice) {
            ++count_;
            if (!forward_) return;
        }
        inner_.Report(entry);
    }

  private:
    ErrorReporter& inner_;
    bool forward_;
    int& count_;
};

}  // namespace

std::string DoneMessage(int binaryFilesSkipped) {
    if (binaryFilesSkipped <= 0) return kDone;
    if (binaryFilesSkipped == 1) return std::string(kDone) + " 1 binary file was skipped.";
    return std::string(kDone) + " " + std::to_string(binaryFilesSkipped) +
           " binary files were skipped.";
}

void ExtractionRun::PushButton2_Click() {
    if (isExtracting_) return;  // [104] a second start during a run does nothing
    Trap trap(host_.Reporter(), tags::kPushButton2);
    isExtracting_ = true;  // [106]
    filesRead_ = 0;
    binarySkipped_ = 0;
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
        trap(226, [&] { host_.ShowMessage(DoneMessage(binarySkipped_)); });
    }
    isExtracting_ = false;  // [230]
}

void ExtractionRun::ProcessFiles(Trap& runTrap) {
    // A cause is reported once per file, however many of its lines it fails on.
    NoticeCounter notices(runTrap.Reporter(), host_.ReportsNoticesEach(), binarySkipped_);
    OncePerFileReporter reporter(notices);
    Trap trap(reporter, tags::kPushButton2);
    int n = 0;
    trap(112, [&] { n = host_.InputCount(); });
    // n is taken once; entries added meanwhile wait for the next run. Should the list
    // shrink during a yield, the run stops at its end instead of reading past it.
    FolderHandle folder;
    for (int i = 1; i <= n && i <= host_.InputCount(); ++i) {
        reporter.StartFile();
        std::string path;
        std::unique_ptr<LineSource> source;  // a file that cannot be opened contributes no rows
        trap(114, [&] { path = host_.InputItem(i); });
        trap(116, [&] { host_.SetProgressValue(double(i) / double(host_.InputCount()) * 100.0); });
        trap(118,
             [&] { host_.SetProgressText(kProcessingPrefix + Main::GetFileNameFromPath(path)); });
        trap(120, [&] { host_.Yield(); });
        trap(122, [&] { host_.SetBusyPointer(true); });
        const bool opened = trap(124, [&] {
            host_.BeginFile(i, path);
            InputOptions options;
            options.streams = host_.ReadsStreams();
            options.documents = readDocuments_;
            options.takesMember = takesMember_;
            source = opener_ ? opener_(path)
                             : OpenInput(
                                   path, options, [&] { host_.Yield(); }, &folder);
        });
        trap(126, [&] { host_.Yield(); });
        bool paragraphMode = false;
        ZipRule rule = ZipRule::Plain;
        trap(128, [&] {
            paragraphMode = host_.IsOption6Selected();
            if (host_.Modes().StrictZip()) rule = ZipRule::Strict;
        });
        if (!opened || !source) continue;
        bool read = true;
        ReadInput(
            *source, trap,
            [&](const std::string& member) {
                reporter.StartFile();
                trap(124, [&] { host_.BeginFile(i, member); });
            },
            [&](LineSource& input) { read = Scan(input, paragraphMode, rule, trap) && read; });
        if (read) ++filesRead_;
    }
}

bool ExtractionRun::Scan(LineSource& source, bool paragraphMode, ZipRule rule, Trap& trap) {
    ScanContext context{host_.Modes(), host_, host_, trap, rule};
    if (const std::optional<std::uint64_t> size = source.SizeHint()) host_.ExpectFileBytes(*size);
    return ScanInput(source, paragraphMode, context, limits_);
}

}  // namespace tarnwell
