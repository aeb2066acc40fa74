// The per-byte raster operations, each written once for a single value (int) and for a
// register of sixteen 16-bit lanes alike, and the loop that runs one over a run of bytes.
// This header is the one corner of the library that knows about vector registers. It is
// included by the baseline kernels and by the AVX2 unit; everything here has internal
// linkage, so the linker can never hand one unit's code to the other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "core/tables.h"
#include "rip/rop.h"
#include "rop/byte_run_table.h"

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

// A value with the type of x: works for int and for lanes.
template <class T>
constexpr T K(int v) {
  if constexpr (std::is_same_v<T, int>)
    return v;
  else if constexpr (std::is_same_v<T, ByteLanes>)
    return T{} + static_cast<std::uint8_t>(v);
  else
    return T{} + static_cast<std::uint16_t>(v);
}

// cond ? a : b, for a bool or a lane mask.
constexpr int Select(bool cond, int a, int b) { return cond ? a : b; }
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

// R weighed toward d by the coverage c: t[R c + d (255 - c)].
template <class T>
constexpr T Blend(T d, T r, T c) {
  return Div255<T>(r * c + d * (K<T>(255) - c));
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

// An operator: Plain(d, s) is the result R; Cover(d, s, c) the coverage form, by default
// the blend of R. kLanes says the formula also runs on lanes; the others (those that divide
// by a variable or read a table) run only on single values.
struct BlendCover {
  static constexpr bool kLanes = true;
  static constexpr bool kByteLanes = false;
};
// The plain result never leaves 0..255 on the way, so it runs on byte lanes as it stands.
struct ByteWise : BlendCover {
  static constexpr bool kByteLanes = true;
};

struct OpCopy : ByteWise {
  template <class T>
  static constexpr T Plain(T, T s) {
    return s;
  }
};
struct OpAnd : ByteWise {
  template <class T>
  static constexpr T Plain(T d, T s) {
    return d & s;
  }
};
struct OpOr : ByteWise {
  template <class T>
  static constexpr T Plain(T d, T s) {
    return d | s;
  }
};
struct OpXor : ByteWise {
  template <class T>
  static constexpr T Plain(T d, T s) {
    return d ^ s;
  }
};
struct OpAndNot : ByteWise {
  template <class T>
  static constexpr T Plain(T d, T s) {
    return d & (K<T>(255) - s);
  }
};
struct OpInvertDestination : ByteWise {
  template <class T>
  static constexpr T Plain(T d, T) {
    return K<T>(255) - d;
  }
};
struct OpInvertSource : ByteWise {
  template <class T>
  static constexpr T Plain(T, T s) {
    return K<T>(255) - s;
  }
};
// Coverage scales the source term first, then applies the plain rule.
struct OpAdd : ByteWise {
  template <class T>
  static constexpr T Plain(T d, T s) {
    if constexpr (std::is_same_v<T, ByteLanes>)
      return Select(d + s < d, K<T>(255), d + s);  // the byte wrapped: saturate
    else
      return Min<T>(d + s, K<T>(255));
  }
  template <class T>
  static constexpr T Cover(T d, T s, T c) {
    return Min<T>(d + Div255<T>(s * c), K<T>(255));
  }
};
struct OpAddMinus255 : BlendCover {
  template <class T>
  static constexpr T Plain(T d, T s) {
    return SubFloor<T>(d + s, K<T>(255));
  }
  template <class T>
  static constexpr T Cover(T d, T s, T c) {
    return SubFloor<T>(d, Div255<T>((K<T>(255) - s) * c));
  }
};
struct OpMultiply : BlendCover {
  template <class T>
  static constexpr T Plain(T d, T s) {
    return Div255<T>(d * s);
  }
};
// The coverage form moves toward the unclamped quotient in one division, then clamps.
struct OpDivide {
  static constexpr bool kLanes = false;
  static constexpr int Plain(int d, int s) { return s == 0 ? 255 : Min(255 * d / s, 255); }
  static constexpr int Cover(int d, int s, int c) {
    if (s == 0) return d + (255 - d) * c / 255;
    return Min(d + (255 - s) * c * d / (255 * s), 255);
  }
};
struct OpLighten : ByteWise {
  template <class T>
  static constexpr T Plain(T d, T s) {
    return Max<T>(d, s);
  }
  template <class T>
  static constexpr T Cover(T d, T s, T c) {
    return Max<T>(d, Blend<T>(d, s, c));
  }
};
struct OpDarken : ByteWise {
  template <class T>
  static constexpr T Plain(T d, T s) {
    return Min<T>(d, s);
  }
  template <class T>
  static constexpr T Cover(T d, T s, T c) {
    return Min<T>(d, Blend<T>(d, s, c));
  }
};
struct OpDifference : ByteWise {
  template <class T>
  static constexpr T Plain(T d, T s) {
    return AbsDiff<T>(d, s);
  }
  template <class T>
  static constexpr T Cover(T d, T s, T c) {
    return AbsDiff<T>(d, Div255<T>(s * c));
  }
};
struct OpSubtract : ByteWise {
  template <class T>
  static constexpr T Plain(T d, T s) {
    return SubFloor<T>(d, s);
  }
  template <class T>
  static constexpr T Cover(T d, T s, T c) {
    return SubFloor<T>(d, Div255<T>(s * c));
  }
};
struct OpMultiplyInverted : BlendCover {
  template <class T>
  static constexpr T Plain(T d, T s) {
    return Div255<T>(d * (K<T>(255) - s));
  }
};
// Where the coverage is low the source comes in; the plain slot does nothing.
struct OpCopyInvertedCoverage : BlendCover {
  template <class T>
  static constexpr T Plain(T d, T) {
    return d;
  }
  template <class T>
  static constexpr T Cover(T d, T s, T c) {
    return Blend<T>(s, d, c);
  }
};
struct OpScreen : BlendCover {
  template <class T>
  static constexpr T Plain(T d, T s) {
    return K<T>(255) - Div255<T>((K<T>(255) - d) * (K<T>(255) - s));
  }
};
// Overlay branches on the destination, hard light on the source; 2x is at most 254.
struct OpOverlay : BlendCover {
  template <class T>
  static constexpr T Plain(T d, T s) {
    return Select(d < K<T>(128), Div255<T>(d * 2 * s),
                  K<T>(255) - Div255<T>((K<T>(255) - d) * 2 * (K<T>(255) - s)));
  }
};
struct OpHardLight : BlendCover {
  template <class T>
  static constexpr T Plain(T d, T s) {
    return Select(s < K<T>(128), Div255<T>(s * 2 * d),
                  K<T>(255) - Div255<T>((K<T>(255) - s) * 2 * (K<T>(255) - d)));
  }
};
struct OpExclusion : BlendCover {
  template <class T>
  static constexpr T Plain(T d, T s) {
    return Div255<T>(s * (K<T>(255) - d) + d * (K<T>(255) - s));
  }
};
struct OpColorDodge {
  static constexpr bool kLanes = false;
  static constexpr int Plain(int d, int s) {
    if (d + s >= 256) return 255;
    if (d == 0 || s == 0) return d;
    return 256 * d / (256 - s);
  }
  static constexpr int Cover(int d, int s, int c) { return Blend(d, Plain(d, s), c); }
};
struct OpColorBurn {
  static constexpr bool kLanes = false;
  static constexpr int Plain(int d, int s) {
    const int dd = 255 - d, ss = 255 - s;
    if (dd + ss >= 256) return 0;
    if (dd == 0 || ss == 0) return d;
    return 255 - 256 * dd / (256 - ss);
  }
  static constexpr int Cover(int d, int s, int c) { return Blend(d, Plain(d, s), c); }
};

template <class Op>
constexpr int PlainOf(int d, int s) {
  if constexpr (Op::kLanes)
    return Op::template Plain<int>(d, s);
  else
    return Op::Plain(d, s);
}
template <class Op>
constexpr int CoverOf(int d, int s, int c) {
  if constexpr (requires { Op::Cover(d, s, c); })
    return Op::Cover(d, s, c);
  else if constexpr (requires { Op::template Cover<int>(d, s, c); })
    return Op::template Cover<int>(d, s, c);
  else
    return Blend<int>(d, PlainOf<Op>(d, s), c);
}
template <class Op>
inline Lanes CoverLanes(Lanes d, Lanes s, Lanes c) {
  if constexpr (requires { Op::template Cover<Lanes>(d, s, c); })
    return Op::template Cover<Lanes>(d, s, c);
  else
    return Blend<Lanes>(d, Op::template Plain<Lanes>(d, s), c);
}

// The square-root branch reads the shared table; the square branch is t[d d] itself.
struct OpSoftLight {
  static constexpr bool kLanes = false;
  static int Plain(int d, int s) {
    if (s < 128) return Div255(2 * s * d + (255 - 2 * s) * Div255(d * d));
    const int a = 129 * (s - 128) / 64;
    return Div255(a * Sqrt255Table()[d] + (255 - a) * d);
  }
  static int Cover(int d, int s, int c) { return Blend(d, Plain(d, s), c); }
};

// An operator worked on the amount of light, 255 - x, of ink values, coverage form
// included: the CMYK meaning of add, subtract, divide and the multiplies.
template <class Op>
struct OnLight {
  static constexpr bool kLanes = Op::kLanes;
  static constexpr bool kByteLanes = false;
  template <class T>
  static constexpr T Plain(T d, T s) {
    if constexpr (std::is_same_v<T, int>)
      return 255 - PlainOf<Op>(255 - d, 255 - s);
    else
      return K<T>(255) - Op::template Plain<T>(K<T>(255) - d, K<T>(255) - s);
  }
  template <class T>
  static constexpr T Cover(T d, T s, T c) {
    if constexpr (std::is_same_v<T, int>)
      return 255 - CoverOf<Op>(255 - d, 255 - s, c);
    else
      return K<T>(255) - CoverLanes<Op>(K<T>(255) - d, K<T>(255) - s, c);
  }
};

// The operator of a per-byte code, or void where the code is not one.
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

inline Lanes LoadLanes(const std::uint8_t* p) {
  Bytes16 b;
  std::memcpy(&b, p, sizeof b);
  return __builtin_convertvector(b, Lanes);
}
inline void StoreLanes(std::uint8_t* p, Lanes v) {
  const Bytes16 b = __builtin_convertvector(v, Bytes16);
  std::memcpy(p, &b, sizeof b);
}

// A run of n bytes: d[i] = op(d[i], s[i]) under the coverage byte cov[i] when cov is given.
// s and cov may alias d. The lanes take sixteen bytes a step and single values the rest, so
// both halves give the same bytes.
template <class Op, bool kVector>
void ByteRun(std::uint8_t* d, const std::uint8_t* s, const std::uint8_t* cov, std::size_t n) {
  std::size_t i = 0;
  if constexpr (kVector && Op::kLanes) {
    if (cov) {
      for (; i + kLaneCount <= n; i += kLaneCount)
        StoreLanes(d + i, CoverLanes<Op>(LoadLanes(d + i), LoadLanes(s + i), LoadLanes(cov + i)));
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
template <int kChannels, bool kVector>
void SpreadCoverage(std::uint8_t* out, const std::uint8_t* coverage, std::size_t pixels) {
  std::size_t i = 0;
  if constexpr (kVector) {
    for (; i + 16 <= pixels; i += 16) {
      Bytes16 c;
      std::memcpy(&c, coverage + i, sizeof c);
      Bytes16 parts[kChannels];
      if constexpr (kChannels == 3) {
        parts[0] = __builtin_shufflevector(c, c, 0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5);
        parts[1] = __builtin_shufflevector(c, c, 5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10);
        parts[2] =
            __builtin_shufflevector(c, c, 10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15);
      } else {
        parts[0] = __builtin_shufflevector(c, c, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3);
        parts[1] = __builtin_shufflevector(c, c, 4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7);
        parts[2] = __builtin_shufflevector(c, c, 8, 8, 8, 8, 9, 9, 9, 9, 10, 10, 10, 10, 11, 11, 11, 11);
        parts[3] =
            __builtin_shufflevector(c, c, 12, 12, 12, 12, 13, 13, 13, 13, 14, 14, 14, 14, 15, 15, 15, 15);
      }
      std::memcpy(out + i * kChannels, parts, sizeof parts);
    }
  }
  for (; i < pixels; ++i)
    for (int k = 0; k < kChannels; ++k) out[i * kChannels + k] = coverage[i];
}

template <bool kVector>
constexpr ByteRunTable MakeByteRunTable() {
  ByteRunTable table{};
  table.spread3 = &SpreadCoverage<3, kVector>;
  table.spread4 = &SpreadCoverage<4, kVector>;
  [&]<int... kCodes>(std::integer_sequence<int, kCodes...>) {
    ((table.run[kCodes] =
          [] {
            using Op = typename ByteOpOf<kCodes>::type;
            if constexpr (std::is_void_v<Op>)
              return ByteRunFn{nullptr};
            else
              return ByteRunFn{&ByteRun<Op, kVector>};
          }()),
     ...);
  }
  (std::make_integer_sequence<int, kByteRunCount>{});
  return table;
}

}  // namespace
}  // namespace rip
