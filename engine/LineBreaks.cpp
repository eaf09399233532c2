/*
 * Builds bitmasks over 64-byte blocks of text: one marks where lines end, the other marks ASCII
 * digits. Each comes in plain, SSE2 and AVX2 forms that give the same bits. Every line-end form
 * collects a block's CR and LF bits and passes them through JoinBreaks. JoinBreaks carries a CR in
 * a block's last byte into the next block, so the LF of a CR LF split across two blocks is still
 * dropped. BreakMasks and DigitMasks each pick their form on the first call. The accessor
 * functions hand out single forms for the tests.
 */
#include "engine/LineBreaks.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// The AVX2 forms below carry a per-function target attribute, so they build without AVX2 enabled
// for the whole file and run only after a runtime check.
#define TARNWELL_X86 1
#endif

namespace tarnwell {
namespace {

void MasksPlain(const char* p, std::size_t blocks, std::uint64_t* masks) {
    // The carry starts at zero on each call, so an LF at p[0] is always marked, even if the
    // caller's previous stretch ended in a CR.
    std::uint64_t carry = 0;
    for (std::size_t b = 0; b < blocks; ++b) {
        std::uint64_t cr = 0;
        std::uint64_t lf = 0;
        for (std::size_t i = 0; i < 64; ++i) {
            const char c = p[64 * b + i];
            // For a block starting "a\r\nb", cr gets bit 1 and lf gets bit 2. JoinBreaks clears
            // bit 2 because cr << 1 covers it, leaving only bit 1.
            cr |= std::uint64_t(c == '\r') << i;
            lf |= std::uint64_t(c == '\n') << i;
        }
        masks[b] = JoinBreaks(cr, lf, carry);
    }
}

void DigitsPlain(const char* p, std::size_t blocks, std::uint64_t* masks) {
    // Reuses the tail routine over all 64 bytes; its shifts reach bit 63 at most.
    for (std::size_t b = 0; b < blocks; ++b) masks[b] = DigitMaskTail(p + 64 * b, 64);
}

#if defined(TARNWELL_X86) && defined(__SSE2__)
void DigitsSse2(const char* p, std::size_t blocks, std::uint64_t* masks) {
    // '0' to '9' moved to the lowest signed bytes: one comparison finds them.
    const __m128i shift = _mm_set1_epi8(static_cast<char>(0x80 - '0'));
    // Traced: '5' (0x35) plus 0x50 is 0x85, which is -123 as a signed byte and below the limit of
    // -118, so it is taken. ':' (0x3A) gives exactly -118 and '/' gives 127, so neither is taken.
    const __m128i limit = _mm_set1_epi8(static_cast<char>(0x80 + 10));
    for (std::size_t b = 0; b < blocks; ++b, p += 64) {
        std::uint64_t digits = 0;
        for (int part = 0; part < 4; ++part) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * part));
            // Each 16-byte part fills its own 16 bits of the block mask.
            digits |= std::uint64_t(static_cast<std::uint32_t>(
                          _mm_movemask_epi8(_mm_cmplt_epi8(_mm_add_epi8(chunk, shift), limit))))
                      << (16 * part);
        }
        masks[b] = digits;
    }
}

void MasksSse2(const char* p, std::size_t blocks, std::uint64_t* masks) {
    const __m128i lfs = _mm_set1_epi8('\n');
    const __m128i crs = _mm_set1_epi8('\r');
    std::uint64_t carry = 0;
    for (std::size_t b = 0; b < blocks; ++b, p += 64) {
        std::uint64_t cr = 0;
        std::uint64_t lf = 0;
        for (int part = 0; part < 4; ++part) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * part));
            cr |= std::uint64_t(
                      static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, crs))))
                  << (16 * part);
            lf |= std::uint64_t(
                      static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, lfs))))
                  << (16 * part);
        }
        masks[b] = JoinBreaks(cr, lf, carry);
    }
}
#endif

