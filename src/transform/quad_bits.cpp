// The four-corner distortion of 1-bit images: each white source pixel sets the destination bits
// of the box between the side midpoints of its mapped quadrilateral, in quarter pixels.
#include <algorithm>
#include <atomic>
#include <utility>
#include <vector>

#include "tiles/tile_region.h"
#include "tiles/tile_walk.h"
#include "transform/quad_distort.h"
#include "transform/quad_map.h"
#include "transform/simd/quad_corner_lanes.h"

namespace rip {

using namespace quad;  // NOLINT: the map's own names

bool QuadDistortBWImage(const std::int64_t (&points)[8], _rimage& destination, const RRECT& rect,
                        _rimage& source, const RRECT& tile, bool shared) {
  if (source.type != kImageBlackWhite1 || destination.type != kImageBlackWhite1) return false;
  RRECT part;
  if (!IntersectRect(rect, tile, part)) return false;
  QUADDISTORTCONTEXT q;
  for (int k = 0; k < 4; ++k) q.corner[k] = FPoint{float(points[2 * k]), float(points[2 * k + 1])};
  SetSourceRect(q, rect);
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
  // The crossings with the lower (0) and the upper (1) row line, truncated.
  std::vector<float> cross_x(columns), cross_y(columns);
  std::vector<std::int32_t> cross_met[2], tx[2], ty[2];
  for (int k = 0; k < 2; ++k) cross_met[k].resize(columns), tx[k].resize(columns), ty[k].resize(columns);
  auto cross = [&](const QUADLINE& row, int k) {
    CrossColumnLanes(column_a.data(), column_b.data(), column_c.data(), row.a, row.b, row.c, columns,
                     cross_x.data(), cross_y.data(), cross_met[k].data());
    TruncLanes(cross_x.data(), columns, tx[k].data());
    TruncLanes(cross_y.data(), columns, ty[k].data());
  };
  PixelCursor in(source, kLockRead);
  PixelCursor out(destination, kLockReadWrite);
  const std::int64_t w = destination.width - 1, h = destination.height - 1;
  cross(row_line(part.bottom), 1);
  for (std::int32_t y = part.bottom; y <= part.top; ++y) {
    // The upper line of a row is the lower line of the next.
    std::swap(cross_met[0], cross_met[1]), std::swap(tx[0], tx[1]), std::swap(ty[0], ty[1]);
    cross(row_line(y + 1), 1);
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
      const std::int64_t cx[4] = {tx[0][l], tx[0][r], tx[1][r], tx[1][l]};
      const std::int64_t cy[4] = {ty[0][l], ty[0][r], ty[1][r], ty[1][l]};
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
            if (shared) {
              std::atomic_ref<std::uint8_t>(row[at / 8]).fetch_or(mask, std::memory_order_relaxed);
            } else {
              row[at / 8] = std::uint8_t(row[at / 8] | mask);
            }
            at = byte_end + 1;
          }
          bx = end + 1;
        }
      }
    }
  }
  return ReleaseBoth(in, out);
}

}  // namespace rip
