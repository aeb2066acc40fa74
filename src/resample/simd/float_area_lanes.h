// The area reduction of float pixels without alpha in lanes of lines side by side. Included by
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

// The area reduction of float pixels without alpha: each product of a tap's weight and value
// rounded to single precision and added to the single-precision sum in the taps' order, the sum
// then divided by the weight sum, as the plain pass does, in lanes of lines side by side. Each
// lane makes the plain pass's own operations on its own line (the build never fuses a product
// into a sum), and every one of them gives the same number whichever order its operands come in,
// except where both are NaNs: which one an addition keeps depends on the order of its operands,
// which the compiler chooses. A NaN sum shows in its quotient, so a line with a NaN output is
// made again by the plain pass.
using FloatEights = float __attribute__((vector_size(32)));

// The lanes of eight quotients that are NaNs, a bit each.
inline int NanLanes(FloatEights q) {
  using Words = std::int32_t __attribute__((vector_size(32)));
  const Words nan = q != q;
#if defined(__AVX2__)
  return _mm256_movemask_ps(reinterpret_cast<__m256>(nan));
#else
  const Words low = __builtin_shufflevector(nan, nan, 0, 1, 2, 3, 0, 1, 2, 3);
  const Words high = __builtin_shufflevector(nan, nan, 4, 5, 6, 7, 4, 5, 6, 7);
  using Half = float __attribute__((vector_size(16)));
  Half l, h;
  std::memcpy(&l, &low, sizeof(l)), std::memcpy(&h, &high, sizeof(h));
  return _mm_movemask_ps(reinterpret_cast<__m128>(l)) | _mm_movemask_ps(reinterpret_cast<__m128>(h)) << 4;
#endif
}

// The area sums of one sample over 8 x kRegisters lines whose values lie side by side from
// `base` + (position - origin) x step.
template <int kRegisters>
inline void AreaSums(const std::uint8_t* base, std::int64_t step, std::int32_t origin, const LaneTap* taps,
                     std::int32_t count, FloatEights sums[kRegisters]) {
  FloatEights s[kRegisters];
  for (int r = 0; r < kRegisters; ++r) s[r] = FloatEights{};
  for (std::int32_t k = 0; k < count; ++k) {
    const std::uint8_t* at = base + std::int64_t(taps[k].index - origin) * step;
    const float w = taps[k].weight;
    for (int r = 0; r < kRegisters; ++r) {
      FloatEights v;
      std::memcpy(&v, at + 32 * r, sizeof(v));
      s[r] = s[r] + w * v;
    }
  }
  for (int r = 0; r < kRegisters; ++r) sums[r] = s[r];
}

// Lines that are neighbouring floats, read where they lie: thirty-two lines a sample at a time,
// then eight, then one by one. Marks in `nan` (a byte a line) the lines with a NaN output.
inline void AreaFloatsInPlace(const PassLines& p, const LanePlan& plan, std::uint8_t* nan) {
  constexpr std::int64_t kFloat = sizeof(float);
  const std::int32_t eights = p.lines / 8 * 8;
  for (std::int32_t i = 0; i < p.count; ++i) {
    const LaneSample& sample = plan.samples[i];
    if (sample.mode != kLaneSum) continue;
    const LaneTap* taps = plan.taps + sample.first_tap;
    const FloatQuotient quotient(sample.weight_sum);
    std::uint8_t* out = p.out + std::int64_t(i) * p.out_step;
    const auto store = [&](std::int32_t line, FloatEights sum) {
      const FloatEights q = quotient.Of(sum);
      if (const int lanes = NanLanes(q))
        for (int l = 0; l < 8; ++l) nan[line + l] |= std::uint8_t(lanes >> l & 1);
      if (p.out_line_stride == kFloat) return std::memcpy(out + line * kFloat, &q, sizeof(q)), void();
      float values[8];
      std::memcpy(values, &q, sizeof(q));
      for (int l = 0; l < 8; ++l)
        std::memcpy(out + (line + l) * p.out_line_stride, &values[l], sizeof(float));
    };
    std::int32_t line = 0;
    for (; line + 32 <= eights; line += 32) {
      FloatEights s[4];
      AreaSums<4>(p.in + line * kFloat, p.in_step, 0, taps, sample.tap_count, s);
      for (int r = 0; r < 4; ++r) store(line + 8 * r, s[r]);
    }
    for (; line < eights; line += 8) {
      FloatEights s[1];
      AreaSums<1>(p.in + line * kFloat, p.in_step, 0, taps, sample.tap_count, s);
      store(line, s[0]);
    }
    for (; line < p.lines; ++line) {
      float sum = 0;
      for (std::int32_t k = 0; k < sample.tap_count; ++k) {
        float v;
        std::memcpy(&v, p.in + line * kFloat + std::int64_t(taps[k].index) * p.in_step, sizeof(v));
        sum += taps[k].weight * v;
      }
      const float q = quotient.Of(sum);
      nan[line] |= q != q;
      std::memcpy(out + line * p.out_line_stride, &q, sizeof(q));
    }
  }
}

