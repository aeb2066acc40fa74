// The linear enlargement of float pixels without alpha, in double-precision lanes. Included by
// the resampling lanes' header, in both of its units; everything here has internal linkage.
#pragma once

#include <cstdint>
#include <cstring>

#include "resample/resample_lane_table.h"
#include "resample/simd/float_lanes.h"
#include "resample/simd/pixel_lanes.h"

#pragma GCC diagnostic ignored "-Wpsabi"

namespace rip {
namespace {  // NOLINT: each kernel unit keeps its own copy, compiled for its own processor

// The linear enlargement's quotient of a weighted sum by the weight sum d, in double precision:
// a division, or where d is a power of two the product with its reciprocal, which is the same
// number (a quotient of a finite sum by a power of two is exact, never near the smallest
// doubles, and an infinity or a NaN scales as it divides).
struct LinearQuotient {
  double d, reciprocal;
  bool scales;
  explicit LinearQuotient(std::int64_t size)
      : d(double(size)), reciprocal(1 / double(size)), scales((size & (size - 1)) == 0) {}
  PixelDoubles Of(PixelDoubles sum) const { return scales ? sum * reciprocal : sum / d; }
  double Of(double sum) const { return scales ? sum * reciprocal : sum / d; }
};

// One value of the linear enlargement of floats, as the plain pass makes it.
inline void LinearFloat(std::uint8_t* out, const std::uint8_t* left, const std::uint8_t* right, double wl,
                        double wr, const LinearQuotient& q) {
  float l, r;
  std::memcpy(&l, left, sizeof(l));
  std::memcpy(&r, right, sizeof(r));
  const float v = static_cast<float>(q.Of(double(l) * wl + double(r) * wr));
  std::memcpy(out, &v, sizeof(v));
}

// Four values from four left and four right floats.
inline PixelSingles LinearFloats4(PixelSingles left, PixelSingles right, PixelDoubles wl, PixelDoubles wr,
                                  const LinearQuotient& q) {
  return RoundToFloats(q.Of(WidenFloats(left) * wl + WidenFloats(right) * wr));
}

// The linear enlargement of float pixels without alpha: the plain pass's double products, sum
// and quotient in its order, four values a register, and so its bytes by construction. Where
// the lines are neighbouring floats a sample's two rows are read where they lie; else each
// output's taps are gathered line by line, their weights worked out once a pass into `rows`
// (three doubles an output, and for the windows below a little more).
void LinearFloats(const PassLines& p, const LanePlan& plan, std::int64_t d) {
  constexpr std::int64_t kFloat = sizeof(float);
  const LinearQuotient q(d);
  if (p.in_line_stride == kFloat && p.out_line_stride == kFloat) {
    for (std::int32_t i = 0; i < p.count; ++i) {
      const LaneSample& sample = plan.samples[i];
      const LaneTap* taps = plan.taps + sample.first_tap;
      const double wl = double(d - sample.phase), wr = double(sample.phase);
      const std::uint8_t* left = p.in + taps[0].index * p.in_step;
      const std::uint8_t* right = p.in + taps[1].index * p.in_step;
      std::uint8_t* out = p.out + i * p.out_step;
      std::int64_t x = 0;
      for (; x + 4 <= p.lines; x += 4) {
        PixelSingles l, r;
        std::memcpy(&l, left + x * kFloat, sizeof(l));
        std::memcpy(&r, right + x * kFloat, sizeof(r));
        const PixelSingles v = LinearFloats4(l, r, PixelDoubles{} + wl, PixelDoubles{} + wr, q);
        std::memcpy(out + x * kFloat, &v, sizeof(v));
      }
      for (; x < p.lines; ++x)
        LinearFloat(out + x * kFloat, left + x * kFloat, right + x * kFloat, wl, wr, q);
    }
    return;
  }
  auto* wl = static_cast<double*>(plan.rows);
  double* wr = wl + p.count;
  auto* at = reinterpret_cast<std::int32_t*>(wr + p.count);  // left and right positions, side by side
  for (std::int32_t i = 0; i < p.count; ++i) {
    const LaneSample& sample = plan.samples[i];
    wl[i] = double(d - sample.phase), wr[i] = double(sample.phase);
    at[2 * i] = plan.taps[sample.first_tap].index, at[2 * i + 1] = plan.taps[sample.first_tap + 1].index;
  }
  const std::int64_t in_step = p.in_step, out_step = p.out_step;  // not read again after each store
  const std::int32_t count = p.count;
#if defined(__AVX2__)
  // Along a line of neighbouring floats, the taps of eight outputs that lie within eight floats
  // (a window that ends by the last position) come from one load, sorted by two permutes: each
  // group's first position (-1 where they do not lie so) and its left and right orders, in the
  // room past the positions (the room holds five doubles an output).
  auto* window_at = at + 2 * std::int64_t(p.count);
  std::int32_t* orders = window_at + p.count / 8;
  const bool windows = in_step == sizeof(float) && p.count >= 16;
  for (std::int32_t g = 0; windows && g < p.count / 8; ++g) {
    const std::int32_t first = at[16 * g];
    bool fits = first + 8 <= plan.highest + 1;
    for (int k = 0; k < 8 && fits; ++k) {
      const std::int32_t left = at[16 * g + 2 * k] - first, right = at[16 * g + 2 * k + 1] - first;
      orders[16 * g + k] = left;
      orders[16 * g + 8 + k] = right;
      fits = left >= 0 && left < 8 && right >= 0 && right < 8;
    }
    window_at[g] = fits ? first : -1;
  }
#endif
  for (std::int32_t line = 0; line < p.lines; ++line) {
    const std::uint8_t* in = p.in + line * p.in_line_stride;
    std::uint8_t* out = p.out + line * p.out_line_stride;
    const auto store = [&](std::int32_t i, PixelSingles values) {
      if (out_step == sizeof(float)) {
        std::memcpy(out + i * out_step, &values, sizeof(values));
        return;
      }
      float v[4];
      std::memcpy(v, &values, sizeof(v));
      for (int k = 0; k < 4; ++k) std::memcpy(out + (i + k) * out_step, &v[k], sizeof(float));
    };
    std::int32_t i = 0;
    while (i + 4 <= count) {
      PixelDoubles wlv, wrv;
#if defined(__AVX2__)
      if (windows && i % 8 == 0 && i + 8 <= count && window_at[i / 8] >= 0) {
        const __m256 values =
            _mm256_loadu_ps(reinterpret_cast<const float*>(in + std::int64_t(window_at[i / 8]) * in_step));
        const std::int32_t* order = orders + 16 * std::int64_t(i / 8);
        const __m256 l =
            _mm256_permutevar8x32_ps(values, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(order)));
        const __m256 r =
            _mm256_permutevar8x32_ps(values, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(order + 8)));
        for (int h = 0; h < 2; ++h) {
          std::memcpy(&wlv, wl + i + 4 * h, sizeof(wlv)), std::memcpy(&wrv, wr + i + 4 * h, sizeof(wrv));
          const __m128 lh = h ? _mm256_extractf128_ps(l, 1) : _mm256_castps256_ps128(l);
          const __m128 rh = h ? _mm256_extractf128_ps(r, 1) : _mm256_castps256_ps128(r);
          store(i + 4 * h, LinearFloats4(reinterpret_cast<PixelSingles>(lh),
                                         reinterpret_cast<PixelSingles>(rh), wlv, wrv, q));
        }
        i += 8;
        continue;
      }
#endif
      float l[4], r[4];
      for (int k = 0; k < 4; ++k) {
        std::memcpy(&l[k], in + std::int64_t(at[2 * (i + k)]) * in_step, sizeof(float));
        std::memcpy(&r[k], in + std::int64_t(at[2 * (i + k) + 1]) * in_step, sizeof(float));
      }
      PixelSingles lv, rv;
      std::memcpy(&lv, l, sizeof(lv)), std::memcpy(&rv, r, sizeof(rv));
      std::memcpy(&wlv, wl + i, sizeof(wlv)), std::memcpy(&wrv, wr + i, sizeof(wrv));
      store(i, LinearFloats4(lv, rv, wlv, wrv, q));
      i += 4;
    }
    for (; i < count; ++i)
      LinearFloat(out + i * out_step, in + std::int64_t(at[2 * i]) * in_step,
                  in + std::int64_t(at[2 * i + 1]) * in_step, wl[i], wr[i], q);
  }
}

}  // namespace
}  // namespace rip
