// The per-byte raster operations, each written once for a single value and for a register of
// sixteen 16-bit lanes alike, and the loop that runs one over a run of bytes. The operators take
// the channel's maximum too, so the 16-bit kernels are made from the same formulas on single
// values. This header is compiled by the baseline kernels and by the AVX2 unit; everything here
// has internal linkage, so the linker can never hand one unit's code to the other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "core/tables.h"
#include "rip/rop.h"
#include "rop/byte_run_table.h"
#include "rop/kernel_types.h"

// The lanes never cross a call boundary between units (every function here is internal), so
// the note that 32-byte values pass differently without AVX does not concern them.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace rip {
namespace {  // NOLINT: each kernel unit keeps its own copy, compiled for its own processor

using Lanes = std::uint16_t __attribute__((vector_size(32)));
using LaneMask = std::int16_t __attribute__((vector_size(32)));
using Bytes16 = std::uint8_t __attribute__((vector_size(16)));
inline constexpr std::size_t kLaneCount = 16;
// Thirty-two byte lanes, for the codes that need no product: no widening at all.
using ByteLanes = std::uint8_t __attribute__((vector_size(32)));
using ByteLaneMask = std::int8_t __attribute__((vector_size(32)));
inline constexpr std::size_t kByteLaneCount = 32;

// The largest value of a byte channel. The operators take the channel's maximum as a template
// argument, so that the 16-bit kernels are made from them too (65535, on 32-bit values).
inline constexpr int kByteMax = 255;
inline constexpr int kWordMax = 65535;

// A value with the type of x: works for single values and for lanes.
template <class T>
constexpr T K(int v) {
  if constexpr (std::is_arithmetic_v<T>)
    return static_cast<T>(v);
  else if constexpr (std::is_same_v<T, ByteLanes>)
    return T{} + static_cast<std::uint8_t>(v);
  else
    return T{} + static_cast<std::uint16_t>(v);
}

// cond ? a : b, for a bool or a lane mask.
template <class T>
requires std::is_arithmetic_v<T>
constexpr T Select(bool cond, T a, T b) { return cond ? a : b; }
inline Lanes Select(LaneMask cond, Lanes a, Lanes b) {
  const Lanes m = reinterpret_cast<Lanes>(cond);
  return (a & m) | (b & ~m);
}

inline ByteLanes Select(ByteLaneMask cond, ByteLanes a, ByteLanes b) {
  const ByteLanes m = reinterpret_cast<ByteLanes>(cond);
  return (a & m) | (b & ~m);
}

template <class T>
constexpr T Min(T a, T b) {
  return Select(a < b, a, b);
}
template <class T>
constexpr T Max(T a, T b) {
  return Select(a > b, a, b);
}

// The division table's entry: 0 at 0, else min(255, (x - 1) / 254). The compiler turns the
// constant division into a multiply-high in both forms; tests hold it to the table.
template <class T>
constexpr T Div255(T x) {
  return Min<T>((Max<T>(x, K<T>(1)) - 1) / 254, K<T>(255));
}

// The two quotients of the formulas: a product of two channel values over the maximum, and a
// value weighed by a coverage byte over 255. Bytes take the division table's entry for both;
// 16-bit channels the quotients without a division.
template <int kMax, class T>
constexpr T DivMax(T x) {
  static_assert(kMax == kByteMax || kMax == kWordMax);
  if constexpr (kMax == kByteMax)
    return Div255<T>(x);
  else
    return FastDiv65535(x);
}
template <int kMax, class T>
constexpr T DivCoverage(T x) {
  if constexpr (kMax == kByteMax)
    return Div255<T>(x);
  else
    return FastDiv255(x);
}

// R weighed toward d by the coverage byte c: t[R c + d (255 - c)].
template <class T, int kMax = kByteMax>
constexpr T Blend(T d, T r, T c) {
  return DivCoverage<kMax>(r * c + d * (K<T>(255) - c));
}

// d - s where d >= s is not known: the distance.
template <class T>
constexpr T AbsDiff(T a, T b) {
  return Select(a > b, a - b, b - a);
}
// max(a - b, 0) without going below zero on unsigned lanes.
template <class T>
constexpr T SubFloor(T a, T b) {
  return Select(a > b, a - b, K<T>(0));
}

// An operator: Plain<T, kMax>(d, s) is the result R; Cover<T, kMax>(d, s, c) the coverage
// form, by default the blend of R. kLanes says the formula also runs on lanes; the others
// (those that divide by a variable or read a table) run only on single values.
struct BlendCover {
  static constexpr bool kLanes = true;
  static constexpr bool kByteLanes = false;
};
// The plain result never leaves 0..255 on the way, so it runs on byte lanes as it stands.
struct ByteWise : BlendCover {
  static constexpr bool kByteLanes = true;
};
struct SingleValues {
  static constexpr bool kLanes = false;
  static constexpr bool kByteLanes = false;
};

struct OpCopy : ByteWise {
  template <class T, int kMax = kByteMax>
  static constexpr T Plain(T, T s) {
    return s;
  }
};
struct OpAnd : ByteWise {
  template <class T, int kMax = kByteMax>
  static constexpr T Plain(T d, T s) {
    return d & s;
  }
};
struct OpOr : ByteWise {
  template <class T, int kMax = kByteMax>
  static constexpr T Plain(T d, T s) {
    return d | s;
  }
};
struct OpXor : ByteWise {
  template <class T, int kMax = kByteMax>
  static constexpr T Plain(T d, T s) {
    return d ^ s;
  }
};
struct OpAndNot : ByteWise {
  template <class T, int kMax = kByteMax>
  static constexpr T Plain(T d, T s) {
    return d & (K<T>(kMax) - s);
  }
};
struct OpInvertDestination : ByteWise {
  template <class T, int kMax = kByteMax>
  static constexpr T Plain(T d, T) {
    return K<T>(kMax) - d;
  }
};
struct OpInvertSource : ByteWise {
  template <class T, int kMax = kByteMax>
  static constexpr T Plain(T, T s) {
    return K<T>(kMax) - s;
  }
};
// Coverage scales the source term first, then applies the plain rule.
struct OpAdd : ByteWise {
  template <class T, int kMax = kByteMax>
  static constexpr T Plain(T d, T s) {
    if constexpr (std::is_same_v<T, ByteLanes>)
      return Select(d + s < d, K<T>(255), d + s);  // the byte wrapped: saturate
    else
      return Min<T>(d + s, K<T>(kMax));
  }
  template <class T, int kMax = kByteMax>
  static constexpr T Cover(T d, T s, T c) {
    return Min<T>(d + DivCoverage<kMax>(s * c), K<T>(kMax));
  }
};
struct OpAddMinus255 : BlendCover {
  template <class T, int kMax = kByteMax>
  static constexpr T Plain(T d, T s) {
    return SubFloor<T>(d + s, K<T>(kMax));
  }
  template <class T, int kMax = kByteMax>
  static constexpr T Cover(T d, T s, T c) {
    return SubFloor<T>(d, DivCoverage<kMax>((K<T>(kMax) - s) * c));
  }
};
struct OpMultiply : BlendCover {
  template <class T, int kMax = kByteMax>
  static constexpr T Plain(T d, T s) {
    return DivMax<kMax>(d * s);
  }
};
// The coverage form moves toward the unclamped quotient in one division, then clamps.
struct OpDivide : SingleValues {
  template <class T, int kMax = kByteMax>
  static constexpr T Plain(T d, T s) {
    return s == 0 ? K<T>(kMax) : Min<T>(K<T>(kMax) * d / s, K<T>(kMax));
  }
  template <class T, int kMax = kByteMax>
  static constexpr T Cover(T d, T s, T c) {
    static_assert(kMax == kByteMax, "the 16-bit divide blends its quotient");
    if (s == 0) return d + (255 - d) * c / 255;
    return Min<T>(d + (255 - s) * c * d / (255 * s), 255);
  }
};
struct OpLighten : ByteWise {
  template <class T, int kMax = kByteMax>
  static constexpr T Plain(T d, T s) {
    return Max<T>(d, s);
  }
  template <class T, int kMax = kByteMax>
  static constexpr T Cover(T d, T s, T c) {
    return Max<T>(d, Blend<T, kMax>(d, s, c));
  }
};
struct OpDarken : ByteWise {
  template <class T, int kMax = kByteMax>
  static constexpr T Plain(T d, T s) {
    return Min<T>(d, s);
  }
  template <class T, int kMax = kByteMax>
  static constexpr T Cover(T d, T s, T c) {
    return Min<T>(d, Blend<T, kMax>(d, s, c));
  }
};
struct OpDifference : ByteWise {
  template <class T, int kMax = kByteMax>
  static constexpr T Plain(T d, T s) {
    return AbsDiff<T>(d, s);
  }
  template <class T, int kMax = kByteMax>
  static constexpr T Cover(T d, T s, T c) {
    return AbsDiff<T>(d, DivCoverage<kMax>(s * c));
  }
};
struct OpSubtract : ByteWise {
  template <class T, int kMax = kByteMax>
  static constexpr T Plain(T d, T s) {
    return SubFloor<T>(d, s);
  }
  template <class T, int kMax = kByteMax>
  static constexpr T Cover(T d, T s, T c) {
    return SubFloor<T>(d, DivCoverage<kMax>(s * c));
  }
};
struct OpMultiplyInverted : BlendCover {
  template <class T, int kMax = kByteMax>
  static constexpr T Plain(T d, T s) {
    return DivMax<kMax>(d * (K<T>(kMax) - s));
  }
};
// Where the coverage is low the source comes in; the plain slot does nothing.
struct OpCopyInvertedCoverage : BlendCover {
  template <class T, int kMax = kByteMax>
  static constexpr T Plain(T d, T) {
    return d;
  }
  template <class T, int kMax = kByteMax>
  static constexpr T Cover(T d, T s, T c) {
    return Blend<T, kMax>(s, d, c);
  }
};
struct OpScreen : BlendCover {
  template <class T, int kMax = kByteMax>
  static constexpr T Plain(T d, T s) {
    return K<T>(kMax) - DivMax<kMax>((K<T>(kMax) - d) * (K<T>(kMax) - s));
  }
};
// Overlay branches on the destination, hard light on the source; 2x stays below the maximum.
struct OpOverlay : BlendCover {
  template <class T, int kMax = kByteMax>
  static constexpr T Plain(T d, T s) {
    return Select(d < K<T>((kMax + 1) / 2), DivMax<kMax>(d * 2 * s),
                  K<T>(kMax) - DivMax<kMax>((K<T>(kMax) - d) * 2 * (K<T>(kMax) - s)));
  }
};
struct OpHardLight : BlendCover {
  template <class T, int kMax = kByteMax>
  static constexpr T Plain(T d, T s) {
    return Select(s < K<T>((kMax + 1) / 2), DivMax<kMax>(s * 2 * d),
                  K<T>(kMax) - DivMax<kMax>((K<T>(kMax) - s) * 2 * (K<T>(kMax) - d)));
  }
};
struct OpExclusion : BlendCover {
  template <class T, int kMax = kByteMax>
  static constexpr T Plain(T d, T s) {
    return DivMax<kMax>(s * (K<T>(kMax) - d) + d * (K<T>(kMax) - s));
  }
};
struct OpColorDodge : SingleValues {
  template <class T, int kMax = kByteMax>
  static constexpr T Plain(T d, T s) {
    if (d + s >= K<T>(kMax + 1)) return K<T>(kMax);
    if (d == 0 || s == 0) return d;
    return K<T>(kMax + 1) * d / (K<T>(kMax + 1) - s);
  }
};
struct OpColorBurn : SingleValues {
  template <class T, int kMax = kByteMax>
  static constexpr T Plain(T d, T s) {
    const T dd = K<T>(kMax) - d, ss = K<T>(kMax) - s;
    if (dd + ss >= K<T>(kMax + 1)) return K<T>(0);
    if (dd == 0 || ss == 0) return d;
    return K<T>(kMax) - K<T>(kMax + 1) * dd / (K<T>(kMax + 1) - ss);
  }
};

// The coverage form of an operator on any value type: its own, else the blend of its result.
template <class Op, int kMax = kByteMax, class T>
constexpr T Covered(T d, T s, T c) {
  if constexpr (requires { Op::template Cover<T, kMax>(d, s, c); })
    return Op::template Cover<T, kMax>(d, s, c);
  else
    return Blend<T, kMax>(d, Op::template Plain<T, kMax>(d, s), c);
}
// Both forms on byte values.
template <class Op>
constexpr int PlainOf(int d, int s) {
  return Op::template Plain<int>(d, s);
}
template <class Op>
constexpr int CoverOf(int d, int s, int c) {
  return Covered<Op>(d, s, c);
}

// The square-root branch reads the shared table; the square branch is t[d d] itself.
struct OpSoftLight : SingleValues {
  template <class T, int kMax = kByteMax>
  static T Plain(T d, T s) {
    static_assert(kMax == kByteMax, "the 16-bit soft light has a rule of its own");
    if (s < 128) return Div255(2 * s * d + (255 - 2 * s) * Div255(d * d));
    const int a = 129 * (s - 128) / 64;
    return Div255(a * Sqrt255Table()[d] + (255 - a) * d);
  }
};

// An operator worked on the amount of light, max - x, of ink values, coverage form
// included: the CMYK meaning of add, subtract, divide and the multiplies.
template <class Op>
struct OnLight {
  static constexpr bool kLanes = Op::kLanes;
  static constexpr bool kByteLanes = false;
  template <class T, int kMax = kByteMax>
  static constexpr T Plain(T d, T s) {
    return K<T>(kMax) - Op::template Plain<T, kMax>(K<T>(kMax) - d, K<T>(kMax) - s);
  }
  template <class T, int kMax = kByteMax>
  static constexpr T Cover(T d, T s, T c) {
    return K<T>(kMax) - Covered<Op, kMax>(K<T>(kMax) - d, K<T>(kMax) - s, c);
  }
};

// The operator of a per-byte code, or void where the code is not one. This is the one list
// of the byte operations: every table that runs a code byte by byte finds it here.
template <int kCode>
struct ByteOpOf {
  using type = void;
};
#define RIP_BYTE_OP(code, op) \
  template <>                 \
  struct ByteOpOf<code> {     \
    using type = op;          \
  }
RIP_BYTE_OP(kRopCopy, OpCopy);
RIP_BYTE_OP(kRopAnd, OpAnd);
RIP_BYTE_OP(kRopOr, OpOr);
RIP_BYTE_OP(kRopXor, OpXor);
RIP_BYTE_OP(kRopAndNot, OpAndNot);
RIP_BYTE_OP(kRopInvertDestination, OpInvertDestination);
RIP_BYTE_OP(kRopInvertSource, OpInvertSource);
RIP_BYTE_OP(kRopAdd, OpAdd);
RIP_BYTE_OP(kRopAddMinus255, OpAddMinus255);
RIP_BYTE_OP(kRopMultiply, OpMultiply);
RIP_BYTE_OP(kRopDivide, OpDivide);
RIP_BYTE_OP(kRopLighten, OpLighten);
RIP_BYTE_OP(kRopDarken, OpDarken);
RIP_BYTE_OP(kRopDifference, OpDifference);
RIP_BYTE_OP(kRopSubtract, OpSubtract);
RIP_BYTE_OP(kRopMultiplyInverted, OpMultiplyInverted);
RIP_BYTE_OP(kRopCopyInvertedCoverage, OpCopyInvertedCoverage);
RIP_BYTE_OP(kRopScreen, OpScreen);
RIP_BYTE_OP(kRopOverlay, OpOverlay);
RIP_BYTE_OP(kRopHardLight, OpHardLight);
RIP_BYTE_OP(kRopColorDodge, OpColorDodge);
RIP_BYTE_OP(kRopColorBurn, OpColorBurn);
RIP_BYTE_OP(kRopExclusion, OpExclusion);
RIP_BYTE_OP(kRopSoftLight, OpSoftLight);
RIP_BYTE_OP(kLightAdd, OnLight<OpAdd>);
RIP_BYTE_OP(kLightAddMinus255, OnLight<OpAddMinus255>);
RIP_BYTE_OP(kLightDivide, OnLight<OpDivide>);
RIP_BYTE_OP(kLightMultiplyInverted, OnLight<OpMultiplyInverted>);
RIP_BYTE_OP(kLightMultiply, OnLight<OpMultiply>);
#undef RIP_BYTE_OP

// Whether a code (below kRopCodeCount) is one of the byte operations.
constexpr bool IsByteOperation(int code) {
  return [code]<int... kCodes>(std::integer_sequence<int, kCodes...>) {
    return ((code == kCodes && !std::is_void_v<typename ByteOpOf<kCodes>::type>) || ...);
  }
  (std::make_integer_sequence<int, kRopCodeCount>{});
}

// The byte operation that serves a code on layouts of independent channels (grey, and one
// channel of an interleaved image): the operation itself; the lightness multiply multiplies,
// channel 0 and dissolve copy (dissolve's coverage form draws at random); -1 for the codes
// that leave such a layout alone.
constexpr int ChannelOperation(int code) {
  if (code == kRopMultiplyLightness) return kRopMultiply;
  if (code == kRopChannel0 || code == kRopDissolve) return kRopCopy;
  return IsByteOperation(code) ? code : -1;
}

inline Lanes LoadLanes(const std::uint8_t* p) {
  Bytes16 b;
  std::memcpy(&b, p, sizeof b);
  return __builtin_convertvector(b, Lanes);
}
inline void StoreLanes(std::uint8_t* p, Lanes v) {
  const Bytes16 b = __builtin_convertvector(v, Bytes16);
  std::memcpy(p, &b, sizeof b);
}

// The coverage form over the first kSize (at most sixteen) bytes at d, s and cov, in the low
// lanes; the bytes past kSize are left unread.
template <class Op, std::size_t kSize>
Bytes16 CoveredPiece(const std::uint8_t* d, const std::uint8_t* s, const std::uint8_t* cov) {
  static_assert(kSize <= sizeof(Bytes16));
  Bytes16 dv{}, sv{}, cv{};
  std::memcpy(&dv, d, kSize);
  std::memcpy(&sv, s, kSize);
  std::memcpy(&cv, cov, kSize);
  const Lanes r = Covered<Op>(__builtin_convertvector(dv, Lanes), __builtin_convertvector(sv, Lanes),
                              __builtin_convertvector(cv, Lanes));
  return __builtin_convertvector(r, Bytes16);
}

// The coverage form over n bytes by lanes alone: the run's last piece is worked out from the
// bytes as they stand before anything is stored, so it may overlap the pieces before it (the
// bytes both write come out the same) and the run's end needs no byte loop. The fringes of
// anti-aliased figures are mostly such short runs.
template <class Op>
void CoveredRunByLanes(std::uint8_t* d, const std::uint8_t* s, const std::uint8_t* cov, std::size_t n) {
  const auto both = [&]<std::size_t kSize>(std::integral_constant<std::size_t, kSize>) {
    const Bytes16 first = CoveredPiece<Op, kSize>(d, s, cov);
    const Bytes16 last = CoveredPiece<Op, kSize>(d + n - kSize, s + n - kSize, cov + n - kSize);
    std::memcpy(d, &first, kSize);
    std::memcpy(d + n - kSize, &last, kSize);
  };
  if (n >= kLaneCount) {
    const Bytes16 last =
        CoveredPiece<Op, kLaneCount>(d + n - kLaneCount, s + n - kLaneCount, cov + n - kLaneCount);
    for (std::size_t i = 0; i + kLaneCount <= n; i += kLaneCount)
      StoreLanes(d + i, Covered<Op>(LoadLanes(d + i), LoadLanes(s + i), LoadLanes(cov + i)));
    std::memcpy(d + n - kLaneCount, &last, kLaneCount);
  } else if (n >= 8) {
    both(std::integral_constant<std::size_t, 8>{});
  } else if (n >= 4) {
    both(std::integral_constant<std::size_t, 4>{});
  } else if (n >= 2) {
    both(std::integral_constant<std::size_t, 2>{});
  } else if (n == 1) {
    d[0] = static_cast<std::uint8_t>(CoverOf<Op>(d[0], s[0], cov[0]));
  }
}

// A run of n bytes: d[i] = op(d[i], s[i]) under the coverage byte cov[i] when cov is given.
// s and cov may alias d, byte for byte. The lanes take sixteen bytes a step and single values
// the rest, so both halves give the same bytes.
template <class Op, bool kVector>
void ByteRun(std::uint8_t* d, const std::uint8_t* s, const std::uint8_t* cov, std::size_t n) {
  std::size_t i = 0;
  if constexpr (kVector && Op::kLanes) {
    if (cov) {
      CoveredRunByLanes<Op>(d, s, cov, n);
      return;
    } else if constexpr (Op::kByteLanes) {
      for (; i + kByteLaneCount <= n; i += kByteLaneCount) {
        ByteLanes dv, sv;
        std::memcpy(&dv, d + i, sizeof dv);
        std::memcpy(&sv, s + i, sizeof sv);
        dv = Op::template Plain<ByteLanes>(dv, sv);
        std::memcpy(d + i, &dv, sizeof dv);
      }
    } else {
      for (; i + kLaneCount <= n; i += kLaneCount)
        StoreLanes(d + i, Op::template Plain<Lanes>(LoadLanes(d + i), LoadLanes(s + i)));
    }
  }
  if (cov) {
    for (; i < n; ++i) d[i] = static_cast<std::uint8_t>(CoverOf<Op>(d[i], s[i], cov[i]));
  } else {
    for (; i < n; ++i) d[i] = static_cast<std::uint8_t>(PlainOf<Op>(d[i], s[i]));
  }
}

// Spreading one coverage byte over the channels of its pixel is a byte shuffle that the
// compiler does not find in the plain loop, so the lanes spell it out: sixteen pixels a step.
template <int kChannels>
void SpreadSixteen(std::uint8_t* out, const std::uint8_t* coverage) {
  Bytes16 c;
  std::memcpy(&c, coverage, sizeof c);
  Bytes16 parts[kChannels];
  if constexpr (kChannels == 3) {
    parts[0] = __builtin_shufflevector(c, c, 0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5);
    parts[1] = __builtin_shufflevector(c, c, 5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10);
    parts[2] = __builtin_shufflevector(c, c, 10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15);
  } else {
    parts[0] = __builtin_shufflevector(c, c, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3);
    parts[1] = __builtin_shufflevector(c, c, 4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7);
    parts[2] = __builtin_shufflevector(c, c, 8, 8, 8, 8, 9, 9, 9, 9, 10, 10, 10, 10, 11, 11, 11, 11);
    parts[3] = __builtin_shufflevector(c, c, 12, 12, 12, 12, 13, 13, 13, 13, 14, 14, 14, 14, 15, 15, 15, 15);
  }
  std::memcpy(out, parts, sizeof parts);
}

template <int kChannels, bool kVector>
void SpreadCoverage(std::uint8_t* out, const std::uint8_t* coverage, std::size_t pixels) {
  if constexpr (kVector) {
    if (pixels >= 16) {
      std::size_t i = 0;
      for (; i + 16 <= pixels; i += 16) SpreadSixteen<kChannels>(out + i * kChannels, coverage + i);
      // The last step overlaps the one before; it writes the same bytes there.
      if (i < pixels) SpreadSixteen<kChannels>(out + (pixels - 16) * kChannels, coverage + pixels - 16);
      return;
    }
  }
  // One word of the coverage byte a pixel; on three bytes the next pixel writes over the
  // word's last byte, and the run's last pixel takes three.
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::uint32_t word = coverage[i] * 0x01010101u;
    if (kChannels == 4 || i + 1 < pixels)
      std::memcpy(out + i * kChannels, &word, 4);
    else
      std::memcpy(out + i * kChannels, &word, 3);
  }
}

