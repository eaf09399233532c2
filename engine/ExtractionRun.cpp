#include "engine/ExtractionRun.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/LineSource.h"
#include "engine/Main.h"
#include "engine/OncePerFileReporter.h"
#include "engine/OpenInput.h"
#include "engine/ProcedureTags.h"

namespace tarnwell {
namespace {

// Counts the notices on their way to the host's reporter, and holds them back where the
// host names them only once, at the end. Also tells whether reading the current file
// failed (a report of the reading statement).
class NoticeCounter : public ErrorReporter {
  public:
    NoticeCounter(ErrorReporter& inner, bool forward, int& count)
        : inner_(inner), forward_(forward), count_(count) {}
    void Report(const ErrorReportEntry& entry) override {
        // Other notices (a PDF of pictures without text) are reported as they come.
        if (entry.kind == ReportKind::Notice && entry.description == kBinaryFileSkipped) {
            ++count_;
            if (!forward_) return;
        } else if (entry.kind != ReportKind::Failure) {
            // A file that could not be read, or was read only in part (a notice about it).
            readFailed_ = true;
        }
        inner_.Report(entry);
    }
    // Whether reading failed since the last call.
    bool TakeReadFailed() { return std::exchange(readFailed_, false); }

  private:
    ErrorReporter& inner_;
    bool forward_;
    int& count_;
    bool readFailed_ = false;
};

}  // namespace

std::string DoneMessage(int binaryFilesSkipped) {
    if (binaryFilesSkipped <= 0) return kDone;
    if (binaryFilesSkipped == 1) return std::string(kDone) + " 1 binary file was skipped.";
    return std::string(kDone) + " " + std::to_string(binaryFilesSkipped) +
           " binary files were skipped.";
}

namespace {

// " 1 file could not be read." or " N files could not be read.", nothing for none.
std::string FailedFilesSentence(int failed) {
    if (failed <= 0) return {};
    if (failed == 1) return " 1 file could not be read.";
    return " " + std::to_string(failed) + " files could not be read.";
}

}  // namespace

void ExtractionRun::PushButton2_Click() {
    if (isExtracting_) return;  // [104] a second start during a run does nothing
    Trap trap(host_.Reporter(), tags::kPushButton2);
    isExtracting_ = true;  // [106]
    filesRead_ = 0;
    filesListed_ = 0;
    stopped_ = false;
    binarySkipped_ = 0;
    filesFailed_ = 0;
    bool empty = false;
    trap(108, [&] { empty = host_.InputCount() == 0; });
    if (empty) {
        trap(228, [&] { host_.ShowMessage(kNoFilesAdded); });
    } else {
        trap(110, [&] { host_.SetBusyPointer(true); });
        trap(110, [&] { host_.SetRunning(true); });
        try {
            StoppableOperation stoppable(host_);
            ProcessFiles(trap);
        } catch (const OperationStopped&) {
            stopped_ = true;  // the rows found so far stay in the results
        } catch (const OperationAbandoned&) {
            // Out of memory was reported; the rows found so far stay in the results.
        }
        trap(220, [&] { host_.SetBusyPointer(false); });
        trap(220, [&] { host_.SetRunning(false); });
        trap(222, [&] { host_.SetProgressValue(0); });
        trap(224, [&] { host_.SetProgressText(kProgressIdleText); });
        trap(226, [&] {
            host_.ShowMessage(
                RunEndMessage({stopped_, filesRead_, filesListed_, binarySkipped_, filesFailed_}));
        });
    }
    isExtracting_ = false;  // [230]
}

std::string RunEndMessage(const RunOutcome& outcome) {
    const std::string failed = FailedFilesSentence(outcome.filesFailed);
    if (!outcome.stopped) {
        const std::string done = DoneMessage(outcome.binarySkipped);
        return kDone + failed + done.substr(std::string_view(kDone).size());
    }
    const auto files = [](int count) {
        return std::to_string(count) + (count == 1 ? " file" : " files");
    };
    std::string message = "Stopped. " + std::to_string(outcome.filesRead) + " of " +
                          files(outcome.filesListed) + (outcome.filesRead == 1 ? " was" : " were") +
                          " read to the end; the rows found so far are kept.";
    // The skipped binary files, as "Done." names them.
    const std::string done = DoneMessage(outcome.binarySkipped);
    return message + failed + done.substr(std::string_view(kDone).size());
}

namespace {

// A listed file's weight in the progress: its size, plus one so that an empty file, a
// stream or a file that cannot be read still counts.
std::uint64_t ProgressWeight(const std::string& path) {
    std::error_code error;
    const std::uintmax_t size =
        std::filesystem::is_regular_file(path, error) ? std::filesystem::file_size(path, error) : 0;
    return (error ? 0 : static_cast<std::uint64_t>(size)) + 1;
}

}  // namespace

double ExtractionRun::ProgressPercent() const {
    if (weightTotal_ == 0) return 0.0;
    double done = double(weightDone_);
    if (current_ != nullptr) {
        const std::optional<std::uint64_t> size = current_->SizeHint();
        if (size && *size > 0) {
            // How far the scan is, rather than how far it has read ahead.
            // (A source read whole stands at its start; an archive's member counts in its
            // own offsets, where the archive's are taken.)
            const bool told =
                scanned_ == current_ && scannedOffset_ != std::numeric_limits<std::uint64_t>::max();
            const std::uint64_t at = told ? scannedOffset_ : current_->Offset();
            double share = std::min(1.0, double(at) / double(*size));
            // When every ZIP line takes all lines below it, the rows are the work: with ZIP
            // lines spread evenly, those before the share x of the file have written about
            // 1 - (1 - x)^2 of the file's rows.
            if (allBelow_) share = 1.0 - (1.0 - share) * (1.0 - share);
            done += std::max(share, pagesShare_) * double(weightCurrent_);
        }
    } else {
        done += pagesShare_ * double(weightCurrent_);  // a document being converted
    }
    return std::min(100.0, done / double(weightTotal_) * 100.0);
}

void ExtractionRun::WeighFiles(int n, std::vector<std::uint64_t>& weights) {
    weights.assign(static_cast<std::size_t>(n) + 1, 1);
    weightTotal_ = 0;
    const bool byBytes = host_.ProgressByBytes();
    for (int i = 1; i <= n; ++i) {
        if (byBytes && i <= host_.InputCount()) {
            weights[std::size_t(i)] = ProgressWeight(host_.InputItem(i));
        }
        weightTotal_ += weights[std::size_t(i)];
        if (byBytes && i % 256 == 0)
            host_.Yield();  // a long list keeps the window answering, and stoppable
    }
}

void ExtractionRun::ProcessFiles(Trap& runTrap) {
    // A cause is reported once per file, however many of its lines it fails on.
    NoticeCounter notices(runTrap.Reporter(), host_.ReportsNoticesEach(), binarySkipped_);
    OncePerFileReporter reporter(notices);
    Trap trap(reporter, tags::kPushButton2);
    int n = 0;
    trap(112, [&] { n = host_.InputCount(); });
    filesListed_ = n;
    weightTotal_ = weightDone_ = weightCurrent_ = 0;
    current_ = nullptr;
    // The bar shows the first file at once; the sizes are taken while it shows.
    if (n > 0) {
        trap(116, [&] { host_.SetProgressValue(0.0); });
        trap(118, [&] {
            host_.SetProgressText(kProcessingPrefix +
                                  Main::GetFileNameFromPath(host_.InputItem(1)));
        });
        trap(120, [&] { host_.Yield(); });
    }
    std::vector<std::uint64_t> weights;
    trap(112, [&] { WeighFiles(n, weights); });
    // n is taken once; entries added meanwhile wait for the next run. Should the list
    // shrink during a yield, the run stops at its end instead of reading past it.
    FolderHandle folder;
    for (int i = 1; i <= n && i <= host_.InputCount(); ++i) {
        reporter.StartFile();
        notices.TakeReadFailed();
        // Counted however the file's reading ends, also when the user stops it.
        struct Failed {
            NoticeCounter& notices;
            int& count;
            ~Failed() {
                if (notices.TakeReadFailed()) ++count;
            }
        } failed{notices, filesFailed_};
        std::string path;
        std::unique_ptr<LineSource> source;  // a file that cannot be opened contributes no rows
        struct Current {  // the current file's share of the progress, for as long as it is read
            ExtractionRun& run;
            ~Current() {
                run.current_ = nullptr;
                run.scanned_ = nullptr;
                run.pagesShare_ = 0;
                run.weightDone_ += run.weightCurrent_;
                run.weightCurrent_ = 0;
            }
        } current{*this};
        weightCurrent_ = i < int(weights.size()) ? weights[std::size_t(i)] : 1;
        trap(114, [&] { path = host_.InputItem(i); });
        trap(116, [&] { host_.SetProgressValue(ProgressPercent()); });
        trap(118,
             [&] { host_.SetProgressText(kProcessingPrefix + Main::GetFileNameFromPath(path)); });
        trap(120, [&] { host_.Yield(); });
        trap(122, [&] { host_.SetBusyPointer(true); });
        // The window shows which scan it reads, page by page, and stays responsive.
        const ScanShown showScan = [&](const std::string& name, int page, bool first) {
            if (readingScan_) readingScan_(name, page, first);
            std::string text = kReadingScanPrefix + Main::GetFileNameFromPath(name);
            if (page > 1) text += ", page " + std::to_string(page);
            host_.SetProgressText(text);
            host_.Yield();
        };
        const bool opened = trap.Reading(124, [&] {
            host_.BeginFile(i, path);
            InputOptions options;
            options.streams = host_.ReadsStreams() && !host_.InputListed(i);
            options.documents = readDocuments_;
            options.ocr = readScans_;
            options.takesMember = takesMember_;
            options.outputs = outputs_;
            if (opener_) {
                source = opener_(path);
            } else if (host_.ConvertsAside()) {
                source = OpenAside(path, std::move(options), showScan);
            } else {
                options.readingScan = showScan;
                source = OpenInput(
                    path, options, [&] { host_.Yield(); }, &folder);
            }
        });
        if (opened && source) trap.Reading(124, [&] { ThrowNotice(*source); });
        trap(126, [&] { host_.Yield(); });
        bool paragraphMode = false;
        ZipRule rule = ZipRule::Plain;
        trap(128, [&] {
            paragraphMode = host_.IsOption6Selected();
            if (host_.Modes().StrictZip()) rule = ZipRule::Strict;
            allBelow_ = host_.Modes().SelectedOption() == kAllBelowOption;
        });
        current_ = source.get();
        if (!opened || !source) continue;
        // An archive's members are reached and converted aside as well; the step works on
        // the archive this thread holds, so a stop waits for it to end.
        StepRunner aside;
        if (steps_ && host_.ConvertsAside()) {
            aside = [&](const std::function<void()>& step) {
                steps_->Run(
                    step,
                    [&] {
                        ShowScanPage(showScan);
                        host_.Yield();
                    },
                    false);
            };
        }
        bool read = true;
        ReadInput(
            *source, trap,
            [&](const std::string& member) {
                reporter.StartFile();
                trap.Reading(124, [&] { host_.BeginFile(i, member); });
            },
            [&](LineSource& input) { read = Scan(input, paragraphMode, rule, trap) && read; },
            aside);
        if (read) ++filesRead_;
    }
    trap(116, [&] { host_.SetProgressValue(ProgressPercent()); });
}

std::unique_ptr<LineSource> ExtractionRun::OpenAside(const std::string& path, InputOptions options,
                                                     const ScanShown& shown) {
    if (!steps_) steps_ = std::make_unique<StepThread>();
    StepThread& steps = *steps_;
    {
        std::lock_guard<std::mutex> lock(scanPageMutex_);
        scanPage_ = {};
    }
    pagesShare_ = 0;
    options.readingScan = [this](const std::string& name, int page, bool first) {
        std::lock_guard<std::mutex> lock(scanPageMutex_);
        scanPage_ = {name, page, first || scanPage_.first, true, scanPage_.pagesShare};
    };
    // The bar moves by the document's pages (not by those of an archive's members, which
    // the archive's own reading measures).
    auto opening = std::make_shared<std::atomic<bool>>(true);
    options.pageDone = [this, opening](int page, int pages) {
        if (!*opening || pages <= 0) return;
        std::lock_guard<std::mutex> lock(scanPageMutex_);
        scanPage_.pagesShare = double(page) / double(pages);
    };
    // The step owns its path, options and result: a stopped run leaves it to end on its
    // own (at its next page or part) and drops what it made.
    auto opened = std::make_shared<std::unique_ptr<LineSource>>();
    steps.Run(
        [this, &steps, opened, opening, path, options = std::move(options)] {
            *opened = OpenInput(
                path, options,
                [&steps] {
                    if (steps.StopAsked()) throw OperationStopped();
                },
                &stepFolder_);
            *opening = false;
        },
        [&] {
            ShowScanPage(shown);
            host_.Yield();
        },
        true);
    return std::move(*opened);
}

void ExtractionRun::ShowScanPage(const ScanShown& shown) {
    ScanPage page;
    {
        std::lock_guard<std::mutex> lock(scanPageMutex_);
        pagesShare_ = scanPage_.pagesShare;
        if (!scanPage_.fresh) return;
        page = scanPage_;
        scanPage_ = ScanPage{};
        scanPage_.pagesShare = page.pagesShare;
    }
    shown(page.name, page.page, page.first);
}

bool ExtractionRun::Scan(LineSource& source, bool paragraphMode, ZipRule rule, Trap& trap) {
    ScanContext context{host_.Modes(), host_, host_, trap, rule};
    scanned_ = &source;
    scannedOffset_ = std::numeric_limits<std::uint64_t>::max();  // until the scan tells
    context.scannedOffset = &scannedOffset_;
    if (const std::optional<std::uint64_t> size = source.SizeHint()) host_.ExpectFileBytes(*size);
    return ScanInput(source, paragraphMode, context, limits_);
}

}  // namespace tarnwell
