#pragma once

#include <string>

#include "engine/ModeSource.h"
#include "engine/Scan.h"
#include "window/ErrorReport.h"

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
    // The lines of input item `path`; throws what the reader throws.
    virtual FileLines ReadLines(const std::string& path) {
        return RFTSFSO::ReadTextFileLines(path);
    }
};

inline constexpr const char* kNoFilesAdded = "No files added.";
inline constexpr const char* kDone = "Done.";
inline constexpr const char* kProgressIdleText = "Progress Bar";
inline constexpr const char* kProcessingPrefix = "Processing: ";

// "Start Extracting Addresses": reads every file of the input list and appends the rows
// of the selected mode to the results list.
class ExtractionRun {
  public:
    explicit ExtractionRun(ExtractionHost& host) : host_(host) {}

    void PushButton2_Click();
    bool IsExtracting() const { return isExtracting_; }
    // Files of the last run that were read to the end.
    int FilesRead() const { return filesRead_; }
    // Documents (PDF, DOCX, ODT, HTML, e-mail) and UTF-16 text are read as their text
    // unless this is off; then every file is read as the bytes it holds.
    void SetReadDocuments(bool read) { readDocuments_ = read; }

  private:
    void ProcessFiles(Trap& trap);

    ExtractionHost& host_;
    bool isExtracting_ = false;
    int filesRead_ = 0;
    bool readDocuments_ = true;
};

}  // namespace tarnwell
