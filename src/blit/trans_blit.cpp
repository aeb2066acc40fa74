// The transparency blits: a source drawn onto a destination whose transparency lives in an
// 8-bit image beside it, the source optionally with a transparency image of its own. The
// dissolve and the clearing code go their own ways (rop/transparency_paths.h); every other
// code runs the transparency row stages through the row iterator, tile by tile.
#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

#include "blit/packed_stand_in.h"
#include "blit/stretch_blit_context.h"
#include "blit/trans_stages.h"
#include "core/color_info_registry.h"
#include "core/door.h"
#include "core/handles.h"
#include "core/progress_scope.h"
#include "rip/blit.h"
#include "rop/scanline_coverage.h"
#include "rop/transparency_paths.h"
#include "tiles/tile_region.h"
#include "tiles/tile_walk.h"

namespace rip {
namespace {

bool EightBit(const _rimage* image) {
  return image && (image->type == kImageGray8 || image->type == kImageSoftMask8) && image->tiles;
}

// {x, y + h - 1, x + w - 1, y}, or false when an edge leaves the 32-bit range.
bool MakeRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, RRECT& out) {
  const std::int64_t right = std::int64_t(x) + w - 1, top = std::int64_t(y) + h - 1;
  if (right > INT32_MAX || top > INT32_MAX) return false;
  out = RRECT{x, std::int32_t(top), std::int32_t(right), y};
  return true;
}

RRECT Moved(RRECT r, std::int32_t dx, std::int32_t dy) {
  r.left += dx, r.right += dx, r.bottom += dy, r.top += dy;
  return r;
}

bool Overlap(const RRECT& a, const RRECT& b) { return RIPIntersectRRect(nullptr, &a, &b) != 0; }

bool SameRect(const RRECT& a, const RRECT& b) { return RIPIsRRectEqual(&a, &b) != 0; }

// The coverage sources of a blit, each with its own copy of its rectangle.
struct TransSources {
  RMASK* dst_mask = nullptr;
  _rimage* dst_alpha = nullptr;
  RMASK* src_mask = nullptr;
  _rimage* src_alpha = nullptr;
  RRECT dst_mask_rect{}, dst_alpha_rect{}, src_mask_rect{}, src_alpha_rect{};

