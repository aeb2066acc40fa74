// The vector kernels of the linear enlargement of 8-bit channels weighed by their alphas: exact
// integer sums of the two taps in 16-bit pairs, and their rounded quotient through one
// single-precision reciprocal a pixel, which every channel of the pixel shares (along and
// across the lines of three channels, each channel in the lanes of its pixels, so that the
// weights need no spreading). Included by the resampling lanes' header, in both of its units;
// the kernels exist only in the AVX2 unit, and everything here has internal linkage.
//
// Why these are the plain pass's bytes. The plain pass weighs the left and right taps by
// wl = (d - f) x al and wr = f x ar, w = wl + wr, and writes truncate(v + 0.5) in single
// precision, v the double quotient q = num / w, num = left x wl + right x wr, rounded to
// single. Dividing d and every phase f by a common divisor changes neither q nor the alpha
// w / d; let w' and d' be the reduced ones, d' <= kAlphaLinearMost, so w' <= 255 x 128 < 2^15.
// Let K = floor(q + 1/2), where q + 1/2 = (2 num' + w') / (2 w') is a multiple of 1 / (2 w').
// - The plain pass gives K. Where q + 1/2 = K, q is a half below 256, exact in every format,
//   and so is the sum. Elsewhere q + 1/2 lies at least 1 / (2 w') > 2^-16 from either integer
//   beside it, and the plain sum lies within 2^-46 + 2^-17 + 2^-17 of it (q below 256 rounded
//   to double, then to single, and the sum below 256 rounded), which is less.
// - Its alpha, truncate(w / d + 0.5) in double precision, is floor((2 w' + d') / (2 d')) the
//   same way: the two roundings of at most 2^-45 each are far less than 1 / (2 d').
// - The lanes take K as floor(T / (4 w')), T = 4 num' + 2 w' + 1, since T / (4 w') =
//   (q + 1/2) + 1 / (4 w') lies in [K + 1 / (4 w'), K + 1 - 1 / (4 w')]: 1 / (4 w') from both
//   integers beside it, and below 256. T / (4 w') = num' / w' + (2 w' + 1) / (4 w'); their
//   estimate is num' x R + B rounded once (a fused multiply-add), R = 1 / w' rounded to single
//   and B = (w' / 2 + 1/4) x R rounded (w' / 2 + 1/4 is exact), all relatively within 2^-24.
//   num' < 2^24 is exact in single precision. num' x R lies within 255 x 2^-24 of num' / w',
//   B within 1.5 x 2^-24 + 2^-48 of (2 w' + 1) / (4 w') <= 3/4, and the sum's rounding below
//   256 adds at most 256 x 2^-24: the estimate lies within 512.6 x 2^-24 < 1.002 x 2^-15 of
//   T / (4 w').
// - While d' <= kAlphaLinearUncorrectedMost (32), 4 w' <= 4 x 255 x 32 = 32640, and
//   1 / (4 w') >= 1.0039 x 2^-15: the estimate stays strictly between K and K + 1, and its
//   truncation is K.
// - Beyond, its truncation is K - 1, K or K + 1, and the remainder T - estimate x 4 w', exact
//   in 32-bit lanes, tells which.
// - The alpha is floor((4 w' + 2 d' + 1) / (4 d')) the same way, through R = 1 / (4 d'), with
//   1 / (4 d') >= 1 / 512 far beyond its estimate's 2^-15 (a product rounded once, of a
//   rounded reciprocal and an exact T below 2^17).
// - The reduced weights (d' - f') x al and f' x ar are below 2^15, signed 16-bit lanes, and
//   each pair's sum of products is below 2^24.
#pragma once

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#if defined(__AVX2__)
#include <immintrin.h>
#endif

#include "resample/resample_lane_table.h"

namespace rip {
namespace {  // NOLINT: each kernel unit keeps its own copy, compiled for its own processor

#if defined(__AVX2__)

// Eight values along a line of packed pixels: the windows of sixteen colour bytes and sixteen
// alphas from which their taps are picked (fewer readable where `readable` says so), each
// value's left and right byte and alpha side by side, and each value's reduced weights d - f
// and f. The groups of a pass's output alphas are those of a single channel.
struct AlphaLinearGroup {
  std::int32_t at, readable;
  std::int32_t alpha_at, alpha_readable;
  std::int8_t order[16], alpha_order[16];
  std::int16_t base[16];
};
static_assert(sizeof(AlphaLinearGroup) <= 16 * sizeof(double));

inline __m128i Window(const std::uint8_t* p, std::int32_t readable) {
  if (readable >= 16) return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  std::uint8_t copy[16] = {};
  std::memcpy(copy, p, std::size_t(readable));
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(copy));
}

inline __m128i LoadBytes(const std::uint8_t* p, std::int64_t n) {
  if (n >= 8) return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
  std::uint8_t copy[16] = {};
  std::memcpy(copy, p, std::size_t(n));
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(copy));
}

