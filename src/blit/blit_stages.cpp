// The stretch blit's row stages, which the row iterator calls for every segment of a
// destination tile, and the nearest-scaled source row they read.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "blit/stretch_blit_context.h"
#include "core/mapping.h"
#include "platform/allocation.h"
#include "rip/pixels.h"
#include "tiles/tile_manager.h"

namespace rip {
namespace {

// The sub-rectangles narrowed to what the row iterator hands over, the source keeping its
// offset from the destination.
void NarrowTo(STRETCHBLITCONTEXT& c, const RRECT& rect) {
  RRECT& s = c.source_sub_rect;
  const RRECT& d = c.destination_sub_rect;
  s.left += rect.left - d.left;
  s.right += rect.right - d.right;
  s.bottom += rect.bottom - d.bottom;
  s.top += rect.top - d.top;
  c.destination_sub_rect = rect;
}

std::uint8_t* AllocRow(std::int64_t bytes) { return static_cast<std::uint8_t*>(Malloc(std::size_t(bytes))); }

// Resampled source pixels for `count` destination pixels from x into the scaled row.
bool ResampleSegment(STRETCHBLITCONTEXT& c, std::int32_t x, std::int32_t y, std::int32_t count) {
  const RRECT& sr = c.source_rect;
  const RRECT& dr = c.destination_rect;
  const float xs = float(std::abs(std::int64_t(sr.right) - sr.left) + 1) /
                   float(std::abs(std::int64_t(dr.right) - dr.left) + 1);
  const float ys = float(std::abs(std::int64_t(sr.top) - sr.bottom) + 1) /
                   float(std::abs(std::int64_t(dr.top) - dr.bottom) + 1);
  const float sy = float(std::int64_t(y) - dr.bottom) * ys + float(sr.bottom);
  std::uint8_t* out = RowAt(c.scaled_row->tiles[0], 0);
  const std::int32_t bytes = c.working_bits / 8;
  for (std::int32_t i = 0; i < count; ++i, out += bytes) {
    const float sx = float(std::int64_t(x) + i - dr.left) * xs + float(sr.left);
    if (ResamplePixel(out, nullptr, xs, ys, sx, sy, c.resample) != 0) return false;
  }
  return true;
}

}  // namespace

void ChangeChannelWidth(std::int32_t change, std::uint32_t count, std::uint8_t* out, const std::uint8_t* in,
                        std::int32_t step) {
  for (std::uint32_t i = 0; i < count; ++i, in += step) {
    if (change > 0) {
      out[2 * i] = in[0];
      out[2 * i + 1] = in[0];
    } else {
      out[i] = in[1];  // little-endian: the high byte
    }
  }
}

bool ScaledSourceRow(STRETCHBLITCONTEXT* ctx, std::int32_t y) noexcept {
  STRETCHBLITCONTEXT& c = *ctx;
  if (y < c.final_area.bottom || y > c.final_area.top || !c.scaled_row || !c.row_scaler) return false;
  std::int32_t sy = 0;
  if (!LogCoordToDevCoord(sy, nullptr, nullptr, *c.own_rs, y, 1)) return false;
  sy = std::clamp(sy, 0, c.source->height - 1);
  if (sy == c.cached_source_row) return true;
  std::int32_t sx = 0, r = 0;
  if (!LogCoordToDevCoord(sx, &r, nullptr, *c.own_rs, c.destination_sub_rect.left, 0)) return false;
  RowScaleArgs args{};
  args.out = RowAt(c.scaled_row->tiles[0], 0);
  args.destination_width = c.destination_width;
  args.source_width = c.source_width;
  args.count = c.destination_sub_rect.right - c.destination_sub_rect.left + 1;
  args.error = c.destination_width - r;
  if (c.source_to_working.convert) {
    const std::int32_t x0 = std::max(c.group_source_rect.left, 0);
    if (sx < x0 || !ReadConvertedSourceRow(ctx, sy, x0, c.group_source_rect.right)) return false;
    const std::int64_t at = std::int64_t(sx - x0) * c.working_bits;
    args.in = c.source_to_working.row + at / 8;
    args.in_bit_offset = std::int32_t(at % 8);
  } else {
    args.image = c.source;
    args.sx = sx;
    args.sy = sy;
  }
  if (!c.row_scaler(args)) return false;
  c.cached_source_row = sy;
  return true;
}

std::int32_t BeginConvertedRows(void* ctx, const RRECT* rect) {
  STRETCHBLITCONTEXT& c = Ctx(ctx);
  const _rimage& src = *c.source;
  const _rimage& dst = *c.destination;
  if (c.working_type == kImageBlackWhite1 && c.scaling) c.scaling_mode = 1;
  c.scaled_row_ready = false;
  if (c.scaling) {
    if (!c.own_rs) return 0;
    if (!c.scaled_row) {
      c.scaled_row = RIPCreateImageEx(c.working_type, c.final_destination_width, 1, 0, 0,
                                      kImageStorageOneBlock, nullptr, 0);
      if (!c.scaled_row) return 0;
    }
    c.cached_source_row = -1;
    c.source_row = nullptr;
    c.destination_row = RowAt(c.destination_tile, rect->bottom);
    // The scaled row starts at the destination sub-rectangle's left, so the source pixels
    // read for it are those of the whole sub-rectangle.
    if (c.scaling_mode == 1 &&
        !LogRectToLargestDevRectRem(c.group_source_rect, nullptr, *c.own_rs, c.destination_sub_rect))
      return 0;
  } else {
    NarrowTo(c, *rect);
    c.source_row = RowAt(c.source_tile, c.source_sub_rect.bottom);
    c.destination_row = RowAt(c.destination_tile, rect->bottom);
  }
  const bool need_source_row = c.source_to_working.convert || c.channel_width_change;
  if ((c.conversion || need_source_row) && !c.source_to_working.row) {
    const std::int64_t widest = std::max(c.final_source_width, c.final_destination_width);
    c.working_buffer_size = std::int32_t(std::min<std::int64_t>(8 * widest + 16, INT32_MAX));
    c.source_to_working.row = AllocRow(c.working_buffer_size);
    c.destination_to_working.row = AllocRow(c.working_buffer_size);
    if (!c.source_to_working.row || !c.destination_to_working.row) return 0;
  }
  if (src.palette) {
    c.source_to_working.state.input_palette = src.palette;
    c.source_to_working.state.output_bit_offset = 0;
    c.source_to_working.state.output_palette = nullptr;
  }
  if (dst.palette) {
    c.destination_to_working.state.input_palette = dst.palette;
    c.destination_to_working.state.output_bit_offset = 0;
    c.destination_to_working.state.output_palette = nullptr;
    c.working_to_destination.state.input_bit_offset = 0;
    c.working_to_destination.state.input_palette = nullptr;
    c.working_to_destination.state.output_palette = dst.palette;
  }
  return 1;
}

std::int32_t BeginDirectRows(void* ctx, const RRECT* rect) {
  STRETCHBLITCONTEXT& c = Ctx(ctx);
  NarrowTo(c, *rect);
  const CLR_COLORSPEC* color = c.solid_source_allowed ? RIPGetTileColor(c.source_tile) : nullptr;
  if (c.source_unused) {
    c.source_row = nullptr;  // never locked, never read
  } else if (color) {
    c.source_row = nullptr;
    if (!RIPGetPixelFromColorSpec(c.solid_source_pixel, color)) return 0;
  } else {
    c.source_row =
        PixelAt(c.source_tile, PixelBits(*c.source), c.source_sub_rect.left, c.source_sub_rect.bottom);
    if (!c.source_row) return 0;
  }
  c.destination_row = PixelAt(c.destination_tile, PixelBits(*c.destination), rect->left, rect->bottom);
  return c.destination_row ? 1 : 0;
}

void NextBlitRow(void* ctx) {
  STRETCHBLITCONTEXT& c = Ctx(ctx);
  if (c.source_row && c.source_tile) c.source_row += c.source_tile->bytes_per_row;
  if (c.destination_row && c.destination_tile) c.destination_row += c.destination_tile->bytes_per_row;
  c.scaled_row_ready = false;
}

std::int32_t BlitConvertedRow(void* ctx, std::int32_t x, std::int32_t y, std::int32_t count,
                              const std::uint8_t* coverage) {
  STRETCHBLITCONTEXT& c = Ctx(ctx);
  ROPROWARGS& args = c.kernel_args;
  const std::int32_t src_bits = PixelBits(*c.source), dst_bits = PixelBits(*c.destination);

  // The destination first: a code that ignores the source is handed the destination's own
  // bytes in its place.
  const TILE* dtile = c.destination_tile;
  const std::int64_t dat = std::int64_t(x - dtile->rect.left) * dst_bits;
  const std::int32_t db = std::int32_t(dat % 8);
  std::uint8_t* dst_pixel = c.destination_row + dat / 8;
  std::uint8_t* kernel_dst = dst_pixel;
  std::int32_t kernel_db = db;
  if (c.destination_to_working.convert) {
    c.destination_to_working.state.input_bit_offset = db;
    c.destination_to_working.convert(&c.destination_to_working.state, std::uint32_t(count),
                                     c.destination_to_working.row, dst_pixel);
    kernel_dst = c.destination_to_working.row, kernel_db = 0;
  } else if (c.working_to_destination.convert) {
    kernel_dst = c.destination_to_working.row, kernel_db = 0;
  }

  const std::uint8_t* source = nullptr;
  std::int32_t sb = 0;
  if (c.source_unused) {
    source = kernel_dst;
    sb = kernel_db;
  } else if (!c.scaling) {
    const std::int32_t sx = x + c.source_rect.left - c.destination_rect.left;
    if (c.source_to_working.convert) {
      const std::int32_t sy = y + c.source_rect.bottom - c.destination_rect.bottom;
      if (!ReadConvertedSourceRow(&c, sy, sx, sx + count - 1)) return 0;
      source = c.source_to_working.row;
    } else {
      const std::int64_t at = std::int64_t(sx - c.source_tile->rect.left) * src_bits;
      if (!c.source_row) return 0;
      source = c.source_row + at / 8;
      sb = std::int32_t(at % 8);
    }
  } else if (c.scaling_mode == 1) {
    if (!c.scaled_row_ready) {
      if (!ScaledSourceRow(&c, y)) return 0;
      c.scaled_row_ready = true;
    }
    const std::int64_t at = std::int64_t(x - c.destination_sub_rect.left) * c.working_bits;
    source = RowAt(c.scaled_row->tiles[0], 0) + at / 8;
    sb = std::int32_t(at % 8);
  } else {
    if (!ResampleSegment(c, x, y, count)) return 0;
    source = RowAt(c.scaled_row->tiles[0], 0);
  }
  if (!c.source_unused) source += c.source_channel_offset;
  if (c.channel_width_change && !c.source_unused) {
    ChangeChannelWidth(c.channel_width_change, std::uint32_t(count), c.source_to_working.row, source,
                       (c.scaling ? c.working_bits : src_bits) / 8);
    source = c.source_to_working.row;
  }
  args.source_bit_offset = sb;
  args.destination_bit_offset = kernel_db;
  std::uint8_t* d = kernel_dst + c.destination_channel_offset;
  if (coverage) {
    c.coverage_kernel(args, std::uint32_t(count), d, source, coverage);
  } else {
    c.plain_kernel(args, std::uint32_t(count), d, source);
  }
  if (c.working_to_destination.convert) {
    c.working_to_destination.state.output_bit_offset = db;
    c.working_to_destination.state.input_bit_offset = kernel_db;
    c.working_to_destination.convert(&c.working_to_destination.state, std::uint32_t(count), dst_pixel,
                                     c.destination_to_working.row);
  }
  return 1;
}

std::int32_t BlitCoverageRow(void* ctx, std::int32_t x, std::int32_t, std::int32_t count,
                             const std::uint8_t* coverage) {
  STRETCHBLITCONTEXT& c = Ctx(ctx);
  const std::int32_t sx = x + c.source_rect.left - c.destination_rect.left;
  std::uint8_t* d = c.destination_row +
                    std::int64_t(x - c.destination_sub_rect.left) * PixelBits(*c.destination) / 8 +
                    c.destination_channel_offset;
  const std::uint8_t* s =
      c.source_unused ? d
                      : c.source_row + std::int64_t(sx - c.source_sub_rect.left) * PixelBits(*c.source) / 8 +
                            c.source_channel_offset;
  if (coverage) {
    c.coverage_kernel(c.kernel_args, std::uint32_t(count), d, s, coverage);
  } else {
    c.plain_kernel(c.kernel_args, std::uint32_t(count), d, s);
  }
  return 1;
}

namespace {

// Whether the rows of both tiles may be worked as one long run: the segment is the whole
// width of both tiles, the tiles lie in storage the library owns, their rows are equally
// long and hold whole pixels.
bool OneLongRow(const STRETCHBLITCONTEXT& c, std::int32_t count, std::int32_t rows, bool source_too) {
  const TILE* st = c.source_tile;
  const TILE* dt = c.destination_tile;
  const auto width = [](const TILE* t) { return t->rect.right - t->rect.left + 1; };
  if (rows < 2 || count != width(dt)) return false;
  if (!LibraryOwnsStorage(*c.destination)) return false;
  const std::int32_t b = PixelBits(*c.destination) / 8;
  if (b < 1 || dt->bytes_per_row % b) return false;
  if (!source_too) return true;
  return count == width(st) && PixelBits(*c.source) == PixelBits(*c.destination) &&
         LibraryOwnsStorage(*c.source) && st->bytes_per_row == dt->bytes_per_row;
}

}  // namespace

std::int32_t BlitWholeRectRop(void* ctx, std::int32_t, std::int32_t, std::int32_t count,
                              const std::uint8_t*) {
  STRETCHBLITCONTEXT& c = Ctx(ctx);
  const std::int32_t rows = c.destination_sub_rect.top - c.destination_sub_rect.bottom + 1;
  std::uint8_t* d = c.destination_row + c.destination_channel_offset;
  const std::uint8_t* s = c.source_unused ? d : c.source_row + c.source_channel_offset;
  if (!c.source_unused && !c.source_row) return 0;
  const std::int32_t db = c.destination_tile->bytes_per_row;
  if (OneLongRow(c, count, rows, !c.source_unused)) {
    const std::int64_t pixels = std::int64_t(db) / (PixelBits(*c.destination) / 8) * rows;
    // The last row stops at its last pixel: the padding after it is no pixel of the tile.
    const std::int64_t last = pixels - (std::int64_t(db) / (PixelBits(*c.destination) / 8) - count);
    c.plain_kernel(c.kernel_args, std::uint32_t(last), d, s);
    return 1;
  }
  const std::int32_t sbpr = c.source_unused ? db : c.source_tile->bytes_per_row;
  for (std::int32_t r = 0; r < rows; ++r, d += db, s += sbpr)
    c.plain_kernel(c.kernel_args, std::uint32_t(count), d, s);
  return 1;
}

std::int32_t BlitWholeRectCopy(void* ctx, std::int32_t, std::int32_t, std::int32_t count,
                               const std::uint8_t*) {
  STRETCHBLITCONTEXT& c = Ctx(ctx);
  const std::int32_t rows = c.destination_sub_rect.top - c.destination_sub_rect.bottom + 1;
  const std::int32_t b = PixelBits(*c.destination) / 8;
  const std::int32_t db = c.destination_tile->bytes_per_row;
  std::uint8_t* d = c.destination_row;
  const std::int64_t n = std::int64_t(count) * b;
  if (c.source_row) {
    const std::uint8_t* s = c.source_row;
    if (OneLongRow(c, count, rows, true)) {
      std::memcpy(d, s, std::size_t(std::int64_t(db) * (rows - 1) + n));
      return 1;
    }
    const std::int32_t sbpr = c.source_tile->bytes_per_row;
    for (std::int32_t r = 0; r < rows; ++r, d += db, s += sbpr) std::memcpy(d, s, std::size_t(n));
    return 1;
  }
  if (b < 1 || b > 8) return 0;
  for (std::int64_t i = 0; i < n; i += b) std::memcpy(d + i, c.solid_source_pixel, std::size_t(b));
  for (std::int32_t r = 1; r < rows; ++r) std::memcpy(d + std::int64_t(r) * db, d, std::size_t(n));
  return 1;
}

void EndBlitRows(void* ctx) {
  STRETCHBLITCONTEXT& c = Ctx(ctx);
  if (c.scaled_row) RIPDestroyImage(c.scaled_row);
  c.scaled_row = nullptr;
  Free(c.source_to_working.row);
  Free(c.destination_to_working.row);
  Free(c.second_source);
  c.source_to_working.row = c.destination_to_working.row = c.second_source = nullptr;
  c.cached_source_row = -1;
}

}  // namespace rip
