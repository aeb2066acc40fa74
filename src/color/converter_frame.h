// The frame that every per-pair converter shares: the walk over a piece's rows with their progress,
// the one-unit progress around a single piece of work, the addresses inside locked tiles, the
// intermediate buffers of the composed converters, and the colour context of a conversion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "color/converter_args.h"
#include "core/row_progress.h"
#include "platform/allocation.h"
#include "rip/color_info.h"
#include "rip/tiles.h"

namespace rip {

// Rows of packed pixels of 1, 4 or 8 bits: the first pixel's byte and its bit offset there (0 to
// 7 for 1 bit, 0 or 4 for 4 bits), the stride in bytes and the depth.
struct PackedRows {
  std::uint8_t* data;
  std::int32_t bit_offset;
  std::int32_t stride;
  std::int32_t bits;
};

// Where a row walk takes its progress step: after each row, so that a stop leaves the rows before
// it written, or before, so that a stop leaves that row unwritten as well.
enum class ProgressStep { kAfterRow, kBeforeRow };

// The one row walk of the converters: `height` rows upward, calling `row(dst_row, src_row)` for
// each with the progress step where `step` says. False when the progress asked to stop.
template <class Dst, class Src, class Row>
bool ForEachRow(const _tag_RS* rs, Dst* dst, std::int32_t dst_stride, Src* src, std::int32_t src_stride,
                std::int32_t height, Row row, ProgressStep step = ProgressStep::kAfterRow) {
  RowProgress progress(rs, static_cast<std::uint32_t>(height > 0 ? height : 0));
  for (std::int32_t y = 0; y < height; ++y) {
    if (step == ProgressStep::kBeforeRow && !progress.Advance()) return false;
    row(dst + std::ptrdiff_t{y} * dst_stride, src + std::ptrdiff_t{y} * src_stride);
    if (step == ProgressStep::kAfterRow && !progress.Advance()) return false;
  }
  return true;
}

// The same over the data of a piece's two sides.
template <class Row>
bool ForEachRow(const ConvertPiece& p, Row row, ProgressStep step = ProgressStep::kAfterRow) {
  return ForEachRow(p.rs, p.dst.data, p.dst.stride, static_cast<const std::uint8_t*>(p.src.data),
                    p.src.stride, p.height, row, step);
}

// One piece of work reported as one unit: (0, 1) before it, (1, 1) after. The work's answer
// stands unless the second report asks to stop.
template <class Work>
bool AsOneUnit(_tag_RS* rs, Work work) {
  RowProgress progress(rs, 1);
  const bool done = work();
  return progress.Advance() && done;
}

// The first byte of the pixel at (x_offset, y_offset) of a locked tile of whole-byte pixels.
inline std::uint8_t* TilePixel(const TILE& tile, std::int32_t x_offset, std::int32_t y_offset,
                               std::int32_t bytes_per_pixel) {
  return tile.data + std::ptrdiff_t{y_offset} * tile.bytes_per_row +
         std::ptrdiff_t{x_offset} * bytes_per_pixel;
}

// The row stride of an intermediate buffer: whole 32-bit words.
constexpr std::int32_t IntermediateStride(std::int32_t width, std::int32_t bytes_per_pixel) {
  return static_cast<std::int32_t>((std::int64_t{width} * bytes_per_pixel + 3) / 4 * 4);
}

// A buffer of `height` rows of `stride` bytes for one piece; empty when it cannot be had.
inline MallocPtr<std::uint8_t> AllocateIntermediate(std::int32_t stride, std::int32_t height) {
  const std::size_t bytes =
      static_cast<std::size_t>(stride) * static_cast<std::size_t>(height > 0 ? height : 0);
  return MallocPtr<std::uint8_t>(static_cast<std::uint8_t*>(Malloc(bytes > 0 ? bytes : 1)));
}

// The colour context of a conversion: `chosen`, else the calling thread's default, else the
// library's own, which converts by the colour layer's formulas. Never null. The blits' row
// converters choose their state's context, the rectangle converters their render state's.
WAppColorInfo& ConversionColorInfo(WAppColorInfo* chosen) noexcept;
WAppColorInfo& ConversionColorInfo(const _tag_RS* rs) noexcept;

// Loads and stores of little-endian 16-bit words at any alignment.
inline std::uint16_t LoadWord(const std::uint8_t* p) {
  std::uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
inline void StoreWord(std::uint8_t* p, std::uint32_t v) {
  const auto w = static_cast<std::uint16_t>(v);
  std::memcpy(p, &w, 2);
}

}  // namespace rip
