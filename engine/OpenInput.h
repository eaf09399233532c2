#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/LineSource.h"

namespace tarnwell {

// The path that names standard input on the command line.
inline constexpr std::string_view kStandardInputPath = "-";

// How a run turns the paths of its list into sources of lines.
struct InputOptions {
    // "-" is standard input, and named pipes and devices are read as streams (the command
    // line). The window refuses them: reading one could block its event thread.
    bool streams = false;
    // Documents (PDF, DOCX, ODT, HTML, e-mail) and UTF-16 text are read as their text;
    // off, every input is read as the bytes it holds.
    bool documents = true;
};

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

}  // namespace tarnwell
