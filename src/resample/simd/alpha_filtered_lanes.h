// The vector kernels of the filtered pass weighed by alphas: eight pixels of one sample side by
// side in the lanes, along the lines (they are neighbouring pixels, and a sample is a whole row
// of them) with their channels spread over as many registers, or across them (each a row of
// pixels), eight lines' taps gathered a channel a register. Included by the resampling lanes'
// header, in both of its units; the kernel exists only in the AVX2 unit, and everything here has
// internal linkage.
//
// Why these are the bytes of the pixel kernel (and so of the plain pass). Where the plan
// proves a sample's sums exact in extended precision with the weights times any alpha, the
// pixel kernel weighs each tap by its alpha in single precision, adds the weight to the weight
// sum and fuses the channels' products into their sums, a tap at a time, in the taps' order.
// Every lane here makes the same operations on its own pixel in the same order. A transparent
// tap, which the pixel kernel leaves out, weighs 0 here: adding 0 to a weight sum, or the
// fused product 0 x value to a channel's sum, gives that sum again. The quotient, its
// rounding and the alpha are the pixel kernel's operations lane by lane; a pixel without weight
// (a weight sum at most 10^-6) is made as the pixel kernel makes it, on its own.
#pragma once

#include <emmintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>
#if defined(__AVX2__)
#include <immintrin.h>
#endif

#include "resample/resample_lane_table.h"
#include "resample/simd/pixel_lanes.h"

namespace rip {
namespace {  // NOLINT: each kernel unit keeps its own copy, compiled for its own processor

#if defined(__AVX2__) && defined(__FMA__)

// Eight channels of type T from p, in single precision.
template <class T>
inline __m256 LoadEight(const std::uint8_t* p) {
  if constexpr (sizeof(T) == 1)
    return _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
  else
    return _mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
}

// The pixel kernel's store of eight channels: truncate(value + 0.5) clamped to the channel.
template <class T>
inline void StoreEight(std::uint8_t* out, __m256 value) {
  constexpr float kMax = sizeof(T) == 1 ? 255.0f : 65535.0f;
  const __m256 y = _mm256_min_ps(
      _mm256_max_ps(_mm256_add_ps(value, _mm256_set1_ps(0.5f)), _mm256_setzero_ps()), _mm256_set1_ps(kMax));
  const __m256i whole = _mm256_cvttps_epi32(y);
  const __m128i low = _mm256_castsi256_si128(whole), high = _mm256_extracti128_si256(whole, 1);
  if constexpr (sizeof(T) == 1) {
    const __m128i words = _mm_packs_epi32(low, high);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(words, words));
  } else {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi32(low, high));
  }
}

// A pixel without weight, as the pixel kernel makes it: the plain average of its window's
// samples, and alpha 0.
template <class T, int kChannels>
void UnweighedPixel(const PassLines& p, const LaneSample& sample, std::int64_t line, std::uint8_t* out,
                    std::uint8_t* out_alpha) {
  float plain[4] = {};
  for (std::int32_t j = sample.low; j <= sample.high; ++j) {
    const PixelSingles values = LoadPixel<T, kChannels>(p.in + line * p.in_line_stride + j * p.in_step);
    for (int c = 0; c < kChannels; ++c)
      plain[c] = static_cast<float>(static_cast<long double>(plain[c]) + static_cast<long double>(values[c]));
  }
  const float count = static_cast<float>(sample.high - sample.low + 1);
  StoreLanes<T, kChannels>(out, PixelSingles{plain[0], plain[1], plain[2], plain[3]} / count);
  if (out_alpha) *out_alpha = 0;
}

// The pixel kernel of the filtered pass, or of the area reduction.
template <class T, int kChannels, bool kArea>
void AlphaPixels(const PassLines& p, const LanePlan& plan, std::int64_t d) {
  if constexpr (kArea)
    AreaPixels<T, kChannels>(p, plan, d);
  else
    FilteredPixels<T, kChannels>(p, plan, d);
}

