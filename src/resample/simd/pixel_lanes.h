// The vector kernels of the passes that weigh each pixel by its own alpha, or whose channels
// are floats, or whose sums outgrow single precision: a pixel's channels a register, every
// lane worked by the operations the plain pass does on each channel, in its order, so that the
// bytes are the plain pass's by construction. Included by the resampling lanes' header, in both
// of its units; everything here has internal linkage.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "resample/resample_lane_table.h"

namespace rip {
namespace {  // NOLINT: each kernel unit keeps its own copy, compiled for its own processor

using PixelSingles = float __attribute__((vector_size(16)));
using PixelDoubles = double __attribute__((vector_size(32)));

template <class T, int kChannels>
inline PixelSingles LoadPixel(const std::uint8_t* p) {
  T v[4] = {};
  std::memcpy(v, p, kChannels * sizeof(T));
  return PixelSingles{float(v[0]), float(v[1]), float(v[2]), float(v[3])};
}

// The plain store: integers as truncate(value + 0.5) clamped to the channel (clamping first
// gives the same), floats as they are.
template <class T, int kChannels>
inline void StorePixel(std::uint8_t* out, PixelSingles value) {
  T result[4];
  if constexpr (std::is_same_v<T, float>) {
    std::memcpy(result, &value, sizeof(value));
  } else {
    constexpr float kMax = sizeof(T) == 1 ? 255.0f : 65535.0f;
    for (int c = 0; c < kChannels; ++c) {
      const float y = value[c] + 0.5f;
      result[c] = T(!(y > 0) ? 0.0f : y > kMax ? kMax : y);
    }
  }
  std::memcpy(out, result, kChannels * sizeof(T));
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
      StorePixel<T, kChannels>(p.out + line * p.out_line_stride + i * p.out_step,
                               __builtin_convertvector(v, PixelSingles));
    }
    if (p.out_alpha)
      p.out_alpha[line * p.out_alpha_line_stride + i * p.out_alpha_step] =
          ClampAlpha(p.in_alpha ? std::int64_t(double(w) / double(d) + 0.5) : 255);
  });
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
    if (w_sum > 0) StorePixel<T, kChannels>(p.out + line * p.out_line_stride + i * p.out_step, sums / w_sum);
    if (p.out_alpha) {
      std::int64_t a = 255;
      if (alpha) a = raw <= 0 ? 0 : std::int64_t(w_sum / raw + 0.5f);
      p.out_alpha[line * p.out_alpha_line_stride + i * p.out_alpha_step] = ClampAlpha(a);
    }
  });
}

constexpr ResampleLaneKernels::PixelRow MakeLinearPixels() {
  return {{LinearPixels<std::uint8_t, 4>, LinearPixels<std::uint8_t, 3>, LinearPixels<std::uint8_t, 1>,
           LinearPixels<std::uint16_t, 4>, LinearPixels<std::uint16_t, 3>, LinearPixels<std::uint16_t, 1>,
           LinearPixels<float, 1>}};
}

constexpr ResampleLaneKernels::PixelRow MakeAreaPixels() {
  return {{AreaPixels<std::uint8_t, 4>, AreaPixels<std::uint8_t, 3>, AreaPixels<std::uint8_t, 1>,
           AreaPixels<std::uint16_t, 4>, AreaPixels<std::uint16_t, 3>, AreaPixels<std::uint16_t, 1>,
           AreaPixels<float, 1>}};
}

}  // namespace
}  // namespace rip
