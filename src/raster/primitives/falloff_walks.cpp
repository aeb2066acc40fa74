#include "raster/primitives/falloff_walks.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/saturate.h"
#include "core/tables.h"
#include "raster/primitives/line_walk.h"

namespace rip {
namespace {

__extension__ typedef __int128 Wide;

// The profile index of a distance in pixels: 1/256 pixel, towards zero, without sign (the
// conversion itself cuts towards zero).
std::int64_t ProfileIndex(double distance) { return std::int64_t(std::fabs(distance * 256.0)); }

std::uint8_t Weigh(std::uint8_t value, std::uint32_t strength) { return Div255Entry(value * strength); }

// floor(a / b) for b != 0, in 128 bits.
std::int64_t FloorDivWide(Wide a, Wide b) {
  if (b < 0) a = -a, b = -b;
  if (a >= INT64_MIN && a <= INT64_MAX && b <= INT64_MAX) return FloorDiv(std::int64_t(a), std::int64_t(b));
  Wide q = a / b;
  if (a % b != 0 && a < 0) --q;
  return std::int64_t(q);
}

// The minor offset of step k of the midpoint walk of a line of extents `major` and `minor`:
// the exact offset rounded, halves upwards.
std::int64_t MidpointMinor(std::int64_t k, std::int64_t minor, std::int64_t major) {
  return FloorDivWide(Wide(2) * minor * k + major, Wide(2) * major);
}

// The range of steps k (0 at `start`, growing in direction `dir`) whose coordinate lies in
// [lo, hi], within [first, last].
void StepsWithin(std::int64_t start, int dir, std::int64_t lo, std::int64_t hi, std::int64_t& first,
                 std::int64_t& last) {
  if (dir > 0) {
    first = std::max(first, lo - start);
    last = std::min(last, hi - start);
  } else {
    first = std::max(first, start - hi);
    last = std::min(last, start - lo);
  }
}

// The midpoint walk of a whole-pixel line that is neither horizontal, vertical nor diagonal,
// ordered upwards. `footprint` pixels on each side of the walk take the profile at their
// distance; `see(k, j)` is told every step.
struct MidpointLine {
  POINT lower;
  std::int64_t major, minor;
  int sx;
  bool steep;
  double inv_denom;  // 1 / (2 |d|)
  double s;          // the distance of one minor step, across the line

  MidpointLine(POINT a, POINT b) : lower(a) {
    const std::int64_t dx = std::int64_t(b.x) - a.x, dy = std::int64_t(b.y) - a.y;
    const std::int64_t adx = dx < 0 ? -dx : dx;
    sx = dx < 0 ? -1 : 1;
    steep = dy > adx;
    major = steep ? dy : adx;
    minor = steep ? adx : dy;
    inv_denom = 1.0 / (2.0 * std::sqrt(double(dx) * double(dx) + double(dy) * double(dy)));
    s = 2.0 * double(major) * inv_denom;
  }

  // The pixel at minor offset j of step k.
  std::int64_t X(std::int64_t k, std::int64_t j) const { return lower.x + sx * (steep ? j : k); }
  std::int64_t Y(std::int64_t k, std::int64_t j) const { return lower.y + (steep ? k : j); }

  // The steps whose major coordinate lies in the area.
  void Steps(const RRECT& area, std::int64_t& first, std::int64_t& last) const {
    if (steep)
      StepsWithin(lower.y, 1, area.bottom, area.top, first, last);
    else
      StepsWithin(lower.x, sx, area.left, area.right, first, last);
  }

