// The vector kernels of the cubic enlargement of 8-bit channels: its fixed-point sums of four
// taps, along columns and along rows. Included by the resampling lanes' header, in both of its
// units; everything here has internal linkage.
#pragma once

#include <emmintrin.h>

#include <cstdint>
#include <cstring>
#if defined(__AVX2__)
#include <immintrin.h>
#endif

#include "resample/resample_lane_table.h"

namespace rip {
namespace {  // NOLINT: each kernel unit keeps its own copy, compiled for its own processor

// The cubic enlargement's rows in 16-bit lanes. The fixed-point weights of a phase sum to 64
// and none lies below -8, so the positive ones total at most 80 and a sum of four weighted
// bytes lies within [-255 x 16, 255 x 80], inside 16 bits: every product and sum is exact, and
// the arithmetic shift and the clamp are those of the plain formula.

// Sixteen bytes of the four rows at `at` widened, weighted, summed, shifted, and packed back
// with the unsigned saturation that is the clamp.
inline __m128i CubicSixteen(const std::uint8_t* const rows[4], std::int64_t at, const __m128i (&w)[4]) {
  const __m128i zero = _mm_setzero_si128();
  __m128i low = zero, high = zero;
  for (int t = 0; t < 4; ++t) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[t] + at));
    low = _mm_add_epi16(low, _mm_mullo_epi16(_mm_unpacklo_epi8(v, zero), w[t]));
    high = _mm_add_epi16(high, _mm_mullo_epi16(_mm_unpackhi_epi8(v, zero), w[t]));
  }
  return _mm_packus_epi16(_mm_srai_epi16(low, 6), _mm_srai_epi16(high, 6));
}

void CubicRows(std::uint8_t* out, const std::uint8_t* const rows[4], const std::int16_t w[4],
               std::int64_t bytes) {
  const __m128i weights[4] = {_mm_set1_epi16(w[0]), _mm_set1_epi16(w[1]), _mm_set1_epi16(w[2]),
                              _mm_set1_epi16(w[3])};
  std::int64_t b = 0;
  for (; b + 16 <= bytes; b += 16)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + b), CubicSixteen(rows, b, weights));
  for (; b < bytes; ++b) {
    int sum = 0;
    for (int t = 0; t < 4; ++t) sum += w[t] * rows[t][b];
    sum >>= 6;
    out[b] = std::uint8_t(sum < 0 ? 0 : sum > 255 ? 255 : sum);
  }
}

#if defined(__AVX2__)
// Along a line, one output at a time: its four pixels' bytes shuffled channel by channel, each
// channel's four taps multiplied and summed in pairs (a pair of a byte and a weight of at most
// 80 in magnitude stays far inside 16 bits) and then in 32 bits, shifted, and packed back with
// the saturation that is the clamp.
void CubicLine(std::uint8_t* out, const std::uint8_t* in, const CubicTap* taps, std::int32_t count,
               std::int32_t channels) {
  constexpr char kNone = char(0x80);
  const __m128i order = channels == 4 ? _mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15)
                        : channels == 3
                            ? _mm_setr_epi8(0, 3, 6, 9, 1, 4, 7, 10, 2, 5, 8, 11, kNone, kNone, kNone, kNone)
                            : _mm_setr_epi8(0, 1, 2, 3, kNone, kNone, kNone, kNone, kNone, kNone, kNone,
                                            kNone, kNone, kNone, kNone, kNone);
  const __m128i ones = _mm_set1_epi16(1);
  for (std::int32_t k = 0; k < count; ++k) {
    const __m128i pixels =
        _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + taps[k].at)), order);
    const __m128i pairs = _mm_maddubs_epi16(pixels, _mm_set1_epi32(taps[k].packed));
    const __m128i sums = _mm_srai_epi32(_mm_madd_epi16(pairs, ones), 6);
    const __m128i words = _mm_packs_epi32(sums, sums);
    const std::int32_t bytes = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
    std::memcpy(out + std::int64_t(k) * channels, &bytes, std::size_t(channels));
  }
}
#endif

}  // namespace
}  // namespace rip
