// The vector kernels of the linear enlargement of 8-bit channels: exact integer sums of the two
// taps in 16-bit pairs, and their quotient by d through a single-precision reciprocal. Included
// by the resampling lanes' header, in both of its units; everything here has internal linkage.
//
// Why these are the plain pass's bytes. The plain pass writes truncate(v + 0.5) in single
// precision, v its double quotient num / d rounded to single. Let t = num / d + 1/2 and
// K = floor(t); t is a multiple of 1 / (2d).
// - The plain pass gives K for 8-bit channels while d < 2^15. Where t = K, num / d = K - 1/2
//   is exact in every format and so is the sum. Elsewhere t lies at least 1 / (2d) from
//   either integer beside it, and the plain value lies within 2^-17 + 2^-45 + 2^-17 of t (the
//   quotient below 256 rounded to double and then to single, the sum below 256 rounded), which
//   is less.
// - The lanes give K while d <= kLinearExactMost. Their value is y = num x R + c, rounded after
//   the product and after the sum (or once, fused), with R = 1 / d and c = 1/2 + 1/(4d) rounded
//   to single. R is within 2^-24 of 1 / d relatively and num / d <= 255, so num x R lies within
//   255 x 2^-24 of num / d; each rounding below 256 adds at most 2^-17, and c's at most
//   2^-25 + 2^-54: y lies within 511.5 x 2^-24 + 2^-54 of t + 1/(4d), less than 1/(4d) for
//   d <= 8192. As t + 1/(4d) - K lies within [1/(4d), 1 - 1/(4d)], y - K lies within (0, 1),
//   and the truncation is K.
// num is below 255 x 2^13 < 2^21 and the weights below 2^15, so the multiply-adds of signed
// 16-bit pairs are exact, and so is num's conversion to single precision. The values that no
// register takes are worked in integers: (2 num + d) / (2d) is K.
#pragma once

#include <emmintrin.h>

#include <cstdint>
#include <cstring>
#if defined(__AVX2__)
#include <immintrin.h>
#endif

#include "resample/resample_lane_table.h"

namespace rip {
namespace {  // NOLINT: each kernel unit keeps its own copy, compiled for its own processor

inline std::uint8_t LinearValue(int left, int right, std::int32_t weights, std::int32_t d) {
  const int num = left * (weights & 0xFFFF) + right * (weights >> 16);
  return std::uint8_t((2 * num + d) / (2 * d));
}

// Four exact numerators to their quotients.
inline __m128i LinearQuotients(__m128i num, const LinearDivisor& divisor) {
#if defined(__FMA__)
  const __m128 y =
      _mm_fmadd_ps(_mm_cvtepi32_ps(num), _mm_set1_ps(divisor.reciprocal), _mm_set1_ps(divisor.bias));
#else
  const __m128 y = _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(num), _mm_set1_ps(divisor.reciprocal)),
                              _mm_set1_ps(divisor.bias));
#endif
  return _mm_cvttps_epi32(y);
}

#if defined(__AVX2__)
inline __m256i LinearQuotients(__m256i num, const LinearDivisor& divisor) {
  const __m256 y = _mm256_fmadd_ps(_mm256_cvtepi32_ps(num), _mm256_set1_ps(divisor.reciprocal),
                                   _mm256_set1_ps(divisor.bias));
  return _mm256_cvttps_epi32(y);
}
#endif

// The operations of the rows' loop at one register width.
struct Sixteen {
  using V = __m128i;
  static constexpr std::int64_t kBytes = 16;
  static V Load(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const V*>(p)); }
  static void Store(std::uint8_t* p, V v) { _mm_storeu_si128(reinterpret_cast<V*>(p), v); }
  static V Set(std::int32_t w) { return _mm_set1_epi32(w); }
  static V Low(V a, V b) { return _mm_unpacklo_epi8(a, b); }
  static V High(V a, V b) { return _mm_unpackhi_epi8(a, b); }
  static V Madd(V a, V b) { return _mm_madd_epi16(a, b); }
  static V Add(V a, V b) { return _mm_add_epi32(a, b); }
  static V Pack(V q0, V q1, V q2, V q3) {
    return _mm_packus_epi16(_mm_packs_epi32(q0, q1), _mm_packs_epi32(q2, q3));
  }
  // The wider interleavings, for transposing bytes.
  static V Low16(V a, V b) { return _mm_unpacklo_epi16(a, b); }
  static V High16(V a, V b) { return _mm_unpackhi_epi16(a, b); }
  static V Low32(V a, V b) { return _mm_unpacklo_epi32(a, b); }
  static V High32(V a, V b) { return _mm_unpackhi_epi32(a, b); }
  static V Low64(V a, V b) { return _mm_unpacklo_epi64(a, b); }
  static V High64(V a, V b) { return _mm_unpackhi_epi64(a, b); }
};
#if defined(__AVX2__)
struct ThirtyTwo {
  using V = __m256i;
  static constexpr std::int64_t kBytes = 32;
  static V Load(const std::uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const V*>(p)); }
  static void Store(std::uint8_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<V*>(p), v); }
  static V Set(std::int32_t w) { return _mm256_set1_epi32(w); }
  static V Low(V a, V b) { return _mm256_unpacklo_epi8(a, b); }
  static V High(V a, V b) { return _mm256_unpackhi_epi8(a, b); }
  static V Madd(V a, V b) { return _mm256_madd_epi16(a, b); }
  static V Add(V a, V b) { return _mm256_add_epi32(a, b); }
  static V Pack(V q0, V q1, V q2, V q3) {
    return _mm256_packus_epi16(_mm256_packs_epi32(q0, q1), _mm256_packs_epi32(q2, q3));
  }
  static V Low16(V a, V b) { return _mm256_unpacklo_epi16(a, b); }
  static V High16(V a, V b) { return _mm256_unpackhi_epi16(a, b); }
  static V Low32(V a, V b) { return _mm256_unpacklo_epi32(a, b); }
  static V High32(V a, V b) { return _mm256_unpackhi_epi32(a, b); }
  static V Low64(V a, V b) { return _mm256_unpacklo_epi64(a, b); }
  static V High64(V a, V b) { return _mm256_unpackhi_epi64(a, b); }
};
#endif

