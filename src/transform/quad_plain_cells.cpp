// The plain pass's common case: whole bytes, no alpha image to blend over and no column line
// to repair. Which pixels of each cell's box lie inside it is decided several cells at once in
// lanes; the cells are then written one by one in their order.
#include "transform/quad_plain_cells.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "rip/tiles.h"
#include "tiles/tile_walk.h"
#include "transform/quad_cells.h"
#include "transform/simd/quad_corner_lanes.h"

namespace rip {

using namespace quad;  // NOLINT: the map's own names

namespace {

// A box row of `bytes` a pixel written where the cell holds it, without a test that branches:
// a pixel outside keeps its bytes. `v` holds the four line values at the row's first pixel and
// `step` their steps a pixel to the right.
template <int kBytes>
void SplatSpan(std::uint8_t* d, std::int32_t pixels, const std::uint8_t* pixel, CornerFloats v,
               CornerFloats step) {
  std::uint8_t value[kBytes];
  std::memcpy(value, pixel, kBytes);
  for (std::int32_t i = 0; i < pixels; ++i, d += kBytes, v += step) {
    const auto keep = std::uint8_t(WithinCellLanes(v) ? 0 : 0xFF);
    for (int k = 0; k < kBytes; ++k) d[k] = std::uint8_t((d[k] & keep) | (value[k] & ~keep));
  }
}

// One cell of the plain pass's common case with a box too large for the lanes: each box row's
// four line values stepped in one register, written from one address where the row lies in one
// tile.
template <int kBytes>
bool SplatLargeCell(QUADDISTORTCONTEXT& q, PixelCursor& out, const RRECT& box, const std::uint8_t* value,
                    const QUADLINE& left, const QUADLINE& right) {
  const CornerFloats a = {q.lower.a, q.upper.a, left.a, right.a};
  const CornerFloats b = {q.lower.b, q.upper.b, left.b, right.b};
  const CornerFloats c = {q.lower.c, q.upper.c, left.c, right.c};
  for (std::int32_t py = box.bottom; py <= box.top; ++py) {
    CornerFloats v = CellValueLanes(a, b, c, float(box.left), float(py));
    std::uint8_t* d = out.At(box.left, py);
    if (!d) return false;
    if (box.right <= out.Held()->rect.right) {
      SplatSpan<kBytes>(d, box.right - box.left + 1, value, v, a);
      continue;
    }
    for (std::int32_t px = box.left; px <= box.right; ++px, v += a) {
      if (!WithinCellLanes(v)) continue;
      d = out.At(px, py);
      if (!d) return false;
      std::memcpy(d, value, kBytes);
    }
  }
  return true;
}

// Writes the pixels of a cell's mask (transform/quad_cells.h), from one address when the box
// lies in one tile.
template <int kBytes>
bool SplatMask(PixelCursor& out, std::int32_t left, std::int32_t bottom, std::uint32_t mask,
               const std::uint8_t* value) {
  std::uint8_t* d = out.At(left, bottom);
  if (!d) return false;
  const TILE& held = *out.Held();
  const bool one_tile =
      left + kCellBoxSide - 1 <= held.rect.right && bottom + kCellBoxSide - 1 <= held.rect.top;
  for (; mask != 0; mask &= mask - 1) {
    const int bit = std::countr_zero(mask), dx = bit & 3, dy = bit >> 2;
    std::uint8_t* pixel =
        one_tile ? d + std::ptrdiff_t(dy) * held.bytes_per_row + dx * kBytes : out.At(left + dx, bottom + dy);
    if (!pixel) return false;
    std::memcpy(pixel, value, kBytes);
  }
  return true;
}

// A pixel of `kBytes` held in integer registers, as one or two words, so that storing it again
// never reads back a partly written copy.
template <int kBytes>
struct HeldPixel {
  static constexpr int kHigh = kBytes == 3 ? 1 : kBytes == 6 ? 2 : 0;
  using Low = std::conditional_t<
      kBytes - kHigh == 1, std::uint8_t,
      std::conditional_t<kBytes - kHigh == 2, std::uint16_t,
                         std::conditional_t<kBytes - kHigh == 4, std::uint32_t, std::uint64_t>>>;
  using High = std::conditional_t<kHigh == 2, std::uint16_t, std::uint8_t>;
  Low low;
  High high;