  // Tells see(k, j, d) of the steps first .. last: the minor offset j of step k and the signed
  // distance d of its pixel from the line, positive on the side the minor steps go to. The
  // first step is worked out whole, the others by the midpoint decision variable.
  template <class See>
  void Walk(std::int64_t first, std::int64_t last, See see) const {
    if (first > last) return;
    // In locals: the fringe's byte stores could otherwise be taken to change the line's fields.
    const std::int64_t minor = this->minor, major = this->major;
    const double inv_denom = this->inv_denom;
    std::int64_t j = MidpointMinor(first, minor, major);
    // 2 (minor k - major j), and the decision variable of the step that follows.
    std::int64_t two_v = std::int64_t(Wide(2) * (Wide(minor) * first - Wide(major) * j));
    std::int64_t d = std::int64_t(Wide(2) * minor * (first + 1) - Wide(major) * (2 * j + 1));
    for (std::int64_t k = first;; ++k) {
      see(k, j, double(two_v) * inv_denom);
      if (k == last) break;
      if (d < 0) {
        two_v = d + major;
        d += 2 * minor;
      } else {
        two_v = d - major;
        d += 2 * (minor - major);
        ++j;
      }
    }
  }
};

void Put(Fringe& fringe, std::int64_t x, std::int64_t y, std::uint8_t value) {
  if (value) fringe.Plot(x, y, value);
}

// The exact minor coordinate, in 1/256 pixel, of a line between points in 1/256 pixel at the
// centre of the major pixel p, split into its pixel and the fraction within it.
struct FineLine {
  std::int64_t u0, v0, du, dv;  // major and minor coordinate of the start, and extents
  bool flat;
  int dir;
  double length;