// A short covered run of pixels, one pixel at a time on single values. Spreading the coverage
// and repeating the colour into buffers only to read them back as lanes costs more than the
// work itself on a run of a few pixels, and the lanes' loads then span several of the small
// stores just made, which the processor cannot forward; the fringes of anti-aliased figures
// are mostly such runs. The bytes are those of the single-value run over the spread buffers.
template <class Op, int kChannels>
void CoveredPixels(std::uint8_t* d, const std::uint8_t* s, std::size_t source_step, const std::uint8_t* cov,
                   std::size_t pixels) {
  for (std::size_t i = 0; i < pixels; ++i, d += kChannels, s += source_step) {
    const int c = cov[i];
    for (int k = 0; k < kChannels; ++k) d[k] = static_cast<std::uint8_t>(CoverOf<Op>(d[k], s[k], c));
  }
}

template <bool kVector>
constexpr ByteRunTable MakeByteRunTable() {
  ByteRunTable table{};
  table.spread3 = &SpreadCoverage<3, kVector>;
  table.spread4 = &SpreadCoverage<4, kVector>;
  [&]<int... kCodes>(std::integer_sequence<int, kCodes...>) {
    (
        [&] {
          using Op = typename ByteOpOf<kCodes>::type;
          if constexpr (!std::is_void_v<Op>) {
            table.run[kCodes] = &ByteRun<Op, kVector>;
            table.pixels3[kCodes] = &CoveredPixels<Op, 3>;
            table.pixels4[kCodes] = &CoveredPixels<Op, 4>;
          }
        }(),
        ...);
  }
  (std::make_integer_sequence<int, kByteRunCount>{});
  return table;
}

}  // namespace
}  // namespace rip
