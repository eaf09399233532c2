#include "output/ClipboardCopy.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/MemoryBudget.h"
#include "engine/Text.h"

namespace tarnwell::Main {
namespace {

bool IsAscii(std::string_view bytes) {
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

// The UTF-16 text, the toolkit's copy of it and the clipboard's own encoding live at once.
constexpr std::size_t kClipboardCopies = 3;
// The UTF-8 text is held once: the clipboard keeps the buffer it was built in.
constexpr std::size_t kUtf8ClipboardCopies = 1;
// Bytes gathered before they go to the clipboard's buffer in one append.
constexpr std::size_t kUtf8ChunkBytes = std::size_t(256) << 10;
// Rows between two moves of the progress bar.
constexpr std::size_t kRowsPerProgressStep = 16384;

// Memory taken from the process's account for as long as the copy lives.
class HeldMemory {
  public:
    HeldMemory() = default;
    HeldMemory(const HeldMemory&) = delete;
    HeldMemory& operator=(const HeldMemory&) = delete;
    ~HeldMemory() { ProcessMemory().Give(bytes_); }
    void Take(std::size_t bytes) {  // throws std::bad_alloc, taking nothing
        ProcessMemory().Take(bytes);
        bytes_ += bytes;
    }

  private:
    std::size_t bytes_ = 0;
};

// Collects the clipboard text as UTF-16.
class Utf16Text {
  public:
    explicit Utf16Text(HeldMemory* held = nullptr) : held_(held) {}
    // The units a cell takes in the text.
    static std::size_t Measure(std::string_view bytes) { return RowLength(bytes); }
    void Reserve(std::size_t units) {
        if (held_) held_->Take(units * sizeof(char16_t) * kClipboardCopies);
        text_.reserve(units);
    }
    void Cell(std::string_view bytes) {
        if (IsAscii(bytes)) {
            // ASCII reads the same in either decoding: widen it in place.
            const std::size_t at = text_.size();
            text_.resize(at + bytes.size());
            for (std::size_t i = 0; i < bytes.size(); ++i) {
                text_[at + i] = static_cast<unsigned char>(bytes[i]);
            }
        } else {
            text_ += DecodeRow(bytes);
        }
    }
    void Blanks(std::size_t count) { text_.append(count, u' '); }
    void Tab() { text_ += u'\t'; }
    // Removes the line's final TAB and its trailing blanks, then ends it with CR LF.
    void EndLine(bool hasTab) {
        if (hasTab) text_.pop_back();
        while (!text_.empty() && text_.back() == u' ') text_.pop_back();
        text_ += u"\r\n";
    }
    std::u16string Take() { return std::move(text_); }

  private:
    HeldMemory* held_;
    std::u16string text_;
};

// A cell in UTF-8: valid UTF-8 as it stands, any other bytes read as Windows-1252.
void AppendUtf8Cell(std::string& text, std::string_view bytes) {
    if (IsValidUtf8(bytes)) {
        text.append(bytes);
    } else {
        text += RowToUtf8(bytes);
    }
}

// Removes the line's final TAB and its trailing blanks, then ends it with CR LF.
void EndUtf8Line(std::string& text, bool hasTab) {
    if (hasTab) text.pop_back();
    while (!text.empty() && text.back() == ' ') text.pop_back();
    text += "\r\n";
}

// Collects the clipboard text as UTF-8 in the clipboard's own buffer, a chunk of lines at a
// time.
class Utf8Buffer {
  public:
    Utf8Buffer(HeldMemory* held, platform::ClipboardBuffer& buffer)
        : held_(held), buffer_(buffer) {}
    // At most the bytes a cell takes: a Windows-1252 byte takes up to three in UTF-8.
    static std::size_t Measure(std::string_view bytes) {
        return IsValidUtf8(bytes) ? bytes.size() : bytes.size() * 3;
    }
    void Reserve(std::size_t bytes) {
        held_->Take(bytes * kUtf8ClipboardCopies + kUtf8ChunkBytes);
        buffer_.Reserve(bytes);
        chunk_.reserve(kUtf8ChunkBytes);
    }
    void Cell(std::string_view bytes) { AppendUtf8Cell(chunk_, bytes); }
    void Blanks(std::size_t count) { chunk_.append(count, ' '); }
    void Tab() { chunk_ += '\t'; }
    // The chunk is handed on only at a line's end, so the trimming never reaches past it.
    void EndLine(bool hasTab) {
        EndUtf8Line(chunk_, hasTab);
        if (chunk_.size() >= kUtf8ChunkBytes) Flush();
    }
    // Hands on what is left and gives back the room reserved beyond the text.
    void Finish() {
        Flush();
        buffer_.Shrink();
    }

  private:
    void Flush() {
        buffer_.Append(chunk_);
        chunk_.clear();
    }

    HeldMemory* held_;
    platform::ClipboardBuffer& buffer_;
    std::string chunk_;
};

// Writes the clipboard text as UTF-8, one line at a time.
class Utf8Text {
  public:
    explicit Utf8Text(BufferedOutput& out) : out_(out) {}
    static std::size_t Measure(std::string_view) { return 0; }
    void Reserve(std::size_t) {}
    void Cell(std::string_view bytes) { AppendUtf8Cell(line_, bytes); }
    void Blanks(std::size_t count) { line_.append(count, ' '); }
    void Tab() { line_ += '\t'; }
    void EndLine(bool hasTab) {
        EndUtf8Line(line_, hasTab);
        out_.Write(line_);
        line_.clear();
    }

  private:
    BufferedOutput& out_;
    std::string line_;
};

// Moves the progress bar by rows: the measuring pass is the first half, the text the second.
class CopyProgress {
  public:
    CopyProgress(platform::ProgressDisplay* display, std::size_t rows)
        : display_(display), steps_(rows * 2) {}
    void Step() {
        if (display_ && ++done_ % kRowsPerProgressStep == 0) {
            display_->SetValue(100.0 * double(done_) / double(steps_));
        }
    }

  private:
    platform::ProgressDisplay* display_;
    std::size_t steps_;
    std::size_t done_ = 0;
};

// The padding of a column lies between its cell and the TAB; after the last column it is
// trimmed with the line's end, so only the columns before the last are measured for width.
template <class Text>
void BuildClipboardText(Table& list, Yielder& yielder, Text& text,
                        platform::ProgressDisplay* display = nullptr) {
    const int columns = list.ColumnCount();
    const std::size_t rows = list.RowCount();
    CopyProgress progress(display, rows);
    std::vector<std::size_t> widths(static_cast<std::size_t>(std::max(columns, 0)), 0);
    std::size_t units = rows * 2;  // the text's length before trimming, to reserve it once
    for (std::size_t r = 0; r < rows; ++r) {
        yielder.Yield();
        progress.Step();
        for (int c = 0; c < columns; ++c) {
            const std::string_view cell = list.Cell(r, c);
            units += Text::Measure(cell);
            if (c + 1 < columns) {
                std::size_t& width = widths[static_cast<std::size_t>(c)];
                width = std::max(width, RowLength(cell));
            }
        }
    }
    for (int c = 0; c + 1 < columns; ++c) units += rows * (widths[static_cast<std::size_t>(c)] + 1);
    text.Reserve(units);
    for (std::size_t i = 0; i < rows; ++i) {
        yielder.Yield();
        progress.Step();
        if (!list.IsChecked(i)) continue;
        for (int c = 0; c < columns; ++c) {
            const std::string_view cell = list.Cell(i, c);
            const std::size_t width = widths[static_cast<std::size_t>(c)];
            text.Cell(cell);
            if (c + 1 < columns) {
                const std::size_t length = RowLength(cell);
                if (width >= length) text.Blanks(width - length);
            }
            text.Tab();
        }
        text.EndLine(columns > 0);
    }
}

}  // namespace

std::u16string ClipboardText(Table& list, Yielder& yielder) {
    Utf16Text text;
    BuildClipboardText(list, yielder, text);
    return text.Take();
}

void WriteClipboardText(Table& list, Yielder& yielder, BufferedOutput& out) {
    Utf8Text text(out);
    BuildClipboardText(list, yielder, text);
}

void CopyListviewToClipboard(Table& list, platform::Clipboard& clipboard, Yielder& yielder,
                             platform::ProgressDisplay* progress) {
    if (list.RowCount() == 0) return;
    // The copy counts against the memory budget while it is built: a list too large to
    // copy is one "Out of memory" report, not a process the system kills.
    HeldMemory held;
    const std::shared_ptr<platform::ClipboardBuffer> text = clipboard.NewBuffer();
    Utf8Buffer collected(&held, *text);
    if (progress) progress->SetText(kCopyingText);
    BuildClipboardText(list, yielder, collected, progress);
    collected.Finish();
    // The clipboard takes the buffer as it is; nothing is copied or converted here.
    ClearClipboard(clipboard);
    if (!SetClipboardText(clipboard, text)) throw ClipboardUnavailable();
}

void ClearClipboard(platform::Clipboard& clipboard) {
    for (int attempt = 0; attempt < kClipboardAttempts; ++attempt) {
        try {
            if (clipboard.Clear()) return;
        } catch (...) {
            // Another program holds the clipboard: try again.
        }
    }
}

bool SetClipboardText(platform::Clipboard& clipboard,
                      const std::shared_ptr<const platform::ClipboardBuffer>& text) {
    for (int attempt = 0; attempt < kClipboardAttempts; ++attempt) {
        try {
            if (clipboard.SetText(text)) return true;
        } catch (...) {
            // Another program holds the clipboard: try again.
        }
    }
    return false;
}

}  // namespace tarnwell::Main