  FineLine(POINT a, POINT b) {
    const std::int64_t dx = std::int64_t(b.x) - a.x, dy = std::int64_t(b.y) - a.y;
    flat = std::llabs(dx) > std::llabs(dy);
    u0 = flat ? a.x : a.y;
    v0 = flat ? a.y : a.x;
    du = flat ? dx : dy;
    dv = flat ? dy : dx;
    dir = du < 0 ? -1 : 1;
    length = std::sqrt(double(dx) * double(dx) + double(dy) * double(dy));
  }
  std::int64_t FirstPixel() const { return FloorDiv(u0, 256); }
  std::int64_t LastPixel() const { return FloorDiv(u0 + du, 256); }
  // The steps (pixels along the major axis) counted from the first.
  std::int64_t Steps() const { return (LastPixel() - FirstPixel()) * dir; }
  std::int64_t PixelOf(std::int64_t step) const { return FirstPixel() + dir * step; }
  // The minor coordinate at the centre of major pixel p.
  std::int64_t MinorAt(std::int64_t p) const {
    if (du == 0) return v0;
    return FloorDivWide(Wide(v0) * du + Wide(p * 256 + 128 - u0) * dv, du);
  }
  void StepsIn(const RRECT& area, std::int64_t& first, std::int64_t& last) const {
    StepsWithin(FirstPixel(), dir, flat ? area.left : area.bottom, flat ? area.right : area.top, first, last);
  }
  // Lays the footprint of offsets -reach .. reach at major pixel p.
  void Footprint(Fringe& fringe, std::int64_t p, int reach, std::uint32_t strength,
                 const FalloffProfileView& profile) const {
    const std::int64_t minor = MinorAt(p), q = FloorDiv(minor, 256), fraction = minor - q * 256;
    const double scale = double(du < 0 ? -du : du);
    for (int o = -reach; o <= reach; ++o) {
      const std::int64_t t = o * 256 + 128 - fraction;
      const std::uint8_t v = profile.At(std::int64_t(std::fabs(double(t) * scale / length)));
      if (!v) continue;
      if (flat)
        Put(fringe, p, q + o, Weigh(v, strength));
      else
        Put(fringe, q + o, p, Weigh(v, strength));
    }
  }
};

}  // namespace

Fringe::Fringe(const RRECT& area)
    : area_(area),
      width_(std::size_t(std::int64_t(area.right) - area.left + 1)),
      height_(std::size_t(std::int64_t(area.top) - area.bottom + 1)),
      dense_(std::int64_t(width_) * std::int64_t(height_) <= kDenseLimit) {
  if (dense_)
    bytes_.assign(width_ * height_, 0);
  else
    rows_.resize(height_);
}

void Fringe::Run(std::int64_t left, std::int64_t right, std::int64_t y, std::uint8_t value) {
  left = std::max<std::int64_t>(left, area_.left);
  right = std::min<std::int64_t>(right, area_.right);
  for (std::int64_t x = left; x <= right; ++x) Plot(x, y, value);
}

void Fringe::Settle() {
  for (std::vector<Cell>& row : rows_) {
    std::sort(row.begin(), row.end(), [](const Cell& a, const Cell& b) { return a.x < b.x; });
    std::size_t kept = 0;
    for (const Cell& c : row) {
      if (kept > 0 && row[kept - 1].x == c.x)
        row[kept - 1].value = std::max(row[kept - 1].value, c.value);
      else
        row[kept++] = c;
    }
    row.resize(kept);
  }
}

bool GetFalloffProfile(int pen_width, FalloffProfileView& out) {
  out.values = FalloffProfile(pen_width);
  out.size = pen_width == 1 ? kFalloffProfile1Entries : kFalloffProfile2Entries;
  return out.values != nullptr;
}

void WalkAntialiasedLine(Fringe& fringe, POINT a, POINT b, bool skip_a, bool skip_b,
                         const FalloffProfileView& profile) {
  if (b.y < a.y || (b.y == a.y && b.x < a.x)) {
    std::swap(a, b);
    std::swap(skip_a, skip_b);
  }
  const RRECT& area = fringe.Area();
  const std::int64_t dx = std::int64_t(b.x) - a.x, dy = std::int64_t(b.y) - a.y;
  const std::int64_t adx = dx < 0 ? -dx : dx;
  const int sx = dx < 0 ? -1 : 1;
  if (dy == 0) {
    fringe.Run(std::int64_t(a.x) + skip_a, std::int64_t(b.x) - skip_b, a.y, 255);
    return;
  }
  if (dx == 0) {
    const std::int64_t lo = std::max<std::int64_t>(std::int64_t(a.y) + skip_a, area.bottom);
    const std::int64_t hi = std::min<std::int64_t>(std::int64_t(b.y) - skip_b, area.top);
    for (std::int64_t y = lo; y <= hi; ++y) fringe.Plot(a.x, y, 255);
    return;
  }
  if (adx == dy) {
    // The two pixels between one step and the next lie 0.707 pixel from the line.
    std::int64_t first = skip_a, last = dy - skip_b;
    StepsWithin(a.y, 1, std::int64_t(area.bottom) - 1, area.top, first, last);
    for (std::int64_t i = first; i <= last; ++i) {
      const std::int64_t x = a.x + sx * i, y = a.y + i;
      Put(fringe, x, y, profile.At(0));
      if (i < dy - skip_b) {
        Put(fringe, x + sx, y, profile.At(181));
        Put(fringe, x, y + 1, profile.At(181));
      }
    }
    return;
  }
  const MidpointLine line(a, b);
  std::int64_t first = skip_a, last = line.major - skip_b;
  line.Steps(area, first, last);
  line.Walk(first, last, [&](std::int64_t k, std::int64_t j, double d) {
    Put(fringe, line.X(k, j), line.Y(k, j), profile.At(ProfileIndex(d)));
    // A neighbour whose index, cut towards zero, is not negative.
    const double ahead = 256.0 * (line.s - d), behind = 256.0 * (line.s + d);
    if (ahead > -1.0) Put(fringe, line.X(k, j + 1), line.Y(k, j + 1), profile.At(std::int64_t(ahead)));
    if (behind > -1.0) Put(fringe, line.X(k, j - 1), line.Y(k, j - 1), profile.At(std::int64_t(behind)));
  });
}

void WalkSubpixelLine(Fringe& fringe, POINT a, POINT b, std::uint8_t strength,
                      const FalloffProfileView& profile) {
  if (b.y < a.y) std::swap(a, b);
  if (a.x == b.x && a.y == b.y) return;
  const FineLine line(a, b);
  // The part of an end pixel that the line runs through, along the major axis, in 1/256.
  const std::int64_t first_fraction = line.u0 - line.FirstPixel() * 256;
  const std::int64_t last_fraction = line.u0 + line.du - line.LastPixel() * 256;
  const std::int64_t first_part = line.dir > 0 ? 256 - first_fraction : first_fraction + 1;
  const std::int64_t last_part = line.dir > 0 ? last_fraction + 1 : 256 - last_fraction;
  const std::int64_t steps = line.Steps();
  std::int64_t first = 0, last = steps;
  line.StepsIn(fringe.Area(), first, last);
  for (std::int64_t k = first; k <= last; ++k) {
    std::int64_t f = strength;
    if (steps == 0)
      f = f * std::min<std::int64_t>(256, std::llabs(line.du) + 1) / 256;
    else if (k == 0)
      f = f * first_part / 256;
    else if (k == steps)
      f = f * last_part / 256;
    line.Footprint(fringe, line.PixelOf(k), 1, std::uint32_t(f), profile);
  }
}

void WalkAntialiasedEdge(Fringe& fringe, CrossingList& crossings, POINT lower, POINT upper,
                         std::int32_t winding, const FalloffProfileView& profile) {
  const RRECT& area = fringe.Area();
  const RRECT& work = crossings.Work();
  const std::int64_t dx = std::int64_t(upper.x) - lower.x, dy = std::int64_t(upper.y) - lower.y;
  const std::int64_t adx = dx < 0 ? -dx : dx;
  const int sx = dx < 0 ? -1 : 1;
  if (dy == 0) {
    fringe.Run(std::min(lower.x, upper.x), std::max(lower.x, upper.x), lower.y, 255);
    return;
  }
  // The rows from the lower end's up to, not including, the upper end's, that the crossings keep.
  std::int64_t row_first = 0, row_last = dy - 1;
  StepsWithin(lower.y, 1, work.bottom, work.top, row_first, row_last);
  if (dx == 0) {
    std::int64_t first = 0, last = dy - 1;
    StepsWithin(lower.y, 1, area.bottom, area.top, first, last);
    for (std::int64_t i = first; i <= last; ++i) fringe.Plot(lower.x, lower.y + i, 255);
    for (std::int64_t i = row_first; i <= row_last; ++i) crossings.Add(lower.y + i, lower.x, winding);
    return;
  }
  if (adx == dy) {
    std::int64_t first = 0, last = dy;
    StepsWithin(lower.y, 1, std::int64_t(area.bottom) - 1, area.top, first, last);
    for (std::int64_t i = first; i <= last; ++i) {
      const std::int64_t x = lower.x + sx * i, y = lower.y + i;
      Put(fringe, x, y, profile.At(0));
      if (i < dy) {
        Put(fringe, x + sx, y, profile.At(294));
        Put(fringe, x, y + 1, profile.At(294));
      }
    }
    for (std::int64_t i = row_first; i <= row_last; ++i)
      crossings.Add(lower.y + i, lower.x + sx * i, winding);
    return;
  }
  const MidpointLine line(lower, upper);
  std::int64_t first = 0, last = line.major;
  line.Steps(area, first, last);
  // A footprint whose five pixels all lie in a dense fringe is laid through a pointer, its
  // pixels a minor step apart; one that reaches past the fringe's edge is laid pixel by pixel.
  const std::int64_t minor_step = line.steep ? line.sx : fringe.Stride();
  // The walk's major coordinate stays in the area, so a footprint lies in it when its minor
  // ends do: the walk's minor coordinate within [lo + 2, hi - 2].
  const std::int64_t minor_lo = std::int64_t(line.steep ? area.left : area.bottom) + 2;
  const std::int64_t minor_hi = std::int64_t(line.steep ? area.right : area.top) - 2;
  std::uint8_t* const origin = fringe.DenseAt(area.left, area.bottom);
  const double offsets[5] = {-2 * line.s, -1 * line.s, 0 * line.s, 1 * line.s, 2 * line.s};
  // In locals, for the same reason as in the walk.
  const std::int64_t left = area.left, bottom = area.bottom, stride = fringe.Stride();
  const std::int64_t lower_x = lower.x, lower_y = lower.y, step_x = line.sx;
  const bool steep = line.steep;
  const FalloffProfileView falloff = profile;
  line.Walk(first, last, [&](std::int64_t k, std::int64_t j, double d) {
    const std::int64_t x = lower_x + step_x * (steep ? j : k), y = lower_y + (steep ? k : j);
    const std::int64_t minor = steep ? x : y;
    if (origin && minor >= minor_lo && minor <= minor_hi) {
      std::uint8_t* centre = origin + (y - bottom) * stride + (x - left);
      for (int o = -2; o <= 2; ++o) {
        std::uint8_t& at = centre[o * minor_step];
        at = std::max(at, falloff.At(ProfileIndex(d - offsets[o + 2])));
      }
      return;
    }
    for (int o = -2; o <= 2; ++o)
      Put(fringe, line.X(k, j + o), line.Y(k, j + o), profile.At(ProfileIndex(d - offsets[o + 2])));
  });
  if (line.steep) {
    // The midpoint minor offset of each row, floor((2 minor k + major) / 2 major).
    SteppedQuotient j(Wide(2) * line.minor * row_first + line.major, 2 * line.minor, 2 * line.major);
    for (std::int64_t k = row_first; k <= row_last; ++k, j.Next())
      crossings.Add(lower.y + k, line.X(k, j.Value()), winding);
    return;
  }
  // Row j's last pixel is the step before the first that reaches row j + 1, step
  // ceil(major (2j + 1) / 2 minor).
  SteppedQuotient next(Wide(line.major) * (2 * row_first + 1) + 2 * line.minor - 1, 2 * line.major,
                       2 * line.minor);
  for (std::int64_t j = row_first; j <= row_last; ++j, next.Next())
    crossings.Add(lower.y + j, line.X(next.Value() - 1, j), winding);
}

void WalkSubpixelEdge(Fringe& fringe, CrossingList& crossings, POINT lower, POINT upper, std::int32_t winding,
                      std::uint8_t strength, const FalloffProfileView& profile) {
  if (lower.x == upper.x && lower.y == upper.y) return;
  const FineLine line(lower, upper);
  std::int64_t first = 0, last = line.Steps();
  line.StepsIn(fringe.Area(), first, last);
  for (std::int64_t k = first; k <= last; ++k) line.Footprint(fringe, line.PixelOf(k), 2, strength, profile);

  const std::int64_t r0 = FloorDiv(lower.y, 256), r1 = FloorDiv(upper.y, 256);
  const RRECT& work = crossings.Work();
  const std::int64_t lo = std::max<std::int64_t>(r0, work.bottom),
                     hi = std::min<std::int64_t>(r1 - 1, work.top);
  if (!line.flat) {
    for (std::int64_t r = lo; r <= hi; ++r) crossings.Add(r, FloorDiv(line.MinorAt(r), 256), winding);
    return;
  }
  // The row of each column walked, held within the edge's rows; it never falls along the walk.
  const std::int64_t steps = line.Steps();
  const auto row_of = [&](std::int64_t k) {
    if (k == 0) return r0;
    return std::clamp(FloorDiv(line.MinorAt(line.PixelOf(k)), 256), r0, r1);
  };
  // Row r is crossed at the last column walked while the walk is still in a row up to r.
  for (std::int64_t r = lo; r <= hi; ++r) {
    std::int64_t a = 0, b = steps;
    while (a < b) {
      const std::int64_t mid = a + (b - a + 1) / 2;
      if (row_of(mid) <= r)
        a = mid;
      else
        b = mid - 1;
    }
    crossings.Add(r, line.PixelOf(a), winding);
  }
}

}  // namespace rip
