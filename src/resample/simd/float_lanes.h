// The filtered pass of float pixels without alpha: sixteen lines side by side in the lanes, each
// running sum carried in double precision and rounded back to single precision after every tap.
// Included by the resampling lanes' header, in both of its units; everything here has internal
// linkage.
//
// Why the bytes are the plain pass's. The plain pass adds each product of a single-precision
// weight w and channel v to its single-precision sum s in extended precision (64 bits) and
// rounds that to single precision (24 bits): s' = R24(R64(x)), x = s + w v. The product is exact
// in double precision as in extended (48 bits at most, and no exponent of two floats' product
// leaves the double range), so the lanes form h = R53(x) and take R24(h). Both answers can
// differ only where a midpoint m between neighbouring floats lies between R64(x) and h, or is
// one of them: R24 is constant between midpoints. A midpoint of the normal single-precision
// range has 25 significant bits, so it is a double and an extended value; if it lay strictly
// between x and h it would be a double nearer to x than h is, and if it lay between x and R64(x)
// it would be an extended value nearer than R64(x) is, so neither happens, and if R64(x) were m
// then x lay within half an extended unit of m, nearer to it than to any other double, and h
// would be m. So wherever h is not a midpoint, and lies in single precision's normal range or
// is zero, R24(h) is the plain pass's sum, and so it is wherever the double addition was exact
// (h = x, which the extended addition reaches too). The lanes mark the sums that have a
// midpoint's bits or lie below the normal range at some tap, or end as an infinity or a NaN
// (which no later tap makes finite again); a marked register is summed again with each addition
// checked, and a lane whose double addition was rounded to a midpoint, or whose sum left the
// normal range, is summed as the plain pass sums it. The quotient by the weight sum is then the
// same single-precision division.
#pragma once

#include <cstdint>
#include <cstring>

#include "resample/resample_lane_table.h"
#include "resample/simd/pixel_lanes.h"

#pragma GCC diagnostic ignored "-Wpsabi"

