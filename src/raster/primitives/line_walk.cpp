/*
 * Finds a row's pixels, or the rows that meet given columns, by exact integer division instead of
 * stepping. Offsets count columns from x0_ in the direction of sx_. For flat lines FirstOffset and
 * LastOffset invert RowAtOffset, so the three must round alike or rows would overlap or leave
 * gaps.
 */
#include "raster/primitives/line_walk.h"

#include <algorithm>

namespace rip {
namespace {

using Wide = __int128;
using line_walk_detail::FloorDiv;

std::int64_t CeilDiv(Wide n, Wide d) { return -FloorDiv(-n, d); }

}  // namespace

std::int64_t LineWalk::FirstOffset(std::int64_t k) const {
  if (steep_) return FloorDiv(Wide(2) * k * major_x_ + rows_, Wide(2) * rows_);
  if (rows_ == 0) return 0;
  return std::max<std::int64_t>(0, CeilDiv(Wide(2 * k - 1) * major_x_, Wide(2) * rows_));
}

std::int64_t LineWalk::LastOffset(std::int64_t k) const {
  if (steep_) return FirstOffset(k);
  if (rows_ == 0) return major_x_;
  // One before the next row's first offset. With major_x_ 5 and rows_ 2, rows 0, 1 and 2 take
  // offsets 0 to 1, 2 to 3 and 4 to 5.
  return std::min<std::int64_t>(major_x_, CeilDiv(Wide(2 * k + 1) * major_x_, Wide(2) * rows_) - 1);
}

std::int64_t LineWalk::RowAtOffset(std::int64_t u) const {
  if (rows_ == 0) return 0;
  return FloorDiv(Wide(2) * u * rows_ + major_x_, Wide(2) * major_x_);
}

RowRun LineWalk::Run(std::int64_t k) const {
  const std::int64_t first = FirstOffset(k), last = steep_ ? first : LastOffset(k);
  if (sx_ > 0) return {x0_ + first, x0_ + last};
  // Offsets grow leftwards here, so the last one is the left end.
  return {x0_ - last, x0_ - first};
}

void LineWalk::RowsMeetingColumns(std::int64_t left, std::int64_t right, std::int64_t& lo,
                                  std::int64_t& hi) const {
  std::int64_t u_lo = sx_ > 0 ? left - x0_ : x0_ - right;
  std::int64_t u_hi = sx_ > 0 ? right - x0_ : x0_ - left;
  u_lo = std::max<std::int64_t>(u_lo, 0);
  u_hi = std::min(u_hi, major_x_);
  lo = 0;
  hi = -1;
  if (u_lo > u_hi) return;
  if (!steep_) {
    lo = RowAtOffset(u_lo);
    hi = RowAtOffset(u_hi);
  } else if (major_x_ == 0) {
    // A vertical line stays at offset 0; the division below would be by zero.
    lo = 0;
    hi = rows_;
  } else {
    // Row k lies at offset floor((2km + M) / 2M); the rows whose offset falls in [u_lo, u_hi].
    lo = std::max<std::int64_t>(0, CeilDiv(Wide(2 * u_lo - 1) * rows_, Wide(2) * major_x_));
    hi = std::min(rows_, CeilDiv(Wide(2 * u_hi + 1) * rows_, Wide(2) * major_x_) - 1);
  }
}

}  // namespace rip