inline void StoreBytes(std::uint8_t* p, __m128i bytes, std::int64_t n) {
  if (n >= 8) return _mm_storel_epi64(reinterpret_cast<__m128i*>(p), bytes);
  std::uint8_t result[16];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(result), bytes);
  std::memcpy(p, result, std::size_t(n));
}

// The weight sums w of eight pixels' pairs of 16-bit weights.
inline __m256i WeightSums(__m256i pairs) { return _mm256_madd_epi16(pairs, _mm256_set1_epi16(1)); }

// One group of eight pixels' weights: (d - f) x al and f x ar as 16-bit pairs in the 32-bit
// lanes, whether any of their sums w is 0 (such pixels' values keep the bytes they had), and
// in single precision R = 1 / w rounded and (w / 2 + 1/4) x R rounded (as if w were 1 where it
// is 0, so that every product is finite). The one division serves every channel of the pixels.
// The kernels keep many groups ahead, so this holds no more than the values need.
struct PixelWeights {
  __m256i pairs;
  __m256 reciprocal, bias;
  bool any_empty;
  // The lanes where w = 0.
  __m256i Empty() const { return _mm256_cmpeq_epi32(WeightSums(pairs), _mm256_setzero_si256()); }
};

// The weights of the pairs whose sums are w.
inline PixelWeights WeighPixels(__m256i pairs, __m256i w) {
  const __m256i empty = _mm256_cmpeq_epi32(w, _mm256_setzero_si256());
  const __m256 divisor = _mm256_cvtepi32_ps(_mm256_max_epi32(w, _mm256_set1_epi32(1)));
  const __m256 reciprocal = _mm256_div_ps(_mm256_set1_ps(1.0f), divisor);
  // w / 2 + 1 / 4 is exact.
  const __m256 quarters = _mm256_fmadd_ps(divisor, _mm256_set1_ps(0.5f), _mm256_set1_ps(0.25f));
  return {pairs, reciprocal, _mm256_mul_ps(quarters, reciprocal), !_mm256_testz_si256(empty, empty)};
}

// The low eight bytes of eight 32-bit lanes in [0, 255].
inline __m128i PackedBytes(__m256i q) {
  const __m128i words = _mm_packs_epi32(_mm256_castsi256_si128(q), _mm256_extracti128_si256(q, 1));
  return _mm_packus_epi16(words, words);
}

// The 8 x kChannels bytes of kChannels groups of eight 32-bit lanes in [0, 255], in order.
template <int kChannels>
inline void StoreValues(std::uint8_t* out, const __m256i (&q)[kChannels]) {
  if constexpr (kChannels == 1) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), PackedBytes(q[0]));
  } else {
    // Each half of the packed bytes holds four values of every group.
    const __m256i words = _mm256_packs_epi32(q[0], q[1]), more = _mm256_packs_epi32(q[2], q[kChannels - 1]);
    const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(words, more),
                                                      _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    if constexpr (kChannels == 4) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), bytes);
    } else {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(bytes));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm256_extracti128_si256(bytes, 1));
    }
  }
}

// Eight values from their taps' bytes, side by side as 16-bit pairs, weighed by the weights of
// the pixels that `spread` picks for their lanes: floor((4 num + 2 w + 1) / (4 w)) as the
// truncation of num x (1 / w) + (2 w + 1) / (4 w), rounded once; with kCorrect, where that may
// be one off, the remainder moves it.
template <int kChannels, bool kCorrect>
inline __m256i WeighedQuotients(__m256i taps, const PixelWeights& pixels, __m256i spread) {
  const auto pick = [&](__m256i lanes) {
    return kChannels == 1 ? lanes : _mm256_permutevar8x32_epi32(lanes, spread);
  };
  const auto pick_ps = [&](__m256 lanes) {
    return kChannels == 1 ? lanes : _mm256_permutevar8x32_ps(lanes, spread);
  };
  const __m256i pairs = pick(pixels.pairs);
  const __m256i num = _mm256_madd_epi16(taps, pairs);
  __m256i q = _mm256_cvttps_epi32(
      _mm256_fmadd_ps(_mm256_cvtepi32_ps(num), pick_ps(pixels.reciprocal), pick_ps(pixels.bias)));
  if constexpr (kCorrect) {
    const __m256i w = WeightSums(pairs);
    const __m256i half = _mm256_add_epi32(_mm256_add_epi32(num, num), w);
    const __m256i top = _mm256_add_epi32(_mm256_add_epi32(half, half), _mm256_set1_epi32(1));
    const __m256i divisor = _mm256_slli_epi32(w, 2);
    const __m256i rest = _mm256_sub_epi32(top, _mm256_mullo_epi32(q, divisor));
    q = _mm256_add_epi32(q, _mm256_cmpgt_epi32(_mm256_setzero_si256(), rest));
    q = _mm256_sub_epi32(q, _mm256_cmpgt_epi32(rest, _mm256_sub_epi32(divisor, _mm256_set1_epi32(1))));
  }
  return q;
}