namespace rip {
namespace {  // NOLINT: each kernel unit keeps its own copy, compiled for its own processor

using PixelWords = std::int64_t __attribute__((vector_size(32)));

// Lines summed side by side: four registers of four, enough to hide each sum's latency.
constexpr int kFloatGroup = 16;
constexpr int kFloatRegisters = kFloatGroup / 4;
constexpr std::int64_t kFloatGroupBytes = kFloatGroup * std::int64_t(sizeof(float));
// The bits of a double below a float's last one, and the pattern of a midpoint between floats.
constexpr std::int64_t kBelowSingle = (std::int64_t{1} << 29) - 1;
constexpr std::int64_t kHalfSingle = std::int64_t{1} << 28;

// Adds one exact product to four running sums, rounded to single precision, and marks in `hard`
// the lanes whose double sum has a midpoint's bits or lies below the normal floats (but is not
// zero); a sum that leaves the floats stays an infinity or a NaN, and its end shows it.
inline void AddFloatTap(PixelSingles& sum, PixelDoubles product, PixelWords& hard) {
  const PixelDoubles before = __builtin_convertvector(sum, PixelDoubles);
  const PixelDoubles total = before + product;
  sum = __builtin_convertvector(total, PixelSingles);
  const PixelWords bits = reinterpret_cast<PixelWords>(total);
  const PixelDoubles size = reinterpret_cast<PixelDoubles>(bits & INT64_MAX);
  hard |= ((bits & kBelowSingle) == kHalfSingle) | ((size < 0x1p-126) & (size != 0));
}

// Which of four sums are not finite.
inline PixelWords NotFinite(PixelSingles sum) {
  using Halves = std::int32_t __attribute__((vector_size(16)));
  const Halves bits = reinterpret_cast<Halves>(sum) & 0x7F800000;
  return __builtin_convertvector(bits == 0x7F800000, PixelWords);
}

// The lanes of four sums whose double sums do not round to the extended ones: each addition made
// again and checked, a midpoint counting only where the double addition was rounded (an exact
// double sum is the extended sum). An addition a + b is exact when both (a + b) - a == b and
// (a + b) - b == a hold: where it is not, the difference taken from the larger operand is exact
// and differs from the other operand by the rounding error.
inline PixelWords NeedExtended(const std::uint8_t* at, std::int64_t step, std::int32_t origin,
                               const LaneTap* taps, std::int32_t count) {
  PixelSingles sum{};
  PixelWords need{};
  for (std::int32_t k = 0; k < count; ++k) {
    PixelSingles v;
    std::memcpy(&v, at + std::int64_t(taps[k].index - origin) * step, sizeof(v));
    const PixelDoubles product = double(taps[k].weight) * __builtin_convertvector(v, PixelDoubles);
    const PixelDoubles before = __builtin_convertvector(sum, PixelDoubles);
    const PixelDoubles total = before + product;
    sum = __builtin_convertvector(total, PixelSingles);
    const PixelWords bits = reinterpret_cast<PixelWords>(total);
    const PixelDoubles size = reinterpret_cast<PixelDoubles>(bits & INT64_MAX);
    const PixelWords rounded = (total - before != product) | (total - product != before);
    need |= (((bits & kBelowSingle) == kHalfSingle) & rounded) | ((size < 0x1p-126) & (size != 0));
  }
  return need | NotFinite(sum);
}

// One value's sum as the plain pass makes it, in extended precision.
inline float ExtendedFloatSum(const std::uint8_t* lane, std::int64_t step, const LaneTap* taps,
                              std::int32_t count, std::int32_t origin) {
  float sum = 0;
  for (std::int32_t k = 0; k < count; ++k) {
    float v;
    std::memcpy(&v, lane + std::int64_t(taps[k].index - origin) * step, sizeof(v));
    sum = static_cast<float>(static_cast<long double>(sum) + static_cast<long double>(taps[k].weight) * v);
  }
  return sum;
}

// The sums of one sample over a group of lines whose values lie side by side from `base` +
// (position - origin) x step; the lanes past `lanes` are summed but not made again.
inline void SumFloatGroup(const std::uint8_t* base, std::int64_t step, std::int32_t origin,
                          const LaneTap* taps, std::int32_t count, int lanes,
                          PixelSingles sums[kFloatRegisters]) {
  PixelWords hard[kFloatRegisters];
  for (int r = 0; r < kFloatRegisters; ++r) sums[r] = PixelSingles{}, hard[r] = PixelWords{};
  for (std::int32_t k = 0; k < count; ++k) {
    const std::uint8_t* at = base + std::int64_t(taps[k].index - origin) * step;
    const double w = taps[k].weight;
    for (int r = 0; r < kFloatRegisters; ++r) {
      PixelSingles v;
      std::memcpy(&v, at + 16 * r, sizeof(v));
      AddFloatTap(sums[r], w * __builtin_convertvector(v, PixelDoubles), hard[r]);
    }
  }
  for (int r = 0; r < kFloatRegisters; ++r) {
    PixelWords h = hard[r] | NotFinite(sums[r]);
    if (!(h[0] | h[1] | h[2] | h[3])) continue;
    const std::uint8_t* at = base + 16 * r;
    h = NeedExtended(at, step, origin, taps, count);
    for (int l = 0; l < 4; ++l)
      if (h[l] && 4 * r + l < lanes)
        sums[r][l] = ExtendedFloatSum(at + l * std::int64_t(sizeof(float)), step, taps, count, origin);
  }
}

// Copies the values at positions [lowest, highest] of up to sixteen lines into `room`, the lines
// side by side (lanes without a line read 0).
inline void GatherFloatGroup(const PassLines& p, std::int32_t line, int lanes, const LanePlan& plan,
                             std::uint8_t* room) {
  const std::int64_t positions = std::int64_t(plan.highest) - plan.lowest + 1;
  if (lanes < kFloatGroup) std::memset(room, 0, std::size_t(positions * kFloatGroupBytes));
  for (int l = 0; l < lanes; ++l) {
    const std::uint8_t* in =
        p.in + std::int64_t(line + l) * p.in_line_stride + std::int64_t(plan.lowest) * p.in_step;
    std::uint8_t* to = room + l * std::int64_t(sizeof(float));
    for (std::int64_t j = 0; j < positions; ++j)
      std::memcpy(to + j * kFloatGroupBytes, in + j * p.in_step, sizeof(float));
  }
}

// Every sample of the pass whose taps the plan sums; single taps, windows without weight and
// empty windows are the caller's. Where the lines are neighbouring floats a group's values are
// read where they lie, sample by sample along the rows; else each group of lines is first
// gathered side by side into `rows`.
void FilteredFloats(const PassLines& p, const LanePlan& plan) {
  if (plan.highest < plan.lowest) return;
  const auto summed = [](const LaneSample& s) {
    return s.mode == kLaneSum || s.mode == kLaneWide || s.mode == kLaneExtended;
  };
  const auto store = [&](std::int32_t line, int lanes, std::int32_t i, const PixelSingles sums[]) {
    const float weight_sum = plan.samples[i].weight_sum;
    float values[kFloatGroup];
    for (int r = 0; r < kFloatRegisters; ++r) {
      const PixelSingles q = sums[r] / weight_sum;
      std::memcpy(&values[4 * r], &q, sizeof(q));
    }
    std::uint8_t* out = p.out + std::int64_t(line) * p.out_line_stride + std::int64_t(i) * p.out_step;
    if (p.out_line_stride == sizeof(float)) {
      std::memcpy(out, values, std::size_t(lanes) * sizeof(float));
      return;
    }
    for (int l = 0; l < lanes; ++l) std::memcpy(out + l * p.out_line_stride, &values[l], sizeof(float));
  };
  PixelSingles sums[kFloatRegisters];
  const std::int32_t whole = p.in_line_stride == sizeof(float) ? p.lines / kFloatGroup * kFloatGroup : 0;
  for (std::int32_t i = 0; i < p.count && whole > 0; ++i) {
    const LaneSample& sample = plan.samples[i];
    if (!summed(sample)) continue;
    for (std::int32_t line = 0; line < whole; line += kFloatGroup) {
      SumFloatGroup(p.in + std::int64_t(line) * p.in_line_stride, p.in_step, 0, plan.taps + sample.first_tap,
                    sample.tap_count, kFloatGroup, sums);
      store(line, kFloatGroup, i, sums);
    }
  }
  auto* room = static_cast<std::uint8_t*>(plan.rows);
  for (std::int32_t line = whole; line < p.lines; line += kFloatGroup) {
    const int lanes = p.lines - line < kFloatGroup ? int(p.lines - line) : kFloatGroup;
    GatherFloatGroup(p, line, lanes, plan, room);
    for (std::int32_t i = 0; i < p.count; ++i) {
      const LaneSample& sample = plan.samples[i];
      if (!summed(sample)) continue;
      SumFloatGroup(room, kFloatGroupBytes, plan.lowest, plan.taps + sample.first_tap, sample.tap_count,
                    lanes, sums);
      store(line, lanes, i, sums);
    }
  }
}

}  // namespace
}  // namespace rip
