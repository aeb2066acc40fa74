#include "rop/rop_paint.h"

#include <algorithm>
#include <cstring>

#include "core/image_types.h"
#include "core/no_op.h"
#include "rip/palette.h"
#include "rop/scanline_coverage.h"
#include "tiles/tile_walk.h"

namespace rip {
namespace {

// 1-bit images are painted through grey: a set bit is 255, and a grey above 127 sets it.
void BitsToGray(const RPALETTE*, std::int32_t bit_offset, std::uint32_t count, std::uint8_t* dst,
                const std::uint8_t* src) {
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t bit = std::uint32_t(bit_offset) + i;
    dst[i] = (src[bit >> 3] >> (7 - (bit & 7))) & 1 ? 255 : 0;
  }
}

void GrayToBits(const RPALETTE*, std::int32_t bit_offset, std::uint32_t count, std::uint8_t* dst,
                const std::uint8_t* src) {
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t bit = std::uint32_t(bit_offset) + i;
    const std::uint8_t mask = std::uint8_t(0x80u >> (bit & 7));
    dst[bit >> 3] = src[i] > 127 ? std::uint8_t(dst[bit >> 3] | mask) : std::uint8_t(dst[bit >> 3] & ~mask);
  }
}

// Paletted images are painted through RGB: an index past the entries takes entry 0.
void PalettedToRgb(const RPALETTE* palette, std::int32_t, std::uint32_t count, std::uint8_t* dst,
                   const std::uint8_t* src) {
  for (std::uint32_t i = 0; i < count; ++i) {
    const RPALETTEENTRY& e = palette->entries[src[i] < palette->count ? src[i] : 0];
    dst[3 * i] = e.blue;
    dst[3 * i + 1] = e.green;
    dst[3 * i + 2] = e.red;
  }
}

void RgbToPaletted(const RPALETTE* palette, std::int32_t, std::uint32_t count, std::uint8_t* dst,
                   const std::uint8_t* src) {
  auto* p = const_cast<RPALETTE*>(palette);
  for (std::uint32_t i = 0; i < count; ++i) {
    dst[i] = std::uint8_t(RIPGetNearestPalIndex(p, src[3 * i + 2], src[3 * i + 1], src[3 * i]));
  }
}

// Images of 16-bit channels are painted through RGB of 8 bits: the high byte of each word
// goes, and each byte comes back as both bytes of its word.
void Rgb48ToRgb(const RPALETTE*, std::int32_t, std::uint32_t count, std::uint8_t* dst,
                const std::uint8_t* src) {
  for (std::uint32_t i = 0; i < 3 * count; ++i) dst[i] = src[2 * i + 1];
}

void RgbToRgb48(const RPALETTE*, std::int32_t, std::uint32_t count, std::uint8_t* dst,
                const std::uint8_t* src) {
  for (std::uint32_t i = 0; i < 3 * count; ++i) dst[2 * i] = dst[2 * i + 1] = src[i];
}

void Gray16ToRgb(const RPALETTE*, std::int32_t, std::uint32_t count, std::uint8_t* dst,
                 const std::uint8_t* src) {
  for (std::uint32_t i = 0; i < count; ++i) dst[3 * i] = dst[3 * i + 1] = dst[3 * i + 2] = src[2 * i + 1];
}

// The grey of an RGB pixel: ((3 R + 6 G + B) 3277) >> 15.
void RgbToGray16(const RPALETTE*, std::int32_t, std::uint32_t count, std::uint8_t* dst,
                 const std::uint8_t* src) {
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t b = src[3 * i], g = src[3 * i + 1], r = src[3 * i + 2];
    dst[2 * i] = dst[2 * i + 1] = std::uint8_t(((3 * r + 6 * g + b) * 3277) >> 15);
  }
}

bool IsPaletted(IMAGETYPE type) { return type == kImagePaletted || type == kImagePalettedShared8; }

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
  if (in.model == kColorModelPaletteIndex) {
    CLR_COLORSPEC rgb;
    return ToRgb(in, image, info, rgb) && WClrConvert::ConvertToModel(&out, facts->model, &rgb, info);
  }
  return WClrConvert::ConvertToModel(&out, facts->model, &in, info);
}

bool HasKernels(const RopSpanKernelPair* pair, bool coverage_needed) {
  return pair && pair->solid && (!coverage_needed || pair->coverage);
}

}  // namespace

RopPaint::~RopPaint() {
  Free(work_row);
  Free(rop_row);
}