// The same, a lane without weight keeping its byte of the `n` at `out`.
template <int kChannels, bool kCorrect>
inline __m256i AlphaLinearValues(__m256i taps, const PixelWeights& pixels, __m256i spread,
                                 const std::uint8_t* out, std::int64_t n) {
  const __m256i q = WeighedQuotients<kChannels, kCorrect>(taps, pixels, spread);
  if (!pixels.any_empty) return q;
  const __m256i empty = kChannels == 1 ? pixels.Empty() : _mm256_permutevar8x32_epi32(pixels.Empty(), spread);
  return _mm256_blendv_epi8(q, _mm256_cvtepu8_epi32(LoadBytes(out, n)), empty);
}

// The output alphas floor((4 w + 2 d + 1) / (4 d)) of eight pixels, d the reduced size.
// Where d is a power of two (every doubling), the quotient is a shift.
struct AlphaRounding {
  __m256i bias;
  __m256 reciprocal;
  int shift;  // log2(4 d), or -1
  explicit AlphaRounding(std::int32_t d)
      : bias(_mm256_set1_epi32(2 * d + 1)),
        reciprocal(_mm256_set1_ps(1.0f / float(4 * d))),
        shift((d & (d - 1)) == 0 ? std::countr_zero(unsigned(4 * d)) : -1) {}
  __m128i Bytes(__m256i w) const {
    const __m256i top = _mm256_add_epi32(_mm256_slli_epi32(w, 2), bias);
    if (shift >= 0) return PackedBytes(_mm256_srl_epi32(top, _mm_cvtsi32_si128(shift)));
    return PackedBytes(_mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(top), reciprocal)));
  }
};

// For each of the kChannels groups of eight values of eight pixels, the pixel of each lane.
template <int kChannels>
struct Spread {
  __m256i of[kChannels];
  Spread() {
    for (int j = 0; j < kChannels; ++j) {
      alignas(32) std::int32_t from[8];
      for (int k = 0; k < 8; ++k) from[k] = (8 * j + k) / kChannels;
      of[j] = _mm256_load_si256(reinterpret_cast<const __m256i*>(from));
    }
  }
};

// A window that would run past the readable bytes [low, end) ends at `end` instead where the
// bytes are as many as a window, its picks moved along with it.
inline void ShiftWindow(std::int32_t& at, std::int32_t& readable, std::int8_t* order, std::int64_t low,
                        std::int64_t end) {
  if (readable >= 16 || end - low < 16) return;
  const int shift = 16 - readable;
  at -= shift, readable = 16;
  for (int k = 0; k < 16; ++k)
    if (order[k] >= 0) order[k] = std::int8_t(order[k] + shift);
}

// The groups of `values` values of kChannels channels from the plan's taps, with their alphas'
// picks and reduced weights where kWeights says so; false where a group's taps do not fit in
// its windows.
template <int kChannels, bool kWeights>
bool BuildAlphaLinearGroups(const PassLines& p, const LanePlan& plan, std::int32_t d, std::int64_t unit,
                            std::int64_t values, AlphaLinearGroup* groups) {
  const std::int64_t end = std::int64_t{p.valid_high} + 1;
  for (std::int64_t first = 0; first < values; first += 8, ++groups) {
    AlphaLinearGroup& g = *groups;
    const std::int64_t window = plan.taps[plan.samples[first / kChannels].first_tap].index;
    g.at = std::int32_t(window * kChannels);
    g.readable = std::int32_t(std::min<std::int64_t>(16, (end - window) * kChannels));
    g.alpha_at = std::int32_t(window);
    g.alpha_readable = std::int32_t(std::min<std::int64_t>(16, end - window));
    for (int k = 0; k < 8; ++k) {
      std::int64_t left = -128, right = -128, alpha_left = -128, alpha_right = -128;  // a shuffle's zero
      std::int64_t wl = 0, wr = 0;
      if (first + k < values) {
        const LaneSample& sample = plan.samples[(first + k) / kChannels];
        const LaneTap* taps = plan.taps + sample.first_tap;
        alpha_left = taps[0].index - window, alpha_right = taps[1].index - window;
        left = alpha_left * kChannels + (first + k) % kChannels;
        right = alpha_right * kChannels + (first + k) % kChannels;
        if (left < 0 || right >= 16) return false;
        if constexpr (kWeights) wr = sample.phase / unit, wl = d - wr;
      }
      g.order[2 * k] = std::int8_t(left), g.order[2 * k + 1] = std::int8_t(right);
      g.alpha_order[2 * k] = std::int8_t(alpha_left), g.alpha_order[2 * k + 1] = std::int8_t(alpha_right);
      g.base[2 * k] = std::int16_t(wl), g.base[2 * k + 1] = std::int16_t(wr);
    }
    ShiftWindow(g.at, g.readable, g.order, std::int64_t{p.valid_low} * kChannels, end * kChannels);
    if constexpr (kWeights) ShiftWindow(g.alpha_at, g.alpha_readable, g.alpha_order, p.valid_low, end);
  }
  return true;
}

