// The colour raster operations on rectangles: one colour, combined with an image by a code,
// under the image's clip rectangle, mask, alpha image and the opacity, and optionally under a
// further mask and alpha image of the caller's; and the same over an image whose transparency
// lives in an 8-bit image beside it.
#include <algorithm>
#include <array>
#include <cstring>

#include "core/color_info_registry.h"
#include "core/door.h"
#include "core/image_types.h"
#include "core/no_op.h"
#include "core/progress_scope.h"
#include "core/task_group.h"
#include "core/task_split.h"
#include "rip/rop.h"
#include "rip/tasks.h"
#include "rop/alpha_composite.h"
#include "rop/rop_paint.h"
#include "rop/scanline_coverage.h"
#include "rop/transparency_paths.h"
#include "tiles/tile_walk.h"

namespace rip {
namespace {

// The coverage sources both operations bind, chosen by the mode.
CoverageSources SourcesFor(_rimage& image, std::uint32_t mode, RMASK* mask, const RRECT* mask_rect,
                           _rimage* alpha, const RRECT* alpha_rect) {
  CoverageSources sources;
  if (mode & kBlitUseSourceMask) sources.mask_b = mask, sources.mask_b_rect = mask_rect;
  if (mode & kBlitUseSourceAlpha) sources.alpha_b = alpha, sources.alpha_b_rect = alpha_rect;
  if (!(mode & kBlitIgnoreDestinationMask) && image.mask) {
    sources.mask_a = image.mask;
    sources.mask_a_rect = &image.mask_rect;
  }
  if (!(mode & kBlitIgnoreDestinationAlpha) && image.alpha) {
    sources.alpha_a = image.alpha;
    sources.alpha_a_rect = &image.alpha_rect;
  }
  return sources;
}

bool NeedsCoverage(const CoverageSources& s, const _tag_RS* rs) {
  return s.alpha_a || s.alpha_b || (rs && (rs->opacity & 255) < 255);
}

bool IsPaletted(IMAGETYPE type) { return type == kImagePaletted || type == kImagePalettedShared8; }

bool SameRect(const RRECT& a, const RRECT& b) {
  return a.left == b.left && a.right == b.right && a.top == b.top && a.bottom == b.bottom;
}

// One colour raster operation: the image, the rectangle left after the cuts, the caller's
// coverage and the colour; every piece of a split call shares it.
struct RopCall {
  _rimage* image;
  RRECT rect;
  CoverageSources sources;
  const CLR_COLORSPEC* color;
  std::uint32_t mode;
  _rimage* transparency = nullptr;  // a transparency paint's 8-bit transparency image
};

// Paints one piece of a call; false when it fails or the progress callback stops it.
using PartPainter = bool (*)(_tag_RS* rs, const RopCall& call, const RRECT& part);

// Whether a copy that covers a whole tile of the prepared paint makes it one colour, leaving
// its pixels untouched.
bool SetsWholeTiles(const RopPaint& paint, const RopCall& call) {
  const bool masked = call.sources.mask_a || call.sources.mask_b;
  return paint.code == kRopCopy && !paint.coverage_needed && !masked && !paint.conversion &&
         call.image->type != kImageCmyk64 && call.image->memory_type == kMemoryTiled;
}

// Paints `part` of the call's rectangle, tile by tile; false when a tile cannot be had, memory
// runs out or the progress callback stops it.
bool PaintPart(_tag_RS* rs, const RopCall& call, const RRECT& part) {
  _rimage& image = *call.image;
  RopPaint paint;
  paint.coverage_needed = NeedsCoverage(call.sources, rs);
  const PaintPlan plan = PrepareRopPaint(paint, image, *call.color, call.mode, rs ? rs->color_info : nullptr);
  if (plan == PaintPlan::kFailed) return false;
  if (plan == PaintPlan::kNothingToDo) return true;
  if (paint.conversion && !paint.ReserveWorkRow(std::size_t(part.right - part.left + 1))) return false;
  const ROWCALLBACKS callbacks = RopPaintCallbacks(paint, call.sources.mask_a || call.sources.mask_b);
  const bool shortcut = SetsWholeTiles(paint, call);

  ScanlineCoverage coverage;
  // The walk keeps to the clip rectangle of the record it is given; a view of the record
  // that shares its tiles lets a paint that ignores the clip reach the whole image.
  _rimage unclipped = image;
  unclipped.clip_rect = RRECT{0, image.height - 1, image.width - 1, 0};
  TileWalk walk(call.mode & kBlitIgnoreDestinationMask ? unclipped : image, part, kLockNone);
  ScopedProgress progress(rs, 1, std::uint32_t(std::max(RIPGetNumTilesInRegion(&walk.Region()), 1)));
  bool ok = true;
  for (const TilePiece& piece : walk) {
    paint.tile = piece.tile;
    paint.part = piece.rect;
    if (shortcut && SameRect(piece.rect, piece.tile->rect)) {
      ok = RIPSetTileColor(piece.tile, &paint.args.color) != 0;
    } else {
      ScopedTileLock lock(piece.tile, kLockReadWrite);
      ok = lock && coverage.Setup(rs, &callbacks, &piece.rect, nullptr, call.sources) && coverage.Run(rs);
      ok = lock.Unlock() && ok;
    }
    if (!ok) break;
    progress.Advance();
  }
  return walk.Succeeded() && ok;
}

struct RopPiece {
  const RopCall* call;
  PartPainter paint;
  const _tag_RS* caller;
  RRECT part;
};

std::int32_t RopPieceTask(const MTTASKFNDATA* d) {
  return Door<std::int32_t>(kTaskFailed, [&]() -> std::int32_t {
    const RopPiece& piece = *static_cast<const RopPiece*>(d->user_data);
    // The caller's settings on a copy of its own, with the task's progress and colour context;
    // without a caller's state, what a paint without one reads.
    _tag_RS own{};
    if (piece.caller) {
      own = *piece.caller;
    } else {
      own.opacity = 255;
      own.run_scan = 1;
    }
    own.progress = d->progress;
    own.progress_data = d->progress_data;
    own.color_info = MTGetAppColorInfo(d);
    if (piece.paint(&own, *piece.call, piece.part)) return kTaskOk;
    MTAbortTasks(d);
    return kTaskFailed;
  });
}

// The pixels of [low, high] on one axis that lie in tiles the run covers whole, tiles being
// `step` wide from 0 and the last one ending at `extent`.
std::int64_t WholeTileSpan(std::int64_t low, std::int64_t high, std::int64_t step, std::int64_t extent) {
  const std::int64_t first = (low + step - 1) / step * step;
  const std::int64_t end = high + 1 >= extent ? high + 1 : (high + 1) / step * step;
  return std::max<std::int64_t>(end - first, 0);
}

// The pixels of the call that cost a pixel's work: all of them, less those of the tiles that a
// copy only makes one colour.
std::int64_t PaintedPixels(const _tag_RS* rs, const RopCall& call) {
  const RRECT& r = call.rect;
  const std::int64_t w = std::int64_t(r.right) - r.left + 1, h = std::int64_t(r.top) - r.bottom + 1;
  if (call.transparency) return w * h;
  RopPaint paint;
  paint.coverage_needed = NeedsCoverage(call.sources, rs);
  const _rimage& image = *call.image;
  if (PrepareRopPaint(paint, *call.image, *call.color, call.mode, rs ? rs->color_info : nullptr) !=
          PaintPlan::kPaint ||
      !SetsWholeTiles(paint, call) || image.tile_width < 1 || image.tile_height < 1)
    return w * h;
  return w * h - WholeTileSpan(r.left, r.right, image.tile_width, image.width) *
                     WholeTileSpan(r.bottom, r.top, image.tile_height, image.height);
}

// Runs the call as pieces cut on the image's tile edges along one axis, one task each, so that
// no two tasks write one tile (or, in one block, one row); pixels of under a byte, and a
// transparency paint, are cut into rows only. The transparency's tiles lie on a grid of their
// own (an RGB tile is 151 rows high, an 8-bit one 256), which seldom meets the image's, so two
// pieces may write disjoint rows of one transparency tile, as the pieces of an image in one
// block share its one tile. Dissolving draws its pixels from the thread's
// generator in the order of the tiles, so it stays on one task, and a call that mostly makes
// whole tiles one colour is too cheap to lend workers. Answers the group's status, or
// kTaskNoPool when the call makes one piece.
std::int32_t RunRopPieces(_tag_RS* rs, const RopCall& call, PartPainter paint) {
  if ((call.mode & kBlitRopMask) == kRopDissolve) return kTaskNoPool;
  const RRECT& r = call.rect;
  const int wanted = std::min(SplitPieceCount(PaintedPixels(rs, call), kLeastBytePiecePixels), kMostPieces);
  if (wanted < 2) return kTaskNoPool;
  const _rimage& image = *call.image;
  RRECT parts[kMostPieces];
  const bool rows_only = call.transparency || image.planes * image.bits_per_plane < 8;
  const int count = CutAreaOnGrid(image, r, wanted, rows_only, parts);
  if (count < 2) return kTaskNoPool;
  RopPiece pieces[kMostPieces];
  MTTASKDESC tasks[kMostPieces];
  for (int i = 0; i < count; ++i) {
    const RRECT& part = parts[i];
    pieces[i] = {&call, paint, rs, part};
    const std::int64_t area =
        (std::int64_t(part.right) - part.left + 1) * (std::int64_t(part.top) - part.bottom + 1);
    tasks[i] = {RopPieceTask, &pieces[i],
                std::uint32_t(std::min<std::int64_t>(area / 64 + 1, UINT32_MAX / kMostPieces))};
  }
  WAppColorInfo* info = rs && rs->color_info ? rs->color_info : GetDefaultAppColorInfo();
  return RunTaskArray(count, tasks, rs ? rs->progress : nullptr, rs ? rs->progress_data : nullptr,
                      kTaskOversubscribe, info);
}

std::int32_t ScanlineRop(_tag_RS* rs, _rimage* image, std::int32_t x, std::int32_t y, std::int32_t w,
                         std::int32_t h, RMASK* mask, const RRECT* mask_rect, _rimage* alpha,
                         const RRECT* alpha_rect, const CLR_COLORSPEC* color, std::uint32_t mode) {
  if (!image || !color || (mask && !mask_rect) || (alpha && !alpha_rect)) return 1;
  if (w < 1 || h < 1) return 1;
  RRECT rect{std::max(x, 0), std::int32_t(std::min<std::int64_t>(std::int64_t(y) + h, image->height) - 1),
             std::int32_t(std::min<std::int64_t>(std::int64_t(x) + w, image->width) - 1), std::max(y, 0)};
  if (rect.left > rect.right || rect.bottom > rect.top) return 1;
  if (!(mode & kBlitIgnoreDestinationMask) && !IntersectRect(rect, image->clip_rect, rect)) return 1;
  if (IsPaletted(image->type) && image->bits_per_plane != 8) return 1;
  if ((mode & kBlitRopMask) == kRopNothing35) return 1;
  const RopCall call{image, rect, SourcesFor(*image, mode, mask, mask_rect, alpha, alpha_rect), color, mode};
  if (const std::int32_t status = RunRopPieces(rs, call, PaintPart); status != kTaskNoPool)
    return status == kTaskOk ? 1 : 0;
  return PaintPart(rs, call, rect) ? 1 : 0;
}

// A compositing core of one pixel layout.
using CompositeCore = int (*)(std::uint8_t*, std::uint8_t*, const std::uint8_t*, std::int32_t,
                              const std::uint8_t*, const std::uint8_t*, const std::uint8_t*,
                              std::uint32_t) noexcept;

// A transparency paint: the paint, its working layout's compositing core and the colour as
// one pixel of that layout.
struct ScanTrans {
  RopPaint paint;
  CompositeCore core = nullptr;
  std::uint8_t pixel[8] = {};
  std::int32_t pixel_bytes = 0;
};

// The compositing cores by pixel bytes, for the types whose pixels are samples of their channels.
constexpr std::array<CompositeCore, 9> kCompositeCores = {nullptr,
                                                          AlphaCompositeRow8,
                                                          AlphaCompositeRow16,
                                                          AlphaCompositeRow24,
                                                          AlphaCompositeRow32,
                                                          nullptr,
                                                          AlphaCompositeRow48,
                                                          nullptr,
                                                          AlphaCompositeRow64};

// The compositing core and the colour pixel of a working type; false for a type without one.
bool ChooseCore(ScanTrans& scan, IMAGETYPE type) {
  if (type == kImageBlackWhite1) {
    scan.core = nullptr;
    return true;
  }
  if (!HasChannelSamples(type)) return false;
  const ImageTypeFacts& facts = *FindImageType(type);
  const CLR_COLORSPEC& c = scan.paint.args.color;
  scan.pixel_bytes = facts.bits / 8;
  scan.core = kCompositeCores[std::size_t(scan.pixel_bytes)];
  if (facts.family == PixelFamily::kCmyk64) {
    std::memset(scan.pixel, 0xFF, 8);
  } else if (facts.family == PixelFamily::kRgb48) {
    const std::uint16_t words[3] = {c.rgb48_blue, c.components.words[0], c.components.words[1]};
    std::memcpy(scan.pixel, words, 6);
  } else {
    std::memcpy(scan.pixel, c.components.bytes, std::size_t(scan.pixel_bytes));  // 16-bit grey: its word
  }
  return true;
}

std::int32_t SeekScanTransRows(void* context, const RRECT* rect) {
  RopPaint& paint = static_cast<ScanTrans*>(context)->paint;
  paint.row =
      paint.tile->data + std::int64_t(rect->bottom - paint.tile->rect.bottom) * paint.tile->bytes_per_row;
  const TILE& t = *paint.transparency_tile;
  paint.transparency_row = t.data + std::int64_t(rect->bottom - t.rect.bottom) * t.bytes_per_row;
  return 1;
}

void AdvanceScanTransRows(void* context) {
  RopPaint& paint = static_cast<ScanTrans*>(context)->paint;
  paint.row += paint.tile->bytes_per_row;
  paint.transparency_row += paint.transparency_tile->bytes_per_row;
}

std::int32_t PaintScanTransRow(void* context, std::int32_t x, std::int32_t, std::int32_t count,
                               const std::uint8_t* coverage) {
  ScanTrans& scan = *static_cast<ScanTrans*>(context);
  RopPaint& paint = scan.paint;
  const std::int64_t d = std::int64_t(paint.image_bits) * (x - paint.tile->rect.left);
  std::uint8_t* p = paint.row + (d >> 3);
  const std::int32_t bit_offset = std::int32_t(d & 7);
  std::uint8_t* transparency = paint.transparency_row + (x - paint.transparency_tile->rect.left);
  const std::uint32_t n = std::uint32_t(count);
  const bool rop = paint.code != kRopCopy;
  std::uint8_t* dst = p;
  if (paint.conversion) {
    if (!paint.LoadWorkRow(p, bit_offset, n)) return 0;
    dst = paint.work_row;
  } else {
    paint.args.bit_offset = bit_offset;
  }
  if (!paint.conversion && paint.image->type == kImageBlackWhite1) {
    // A 1-bit image takes the colour over the whole segment and becomes opaque there.
    paint.pair->solid(paint.args, n, p);
    std::memset(transparency, 255, n);
    return 1;
  }
  if (rop) {
    std::memcpy(paint.rop_row, dst, std::size_t(n) * std::size_t(scan.pixel_bytes));
    paint.pair->solid(paint.args, n, paint.rop_row);
  }
  scan.core(dst, transparency, scan.pixel, 0, nullptr, rop ? paint.rop_row : nullptr, coverage, n);
  if (paint.conversion) paint.StoreWorkRow(p, bit_offset, n);
  return 1;
}

// Paints `part` of a transparency paint, a tile of its transparency at a time and within it a
// tile of the image at a time. A layout without a compositing core leaves the image as it is.
bool PaintScanTransPart(_tag_RS* rs, const RopCall& call, const RRECT& part) {
  auto scan = TryMakeUnique<ScanTrans>();
  if (!scan) return false;
  RopPaint& paint = scan->paint;
  paint.coverage_needed = NeedsCoverage(call.sources, rs);
  paint.transparency = call.transparency;
  const PaintPlan plan =
      PrepareRopPaint(paint, *call.image, *call.color, call.mode, rs ? rs->color_info : nullptr);
  if (plan == PaintPlan::kFailed) return false;
  if (plan == PaintPlan::kNothingToDo || !ChooseCore(*scan, paint.working_type)) return true;
  const std::size_t width = std::size_t(part.right - part.left + 1);
  if (paint.code != kRopCopy) {
    paint.rop_row = static_cast<std::uint8_t*>(Malloc(width * std::size_t(std::max(scan->pixel_bytes, 1))));
    if (!paint.rop_row) return false;
  }
  if (paint.conversion && !paint.ReserveWorkRow(width)) return false;
  const ROWCALLBACKS callbacks{scan.get(), SeekScanTransRows, AdvanceScanTransRows, PaintScanTransRow,
                               NoOpSlot<RIPRowStepFn>};
  ScanlineCoverage coverage;
  TileWalk outer(*call.transparency, part, kLockReadWrite);
  ScopedProgress outer_progress(rs, 1, std::uint32_t(std::max(RIPGetNumTilesInRegion(&outer.Region()), 1)));
  for (const TilePiece& alpha_piece : outer) {
    paint.transparency_tile = alpha_piece.tile;
    paint.transparency_part = alpha_piece.rect;
    TileWalk inner(*call.image, alpha_piece.rect, kLockReadWrite);
    ScopedProgress inner_progress(rs, 1, std::uint32_t(std::max(RIPGetNumTilesInRegion(&inner.Region()), 1)));
    for (const TilePiece& piece : inner) {
      paint.tile = piece.tile;
      paint.part = piece.rect;
      if (!coverage.Setup(rs, &callbacks, &piece.rect, nullptr, call.sources) || !coverage.Run(rs))
        return false;
      inner_progress.Advance();
    }
    if (!inner.Succeeded()) return false;
    outer_progress.Advance();
  }
  return outer.Succeeded();
}

std::int32_t ScanTransPaint(_tag_RS* rs, _rimage* image, _rimage* transparency,
                            const RRECT* transparency_rect, std::int32_t x, std::int32_t y, std::int32_t w,
                            std::int32_t h, RMASK* mask, const RRECT* mask_rect, _rimage* alpha,
                            const RRECT* alpha_rect, const CLR_COLORSPEC* color, std::uint32_t mode) {
  if (!image || !transparency || !color || (mask && !mask_rect) || (alpha && !alpha_rect)) return 1;
  if (w < 1 || h < 1) return 1;
  // The transparency lies over the image pixel for pixel: one byte each, and all of them.
  if (transparency == image || (transparency->type != kImageGray8 && transparency->type != kImageSoftMask8) ||
      transparency->width < image->width || transparency->height < image->height || !transparency->tiles)
    return 0;
  RRECT rect{x, std::int32_t(std::min<std::int64_t>(std::int64_t(y) + h - 1, INT32_MAX)),
             std::int32_t(std::min<std::int64_t>(std::int64_t(x) + w - 1, INT32_MAX)), y};
  if (!IntersectRect(rect, image->clip_rect, rect)) return 1;
  if (IsPaletted(image->type) && image->bits_per_plane != 8) return 1;
  const std::uint32_t code = mode & kBlitRopMask;
  const CoverageSources sources = SourcesFor(*image, mode, mask, mask_rect, alpha, alpha_rect);
  const std::uint32_t flags =
      mode & (kBlitUseSourceCoverage | kBlitIgnoreDestinationCoverage | kBlitSourceAlphaToResampler);
  if (code == kRopDissolve) {
    return DissolveScanTrans(image, rect, sources.alpha_a, sources.alpha_a_rect, transparency,
                             transparency_rect, sources.mask_b, sources.mask_b_rect, sources.alpha_b,
                             sources.alpha_b_rect, color, rs ? std::uint8_t(rs->opacity) : std::uint8_t{255},
                             flags);
  }
  if (code == kRopNothing35) {
    return ClearTransparencyThroughSource(rs, image, x, y, w, h, transparency, transparency_rect,
                                          sources.mask_b, sources.mask_b_rect, sources.alpha_b,
                                          sources.alpha_b_rect, flags);
  }

  const RopCall call{image, rect, sources, color, mode, transparency};
  if (const std::int32_t status = RunRopPieces(rs, call, PaintScanTransPart); status != kTaskNoPool)
    return status == kTaskOk ? 1 : 0;
  return PaintScanTransPart(rs, call, rect) ? 1 : 0;
}

}  // namespace
}  // namespace rip

extern "C" RIP_API int32_t RIPScanlineROP(_tag_RS* rs, _rimage* image, int32_t x, int32_t y, int32_t w,
                                          int32_t h, RMASK* mask, const RRECT* mask_rect, _rimage* alpha,
                                          const RRECT* alpha_rect, const CLR_COLORSPEC* color,
                                          uint32_t mode) {
  return rip::Door<int32_t>(0, [&] {
    return rip::ScanlineRop(rs, image, x, y, w, h, mask, mask_rect, alpha, alpha_rect, color, mode);
  });
}

extern "C" RIP_API int32_t RIPScanTrans(_tag_RS* rs, _rimage* image, _rimage* transparency,
                                        const RRECT* transparency_rect, int32_t x, int32_t y, int32_t w,
                                        int32_t h, RMASK* mask, const RRECT* mask_rect, _rimage* alpha,
                                        const RRECT* alpha_rect, const CLR_COLORSPEC* color, uint32_t mode) {
  return rip::Door<int32_t>(0, [&] {
    return rip::ScanTransPaint(rs, image, transparency, transparency_rect, x, y, w, h, mask, mask_rect, alpha,
                               alpha_rect, color, mode);
  });
}
