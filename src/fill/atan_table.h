// Directions around a centre in 1/64 degree without trigonometry per pixel: a table of
// arctangents of i / 2048 for i = 0 ... 2048, 11520 units to a half turn.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace rip {

inline constexpr std::int32_t kHalfTurn = 11520;
inline constexpr std::int32_t kFullTurn = 23040;
inline constexpr std::int32_t kQuarterTurn = 5760;

// Entry i: trunc(atan(i / 2048) * 11520 / pi); entry 2048 is 2879, just under 45 degrees.
inline const std::array<std::uint16_t, 2049>& AtanTable() {
  static const std::array<std::uint16_t, 2049> table = [] {
    std::array<std::uint16_t, 2049> t{};
    for (std::int32_t i = 0; i <= 2048; ++i)
      t[std::size_t(i)] = std::uint16_t(std::atan(i / 2048.0) * 3666.929888358467);
    return t;
  }();
  return table;
}

// The direction of (dx, dy) in 1/64 degree, 0 ... 23040, counter-clockwise from +x with y up;
// straight down for (0, 0).
inline std::int32_t TableDirection(std::int64_t dx, std::int64_t dy) {
  const std::array<std::uint16_t, 2049>& t = AtanTable();
  if (dx == 0) return dy >= 1 ? kQuarterTurn : kQuarterTurn * 3;
  const std::int64_t ax = std::llabs(dx), ay = std::llabs(dy);
  const std::int32_t alpha =
      ay > ax ? kQuarterTurn - t[std::size_t(ax * 2048 / ay)] : t[std::size_t(ay * 2048 / ax)];
  if (dx > 0) return dy >= 0 ? alpha : kFullTurn - alpha;
  return dy >= 0 ? kHalfTurn - alpha : kHalfTurn + alpha;
}

}  // namespace rip
