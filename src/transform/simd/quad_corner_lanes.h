// Where a run of the four-corner map's column lines cross one row line, four columns at a time
// in the compiler's vector lanes. Each lane does the plain single-precision steps of a crossing
// in their plain order, so it gives the plain road's bits.
#pragma once

#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "transform/quad_cells.h"

namespace rip {
namespace {  // NOLINT: internal linkage, so no other unit's copy is ever chosen

using CornerFloats = float __attribute__((vector_size(16)));
using CornerInts = std::int32_t __attribute__((vector_size(16)));
constexpr std::size_t kCornerLanes = 4;

inline CornerFloats LoadCornerFloats(const float* from) {
  CornerFloats v;
  std::memcpy(&v, from, sizeof v);
  return v;
}

// Whether any lane of `v` is nonzero, read as whole words rather than lane by lane.
template <class I>
inline bool AnyLane(I v) {
  std::uint64_t words[sizeof(I) / 8];
  std::memcpy(words, &v, sizeof v);
  std::uint64_t any = 0;
  for (const std::uint64_t w : words) any |= w;
  return any != 0;
}

// Where the line (ca, cb, cc) crosses the line (ra, rb, rc), by Cramer's rule; `d` is 0 where
// they run parallel. One formula for a single value and for a register of lanes.
template <class T>
inline void Cross(T ca, T cb, T cc, T ra, T rb, T rc, T& x, T& y, T& d) {
  d = ca * rb - ra * cb;
  x = (rc * cb - cc * rb) / d;
  y = (cc * ra - rc * ca) / d;
}

// The crossings of the lines (a[i], b[i], c[i]), i < count, with the line (ra, rb, rc): x, y, and
// `met` nonzero where the two are not parallel; F and I are float and int lanes of one width.
template <class F, class I>
inline void CrossColumns(const float* a, const float* b, const float* c, float ra, float rb, float rc,
                         std::size_t count, float* x, float* y, std::int32_t* met) {
  constexpr std::size_t kLanes = sizeof(F) / sizeof(float);
  auto load = [](const float* from) {
    F v;
    std::memcpy(&v, from, sizeof v);
    return v;
  };
  const F row_a = F{} + ra, row_b = F{} + rb, row_c = F{} + rc;
  std::size_t i = 0;
  for (; i + kLanes <= count; i += kLanes) {
    F cx, cy, d;
    Cross(load(a + i), load(b + i), load(c + i), row_a, row_b, row_c, cx, cy, d);
    const I m = d != 0;
    std::memcpy(x + i, &cx, sizeof cx);
    std::memcpy(y + i, &cy, sizeof cy);
    std::memcpy(met + i, &m, sizeof m);
  }
  for (; i < count; ++i) {
    float d;
    Cross(a[i], b[i], c[i], ra, rb, rc, x[i], y[i], d);
    met[i] = d != 0 ? -1 : 0;
  }
}

inline void CrossColumnLanes(const float* a, const float* b, const float* c, float ra, float rb, float rc,
                             std::size_t count, float* x, float* y, std::int32_t* met) {
  CrossColumns<CornerFloats, CornerInts>(a, b, c, ra, rb, rc, count, x, y, met);
}

// Each of `count` values toward zero, saturating at the 32-bit limits, NaN giving 0: the plain
// conversion where it is exact, chosen lane by lane.
template <class F, class I>
inline void TruncRun(const float* v, std::size_t count, std::int32_t* out) {
  const F low = F{} - 2147483648.0f, high = F{} + 2147483648.0f;
  const I least = I{} + INT32_MIN, most = I{} + INT32_MAX;
  constexpr std::size_t kLanes = sizeof(F) / sizeof(float);
  std::size_t i = 0;
  for (; i + kLanes <= count; i += kLanes) {
    F x;
    std::memcpy(&x, v + i, sizeof x);
    I r = __builtin_convertvector(((x > low) & (x < high)) ? x : F{}, I);
    r = x >= high ? most : r;
    r = x <= low ? least : r;
    std::memcpy(out + i, &r, sizeof r);
  }
  for (; i < count; ++i) {
    const float x = v[i];
    out[i] = x >= 2147483648.0f ? INT32_MAX : x <= -2147483648.0f ? INT32_MIN : x == x ? std::int32_t(x) : 0;
  }
}

inline void TruncLanes(const float* v, std::size_t count, std::int32_t* out) {
  TruncRun<CornerFloats, CornerInts>(v, count, out);
}

// The least lane of `v` (four or eight of them), folded in halves.
template <class I>
inline std::int32_t LeastLane(I v) {
  auto fold = [](I a, I b) { return a < b ? a : b; };
  if constexpr (sizeof(I) == 32) {
    v = fold(v, __builtin_shufflevector(v, v, 4, 5, 6, 7, 0, 1, 2, 3));
    v = fold(v, __builtin_shufflevector(v, v, 2, 3, 0, 1, 6, 7, 4, 5));
    v = fold(v, __builtin_shufflevector(v, v, 1, 0, 3, 2, 5, 4, 7, 6));
  } else {
    static_assert(sizeof(I) == 16);
    v = fold(v, __builtin_shufflevector(v, v, 2, 3, 0, 1));
    v = fold(v, __builtin_shufflevector(v, v, 1, 0, 3, 2));
  }
  return v[0];
}

// Where the lines (a[i], b[i], c[i]), i < count, cross the line (ra, rb, rc), as CrossColumns
// has them (`met` nonzero where the two are not parallel), truncated toward zero and truncated an
// eighth of a pixel further on, for the cell boxes: t[0] .. t[3] take x, y, x + 1/8 and y + 1/8
// truncated, and t[4] is nonzero where both coordinates lie within 2^30 of 0, where the plain
// conversion is the saturating one. Elsewhere t[0] .. t[3] hold 0: the boxes leave such a
// crossing to the single values. True where every crossing lies within 2^30 of 0, and so was
// met: a crossing of lines that run parallel has no finite coordinates. Whole lanes are read and
// written past the end: the arrays have room. Where every crossing fits, `rows` takes the least of
// their t[1] and the greatest of their t[3].
template <class F, class I>
inline bool CrossTruncated(const float* a, const float* b, const float* c, float ra, float rb, float rc,
                           std::size_t count, std::int32_t* met, std::int32_t* const (&t)[5],
                           std::int32_t (&rows)[2]) {
  constexpr std::size_t kLanes = sizeof(F) / sizeof(float);
  auto load = [](const float* from) {
    F v;
    std::memcpy(&v, from, sizeof v);
    return v;
  };
  const F row_a = F{} + ra, row_b = F{} + rb, row_c = F{} + rc;
  const F eighth = F{} + 0.125f, bound = F{} + 1073741824.0f;
  const I magnitude = I{} + INT32_MAX;
  I unsound{}, least = I{} + INT32_MAX, greatest = I{} + INT32_MIN;
  // In locals: the stores could otherwise alias the caller's array of them.
  std::int32_t* const into[5] = {t[0], t[1], t[2], t[3], t[4]};
  // The crossings i .. i + kLanes - 1, of which those in `inside` count.
  auto step = [&](std::size_t i, I inside) {
    F fx, fy, d;
    Cross(load(a + i), load(b + i), load(c + i), row_a, row_b, row_c, fx, fy, d);
    const I m = d != 0;
    // A NaN compares false, so it never fits.
    const I fits = (std::bit_cast<F>(std::bit_cast<I>(fx) & magnitude) < bound) &
                   (std::bit_cast<F>(std::bit_cast<I>(fy) & magnitude) < bound);
    unsound |= inside & ~fits;
    fx = std::bit_cast<F>(std::bit_cast<I>(fx) & fits);
    fy = std::bit_cast<F>(std::bit_cast<I>(fy) & fits);
    const I tx = __builtin_convertvector(fx, I), ty = __builtin_convertvector(fy, I);
    const I tx_on = __builtin_convertvector(fx + eighth, I), ty_on = __builtin_convertvector(fy + eighth, I);
    std::memcpy(met + i, &m, sizeof m);
    std::memcpy(into[0] + i, &tx, sizeof tx);
    std::memcpy(into[1] + i, &ty, sizeof ty);
    std::memcpy(into[2] + i, &tx_on, sizeof tx_on);
    std::memcpy(into[3] + i, &ty_on, sizeof ty_on);
    std::memcpy(into[4] + i, &fits, sizeof fits);
    // A crossing that does not fit leaves the row unsound, and the bounds unread.
    const I low = inside ? ty : I{} + INT32_MAX, high = inside ? ty_on : I{} + INT32_MIN;
    least = least < low ? least : low, greatest = greatest > high ? greatest : high;
  };
  std::size_t i = 0;
  for (; i + kLanes <= count; i += kLanes) step(i, I{} - 1);
  if (i < count) {
    I lane{};
    for (std::size_t k = 0; k < kLanes; ++k) lane[k] = std::int32_t(k);
    step(i, lane + std::int32_t(i) < std::int32_t(count));
  }
  rows[0] = LeastLane(least), rows[1] = ~LeastLane(~greatest);
  return !AnyLane(unsound);
}

// The boxes of cells 0 .. count - 1, cell i lying between crossings i and i + 1 of the lower
// (index 0) and upper (index 1) row lines (truncated by CrossTruncated): the least truncated
// coordinates of the four corners and the greatest of the lower-left one's and the other three's
// an eighth further on, clipped to `target` (left, bottom, right, top). `draw[i]` is nonzero
// where all four crossings exist and the box keeps a pixel; `reach` takes each run's reach
// (transform/quad_cells.h). False, with no box to be used, when a crossing lies 2^30 or more
// from 0 (the single values saturate where the lanes would not). Whole lanes are read and
// written past the end: the arrays have room for that.
template <class I, bool kSound>
inline bool CellBoxesOf(const std::int32_t* const (&t)[2][5], const std::int32_t* const (&met)[2],
                        std::size_t count, const std::int32_t (&target)[4], std::int32_t* left,
                        std::int32_t* bottom, std::int32_t* right, std::int32_t* top, std::int32_t* draw,
                        std::int32_t* reach) {
  constexpr std::size_t kLanes = sizeof(I) / sizeof(std::int32_t);
  const I t_left = I{} + target[0], t_bottom = I{} + target[1], t_right = I{} + target[2],
          t_top = I{} + target[3];
  auto load = [](const std::int32_t* from) {
    I v;
    std::memcpy(&v, from, sizeof v);
    return v;
  };
  // In locals: the stores could otherwise alias the caller's arrays of them.
  const std::int32_t* const from[2][5] = {{t[0][0], t[0][1], t[0][2], t[0][3], t[0][4]},
                                          {t[1][0], t[1][1], t[1][2], t[1][3], t[1][4]}};
  [[maybe_unused]] const std::int32_t* const mets[2] = {met[0], met[1]};
  I lane{};
  for (std::size_t k = 0; k < kLanes; ++k) lane[k] = std::int32_t(k);
  // Whether some crossing that a box needs lies too far out, gathered over the run and read once
  // at its end: the boxes written before then are left for the caller to make again.
  I unfit{};
  static_assert(kReachRun % kLanes == 0);
  const I none_low = I{} + INT32_MAX, none_high = I{} + INT32_MIN;
  I reach_left = none_low, reach_bottom = none_low, reach_right = none_high, reach_top = none_high;
  for (std::size_t i = 0; i < count; i += kLanes) {
    [[maybe_unused]] I fits = I{} - 1;
    I cx[2][2], cy[2][2], ex[2][2], ey[2][2];
    I ok = lane + std::int32_t(i) < std::int32_t(count);
    for (int row = 0; row < 2; ++row) {
      for (int side = 0; side < 2; ++side) {
        const std::size_t at = i + std::size_t(side);
        cx[row][side] = load(from[row][0] + at), cy[row][side] = load(from[row][1] + at);
        ex[row][side] = load(from[row][2] + at), ey[row][side] = load(from[row][3] + at);
        if constexpr (!kSound) {
          fits &= load(from[row][4] + at);
          ok &= load(mets[row] + at) != 0;
        }
      }
    }
    if constexpr (!kSound) unfit |= ok & ~fits;
    auto min = [](I a, I b) { return a < b ? a : b; };
    auto max = [](I a, I b) { return a > b ? a : b; };
    // Lower-left, then the other three corners an eighth further on.
    const I l = max(min(min(cx[0][0], cx[0][1]), min(cx[1][1], cx[1][0])), t_left);
    const I b = max(min(min(cy[0][0], cy[0][1]), min(cy[1][1], cy[1][0])), t_bottom);
    const I r = min(max(max(cx[0][0], ex[0][1]), max(ex[1][1], ex[1][0])), t_right);
    const I tp = min(max(max(cy[0][0], ey[0][1]), max(ey[1][1], ey[1][0])), t_top);
    const I d = ok & (l <= r) & (b <= tp);
    std::memcpy(left + i, &l, sizeof l);
    std::memcpy(bottom + i, &b, sizeof b);
    std::memcpy(right + i, &r, sizeof r);
    std::memcpy(top + i, &tp, sizeof tp);
    std::memcpy(draw + i, &d, sizeof d);
    reach_left = min(reach_left, d ? l : none_low), reach_bottom = min(reach_bottom, d ? b : none_low);
    reach_right = max(reach_right, d ? r : none_high), reach_top = max(reach_top, d ? tp : none_high);
    if ((i + kLanes) % kReachRun == 0 || i + kLanes >= count) {
      std::int32_t* const run = reach + i / kReachRun * 4;
      run[0] = LeastLane(reach_left), run[1] = LeastLane(reach_bottom);
      run[2] = ~LeastLane(~reach_right), run[3] = ~LeastLane(~reach_top);
      reach_left = none_low, reach_bottom = none_low, reach_right = none_high, reach_top = none_high;
    }
  }
  return !AnyLane(unfit);
}

// CellBoxesOf; `sound` where every crossing of both row lines lies within 2^30 of 0, and so was
// met (CrossTruncated says so), so that neither is read again.
template <class I>
inline bool CellBoxes(const std::int32_t* const (&t)[2][5], const std::int32_t* const (&met)[2], bool sound,
                      std::size_t count, const std::int32_t (&target)[4], std::int32_t* left,
                      std::int32_t* bottom, std::int32_t* right, std::int32_t* top, std::int32_t* draw,
                      std::int32_t* reach) {
  return sound ? CellBoxesOf<I, true>(t, met, count, target, left, bottom, right, top, draw, reach)
               : CellBoxesOf<I, false>(t, met, count, target, left, bottom, right, top, draw, reach);
}

// The values of a cell's four lines at a pixel, in one register: lower row line, upper row line,
// left column line, right column line; each a x + b y + c in that order, as a single value is.
inline CornerFloats CellValueLanes(CornerFloats a, CornerFloats b, CornerFloats c, float x, float y) {
  return a * (CornerFloats{} + x) + b * (CornerFloats{} + y) + c;
}

// Whether a pixel is on or between both pairs of lines: no pair has both values strictly of one
// sign.
inline bool WithinCellLanes(CornerFloats v) {
  // Bit i of an index is lane i; a pair lies apart where both its lanes are set.
  static constexpr bool kApart[16] = {false, false, false, true, false, false, false, true,
                                      false, false, false, true, true,  true,  true,  true};
  const int positive = _mm_movemask_ps((__m128)(v > CornerFloats{}));
  const int negative = _mm_movemask_ps((__m128)(v < CornerFloats{}));
  return !(kApart[positive] | kApart[negative]);
}

}  // namespace
}  // namespace rip
