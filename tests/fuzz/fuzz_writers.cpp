// The three output texts over rows of arbitrary bytes: the spaced text file, the
// comma-delimited file and the clipboard text (as UTF-16, and as the UTF-8 the clipboard
// is given). Rows are the input split at LF.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Text.h"
#include "output/ClipboardCopy.h"
#include "output/ResultRows.h"
#include "output/SaveComma.h"
#include "output/SaveList.h"

namespace {

using namespace tarnwell;

void Check(bool condition) {
    if (!condition) std::abort();
}

struct Quiet : Yielder, ErrorReporter {
    void Yield() override {}
    void Report(const ErrorReportEntry&) override { std::abort(); }  // memory never fails
};

// Keeps the last text it was given.
struct HeldClipboard : platform::Clipboard {
    bool Clear() override {
        text.reset();
        return true;
    }
    bool SetText(std::shared_ptr<const platform::ClipboardBuffer> utf8) override {
        text = std::move(utf8);
        return true;
    }
    std::shared_ptr<const platform::ClipboardBuffer> text;
};

// Runs a writer into an in-memory file and returns what it wrote.
template <class Writer>
std::string Capture(Writer&& write) {
    const int fd = ::memfd_create("fuzz-writer", 0);
    Check(fd >= 0);
    {
        BufferedOutput out(fd);
        StreamTarget target(out);
        Check(write(target));
    }
    const off_t size = ::lseek(fd, 0, SEEK_END);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    Check(::pread(fd, bytes.data(), bytes.size(), 0) == size);
    ::close(fd);
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> rows;
    for (std::size_t from = 0; from < input.size();) {
        const std::size_t to = std::min(input.find('\n', from), input.size());
        rows.push_back(input.substr(from, to - from));
        from = to + 1;
    }
    ResultRows store;
    RowsTable table(store, "Results");
    for (std::string_view row : rows) table.AppendRow(row);
    Quiet quiet;

    // Comma-delimited, one column: every row but the last ends with a comma, CR LF each.
    std::string expectedCsv;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        expectedCsv.append(rows[i]);
        if (i + 1 < rows.size()) expectedCsv.push_back(',');
        expectedCsv.append("\r\n");
    }
    const std::string csv = Capture([&](OutputTarget& target) {
        return SaveComma::SaveListviewAsCommaDelimToFile(table, target, "fuzz", nullptr, quiet,
                                                         quiet);
    });
    Check(csv == expectedCsv);

    // Spaced text: the header and every row padded to the widest, then TAB, CR LF.
    std::size_t width = RowLength("Results");
    for (std::string_view row : rows) width = std::max(width, RowLength(row));
    std::string expectedText;
    auto line = [&](std::string_view cell) {
        expectedText.append(cell);
        expectedText.append(width - RowLength(cell), ' ');
        expectedText.append("\t\r\n");
    };
    line("Results");
    for (std::string_view row : rows) line(row);
    const std::string text = Capture([&](OutputTarget& target) {
        return SaveList::SaveListviewProperlySpaced(table, target, "fuzz", nullptr, quiet, quiet);
    });
    Check(text == expectedText);

    // Clipboard: each row decoded, without its trailing blanks, then CR LF; no header.
    std::u16string expectedClip;
    for (std::string_view row : rows) {
        std::u16string decoded = DecodeRow(row);
        while (!decoded.empty() && decoded.back() == u' ') decoded.pop_back();
        expectedClip += decoded + u"\r\n";
    }
    Check(Main::ClipboardText(table, quiet) == expectedClip);
    // The same text in UTF-8, built in the clipboard's buffer.
    HeldClipboard clipboard;
    Main::CopyListviewToClipboard(table, clipboard, quiet);
    if (rows.empty()) {
        Check(clipboard.text == nullptr);  // an empty list leaves the clipboard alone
        return 0;
    }
    Check(clipboard.text != nullptr);
    const std::string_view utf8 = clipboard.text->Bytes();
    Check(IsValidUtf8(utf8));
    Check(DecodeRow(utf8) == expectedClip);
    return 0;
}
