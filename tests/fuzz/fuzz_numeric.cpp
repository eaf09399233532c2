// The numeric test of the count boxes and the window arithmetic that uses it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/Zip.h"

namespace {

struct Reports : tarnwell::ErrorReporter {
    void Report(const tarnwell::ErrorReportEntry& entry) override {
        if (entry.description != "Overflow") std::abort();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const bool numeric = tarnwell::Zip::IsNumeric(text);
    // A number needs a digit.
    if (numeric && text.find_first_of("0123456789") == std::string::npos) std::abort();

    Reports reports;
    const int option = 1 + data[0] % 10;
    tarnwell::FixedModeSource mode(option, text, text);
    const std::int32_t zipLine = 50;
    const std::int32_t last = 100;
    if (tarnwell::IsBelowGroup(option)) {
        const std::int32_t end = tarnwell::Zip::FindELines(zipLine, last, mode, reports);
        if (end > last) std::abort();  // a window never passes the last line
    } else {
        const std::int32_t floor = 20;
        const std::int32_t start = tarnwell::Zip::FindELines(floor, zipLine, mode, reports);
        if (start < floor) std::abort();  // nor reaches back over the floor
    }
    return 0;
}
