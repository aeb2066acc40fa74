// The plain pass's common case: whole bytes, no alpha image to blend over and no column line
// to repair. Which pixels of each cell's box lie inside it is decided several cells at once in
// lanes; the cells are then written one by one in their order.
#include "transform/quad_plain_cells.h"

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

// The destination tile that a row's cells are written into from one address: its rectangle less
// the last kCellBoxSide - 1 columns and rows, so that a box starting inside lies wholly in the
// tile, and the offset of each mask bit's pixel from the box's first one.
template <int kBytes>
struct HeldBoxes {
  const TILE* tile = nullptr;
  std::int32_t left = 1, right = 0, bottom = 1, top = 0;
  // The tile's facts kept here, where the pixel stores cannot alias them.
  std::uint8_t* data = nullptr;
  std::int32_t x0 = 0, y0 = 0;
  std::ptrdiff_t stride = 0;
  std::ptrdiff_t offset[16]{};

  bool Holds(std::int32_t x, std::int32_t y) const {
    return x >= left && x <= right && y >= bottom && y <= top;
  }
  std::uint8_t* At(std::int32_t x, std::int32_t y) const {
    return data + std::ptrdiff_t(y - y0) * stride + std::ptrdiff_t(x - x0) * kBytes;
  }
  void Take(const TILE& held) {
    tile = &held;
    left = held.rect.left, right = held.rect.right - (kCellBoxSide - 1);
    bottom = held.rect.bottom, top = held.rect.top - (kCellBoxSide - 1);
    data = held.data, x0 = held.rect.left, y0 = held.rect.bottom, stride = held.bytes_per_row;
    for (int bit = 0; bit < 16; ++bit)
      offset[bit] = std::ptrdiff_t(bit >> 2) * stride + std::ptrdiff_t(bit & 3) * kBytes;
  }
};

// The plain pass's common case: whole bytes, no alpha image to blend over and no column line
// to repair. Each row's corners and boxes are worked out once, in lanes, and then which pixels
// of each box lie in its cell, several cells at once; the cells are then written one by one in
// their order, so that a later cell still wins a pixel that two share. A cell of one or two
// pixels (nearly every one where cells are about a pixel) is written without a branch: a pixel
// it lacks goes to a scratch pixel.
template <int kBytes>
bool RowOfCells(QUADDISTORTCONTEXT& q, std::int32_t x, std::int32_t y, std::int32_t count) {
  RowBoxes(q, x, count);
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
                    q.box_draw.data()};
  ActiveQuadRowKernels().masks(row, std::size_t(count), q.box_mask.data());
  PixelCursor in(*q.source, kLockRead);
  PixelCursor out(*q.destination, kLockReadWrite);
  HeldBoxes<kBytes> held;
  // The source row is read from one address while it stays in one tile.
  const std::uint8_t* source = nullptr;
  std::int32_t source_end = -1;  // the last cell read from `source`
  std::uint8_t scratch[kBytes];
  // Held in locals: the pixel stores could otherwise alias the context's arrays.
  const std::int32_t* const masks = q.box_mask.data();
  const std::int32_t* const lefts = q.box_left.data();
  const std::int32_t* const bottoms = q.box_bottom.data();
  for (std::int32_t i = 0; i < count; ++i) {
    const auto cell = std::size_t(i);
    auto mask = std::uint32_t(masks[cell]);
    if (i > source_end) {
      const std::uint8_t* p = in.At(x + i, y);
      if (!p) return false;
      source = p - std::ptrdiff_t(i) * kBytes;
      source_end = in.Held()->rect.right - x;
    }
    const std::uint8_t* const value = source + std::ptrdiff_t(i) * kBytes;
    const std::int32_t left = lefts[cell], bottom = bottoms[cell];
    if (mask != std::uint32_t(kCellBoxLarge) && held.Holds(left, bottom)) {
      std::uint8_t* d = held.At(left, bottom);
      const std::uint32_t rest = mask & (mask - 1);
      std::uint8_t* first = mask ? d + held.offset[std::countr_zero(mask | 0x8000u) & 15] : scratch;
      std::uint8_t* second = rest ? d + held.offset[std::countr_zero(rest | 0x8000u) & 15] : scratch;
      const HeldPixel<kBytes> pixel(value);
      pixel.Store(first);
      pixel.Store(second);
      mask = rest & (rest - 1);
      if (mask == 0) continue;
    } else if (mask == 0) {
      continue;
    }
    const bool written =
        mask == std::uint32_t(kCellBoxLarge)
            ? SplatLargeCell<kBytes>(
                  q, out, RRECT{q.box_left[cell], q.box_top[cell], q.box_right[cell], q.box_bottom[cell]},
                  value, q.columns[base + cell], q.columns[base + cell + 1])
            : SplatMask<kBytes>(out, left, bottom, mask, value);
    if (!written) return false;
    if (out.Held() && out.Held() != held.tile) held.Take(*out.Held());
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
