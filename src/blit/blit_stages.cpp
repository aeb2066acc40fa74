// The stretch blit's row stages, which the row iterator calls for every segment of a
// destination tile, the source readers of the converting stage and the nearest-scaled source
// row they read.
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
void NarrowTo(BlitCursor& at, const RRECT& rect) {
  RRECT& s = at.source_sub_rect;
  const RRECT& d = at.destination_sub_rect;
  s.left += rect.left - d.left;
  s.right += rect.right - d.right;
  s.bottom += rect.bottom - d.bottom;
  s.top += rect.top - d.top;
  // This assignment comes last because d refers to the same rectangle: the four source edges need
  // the old destination edges. With destination columns 0..99 over source columns 20..119,
  // narrowing to 10..49 moves the source to 30..69.
  at.destination_sub_rect = rect;
}

// The scaled row is an image of one row in one block, so tile 0 holds all of it.
// BeginConvertedRows must have created it before this is called.
std::uint8_t* ScaledRow(const STRETCHBLITCONTEXT& c) { return RowAt(c.buffers.scaled_row->tiles[0], 0); }

// The source channel of a read segment, widened or narrowed into the source working row where
// the channels differ in width.
bool InSourceChannel(STRETCHBLITCONTEXT& c, std::int32_t count, SegmentSource& out) {
  const BlitPlan& plan = c.plan;
  out.pixels += plan.source_channel_offset;
  if (plan.channel_width != ChannelWidth::kSame) {
    std::uint8_t* row = c.buffers.source_working.get();
    // After SourceConverted the input already lies in this same working row, so the change runs in
    // place. Going front to back works while a pixel step is at least two bytes, because the
    // writes then never overtake pixels still to be read.
    ChangeChannelWidth(plan.channel_width, std::uint32_t(count), row, out.pixels, plan.working_bits / 8);
    out.pixels = row;
  }
  return true;
}

// A code that ignores the source is handed the kernel's destination in its place.
bool SourceUnused(STRETCHBLITCONTEXT&, std::int32_t, std::int32_t, std::int32_t, SegmentSource&) {
  return true;
}

// Serves equal sizes without conversion: the kernel reads straight from the source tile. The row
// pointer stands at the tile's left edge, so the column is counted from there. For a 1-bit source,
// column 13 of the tile gives byte 1 and bit offset 5.
bool SourceInTile(STRETCHBLITCONTEXT& c, std::int32_t x, std::int32_t, std::int32_t count,
                  SegmentSource& out) {
  const BlitPlan& plan = c.plan;
  const std::int32_t sx = x + plan.source_rect.left - plan.destination_rect.left;
  const std::int64_t at = std::int64_t(sx - c.cursor.source_tile->rect.left) * PixelBits(*plan.source);
  if (!c.cursor.source_row) return false;
  out = SegmentSource{c.cursor.source_row + at / 8, std::int32_t(at % 8)};
  return InSourceChannel(c, count, out);
}

// Serves equal sizes where the source type differs from the working type. Just the segment's own
// columns are converted, to the start of the working row, so the bit offset is zero.
bool SourceConverted(STRETCHBLITCONTEXT& c, std::int32_t x, std::int32_t y, std::int32_t count,
                     SegmentSource& out) {
  const BlitPlan& plan = c.plan;
  const std::int32_t sx = x + plan.source_rect.left - plan.destination_rect.left;
  const std::int32_t sy = y + plan.source_rect.bottom - plan.destination_rect.bottom;
  if (!ReadConvertedSourceRow(&c, sy, sx, sx + count - 1)) return false;
  out = SegmentSource{c.buffers.source_working.get(), 0};
  return InSourceChannel(c, count, out);
}

// The first segment of a destination row scales the source for the whole destination
// sub-rectangle; later segments of that row only index into the result. NextBlitRow clears the
// flag, so a new row asks again.
bool SourceNearest(STRETCHBLITCONTEXT& c, std::int32_t x, std::int32_t y, std::int32_t count,
                   SegmentSource& out) {
  BlitCursor& at = c.cursor;
  if (!at.scaled_row_ready) {
    if (!ScaledSourceRow(&c, y)) return false;
    at.scaled_row_ready = true;
  }
  // Counted from the sub-rectangle's left, not the tile's, because ScaledSourceRow puts the pixel
  // of that column at the start of the scaled row.
  const std::int64_t bit = std::int64_t(x - at.destination_sub_rect.left) * c.plan.working_bits;
  out = SegmentSource{ScaledRow(c) + bit / 8, std::int32_t(bit % 8)};
  return InSourceChannel(c, count, out);
}

