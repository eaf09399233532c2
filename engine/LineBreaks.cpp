#include "engine/LineBreaks.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TARNWELL_X86 1
#endif

namespace tarnwell {
namespace {

void MasksPlain(const char* p, std::size_t blocks, std::uint64_t* masks) {
    std::uint64_t carry = 0;
    for (std::size_t b = 0; b < blocks; ++b) {
        std::uint64_t cr = 0;
        std::uint64_t lf = 0;
        for (std::size_t i = 0; i < 64; ++i) {
            const char c = p[64 * b + i];
            cr |= std::uint64_t(c == '\r') << i;
            lf |= std::uint64_t(c == '\n') << i;
        }
        masks[b] = JoinBreaks(cr, lf, carry);
    }
}

#if defined(TARNWELL_X86) && defined(__SSE2__)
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
        const std::uint64_t cr = Matches(low, crs) | (Matches(high, crs) << 32);
        const std::uint64_t lf = Matches(low, lfs) | (Matches(high, lfs) << 32);
        masks[b] = JoinBreaks(cr, lf, carry);
    }
}
#endif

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
    static const BreakMasksFunction chosen = Choose();
    chosen(p, blocks, masks);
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