#if defined(TARNWELL_X86)
__attribute__((target("avx2"))) inline std::uint64_t Matches(__m256i bytes, __m256i c) {
    // The cast to 32 bits without sign keeps a set top bit in the movemask result from spreading
    // into bits 32 to 63 when the value is widened.
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, c)));
}

__attribute__((target("avx2"))) void MasksAvx2(const char* p, std::size_t blocks,
                                               std::uint64_t* masks) {
    const __m256i lfs = _mm256_set1_epi8('\n');
    const __m256i crs = _mm256_set1_epi8('\r');
    std::uint64_t carry = 0;
    for (std::size_t b = 0; b < blocks; ++b, p += 64) {
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
        // The high 32 bytes land in bits 32 to 63.
        const std::uint64_t cr = Matches(low, crs) | (Matches(high, crs) << 32);
        const std::uint64_t lf = Matches(low, lfs) | (Matches(high, lfs) << 32);
        masks[b] = JoinBreaks(cr, lf, carry);
    }
}

__attribute__((target("avx2"))) inline std::uint64_t Digits(const char* at, __m256i shift,
                                                            __m256i limit) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    // AVX2 has only a greater-than byte comparison, so limit > bytes + shift stands in for the
    // less-than used in the SSE2 form.
    return static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpgt_epi8(limit, _mm256_add_epi8(bytes, shift))));
}

__attribute__((target("avx2"))) void DigitsAvx2(const char* p, std::size_t blocks,
                                                std::uint64_t* masks) {
    const __m256i shift = _mm256_set1_epi8(static_cast<char>(0x80 - '0'));
    const __m256i limit = _mm256_set1_epi8(static_cast<char>(0x80 + 10));
    for (std::size_t b = 0; b < blocks; ++b, p += 64) {
        // The shift binds tighter than the OR, so the second half fills bits 32 to 63.
        masks[b] = Digits(p, shift, limit) | Digits(p + 32, shift, limit) << 32;
    }
}
#endif

BreakMasksFunction ChooseDigits() {
#if defined(TARNWELL_X86)
    // The CPU data must be initialised before the feature test is trusted; calling the init here
    // covers a first call made during static initialisation.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return DigitsAvx2;
#endif
#if defined(TARNWELL_X86) && defined(__SSE2__)
    return DigitsSse2;
#else
    return DigitsPlain;
#endif
}

BreakMasksFunction Choose() {
#if defined(TARNWELL_X86)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return MasksAvx2;
#endif
#if defined(TARNWELL_X86) && defined(__SSE2__)
    return MasksSse2;
#else
    return MasksPlain;
#endif
}

}  // namespace

void BreakMasks(const char* p, std::size_t blocks, std::uint64_t* masks) {
    // A function-local static is initialised once, even with concurrent first callers, so the
    // processor check runs once per process.
    static const BreakMasksFunction chosen = Choose();
    chosen(p, blocks, masks);
}

void DigitMasks(const char* p, std::size_t blocks, std::uint64_t* masks) {
    static const BreakMasksFunction chosen = ChooseDigits();
    chosen(p, blocks, masks);
}

BreakMasksFunction DigitMasksPlain() {
    return DigitsPlain;
}

BreakMasksFunction DigitMasksSse2() {
#if defined(TARNWELL_X86) && defined(__SSE2__)
    return DigitsSse2;
#else
    return nullptr;
#endif
}

// Returns null on a processor without AVX2, so callers can skip this form rather than run
// instructions the processor lacks.
BreakMasksFunction DigitMasksAvx2() {
#if defined(TARNWELL_X86)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return DigitsAvx2;
#endif
    return nullptr;
}

BreakMasksFunction BreakMasksPlain() {
    return MasksPlain;
}

BreakMasksFunction BreakMasksSse2() {
#if defined(TARNWELL_X86) && defined(__SSE2__)
    return MasksSse2;
#else
    return nullptr;
#endif
}

BreakMasksFunction BreakMasksAvx2() {
#if defined(TARNWELL_X86)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return MasksAvx2;
#endif
    return nullptr;
}

}  // namespace tarnwell