// Resampled source pixels for `count` destination pixels from x into the scaled row.
bool SourceResampled(STRETCHBLITCONTEXT& c, std::int32_t x, std::int32_t y, std::int32_t count,
                     SegmentSource& out) {
  const BlitPlan& plan = c.plan;
  const RRECT& sr = plan.source_rect;
  const RRECT& dr = plan.destination_rect;
  // Both edges of a rectangle are inclusive, hence the added one. Source columns 0..99 over
  // destination columns 0..199 give a step of 0.5, so destination column 50 samples source
  // position 25.
  const float xs = float(std::abs(std::int64_t(sr.right) - sr.left) + 1) /
                   float(std::abs(std::int64_t(dr.right) - dr.left) + 1);
  const float ys = float(std::abs(std::int64_t(sr.top) - sr.bottom) + 1) /
                   float(std::abs(std::int64_t(dr.top) - dr.bottom) + 1);
  const float sy = float(std::int64_t(y) - dr.bottom) * ys + float(sr.bottom);
  std::uint8_t* pixel = ScaledRow(c);
  const std::int32_t bytes = plan.working_bits / 8;
  // Each segment is written from the start of the scaled row over the one before, so the pixels
  // are good only until the next segment is read.
  for (std::int32_t i = 0; i < count; ++i, pixel += bytes) {
    const float sx = float(std::int64_t(x) + i - dr.left) * xs + float(sr.left);
    if (ResamplePixel(pixel, nullptr, xs, ys, sx, sy, plan.resample.get()) != 0) return false;
  }
  out = SegmentSource{ScaledRow(c), 0};
  return InSourceChannel(c, count, out);
}

}  // namespace

void ChooseSegmentSource(BlitPlan& plan) noexcept {
  // This test must stay first: a code that ignores the source then skips scaling and conversion
  // even when the plan calls for them.
  if (plan.SourceIgnored()) {
    plan.read_source = SourceUnused;
  } else if (plan.scaling == BlitScaling::kNearest) {
    plan.read_source = SourceNearest;
  } else if (plan.scaling == BlitScaling::kFiltered) {
    plan.read_source = SourceResampled;
  } else {
    plan.read_source = plan.source_to_working.convert ? SourceConverted : SourceInTile;
  }
}

void SetConverterPalettes(STRETCHBLITCONTEXT& ctx) noexcept {
  BlitCursor& at = ctx.cursor;
  if (RPALETTE* palette = ctx.plan.source->palette) {
    at.source_to_working.input_palette = palette;
    at.source_to_working.output_bit_offset = 0;
    at.source_to_working.output_palette = nullptr;
  }
  // A destination palette serves both directions: it is the input palette when old pixels are read
  // into the working type and the output palette when results go back. The bit offsets set here
  // are only a start; BlitConvertedRow sets the destination's offsets for each segment.
  if (RPALETTE* palette = ctx.plan.destination->palette) {
    at.destination_to_working.input_palette = palette;
    at.destination_to_working.output_bit_offset = 0;
    at.destination_to_working.output_palette = nullptr;
    at.working_to_destination.input_bit_offset = 0;
    at.working_to_destination.input_palette = nullptr;
    at.working_to_destination.output_palette = palette;
  }
}

void ChangeChannelWidth(ChannelWidth change, std::uint32_t count, std::uint8_t* out, const std::uint8_t* in,
                        std::int32_t step) {
  for (std::uint32_t i = 0; i < count; ++i, in += step) {
    // Doubling the byte maps the 8-bit range exactly onto the 16-bit one: 0xAB becomes 0xABAB, and
    // 255 becomes 65535. Any other value of the change narrows, so callers must test for kSame
    // first.
    if (change == ChannelWidth::kWiden) {
      out[2 * i] = in[0];
      out[2 * i + 1] = in[0];
    } else {
      out[i] = in[1];  // little-endian: the high byte
    }
  }
}

