// Archives and compressed files as a run opens them: every member that is walked is opened
// and read to its end. Each member's name must begin with the archive's; a failure must be
// a report (a member's or the archive's), never a crash or a leak. The limit of inflated
// bytes is small, so that bombs meet it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/OpenInput.h"
#include "engine/documents/Archives.h"
#include "engine/documents/Documents.h"
#include "window/ErrorReport.h"

using namespace tarnwell;

namespace {

class Ignore : public ErrorReporter {
  public:
    void Report(const ErrorReportEntry&) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string_view head = bytes.substr(0, documents::kHeadBytes);
    if (!documents::IsArchiveOrCompressed(head) && head.substr(0, 4) != "PK\x03\x04") return 0;
    InputOptions options;
    options.mostInflatedBytes = std::size_t(1) << 22;
    Ignore reporter;
    Trap trap(reporter, "fuzz");
    std::unique_ptr<LineSource> source;
    trap(124, [&] { source = OpenReadInput("archive", bytes, options, [] {}); });
    if (!source) return 0;
    ReadInput(
        *source, trap,
        [](const std::string& name) {
            if (name.rfind("archive", 0) != 0) std::abort();
        },
        [&](LineSource& member) {
            trap(124, [&] {
                char buffer[1 << 14];
                while (member.Read(buffer, sizeof buffer) > 0) {
                }
            });
        });
    return 0;
}
