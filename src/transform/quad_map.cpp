// The forward map of the four-corner distortion: cross-lines, crossings and cell boxes.
#include "transform/quad_map.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "rip/tiles.h"
#include "tiles/tile_region.h"
#include "transform/quad_cells.h"
#include "transform/simd/quad_corner_lanes.h"

namespace rip::quad {
namespace {

// Clips a cell's box to the target; false when nothing is left.
bool ClipBox(const RRECT& target, RRECT& box) {
  box.left = std::max(box.left, target.left), box.right = std::min(box.right, target.right);
  box.bottom = std::max(box.bottom, target.bottom), box.top = std::min(box.top, target.top);
  return box.left <= box.right && box.bottom <= box.top;
}

// Corrected(float(b - origin) / float(extent), l0, l1) for the `count` boundaries b from `first`
// on, into `out`: the same operations in the same order, with the choices made by selection, in
// a loop the compiler may work in vector lanes.
void CorrectedRun(std::int32_t first, std::size_t count, std::int32_t origin, std::int32_t extent, float l0,
                  float l1, float* out) {
  const float size = float(extent);
  const bool plain = l0 == l1 || l0 == 0 || l1 == 0;
  const float k = 1.0f / l0, slope = 1.0f / l1 - k, length = l1 - l0;
  for (std::size_t i = 0; i < count; ++i) {
    const float t = float(first + std::int32_t(i) - origin) / size;
    const float corrected = (1.0f / (slope * t + k) - l0) / length;
    const float clamped = corrected < 0.0f ? 0.0f : 1.0f < corrected ? 1.0f : corrected;
    out[i] = plain || !(t >= 0 && t <= 1) ? t : clamped;
  }
}

// The lines through Along(from[0], to[0], t) and Along(from[1], to[1], t) for each t of `ts`, as
// LineThroughPoints makes them; `start` takes the first point of each, where wanted.
void LinesAlong(const FPoint (&from)[2], const FPoint (&to)[2], const float* ts, std::size_t count, float* a,
                float* b, float* c, FPoint* start) {
  const float dx0 = to[0].x - from[0].x, dy0 = to[0].y - from[0].y;
  const float dx1 = to[1].x - from[1].x, dy1 = to[1].y - from[1].y;
  for (std::size_t i = 0; i < count; ++i) {
    const float t = ts[i];
    const float px = from[0].x + dx0 * t, py = from[0].y + dy0 * t;
    const float qx = from[1].x + dx1 * t, qy = from[1].y + dy1 * t;
    a[i] = qy - py, b[i] = px - qx, c[i] = py * qx - px * qy;
    if (start) start[i] = {px, py};
  }
}

}  // namespace

bool RowLinesOf(const QUADDISTORTCONTEXT& q, std::int32_t first, std::size_t count, float* a, float* b,
                float* c) {
  std::vector<float> v(count);
  CorrectedRun(first, count, q.rect.bottom, q.height, q.len_bottom, q.len_top, v.data());
  LinesAlong({q.corner[3], q.corner[2]}, {q.corner[0], q.corner[1]}, v.data(), count, a, b, c, nullptr);
  bool sound = true;
  for (std::size_t i = 0; i < count; ++i) sound = sound && !(a[i] == 0 && b[i] == 0);
  return sound;
}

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

void ColumnLine(QUADDISTORTCONTEXT& q, std::int32_t boundary, QUADLINE& line, FPoint& bottom) {
  const std::int64_t i = std::int64_t(boundary) - (q.rect.left - 1);
  if (i < 0 || i >= std::int64_t(q.columns.size())) {
    BuildColumnLine(q, boundary, line, bottom);
    return;
  }
  line = q.columns[std::size_t(i)];
  bottom = q.column_points[std::size_t(i)];
}

void SetSourceRect(QUADDISTORTCONTEXT& q, const RRECT& rect) {
  q.rect = rect;
  q.width = rect.right - rect.left + 1;
  q.height = rect.top - rect.bottom + 1;
  q.len_bottom = EdgeLength(q.corner[3], q.corner[2]);
  q.len_top = EdgeLength(q.corner[0], q.corner[1]);
  q.len_left = EdgeLength(q.corner[3], q.corner[0]);
  q.len_right = EdgeLength(q.corner[2], q.corner[1]);
}

void BuildColumnLines(QUADDISTORTCONTEXT& q) {
  const std::size_t count = std::size_t(q.width) + 3;
  q.columns.resize(count);
  q.column_points.resize(count);
  // Room for whole lanes past the last boundary, for the crossings and the cells alike.
  const std::size_t room = count + 2 * kRowLaneRoom;
  q.column_a.assign(room, 0.0f);
  q.column_b.assign(room, 0.0f);
  q.column_c.assign(room, 0.0f);
  // The lines as BuildColumnLine makes them, worked a step at a time over every boundary.
  std::vector<float> u(count);
  CorrectedRun(q.rect.left - 1, count, q.rect.left, q.width, q.len_left, q.len_right, u.data());
  LinesAlong({q.corner[3], q.corner[0]}, {q.corner[2], q.corner[1]}, u.data(), count, q.column_a.data(),
             q.column_b.data(), q.column_c.data(), q.column_points.data());
  q.columns_sound = true;
  for (std::size_t i = 0; i < count; ++i) {
    QUADLINE& line = q.columns[i];
    line.a = q.column_a[i], line.b = q.column_b[i], line.c = q.column_c[i];
    line.degenerate = line.a == 0 && line.b == 0;
    q.columns_sound = q.columns_sound && !line.degenerate;
  }
}

void SizeRowScratch(QUADDISTORTCONTEXT& q) {
  const std::size_t room = q.column_a.size();
  if (q.box_mask.size() == room) return;
  for (int k = 0; k < 2; ++k) {
    q.cross_x[k].resize(room);
    q.cross_y[k].resize(room);
    q.cross_met[k].resize(room);
    for (std::vector<std::int32_t>& t : q.cross_t[k]) t.resize(room);
  }
  for (std::vector<std::int32_t>* boxes :
       {&q.box_left, &q.box_bottom, &q.box_right, &q.box_top, &q.box_draw, &q.box_mask})
    boxes->resize(room);
  q.box_reach.resize((room / kReachRun + 1) * 4);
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

bool CellBox(const QUADDISTORTCONTEXT& q, const ColumnCorners& left, const ColumnCorners& right, RRECT& box) {
  if (!left.met || !right.met) return false;
  box.left = std::min({left.x[0], right.x[0], right.x[1], left.x[1]});
  box.bottom = std::min({left.y[0], right.y[0], right.y[1], left.y[1]});
  box.right = std::max({left.x[0], right.x_on[0], right.x_on[1], left.x_on[1]});
  box.top = std::max({left.y[0], right.y_on[0], right.y_on[1], left.y_on[1]});
  return ClipBox(q.target, box);
}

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

bool RowCrossings(QUADDISTORTCONTEXT& q, std::int32_t x, std::int32_t count) {
  const std::size_t base = std::size_t(x - (q.rect.left - 1));
  // A row's lower line is the upper line of the row below it: those crossings are made already.
  auto same = [](float u, float v) {
    return std::bit_cast<std::uint32_t>(u) == std::bit_cast<std::uint32_t>(v);
  };
  const bool kept = q.crossed_first == x && q.crossed_count == count && same(q.crossed.a, q.lower.a) &&
                    same(q.crossed.b, q.lower.b) && same(q.crossed.c, q.lower.c);
  if (kept) {
    std::swap(q.cross_x[0], q.cross_x[1]);
    std::swap(q.cross_y[0], q.cross_y[1]);
    std::swap(q.cross_met[0], q.cross_met[1]);
    std::swap(q.cross_t[0], q.cross_t[1]);
    std::swap(q.cross_sound[0], q.cross_sound[1]);
    std::swap(q.cross_rows[0], q.cross_rows[1]);
  }
  const QuadRowKernels& kernels = ActiveQuadRowKernels();
  const QUADLINE* rows[2] = {&q.lower, &q.upper};
  for (int k = kept ? 1 : 0; k < 2; ++k) {
    std::vector<std::int32_t>(&t)[5] = q.cross_t[k];
    std::int32_t* const truncated[5] = {t[0].data(), t[1].data(), t[2].data(), t[3].data(), t[4].data()};
    q.cross_sound[k] = kernels.cross_truncated(
        q.column_a.data() + base, q.column_b.data() + base, q.column_c.data() + base, rows[k]->a, rows[k]->b,
        rows[k]->c, std::size_t(count) + 1, q.cross_met[k].data(), truncated, q.cross_rows[k]);
  }
  q.crossed = q.upper, q.crossed_first = x, q.crossed_count = count;
  // Where every crossing fits, a cell's box is drawn only where its bottom, the least truncated
  // y of its four corners, and its top, the greatest of the lower-left corner's truncated y and
  // the other three's truncated an eighth further on, both clipped to the target, keep
  // bottom <= top (the lanes' CellBoxesOf). A truncated y is never above the same y truncated an
  // eighth further on, so the unclipped top is at most the greatest of the rows' second bounds
  // and the unclipped bottom at least the least of their first. Where that top lies below the
  // target, the clipped bottom (at least target.bottom) is above the clipped top, and likewise
  // where that bottom lies above it: no box is drawn.
  if (!q.cross_sound[0] || !q.cross_sound[1]) return true;
  const std::int32_t least = std::min(q.cross_rows[0][0], q.cross_rows[1][0]);
  const std::int32_t greatest = std::max(q.cross_rows[0][1], q.cross_rows[1][1]);
  return greatest >= q.target.bottom && least <= q.target.top;
}

void RunBoxes(QUADDISTORTCONTEXT& q, const QuadRowKernels& kernels, std::int32_t x, std::int32_t from,
              std::int32_t count) {
  const auto at = std::size_t(from);
  const std::int32_t* const truncated[2][5] = {
      {q.cross_t[0][0].data() + at, q.cross_t[0][1].data() + at, q.cross_t[0][2].data() + at,
       q.cross_t[0][3].data() + at, q.cross_t[0][4].data() + at},
      {q.cross_t[1][0].data() + at, q.cross_t[1][1].data() + at, q.cross_t[1][2].data() + at,
       q.cross_t[1][3].data() + at, q.cross_t[1][4].data() + at}};
  const std::int32_t* const met[2] = {q.cross_met[0].data() + at, q.cross_met[1].data() + at};
  const std::int32_t target[4] = {q.target.left, q.target.bottom, q.target.right, q.target.top};
  std::int32_t* const reach = q.box_reach.data() + at / kReachRun * 4;
  if (kernels.boxes(truncated, met, q.cross_sound[0] && q.cross_sound[1], std::size_t(count), target,
                    q.box_left.data() + at, q.box_bottom.data() + at, q.box_right.data() + at,
                    q.box_top.data() + at, q.box_draw.data() + at, reach))
    return;
  for (std::size_t run = 0; run < std::size_t(count); run += kReachRun) {
    std::int32_t* const one = reach + run / kReachRun * 4;
    one[0] = one[1] = INT32_MIN, one[2] = one[3] = INT32_MAX;
  }
  // The single values' crossings are made in the row's scratch, over the crossings that the next
  // row would otherwise keep.
  CornersOfRow(q, x + from, x + from + count, q.row_corners);
  q.crossed_count = -1;
  for (std::size_t i = 0; i < std::size_t(count); ++i) {
    RRECT box{};
    q.box_draw[at + i] = CellBox(q, q.row_corners[i], q.row_corners[i + 1], box);
    q.box_left[at + i] = box.left, q.box_bottom[at + i] = box.bottom, q.box_right[at + i] = box.right,
                    q.box_top[at + i] = box.top;
  }
}

void RowBoxes(QUADDISTORTCONTEXT& q, std::int32_t x, std::int32_t count) {
  RowCrossings(q, x, count);
  RunBoxes(q, ActiveQuadRowKernels(), x, 0, count);
}

}  // namespace rip::quad

namespace rip {

CellTile LanesTile(const TILE* tile, std::int32_t bytes) {
  if (!tile || std::int64_t(tile->bytes_per_row) * (std::int64_t(tile->rect.top) - tile->rect.bottom + 1) >
                   std::int64_t(INT32_MAX))
    return CellTile{1, 1, 0, 0, 0, bytes};
  return CellTile{tile->rect.left,
                  tile->rect.bottom,
                  tile->rect.right,
                  tile->rect.top,
                  std::int32_t(tile->bytes_per_row),
                  bytes};
}

}  // namespace rip
