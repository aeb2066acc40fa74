// The vector kernels of the filtered passes. Each formula is written once for a register of
// lanes; a short tail goes through the same lanes from a zero-padded copy. This header is
// the one corner of the resampling that knows about vector registers. It is included by the
// baseline unit and by the AVX2 unit; everything here has internal linkage, so the linker can
// never hand one unit's code to the other.
//
// The bytes are those of the plain passes: the area form repeats their single-precision
// products and sums in the same order. The plain filtered pass adds each exact product of a
// weight and a channel to its single-precision running sum in extended precision and rounds
// the result to single precision. Where that extended sum is exact, its rounding is the one
// rounding of the exact sum, which is what a fused multiply-add of single-precision lanes
// gives; the AVX2 unit sums so wherever the plan proves every running sum exact in extended
// precision, and leaves the rest to the plain formula value by value. The baseline unit sums
// in double precision and rounds each running sum to single precision, which agrees wherever
// every double sum is exact: the plan proves that for most samples, and for the others every
// sum is checked, a rounded one sending the values to extended precision. Every lane of a
// register is worked alike, so which line or channel a lane holds does not matter: the weights
// of a sample are the same on every line.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#if defined(__AVX2__)
#include <immintrin.h>
#endif

#include "resample/resample_lane_table.h"
#include "resample/simd/alpha_filtered_lanes.h"
#include "resample/simd/alpha_linear_lanes.h"
#include "resample/simd/cubic_lanes.h"
#include "resample/simd/exact_area_lanes.h"
#include "resample/simd/float_area_lanes.h"
#include "resample/simd/float_lanes.h"
#include "resample/simd/float_linear_lanes.h"
#include "resample/simd/linear_lanes.h"
#include "resample/simd/pixel_lanes.h"

#pragma GCC diagnostic ignored "-Wpsabi"