namespace {

// The converted row at args.in, `pixels` of it readable, scaled by the nearest gather, which has
// a vector path for whole-byte pixels; false, with nothing written, where it cannot serve:
// pixels under a byte, columns past the converted pixels, or no memory for its tables.
bool GatherConvertedRow(STRETCHBLITCONTEXT& c, const RowScaleArgs& args, std::int64_t pixels) {
  const std::int32_t bits = c.plan.working_bits, bytes = bits / 8;
  if (bits % 8 != 0 || bytes == 5 || bytes == 7 || bytes > 8 || args.count < 1) return false;
  ConvertedGather& g = c.buffers.gather;
  // The tables are sized once for the widest row of the blit and then reused, so args.count must
  // not exceed the final destination width.
  if (!g.columns || !g.chunks) {
    const NearestRow widest{nullptr, c.plan.final_destination_width, bytes, nullptr};
    g.columns.reset(static_cast<std::int32_t*>(Malloc(sizeof(std::int32_t) * std::size_t(widest.count))));
    g.chunks.reset(
        static_cast<NearestChunk*>(Malloc(sizeof(NearestChunk) * (NearestChunkCount(widest) + 1))));
    if (!g.columns || !g.chunks) return false;
    g.gather = ActiveNearestGather();
    g.error = -1;
  }
  // The blit's widths are fixed, so the columns depend only on the starting error and the count.
  // The rows of one tile share them, and the table is rebuilt when a tile starts at another phase
  // or has another width. The chunk plan rests on the columns, so it is marked stale too.
  if (args.error != g.error || args.count != g.row.count) {
    StepColumns(args.destination_width, args.source_width, args.error, args.count, g.columns.get());
    g.row = NearestRow{g.columns.get(), args.count, bytes, g.chunks.get()};
    g.error = args.error;
    g.readable = -1;
  }
  // Testing the last column stands for the whole row, since the columns step from left to right
  // without turning back.
  if (g.columns.get()[args.count - 1] >= pixels) return false;
  if (const std::int64_t readable = pixels * bytes; readable != g.readable) {
    PlanNearestChunks(g.row, readable, g.chunks.get());
    g.readable = readable;
  }
  g.gather(args.out, args.in, g.row);
  return true;
}

}  // namespace

// Fills the scaled row for destination row y, starting at the left of the destination
// sub-rectangle. It fails for a row outside the final area, before the scaled row exists, or when
// the plan has no row scaler.
bool ScaledSourceRow(STRETCHBLITCONTEXT* ctx, std::int32_t y) noexcept {
  const BlitPlan& plan = ctx->plan;
  BlitCursor& at = ctx->cursor;
  if (y < plan.final_area.bottom || y > plan.final_area.top || !ctx->buffers.scaled_row || !plan.row_scaler)
    return false;
  std::int32_t sy = 0;
  if (!LogCoordToDevCoord(sy, nullptr, nullptr, *plan.own_rs, y, 1)) return false;
  sy = std::clamp(sy, 0, plan.source->height - 1);
  // In an enlargement several destination rows map to one source row, so three times the height
  // means one scaling for three rows. The cached number holds only for the current sub-rectangle,
  // which is why BeginConvertedRows resets it.
  if (sy == at.cached_source_row) return true;
  std::int32_t sx = 0, r = 0;
  if (!LogCoordToDevCoord(sx, &r, nullptr, *plan.own_rs, at.destination_sub_rect.left, 0)) return false;
  RowScaleArgs args{};
  args.out = ScaledRow(*ctx);
  args.destination_width = plan.destination_width;
  args.source_width = plan.source_width;
  args.count = at.destination_sub_rect.right - at.destination_sub_rect.left + 1;
  // The remainder from mapping the left edge sets the starting error, so a tile in the middle of
  // the destination does not restart the stepping as if it were at the first column.
  args.error = plan.destination_width - r;
  if (plan.source_to_working.convert) {
    const std::int32_t x0 = std::max(at.group_source_rect.left, 0);
    if (sx < x0 || !ReadConvertedSourceRow(ctx, sy, x0, at.group_source_rect.right)) return false;
    // The converted row begins at x0, not at sx. With x0 = 8, sx = 11 and 4-bit pixels the
    // distance is 12 bits: byte 1, bit offset 4.
    const std::int64_t bit = std::int64_t(sx - x0) * plan.working_bits;
    args.in = ctx->buffers.source_working.get() + bit / 8;
    args.in_bit_offset = std::int32_t(bit % 8);
    // The group's rectangle may reach past the image, and columns beyond its last one do not count
    // as readable. With a right edge of 130, a width of 128 and sx = 100, x1 is 127 and 28 pixels
    // remain.
    const std::int32_t x1 = std::min(at.group_source_rect.right, plan.source->width - 1);
    if (GatherConvertedRow(*ctx, args, std::int64_t(x1) - sx + 1)) {
      at.cached_source_row = sy;
      return true;
    }
  } else {
    // Without conversion the scaler reads the image itself from this position, so no working row
    // is filled.
    args.image = plan.source;
    args.sx = sx;
    args.sy = sy;
  }
  if (!plan.row_scaler(args)) return false;
  at.cached_source_row = sy;
  return true;
}

