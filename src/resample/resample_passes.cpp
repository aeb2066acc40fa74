/*
 * Makes resampled lines one output sample at a time, by a weight function over a window, by exact
 * area averages, or by two-tap linear interpolation. The filtered form hands each window to
 * FilterSample1D; the other two sum the channels here, with weights multiplied by source alpha
 * where there is one, and divide by the weight sum. Their walkers carry a position from output to
 * output, so they start afresh on every line and must be stepped once an output, in order.
 */
#include "resample/resample_passes.h"

#include <algorithm>
#include <cstring>

#include "core/saturate.h"

namespace rip {

void ResamplePassFilteredPlain(const PassLines& p, float scale, ResampleWeightFn weight,
                               float support) noexcept {
  // Reducing stretches the filter by the scale, enlarging keeps its own width: with support 2,
  // scale 3 reaches 6 source samples either side, scale 0.5 still 2.
  const float widened = scale > 1 ? scale : 1;
  const float radius = widened * support, inverse = 1 / widened;
  for (std::int32_t line = 0; line < p.lines; ++line) {
    const std::uint8_t* in = p.in + line * p.in_line_stride;
    const std::uint8_t* in_alpha = p.in_alpha ? p.in_alpha + line * p.in_alpha_line_stride : nullptr;
    for (std::int32_t i = 0; i < p.count; ++i) {
      std::uint8_t* out = p.out + line * p.out_line_stride + i * p.out_step;
      const auto [c, lo, hi] = FilteredWindowOf(p, i, scale, radius);
      std::uint8_t* out_alpha =
          p.out_alpha ? p.out_alpha + line * p.out_alpha_line_stride + i * p.out_alpha_step : nullptr;
      // Leaves both colour and alpha of this output as they were.
      if (lo > hi) continue;
      // The pointers are moved to sample lo, and the steps are narrowed, so they must fit 32 bits.
      const FilterLine run{in + lo * p.in_step,
                           std::int32_t(p.in_step),
                           in_alpha ? in_alpha + lo * p.in_alpha_step : nullptr,
                           std::int32_t(p.in_alpha_step),
                           lo,
                           hi,
                           lo,
                           hi};
      FilterSample1D(out, out_alpha, run, weight, c, inverse, p.layout);
    }
  }
}

bool FilteredPassReachesAll(const PassLines& p, float scale, float support) noexcept {
  // The centre rounds a rising position times a positive scale, so it never falls as i rises,
  // nor do the window's uncut ends. The cut window is empty only where its low end passes
  // valid_high, which happens first at the last output, or its high end stays below valid_low,
  // which happens first at the first: the two outer outputs tell for all.
  if (p.count < 1) return true;
  // Must stay the radius that the filtered pass computes, or the answer could promise outputs
  // which that pass skips.
  const float radius = (scale > 1 ? scale : 1) * support;
  const FilteredWindow first = FilteredWindowOf(p, 0, scale, radius),
                       last = FilteredWindowOf(p, p.count - 1, scale, radius);
  return first.low <= first.high && last.low <= last.high;
}

// Weights are d-th parts of a sample: 5 samples onto 2 outputs weigh 2, 2, 1 and then 1, 2, 2,
// sharing the middle one.
void ResamplePassAreaReducePlain(const PassLines& p, std::int64_t d, std::int64_t s) noexcept {
  const std::int32_t channels = ResampleLayoutChannels(p.layout);
  for (std::int32_t line = 0; line < p.lines; ++line) {
    const std::uint8_t* in = p.in + line * p.in_line_stride;
    const std::uint8_t* in_alpha = p.in_alpha ? p.in_alpha + line * p.in_alpha_line_stride : nullptr;
    AreaWalk walk(p, d, s);
    for (std::int32_t i = 0; i < p.count; ++i) {
      const AreaWindow window = walk.Next();
      float sums[4] = {}, w_sum = 0, raw = 0;
      for (std::int64_t j = window.first; j <= window.last; ++j) {
        float wf = static_cast<float>(window.Weight(j, d));
        if (in_alpha) {
          const std::uint8_t a = in_alpha[j * p.in_alpha_step];
          // Transparent samples count in neither sum, so alpha averages the others alone: weights
          // 2, 2, 1 with alphas 255, 0, 100 give 610 / 3, stored as 203.
          if (a == 0) continue;
          raw += wf;
          wf *= static_cast<float>(a);
        }
        w_sum += wf;
        for (int c = 0; c < channels; ++c)
          sums[c] += wf * ReadResampleChannel(in + j * p.in_step, c, p.layout);
      }
      std::uint8_t* out = p.out + line * p.out_line_stride + i * p.out_step;
      // Without weight the colour keeps its old bytes, though the alpha below is still written.
      if (w_sum > 0)
        for (int c = 0; c < channels; ++c)
          StoreResampleChannel(out, c, sums[c] / w_sum, p.layout, false, true);
      if (p.out_alpha) {
        int a = 255;
        if (in_alpha) a = raw <= 0 ? 0 : TruncToInt(static_cast<double>(w_sum / raw + 0.5f));
        p.out_alpha[line * p.out_alpha_line_stride + i * p.out_alpha_step] =
            std::uint8_t(std::clamp(a, 0, 255));
      }
    }
  }
}

// With s = 2 and d = 4, samples a and b give a, (3a + b) / 4, (a + 3b) / 4, b; the ends clamp both
// taps to one sample.
void ResamplePassLinearEnlargePlain(const PassLines& p, std::int64_t d, std::int64_t s) noexcept {
  const std::int32_t channels = ResampleLayoutChannels(p.layout);
  for (std::int32_t line = 0; line < p.lines; ++line) {
    const std::uint8_t* in = p.in + line * p.in_line_stride;
    const std::uint8_t* in_alpha = p.in_alpha ? p.in_alpha + line * p.in_alpha_line_stride : nullptr;
    LinearWalk walk(p, d, s);
    for (std::int32_t i = 0; i < p.count; ++i) {
      const auto [l, rt, f] = walk.Next();
      std::int64_t wl = d - f, wr = f;
      if (in_alpha) wl *= in_alpha[l * p.in_alpha_step], wr *= in_alpha[rt * p.in_alpha_step];
      const std::int64_t w = wl + wr;
      std::uint8_t* out = p.out + line * p.out_line_stride + i * p.out_step;
      if (w > 0) {
        for (int c = 0; c < channels; ++c) {
          const double v = (double(ReadResampleChannel(in + l * p.in_step, c, p.layout)) * double(wl) +
                            double(ReadResampleChannel(in + rt * p.in_step, c, p.layout)) * double(wr)) /
                           double(w);
          StoreResampleChannel(out, c, static_cast<float>(v), p.layout, false, true);
        }
      }
      if (p.out_alpha) {
        // The bare weights sum to d, so w / d is the interpolated alpha. A transparent tap lowers
        // it, unlike in the area pass: weights 3 and 1 with alphas 200 and 0 give 600 / 4 = 150.
        const std::int64_t a = in_alpha ? std::int64_t(double(w) / double(d) + 0.5) : 255;
        p.out_alpha[line * p.out_alpha_line_stride + i * p.out_alpha_step] =
            std::uint8_t(std::clamp<std::int64_t>(a, 0, 255));
      }
    }
  }
}

}  // namespace rip
