// Models of the ellipse's walk, worked in exact integers (every decision scaled by 4), and
// what the shape tests compare with them.
#pragma once

#include <algorithm>
#include <map>
#include <utility>

#include "shapes_fixture.h"

namespace rip_test {

using Offsets = std::vector<std::pair<int64_t, int64_t>>;

// The quadrant walk from (0, b) to (a, 0); with `ties_flat` a flat-part decision of 0 steps
// sideways.
inline Offsets ModelWalk(int64_t dw, int64_t dh, bool ties_flat) {
  const int64_t a = std::max<int64_t>((dw - 1) / 2, 1), b = std::max<int64_t>((dh - 1) / 2, 1);
  const int64_t A = a * a, B = b * b;
  int64_t x = 0, y = b;
  Offsets out{{x, y}};
  int64_t d4 = 4 * B - 4 * A * b + A;  // 4 d
  while (2 * B * (x + 1) < A * (2 * y - 1)) {
    if (d4 < 0 || (ties_flat && d4 == 0)) {
      d4 += 4 * B * (2 * x + 3);
    } else {
      d4 += 4 * B * (2 * x + 3) + 4 * A * (2 - 2 * y);
      --y;
    }
    ++x;
    out.push_back({x, y});
  }
  d4 = B * (2 * x + 1) * (2 * x + 1) + 4 * A * (y - 1) * (y - 1) - 4 * A * B;
  while (y > 0) {
    if (d4 < 0) {
      d4 += 4 * B * (2 * x + 2) + 4 * A * (3 - 2 * y);
      ++x;
    } else {
      d4 += 4 * A * (3 - 2 * y);
    }
    --y;
    out.push_back({x, y});
  }
  return out;
}

inline void SetAt(Bits& bits, int64_t x, int64_t y) {
  if (x >= 0 && x < kW && y >= 0 && y < kH) bits[size_t(y * kW + x)] = 1;
}

inline Bits ModelOutline(int64_t dw, int64_t dh, int64_t cx, int64_t cy) {
  Bits bits(size_t(kW) * kH, 0);
  const int64_t ew = dw % 2 == 0, eh = dh % 2 == 0;
  for (const auto& [x, y] : ModelWalk(dw, dh, false)) {
    SetAt(bits, cx + x, cy + y);
    SetAt(bits, cx - x - ew, cy + y);
    SetAt(bits, cx - x - ew, cy - y - eh);
    SetAt(bits, cx + x, cy - y - eh);
  }
  return bits;
}

// ties_flat: the walk of the fill; without it, the rows of the outline's own pixels.
inline Bits ModelFill(int64_t dw, int64_t dh, int64_t cx, int64_t cy, bool ties_flat = true) {
  Bits bits(size_t(kW) * kH, 0);
  const int64_t ew = dw % 2 == 0, eh = dh % 2 == 0;
  std::map<int64_t, int64_t> widest;
  for (const auto& [x, y] : ModelWalk(dw, dh, ties_flat)) widest[y] = std::max(widest[y], x);
  for (const auto& [y, x] : widest)
    for (int64_t c = cx - x - ew; c <= cx + x; ++c) SetAt(bits, c, cy + y), SetAt(bits, c, cy - y - eh);
  return bits;
}

// The canvas mirrored about the ellipse's centre (an even size's extra column and row
// included).
inline Bits Mirrored(const Bits& bits, int64_t cx, int64_t cy, int64_t ew, int64_t eh, bool flip_x,
                     bool flip_y) {
  Bits out(bits.size(), 0);
  for (int64_t y = 0; y < kH; ++y)
    for (int64_t x = 0; x < kW; ++x)
      if (bits[size_t(y * kW + x)]) SetAt(out, flip_x ? 2 * cx - ew - x : x, flip_y ? 2 * cy - eh - y : y);
  return out;
}

}  // namespace rip_test
