// The lanes of the byte loops between grey, RGB and their 16-bit forms. Spreading and gathering
// the three bytes of a pixel takes byte shuffles that the compiler's vector types do not give,
// so the lanes are written out here beside the plain loops they are held to. This header is
// the colour floor's one corner that knows about vector registers; it is included only by the
// unit built for AVX2, and everything in it has internal linkage.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "color/row_converters.h"

namespace rip {
namespace {  // NOLINT: the unit that includes this keeps its own copy

inline __m128i Load16(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store16(std::uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// Each of four pixels as (blue, green, red, nothing), from twelve bytes at `first`.
inline __m128i FourPixels(__m128i bytes, int first) {
  const auto z = static_cast<char>(0x80);
  const auto f = static_cast<char>(first);
  const __m128i pick = _mm_setr_epi8(f, f + 1, f + 2, z, f + 3, f + 4, f + 5, z, f + 6, f + 7, f + 8, z,
                                     f + 9, f + 10, f + 11, z);
  return _mm_shuffle_epi8(bytes, pick);
}

// 3R + 6G + B of each of eight pixels, from two groups of four made by FourPixels.
inline __m128i WeightedSums(__m128i four, __m128i next_four) {
  const __m128i weights = _mm_setr_epi8(1, 6, 3, 0, 1, 6, 3, 0, 1, 6, 3, 0, 1, 6, 3, 0);
  // B + 6G and 3R side by side (at most 1785: no saturation), then the pairs added.
  return _mm_hadd_epi16(_mm_maddubs_epi16(four, weights), _mm_maddubs_epi16(next_four, weights));
}

// The plain loop's sum x 3277 >> 15 is sum x 6554 >> 16: the high half of one product.
inline __m128i GreyOfSums(__m128i sums) { return _mm_mulhi_epu16(sums, _mm_set1_epi16(6554)); }

void Rgb24ToGray8Lanes(std::uint32_t count, std::uint8_t* out, const std::uint8_t* in) noexcept {
  std::uint32_t i = 0;
  for (; i + 16 <= count; i += 16, in += 48, out += 16) {
    // Four overlapping loads, none past the 48 bytes of the sixteen pixels.
    const __m128i low = WeightedSums(FourPixels(Load16(in), 0), FourPixels(Load16(in + 12), 0));
    const __m128i high = WeightedSums(FourPixels(Load16(in + 24), 0), FourPixels(Load16(in + 32), 4));
    Store16(out, _mm_packus_epi16(GreyOfSums(low), GreyOfSums(high)));
  }
  plain::Rgb24ToGray8(count - i, out, in);
}

void Gray8ToRgb24Lanes(std::uint32_t count, std::uint8_t* out, const std::uint8_t* in) noexcept {
  const __m128i first = _mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5);
  const __m128i second = _mm_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10);
  const __m128i third = _mm_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15);
  std::uint32_t i = 0;
  for (; i + 16 <= count; i += 16, in += 16, out += 48) {
    const __m128i grey = Load16(in);
    Store16(out, _mm_shuffle_epi8(grey, first));
    Store16(out + 16, _mm_shuffle_epi8(grey, second));
    Store16(out + 32, _mm_shuffle_epi8(grey, third));
  }
  plain::Gray8ToRgb24(count - i, out, in);
}

void WidenBytesLanes(std::uint32_t count, std::uint8_t* out, const std::uint8_t* in) noexcept {
  std::uint32_t i = 0;
  for (; i + 32 <= count; i += 32, in += 32, out += 64) {
    const __m256i bytes = _mm256_permute4x64_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in)),
                                                   _MM_SHUFFLE(3, 1, 2, 0));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_unpacklo_epi8(bytes, bytes));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32), _mm256_unpackhi_epi8(bytes, bytes));
  }
  plain::WidenBytes(count - i, out, in);
}

void HighBytesLanes(std::uint32_t count, std::uint8_t* out, const std::uint8_t* in) noexcept {
  std::uint32_t i = 0;
  for (; i + 32 <= count; i += 32, in += 64, out += 32) {
    const __m256i low = _mm256_srli_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in)), 8);
    const __m256i high = _mm256_srli_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 32)), 8);
    // The pack works within each half of the register; the permute puts the quarters in order.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                        _mm256_permute4x64_epi64(_mm256_packus_epi16(low, high), _MM_SHUFFLE(3, 1, 2, 0)));
  }
  plain::HighBytes(count - i, out, in);
}

}  // namespace
}  // namespace rip
