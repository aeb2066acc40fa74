// The vector kernels of the passes that weigh each pixel by its own alpha, or whose channels
// are floats, or whose sums outgrow single precision: a pixel's channels a register, every
// lane worked by the operations the plain pass does on each channel, in its order, so that the
// bytes are the plain pass's by construction. Included by the resampling lanes' header, in both
// of its units; everything here has internal linkage.
#pragma once

#include <emmintrin.h>
#if defined(__AVX2__)
#include <immintrin.h>
#endif

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "resample/resample_lane_table.h"

namespace rip {
namespace {  // NOLINT: each kernel unit keeps its own copy, compiled for its own processor

using PixelSingles = float __attribute__((vector_size(16)));
using PixelDoubles = double __attribute__((vector_size(32)));
using PixelInts = std::int32_t __attribute__((vector_size(16)));

template <class T, int kChannels>
inline PixelSingles LoadPixel(const std::uint8_t* p) {
  T v[4] = {};
  std::memcpy(v, p, kChannels * sizeof(T));
  return PixelSingles{float(v[0]), float(v[1]), float(v[2]), float(v[3])};
}

// The plain store of kLanes values: integers as truncate(value + 0.5) clamped to the channel
// (clamping first gives the same), floats as they are.
template <class T, int kLanes>
inline void StoreLanes(std::uint8_t* out, PixelSingles value) {
  T result[4];
  if constexpr (std::is_same_v<T, float>) {
    std::memcpy(result, &value, sizeof(value));
  } else {
    constexpr float kMax = sizeof(T) == 1 ? 255.0f : 65535.0f;
    const __m128 y =
        _mm_min_ps(_mm_max_ps(reinterpret_cast<__m128>(value + 0.5f), _mm_setzero_ps()), _mm_set1_ps(kMax));
    if constexpr (sizeof(T) == 1) {
      // Packed in the register and stored at once: bytes stored one by one and read back as a
      // word would stall the store.
      const __m128i words = _mm_packs_epi32(_mm_cvttps_epi32(y), _mm_setzero_si128());
      const auto bytes = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
      std::memcpy(out, &bytes, kLanes * sizeof(T));
      return;
    }
    const PixelInts whole = reinterpret_cast<PixelInts>(_mm_cvttps_epi32(y));
    for (int c = 0; c < 4; ++c) result[c] = T(whole[c]);
  }
  std::memcpy(out, result, kLanes * sizeof(T));
}

inline std::uint8_t ClampAlpha(std::int64_t a) { return std::uint8_t(a < 0 ? 0 : a > 255 ? 255 : a); }

// Runs `pixel(line, sample)` over every line and sample, along the lines where they are
// neighbouring pixels (so that the reads run along the rows), else across.
template <class Fn>
inline void EachPixel(const PassLines& p, Fn pixel) {
  if (p.in_line_stride < p.in_step) {
    for (std::int32_t i = 0; i < p.count; ++i)
      for (std::int32_t line = 0; line < p.lines; ++line) pixel(line, i);
  } else {
    for (std::int32_t line = 0; line < p.lines; ++line)
      for (std::int32_t i = 0; i < p.count; ++i) pixel(line, i);
  }
}

// A filtered tap's weight, times its sample's alpha where the line has alphas (`alpha`, else
// null); false for a transparent sample, which the plain pass leaves out.
inline bool TapWeight(const LaneTap& tap, const std::uint8_t* alpha, std::int64_t alpha_step, float& w) {
  w = tap.weight;
  if (!alpha) return true;
  const std::uint8_t a = alpha[tap.index * alpha_step];
  if (a == 0) return false;
  w = w * static_cast<float>(a);
  return true;
}

// The linear enlargement: the weights d - f and f, each times its sample's alpha where there is
// one, summed as integers; the channels weighted and divided in double precision and the
// quotient rounded to single, as the plain pass does.
template <class T, int kChannels>
void LinearPixels(const PassLines& p, const LanePlan& plan, std::int64_t d) {
  EachPixel(p, [&](std::int32_t line, std::int32_t i) {
    const LaneSample& sample = plan.samples[i];
    const LaneTap* taps = plan.taps + sample.first_tap;
    const std::int64_t l = taps[0].index, r = taps[1].index;
    std::int64_t wl = d - sample.phase, wr = sample.phase;
    if (p.in_alpha) {
      const std::uint8_t* alpha = p.in_alpha + line * p.in_alpha_line_stride;
      wl *= alpha[l * p.in_alpha_step], wr *= alpha[r * p.in_alpha_step];
    }
    const std::int64_t w = wl + wr;
    if (w > 0) {
      const std::uint8_t* in = p.in + line * p.in_line_stride;
      const PixelDoubles left =
          __builtin_convertvector(LoadPixel<T, kChannels>(in + l * p.in_step), PixelDoubles);
      const PixelDoubles right =
          __builtin_convertvector(LoadPixel<T, kChannels>(in + r * p.in_step), PixelDoubles);
      const PixelDoubles v = (left * double(wl) + right * double(wr)) / double(w);
      StoreLanes<T, kChannels>(p.out + line * p.out_line_stride + i * p.out_step,
                               __builtin_convertvector(v, PixelSingles));
    }
    if (p.out_alpha)
      p.out_alpha[line * p.out_alpha_line_stride + i * p.out_alpha_step] =
          ClampAlpha(p.in_alpha ? std::int64_t(double(w) / double(d) + 0.5) : 255);
  });
}

// One value of the linear enlargement as the plain pass makes it.
template <class T>
inline void LinearPixelValue(std::uint8_t* out, const std::uint8_t* left, const std::uint8_t* right,
                             double wl, double wr, double w) {
  T l, r;
  std::memcpy(&l, left, sizeof(T));
  std::memcpy(&r, right, sizeof(T));
  const float v = static_cast<float>((double(float(l)) * wl + double(float(r)) * wr) / w);
  StoreLanes<T, 1>(out, PixelSingles{v, 0, 0, 0});
}

using Bytes4 = std::uint8_t __attribute__((vector_size(4)));
using Words4 = std::uint16_t __attribute__((vector_size(8)));
template <class T>
using Lanes4 = std::conditional_t<sizeof(T) == 1, Bytes4,
                                  std::conditional_t<std::is_same_v<T, float>, PixelSingles, Words4>>;

// The values of a run of the linear enlargement from its left and right taps and their
// weights, four at a time where every weight sum is positive, else one by one (a value without
// weight is left as it is).
template <class T>
void LinearRun(std::uint8_t* out, const std::uint8_t* left, const std::uint8_t* right, const double* wl,
               const double* wr, const double* w, std::int64_t values, bool all_weighed) {
  std::int64_t v = 0;
  if (all_weighed) {
    for (; v + 4 <= values; v += 4) {
      Lanes4<T> lv, rv;
      std::memcpy(&lv, left + v * std::int64_t(sizeof(T)), sizeof(lv));
      std::memcpy(&rv, right + v * std::int64_t(sizeof(T)), sizeof(rv));
      PixelDoubles wlv, wrv, wv;
      std::memcpy(&wlv, wl + v, sizeof(wlv));
      std::memcpy(&wrv, wr + v, sizeof(wrv));
      std::memcpy(&wv, w + v, sizeof(wv));
      const PixelDoubles q = (__builtin_convertvector(lv, PixelDoubles) * wlv +
                              __builtin_convertvector(rv, PixelDoubles) * wrv) /
                             wv;
      StoreLanes<T, 4>(out + v * std::int64_t(sizeof(T)), __builtin_convertvector(q, PixelSingles));
    }
  }
  for (; v < values; ++v)
    if (w[v] > 0)
      LinearPixelValue<T>(out + v * std::int64_t(sizeof(T)), left + v * std::int64_t(sizeof(T)),
                          right + v * std::int64_t(sizeof(T)), wl[v], wr[v], w[v]);
}

// One pixel's weights in a run of the linear enlargement: d - f and f, each times its tap's
// alpha where the line has alphas (`alpha`, else null), spread over the pixel's values from
// `at`; the pixel's alpha goes to `out_alpha` where there is one. Whether the weights sum above
// zero.
struct LinearWeightRows {
  double *wl, *wr, *w;  // each `values` long, one after the other from `room`
  LinearWeightRows(void* room, std::int64_t values)
      : wl(static_cast<double*>(room)), wr(wl + values), w(wr + values) {}
};
template <int kChannels>
inline bool SpreadLinearWeights(const LinearWeightRows& to, std::int64_t at, std::int64_t d, std::int64_t f,
                                const std::uint8_t* alpha, std::int64_t alpha_step, std::int64_t l,
                                std::int64_t r, std::uint8_t* out_alpha) {
  std::int64_t a = d - f, b = f;
  if (alpha) a *= alpha[l * alpha_step], b *= alpha[r * alpha_step];
  for (int c = 0; c < kChannels; ++c)
    to.wl[at + c] = double(a), to.wr[at + c] = double(b), to.w[at + c] = double(a + b);
  if (out_alpha) *out_alpha = ClampAlpha(alpha ? std::int64_t(double(a + b) / double(d) + 0.5) : 255);
  return a + b > 0;
}

// The linear enlargement along the lines (they are neighbouring pixels, and a sample is a whole
// row of them): the weights of each line are worked out once, spread over its channels, and
// the values of a row go four at a time through double-precision lanes. `room` holds three
// times the values of a row.
template <class T, int kChannels>
void LinearAlong(const PassLines& p, const LanePlan& plan, std::int64_t d) {
  const std::int64_t values = std::int64_t(p.lines) * kChannels;
  const LinearWeightRows weights(plan.rows, values);
  for (std::int32_t i = 0; i < p.count; ++i) {
    const LaneSample& sample = plan.samples[i];
    const LaneTap* taps = plan.taps + sample.first_tap;
    const std::int64_t l = taps[0].index, r = taps[1].index;
    const std::uint8_t* left = p.in + l * p.in_step;
    const std::uint8_t* right = p.in + r * p.in_step;
    std::uint8_t* out = p.out + i * p.out_step;
    bool all_weighed = true;
    for (std::int32_t line = 0; line < p.lines; ++line)
      all_weighed &= SpreadLinearWeights<kChannels>(
          weights, std::int64_t(line) * kChannels, d, sample.phase,
          p.in_alpha ? p.in_alpha + line * p.in_alpha_line_stride : nullptr, p.in_alpha_step, l, r,
          p.out_alpha ? p.out_alpha + line * p.out_alpha_line_stride + i * p.out_alpha_step : nullptr);
    LinearRun<T>(out, left, right, weights.wl, weights.wr, weights.w, values, all_weighed);
  }
}

// Across the lines (each a row of packed pixels): each line's taps and weights gathered into
// runs, which go as those along the lines do. `room` holds three weights and the two taps of
// each value of a line.
template <class T, int kChannels>
void LinearAcross(const PassLines& p, const LanePlan& plan, std::int64_t d) {
  const std::int64_t values = std::int64_t(p.count) * kChannels;
  const LinearWeightRows weights(plan.rows, values);
  T* lt = reinterpret_cast<T*>(weights.w + values);
  T* rt = lt + values;
  for (std::int32_t line = 0; line < p.lines; ++line) {
    const std::uint8_t* in = p.in + line * p.in_line_stride;
    const std::uint8_t* alpha = p.in_alpha ? p.in_alpha + line * p.in_alpha_line_stride : nullptr;
    bool all_weighed = true;
    for (std::int32_t i = 0; i < p.count; ++i) {
      const LaneSample& sample = plan.samples[i];
      const LaneTap* taps = plan.taps + sample.first_tap;
      const std::int64_t l = taps[0].index, r = taps[1].index;
      all_weighed &= SpreadLinearWeights<kChannels>(
          weights, std::int64_t(i) * kChannels, d, sample.phase, alpha, p.in_alpha_step, l, r,
          p.out_alpha ? p.out_alpha + line * p.out_alpha_line_stride + i * p.out_alpha_step : nullptr);
      std::memcpy(lt + std::int64_t(i) * kChannels, in + l * p.in_step, kChannels * sizeof(T));
      std::memcpy(rt + std::int64_t(i) * kChannels, in + r * p.in_step, kChannels * sizeof(T));
    }
    LinearRun<T>(p.out + line * p.out_line_stride, reinterpret_cast<const std::uint8_t*>(lt),
                 reinterpret_cast<const std::uint8_t*>(rt), weights.wl, weights.wr, weights.w, values,
                 all_weighed);
  }
}

// Along the lines where they are packed pixels, across them where their pixels are, else a
// pixel at a time.
template <class T, int kChannels>
void LinearKernel(const PassLines& p, const LanePlan& plan, std::int64_t d) {
  constexpr std::int64_t kBytes = kChannels * std::int64_t(sizeof(T));
  if (p.in_line_stride == kBytes && p.out_line_stride == kBytes) return LinearAlong<T, kChannels>(p, plan, d);
  if (p.in_step == kBytes && p.out_step == kBytes) return LinearAcross<T, kChannels>(p, plan, d);
  LinearPixels<T, kChannels>(p, plan, d);
}

// The area reduction: single-precision products and sums in the plain pass's order, a
// transparent sample left out, the others weighed by their alpha.
template <class T, int kChannels>
void AreaPixels(const PassLines& p, const LanePlan& plan, std::int64_t) {
  EachPixel(p, [&](std::int32_t line, std::int32_t i) {
    const LaneSample& sample = plan.samples[i];
    const LaneTap* taps = plan.taps + sample.first_tap;
    const std::uint8_t* in = p.in + line * p.in_line_stride;
    const std::uint8_t* alpha = p.in_alpha ? p.in_alpha + line * p.in_alpha_line_stride : nullptr;
    PixelSingles sums{};
    float w_sum = 0, raw = 0;
    for (std::int32_t k = 0; k < sample.tap_count; ++k) {
      float w = taps[k].weight;
      if (alpha) {
        const std::uint8_t a = alpha[taps[k].index * p.in_alpha_step];
        if (a == 0) continue;
        raw += w;
        w *= static_cast<float>(a);
      }
      w_sum += w;
      sums += w * LoadPixel<T, kChannels>(in + taps[k].index * p.in_step);
    }
    if (w_sum > 0) StoreLanes<T, kChannels>(p.out + line * p.out_line_stride + i * p.out_step, sums / w_sum);
    if (p.out_alpha) {
      std::int64_t a = 255;
      if (alpha) a = raw <= 0 ? 0 : std::int64_t(w_sum / raw + 0.5f);
      p.out_alpha[line * p.out_alpha_line_stride + i * p.out_alpha_step] = ClampAlpha(a);
    }
  });
}

// The filtered pass, for samples weighed by their alpha or channels that are floats. The plain
// pass adds each product of a weight and a channel to its single-precision running sum in
// extended precision and rounds the sum to single precision, and so the weight sum. Here each
// addition is made in double precision, where the product of a single-precision weight and a
// channel of 16 bits or a float is exact, and rounded to single precision, and each is checked:
// where every addition of a sample's sums was exact in double precision it was exact in extended
// precision too, and both round the same sums once. A pixel with an inexact addition is summed
// again in extended precision, as the plain pass sums it, and one where no weight applies
// takes the plain average of its window. A sample of a single tap (whose weight the plan does
// not keep) is marked in `rows` for the plain pass, which the caller runs over it. The raw
// weight sum, the same on every line, is the plan's.
template <class T, int kChannels>
void FilteredPixels(const PassLines& p, const LanePlan& plan, std::int64_t) {
  auto* redo = static_cast<std::uint8_t*>(plan.rows);
  EachPixel(p, [&](std::int32_t line, std::int32_t i) {
    const LaneSample& sample = plan.samples[i];
    if (sample.mode == kLaneLeave || sample.mode == kLanePlain || redo[i]) return;
    // One sample: its weight may be 0, or leave a float as it was not.
    if (sample.mode == kLaneCopy) {
      redo[i] = 1;
      return;
    }
    const LaneTap* taps = plan.taps + sample.first_tap;
    const std::uint8_t* in = p.in + line * p.in_line_stride;
    const std::uint8_t* alpha = p.in_alpha ? p.in_alpha + line * p.in_alpha_line_stride : nullptr;
    PixelDoubles sums{};
    float w_sum = 0;
    bool inexact = false;
#if defined(__AVX2__) && defined(__FMA__)
    // Integer channels whose sums the plan proves exact in extended precision: one fused
    // multiply-add a tap in single precision rounds each exact sum once, as the plain pass does,
    // and the weight sum, bounded like them, is exact as well.
    const std::int32_t mode = alpha ? sample.alpha_mode : sample.mode;
    if (!std::is_same_v<T, float> && (mode == kLaneSum || mode == kLaneExtended)) {
      PixelSingles fused{};
      for (std::int32_t k = 0; k < sample.tap_count; ++k) {
        float w;
        if (!TapWeight(taps[k], alpha, p.in_alpha_step, w)) continue;
        w_sum += w;
        fused = reinterpret_cast<PixelSingles>(
            _mm_fmadd_ps(reinterpret_cast<__m128>(LoadPixel<T, kChannels>(in + taps[k].index * p.in_step)),
                         _mm_set1_ps(w), reinterpret_cast<__m128>(fused)));
      }
      sums = __builtin_convertvector(fused, PixelDoubles);
    } else
#endif
      for (std::int32_t k = 0; k < sample.tap_count; ++k) {
        float w;
        if (!TapWeight(taps[k], alpha, p.in_alpha_step, w)) continue;
        const double total = double(w_sum) + double(w);
        inexact |= total - double(w_sum) != double(w) || total - double(w) != double(w_sum);
        w_sum = static_cast<float>(total);
        const PixelDoubles product =
            double(w) *
            __builtin_convertvector(LoadPixel<T, kChannels>(in + taps[k].index * p.in_step), PixelDoubles);
        const PixelDoubles added = sums + product;
        const auto rounded = (added - sums != product) | (added - product != sums);
        for (int c = 0; c < kChannels; ++c) inexact |= rounded[c] != 0;
        sums = __builtin_convertvector(__builtin_convertvector(added, PixelSingles), PixelDoubles);
      }
    // Where a double sum was rounded, the plain pass's own sums in extended precision, value by
    // value.
    if (inexact) {
      float extended[4] = {};
      w_sum = 0;
      for (std::int32_t k = 0; k < sample.tap_count; ++k) {
        float w;
        if (!TapWeight(taps[k], alpha, p.in_alpha_step, w)) continue;
        w_sum = static_cast<float>(static_cast<long double>(w_sum) + w);
        const PixelSingles values = LoadPixel<T, kChannels>(in + taps[k].index * p.in_step);
        for (int c = 0; c < kChannels; ++c)
          extended[c] = static_cast<float>(static_cast<long double>(extended[c]) +
                                           static_cast<long double>(w) * static_cast<long double>(values[c]));
      }
      sums = PixelDoubles{extended[0], extended[1], extended[2], extended[3]};
    }
    std::uint8_t* out = p.out + line * p.out_line_stride + i * p.out_step;
    if (w_sum > 0.000001f) {
      StoreLanes<T, kChannels>(out, __builtin_convertvector(sums, PixelSingles) / w_sum);
    } else {
      // No weight applies: the plain average of the window's samples, all of them valid.
      float plain[4] = {};
      for (std::int32_t j = sample.low; j <= sample.high; ++j) {
        const PixelSingles values = LoadPixel<T, kChannels>(in + j * p.in_step);
        for (int c = 0; c < kChannels; ++c)
          plain[c] =
              static_cast<float>(static_cast<long double>(plain[c]) + static_cast<long double>(values[c]));
      }
      const float count = static_cast<float>(sample.high - sample.low + 1);
      StoreLanes<T, kChannels>(out, PixelSingles{plain[0], plain[1], plain[2], plain[3]} / count);
    }
    if (alpha && p.out_alpha) {
      const float raw = sample.weight_sum;
      const float a = raw > 0.000001f && w_sum > 0.000001f ? w_sum / raw : 0.0f;
      p.out_alpha[line * p.out_alpha_line_stride + i * p.out_alpha_step] =
          ClampAlpha(std::int64_t(a < 0     ? 0.0f
                                  : a > 255 ? 255.0f
                                            : a));
    }
  });
}

constexpr ResampleLaneKernels::PixelRow MakeLinearPixels() {
  return {{LinearKernel<std::uint8_t, 4>, LinearKernel<std::uint8_t, 3>, LinearKernel<std::uint8_t, 1>,
           LinearKernel<std::uint16_t, 4>, LinearKernel<std::uint16_t, 3>, LinearKernel<std::uint16_t, 1>,
           LinearKernel<float, 1>}};
}

constexpr ResampleLaneKernels::PixelRow MakeFilteredPixels() {
  return {{FilteredPixels<std::uint8_t, 4>, FilteredPixels<std::uint8_t, 3>, FilteredPixels<std::uint8_t, 1>,
           FilteredPixels<std::uint16_t, 4>, FilteredPixels<std::uint16_t, 3>,
           FilteredPixels<std::uint16_t, 1>, FilteredPixels<float, 1>}};
}

constexpr ResampleLaneKernels::PixelRow MakeAreaPixels() {
  return {{AreaPixels<std::uint8_t, 4>, AreaPixels<std::uint8_t, 3>, AreaPixels<std::uint8_t, 1>,
           AreaPixels<std::uint16_t, 4>, AreaPixels<std::uint16_t, 3>, AreaPixels<std::uint16_t, 1>,
           AreaPixels<float, 1>}};
}

}  // namespace
}  // namespace rip
