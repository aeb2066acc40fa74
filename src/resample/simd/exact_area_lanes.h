// The area passes of 8-bit channels in exact integer sums. Included by the resampling lanes'
// header, in both of its units; everything here has internal linkage.
//
// Why these are the plain pass's bytes. Where every weight of a sample is a whole number and
// their sum S is at most kLinearExactMost (2^13), every product of a weight and an 8-bit channel
// and every running sum that the plain pass forms in single precision is a whole number of at
// most 255 x 2^13 < 2^24, so none of them is rounded: the plain pass divides the exact integer
// sum N by S, both exact. The same bound keeps each weight below 2^15 and N below 2^21, so the
// multiply-adds of signed 16-bit pairs here are exact and so is N's conversion to single
// precision. The plain pass then writes truncate(fl(fl(N / S) + 1/2)), which is
// K = floor(N / S + 1/2) (N / S is at most 255): where N / S + 1/2 is whole, N / S is a half
// below 256 and neither rounding changes anything; elsewhere N / S + 1/2 is a multiple of
// 1 / (2S), at least 2^-14 from either whole number beside it, and the two roundings below 256
// move it by at most 2^-17 each. The lanes make K from N through a single-precision reciprocal
// as the linear enlargement's lanes make theirs: the argument beside them (linear_lanes.h) holds
// for any whole N of at most 255 S, with S at most kLinearExactMost in place of d. A plan that
// has any other sample (a copy, or weights beyond the bound) goes to the single-precision lanes.
//
// Across the lines, sixteen lines go together: their bytes are first transposed, sixteen at a
// time, so that each byte of a position holds one channel of the sixteen lines side by side; a
// pair of taps is then one interleaving of two positions' bytes and one multiply-add of 16-bit
// pairs for every eight values. The outputs' bytes come out the same way, a channel of sixteen
// lines at a time, and are transposed back into the lines sixteen (or thirty-two) at a time.
#pragma once

#include <emmintrin.h>

#include <cstdint>
#include <cstring>
#if defined(__AVX2__)
#include <immintrin.h>
#endif

#include "resample/resample_lane_table.h"
#include "resample/simd/linear_lanes.h"