// A group's weights: its alphas picked in pairs, times its reduced weights.
inline __m256i GroupWeights(const AlphaLinearGroup& g, const std::uint8_t* alpha) {
  const __m128i alphas = _mm_shuffle_epi8(Window(alpha + g.alpha_at, g.alpha_readable),
                                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(g.alpha_order)));
  return _mm256_mullo_epi16(_mm256_cvtepu8_epi16(alphas),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(g.base)));
}

// Asks for the cache lines of the `bytes` from `at` ahead of their use; kWrite where they are
// about to be written.
template <bool kWrite>
inline void Prefetch(const std::uint8_t* at, std::int64_t bytes) {
  for (std::int64_t b = 0; b < bytes; b += 64) __builtin_prefetch(at + b, kWrite ? 1 : 0);
  __builtin_prefetch(at + bytes - 1, kWrite ? 1 : 0);
}

// The kernels work out the weights of this many groups of eight pixels before their values, so
// that the divisions run well ahead of the values that wait on them.
inline constexpr std::int64_t kWeighedAhead = 16;

// Across the lines (each a row of packed pixels and a row of alphas): eight pixels at a time,
// their weights from their alphas' shuffle, a run of groups ahead; then values(in, out, i,
// weights) makes the values of the eight pixels from i of the line at `in` into `out`.
template <class Values>
[[gnu::always_inline]] inline void AcrossLines(const PassLines& p, const AlphaLinearGroup* pixel_groups,
                                               std::int32_t d, const Values& values) {
  const AlphaRounding rounding(d);
  PixelWeights ahead[kWeighedAhead];
  // The alphas and pixels that the taps reach on a line, asked for some lines ahead.
  constexpr std::int32_t kLinesAhead = 2;
  const AlphaLinearGroup& last = pixel_groups[(p.count - 1) / 8];
  const std::int64_t low = pixel_groups[0].alpha_at, reach = last.alpha_at + last.alpha_readable - low;
  const std::int64_t channels = p.in_step;
  for (std::int32_t line = 0; line < p.lines; ++line) {
    const std::uint8_t* in = p.in + line * p.in_line_stride;
    const std::uint8_t* alpha = p.in_alpha + line * p.in_alpha_line_stride;
    if (line + kLinesAhead < p.lines) {
      Prefetch<false>(alpha + kLinesAhead * p.in_alpha_line_stride + low, reach);
      Prefetch<false>(in + kLinesAhead * p.in_line_stride + low * channels, reach * channels);
    }
    std::uint8_t* out = p.out + line * p.out_line_stride;
    std::uint8_t* out_alpha = p.out_alpha ? p.out_alpha + line * p.out_alpha_line_stride : nullptr;
    for (std::int64_t first = 0; first < p.count; first += 8 * kWeighedAhead) {
      const std::int64_t end = std::min<std::int64_t>(p.count, first + 8 * kWeighedAhead);
      for (std::int64_t i = first; i < end; i += 8) {
        const __m256i pairs = GroupWeights(pixel_groups[i / 8], alpha), w = WeightSums(pairs);
        ahead[(i - first) / 8] = WeighPixels(pairs, w);
        if (out_alpha) StoreBytes(out_alpha + i, rounding.Bytes(w), p.count - i);
      }
      for (std::int64_t i = first; i < end; i += 8) values(in, out, i, ahead[(i - first) / 8]);
    }
  }
}

// The values across the lines eight at a time through their groups' byte shuffles.
template <int kChannels, bool kCorrect>
void AlphaLinearAcross(const PassLines& p, const AlphaLinearGroup* groups,
                       const AlphaLinearGroup* pixel_groups, std::int32_t d) {
  const std::int64_t values = std::int64_t(p.count) * kChannels;
  const Spread<kChannels> spread;
  AcrossLines(p, pixel_groups, d,
              [&](const std::uint8_t* in, std::uint8_t* out, std::int64_t i, const PixelWeights& pixels) {
                const auto values_of = [&](int j) {
                  const std::int64_t v = i * kChannels + 8 * j;
                  const AlphaLinearGroup& g = groups[v / 8];
                  const __m128i colour =
                      _mm_shuffle_epi8(Window(in + g.at, g.readable),
                                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(g.order)));
                  return AlphaLinearValues<kChannels, kCorrect>(_mm256_cvtepu8_epi16(colour), pixels,
                                                                spread.of[j], out + v, values - v);
                };
                if (i + 8 <= p.count) {
                  __m256i q[kChannels];
                  for (int j = 0; j < kChannels; ++j) q[j] = values_of(j);
                  StoreValues<kChannels>(out + i * kChannels, q);
                  return;
                }
                for (int j = 0; j < kChannels && i * kChannels + 8 * j < values; ++j) {
                  const std::int64_t v = i * kChannels + 8 * j;
                  StoreBytes(out + v, PackedBytes(values_of(j)), values - v);
                }
              });
}

