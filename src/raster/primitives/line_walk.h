// The pixels of an aliased line between two device points, one row at a time: the run-slice
// walk, with each row's run worked out from its own bounds so that a walk can start at any
// row. A line covers, in row k above its lower end, the pixels whose offset along the major
// axis rounds (halves away from the lower end) to k along the minor axis, or for a steep line
// the one pixel whose minor offset rounds so. Far end points cost nothing: a caller asks only
// for the rows it can see.
#pragma once

#include <cstdint>

#include "rip/types.h"

namespace rip {

// Whole-pixel run of one row, inclusive, left <= right.
struct RowRun {
  std::int64_t left;
  std::int64_t right;
};

class LineWalk {
 public:
  // The line from `a` to `b`; the ends are ordered so that the walk starts at the lower one.
  LineWalk(POINT a, POINT b);

  std::int64_t BottomRow() const { return y0_; }
  std::int64_t TopRow() const { return y0_ + rows_; }
  // Rows above the lower end (0 for a horizontal line).
  std::int64_t Rows() const { return rows_; }
  bool Steep() const { return steep_; }
  bool Horizontal() const { return rows_ == 0; }
  // True when the lower end is the first point given.
  bool StartsAtFirst() const { return starts_at_first_; }
  // The run of row k (0 .. Rows()) in device x.
  RowRun Run(std::int64_t k) const;
  // The lowest and highest k whose run can meet the columns [left, right]; lo > hi when none.
  void RowsMeetingColumns(std::int64_t left, std::int64_t right, std::int64_t& lo, std::int64_t& hi) const;
  // The lower end's and the upper end's x.
  std::int64_t LowerX() const { return x0_; }
  std::int64_t UpperX() const { return x0_ + sx_ * major_x_; }

 private:
  // The offset along x (away from the lower end) of row k's first and last pixel.
  std::int64_t FirstOffset(std::int64_t k) const;
  std::int64_t LastOffset(std::int64_t k) const;
  // The row of the pixel at offset u along x.
  std::int64_t RowAtOffset(std::int64_t u) const;

  std::int64_t x0_ = 0, y0_ = 0;
  std::int64_t major_x_ = 0;  // |dx|
  std::int64_t rows_ = 0;     // dy >= 0
  int sx_ = 1;
  bool steep_ = false;  // dy >= |dx| and dy > 0: one pixel a row
  bool starts_at_first_ = true;
};

}  // namespace rip