namespace rip {
namespace {  // NOLINT: each kernel unit keeps its own copy, compiled for its own processor

#if defined(__AVX2__) && defined(__FMA__)
constexpr int kLanes = 8;
#else
constexpr int kLanes = 4;
#endif
using Singles = float __attribute__((vector_size(4 * kLanes)));
using Ints = std::int32_t __attribute__((vector_size(4 * kLanes)));
using Singles4 = float __attribute__((vector_size(16)));
using Ints4 = std::int32_t __attribute__((vector_size(16)));
using Doubles4 = double __attribute__((vector_size(32)));
using ByteChannels = std::uint8_t __attribute__((vector_size(kLanes)));
using WordChannels = std::uint16_t __attribute__((vector_size(2 * kLanes)));
template <class T>
using Channels = std::conditional_t<sizeof(T) == 1, ByteChannels, WordChannels>;

template <class T>
constexpr int kChannelMax = sizeof(T) == 1 ? 255 : 65535;

template <class V>
inline V LoadLanes(const void* p) {
  V v;
  std::memcpy(&v, p, sizeof(v));
  return v;
}

// Four channel values widened to 32-bit integers.
template <class T>
inline Ints4 LoadInts4(const std::uint8_t* p) {
  const __m128i zero = _mm_setzero_si128();
  if constexpr (sizeof(T) == 1) {
    std::int32_t four;
    std::memcpy(&four, p, 4);
    const __m128i bytes = _mm_cvtsi32_si128(four);
#if defined(__AVX2__)
    return reinterpret_cast<Ints4>(_mm_cvtepu8_epi32(bytes));
#else
    return reinterpret_cast<Ints4>(_mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero));
#endif
  } else {
    const __m128i words = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    return reinterpret_cast<Ints4>(_mm_unpacklo_epi16(words, zero));
  }
}

// A register of channel values widened to 32-bit integers.
template <class T>
inline Ints LoadInts(const std::uint8_t* p) {
  if constexpr (kLanes == 4) {
    return LoadInts4<T>(p);
  } else {
#if defined(__AVX2__)
    if constexpr (sizeof(T) == 1)
      return reinterpret_cast<Ints>(
          _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
    else
      return reinterpret_cast<Ints>(
          _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
#endif
  }
}

// A register of channel values: single-precision lanes, or four double-precision ones.
template <class T, class V>
inline V LoadChannels(const std::uint8_t* p) {
  if constexpr (std::is_same_v<V, Doubles4>) {
    const Ints4 whole = LoadInts4<T>(p);
#if defined(__AVX__)
    return reinterpret_cast<Doubles4>(_mm256_cvtepi32_pd(reinterpret_cast<__m128i>(whole)));
#else
    return __builtin_convertvector(whole, Doubles4);
#endif
  } else {
    return __builtin_convertvector(LoadInts<T>(p), V);
  }
}

// The four channels of one pixel (the fourth may belong to the next) widened into `to`.
template <class T, class Lane>
inline void WidenFour(Lane* to, const std::uint8_t* p) {
  if constexpr (std::is_same_v<Lane, double>) {
    const Doubles4 v = LoadChannels<T, Doubles4>(p);
    std::memcpy(to, &v, sizeof(v));
  } else {
    const Singles4 v = __builtin_convertvector(LoadInts4<T>(p), Singles4);
    std::memcpy(to, &v, sizeof(v));
  }
}

// The plain path's store: truncate(value + 0.5), clamped to the channel. Clamping before the
// truncation gives the same (truncation toward zero keeps every value of (-1, 0) at 0 and of
// [max, max + 1) at max) and keeps it within range.
template <class T>
inline Channels<T> Finish(Singles sum, float weight_sum) {
  const Singles value = sum / weight_sum + 0.5f;
  Channels<T> out;
#if defined(__AVX2__) && defined(__FMA__)
  const __m256 clamped = _mm256_min_ps(_mm256_max_ps(reinterpret_cast<__m256>(value), _mm256_setzero_ps()),
                                       _mm256_set1_ps(float(kChannelMax<T>)));
  const __m256i whole = _mm256_cvttps_epi32(clamped);
  const __m128i low = _mm256_castsi256_si128(whole), high = _mm256_extracti128_si256(whole, 1);
  // The values lie within the channel, so the saturating packs only narrow them.
  if constexpr (sizeof(T) == 1) {
    const __m128i words = _mm_packs_epi32(low, high);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(&out), _mm_packus_epi16(words, words));
  } else {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&out), _mm_packus_epi32(low, high));
  }
#else
  const __m128 clamped = _mm_min_ps(_mm_max_ps(reinterpret_cast<__m128>(value), _mm_setzero_ps()),
                                    _mm_set1_ps(float(kChannelMax<T>)));
  const __m128i whole = _mm_cvttps_epi32(clamped);
  if constexpr (sizeof(T) == 1) {
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(whole, whole), _mm_setzero_si128());
    const std::int32_t four = _mm_cvtsi128_si32(bytes);
    std::memcpy(&out, &four, sizeof(out));
  } else {
#if defined(__AVX2__)
    _mm_storel_epi64(reinterpret_cast<__m128i*>(&out), _mm_packus_epi32(whole, whole));
#else
    out = __builtin_convertvector(reinterpret_cast<Ints>(whole), Channels<T>);
#endif
  }
#endif
  return out;
}

// How a kernel makes a sample of each mode.
enum class Road {
  kSkip,     // not the lanes' to make
  kFast,     // the lanes' sums, unchecked
  kChecked,  // the lanes' sums, checked for rounding
  kScalar,   // the plain formula, value by value
};

#if !(defined(__AVX2__) && defined(__FMA__))
// Each lane rounded to single precision and widened back. (The compiler's generic form takes
// the two halves apart on AVX2.)
inline Doubles4 RoundToSingle(Doubles4 x) {
#if defined(__AVX__)
  return reinterpret_cast<Doubles4>(_mm256_cvtps_pd(_mm256_cvtpd_ps(reinterpret_cast<__m256d>(x))));
#else
  return __builtin_convertvector(__builtin_convertvector(x, Singles), Doubles4);
#endif
}