// One tap added to eight lanes' sums: its weight times each lane's alpha, and the products of
// that with the lane's channels, fused for the filtered pass, rounded and then added for the
// area reduction, which also sums the raw weights of the lanes whose alpha is not 0.
template <bool kArea>
inline __m256 WeighTap(float weight, __m256 a, __m256& w_sum, __m256& raw) {
  const __m256 raw_weight = _mm256_set1_ps(weight);
  if constexpr (kArea)
    raw = _mm256_add_ps(raw, _mm256_and_ps(raw_weight, _mm256_cmp_ps(a, _mm256_setzero_ps(), _CMP_NEQ_OQ)));
  const __m256 w = _mm256_mul_ps(raw_weight, a);
  w_sum = _mm256_add_ps(w_sum, w);
  return w;
}
template <bool kArea>
inline __m256 AddProduct(__m256 sum, __m256 value, __m256 w) {
  if constexpr (kArea)
    return _mm256_add_ps(sum, _mm256_mul_ps(w, value));
  else
    return _mm256_fmadd_ps(value, w, sum);
}

// The alphas of eight lanes: the filtered pass's w_sum / raw where both weigh, the area
// reduction's truncate(w_sum / raw + 0.5) where raw does; clamped to a byte.
template <bool kArea>
inline __m256i EightAlphas(__m256 w_sum, __m256 raw, __m256 weighed) {
  __m256 a;
  if constexpr (kArea) {
    a = _mm256_and_ps(_mm256_add_ps(_mm256_div_ps(w_sum, raw), _mm256_set1_ps(0.5f)),
                      _mm256_cmp_ps(raw, _mm256_setzero_ps(), _CMP_GT_OQ));
  } else {
    const float r = raw[0];
    a = _mm256_setzero_ps();
    if (r > 0.000001f) a = _mm256_and_ps(_mm256_div_ps(w_sum, raw), weighed);
  }
  return _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(a, _mm256_setzero_ps()), _mm256_set1_ps(255.0f)));
}

// Where the lanes' pixels are written: the filtered pass writes every pixel (one without weight
// on its own), the area reduction those whose weight sum is above 0.
template <bool kArea>
inline __m256 Weighed(__m256 w_sum) {
  return _mm256_cmp_ps(w_sum, _mm256_set1_ps(kArea ? 0.0f : 0.000001f), _CMP_GT_OQ);
}

// Eight pixels of one sample from x on.
template <class T, int kChannels, bool kArea>
void AlphaEight(const PassLines& p, const LaneSample& sample, const LaneTap* taps, const __m256i* spread,
                std::uint8_t* out, std::uint8_t* out_alpha, std::int64_t x) {
  constexpr std::int64_t kSize = sizeof(T), kPixel = kChannels * kSize;
  __m256 sums[kChannels], w_sum = _mm256_setzero_ps();
  __m256 raw = kArea ? _mm256_setzero_ps() : _mm256_set1_ps(sample.weight_sum);
  for (int j = 0; j < kChannels; ++j) sums[j] = _mm256_setzero_ps();
  for (std::int32_t k = 0; k < sample.tap_count; ++k) {
    const std::uint8_t* alpha = p.in_alpha + taps[k].index * p.in_alpha_step + x;
    const __m256 a =
        _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(alpha))));
    const __m256 w = WeighTap<kArea>(taps[k].weight, a, w_sum, raw);
    const std::uint8_t* in = p.in + taps[k].index * p.in_step + x * kPixel;
    for (int j = 0; j < kChannels; ++j)
      sums[j] = AddProduct<kArea>(sums[j], LoadEight<T>(in + 8 * j * kSize),
                                  _mm256_permutevar8x32_ps(w, spread[j]));
  }
  const __m256 weighed = Weighed<kArea>(w_sum);
  const int unweighed = ~_mm256_movemask_ps(weighed) & 0xFF;
  std::uint8_t kept[8][kPixel];  // the area reduction's pixels without weight, which stay
  if (kArea)
    for (int left = unweighed; left; left &= left - 1)
      std::memcpy(kept[__builtin_ctz(unsigned(left))], out + (x + __builtin_ctz(unsigned(left))) * kPixel,
                  kPixel);
  for (int j = 0; j < kChannels; ++j)
    StoreEight<T>(out + (x * kChannels + 8 * j) * kSize,
                  _mm256_div_ps(sums[j], _mm256_permutevar8x32_ps(w_sum, spread[j])));
  if (out_alpha) {
    const __m256i whole = EightAlphas<kArea>(w_sum, raw, weighed);
    const __m128i words = _mm_packs_epi32(_mm256_castsi256_si128(whole), _mm256_extracti128_si256(whole, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out_alpha + x), _mm_packus_epi16(words, words));
  }
  for (int left = unweighed; left; left &= left - 1) {
    const std::int64_t pixel = x + __builtin_ctz(unsigned(left));
    if constexpr (kArea)
      std::memcpy(out + pixel * kPixel, kept[__builtin_ctz(unsigned(left))], kPixel);
    else
      UnweighedPixel<T, kChannels>(p, sample, pixel, out + pixel * kPixel,
                                   out_alpha ? out_alpha + pixel : nullptr);
  }
}

