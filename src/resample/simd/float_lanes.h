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

// The shapes of samples taken in turn, each worked out once or taken from one of the last two
// worked out where that sample weighs its taps alike (as an enlargement's samples of one phase do).
class FloatShapes {
 public:
  explicit FloatShapes(const LanePlan& plan) : plan_(plan) {}

  FloatSampleShape Of(const LaneSample& sample) {
    for (int k = 0; k < 2; ++k)
      if (last_[k] && Alike(*last_[k], sample)) return shapes_[k];
    last_[1] = last_[0], shapes_[1] = shapes_[0];
    last_[0] = &sample, shapes_[0] = ShapeOf(plan_.taps + sample.first_tap, sample.tap_count);
    return shapes_[0];
  }

 private:
  bool Alike(const LaneSample& a, const LaneSample& b) const {
    if (a.tap_count != b.tap_count) return false;
    for (std::int32_t k = 0; k < a.tap_count; ++k)
      if (std::memcmp(&plan_.taps[a.first_tap + k].weight, &plan_.taps[b.first_tap + k].weight,
                      sizeof(float)))
        return false;
    return true;
  }

  const LanePlan& plan_;
  const LaneSample* last_[2] = {nullptr, nullptr};
  FloatSampleShape shapes_[2];
};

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

// The exponent fields of the highest magnitude and of the least nonzero one among many values
// (both 0 where every value is 0). A window among them has its highest exponent at most `high`
// and its least at least `low`, so where these pass the test above, every window passes it, and
// its fused sums need no test of their own.
struct FloatExponents {
  int high = 0, low = 0;
};

// The exponents of `runs` runs of `bytes` bytes each (a multiple of 64), `step` apart from `base`.
inline FloatExponents ExponentsOf(const std::uint8_t* base, std::int64_t step, std::int64_t runs,
                                  std::int64_t bytes) {
  const __m256i magnitude = _mm256_set1_epi32(0x7FFFFFFF), one = _mm256_set1_epi32(1);
  __m256i high0 = _mm256_setzero_si256(), high1 = high0;
  __m256i low0 = _mm256_set1_epi32(-1), low1 = low0;  // as in the test above
  for (std::int64_t r = 0; r < runs; ++r) {
    const std::uint8_t* at = base + r * step;
    for (std::int64_t b = 0; b < bytes; b += 64) {
      const __m256i a0 =
          _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + b)), magnitude);
      const __m256i a1 =
          _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + b + 32)), magnitude);
      high0 = _mm256_max_epu32(high0, a0), low0 = _mm256_min_epu32(low0, _mm256_sub_epi32(a0, one));
      high1 = _mm256_max_epu32(high1, a1), low1 = _mm256_min_epu32(low1, _mm256_sub_epi32(a1, one));
    }
  }
  alignas(32) std::uint32_t highs[8], lows[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(highs), _mm256_max_epu32(high0, high1));
  _mm256_store_si256(reinterpret_cast<__m256i*>(lows), _mm256_min_epu32(low0, low1));
  std::uint32_t h = highs[0], l = lows[0];
  for (int k = 1; k < 8; ++k) h = std::max(h, highs[k]), l = std::min(l, lows[k]);
  return {int(h >> 23), int((l + 1) >> 23)};
}

// Whether a sample's fused sums are the plain pass's in every window among values of exponents `e`.
inline bool FusedEverywhere(const FloatSampleShape& shape, const FloatExponents& e) {
  return shape.spread >= 0 && e.high - e.low <= shape.spread && e.high <= shape.top;
}

