// The walks over the cells of a pattern grid: which cells cover an area, how far each row (or
// column) of cells is staggered, and which cells are mirrored. The grid walk counts cells;
// the orthogonal walk places them in pattern pixels, the transformed walk through a matrix
// and the vector walk along two device steps.
#pragma once

#include <cstdint>

#include "fill/pattern/pattern_geometry.h"
#include "rip/types.h"

namespace rip {

// How the cells of a grid are staggered and mirrored. Row stagger shifts every row along
// itself by `fraction` of a cell more than the row below; column stagger does the same with
// columns. Row stagger wins when both are set.
struct GridStagger {
  bool row_stagger = false;
  bool column_stagger = false;
  double fraction = 0;
  bool mirror_x = false;
  bool mirror_y = false;
};

// True when the stagger or a mirror changes anything.
bool GridStaggerMatters(const GridStagger& g);

struct GridCell {
  std::int64_t column = 0, row = 0;
  double shift = 0;  // the fraction of a cell (times the multiplier) the row or column is moved
  double whole = 0;  // the whole cells of the same product
  bool mirrored_x = false, mirrored_y = false;
};

// The block that all cells of a walk make, and how the next block along the stagger must be
// moved so that the grid goes on.
struct BlockGeometry {
  std::int64_t columns = 0, rows = 0;
  double stagger = 0;  // in units of `multiplier` cells
  std::int32_t multiplier = 1;
  bool row_major = true;
};

class GridWalk {
 public:
  // With `extend`, a staggered grid takes two more cells before its first along the rows (or
  // columns) that the stagger moves, so that the shifted cells still cover the area.
  GridWalk(std::int64_t first_row, std::int64_t first_column, std::int64_t rows, std::int64_t columns,
           const GridStagger* g, bool extend);

  bool Next(GridCell& cell);
  void Restart() { restart_ = true; }
  BlockGeometry Geometry() const;
  // The least and greatest shift over the walk's rows (or columns); [0, 1] unless exact.
  void ShiftRange(double& lo, double& hi, bool exact) const;

  bool row_major() const { return row_major_; }
  bool stagger_on() const { return stagger_on_; }
  std::int64_t given_first_row() const { return given_first_row_; }
  std::int64_t given_first_column() const { return given_first_column_; }
  std::int64_t last_row() const { return last_row_; }
  std::int64_t last_column() const { return last_column_; }

 private:
  void StartLine();

  bool row_major_ = true;
  bool stagger_on_ = false;
  double fraction_ = 0;
  bool mirror_x_ = false, mirror_y_ = false;
  std::int32_t multiplier_ = 1;
  std::int64_t first_row_, first_column_, last_row_, last_column_;
  std::int64_t given_first_row_, given_first_column_;
  bool restart_ = true;
  std::int64_t row_ = 0, column_ = 0;
  double shift_ = 0, whole_ = 0;
};

// Cells placed in pattern pixels: cell (c, r) at the cell rectangle's corner plus the origin
// plus (c cw, r ch), the stagger rounded to whole pixels of `stagger_step`.
class OrthogonalWalk {
 public:
  OrthogonalWalk(const RRECT& cell, std::int64_t first_row, std::int64_t first_column, std::int64_t rows,
                 std::int64_t columns, const GridStagger* g, Point2 origin, bool extend,
                 const double* stagger_step);
  // The cells that cover `area` (pattern pixels).
  OrthogonalWalk(const RRECT& cell, const RRECT& area, const GridStagger* g, Point2 origin, bool extend,
                 const double* stagger_step);

  // The cell's lower-left pixel, the stagger rounded half away from zero.
  bool Next(std::int64_t& x, std::int64_t& y, GridCell& cell);
  // The same with the stagger unrounded.
  bool NextOrigin(Point2& p, GridCell& cell);
  void Restart() { grid_.Restart(); }
  Bounds GetBounds(bool exact) const;
  RRECT GetIntBounds(bool exact) const;
  // The block's size in pixels and the length its stagger applies to.
  struct PixelGeometry {
    std::int64_t x_step, y_step;
    double stagger;
    double stagger_length;
    bool row_major;
  };
  PixelGeometry Geometry() const;

 private:
  GridWalk grid_;
  RRECT cell_;
  std::int64_t cw_, ch_;
  Point2 origin_;
  double stagger_step_;
};

// Cells of a pattern grid in device space: each cell's exact pattern origin through the
// matrix, plus an offset.
class TransformedWalk {
 public:
  TransformedWalk(const MATRIX& m, const RRECT& cell, const RRECT& area, const GridStagger* g, Point2 offset,
                  bool extend, const double* stagger_step)
      : walk_(cell, area, g, {0, 0}, extend, stagger_step), m_(m), offset_(offset) {}
  bool NextOrigin(Point2& p, GridCell& cell) {
    Point2 q;
    if (!walk_.NextOrigin(q, cell)) return false;
    p = Transform(m_, q) + offset_;
    return true;
  }

 private:
  OrthogonalWalk walk_;
  MATRIX m_;
  Point2 offset_;
};

// Blocks laid along two device steps: block (c, r) at p0 + c xs + r ys + shift sv + offset.
class VectorWalk {
 public:
  VectorWalk(Point2 p0, Point2 xs, Point2 ys, const RRECT& block, const RRECT& area, const GridStagger* g,
             Point2 offset, bool extend, const Point2* stagger_step);
  // The block's position rounded half away from zero.
  bool Next(std::int64_t& x, std::int64_t& y);

 private:
  GridWalk grid_;
  Point2 p0_, xs_, ys_, offset_, sv_;
};

}  // namespace rip
