#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/Errors.h"
#include "engine/LineSource.h"
#include "engine/ModeSource.h"
#include "engine/OpenInput.h"
#include "engine/Scan.h"
#include "engine/StepThread.h"

namespace tarnwell {

// What the run needs of the window that hosts it: the input list, the progress bar,
// the pointer, the results list, the mode buttons and the message boxes.
class ExtractionHost : public RowSink, public Yielder {
  public:
    virtual int InputCount() = 0;
    virtual std::string InputItem(int position) = 0;  // 1 to InputCount()
    virtual void SetProgressValue(double percent) = 0;
    virtual void SetProgressText(const std::string& text) = 0;
    virtual void SetBusyPointer(bool busy) = 0;  // hourglass, or back to the default
    virtual bool IsOption6Selected() = 0;
    virtual ModeSource& Modes() = 0;
    virtual void ShowMessage(const std::string& text) = 0;  // OK only, application title
    virtual ErrorReporter& Reporter() = 0;
    // Whether the progress counts the bytes of the listed files (their sizes are taken
    // first); otherwise it counts the files.
    virtual bool ProgressByBytes() const { return true; }
    // A run begins (true) or has ended (false): the window offers to stop it meanwhile.
    virtual void SetRunning(bool) {}
    // Whether "-", named pipes and devices in the list are read as streams (the command
    // line); the window refuses them, since reading one could block its event thread.
    virtual bool ReadsStreams() const { return false; }
    // Whether the input at `position` came from a folder listing, which showed it to be a
    // regular file: it is opened without waiting, so that a file replaced by a named pipe
    // since is refused instead of waiting for a writer.
    virtual bool InputListed(int position) const {
        (void)position;
        return false;
    }
    // Whether notices (a binary file skipped) reach the reporter one by one (the command
    // line's standard error); otherwise the run counts them and names them once in its
    // final message, instead of a box per file.
    virtual bool ReportsNoticesEach() const { return false; }
    // Whether documents are opened and converted (and an archive's members reached) on a
    // thread of their own while the run's thread keeps yielding, so that a host with an
    // event loop answers during a long conversion; otherwise on the run's thread.
    virtual bool ConvertsAside() const { return false; }
};

inline constexpr const char* kNoFilesAdded = "No files added.";
// The number of the run's statement that opens and reads each file.
inline constexpr int kReadStatement = 124;
inline constexpr const char* kDone = "Done.";
// The final message of a run that skipped binary files: kDone, a space, and this with the
// count for N ("1 binary file was skipped." for one).
std::string DoneMessage(int binaryFilesSkipped);
inline constexpr const char* kProgressIdleText = "Progress Bar";
inline constexpr const char* kProcessingPrefix = "Processing: ";
inline constexpr const char* kReadingScanPrefix = "Reading scan: ";

// What a run says when it ends: "Done.", or that it was stopped and how far it came.
struct RunOutcome {
    bool stopped = false;
    int filesRead = 0;      // files read to their end
    int filesListed = 0;    // files the run set out to read
    int binarySkipped = 0;  // files skipped as binary
    int filesFailed = 0;    // listed files whose reading failed (in part or whole)
};
std::string RunEndMessage(const RunOutcome& outcome);

// "Start Extracting Addresses": reads every file of the input list and appends the rows
// of the selected mode to the results list.
class ExtractionRun {
  public:
    explicit ExtractionRun(ExtractionHost& host) : host_(host) {}

