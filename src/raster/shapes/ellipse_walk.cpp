#include "raster/shapes/ellipse_walk.h"

#include <cmath>

#include "fill/integer_root.h"

namespace rip {
namespace {

using Wide = __int128;

// The walk's decisions scaled by 4, so that they are whole numbers.
class ExactWalk {
 public:
  ExactWalk(const EllipseAxes& axes, bool ties_flat)
      : a_(axes.a), b_(axes.b), A_(Wide(a_) * a_), B_(Wide(b_) * b_), ties_(ties_flat) {}

  std::int64_t b() const { return b_; }

  // 4 F(x + 1, y - 1/2) and 4 F(x + 1/2, y - 1), F(x, y) = B x^2 + A y^2 - A B.
  Wide Flat(std::int64_t x, std::int64_t y) const {
    return 4 * B_ * Wide(x + 1) * (x + 1) + A_ * Wide(2 * y - 1) * (2 * y - 1) - 4 * A_ * B_;
  }
  Wide Steep(std::int64_t x, std::int64_t y) const {
    return B_ * Wide(2 * x + 1) * (2 * x + 1) + 4 * A_ * Wide(y - 1) * (y - 1) - 4 * A_ * B_;
  }
  bool FlatGoesOn(std::int64_t x, std::int64_t y) const {
    return 2 * B_ * Wide(x + 1) < A_ * Wide(2 * y - 1);
  }

  // The row that the flat part takes at column x wherever it follows the curve: the highest
  // y whose lower midpoint (x, y - 1/2) lies inside (on it too, with ties).
  std::int64_t Row(std::int64_t x) const {
    const Wide q = 4 * B_ * (A_ - Wide(x) * x);
    if (q < 0 || (q == 0 && !ties_)) return 0;
    const std::uint64_t k = IntegerRoot((unsigned __int128)((ties_ ? q : q - 1) / A_));
    return std::min<std::int64_t>(std::int64_t((k + 1) / 2), b_);
  }
  // The column that the steep part takes on row y wherever it follows the curve: the least x
  // whose right midpoint (x + 1/2, y) does not lie inside.
  std::int64_t Column(std::int64_t y) const {
    const Wide r = 4 * A_ * (B_ - Wide(y) * y);
    if (r <= 0) return 0;
    const unsigned __int128 c = (unsigned __int128)((r + B_ - 1) / B_);
    std::uint64_t j = IntegerRoot(c);
    if ((unsigned __int128)j * j < c) ++j;
    return std::int64_t(j / 2);
  }

  // The column below which the flat part surely follows the curve, and the row below which
  // the steep part's columns grow by at most one a row: both stand where the slope is one.
  std::int64_t FlatExactUpTo() const {
    const long double x = (long double)(A_) / std::sqrt((long double)(A_) + (long double)(B_));
    return std::clamp<std::int64_t>(std::int64_t(std::floor(x)) - 1, 0, a_);
  }
  std::int64_t SteepExactBelow() const {
    const long double y = (long double)(B_) / std::sqrt((long double)(A_) + (long double)(B_));
    return std::int64_t(std::floor(y)) - 1;
  }

  // One step of the walk from (x, y) with decision d.
  void StepFlat(std::int64_t& x, std::int64_t& y, Wide& d) const {
    if (d < 0 || (ties_ && d == 0)) {
      d += 4 * B_ * Wide(2 * x + 3);
    } else {
      d += 4 * B_ * Wide(2 * x + 3) + 4 * A_ * Wide(2 - 2 * y);
      --y;
    }
    ++x;
  }
  void StepSteep(std::int64_t& x, std::int64_t& y, Wide& d) const {
    if (d < 0) {
      d += 4 * B_ * Wide(2 * x + 2) + 4 * A_ * Wide(3 - 2 * y);
      ++x;
    } else {
      d += 4 * A_ * Wide(3 - 2 * y);
    }
    --y;
  }

  WalkPoint Point(std::int64_t x, std::int64_t y, bool steep) const {
    return WalkPoint{x, y, double(steep ? Steep(x, y) : Flat(x, y)) / 4, steep};
  }