// The 24 bytes of eight pixels of three channels in order, from each channel's values in the
// lanes of their pixels (0 to 3 in the low half, 4 to 7 in the high), lanes without weight
// keeping the `n` bytes at `out`; in the low three quarters.
inline __m256i ThreeChannelBytes(const __m256i (&q)[3], const PixelWeights& pixels, const std::uint8_t* out,
                                 std::int64_t n) {
  // Each half of the packed bytes holds four pixels' channels one after another; the shuffle
  // lays them pixel by pixel in its first twelve bytes, and the permutation closes the gap.
  const __m256i by_pixel = _mm256_setr_epi8(0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11, -1, -1, -1, -1, 0, 4, 8, 1,
                                            5, 9, 2, 6, 10, 3, 7, 11, -1, -1, -1, -1);
  const __m256i close = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
  const __m256i planes = _mm256_packus_epi16(_mm256_packs_epi32(q[0], q[1]), _mm256_packs_epi32(q[2], q[2]));
  const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(planes, by_pixel), close);
  if (!pixels.any_empty) return bytes;
  const __m256i none = pixels.Empty(), words = _mm256_packs_epi32(none, none);
  const __m256i empty =
      _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(_mm256_packs_epi16(words, words), by_pixel), close);
  __m256i kept;
  if (n == 24) {
    kept = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(out))),
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(out + 16)), 1);
  } else {
    std::uint8_t old[32] = {};
    std::memcpy(old, out, std::size_t(n));
    kept = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(old));
  }
  return _mm256_blendv_epi8(bytes, kept, empty);
}

// The first `n` (at most 24) of those bytes at `out`.
inline void StoreThree(std::uint8_t* out, __m256i bytes, std::int64_t n) {
  if (n == 24) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(bytes));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm256_extracti128_si256(bytes, 1));
    return;
  }
  std::uint8_t result[32];
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(result), bytes);
  std::memcpy(out, result, std::size_t(n));
}

// Down the columns of pixels of three channels, each channel's left and right bytes of eight
// pixels side by side as 16-bit pairs in the lanes of their pixels, so that the pixels'
// weights serve them with no spreading: pixels 0 to 3 picked from the sixteen bytes at the
// run's start, 4 to 7 from the sixteen eight bytes on, so that nothing past the 24 is read.
struct ThreeColumnPicks {
  __m256i left[3], right[3];
  ThreeColumnPicks() {
    for (int c = 0; c < 3; ++c) {
      alignas(32) std::int8_t l[32], r[32];
      for (int b = 0; b < 32; ++b) {
        const int half = b / 16, k = b % 16 / 4, at = 3 * k + c + 4 * half;
        l[b] = std::int8_t(b % 4 == 0 ? at : -128), r[b] = std::int8_t(b % 4 == 2 ? at : -128);
      }
      left[c] = _mm256_load_si256(reinterpret_cast<const __m256i*>(l));
      right[c] = _mm256_load_si256(reinterpret_cast<const __m256i*>(r));
    }
  }
  static __m256i Windows(const std::uint8_t* run) {
    return _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(run + 8),
                               reinterpret_cast<const __m128i*>(run));
  }
  // Channel c's pairs of the eight pixels whose runs start at `left_run` and `right_run`.
  void Pairs(const std::uint8_t* left_run, const std::uint8_t* right_run, __m256i (&pairs)[3]) const {
    const __m256i l = Windows(left_run), r = Windows(right_run);
    for (int c = 0; c < 3; ++c)
      pairs[c] = _mm256_or_si256(_mm256_shuffle_epi8(l, left[c]), _mm256_shuffle_epi8(r, right[c]));
  }
};

// The taps of one output sample along the lines: its two rows of pixels and of alphas, their
// reduced weights, and where it goes.
struct AlongTaps {
  const std::uint8_t *left, *right, *alpha_left, *alpha_right;
  std::int32_t a, b;
  std::uint8_t *out, *out_alpha;
};

// The `n` pixels' left and right alphas from x, side by side in 16-bit pairs (n at most 8; the
// others weigh nothing). Samples with the same taps share them.
inline __m256i AlongAlphas(const AlongTaps& t, std::int64_t x, std::int64_t n) {
  return _mm256_cvtepu8_epi16(
      _mm_unpacklo_epi8(LoadBytes(t.alpha_left + x, n), LoadBytes(t.alpha_right + x, n)));
}

