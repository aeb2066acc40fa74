/*
 * Runs the transparency blit one segment or one rectangle at a time, with all its state in the
 * context's cursor, plan and buffers. On the row path, BeginTransRows sets the row pointers and
 * reserves the buffers, a segment call finds its pixels with Locate, builds its operands and hands
 * them to Composite, and NextTransRow moves the rows on. The copy path instead has Begin point at
 * the rectangle's first pixel, and a single call then moves every row. Begin must succeed before
 * either kind of work, since the later stages use the pointers and buffers without testing them.
 */
#include "blit/trans_stages.h"

#include <algorithm>
#include <cstring>

#include "blit/stretch_blit_context.h"

namespace rip {
namespace {

// A null row stays null, so an image that is absent can be stepped like the others without
// arithmetic on a null pointer.
void Advance(std::uint8_t*& row, const TILE* tile) {
  if (row && tile) row += tile->bytes_per_row;
}

// The rows a segment is worked in, made once a call: the two working rows when the pipeline
// converts, and the copy of the destination that the code turns into its result. A segment
// never passes one destination tile, nor the final area.
bool ReserveRows(STRETCHBLITCONTEXT& c) {
  const BlitPlan& plan = c.plan;
  BlitBuffers& buffers = c.buffers;
  const std::int64_t width = std::max(plan.final_destination_width, plan.final_source_width);
  // Eight bytes a pixel plus 16 spare, so a width of 100 asks for 816 bytes. A channel width
  // change needs these rows even without a conversion, because BlitTransChannelRow puts the
  // changed channel in source_working.
  if ((plan.Converts() || plan.channel_width != ChannelWidth::kSame) &&
      !buffers.ReserveWorkingRows(8 * width + 16))
    return false;
  // A 1-bit working type needs no copy, as its kernel writes straight into the row. The larger
  // depth counts because BlitTransRow copies working pixels here and BlitTransChannelRow
  // destination pixels: 32 working bits over a 24-bit destination 100 pixels wide give 400 + 8
  // bytes.
  if (plan.plain_kernel && plan.working_type != kImageBlackWhite1) {
    const std::int32_t bits = std::max(plan.working_bits, PixelBits(*plan.destination));
    return buffers.ReserveSecondSource((std::int64_t(bits) * plan.final_destination_width + 7) / 8 + 8);
  }
  return true;
}

// Where the four images stand for pixel x of the destination (sx of the source).
struct SegmentPixels {
  std::uint8_t* destination;
  // From 0 to 7, counted within the byte that destination points at; 0 whenever pixels fill whole
  // bytes.
  std::int32_t destination_bit;
  const std::uint8_t* source;
  std::int32_t source_bit;
  std::uint8_t* destination_transparency;
  const std::uint8_t* source_transparency;  // null without a source transparency
};

// Expects the cursor's rows at the tiles' left edges, as BeginTransRows leaves them, and x not
// left of the tile, since division and remainder round toward zero. At 1 bit a pixel, 13 pixels
// into the tile is byte 1, bit 5; at 24 bits it is byte 39, bit 0. Transparency images take one
// byte a pixel, so their offset is the pixel count itself.
SegmentPixels Locate(const STRETCHBLITCONTEXT& c, std::int32_t x) {
  const std::int32_t sx = x + c.cursor.source_sub_rect.left - c.cursor.destination_sub_rect.left;
  const std::int64_t d =
      std::int64_t(x - c.cursor.destination_tile->rect.left) * PixelBits(*c.plan.destination);
  const std::int64_t s = std::int64_t(sx - c.cursor.source_tile->rect.left) * PixelBits(*c.plan.source);
  SegmentPixels p{};
  p.destination = c.cursor.destination_row + d / 8;
  p.destination_bit = std::int32_t(d % 8);
  p.source = c.cursor.source_row + s / 8;
  p.source_bit = std::int32_t(s % 8);
  p.destination_transparency =
      c.cursor.destination_transparency_row + (x - c.cursor.destination_transparency_tile->rect.left);
  if (c.plan.transparency.source)
    p.source_transparency =
        c.cursor.source_transparency_row + (sx - c.cursor.source_transparency_tile->rect.left);
  return p;
}

// The two cores take their arguments in different orders: the masked one has src before the
// destination transparency, the plain one after it. A null dst leaves just the transparency to
// composite, and second is null in channel mode.
std::int32_t Composite(const STRETCHBLITCONTEXT& c, std::uint8_t* dst, const std::uint8_t* second,
                       const std::uint8_t* src, const SegmentPixels& p, std::uint32_t n,
                       const std::uint8_t* coverage) {
  if (p.source_transparency)
    return c.plan.transparency.masked_composite(dst, second, src, p.destination_transparency,
                                                p.source_transparency, n, coverage);
  return c.plan.transparency.plain_composite(dst, second, p.destination_transparency, src, n, coverage);
}

std::int32_t BeginCopy(STRETCHBLITCONTEXT& c, const RRECT& rect, bool masked) {
  const RRECT& s = c.cursor.source_sub_rect;
  const RRECT& d = c.cursor.destination_sub_rect;
  // Worked out before the sub-rectangles are overwritten, because s and d refer to the cursor
  // itself. With source left 40, destination left 10 and rect.left 15, sx is 45; the new pair
  // still differs by 30, so a further Begin maps pixels the same way.
  const std::int32_t sx = rect.left + s.left - d.left, sy = rect.bottom + s.bottom - d.bottom;
  c.cursor.source_sub_rect = RRECT{sx, sy + (rect.top - rect.bottom), sx + (rect.right - rect.left), sy};
  c.cursor.destination_sub_rect = rect;
  c.cursor.source_row = PixelAt(c.cursor.source_tile, PixelBits(*c.plan.source), sx, sy);
  c.cursor.destination_row =
      PixelAt(c.cursor.destination_tile, PixelBits(*c.plan.destination), rect.left, rect.bottom);
  c.cursor.destination_transparency_row =
      PixelAt(c.cursor.destination_transparency_tile, 8, rect.left, rect.bottom);
  c.cursor.source_transparency_row = masked ? PixelAt(c.cursor.source_transparency_tile, 8, sx, sy) : nullptr;
  return c.cursor.source_row && c.cursor.destination_row && c.cursor.destination_transparency_row &&
                 (!masked || c.cursor.source_transparency_row)
             ? 1
             : 0;
}

std::int32_t CopyWholeRect(STRETCHBLITCONTEXT& c, std::int32_t count, bool masked) {
  // Both edges belong to the rectangle: bottom 5 and top 9 make five rows.
  const std::int32_t rows = c.cursor.destination_sub_rect.top - c.cursor.destination_sub_rect.bottom + 1;
  // One byte count serves both images, so source and destination must share a pixel format. The
  // row pointers are advanced in locals, and the cursor stays at the first row.
  const std::size_t bytes = std::size_t(std::int64_t(PixelBits(*c.plan.destination)) * count / 8);
  std::uint8_t* d = c.cursor.destination_row;
  const std::uint8_t* s = c.cursor.source_row;
  std::uint8_t* dt = c.cursor.destination_transparency_row;
  const std::uint8_t* st = c.cursor.source_transparency_row;
  for (std::int32_t r = 0; r < rows; ++r) {
    std::memmove(d, s, bytes);
    if (masked) {
      std::memmove(dt, st, std::size_t(count));
      st += c.cursor.source_transparency_tile->bytes_per_row;
    } else {
      std::memset(dt, 255, std::size_t(count));
    }
    d += c.cursor.destination_tile->bytes_per_row;
    s += c.cursor.source_tile->bytes_per_row;
    dt += c.cursor.destination_transparency_tile->bytes_per_row;
  }
  return 1;
}

}  // namespace

// Returns 0 when a needed row is null or a buffer cannot be reserved. The source row keeps its
// distance from the destination row: sub-rectangle bottoms of 20 and 5 put rect->bottom 7 on
// source row 22.
std::int32_t BeginTransRows(void* ctx, const RRECT* rect) {
  STRETCHBLITCONTEXT& c = Ctx(ctx);
  c.cursor.scaled_row_ready = false;
  const std::int32_t sy =
      c.cursor.source_sub_rect.bottom - c.cursor.destination_sub_rect.bottom + rect->bottom;
  c.cursor.source_row = RowAt(c.cursor.source_tile, sy);
  c.cursor.destination_row = RowAt(c.cursor.destination_tile, rect->bottom);
  c.cursor.destination_transparency_row = RowAt(c.cursor.destination_transparency_tile, rect->bottom);
  c.cursor.source_transparency_row =
      c.plan.transparency.source ? RowAt(c.cursor.source_transparency_tile, sy) : nullptr;
  if (!c.cursor.source_row || !c.cursor.destination_row || !c.cursor.destination_transparency_row ||
      (c.plan.transparency.source && !c.cursor.source_transparency_row))
    return 0;
  if (!ReserveRows(c)) return 0;
  if (c.plan.Converts()) SetConverterPalettes(c);
  return 1;
}

void NextTransRow(void* ctx) {
  STRETCHBLITCONTEXT& c = Ctx(ctx);
  Advance(c.cursor.source_row, c.cursor.source_tile);
  Advance(c.cursor.destination_row, c.cursor.destination_tile);
  Advance(c.cursor.destination_transparency_row, c.cursor.destination_transparency_tile);
  if (c.plan.transparency.source)
    Advance(c.cursor.source_transparency_row, c.cursor.source_transparency_tile);
}

std::int32_t BlitTransRow(void* ctx, std::int32_t x, std::int32_t, std::int32_t count,
                          const std::uint8_t* coverage) {
  STRETCHBLITCONTEXT& c = Ctx(ctx);
  BlitCursor& at = c.cursor;
  ROPROWARGS& args = at.kernel_args;
  const std::uint32_t n = std::uint32_t(count);
  const SegmentPixels p = Locate(c, x);
  const bool bits = c.plan.working_type == kImageBlackWhite1;

  const std::uint8_t* source = p.source;
  args.source_bit_offset = p.source_bit;
  if (c.plan.source_to_working.convert) {
    at.source_to_working.input_bit_offset = p.source_bit;
    c.plan.source_to_working.convert(&at.source_to_working, n, c.buffers.source_working.get(), p.source);
    source = c.buffers.source_working.get();
    // The converted row starts at its first pixel, whatever bit the source segment began at.
    args.source_bit_offset = 0;
  }

  // D is what the core composites into, in the working type; X the code's result. A 1-bit
  // working type has no colour to composite: the code writes its bits and only the
  // transparency is composited.
  std::uint8_t* d = p.destination;
  args.destination_bit_offset = p.destination_bit;
  if (c.plan.destination_to_working.convert) {
    at.destination_to_working.input_bit_offset = p.destination_bit;
    c.plan.destination_to_working.convert(&at.destination_to_working, n, c.buffers.destination_working.get(),
                                          p.destination);
    d = c.buffers.destination_working.get();
    args.destination_bit_offset = 0;
  } else if (c.plan.working_to_destination.convert) {
    return 0;  // a destination converted back but never read: nothing to composite over
  }
  std::uint8_t* x_row = d;
  // The 1-bit kernel works in place, on the destination or its working row. Clearing d afterwards
  // keeps the core from blending over those bits.
  if (bits) {
    (c.plan.plain_kernel ? c.plan.plain_kernel : c.plan.kernel_pair->plain)(args, n, x_row, source);
    d = nullptr;
  } else if (c.plan.plain_kernel) {
    x_row = c.buffers.second_source.get();
    // The kernel must not touch d, which the core still needs as the unchanged destination. The
    // copy begins at bit 0, hence the zero offset around the kernel call.
    std::memcpy(x_row, d, std::size_t(n) * std::size_t(c.plan.working_bits / 8));
    const std::int32_t offset = args.destination_bit_offset;
    args.destination_bit_offset = 0;
    c.plan.plain_kernel(args, n, x_row, source);
    args.destination_bit_offset = offset;
  }
  Composite(c, d, x_row, source, p, n, coverage);

  // The result is in destination_working by now, since a conversion back without one into the
  // working type has already returned 0. The fallback for a cleared d therefore names the row the
  // 1-bit kernel wrote.
  if (c.plan.working_to_destination.convert) {
    at.working_to_destination.output_bit_offset = p.destination_bit;
    at.working_to_destination.input_bit_offset = 0;
    c.plan.working_to_destination.convert(&at.working_to_destination, n, p.destination,
                                          d ? d : c.buffers.destination_working.get());
  }
  return 1;
}

// Needs a plain kernel and whole-byte pixels. Copying whole destination pixels first lets the
// channels the kernel leaves alone keep their values, and the finished copy then goes to the core
// as the source.
std::int32_t BlitTransChannelRow(void* ctx, std::int32_t x, std::int32_t, std::int32_t count,
                                 const std::uint8_t* coverage) {
  STRETCHBLITCONTEXT& c = Ctx(ctx);
  const std::uint32_t n = std::uint32_t(count);
  const SegmentPixels p = Locate(c, x);
  std::uint8_t* x_row = c.buffers.second_source.get();
  std::memcpy(x_row, p.destination, std::size_t(n) * std::size_t(PixelBits(*c.plan.destination) / 8));
  ROPROWARGS& args = c.cursor.kernel_args;
  args.source_bit_offset = args.destination_bit_offset = 0;
  const std::uint8_t* source = p.source + c.plan.source_channel_offset;
  if (c.plan.channel_width != ChannelWidth::kSame) {
    // The last argument is the source pixel size in bytes, the step from one pixel's channel to
    // the next.
    ChangeChannelWidth(c.plan.channel_width, n, c.buffers.source_working.get(), source,
                       PixelBits(*c.plan.source) / 8);
    source = c.buffers.source_working.get();
  }
  c.plan.plain_kernel(args, n, x_row + c.plan.destination_channel_offset, source);
  Composite(c, p.destination, nullptr, x_row, p, n, coverage);
  return 1;
}

// Nothing to undo: the cursor's row pointers are set afresh by the next Begin.
void EndTransRows(void*) {}

std::int32_t BeginTransCopy(void* ctx, const RRECT* rect) { return BeginCopy(Ctx(ctx), *rect, false); }

// Goes with TransCopyWholeRectMasked, which reads the source transparency row; BeginTransCopy
// leaves that row null.
std::int32_t BeginTransCopyMasked(void* ctx, const RRECT* rect) { return BeginCopy(Ctx(ctx), *rect, true); }

// The position is ignored because Begin already placed the rows, so count must be the full width
// of the rectangle given there.
std::int32_t TransCopyWholeRect(void* ctx, std::int32_t, std::int32_t, std::int32_t count,
                                const std::uint8_t*) {
  return CopyWholeRect(Ctx(ctx), count, false);
}

std::int32_t TransCopyWholeRectMasked(void* ctx, std::int32_t, std::int32_t, std::int32_t count,
                                      const std::uint8_t*) {
  return CopyWholeRect(Ctx(ctx), count, true);
}

}  // namespace rip