 private:
  std::int64_t a_, b_;
  Wide A_, B_;
  bool ties_;
};

// The least v in lo .. hi for which `holds` (false below, true from there on), or hi + 1.
template <class Holds>
std::int64_t FirstHolding(std::int64_t lo, std::int64_t hi, Holds&& holds) {
  while (lo <= hi) {
    const std::int64_t mid = lo + (hi - lo) / 2;
    if (holds(mid)) {
      hi = mid - 1;
    } else {
      lo = mid + 1;
    }
  }
  return lo;
}

}  // namespace

QuadrantBox MirrorBox(const RRECT& area, std::int64_t cx, std::int64_t cy, bool even_w, bool even_h) {
  // One axis: the offsets v >= 0 with c + v or c - v - e inside lo .. hi, hulled.
  const auto axis = [](std::int64_t lo, std::int64_t hi, std::int64_t c, std::int64_t e, std::int64_t& from,
                       std::int64_t& to) {
    from = INT64_MAX;
    to = -1;
    const std::int64_t ranges[2][2] = {{lo - c, hi - c}, {c - e - hi, c - e - lo}};
    for (const auto& r : ranges) {
      const std::int64_t first = std::max<std::int64_t>(r[0], 0);
      if (first > r[1]) continue;
      from = std::min(from, first);
      to = std::max(to, r[1]);
    }
  };
  QuadrantBox box;
  axis(area.left, area.right, cx, even_w ? 1 : 0, box.x0, box.x1);
  axis(area.bottom, area.top, cy, even_h ? 1 : 0, box.y0, box.y1);
  return box;
}

bool SeekEllipseWalk(const EllipseAxes& axes, bool ties_flat, std::int64_t x0, std::int64_t y1, WalkPoint& at,
                     WalkPoint* before, bool* has_before) {
  const ExactWalk walk(axes, ties_flat);
  WalkPoint ahead;
  bool ahead_known = false;
  const auto found = [&](const WalkPoint& p) {
    at = p;
    if (before) *before = ahead;
    if (has_before) *has_before = ahead_known;
    return true;
  };
  x0 = std::max<std::int64_t>(x0, 0);
  if (y1 < 0) return false;
  if (x0 == 0 && walk.b() <= y1) return found(walk.Point(0, walk.b(), false));
  // A flat ellipse (an axis of 0) is only stepped.
  const bool closed = axes.a >= 1 && axes.b >= 1;

  // Up to `exact` the flat part stands on Row(x); find where it ends there, if it does.
  const std::int64_t exact = closed ? walk.FlatExactUpTo() : 0;
  const auto row = [&](std::int64_t x) { return closed ? walk.Row(x) : walk.b(); };
  const std::int64_t flat_end =
      FirstHolding(0, exact, [&](std::int64_t x) { return !walk.FlatGoesOn(x, row(x)); });
  const bool flat_ends = flat_end <= exact;
  const std::int64_t last = flat_ends ? flat_end : exact;
  const std::int64_t x = FirstHolding(x0, last, [&](std::int64_t c) { return row(c) <= y1; });
  if (closed && x <= last) {
    ahead = walk.Point(x - 1, walk.Row(x - 1), false);
    ahead_known = true;
    return found(walk.Point(x, walk.Row(x), false));
  }

  // Step on from there, exactly, through the turn of the slope.
  std::int64_t px = last, py = row(last);
  bool steep = flat_ends;
  Wide d = steep ? walk.Steep(px, py) : walk.Flat(px, py);
  if (px > 0) {
    ahead = walk.Point(px - 1, walk.Row(px - 1), false);
    ahead_known = true;
  }
  std::int64_t turn_x = px;  // the column where the steep part begins
  const std::int64_t steep_exact = closed ? walk.SteepExactBelow() : -1;
  for (;;) {
    if (!steep && !walk.FlatGoesOn(px, py)) {
      steep = true;
      d = walk.Steep(px, py);
      turn_x = px;
    }
    if (steep && py <= 0) return false;
    if (closed && steep && py <= steep_exact && px == std::max(turn_x, walk.Column(py))) {
      // From this row down the steep part takes max(turn_x, Column(y)): jump to the first
      // row that qualifies.
      const auto column = [&](std::int64_t y) { return std::max(turn_x, walk.Column(y)); };
      const std::int64_t top = std::min(py, y1);
      if (column(0) < x0) return false;
      // The highest row at or below `top` whose column reaches x0.
      const std::int64_t row =
          top - FirstHolding(0, top, [&](std::int64_t k) { return column(top - k) >= x0; });
      const std::int64_t r = row < 0 ? 0 : row;
      if (r < py) {
        ahead = walk.Point(column(r + 1), r + 1, true);
        ahead_known = true;
      }
      return found(walk.Point(column(r), r, true));
    }
    ahead = WalkPoint{px, py, double(d) / 4, steep};
    ahead_known = true;
    if (steep) {
      walk.StepSteep(px, py, d);
    } else {
      walk.StepFlat(px, py, d);
    }
    if (px >= x0 && py <= y1) return found(WalkPoint{px, py, double(d) / 4, steep});
  }
}

}  // namespace rip