// Other lines, each group of sixteen gathered side by side into `rows`, a chunk of samples at a
// time over the positions its taps reach; where the outputs are neighbouring floats, four
// neighbouring samples are stored at once. Marks NaN outputs' lines in `nan` as above.
inline void AreaFloatsGathered(const PassLines& p, const LanePlan& plan, std::uint8_t* nan) {
  auto* room = static_cast<std::uint8_t*>(plan.rows);
  int found = 0;  // the lanes of the group in hand with a NaN output
  const auto sum = [&](std::int32_t i, PixelSingles q[kFloatRegisters]) {
    const LaneSample& sample = plan.samples[i];
    FloatEights s[2];
    AreaSums<2>(room, kFloatGroupBytes, plan.lowest, plan.taps + sample.first_tap, sample.tap_count, s);
    const FloatQuotient quotient(sample.weight_sum);
    const FloatEights quotients[2] = {quotient.Of(s[0]), quotient.Of(s[1])};
    found |= NanLanes(quotients[0]) | NanLanes(quotients[1]) << 8;
    std::memcpy(q, quotients, sizeof(quotients));
  };
  const auto summed = [&](std::int32_t i) { return plan.samples[i].mode == kLaneSum; };
  for (std::int32_t c0 = 0; c0 < p.count; c0 += kFloatChunk) {
    const std::int32_t c1 = std::min(p.count, c0 + kFloatChunk);
    std::int32_t lo = plan.highest, hi = plan.lowest;
    for (std::int32_t i = c0; i < c1; ++i) {
      if (!summed(i)) continue;
      const LaneTap* taps = plan.taps + plan.samples[i].first_tap;
      for (std::int32_t k = 0; k < plan.samples[i].tap_count; ++k)
        lo = std::min(lo, taps[k].index), hi = std::max(hi, taps[k].index);
    }
    if (lo > hi) continue;
    for (std::int32_t line = 0; line < p.lines; line += kFloatGroup) {
      const int lanes = p.lines - line < kFloatGroup ? int(p.lines - line) : kFloatGroup;
      GatherFloatGroup(p, line, lanes, lo, hi, room + std::int64_t(lo - plan.lowest) * kFloatGroupBytes);
      found = 0;
      for (std::int32_t i = c0; i < c1;) {
        if (p.out_step == sizeof(float) && i + 4 <= c1 && summed(i) && summed(i + 1) && summed(i + 2) &&
            summed(i + 3)) {
          PixelSingles q[4][kFloatRegisters];
          __m128 four[4][kFloatRegisters];
          for (int j = 0; j < 4; ++j) sum(i + j, q[j]);
          std::memcpy(four, q, sizeof(four));
          StoreFourFloatGroups(p, line, lanes, i, four);
          i += 4;
          continue;
        }
        if (summed(i)) {
          PixelSingles q[kFloatRegisters];
          sum(i, q);
          StoreFloatGroup(p, line, lanes, i, q);
        }
        ++i;
      }
      for (int l = 0; l < lanes; ++l) nan[line + l] |= std::uint8_t(found >> l & 1);
    }
  }
}

// Every sample of the area reduction of d from s whose weight sum is positive; the others are
// left as they are.
void AreaFloats(const PassLines& p, const LanePlan& plan, std::int64_t d, std::int64_t s) {
  if (plan.highest < plan.lowest) return;
  // The marks follow the gathered lines' room.
  std::uint8_t* nan = static_cast<std::uint8_t*>(plan.rows) +
                      (std::int64_t(plan.highest) - plan.lowest + 1) * kFloatGroupBytes;
  std::memset(nan, 0, std::size_t(p.lines));
  if (p.in_line_stride == sizeof(float))
    AreaFloatsInPlace(p, plan, nan);
  else
    AreaFloatsGathered(p, plan, nan);
  for (std::int32_t line = 0; line < p.lines; ++line) {
    if (!nan[line]) continue;
    PassLines one = p;
    one.in = p.in + std::int64_t(line) * p.in_line_stride;
    one.out = p.out + std::int64_t(line) * p.out_line_stride;
    one.lines = 1;
    ResamplePassAreaReducePlain(one, d, s);
  }
}

}  // namespace
}  // namespace rip