// The weights and output alphas of those pixels in one output sample.
[[gnu::always_inline]] inline PixelWeights AlongWeights(const AlongTaps& t, __m256i alphas, std::int64_t x,
                                                        std::int64_t n, const AlphaRounding& rounding) {
  const __m256i pairs = _mm256_mullo_epi16(alphas, _mm256_set1_epi32(t.b << 16 | t.a)), w = WeightSums(pairs);
  if (t.out_alpha) StoreBytes(t.out_alpha + x, rounding.Bytes(w), n);
  return WeighPixels(pairs, w);
}

// Their values, for kRows output samples that share their taps (the outputs differ), each
// with its weights.
template <int kChannels, bool kCorrect, int kRows>
[[gnu::always_inline]] inline void AlongValues(const AlongTaps* t, std::int64_t x, std::int64_t n,
                                               const PixelWeights* const* pixels,
                                               const Spread<kChannels>& spread,
                                               const ThreeColumnPicks& three) {
  const auto taps_of = [&](int j, std::int64_t bytes) {
    const std::int64_t at = x * kChannels + 8 * j;
    return _mm256_cvtepu8_epi16(
        _mm_unpacklo_epi8(LoadBytes(t[0].left + at, bytes), LoadBytes(t[0].right + at, bytes)));
  };
  if constexpr (kChannels == 3) {
    if (n == 8) {
      __m256i pairs[3];
      three.Pairs(t[0].left + x * 3, t[0].right + x * 3, pairs);
      for (int r = 0; r < kRows; ++r) {
        __m256i q[3];
        for (int c = 0; c < 3; ++c)
          q[c] = WeighedQuotients<1, kCorrect>(pairs[c], *pixels[r], _mm256_setzero_si256());
        StoreThree(t[r].out + x * 3, ThreeChannelBytes(q, *pixels[r], t[r].out + x * 3, 24), 24);
      }
      return;
    }
  }
  if (n == 8) {
    __m256i taps[kChannels], q[kRows][kChannels];
    for (int j = 0; j < kChannels; ++j) taps[j] = taps_of(j, 8);
    for (int r = 0; r < kRows; ++r) {
      for (int j = 0; j < kChannels; ++j)
        q[r][j] = AlphaLinearValues<kChannels, kCorrect>(taps[j], *pixels[r], spread.of[j],
                                                         t[r].out + x * kChannels + 8 * j, 8);
      StoreValues<kChannels>(t[r].out + x * kChannels, q[r]);
    }
    return;
  }
  for (int j = 0; j < kChannels && 8 * j < n * kChannels; ++j) {
    const std::int64_t at = x * kChannels + 8 * j, bytes = std::min<std::int64_t>(8, n * kChannels - 8 * j);
    const __m256i taps = taps_of(j, bytes);
    for (int r = 0; r < kRows; ++r)
      StoreBytes(t[r].out + at,
                 PackedBytes(AlphaLinearValues<kChannels, kCorrect>(taps, *pixels[r], spread.of[j],
                                                                    t[r].out + at, bytes)),
                 bytes);
  }
}

