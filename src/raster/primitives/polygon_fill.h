// The solid fill of polygon rings in one colour, aliased: each edge is walked like a hairline
// (paints its pixels and marks where it crosses each row), then the rows between the lowest and
// the highest are filled between their crossings by the rule. Every pixel is painted once, edge
// and interior together, so a blend or an XOR paints a pixel no more than once.
#pragma once

#include <algorithm>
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
// runs they bound within the rectangle. An edge's walk gives its crossings row after row
// upwards, so they are kept as runs of consecutive rows, and the rows are read by a sweep that
// keeps the crossing edges in order from one row to the next.
class CrossingList {
 public:
  explicit CrossingList(const RRECT& work) : work_(work) {}
  const RRECT& Work() const { return work_; }
  // Inline: a figure's walks add a crossing a row an edge.
  void Add(std::int64_t row, std::int64_t x, std::int32_t winding) {
    if (row < work_.bottom || row > work_.top) return;
    x = std::clamp<std::int64_t>(x, std::int64_t(work_.left) - 1, std::int64_t(work_.right) + 1);
    if (runs_.empty() || row != runs_.back().first_row + std::int64_t(runs_.back().count) ||
        winding != runs_.back().winding) {
      runs_.push_back({row, xs_.size(), 0, winding});
    }
    xs_.push_back(x);
    ++runs_.back().count;
  }
  void Reserve(std::size_t crossings) { xs_.reserve(crossings); }
  std::size_t Count() const { return xs_.size(); }

  // The rows that hold crossings, bottom first, each row's crossings by x (crossings of one
  // row at one column in no particular order: either rule fills the same pixels from them).
  class Rows {
   public:
    explicit Rows(const CrossingList& list);
    // Moves to the next row; false after the last.
    bool Next();
    std::int64_t Row() const { return row_; }
    std::span<const EdgeCrossing> Crossings() const { return crossings_; }

   private:
    // An edge crossing the current row at x, its next rows' crossings from `at` on, up to the
    // row before `end`.
    struct Active {
      std::int64_t x;
      const std::int64_t* at;
      std::int64_t end;
      std::int32_t winding;
    };
    // Puts the active edges in order of their crossings, those already in order left as they are.
    void Order();

    const CrossingList& list_;
    std::vector<std::size_t> order_;  // the runs by their first row
    std::size_t next_ = 0;            // the first run of order_ not yet met
    std::vector<Active> active_;      // the runs that cross the current row, by x
    std::vector<EdgeCrossing> crossings_;
    std::int64_t row_ = 0;
    bool started_ = false;
  };

 private:
  // Crossings of the rows first_row, first_row + 1, ..., held at xs_[start], xs_[start + 1], ...
  struct Run {
    std::int64_t first_row;
    std::size_t start;
    std::size_t count;
    std::int32_t winding;
  };
  RRECT work_;
  std::vector<std::int64_t> xs_;
  std::vector<Run> runs_;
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