// The fused sums of one sample over 8 x kRegisters lines whose values lie side by side, where
// FusedEverywhere holds for them: the multiply-adds of the test above in the same order.
template <int kRegisters>
inline void FusedSums(const std::uint8_t* base, std::int64_t step, std::int32_t origin, const LaneTap* taps,
                      std::int32_t count, __m256 sums[kRegisters]) {
  __m256 s[kRegisters];
  for (int r = 0; r < kRegisters; ++r) s[r] = _mm256_setzero_ps();
  for (std::int32_t k = 0; k < count; ++k) {
    const std::uint8_t* at = base + std::int64_t(taps[k].index - origin) * step;
    const __m256 w = _mm256_set1_ps(taps[k].weight);
    for (int r = 0; r < kRegisters; ++r)
      s[r] = _mm256_fmadd_ps(w, _mm256_loadu_ps(reinterpret_cast<const float*>(at + 32 * r)), s[r]);
  }
  for (int r = 0; r < kRegisters; ++r) sums[r] = s[r];
}
#endif

// The sums of one sample over a group of lines: fused where the values allow it (without a test
// of their own where `everywhere`), else in double precision, checked as the weights suggest.
inline void SumFloatSample(const std::uint8_t* base, std::int64_t step, std::int32_t origin,
                           const LaneSample& sample, const LanePlan& plan, int lanes,
                           const FloatSampleShape& shape, bool everywhere,
                           PixelSingles sums[kFloatRegisters]) {
  const LaneTap* taps = plan.taps + sample.first_tap;
#if defined(__AVX2__) && defined(__FMA__)
  if (everywhere) {
    __m256 s[2];
    FusedSums<2>(base, step, origin, taps, sample.tap_count, s);
    std::memcpy(sums, s, sizeof(s));
    return;
  }
  if (shape.spread >= 0 && FusedFloatGroup(base, step, origin, taps, sample.tap_count, shape, sums)) return;
#else
  (void)everywhere;
#endif
  if (shape.short_weights)
    return SumFloatGroup<true>(base, step, origin, taps, sample.tap_count, lanes, sums);
  SumFloatGroup<false>(base, step, origin, taps, sample.tap_count, lanes, sums);
}

// The plain pass's quotient of a sum by the weight sum d: a division, or where d is a power of two
// whose reciprocal is a normal float, the product with that reciprocal, which is the same number
// (each rounds the same exact quotient once, and an infinity or a NaN scales as it divides).
struct FloatQuotient {
  float d, reciprocal;
  bool scales;
  explicit FloatQuotient(float weight_sum) : d(weight_sum), reciprocal(1 / weight_sum) {
    std::uint32_t bits;
    std::memcpy(&bits, &weight_sum, sizeof(bits));
    const std::uint32_t field = bits >> 23 & 0xFF;
    scales = (bits & 0x7FFFFF) == 0 && field >= 1 && field <= 253;
  }
  template <class T>
  T Of(T sum) const {
    return scales ? sum * reciprocal : sum / d;
  }
};

// The quotients of a group's sums, eight at a time where the lanes allow.
inline void FloatQuotients(const PixelSingles sums[kFloatRegisters], const FloatQuotient& q,
                           PixelSingles quotients[kFloatRegisters]) {
  using Eights = float __attribute__((vector_size(32)));
  for (int r = 0; r < kFloatRegisters; r += 2) {
    Eights s;
    std::memcpy(&s, &sums[r], sizeof(s));
    const Eights v = q.Of(s);
    std::memcpy(&quotients[r], &v, sizeof(v));
  }
}

