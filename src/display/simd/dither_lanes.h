// The display's dithered rows in AVX2 lanes (display/dither_lane_table.h says what they give).
// Everything here has internal linkage; only the AVX2 unit includes it.
#pragma once

#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "display/dither_lane_table.h"

namespace rip::display {
namespace {  // NOLINT: the AVX2 unit's own copy

// Shuffles that gather one channel of 16 pixels out of the three 16-byte pieces that hold them:
// byte p of the result is byte 3 p + channel of the 48, when it lies in piece `piece`, else 0.
__m256i ChannelOfPiece(int channel, int piece) {
  alignas(32) std::uint8_t m[32];
  for (int p = 0; p < 16; ++p) {
    const int at = 3 * p + channel - 16 * piece;
    m[p] = m[p + 16] = at >= 0 && at < 16 ? static_cast<std::uint8_t>(at) : 0x80;
  }
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(m));
}

// Two 16-byte pieces, 48 bytes apart, as the two halves of a register.
__m256i LoadPieces(const std::uint8_t* low) {
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(low));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(low + 48));
  return _mm256_inserti128_si256(_mm256_castsi128_si256(a), b, 1);
}

struct CubeShuffles {
  __m256i at[3][3];  // [channel][piece]
  CubeShuffles() {
    for (int c = 0; c < 3; ++c)
      for (int p = 0; p < 3; ++p) at[c][p] = ChannelOfPiece(c, p);
  }
};

// 32 pixels (96 bytes): the first 16 in the low halves, the next 16 in the high ones.
void CubeBlock(const std::uint8_t* src, const CubeShuffles& shuffles, const __m256i (&bounds)[5],
               std::uint8_t* dst) {
  const __m256i pieces[3] = {LoadPieces(src), LoadPieces(src + 16), LoadPieces(src + 32)};
  const __m256i sign = _mm256_set1_epi8(static_cast<char>(0x80));
  __m256i level[3];
  for (int c = 0; c < 3; ++c) {
    __m256i v = _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(pieces[0], shuffles.at[c][0]),
                                                _mm256_shuffle_epi8(pieces[1], shuffles.at[c][1])),
                                _mm256_shuffle_epi8(pieces[2], shuffles.at[c][2]));
    // Unsigned bytes compared as signed ones with their top bits turned; each comparison
    // that holds takes 1 (its all-ones) off the negated count.
    v = _mm256_xor_si256(v, sign);
    __m256i count = _mm256_setzero_si256();
    for (const __m256i& bound : bounds) count = _mm256_sub_epi8(count, _mm256_cmpgt_epi8(v, bound));
    level[c] = count;
  }
  // 6 x = 2 x + 4 x in bytes; every sum stays at or below 215.
  const auto six = [](__m256i x) {
    const __m256i two = _mm256_add_epi8(x, x);
    return _mm256_add_epi8(two, _mm256_add_epi8(two, two));
  };
  const __m256i index = _mm256_add_epi8(level[0], six(_mm256_add_epi8(level[1], six(level[2]))));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), index);
}

void CubeRow(const std::uint8_t* src, std::int32_t count, const std::uint8_t* bounds, std::uint8_t* dst) {
  const CubeShuffles shuffles;
  const __m256i sign = _mm256_set1_epi8(static_cast<char>(0x80));
  __m256i turned[5];
  for (int k = 0; k < 5; ++k) {
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bounds + k * kCubeBoundStride));
    turned[k] = _mm256_xor_si256(b, sign);
  }
  std::int32_t i = 0;
  for (; i + 32 <= count; i += 32) CubeBlock(src + 3 * std::ptrdiff_t{i}, shuffles, turned, dst + i);
  if (i == count) return;
  // The last pixels through a block of their own, so that nothing past the row is read or
  // written; the block's pixels keep their phases.
  alignas(32) std::uint8_t pixels[96] = {};
  alignas(32) std::uint8_t out[32];
  const auto rest = static_cast<std::size_t>(count - i);
  std::memcpy(pixels, src + 3 * std::ptrdiff_t{i}, 3 * rest);
  CubeBlock(pixels, shuffles, turned, out);
  std::memcpy(dst + i, out, rest);
}

// Eight pixels (24 bytes) as one byte. The register's element e holds pixel 7 - e: the low half
// pixels 7 ... 4, the high half 3 ... 0, so that the sign bits' mask has the first pixel in its
// top bit.
std::uint8_t BitByte(const std::uint8_t* src, __m256i bar) {
  const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
  // Bytes 12 to 23 at the front, read without reaching past the eight pixels.
  const __m128i second = _mm_srli_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 8)), 4);
  const __m256i pixels = _mm256_inserti128_si256(_mm256_castsi128_si256(second), first, 1);
  // Each half: its four pixels, last first, as blue, green, red and a zero byte.
  const __m256i spread = _mm256_setr_epi8(9, 10, 11, -1, 6, 7, 8, -1, 3, 4, 5, -1, 0, 1, 2, -1,  //
                                          9, 10, 11, -1, 6, 7, 8, -1, 3, 4, 5, -1, 0, 1, 2, -1);
  const __m256i weights = _mm256_setr_epi8(1, 6, 3, 0, 1, 6, 3, 0, 1, 6, 3, 0, 1, 6, 3, 0,  //
                                           1, 6, 3, 0, 1, 6, 3, 0, 1, 6, 3, 0, 1, 6, 3, 0);
  // blue + 6 green and 3 red, each at most 1785, then their sum in 32 bits.
  const __m256i pairs = _mm256_maddubs_epi16(_mm256_shuffle_epi8(pixels, spread), weights);
  const __m256i sums = _mm256_madd_epi16(pairs, _mm256_set1_epi16(1));
  return static_cast<std::uint8_t>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(sums, bar))));
}

std::uint8_t BitRow(const std::uint8_t* src, std::int32_t count, const std::int32_t* bounds,
                    std::int32_t groups, std::uint8_t* dst) {
  // Each group's bounds in the order of BitByte's elements.
  const __m256i reverse = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
  __m256i bars[2];
  for (int g = 0; g < 2; ++g) {
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bounds + 8 * (g % groups)));
    bars[g] = _mm256_permutevar8x32_epi32(b, reverse);
  }
  const std::int32_t whole = count / 8, rest = count % 8;
  for (std::int32_t b = 0; b < whole; ++b) dst[b] = BitByte(src + 24 * std::ptrdiff_t{b}, bars[b & 1]);
  if (rest == 0) return 0;
  // The last pixels through a copy, so that nothing past the row is read.
  std::uint8_t pixels[24] = {};
  std::memcpy(pixels, src + 24 * std::ptrdiff_t{whole}, 3 * static_cast<std::size_t>(rest));
  return static_cast<std::uint8_t>(BitByte(pixels, bars[whole & 1]) & (0xFF00u >> rest));
}

}  // namespace
}  // namespace rip::display