namespace rip {
namespace {  // NOLINT: each kernel unit keeps its own copy, compiled for its own processor

#if defined(__AVX2__)
using WidestBytes = ThirtyTwo;
#else
using WidestBytes = Sixteen;
#endif

// Whether every sample of the plan is left as it is or a sum within the bound above.
inline bool SumsExactly(const LanePlan& plan, std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i) {
    const LaneSample& s = plan.samples[i];
    if (s.mode == kLaneLeave) continue;
    if (s.mode != kLaneSum || s.tap_count < 1) return false;
    std::int64_t total = 0;
    for (int k = 0; k < s.tap_count; ++k) {
      const float w = plan.taps[s.first_tap + k].weight;
      if (!(w >= 0 && w <= float(kLinearExactMost)) || w != float(std::int32_t(w))) return false;
      total += std::int32_t(w);
    }
    if (total < 1 || total > kLinearExactMost || float(total) != s.weight_sum) return false;
  }
  return true;
}

// Taps k and k + 1 as a pair of 16-bit weights, k's the low one; a last tap alone pairs with
// a weight of 0.
inline std::int32_t PairWeights(const LaneTap* taps, int k, int n) {
  const std::int32_t high = k + 1 < n ? std::int32_t(taps[k + 1].weight) : 0;
  return high << 16 | std::int32_t(taps[k].weight);
}

// The exact sums of L::kBytes values, in four registers of 32-bit lanes whose order the pack
// at the end undoes.
template <class L>
struct ExactSums {
  using V = typename L::V;
  V s[4] = {};
  // The values from a times the low weight and those from b times the high one, added to the
  // sums.
  void Add(const std::uint8_t* a, const std::uint8_t* b, V weights) {
    const V zero = L::Set(0), x = L::Load(a), y = L::Load(b);
    const V low = L::Low(x, y), high = L::High(x, y);
    const V m[4] = {L::Madd(L::Low(low, zero), weights), L::Madd(L::High(low, zero), weights),
                    L::Madd(L::Low(high, zero), weights), L::Madd(L::High(high, zero), weights)};
    for (int j = 0; j < 4; ++j) s[j] = L::Add(s[j], m[j]);
  }
  V Quotients(const LinearDivisor& d) const {
    return L::Pack(LinearQuotients(s[0], d), LinearQuotients(s[1], d), LinearQuotients(s[2], d),
                   LinearQuotients(s[3], d));
  }
};

// The sums of one sample over L::kBytes values, tap k's from at(k).
template <class L, class At>
inline typename L::V SumTaps(const LaneTap* taps, int n, const LinearDivisor& d, At at) {
  ExactSums<L> sums;
  for (int k = 0; k < n; k += 2) sums.Add(at(k), at(k + 1 < n ? k + 1 : k), L::Set(PairWeights(taps, k, n)));
  return sums.Quotients(d);
}

// Sixteen rows of L::kBytes bytes transposed in place: x[r] holds row r, afterwards x[c] holds
// column c (of each 16-byte half, side by side).
template <class L>
inline void TransposeBytes(typename L::V x[16]) {
  using V = typename L::V;
  V a[16], b[16];
  // a[2k + h]: rows 2k and 2k + 1 interleaved, columns 8h to 8h + 7.
  for (int k = 0; k < 8; ++k)
    a[2 * k] = L::Low(x[2 * k], x[2 * k + 1]), a[2 * k + 1] = L::High(x[2 * k], x[2 * k + 1]);
  // b[4m + q]: rows 4m to 4m + 3, columns 4q to 4q + 3.
  for (int m = 0; m < 4; ++m)
    for (int h = 0; h < 2; ++h) {
      b[4 * m + 2 * h] = L::Low16(a[4 * m + h], a[4 * m + 2 + h]);
      b[4 * m + 2 * h + 1] = L::High16(a[4 * m + h], a[4 * m + 2 + h]);
    }
  // a[8n + e]: rows 8n to 8n + 7, columns 2e and 2e + 1.
  for (int n = 0; n < 2; ++n)
    for (int q = 0; q < 4; ++q) {
      a[8 * n + 2 * q] = L::Low32(b[8 * n + q], b[8 * n + 4 + q]);
      a[8 * n + 2 * q + 1] = L::High32(b[8 * n + q], b[8 * n + 4 + q]);
    }
  for (int e = 0; e < 8; ++e) x[2 * e] = L::Low64(a[e], a[8 + e]), x[2 * e + 1] = L::High64(a[e], a[8 + e]);
}

// A register's 16-byte halves from two places.
template <class L>
inline typename L::V LoadHalves(const std::uint8_t* low, const std::uint8_t* high) {
  if constexpr (L::kBytes == 16) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(low));
  } else {
#if defined(__AVX2__)
    return _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(high)), 1);
#endif
  }
}

// Transposed registers to their columns (16 bytes each): x[c] holds column c, and c + 16 in a
// second half.
inline void StoreColumns(std::uint8_t* columns, const __m128i x[16]) {
  for (int c = 0; c < 16; ++c) _mm_storeu_si128(reinterpret_cast<__m128i*>(columns + c * 16), x[c]);
}
#if defined(__AVX2__)
inline void StoreColumns(std::uint8_t* columns, const __m256i x[16]) {
  // Two neighbouring columns a store.
  for (int c = 0; c < 16; c += 2) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(columns + c * 16),
                        _mm256_permute2x128_si256(x[c], x[c + 1], 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(columns + (c + 16) * 16),
                        _mm256_permute2x128_si256(x[c], x[c + 1], 0x31));
  }
}
#endif

// Bytes from..from + L::kBytes of sixteen lines into columns: column c (byte from + c of every
// line) goes to columns + c x 16. Lines shorter than that (`bytes` in all) are read through
// zero-padded copies.
template <class L>
inline void LinesToColumns(std::uint8_t* columns, const std::uint8_t* const in[16], std::int64_t from,
                           std::int64_t bytes) {
  typename L::V x[16];
  const std::int64_t n = bytes - from < L::kBytes ? bytes - from : L::kBytes;
  for (int g = 0; g < 16; ++g) {
    if (n == L::kBytes) {
      x[g] = L::Load(in[g] + from);
    } else {
      std::uint8_t copy[L::kBytes] = {};
      std::memcpy(copy, in[g] + from, std::size_t(n));
      x[g] = L::Load(copy);
    }
  }
  TransposeBytes<L>(x);
  StoreColumns(columns, x);
}

