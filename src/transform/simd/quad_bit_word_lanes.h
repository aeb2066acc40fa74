// The 1-bit four-corner form's boxes of a word's white cells and the runs they make, a step of
// lanes at a time. Included by the baseline unit and the AVX2 unit; everything here has internal
// linkage.
#pragma once

#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "transform/quad_bit_words.h"
#include "transform/simd/quad_corner_lanes.h"

namespace rip {
namespace {  // NOLINT: each unit keeps its own copy, compiled for its own processor

template <class F, class I>
struct BitWordLanes {
  static constexpr std::size_t kLanes = sizeof(I) / sizeof(std::int32_t);

  static I Load(const std::int32_t* from) {
    I v;
    std::memcpy(&v, from, sizeof v);
    return v;
  }
  static F LoadFloats(const float* from) {
    F v;
    std::memcpy(&v, from, sizeof v);
    return v;
  }

  // The crossings of whole lanes, then one by one; `fits` gathers, lane by lane, whether every
  // value lies within the bound (a NaN compares false), `least` and `most` the heights.
  static bool Cross(const float* a, const float* b, const float* c, float ra, float rb, float rc,
                    std::size_t count, std::int32_t* x, std::int32_t* y, std::int32_t* met, std::int32_t& low,
                    std::int32_t& high) {
    const F row_a = F{} + ra, row_b = F{} + rb, row_c = F{} + rc, bound = F{} + 1073741824.0f;
    const I magnitude = I{} + INT32_MAX;
    auto within = [&](F v) { return std::bit_cast<F>(std::bit_cast<I>(v) & magnitude) < bound; };
    I fits = I{} - 1, least = I{} + INT32_MAX, most = I{} + INT32_MIN;
    std::size_t i = 0;
    for (; i + kLanes <= count; i += kLanes) {
      F cx, cy, d;
      rip::Cross(LoadFloats(a + i), LoadFloats(b + i), LoadFloats(c + i), row_a, row_b, row_c, cx, cy, d);
      const I in = within(cx) & within(cy);
      fits &= in;
      // Converted only where they fit, 0 elsewhere.
      const I tx = __builtin_convertvector(std::bit_cast<F>(std::bit_cast<I>(cx) & in), I);
      const I ty = __builtin_convertvector(std::bit_cast<F>(std::bit_cast<I>(cy) & in), I);
      const I m = d != 0;
      least = ty < least ? ty : least, most = ty > most ? ty : most;
      std::memcpy(x + i, &tx, sizeof tx);
      std::memcpy(y + i, &ty, sizeof ty);
      std::memcpy(met + i, &m, sizeof m);
    }
    bool all = !AnyLane(~fits);
    low = INT32_MAX, high = INT32_MIN;
    for (std::size_t k = 0; k < kLanes; ++k) low = std::min(low, least[k]), high = std::max(high, most[k]);
    for (; i < count; ++i) {
      float cx, cy, d;
      rip::Cross(a[i], b[i], c[i], ra, rb, rc, cx, cy, d);
      const bool here = std::fabs(cx) < 1073741824.0f && std::fabs(cy) < 1073741824.0f;
      all = all && here;
      x[i] = here ? std::int32_t(cx) : 0, y[i] = here ? std::int32_t(cy) : 0, met[i] = d != 0 ? -1 : 0;
      low = std::min(low, y[i]), high = std::max(high, y[i]);
    }
    return all;
  }

  static void Reach(const std::int32_t* y, const std::int32_t* met, std::size_t count, std::int32_t& low,
                    std::int32_t& high) {
    I least = I{} + INT32_MAX, most = I{} + INT32_MIN;
    std::size_t i = 0;
    for (; i + kLanes <= count; i += kLanes) {
      const I v = Load(y + i), met_here = Load(met + i) != 0;
      least = (met_here & (v < least)) ? v : least;
      most = (met_here & (v > most)) ? v : most;
    }
    low = INT32_MAX, high = INT32_MIN;
    for (std::size_t k = 0; k < kLanes; ++k) low = std::min(low, least[k]), high = std::max(high, most[k]);
    for (; i < count; ++i) {
      if (met[i]) low = std::min(low, y[i]), high = std::max(high, y[i]);
    }
  }

  // Lane k of a register of lanes as a bit k, from the highest bit of each lane.
  static std::uint64_t Bits(I v) {
    if constexpr (sizeof(I) == 32) {
      return std::uint64_t(std::uint32_t(_mm256_movemask_ps((__m256)v)));
    } else {
      static_assert(sizeof(I) == 16);
      return std::uint64_t(std::uint32_t(_mm_movemask_ps((__m128)v)));
    }
  }

  // The lanes of `now` moved one up, the last lane of `before` in the first.
  static I Before(I before, I now) {
    if constexpr (kLanes == 8) {
      return __builtin_shufflevector(before, now, 7, 8, 9, 10, 11, 12, 13, 14);
    } else {
      return __builtin_shufflevector(before, now, 3, 4, 5, 6);
    }
  }

