// The four-corner distortion of 1-bit images: each white source pixel sets the destination bits
// of the box between the side midpoints of its mapped quadrilateral, in quarter pixels.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

#include "tiles/tile_region.h"
#include "tiles/tile_walk.h"
#include "transform/quad_cells.h"
#include "transform/quad_distort.h"
#include "transform/quad_map.h"
#include "transform/simd/quad_corner_lanes.h"

namespace rip {

using namespace quad;  // NOLINT: the map's own names

namespace {

// Sets the bits `mask` of a byte; atomically when other threads may set bits of it, and then only
// when one is missing.
inline void OrByte(std::uint8_t* at, std::uint8_t mask, bool shared) {
  if (shared) {
    std::atomic_ref<std::uint8_t> byte(*at);
    if ((byte.load(std::memory_order_relaxed) & mask) != mask) byte.fetch_or(mask, std::memory_order_relaxed);
  } else {
    *at = std::uint8_t(*at | mask);
  }
}

// Sets bits `from` .. `to` of a row of packed bits, most significant first, a byte at a time;
// atomically when other threads may set bits of the same bytes.
void SetBits(std::uint8_t* row, std::int32_t from, std::int32_t to, bool shared) {
  for (std::int32_t at = from; at <= to;) {
    const std::int32_t byte_end = std::min(to, at | 7);
    const auto mask = std::uint8_t((0xFF >> (at % 8)) & (0xFF << (7 - byte_end % 8)));
    if (shared) {
      std::atomic_ref<std::uint8_t>(row[at / 8]).fetch_or(mask, std::memory_order_relaxed);
    } else {
      row[at / 8] = std::uint8_t(row[at / 8] | mask);
    }
    at = byte_end + 1;
  }
}

// Sets the bits of the white pixels of `v` whose boxes the lanes placed in `tile`, and passes
// those whose boxes lie in no destination pixel, from the lowest bit of `v` up: the bit of
// column `top` - k is bit k, and its box's code and offset are code[top - k] and at[top - k].
// Answers `v` from the first pixel left to the caller on, or 0. In a function of its own, so
// that its counters stay in registers: the caller's escape to its lambdas.
std::uint64_t SetPlacedBits(const TILE* tile, const std::int32_t* code, const std::int32_t* at,
                            std::int32_t top, std::uint64_t v, bool shared) {
  for (; v != 0; v &= v - 1) {
    const std::int32_t i = top - std::countr_zero(v), c = code[i];
    if (c == 0) continue;
    if (c < kBitPlaced) return v;
    // A box of up to 2 x 2 pixels: the bits of its columns in the two bytes from the first
    // one's, set on its lower and upper rows (the same row twice when it has one).
    std::uint8_t* const lower = tile->data + at[i];
    std::uint8_t* const upper = lower + std::ptrdiff_t((c >> 1) & 1) * tile->bytes_per_row;
    for (std::uint8_t* row : {lower, upper}) {
      OrByte(row, std::uint8_t(c >> 16), shared);
      OrByte(row + 1, std::uint8_t(c >> 8), shared);
    }
  }
  return 0;
}

}  // namespace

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
  // The crossings with the lower (0) and the upper (1) row line, truncated; with room for whole
  // lanes past the last.
  std::vector<float> cross_x(columns), cross_y(columns);
  std::vector<std::int32_t> cross_met[2], tx[2], ty[2];
  const std::size_t room = columns + 2 * kRowLaneRoom;
  for (int k = 0; k < 2; ++k) cross_met[k].resize(room), tx[k].resize(room), ty[k].resize(room);
  const QuadRowKernels& kernels = ActiveQuadRowKernels();
  bool fits[2] = {false, false};  // whether the lanes may make the boxes from those crossings
  auto cross = [&](const QUADLINE& row, int k) {
    kernels.cross(column_a.data(), column_b.data(), column_c.data(), row.a, row.b, row.c, columns,
                  cross_x.data(), cross_y.data(), cross_met[k].data());
    kernels.truncate(cross_x.data(), columns, tx[k].data());
    kernels.truncate(cross_y.data(), columns, ty[k].data());
    fits[k] = BitCrossingsFit(tx[k].data(), columns) && BitCrossingsFit(ty[k].data(), columns);
  };
  PixelCursor in(source, kLockRead);
  PixelCursor out(destination, kLockReadWrite);
  // The destination tile last reached, whose rows a box lying wholly in it is set through.
  struct {
    const TILE* tile = nullptr;
    bool Holds(const std::int32_t (&box)[4]) const {
      return tile && box[0] >= tile->rect.left && box[2] <= tile->rect.right && box[1] >= tile->rect.bottom &&
             box[3] <= tile->rect.top;
    }
    std::uint8_t* Row(std::int32_t y) const {
      return tile->data + std::ptrdiff_t(y - tile->rect.bottom) * tile->bytes_per_row;
    }
  } held;
  const std::int64_t w = destination.width - 1, h = destination.height - 1;
  // Sets the bits of box columns bx0 .. bx1 on row by, a byte at a time, through the cursor;
  // tasks of other source rows may set bits of the same bytes.
  auto set_run = [&](std::int32_t by, std::int32_t bx0, std::int32_t bx1) {
    for (std::int32_t bx = bx0; bx <= bx1;) {
      std::uint8_t* d = out.At(bx, by);
      if (!d) return false;
      const TILE& tile = *out.Held();
      const std::int32_t end = std::min(bx1, tile.rect.right);
      SetBits(d - (bx - tile.rect.left) / 8, bx - tile.rect.left, end - tile.rect.left, shared);
      bx = end + 1;
    }
    return true;
  };
  // The box of the white pixel in column l (from part.left) of the current row: the least and
  // greatest of its sides' midpoints, in whole pixels, clipped to the destination; false when it
  // lies wholly outside or a corner is missing.
  auto box_of = [&](std::size_t l, std::int32_t(&box)[4]) {
    const std::size_t r = l + 1;
    if (!(cross_met[0][l] && cross_met[0][r] && cross_met[1][r] && cross_met[1][l])) return false;
    // c0 = left and lower, c1 = right and lower, c2 = right and upper, c3 = left and upper.
    const std::int64_t cx[4] = {tx[0][l], tx[0][r], tx[1][r], tx[1][l]};
    const std::int64_t cy[4] = {ty[0][l], ty[0][r], ty[1][r], ty[1][l]};
    const int pairs[4][2] = {{3, 0}, {0, 1}, {1, 2}, {2, 3}};
    std::int64_t x0 = INT64_MAX, x1 = INT64_MIN, y0 = INT64_MAX, y1 = INT64_MIN;
    for (const auto& pr : pairs) {
      const std::int64_t mx = (cx[pr[0]] + cx[pr[1]]) / 2, my = (cy[pr[0]] + cy[pr[1]]) / 2;
      x0 = std::min(x0, mx), x1 = std::max(x1, mx), y0 = std::min(y0, my), y1 = std::max(y1, my);
    }
    if ((x1 >> 2) < 0 || (x0 >> 2) > w || (y1 >> 2) < 0 || (y0 >> 2) > h) return false;  // wholly outside
    box[0] = std::int32_t(std::clamp<std::int64_t>(x0 >> 2, 0, w));
    box[1] = std::int32_t(std::clamp<std::int64_t>(y0 >> 2, 0, h));
    box[2] = std::int32_t(std::clamp<std::int64_t>(x1 >> 2, 0, w));
    box[3] = std::int32_t(std::clamp<std::int64_t>(y1 >> 2, 0, h));
    return true;
  };
  // The boxes of a row's cells in lanes, where every crossing is small enough that the sums of
  // two stay in 32 bits.
  const std::size_t cells = columns - 1;
  std::vector<std::int32_t> boxes[5];
  for (std::vector<std::int32_t>& b : boxes) b.resize(cells + 2 * kRowLaneRoom);
  std::int32_t* const box_rows[5] = {boxes[0].data(), boxes[1].data(), boxes[2].data(), boxes[3].data(),
                                     boxes[4].data()};
  const std::int32_t limits[2] = {std::int32_t(w), std::int32_t(h)};
  // The codes of one word's cells (transform/quad_cells.h).
  std::int32_t code[64 + kRowLaneRoom], at[64 + kRowLaneRoom];
  cross(row_line(part.bottom), 1);
  for (std::int32_t y = part.bottom; y <= part.top; ++y) {
    // The upper line of a row is the lower line of the next.
    std::swap(cross_met[0], cross_met[1]), std::swap(tx[0], tx[1]), std::swap(ty[0], ty[1]);
    fits[0] = fits[1];
    cross(row_line(y + 1), 1);
    const std::int32_t* const xs[2] = {tx[0].data(), tx[1].data()};
    const std::int32_t* const ys[2] = {ty[0].data(), ty[1].data()};
    const std::int32_t* const met[2] = {cross_met[0].data(), cross_met[1].data()};
    const bool lanes = fits[0] && fits[1];
    if (lanes) kernels.bit_boxes(xs, ys, met, cells, limits, box_rows);
    // A tile's part of the row is reached from one address.
    const std::uint8_t* bits = in.At(part.left, y);
    if (!bits) return false;
    const TILE& tile = *in.Held();
    if (part.right > tile.rect.right) return false;  // the part is one tile's
    const std::int32_t first = part.left - tile.rect.left, last = part.right - tile.rect.left;
    bits -= first / 8;
    // The white pixels, 64 source bits at a time (the first one the word's highest bit).
    const std::int32_t row_bytes = last / 8 + 1;
    for (std::int32_t word = first & ~7; word <= last; word += 64) {
      std::uint64_t v = 0;
      if (word / 8 + 8 <= row_bytes) {
        std::memcpy(&v, bits + word / 8, 8);
        v = __builtin_bswap64(v);
      } else {
        for (std::int32_t k = word / 8; k < row_bytes; ++k)
          v |= std::uint64_t(bits[k]) << (56 - 8 * (k - word / 8));
      }
      if (word < first) v &= ~std::uint64_t(0) >> (first - word);
      if (word + 63 > last) v &= ~std::uint64_t(0) << (word + 63 - last);
      if (v == 0) continue;
      // The word's cells, from `lowest` on, placed in the destination tile last reached.
      const std::int32_t lowest = std::max(word - first, 0);
      auto place = [&] {
        const std::int32_t* const from[5] = {box_rows[0] + lowest, box_rows[1] + lowest, box_rows[2] + lowest,
                                             box_rows[3] + lowest, box_rows[4] + lowest};
        kernels.bit_places(from, std::size_t(std::min(word + 64 - first, std::int32_t(cells)) - lowest),
                           LanesTile(held.tile, 0), code, at);
      };
      if (lanes) place();
      for (; v != 0; v &= v - 1) {
        if (lanes) {
          v = SetPlacedBits(held.tile, code, at, word + 63 - first - lowest, v, shared);
          if (v == 0) break;
        }
        const auto l = std::size_t(word + 63 - std::countr_zero(v) - first);
        std::int32_t box[4];
        if (lanes) {
          box[0] = box_rows[0][l], box[1] = box_rows[1][l], box[2] = box_rows[2][l], box[3] = box_rows[3][l];
        } else if (!box_of(l, box)) {
          continue;
        }
        if (held.Holds(box)) {
          const TILE& t = *held.tile;
          const std::int32_t column = box[0] - t.rect.left, wide = box[2] - box[0], tall = box[3] - box[1];
          std::uint8_t* d = held.Row(box[1]);
          if (wide <= 1 && tall <= 1 && std::uint32_t(column / 8 + 1) < t.bytes_per_row) {
            // A box of up to 2 x 2 pixels: the bits of its columns in the two bytes from the
            // first one's, set on its lower and upper rows (the same row twice when it has one).
            const auto mask = std::uint32_t((0x8000u | std::uint32_t(wide) << 14) >> (column % 8));
            std::uint8_t* const rows[2] = {d + column / 8,
                                           d + column / 8 + std::ptrdiff_t(tall) * t.bytes_per_row};
            for (std::uint8_t* row_at : rows) {
              OrByte(row_at, std::uint8_t(mask >> 8), shared);
              OrByte(row_at + 1, std::uint8_t(mask), shared);
            }
            continue;
          }
          for (std::int32_t by = box[1]; by <= box[3]; ++by, d += t.bytes_per_row)
            SetBits(d, column, box[2] - t.rect.left, shared);
          continue;
        }
        for (std::int32_t by = box[1]; by <= box[3]; ++by)
          if (!set_run(by, box[0], box[2])) return false;
        if (out.Held() && out.Held() != held.tile) {
          held.tile = out.Held();
          if (lanes) place();
        }
      }
    }
  }
  return ReleaseBoth(in, out);
}

}  // namespace rip
