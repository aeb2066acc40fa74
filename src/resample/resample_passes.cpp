#include "resample/resample_passes.h"

#include <algorithm>
#include <cstring>

#include "core/saturate.h"

namespace rip {

void ResamplePassFilteredPlain(const PassLines& p, float scale, ResampleWeightFn weight,
                               float support) noexcept {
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
      if (lo > hi) continue;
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
  const float radius = (scale > 1 ? scale : 1) * support;
  const FilteredWindow first = FilteredWindowOf(p, 0, scale, radius),
                       last = FilteredWindowOf(p, p.count - 1, scale, radius);
  return first.low <= first.high && last.low <= last.high;
}

void ResamplePassAreaReducePlain(const PassLines& p, std::int64_t d, std::int64_t s) noexcept {
  const std::int64_t q = s / d, r = s % d;
  const std::int32_t channels = ResampleLayoutChannels(p.layout);
  for (std::int32_t line = 0; line < p.lines; ++line) {
    const std::uint8_t* in = p.in + line * p.in_line_stride;
    const std::uint8_t* in_alpha = p.in_alpha ? p.in_alpha + line * p.in_alpha_line_stride : nullptr;
    const std::int64_t t = p.first_out * s;
    std::int64_t index = t / d - p.first_span, rem = t % d;
    for (std::int32_t i = 0; i < p.count; ++i) {
      if (rem == d) ++index, rem = 0;
      std::int64_t end = index + q, end_rem = rem + r;
      if (end_rem > d) ++end, end_rem -= d;
      if (end_rem == 0) --end, end_rem = d;
      bool raised = false;
      if (index < p.valid_low) index = p.valid_low, raised = true;
      if (end > p.valid_high) end = p.valid_high;
      float sums[4] = {}, w_sum = 0, raw = 0;
      for (std::int64_t j = index; j <= end; ++j) {
        std::int64_t w = d;
        if (j == index)
          w = raised ? (index == end ? end_rem : d) : d - rem;
        else if (j == end)
          w = end_rem;
        float wf = static_cast<float>(w);
        if (in_alpha) {
          const std::uint8_t a = in_alpha[j * p.in_alpha_step];
          if (a == 0) continue;
          raw += wf;
          wf *= static_cast<float>(a);
        }
        w_sum += wf;
        for (int c = 0; c < channels; ++c)
          sums[c] += wf * ReadResampleChannel(in + j * p.in_step, c, p.layout);
      }
      std::uint8_t* out = p.out + line * p.out_line_stride + i * p.out_step;
      if (w_sum > 0)
        for (int c = 0; c < channels; ++c)
          StoreResampleChannel(out, c, sums[c] / w_sum, p.layout, false, true);
      if (p.out_alpha) {
        int a = 255;
        if (in_alpha) a = raw <= 0 ? 0 : TruncToInt(static_cast<double>(w_sum / raw + 0.5f));
        p.out_alpha[line * p.out_alpha_line_stride + i * p.out_alpha_step] =
            std::uint8_t(std::clamp(a, 0, 255));
      }
      index = end, rem = end_rem;
    }
  }
}

void ResamplePassLinearEnlargePlain(const PassLines& p, std::int64_t d, std::int64_t s) noexcept {
  const std::int32_t channels = ResampleLayoutChannels(p.layout);
  for (std::int32_t line = 0; line < p.lines; ++line) {
    const std::uint8_t* in = p.in + line * p.in_line_stride;
    const std::uint8_t* in_alpha = p.in_alpha ? p.in_alpha + line * p.in_alpha_line_stride : nullptr;
    const std::int64_t n = p.first_out * s + (d + s) / 2;
    std::int64_t left = n / d - p.first_span - 1, f = n % d;
    if (f < 0) f += d, --left;
    for (std::int32_t i = 0; i < p.count; ++i) {
      const std::int64_t l = std::clamp<std::int64_t>(left, p.valid_low, p.valid_high);
      const std::int64_t rt = std::clamp<std::int64_t>(left + 1, p.valid_low, p.valid_high);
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
        const std::int64_t a = in_alpha ? std::int64_t(double(w) / double(d) + 0.5) : 255;
        p.out_alpha[line * p.out_alpha_line_stride + i * p.out_alpha_step] =
            std::uint8_t(std::clamp<std::int64_t>(a, 0, 255));
      }
      f += s;
      if (f >= d) f -= d, ++left;
    }
  }
}

}  // namespace rip