  CoverageSources ForIterator() const {
    CoverageSources s;
    if (dst_mask) s.mask_a = dst_mask, s.mask_a_rect = &dst_mask_rect;
    if (dst_alpha) s.alpha_a = dst_alpha, s.alpha_a_rect = &dst_alpha_rect;
    if (src_mask) s.mask_b = src_mask, s.mask_b_rect = &src_mask_rect;
    if (src_alpha) s.alpha_b = src_alpha, s.alpha_b_rect = &src_alpha_rect;
    return s;
  }
};

// A mask without run-length data has nothing to say, as in the stretch blit.
bool HasMask(const _rimage& image) { return image.mask && image.mask->data; }

TransSources CollectSources(_rimage& dst, _rimage& src, std::uint32_t mode) {
  TransSources s;
  if (!(mode & kBlitIgnoreDestinationMask) && HasMask(dst))
    s.dst_mask = dst.mask, s.dst_mask_rect = dst.mask_rect;
  if (!(mode & kBlitIgnoreDestinationAlpha) && dst.alpha)
    s.dst_alpha = dst.alpha, s.dst_alpha_rect = dst.alpha_rect;
  if ((mode & kBlitUseSourceMask) && HasMask(src)) s.src_mask = src.mask, s.src_mask_rect = src.mask_rect;
  if ((mode & kBlitUseSourceAlpha) && src.alpha) s.src_alpha = src.alpha, s.src_alpha_rect = src.alpha_rect;
  return s;
}

// The dissolve: a pattern of whole pixels drawn at random from the opacity and the two alpha
// images, then a plain copy through it, lent to the destination as its alpha image.
bool DissolveTransBlit(_rimage* dst, std::int32_t dx, std::int32_t dy, std::int32_t w, std::int32_t h,
                       _rimage* dst_alpha, const RRECT* dst_alpha_rect, _rimage* transparency, _rimage* src,
                       std::int32_t sx, std::int32_t sy, _rimage* src_transparency, _rimage* src_alpha,
                       const RRECT* src_alpha_rect, std::uint8_t opacity, std::uint32_t flags) {
  // Only what can be drawn gets a pattern: the area cut to the destination's clip rectangle
  // and to the source's pixels.
  RRECT area, source;
  if (!MakeRect(dx, dy, w, h, area) || !MakeRect(0, 0, src->width, src->height, source)) return true;
  const std::int64_t ox = std::int64_t(dx) - sx, oy = std::int64_t(dy) - sy;
  if (ox < INT32_MIN || ox > INT32_MAX || oy < INT32_MIN || oy > INT32_MAX) return true;
  if (!RIPOffsetRRect(&source, std::int32_t(ox), std::int32_t(oy)) ||
      !RIPIntersectRRect(&area, &area, &source) || !RIPIntersectRRect(&area, &area, &dst->clip_rect))
    return true;
  const std::int32_t x = area.left, y = area.bottom;
  const std::int32_t cw = area.right - area.left + 1, ch = area.top - area.bottom + 1;
  const std::int32_t csx = std::int32_t(x - ox), csy = std::int32_t(y - oy);
  ImageHandle pattern(
      RIPCreateImageEx2(kImageSoftMask8, cw, ch, 0, 0, kImageStorageTiled, nullptr, 0, nullptr));
  if (!pattern) return false;
  // The pattern's pixel (0, 0) is destination (x, y) and source (csx, csy); each alpha
  // rectangle moves with it, so the pattern stays inside it as coverage does elsewhere.
  if (!BuildDissolveAlpha(pattern.get(), opacity, src_alpha, -csx, -csy, src_alpha_rect, dst_alpha, -x, -y,
                          dst_alpha_rect))
    return false;
  BorrowedCoverage borrowed(*dst);
  borrowed.Alpha(pattern.get(), area);
  return RIPBlitTransEx(nullptr, dst, x, y, cw, ch, transparency, nullptr, src, csx, csy, src_transparency, 0,
                        flags & ~std::uint32_t{kBlitUseSourceAlpha | kBlitIgnoreDestinationAlpha}) != 0;
}

// The three nested walks of one group of destination-transparency tiles: the destination's
// tiles under it, then the source's under each of those, one run of the iterator each.
class TransWalk {
 public:
  TransWalk(_tag_RS* rs, STRETCHBLITCONTEXT& ctx, const ROWCALLBACKS& stages, const TransSources& sources,
            std::int32_t ox, std::int32_t oy)
      : rs_(rs), ctx_(ctx), stages_(stages), sources_(sources.ForIterator()), ox_(ox), oy_(oy) {}

  bool Destination(const RRECT& group) {
    TileWalk walk(*ctx_.plan.destination, group, kLockReadWrite);
    ScopedProgress progress(rs_, 1, std::uint32_t(std::max(RIPGetNumTilesInRegion(&walk.Region()), 1)));
    bool ok = true;
    for (const TilePiece& piece : walk) {
      ctx_.cursor.destination_tile = piece.tile;
      ok = Source(Moved(piece.rect, -ox_, -oy_));
      if (!ok) break;
      progress.Advance();
    }
    return walk.Succeeded() && ok;
  }

 private:
  bool Source(const RRECT& group) {
    TileWalk walk(*ctx_.plan.source, group, ctx_.plan.source_is_destination ? kLockReadWrite : kLockRead);
    ScopedProgress progress(rs_, 1, std::uint32_t(std::max(RIPGetNumTilesInRegion(&walk.Region()), 1)));
    bool ok = true;
    for (const TilePiece& piece : walk) {
      ctx_.cursor.source_tile = piece.tile;
      ctx_.cursor.source_sub_rect = piece.rect;
      ctx_.cursor.destination_sub_rect = Moved(piece.rect, ox_, oy_);
      ok = coverage_.Setup(rs_, &stages_, &ctx_.cursor.destination_sub_rect, &ctx_.cursor.source_sub_rect,
                           sources_) &&
           coverage_.Run(rs_);
      if (!ok) break;
      progress.Advance();
    }
    return walk.Succeeded() && ok;
  }

