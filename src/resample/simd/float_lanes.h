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

#include <algorithm>
#include <cmath>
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

// Four floats widened to doubles and four doubles rounded to floats, in one instruction each
// where the processor has 256-bit lanes.
inline PixelDoubles WidenFloats(PixelSingles v) {
#if defined(__AVX2__)
  return reinterpret_cast<PixelDoubles>(_mm256_cvtps_pd(reinterpret_cast<__m128>(v)));
#else
  return __builtin_convertvector(v, PixelDoubles);
#endif
}

inline PixelSingles RoundToFloats(PixelDoubles v) {
#if defined(__AVX2__)
  return reinterpret_cast<PixelSingles>(_mm256_cvtpd_ps(reinterpret_cast<__m256d>(v)));
#else
  return __builtin_convertvector(v, PixelSingles);
#endif
}

// Whether the double sum `total` of `before` and `product` was rounded. An addition a + b is
// exact when both (a + b) - a == b and (a + b) - b == a hold: where it is not, the difference
// taken from the larger operand is exact and differs from the other operand by the rounding
// error.
inline PixelWords Rounded(PixelDoubles total, PixelDoubles before, PixelDoubles product) {
  return (total - before != product) | (total - product != before);
}

// Adds the exact products of `w` and the four floats at `at` to four running sums, rounded to
// single precision, and marks in `hard` the lanes whose double sum has a midpoint's bits (where
// `kChecked`, only if the double addition was rounded) or lies below the normal floats (but is
// not zero); a sum that leaves the floats stays an infinity or a NaN, and its end shows it.
template <bool kChecked>
inline void AddFloatTap(PixelSingles& sum, const std::uint8_t* at, double w, PixelWords& hard) {
  PixelSingles v;
  std::memcpy(&v, at, sizeof(v));
  const PixelDoubles before = WidenFloats(sum), product = w * WidenFloats(v);
  const PixelDoubles total = before + product;
  sum = RoundToFloats(total);
  const PixelWords bits = reinterpret_cast<PixelWords>(total);
  const PixelDoubles size = reinterpret_cast<PixelDoubles>(bits & INT64_MAX);
  PixelWords midpoint = (bits & kBelowSingle) == kHalfSingle;
  if constexpr (kChecked) midpoint &= Rounded(total, before, product);
  hard |= midpoint | ((size < 0x1p-126) & (size != 0));
}

// Whether any lane of a mask is set.
inline bool AnyLane(PixelWords mask) {
#if defined(__AVX2__)
  return !_mm256_testz_si256(reinterpret_cast<__m256i>(mask), reinterpret_cast<__m256i>(mask));
#else
  return (mask[0] | mask[1] | mask[2] | mask[3]) != 0;
#endif
}

// Which of four sums are not finite.
inline PixelWords NotFinite(PixelSingles sum) {
  using Halves = std::int32_t __attribute__((vector_size(16)));
  const Halves bits = reinterpret_cast<Halves>(sum) & 0x7F800000;
  return __builtin_convertvector(bits == 0x7F800000, PixelWords);
}