// Columns back into the first `group` of sixteen lines: L::kBytes columns from `columns` (16
// bytes each) become bytes at..at + n of each line (n at most L::kBytes).
template <class L>
inline void ColumnsToLines(std::uint8_t* const out[16], int group, std::int64_t at, std::int64_t n,
                           const std::uint8_t* columns) {
  typename L::V x[16];
  for (int r = 0; r < 16; ++r) x[r] = LoadHalves<L>(columns + r * 16, columns + (r + 16) * 16);
  TransposeBytes<L>(x);
  for (int g = 0; g < group; ++g) {
    if (n == L::kBytes) {
      L::Store(out[g] + at, x[g]);
    } else {
      std::uint8_t line[L::kBytes];
      L::Store(line, x[g]);
      std::memcpy(out[g] + at, line, std::size_t(n));
    }
  }
}

// The area pass across lines of packed 8-bit pixels (a sample a pixel): false (nothing done)
// where the plan is not all exact sums or the pixels are not packed.
template <int kChannels>
bool ExactAreaAcross(const PassLines& p, const LanePlan& plan) {
  constexpr std::int64_t kBytes = 16 * kChannels;  // a position's columns: each channel of 16 lines
  if (p.in_step != kChannels || p.out_step != kChannels || !SumsExactly(plan, p.count)) return false;
  using W = WidestBytes;
  constexpr int kWhole = int(kBytes / W::kBytes);  // the widest registers a position fills
  constexpr bool kHalf = kBytes % W::kBytes != 0;  // and sixteen bytes after them
  std::uint8_t* columns = static_cast<std::uint8_t*>(plan.rows);
  const std::int32_t low = plan.lowest;
  const std::int64_t in_bytes = std::int64_t(plan.highest - low + 1) * kChannels;
  // The outputs' columns not yet written into the lines; the first is byte `written`.
  alignas(32) std::uint8_t pending[2 * W::kBytes + 16][16] = {};
  for (std::int32_t line = 0; line < p.lines; line += 16) {
    const int group = p.lines - line < 16 ? p.lines - line : 16;
    const std::uint8_t* in[16];
    std::uint8_t* out[16];
    for (int g = 0; g < 16; ++g) {
      const std::int64_t at = line + (g < group ? g : group - 1);
      in[g] = p.in + at * p.in_line_stride + std::int64_t(low) * kChannels,
      out[g] = p.out + at * p.out_line_stride;
    }
    std::int64_t b = 0;
    for (; b + W::kBytes <= in_bytes; b += W::kBytes) LinesToColumns<W>(columns + b * 16, in, b, in_bytes);
    for (; b + 16 <= in_bytes; b += 16) LinesToColumns<Sixteen>(columns + b * 16, in, b, in_bytes);
    // The last few columns again with those before them, where the lines are long enough.
    if (b < in_bytes) b = in_bytes < 16 ? b : in_bytes - 16;
    if (b < in_bytes) LinesToColumns<Sixteen>(columns + b * 16, in, b, in_bytes);
    std::int64_t written = 0;
    int filled = 0;
    float last_sum = 0;
    LinearDivisor divisor{};
    for (std::int32_t i = 0; i < p.count; ++i) {
      const LaneSample& s = plan.samples[i];
      std::uint8_t* mine = pending[filled];
      if (s.mode == kLaneLeave) {
        // The lines keep their bytes: they go back as they were.
        for (int g = 0; g < 16; ++g)
          for (int c = 0; c < kChannels; ++c) mine[c * 16 + g] = out[g][i * kChannels + c];
      } else {
        if (s.weight_sum != last_sum)
          last_sum = s.weight_sum, divisor = LinearDivisorOf(std::int32_t(last_sum));
        const LaneTap* taps = plan.taps + s.first_tap;
        const int n = s.tap_count;
        ExactSums<W> whole[kWhole > 0 ? kWhole : 1];
        ExactSums<Sixteen> half;
        for (int k = 0; k < n; k += 2) {
          const std::uint8_t* a = columns + std::int64_t(taps[k].index - low) * kBytes;
          const std::uint8_t* b = k + 1 < n ? columns + std::int64_t(taps[k + 1].index - low) * kBytes : a;
          const std::int32_t weights = PairWeights(taps, k, n);
          for (int j = 0; j < kWhole; ++j)
            whole[j].Add(a + j * W::kBytes, b + j * W::kBytes, W::Set(weights));
          if constexpr (kHalf)
            half.Add(a + kWhole * W::kBytes, b + kWhole * W::kBytes, Sixteen::Set(weights));
        }
        for (int j = 0; j < kWhole; ++j) W::Store(mine + j * W::kBytes, whole[j].Quotients(divisor));
        if constexpr (kHalf) Sixteen::Store(mine + kWhole * W::kBytes, half.Quotients(divisor));
      }
      filled += kChannels;
      if (filled >= W::kBytes) {
        ColumnsToLines<W>(out, group, written, W::kBytes, pending[0]);
        written += W::kBytes, filled -= int(W::kBytes);
        // At most three columns are left over: a fixed copy of four.
        std::memcpy(pending[0], pending[W::kBytes], 4 * 16);
      }
    }
    for (int from = 0; from < filled; from += 16)
      ColumnsToLines<Sixteen>(out, group, written + from, filled - from < 16 ? filled - from : 16,
                              pending[from]);
  }
  return true;
}

