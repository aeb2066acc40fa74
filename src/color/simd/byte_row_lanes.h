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

// Two 16-byte loads side by side, `low` in the low half of the register.
inline __m256i LoadHalves(const std::uint8_t* low, const std::uint8_t* high) {
  return _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(high), reinterpret_cast<const __m128i*>(low));
}

// In each half, four pixels as (blue, green, red, nothing), from twelve bytes at `first`.
inline __m256i FourPixels(__m256i bytes, char first) {
  const char z = static_cast<char>(0x80), f = first;
  const __m128i pick =
      _mm_setr_epi8(f, static_cast<char>(f + 1), static_cast<char>(f + 2), z, static_cast<char>(f + 3),
                    static_cast<char>(f + 4), static_cast<char>(f + 5), z, static_cast<char>(f + 6),
                    static_cast<char>(f + 7), static_cast<char>(f + 8), z, static_cast<char>(f + 9),
                    static_cast<char>(f + 10), static_cast<char>(f + 11), z);
  return _mm256_shuffle_epi8(bytes, _mm256_broadcastsi128_si256(pick));
}

// In each half, 3R + 6G + B of eight pixels, from two groups of four made by FourPixels.
inline __m256i WeightedSums(__m256i four, __m256i next_four) {
  const __m256i weights = _mm256_set1_epi32(0x00030601);  // 1, 6, 3, 0 from the low byte up
  // B + 6G and 3R side by side (at most 1785: no saturation), then the pairs added.
  return _mm256_hadd_epi16(_mm256_maddubs_epi16(four, weights), _mm256_maddubs_epi16(next_four, weights));
}

// The plain loop's sum x 3277 >> 15 is sum x 6554 >> 16: the high half of one product.
inline __m256i GreyOfSums(__m256i sums) { return _mm256_mulhi_epu16(sums, _mm256_set1_epi16(6554)); }

void Rgb24ToGray8Lanes(std::uint32_t count, std::uint8_t* out, const std::uint8_t* in) noexcept {
  std::uint32_t i = 0;
  for (; i + 32 <= count; i += 32, in += 96, out += 32) {
    // Pixels 0-7 and 16-23 in one register, 8-15 and 24-31 in the other, so that the pack
    // (which works within each half) puts the 32 greys in order. The last group of each half
    // is loaded four bytes early: no load reaches past the 96 bytes of the 32 pixels.
    const __m256i first =
        WeightedSums(FourPixels(LoadHalves(in, in + 48), 0), FourPixels(LoadHalves(in + 12, in + 60), 0));
    const __m256i second = WeightedSums(FourPixels(LoadHalves(in + 24, in + 72), 0),
                                        FourPixels(LoadHalves(in + 32, in + 80), 4));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                        _mm256_packus_epi16(GreyOfSums(first), GreyOfSums(second)));
  }
  plain::Rgb24ToGray8(count - i, out, in);
}

void Gray8ToRgb24Lanes(std::uint32_t count, std::uint8_t* out, const std::uint8_t* in) noexcept {
  // Grey byte 0 fills the first three output bytes, grey 1 the next three, and so on.
  const __m256i first = _mm256_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6, 7, 7,
                                         7, 8, 8, 8, 9, 9, 9, 10, 10);
  const __m128i last = _mm_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15);
  std::uint32_t i = 0;
  for (; i + 16 <= count; i += 16, in += 16, out += 48) {
    const __m128i grey = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                        _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(grey), first));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), _mm_shuffle_epi8(grey, last));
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
