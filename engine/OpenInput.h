#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/Errors.h"
#include "engine/LineSource.h"

namespace tarnwell {

// The path that names standard input on the command line.
inline constexpr std::string_view kStandardInputPath = "-";

// How a run turns the paths of its list into sources of lines.
struct InputOptions {
    // "-" is standard input, and named pipes and devices are read as streams (the command
    // line). The window refuses them: reading one could block its event thread.
    bool streams = false;
    // Documents (PDF, DOCX, ODT, HTML, e-mail) and UTF-16 text are read as their text,
    // compressed files as their content and archives as their members; off, every input is
    // read as the bytes it holds.
    bool documents = true;
    // The files the run writes to, which are not read (see OutputFiles); none when null.
    const OutputFiles* outputs = nullptr;
    // Off, documents are opened as their bytes (archives still as their members): for
    // listing what a run would read.
    bool convert = true;
    // Which members of an archive are read, by their path in the archive, as a folder's
    // files are chosen by their path below it; all when unset. Names starting with '.' or
    // '~' are never read, as in a folder.
    std::function<bool(std::string_view member)> takesMember;
    // The most bytes one member of an archive (the content of a compressed file) may inflate
    // to; 0 is no limit (a member read whole is held to the memory budget all the same, and
    // a ZIP archive's members together to 1,000 times its size). Past it the member is
    // reported as a bomb.
    std::uint64_t mostInflatedBytes = 0;
    // Scans (images, PDF pages without text) are read through OCR.
    bool ocr = true;
    // Told, from the thread that reads it, before each page of a scan is read through OCR:
    // the input's name, the page's number from 1 in its file, and whether it is the first
    // page of this input read through OCR (a PDF's scanned page may follow text pages).
    std::function<void(const std::string& name, int page, bool first)> readingScan;
    // Told, from the thread that reads it, after each page of a PDF or a scan is read: the
    // page's number from 1 and the number of pages.
    std::function<void(int page, int pages)> pageDone;
};

// What one OCR recogniser holds (its models and working memory), taken from the memory
// budget when it is made and kept for the run: when the budget allows fewer recognisers
// than threads, pages wait for one.
inline constexpr std::size_t kOcrReaderBytes = std::size_t(160) << 20;

// The most containers (archives, compressed files) one input is read through: an archive
// inside an archive is read, one more level is refused.
inline constexpr int kMostContainers = 2;

// The notice for a file that is clearly not text (see binary::IdentifyStart).
inline constexpr const char* kBinaryFileSkipped = "binary file skipped";

// Opens one input of a run. A plain-text file is streamed as it is; a document is read
// whole, within the memory budget, and its text is the source. Throws what the reader
// throws, documents::DocumentError for a document that cannot be read, Failure when a
// document does not fit into memory, and Notice(kBinaryFileSkipped) for a binary file (an
// executable, an image, an archive it does not open, mostly control bytes), unless
// documents are off: then every input is read as its bytes.
// `folder`, when given, keeps the folder of the previous file open for the next.
std::unique_ptr<LineSource> OpenInput(const std::string& path, const InputOptions& options,
                                      const std::function<void()>& yield,
                                      FolderHandle* folder = nullptr);

// The same for an input whose whole content was read already: the source is what OpenInput
// gives for a file holding `content`, which must outlive it.
std::unique_ptr<LineSource> OpenReadInput(const std::string& path, std::string_view content,
                                          const InputOptions& options,
                                          const std::function<void()>& yield);

// Throws Notice with what the source's conversion left out (pages of a scan that could not
// be read), when it left out anything: the rest of the input is read all the same.
void ThrowNotice(LineSource& source);

// Reads an input that OpenInput opened: a file's source is given to `scan`; an archive's
// members are, one after the other, each begun with `begin` (its name), opened within
// statement 124 of `trap` and scanned, an archive among them walked in the same way. A
// damaged archive is reported under the archive's name, begun again. `aside`, when given,
// runs the steps that move to a member and open it (inflating, converting a document).
using StepRunner = std::function<void(const std::function<void()>& step)>;
void ReadInput(LineSource& source, Trap& trap,
               const std::function<void(const std::string& name)>& begin,
               const std::function<void(LineSource& source)>& scan, const StepRunner& aside = {});

}  // namespace tarnwell