// The filtered sum: each product is exact in double precision and the running sum is stored
// back in single precision after every tap. Lanes hold doubles.
struct FilteredSum {
  using Lane = double;
  using Sum = Doubles4;
  using Mask = std::int64_t __attribute__((vector_size(32)));
  static Road RoadOf(std::int32_t mode) {
    return mode == kLaneSum                             ? Road::kFast
           : mode == kLaneExtended || mode == kLaneWide ? Road::kChecked
                                                        : Road::kSkip;
  }
  // The same, noting in `inexact` any lane whose double sum was rounded. A rounded sum leaves
  // t - sum or t - product unequal to the other term (the one of smaller magnitude is then
  // recovered exactly, so an equality on both sides means no rounding).
  static Sum AddChecked(Sum sum, float weight, Sum values, Mask& inexact) {
    const Sum product = double(weight) * values;
    const Sum total = sum + product;
    inexact |= (total - sum != product) | (total - product != sum);
    return RoundToSingle(total);
  }
  static Sum Add(Sum sum, float weight, Sum values) { return RoundToSingle(sum + double(weight) * values); }
  static Singles Result(Sum sum) { return __builtin_convertvector(sum, Singles); }
};
#else
// The filtered sum as one fused multiply-add a tap in single-precision lanes: exact where the
// plain pass's extended sums are.
struct FilteredSum {
  using Lane = float;
  using Sum = Singles;
  using Mask = Ints;
  static Road RoadOf(std::int32_t mode) {
    return mode == kLaneSum || mode == kLaneExtended ? Road::kFast
           : mode == kLaneWide                       ? Road::kScalar
                                                     : Road::kSkip;
  }
  static Sum AddChecked(Sum sum, float weight, Sum values, Mask&) { return Add(sum, weight, values); }
  static Sum Add(Sum sum, float weight, Sum values) {
    return reinterpret_cast<Sum>(_mm256_fmadd_ps(reinterpret_cast<__m256>(values), _mm256_set1_ps(weight),
                                                 reinterpret_cast<__m256>(sum)));
  }
  static Singles Result(Sum sum) { return sum; }
};
#endif

// The area sum: single-precision products and sums. Lanes hold floats.
struct AreaSum {
  using Lane = float;
  using Sum = Singles;
  using Mask = Ints;
  static Road RoadOf(std::int32_t mode) { return mode == kLaneSum ? Road::kFast : Road::kSkip; }
  static Sum AddChecked(Sum sum, float weight, Sum values, Mask&) { return Add(sum, weight, values); }
  static Sum Add(Sum sum, float weight, Sum values) { return sum + weight * values; }
  static Singles Result(Sum sum) { return sum; }
};

template <class M>
inline bool AnyLane(M mask) {
  bool any = false;
  for (int lane = 0; lane < int(sizeof(mask) / sizeof(mask[0])); ++lane) any |= mask[lane] != 0;
  return any;
}

// One channel value of a sample as the plain pass makes it, in extended precision: the value
// of tap k lies at at + index x step.
template <class T>
inline void WideValue(std::uint8_t* out, const std::uint8_t* at, std::int64_t step, const LaneTap* taps,
                      int tap_count, float weight_sum) {
  float sum = 0;
  for (int k = 0; k < tap_count; ++k) {
    T v;
    std::memcpy(&v, at + taps[k].index * step, sizeof(T));
    sum = static_cast<float>(static_cast<long double>(sum) +
                             static_cast<long double>(taps[k].weight) * static_cast<long double>(v));
  }
  // truncate(value + 0.5) clamped to the channel, written here rather than through the shared
  // helpers so that nothing of this unit is shared with the other's.
  const float value = sum / weight_sum + 0.5f;
  const T result = !(value > 0) ? T(0) : value >= float(kChannelMax<T>) ? T(kChannelMax<T>) : T(value);
  std::memcpy(out, &result, sizeof(T));
}

// One whole run of kRegisters x kLanes values of a sample with at least one tap, unchecked:
// the sums stay in registers. (They start from the first tap's terms added to zero, as the
// running sums do, rather than from a stored zero, which the compiler makes a block fill.)
template <class T, class Form, int kRegisters>
inline void AlongWholeRun(std::uint8_t* out, const std::uint8_t* in, std::int64_t step, const LaneTap* taps,
                          int tap_count, float weight_sum) {
  using Sum = typename Form::Sum;
  constexpr std::int64_t kRun = kRegisters * kLanes;
  Sum sum[kRegisters];
  const std::uint8_t* first = in + taps[0].index * step;
  for (int r = 0; r < kRegisters; ++r)
    sum[r] =
        Form::Add(Sum{}, taps[0].weight, LoadChannels<T, Sum>(first + r * kLanes * std::int64_t(sizeof(T))));
  for (int k = 1; k < tap_count; ++k) {
    const std::uint8_t* row = in + taps[k].index * step;
    for (int r = 0; r < kRegisters; ++r)
      sum[r] =
          Form::Add(sum[r], taps[k].weight, LoadChannels<T, Sum>(row + r * kLanes * std::int64_t(sizeof(T))));
  }
  for (int r = 0; r < kRegisters; ++r) {
    const Channels<T> c = Finish<T>(Form::Result(sum[r]), weight_sum);
    std::memcpy(out + r * kLanes * std::int64_t(sizeof(T)), &c, sizeof(c));
  }
  static_assert(sizeof(Channels<T>) * kRegisters == kRun * sizeof(T));
}