// Along the lines (neighbouring pixels and alphas, a sample a whole row of them): eight pixels'
// weights at a time from their alphas, as pairs spread over their channels by a permutation.
// Two neighbouring samples with the same taps (every pair of a doubling) read them once.
template <int kChannels, bool kCorrect>
void AlphaLinearAlong(const PassLines& p, const LanePlan& plan, std::int32_t d, std::int64_t unit) {
  const AlphaRounding rounding(d);
  const Spread<kChannels> spread;
  const ThreeColumnPicks three;
  const auto taps_of = [&](std::int32_t i) {
    const LaneSample& sample = plan.samples[i];
    const LaneTap* taps = plan.taps + sample.first_tap;
    const std::int32_t b = std::int32_t(sample.phase / unit);
    return AlongTaps{p.in + taps[0].index * p.in_step,
                     p.in + taps[1].index * p.in_step,
                     p.in_alpha + taps[0].index * p.in_alpha_step,
                     p.in_alpha + taps[1].index * p.in_alpha_step,
                     d - b,
                     b,
                     p.out + i * p.out_step,
                     p.out_alpha ? p.out_alpha + i * p.out_alpha_step : nullptr};
  };
  PixelWeights ahead[2][kWeighedAhead];
  for (std::int32_t i = 0; i < p.count;) {
    const AlongTaps t[2] = {taps_of(i), taps_of(i + 1 < p.count ? i + 1 : i)};
    const bool twins = i + 1 < p.count && t[1].left == t[0].left && t[1].right == t[0].right;
    const int rows = twins ? 2 : 1;
    i += rows;
    // The rows written two samples on, of a destination that is rarely in the caches.
    for (std::int32_t next = i + 2; next < std::min(i + 4, p.count); ++next) {
      Prefetch<true>(p.out + next * p.out_step, std::int64_t(p.lines) * kChannels);
      if (p.out_alpha) Prefetch<true>(p.out_alpha + next * p.out_alpha_step, p.lines);
    }
    if (p.lines < 8) {
      for (int r = 0; r < rows; ++r) {
        const PixelWeights pixels = AlongWeights(t[r], AlongAlphas(t[r], 0, p.lines), 0, p.lines, rounding);
        const PixelWeights* const of[1] = {&pixels};
        AlongValues<kChannels, kCorrect, 1>(&t[r], 0, p.lines, of, spread, three);
      }
      continue;
    }
    // The last eight end the line, and repeat some that are already made, from the same bytes.
    for (std::int64_t first = 0; first < p.lines; first += 8 * kWeighedAhead) {
      const std::int64_t end = std::min<std::int64_t>(p.lines, first + 8 * kWeighedAhead);
      for (std::int64_t x = first; x < end; x += 8) {
        const std::int64_t from = std::min<std::int64_t>(x, p.lines - 8);
        const __m256i alphas = AlongAlphas(t[0], from, 8);
        for (int r = 0; r < rows; ++r)
          ahead[r][(x - first) / 8] = AlongWeights(t[r], alphas, from, 8, rounding);
      }
      for (std::int64_t x = first; x < end; x += 8) {
        const std::int64_t from = std::min<std::int64_t>(x, p.lines - 8);
        const PixelWeights* const of[2] = {&ahead[0][(x - first) / 8], &ahead[1][(x - first) / 8]};
        if (twins)
          AlongValues<kChannels, kCorrect, 2>(t, from, 8, of, spread, three);
        else
          AlongValues<kChannels, kCorrect, 1>(t, from, 8, of, spread, three);
      }
    }
  }
}

// Eight pixels of three channels across a line of packed pixels, with each channel's values in
// the lanes of their pixels, so that the pixels' weights serve them as they are: the windows
// of sixteen colour bytes that hold the taps of the first four pixels and of the last four
// (fewer readable where `readable` says so), and for each channel the picks that put each
// pixel's left and right byte into the low bytes of a 16-bit pair. Four outputs of an
// enlargement reach at most five neighbouring pixels, fifteen bytes.
struct PlanarGroup {
  std::int32_t at[2], readable[2];
  std::int8_t order[3][32];
};
// With the eight pixels' own group, within the room of eight pixels of three channels and alpha.
static_assert(sizeof(PlanarGroup) + sizeof(AlphaLinearGroup) <= 8 * 2 * 4 * sizeof(double));

// The groups of a line's pixels; false where a group's taps do not fit in its windows.
inline bool BuildPlanarGroups(const PassLines& p, const LanePlan& plan, PlanarGroup* groups) {
  const std::int64_t end = std::int64_t{p.valid_high} + 1, low = std::int64_t{p.valid_low} * 3;
  for (std::int64_t first = 0; first < p.count; first += 8, ++groups) {
    PlanarGroup& g = *groups;
    for (int half = 0; half < 2; ++half) {
      const std::int64_t lead = std::min<std::int64_t>(first + 4 * half, p.count - 1);
      const std::int64_t window = plan.taps[plan.samples[lead].first_tap].index;
      std::int32_t at = std::int32_t(window * 3);
      std::int32_t readable = std::int32_t(std::min<std::int64_t>(16, (end - window) * 3));
      std::int8_t picks[3][16];
      for (int k = 0; k < 4; ++k) {
        const std::int64_t i = first + 4 * half + k;
        for (int c = 0; c < 3; ++c) {
          std::int64_t left = -128, right = -128;  // a shuffle's zero
          if (i < p.count) {
            const LaneTap* taps = plan.taps + plan.samples[i].first_tap;
            left = (taps[0].index - window) * 3 + c, right = (taps[1].index - window) * 3 + c;
            if (left < 0 || right >= 16) return false;
          }
          picks[c][4 * k] = std::int8_t(left), picks[c][4 * k + 1] = -128;
          picks[c][4 * k + 2] = std::int8_t(right), picks[c][4 * k + 3] = -128;
        }
      }
      for (int c = 0; c < 3; ++c) {
        std::int32_t shifted_at = at, shifted_readable = readable;
        ShiftWindow(shifted_at, shifted_readable, picks[c], low, end * 3);
        std::memcpy(g.order[c] + 16 * half, picks[c], 16);
        if (c == 2) at = shifted_at, readable = shifted_readable;
      }
      g.at[half] = at, g.readable[half] = readable;
    }
  }
  return true;
}

