#pragma once

#include <cstddef>
#include <cstdint>

namespace tarnwell {

// Where the lines of a stretch of text end, as bitmasks: bit i of masks[b] is set when
// p[64 * b + i] is a CR, or an LF that does not follow a CR of the stretch (the LF of a
// CR LF is left out, except where the CR is the byte before p). Reads `blocks` whole blocks
// of 64 bytes. The widest form the processor has (AVX2, SSE2 or plain code) is chosen once,
// at the first call.
void BreakMasks(const char* p, std::size_t blocks, std::uint64_t* masks);

// The same for the first `n` bytes (fewer than 64) of p; the other bits are clear.
inline std::uint64_t BreakMaskTail(const char* p, std::size_t n) {
    std::uint64_t mask = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (p[i] == '\r' || (p[i] == '\n' && (i == 0 || p[i - 1] != '\r'))) {
            mask |= std::uint64_t(1) << i;
        }
    }
    return mask;
}

// The CRs and LFs of a block as one mask, the LF of a CR LF left out; `carry` is 1 when
// the byte before the block is a CR of the stretch, and becomes that for the next block.
inline std::uint64_t JoinBreaks(std::uint64_t cr, std::uint64_t lf, std::uint64_t& carry) {
    const std::uint64_t mask = cr | (lf & ~((cr << 1) | carry));
    carry = cr >> 63;
    return mask;
}

// Which bytes are ASCII digits, as bitmasks: bit i of masks[b] is set when p[64 * b + i] is
// one. Reads `blocks` whole blocks of 64 bytes; the form is chosen as BreakMasks' is.
void DigitMasks(const char* p, std::size_t blocks, std::uint64_t* masks);

// The same for the first `n` bytes (fewer than 64) of p; the other bits are clear.
inline std::uint64_t DigitMaskTail(const char* p, std::size_t n) {
    std::uint64_t mask = 0;
    for (std::size_t i = 0; i < n; ++i) {
        mask |= std::uint64_t(p[i] >= '0' && p[i] <= '9') << i;
    }
    return mask;
}

// Where five digits in a row end in a block whose digits are `digits`: bit i is set when
// byte i and the four before it are digits. `before` holds the digits of the block before
// (its bits 60 to 63 are the four bytes before this block) and becomes `digits`.
inline std::uint64_t FiveDigitEnds(std::uint64_t digits, std::uint64_t& before) {
    const std::uint64_t b = before;
    before = digits;
    if (digits == 0) return 0;
    return digits & (digits << 1 | b >> 63) & (digits << 2 | b >> 62) & (digits << 3 | b >> 61) &
           (digits << 4 | b >> 60);
}

// The forms themselves, for the tests: each gives what the plain one gives. A form the
// processor lacks is not offered (null).
using BreakMasksFunction = void (*)(const char* p, std::size_t blocks, std::uint64_t* masks);
BreakMasksFunction BreakMasksPlain();
BreakMasksFunction BreakMasksSse2();
BreakMasksFunction BreakMasksAvx2();
BreakMasksFunction DigitMasksPlain();
BreakMasksFunction DigitMasksSse2();
BreakMasksFunction DigitMasksAvx2();

}  // namespace tarnwell