bool RopPaint::ReserveWorkRow(std::size_t count) {
  const std::size_t bytes = std::max<std::size_t>(count * 4, 32);
  if (bytes <= work_row_size) return true;
  Free(work_row);
  work_row = static_cast<std::uint8_t*>(Malloc(bytes));
  work_row_size = work_row ? bytes : 0;
  return work_row != nullptr;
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
  const RopSpanKernelPair* table = FindRopSpanKernels(image.type, bits);
  if (!table) return PaintPlan::kFailed;
  const RopSpanKernelPair* pair = table + code;
  const bool direct = pair->solid && !(paint.transparency && IsPaletted(image.type)) &&
                      !(paint.coverage_needed && !pair->coverage);
  if (direct) {
    paint.conversion = false;
    paint.to_working = paint.to_image = nullptr;
    paint.working_bits = 0;
    paint.working_type = image.type;
    // CMYK of 16-bit channels keeps no colour: its kernels paint fixed values.
    if (image.type != kImageCmyk64 && !ColorForImage(color, image, info, paint.args.color))
      return PaintPlan::kFailed;
  } else {
    // 1-bit images work in grey, paletted ones and those of 16-bit channels in RGB; a type
    // without a working type (CMYK, Lab) paints only the codes it has kernels for, and a
    // missing one leaves the image untouched.
    paint.conversion = true;
    CLR_COLORSPEC rgb;
    if (!ToRgb(color, image, info, rgb)) return PaintPlan::kFailed;
    if (image.type == kImageBlackWhite1) {
      paint.to_working = BitsToGray;
      paint.to_image = GrayToBits;
      paint.working_type = kImageGray8;
      paint.working_bits = 8;
    } else if (IsPaletted(image.type) && bits == 8 && image.palette && image.palette->count > 0) {
      paint.to_working = PalettedToRgb;
      paint.to_image = RgbToPaletted;
      paint.working_type = kImageRgb24;
      paint.working_bits = 24;
    } else if (image.type == kImageRgb48 || image.type == kImageGray16) {
      const bool rgb48 = image.type == kImageRgb48;
      paint.to_working = rgb48 ? Rgb48ToRgb : Gray16ToRgb;
      paint.to_image = rgb48 ? RgbToRgb48 : RgbToGray16;
      paint.working_type = kImageRgb24;
      paint.working_bits = 24;
    } else {
      return PaintPlan::kFailed;
    }
    paint.args.color = rgb;
    paint.args.bytes_per_pixel = paint.working_bits / 8;
    pair = FindRopSpanKernels(paint.working_type, std::uint32_t(paint.working_bits)) + code;
    if (!HasKernels(pair, paint.coverage_needed)) return PaintPlan::kFailed;
  }
  paint.pair = pair;
  paint.solid = pair->solid;
  paint.coverage = pair->coverage;
  using Solid = RopSpanKernel;
  using Covered = RopSpanCoverageKernel;
  if (pair->solid == NoOpSlot<Solid> && (!paint.coverage_needed || pair->coverage == NoOpSlot<Covered>))
    return PaintPlan::kNothingToDo;
  paint.image = &image;
  return PaintPlan::kPaint;
}

std::int32_t SeekRopPaintRow(void* context, const RRECT* rect) {
  RopPaint& paint = *static_cast<RopPaint*>(context);
  const TILE& tile = *paint.tile;
  paint.row = tile.data + std::int64_t(rect->bottom - tile.rect.bottom) * tile.bytes_per_row;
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
  const std::int64_t d = std::int64_t(paint.image_bits) * (x - paint.tile->rect.left);
  std::uint8_t* p = paint.row + (d >> 3);
  const std::int32_t bit_offset = std::int32_t(d & 7);
  std::uint8_t* target = p;
  if (paint.conversion) {
    // A span longer than the work row was made for grows it.
    if (!paint.ReserveWorkRow(std::size_t(count))) return 0;
    paint.to_working(paint.args.palette, bit_offset, std::uint32_t(count), paint.work_row, p);
    target = paint.work_row;
    paint.args.bit_offset = 0;
  } else {
    paint.args.bit_offset = bit_offset;
  }
  if (coverage) {
    paint.coverage(paint.args, std::uint32_t(count), target, coverage);
  } else {
    paint.solid(paint.args, std::uint32_t(count), target);
  }
  if (paint.conversion)
    paint.to_image(paint.args.palette, bit_offset, std::uint32_t(count), p, paint.work_row);
  return 1;
}

std::int32_t PaintRopRect(void* context, std::int32_t, std::int32_t, std::int32_t count,
                          const std::uint8_t*) {
  RopPaint& paint = *static_cast<RopPaint*>(context);
  const std::int32_t height = paint.part.top - paint.part.bottom + 1;
  const std::uint32_t b = paint.tile->bytes_per_row;
  const std::uint32_t bytes = std::uint32_t(paint.image_bits) / 8;
  paint.args.bit_offset = 0;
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
  paint.whole_rect = paint.image->type != kImageBlackWhite1 && paint.image_bits >= 8 && !paint.conversion &&
                     !paint.coverage_needed && !masked;
  if (paint.whole_rect) {
    callbacks.DoRow = PaintRopRect;
    callbacks.NextRow = nullptr;
  }
  return callbacks;
}

RopSpanPainter* CreateRopSpanPainter(_tag_RS* rs, _rimage& image, std::int32_t longest_span,
                                     const CLR_COLORSPEC& color, std::uint32_t mode) {
  auto painter = TryMakeUnique<RopSpanPainter>();
  if (!painter) return nullptr;
  RopPaint& paint = painter->paint;
  const bool masked = !(mode & kBlitIgnoreDestinationMask) && image.mask;
  paint.coverage_needed =
      (!(mode & kBlitIgnoreDestinationAlpha) && image.alpha) || (rs && (rs->opacity & 255) < 255);
  switch (PrepareRopPaint(paint, image, color, mode, rs ? rs->color_info : nullptr)) {
    case PaintPlan::kFailed:
      return nullptr;
    case PaintPlan::kNothingToDo:
      painter->nothing_to_do = true;
      return painter.release();
    case PaintPlan::kPaint:
      break;
  }
  if (paint.conversion && !paint.ReserveWorkRow(std::size_t(std::max(longest_span, 8)))) return nullptr;
  painter->callbacks = RopPaintCallbacks(paint, masked);
  return painter.release();
}

bool PaintRopSpan(RopSpanPainter& painter, _tag_RS* rs, std::int32_t x, std::int32_t y, std::int32_t length) {
  if (painter.nothing_to_do || length < 1) return true;
  _rimage& image = *painter.paint.image;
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
    painter.paint.tile = piece.tile;
    painter.paint.part = piece.rect;
    if (!coverage.Setup(rs, &painter.callbacks, &piece.rect, nullptr, sources) || !coverage.Run(rs)) {
      ok = false;
      break;
    }
  }
  return walk.Succeeded() && ok && any;
}

void DestroyRopSpanPainter(RopSpanPainter* painter) { delete painter; }

}  // namespace rip