  _tag_RS* rs_;
  STRETCHBLITCONTEXT& ctx_;
  const ROWCALLBACKS& stages_;
  CoverageSources sources_;
  std::int32_t ox_, oy_;
  ScanlineCoverage coverage_;
};

// The walk over the transparency tiles: the source transparency's (when there is one) and
// the destination transparency's under each of their groups, or the destination
// transparency's alone.
bool WalkTransparencies(_tag_RS* rs, STRETCHBLITCONTEXT& ctx, TransWalk& inner, std::int32_t ox,
                        std::int32_t oy) {
  auto destination_transparency = [&](const RRECT& group) {
    TileWalk walk(*ctx.plan.transparency.destination, group, kLockReadWrite);
    ScopedProgress progress(rs, 1, std::uint32_t(std::max(RIPGetNumTilesInRegion(&walk.Region()), 1)));
    bool ok = true;
    for (const TilePiece& piece : walk) {
      ctx.cursor.destination_transparency_tile = piece.tile;
      ok = inner.Destination(piece.rect);
      if (!ok) break;
      progress.Advance();
    }
    return walk.Succeeded() && ok;
  };
  if (!ctx.plan.transparency.source) return destination_transparency(ctx.plan.final_area);
  // One transparency image on both sides is locked for writing twice, as the image is when
  // it is its own source.
  const bool shared = ctx.plan.transparency.source == ctx.plan.transparency.destination;
  TileWalk walk(*ctx.plan.transparency.source, Moved(ctx.plan.final_area, -ox, -oy),
                shared ? kLockReadWrite : kLockRead);
  ScopedProgress progress(rs, 1, std::uint32_t(std::max(RIPGetNumTilesInRegion(&walk.Region()), 1)));
  bool ok = true;
  for (const TilePiece& piece : walk) {
    ctx.cursor.source_transparency_tile = piece.tile;
    ok = destination_transparency(Moved(piece.rect, ox, oy));
    if (!ok) break;
    progress.Advance();
  }
  return walk.Succeeded() && ok;
}

bool BlitThroughStages(_tag_RS* rs, _rimage* dst, std::int32_t dx, std::int32_t dy, std::int32_t w,
                       std::int32_t h, _rimage* transparency, _rimage* src, std::int32_t sx, std::int32_t sy,
                       _rimage* src_transparency, const TransSources& sources, std::uint8_t opacity,
                       std::uint32_t mode) {
  const std::uint32_t code = mode & kBlitRopMask;
  const std::uint32_t channel_bits = mode & kBlitChannelBits;
  RRECT source, destination;
  if (!MakeRect(sx, sy, w, h, source) || !MakeRect(dx, dy, w, h, destination)) return true;
  const std::int64_t ox = std::int64_t(dx) - sx, oy = std::int64_t(dy) - sy;
  if (ox < INT32_MIN || ox > INT32_MAX || oy < INT32_MIN || oy > INT32_MAX) return true;
  // Only the clip rectangles cut the area: masks and alpha images act as coverage.
  RRECT area = destination;
  bool nothing_left = false;
  BlitPlan made;
  if (!MapBlit(made, dst, &area, &destination, src, &source, kBlitIgnoreDestinationCoverage, &nothing_left))
    return nothing_left;
  BlitRequest request;
  request.code = code;
  request.channel_bits = channel_bits;
  request.source_transparency = src_transparency;
  request.destination_transparency = transparency;
  request.rs = rs;
  // Palette indices do not composite: a paletted image always works through a working type,
  // which coverage asks for.
  request.coverage = sources.src_alpha || sources.dst_alpha || opacity != 255 ||
                             dst->type == kImagePaletted || dst->type == kImagePalettedShared8
                         ? CoverageUse::kRow
                         : CoverageUse::kNone;
  const BlitPlanResult planned = PlanBlit(made, request);
  if (planned != BlitPlanResult::kReady) return planned == BlitPlanResult::kNotDrawable;
  const BlitContextHandle ctx = MakeBlitContext(std::move(made));
  if (!ctx) return false;
  const BlitPlan& plan = ctx->plan;
  ROWCALLBACKS stages{};
  const bool channel_mode = channel_bits != 0;
  const bool copy_fast = !plan.Covered() && !sources.src_mask && !sources.dst_mask && !plan.Converts() &&
                         plan.working_type != kImageBlackWhite1 && code == kRopCopy && !channel_mode;
  if (copy_fast) {
    stages =
        src_transparency
            ? ROWCALLBACKS{ctx.get(), BeginTransCopyMasked, nullptr, TransCopyWholeRectMasked, EndTransRows}
            : ROWCALLBACKS{ctx.get(), BeginTransCopy, nullptr, TransCopyWholeRect, EndTransRows};
  } else {
    stages = ROWCALLBACKS{ctx.get(), BeginTransRows, NextTransRow,
                          channel_mode ? BlitTransChannelRow : BlitTransRow, EndTransRows};
  }
  ctx->cursor.Start(plan, false);
  TransWalk inner(rs, *ctx, stages, sources, std::int32_t(ox), std::int32_t(oy));
  return WalkTransparencies(rs, *ctx, inner, std::int32_t(ox), std::int32_t(oy));
}

// The dissolve and the row stages on images of a byte or more a pixel. True when done or when
// there is nothing to draw.
bool DrawTrans(_tag_RS* rs, _rimage* dst, std::int32_t dx, std::int32_t dy, std::int32_t w, std::int32_t h,
               _rimage* transparency, _rimage* src, std::int32_t sx, std::int32_t sy,
               _rimage* src_transparency, std::uint8_t opacity, std::uint32_t mode) {
  const TransSources sources = CollectSources(*dst, *src, mode);
  if ((mode & kBlitRopMask) == kRopDissolve) {
    return DissolveTransBlit(dst, dx, dy, w, h, sources.dst_alpha, &sources.dst_alpha_rect, transparency, src,
                             sx, sy, src_transparency, sources.src_alpha, &sources.src_alpha_rect, opacity,
                             mode & kBlitFlagBits);
  }
  // A source that overlaps its own destination is read from an untouched copy, which
  // shares its tiles until the blit writes them.
  RRECT source, destination;
  if (!MakeRect(sx, sy, w, h, source) || !MakeRect(dx, dy, w, h, destination)) return true;
  ImageHandle source_copy, transparency_copy;
  const bool moved = !SameRect(source, destination) && Overlap(source, destination);
  if (src == dst && moved) {
    source_copy.reset(RIPDuplicateImage(src));
    if (!source_copy) return false;
    src = source_copy.get();
  }
  if (src_transparency == transparency && moved) {
    transparency_copy.reset(RIPDuplicateImage(src_transparency));
    if (!transparency_copy) return false;
    src_transparency = transparency_copy.get();
  }
  return BlitThroughStages(rs, dst, dx, dy, w, h, transparency, src, sx, sy, src_transparency, sources,
                           opacity, mode);
}

// A 1- or 4-bit paletted image is drawn as an 8-bit one over its palette would be: a packed
// destination through a stand-in holding the indices of the area it can change, copied back
// at its depth even when the blit stops part way (its transparency has changed as far as the
// pixels have); a packed source, unless it is the destination, through one holding the
// indices of its block. The stand-ins borrow the images' clip, mask and alpha image.
bool DrawPackedTrans(_tag_RS* rs, _rimage* dst, std::int32_t dx, std::int32_t dy, std::int32_t w,
                     std::int32_t h, _rimage* transparency, _rimage* src, std::int32_t sx, std::int32_t sy,
                     _rimage* src_transparency, std::uint8_t opacity, std::uint32_t mode) {
  RRECT area, block;
  if (!MakeRect(dx, dy, w, h, area) || !MakeRect(sx, sy, w, h, block)) return true;
  ImageHandle wide_dst, wide_src;
  std::optional<LentCoverage> lent_dst, lent_src;
  RRECT inside{};
  _rimage* into = dst;
  if (PackedPaletted(*dst)) {
    const RRECT bounds{0, dst->height - 1, dst->width - 1, 0};
    if (!IntersectRect(area, bounds, inside) || !IntersectRect(inside, dst->clip_rect, inside)) return true;
    wide_dst = Unpacked(*dst, inside);
    if (!wide_dst) return false;
    lent_dst.emplace(*dst, *wide_dst);
    into = wide_dst.get();
  }
  _rimage* from = src == dst ? into : src;
  if (src != dst && PackedPaletted(*src)) {
    wide_src = Unpacked(*src, block);
    if (!wide_src) return false;
    lent_src.emplace(*src, *wide_src);
    from = wide_src.get();
  }
  const bool drawn =
      DrawTrans(rs, into, dx, dy, w, h, transparency, from, sx, sy, src_transparency, opacity, mode);
  return (!wide_dst || CopyIndices(*wide_dst, *dst, inside)) && drawn;
}

// True when done or when there is nothing to draw.
bool BlitTrans(_tag_RS* rs, _rimage* dst, std::int32_t dx, std::int32_t dy, std::int32_t w, std::int32_t h,
               _rimage* transparency, const RRECT* transparency_rect, _rimage* src, std::int32_t sx,
               std::int32_t sy, _rimage* src_transparency, std::uint32_t mode) {
  const std::uint8_t opacity = rs ? std::uint8_t(rs->opacity) : 255;
  const std::uint32_t code = mode & kBlitRopMask;
  if (code >= kRopNone) return false;  // no such code
  if (w < 1 || h < 1 || opacity == 0) return true;
  if (!transparency && !src_transparency)
    return RIPStretchBlitInContext(rs, dst, dx, dy, w, h, nullptr, src, sx, sy, w, h, nullptr, mode) != 0;
  if (!dst || !EightBit(transparency) || transparency_rect || transparency->width != dst->width ||
      transparency->height != dst->height || transparency == dst)
    return true;
  if (!src) {
    src = dst;
    sx = dx, sy = dy;
  }
  // A source transparency holds a byte for every source pixel.
  if (src_transparency && (!EightBit(src_transparency) || src_transparency->width < src->width ||
                           src_transparency->height < src->height || src_transparency == src))
    return true;

  if (code == kRopNothing35) {
    // Only the transparency changes, so packed images need no stand-in.
    const TransSources sources = CollectSources(*dst, *src, mode);
    const std::int64_t ox = std::int64_t(dx) - sx, oy = std::int64_t(dy) - sy;
    if (ox < INT32_MIN || ox > INT32_MAX || oy < INT32_MIN || oy > INT32_MAX) return true;
    const RRECT mask_rect = Moved(sources.src_mask_rect, std::int32_t(ox), std::int32_t(oy));
    const RRECT alpha_rect = Moved(sources.src_alpha_rect, std::int32_t(ox), std::int32_t(oy));
    return ClearTransparencyThroughSource(rs, dst, dx, dy, w, h, transparency, nullptr, sources.src_mask,
                                          &mask_rect, sources.src_alpha, &alpha_rect,
                                          mode & kBlitFlagBits) != 0;
  }
  if (PackedPaletted(*src) || PackedPaletted(*dst))
    return DrawPackedTrans(rs, dst, dx, dy, w, h, transparency, src, sx, sy, src_transparency, opacity, mode);
  return DrawTrans(rs, dst, dx, dy, w, h, transparency, src, sx, sy, src_transparency, opacity, mode);
}

}  // namespace
}  // namespace rip

extern "C" RIP_API int32_t RIPBlitTransEx(_tag_RS* rs, _rimage* dst, int32_t dx, int32_t dy, int32_t w,
                                          int32_t h, _rimage* transparency, const RRECT* transparency_rect,
                                          _rimage* src, int32_t sx, int32_t sy, _rimage* src_transparency,
                                          uint32_t reserved, uint32_t mode) {
  (void)reserved;
  return rip::Door<int32_t>(0, [&] {
    return rip::BlitTrans(rs, dst, dx, dy, w, h, transparency, transparency_rect, src, sx, sy,
                          src_transparency, mode)
               ? 1
               : 0;
  });
}

extern "C" RIP_API int32_t RIPBlitTrans(_tag_RS* rs, _rimage* dst, int32_t dx, int32_t dy, int32_t w,
                                        int32_t h, _rimage* transparency, const RRECT* transparency_rect,
                                        _rimage* src, int32_t sx, int32_t sy, uint32_t mode) {
  return RIPBlitTransEx(rs, dst, dx, dy, w, h, transparency, transparency_rect, src, sx, sy, nullptr, 0,
                        mode);
}
