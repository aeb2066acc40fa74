// Lab rows from RGB rows in single-precision lanes. The double-precision formula costs three
// cube roots a pixel, so a row goes through the same formula in single precision, and only a
// value that lands near a rounding boundary is worked out again by the double formula. The
// single-precision error stays far inside the margin, so every byte is that of LabFromRgb; a
// test holds the two to each other over every 24-bit colour.
//
// The loop is a template over the compiler's vector types, so that the baseline unit and the
// unit built for AVX2 each make it for their own registers. Everything here has internal
// linkage: the linker can never hand one unit's code to the other.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/color/color_formulas.h"

// The lanes never cross a call boundary between units (everything here is internal), so the
// note that 32-byte values pass differently without AVX does not concern them.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace rip::color {
namespace {  // NOLINT: each unit keeps its own copy, compiled for its own processor

// Over every 24-bit colour the single-precision values stay within 2e-4 of the double ones (a
// test holds every colour); a value closer than this margin to a half goes to the double
// formula.
constexpr float kLabMargin = 5.0e-4f;

template <class Floats, class Ints>
struct LabLanes {
  static constexpr int kLanes = sizeof(Floats) / sizeof(float);
  // The pixels of a row go in blocks: their linear values first, then the lanes, whose groups
  // do not wait on one another, then the bytes.
  static constexpr int kBlock = 64;
  static constexpr float kDelta = 6.0f / 29.0f;
  static constexpr float kKnee = kDelta * kDelta * kDelta;

  [[gnu::always_inline]] static Floats Splat(float v) { return Floats{} + v; }
  [[gnu::always_inline]] static Ints SplatInt(std::int32_t v) { return Ints{} + v; }

  // cond ? a : b in each lane, for a mask of all ones or all zeros: one blend, or a minimum
  // or maximum where the choice follows a comparison of the two.
  [[gnu::always_inline]] static Floats Select(Ints cond, Floats a, Floats b) { return cond ? a : b; }
  [[gnu::always_inline]] static Ints SelectInt(Ints cond, Ints a, Ints b) { return cond ? a : b; }

  // Each step below runs over kChains groups of lanes side by side: the groups do not wait on
  // one another, so their long chains of products overlap.
  static constexpr int kChains = 2;
  // Plain arrays in local structs: the unit built for AVX2 makes no copy of a library template
  // that the linker could share with the baseline code.
  struct Chains {
    Floats v[kChains];
    Floats& operator[](int j) { return v[j]; }
    const Floats& operator[](int j) const { return v[j]; }
  };
  struct IntChains {
    Ints v[kChains];
    Ints& operator[](int j) { return v[j]; }
    const Ints& operator[](int j) const { return v[j]; }
  };

  // The cube root of t for t from the knee to a little over 1: a guess from the exponent bits
  // (a third of the exponent, negated), three Newton steps on the inverse root, which need no
  // division, then t r^2. A step r (4 - t r^3) / 3 is taken as 4r/3 - (t/3) r^4: three
  // products deep instead of five.
  [[gnu::always_inline]] static Chains CubeRoot(const Chains& t) {
    Chains r, t_third;
#pragma GCC unroll 4
    for (int j = 0; j < kChains; ++j) {
      const Ints bits = reinterpret_cast<Ints>(t[j]);
      const Ints third =
          __builtin_convertvector(__builtin_convertvector(bits, Floats) * Splat(1.0f / 3.0f), Ints);
      r[j] = reinterpret_cast<Floats>(SplatInt(0x54a2fa8c) - third);
      t_third[j] = t[j] * Splat(1.0f / 3.0f);
    }
#pragma GCC unroll 4
    for (int step = 0; step < 3; ++step) {
#pragma GCC unroll 4
      for (int j = 0; j < kChains; ++j) {
        const Floats square = r[j] * r[j];
        r[j] = r[j] * Splat(4.0f / 3.0f) - t_third[j] * (square * square);
      }
    }
#pragma GCC unroll 4
    for (int j = 0; j < kChains; ++j) r[j] = t[j] * (r[j] * r[j]);
    return r;
  }

  [[gnu::always_inline]] static Chains F(const Chains& t) {
    Chains clamped, line;
    IntChains above;
#pragma GCC unroll 4
    for (int j = 0; j < kChains; ++j) {
      above[j] = t[j] > Splat(kKnee);
      clamped[j] = Select(above[j], t[j], Splat(kKnee));
      line[j] = t[j] * Splat(1.0f / (3.0f * kDelta * kDelta)) + Splat(4.0f / 29.0f);
    }
    Chains root = CubeRoot(clamped);
#pragma GCC unroll 4
    for (int j = 0; j < kChains; ++j) root[j] = Select(above[j], root[j], line[j]);
    return root;
  }

  // floor(w) held to 0..255 in each lane, for w = v + 0.5 (the half folded into the constants
  // of each value), and whether w lies within the margin of an integer.
  [[gnu::always_inline]] static Ints Round(Floats w, Ints& near) {
    // w is never negative: no lane needs a floor below zero
    const Ints n = __builtin_convertvector(w, Ints);
    const Floats fraction = w - __builtin_convertvector(n, Floats);
    near |= (fraction < Splat(kLabMargin)) | (fraction > Splat(1.0f - kLabMargin));
    const Ints low = SelectInt(n < SplatInt(0), SplatInt(0), n);
    return SelectInt(low > SplatInt(255), SplatInt(255), low);
  }

