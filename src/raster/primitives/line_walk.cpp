#include "raster/primitives/line_walk.h"

#include <algorithm>

namespace rip {
namespace {

using Wide = __int128;

// Floor and ceiling of n / d for d > 0; the products of far coordinates pass 64 bits, near
// ones take the 64-bit division.
std::int64_t FloorDiv(Wide n, Wide d) {
  if (n >= INT64_MIN && n <= INT64_MAX && d <= INT64_MAX) {
    const std::int64_t a = std::int64_t(n), b = std::int64_t(d);
    const std::int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
  }
  Wide q = n / d;
  if (n % d != 0 && n < 0) --q;
  return std::int64_t(q);
}
std::int64_t CeilDiv(Wide n, Wide d) { return -FloorDiv(-n, d); }

}  // namespace

LineWalk::LineWalk(POINT a, POINT b) {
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

std::int64_t LineWalk::FirstOffset(std::int64_t k) const {
  if (steep_) return FloorDiv(Wide(2) * k * major_x_ + rows_, Wide(2) * rows_);
  if (rows_ == 0) return 0;
  return std::max<std::int64_t>(0, CeilDiv(Wide(2 * k - 1) * major_x_, Wide(2) * rows_));
}

std::int64_t LineWalk::LastOffset(std::int64_t k) const {
  if (steep_) return FirstOffset(k);
  if (rows_ == 0) return major_x_;
  return std::min<std::int64_t>(major_x_, CeilDiv(Wide(2 * k + 1) * major_x_, Wide(2) * rows_) - 1);
}

std::int64_t LineWalk::RowAtOffset(std::int64_t u) const {
  if (rows_ == 0) return 0;
  return FloorDiv(Wide(2) * u * rows_ + major_x_, Wide(2) * major_x_);
}

RowRun LineWalk::Run(std::int64_t k) const {
  const std::int64_t first = FirstOffset(k), last = steep_ ? first : LastOffset(k);
  if (sx_ > 0) return {x0_ + first, x0_ + last};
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
    lo = 0;
    hi = rows_;
  } else {
    // Row k lies at offset floor((2km + M) / 2M); the rows whose offset falls in [u_lo, u_hi].
    lo = std::max<std::int64_t>(0, CeilDiv(Wide(2 * u_lo - 1) * rows_, Wide(2) * major_x_));
    hi = std::min(rows_, CeilDiv(Wide(2 * u_hi + 1) * rows_, Wide(2) * major_x_) - 1);
  }
}

SteppedQuotient::SteppedQuotient(Wide first_numerator, std::int64_t step, std::int64_t divisor)
    : step_quotient_(step / divisor), step_rest_(step % divisor), divisor_(divisor) {
  quotient_ = FloorDiv(first_numerator, divisor);
  rest_ = std::int64_t(first_numerator - Wide(quotient_) * divisor);
}

LineRowCursor::LineRowCursor(const LineWalk& walk, std::int64_t k)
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
    first_ = SteppedQuotient(Wide(step) * k + rows, step, divisor);
    next_ = first_.PlusOne();
  } else {
    first_ = SteppedQuotient(Wide(2 * k - 1) * major_x_ + divisor - 1, step, divisor);
    next_ = first_;
    next_.Next();
  }
}

}  // namespace rip
