// Nearest-neighbour row scalers: one row of source pixels stretched or shrunk to a
// destination width with an integer error term, read from a buffer or straight from an
// image's tiles.
//
// The stepping rule: the current source pixel is written while the error term p is at least
// S, p falling by S after each output pixel; when p < S the source moves on one pixel and p
// rises by D. Started with p = D - r, where source column sx and remainder r are those of
// destination column j (sx = left + floor(j S / D), r = j S mod D), destination column j
// receives source column left + ceil((j + 1) S / D) - 1 wherever the row starts.
#pragma once

#include <cstdint>

#include "rip/image.h"

namespace rip {

struct RowScaleArgs {
  std::uint8_t* out;
  std::int32_t out_bit_offset;  // 1-bit rows: the first output pixel's bit, 0 = most significant
  const std::uint8_t* in;       // the source row, read when `image` is null; not bounded
  std::int32_t in_bit_offset;
  std::int32_t destination_width;  // D, added per source pixel
  std::int32_t source_width;       // S, taken per output pixel
  std::int32_t count;              // output pixels
  _rimage* image;                  // when given, the pixels come from its tiles from (sx, sy)
  std::int32_t sx, sy;
  std::int32_t error;  // p
};

// False when the source position lies outside the image, a tile is missing or cannot be
// locked or unlocked, or the row ends before `count` pixels are written. Solid tiles are read
// as their one colour.
using RowScaler = bool (*)(const RowScaleArgs& args);

bool ScaleRowNearest1(const RowScaleArgs& args);
bool ScaleRowNearest8(const RowScaleArgs& args);
bool ScaleRowNearest16(const RowScaleArgs& args);
bool ScaleRowNearest24(const RowScaleArgs& args);
bool ScaleRowNearest32(const RowScaleArgs& args);
bool ScaleRowNearest48(const RowScaleArgs& args);
bool ScaleRowNearest64(const RowScaleArgs& args);

// The source column of each of `count` output pixels by the stepping rule, counted from the
// first one's, started with the error term p.
void StepColumns(std::int64_t destination_width, std::int64_t source_width, std::int64_t p,
                 std::int32_t count, std::int32_t* columns) noexcept;

// The scaler for a pixel size in bits, or null.
RowScaler RowScalerForBits(std::uint32_t bits) noexcept;

}  // namespace rip