// Prepares one destination tile for BlitConvertedRow and answers 0 on failure. A scaled blit
// leaves the destination sub-rectangle whole and has no source row pointer; an unscaled one
// narrows both rectangles and points at the rows of the paired tiles.
std::int32_t BeginConvertedRows(void* ctx, const RRECT* rect) {
  STRETCHBLITCONTEXT& c = Ctx(ctx);
  const BlitPlan& plan = c.plan;
  BlitCursor& at = c.cursor;
  at.scaled_row_ready = false;
  if (plan.Scaled()) {
    if (!plan.own_rs) return 0;
    if (!c.buffers.scaled_row) {
      c.buffers.scaled_row.reset(RIPCreateImageEx(plan.working_type, plan.final_destination_width, 1, 0, 0,
                                                  kImageStorageOneBlock, nullptr, 0));
      if (!c.buffers.scaled_row) return 0;
    }
    // The scaled row left by the previous tile starts at another column, so it must not be reused
    // even if the source row number is the same.
    at.cached_source_row = -1;
    at.source_row = nullptr;
    at.destination_row = RowAt(at.destination_tile, rect->bottom);
    // The scaled row starts at the destination sub-rectangle's left, so the source pixels
    // read for it are those of the whole sub-rectangle.
    if (plan.scaling == BlitScaling::kNearest &&
        !LogRectToLargestDevRectRem(at.group_source_rect, nullptr, *plan.own_rs, at.destination_sub_rect))
      return 0;
  } else {
    NarrowTo(at, *rect);
    at.source_row = RowAt(at.source_tile, at.source_sub_rect.bottom);
    at.destination_row = RowAt(at.destination_tile, rect->bottom);
  }
  const bool need_source_row = plan.source_to_working.convert || plan.channel_width != ChannelWidth::kSame;
  if (plan.Converts() || need_source_row) {
    // The wider side decides, because a shrinking blit converts source pixels at source width
    // before scaling them. For 1000 columns the request is 8016.
    const std::int64_t widest = std::max(plan.final_source_width, plan.final_destination_width);
    if (!c.buffers.ReserveWorkingRows(8 * widest + 16)) return 0;
  }
  SetConverterPalettes(c);
  return 1;
}

// Unlike BeginConvertedRows, this leaves both row pointers at the sub-rectangle's left pixel
// rather than the tile's left edge, and the stages that run after it count columns from there.
// NarrowTo must run first, since the pointers are taken from the narrowed rectangles.
std::int32_t BeginDirectRows(void* ctx, const RRECT* rect) {
  STRETCHBLITCONTEXT& c = Ctx(ctx);
  const BlitPlan& plan = c.plan;
  BlitCursor& at = c.cursor;
  NarrowTo(at, *rect);
  const CLR_COLORSPEC* color = at.solid_source_allowed ? RIPGetTileColor(at.source_tile) : nullptr;
  if (plan.SourceIgnored()) {
    at.source_row = nullptr;  // never locked, never read
  } else if (color) {
    // A null source row tells BlitWholeRectCopy to fill from the solid pixel instead of copying.
    at.source_row = nullptr;
    if (!RIPGetPixelFromColorSpec(at.solid_source_pixel, color)) return 0;
  } else {
    at.source_row =
        PixelAt(at.source_tile, PixelBits(*plan.source), at.source_sub_rect.left, at.source_sub_rect.bottom);
    if (!at.source_row) return 0;
  }
  at.destination_row = PixelAt(at.destination_tile, PixelBits(*plan.destination), rect->left, rect->bottom);
  return at.destination_row ? 1 : 0;
}

void NextBlitRow(void* ctx) {
  BlitCursor& at = Ctx(ctx).cursor;
  if (at.source_row && at.source_tile) at.source_row += at.source_tile->bytes_per_row;
  if (at.destination_row && at.destination_tile) at.destination_row += at.destination_tile->bytes_per_row;
  // Only the ready flag is dropped. The cached source row number stays, so the next row can keep
  // the scaled pixels when it maps to the same source row.
  at.scaled_row_ready = false;
}

