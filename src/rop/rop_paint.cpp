/*
 * Applies one colour to tiled image pixels through a kernel pair chosen once, before any row is
 * painted. SetUpRopSpanPainter settles whether coverage is needed, has PrepareRopPaint pick the
 * kernels and convert the colour, then builds the row callbacks around the same RopPaint.
 * PaintRopSpan clips a span, walks its tiles and stores the current tile and part in that paint,
 * from which the callbacks read them. Each row goes straight to a kernel or, when the type needs
 * conversion, through LoadWorkRow, the kernel and StoreWorkRow. The paint is thus shared, changing
 * state, and one painter can serve only one span at a time.
 */
#include "rop/rop_paint.h"

#include <algorithm>
#include <cstring>

#include "core/image_types.h"
#include "core/no_op.h"
#include "rip/palette.h"
#include "rop/scanline_coverage.h"
#include "rop/working_plan.h"
#include "tiles/tile_walk.h"

namespace rip {
namespace {

bool IsPaletted(IMAGETYPE type) { return type == kImagePaletted || type == kImagePalettedShared8; }

// The components start as zero, so bytes that the caller does not fill stay 0.
CLR_COLORSPEC Spec(COLORMODEL model) {
  CLR_COLORSPEC spec{};
  spec.model = model;
  spec.format = kColorSpecFormat;
  return spec;
}

// The colour as RGB; a palette index takes its entry of the image's palette.
bool ToRgb(const CLR_COLORSPEC& in, const _rimage& image, WAppColorInfo* info, CLR_COLORSPEC& out) {
  if (in.model == kColorModelPaletteIndex) {
    if (!image.palette || image.palette->count <= 0) return false;
    // An index past the palette falls back to entry 0: with 16 entries, index 200 gives entry 0.
    // An empty palette has already been refused, so entry 0 exists.
    const std::uint16_t index = in.components.words[0];
    const RPALETTEENTRY& e = image.palette->entries[index < image.palette->count ? index : 0];
    out = Spec(kColorModelRgb);
    out.components.bytes[0] = e.blue;
    out.components.bytes[1] = e.green;
    out.components.bytes[2] = e.red;
    return true;
  }
  if (in.model == kColorModelRgb) {
    out = in;
    return true;
  }
  return WClrConvert::ConvertToModel(&out, kColorModelRgb, &in, info);
}

// The colour in the image's own model, whose bytes are the pixel's bytes.
bool ColorForImage(const CLR_COLORSPEC& in, const _rimage& image, WAppColorInfo* info, CLR_COLORSPEC& out) {
  if (IsPaletted(image.type)) {
    if (in.model == kColorModelPaletteIndex) {
      out = in;
      return true;
    }
    CLR_COLORSPEC rgb;
    if (!image.palette || !ToRgb(in, image, info, rgb)) return false;
    out = Spec(kColorModelPaletteIndex);
    // RGB colours keep blue in byte 0 and red in byte 2, while the search is given red first,
    // hence the reversed order.
    out.components.words[0] = RIPGetNearestPalIndex(image.palette, rgb.components.bytes[2],
                                                    rgb.components.bytes[1], rgb.components.bytes[0]);
    return true;
  }
  const ImageTypeFacts* facts = FindImageType(image.type);
  if (!facts || facts->model == kColorModelNone) return false;
  if (in.model == facts->model) {
    out = in;
    return true;
  }
  // ConvertToModel is not given the image's palette, so an index must be looked up as RGB before
  // it can go to another model.
  if (in.model == kColorModelPaletteIndex) {
    CLR_COLORSPEC rgb;
    return ToRgb(in, image, info, rgb) && WClrConvert::ConvertToModel(&out, facts->model, &rgb, info);
  }
  return WClrConvert::ConvertToModel(&out, facts->model, &in, info);
}

// The converters of the working road, with the image's palette and the colour context.
void SetUpConversion(RopPaint& paint, const KernelRoad& road, _rimage& image, WAppColorInfo* info) {
  paint.conversion = true;
  paint.to_working = road.to_working;
  paint.to_image = road.to_image;
  paint.working_type = road.type;
  paint.working_bits = road.bits;
  for (ROWCONVERTSTATE* state : {&paint.to_working_state, &paint.to_image_state}) {
    *state = ROWCONVERTSTATE{};
    // Both directions get the same palette on both sides: the image's pixels are the input of one
    // converter and the output of the other.
    state->input_palette = state->output_palette = image.palette;
    state->conversion_flag = 1;
    state->color_info = info;  // null: the host's default context, else the library's
  }
}

// The end of the stretch of pixels from `i` on that are (`changed`) or are not different in
// the two rows of `bytes`-byte pixels.
std::uint32_t StretchEnd(const std::uint8_t* a, const std::uint8_t* b, std::size_t bytes, std::uint32_t i,
                         std::uint32_t count, bool changed) {
  // Returns count when the stretch runs to the end of the row, and i itself when the first pixel
  // is already of the other kind.
  for (; i < count; ++i) {
    const std::size_t at = std::size_t(i) * bytes;
    if ((std::memcmp(a + at, b + at, bytes) != 0) != changed) break;
  }
  return i;
}

}  // namespace

RopPaint::~RopPaint() {
  // saved_row points into the block of work_row, so it must not be freed separately.
  Free(work_row);
  Free(rop_row);
}

// Growing discards the old contents, which is harmless because LoadWorkRow fills both halves
// afresh after reserving. For 100 pixels the block is 800 bytes and saved_row starts at byte 400.
// After a failed allocation the size is 0 and both pointers are null, so a later call tries again.
bool RopPaint::ReserveWorkRow(std::size_t count) {
  // Four bytes a working pixel, twice.
  const std::size_t bytes = std::max<std::size_t>(count * 8, 32);
  if (bytes <= work_row_size) return true;
  Free(work_row);
  work_row = static_cast<std::uint8_t*>(Malloc(bytes));
  work_row_size = work_row ? bytes : 0;
  saved_row = work_row ? work_row + bytes / 2 : nullptr;
  return work_row != nullptr;
}

bool RopPaint::LoadWorkRow(const std::uint8_t* pixels, std::int32_t bit_offset, std::uint32_t count) {
  if (!ReserveWorkRow(count)) return false;
  to_working_state.input_bit_offset = bit_offset;
  to_working(&to_working_state, count, work_row, pixels);
  // The copy must be taken after the conversion and before the kernel runs, since StoreWorkRow
  // finds painted pixels by comparing the two halves.
  std::memcpy(saved_row, work_row, std::size_t(count) * std::size_t(working_bits / 8));
  args.bit_offset = 0;
  return true;
}

// Alternates between skipping equal pixels and converting changed ones. If pixels 1, 2 and 4 of
// five changed, it converts 1 to 2 and then 4, and leaves 0 and 3 alone.
void RopPaint::StoreWorkRow(std::uint8_t* pixels, std::int32_t bit_offset, std::uint32_t count) {
  const std::size_t bytes = std::size_t(working_bits / 8);
  std::uint32_t i = StretchEnd(work_row, saved_row, bytes, 0, count, false);
  while (i < count) {
    const std::uint32_t end = StretchEnd(work_row, saved_row, bytes, i, count, true);
    // Bit position of pixel i counted from `pixels`. With 4-bit pixels, a bit offset of 4 and i =
    // 3 it is 16, which is byte 2, bit 0.
    const std::int64_t d = std::int64_t(image_bits) * i + bit_offset;
    to_image_state.output_bit_offset = std::int32_t(d & 7);
    to_image(&to_image_state, end - i, pixels + (d >> 3), work_row + std::size_t(i) * bytes);
    i = StretchEnd(work_row, saved_row, bytes, end, count, false);
  }
}

PaintPlan PrepareRopPaint(RopPaint& paint, _rimage& image, const CLR_COLORSPEC& color, std::uint32_t mode,
                          WAppColorInfo* info) {
  paint.whole_rect = false;
  paint.args.palette = image.palette;
  const std::uint32_t bits = image.planes * image.bits_per_plane;
  paint.image_bits = std::int32_t(bits);
  paint.args.bytes_per_pixel = std::int32_t((image.bits_per_plane + 7) / 8);
  const std::uint32_t code = mode & kBlitRopMask;
  if (code >= std::uint32_t(kRopCodeCount)) return PaintPlan::kFailed;
  paint.code = ROPCODE(code);
  // A transparency paint of a paletted image blends colours, which indices cannot do: it
  // works in RGB.
  const std::optional<KernelRoad> roads[] = {paint.transparency && IsPaletted(image.type)
                                                 ? std::nullopt
                                                 : std::optional(OwnRoad(image.type, std::int32_t(bits))),
                                             PaintWorkingRoad(image)};
  // coverage_needed takes part in this choice, so it must be final before the call.
  const std::optional<WorkingPlan> plan =
      ChooseWorkingPlan(roads, KernelForm::kSpan, code, paint.coverage_needed);
  if (!plan) return PaintPlan::kFailed;
  const RopSpanKernelPair* pair = plan->spans;
  if (!plan->road.converts) {
    paint.conversion = false;
    paint.to_working = paint.to_image = nullptr;
    paint.working_bits = 0;
    paint.working_type = image.type;
    // CMYK of 16-bit channels keeps no colour: its kernels paint fixed values.
    if (image.type != kImageCmyk64 && !ColorForImage(color, image, info, paint.args.color))
      return PaintPlan::kFailed;
  } else {
    SetUpConversion(paint, plan->road, image, info);
    // The colour in RGB; a grey working type reads its first byte.
    CLR_COLORSPEC rgb;
    if (!ToRgb(color, image, info, rgb)) return PaintPlan::kFailed;
    paint.args.color = rgb;
    // The kernels will see the work row instead of the image, so the pixel size set above from the
    // image is replaced by the working one.
    paint.args.bytes_per_pixel = paint.working_bits / 8;
  }
  paint.pair = pair;
  paint.solid = pair->solid;
  paint.coverage = pair->coverage;
  using Solid = RopSpanKernel;
  using Covered = RopSpanCoverageKernel;
  // A pair may do nothing without coverage and still paint with it, so the solid kernel alone
  // decides only when no coverage will come. On this return paint.image stays unset, and the row
  // callbacks must not be built.
  if (pair->solid == NoOpSlot<Solid> && (!paint.coverage_needed || pair->coverage == NoOpSlot<Covered>))
    return PaintPlan::kNothingToDo;
  paint.image = &image;
  return PaintPlan::kPaint;
}

std::int32_t SeekRopPaintRow(void* context, const RRECT* rect) {
  RopPaint& paint = *static_cast<RopPaint*>(context);
  const TILE& tile = *paint.tile;
  // tile.data is the row at the tile's bottom edge and y grows with the address: in a tile whose
  // bottom is 64, row 70 lies six rows in.
  paint.row = tile.data + std::int64_t(rect->bottom - tile.rect.bottom) * tile.bytes_per_row;
  // PaintRopRect does not read x, so the left offset has to be added here. PaintRopRow adds its
  // own from x, and doing both would shift the run twice.
  if (paint.whole_rect) paint.row += std::int64_t(paint.image_bits) * (rect->left - tile.rect.left) / 8;
  return 1;
}

void AdvanceRopPaintRow(void* context) {
  RopPaint& paint = *static_cast<RopPaint*>(context);
  paint.row += paint.tile->bytes_per_row;
}

std::int32_t PaintRopRow(void* context, std::int32_t x, std::int32_t, std::int32_t count,
                         const std::uint8_t* coverage) {
  RopPaint& paint = *static_cast<RopPaint*>(context);
  // For 1-bit pixels, 13 pixels from the tile's left edge gives byte 1, bit 5.
  const std::int64_t d = std::int64_t(paint.image_bits) * (x - paint.tile->rect.left);
  std::uint8_t* p = paint.row + (d >> 3);
  const std::int32_t bit_offset = std::int32_t(d & 7);
  std::uint8_t* target = p;
  if (paint.conversion) {
    if (!paint.LoadWorkRow(p, bit_offset, std::uint32_t(count))) return 0;
    target = paint.work_row;
  } else {
    paint.args.bit_offset = bit_offset;
  }
  if (coverage) {
    paint.coverage(paint.args, std::uint32_t(count), target, coverage);
  } else {
    paint.solid(paint.args, std::uint32_t(count), target);
  }
  // The original bit offset is passed again because LoadWorkRow has set the one in args to 0 for
  // the kernel.
  if (paint.conversion) paint.StoreWorkRow(p, bit_offset, std::uint32_t(count));
  return 1;
}

std::int32_t PaintRopRect(void* context, std::int32_t, std::int32_t, std::int32_t count,
                          const std::uint8_t*) {
  RopPaint& paint = *static_cast<RopPaint*>(context);
  const std::int32_t height = paint.part.top - paint.part.bottom + 1;
  const std::uint32_t b = paint.tile->bytes_per_row;
  const std::uint32_t bytes = std::uint32_t(paint.image_bits) / 8;
  paint.args.bit_offset = 0;
  // Joining rows needs a row length of whole pixels, or the colour bytes would drift from row to
  // row. At 24 bits, rows of 300 bytes hold 100 pixels and can be joined; rows of 304 bytes leave
  // one pixel and a byte over, so they are painted one by one.
  if (count == paint.image->tile_width && height >= 2 && (8 * b) % std::uint32_t(paint.image_bits) == 0) {
    // The tile's rows, with the bytes past the image's edge, make one run.
    paint.solid(paint.args, b / bytes * std::uint32_t(height), paint.row);
    return 1;
  }
  std::uint8_t* row = paint.row;
  for (std::int32_t i = 0; i < height; ++i, row += b) paint.solid(paint.args, std::uint32_t(count), row);
  return 1;
}

ROWCALLBACKS RopPaintCallbacks(RopPaint& paint, bool masked) {
  ROWCALLBACKS callbacks{&paint, SeekRopPaintRow, AdvanceRopPaintRow, PaintRopRow, NoOpSlot<RIPRowStepFn>};
  // Reads paint.image, so PrepareRopPaint must have returned kPaint. The flag must be set before
  // the first seek, which depends on it.
  paint.whole_rect = paint.image->type != kImageBlackWhite1 && paint.image_bits >= 8 && !paint.conversion &&
                     !paint.coverage_needed && !masked;
  if (paint.whole_rect) {
    callbacks.DoRow = PaintRopRect;
    // The single DoRow call covers the full height of the part, so there is no row to advance to.
    callbacks.NextRow = nullptr;
  }
  return callbacks;
}

bool SetUpRopSpanPainter(RopSpanPainter& painter, _tag_RS* rs, _rimage& image, std::int32_t longest_span,
                         const CLR_COLORSPEC& color, std::uint32_t mode) {
  RopPaint& paint = painter.paint;
  const bool masked = !(mode & kBlitIgnoreDestinationMask) && image.mask;
  // Only the low byte of the opacity counts: 255 is opaque and 128 calls for coverage. Without a
  // render state the paint counts as opaque.
  paint.coverage_needed =
      (!(mode & kBlitIgnoreDestinationAlpha) && image.alpha) || (rs && (rs->opacity & 255) < 255);
  switch (PrepareRopPaint(paint, image, color, mode, rs ? rs->color_info : nullptr)) {
    case PaintPlan::kFailed:
      return false;
    case PaintPlan::kNothingToDo:
      painter.nothing_to_do = true;
      return true;
    case PaintPlan::kPaint:
      break;
  }
  // The floor of 8 also keeps a negative length from turning into a huge unsigned size.
  if (paint.conversion && !paint.ReserveWorkRow(std::size_t(std::max(longest_span, 8)))) return false;
  // The callbacks keep the address of this paint, so the painter must stay where it is while they
  // are in use.
  painter.callbacks = RopPaintCallbacks(paint, masked);
  return true;
}

RopSpanPainter* CreateRopSpanPainter(_tag_RS* rs, _rimage& image, std::int32_t longest_span,
                                     const CLR_COLORSPEC& color, std::uint32_t mode) {
  auto painter = TryMakeUnique<RopSpanPainter>();
  // On failure the owning pointer destroys the half-made painter, together with any work row it
  // had reserved.
  if (!painter || !SetUpRopSpanPainter(*painter, rs, image, longest_span, color, mode)) return nullptr;
  return painter.release();
}

bool PaintRopSpan(RopSpanPainter& painter, _tag_RS* rs, std::int32_t x, std::int32_t y, std::int32_t length) {
  // This test must come first: a painter with nothing to do has no image to dereference below.
  if (painter.nothing_to_do || length < 1) return true;
  _rimage& image = *painter.paint.image;
  // The right edge is inclusive and computed in 64 bits: x = 2147483640 with length 100 would
  // overflow 32 bits and is held at 2147483647.
  RRECT span{x, y, std::int32_t(std::min<std::int64_t>(std::int64_t(x) + length - 1, INT32_MAX)), y};
  if (!IntersectRect(span, image.clip_rect, span)) return true;
  ScanlineCoverage coverage;
  CoverageSources sources;
  sources.mask_a = image.mask;
  sources.mask_a_rect = &image.mask_rect;
  sources.alpha_a = image.alpha;
  sources.alpha_a_rect = &image.alpha_rect;
  TileWalk walk(image, span, kLockReadWrite);
  bool ok = true;
  bool any = false;
  for (const TilePiece& piece : walk) {
    any = true;
    // The callbacks take the tile and part from the paint, so both must be set before the coverage
    // runs over this piece.
    painter.paint.tile = piece.tile;
    painter.paint.part = piece.rect;
    if (!coverage.Setup(rs, &painter.callbacks, &piece.rect, nullptr, sources) || !coverage.Run(rs)) {
      ok = false;
      break;
    }
  }
  // A span wholly outside the clip rectangle has already returned true, so a walk that yields no
  // piece here counts as a failure.
  return walk.Succeeded() && ok && any;
}

void DestroyRopSpanPainter(RopSpanPainter* painter) { delete painter; }

}  // namespace rip