    void PushButton2_Click();
    bool IsExtracting() const { return isExtracting_; }
    // Files of the last run that were read to the end.
    int FilesRead() const { return filesRead_; }
    // How far the run is, in percent of the bytes of every listed file (a file that holds
    // no byte counts as one): the files done, and the share of the current file read so far.
    // The window asks while the run yields, so that the bar moves within a large file.
    double ProgressPercent() const;
    // Files of the last run skipped as binary.
    int BinaryFilesSkipped() const { return binarySkipped_; }
    // Listed files of the last run whose reading failed, in part or whole.
    int FilesFailed() const { return filesFailed_; }
    // Documents (PDF, DOCX, ODT, HTML, e-mail) and UTF-16 text are read as their text
    // unless this is off; then every file is read as the bytes it holds.
    void SetReadDocuments(bool read) { readDocuments_ = read; }
    // The files the run's results go to, which are refused as inputs (see OutputFiles).
    void SetOutputs(const OutputFiles* outputs) { outputs_ = outputs; }
    // Scans (images, PDF pages without text) are read through OCR unless this is off.
    void SetReadScans(bool read) { readScans_ = read; }
    // Told before each page read through OCR, besides the progress text (see InputOptions).
    void SetReadingScan(std::function<void(const std::string& name, int page, bool first)> told) {
        readingScan_ = std::move(told);
    }
    // Which members of an archive are read, by their path in it (all when unset).
    void SetTakesMember(std::function<bool(std::string_view member)> takes) {
        takesMember_ = std::move(takes);
    }
    // The streaming scan's buffer sizes (tests make them tiny).
    void SetStreamLimits(const StreamLimits& limits) { limits_ = limits; }
    // How a path of the list becomes a source of lines: OpenInput unless set.
    using Opener = std::function<std::unique_ptr<LineSource>(const std::string& path)>;
    void SetOpener(Opener opener) { opener_ = std::move(opener); }

  private:
    using ScanShown = std::function<void(const std::string& name, int page, bool first)>;
    void ProcessFiles(Trap& trap);
    // Each listed file's weight in the progress (index 1 to n), and their total.
    void WeighFiles(int n, std::vector<std::uint64_t>& weights);
    // False when reading failed part-way (reported, the file's rows taken back).
    bool Scan(LineSource& source, bool paragraphMode, ZipRule rule, Trap& trap);
    // Opens `path` on the step thread, showing the scan pages it reads meanwhile.
    std::unique_ptr<LineSource> OpenAside(const std::string& path, InputOptions options,
                                          const ScanShown& shown);
    // Shows the last scan page the step thread has begun, if it is new.
    void ShowScanPage(const ScanShown& shown);

    ExtractionHost& host_;
    StreamLimits limits_;
    Opener opener_;
    std::function<bool(std::string_view member)> takesMember_;
    bool isExtracting_ = false;
    int filesRead_ = 0;
    int filesListed_ = 0;
    bool stopped_ = false;
    // Progress by bytes: each listed file's weight is its size plus one.
    std::uint64_t weightTotal_ = 0;
    std::uint64_t weightDone_ = 0;         // files before the current one
    std::uint64_t weightCurrent_ = 0;      // the current file
    const LineSource* current_ = nullptr;  // the current file's source while it is scanned
    const LineSource* scanned_ = nullptr;  // the source scanned last
    std::uint64_t scannedOffset_ = 0;      // where its scan stands
    bool allBelow_ = false;                // the current file's mode takes all lines below
    double pagesShare_ = 0;                // the share of the current document's pages converted
    int binarySkipped_ = 0;
    int filesFailed_ = 0;
    bool readDocuments_ = true;
    const OutputFiles* outputs_ = nullptr;
    bool readScans_ = true;
    std::function<void(const std::string& name, int page, bool first)> readingScan_;
    // Used on the step thread only: the folder of the last file it opened.
    FolderHandle stepFolder_;
    // The scan page the step thread has begun, for the run's thread to show.
    struct ScanPage {
        std::string name;
        int page = 0;
        bool first = false;
        bool fresh = false;
        double pagesShare = 0;  // of the document's pages read so far
    };
    std::mutex scanPageMutex_;
    ScanPage scanPage_;
    // Last: it ends the steps still going (a stopped conversion) before the above go.
    std::unique_ptr<StepThread> steps_;
};

}  // namespace tarnwell