std::int32_t BlitConvertedRow(void* ctx, std::int32_t x, std::int32_t y, std::int32_t count,
                              const std::uint8_t* coverage) {
  STRETCHBLITCONTEXT& c = Ctx(ctx);
  const BlitPlan& plan = c.plan;
  BlitCursor& at = c.cursor;
  ROPROWARGS& args = at.kernel_args;
  std::uint8_t* working = c.buffers.destination_working.get();

  // The destination first: a code that ignores the source is handed the destination's own
  // bytes in its place.
  const TILE* dtile = c.cursor.destination_tile;
  const std::int64_t dat = std::int64_t(x - dtile->rect.left) * PixelBits(*plan.destination);
  const std::int32_t db = std::int32_t(dat % 8);
  std::uint8_t* dst_pixel = c.cursor.destination_row + dat / 8;
  std::uint8_t* kernel_dst = dst_pixel;
  std::int32_t kernel_db = db;
  if (plan.destination_to_working.convert) {
    at.destination_to_working.input_bit_offset = db;
    plan.destination_to_working.convert(&at.destination_to_working, std::uint32_t(count), working, dst_pixel);
    kernel_dst = working, kernel_db = 0;
  } else if (plan.working_to_destination.convert) {
    // Here the working row is not loaded from the destination, so this path suits only plans whose
    // kernels do not need the old pixels.
    kernel_dst = working, kernel_db = 0;
  }

  SegmentSource source{kernel_dst, kernel_db};
  // A failed read ends the segment before the kernel runs, so its destination pixels are still
  // unchanged.
  if (!plan.read_source(c, x, y, count, source)) return 0;
  args.source_bit_offset = source.bit_offset;
  args.destination_bit_offset = kernel_db;
  std::uint8_t* d = kernel_dst + plan.destination_channel_offset;
  // Null coverage means that every pixel of the segment counts in full, which the plain kernel
  // handles.
  if (coverage) {
    plan.coverage_kernel(args, std::uint32_t(count), d, source.pixels, coverage);
  } else {
    plan.plain_kernel(args, std::uint32_t(count), d, source.pixels);
  }
  if (plan.working_to_destination.convert) {
    at.working_to_destination.output_bit_offset = db;
    at.working_to_destination.input_bit_offset = kernel_db;
    plan.working_to_destination.convert(&at.working_to_destination, std::uint32_t(count), dst_pixel, working);
  }
  return 1;
}

// Works directly on tile memory, without conversion. The division by 8 drops leftover bits, so a
// segment has to begin on a byte boundary. Unless the source is ignored, the source row must be
// set, so this stage cannot follow a begin that took a solid source colour.
std::int32_t BlitCoverageRow(void* ctx, std::int32_t x, std::int32_t, std::int32_t count,
                             const std::uint8_t* coverage) {
  STRETCHBLITCONTEXT& c = Ctx(ctx);
  const BlitPlan& plan = c.plan;
  const BlitCursor& at = c.cursor;
  const std::int32_t sx = x + plan.source_rect.left - plan.destination_rect.left;
  std::uint8_t* d = at.destination_row +
                    std::int64_t(x - at.destination_sub_rect.left) * PixelBits(*plan.destination) / 8 +
                    plan.destination_channel_offset;
  const std::uint8_t* s = plan.SourceIgnored()
                              ? d
                              : at.source_row +
                                    std::int64_t(sx - at.source_sub_rect.left) * PixelBits(*plan.source) / 8 +
                                    plan.source_channel_offset;
  if (coverage) {
    plan.coverage_kernel(at.kernel_args, std::uint32_t(count), d, s, coverage);
  } else {
    plan.plain_kernel(at.kernel_args, std::uint32_t(count), d, s);
  }
  return 1;
}

namespace {

// Whether the rows of both tiles may be worked as one long run: the segment is the whole
// width of both tiles, the tiles lie in storage the library owns, their rows are equally
// long and hold whole pixels.
bool OneLongRow(const STRETCHBLITCONTEXT& c, std::int32_t count, std::int32_t rows, bool source_too) {
  const TILE* st = c.cursor.source_tile;
  const TILE* dt = c.cursor.destination_tile;
  const _rimage& src = *c.plan.source;
  const _rimage& dst = *c.plan.destination;
  const auto width = [](const TILE* t) { return t->rect.right - t->rect.left + 1; };
  // A single row gains nothing, and a segment narrower than the tile would draw neighbouring
  // pixels into the run.
  if (rows < 2 || count != width(dt)) return false;
  if (!LibraryOwnsStorage(dst)) return false;
  const std::int32_t b = PixelBits(dst) / 8;
  // The run treats row padding as pixels, so a row must hold a whole number of them. Rows of 100
  // bytes with 3-byte pixels leave one byte over, which would shift every later row.
  if (b < 1 || dt->bytes_per_row % b) return false;
  if (!source_too) return true;
  return count == width(st) && PixelBits(src) == PixelBits(dst) && LibraryOwnsStorage(src) &&
         st->bytes_per_row == dt->bytes_per_row;
}

}  // namespace

