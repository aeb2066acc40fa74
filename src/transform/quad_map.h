// The forward map of the four-corner distortion. Source row and column boundaries become
// cross-lines of the quadrilateral, their parameters corrected so that the reciprocal of a
// cross-line's length varies linearly (cells grow towards the longer edge, as on a plane seen
// in perspective). Points, lines and line values are single precision. Both passes and the
// 1-bit form build on it.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "rip/image.h"
#include "rip/render_state.h"
#include "rip/types.h"

namespace rip {
struct QuadRowKernels;
}  // namespace rip

namespace rip::quad {

struct FPoint {
  float x, y;
};

// a x + b y + c = 0; degenerate when the two points that made it coincide.
struct QUADLINE {
  float a = 0, b = 0, c = 0;
  bool degenerate = true;
  float Value(float x, float y) const { return a * x + b * y + c; }
};

inline QUADLINE LineThroughPoints(FPoint p, FPoint q) {
  QUADLINE line;
  line.a = q.y - p.y;
  line.b = p.x - q.x;
  line.c = p.y * q.x - p.x * q.y;
  line.degenerate = line.a == 0 && line.b == 0;
  return line;
}

// When one line of a pair is degenerate and the other not, it takes the other's direction
// through its own first point.
inline void RepairPair(QUADLINE& one, FPoint one_point, QUADLINE& two, FPoint two_point) {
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
inline float Corrected(float t, float l0, float l1) {
  if (!(t >= 0 && t <= 1) || l0 == l1 || l0 == 0 || l1 == 0) return t;
  const float k = 1.0f / l0;
  const float m = (1.0f / l1 - k) * t + k;
  const float corrected = (1.0f / m - l0) / (l1 - l0);
  return std::clamp(corrected, 0.0f, 1.0f);
}

inline FPoint Along(FPoint from, FPoint to, float t) {
  return {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t};
}

inline bool Intersect(const QUADLINE& l1, const QUADLINE& l2, FPoint& out) {
  const float d = l1.a * l2.b - l2.a * l1.b;
  if (d == 0) return false;
  out = {(l2.c * l1.b - l1.c * l2.b) / d, (l1.c * l2.a - l2.c * l1.a) / d};
  return true;
}

// Toward zero, saturating as TruncToInt does (NaN gives 0), by the conversion instruction
// itself rather than a call to trunc: a float of magnitude under 2^31 converts exactly.
inline std::int32_t Trunc(float v) {
  if (!(v > -2147483648.0f)) return std::isnan(v) ? 0 : std::numeric_limits<std::int32_t>::min();
  if (v >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
  return std::int32_t(v);
}

// The single-precision length of an edge between integer corners.
inline float EdgeLength(FPoint from, FPoint to) {
  const double dx = double(to.x) - from.x, dy = double(to.y) - from.y;
  return std::sqrt(float(dx * dx + dy * dy));
}

struct PixelFormat {
  int channels = 0;
  int sample = 0;  // bytes of a channel; 0 for one bit
  int bytes = 0;
};

// Where a column line crosses the current row lines; a cell takes its left corners from its
// left line and its right corners from its right line, which is the next cell's left.
struct ColumnCorners {
  FPoint lower{}, upper{};
  bool met = false;  // false when the column line runs parallel to a row line
  // The corners' coordinates truncated, and truncated an eighth of a pixel further on; lower
  // then upper. A cell's box takes them from its two lines, each line serving two cells.
  std::int32_t x[2]{}, y[2]{}, x_on[2]{}, y_on[2]{};
};

// The state that the row routines share, one a call, less its row arrays: what a task's copy
// takes from the call's again for each piece.
struct QuadState {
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
  // The background colour the rows of the band still wait for (none where the destination is
  // painted already), painted just before the cells first reach them, and the rows of the band
  // painted so far: none while filled_low > filled_high.
  const CLR_COLORSPEC* fill = nullptr;
  std::int32_t filled_low = 0, filled_high = -1;
  // Whether none of the column lines is degenerate, so that no pair ever needs repair and each
  // line's corners on a row serve the two cells beside it.
  bool columns_sound = false;
  // The row line whose crossings with boundaries `crossed_first` on, `crossed_count` + 1 of
  // them, are the upper ones in the scratch: the next row's lower line, as a rule.
  QUADLINE crossed;
  std::int32_t crossed_first = 0, crossed_count = -1;
};

// The state that the row routines share, one a call, copied for each task. The column lines are
// made once a call, before any task, and only read after; the rest of the arrays are scratch
// that a row writes before it reads.
struct QUADDISTORTCONTEXT : QuadState {
  std::vector<QUADLINE> columns;
  std::vector<FPoint> column_points;
  // The same column lines by coefficient.
  std::vector<float> column_a, column_b, column_c;
  // Scratch of the crossings of one row, by column boundary from one left of the rectangle.
  std::vector<float> cross_x[2], cross_y[2];
  std::vector<std::int32_t> cross_met[2];
  // The same crossings truncated, and truncated an eighth further on: x, y, x on, y on, and
  // whether they fit the 32-bit range.
  std::vector<std::int32_t> cross_t[2][5];
  // Whether every crossing of each line fits that range (and so was met), and where it does, the
  // least truncated y of each line's crossings and the greatest truncated an eighth further on.
  bool cross_sound[2] = {false, false};
  std::int32_t cross_rows[2][2] = {};
  std::vector<ColumnCorners> row_corners;
  std::vector<std::int32_t> box_left, box_bottom, box_right, box_top, box_draw;
  std::vector<std::int32_t> box_mask;   // the plain pass's cell masks (transform/quad_cells.h)
  std::vector<std::int32_t> box_reach;  // the reach of each run of the boxes (the same)
};

// The row boundary `boundary` (the bottom side of that source row) and its left point.
void RowLine(const QUADDISTORTCONTEXT& q, std::int32_t boundary, QUADLINE& line, FPoint& left);

// The row lines of boundaries first .. first + count - 1, as RowLine makes them, by coefficient
// into `a`, `b` and `c` (room for `count` each); false where one is degenerate.
bool RowLinesOf(const QUADDISTORTCONTEXT& q, std::int32_t first, std::size_t count, float* a, float* b,
                float* c);

// The column boundary `boundary` (the left side of that source column) and its bottom point.
void BuildColumnLine(const QUADDISTORTCONTEXT& q, std::int32_t boundary, QUADLINE& line, FPoint& bottom);

// The column lines depend on the column alone: they are made once a call, for the boundaries
// from one left of the rectangle to two right of it, which both passes reach.
void ColumnLine(QUADDISTORTCONTEXT& q, std::int32_t boundary, QUADLINE& line, FPoint& bottom);

// Puts the source rectangle, its size and the four edge lengths of the corners into `q`.
void SetSourceRect(QUADDISTORTCONTEXT& q, const RRECT& rect);

// Makes the column lines of the call.
void BuildColumnLines(QUADDISTORTCONTEXT& q);

// Sizes the scratch of one row's crossings and boxes for the call's column lines, where it is not
// of that size yet: on the context that works rows, so that the copies handed to tasks are made
// without it.
void SizeRowScratch(QUADDISTORTCONTEXT& q);

// The destination rectangle that may be written: the image within its clip rectangle and its
// alpha rectangle, within the task's band.
void BuildTarget(QUADDISTORTCONTEXT& q);

// Where a column line crosses the current row lines.
ColumnCorners CornersOf(const QUADDISTORTCONTEXT& q, const QUADLINE& column);

// CornersOf for every column line from boundary `first` to `last` on the current row lines, the
// crossings worked out in lanes; `out[i]` is boundary first + i. Only for sound column lines.
void CornersOfRow(QUADDISTORTCONTEXT& q, std::int32_t first, std::int32_t last,
                  std::vector<ColumnCorners>& out);

// The box of destination pixels that a cell may cover, or false when it covers none: from the
// left line's lower and upper corners and the right line's.
bool CellBox(const QUADDISTORTCONTEXT& q, const ColumnCorners& left, const ColumnCorners& right, RRECT& box);

// The next column's line and corners, after repairing the pair with the left line (whose
// corners are made again when the repair changed it).
void NextColumn(QUADDISTORTCONTEXT& q, std::int32_t boundary, QUADLINE& left, FPoint& left_point,
                ColumnCorners& left_corners, QUADLINE& right, FPoint& right_point,
                ColumnCorners& right_corners);

// The row lines of source row rect.bottom; false for a paletted destination of other than 8 bits.
bool BeginRows(QUADDISTORTCONTEXT& q, const RRECT& rect);

// Moves the row lines one source row up: the upper line becomes the lower.
void NextRow(QUADDISTORTCONTEXT& q);

// The boxes of cells x .. x + count - 1 of the current row into the context's box arrays, for
// sound column lines: worked out in lanes, or one by one where a crossing lies too far out.
// RowCrossings and then RunBoxes over the whole row.
void RowBoxes(QUADDISTORTCONTEXT& q, std::int32_t x, std::int32_t count);

// Where the current row lines cross column boundaries x .. x + count, truncated, for the boxes
// of cells x .. x + count - 1. False where those crossings alone show that no cell's box meets
// the target's rows, so that the row draws nothing.
bool RowCrossings(QUADDISTORTCONTEXT& q, std::int32_t x, std::int32_t count);

// The boxes of `count` cells of that row from cell x + from on (`from` a multiple of kReachRun),
// into the box arrays from index `from`, and the reach of their runs, by the vector path in
// force (`kernels`): so that the boxes of a run
// of cells are made just before its masks, while they lie in the first-level cache.
void RunBoxes(QUADDISTORTCONTEXT& q, const QuadRowKernels& kernels, std::int32_t x, std::int32_t from,
              std::int32_t count);

}  // namespace rip::quad