// One run of n <= kRegisters x kLanes values of a sample; a short run goes through a
// zero-padded copy of each tap.
template <class T, class Form, int kRegisters>
inline void AlongRun(std::uint8_t* out, const std::uint8_t* in, std::int64_t step, const LaneTap* taps,
                     int tap_count, float weight_sum, std::int64_t n, bool short_run, bool checked) {
  if (!short_run && !checked && tap_count > 0)
    return AlongWholeRun<T, Form, kRegisters>(out, in, step, taps, tap_count, weight_sum);
  using Sum = typename Form::Sum;
  constexpr std::int64_t kRun = kRegisters * kLanes;
  Sum sum[kRegisters] = {};
  T padded[kRun];
  if (short_run) std::memset(padded, 0, sizeof(padded));
  typename Form::Mask inexact{};
  for (int k = 0; k < tap_count; ++k) {
    const std::uint8_t* row = in + taps[k].index * step;
    if (short_run)
      std::memcpy(padded, row, std::size_t(n) * sizeof(T)), row = reinterpret_cast<std::uint8_t*>(padded);
    for (int r = 0; r < kRegisters; ++r) {
      const Sum values = LoadChannels<T, Sum>(row + r * kLanes * std::int64_t(sizeof(T)));
      sum[r] = checked ? Form::AddChecked(sum[r], taps[k].weight, values, inexact)
                       : Form::Add(sum[r], taps[k].weight, values);
    }
  }
  if (checked && AnyLane(inexact)) {
    for (std::int64_t v = 0; v < n; ++v)
      WideValue<T>(out + v * std::int64_t(sizeof(T)), in + v * std::int64_t(sizeof(T)), step, taps, tap_count,
                   weight_sum);
    return;
  }
  T result[kRun];
  for (int r = 0; r < kRegisters; ++r) {
    const Channels<T> c = Finish<T>(Form::Result(sum[r]), weight_sum);
    std::memcpy(result + r * kLanes, &c, sizeof(c));
  }
  std::memcpy(out, result, std::size_t(n) * sizeof(T));
}

// Lines are neighbouring pixels: an output sample is a run of lines x channels values, and
// every tap a run of the same length, `step` bytes from the last. Eight registers at a time
// keep eight sums in flight; the last values of a short run go through a zero-padded copy.
template <class T, class Form>
void Along(const PassLines& p, const LanePlan& plan, int channels) {
  constexpr int kRegisters = 8;
  constexpr std::int64_t kRun = kRegisters * kLanes;
  constexpr std::int64_t kSize = sizeof(T);
  const std::int64_t values = std::int64_t(p.lines) * channels;
  const std::int64_t bytes = values * std::int64_t(sizeof(T));
  for (std::int32_t i = 0; i < p.count; ++i) {
    const LaneSample& s = plan.samples[i];
    std::uint8_t* out = p.out + i * p.out_step;
    const LaneTap* taps = plan.taps + s.first_tap;
    if (s.mode == kLaneCopy) {
      std::memcpy(out, p.in + taps[0].index * p.in_step, std::size_t(bytes));
      continue;
    }
    const Road road = Form::RoadOf(s.mode);
    if (road == Road::kSkip) continue;
    if (road == Road::kScalar) {
      for (std::int64_t v = 0; v < values; ++v)
        WideValue<T>(out + v * kSize, p.in + v * kSize, p.in_step, taps, s.tap_count, s.weight_sum);
      continue;
    }
    const bool checked = road == Road::kChecked;
    std::int64_t v = 0;
    for (; v + kRun <= values; v += kRun)
      AlongRun<T, Form, kRegisters>(out + v * kSize, p.in + v * kSize, p.in_step, taps, s.tap_count,
                                    s.weight_sum, kRun, false, checked);
    // The rest in halving runs, the last few values padded.
    if (v + kRun / 2 <= values) {
      AlongRun<T, Form, kRegisters / 2>(out + v * kSize, p.in + v * kSize, p.in_step, taps, s.tap_count,
                                        s.weight_sum, kRun / 2, false, checked);
      v += kRun / 2;
    }
    if (v + kRun / 4 <= values) {
      AlongRun<T, Form, kRegisters / 4>(out + v * kSize, p.in + v * kSize, p.in_step, taps, s.tap_count,
                                        s.weight_sum, kRun / 4, false, checked);
      v += kRun / 4;
    }
    for (; v < values; v += kLanes)
      AlongRun<T, Form, 1>(out + v * kSize, p.in + v * kSize, p.in_step, taps, s.tap_count, s.weight_sum,
                           values - v < kLanes ? values - v : kLanes, values - v < kLanes, checked);
  }
}