// The filtered pass weighed by alphas, along the lines where they are packed pixels and
// alphas, eight of them at a time (a line's last eight end at its end, making some pixels
// again from the same bytes); else, or for fewer than eight lines, the pixel kernel. A sample
// whose sums the plan does not prove exact in extended precision is marked in `rows` for the
// plain pass, and so is a sample of a single tap, as the pixel kernel marks them.
template <class T, int kChannels, bool kArea>
void AlphaAlong(const PassLines& p, const LanePlan& plan, std::int64_t d) {
  constexpr std::int64_t kBytes = kChannels * std::int64_t(sizeof(T));
  if (!p.in_alpha || p.lines < 8 || p.in_line_stride != kBytes || p.out_line_stride != kBytes ||
      p.in_alpha_line_stride != 1 || (p.out_alpha && p.out_alpha_line_stride != 1))
    return AlphaPixels<T, kChannels, kArea>(p, plan, d);
  __m256i spread[kChannels];
  for (int j = 0; j < kChannels; ++j) {
    alignas(32) std::int32_t from[8];
    for (int k = 0; k < 8; ++k) from[k] = (8 * j + k) / kChannels;
    spread[j] = _mm256_load_si256(reinterpret_cast<const __m256i*>(from));
  }
  auto* redo = static_cast<std::uint8_t*>(plan.rows);
  for (std::int32_t i = 0; i < p.count; ++i) {
    const LaneSample& sample = plan.samples[i];
    if (!kArea && (sample.mode == kLaneLeave || sample.mode == kLanePlain)) continue;
    if (!kArea &&
        (sample.mode == kLaneCopy || (sample.alpha_mode != kLaneSum && sample.alpha_mode != kLaneExtended))) {
      redo[i] = 1;
      continue;
    }
    std::uint8_t* out = p.out + i * p.out_step;
    std::uint8_t* out_alpha = p.out_alpha ? p.out_alpha + i * p.out_alpha_step : nullptr;
    for (std::int64_t next = 0; next < p.lines; next += 8)
      AlphaEight<T, kChannels, kArea>(p, sample, plan.taps + sample.first_tap, spread, out, out_alpha,
                                      next + 8 > p.lines ? p.lines - 8 : next);
  }
}

// Four bytes of a line from which the `bytes` bytes from `at` can be picked: from `at` where
// four are readable before `end`, else the four that end there; the answer is where the pick
// starts within them.
inline std::int64_t FourBytesAt(std::int64_t at, std::int64_t end, std::int64_t& start) {
  start = std::min(at, end - 4);
  return at - start;
}

