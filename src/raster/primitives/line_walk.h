// The pixels of an aliased line between two device points, one row at a time: the run-slice
// walk, with each row's run worked out from its own bounds so that a walk can start at any
// row. A line covers, in row k above its lower end, the pixels whose offset along the major
// axis rounds (halves away from the lower end) to k along the minor axis, or for a steep line
// the one pixel whose minor offset rounds so. Far end points cost nothing: a caller asks only
// for the rows it can see.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>

#include "rip/types.h"

namespace rip {

namespace line_walk_detail {

// Floor of n / d for d > 0; the products of far coordinates pass 64 bits, near ones take the
// 64-bit division.
inline std::int64_t FloorDiv(__int128 n, __int128 d) {
  if (n >= INT64_MIN && n <= INT64_MAX && d <= INT64_MAX) {
    const std::int64_t a = std::int64_t(n), b = std::int64_t(d);
    const std::int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
  }
  __int128 q = n / d;
  if (n % d != 0 && n < 0) --q;
  return std::int64_t(q);
}

}  // namespace line_walk_detail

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
  friend class LineRowCursor;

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

// floor((step * k + base) / divisor) for k = k0, k0 + 1, ..., with step >= 0 and divisor > 0:
// the quotient and its remainder carried from one k to the next, so a step adds and compares
// where each k would divide. The first numerator, step * k0 + base, may pass 64 bits.
class SteppedQuotient {
 public:
  SteppedQuotient() = default;
  SteppedQuotient(__int128 first_numerator, std::int64_t step, std::int64_t divisor);

  std::int64_t Value() const { return quotient_; }
  void Next() {
    // Without a branch: the carry is as often taken as not.
    rest_ += step_rest_;
    const std::int64_t carry = rest_ >= divisor_;
    quotient_ += step_quotient_ + carry;
    rest_ -= divisor_ & -carry;
  }
  // One more than the value, with the same steps.
  SteppedQuotient PlusOne() const {
    SteppedQuotient q = *this;
    ++q.quotient_;
    return q;
  }

 private:
  std::int64_t quotient_ = 0, rest_ = 0;
  // The step as step_quotient_ * divisor_ + step_rest_.
  std::int64_t step_quotient_ = 0, step_rest_ = 0, divisor_ = 1;
};

// The runs of a walk row after row from row k up, each the same as LineWalk::Run gives. A row's
// first offset is floor((2kM + c) / 2R) for the line's M = |dx|, R = dy and a constant c, and
// a flat line's run ends one pixel before the next row's starts. The cursor carries two such
// quotients with their remainders, this row's start and the next row's, so a step adds and
// compares where Run divides; a steep line's next start is its one pixel plus one, a
// horizontal line's the pixel past its end, so every line steps alike, without a branch.
class LineRowCursor {
 public:
  // Row k of `walk`, 0 <= k <= walk.Rows().
  LineRowCursor(const LineWalk& walk, std::int64_t k);

  RowRun Run() const {
    const std::int64_t first = std::max<std::int64_t>(0, first_.Value());
    const std::int64_t last = std::min(major_x_, next_.Value() - 1);
    return sx_ > 0 ? RowRun{x0_ + first, x0_ + last} : RowRun{x0_ - last, x0_ - first};
  }
  void Next() {
    first_.Next();
    next_.Next();
  }

 private:
  std::int64_t x0_ = 0, major_x_ = 0;
  SteppedQuotient first_;  // this row's first offset, unclamped
  SteppedQuotient next_;   // one past this row's last offset, unclamped
  int sx_ = 1;
};

// A figure sets up its edges' walks and cursors by the thousand: they are built inline.

inline LineWalk::LineWalk(POINT a, POINT b) {
  if (b.y < a.y) {
    std::swap(a, b);
    starts_at_first_ = false;
  }
  x0_ = a.x;
  y0_ = a.y;
  const std::int64_t dx = std::int64_t(b.x) - a.x;
  sx_ = dx < 0 ? -1 : 1;
  major_x_ = dx < 0 ? -dx : dx;
  rows_ = std::int64_t(b.y) - a.y;
  steep_ = rows_ > 0 && rows_ >= major_x_;
}

inline SteppedQuotient::SteppedQuotient(__int128 first_numerator, std::int64_t step, std::int64_t divisor)
    : step_quotient_(step / divisor), step_rest_(step % divisor), divisor_(divisor) {
  quotient_ = line_walk_detail::FloorDiv(first_numerator, divisor);
  rest_ = std::int64_t(first_numerator - __int128(quotient_) * divisor);
}

inline LineRowCursor::LineRowCursor(const LineWalk& walk, std::int64_t k)
    : x0_(walk.x0_), major_x_(walk.major_x_), sx_(walk.sx_) {
  const std::int64_t rows = walk.rows_;
  if (rows == 0) {
    next_ = SteppedQuotient(major_x_ + 1, 0, 1);  // one row, the whole line
    return;
  }
  // The first offset: floor((2kM + R) / 2R) on a steep line, whose next start is one further;
  // on a flat one ceil((2k - 1)M / 2R), which is floor(((2k - 1)M + 2R - 1) / 2R), and the next
  // row's one step on.
  const std::int64_t step = 2 * major_x_, divisor = 2 * rows;
  if (walk.steep_) {
    first_ = SteppedQuotient(__int128(step) * k + rows, step, divisor);
    next_ = first_.PlusOne();
  } else {
    first_ = SteppedQuotient(__int128(2 * k - 1) * major_x_ + divisor - 1, step, divisor);
    next_ = first_;
    next_.Next();
  }
}

}  // namespace rip
