// One bilinear sample of byte channels in vector lanes, for the affine row kernels: the same
// integer arithmetic as their plain form, so the bytes are the same.
//
// For channel c of the lower-left neighbour p00, its right neighbour p01 and the pixels a row
// above them, p10 and p11, the value is
//   ((((p00 gy + p10 fy) >> 14) gx + ((p01 gy + p11 fy) >> 14) fx) >> 14)
// with fx, fy the fractions in [0, 2^14) and gx = 2^14 - fx, gy = 2^14 - fy in [1, 2^14].
// Every factor fits a signed 16-bit value (bytes up to 255, weights up to 2^14) and every sum
// stays below 255 x 2^14 < 2^31, so multiply-adds of signed 16-bit pairs give each sum exactly,
// and the arithmetic shifts of these non-negative sums are the plain form's unsigned ones.
#pragma once

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "transform/affine_kernels.h"

namespace rip {

// The 2 x kBytes bytes of a pixel and its right neighbour, loaded without reading past them.
// Each piece is loaded straight into a register: a short copy through memory into a wider word
// would stall the load that reads the word back.
template <int kBytes>
inline __m128i LoadPixelPair(const std::uint8_t* from) {
  if constexpr (kBytes == 1) {
    std::uint16_t bits;
    std::memcpy(&bits, from, 2);
    return _mm_cvtsi32_si128(bits);
  } else if constexpr (kBytes == 2) {
    std::uint32_t bits;
    std::memcpy(&bits, from, 4);
    return _mm_cvtsi32_si128(std::int32_t(bits));
  } else if constexpr (kBytes == 3) {
    // The last two bytes go straight into the third 16-bit lane.
    std::uint32_t low;
    std::uint16_t high;
    std::memcpy(&low, from, 4);
    std::memcpy(&high, from + 4, 2);
    return _mm_insert_epi16(_mm_cvtsi32_si128(std::int32_t(low)), high, 2);
  } else {
    std::uint64_t bits;
    std::memcpy(&bits, from, 8);
    return _mm_cvtsi64_si128(std::int64_t(bits));
  }
}

// Writes the kBytes channels of the pixel whose lower-left neighbour is p00 (the row above at
// p00 + row_bytes) to `out`, for kBytes from 1 to 4. With kSpill, a 3-byte pixel is stored as a
// 4-byte word whose last byte lands on the next pixel, for a caller that writes that one next.
template <int kBytes, bool kSpill = false>
inline void BilinearBytesLane(const std::uint8_t* p00, std::int64_t row_bytes, std::int32_t fx,
                              std::int32_t fy, std::uint8_t* out) {
  static_assert(kBytes >= 1 && kBytes <= 4);
  const __m128i zero = _mm_setzero_si128();
  const __m128i low = LoadPixelPair<kBytes>(p00), high = LoadPixelPair<kBytes>(p00 + row_bytes);
  // Byte j of the lower row beside byte j of the upper row, as 16-bit pairs: j = 0..3, then 4..7.
  const __m128i pairs = _mm_unpacklo_epi8(low, high);
  const __m128i pairs_lo = _mm_unpacklo_epi8(pairs, zero), pairs_hi = _mm_unpackhi_epi8(pairs, zero);
  const __m128i vertical =
      _mm_set1_epi32(std::int32_t(std::uint32_t(kAffineUnit - fy) | std::uint32_t(fy) << 16));
  // The columns' vertical sums, by byte: p00's channels first, then p01's.
  const __m128i sum_lo = _mm_srli_epi32(_mm_madd_epi16(pairs_lo, vertical), kAffineFractionBits);
  const __m128i sum_hi = _mm_srli_epi32(_mm_madd_epi16(pairs_hi, vertical), kAffineFractionBits);
  const __m128i sums = _mm_packs_epi32(sum_lo, sum_hi);
  // Each channel of the left column beside the same channel of the right column.
  const __m128i across = _mm_unpacklo_epi16(sums, _mm_srli_si128(sums, 2 * kBytes));
  const __m128i horizontal =
      _mm_set1_epi32(std::int32_t(std::uint32_t(kAffineUnit - fx) | std::uint32_t(fx) << 16));
  const __m128i values = _mm_srli_epi32(_mm_madd_epi16(across, horizontal), kAffineFractionBits);
  const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(values, zero), zero);
  // Stored from a register in whole pieces: a short copy of a word spilled to memory would
  // stall on reading the spill back.
  const auto packed = std::uint32_t(_mm_cvtsi128_si32(bytes));
  if constexpr (kBytes == 1) {
    *out = std::uint8_t(packed);
  } else if constexpr (kBytes == 3 && kSpill) {
    std::memcpy(out, &packed, 4);
  } else if constexpr (kBytes == 2 || kBytes == 3) {
    const auto low = std::uint16_t(packed);
    std::memcpy(out, &low, 2);
    if constexpr (kBytes == 3) out[2] = std::uint8_t(packed >> 16);
  } else {
    std::memcpy(out, &packed, 4);
  }
}

}  // namespace rip