// The bytes of the two rows interleaved, widened to pairs of words and multiplied by the
// weights; the packs at the end undo the interleaving, lane by lane. Answers where it stopped.
template <class L>
std::int64_t LinearRowsBy(std::uint8_t* out, const std::uint8_t* left, const std::uint8_t* right,
                          std::int32_t weights, std::int64_t b, std::int64_t bytes,
                          const LinearDivisor& divisor) {
  const typename L::V w = L::Set(weights), zero = L::Set(0);
  for (; b + L::kBytes <= bytes; b += L::kBytes) {
    const typename L::V l = L::Load(left + b), r = L::Load(right + b);
    const typename L::V low = L::Low(l, r), high = L::High(l, r);
    L::Store(out + b, L::Pack(LinearQuotients(L::Madd(L::Low(low, zero), w), divisor),
                              LinearQuotients(L::Madd(L::High(low, zero), w), divisor),
                              LinearQuotients(L::Madd(L::Low(high, zero), w), divisor),
                              LinearQuotients(L::Madd(L::High(high, zero), w), divisor)));
  }
  return b;
}

void LinearRows(std::uint8_t* out, const std::uint8_t* left, const std::uint8_t* right, std::int32_t weights,
                std::int64_t bytes, const LinearDivisor& divisor) {
  std::int64_t b = 0;
#if defined(__AVX2__)
  b = LinearRowsBy<ThirtyTwo>(out, left, right, weights, b, bytes, divisor);
#endif
  b = LinearRowsBy<Sixteen>(out, left, right, weights, b, bytes, divisor);
  for (; b < bytes; ++b) out[b] = LinearValue(left[b], right[b], weights, divisor.d);
}

#if defined(__AVX2__)
// A group at a time: its window's bytes shuffled into pairs of taps, widened to words and
// multiplied by the weights. A window that runs past the readable bytes is read from a
// zero-padded copy; a short last group writes only its own values.
void LinearLine(std::uint8_t* out, const std::uint8_t* in, const LinearGroup* groups, std::int64_t values,
                const LinearDivisor& divisor) {
  for (std::int64_t v = 0; v < values; v += 8, ++groups) {
    const LinearGroup& g = *groups;
    __m128i window;
    if (g.readable >= 16) {
      window = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + g.at));
    } else {
      std::uint8_t copy[16] = {};
      std::memcpy(copy, in + g.at, std::size_t(g.readable));
      window = _mm_loadu_si128(reinterpret_cast<const __m128i*>(copy));
    }
    const __m128i pairs =
        _mm_shuffle_epi8(window, _mm_loadu_si128(reinterpret_cast<const __m128i*>(g.order)));
    const __m256i num = _mm256_madd_epi16(_mm256_cvtepu8_epi16(pairs),
                                          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(g.weights)));
    const __m256i q = LinearQuotients(num, divisor);
    const __m128i words = _mm_packs_epi32(_mm256_castsi256_si128(q), _mm256_extracti128_si256(q, 1));
    const __m128i bytes = _mm_packus_epi16(words, words);
    if (values - v >= 8) {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + v), bytes);
    } else {
      std::uint8_t result[16];
      _mm_storeu_si128(reinterpret_cast<__m128i*>(result), bytes);
      std::memcpy(out + v, result, std::size_t(values - v));
    }
  }
}
#endif

}  // namespace
}  // namespace rip