// The area pass along lines that are neighbouring pixels, a sample a run of `values` bytes:
// false (nothing done) where the plan is not all exact sums.
inline bool ExactAreaAlong(const PassLines& p, const LanePlan& plan, int channels) {
  if (!SumsExactly(plan, p.count)) return false;
  const std::int64_t values = std::int64_t(p.lines) * channels;
  constexpr int kMostPairs = 32;  // kept for a run's registers; samples of more taps look them up
  const std::uint8_t* rows[2 * kMostPairs];
  std::int32_t weights[kMostPairs];
  for (std::int32_t i = 0; i < p.count; ++i) {
    const LaneSample& s = plan.samples[i];
    if (s.mode == kLaneLeave) continue;
    const LinearDivisor divisor = LinearDivisorOf(std::int32_t(s.weight_sum));
    const LaneTap* taps = plan.taps + s.first_tap;
    const int n = s.tap_count, pairs = (n + 1) / 2;
    const bool kept = pairs <= kMostPairs;
    if (kept)
      for (int k = 0; k < n; k += 2) {
        rows[k] = p.in + taps[k].index * p.in_step;
        rows[k + 1] = k + 1 < n ? p.in + taps[k + 1].index * p.in_step : rows[k];
        weights[k / 2] = PairWeights(taps, k, n);
      }
    // The sums of values v to v + L::kBytes.
    const auto run = [&]<class L>(L, std::int64_t v) {
      if (!kept)
        return SumTaps<L>(taps, n, divisor, [&](int k) { return p.in + taps[k].index * p.in_step + v; });
      ExactSums<L> sums;
      for (int k = 0; k < pairs; ++k) sums.Add(rows[2 * k] + v, rows[2 * k + 1] + v, L::Set(weights[k]));
      return sums.Quotients(divisor);
    };
    std::uint8_t* out = p.out + i * p.out_step;
    std::int64_t v = 0;
#if defined(__AVX2__)
    for (; v + ThirtyTwo::kBytes <= values; v += ThirtyTwo::kBytes)
      ThirtyTwo::Store(out + v, run(ThirtyTwo{}, v));
#endif
    for (; v + Sixteen::kBytes <= values; v += Sixteen::kBytes) Sixteen::Store(out + v, run(Sixteen{}, v));
    if (v == values) continue;
    // The last few values again with those before them, else through zero-padded copies.
    if (values >= Sixteen::kBytes) {
      Sixteen::Store(out + values - Sixteen::kBytes, run(Sixteen{}, values - Sixteen::kBytes));
      continue;
    }
    ExactSums<Sixteen> sums;
    const std::size_t rest = std::size_t(values - v);
    for (int k = 0; k < n; k += 2) {
      std::uint8_t a[16] = {}, b[16] = {};
      std::memcpy(a, p.in + taps[k].index * p.in_step + v, rest);
      if (k + 1 < n) std::memcpy(b, p.in + taps[k + 1].index * p.in_step + v, rest);
      sums.Add(a, b, Sixteen::Set(PairWeights(taps, k, n)));
    }
    std::uint8_t result[16];
    Sixteen::Store(result, sums.Quotients(divisor));
    std::memcpy(out + v, result, rest);
  }
  return true;
}

}  // namespace
}  // namespace rip
