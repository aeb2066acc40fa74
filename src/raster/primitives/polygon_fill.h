// The solid fill of polygon rings in one colour, aliased: each edge is walked like a hairline
// (paints its pixels and marks where it crosses each row), then the rows between the lowest and
// the highest are filled between their crossings by the rule. Every pixel is painted once, edge
// and interior together, so a blend or an XOR paints a pixel no more than once.
#pragma once

#include <cstdint>
#include <span>

#include "raster/primitives/span_target.h"
#include "rip/fill.h"
#include "rip/types.h"

namespace rip {

enum class FillRule { kEvenOdd, kNonZeroWinding };

// The rule of a fill mode's connectivity word: 1 is non-zero winding, every other value even-odd.
inline FillRule RuleOf(std::uint32_t word) {
  return word == kFillNonZeroWinding ? FillRule::kNonZeroWinding : FillRule::kEvenOdd;
}

// Paints the rings of `points` (counts[i] points each, consecutive; an empty `counts` means one
// ring of all the points). A ring of one point is that pixel, of two points the line between
// them with both ends, of three or more points a polygon; the polygons combine under `rule`.
// False when a paint fails.
bool FillPolygonSolid(SpanTarget& target, std::span<const POINT> points, std::span<const std::int32_t> counts,
                      FillRule rule);

}  // namespace rip
