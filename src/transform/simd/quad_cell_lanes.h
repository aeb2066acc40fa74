// Which pixels of a cell's box the plain pass writes, for a run of cells side by side in the
// compiler's vector lanes, one cell a lane. Each lane does a pixel's plain single-precision steps
// in their plain order (a box row's first value a x + b y + c, then one addition of a a pixel),
// so a lane decides as the single value does. Included by the baseline unit and the AVX2 unit;
// everything here has internal linkage, so that the linker never hands one unit's code to the
// other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "transform/quad_cells.h"

namespace rip {
namespace {  // NOLINT: each unit keeps its own copy, compiled for its own processor

template <class F, class I>
struct CellLanes {
  static constexpr std::size_t kLanes = sizeof(F) / sizeof(float);

  static F Load(const float* from) {
    F v;
    std::memcpy(&v, from, sizeof v);
    return v;
  }
  static I Load(const std::int32_t* from) {
    I v;
    std::memcpy(&v, from, sizeof v);
    return v;
  }

  static F Min(F a, F b) { return a < b ? a : b; }
  static F Max(F a, F b) { return a > b ? a : b; }

  // The masks of cells 0 .. count - 1; reads and writes up to whole lanes past the end.
  static void Masks(const CellRow& row, std::size_t count, std::int32_t* mask) {
    const F lower_a = F{} + row.lower[0], lower_b = F{} + row.lower[1], lower_c = F{} + row.lower[2];
    const F upper_a = F{} + row.upper[0], upper_b = F{} + row.upper[1], upper_c = F{} + row.upper[2];
    const F zero{};
    for (std::size_t i = 0; i < count; i += kLanes) {
      const F left_a = Load(row.column_a + i), left_b = Load(row.column_b + i),
              left_c = Load(row.column_c + i);
      const F right_a = Load(row.column_a + i + 1), right_b = Load(row.column_b + i + 1),
              right_c = Load(row.column_c + i + 1);
      const I left = Load(row.left + i), bottom = Load(row.bottom + i);
      const I wide = Load(row.right + i) - left, tall = Load(row.top + i) - bottom;
      const I draw = Load(row.draw + i) != 0;
      const F fx = __builtin_convertvector(left, F);
      I bits{};
      for (int dy = 0; dy < kCellBoxSide; ++dy) {
        const F fy = __builtin_convertvector(bottom + dy, F);
        F lo = lower_a * fx + lower_b * fy + lower_c, up = upper_a * fx + upper_b * fy + upper_c;
        F le = left_a * fx + left_b * fy + left_c, ri = right_a * fx + right_b * fy + right_c;
        const I row_in = tall >= dy;
        for (int dx = 0; dx < kCellBoxSide; ++dx) {
          // A pair lies apart where both its values are strictly of one sign: the lesser above 0
          // or the greater below. (Line values are finite, and a zero of either sign is neither.)
          const I apart =
              (Min(lo, up) > zero) | (Max(lo, up) < zero) | (Min(le, ri) > zero) | (Max(le, ri) < zero);
          bits |= ~apart & row_in & (wide >= dx) & (I{} + CellBit(dx, dy));
          lo += lower_a, up += upper_a, le += left_a, ri += right_a;
        }
      }
      const I big = (wide >= kCellBoxSide) | (tall >= kCellBoxSide);
      const I out = draw & (big ? I{} + kCellBoxLarge : bits);
      std::memcpy(mask + i, &out, sizeof out);
    }
  }
};

}  // namespace
}  // namespace rip