// The 24 bytes of a group's values in order, lanes without weight keeping the `n` bytes at
// `out`, in the low three quarters.
template <bool kCorrect>
inline __m256i PlanarValues(const PlanarGroup& g, const std::uint8_t* in, const PixelWeights& pixels,
                            const std::uint8_t* out, std::int64_t n) {
  const __m256i windows = _mm256_inserti128_si256(_mm256_castsi128_si256(Window(in + g.at[0], g.readable[0])),
                                                  Window(in + g.at[1], g.readable[1]), 1);
  __m256i q[3];
  for (int c = 0; c < 3; ++c)
    q[c] = WeighedQuotients<1, kCorrect>(
        _mm256_shuffle_epi8(windows, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(g.order[c]))),
        pixels, _mm256_setzero_si256());
  return ThreeChannelBytes(q, pixels, out, n);
}

// Across the lines of three channels through the planar groups, eight pixels at a time.
template <bool kCorrect>
void AlphaLinearPlanar(const PassLines& p, const PlanarGroup* groups, const AlphaLinearGroup* pixel_groups,
                       std::int32_t d) {
  AcrossLines(p, pixel_groups, d,
              [&](const std::uint8_t* in, std::uint8_t* out, std::int64_t i, const PixelWeights& pixels) {
                const std::int64_t n = std::min<std::int64_t>(24, (p.count - i) * 3);
                StoreThree(out + i * 3, PlanarValues<kCorrect>(groups[i / 8], in, pixels, out + i * 3, n), n);
              });
}

// The largest reduced d whose quotients need no correction.
inline constexpr std::int32_t kAlphaLinearUncorrectedMost = 32;

// The kinds of groups a plan's rows hold: none, the planar ones of three channels, or those
// of every value, and those whose taps do not fit in either.
enum AlphaLinearMade : std::int32_t { kMadeNone, kMadePlanar, kMadeValues, kMadeNeither };

template <int kChannels, bool kCorrect>
bool AlphaLinearOn(const PassLines& p, const LanePlan& plan, std::int32_t d, std::int64_t unit,
                   std::int32_t& made) {
  const bool out_alpha_along = !p.out_alpha || p.out_alpha_line_stride == 1;
  const bool out_alpha_across = !p.out_alpha || p.out_alpha_step == 1;
  if (p.in_line_stride == kChannels && p.out_line_stride == kChannels && p.in_alpha_line_stride == 1 &&
      out_alpha_along) {
    AlphaLinearAlong<kChannels, kCorrect>(p, plan, d, unit);
    return true;
  }
  if (p.in_step != kChannels || p.out_step != kChannels || p.in_alpha_step != 1 || !out_alpha_across)
    return false;
  // The groups depend on the plan alone, so the plan's rows keep them from call to call.
  if constexpr (kChannels == 3) {
    auto* planar = static_cast<PlanarGroup*>(plan.rows);
    auto* pixel_groups = reinterpret_cast<AlphaLinearGroup*>(planar + (p.count + 7) / 8);
    if (made == kMadeNone && BuildPlanarGroups(p, plan, planar) &&
        BuildAlphaLinearGroups<1, true>(p, plan, d, unit, p.count, pixel_groups))
      made = kMadePlanar;
    if (made == kMadePlanar) {
      AlphaLinearPlanar<kCorrect>(p, planar, pixel_groups, d);
      return true;
    }
  }
  const std::int64_t values = std::int64_t(p.count) * kChannels;
  auto* groups = static_cast<AlphaLinearGroup*>(plan.rows);
  AlphaLinearGroup* pixel_groups = groups + (values + 7) / 8;
  if (made != kMadeValues && made != kMadeNeither)
    made = BuildAlphaLinearGroups<kChannels, false>(p, plan, d, unit, values, groups) &&
                   BuildAlphaLinearGroups<1, true>(p, plan, d, unit, p.count, pixel_groups)
               ? kMadeValues
               : kMadeNeither;
  if (made == kMadeNeither) return false;
  AlphaLinearAcross<kChannels, kCorrect>(p, groups, pixel_groups, d);
  return true;
}

// Along the lines where they are packed pixels and alphas, across them where their pixels and
// alphas are; false (nothing done) where neither holds or the taps do not fit the groups.
template <int kChannels>
bool AlphaLinearLanes(const PassLines& p, const LanePlan& plan, std::int32_t d, std::int64_t unit,
                      std::int32_t& made) {
  return d <= kAlphaLinearUncorrectedMost ? AlphaLinearOn<kChannels, false>(p, plan, d, unit, made)
                                          : AlphaLinearOn<kChannels, true>(p, plan, d, unit, made);
}

constexpr ResampleLaneKernels::AlphaLinearRow MakeAlphaLinear() {
  return {{AlphaLinearLanes<4>, AlphaLinearLanes<3>, AlphaLinearLanes<1>}};
}

#else

constexpr ResampleLaneKernels::AlphaLinearRow MakeAlphaLinear() { return {}; }

#endif

}  // namespace
}  // namespace rip