// Copies the values at positions [lo, hi] of up to sixteen lines into `room` (where position lo
// goes), the lines side by side (lanes without a line read 0). Where the lines' values are
// neighbouring floats, four lines of four values at a time, turned by a 4 x 4 transpose (on AVX2
// eight lines, two transposes in the halves of a register).
inline void GatherFloatGroup(const PassLines& p, std::int32_t line, int lanes, std::int32_t lo,
                             std::int32_t hi, std::uint8_t* room) {
  const std::int64_t positions = std::int64_t(hi) - lo + 1, step = p.in_step;
  const std::uint8_t* first = p.in + std::int64_t(line) * p.in_line_stride + std::int64_t(lo) * step;
  std::int64_t done = 0;
  if (lanes == kFloatGroup && step == sizeof(float)) {
    for (; done + 4 <= positions; done += 4) {
#if defined(__AVX2__)
      // Lines l..l + 3 in the low halves and l + 4..l + 7 in the high, both turned at once.
      for (int l = 0; l < kFloatGroup; l += 8) {
        const std::uint8_t* in = first + l * p.in_line_stride + done * step;
        const auto pair = [&](int k) {
          const __m128 low = _mm_loadu_ps(reinterpret_cast<const float*>(in + k * p.in_line_stride));
          const __m128 high = _mm_loadu_ps(reinterpret_cast<const float*>(in + (k + 4) * p.in_line_stride));
          return _mm256_insertf128_ps(_mm256_castps128_ps256(low), high, 1);
        };
        const __m256 r0 = pair(0), r1 = pair(1), r2 = pair(2), r3 = pair(3);
        const __m256 t0 = _mm256_unpacklo_ps(r0, r1), t1 = _mm256_unpackhi_ps(r0, r1);
        const __m256 t2 = _mm256_unpacklo_ps(r2, r3), t3 = _mm256_unpackhi_ps(r2, r3);
        const __m256 columns[4] = {_mm256_shuffle_ps(t0, t2, 0x44), _mm256_shuffle_ps(t0, t2, 0xEE),
                                   _mm256_shuffle_ps(t1, t3, 0x44), _mm256_shuffle_ps(t1, t3, 0xEE)};
        std::uint8_t* to = room + done * kFloatGroupBytes + l * std::int64_t(sizeof(float));
        for (int j = 0; j < 4; ++j)
          _mm256_storeu_ps(reinterpret_cast<float*>(to + j * kFloatGroupBytes), columns[j]);
      }
#else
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
#endif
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

// Samples whose shapes the gathered road works out at once, and which share a gathering.
constexpr std::int32_t kFloatChunk = 128;

inline bool SummedFloats(const LaneSample& s) {
  return s.mode == kLaneSum || s.mode == kLaneWide || s.mode == kLaneExtended;
}

// Stores the quotients of sixteen lines of sample i, lines `line`.. (only the first `lanes`).
inline void StoreFloatGroup(const PassLines& p, std::int32_t line, int lanes, std::int32_t i,
                            const PixelSingles quotients[kFloatRegisters]) {
  float values[kFloatGroup];
  std::memcpy(values, quotients, sizeof(values));
  std::uint8_t* out = p.out + std::int64_t(line) * p.out_line_stride + std::int64_t(i) * p.out_step;
  if (p.out_line_stride == sizeof(float) && lanes == kFloatGroup) {
    std::memcpy(out, values, sizeof(values));
    return;
  }
  for (int l = 0; l < lanes; ++l) std::memcpy(out + l * p.out_line_stride, &values[l], sizeof(float));
}

// Stores the quotients of four neighbouring samples from i over the first `lanes` of sixteen lines
// whose outputs are neighbouring floats (`quotients[j][r]`: sample i + j, lines 4r..4r + 3): each
// line's four turned into one run by a 4 x 4 transpose.
inline void StoreFourFloatGroups(const PassLines& p, std::int32_t line, int lanes, std::int32_t i,
                                 const __m128 quotients[4][kFloatRegisters]) {
  std::uint8_t* out = p.out + std::int64_t(line) * p.out_line_stride + std::int64_t(i) * p.out_step;
  for (int r = 0; r < kFloatRegisters && 4 * r < lanes; ++r) {
    __m128 q[4] = {quotients[0][r], quotients[1][r], quotients[2][r], quotients[3][r]};
    _MM_TRANSPOSE4_PS(q[0], q[1], q[2], q[3]);
    for (int m = 0; m < 4 && 4 * r + m < lanes; ++m)
      _mm_storeu_ps(reinterpret_cast<float*>(out + (4 * r + m) * p.out_line_stride), q[m]);
  }
}

// The whole groups of lines that are neighbouring floats, read where they lie, sample by sample
// along the rows: where the values of the pass allow it, fused sums without a test of their own,
// thirty-two lines at a time.
inline void FilteredFloatsInPlace(const PassLines& p, const LanePlan& plan, std::int32_t whole) {
#if defined(__AVX2__) && defined(__FMA__)
  const FloatExponents range =
      ExponentsOf(p.in + std::int64_t(plan.lowest) * p.in_step, p.in_step,
                  std::int64_t(plan.highest) - plan.lowest + 1, std::int64_t(whole) * sizeof(float));
#endif
  PixelSingles sums[kFloatRegisters], quotients[kFloatRegisters];
  FloatShapes shapes(plan);
  for (std::int32_t i = 0; i < p.count; ++i) {
    const LaneSample& sample = plan.samples[i];
    if (!SummedFloats(sample)) continue;
    const FloatSampleShape shape = shapes.Of(sample);
    std::int32_t line = 0;
#if defined(__AVX2__) && defined(__FMA__)
    if (FusedEverywhere(shape, range)) {
      const FloatQuotient quotient(sample.weight_sum);
      const auto store = [&](const __m256* s, int registers) {
        std::uint8_t* out = p.out + std::int64_t(line) * p.out_line_stride + std::int64_t(i) * p.out_step;
        for (int r = 0; r < registers; ++r) {
          const __m256 q = quotient.Of(s[r]);
          if (p.out_line_stride == sizeof(float)) {
            _mm256_storeu_ps(reinterpret_cast<float*>(out + 32 * r), q);
            continue;
          }
          float values[8];
          _mm256_storeu_ps(values, q);
          for (int l = 0; l < 8; ++l)
            std::memcpy(out + (8 * r + l) * p.out_line_stride, &values[l], sizeof(float));
        }
      };
      const LaneTap* taps = plan.taps + sample.first_tap;
      for (; line + 2 * kFloatGroup <= whole; line += 2 * kFloatGroup) {
        __m256 s[4];
        FusedSums<4>(p.in + std::int64_t(line) * sizeof(float), p.in_step, 0, taps, sample.tap_count, s);
        store(s, 4);
      }
      for (; line < whole; line += kFloatGroup) {
        __m256 s[2];
        FusedSums<2>(p.in + std::int64_t(line) * sizeof(float), p.in_step, 0, taps, sample.tap_count, s);
        store(s, 2);
      }
    }
#endif
    for (; line < whole; line += kFloatGroup) {
      SumFloatSample(p.in + std::int64_t(line) * p.in_line_stride, p.in_step, 0, sample, plan, kFloatGroup,
                     shape, false, sums);
      FloatQuotients(sums, FloatQuotient(sample.weight_sum), quotients);
      StoreFloatGroup(p, line, kFloatGroup, i, quotients);
    }
  }
}

// The lines from `first` on, each group of sixteen gathered side by side into `rows`, a chunk of
// samples at a time over the positions its taps reach; where the outputs are neighbouring floats,
// four neighbouring samples are stored at once.
inline void FilteredFloatsGathered(const PassLines& p, const LanePlan& plan, std::int32_t first) {
  auto* room = static_cast<std::uint8_t*>(plan.rows);
  FloatSampleShape shapes[kFloatChunk];
  PixelSingles sums[kFloatRegisters], quotients[4][kFloatRegisters];
  for (std::int32_t c0 = 0; c0 < p.count; c0 += kFloatChunk) {
    const std::int32_t c1 = std::min(p.count, c0 + kFloatChunk);
    std::int32_t lo = plan.highest, hi = plan.lowest;
    FloatShapes shaper(plan);
    for (std::int32_t i = c0; i < c1; ++i) {
      const LaneSample& sample = plan.samples[i];
      if (!SummedFloats(sample)) continue;
      const LaneTap* taps = plan.taps + sample.first_tap;
      shapes[i - c0] = shaper.Of(sample);
      for (std::int32_t k = 0; k < sample.tap_count; ++k)
        lo = std::min(lo, taps[k].index), hi = std::max(hi, taps[k].index);
    }
    if (lo > hi) continue;
    std::uint8_t* at = room + std::int64_t(lo - plan.lowest) * kFloatGroupBytes;
    for (std::int32_t line = first; line < p.lines; line += kFloatGroup) {
      const int lanes = p.lines - line < kFloatGroup ? int(p.lines - line) : kFloatGroup;
      GatherFloatGroup(p, line, lanes, lo, hi, at);
#if defined(__AVX2__) && defined(__FMA__)
      const FloatExponents range =
          ExponentsOf(at, kFloatGroupBytes, std::int64_t(hi) - lo + 1, kFloatGroupBytes);
#endif
      const auto sum = [&](std::int32_t i, PixelSingles q[kFloatRegisters]) {
        const LaneSample& sample = plan.samples[i];
        const FloatSampleShape& shape = shapes[i - c0];
#if defined(__AVX2__) && defined(__FMA__)
        const bool everywhere = FusedEverywhere(shape, range);
#else
        const bool everywhere = false;
#endif
        SumFloatSample(room, kFloatGroupBytes, plan.lowest, sample, plan, lanes, shape, everywhere, sums);
        FloatQuotients(sums, FloatQuotient(sample.weight_sum), q);
      };
      const bool fours = p.out_step == sizeof(float);
      for (std::int32_t i = c0; i < c1;) {
        if (fours && i + 4 <= c1 && SummedFloats(plan.samples[i]) && SummedFloats(plan.samples[i + 1]) &&
            SummedFloats(plan.samples[i + 2]) && SummedFloats(plan.samples[i + 3])) {
          __m128 four[4][kFloatRegisters];
#if defined(__AVX2__) && defined(__FMA__)
          if (FusedEverywhere(shapes[i - c0], range) && FusedEverywhere(shapes[i + 1 - c0], range) &&
              FusedEverywhere(shapes[i + 2 - c0], range) && FusedEverywhere(shapes[i + 3 - c0], range)) {
            for (int j = 0; j < 4; ++j) {
              const LaneSample& sample = plan.samples[i + j];
              __m256 s[2];
              FusedSums<2>(room, kFloatGroupBytes, plan.lowest, plan.taps + sample.first_tap,
                           sample.tap_count, s);
              const FloatQuotient quotient(sample.weight_sum);
              const __m256 low = quotient.Of(s[0]), high = quotient.Of(s[1]);
              four[j][0] = _mm256_castps256_ps128(low), four[j][1] = _mm256_extractf128_ps(low, 1);
              four[j][2] = _mm256_castps256_ps128(high), four[j][3] = _mm256_extractf128_ps(high, 1);
            }
            StoreFourFloatGroups(p, line, lanes, i, four);
            i += 4;
            continue;
          }
#endif
          for (int j = 0; j < 4; ++j) {
            sum(i + j, quotients[j]);
            for (int r = 0; r < kFloatRegisters; ++r) four[j][r] = reinterpret_cast<__m128>(quotients[j][r]);
          }
          StoreFourFloatGroups(p, line, lanes, i, four);
          i += 4;
          continue;
        }
        if (SummedFloats(plan.samples[i])) {
          sum(i, quotients[0]);
          StoreFloatGroup(p, line, lanes, i, quotients[0]);
        }
        ++i;
      }
    }
  }
}

// Every sample of the pass whose taps the plan sums; single taps, windows without weight and
// empty windows are the caller's. Where the lines are neighbouring floats a group's values are
// read where they lie; else (and for the lines past the last whole group) each group of lines is
// first gathered side by side.
void FilteredFloats(const PassLines& p, const LanePlan& plan) {
  if (plan.highest < plan.lowest) return;
  const std::int32_t whole = p.in_line_stride == sizeof(float) ? p.lines / kFloatGroup * kFloatGroup : 0;
  if (whole > 0) FilteredFloatsInPlace(p, plan, whole);
  if (whole < p.lines) FilteredFloatsGathered(p, plan, whole);
}

}  // namespace
}  // namespace rip