// Lines are rows of pixels, taken eight registers' worth at a time (8 x kLanes lines of one
// channel, 2 x kLanes of three or four): their pixels are first widened to the lanes' type
// once, interleaved so that the group's channels of one position lie in registers side by
// side; each tap then works those registers, whose sums are independent and so stay in flight
// together.
template <class T, class Form, int kChannels>
void Across(const PassLines& p, const LanePlan& plan) {
  using Lane = typename Form::Lane;
  using Sum = typename Form::Sum;
  constexpr std::size_t kPixel = kChannels * sizeof(T);
  constexpr int kGroup = kChannels == 1 ? 8 * kLanes : 2 * kLanes;
  constexpr int kWide = kGroup * kChannels;  // lanes' values of one position
  constexpr int kRegisters = kWide / kLanes;
  // Lanes from one position to the next: three channels leave a register's room after the
  // group for the fourth lane of the last line's widening.
  constexpr int kSlot = kChannels == 3 ? kWide + kLanes : kWide;
  static_assert(kWide % kLanes == 0 && kSlot * sizeof(Lane) <= kLaneRowValues * sizeof(double));
  Lane* wide = static_cast<Lane*>(plan.rows);
  const std::int32_t low = plan.lowest, positions = plan.highest - plan.lowest + 1;
  // Kept in locals: the stores through the widened rows could otherwise alias them.
  const std::int64_t in_step = p.in_step, out_step = p.out_step;
  for (std::int32_t line = 0; line < p.lines; line += kGroup) {
    const int group = p.lines - line < kGroup ? p.lines - line : kGroup;
    const std::uint8_t* in[kGroup];
    std::uint8_t* out[kGroup];
    for (int g = 0; g < kGroup; ++g) {
      const std::int64_t at = line + (g < group ? g : group - 1);
      in[g] = p.in + at * p.in_line_stride, out[g] = p.out + at * p.out_line_stride;
    }
    // Line by line, each read in order along its row.
    for (int g = 0; g < kGroup; ++g) {
      const std::uint8_t* px = in[g] + std::int64_t(low) * in_step;
      Lane* to = wide + g * kChannels;
      std::int32_t j = 0;
      // Four channels at once where the load stays within the line: for three channels it
      // reads the next pixel's first channel, and its fourth lane is overwritten by the next
      // line's pixel (or lands in the slot's spare room).
      if constexpr (kChannels >= 3)
        for (; j + (kChannels == 3) < positions; ++j, px += in_step, to += kSlot) WidenFour<T>(to, px);
      for (; j < positions; ++j, px += in_step, to += kSlot)
        for (int c = 0; c < kChannels; ++c) {
          T value;
          std::memcpy(&value, px + c * sizeof(T), sizeof(T));
          to[c] = Lane(value);
        }
    }
    for (std::int32_t i = 0; i < p.count; ++i) {
      const LaneSample& s = plan.samples[i];
      const LaneTap* taps = plan.taps + s.first_tap;
      if (s.mode == kLaneCopy) {
        for (int g = 0; g < group; ++g)
          std::memcpy(out[g] + i * out_step, in[g] + taps[0].index * in_step, kPixel);
        continue;
      }
      const Road road = Form::RoadOf(s.mode);
      if (road == Road::kSkip) continue;
      Sum sum[kRegisters] = {};
      bool scalar = road == Road::kScalar;
      if (road == Road::kChecked) {
        // Sums that may need more than the lanes' precision: in the lanes while they stay
        // exact, else value by value in extended precision.
        typename Form::Mask inexact{};
        for (int k = 0; k < s.tap_count; ++k) {
          const Lane* at = wide + std::int64_t(taps[k].index - low) * kSlot;
          for (int r = 0; r < kRegisters; ++r)
            sum[r] = Form::AddChecked(sum[r], taps[k].weight, LoadLanes<Sum>(at + r * kLanes), inexact);
        }
        scalar = AnyLane(inexact);
      } else if (!scalar) {
        for (int k = 0; k < s.tap_count; ++k) {
          const Lane* at = wide + std::int64_t(taps[k].index - low) * kSlot;
          for (int r = 0; r < kRegisters; ++r)
            sum[r] = Form::Add(sum[r], taps[k].weight, LoadLanes<Sum>(at + r * kLanes));
        }
      }
      if (scalar) {
        for (int g = 0; g < group; ++g)
          for (int c = 0; c < kChannels; ++c)
            WideValue<T>(out[g] + i * out_step + c * sizeof(T), in[g] + c * sizeof(T), in_step, taps,
                         s.tap_count, s.weight_sum);
        continue;
      }
      T result[kWide + 1];
      result[kWide] = 0;
      for (int r = 0; r < kRegisters; ++r) {
        const Channels<T> c = Finish<T>(Form::Result(sum[r]), s.weight_sum);
        std::memcpy(result + r * kLanes, &c, sizeof(c));
      }
      // Three channels go out as four where the next output's first is written after them.
      if (kChannels == 3 && i + 1 < p.count && plan.samples[i + 1].mode != kLaneLeave) {
        for (int g = 0; g < group; ++g)
          std::memcpy(out[g] + i * out_step, result + g * kChannels, kPixel + sizeof(T));
        continue;
      }
      for (int g = 0; g < group; ++g) std::memcpy(out[g] + i * out_step, result + g * kChannels, kPixel);
    }
  }
}