  // Lightness, a and b of each lane packed in the low three bytes of a word, and the lanes
  // that need the double formula.
  [[gnu::always_inline]] static void Lab(const Chains& r, const Chains& g, const Chains& b, IntChains& packed,
                                         IntChains& near) {
    Chains tx, ty, tz;
#pragma GCC unroll 4
    for (int j = 0; j < kChains; ++j) {
      // X and Z come already divided by the white point's.
      tx[j] = Splat(0.4124564f / 0.95047f) * r[j] + Splat(0.3575761f / 0.95047f) * g[j] +
              Splat(0.1804375f / 0.95047f) * b[j];
      ty[j] = Splat(0.2126729f) * r[j] + Splat(0.7151522f) * g[j] + Splat(0.0721750f) * b[j];
      tz[j] = Splat(0.0193339f / 1.08883f) * r[j] + Splat(0.1191920f / 1.08883f) * g[j] +
              Splat(0.9503041f / 1.08883f) * b[j];
    }
    const Chains fx = F(tx), fy = F(ty), fz = F(tz);
#pragma GCC unroll 4
    for (int j = 0; j < kChains; ++j) {
      near[j] = Ints{};
      // (116 fy - 16) 2.55 + 0.5, 500 (fx - fy) + 128.5 and 200 (fy - fz) + 128.5.
      const Ints l = Round(Splat(116.0f * 2.55f) * fy[j] - Splat(16.0f * 2.55f - 0.5f), near[j]);
      const Ints a = Round(Splat(500.0f) * (fx[j] - fy[j]) + Splat(128.5f), near[j]);
      const Ints bb = Round(Splat(200.0f) * (fy[j] - fz[j]) + Splat(128.5f), near[j]);
      packed[j] = l | (a << 8) | (bb << 16);
    }
  }

  // Up to a block of pixels; all are read before any is written.
  static void Block(std::uint8_t* lab, const std::uint8_t* bgr, int count) {
    const float* lin = SrgbLinearFloats();
    std::uint8_t in[3 * kBlock];
    if (count == kBlock) {
      std::memcpy(in, bgr, sizeof in);
    } else {
      std::memset(in, 0, sizeof in);
      std::memcpy(in, bgr, static_cast<std::size_t>(3 * count));
    }
    // Plain loads from the table: a gather of eight lanes measured slower than these.
    alignas(32) float r[kBlock], g[kBlock], b[kBlock];
    for (int i = 0; i < kBlock; ++i) {
      b[i] = lin[in[3 * i]];
      g[i] = lin[in[3 * i + 1]];
      r[i] = lin[in[3 * i + 2]];
    }
    alignas(32) std::uint32_t packed[kBlock];
    Ints near{};
    alignas(32) std::int32_t near_lanes[kBlock];
    for (int k = 0; k < kBlock; k += kLanes * kChains) {
      Chains rv, gv, bv;
      std::memcpy(rv.v, r + k, sizeof rv.v);
      std::memcpy(gv.v, g + k, sizeof gv.v);
      std::memcpy(bv.v, b + k, sizeof bv.v);
      IntChains v, group_near;
      Lab(rv, gv, bv, v, group_near);
      std::memcpy(packed + k, v.v, sizeof v.v);
      std::memcpy(near_lanes + k, group_near.v, sizeof group_near.v);
      for (int j = 0; j < kChains; ++j) near |= group_near[j];
    }
    // The block's bytes gather in a buffer of their own, then go out in one copy.
    alignas(32) std::uint8_t out[3 * kBlock + 16];
    if constexpr (kLanes == 8) {
      // Each half of the register holds four pixels; a byte shuffle within each half drops
      // their fourth bytes, and each half is stored whole, its last four bytes overwritten by
      // the next store.
      using Bytes = std::uint8_t __attribute__((vector_size(32)));
      for (int k = 0; k < kBlock; k += kLanes) {
        Ints words;
        std::memcpy(&words, packed + k, sizeof words);
        const Bytes all = reinterpret_cast<Bytes>(words);
        const Bytes bytes =
            __builtin_shufflevector(all, all, 0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 0, 0, 0, 0, 16, 17, 18,
                                    20, 21, 22, 24, 25, 26, 28, 29, 30, 16, 16, 16, 16);
        std::memcpy(out + 3 * k, &bytes, 16);
        std::memcpy(out + 3 * k + 12, reinterpret_cast<const std::uint8_t*>(&bytes) + 16, 16);
      }
    } else {
      // Four bytes a pixel, the fourth overwritten by the next pixel.
      for (int i = 0; i < kBlock; ++i) std::memcpy(out + 3 * i, packed + i, 4);
    }
    if (count == kBlock)
      std::memcpy(lab, out, 3 * kBlock);  // a copy of known size, made without a call
    else
      std::memcpy(lab, out, static_cast<std::size_t>(3 * count));
    bool any = false;
    for (int i = 0; i < kLanes; ++i) any = any || near[i] != 0;
    if (!any) return;
    for (int i = 0; i < count; ++i) {
      if (!near_lanes[i]) continue;
      const color::Lab exact = LabFromRgb({in[3 * i + 2], in[3 * i + 1], in[3 * i]});
      lab[3 * i] = static_cast<std::uint8_t>(exact.lightness);
      lab[3 * i + 1] = static_cast<std::uint8_t>(exact.a);
      lab[3 * i + 2] = static_cast<std::uint8_t>(exact.b);
    }
  }

  static void Row(std::uint8_t* lab, const std::uint8_t* bgr, std::int32_t count) noexcept {
    for (std::int32_t i = 0; i < count; i += kBlock) {
      const int n = count - i < kBlock ? count - i : kBlock;
      Block(lab + std::ptrdiff_t{3} * i, bgr + std::ptrdiff_t{3} * i, n);
    }
  }
};

}  // namespace
}  // namespace rip::color
