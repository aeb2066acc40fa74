/*
 * Walks the cells of a pattern grid one at a time and turns each into a position. GridWalk steps
 * through the rows and columns and, at the start of a line, works out how far that line is
 * staggered; the orthogonal and vector walks each own one and add sizes, origins and rounding. A
 * walk keeps its place between calls, so it is read by calling Next until it returns false, and a
 * second pass needs Restart first. Geometry and the bounds depend on the range alone, not on that
 * place.
 */
#include "fill/pattern/grid_iterator.h"

#include <algorithm>
#include <cmath>

namespace rip {

// A mirror counts without any stagger, but a fraction counts only with a stagger flag set.
bool GridStaggerMatters(const GridStagger& g) {
  return ((g.row_stagger || g.column_stagger) && g.fraction != 0.0) || g.mirror_x || g.mirror_y;
}

GridWalk::GridWalk(std::int64_t first_row, std::int64_t first_column, std::int64_t rows, std::int64_t columns,
                   const GridStagger* g, bool extend)
    : given_first_row_(first_row), given_first_column_(first_column) {
  if (g) {
    mirror_x_ = g->mirror_x;
    mirror_y_ = g->mirror_y;
    fraction_ = g->fraction;
    if (g->row_stagger) {
      stagger_on_ = true;
      // The given first column stays as passed, so Geometry and GetBounds leave these two cells
      // out.
      if (extend) first_column -= 2, columns += 2;
      // Mirrored cells repeat every two cells, so the fraction is taken of a pair: 0.25 moves each
      // row half a cell further.
      if (mirror_x_) multiplier_ = 2;
    } else if (g->column_stagger) {
      stagger_on_ = true;
      row_major_ = false;
      if (extend) first_row -= 2, rows += 2;
      if (mirror_y_) multiplier_ = 2;
    }
    // Only the shifting stops here; the walking order, the widened range and the multiplier stay
    // as set above.
    if (fraction_ == 0.0) stagger_on_ = false;
  }
  first_row_ = first_row;
  first_column_ = first_column;
  last_row_ = first_row + rows - 1;
  last_column_ = first_column + columns - 1;
}

void GridWalk::StartLine() {
  shift_ = whole_ = 0;
  // Positions use shift_ alone: moving a line by whole cells changes only which of its cells are
  // mirrored.
  if (stagger_on_) SplitStagger(whole_, shift_, multiplier_ * fraction_, row_major_ ? row_ : column_);
}

bool GridWalk::Next(GridCell& cell) {
  if (last_row_ < first_row_ || last_column_ < first_column_) return false;
  if (restart_) {
    restart_ = false;
    row_ = first_row_;
    column_ = first_column_;
    StartLine();
  } else if (row_major_) {
    if (column_ < last_column_) {
      ++column_;
    } else {
      // The place stays on the last cell, so later calls also return false until Restart.
      if (row_ >= last_row_) return false;
      ++row_;
      column_ = first_column_;
      StartLine();
    }
  } else {
    if (row_ < last_row_) {
      ++row_;
    } else {
      if (column_ >= last_column_) return false;
      ++column_;
      row_ = first_row_;
      StartLine();
    }
  }
  cell.column = column_;
  cell.row = row_;
  cell.shift = shift_;
  cell.whole = whole_;
  // A row moved by whole cells keeps the mirroring of the columns it lands on.
  const std::int64_t w = stagger_on_ ? std::int64_t(std::round(whole_)) : 0;
  // With fraction 0.25 and mirror_x, row 3 has the product 1.5: shift 0.5, whole 1, so column 0 is
  // mirrored there. The bit test also gives the right parity for negative columns.
  cell.mirrored_x = mirror_x_ && ((column_ + (row_major_ ? w : 0)) & 1);
  cell.mirrored_y = mirror_y_ && ((row_ + (row_major_ ? 0 : w)) & 1);
  return true;
}

void GridWalk::ShiftRange(double& lo, double& hi, bool exact) const {
  if (!exact) {
    lo = 0;
    hi = 1;
    return;
  }
  const std::int64_t first = row_major_ ? first_row_ : first_column_;
  const std::int64_t last = row_major_ ? last_row_ : last_column_;
  // Starting reversed lets the first line set both ends, and an empty range is still seen as lo >
  // hi after the loop.
  lo = 1;
  hi = 0;
  // The fractions repeat; a few hundred lines show every value they take in practice.
  const std::int64_t end = std::min(last, first + 4096);
  for (std::int64_t i = first; i <= end; ++i) {
    double whole, f;
    SplitStagger(whole, f, multiplier_ * fraction_, i);
    lo = std::min(lo, f);
    hi = std::max(hi, f);
  }
  if (lo > hi) lo = hi = 0;
}

BlockGeometry GridWalk::Geometry() const {
  BlockGeometry b;
  b.columns = last_column_ + 1 - given_first_column_;
  b.rows = last_row_ + 1 - given_first_row_;
  b.multiplier = multiplier_;
  b.row_major = row_major_;
  if (!stagger_on_) return b;
  // The line just past the block is where the next block starts, so its shift is the move that
  // block needs.
  const std::int64_t index = row_major_ ? last_row_ + 1 : last_column_ + 1;
  double whole, f;
  SplitStagger(whole, f, multiplier_ * fraction_, index);
  const bool mirrored_along = row_major_ ? mirror_x_ : mirror_y_;
  if (mirrored_along) {
    const std::int64_t across = row_major_ ? given_first_column_ : given_first_row_;
    const std::int64_t start = row_major_ ? given_first_row_ : given_first_column_;
    auto parity = [&](std::int64_t i) {
      double w, frac;
      SplitStagger(w, frac, multiplier_ * fraction_, i);
      return (std::int64_t(std::round(w)) + across) & 1;
    };
    // The next block must begin with the same mirroring as this one, or its copy would not fit.
    // With fraction 0.25, mirror_x and rows 0 and 1, row 2 has whole 1 and shift 0; the parities
    // differ, so f becomes 1, one full cell.
    if (parity(index) != parity(start)) f += 1;
  }
  b.stagger = f / multiplier_;
  return b;
}

// The cell's edges are inclusive, hence the + 1. The default stagger step reads grid_, cw_ and
// ch_, so stagger_step_ must stay declared after them.
OrthogonalWalk::OrthogonalWalk(const RRECT& cell, std::int64_t first_row, std::int64_t first_column,
                               std::int64_t rows, std::int64_t columns, const GridStagger* g, Point2 origin,
                               bool extend, const double* stagger_step)
    : grid_(first_row, first_column, rows, columns, g, extend),
      cell_(cell),
      cw_(std::abs(std::int64_t(cell.right) - cell.left) + 1),
      ch_(std::abs(std::int64_t(cell.top) - cell.bottom) + 1),
      origin_(origin),
      stagger_step_(stagger_step ? *stagger_step : double(grid_.row_major() ? cw_ : ch_)) {}

namespace {

// The origin is cut to whole pixels, as in OrthogonalWalk::Next.
CellRange RangeAt(const RRECT& cell, const RRECT& area, Point2 origin) {
  const RRECT moved{cell.left + std::int32_t(origin.x), cell.top + std::int32_t(origin.y),
                    cell.right + std::int32_t(origin.x), cell.bottom + std::int32_t(origin.y)};
  return GetCellRange(moved, area);
}

}  // namespace

OrthogonalWalk::OrthogonalWalk(const RRECT& cell, const RRECT& area, const GridStagger* g, Point2 origin,
                               bool extend, const double* stagger_step)
    : OrthogonalWalk(cell, RangeAt(cell, area, origin).first_row, RangeAt(cell, area, origin).first_column,
                     RangeAt(cell, area, origin).rows, RangeAt(cell, area, origin).columns, g, origin, extend,
                     stagger_step) {}

bool OrthogonalWalk::NextOrigin(Point2& p, GridCell& cell) {
  if (!grid_.Next(cell)) return false;
  p = {cell_.left + origin_.x + double(cell.column * cw_), cell_.bottom + origin_.y + double(cell.row * ch_)};
  if (grid_.stagger_on()) (grid_.row_major() ? p.x : p.y) += stagger_step_ * cell.shift;
  return true;
}

// Only the shift is rounded, once for the whole line, so neighbouring cells in it stay exactly one
// cell size apart.
bool OrthogonalWalk::Next(std::int64_t& x, std::int64_t& y, GridCell& cell) {
  if (!grid_.Next(cell)) return false;
  const std::int64_t shift = grid_.stagger_on() ? std::int64_t(RoundHalfAway(stagger_step_ * cell.shift)) : 0;
  x = cell_.left + std::int64_t(origin_.x) + cell.column * cw_ + (grid_.row_major() ? shift : 0);
  y = cell_.bottom + std::int64_t(origin_.y) + cell.row * ch_ + (grid_.row_major() ? 0 : shift);
  return true;
}

Bounds OrthogonalWalk::GetBounds(bool exact) const {
  Bounds b{double(grid_.given_first_column() * cw_) + origin_.x,
           double((grid_.last_column() + 1) * cw_) + origin_.x,
           double(grid_.given_first_row() * ch_) + origin_.y,
           double((grid_.last_row() + 1) * ch_) + origin_.y};
  if (grid_.stagger_on()) {
    double lo, hi;
    grid_.ShiftRange(lo, hi, exact);
    if (grid_.row_major()) {
      b.min_x += lo * stagger_step_;
      b.max_x += hi * stagger_step_;
    } else {
      b.min_y += lo * stagger_step_;
      b.max_y += hi * stagger_step_;
    }
  }
  return b;
}

RRECT OrthogonalWalk::GetIntBounds(bool exact) const {
  const Bounds b = GetBounds(exact);
  RRECT r{std::int32_t(std::floor(b.min_x)), std::int32_t(std::ceil(b.max_y)),
          std::int32_t(std::ceil(b.max_x)), std::int32_t(std::floor(b.min_y))};
  // The upper edges become inclusive: a span from 0 to 10 ends at pixel 9. An empty span is left
  // alone so that it does not turn inside out.
  if (r.right > r.left) --r.right;
  if (r.top > r.bottom) --r.top;
  return r;
}

OrthogonalWalk::PixelGeometry OrthogonalWalk::Geometry() const {
  const BlockGeometry b = grid_.Geometry();
  // The multiplier in the length cancels the division in GridWalk::Geometry, so stagger times
  // stagger_length is the move in pixels.
  return {b.columns * cw_, b.rows * ch_, b.stagger, b.multiplier * stagger_step_, b.row_major};
}

VectorWalk::VectorWalk(Point2 p0, Point2 xs, Point2 ys, const RRECT& block, const RRECT& area,
                       const GridStagger* g, Point2 offset, bool extend, const Point2* stagger_step)
    : grid_(GetCellRange(block, area).first_row, GetCellRange(block, area).first_column,
            GetCellRange(block, area).rows, GetCellRange(block, area).columns, g, extend),
      p0_(p0),
      xs_(xs),
      ys_(ys),
      offset_(offset),
      sv_(stagger_step ? *stagger_step : (grid_.row_major() ? xs : ys)) {}

bool VectorWalk::Next(std::int64_t& x, std::int64_t& y) {
  GridCell cell;
  if (!grid_.Next(cell)) return false;
  const double f = grid_.stagger_on() ? cell.shift : 0.0;
  // The sum is rounded, not the steps, so errors do not build up over distant blocks.
  const Point2 p = p0_ + double(cell.column) * xs_ + double(cell.row) * ys_ + f * sv_ + offset_;
  x = std::int64_t(RoundHalfAway(p.x));
  y = std::int64_t(RoundHalfAway(p.y));
  return true;
}

}  // namespace rip