// The area sums of 8-bit channels go through exact integers wherever the plan allows them.
template <class T, class Form>
constexpr bool kExactArea = sizeof(T) == 1 && std::is_same_v<Form, AreaSum>;

template <class T, class Form, int kChannels>
void AlongKernel(const PassLines& p, const LanePlan& plan) {
  if constexpr (kExactArea<T, Form>)
    if (ExactAreaAlong(p, plan, kChannels)) return;
  Along<T, Form>(p, plan, kChannels);
}

template <class T, class Form, int kChannels>
void AcrossKernel(const PassLines& p, const LanePlan& plan) {
  if constexpr (kExactArea<T, Form>)
    if (ExactAreaAcross<kChannels>(p, plan)) return;
  Across<T, Form, kChannels>(p, plan);
}

template <class Form>
constexpr ResampleLaneKernels::LaneRow MakeAcross() {
  return {AcrossKernel<std::uint8_t, Form, 4>,  AcrossKernel<std::uint8_t, Form, 3>,
          AcrossKernel<std::uint8_t, Form, 1>,  AcrossKernel<std::uint16_t, Form, 4>,
          AcrossKernel<std::uint16_t, Form, 3>, AcrossKernel<std::uint16_t, Form, 1>};
}

template <class Form>
constexpr ResampleLaneKernels::LaneRow MakeAlong() {
  return {AlongKernel<std::uint8_t, Form, 4>,  AlongKernel<std::uint8_t, Form, 3>,
          AlongKernel<std::uint8_t, Form, 1>,  AlongKernel<std::uint16_t, Form, 4>,
          AlongKernel<std::uint16_t, Form, 3>, AlongKernel<std::uint16_t, Form, 1>};
}

constexpr ResampleLaneKernels MakeLaneKernels() {
#if defined(__AVX2__)
  constexpr CubicLineKernel kCubicLine = CubicLine;
  constexpr LinearLineKernel kLinearLine = LinearLine;
#else
  constexpr CubicLineKernel kCubicLine = nullptr;
  constexpr LinearLineKernel kLinearLine = nullptr;
#endif
  return {MakeAcross<FilteredSum>(),
          MakeAlong<FilteredSum>(),
          MakeAcross<AreaSum>(),
          MakeAlong<AreaSum>(),
          CubicRows,
          kCubicLine,
          LinearRows,
          kLinearLine,
          MakeLinearPixels(),
          MakeAreaPixels(),
          MakeFilteredPixels(),
          MakeAlphaLinear(),
          MakeAlphaLanes<false>(),
          MakeAlphaLanes<true>(),
          FilteredFloats,
          LinearFloats,
          AreaFloats};
}

}  // namespace
}  // namespace rip
