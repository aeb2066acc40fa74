// The forward map of the four-corner distortion. Source row and column boundaries become
// cross-lines of the quadrilateral, their parameters corrected so that the reciprocal of a
// cross-line's length varies linearly (cells grow towards the longer edge, as on a plane seen
// in perspective). Points, lines and line values are single precision.
#include "transform/quad_distort.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "core/progress_scope.h"
#include "core/row_progress.h"
#include "core/saturate.h"
#include "core/tables.h"
#include "rip/rows.h"
#include "rip/tasks.h"
#include "rip/tiles.h"
#include "rop/scanline_coverage.h"
#include "tiles/image_storage.h"
#include "tiles/tile_region.h"
#include "tiles/tile_walk.h"
#include "transform/background_pixel.h"
#include "transform/line_pieces.h"
#include "transform/simd/quad_corner_lanes.h"

namespace rip {
namespace {

struct FPoint {
  float x, y;
};

// a x + b y + c = 0; degenerate when the two points that made it coincide.
struct QUADLINE {
  float a = 0, b = 0, c = 0;
  bool degenerate = true;
  float Value(float x, float y) const { return a * x + b * y + c; }
};

QUADLINE LineThroughPoints(FPoint p, FPoint q) {
  QUADLINE line;
  line.a = q.y - p.y;
  line.b = p.x - q.x;
  line.c = p.y * q.x - p.x * q.y;
  line.degenerate = line.a == 0 && line.b == 0;
  return line;
}

// When one line of a pair is degenerate and the other not, it takes the other's direction
// through its own first point.
void RepairPair(QUADLINE& one, FPoint one_point, QUADLINE& two, FPoint two_point) {
  if (one.degenerate && !two.degenerate) {
    one.a = two.a, one.b = two.b, one.c = -(one.a * one_point.x + one.b * one_point.y),
    one.degenerate = false;
  } else if (two.degenerate && !one.degenerate) {
    two.a = one.a, two.b = one.b, two.c = -(two.a * two_point.x + two.b * two_point.y),
    two.degenerate = false;
  }
}

// The parameter t between the edges of lengths l0 (at 0) and l1 (at 1), corrected for
// foreshortening. An edge of no length leaves t as it is (the correction would divide by 0).
float Corrected(float t, float l0, float l1) {
  if (!(t >= 0 && t <= 1) || l0 == l1 || l0 == 0 || l1 == 0) return t;
  const float k = 1.0f / l0;
  const float m = (1.0f / l1 - k) * t + k;
  const float corrected = (1.0f / m - l0) / (l1 - l0);
  return std::clamp(corrected, 0.0f, 1.0f);
}

FPoint Along(FPoint from, FPoint to, float t) {
  return {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t};
}

bool Intersect(const QUADLINE& l1, const QUADLINE& l2, FPoint& out) {
  const float d = l1.a * l2.b - l2.a * l1.b;
  if (d == 0) return false;
  out = {(l2.c * l1.b - l1.c * l2.b) / d, (l1.c * l2.a - l2.c * l1.a) / d};
  return true;
}

// Toward zero, saturating as TruncToInt does (NaN gives 0), by the conversion instruction
// itself rather than a call to trunc: a float of magnitude under 2^31 converts exactly.
std::int32_t Trunc(float v) {
  if (!(v > -2147483648.0f)) return std::isnan(v) ? 0 : std::numeric_limits<std::int32_t>::min();
  if (v >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
  return std::int32_t(v);
}

struct PixelFormat {
  int channels = 0;
  int sample = 0;  // bytes of a channel; 0 for one bit
  int bytes = 0;
};

PixelFormat FormatOf(const _rimage& image) {
  switch (image.type) {
    case kImageRgb24:
    case kImageLab24:
      return {3, 1, 3};
    case kImageCmyk32:
      return {4, 1, 4};
    case kImageGray8:
    case kImageSoftMask8:
      return {1, 1, 1};
    case kImagePaletted:
      return image.planes * image.bits_per_plane == 8 ? PixelFormat{1, 1, 1} : PixelFormat{};
    case kImageBlackWhite1:
      return {1, 0, 0};
    case kImageRgb48:
      return {3, 2, 6};
    case kImageCmyk64:
      return {4, 2, 8};
    case kImageGray16:
      return {1, 2, 2};
    default:
      return {};
  }
}

std::uint32_t ChannelAt(const std::uint8_t* pixel, const PixelFormat& f, int c) {
  if (f.sample == 1) return pixel[c];
  std::uint16_t v;
  std::memcpy(&v, pixel + 2 * c, 2);
  return v;
}
void PutChannel(std::uint8_t* pixel, const PixelFormat& f, int c, std::uint32_t v) {
  if (f.sample == 1) {
    pixel[c] = std::uint8_t(v);
  } else {
    const auto w = std::uint16_t(v);
    std::memcpy(pixel + 2 * c, &w, 2);
  }
}

// Where a column line crosses the current row lines; a cell takes its left corners from its
// left line and its right corners from its right line, which is the next cell's left.
struct ColumnCorners {
  FPoint lower{}, upper{};
  bool met = false;  // false when the column line runs parallel to a row line
  // The corners' coordinates truncated, and truncated an eighth of a pixel further on; lower
  // then upper. A cell's box takes them from its two lines, each line serving two cells.
  std::int32_t x[2]{}, y[2]{}, x_on[2]{}, y_on[2]{};
};

struct QUADDISTORTCONTEXT {
  _tag_RS* rs = nullptr;
  _rimage* source = nullptr;
  _rimage* destination = nullptr;
  FPoint corner[4]{};  // P0 top-left .. P3 bottom-left of the source, as floats
  std::int32_t row = 0;
  RRECT rect{};  // the source rectangle
  std::int32_t width = 0, height = 0;
  float len_bottom = 0, len_top = 0, len_left = 0, len_right = 0;
  QUADLINE lower, upper;
  FPoint lower_point{}, upper_point{};
  PixelFormat format;
  std::array<std::array<std::uint32_t, 4>, 256> weights{};
  std::uint8_t background[8]{};
  RRECT target{};  // where the destination may be written
  bool target_empty = true;
  // The rows of the destination this task writes (all of them on one task).
  std::int32_t band_bottom = INT32_MIN, band_top = INT32_MAX;
  std::vector<QUADLINE> columns;
  std::vector<FPoint> column_points;
  // The same column lines by coefficient, and whether none of them is
  // degenerate, so that no pair ever needs repair and each line's corners on a row serve the
  // two cells beside it as they stand.
  std::vector<float> column_a, column_b, column_c;
  bool columns_sound = false;
  // Scratch of the crossings of one row, by column boundary from one left of the rectangle.
  std::vector<float> cross_x[2], cross_y[2];
  std::vector<std::int32_t> cross_met[2];
  std::vector<ColumnCorners> row_corners;
  std::vector<std::int32_t> box_left, box_bottom, box_right, box_top, box_draw;
};

void RowLine(const QUADDISTORTCONTEXT& q, std::int32_t boundary, QUADLINE& line, FPoint& left) {
  const float v = Corrected(float(boundary - q.rect.bottom) / float(q.height), q.len_bottom, q.len_top);
  left = Along(q.corner[3], q.corner[0], v);
  const FPoint right = Along(q.corner[2], q.corner[1], v);
  line = LineThroughPoints(left, right);
}

void BuildColumnLine(const QUADDISTORTCONTEXT& q, std::int32_t boundary, QUADLINE& line, FPoint& bottom) {
  const float u = Corrected(float(boundary - q.rect.left) / float(q.width), q.len_left, q.len_right);
  bottom = Along(q.corner[3], q.corner[2], u);
  const FPoint top = Along(q.corner[0], q.corner[1], u);
  line = LineThroughPoints(bottom, top);
}

// The column lines depend on the column alone: they are made once a call, for the boundaries
// from one left of the rectangle to two right of it, which both passes reach.
void ColumnLine(QUADDISTORTCONTEXT& q, std::int32_t boundary, QUADLINE& line, FPoint& bottom) {
  const std::int64_t i = std::int64_t(boundary) - (q.rect.left - 1);
  if (i < 0 || i >= std::int64_t(q.columns.size())) {
    BuildColumnLine(q, boundary, line, bottom);
    return;
  }
  line = q.columns[std::size_t(i)];
  bottom = q.column_points[std::size_t(i)];
}

void BuildColumnLines(QUADDISTORTCONTEXT& q) {
  const std::size_t count = std::size_t(q.width) + 3;
  q.columns.resize(count);
  q.column_points.resize(count);
  q.column_a.assign(count, 0.0f);
  q.column_b.assign(count, 0.0f);
  q.column_c.assign(count, 0.0f);
  q.columns_sound = true;
  for (std::size_t i = 0; i < count; ++i) {
    QUADLINE& line = q.columns[i];
    BuildColumnLine(q, q.rect.left - 1 + std::int32_t(i), line, q.column_points[i]);
    q.column_a[i] = line.a, q.column_b[i] = line.b, q.column_c[i] = line.c;
    q.columns_sound = q.columns_sound && !line.degenerate;
  }
  // Room for whole lanes past the last boundary.
  const std::size_t room = count + 2 * kCornerLanes;
  for (int k = 0; k < 2; ++k) {
    q.cross_x[k].resize(room);
    q.cross_y[k].resize(room);
    q.cross_met[k].resize(room);
  }
  for (std::vector<std::int32_t>* boxes : {&q.box_left, &q.box_bottom, &q.box_right, &q.box_top, &q.box_draw})
    boxes->resize(room);
}

void BuildTarget(QUADDISTORTCONTEXT& q) {
  const _rimage& d = *q.destination;
  RRECT r{0, d.height - 1, d.width - 1, 0};
  q.target_empty = !IntersectRect(r, d.clip_rect, r) || (d.alpha && !IntersectRect(r, d.alpha_rect, r));
  r.bottom = std::max(r.bottom, q.band_bottom);
  r.top = std::min(r.top, q.band_top);
  q.target_empty = q.target_empty || r.bottom > r.top;
  q.target = r;
}

// Whether a cell of the current source row may write a row of the task's band. A pixel is
// written only where the two row lines' values differ in sign or one is 0, so it lies between
// the lines; over the target's columns the lines' heights bound the rows between them. The
// margin covers the rounding of the values in single precision, stepped along a row.
bool RowMayReachBand(const QUADDISTORTCONTEXT& q, const QUADLINE& lower, const QUADLINE& upper) {
  if (q.band_bottom == std::numeric_limits<std::int32_t>::min() &&
      q.band_top == std::numeric_limits<std::int32_t>::max())
    return true;
  const double left = q.target.left, right = q.target.right;
  const double reach_x = std::max(std::fabs(left), std::fabs(right)) + 1;
  const double reach_y = std::max(std::fabs(double(q.target.bottom)), std::fabs(double(q.target.top))) + 1;
  const double steps = right - left + 4;
  double low = std::numeric_limits<double>::infinity(), high = -low, margin = 0;
  for (const QUADLINE* line : {&lower, &upper}) {
    const double a = line->a, b = line->b, c = line->c;
    if (!(std::fabs(b) >= 1)) return true;  // a steep line bounds no rows
    for (const double x : {left, right}) {
      const double y = -(a * x + c) / b;
      low = std::min(low, y), high = std::max(high, y);
    }
    const double size = std::fabs(a) * (reach_x + steps) + std::fabs(b) * reach_y + std::fabs(c);
    margin = std::max(margin, 2.4e-7 * size * steps / std::fabs(b));
  }
  margin += 2;
  if (!std::isfinite(low) || !std::isfinite(high) || !std::isfinite(margin)) return true;
  return high + margin >= q.band_bottom && low - margin <= q.band_top;
}

ColumnCorners CornersOf(const QUADDISTORTCONTEXT& q, const QUADLINE& column) {
  ColumnCorners c;
  c.met = Intersect(column, q.lower, c.lower) && Intersect(column, q.upper, c.upper);
  if (c.met) {
    const float e = 0.125f;
    const FPoint corner[2] = {c.lower, c.upper};
    for (int k = 0; k < 2; ++k) {
      c.x[k] = Trunc(corner[k].x), c.y[k] = Trunc(corner[k].y);
      c.x_on[k] = Trunc(corner[k].x + e), c.y_on[k] = Trunc(corner[k].y + e);
    }
  }
  return c;
}

// CornersOf for every column line from boundary `first` to `last` on the current row lines, the
// crossings worked out in lanes; `out[i]` is boundary first + i. Only for sound column lines.
void CornersOfRow(QUADDISTORTCONTEXT& q, std::int32_t first, std::int32_t last,
                  std::vector<ColumnCorners>& out) {
  const std::size_t base = std::size_t(first - (q.rect.left - 1));
  const std::size_t count = std::size_t(last - first) + 1;
  const QUADLINE* rows[2] = {&q.lower, &q.upper};
  for (int k = 0; k < 2; ++k) {
    CrossColumnLanes(q.column_a.data() + base, q.column_b.data() + base, q.column_c.data() + base, rows[k]->a,
                     rows[k]->b, rows[k]->c, count, q.cross_x[k].data(), q.cross_y[k].data(),
                     q.cross_met[k].data());
  }
  out.resize(count);
  const float e = 0.125f;
  for (std::size_t i = 0; i < count; ++i) {
    ColumnCorners& c = out[i];
    c.met = q.cross_met[0][i] != 0 && q.cross_met[1][i] != 0;
    if (!c.met) continue;
    c.lower = {q.cross_x[0][i], q.cross_y[0][i]};
    c.upper = {q.cross_x[1][i], q.cross_y[1][i]};
    for (int k = 0; k < 2; ++k) {
      const float x = q.cross_x[k][i], y = q.cross_y[k][i];
      c.x[k] = Trunc(x), c.y[k] = Trunc(y);
      c.x_on[k] = Trunc(x + e), c.y_on[k] = Trunc(y + e);
    }
  }
}

// Clips a cell's box to the target; false when nothing is left.
bool ClipBox(const RRECT& target, RRECT& box) {
  box.left = std::max(box.left, target.left), box.right = std::min(box.right, target.right);
  box.bottom = std::max(box.bottom, target.bottom), box.top = std::min(box.top, target.top);
  return box.left <= box.right && box.bottom <= box.top;
}

// The box of destination pixels that a cell may cover, or false when it covers none: from the
// left line's lower and upper corners and the right line's.
bool CellBox(const QUADDISTORTCONTEXT& q, const ColumnCorners& left, const ColumnCorners& right, RRECT& box) {
  if (!left.met || !right.met) return false;
  box.left = std::min({left.x[0], right.x[0], right.x[1], left.x[1]});
  box.bottom = std::min({left.y[0], right.y[0], right.y[1], left.y[1]});
  box.right = std::max({left.x[0], right.x_on[0], right.x_on[1], left.x_on[1]});
  box.top = std::max({left.y[0], right.y_on[0], right.y_on[1], left.y_on[1]});
  return ClipBox(q.target, box);
}

// The next column's line and corners, after repairing the pair with the left line (whose
// corners are made again when the repair changed it).
void NextColumn(QUADDISTORTCONTEXT& q, std::int32_t boundary, QUADLINE& left, FPoint& left_point,
                ColumnCorners& left_corners, QUADLINE& right, FPoint& right_point,
                ColumnCorners& right_corners) {
  ColumnLine(q, boundary, right, right_point);
  const bool left_was_degenerate = left.degenerate;
  RepairPair(left, left_point, right, right_point);
  if (left_was_degenerate && !left.degenerate) left_corners = CornersOf(q, left);
  right_corners = CornersOf(q, right);
}

bool BeginRows(QUADDISTORTCONTEXT& q, const RRECT& rect) {
  if (q.destination->type == kImagePaletted && q.destination->planes * q.destination->bits_per_plane != 8)
    return false;
  q.row = rect.bottom;
  RowLine(q, q.row, q.lower, q.lower_point);
  RowLine(q, q.row + 1, q.upper, q.upper_point);
  RepairPair(q.lower, q.lower_point, q.upper, q.upper_point);
  return true;
}

void NextRow(QUADDISTORTCONTEXT& q) {
  ++q.row;
  q.lower = q.upper;
  q.lower_point = q.upper_point;
  if (q.row > q.rect.top) return;
  RowLine(q, q.row + 1, q.upper, q.upper_point);
  RepairPair(q.lower, q.lower_point, q.upper, q.upper_point);
}

// Writes one destination pixel from `value` (source-type pixel bytes, or one bit in value[0])
// with coverage c, blending over the destination's alpha when `blend`.
class Writer {
 public:
  explicit Writer(QUADDISTORTCONTEXT& q)
      : q_(q),
        pixels_(*q.destination, kLockReadWrite),
        alpha_(q.destination->alpha ? *q.destination->alpha : *q.destination, kLockReadWrite) {}

  bool Put(std::int32_t x, std::int32_t y, const std::uint8_t* value, std::uint32_t c, bool blend) {
    std::uint8_t* d = pixels_.At(x, y);
    if (!d) return false;
    const PixelFormat& f = q_.format;
    if (!blend) {
      Store(d, x, y, value);
      return true;
    }
    std::uint8_t* a = alpha_.At(x - q_.destination->alpha_rect.left, y - q_.destination->alpha_rect.bottom);
    if (!a) return false;
    if (*a == 0 || c == 255 || f.sample == 0) {
      Store(d, x, y, value);
      if (*a == 0 || c == 255) {
        *a = std::uint8_t(c);
        return true;
      }
    }
    const std::uint32_t ws = 255 * c, wd = (255 - c) * *a, s = ws + wd;
    if (f.sample != 0) {
      for (int k = 0; k < f.channels; ++k) {
        const std::uint64_t mixed =
            (std::uint64_t(ChannelAt(value, f, k)) * ws + std::uint64_t(ChannelAt(d, f, k)) * wd) / s;
        PutChannel(d, f, k, std::uint32_t(mixed));
      }
    }
    *a = Div255Table()[s];
    return true;
  }

  bool Release() { return ReleaseBoth(pixels_, alpha_); }

 private:
  void Store(std::uint8_t* d, std::int32_t x, std::int32_t y, const std::uint8_t* value) {
    if (q_.format.sample == 0) {
      const TILE* tile = GetTileRecordAt(q_.destination, x, y);
      const auto mask = std::uint8_t(0x80 >> ((x - tile->rect.left) % 8));
      *d = std::uint8_t(value[0] ? *d | mask : *d & ~mask);
    } else {
      std::memcpy(d, value, std::size_t(q_.format.bytes));
    }
  }

  QUADDISTORTCONTEXT& q_;
  PixelCursor pixels_;
  PixelCursor alpha_;
};

// The boxes of cells x .. x + count - 1 of the current row into the context's box arrays, for
// sound column lines: worked out in lanes, or one by one where a crossing lies too far out.
void RowBoxes(QUADDISTORTCONTEXT& q, std::int32_t x, std::int32_t count) {
  const std::size_t base = std::size_t(x - (q.rect.left - 1));
  const QUADLINE* rows[2] = {&q.lower, &q.upper};
  for (int k = 0; k < 2; ++k) {
    CrossColumnLanes(q.column_a.data() + base, q.column_b.data() + base, q.column_c.data() + base, rows[k]->a,
                     rows[k]->b, rows[k]->c, std::size_t(count) + 1, q.cross_x[k].data(), q.cross_y[k].data(),
                     q.cross_met[k].data());
  }
  const float* const xs[2] = {q.cross_x[0].data(), q.cross_x[1].data()};
  const float* const ys[2] = {q.cross_y[0].data(), q.cross_y[1].data()};
  const std::int32_t* const met[2] = {q.cross_met[0].data(), q.cross_met[1].data()};
  const std::int32_t target[4] = {q.target.left, q.target.bottom, q.target.right, q.target.top};
  if (CellBoxLanes(xs, ys, met, std::size_t(count), target, q.box_left.data(), q.box_bottom.data(),
                   q.box_right.data(), q.box_top.data(), q.box_draw.data()))
    return;
  CornersOfRow(q, x, x + count, q.row_corners);
  for (std::size_t i = 0; i < std::size_t(count); ++i) {
    RRECT box{};
    q.box_draw[i] = CellBox(q, q.row_corners[i], q.row_corners[i + 1], box);
    q.box_left[i] = box.left, q.box_bottom[i] = box.bottom, q.box_right[i] = box.right,
    q.box_top[i] = box.top;
  }
}

// The values of the four lines bounding a cell at the first pixel of a box row, stepped a pixel
// to the right by adding each line's a.
struct CellValues {
  float lower, upper, left, right;
  const QUADLINE &lower_line, &upper_line, &left_line, &right_line;

  CellValues(const QUADDISTORTCONTEXT& q, const QUADLINE& left_line, const QUADLINE& right_line, float x,
             float y)
      : lower(q.lower.Value(x, y)),
        upper(q.upper.Value(x, y)),
        left(left_line.Value(x, y)),
        right(right_line.Value(x, y)),
        lower_line(q.lower),
        upper_line(q.upper),
        left_line(left_line),
        right_line(right_line) {}
  void Step() { lower += lower_line.a, upper += upper_line.a, left += left_line.a, right += right_line.a; }
  // On or between both pairs of lines: the plain pass's test, boundaries included.
  bool Within() const {
    const bool rows_apart = ((lower > 0) & (upper > 0)) | ((lower < 0) & (upper < 0));
    const bool columns_apart = ((left > 0) & (right > 0)) | ((left < 0) & (right < 0));
    return !(rows_apart | columns_apart);
  }
};

// A box row of `bytes` a pixel written where the cell holds it, without a test that branches:
// a pixel outside keeps its bytes.
template <int kBytes>
void SplatSpan(std::uint8_t* d, std::int32_t pixels, const std::uint8_t* value, CellValues& v) {
  for (std::int32_t i = 0; i < pixels; ++i, d += kBytes, v.Step()) {
    const auto keep = std::uint8_t(v.Within() ? 0 : 0xFF);
    for (int k = 0; k < kBytes; ++k) d[k] = std::uint8_t((d[k] & keep) | (value[k] & ~keep));
  }
}

// The plain pass's common case: whole bytes, no alpha image to blend over and no column line
// to repair. Each row's corners are worked out once, in lanes, and a box row's pixels are
// reached from one address when they lie in one tile.
template <int kBytes>
bool RowNearestSound(QUADDISTORTCONTEXT& q, std::int32_t x, std::int32_t y, std::int32_t count) {
  RowBoxes(q, x, count);
  const std::size_t base = std::size_t(x - (q.rect.left - 1));
  PixelCursor in(*q.source, kLockRead);
  PixelCursor out(*q.destination, kLockReadWrite);
  for (std::int32_t i = 0; i < count; ++i) {
    const auto c = std::size_t(i);
    if (!q.box_draw[c]) continue;
    const RRECT box{q.box_left[c], q.box_top[c], q.box_right[c], q.box_bottom[c]};
    const std::uint8_t* p = in.At(x + i, y);
    if (!p) return false;
    std::uint8_t value[kBytes];
    std::memcpy(value, p, kBytes);
    const QUADLINE& left = q.columns[base + std::size_t(i)];
    const QUADLINE& right = q.columns[base + std::size_t(i) + 1];
    for (std::int32_t py = box.bottom; py <= box.top; ++py) {
      CellValues v(q, left, right, float(box.left), float(py));
      std::uint8_t* d = out.At(box.left, py);
      if (!d) return false;
      if (box.right <= out.Held()->rect.right) {
        SplatSpan<kBytes>(d, box.right - box.left + 1, value, v);
        continue;
      }
      for (std::int32_t px = box.left; px <= box.right; ++px, v.Step()) {
        if (!v.Within()) continue;
        d = out.At(px, py);
        if (!d) return false;
        std::memcpy(d, value, kBytes);
      }
    }
  }
  return ReleaseBoth(in, out);
}

bool RowNearestSound(QUADDISTORTCONTEXT& q, std::int32_t x, std::int32_t y, std::int32_t count) {
  switch (q.format.bytes) {
    case 1:
      return RowNearestSound<1>(q, x, y, count);
    case 2:
      return RowNearestSound<2>(q, x, y, count);
    case 3:
      return RowNearestSound<3>(q, x, y, count);
    case 4:
      return RowNearestSound<4>(q, x, y, count);
    case 6:
      return RowNearestSound<6>(q, x, y, count);
    default:
      return RowNearestSound<8>(q, x, y, count);
  }
}

// The plain pass: source pixels (x, y) ... (x + count - 1, y) splatted, each onto every
// destination pixel its cell holds, boundaries included.
bool RowNearest(QUADDISTORTCONTEXT& q, std::int32_t x, std::int32_t y, std::int32_t count,
                const std::uint8_t* coverage) {
  if (q.lower.degenerate || q.upper.degenerate) return true;
  BuildTarget(q);
  if (q.target_empty) return true;
  const _rimage& src = *q.source;
  if (x < 0 || y < 0 || x + count > src.width || y >= src.height) return false;
  if (!RowMayReachBand(q, q.lower, q.upper)) return true;
  if (q.columns_sound && !q.destination->alpha && q.format.sample != 0)
    return RowNearestSound(q, x, y, count);
  QUADLINE left, right;
  FPoint left_point, right_point;
  ColumnLine(q, x, left, left_point);
  ColumnCorners left_corners = CornersOf(q, left), right_corners;
  PixelCursor in(*q.source, kLockRead);
  Writer out(q);
  const bool blend = q.destination->alpha != nullptr;
  for (std::int32_t i = 0; i < count;
       ++i, left = right, left_point = right_point, left_corners = right_corners) {
    const std::int32_t sx = x + i;
    NextColumn(q, sx + 1, left, left_point, left_corners, right, right_point, right_corners);
    if (left.degenerate && right.degenerate) continue;
    RRECT box;
    if (!CellBox(q, left_corners, right_corners, box)) continue;
    const std::uint8_t* p = in.At(sx, y);
    if (!p) return false;
    std::uint8_t value[8];
    if (q.format.sample == 0) {
      const TILE* tile = GetTileRecordAt(q.source, sx, y);
      value[0] = (*p >> (7 - (sx - tile->rect.left) % 8)) & 1;
    } else {
      std::memcpy(value, p, std::size_t(q.format.bytes));
    }
    const std::uint32_t c = coverage ? coverage[i] : 255;
    for (std::int32_t py = box.bottom; py <= box.top; ++py) {
      const float fy = float(py), fx = float(box.left);
      float lo = q.lower.Value(fx, fy), up = q.upper.Value(fx, fy);
      float le = left.Value(fx, fy), ri = right.Value(fx, fy);
      for (std::int32_t px = box.left; px <= box.right;
           ++px, lo += q.lower.a, up += q.upper.a, le += left.a, ri += right.a) {
        const bool rows = !((lo > 0 && up > 0) || (lo < 0 && up < 0));
        const bool columns = !((le > 0 && ri > 0) || (le < 0 && ri < 0));
        if (rows && columns && !out.Put(px, py, value, c, blend)) return false;
      }
    }
  }
  const bool released = in.Release();
  return out.Release() && released;
}

void BuildQuadWeightTable(QUADDISTORTCONTEXT& q) {
  for (int i = 0; i < 16; ++i) {
    for (int j = 0; j < 16; ++j) {
      const std::uint32_t a = 2 * i + 1, b = 2 * j + 1;
      q.weights[std::size_t(i * 16 + j)] = {(32 - a) * (32 - b), a * (32 - b), (32 - a) * b, a * b};
    }
  }
}

// The smooth pass: cells (x, y) ... (x + count - 1, y), each between source pixels (x, y),
// (x + 1, y), (x, y + 1), (x + 1, y + 1), which sit at its corners; a pixel on a shared
// boundary belongs to one cell only.
bool RowBilinear(QUADDISTORTCONTEXT& q, std::int32_t x, std::int32_t y, std::int32_t count) {
  if (q.lower.degenerate || q.upper.degenerate) return true;
  _rimage& src = *q.source;
  RRECT region;
  if (!IntersectRect(q.rect, src.clip_rect, region)) return true;
  const bool alpha_mode = src.alpha && q.destination->alpha;
  if (alpha_mode && !IntersectRect(region, src.alpha_rect, region)) return true;
  const std::int32_t first = std::max(x, region.left - 1), last = std::min(x + count - 1, region.right);
  if (y < -1 || y >= src.height || first > last) return true;
  BuildTarget(q);
  if (q.target_empty) return true;
  if (!RowMayReachBand(q, q.lower, q.upper)) return true;
  PixelCursor in(src, kLockRead);
  std::optional<PixelCursor> in_alpha;
  if (alpha_mode) in_alpha.emplace(*src.alpha, kLockRead);
  Writer out(q);
  const PixelFormat& f = q.format;
  QUADLINE left, right;
  FPoint left_point, right_point;
  ColumnCorners left_corners, right_corners;
  bool have_left = false;
  for (std::int32_t cx = first; cx <= last; ++cx) {
    const std::int32_t xs[4] = {cx, cx + 1, cx, cx + 1}, ys[4] = {y, y, y + 1, y + 1};
    const std::uint8_t* n[4];
    std::uint32_t alpha[4] = {};
    bool any_alpha = false;
    for (int k = 0; k < 4; ++k) {
      const bool inside =
          xs[k] >= region.left && xs[k] <= region.right && ys[k] >= region.bottom && ys[k] <= region.top;
      n[k] = inside ? in.At(xs[k], ys[k]) : q.background;
      if (!n[k]) return false;
      if (alpha_mode && inside) {
        const std::int32_t ax = xs[k] - src.alpha_rect.left, ay = ys[k] - src.alpha_rect.bottom;
        if (ax >= 0 && ay >= 0 && ax < src.alpha->width && ay < src.alpha->height) {
          const std::uint8_t* a = in_alpha->At(ax, ay);
          if (!a) return false;
          alpha[k] = *a;
        }
      }
      any_alpha = any_alpha || alpha[k] != 0;
    }
    if (alpha_mode && !any_alpha) {
      have_left = false;
      continue;
    }
    if (!have_left) {
      ColumnLine(q, cx, left, left_point);
      left_corners = CornersOf(q, left);
    }
    NextColumn(q, cx + 1, left, left_point, left_corners, right, right_point, right_corners);
    have_left = true;
    RRECT box;
    const bool drawn = !(left.degenerate && right.degenerate) && CellBox(q, left_corners, right_corners, box);
    if (drawn) {
      for (std::int32_t py = box.bottom; py <= box.top; ++py) {
        const float fy = float(py), fx = float(box.left);
        float lo = q.lower.Value(fx, fy), up = q.upper.Value(fx, fy);
        float le = left.Value(fx, fy), ri = right.Value(fx, fy);
        for (std::int32_t px = box.left; px <= box.right;
             ++px, lo += q.lower.a, up += q.upper.a, le += left.a, ri += right.a) {
          const bool rows = (up >= 0 && lo < 0) || (up <= 0 && lo > 0);
          const bool columns = (le >= 0 && ri < 0) || (le <= 0 && ri > 0);
          if (!rows || !columns) continue;
          const int i = std::clamp(Trunc(16 * le / (le - ri)), 0, 15);
          const int j = std::clamp(Trunc(16 * lo / (lo - up)), 0, 15);
          const std::array<std::uint32_t, 4>& w = q.weights[std::size_t(i * 16 + j)];
          std::uint8_t value[8];
          std::uint32_t c = 255;
          if (alpha_mode) {
            std::uint32_t total = 0, cover = 0;
            for (int k = 0; k < 4; ++k) {
              cover += w[std::size_t(k)] * alpha[k];
              if (alpha[k]) total += w[std::size_t(k)];
            }
            for (int ch = 0; ch < f.channels; ++ch) {
              std::uint64_t sum = 0;
              for (int k = 0; k < 4; ++k)
                if (alpha[k]) sum += std::uint64_t(w[std::size_t(k)]) * ChannelAt(n[k], f, ch);
              PutChannel(value, f, ch, std::uint32_t(sum / total));
            }
            c = cover / 1024;
          } else {
            for (int ch = 0; ch < f.channels; ++ch) {
              std::uint64_t sum = 0;
              for (int k = 0; k < 4; ++k) sum += std::uint64_t(w[std::size_t(k)]) * ChannelAt(n[k], f, ch);
              PutChannel(value, f, ch, std::uint32_t(sum / 1024));
            }
          }
          if (!out.Put(px, py, value, c, alpha_mode)) return false;
        }
      }
    }
    left = right;
    left_point = right_point;
    left_corners = right_corners;
  }
  bool ok = in.Release();
  if (in_alpha) ok = in_alpha->Release() && ok;
  return out.Release() && ok;
}

std::int32_t BeginCallback(void* ctx, const RRECT* rect) {
  return BeginRows(*static_cast<QUADDISTORTCONTEXT*>(ctx), *rect) ? 1 : 0;
}
void NextRowCallback(void* ctx) { NextRow(*static_cast<QUADDISTORTCONTEXT*>(ctx)); }
std::int32_t RowCallback(void* ctx, std::int32_t x, std::int32_t y, std::int32_t count,
                         const std::uint8_t* coverage) {
  return RowNearest(*static_cast<QUADDISTORTCONTEXT*>(ctx), x, y, count, coverage) ? 1 : 0;
}
void EndCallback(void*) {}

float EdgeLength(FPoint from, FPoint to) {
  const double dx = double(to.x) - from.x, dy = double(to.y) - from.y;
  return std::sqrt(float(dx * dx + dy * dy));
}

// The smooth pass over cell rows `first` to `last` (from one below the source rectangle to its
// top row).
bool SmoothPass(QUADDISTORTCONTEXT& q, std::int32_t first, std::int32_t last) {
  const RRECT& r = q.rect;
  if (!BeginRows(q, RRECT{r.left - 1, last, r.right, first})) return false;
  BuildQuadWeightTable(q);
  RowProgress progress(q.rs, std::uint32_t(std::int64_t(last) - first + 1));
  for (std::int32_t y = first; y <= last; ++y) {
    if (!RowBilinear(q, r.left - 1, y, r.right - r.left + 2)) return false;
    if (!progress.Advance()) return false;
    if (y != last) NextRow(q);
  }
  return true;
}

// The plain pass over source rows `first` to `last` of the source rectangle.
bool PlainPass(QUADDISTORTCONTEXT& q, std::int32_t first, std::int32_t last) {
  _rimage& src = *q.source;
  const ROWCALLBACKS callbacks{&q, BeginCallback, NextRowCallback, RowCallback, EndCallback};
  CoverageSources sources;
  if (src.alpha) {
    sources.alpha_a = src.alpha;
    sources.alpha_a_rect = &src.alpha_rect;
  }
  TileWalk walk(src, RRECT{q.rect.left, last, q.rect.right, first}, kLockRead);
  ScopedProgress progress(q.rs, 1, std::uint32_t(std::max(RIPGetNumTilesInRegion(&walk.Region()), 1)));
  for (const TilePiece& piece : walk) {
    ScanlineCoverage coverage;
    if (!coverage.Setup(q.rs, &callbacks, &piece.rect, nullptr, sources) || !coverage.Run(q.rs)) return false;
    progress.Advance();
  }
  return walk.Succeeded();
}

// The least piece of the four-corner passes, whose destination pixel costs some tens of
// nanoseconds.
constexpr std::int64_t kLeastQuadPiecePixels = std::int64_t{1} << 14;

struct QuadCall {
  const QUADDISTORTCONTEXT& q;
  bool smooth;
};

// The least run of the rows from `first` to `last` (source rows, or cell rows of the smooth
// pass) that holds every row whose cells may reach the task's band; the whole run where a row
// line is degenerate, as a repaired line depends on the rows walked before it. A task that
// reaches none keeps one row, so its progress still runs to its end.
void RowsReachingBand(QUADDISTORTCONTEXT& q, std::int32_t& first, std::int32_t& last) {
  BuildTarget(q);
  if (q.target_empty) {
    last = first;
    return;
  }
  std::int32_t from = last + 1, to = first - 1;
  QUADLINE lower, upper;
  FPoint point;
  RowLine(q, first, upper, point);
  for (std::int32_t y = first; y <= last; ++y) {
    lower = upper;
    RowLine(q, y + 1, upper, point);
    if (lower.degenerate || upper.degenerate) return;
    if (RowMayReachBand(q, lower, upper)) from = std::min(from, y), to = y;
  }
  if (from > to) {
    last = first;
    return;
  }
  first = from, last = to;
}

// A task's rows of the destination, with its own copy of the pass's state.
bool QuadPiece(void* context, std::int64_t first, std::int64_t last, _tag_RS& rs) {
  const QuadCall& call = *static_cast<const QuadCall*>(context);
  QUADDISTORTCONTEXT q = call.q;
  q.rs = &rs;
  q.band_bottom = std::int32_t(first);
  q.band_top = std::int32_t(last);
  std::int32_t low = call.smooth ? q.rect.bottom - 1 : q.rect.bottom, high = q.rect.top;
  RowsReachingBand(q, low, high);
  return call.smooth ? SmoothPass(q, low, high) : PlainPass(q, low, high);
}

}  // namespace

bool QuadDistortImage(_tag_RS* rs, const std::int32_t (&points)[8], _rimage& destination, const RRECT& rect,
                      _rimage& source, bool smooth) {
  QUADDISTORTCONTEXT q;
  if (!rs || !BackgroundPixel(rs->color_info, rs->background_color, source, q.background)) return true;
  q.format = FormatOf(source);
  if (q.format.channels == 0 || FormatOf(destination).channels == 0) return false;
  // The corner pixels become the edges of the quadrilateral: the corners that receive the
  // source's right side move one pixel along the quadrilateral's own direction across, those
  // that receive its top one pixel along its direction up. A destination pixel is tested at its
  // integer coordinates and the later cell wins a shared boundary, so for a mirrored or flipped
  // quadrilateral the move is toward lower coordinates; either way every source column and
  // row keeps its pixel.
  std::int64_t x[4], y[4];
  for (int k = 0; k < 4; ++k) x[k] = points[2 * k], y[k] = points[2 * k + 1];
  const std::int64_t across = x[1] + x[2] >= x[0] + x[3] ? 1 : -1;
  const std::int64_t up = y[0] + y[1] >= y[2] + y[3] ? 1 : -1;
  const bool right_side[4] = {false, true, true, false};
  const bool top_side[4] = {true, true, false, false};
  for (int k = 0; k < 4; ++k) {
    q.corner[k] = FPoint{float(x[k] + (right_side[k] ? across : 0)), float(y[k] + (top_side[k] ? up : 0))};
  }
  double area = 0;
  for (int k = 0; k < 4; ++k) {
    const FPoint& p = q.corner[k];
    const FPoint& prev = q.corner[(k + 3) % 4];
    area += double(p.x) * prev.y - double(p.y) * prev.x;
  }
  if (area == 0) return true;
  if (destination.alpha && !RIPMemsetData(destination.alpha, 0)) return false;
  q.rs = rs;
  q.source = &source;
  q.destination = &destination;
  q.rect = rect;
  q.width = rect.right - rect.left + 1;
  q.height = rect.top - rect.bottom + 1;
  q.len_bottom = EdgeLength(q.corner[3], q.corner[2]);
  q.len_top = EdgeLength(q.corner[0], q.corner[1]);
  q.len_left = EdgeLength(q.corner[3], q.corner[0]);
  q.len_right = EdgeLength(q.corner[2], q.corner[1]);
  BuildColumnLines(q);
  const bool smooth_pass = smooth && source.type != kImageBlackWhite1;
  // Every task maps the whole source, in the same order, and writes only its own rows of the
  // destination: a pixel sees the writes of one task, and the last of them wins as there.
  BuildTarget(q);
  const std::int64_t rows = q.target_empty ? 0 : std::int64_t(q.target.top) - q.target.bottom + 1;
  QuadCall call{q, smooth_pass};
  const std::int32_t status = RunLinePieces(destination, q.target.bottom, rows, false,
                                            std::int64_t(q.target.right) - q.target.left + 1,
                                            kLeastQuadPiecePixels, rs, QuadPiece, &call);
  if (status == kTaskNoPool)
    return smooth_pass ? SmoothPass(q, rect.bottom - 1, rect.top) : PlainPass(q, rect.bottom, rect.top);
  return status == kTaskOk;
}

bool QuadDistortBWImage(const std::int64_t (&points)[8], _rimage& destination, const RRECT& rect,
                        _rimage& source, const RRECT& tile) {
  if (source.type != kImageBlackWhite1 || destination.type != kImageBlackWhite1) return false;
  RRECT part;
  if (!IntersectRect(rect, tile, part)) return false;
  QUADDISTORTCONTEXT q;
  for (int k = 0; k < 4; ++k) q.corner[k] = FPoint{float(points[2 * k]), float(points[2 * k + 1])};
  q.rect = rect;
  q.width = rect.right - rect.left + 1;
  q.height = rect.top - rect.bottom + 1;
  q.len_bottom = EdgeLength(q.corner[3], q.corner[2]);
  q.len_top = EdgeLength(q.corner[0], q.corner[1]);
  q.len_left = EdgeLength(q.corner[3], q.corner[0]);
  q.len_right = EdgeLength(q.corner[2], q.corner[1]);
  // Boundaries of whole quarter pixels: offsets rounded half up from the integer corners.
  auto round_point = [](FPoint base, FPoint to, float t) {
    const float ox = (to.x - base.x) * t, oy = (to.y - base.y) * t;
    return FPoint{base.x + float(Trunc(ox + 0.5f)), base.y + float(Trunc(oy + 0.5f))};
  };
  auto row_line = [&](std::int32_t boundary) {
    const float v = Corrected(float(boundary - rect.bottom) / float(q.height), q.len_bottom, q.len_top);
    return LineThroughPoints(round_point(q.corner[3], q.corner[0], v),
                             round_point(q.corner[2], q.corner[1], v));
  };
  auto column_line = [&](std::int32_t boundary) {
    const float u = Corrected(float(boundary - rect.left) / float(q.width), q.len_left, q.len_right);
    return LineThroughPoints(round_point(q.corner[3], q.corner[2], u),
                             round_point(q.corner[0], q.corner[1], u));
  };
  // The column lines of the part, by coefficient for the crossings in lanes.
  const std::size_t columns = std::size_t(part.right - part.left) + 2;
  std::vector<float> column_a(columns), column_b(columns), column_c(columns);
  for (std::size_t i = 0; i < columns; ++i) {
    const QUADLINE line = column_line(part.left + std::int32_t(i));
    column_a[i] = line.a, column_b[i] = line.b, column_c[i] = line.c;
  }
  std::vector<float> cross_x[2], cross_y[2];
  std::vector<std::int32_t> cross_met[2];
  for (int k = 0; k < 2; ++k)
    cross_x[k].resize(columns), cross_y[k].resize(columns), cross_met[k].resize(columns);
  PixelCursor in(source, kLockRead);
  PixelCursor out(destination, kLockReadWrite);
  const std::int64_t w = destination.width - 1, h = destination.height - 1;
  QUADLINE lower = row_line(part.bottom);
  for (std::int32_t y = part.bottom; y <= part.top; ++y) {
    const QUADLINE upper = row_line(y + 1);
    const QUADLINE* rows[2] = {&lower, &upper};
    for (int k = 0; k < 2; ++k) {
      CrossColumnLanes(column_a.data(), column_b.data(), column_c.data(), rows[k]->a, rows[k]->b, rows[k]->c,
                       columns, cross_x[k].data(), cross_y[k].data(), cross_met[k].data());
    }
    // A tile's part of the row is reached from one address.
    const std::uint8_t* bits = in.At(part.left, y);
    if (!bits) return false;
    const TILE& tile = *in.Held();
    bits -= (part.left - tile.rect.left) / 8;
    for (std::int32_t x = part.left; x <= part.right; ++x) {
      if (x > tile.rect.right) return false;  // the part is one tile's
      const std::int32_t bit = x - tile.rect.left;
      if (!((bits[bit / 8] >> (7 - bit % 8)) & 1)) continue;
      const std::size_t l = std::size_t(x - part.left), r = l + 1;
      if (!(cross_met[0][l] && cross_met[0][r] && cross_met[1][r] && cross_met[1][l])) continue;
      // c0 = left and lower, c1 = right and lower, c2 = right and upper, c3 = left and upper.
      const std::int64_t cx[4] = {Trunc(cross_x[0][l]), Trunc(cross_x[0][r]), Trunc(cross_x[1][r]),
                                  Trunc(cross_x[1][l])};
      const std::int64_t cy[4] = {Trunc(cross_y[0][l]), Trunc(cross_y[0][r]), Trunc(cross_y[1][r]),
                                  Trunc(cross_y[1][l])};
      const int pairs[4][2] = {{3, 0}, {0, 1}, {1, 2}, {2, 3}};
      std::int64_t x0 = INT64_MAX, x1 = INT64_MIN, y0 = INT64_MAX, y1 = INT64_MIN;
      for (const auto& pr : pairs) {
        const std::int64_t mx = (cx[pr[0]] + cx[pr[1]]) / 2, my = (cy[pr[0]] + cy[pr[1]]) / 2;
        x0 = std::min(x0, mx), x1 = std::max(x1, mx), y0 = std::min(y0, my), y1 = std::max(y1, my);
      }
      if ((x1 >> 2) < 0 || (x0 >> 2) > w || (y1 >> 2) < 0 || (y0 >> 2) > h) continue;  // wholly outside
      const auto bx0 = std::int32_t(std::clamp<std::int64_t>(x0 >> 2, 0, w)),
                 bx1 = std::int32_t(std::clamp<std::int64_t>(x1 >> 2, 0, w));
      const auto by0 = std::int32_t(std::clamp<std::int64_t>(y0 >> 2, 0, h)),
                 by1 = std::int32_t(std::clamp<std::int64_t>(y1 >> 2, 0, h));
      for (std::int32_t by = by0; by <= by1; ++by) {
        for (std::int32_t bx = bx0; bx <= bx1;) {
          std::uint8_t* d = out.At(bx, by);
          if (!d) return false;
          // The bits of this box row that share the held tile, set a byte at a time; tasks of
          // other source rows may set bits of the same bytes.
          const TILE& tile = *out.Held();
          const std::int32_t end = std::min(bx1, tile.rect.right);
          std::uint8_t* row = d - (bx - tile.rect.left) / 8;
          for (std::int32_t at = bx - tile.rect.left, stop = end - tile.rect.left; at <= stop;) {
            const std::int32_t byte_end = std::min(stop, at | 7);
            const auto mask = std::uint8_t((0xFF >> (at % 8)) & (0xFF << (7 - byte_end % 8)));
            std::atomic_ref<std::uint8_t>(row[at / 8]).fetch_or(mask, std::memory_order_relaxed);
            at = byte_end + 1;
          }
          bx = end + 1;
        }
      }
    }
    lower = upper;
  }
  return ReleaseBoth(in, out);
}

}  // namespace rip