// The lanes of four sums whose double sums do not round to the extended ones: each addition made
// again and checked, a midpoint counting only where the double addition was rounded (an exact
// double sum is the extended sum).
inline PixelWords NeedExtended(const std::uint8_t* at, std::int64_t step, std::int32_t origin,
                               const LaneTap* taps, std::int32_t count) {
  PixelSingles sum{};
  PixelWords need{};
  for (std::int32_t k = 0; k < count; ++k) {
    PixelSingles v;
    std::memcpy(&v, at + std::int64_t(taps[k].index - origin) * step, sizeof(v));
    const PixelDoubles product = double(taps[k].weight) * WidenFloats(v);
    const PixelDoubles before = WidenFloats(sum);
    const PixelDoubles total = before + product;
    sum = RoundToFloats(total);
    const PixelWords bits = reinterpret_cast<PixelWords>(total);
    const PixelDoubles size = reinterpret_cast<PixelDoubles>(bits & INT64_MAX);
    need |= (((bits & kBelowSingle) == kHalfSingle) & Rounded(total, before, product)) |
            ((size < 0x1p-126) & (size != 0));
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
template <bool kChecked>
inline void SumFloatGroup(const std::uint8_t* base, std::int64_t step, std::int32_t origin,
                          const LaneTap* taps, std::int32_t count, int lanes,
                          PixelSingles sums[kFloatRegisters]) {
  // Four sums side by side, each in its own registers.
  PixelSingles s0{}, s1{}, s2{}, s3{};
  PixelWords h0{}, h1{}, h2{}, h3{};
  for (std::int32_t k = 0; k < count; ++k) {
    const std::uint8_t* at = base + std::int64_t(taps[k].index - origin) * step;
    const double w = taps[k].weight;
    AddFloatTap<kChecked>(s0, at, w, h0);
    AddFloatTap<kChecked>(s1, at + 16, w, h1);
    AddFloatTap<kChecked>(s2, at + 32, w, h2);
    AddFloatTap<kChecked>(s3, at + 48, w, h3);
  }
  sums[0] = s0, sums[1] = s1, sums[2] = s2, sums[3] = s3;
  h0 |= NotFinite(s0), h1 |= NotFinite(s1), h2 |= NotFinite(s2), h3 |= NotFinite(s3);
  if (!AnyLane(h0 | h1 | h2 | h3)) return;
  const PixelWords hard[kFloatRegisters] = {h0, h1, h2, h3};
  for (int r = 0; r < kFloatRegisters; ++r) {
    if (!AnyLane(hard[r])) continue;
    const std::uint8_t* at = base + 16 * r;
    const PixelWords need = NeedExtended(at, step, origin, taps, count);
    for (int l = 0; l < 4; ++l)
      if (need[l] && 4 * r + l < lanes)
        sums[r][l] = ExtendedFloatSum(at + l * std::int64_t(sizeof(float)), step, taps, count, origin);
  }
}

// What a sample's weights allow: whether each has at most 12 significant bits (its products
// then have at most 36, its double sums are mostly exact, and a midpoint's bits are common enough
// in them to be worth checking the additions tap by tap), and the widest spread of exponents
// among a window's values over which fused single-precision sums are exact in extended precision
// (`spread`, negative for none), with the highest exponent field that keeps them finite (`top`).
struct FloatSampleShape {
  bool short_weights = true;
  int spread = -1, top = 0;
};

inline FloatSampleShape ShapeOf(const LaneTap* taps, std::int32_t count) {
  FloatSampleShape shape;
  double magnitude = 0;
  int lowest_bit = 0;
  for (std::int32_t k = 0; k < count; ++k) {
    std::uint32_t bits;
    std::memcpy(&bits, &taps[k].weight, sizeof(bits));
    if (bits & 0xFFF) shape.short_weights = false;  // the lowest 12 of the 24 significant bits
    const int field = int(bits >> 23 & 0xFF);
    const std::uint32_t significand = field ? (bits & 0x7FFFFF) | 0x800000 : bits & 0x7FFFFF;
    const int bit = (field ? field : 1) - 127 - 23 + __builtin_ctz(significand);
    lowest_bit = k == 0 ? bit : std::min(lowest_bit, bit);
    magnitude += std::fabs(double(taps[k].weight));
  }
  // Every partial sum stays below 2^(E + 1 + growth), E the highest value exponent: the weights'
  // magnitudes, with room for the roundings (of the sums and of this double sum), stay below
  // 2^growth.
  std::uint64_t bound;
  const double padded = magnitude * (1 + count * 0x1p-23);
  std::memcpy(&bound, &padded, sizeof(bound));
  const int growth = int(bound >> 52) - 1023 + 1;
  shape.spread = 64 - growth - 24 + lowest_bit;
  shape.top = 127 + 126 - growth;
  return shape;
}

#if defined(__AVX2__) && defined(__FMA__)
// The sums of one sample over a group of lines by fused multiply-adds of single precision, where
// they are the plain pass's: false (nothing stored) where the values do not show that. With E and
// e the highest and lowest exponents of a lane's nonzero values (a float below the normal range
// counts as of exponent -127, which only lowers its last bit), every product is a multiple of
// U = 2^(b + e - 23), b the exponent of the weights' lowest set bit, and so is every running sum
// (rounding a multiple of U to single precision keeps it one), and each exact sum stays below
// 2^(E + 1 + growth). Where (E - e) + growth + 24 - b is at most 64 each exact sum is an extended
// value, the plain pass's extended addition is exact, and its sums are the exact sums rounded once
// to single precision, as a fused multiply-add rounds them; where E + 1 + growth stays below 128
// none overflows. An infinity or a NaN has the highest exponent field and fails that.
inline bool FusedFloatGroup(const std::uint8_t* base, std::int64_t step, std::int32_t origin,
                            const LaneTap* taps, std::int32_t count, const FloatSampleShape& shape,
                            PixelSingles sums[kFloatRegisters]) {
  const __m256i magnitude = _mm256_set1_epi32(0x7FFFFFFF), one = _mm256_set1_epi32(1);
  __m256 s0 = _mm256_setzero_ps(), s1 = _mm256_setzero_ps();
  __m256i high0 = _mm256_setzero_si256(), high1 = high0;
  __m256i low0 = _mm256_set1_epi32(-1), low1 = low0;  // the least nonzero magnitude, less one
  for (std::int32_t k = 0; k < count; ++k) {
    const std::uint8_t* at = base + std::int64_t(taps[k].index - origin) * step;
    const __m256 w = _mm256_set1_ps(taps[k].weight);
    const __m256 v0 = _mm256_loadu_ps(reinterpret_cast<const float*>(at));
    const __m256 v1 = _mm256_loadu_ps(reinterpret_cast<const float*>(at + 32));
    s0 = _mm256_fmadd_ps(w, v0, s0), s1 = _mm256_fmadd_ps(w, v1, s1);
    const __m256i a0 = _mm256_and_si256(_mm256_castps_si256(v0), magnitude);
    const __m256i a1 = _mm256_and_si256(_mm256_castps_si256(v1), magnitude);
    high0 = _mm256_max_epu32(high0, a0), high1 = _mm256_max_epu32(high1, a1);
    low0 = _mm256_min_epu32(low0, _mm256_sub_epi32(a0, one));
    low1 = _mm256_min_epu32(low1, _mm256_sub_epi32(a1, one));
  }
  const __m256i spread = _mm256_set1_epi32(shape.spread), top = _mm256_set1_epi32(shape.top);
  const auto outside = [&](__m256i high, __m256i low) {
    const __m256i e_high = _mm256_srli_epi32(high, 23);
    const __m256i e_low = _mm256_srli_epi32(_mm256_add_epi32(low, one), 23);
    return _mm256_or_si256(_mm256_cmpgt_epi32(_mm256_sub_epi32(e_high, e_low), spread),
                           _mm256_cmpgt_epi32(e_high, top));
  };
  const __m256i bad = _mm256_or_si256(outside(high0, low0), outside(high1, low1));
  if (!_mm256_testz_si256(bad, bad)) return false;
  std::memcpy(&sums[0], &s0, sizeof(s0));
  std::memcpy(&sums[2], &s1, sizeof(s1));
  return true;
}
#endif

// The sums of one sample over a group of lines: fused where the values allow it, else in double
// precision, checked as the weights suggest.
inline void SumFloatSample(const std::uint8_t* base, std::int64_t step, std::int32_t origin,
                           const LaneSample& sample, const LanePlan& plan, int lanes,
                           const FloatSampleShape& shape, PixelSingles sums[kFloatRegisters]) {
  const LaneTap* taps = plan.taps + sample.first_tap;
#if defined(__AVX2__) && defined(__FMA__)
  if (shape.spread >= 0 && FusedFloatGroup(base, step, origin, taps, sample.tap_count, shape, sums)) return;
#endif
  if (shape.short_weights)
    return SumFloatGroup<true>(base, step, origin, taps, sample.tap_count, lanes, sums);
  SumFloatGroup<false>(base, step, origin, taps, sample.tap_count, lanes, sums);
}

// Copies the values at positions [lowest, highest] of up to sixteen lines into `room`, the lines
// side by side (lanes without a line read 0). Where the lines' values are neighbouring floats,
// four lines of four values at a time, turned by a 4 x 4 transpose.
inline void GatherFloatGroup(const PassLines& p, std::int32_t line, int lanes, const LanePlan& plan,
                             std::uint8_t* room) {
  const std::int64_t positions = std::int64_t(plan.highest) - plan.lowest + 1, step = p.in_step;
  const std::uint8_t* first = p.in + std::int64_t(line) * p.in_line_stride + std::int64_t(plan.lowest) * step;
  std::int64_t done = 0;
  if (lanes == kFloatGroup && step == sizeof(float)) {
    for (; done + 4 <= positions; done += 4) {
      for (int l = 0; l < kFloatGroup; l += 4) {
        const std::uint8_t* in = first + l * p.in_line_stride + done * step;
        __m128 r0 = _mm_loadu_ps(reinterpret_cast<const float*>(in));
        __m128 r1 = _mm_loadu_ps(reinterpret_cast<const float*>(in + p.in_line_stride));
        __m128 r2 = _mm_loadu_ps(reinterpret_cast<const float*>(in + 2 * p.in_line_stride));
        __m128 r3 = _mm_loadu_ps(reinterpret_cast<const float*>(in + 3 * p.in_line_stride));
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        std::uint8_t* to = room + done * kFloatGroupBytes + l * std::int64_t(sizeof(float));
        _mm_storeu_ps(reinterpret_cast<float*>(to), r0);
        _mm_storeu_ps(reinterpret_cast<float*>(to + kFloatGroupBytes), r1);
        _mm_storeu_ps(reinterpret_cast<float*>(to + 2 * kFloatGroupBytes), r2);
        _mm_storeu_ps(reinterpret_cast<float*>(to + 3 * kFloatGroupBytes), r3);
      }
    }
  }
  if (lanes < kFloatGroup) std::memset(room, 0, std::size_t(positions * kFloatGroupBytes));
  for (int l = 0; l < lanes; ++l) {
    const std::uint8_t* in = first + l * p.in_line_stride;
    std::uint8_t* to = room + l * std::int64_t(sizeof(float));
    for (std::int64_t j = done; j < positions; ++j)
      std::memcpy(to + j * kFloatGroupBytes, in + j * step, sizeof(float));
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
    const FloatSampleShape shape = ShapeOf(plan.taps + sample.first_tap, sample.tap_count);
    for (std::int32_t line = 0; line < whole; line += kFloatGroup) {
      SumFloatSample(p.in + std::int64_t(line) * p.in_line_stride, p.in_step, 0, sample, plan, kFloatGroup,
                     shape, sums);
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
      SumFloatSample(room, kFloatGroupBytes, plan.lowest, sample, plan, lanes,
                     ShapeOf(plan.taps + sample.first_tap, sample.tap_count), sums);
      store(line, lanes, i, sums);
    }
  }
}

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
// (three doubles an output).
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
  for (std::int32_t line = 0; line < p.lines; ++line) {
    const std::uint8_t* in = p.in + line * p.in_line_stride;
    std::uint8_t* out = p.out + line * p.out_line_stride;
    std::int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
      float l[4], r[4];
      for (int k = 0; k < 4; ++k) {
        std::memcpy(&l[k], in + std::int64_t(at[2 * (i + k)]) * in_step, sizeof(float));
        std::memcpy(&r[k], in + std::int64_t(at[2 * (i + k) + 1]) * in_step, sizeof(float));
      }
      PixelSingles lv, rv;
      PixelDoubles wlv, wrv;
      std::memcpy(&lv, l, sizeof(lv)), std::memcpy(&rv, r, sizeof(rv));
      std::memcpy(&wlv, wl + i, sizeof(wlv)), std::memcpy(&wrv, wr + i, sizeof(wrv));
      const PixelSingles values = LinearFloats4(lv, rv, wlv, wrv, q);
      if (out_step == sizeof(float)) {
        std::memcpy(out + i * out_step, &values, sizeof(values));
        continue;
      }
      float v[4];
      std::memcpy(v, &values, sizeof(v));
      for (int k = 0; k < 4; ++k) std::memcpy(out + (i + k) * out_step, &v[k], sizeof(float));
    }
    for (; i < count; ++i)
      LinearFloat(out + i * out_step, in + std::int64_t(at[2 * i]) * in_step,
                  in + std::int64_t(at[2 * i + 1]) * in_step, wl[i], wr[i], q);
  }
}

}  // namespace
}  // namespace rip