// The alphas and channels of eight lines from line `first` on at every position from `lowest`
// to `highest`, gathered four bytes a line, into `gathered` as single-precision lanes: for each
// position, its alphas and then each channel.
template <int kChannels>
void GatherEight(const PassLines& p, std::int64_t first, std::int32_t lowest, std::int32_t highest,
                 __m256i offsets, __m256i alpha_offsets, float* gathered) {
  const std::int64_t end = (std::int64_t{p.valid_high} + 1) * kChannels,
                     alpha_end = std::int64_t{p.valid_high} + 1;
  const std::uint8_t* in = p.in + first * p.in_line_stride;
  const std::uint8_t* alphas = p.in_alpha + first * p.in_alpha_line_stride;
  const __m256i byte = _mm256_set1_epi32(0xFF);
  for (std::int64_t j = lowest; j <= highest; ++j, gathered += (kChannels + 1) * 8) {
    std::int64_t start = 0, alpha_start = 0;
    const std::int64_t shift = 8 * FourBytesAt(j * kChannels, end, start);
    const std::int64_t alpha_shift = 8 * FourBytesAt(j, alpha_end, alpha_start);
    const __m256i four_alphas =
        _mm256_i32gather_epi32(reinterpret_cast<const int*>(alphas + alpha_start), alpha_offsets, 1);
    _mm256_storeu_ps(gathered, _mm256_cvtepi32_ps(_mm256_and_si256(
                                   _mm256_srl_epi32(four_alphas, _mm_cvtsi64_si128(alpha_shift)), byte)));
    const __m256i four = _mm256_i32gather_epi32(reinterpret_cast<const int*>(in + start), offsets, 1);
    for (int c = 0; c < kChannels; ++c)
      _mm256_storeu_ps(gathered + 8 * (c + 1),
                       _mm256_cvtepi32_ps(
                           _mm256_and_si256(_mm256_srl_epi32(four, _mm_cvtsi64_si128(shift + 8 * c)), byte)));
  }
}

// Eight lines' outputs of one sample from line `first` on, from their taps' gathered lanes
// (`gathered` at position 0), the rest as along the lines.
template <int kChannels, bool kArea>
void AlphaAcrossEight(const PassLines& p, const LaneSample& sample, const LaneTap* taps, std::int32_t i,
                      std::int64_t first, const float* gathered) {
  __m256 sums[kChannels], w_sum = _mm256_setzero_ps();
  __m256 raw = kArea ? _mm256_setzero_ps() : _mm256_set1_ps(sample.weight_sum);
  for (int c = 0; c < kChannels; ++c) sums[c] = _mm256_setzero_ps();
  for (std::int32_t k = 0; k < sample.tap_count; ++k) {
    const float* at = gathered + std::int64_t(taps[k].index) * (kChannels + 1) * 8;
    const __m256 w = WeighTap<kArea>(taps[k].weight, _mm256_loadu_ps(at), w_sum, raw);
    for (int c = 0; c < kChannels; ++c)
      sums[c] = AddProduct<kArea>(sums[c], _mm256_loadu_ps(at + 8 * (c + 1)), w);
  }
  alignas(32) std::int32_t values[kChannels][8];
  for (int c = 0; c < kChannels; ++c) {
    const __m256 y =
        _mm256_min_ps(_mm256_max_ps(_mm256_add_ps(_mm256_div_ps(sums[c], w_sum), _mm256_set1_ps(0.5f)),
                                    _mm256_setzero_ps()),
                      _mm256_set1_ps(255.0f));
    _mm256_store_si256(reinterpret_cast<__m256i*>(values[c]), _mm256_cvttps_epi32(y));
  }
  const __m256 weighed = Weighed<kArea>(w_sum);
  const int unweighed = ~_mm256_movemask_ps(weighed) & 0xFF;
  for (int j = 0; j < 8; ++j) {
    if (kArea && (unweighed >> j & 1)) continue;  // the area reduction leaves it as it is
    std::uint8_t* out = p.out + (first + j) * p.out_line_stride + i * p.out_step;
    for (int c = 0; c < kChannels; ++c) out[c] = std::uint8_t(values[c][j]);
  }
  if (p.out_alpha) {
    alignas(32) std::int32_t whole[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(whole), EightAlphas<kArea>(w_sum, raw, weighed));
    for (int j = 0; j < 8; ++j)
      p.out_alpha[(first + j) * p.out_alpha_line_stride + i * p.out_alpha_step] = std::uint8_t(whole[j]);
  }
  if (kArea) return;
  for (int left = unweighed; left; left &= left - 1) {
    const std::int64_t line = first + __builtin_ctz(unsigned(left));
    UnweighedPixel<std::uint8_t, kChannels>(
        p, sample, line, p.out + line * p.out_line_stride + i * p.out_step,
        p.out_alpha ? p.out_alpha + line * p.out_alpha_line_stride + i * p.out_alpha_step : nullptr);
  }
}

