// CMYK rows from RGB rows in the compiler's vector lanes. An ink is RoundDiv(255 d, max), that
// is floor(n / 2max) with n = 510 d + max, below 2^17. Its single-precision quotient n x (1 /
// 2max) lies within 4e-5 of the true one; a quotient that is not whole lies at least 1 / 510
// from the next integer, so adding 1e-3 before cutting the fraction gives the floor in both
// cases. A test holds the lanes to the formula over every 24-bit colour.
//
// The loop is a template over the compiler's vector types, made by the baseline unit and by
// the unit built for AVX2 for their own registers; everything here has internal linkage.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/color/cmyk_tables.h"

#pragma GCC diagnostic ignored "-Wpsabi"

namespace rip::color {
namespace {  // NOLINT: each unit keeps its own copy, compiled for its own processor

template <class Floats, class Ints>
struct CmykLanes {
  static constexpr int kLanes = sizeof(Floats) / sizeof(float);

  [[gnu::always_inline]] static Ints SelectInt(Ints cond, Ints a, Ints b) { return (a & cond) | (b & ~cond); }

  // kLanes pixels, all read before any is written.
  [[gnu::always_inline]] static void Group(std::uint8_t* cmyk, const std::uint8_t* bgr) {
    Ints b, g, r;
    for (int i = 0; i < kLanes; ++i) {
      b[i] = bgr[3 * i];
      g[i] = bgr[3 * i + 1];
      r[i] = bgr[3 * i + 2];
    }
    const Ints rg = SelectInt(r > g, r, g);
    const Ints max = SelectInt(rg > b, rg, b);
    // Black (a maximum of 0) divides by 1 instead: its numerators are 0, and so are its inks.
    const Ints denominator = max + max - (max == Ints{});
    const Floats reciprocal = (Floats{} + 1.0f) / __builtin_convertvector(denominator, Floats);
    const auto ink = [&](Ints v) {
      const Floats n = __builtin_convertvector((max - v) * 510 + max, Floats);
      return __builtin_convertvector(n * reciprocal + 1.0e-3f, Ints);
    };
    const Ints words = ink(r) | (ink(g) << 8) | (ink(b) << 16) | ((255 - max) << 24);
    std::memcpy(cmyk, &words, sizeof words);
  }

  static void Row(std::uint8_t* cmyk, const std::uint8_t* bgr, std::int32_t count) noexcept {
    std::int32_t i = 0;
    for (; i + kLanes <= count; i += kLanes) Group(cmyk + std::ptrdiff_t{4} * i, bgr + std::ptrdiff_t{3} * i);
    const std::uint8_t* ink = InkTable();
    for (; i < count; ++i) CmykPixelFromRgb(ink, bgr + std::ptrdiff_t{3} * i, cmyk + std::ptrdiff_t{4} * i);
  }
};

}  // namespace
}  // namespace rip::color