  explicit HeldPixel(const std::uint8_t* from) {
    std::memcpy(&low, from, sizeof low);
    if constexpr (kHigh != 0) std::memcpy(&high, from + sizeof low, kHigh);
  }
  void Store(std::uint8_t* to) const {
    std::memcpy(to, &low, sizeof low);
    if constexpr (kHigh != 0) std::memcpy(to + sizeof low, &high, kHigh);
  }
};

// The cells of `row` from cell `from` on, the first of a run of kReachRun.
CellRow RunOf(const CellRow& row, std::size_t from) {
  return CellRow{{row.lower[0], row.lower[1], row.lower[2]},
                 {row.upper[0], row.upper[1], row.upper[2]},
                 row.column_a + from,
                 row.column_b + from,
                 row.column_c + from,
                 row.left + from,
                 row.bottom + from,
                 row.right + from,
                 row.top + from,
                 row.draw + from,
                 row.reach + from / kReachRun * 4};
}

// Stores the pixels of the writer's list (transform/quad_cells.h) from entry `from` on, up to
// `to`, that the lanes placed: the first entry that is not placed, or `to`. Cell c's pixel is at
// values + c * kBytes. In a function of its own, never inlined, so that its counters and
// pointers stay in registers: in the caller some escape, and every pixel store might alias them.
template <int kBytes>
[[gnu::noinline]] std::size_t StorePlaced(std::uint8_t* data, const std::uint8_t* values,
                                          const std::int32_t* cell, const std::int32_t* low,
                                          const std::int32_t* high, std::size_t from, std::size_t to) {
  for (std::size_t k = from; k < to; ++k) {
    const std::int32_t at = low[k];
    if (at < 0) return k;
    const HeldPixel<kBytes> pixel(values + std::ptrdiff_t(cell[k]) * kBytes);
    pixel.Store(data + at);
    pixel.Store(data + high[k]);
  }
  return to;
}

// The cells of a row are placed in runs of this many, each run in the tile the last cell before
// it was written into, so that a row that crosses tiles places each cell about once; the runs
// are those whose reach the boxes gather.
constexpr std::int32_t kPlacedRun = std::int32_t(kReachRun);

// The plain pass's common case: whole bytes, no alpha image to blend over and no column line
// to repair. Each row's corners and boxes are worked out once, in lanes, and then which pixels
// of each box lie in its cell, several cells at once, and where in the destination tile the
// lowest and the highest of them lie. Where cells are about a pixel, nearly every one holds
// none, one or two pixels, and is stored at those two places (the same place twice for one);
// the rest work from their masks. The cells are written one by one in their order, so that a
// later cell still wins a pixel that two share.
template <int kBytes>
bool RowOfCells(QUADDISTORTCONTEXT& q, std::int32_t x, std::int32_t y, std::int32_t count) {
  // A task walks every source row that may reach its band: many of the rows at its edges draw
  // nothing there, which their crossings show before any box is made.
  if (!RowCrossings(q, x, count)) return true;
  const std::size_t base = std::size_t(x - (q.rect.left - 1));
  const CellRow row{{q.lower.a, q.lower.b, q.lower.c},
                    {q.upper.a, q.upper.b, q.upper.c},
                    q.column_a.data() + base,
                    q.column_b.data() + base,
                    q.column_c.data() + base,
                    q.box_left.data(),
                    q.box_bottom.data(),
                    q.box_right.data(),
                    q.box_top.data(),
                    q.box_draw.data(),
                    q.box_reach.data()};
  const QuadRowKernels& kernels = ActiveQuadRowKernels();
  PixelCursor in(*q.source, kLockRead);
  PixelCursor out(*q.destination, kLockReadWrite);
  // A run's source pixels are read where they lie in their source tile (the pass hands over a
  // row a tile at a time). They are copied out first where the run would cross tiles, so that
  // the loop reads them from one place without a test for the tile, and where the source is the
  // destination, whose cells could overwrite them before they are read.
  const bool copy_source = q.source == q.destination;
  std::uint8_t pixels[kPlacedRun * kBytes];
  // Held in locals: the pixel stores could otherwise alias the context's arrays.
  const std::int32_t* const masks = q.box_mask.data();
  const std::int32_t* const lefts = q.box_left.data();
  const std::int32_t* const bottoms = q.box_bottom.data();
  const std::int32_t* const rights = q.box_right.data();
  const std::int32_t* const tops = q.box_top.data();
  std::int32_t cell[kPlacedRun + kRowLaneRoom], low[kPlacedRun + kRowLaneRoom],
      high[kPlacedRun + kRowLaneRoom];
  const TILE* placed_in = nullptr;
  std::uint8_t* data = nullptr;
  for (std::int32_t run = 0; run < count; run += kPlacedRun) {
    const std::int32_t end = std::min(count, run + kPlacedRun);
    RunBoxes(q, kernels, x, run, end - run);
    // A task walks every source row that may reach its band, and most cells of the rows at its
    // edges fall outside it: a run without a drawn box has a reach that holds nothing.
    const std::int32_t* const reach = q.box_reach.data() + std::size_t(run) / kReachRun * 4;
    if (reach[0] > reach[2]) continue;
    // The row's first run is placed in the tile its reach starts in (when the boxes were made in
    // lanes, so that the reach lies in the target), not in none.
    if (!placed_in && reach[0] >= q.target.left && reach[1] >= q.target.bottom) {
      if (!out.At(reach[0], reach[1])) return false;
      placed_in = out.Held(), data = placed_in->data;
    }
    std::int32_t listed_from = run;  // the cell the list's cells count from
    std::size_t listed =
        kernels.masks_places(RunOf(row, std::size_t(run)), std::size_t(end - run),
                             LanesTile(placed_in, kBytes), q.box_mask.data() + run, cell, low, high);
    const std::uint8_t* values = in.At(x + run, y);
    if (!values) return false;
    // The next run's source pixels are asked of memory now, while this run's cells are written.
    if (x + end + kPlacedRun - 1 <= in.Held()->rect.right) {
      const std::uint8_t* const next = values + std::ptrdiff_t(kPlacedRun) * kBytes;
      for (std::int32_t at = 0; at < kPlacedRun * kBytes; at += 64) __builtin_prefetch(next + at);
    }
    if (copy_source || in.Held()->rect.right < x + end - 1) {
      for (std::int32_t i = run; i < end;) {
        const std::uint8_t* p = in.At(x + i, y);
        if (!p) return false;
        const std::int32_t n = std::min(end, in.Held()->rect.right - x + 1) - i;
        std::memcpy(pixels + std::ptrdiff_t(i - run) * kBytes, p, std::size_t(n) * kBytes);
        i += n;
      }
      values = pixels;
    }
    std::size_t k = 0;
    while ((k = StorePlaced<kBytes>(data, values + std::ptrdiff_t(listed_from - run) * kBytes, cell, low,
                                    high, k, listed)) < listed) {
      const std::int32_t i = listed_from + cell[k];
      const std::uint8_t* const value = values + std::ptrdiff_t(i - run) * kBytes;
      const auto at = std::size_t(i);
      const auto mask = std::uint32_t(masks[at]);
      const bool written =
          mask == std::uint32_t(kCellBoxLarge)
              ? SplatLargeCell<kBytes>(q, out, RRECT{lefts[at], tops[at], rights[at], bottoms[at]}, value,
                                       q.columns[base + at], q.columns[base + at + 1])
              : SplatMask<kBytes>(out, lefts[at], bottoms[at], mask, value);
      if (!written) return false;
      ++k;
      if (out.Held() != placed_in) {
        // The rest of the run is listed again for the tile now held.
        placed_in = out.Held(), data = placed_in ? placed_in->data : nullptr;
        const auto next = std::size_t(i + 1);
        listed = kernels.places(masks + next, lefts + next, bottoms + next, rights + next, tops + next,
                                std::size_t(end) - next, LanesTile(placed_in, kBytes), cell, low, high);
        listed_from = i + 1, k = 0;
      }
    }
  }
  return ReleaseBoth(in, out);
}

}  // namespace

bool RowNearestSound(QUADDISTORTCONTEXT& q, std::int32_t x, std::int32_t y, std::int32_t count) {
  switch (q.format.bytes) {
    case 1:
      return RowOfCells<1>(q, x, y, count);
    case 2:
      return RowOfCells<2>(q, x, y, count);
    case 3:
      return RowOfCells<3>(q, x, y, count);
    case 4:
      return RowOfCells<4>(q, x, y, count);
    case 6:
      return RowOfCells<6>(q, x, y, count);
    default:
      return RowOfCells<8>(q, x, y, count);
  }
}

}  // namespace rip