// Across the lines (each a row of packed 8-bit pixels and a row of alphas), eight lines at a
// time (the last eight end at the last line), where a line's valid samples span at least four
// bytes and its strides fit 32-bit offsets; else the pixel kernel.
template <int kChannels, bool kArea>
void AlphaAcross(const PassLines& p, const LanePlan& plan, std::int64_t d) {
  constexpr std::int64_t kFar = std::int64_t{1} << 28;
  if (p.in_step != kChannels || p.out_step != kChannels || p.in_alpha_step != 1 ||
      (p.out_alpha && p.out_alpha_step != 1) || p.lines < 8 || p.valid_high - p.valid_low < 3 ||
      p.in_line_stride >= kFar || p.in_alpha_line_stride >= kFar)
    return AlphaPixels<std::uint8_t, kChannels, kArea>(p, plan, d);
  alignas(32) std::int32_t lines[8], alpha_lines[8];
  for (int j = 0; j < 8; ++j)
    lines[j] = std::int32_t(j * p.in_line_stride), alpha_lines[j] = std::int32_t(j * p.in_alpha_line_stride);
  const __m256i offsets = _mm256_load_si256(reinterpret_cast<const __m256i*>(lines));
  const __m256i alpha_offsets = _mm256_load_si256(reinterpret_cast<const __m256i*>(alpha_lines));
  auto* redo = static_cast<std::uint8_t*>(plan.rows);
  float* gathered = reinterpret_cast<float*>(redo + GatheredAt(p.count));
  if (!kArea) {
    for (std::int32_t i = 0; i < p.count; ++i) {
      const LaneSample& sample = plan.samples[i];
      if (sample.mode == kLaneLeave || sample.mode == kLanePlain) continue;
      if (sample.mode == kLaneCopy || (sample.alpha_mode != kLaneSum && sample.alpha_mode != kLaneExtended))
        redo[i] = 1;
    }
  }
  for (std::int64_t next = 0; next < p.lines; next += 8) {
    const std::int64_t first = next + 8 > p.lines ? p.lines - 8 : next;
    if (plan.lowest <= plan.highest)
      GatherEight<kChannels>(p, first, plan.lowest, plan.highest, offsets, alpha_offsets, gathered);
    for (std::int32_t i = 0; i < p.count; ++i) {
      const LaneSample& sample = plan.samples[i];
      if (sample.mode == kLaneLeave || (!kArea && (sample.mode == kLanePlain || redo[i]))) {
        // The area reduction's sample without weight: its weights are all 0, so its pixels stay
        // and its alphas are 0.
        if (kArea && sample.mode == kLaneLeave && p.out_alpha)
          for (std::int64_t line = first; line < first + 8; ++line)
            p.out_alpha[line * p.out_alpha_line_stride + i * p.out_alpha_step] = 0;
        continue;
      }
      AlphaAcrossEight<kChannels, kArea>(p, sample, plan.taps + sample.first_tap, i, first,
                                         gathered - std::int64_t(plan.lowest) * (kChannels + 1) * 8);
    }
  }
}

// Along the lines or across them where the lanes take them, else the pixel kernel.
template <class T, int kChannels, bool kArea>
void AlphaLanes(const PassLines& p, const LanePlan& plan, std::int64_t d) {
  constexpr std::int64_t kBytes = kChannels * std::int64_t(sizeof(T));
  if (p.in_alpha && p.in_line_stride == kBytes && p.out_line_stride == kBytes)
    return AlphaAlong<T, kChannels, kArea>(p, plan, d);
  if constexpr (sizeof(T) == 1)
    if (p.in_alpha) return AlphaAcross<kChannels, kArea>(p, plan, d);
  AlphaPixels<T, kChannels, kArea>(p, plan, d);
}

template <bool kArea>
constexpr ResampleLaneKernels::IntegerPixelRow MakeAlphaLanes() {
  return {{AlphaLanes<std::uint8_t, 4, kArea>, AlphaLanes<std::uint8_t, 3, kArea>,
           AlphaLanes<std::uint8_t, 1, kArea>, AlphaLanes<std::uint16_t, 4, kArea>,
           AlphaLanes<std::uint16_t, 3, kArea>, AlphaLanes<std::uint16_t, 1, kArea>}};
}

#else

template <bool kArea>
constexpr ResampleLaneKernels::IntegerPixelRow MakeAlphaLanes() {
  return {};
}

#endif

}  // namespace
}  // namespace rip
