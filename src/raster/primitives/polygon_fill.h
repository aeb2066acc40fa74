// The solid fill of polygon rings in one colour, aliased: each edge is walked like a hairline
// (paints its pixels and marks where it crosses each row), then the rows between the lowest and
// the highest are filled between their crossings by the rule. Every pixel is painted once, edge
// and interior together, so a blend or an XOR paints a pixel no more than once.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "raster/primitives/line_walk.h"
#include "raster/primitives/span_target.h"
#include "rip/fill.h"
#include "rip/types.h"

namespace rip {

enum class FillRule { kEvenOdd, kNonZeroWinding };

// The rule of a fill mode's connectivity word: 1 is non-zero winding, every other value even-odd.
inline FillRule RuleOf(std::uint32_t word) {
  return word == kFillNonZeroWinding ? FillRule::kNonZeroWinding : FillRule::kEvenOdd;
}

// Where an edge crosses a row, and which way it runs there (+1 upwards, -1 downwards).
struct EdgeCrossing {
  std::int64_t row;
  std::int64_t x;
  std::int32_t winding;
};

// The crossings of the rows of a working rectangle. Rows outside it are dropped; a crossing
// left or right of it is held just beside it, which keeps the order of the crossings and the
// runs they bound within the rectangle.
class CrossingList {
 public:
  explicit CrossingList(const RRECT& work) : work_(work) {}
  const RRECT& Work() const { return work_; }
  void Add(std::int64_t row, std::int64_t x, std::int32_t winding);
  void Reserve(std::size_t crossings) { items_.reserve(crossings); }
  // Rows bottom first, each row's crossings by x.
  void Sort();
  const std::vector<EdgeCrossing>& Items() const { return items_; }

 private:
  RRECT work_;
  std::vector<EdgeCrossing> items_;
};

// The interior runs of one row from its sorted crossings: even-odd takes them in pairs, the
// winding rule wherever the sum of the windings is not 0; a run ends one pixel before the
// crossing that closes it.
void InteriorRuns(std::span<const EdgeCrossing> row, FillRule rule, std::vector<RowRun>& out);

// Paints the rings of `points` (counts[i] points each, consecutive; an empty `counts` means one
// ring of all the points). A ring of one point is that pixel, of two points the line between
// them with both ends, of three or more points a polygon; the polygons combine under `rule`.
// False when a paint fails.
bool FillPolygonSolid(SpanTarget& target, std::span<const POINT> points, std::span<const std::int32_t> counts,
                      FillRule rule);

}  // namespace rip
