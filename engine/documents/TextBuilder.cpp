#include <iconv.h>

#include <array>
#include <cerrno>

#include "engine/documents/Converters.h"

namespace tarnwell::documents {

void TextBuilder::Reserve(std::size_t more) {
    budget_.Take(more);
}

void TextBuilder::Append(char c) {
    if (c == '\r' || c == '\n') {
        // CR LF is one line end: the LF after a CR that just ended a line adds nothing.
        const bool afterCr = lastWasCr_;
        if (c == '\n' && afterCr) {
            lastWasCr_ = false;
            return;
        }
        EndLine();
        lastWasCr_ = c == '\r';
        return;
    }
    lastWasCr_ = false;
    if (c == '\xA0' && text_.size() > lineStart_ && text_.back() == '\xC2') {
        text_.back() = ' ';  // U+00A0, the no-break space
        budget_.Give(1);
        return;
    }
    Reserve(1);
    text_.push_back(c);
}

void TextBuilder::Append(std::string_view text) {
    // Bytes that need a look of their own: line ends, and the second byte of a no-break
    // space. The runs between them go in whole.
    static constexpr std::array<bool, 256> kSpecial = [] {
        std::array<bool, 256> special{};
        special['\r'] = special['\n'] = special[0xA0] = true;
        return special;
    }();
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p != end) {
        const char* run = p;
        while (p != end && !kSpecial[static_cast<unsigned char>(*p)]) ++p;
        if (p != run) {
            const auto length = static_cast<std::size_t>(p - run);
            Reserve(length);
            text_.append(run, length);
            lastWasCr_ = false;
        }
        if (p != end) Append(*p++);
    }
}

void TextBuilder::EndLine() {
    Reserve(1);
    while (text_.size() > lineStart_ && (text_.back() == ' ' || text_.back() == '\t')) {
        text_.pop_back();
        budget_.Give(1);
    }
    text_.push_back('\n');
    lineStart_ = text_.size();
    lastWasCr_ = false;
}

void TextBuilder::BlankLines(int count) {
    EndLineIfAny();
    int have = 0;
    for (std::size_t i = text_.size();
         i >= 2 && have < count && text_[i - 1] == '\n' && text_[i - 2] == '\n'; --i) {
        ++have;
    }
    if (text_.empty()) return;  // no blank lines before the first line
    for (; have < count; ++have) EndLine();
}

std::string TextBuilder::Take() {
    EndLineIfAny();
    lineStart_ = 0;
    return std::move(text_);
}

namespace {

class Converter {
  public:
    Converter(const char* from) : cd_(::iconv_open("UTF-8", from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) {
            throw DocumentError(std::string("The system cannot decode ") + from);
        }
    }
    ~Converter() { ::iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts all of `bytes`; `invalid` is called at a sequence the source charset does
    // not define, with the bytes left, and returns how many of them it took care of.
    template <class Invalid>
    std::string Convert(std::string_view bytes, Budget& budget, Invalid invalid) {
        std::string out;
        auto put = [&](const char* data, std::size_t size) {
            budget.Take(size);
            out.append(data, size);
        };
        char* in = const_cast<char*>(bytes.data());
        std::size_t inLeft = bytes.size();
        char buffer[16384];
        while (inLeft > 0) {
            char* to = buffer;
            std::size_t toLeft = sizeof buffer;
            const std::size_t done = ::iconv(cd_, &in, &inLeft, &to, &toLeft);
            const int error = errno;
            put(buffer, static_cast<std::size_t>(to - buffer));
            if (done != static_cast<std::size_t>(-1)) continue;
            if (error == E2BIG) continue;
            const std::string_view rest(in, inLeft);
            const std::size_t taken = invalid(rest, put);
            in += taken;
            inLeft -= taken;
            ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
        }
        return out;
    }

  private:
    iconv_t cd_;
};

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

}  // namespace

std::string DecodeUtf16(std::string_view bytes, bool bigEndian, Budget& budget) {
    Converter converter(bigEndian ? "UTF-16BE" : "UTF-16LE");
    return converter.Convert(bytes, budget, [](std::string_view rest, auto& put) {
        put(kReplacement.data(), kReplacement.size());
        return rest.size() < 2 ? rest.size() : std::size_t(2);
    });
}

std::string Cp1252ToUtf8(std::string_view bytes, Budget& budget) {
    Converter converter("WINDOWS-1252");
    return converter.Convert(bytes, budget, [](std::string_view rest, auto& put) {
        // The five codes Windows-1252 leaves unassigned stand for the C1 control of the
        // same value, as the Windows conversion has it.
        const auto code = static_cast<unsigned char>(rest[0]);
        const char utf8[2] = {static_cast<char>(0xC0 | (code >> 6)),
                              static_cast<char>(0x80 | (code & 0x3F))};
        put(utf8, 2);
        return std::size_t(1);
    });
}

bool IsUtf8(std::string_view bytes) {
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n) {
        const auto b0 = static_cast<unsigned char>(bytes[i]);
        if (b0 < 0x80) {
            ++i;
            continue;
        }
        std::size_t len;
        unsigned char min1 = 0x80, max1 = 0xBF;
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            len = 2;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            len = 3;
            if (b0 == 0xE0) min1 = 0xA0;  // no overlong forms
            if (b0 == 0xED) max1 = 0x9F;  // no surrogates
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            len = 4;
            if (b0 == 0xF0) min1 = 0x90;
            if (b0 == 0xF4) max1 = 0x8F;
        } else {
            return false;
        }
        if (n - i < len) return false;
        const auto b1 = static_cast<unsigned char>(bytes[i + 1]);
        if (b1 < min1 || b1 > max1) return false;
        for (std::size_t k = 2; k < len; ++k) {
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
        }
        i += len;
    }
    return true;
}

}  // namespace tarnwell::documents
