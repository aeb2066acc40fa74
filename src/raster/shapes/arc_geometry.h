// The geometry of an elliptical arc: its angles in tenths of a degree reduced to one turn,
// the quadrants it passes through and how far into each, the offsets of its two end points,
// and the test that admits a quadrant point of the ellipse's walk into the arc.
#pragma once

#include <array>
#include <cstdint>

#include "rip/types.h"

namespace rip {

enum class ArcCase { kSingle, kSpanning, kWrapping };

// How much of a quadrant the arc holds.
enum class QuadrantPart : std::uint8_t {
  kNone,
  kFromStart,  // from the start angle to the quadrant's end
  kWhole,
  kToEnd,      // from the quadrant's start to the end angle
  kBetween,    // start and end in the quadrant, start first
  kAllButGap,  // start and end in the quadrant, end first: all but the gap between them
};

struct ArcGeometry {
  std::int32_t rx = 0, ry = 0;
  std::int32_t start = 0, end = 3600;  // start in 0 .. 3599, end in 1 .. 3600
  int start_quadrant = 0, end_quadrant = 3;
  std::array<QuadrantPart, 4> parts{};
  ArcCase kind = ArcCase::kSingle;
  std::int32_t xs = 0, ys = 0, xe = 0, ye = 0;  // the end points' offsets from the centre

  // Quadrant q of offset (x, y) >= 0 is (x, y), (-x, y), (-x, -y), (x, -y) for q = 0 .. 3.
  // True when the mirror image of (x, y) in quadrant q belongs to the arc; a pixel that two
  // quadrants share (on an axis) is admitted by one of them only.
  bool Admits(int q, std::int32_t x, std::int32_t y) const;
  // The counter-clockwise sweep from start to end, 0 .. 3600.
  std::int32_t Sweep() const;
};

// Any angles, any radii of at least 0; negative angles are taken a whole number of turns up.
ArcGeometry MakeArcGeometry(std::int32_t rx, std::int32_t ry, std::int32_t start, std::int32_t end);

// The offset from the centre of the ellipse's point at `angle` (tenths of a degree).
POINT ArcEndOffset(std::int32_t rx, std::int32_t ry, std::int32_t angle);

}  // namespace rip
