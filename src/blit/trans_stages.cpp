#include "blit/trans_stages.h"

#include <algorithm>
#include <cstring>

#include "blit/stretch_blit_context.h"
#include "platform/allocation.h"

namespace rip {
namespace {

void Advance(std::uint8_t*& row, const TILE* tile) {
  if (row && tile) row += tile->bytes_per_row;
}

std::uint8_t* AllocRow(std::int64_t bytes) {
  if (bytes < 1 || bytes > INT32_MAX) return nullptr;
  return static_cast<std::uint8_t*>(Malloc(std::size_t(bytes)));
}

// The rows a segment is worked in, made once a call: the two working rows when the pipeline
// converts, and the copy of the destination that the code turns into its result. A segment
// never passes one destination tile, nor the final area.
bool ReserveRows(STRETCHBLITCONTEXT& c) {
  const std::int64_t width = std::max(c.final_destination_width, c.final_source_width);
  if ((c.conversion || c.channel_width_change) && !c.source_to_working.row) {
    c.working_buffer_size = std::int32_t(std::min<std::int64_t>(8 * width + 16, INT32_MAX));
    c.source_to_working.row = AllocRow(c.working_buffer_size);
    c.destination_to_working.row = AllocRow(c.working_buffer_size);
    if (!c.source_to_working.row || !c.destination_to_working.row) return false;
  }
  if (c.plain_kernel && c.working_type != kImageBlackWhite1 && !c.second_source) {
    const std::int32_t bits = std::max(c.working_bits, PixelBits(*c.destination));
    c.second_source = AllocRow((std::int64_t(bits) * c.final_destination_width + 7) / 8 + 8);
    if (!c.second_source) return false;
  }
  return true;
}

void SetPalettes(STRETCHBLITCONTEXT& c) {
  if (c.source->palette) {
    c.source_to_working.state.input_palette = c.source->palette;
    c.source_to_working.state.output_bit_offset = 0;
    c.source_to_working.state.output_palette = nullptr;
  }
  if (c.destination->palette) {
    c.destination_to_working.state.input_palette = c.destination->palette;
    c.destination_to_working.state.output_bit_offset = 0;
    c.destination_to_working.state.output_palette = nullptr;
    c.working_to_destination.state.input_bit_offset = 0;
    c.working_to_destination.state.input_palette = nullptr;
    c.working_to_destination.state.output_palette = c.destination->palette;
  }
}

// Where the four images stand for pixel x of the destination (sx of the source).
struct SegmentPixels {
  std::uint8_t* destination;
  std::int32_t destination_bit;
  const std::uint8_t* source;
  std::int32_t source_bit;
  std::uint8_t* destination_transparency;
  const std::uint8_t* source_transparency;  // null without a source transparency
};

SegmentPixels Locate(const STRETCHBLITCONTEXT& c, std::int32_t x) {
  const std::int32_t sx = x + c.source_sub_rect.left - c.destination_sub_rect.left;
  const std::int64_t d = std::int64_t(x - c.destination_tile->rect.left) * PixelBits(*c.destination);
  const std::int64_t s = std::int64_t(sx - c.source_tile->rect.left) * PixelBits(*c.source);
  SegmentPixels p{};
  p.destination = c.destination_row + d / 8;
  p.destination_bit = std::int32_t(d % 8);
  p.source = c.source_row + s / 8;
  p.source_bit = std::int32_t(s % 8);
  p.destination_transparency =
      c.destination_transparency_row + (x - c.destination_transparency_tile->rect.left);
  if (c.source_transparency)
    p.source_transparency = c.source_transparency_row + (sx - c.source_transparency_tile->rect.left);
  return p;
}

std::int32_t Composite(const STRETCHBLITCONTEXT& c, std::uint8_t* dst, const std::uint8_t* second,
                       const std::uint8_t* src, const SegmentPixels& p, std::uint32_t n,
                       const std::uint8_t* coverage) {
  if (p.source_transparency)
    return c.masked_composite(dst, second, src, p.destination_transparency, p.source_transparency, n,
                              coverage);
  return c.plain_composite(dst, second, p.destination_transparency, src, n, coverage);
}

std::int32_t BeginCopy(STRETCHBLITCONTEXT& c, const RRECT& rect, bool masked) {
  const RRECT& s = c.source_sub_rect;
  const RRECT& d = c.destination_sub_rect;
  const std::int32_t sx = rect.left + s.left - d.left, sy = rect.bottom + s.bottom - d.bottom;
  c.source_sub_rect = RRECT{sx, sy + (rect.top - rect.bottom), sx + (rect.right - rect.left), sy};
  c.destination_sub_rect = rect;
  c.source_row = PixelAt(c.source_tile, PixelBits(*c.source), sx, sy);
  c.destination_row = PixelAt(c.destination_tile, PixelBits(*c.destination), rect.left, rect.bottom);
  c.destination_transparency_row = PixelAt(c.destination_transparency_tile, 8, rect.left, rect.bottom);
  c.source_transparency_row = masked ? PixelAt(c.source_transparency_tile, 8, sx, sy) : nullptr;
  return c.source_row && c.destination_row && c.destination_transparency_row &&
                 (!masked || c.source_transparency_row)
             ? 1
             : 0;
}

std::int32_t CopyWholeRect(STRETCHBLITCONTEXT& c, std::int32_t count, bool masked) {
  const std::int32_t rows = c.destination_sub_rect.top - c.destination_sub_rect.bottom + 1;
  const std::size_t bytes = std::size_t(std::int64_t(PixelBits(*c.destination)) * count / 8);
  std::uint8_t* d = c.destination_row;
  const std::uint8_t* s = c.source_row;
  std::uint8_t* dt = c.destination_transparency_row;
  const std::uint8_t* st = c.source_transparency_row;
  for (std::int32_t r = 0; r < rows; ++r) {
    std::memmove(d, s, bytes);
    if (masked) {
      std::memmove(dt, st, std::size_t(count));
      st += c.source_transparency_tile->bytes_per_row;
    } else {
      std::memset(dt, 255, std::size_t(count));
    }
    d += c.destination_tile->bytes_per_row;
    s += c.source_tile->bytes_per_row;
    dt += c.destination_transparency_tile->bytes_per_row;
  }
  return 1;
}

}  // namespace

std::int32_t BeginTransRows(void* ctx, const RRECT* rect) {
  STRETCHBLITCONTEXT& c = Ctx(ctx);
  c.scaled_row_ready = false;
  const std::int32_t sy = c.source_sub_rect.bottom - c.destination_sub_rect.bottom + rect->bottom;
  c.source_row = RowAt(c.source_tile, sy);
  c.destination_row = RowAt(c.destination_tile, rect->bottom);
  c.destination_transparency_row = RowAt(c.destination_transparency_tile, rect->bottom);
  c.source_transparency_row = c.source_transparency ? RowAt(c.source_transparency_tile, sy) : nullptr;
  if (!c.source_row || !c.destination_row || !c.destination_transparency_row ||
      (c.source_transparency && !c.source_transparency_row))
    return 0;
  if (!ReserveRows(c)) return 0;
  if (c.conversion) SetPalettes(c);
  return 1;
}

void NextTransRow(void* ctx) {
  STRETCHBLITCONTEXT& c = Ctx(ctx);
  Advance(c.source_row, c.source_tile);
  Advance(c.destination_row, c.destination_tile);
  Advance(c.destination_transparency_row, c.destination_transparency_tile);
  if (c.source_transparency) Advance(c.source_transparency_row, c.source_transparency_tile);
}

std::int32_t BlitTransRow(void* ctx, std::int32_t x, std::int32_t, std::int32_t count,
                          const std::uint8_t* coverage) {
  STRETCHBLITCONTEXT& c = Ctx(ctx);
  ROPROWARGS& args = c.kernel_args;
  const std::uint32_t n = std::uint32_t(count);
  const SegmentPixels p = Locate(c, x);
  const bool bits = c.working_type == kImageBlackWhite1;

  const std::uint8_t* source = p.source;
  args.source_bit_offset = p.source_bit;
  if (c.source_to_working.convert) {
    c.source_to_working.state.input_bit_offset = p.source_bit;
    c.source_to_working.convert(&c.source_to_working.state, n, c.source_to_working.row, p.source);
    source = c.source_to_working.row;
    args.source_bit_offset = 0;
  }

  // D is what the core composites into, in the working type; X the code's result. A 1-bit
  // working type has no colour to composite: the code writes its bits and only the
  // transparency is composited.
  std::uint8_t* d = p.destination;
  args.destination_bit_offset = p.destination_bit;
  if (c.destination_to_working.convert) {
    c.destination_to_working.state.input_bit_offset = p.destination_bit;
    c.destination_to_working.convert(&c.destination_to_working.state, n, c.destination_to_working.row,
                                     p.destination);
    d = c.destination_to_working.row;
    args.destination_bit_offset = 0;
  } else if (c.working_to_destination.convert) {
    return 0;  // a destination converted back but never read: nothing to composite over
  }
  std::uint8_t* x_row = d;
  if (bits) {
    (c.plain_kernel ? c.plain_kernel : c.kernel_pair->plain)(args, n, x_row, source);
    d = nullptr;
  } else if (c.plain_kernel) {
    x_row = c.second_source;
    std::memcpy(x_row, d, std::size_t(n) * std::size_t(c.working_bits / 8));
    const std::int32_t offset = args.destination_bit_offset;
    args.destination_bit_offset = 0;
    c.plain_kernel(args, n, x_row, source);
    args.destination_bit_offset = offset;
  }
  Composite(c, d, x_row, source, p, n, coverage);

  if (c.working_to_destination.convert) {
    c.working_to_destination.state.output_bit_offset = p.destination_bit;
    c.working_to_destination.state.input_bit_offset = 0;
    c.working_to_destination.convert(&c.working_to_destination.state, n, p.destination,
                                     d ? d : c.destination_to_working.row);
  }
  return 1;
}

std::int32_t BlitTransChannelRow(void* ctx, std::int32_t x, std::int32_t, std::int32_t count,
                                 const std::uint8_t* coverage) {
  STRETCHBLITCONTEXT& c = Ctx(ctx);
  const std::uint32_t n = std::uint32_t(count);
  const SegmentPixels p = Locate(c, x);
  std::uint8_t* x_row = c.second_source;
  std::memcpy(x_row, p.destination, std::size_t(n) * std::size_t(PixelBits(*c.destination) / 8));
  c.kernel_args.source_bit_offset = c.kernel_args.destination_bit_offset = 0;
  const std::uint8_t* source = p.source + c.source_channel_offset;
  if (c.channel_width_change) {
    ChangeChannelWidth(c.channel_width_change, n, c.source_to_working.row, source, PixelBits(*c.source) / 8);
    source = c.source_to_working.row;
  }
  c.plain_kernel(c.kernel_args, n, x_row + c.destination_channel_offset, source);
  Composite(c, p.destination, nullptr, x_row, p, n, coverage);
  return 1;
}

void EndTransRows(void*) {}

std::int32_t BeginTransCopy(void* ctx, const RRECT* rect) { return BeginCopy(Ctx(ctx), *rect, false); }

std::int32_t BeginTransCopyMasked(void* ctx, const RRECT* rect) { return BeginCopy(Ctx(ctx), *rect, true); }

std::int32_t TransCopyWholeRect(void* ctx, std::int32_t, std::int32_t, std::int32_t count,
                                const std::uint8_t*) {
  return CopyWholeRect(Ctx(ctx), count, false);
}

std::int32_t TransCopyWholeRectMasked(void* ctx, std::int32_t, std::int32_t, std::int32_t count,
                                      const std::uint8_t*) {
  return CopyWholeRect(Ctx(ctx), count, true);
}

void FreeTransRows(void* ctx) noexcept {
  STRETCHBLITCONTEXT& c = Ctx(ctx);
  Free(c.source_to_working.row);
  Free(c.destination_to_working.row);
  Free(c.second_source);
  c.source_to_working.row = c.destination_to_working.row = c.second_source = nullptr;
}

}  // namespace rip