  // A sum halved toward zero, as an integer division by 2 does, by a shift (the compiler would
  // divide lane by lane): a negative sum is first raised by one.
  static I Halved(I sum) { return (sum - (sum < I{})) >> 1; }

  // The 64 bits of `v` in the reverse order.
  static std::uint64_t Reversed(std::uint64_t v) {
    v = __builtin_bswap64(v);
    v = (v >> 4 & 0x0F0F0F0F0F0F0F0F) | (v & 0x0F0F0F0F0F0F0F0F) << 4;
    v = (v >> 2 & 0x3333333333333333) | (v & 0x3333333333333333) << 2;
    return (v >> 1 & 0x5555555555555555) | (v & 0x5555555555555555) << 1;
  }

  static BitWordRuns Word(const BitWordCells& cells, std::size_t at, std::size_t count, std::uint64_t white) {
    // In locals, from cell `at` on: the stores could otherwise alias them.
    const BitWordCells c{{cells.x[0] + at, cells.x[1] + at},
                         {cells.y[0] + at, cells.y[1] + at},
                         {cells.met[0] + at, cells.met[1] + at},
                         {cells.box[0] + at, cells.box[1] + at, cells.box[2] + at, cells.box[3] + at},
                         {cells.limit[0], cells.limit[1]}};
    auto min = [](I a, I b) { return a < b ? a : b; };
    auto max = [](I a, I b) { return a > b ? a : b; };
    const I zero{}, w = I{} + c.limit[0], h = I{} + c.limit[1];
    if (count < 64) white &= ~(~std::uint64_t(0) >> count);  // no cell past the last
    // The cells whose boxes are drawn and, of those, the ones whose box joins the one before,
    // bit c for cell c; white or not.
    std::uint64_t drawn = 0, joined = 0;
    // The last step's boxes; none before the first step.
    I left_before{}, bottom_before{}, right_before{}, top_before{};
    for (std::size_t i = 0; i < count; i += kLanes) {
      if ((white << i) >> (64 - kLanes) == 0) continue;  // every cell of the step black
      // The crossings at the cells' left (i) and right (i + 1) sides, lower row line and upper.
      I cx[2][2], cy[2][2], missing{};
      for (int row = 0; row < 2; ++row) {
        for (int side = 0; side < 2; ++side) {
          cx[row][side] = Load(c.x[row] + i + std::size_t(side));
          cy[row][side] = Load(c.y[row] + i + std::size_t(side));
          missing |= Load(c.met[row] + i + std::size_t(side)) == 0;
        }
      }
      // The sums of the crossings at the ends of the left, lower, right and upper sides, in quarter
      // pixels: the least and greatest of their halves, in whole pixels, make the box. Halving
      // keeps the order, so the least and greatest sums are halved alone.
      const I sx[4] = {cx[1][0] + cx[0][0], cx[0][0] + cx[0][1], cx[0][1] + cx[1][1], cx[1][1] + cx[1][0]};
      const I sy[4] = {cy[1][0] + cy[0][0], cy[0][0] + cy[0][1], cy[0][1] + cy[1][1], cy[1][1] + cy[1][0]};
      const I x0 = Halved(min(min(sx[0], sx[1]), min(sx[2], sx[3]))) >> 2,
              x1 = Halved(max(max(sx[0], sx[1]), max(sx[2], sx[3]))) >> 2;
      const I y0 = Halved(min(min(sy[0], sy[1]), min(sy[2], sy[3]))) >> 2,
              y1 = Halved(max(max(sy[0], sy[1]), max(sy[2], sy[3]))) >> 2;
      const I on = ~(missing | (x1 < zero) | (x0 > w) | (y1 < zero) | (y0 > h));
      const I left = min(max(x0, zero), w), bottom = min(max(y0, zero), h);
      const I right = min(max(x1, zero), w), top = min(max(y1, zero), h);
      std::memcpy(c.box[0] + i, &left, sizeof left);
      std::memcpy(c.box[1] + i, &bottom, sizeof bottom);
      std::memcpy(c.box[2] + i, &right, sizeof right);
      std::memcpy(c.box[3] + i, &top, sizeof top);
      const I left_of = Before(left_before, left), right_of = Before(right_before, right);
      const I joins = on & (bottom == Before(bottom_before, bottom)) & (top == Before(top_before, top)) &
                      (left >= left_of) & (right >= right_of) & (left <= right_of + 1);
      drawn |= Bits(on) << i, joined |= Bits(joins) << i;
      left_before = left, bottom_before = bottom, right_before = right, top_before = top;
    }
    // A cell of a step passed by is black, so no join reaches across one.
    BitWordRuns runs;
    runs.on = drawn & Reversed(white);
    runs.joins = joined & runs.on & runs.on << 1;
    return runs;
  }
};

}  // namespace
}  // namespace rip