// Called once for the whole rectangle, not once per row: it takes the row count from the
// sub-rectangle and walks the rows itself. Position and coverage are not used.
std::int32_t BlitWholeRectRop(void* ctx, std::int32_t, std::int32_t, std::int32_t count,
                              const std::uint8_t*) {
  STRETCHBLITCONTEXT& c = Ctx(ctx);
  const BlitPlan& plan = c.plan;
  const BlitCursor& at = c.cursor;
  const std::int32_t rows = at.destination_sub_rect.top - at.destination_sub_rect.bottom + 1;
  std::uint8_t* d = at.destination_row + plan.destination_channel_offset;
  const std::uint8_t* s = plan.SourceIgnored() ? d : at.source_row + plan.source_channel_offset;
  if (!plan.SourceIgnored() && !at.source_row) return 0;
  const std::int32_t db = at.destination_tile->bytes_per_row;
  if (OneLongRow(c, count, rows, !plan.SourceIgnored())) {
    const std::int64_t pixels = std::int64_t(db) / (PixelBits(*plan.destination) / 8) * rows;
    // The last row stops at its last pixel: the padding after it is no pixel of the tile.
    const std::int64_t last = pixels - (std::int64_t(db) / (PixelBits(*plan.destination) / 8) - count);
    plan.plain_kernel(at.kernel_args, std::uint32_t(last), d, s);
    return 1;
  }
  // When the source is ignored, s steps along with d so that both keep pointing at the same
  // pixels.
  const std::int32_t sbpr = plan.SourceIgnored() ? db : at.source_tile->bytes_per_row;
  for (std::int32_t r = 0; r < rows; ++r, d += db, s += sbpr)
    plan.plain_kernel(at.kernel_args, std::uint32_t(count), d, s);
  return 1;
}

std::int32_t BlitWholeRectCopy(void* ctx, std::int32_t, std::int32_t, std::int32_t count,
                               const std::uint8_t*) {
  STRETCHBLITCONTEXT& c = Ctx(ctx);
  const BlitCursor& at = c.cursor;
  const std::int32_t rows = at.destination_sub_rect.top - at.destination_sub_rect.bottom + 1;
  const std::int32_t b = PixelBits(*c.plan.destination) / 8;
  const std::int32_t db = at.destination_tile->bytes_per_row;
  std::uint8_t* d = at.destination_row;
  const std::int64_t n = std::int64_t(count) * b;
  if (at.source_row) {
    const std::uint8_t* s = at.source_row;
    if (OneLongRow(c, count, rows, true)) {
      // All rows but the last are copied with their padding, the last only up to its final pixel:
      // 10 rows of 128 bytes with 120 bytes of pixels make 9 * 128 + 120 = 1272 bytes.
      std::memcpy(d, s, std::size_t(std::int64_t(db) * (rows - 1) + n));
      return 1;
    }
    const std::int32_t sbpr = at.source_tile->bytes_per_row;
    for (std::int32_t r = 0; r < rows; ++r, d += db, s += sbpr) std::memcpy(d, s, std::size_t(n));
    return 1;
  }
  if (b < 1 || b > 8) return 0;
  // The solid pixel is laid out once along the first row, and that row is then copied to the
  // others, which takes fewer small copies than filling each pixel.
  for (std::int64_t i = 0; i < n; i += b) std::memcpy(d + i, at.solid_source_pixel, std::size_t(b));
  for (std::int32_t r = 1; r < rows; ++r) std::memcpy(d + std::int64_t(r) * db, d, std::size_t(n));
  return 1;
}

void EndBlitRows(void* ctx) {
  STRETCHBLITCONTEXT& c = Ctx(ctx);
  c.buffers.Free();
  // The number must not outlive the pixels it describes, or a later row could be taken as already
  // scaled.
  c.cursor.cached_source_row = -1;
}

}  // namespace rip
